# Writes a C++ source that defines the bytes of a PNG file as kSkinPng and
# their count as kSkinPngSize (see SkinPng.h).
# Run as: cmake -DINPUT=skin.png -DOUTPUT=file.cpp -P this-file
include(${CMAKE_CURRENT_LIST_DIR}/../../tools/cmake/BytesAsArray.cmake)
bytes_as_array("${INPUT}" kSkinPng definition size)
file(WRITE "${OUTPUT}.tmp"
     "// Generated from ${INPUT}; do not edit.\n#include \"bench/startup/SkinPng.h\"\n\n"
     "${definition}const std::size_t kSkinPngSize = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
