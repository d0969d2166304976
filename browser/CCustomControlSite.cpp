/*
 * Fills in the browser's display flags and hands out the application's external object through the
 * stored callback.
 */
#include "browser/CCustomControlSite.h"

CCustomControlSite::CCustomControlSite(std::function<IDispatch*()> externalObject)
    : m_externalObject(std::move(externalObject)) {}

HRESULT CCustomControlSite::GetHostInfo(DOCHOSTUIINFO* info) const {
  info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

HRESULT CCustomControlSite::GetExternal(IDispatch** external) const {
  // With no callback or a null object, the caller gets null and still S_OK.
  IDispatch* object = m_externalObject ? m_externalObject() : nullptr;
  if (object) object->AddRef();
  *external = object;
  return S_OK;
}
