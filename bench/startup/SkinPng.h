#pragma once

// The launcher's skin (res/skin.png), its PNG file's bytes compiled into the
// program that includes this.

#include <cstddef>

extern const unsigned char kSkinPng[];
extern const std::size_t kSkinPngSize;
