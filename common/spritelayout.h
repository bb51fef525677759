// Sprite layouts: the order in which a sprite's bytes are stored, chosen by
// the script's `layout` statement to suit the routine that draws them. A
// block is its frames in sheet order (left to right, then top to bottom);
// each frame is its pre-shifted copies; each copy is a grid of 8-pixel
// groups, written line by line (rows or columns) with the mask and graphic
// bytes interleaved as the layout says. pixcrunch writes by it and pixview
// reads by it, so the order is worked out here alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace spritelayout {

// How a masked sprite's mask and graphic bytes alternate.
enum class Interleave {
    Bytes,  // each group gives its two bytes together
    Lines,  // each line gives all its mask bytes, then all its graphic bytes
    Planes, // each copy gives all its mask bytes, then all its graphic bytes
};

// The two bytes of a masked group; an unmasked group has its graphic (ink)
// byte alone.
enum class Plane : uint8_t { Mask, Graphic };

// Every option of the layout statement; the defaults are the one layout
// sprites had before there was a choice.
struct Layout {
    int frameWidth = 0; // 0: the whole picture is one frame
    int frameHeight = 0;
    int shifts = 1; // copies of each frame: 1, 2, 4 or 8
    bool columns = false;
    bool upsideDown = false;
    bool zigzag = false;
    Interleave interleave = Interleave::Bytes;
    bool graphicFirst = false;
    bool invertMask = false; // mask bit 1 for drawn pixels, 0 for see-through

    bool HasFrames() const { return frameWidth > 0; }
};

// The largest frame side `frames` accepts.
constexpr int kLongestFrameSide = 65535;

// ---- The statement and the include file's layout line ----

// True for the words that may follow `layout` in a statement: `default` and
// the option words (given in lower case).
bool IsStatementWord(const std::string &word);
// What follows an option word: frames two numbers, shifts one, interleave
// one word, the others nothing.
struct Arguments {
    int count;
    bool numbers;
};
Arguments ArgumentsOf(const std::string &word);
// Sets the option `word` (or every option, for `default`) from its
// arguments, numbers as decimal text and choices in lower case; an empty
// argument stands for one that is missing or of the wrong kind. False, with
// one line for the user in `error`, when an argument is bad.
bool Apply(Layout &layout, const std::string &word, const std::vector<std::string> &arguments,
           std::string *error);

// The words of the include file's layout line for a block, the options that
// shape it in the order of the statement's options, separated by ", ":
// `frames` whenever a sheet is in force, every other option that shapes the
// block when it is not at its default. The mask options shape masked
// sprites alone. Empty when the block is laid out as by default.
std::string Describe(const Layout &layout, bool masked);
// The layout that a line written by Describe stands for; false, with
// `error` set to a line naming the first option that is not one.
bool Parse(const std::string &words, Layout *layout, std::string *error);

// ---- The order of the bytes ----

// The width in pixels of each copy of a frame `frameWidth` pixels wide: one
// group wider than the frame when there are several copies.
int CopyWidth(const Layout &layout, int frameWidth);
// Where copy `copy` places the frame in its width, in pixels from the left.
int ShiftOf(const Layout &layout, int copy);
// The bytes of one copy, `groups` wide and `height` rows high.
int CopyBytes(int groups, int height, bool masked);

// One byte of a copy: its group's column (in groups) and row, and which of
// the group's bytes it is.
struct Place {
    int group;
    int row;
    Plane plane;
};
// The bytes of one copy of `groups` x `height` groups in the order the
// layout stores them.
std::vector<Place> CopyOrder(const Layout &layout, int groups, int height, bool masked);

// A mask byte as stored (and a stored one as a mask byte): inverted under
// `invertmask`.
inline uint8_t StoredMask(const Layout &layout, uint8_t mask)
{
    return layout.invertMask ? static_cast<uint8_t>(~mask) : mask;
}

} // namespace spritelayout
