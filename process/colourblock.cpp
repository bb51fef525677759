// Colour block: one attribute byte for each pair of vertically adjacent
// pixels, the upper pixel's colour as ink and the lower one's as paper.
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

// The attribute of an upper and a lower pixel: bright when either colour is.
static unsigned char PairAttribute(int upperIndex, int lowerIndex)
{
    return AttributeByte(ColourNumber(upperIndex), ColourNumber(lowerIndex), false);
}

bool process_colourblock(const char *tagName, const char *fileName, const spritelayout::Layout &,
                 cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    const char *name = ConverterName(DataType::ColourBlock);
    if (!ReadImage(fileName, bitmap, name))
        return false;

    if (bitmap.GetHeight() % 2 != 0) {
        std::printf("%s image height must be a multiple of 2\n", name);
        return false;
    }

    const int width = bitmap.GetWidth();
    const int rows = bitmap.GetHeight() / 2;
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < width; ++x)
            writer->WriteByte(
                PairAttribute(bitmap.GetPixelIndex(x, 2 * r), bitmap.GetPixelIndex(x, 2 * r + 1)));

    WriteBlockIntro(includeFile, DataType::ColourBlock, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "width", width);
    WriteEqu(includeFile, tagName, "height", rows);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    return true;
}
