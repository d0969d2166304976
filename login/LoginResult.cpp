#include "login/LoginResult.h"

#include <json/json.h>

#include <exception>
#include <memory>

namespace {

std::unique_ptr<Json::CharReader> MakeReader() {
  // The classic reader's defaults: comments allowed, any value as the root,
  // nothing after the value checked. Nesting is bounded by the builder's
  // stack limit, which throws instead of overflowing our stack.
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = true;
  builder["strictRoot"] = false;
  builder["failIfExtra"] = false;
  return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

std::string MemberText(const Json::Value& root, const char* name) {
  const Json::Value& member = root[name];
  // The text ends at its first NUL character, as C string readers see it.
  return member.isString() ? std::string(member.asCString()) : std::string();
}

}  // namespace

std::optional<LoginResult> LoginResult::Parse(const std::string& json) {
  thread_local const std::unique_ptr<Json::CharReader> reader = MakeReader();
  Json::Value root;
  try {
    if (!reader->parse(json.data(), json.data() + json.size(), &root, nullptr)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!root.isObject()) return std::nullopt;
  return LoginResult{MemberText(root, "uid"), MemberText(root, "token"), MemberText(root, "server_id"),
                     MemberText(root, "other"), MemberText(root, "sign")};
}
