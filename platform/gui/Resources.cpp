/*
 * Lookup is a linear scan of the module's table that matches type, id and scale exactly, so the
 * first matching entry wins and later duplicates are never returned; a null module finds nothing.
 * The current module is a plain global that AfxSetResourceHandle() replaces.
 */
#include "platform/gui/Resources.h"

namespace {
HMODULE g_resourceModule = nullptr;
}

std::optional<std::span<const unsigned char>> FindResourceData(HMODULE module, ResourceType type, int id) {
  return FindResourceData(module, type, id, 1);
}

std::optional<std::span<const unsigned char>> FindResourceData(HMODULE module, ResourceType type, int id,
                                                               int scale) {
  if (!module) return std::nullopt;
  for (std::size_t i = 0; i < module->count; ++i) {
    const ResourceEntry& entry = module->entries[i];
    if (entry.type == type && entry.id == id && entry.scale == scale) {
      return std::span<const unsigned char>(entry.data, entry.size);
    }
  }
  return std::nullopt;
}

HMODULE AfxGetResourceHandle() { return g_resourceModule; }
void AfxSetResourceHandle(HMODULE module) { g_resourceModule = module; }
