#include "browser/bridge/ExternalDispatcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "login/CImpIDispatch.h"

namespace {

using namespace std::string_literals;
using bridge::Argument;
using bridge::Reply;
using bridge::Request;

class RecordingPage : public LoginPage {
 public:
  void ProcessLoginResult(std::u16string text) override { texts.push_back(std::move(text)); }
  std::vector<std::u16string> texts;
};

// One argument as Invoke received it.
struct SeenArgument {
  VARTYPE vt;
  std::u16string text;  // the whole BSTR, NUL characters included
  bool operator==(const SeenArgument&) const = default;
};

// Stands between the dispatcher and the real object: records the arguments
// of every Invoke as they arrive, forwards everything (reference count
// included), and can make Invoke fail or a method return text.
class Recorder final : public IDispatch {
 public:
  explicit Recorder(IDispatch& inner) : m_inner(inner) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_inner.QueryInterface(riid, ppv); }
  ULONG AddRef() override { return m_inner.AddRef(); }
  ULONG Release() override { return m_inner.Release(); }
  HRESULT GetTypeInfoCount(UINT* count) override { return m_inner.GetTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return m_inner.GetTypeInfo(index, lcid, info);
  }
  HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID lcid, DISPID* ids) override {
    return m_inner.GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override {
    std::vector<SeenArgument> seen;
    for (UINT i = 0; params && i < params->cArgs; ++i) {
      const VARIANTARG& argument = params->rgvarg[i];
      seen.push_back({argument.vt, argument.vt == VT_BSTR ? std::u16string(argument.bstrVal,
                                                                            SysStringLen(argument.bstrVal))
                                                          : u""});
    }
    invokes.push_back(std::move(seen));
    if (FAILED(invokeResult)) return invokeResult;
    const HRESULT forwarded = m_inner.Invoke(dispid, riid, lcid, flags, params, result, exception, argError);
    if (methodResult && (flags & DISPATCH_METHOD) && result) {
      VariantClear(result);
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocStringLen(methodResult->data(), static_cast<unsigned>(methodResult->size()));
    }
    return forwarded;
  }

  // Per Invoke, its arguments in the order they were stored (last-first).
  std::vector<std::vector<SeenArgument>> invokes;
  HRESULT invokeResult = S_OK;
  std::optional<std::u16string> methodResult;

 private:
  IDispatch& m_inner;
};

Reply MakeReply(Reply::Kind kind, DISPID dispid = 0, std::string utf8 = {}) {
  Reply reply;
  reply.kind = kind;
  reply.dispid = dispid;
  reply.utf8 = std::move(utf8);
  return reply;
}

Request Get(std::string name) {
  Request request;
  request.kind = Request::Kind::Get;
  request.name = std::move(name);
  return request;
}

Request Call(DISPID dispid, std::vector<Argument> arguments) {
  Request request;
  request.kind = Request::Kind::Call;
  request.dispid = dispid;
  request.arguments = std::move(arguments);
  return request;
}

class ExternalDispatcherTest : public ::testing::Test {
 protected:
  ExternalDispatcherTest() { object.m_pLoginPage = &page; }

  // Serves one request, the way the browser's site hands the object out,
  // and checks that the reference it handed out came back.
  Reply Serve(const Request& request) {
    const ULONG before = References();
    const Reply reply = dispatcher.Serve(request);
    EXPECT_EQ(References(), before) << "for " << request.name;
    return reply;
  }

  ULONG References() {
    const ULONG count = object.AddRef();
    object.Release();
    return count - 1;
  }

  CImpIDispatch object;
  RecordingPage page;
  Recorder recorder{object};
  ExternalDispatcher dispatcher{[this]() -> IDispatch* {
    recorder.AddRef();
    return &recorder;
  }};
};

TEST_F(ExternalDispatcherTest, ReadsResolveNamesLikeTheObject) {
  const struct {
    std::string name;
    Reply reply;
  } cases[] = {
      {"xxyyzz", MakeReply(Reply::Kind::Text, 0, "Wibble")},
      {"AppLogin", MakeReply(Reply::Kind::Method, 10001)},
      {"Apple", MakeReply(Reply::Kind::Method, 10001)},
      {"\xEF\xBC\xA1\xEF\xBD\x90\xEF\xBD\x90", MakeReply(Reply::Kind::Method, 10001)},  // full-width "App"
      {"app", MakeReply(Reply::Kind::Unknown)},
      {"Ap", MakeReply(Reply::Kind::Unknown)},
      {"", MakeReply(Reply::Kind::Unknown)},
      {"constructor", MakeReply(Reply::Kind::Unknown)},
  };
  for (const auto& c : cases) EXPECT_EQ(Serve(Get(c.name)), c.reply) << c.name;
}

TEST_F(ExternalDispatcherTest, CallsStoreArgumentsLastFirstAndTheLastTextReachesTheLoginPage) {
  EXPECT_EQ(Serve(Call(10001, {{true, "first"}, {true, "{\"uid\":\"1\"}"}})), MakeReply(Reply::Kind::Nothing));
  EXPECT_EQ(Serve(Call(10001, {{true, "ab\0cd"s}})), MakeReply(Reply::Kind::Nothing));
  // A last argument that is not text arrives empty, and the object ignores the call.
  EXPECT_EQ(Serve(Call(10001, {{true, "kept out"}, {false, "ignored"}})), MakeReply(Reply::Kind::Nothing));
  EXPECT_EQ(Serve(Call(10001, {})), MakeReply(Reply::Kind::Nothing));

  const std::vector<std::vector<SeenArgument>> stored = {
      {{VT_BSTR, u"{\"uid\":\"1\"}"}, {VT_BSTR, u"first"}},
      {{VT_BSTR, u"ab\0cd"s}},
      {{VT_EMPTY, u""}, {VT_BSTR, u"kept out"}},
      {},
  };
  EXPECT_EQ(recorder.invokes, stored);
  // The object itself takes the text up to its first NUL.
  EXPECT_EQ(page.texts, (std::vector<std::u16string>{u"{\"uid\":\"1\"}", u"ab"}));
}

TEST_F(ExternalDispatcherTest, ACallGivesTheMethodsTextOrAnErrorWhenRefused) {
  recorder.methodResult = u"back\0text"s;
  EXPECT_EQ(Serve(Call(10001, {{true, "{}"}})), MakeReply(Reply::Kind::Text, 0, "back\0text"s));

  recorder.methodResult.reset();
  recorder.invokeResult = DISP_E_MEMBERNOTFOUND;
  EXPECT_EQ(Serve(Call(10001, {{true, "{}"}})), MakeReply(Reply::Kind::Error));
  // A member that cannot be read as a property is a method.
  EXPECT_EQ(Serve(Get("xxyyzz")), MakeReply(Reply::Kind::Method, 12345));
  EXPECT_EQ(page.texts, std::vector<std::u16string>{u"{}"});
}

TEST(ExternalDispatcher, WithoutAnObjectEveryRequestIsAnError) {
  for (const ExternalDispatcher& dispatcher :
       {ExternalDispatcher([]() -> IDispatch* { return nullptr; }), ExternalDispatcher(nullptr)}) {
    EXPECT_EQ(dispatcher.Serve(Get("xxyyzz")), MakeReply(Reply::Kind::Error));
    EXPECT_EQ(dispatcher.Serve(Call(10001, {{true, "{}"}})), MakeReply(Reply::Kind::Error));
  }
}

}  // namespace
