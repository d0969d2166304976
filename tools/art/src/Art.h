#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Handles.h"

// Each function draws one image of the launcher from nothing, with `scale`
// pixels to each unit of the art: 1 for ordinary screens, 2 for screens that
// double everything.
Surface DrawSkin(int scale);
Surface DrawCloseButton(int scale);
Surface DrawMinimizeButton(int scale);
Surface DrawConfirmButton(int scale);
Surface DrawCancelButton(int scale);
Surface DrawConfirmDialogBackground(int scale);
Surface DrawIcon256(int scale);
Surface DrawIcon48(int scale);

struct ArtFile {
  std::string name;  // file name of the 1x image inside the output folder
  Surface (*draw)(int scale);
};

// Every image the launcher ships, in the order they are written.
const std::vector<ArtFile>& LauncherArt();

// The scales every image is written at.
inline constexpr int kArtScales[] = {1, 2};

// The file name of an image at a scale: "skin.png" stays as it is at 1x and
// becomes "skin@2x.png" at 2x.
std::string ScaledName(const std::string& name, int scale);

// Draws every image at every scale and writes it into `folder`, which is
// created when missing. Returns the files written.
std::vector<std::filesystem::path> WriteLauncherArt(const std::filesystem::path& folder);
