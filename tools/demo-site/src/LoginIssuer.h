#pragma once

#include <string>
#include <string_view>

#include <json/value.h>

// What the site hands the launcher after a successful sign-in. The launcher
// passes these on to the client launcher's command line, so every member is
// plain text.
struct LoginResult {
  std::string uid;
  std::string token;
  std::string serverId;
  std::string other;
  std::string sign;
};

// The player's number: derived from the user name alone, so that the same
// name always signs in as the same player, across runs and machines.
std::string UidForUser(std::string_view userName);

// Lower-case hex HMAC-SHA256 over the other four members, under the demo
// site's fixed key. It lets a game server check that a login came from this
// site; the demo key protects nothing.
std::string SignLogin(std::string_view uid, std::string_view token, std::string_view serverId,
                      std::string_view other);

// A fresh login for userName: a new random token each time.
LoginResult IssueLogin(std::string_view userName);

// The object the page receives and hands on to window.external.AppLogin.
Json::Value LoginResultToJson(const LoginResult& result);

// Why a user name cannot be used, or an empty string when it can. The name
// travels on the client launcher's command line, where '&' separates fields
// and '"' and control characters would break the quoting.
std::string UserNameProblem(std::string_view userName);
