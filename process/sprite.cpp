// Sprites: an image stored as one ink byte per 8-pixel group (unmasked) or a
// mask byte and a graphic byte per group (masked), in the block's layout:
// by default row by row from the top, each group's mask byte first. Both
// kinds share their checks and their include lines.
#include "process/pixelrules.h"
#include "process/process.h"
#include "process/spriteframes.h"
#include "writer/binwriter.h"

#include <cstdio>

static bool ProcessSprite(DataType type, const char *tagName, const char *fileName,
                          const spritelayout::Layout &layout, cBinWriter *writer,
                          FILE *includeFile, int address)
{
    const bool masked = type == DataType::MaskedSprite;
    cBitmap bitmap;
    const char *name = ConverterName(type);
    if (!ReadImage(fileName, bitmap, name))
        return false;

    int width = 0, height = 0;
    if (!FrameWriter::FrameOf(bitmap, layout, name, &width, &height))
        return false;
    FrameWriter frames(layout, width, height, masked);
    const int count = frames.WriteSheet(bitmap, writer);

    WriteBlockIntro(includeFile, type, fileName, tagName, address, frames.LayoutWords());
    WriteEqu(includeFile, tagName, "width", width);
    WriteEqu(includeFile, tagName, "charwidth", width / 8);
    WriteEqu(includeFile, tagName, "height", height);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    frames.WriteLayoutLabels(includeFile, tagName, true, count);
    return true;
}

bool process_unmaskedsprite(const char *tagName, const char *fileName,
                            const spritelayout::Layout &layout, cBinWriter *writer,
                            FILE *includeFile, int address)
{
    return ProcessSprite(DataType::UnmaskedSprite, tagName, fileName, layout, writer,
                         includeFile, address);
}

bool process_maskedsprite(const char *tagName, const char *fileName,
                          const spritelayout::Layout &layout, cBinWriter *writer,
                          FILE *includeFile, int address)
{
    return ProcessSprite(DataType::MaskedSprite, tagName, fileName, layout, writer,
                         includeFile, address);
}
