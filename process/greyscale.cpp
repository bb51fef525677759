// Greyscale: one brightness byte per pixel, 0 for black to 255 for white,
// row by row from the top.
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

// The pixel's luminance scaled to 0-255, truncated (a luminance of exactly
// one half gives 127, not 128).
static unsigned char GreyLevel(const cColour &pixel)
{
    const int value = static_cast<int>(static_cast<double>(pixel.GetLuminance()) * 255.0);
    return static_cast<unsigned char>(value & 0xFF);
}

bool process_greyscale(const char *tagName, const char *fileName, const spritelayout::Layout &,
                 cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    if (!ReadImage(fileName, bitmap, ConverterName(DataType::Greyscale)))
        return false;

    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    auto grey = IndexRule(bitmap, GreyLevel);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            writer->WriteByte(grey(x, y));

    WriteBlockIntro(includeFile, DataType::Greyscale, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "width", width);
    WriteEqu(includeFile, tagName, "height", height);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    return true;
}
