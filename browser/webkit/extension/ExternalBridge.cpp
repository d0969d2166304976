#include "browser/webkit/extension/ExternalBridge.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A property read is answered at once unless the launcher is busy with
// something long of its own (a download on the code road); after this long
// the read throws rather than freezing the page for good.
constexpr auto kReadTimeout = 30s;

// One method value: the bridge it calls through and the member's DISPID.
struct Method {
  ExternalBridge* bridge;
  std::int32_t dispid;
};

JSCValue* ReadProperty(JSCClass*, JSCContext* context, gpointer instance, const char* name) {
  return static_cast<ExternalBridge*>(instance)->Read(context, name);
}

JSCValue* CallMethod(GPtrArray* arguments, gpointer data) {
  const auto* method = static_cast<Method*>(data);
  return method->bridge->Call(jsc_context_get_current(), method->dispid, arguments);
}

void DeleteMethod(gpointer data) { delete static_cast<Method*>(data); }

JSCValue* NewText(JSCContext* context, const std::string& utf8) {
  // From bytes with a length, so NUL characters stay in the string.
  GBytes* bytes = g_bytes_new(utf8.data(), utf8.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  return value;
}

// Page script sees an exception, as for any call that failed; the technical
// reason goes to standard error too. Returns what the engine is given back.
JSCValue* Refuse(JSCContext* context, const std::string& what, const std::string& why) {
  const std::string message = "window.external: " + what + ": " + why;
  std::fprintf(stderr, "%s\n", message.c_str());
  jsc_context_throw(context, message.c_str());
  return nullptr;
}

bridge::Argument ArgumentOf(JSCValue* value) {
  bridge::Argument argument;
  if (!jsc_value_is_string(value)) return argument;
  argument.isText = true;
  if (GBytes* bytes = jsc_value_to_string_as_bytes(value)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (data) argument.utf8.assign(data, size);
    g_bytes_unref(bytes);
  }
  return argument;
}

}  // namespace

ExternalBridge::ExternalBridge(std::string socketPath, std::string secret, std::optional<SiteOrigin> allowedOrigin)
    : m_allowedOrigin(std::move(allowedOrigin)), m_session(std::move(socketPath), std::move(secret)) {}

bool ExternalBridge::Admits(const char* address) const {
  if (!address || !m_allowedOrigin) return false;
  const auto origin = SiteOrigin::Of(address);
  return origin && *origin == *m_allowedOrigin;
}

void ExternalBridge::DefineIn(JSCContext* context) {
  // Connected now, while the document loads, so that its first request
  // (a sign-in, as often as not) does not wait for the connection too.
  m_session.Connect();
  // The class keeps a pointer to its table, so the table must outlive it.
  static const JSCClassVTable vtable = [] {
    JSCClassVTable table{};
    table.get_property = ReadProperty;
    return table;
  }();
  JSCClass* type = jsc_context_register_class(context, "External", nullptr, const_cast<JSCClassVTable*>(&vtable), nullptr);
  JSCValue* object = jsc_value_new_object(context, this, type);
  JSCValue* global = jsc_context_get_global_object(context);
  // Read-only and fixed, as the host's object is: page script cannot put an
  // object of its own in its place.
  jsc_value_object_define_property_data(global, "external", JSC_VALUE_PROPERTY_ENUMERABLE, object);
  g_object_unref(global);
  g_object_unref(object);
}

JSCValue* ExternalBridge::Read(JSCContext* context, const char* name) {
  bridge::Request request;
  request.kind = bridge::Request::Kind::Get;
  request.name = name ? name : "";
  const auto outcome = Exchange(request);
  const std::string what = "reading " + request.name;
  if (!outcome.reply) return Refuse(context, what, outcome.failure);
  const bridge::Reply& reply = *outcome.reply;
  switch (reply.kind) {
    case bridge::Reply::Kind::Text:
      return NewText(context, reply.utf8);
    case bridge::Reply::Kind::Method:
      return jsc_value_new_function_variadic(context, request.name.c_str(), G_CALLBACK(CallMethod),
                                             new Method{this, reply.dispid}, DeleteMethod, JSC_TYPE_VALUE);
    case bridge::Reply::Kind::Error:
      return Refuse(context, what, "the launcher refused it");
    default:
      // No such member: the engine looks the name up as usual.
      return nullptr;
  }
}

JSCValue* ExternalBridge::Call(JSCContext* context, std::int32_t dispid, GPtrArray* arguments) {
  bridge::Request request;
  request.kind = bridge::Request::Kind::Call;
  request.dispid = dispid;
  for (guint i = 0; arguments && i < arguments->len; ++i) {
    request.arguments.push_back(ArgumentOf(static_cast<JSCValue*>(g_ptr_array_index(arguments, i))));
  }
  const auto outcome = Exchange(request);
  const std::string what = "calling member " + std::to_string(dispid);
  if (!outcome.reply) return Refuse(context, what, outcome.failure);
  if (outcome.reply->kind == bridge::Reply::Kind::Error) return Refuse(context, what, "the launcher refused it");
  if (outcome.reply->kind == bridge::Reply::Kind::Text) return NewText(context, outcome.reply->utf8);
  return jsc_value_new_undefined(context);
}

BridgeSession::Outcome ExternalBridge::Exchange(const bridge::Request& request) {
  // A call waits as long as the launcher works on it: a login may download
  // the client launcher or show the player a message first.
  const std::optional<std::chrono::milliseconds> timeout =
      request.kind == bridge::Request::Kind::Get ? std::optional<std::chrono::milliseconds>(kReadTimeout)
                                                 : std::nullopt;
  return m_session.Ask(request, timeout);
}
