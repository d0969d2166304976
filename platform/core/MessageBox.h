#pragma once

#include <functional>
#include <string>

#include "platform/core/HResult.h"

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// An owner window of the GUI layer; null means no owner.
using HWND = void*;

struct MessageBoxRequest {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
};

// Shows a message box and waits until the user closes it; returns the
// button's id. Without a GUI the text goes to standard error and IDOK comes back.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

// The GUI layer installs the real box here, and tests install an answer.
// Returns the handler that was installed before.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
