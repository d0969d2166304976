/*
 * Lists every launcher image with the function that draws it, then draws and writes each one at
 * every scale in kArtScales. Each scaled image is drawn beside the 1x one and matched to it before
 * either is saved. Files are named from the 1x name by ScaledName.
 */
#include "Art.h"

#include <iterator>

#include "Canvas.h"
#include "Text.h"

// The last entry of kIconSizes (256) takes the plain name; 48 gives "icon-48.png".
std::string IconName(int size) {
  return size == std::end(kIconSizes)[-1] ? "icon.png" : "icon-" + std::to_string(size) + ".png";
}

const std::vector<ArtFile>& LauncherArt() {
  // Built once, on the first call, and kept for the program's life, so the returned reference
  // stays valid.
  static const std::vector<ArtFile> files = [] {
    std::vector<ArtFile> all = {
        {"skin.png", &DrawSkin},
        {"btn_close.png", &DrawCloseButton},
        {"btn_minimize.png", &DrawMinimizeButton},
        {"btn_confirm.png", &DrawConfirmButton},
        {"btn_cancel.png", &DrawCancelButton},
        {"confirm_bg.png", &DrawConfirmDialogBackground},
    };
    // Each lambda captures its own size; the icons follow the six fixed images, smallest first.
    for (const int size : kIconSizes) all.push_back({IconName(size), [size](int scale) { return DrawIcon(size, scale); }});
    return all;
  }();
  return files;
}

std::string ScaledName(const std::string& name, int scale) {
  if (scale == 1) return name;
  const std::filesystem::path path(name);
  return path.stem().string() + "@" + std::to_string(scale) + "x" + path.extension().string();
}

std::vector<std::filesystem::path> WriteLauncherArt(const std::filesystem::path& folder) {
  RequireFonts();
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> written;
  for (const ArtFile& file : LauncherArt()) {
    // Every size is drawn before any is written: making the sizes agree on
    // their clear pixels may change the 1x image too.
    const Surface base = file.draw(1);
    std::vector<std::pair<std::filesystem::path, Surface>> scaled;
    for (const int scale : kArtScales) {
      if (scale == 1) continue;
      Surface image = file.draw(scale);
      AgreeOnClearPixels(image, base);
      scaled.emplace_back(folder / ScaledName(file.name, scale), std::move(image));
    }
    // Each image's 1x file is written and listed before its scaled files.
    WritePng(base, folder / file.name);
    written.push_back(folder / file.name);
    for (const auto& [target, image] : scaled) {
      WritePng(image, target);
      written.push_back(target);
    }
  }
  return written;
}
