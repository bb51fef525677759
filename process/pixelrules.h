// The rules that the image converters share: reading the file-name argument,
// loading the image, the include lines every block begins and ends with, and
// the Spectrum's pixel and screen layouts.
#pragma once

#include "bitmap/bitmap.h"
#include "common/spectrum.h"
#include "process/datatype.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

class cBinWriter;

// ---- The converter's argument and input ----

// Loads the image of the file-name argument into bitmap; false after the
// loader's own lines and one line of the converter's, "couldn't open
// '<file>'".
bool ReadImage(const char *fileName, cBitmap &bitmap, const char *converterName);

// ---- Include-file lines ----

// The lines that open every block's description: the data type's line, the
// layout line when `layoutWords` has any, the input file and the address.
void WriteBlockIntro(FILE *includeFile, DataType type, const char *fileName, const char *tagName,
                     int address, const std::string &layoutWords = {});
// One "<tag>_<field> equ <value>" line.
void WriteEqu(FILE *includeFile, const char *tagName, const char *field, int value);

// ---- Pixel rules ----

// A pixel is ink when its luminance is strictly below one half.
bool IsInk(const cColour &colour);

// Shifts a pixel byte left by one and puts bit into bit 0, so that the first
// of eight pixels pushed ends in bit 7.
inline unsigned char PushBit(unsigned char byte, bool bit)
{
    return static_cast<unsigned char>((byte << 1) | (bit ? 1 : 0));
}

// The palette indices of the eight pixels x to x + 7 of row y of a loaded
// picture that holds them.
inline const uint8_t *PixelGroup(const cBitmap &bitmap, int x, int y)
{
    return bitmap.GetRow(y) + x;
}

// The byte of the eight pixels whose palette indices start at `indices`,
// leftmost pixel in bit 7: a bit is set where isSet(index) holds.
template <typename IsSet> unsigned char IndexByte(const uint8_t *indices, IsSet &&isSet)
{
    unsigned char byte = 0;
    for (int k = 0; k < 8; ++k)
        byte = PushBit(byte, isSet(indices[k]));
    return byte;
}

// The palette indices of eight pixels as one number, the leftmost pixel in
// the lowest byte, so that a test of every byte takes a few steps for all
// eight.
inline uint64_t GroupWord(const uint8_t *indices)
{
    uint64_t word = 0;
    for (int k = 7; k >= 0; --k)
        word = word << 8 | indices[k];
    return word;
}

// A group word with the same value in every byte.
constexpr uint64_t kEveryByte = 0x0101010101010101;

// 80h in each byte of word that is 0, and 0 in every other byte.
inline uint64_t ZeroBytes(uint64_t word)
{
    const uint64_t low7 = 0x7F * kEveryByte;
    return ~(((word & low7) + low7) | word | low7);
}

// The pixel byte of a group whose set pixels are marked by 80h in their byte
// of flags, leftmost pixel (lowest byte) in bit 7: the multiplication moves
// the mark of byte k to bit 63 - k, with no two marks meeting.
inline unsigned char FlagsByte(uint64_t flags)
{
    return static_cast<unsigned char>(((flags >> 7) * 0x8040201008040201) >> 56);
}

// A rule about a pixel's colour, worked out once for each palette entry of a
// picture: a pixel's colour follows from its index alone, so rule(x, y) is the
// rule's answer for the pixel at x, y and rule[index] for any pixel of that
// index.
template <typename Rule> class IndexRule {
  public:
    using Answer = decltype(std::declval<Rule>()(cColour{}));

    IndexRule(const cBitmap &bitmap_, Rule rule) : bitmap(bitmap_)
    {
        for (size_t index = 0; index < answers.size(); ++index)
            answers[index] = rule(bitmap.GetPaletteColour(static_cast<uint8_t>(index)));
    }

    Answer operator[](uint8_t index) const { return answers[index]; }
    Answer operator()(int x, int y) const
    {
        return answers[static_cast<size_t>(bitmap.GetPixelIndex(x, y))];
    }

  private:
    const cBitmap &bitmap;
    std::array<Answer, 256> answers{};
};

// The ink rule for the pixels of a picture.
inline IndexRule<bool (*)(const cColour &)> InkRule(const cBitmap &bitmap)
{
    return {bitmap, IsInk};
}

// The byte of the eight pixels x to x + 7 of row y by the ink rule.
inline unsigned char InkByte(const IndexRule<bool (*)(const cColour &)> &ink, const cBitmap &bitmap,
                             int x, int y)
{
    return IndexByte(PixelGroup(bitmap, x, y), [&ink](uint8_t index) { return ink[index]; });
}

// The colour number of a palette index: bits 0-2 the Spectrum colour, bit 3
// bright.
inline int ColourNumber(int paletteIndex)
{
    return paletteIndex & 0x0F;
}

// A character cell's attribute byte from the colour numbers of its ink and
// paper (the cell has one bright bit for both).
using spectrum::AttributeByte;

// What a pixel of a masked picture puts into the two bytes of its group.
enum class MaskRole : unsigned char {
    Blank,  // neither bit
    Masked, // the mask colour: a mask bit
    Drawn,  // a graphic bit
};

// The roles of the pixels of a picture: pixels of the mask colour are masked,
// every other pixel that drawn(colour) accepts is drawn.
template <typename Drawn> auto MaskRoles(const cBitmap &bitmap, Drawn drawn)
{
    return IndexRule(bitmap, [drawn](const cColour &pixel) {
        if (pixel.IsMaskColour())
            return MaskRole::Masked;
        return drawn(pixel) ? MaskRole::Drawn : MaskRole::Blank;
    });
}

// The mask byte and the graphic byte of the eight pixels x to x + 7 of row y,
// leftmost pixel in bit 7, from the roles of their indices: no pixel sets
// both.
struct MaskedGroup {
    unsigned char mask = 0;
    unsigned char graphic = 0;
};

template <typename Roles>
MaskedGroup GrabMaskedGroup(const Roles &roles, const cBitmap &bitmap, int x, int y)
{
    const uint8_t *indices = PixelGroup(bitmap, x, y);
    MaskedGroup group;
    for (int k = 0; k < 8; ++k) {
        const MaskRole role = roles[indices[k]];
        group.mask = PushBit(group.mask, role == MaskRole::Masked);
        group.graphic = PushBit(group.graphic, role == MaskRole::Drawn);
    }
    return group;
}

// ---- Display-file order ----

// The heights of a picture of whole screen thirds: 64, 128 or 192 rows.
inline bool IsScreenThirdsHeight(int height)
{
    return height > 0 && height <= spectrum::kScreenHeight && height % spectrum::kThirdHeight == 0;
}

// Calls visit(x, y) for every 8-pixel group of a 256-pixel-wide image of the
// given height (64, 128 or 192), in the order of the screen bitmap: for each
// third, for each pixel line, each character row's 32 groups.
template <typename Visit> void ForEachDisplayFileGroup(int height, Visit visit)
{
    for (int third = 0; third < height; third += spectrum::kThirdHeight)
        for (int line = 0; line < 8; ++line)
            for (int charRow = 0; charRow < 8; ++charRow)
                for (int x = 0; x < spectrum::kScreenWidth; x += 8)
                    visit(x, third + 8 * charRow + line);
}
