#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Handles.h"

// Each function draws one image of the launcher from nothing.
Surface DrawSkin();
Surface DrawCloseButton();
Surface DrawMinimizeButton();
Surface DrawConfirmButton();
Surface DrawCancelButton();
Surface DrawConfirmDialogBackground();
Surface DrawIcon256();
Surface DrawIcon48();

struct ArtFile {
  std::string name;  // file name inside the output folder
  Surface (*draw)();
};

// Every image the launcher ships, in the order they are written.
const std::vector<ArtFile>& LauncherArt();

// Draws every image and writes it into `folder`, which is created when
// missing. Returns the files written.
std::vector<std::filesystem::path> WriteLauncherArt(const std::filesystem::path& folder);
