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

std::vector<std::filesystem::path> WriteLauncherArt(const std::filesystem::path& folder) {
  RequireFonts();
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> written;
  for (const ArtFile& file : LauncherArt()) {
    const std::filesystem::path target = folder / file.name;
    WritePng(file.draw(), target);
    written.push_back(target);
  }
  return written;
}
