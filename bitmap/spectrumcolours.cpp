/*
 * Turns truecolour pixels into Spectrum colour numbers and builds the palette that goes with them.
 * ColourNumber brings each channel to an 8-bit level, demands that the lit channels agree, and
 * keeps the first dim level it accepts in dimLevel, which later dim pixels must match. FillPalette
 * reads that level, so it belongs after the last pixel.
 */
#include "bitmap/spectrumcolours.h"

#include "common/spectrum.h"

#include <cstdio>

using spectrum::kBrightLevel;
using spectrum::kDimLevels;
static constexpr int kBright = spectrum::kBrightNumber;

static bool IsDimLevel(int level)
{
    for (const int dim : kDimLevels)
        if (level == dim)
            return true;
    return false;
}

int SpectrumColours::Level(uint16_t value) const
{
    if (channelBits == 8)
        return value;
    // A widened level has equal high and low bytes: D7D7h is 257 * D7h and gives D7h, while D700h
    // is no multiple and gives -1.
    return value % 257 == 0 ? value / 257 : -1;
}

bool SpectrumColours::ColourNumber(const TruecolourPixel &pixel, int x, int y,
                                    const char *fileName, uint8_t &number)
{
    if (pixel.transparent) {
        number = kTransparentNumber;
        return true;
    }
    // This is the bit order of a colour number, so channel n sets bit n: red and green both at D7h
    // give 2 + 4 = 6.
    const int levels[3] = {Level(pixel.blue), Level(pixel.red), Level(pixel.green)};
    int colour = 0;
    int level = 0; // the level of the pixel's non-zero channels
    for (int channel = 0; channel < 3; ++channel) {
        if (levels[channel] == 0)
            continue;
        if (levels[channel] < 0 || (level != 0 && levels[channel] != level)) {
            ReportOffPalette(pixel, x, y, fileName, false);
            return false;
        }
        level = levels[channel];
        colour |= 1 << channel;
    }
    if (level == kBrightLevel) {
        number = static_cast<uint8_t>(colour | kBright);
        return true;
    }
    // A black pixel has level 0 and skips this, so it leaves the picture's dim level undecided.
    if (level != 0) {
        if (!IsDimLevel(level)) {
            ReportOffPalette(pixel, x, y, fileName, false);
            return false;
        }
        if (dimLevel != 0 && level != dimLevel) {
            ReportOffPalette(pixel, x, y, fileName, true);
            return false;
        }
        dimLevel = level;
    }
    number = static_cast<uint8_t>(colour);
    return true;
}

void SpectrumColours::FillPalette(uint8_t (&palette)[256][3]) const
{
    const int dim = dimLevel != 0 ? dimLevel : kDimLevels[0];
    for (int number = 0; number < 256; ++number) {
        const int level = number >= 16 ? 0 : (number & kBright) != 0 ? kBrightLevel : dim;
        palette[number][0] = static_cast<uint8_t>((number & 1) != 0 ? level : 0);
        palette[number][1] = static_cast<uint8_t>((number & 4) != 0 ? level : 0);
        palette[number][2] = static_cast<uint8_t>((number & 2) != 0 ? level : 0);
    }
}

void SpectrumColours::ReportOffPalette(const TruecolourPixel &pixel, int x, int y,
                                        const char *fileName, bool otherDimLevel) const
{
    // One hex digit shows 4 bits: 2 digits for an 8-bit channel, 4 for a 16-bit one.
    const int digits = channelBits / 4;
    std::printf(" Pixel %d,%d of '%s' is #%0*X%0*X%0*X, not a Spectrum colour", x, y, fileName,
                digits, pixel.red, digits, pixel.green, digits, pixel.blue);
    if (otherDimLevel)
        std::printf(" at the picture's dim level %02Xh", dimLevel);
    std::printf(": the picture must use the Spectrum's colours or a palette\n");
}
