// Colour tiles: the picture cut into 8x8 tiles of at most two colours each,
// every tile as an 8-byte bitmap, followed by one attribute byte per tile.
// A tile's first colour (its top-left pixel's) is the paper, the other the
// ink.
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

#include <vector>

// The two colours met in a tile so far, as full palette indices: 1 and 17
// are different colours here even though they show the same.
struct TileColours {
    int count = 0;
    int first = 0;
    int second = 0;
};

// Hands the tile's eight bitmap rows to the writer, each as soon as it is
// built, and returns its attribute byte. Fails, with its line, at the first
// pixel of a third colour.
static bool ConvertTile(const cBitmap &bitmap, int tileX, int tileY, cBinWriter *writer,
                        unsigned char &attribute)
{
    TileColours colours;
    for (int y = 8 * tileY; y < 8 * tileY + 8; ++y) {
        unsigned char colourbyte = 0;
        for (int x = 8 * tileX; x < 8 * tileX + 8; ++x) {
            const int p = bitmap.GetPixelIndex(x, y);
            if (colours.count == 0) {
                colours.first = p;
                colours.count = 1;
            } else if (colours.count == 1 && p != colours.first) {
                colours.second = p;
                colours.count = 2;
            } else if (colours.count == 2 && p != colours.first && p != colours.second) {
                std::printf("%s found more than two colours in a tile at %d,%d\n", ConverterName(DataType::ColourTile),
                            x, y);
                return false;
            }
            colourbyte = PushBit(colourbyte, p != colours.first);
        }
        writer->WriteByte(colourbyte);
    }
    attribute = AttributeByte(ColourNumber(colours.second), ColourNumber(colours.first), false);
    return true;
}

bool process_colourtile(const char *tagName, const char *fileName, const spritelayout::Layout &,
                 cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    const char *name = ConverterName(DataType::ColourTile);
    if (!ReadImage(fileName, bitmap, name))
        return false;

    if ((bitmap.GetWidth() & 7) != 0 || (bitmap.GetHeight() & 7) != 0) {
        std::printf("%s image width and height must be a multiple of 8\n", name);
        return false;
    }

    const int charWidth = bitmap.GetWidth() / 8;
    const int charHeight = bitmap.GetHeight() / 8;
    std::vector<unsigned char> attributes(static_cast<size_t>(charWidth) *
                                          static_cast<size_t>(charHeight));
    for (int tileY = 0; tileY < charHeight; ++tileY)
        for (int tileX = 0; tileX < charWidth; ++tileX)
            if (!ConvertTile(bitmap, tileX, tileY, writer,
                             attributes[static_cast<size_t>(tileY * charWidth + tileX)]))
                return false;
    writer->WriteBytes(attributes.data(), static_cast<int>(attributes.size()));

    WriteBlockIntro(includeFile, DataType::ColourTile, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "charwidth", charWidth);
    WriteEqu(includeFile, tagName, "charheight", charHeight);
    return true;
}
