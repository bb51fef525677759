// Drawing a block's data as the Spectrum shows it: every data type's layout
// turned back into pixels, each Spectrum pixel a square of zoom x zoom.
#pragma once

#include "pixview/includefile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pixview {

// An RGB picture, 3 bytes a pixel, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The colours pixview draws with, as 0xRRGGBB.
namespace colour {
constexpr uint32_t kInk = 0x000000;   // a set bit of a one-colour block
constexpr uint32_t kPaper = 0xFFFFFF; // a clear bit
// The two squares of the checkerboard that shows where a block is
// see-through; neither is a Spectrum colour.
constexpr uint32_t kCheckerDark = 0x9C9C9C;
constexpr uint32_t kCheckerLight = 0xC4C4C4;
// The outline of a title screen's flashing cells; not a Spectrum colour.
constexpr uint32_t kFlashOutline = 0xFF8000;
} // namespace colour

// Checkerboard squares are this many Spectrum pixels wide.
constexpr int kCheckerSquare = 4;
// The checkerboard strip between the frames of an animation, in Spectrum
// pixels.
constexpr int kFrameGap = 2;
// The largest zoom: a full block at this zoom stays well within memory.
constexpr int kMaxZoom = 8;

// The RGB colour of Spectrum colour number `number` (bits 0-2 the colour,
// bit 3 bright): dim levels D7h, bright FFh.
uint32_t SpectrumColour(int number);

// The number of data bytes the block's lines describe, its unpacked size.
// False, with `problem` set, when its lines are missing a field the data type
// needs or disagree with each other.
bool DataSize(const BlockInfo &block, long long *size, std::string *problem);

// Draws a block whose data has the size that DataSize gave. False, with
// `problem` set, when the data cannot be drawn (a raw block, a tile map
// naming a tile that is not there, a full-screen mask stream that does not
// cover the screen).
bool Render(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom, Picture *picture,
            std::string *problem);

} // namespace pixview
