// Sprites: an image stored row by row from the top, either one ink byte per
// 8-pixel group (unmasked) or a mask byte and a graphic byte per group
// (masked). Both kinds share their checks and their include lines.
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

#include <cstdio>

// Pushes the bytes of the eight pixels x to x + 7 of row y.
using GroupWriter = void (*)(const cBitmap &bitmap, int x, int y, cBinWriter *writer);

// What tells the two kinds of sprite apart.
struct SpriteKind {
    const char *converterName;
    const char *dataType;
    GroupWriter writeGroup;
};

static void WriteInkGroup(const cBitmap &bitmap, int x, int y, cBinWriter *writer)
{
    writer->WriteByte(InkByte(bitmap, x, y));
}

// The mask byte marks the mask-colour pixels; the graphic byte, after it,
// holds the ink of every other pixel, so a pixel never sets both.
static void WriteMaskedGroup(const cBitmap &bitmap, int x, int y, cBinWriter *writer)
{
    const MaskedGroup group = GrabMaskedGroup(bitmap, x, y, IsInk);
    writer->WriteByte(group.mask);
    writer->WriteByte(group.graphic);
}

static bool ProcessSprite(const SpriteKind &kind, const char *tagName, CTokeniser *tokeniser,
                          cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    const char *fileName = ReadImage(tokeniser, bitmap, kind.converterName);
    if (!fileName)
        return false;

    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if ((width & 7) != 0) {
        std::printf("%s image width must be a multiple of 8\n", kind.converterName);
        return false;
    }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; x += 8)
            kind.writeGroup(bitmap, x, y, writer);

    WriteBlockIntro(includeFile, kind.dataType, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "width", width);
    WriteEqu(includeFile, tagName, "charwidth", width / 8);
    WriteEqu(includeFile, tagName, "height", height);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    return true;
}

bool process_unmaskedsprite(const char *tagName, CTokeniser *tokeniser, cBinWriter *writer,
                            FILE *includeFile, int address)
{
    static const SpriteKind kind = {"process_unmaskedsprite", "unmasked sprite", WriteInkGroup};
    return ProcessSprite(kind, tagName, tokeniser, writer, includeFile, address);
}

bool process_maskedsprite(const char *tagName, CTokeniser *tokeniser, cBinWriter *writer,
                          FILE *includeFile, int address)
{
    static const SpriteKind kind = {"process_maskedsprite", "masked sprite", WriteMaskedGroup};
    return ProcessSprite(kind, tagName, tokeniser, writer, includeFile, address);
}
