#pragma once

#include <optional>
#include <span>
#include <string_view>

// A file of the site (page, style sheet, image) compiled into the program,
// so that demo-site is one binary that needs no data folder beside it.
struct SiteAsset {
  std::string_view name;  // its path under assets/, e.g. "micro/index.html"
  std::string_view body;
};

// Every compiled-in file; generated at build time from the assets/ folder.
std::span<const SiteAsset> SiteAssets();

// The body of the named file, or nothing when there is no such file.
std::optional<std::string_view> FindSiteAsset(std::string_view name);
