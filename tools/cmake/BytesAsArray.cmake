# bytes_as_array(PATH NAME OUT_DEFINITION OUT_SIZE): a C++ definition of a
# const unsigned char array NAME holding the bytes of the file at PATH, and
# their count. The array ends in an extra zero byte that is not counted, so
# that an empty file still makes a valid array.
function(bytes_as_array path name out_definition out_size)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes to a line keeps the generated file readable. CMake's
  # regular expressions have no {n} repetition, so the pattern is spelled out.
  string(REPEAT "0x..," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  set(${out_definition} "const unsigned char ${name}[] = {\n    ${bytes}0x00};\n" PARENT_SCOPE)
  set(${out_size} ${size} PARENT_SCOPE)
endfunction()
