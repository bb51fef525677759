// The ZX Spectrum's facts that the tools build on: the screen's bitmap and
// attributes, the attribute byte's bits, the levels of its colours, and the
// most a block of the binary file holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace spectrum {

// ---- The screen ----

constexpr int kScreenWidth = 256; // pixels
constexpr int kScreenHeight = 192;
constexpr int kScreenColumns = kScreenWidth / 8; // bytes of a pixel row, cells of a cell row
constexpr int kScreenRows = kScreenHeight / 8;   // cell rows
// The screen is laid out in three thirds of 64 pixel rows each.
constexpr int kThirdHeight = 64;

// The bitmap: one bit a pixel, in display-file order.
constexpr int kBitmapBytes = 6144;
static_assert(kBitmapBytes == kScreenColumns * kScreenHeight, "one bit a pixel");
// The attributes: one byte a cell, row by row after the bitmap.
constexpr int kAttributeBytes = kScreenColumns * kScreenRows;
// A whole screen, bitmap then attributes: what a title screen block holds.
constexpr int kTitleScreenBytes = 6912;
static_assert(kTitleScreenBytes == kBitmapBytes + kAttributeBytes, "bitmap then attributes");

// The offset within the bitmap of byte `column` (0-31) of pixel row y: the
// third, then the pixel line within the cell row, then the cell row.
constexpr size_t DisplayOffset(int y, int column)
{
    return static_cast<size_t>((y / kThirdHeight) * 2048 + (y % 8) * 256 +
                               ((y / 8) % 8) * kScreenColumns + column);
}

// ---- Colours and attributes ----

// A colour number: bits 0-2 the colour (blue, red, green), bit 3 bright.
constexpr int kBrightNumber = 8;
constexpr int kColourBits = 7;

// The attribute byte of a cell: ink in bits 0-2, paper in bits 3-5, one
// bright bit for both, and flash.
constexpr int kPaperShift = 3;
constexpr uint8_t kBrightBit = 0x40;
constexpr uint8_t kFlashBit = 0x80;

// The attribute byte of a cell from the colour numbers of its ink and paper:
// bright when either colour is bright.
constexpr uint8_t AttributeByte(int ink, int paper, bool flash)
{
    const bool bright = ((ink | paper) & kBrightNumber) != 0;
    return static_cast<uint8_t>((ink & kColourBits) | ((paper & kColourBits) << kPaperShift) |
                                (bright ? kBrightBit : 0) | (flash ? kFlashBit : 0));
}

// The colour numbers of an attribute byte's ink and paper, bright applied.
constexpr int InkOf(uint8_t attribute)
{
    return (attribute & kColourBits) | ((attribute & kBrightBit) ? kBrightNumber : 0);
}
constexpr int PaperOf(uint8_t attribute)
{
    return ((attribute >> kPaperShift) & kColourBits) |
           ((attribute & kBrightBit) ? kBrightNumber : 0);
}

// The level of a lit colour channel: bright colours at FFh; dim colours at
// one of the levels common palettes use, D7h where the tools choose.
constexpr int kBrightLevel = 0xFF;
constexpr int kDimLevels[] = {0xC0, 0xCD, 0xD7, 0xD8};
constexpr int kDrawnDimLevel = 0xD7;

// The colour of a colour number as 0xRRGGBB, drawn at the tools' levels.
constexpr uint32_t ColourRgb(int number)
{
    const uint32_t level = (number & kBrightNumber) ? kBrightLevel : kDrawnDimLevel;
    return ((number & 2) ? level << 16 : 0) | ((number & 4) ? level << 8 : 0) |
           ((number & 1) ? level : 0);
}

// ---- Blocks ----

// A block of the binary file holds at most this many bytes (50 KB).
constexpr int kBlockCapacity = 51200;

} // namespace spectrum
