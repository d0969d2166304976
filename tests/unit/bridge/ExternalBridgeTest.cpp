// window.external as page script sees it: the web process extension's
// object in a JavaScriptCore context of its own, asking a real bridge server
// over its socket. A read or call the launcher refused, or could not be
// asked, throws in page script; it never looks like a member without a value.
#include "browser/webkit/extension/ExternalBridge.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "browser/bridge/BridgeSecret.h"
#include "browser/bridge/BridgeServer.h"
#include "tests/unit/bridge/BridgeTestPeers.h"

namespace {

using namespace bridge_test;

// Runs script as page script on a thread of its own (the object blocks its
// thread as it blocks the web process's) with window.external asking the
// launcher at path, and gives its value as text, or why it failed.
std::string RunPageScript(const std::string& path, const std::string& secret, const std::string& script) {
  OffThread<std::string> page([&] {
    ExternalBridge bridge(path, secret, SiteOrigin::Of("http://127.0.0.1:1"));
    JSCContext* context = jsc_context_new();
    bridge.DefineIn(context);
    JSCValue* value = jsc_context_evaluate(context, script.c_str(), -1);
    std::string text;
    if (JSCException* exception = jsc_context_get_exception(context)) {
      text = std::string("uncaught: ") + jsc_exception_get_message(exception);
    } else {
      char* chars = jsc_value_to_string(value);
      text = chars ? chars : "";
      g_free(chars);
    }
    g_object_unref(value);
    g_object_unref(context);
    return text;
  });
  if (!RunLoopUntil([&] { return page.Done(); })) return "still running";
  return page.Result();
}

// Each expression of a list, read in a try of its own: "threw" when it threw
// an Error, else its type and value.
std::string Attempts(const std::string& expressions) {
  return "[" + expressions + "].map(function (f) {"
         "  try { var v = f(); return typeof v + ':' + String(v); }"
         "  catch (e) { return e instanceof Error ? 'threw' : 'threw something else'; }"
         "}).join(' | ')";
}

class ExternalBridgeTest : public BridgeServerTest {};

TEST_F(ExternalBridgeTest, ServedMembersReadAndCallAsTheLauncherAnswers) {
  BridgeServer server([](const Request& request) {
    Reply reply;
    if (request.kind == Request::Kind::Call) {
      reply.kind = Reply::Kind::Nothing;
    } else if (request.name == "xxyyzz") {
      reply = TextReply("Wibble");
    } else if (request.name == "AppLogin") {
      reply.kind = Reply::Kind::Method;
      reply.dispid = 10001;
    } else {
      reply.kind = Reply::Kind::Unknown;
    }
    return reply;
  });
  ASSERT_TRUE(server.IsListening()) << server.Error();
  EXPECT_EQ(RunPageScript(server.SocketPath(), server.Secret(),
                          Attempts("function () { return external.xxyyzz; },"
                                   "function () { return typeof external.AppLogin; },"
                                   "function () { return external.AppLogin('{}'); },"
                                   "function () { return external.unknownMember; }")),
            "string:Wibble | string:function | undefined:undefined | undefined:undefined");
}

TEST_F(ExternalBridgeTest, AReadOrCallTheLauncherRefusesThrows) {
  int calls = 0;
  BridgeServer server([&](const Request& request) {
    Reply reply;
    reply.kind = Reply::Kind::Error;
    if (request.kind == Request::Kind::Call) ++calls;
    if (request.kind == Request::Kind::Get && request.name == "AppLogin") {
      reply.kind = Reply::Kind::Method;
      reply.dispid = 10001;
    }
    return reply;
  });
  ASSERT_TRUE(server.IsListening()) << server.Error();
  EXPECT_EQ(RunPageScript(server.SocketPath(), server.Secret(),
                          Attempts("function () { return external.xxyyzz; },"
                                   "function () { return external.AppLogin('{}'); }")),
            "threw | threw");
  EXPECT_EQ(calls, 1);
}

TEST_F(ExternalBridgeTest, AReadWithoutTheRightSecretThrows) {
  BridgeServer server([](const Request&) { return TextReply("Wibble"); });
  ASSERT_TRUE(server.IsListening()) << server.Error();
  std::string wrong = server.Secret();
  wrong.front() = wrong.front() == 'a' ? 'b' : 'a';
  EXPECT_EQ(RunPageScript(server.SocketPath(), wrong, Attempts("function () { return external.xxyyzz; }")), "threw");
  EXPECT_EQ(RunPageScript(server.SocketPath(), server.Secret(), Attempts("function () { return external.xxyyzz; }")),
            "string:Wibble");
}

TEST_F(ExternalBridgeTest, AReadWithoutALauncherThrows) {
  EXPECT_EQ(RunPageScript(Runtime().Path() + "/no-launcher.sock", std::string(bridge::kSecretSize, '0'),
                          Attempts("function () { return external.xxyyzz; }")),
            "threw");
}

}  // namespace
