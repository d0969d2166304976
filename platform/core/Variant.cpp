/*
 * Empties variants, releasing the string or reference a BSTR or dispatch variant owns.
 */
#include "platform/core/Variant.h"

#include "platform/core/Unknown.h"

void VariantInit(VARIANT* variant) {
  variant->vt = VT_EMPTY;
  variant->lVal = 0;
}

HRESULT VariantClear(VARIANT* variant) {
  if (!variant) return E_POINTER;
  switch (variant->vt) {
    case VT_BSTR:
      SysFreeString(variant->bstrVal);
      break;
    case VT_DISPATCH:
      if (variant->pdispVal) variant->pdispVal->Release();
      break;
    default:
      break;
  }
  // Resets to VT_EMPTY, so clearing the same variant again frees nothing twice.
  VariantInit(variant);
  return S_OK;
}
