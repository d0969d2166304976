#pragma once

#include <cstdint>

#include "platform/core/Bstr.h"
#include "platform/core/HResult.h"

struct IDispatch;

// Only the variant types that dispatch calls here use.
enum VARENUM : std::uint16_t {
  VT_EMPTY = 0,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UINT = 23,
};
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
  VARTYPE vt;
  union {
    LONG lVal;
    UINT uintVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IDispatch* pdispVal;
  };
};
using VARIANTARG = VARIANT;

// Arguments of a dispatch call. As on the original platform, rgvarg holds the
// arguments last-first: rgvarg[0] is the last argument the caller passed.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO;

void VariantInit(VARIANT* variant);
// Frees what the variant owns (its BSTR, its reference) and makes it empty.
HRESULT VariantClear(VARIANT* variant);

// A VARIANT that is cleared when it goes out of scope.
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&m_value); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { VariantClear(&m_value); }

  VARIANT* Ptr() { return &m_value; }
  const VARIANT& Get() const { return m_value; }

 private:
  VARIANT m_value;
};
