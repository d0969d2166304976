#pragma once

#include <string>
#include <vector>

// Who the launcher signed in, as read back from the client launcher's
// arguments. The launcher starts it with one command line of the form
//   ,id^<uid>,auth_key^<token>&<server_id>&<other>&<sign>
// which the system splits at blanks; after a code sign-in the id is the whole
// callback address and the rest is empty.
struct SignIn {
  enum class Kind { kPlayer, kCode, kUnknown };
  Kind kind = Kind::kUnknown;
  std::string id;        // the player's number, or the callback address
  std::string code;      // the code in the callback address, when there is one
  std::string serverId;  // only for a player sign-in whose fields were all there
  std::string account;
};

SignIn ReadSignIn(const std::vector<std::string>& arguments);
