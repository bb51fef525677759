// Palettised BMP images: loading them, and reading their pixels as palette
// indices or as colours.
#pragma once

#include <cstdint>
#include <vector>

// One pixel: its palette index and that palette entry's colour.
struct cColour {
    uint8_t index = 0;
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;

    // Pure magenta (blue 255, green 0, red 255) marks transparent pixels.
    bool IsMaskColour() const;
    // (0.3 blue + 0.4 green + 0.3 red) / 255 in single precision, 0 to 1.
    float GetLuminance() const;
};

// An 8-bit palettised image, rows top first.
class cBitmap {
  public:
    cBitmap() = default;
    ~cBitmap();
    cBitmap(const cBitmap &) = delete;
    cBitmap &operator=(const cBitmap &) = delete;

    // Reads a BMP file, printing its progress and at most one error line.
    bool Load(const char *fileName);
    int GetWidth() const;
    int GetHeight() const;
    // The pixel at x, y; all zero (with a printed line) for an unloaded image
    // or a pixel outside it.
    cColour GetPixel(int x, int y) const;
    // The palette index at x, y; 0 (with a printed line) in the same cases.
    int GetPixelIndex(int x, int y) const;
    // Releases the pixel data.
    void Free();

  private:
    bool loaded = false;
    uint8_t palette[256][3] = {}; // blue, green, red
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width per row, top row first
};
