#pragma once

#include <cstddef>
#include <optional>
#include <span>

// Resources are files from res/ compiled into the executable and found by
// type and numeric id, as the launcher's code expects of its module.
enum class ResourceType { Png, Bitmap, Dialog, Icon };

struct ResourceEntry {
  ResourceType type;
  int id;
  const unsigned char* data;
  std::size_t size;
};

struct ResourceModule {
  const ResourceEntry* entries;
  std::size_t count;
};
using HMODULE = const ResourceModule*;
using HINSTANCE = HMODULE;

// The bytes of a resource, or nullopt when the module has none of that type and id.
std::optional<std::span<const unsigned char>> FindResourceData(HMODULE module, ResourceType type, int id);

// The module the program's resources come from; set once at start-up.
HMODULE AfxGetResourceHandle();
void AfxSetResourceHandle(HMODULE module);
