#pragma once

#include <string>

#include "login/LoadFailure.h"

// The page the launcher shows in its browser when the login site does not
// load: what happened, in Chinese and in the launcher's colours, a countdown
// to the next try and a button that tries at once. It is a local document of
// no site's origin, so it never reaches window.external.
namespace offline_page {

// The page's HTML. secondsToRetry is the countdown shown; when it ends, or
// the button (of id "retry") is pressed, the page says it is trying again
// ("正在重试…"), and once that is on the screen it goes to retryUrl. It keeps
// saying so until the next page comes, however long the site takes.
std::string Html(LoadFailure failure, const std::string& retryUrl, int secondsToRetry);

// What the page says happened.
std::u16string Reason(LoadFailure failure);

// Seconds to wait before the next try after this many failures in a row:
// quick at first, then no faster than every half minute.
int RetryDelaySeconds(int failuresInARow);

}  // namespace offline_page
