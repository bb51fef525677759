// Writing RGB pictures as PNG files; libpng stays behind pngwrite.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes a width x height picture, 3 bytes (red, green, blue) a pixel, rows
// top first, as an 8-bit RGB PNG file to `file`. False, with `error` set to
// libpng's message, when the picture cannot be written.
bool WritePngRgb(FILE *file, int width, int height, const std::vector<uint8_t> &rgb,
                 std::string *error);
