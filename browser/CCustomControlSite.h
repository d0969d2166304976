#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/Unknown.h"

inline constexpr std::uint32_t DOCHOSTUIFLAG_NO3DBORDER = 0x4;
inline constexpr std::uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x8;
inline constexpr std::uint32_t DOCHOSTUIDBLCLK_DEFAULT = 0;

struct DOCHOSTUIINFO {
  std::uint32_t cbSize;
  std::uint32_t dwFlags;
  std::uint32_t dwDoubleClick;
};

// The browser's host: it tells the browser how the launcher wants pages
// shown (no context menu, no border, no scroll bars, no browser UI of its
// own) and hands page script the application's window.external object.
class CCustomControlSite {
 public:
  // externalObject reads the application's object at the moment of each call.
  explicit CCustomControlSite(std::function<IDispatch*()> externalObject);

  // S_OK: the host has shown its menu, so the browser shows none.
  HRESULT ShowContextMenu() const { return S_OK; }
  HRESULT GetHostInfo(DOCHOSTUIINFO* info) const;
  // S_FALSE: the browser handles its keys as usual.
  HRESULT TranslateAccelerator() const { return S_FALSE; }
  // Hands out the external object with one new reference.
  HRESULT GetExternal(IDispatch** external) const;

 private:
  std::function<IDispatch*()> m_externalObject;
};
