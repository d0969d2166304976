#pragma once

#include "login/LoginPage.h"
#include "platform/core/Unknown.h"

// The object that the login page's script sees as window.external. It knows
// two members, matched on their first three characters with full-width forms
// equal to ASCII and case counting: the property "xxyyzz" (12345), which
// reads as "Wibble", and the method "AppLogin" (10001), whose text argument
// goes to the login page. It is never destroyed by its reference count; its
// owner deletes it.
class CImpIDispatch final : public IDispatch {
 public:
  static constexpr DISPID kDispidTest = 12345;
  static constexpr DISPID kDispidAppLogin = 10001;

  CImpIDispatch() = default;
  CImpIDispatch(const CImpIDispatch&) = delete;
  CImpIDispatch& operator=(const CImpIDispatch&) = delete;
  ~CImpIDispatch() = default;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, OLECHAR** rgszNames, UINT cNames, LCID lcid,
                        DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // The dialog that receives "AppLogin" calls; not owned, null until set.
  LoginPage* m_pLoginPage = nullptr;

 private:
  LONG m_refCount = 0;
};
