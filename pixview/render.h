// Drawing a block's data as the Spectrum shows it: every data type's layout
// turned back into pixels, each Spectrum pixel a square of zoom x zoom, and
// the rules between its size labels that tell how many bytes it unpacks to.
// Each data type's row (process/datatype.h) names its size rule and its
// drawing below.
#pragma once

#include "common/spectrum.h"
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
// The checkerboard strip between the frames of an animation, and between
// the frames and the copies of a laid-out block, in Spectrum pixels.
constexpr int kFrameGap = 2;
// The largest zoom: a full block at this zoom stays well within memory.
constexpr int kMaxZoom = 8;

// Reads the size labels of a block, noting the first one missing, out of
// range or disagreeing with the others.
class Fields {
  public:
    Fields(const BlockInfo &block_, std::string *problem_) : block(block_), problem(problem_) {}

    // The value of the label TAG_name, which must lie within least..most.
    long long Get(const char *name, long long least = 0, long long most = kLongestSide);
    // Notes `what` as the problem unless `agrees`.
    void Expect(bool agrees, const std::string &what);
    bool Ok() const { return problem->empty(); }
    bool HasLayout() const { return block.hasLayout; }
    const std::string &Tag() const { return block.tag; }

    // The rules several types share: TAG_size, which must equal `expected`;
    // a width label in pixels that is 8 times its label in characters (the
    // characters returned); a screen's width and a height of whole thirds
    // (the height returned).
    long long Size(long long expected);
    long long CharWidth(const char *widthName, const char *charName);
    long long ScreenHeight();
    // The bytes of one frame of chars x height groups, two bytes a group
    // when masked. With a layout line, the frame is its pre-shifted copies:
    // TAG_shifts, TAG_copy_size and TAG_frame_size must agree with the
    // layout line, the frame's size and each other.
    long long FrameBytes(long long chars, long long height, bool masked);

    // No picture side is longer than a block of one-bit pixels in one row.
    static constexpr long long kLongestSide = spectrum::kBlockCapacity * 8LL;

  private:
    const BlockInfo &block;
    std::string *problem;
};

// The number of data bytes the block's lines describe, its unpacked size.
// False, with `problem` set, when its lines are missing a label its data type
// needs or disagree with each other.
bool DataSize(const BlockInfo &block, long long *size, std::string *problem);

// The size rules and drawings of the data types. A drawing is given data of
// the size its rule gave.
long long RawSize(Fields &fields);
long long UnmaskedSpriteSize(Fields &fields);
long long MaskedSpriteSize(Fields &fields);
long long LineAnimSize(Fields &fields);
long long GfxBlockSize(Fields &fields);
long long TitleScreenSize(Fields &fields);
long long PixelBytesSize(Fields &fields); // greyscale and colour block: width x height
long long FullScreenMaskSize(Fields &fields);
long long TilePictureSize(Fields &fields);
long long ColourTileSize(Fields &fields);

using Drawing = bool(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                     Picture *picture, std::string *problem);
Drawing DrawUnmaskedSprite, DrawMaskedSprite, DrawLineAnim, DrawGfxBlock, DrawTitleScreen,
    DrawGreyscale, DrawColourBlock, DrawFullScreenMask, DrawTilePicture, DrawColourTile;

} // namespace pixview
