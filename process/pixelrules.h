// The rules that the image converters share: reading the file-name argument,
// loading the image, the include lines every block begins and ends with, and
// the Spectrum's pixel and screen layouts.
#pragma once

#include "bitmap/bitmap.h"

#include <cstdio>

class CTokeniser;
class cBinWriter;

// ---- The converter's argument and input ----

// Reads the file-name argument. When the next token is not a word or a quoted
// string, prints "<converter> expected filename" and returns nullptr. The text
// stays valid for the rest of the converter's call.
const char *ReadFileName(CTokeniser *tokeniser, const char *converterName);

// Reads the file-name argument and loads that image into bitmap; returns the
// file name, or nullptr after one line of the converter's: "expected
// filename", or "couldn't open '<file>'" after the loader's own lines.
const char *ReadImage(CTokeniser *tokeniser, cBitmap &bitmap, const char *converterName);

// ---- Include-file lines ----

// The lines that open every block's description: the data-type line (given
// without its "; Data type: " prefix), the input file and the address.
void WriteBlockIntro(FILE *includeFile, const char *dataType, const char *fileName,
                     const char *tagName, int address);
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

// The byte of the eight pixels x to x + 7 of row y, leftmost pixel in bit 7:
// a bit is set where isSet(colour) holds for its pixel.
template <typename IsSet> unsigned char PixelByte(const cBitmap &bitmap, int x, int y, IsSet isSet)
{
    unsigned char byte = 0;
    for (int k = 0; k < 8; ++k)
        byte = PushBit(byte, isSet(bitmap.GetPixel(x + k, y)));
    return byte;
}

// The byte of the eight pixels x to x + 7 of row y by the ink rule.
inline unsigned char InkByte(const cBitmap &bitmap, int x, int y)
{
    return PixelByte(bitmap, x, y, IsInk);
}

// The colour number of a palette index: bits 0-2 the Spectrum colour, bit 3
// bright.
inline int ColourNumber(int paletteIndex)
{
    return paletteIndex & 0x0F;
}

// A character cell's attribute byte from the colour numbers of its ink and
// paper: ink in bits 0-2, paper in bits 3-5, bright in bit 6 when either
// colour is bright (the cell has one bright bit for both), flash in bit 7.
inline unsigned char AttributeByte(int ink, int paper, bool flash)
{
    const bool bright = ((ink | paper) & 8) != 0;
    return static_cast<unsigned char>((ink & 7) | ((paper & 7) << 3) | (bright ? 0x40 : 0) |
                                      (flash ? 0x80 : 0));
}

// The mask byte and the graphic byte of the eight pixels x to x + 7 of row y,
// leftmost pixel in bit 7: a mask bit for each pixel of the mask colour, a
// graphic bit for each other pixel that drawn(colour) accepts, so that no
// pixel sets both.
struct MaskedGroup {
    unsigned char mask = 0;
    unsigned char graphic = 0;
};

template <typename Drawn>
MaskedGroup GrabMaskedGroup(const cBitmap &bitmap, int x, int y, Drawn drawn)
{
    MaskedGroup group;
    for (int k = 0; k < 8; ++k) {
        const cColour pixel = bitmap.GetPixel(x + k, y);
        const bool isMask = pixel.IsMaskColour();
        group.mask = PushBit(group.mask, isMask);
        group.graphic = PushBit(group.graphic, !isMask && drawn(pixel));
    }
    return group;
}

// ---- Display-file order ----

// The heights of a picture of whole screen thirds: 64, 128 or 192 rows.
inline bool IsScreenThirdsHeight(int height)
{
    return height == 64 || height == 128 || height == 192;
}

// Offset in the Spectrum's screen bitmap of byte column byteColumn (0-31) of
// pixel row y (0-191).
int DisplayFileOffset(int y, int byteColumn);

// Calls visit(x, y) for every 8-pixel group of a 256-pixel-wide image of the
// given height (64, 128 or 192), in the order of the screen bitmap: for each
// third, for each pixel line, each character row's 32 groups.
template <typename Visit> void ForEachDisplayFileGroup(int height, Visit visit)
{
    for (int third = 0; third < height; third += 64)
        for (int line = 0; line < 8; ++line)
            for (int charRow = 0; charRow < 8; ++charRow)
                for (int x = 0; x < 256; x += 8)
                    visit(x, third + 8 * charRow + line);
}
