// Sprites: an image stored row by row from the top, either one ink byte per
// 8-pixel group (unmasked) or a mask byte and a graphic byte per group
// (masked). Both kinds share their checks and their include lines.
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

#include <cstdio>

// Pushes the bytes of every 8-pixel group of the image.
using GroupWriter = void (*)(const cBitmap &bitmap, cBinWriter *writer);

// What tells the two kinds of sprite apart.
struct SpriteKind {
    DataType type;
    GroupWriter writeGroups;
};

// Calls visit(x, y) for the 8-pixel groups of the image, row by row from the
// top, each row from the left.
template <typename Visit> static void ForEachGroup(const cBitmap &bitmap, Visit visit)
{
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); x += 8)
            visit(x, y);
}

static void WriteInkGroups(const cBitmap &bitmap, cBinWriter *writer)
{
    auto ink = InkRule(bitmap);
    ForEachGroup(bitmap, [&](int x, int y) { writer->WriteByte(InkByte(ink, bitmap, x, y)); });
}

// The mask byte marks the mask-colour pixels; the graphic byte, after it,
// holds the ink of every other pixel, so a pixel never sets both.
static void WriteMaskedGroups(const cBitmap &bitmap, cBinWriter *writer)
{
    auto roles = MaskRoles(bitmap, IsInk);
    ForEachGroup(bitmap, [&](int x, int y) {
        const MaskedGroup group = GrabMaskedGroup(roles, bitmap, x, y);
        writer->WriteByte(group.mask);
        writer->WriteByte(group.graphic);
    });
}

static bool ProcessSprite(const SpriteKind &kind, const char *tagName, const char *fileName,
                          cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    const char *name = ConverterName(kind.type);
    if (!ReadImage(fileName, bitmap, name))
        return false;

    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if ((width & 7) != 0) {
        std::printf("%s image width must be a multiple of 8\n", name);
        return false;
    }

    kind.writeGroups(bitmap, writer);

    WriteBlockIntro(includeFile, kind.type, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "width", width);
    WriteEqu(includeFile, tagName, "charwidth", width / 8);
    WriteEqu(includeFile, tagName, "height", height);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    return true;
}

bool process_unmaskedsprite(const char *tagName, const char *fileName, cBinWriter *writer,
                            FILE *includeFile, int address)
{
    static const SpriteKind kind = {DataType::UnmaskedSprite, WriteInkGroups};
    return ProcessSprite(kind, tagName, fileName, writer, includeFile, address);
}

bool process_maskedsprite(const char *tagName, const char *fileName, cBinWriter *writer,
                          FILE *includeFile, int address)
{
    static const SpriteKind kind = {DataType::MaskedSprite, WriteMaskedGroups};
    return ProcessSprite(kind, tagName, fileName, writer, includeFile, address);
}
