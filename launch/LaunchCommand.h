#pragma once

#include <string>
#include <string_view>

// The client launcher's command line for the given launch data, as narrow
// text: the quoted path of the client launcher in programDirectory, then
// " ,id^" field 1, ",auth_key^" field 2 and, when there is a third field,
// ",parent^" field 3. Fields are the non-empty pieces between ","; values go
// in byte for byte. A missing first or second field is empty text.
std::string ComposeLaunchCommand(std::u16string_view programDirectory, std::u16string_view launchData);
