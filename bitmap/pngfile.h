// Reading PNG files into the loader's picture: palette indices and colours.
// Only the loader includes this; libpng stays behind pngfile.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Where a reader puts the picture it reads: its size, its palette (blue,
// green, red) and one palette index a pixel, width per row, top row first.
struct PictureOut {
    int &width;
    int &height;
    uint8_t (&palette)[256][3];
    std::vector<uint8_t> &pixels;
};

// True when the bytes start with the 8-byte PNG signature.
bool IsPngSignature(const uint8_t *bytes, size_t count);

// Reads the PNG file `file`, opened under fileName, printing the size line
// and at most one error line. Palettised pictures keep the file's indices
// and colours (fully transparent entries become the mask colour); truecolour
// pictures must use the Spectrum's colours, and read as colour numbers.
bool LoadPng(FILE *file, const char *fileName, PictureOut picture);
