#include "login/CImpIDispatch.h"

#include <string>

#include "platform/core/CompareString.h"

namespace {

constexpr char16_t kTestName[] = u"xxyyzz";
constexpr char16_t kAppLoginName[] = u"AppLogin";
constexpr char16_t kTestValue[] = u"Wibble";
constexpr int kMatchedLength = 3;

// Only the first three characters count; a shorter name never matches.
bool MatchesPrefix(LCID lcid, const char16_t* member, const OLECHAR* name) {
  if (!name || std::char_traits<char16_t>::length(name) < kMatchedLength) return false;
  return CompareStringW(lcid, NORM_IGNOREWIDTH, member, kMatchedLength, name, kMatchedLength) == CSTR_EQUAL;
}

}  // namespace

HRESULT CImpIDispatch::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IDispatch) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG CImpIDispatch::AddRef() { return static_cast<ULONG>(++m_refCount); }

// The count is kept for the caller's sake only; the owner decides the object's life.
ULONG CImpIDispatch::Release() { return static_cast<ULONG>(--m_refCount); }

HRESULT CImpIDispatch::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }

HRESULT CImpIDispatch::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT CImpIDispatch::GetIDsOfNames(REFIID, OLECHAR** rgszNames, UINT cNames, LCID lcid,
                                     DISPID* rgDispId) {
  HRESULT result = S_OK;
  for (UINT i = 0; i < cNames; ++i) {
    if (MatchesPrefix(lcid, kTestName, rgszNames[i])) {
      rgDispId[i] = kDispidTest;
    } else if (MatchesPrefix(lcid, kAppLoginName, rgszNames[i])) {
      rgDispId[i] = kDispidAppLogin;
    } else {
      rgDispId[i] = DISPID_UNKNOWN;
      result = DISP_E_UNKNOWNNAME;
    }
  }
  return result;
}

HRESULT CImpIDispatch::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                              VARIANT* pVarResult, EXCEPINFO*, UINT*) {
  if (dispIdMember == kDispidTest) {
    if ((wFlags & DISPATCH_PROPERTYGET) && pVarResult) {
      VariantInit(pVarResult);
      pVarResult->vt = VT_BSTR;
      pVarResult->bstrVal = SysAllocString(kTestValue);
    }
  } else if (dispIdMember == kDispidAppLogin) {
    // The arguments are stored last-first, so entry 0 is the script's last
    // argument. A call without a text there is ignored.
    const bool hasText = pDispParams && pDispParams->cArgs > 0 && pDispParams->rgvarg &&
                         pDispParams->rgvarg[0].vt == VT_BSTR;
    if ((wFlags & DISPATCH_METHOD) && hasText && m_pLoginPage) {
      const BSTR text = pDispParams->rgvarg[0].bstrVal;
      // The text goes up to its first NUL character.
      m_pLoginPage->ProcessLoginResult(text ? std::u16string(text) : std::u16string());
    }
  }
  return S_OK;
}
