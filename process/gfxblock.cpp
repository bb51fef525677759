// Screen-ordered graphics: a full-width picture of one, two or three screen
// thirds as ink bytes in the order of the Spectrum's screen bitmap.
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

#include <cstdio>

bool process_gfxblock(const char *tagName, const char *fileName, const spritelayout::Layout &,
                 cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    const char *name = ConverterName(DataType::GfxBlock);
    if (!ReadImage(fileName, bitmap, name))
        return false;

    // The width is checked first: a picture wrong in both reports the width.
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if (width != spectrum::kScreenWidth) {
        std::printf("%s image width must be 256\n", name);
        return false;
    }
    if (!IsScreenThirdsHeight(height)) {
        std::printf("%s image height must be 64, 128 or 192\n", name);
        return false;
    }

    auto ink = InkRule(bitmap);
    ForEachDisplayFileGroup(height,
                            [&](int x, int y) { writer->WriteByte(InkByte(ink, bitmap, x, y)); });

    WriteBlockIntro(includeFile, DataType::GfxBlock, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "width", width);
    WriteEqu(includeFile, tagName, "height", height);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    return true;
}
