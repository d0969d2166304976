// make-art: draws the launcher's images and writes them into a folder.
//
//   make-art res/
//
// The output depends only on this program, cairo, pango and the fonts, so
// running it again gives the same bytes.
#include <cstdio>
#include <exception>

#include "Art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argc > 0 ? argv[0] : "make-art");
    return 2;
  }
  try {
    for (const auto& file : WriteLauncherArt(argv[1])) std::printf("wrote %s\n", file.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-art: %s\n", e.what());
    return 1;
  }
  return 0;
}
