#pragma once

#include <cstddef>
#include <optional>
#include <span>

// Resources are files from res/ compiled into the executable and found by
// type and numeric id, as the launcher's code expects of its module. An image
// may come at more than one scale: the same id holds the ordinary image at
// scale 1 and one with twice the pixels each way at scale 2, for screens that
// double everything.
enum class ResourceType { Png, Bitmap, Dialog, Icon };

struct ResourceEntry {
  ResourceType type;
  int id;
  const unsigned char* data;
  std::size_t size;
  // Last and defaulted, so that a table written without it lists 1x files.
  int scale = 1;
};

struct ResourceModule {
  const ResourceEntry* entries;
  std::size_t count;
};
using HMODULE = const ResourceModule*;
using HINSTANCE = HMODULE;

// The bytes of a resource at scale 1, or nullopt when the module has none of
// that type and id.
std::optional<std::span<const unsigned char>> FindResourceData(HMODULE module, ResourceType type, int id);

// The bytes of a resource at exactly `scale`, or nullopt when the module has
// none of that type, id and scale. Nothing falls back to another scale: the
// caller decides what to do without a 2x image.
std::optional<std::span<const unsigned char>> FindResourceData(HMODULE module, ResourceType type, int id,
                                                               int scale);

// The module the program's resources come from; set once at start-up.
HMODULE AfxGetResourceHandle();
void AfxSetResourceHandle(HMODULE module);
