#include "login/LoginResult.h"

#include <json/json.h>

#include <exception>
#include <memory>

#include "platform/core/CodePage.h"

namespace {

std::unique_ptr<Json::CharReader> MakeReader() {
  // The login site's text is read the way the classic reader with its
  // default features read it, so that what it rejected never launches. Every
  // setting is given, so that a library with other defaults reads the same.
  // One difference no setting removes: this reader takes a number with a
  // leading "+", which the classic one rejected.
  Json::CharReaderBuilder builder;
  // Comments are allowed, as the classic reader allowed them; we never write
  // them back, so they are not kept.
  builder["allowComments"] = true;
  builder["collectComments"] = false;
  // Any value is a valid root; a root that is not an object is rejected after
  // parsing, with the login's own rules.
  builder["strictRoot"] = false;
  // Whatever follows the value is not read.
  builder["failIfExtra"] = false;
  // A comma before "}" or "]" and a byte order mark before the value were
  // errors for the classic reader; the builder's defaults accept both.
  builder["allowTrailingCommas"] = false;
  builder["skipBom"] = false;
  // None of these extensions existed in the classic reader.
  builder["allowDroppedNullPlaceholders"] = false;
  builder["allowNumericKeys"] = false;
  builder["allowSingleQuotes"] = false;
  builder["allowSpecialFloats"] = false;
  // A member given twice takes its last value.
  builder["rejectDupKeys"] = false;
  // Nesting deeper than the classic reader's own limit throws instead of
  // overflowing our stack.
  builder["stackLimit"] = 1000;
  return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

std::u16string MemberText(const Json::Value& root, const char* name) {
  const Json::Value& member = root[name];
  // The text ends at its first NUL character, as C string readers see it.
  return member.isString() ? codepage::Utf8ToWide(member.asCString()) : std::u16string();
}

}  // namespace

std::optional<LoginResult> LoginResult::Parse(std::u16string_view text) {
  thread_local const std::unique_ptr<Json::CharReader> reader = MakeReader();
  // JsonCpp reads UTF-8 and gives its strings in UTF-8, escapes included.
  const std::string json = codepage::WideToUtf8(text);
  Json::Value root;
  try {
    if (!reader->parse(json.data(), json.data() + json.size(), &root, nullptr)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!root.isObject()) return std::nullopt;
  LoginResult result;
  for (const Member& member : kMembers) result.*member.text = MemberText(root, member.name);
  return result;
}

std::u16string LoginResult::AuthKey() const {
  return token + u"&" + serverId + u"&" + other + u"&" + sign;
}

std::u16string LoginResult::LaunchText() const { return uid + u"," + AuthKey(); }
