// Pictures from BMP and PNG files (palettised, or truecolour in the
// Spectrum's colours): loading them, and reading their pixels as palette
// indices or as colours.
#pragma once

#include <cstddef>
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
    cColour GetPixel(int x, int y) const
    {
        if (!Holds(x, y))
            return MissingPixel();
        return GetPaletteColour(IndexAt(x, y));
    }
    // The palette index at x, y; 0 (with a printed line) in the same cases.
    int GetPixelIndex(int x, int y) const
    {
        if (!Holds(x, y))
            return MissingPixelIndex();
        return IndexAt(x, y);
    }
    // The palette indices of row y, width of them, left to right; none for an
    // unloaded image or a row outside it. For converters that read whole
    // rows without testing every pixel.
    const uint8_t *GetRow(int y) const
    {
        if (!Holds(0, y))
            return nullptr;
        return &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    }
    // The colour of palette entry `index` (0 to 255), as a pixel of that index
    // would have it.
    cColour GetPaletteColour(uint8_t index) const
    {
        cColour colour;
        colour.index = index;
        colour.blue = palette[index][0];
        colour.green = palette[index][1];
        colour.red = palette[index][2];
        return colour;
    }
    // Releases the pixel data.
    void Free();

  private:
    // Converters read every pixel, so the test and the read are inline; the
    // lines for a pixel that is not there are printed out of line.
    bool Holds(int x, int y) const { return loaded && x >= 0 && x < width && y >= 0 && y < height; }
    uint8_t IndexAt(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    cColour MissingPixel() const;
    int MissingPixelIndex() const;

    bool loaded = false;
    uint8_t palette[256][3] = {}; // blue, green, red
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width per row, top row first
};
