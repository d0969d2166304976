#include "Art.h"

#include "Canvas.h"
#include "Text.h"

const std::vector<ArtFile>& LauncherArt() {
  static const std::vector<ArtFile> files = {
      {"skin.png", &DrawSkin},
      {"btn_close.png", &DrawCloseButton},
      {"btn_minimize.png", &DrawMinimizeButton},
      {"btn_confirm.png", &DrawConfirmButton},
      {"btn_cancel.png", &DrawCancelButton},
      {"confirm_bg.png", &DrawConfirmDialogBackground},
      {"icon.png", &DrawIcon256},
      {"icon-48.png", &DrawIcon48},
  };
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
    const Surface base = file.draw(1);
    for (const int scale : kArtScales) {
      const std::filesystem::path target = folder / ScaledName(file.name, scale);
      if (scale == 1) {
        WritePng(base, target);
      } else {
        const Surface image = file.draw(scale);
        KeepClearWhereBaseIsClear(image, base);
        WritePng(image, target);
      }
      written.push_back(target);
    }
  }
  return written;
}
