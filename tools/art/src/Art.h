#pragma once

#include <filesystem>
#include <functional>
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
// The application icon, size pixels square at 1x: one of kIconSizes.
Surface DrawIcon(int size, int scale);

// The sizes the icon is made at, those a desktop's icon theme (hicolor) asks
// for an application: menus, panels, launchers and window switchers.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon's file name at a size: "icon.png" for the largest, which the
// window also uses, "icon-48.png" and so on for the others.
std::string IconName(int size);

struct ArtFile {
  std::string name;  // file name of the 1x image inside the output folder
  std::function<Surface(int scale)> draw;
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
