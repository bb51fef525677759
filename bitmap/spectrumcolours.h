// Truecolour pictures drawn in the Spectrum's colours, read as if they had
// been saved with a palette: each pixel's index is its colour number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One pixel of a truecolour file: its channels as the file holds them (8 or
// 16 bits each), and whether it is fully transparent.
struct TruecolourPixel {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    bool transparent = false;
};

// Turns the pixels of one truecolour picture into colour numbers: bits 0-2
// the Spectrum colour (blue, red, green), bit 3 bright. A colour channel is 0,
// the dim level or FFh, and the non-zero channels of a pixel are equal. The
// dim level is one of the levels common palettes use; the first dim pixel of
// a picture decides which, and every other dim pixel must share it. A fully
// transparent pixel is bright magenta, which is the mask colour.
class SpectrumColours {
  public:
    // For a file of 8 or 16 bits a channel.
    explicit SpectrumColours(int channelBits_) : channelBits(channelBits_) {}

    // The colour number of the pixel at x, y of the file fileName; false,
    // after the line that names the pixel, when it is not a Spectrum colour
    // of this picture.
    bool ColourNumber(const TruecolourPixel &pixel, int x, int y, const char *fileName,
                      uint8_t &number);
    // The palette of the colour numbers: 0-7 at the picture's dim level, 8-15
    // bright (8 black), every other entry black. Blue, green, red.
    void FillPalette(uint8_t (&palette)[256][3]) const;

    // The index that a fully transparent pixel reads as.
    static constexpr uint8_t kTransparentNumber = 11; // bright magenta

  private:
    // The 8-bit level of a channel value, or -1 when a 16-bit value is not an
    // 8-bit level widened (times 257).
    int Level(uint16_t value) const;
    void ReportOffPalette(const TruecolourPixel &pixel, int x, int y, const char *fileName,
                          bool otherDimLevel) const;

    int channelBits;
    int dimLevel = 0; // 0 until the first dim pixel
};

// The colour numbers of a width x height truecolour picture, rows top first,
// into `numbers`, and their palette: pixelAt(x, y) gives each pixel as the
// file holds it (channelBits a channel). False, after the line that names
// it, at the first pixel that is not a Spectrum colour of the picture.
template <typename PixelAt>
bool MapSpectrumColours(size_t width, size_t height, int channelBits, const char *fileName,
                        PixelAt pixelAt, std::vector<uint8_t> &numbers, uint8_t (&palette)[256][3])
{
    SpectrumColours colours(channelBits);
    numbers.resize(width * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            if (!colours.ColourNumber(pixelAt(x, y), static_cast<int>(x), static_cast<int>(y),
                                      fileName, numbers[y * width + x]))
                return false;
    colours.FillPalette(palette);
    return true;
}
