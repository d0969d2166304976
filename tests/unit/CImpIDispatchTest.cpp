/*
 * Tests the dispatch object a login page's script calls into: lookup by a name's first three
 * characters, property 12345 reading "Wibble", AppLogin (10001) handing its last text argument to
 * the attached LoginPage, and calls it cannot serve still returning S_OK.
 */
#include "login/CImpIDispatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps each text ProcessLoginResult receives, in call order, so a test can compare them with what
// was passed.
class RecordingPage : public LoginPage {
 public:
  void ProcessLoginResult(std::u16string text) override { texts.push_back(std::move(text)); }
  std::vector<std::u16string> texts;
};

// Asks for a single name's id; the HRESULT is handed back through result only when result is
// given.
DISPID Resolve(CImpIDispatch& object, std::u16string name, HRESULT* result = nullptr) {
  OLECHAR* names[] = {name.data()};
  DISPID id = 0;
  const HRESULT hr = object.GetIDsOfNames(IID_NULL, names, 1, 0x0804, &id);
  if (result) *result = hr;
  return id;
}

TEST(CImpIDispatch, ResolvesNamesOnTheirFirstThreeCharacters) {
  CImpIDispatch object;
  // Only the first three characters count, so "Apple" and "AppExit" resolve like "AppLogin", while
  // "Ap" is too short and "appLogin" differs in case.
  const struct {
    std::u16string name;
    DISPID id;
  } cases[] = {
      {u"xxyyzz", 12345},
      {u"xxy", 12345},
      {u"AppLogin", 10001},
      {u"Apple", 10001},
      {u"AppExit", 10001},
      {u"\uFF21\uFF50\uFF50Login", 10001},  // full-width "App"
      {u"appLogin", DISPID_UNKNOWN},        // case counts
      {u"Ap", DISPID_UNKNOWN},
      {u"A", DISPID_UNKNOWN},
      {u"", DISPID_UNKNOWN},
      {u"constructor", DISPID_UNKNOWN},
  };
  for (const auto& c : cases) {
    HRESULT hr = E_FAIL;
    // Every unknown name must also fail the call with DISP_E_UNKNOWNNAME, and each known one must
    // give S_OK.
    EXPECT_EQ(Resolve(object, c.name, &hr), c.id);
    EXPECT_EQ(hr, c.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
  }
}

TEST(CImpIDispatch, FillsEverySlotWhenOneNameIsUnknown) {
  CImpIDispatch object;
  std::u16string login = u"AppLogin";
  std::u16string other = u"nothing";
  std::u16string test = u"xxyyzz";
  OLECHAR* names[] = {login.data(), other.data(), test.data()};
  DISPID ids[3] = {0, 0, 0};
  // One unknown name fails the whole call, yet the slots of the known names on either side are
  // still filled.
  EXPECT_EQ(object.GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 10001);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], 12345);
  // With zero names nothing is looked up and the call succeeds.
  EXPECT_EQ(object.GetIDsOfNames(IID_NULL, names, 0, 0, ids), S_OK);
}

TEST(CImpIDispatch, TestPropertyReadsAsANewWibble) {
  CImpIDispatch object;
  ScopedVariant result;
  ASSERT_EQ(object.Invoke(12345, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, result.Ptr(), nullptr, nullptr),
            S_OK);
  ASSERT_EQ(result.Get().vt, VT_BSTR);
  EXPECT_EQ(std::u16string_view(result.Get().bstrVal, SysStringLen(result.Get().bstrVal)), u"Wibble");

  // Used the wrong way it does nothing and still succeeds.
  ScopedVariant untouched;
  EXPECT_EQ(object.Invoke(12345, IID_NULL, 0, DISPATCH_METHOD, nullptr, untouched.Ptr(), nullptr, nullptr), S_OK);
  EXPECT_EQ(untouched.Get().vt, VT_EMPTY);
  EXPECT_EQ(object.Invoke(12345, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr), S_OK);
}

struct Call {
  std::vector<VARIANT> args;  // last-first, as the platform stores them
  // Points into args, so the vector must stay unchanged while the DISPPARAMS is in use.
  DISPPARAMS params() { return DISPPARAMS{args.data(), nullptr, static_cast<UINT>(args.size()), 0}; }
};

// The VARIANT borrows text's BSTR pointer, so the BStr must outlive every use of it.
VARIANT Text(const BStr& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text.Get();
  return v;
}

VARIANT Number(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

TEST(CImpIDispatch, AppLoginPassesTheLastArgumentUpToItsFirstNul) {
  CImpIDispatch object;
  RecordingPage page;
  object.m_pLoginPage = &page;

  const BStr first(u"first");
  const BStr last(u"{\"uid\":\"1\"}");
  const BStr withNul(std::u16string_view(u"abc\0def", 7));
  // Arguments are stored last-first, so Text(last) is the final argument and the one expected at
  // the page.
  Call twoArgs{{Text(last), Text(first)}};
  Call nul{{Text(withNul)}};
  ScopedVariant result;
  for (Call* call : {&twoArgs, &nul}) {
    DISPPARAMS params = call->params();
    EXPECT_EQ(object.Invoke(10001, IID_NULL, 0, DISPATCH_METHOD, &params, result.Ptr(), nullptr, nullptr), S_OK);
  }
  EXPECT_EQ(page.texts, (std::vector<std::u16string>{u"{\"uid\":\"1\"}", u"abc"}));
  EXPECT_EQ(result.Get().vt, VT_EMPTY);  // the script sees no return value
}

TEST(CImpIDispatch, AppLoginIgnoresCallsItCannotServe) {
  CImpIDispatch object;
  RecordingPage page;
  const BStr text(u"{}");
  Call none{};
  Call number{{Number(7)}};
  Call good{{Text(text)}};

  // No login page attached yet.
  DISPPARAMS params = good.params();
  // With m_pLoginPage still unset, the call is answered S_OK and nothing is passed on.
  EXPECT_EQ(object.Invoke(10001, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);

  object.m_pLoginPage = &page;
  for (Call* call : {&none, &number}) {
    DISPPARAMS p = call->params();
    EXPECT_EQ(object.Invoke(10001, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr), S_OK);
  }
  EXPECT_EQ(object.Invoke(10001, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr), S_OK);
  // Read as a property, or an unknown member: nothing happens.
  EXPECT_EQ(object.Invoke(10001, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(object.Invoke(777, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  // None of the calls reached the page, though each returned S_OK.
  EXPECT_TRUE(page.texts.empty());
}

TEST(CImpIDispatch, AnswersOnlyIDispatchAndOutlivesItsReferences) {
  CImpIDispatch object;
  // out starts non-null so that a refused QueryInterface can be seen to clear it.
  void* out = &object;
  EXPECT_EQ(object.QueryInterface(IID_IUnknown, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(object.QueryInterface(IID_IDispatch, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDispatch*>(&object));

  UINT count = 7;
  EXPECT_EQ(object.GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(count, 7u);

  // The object starts at one reference, so AddRef reports 2.
  EXPECT_EQ(object.AddRef(), 2u);
  EXPECT_EQ(object.Release(), 1u);
  EXPECT_EQ(object.Release(), 0u);
  // Releasing past zero must not delete the object, which lives on the stack here.
  object.Release();
  object.Release();
  // Still usable after more releases than references.
  EXPECT_EQ(Resolve(object, u"AppLogin"), 10001);
}

}  // namespace
