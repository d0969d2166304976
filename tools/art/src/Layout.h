#pragma once

// Where the launcher puts things on its images. The window code places the
// browser and the buttons at these spots, so the art must leave them where
// they are.

struct PixelRect {
  int x, y, w, h;
};

namespace skin {
inline constexpr int kWidth = 1334;
inline constexpr int kHeight = 725;
inline constexpr PixelRect kBrowser{560, 177, 631, 446};
inline constexpr PixelRect kCloseButton{1208, 115, 54, 54};
inline constexpr PixelRect kMinimizeButton{1173, 137, 39, 39};
}  // namespace skin

namespace confirm_dialog {
inline constexpr int kWidth = 256;
inline constexpr int kHeight = 110;
inline constexpr int kTitleBand = 26;
inline constexpr PixelRect kConfirmButton{40, 72, 74, 26};
inline constexpr PixelRect kCancelButton{140, 72, 74, 26};
}  // namespace confirm_dialog

// A button image holds one frame per state, stacked top to bottom in this order.
enum class ButtonState { Normal, Hover, Pressed, Disabled };
inline constexpr int kButtonStates = 4;
