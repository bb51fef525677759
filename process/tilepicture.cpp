// Tile pictures: a picture cut into 8x8 tiles and stored as a map of tile
// numbers, one byte per cell in column order, followed by every distinct
// tile once.
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>


// A map entry is one byte, so it can name this many distinct tiles.
static const size_t kMostUniqueTiles = 256;

// One tile: its eight pixel rows, top first, the leftmost pixel in bit 7.
using Tile = std::array<unsigned char, 8>;

// Cuts the picture into tiles in column order: the leftmost column of tiles
// from top to bottom, then the next column. A pixel is set when its palette
// index is not 0; its colour plays no part.
static std::vector<Tile> CutTiles(const cBitmap &bitmap, int charWidth, int charHeight)
{
    std::vector<Tile> tiles(static_cast<size_t>(charWidth) * static_cast<size_t>(charHeight));
    for (int x = 0; x < 8 * charWidth; x += 8) {
        for (int y = 0; y < 8 * charHeight; ++y) {
            const int tileNumber = (x / 8) * charHeight + y / 8;
            tiles[static_cast<size_t>(tileNumber)][static_cast<size_t>(y % 8)] =
                static_cast<unsigned char>(
                    ~FlagsByte(ZeroBytes(GroupWord(PixelGroup(bitmap, x, y)))));
        }
    }
    return tiles;
}

// A tile's eight bytes as one number: two tiles are equal when their keys
// are, and keys compare in one step, where the byte arrays would be compared
// by a library call each time.
static uint64_t TileKey(const Tile &tile)
{
    uint64_t key;
    std::memcpy(&key, tile.data(), sizeof key);
    return key;
}

// Gives every tile the number of the first equal tile among the unique ones,
// a tile unlike all of them joining them at the end. Stops and returns false
// at the first unique tile too many for the map to name.
static bool NumberTiles(const std::vector<Tile> &tiles, std::vector<Tile> &unique,
                        std::vector<unsigned char> &map)
{
    for (const Tile &tile : tiles) {
        const uint64_t key = TileKey(tile);
        const size_t number = static_cast<size_t>(
            std::find_if(unique.begin(), unique.end(),
                         [key](const Tile &other) { return TileKey(other) == key; }) -
            unique.begin());
        if (number == unique.size()) {
            if (number == kMostUniqueTiles)
                return false;
            unique.push_back(tile);
        }
        map.push_back(static_cast<unsigned char>(number));
    }
    return true;
}

bool process_tilepicture(const char *tagName, const char *fileName, const spritelayout::Layout &,
                 cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    const char *name = ConverterName(DataType::TilePicture);
    if (!ReadImage(fileName, bitmap, name))
        return false;

    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if ((width & 7) != 0 || (height & 7) != 0) {
        std::printf("%s image width and height must be a multiple of 8\n", name);
        return false;
    }
    const int charWidth = width / 8;
    const int charHeight = height / 8;
    const int tileCount = charWidth * charHeight;

    const std::vector<Tile> tiles = CutTiles(bitmap, charWidth, charHeight);
    std::vector<Tile> unique;
    std::vector<unsigned char> map;
    if (!NumberTiles(tiles, unique, map)) {
        std::printf("%s found more than 256 unique tiles\n", name);
        return false;
    }

    writer->WriteBytes(map.data(), tileCount);
    for (const Tile &tile : unique)
        writer->WriteBytes(tile.data(), static_cast<int>(tile.size()));

    const int uniqueCount = static_cast<int>(unique.size());
    WriteBlockIntro(includeFile, DataType::TilePicture, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "width", width);
    WriteEqu(includeFile, tagName, "charwidth", charWidth);
    WriteEqu(includeFile, tagName, "height", height);
    WriteEqu(includeFile, tagName, "charheight", charHeight);
    WriteEqu(includeFile, tagName, "uniquetiles", uniqueCount);
    WriteEqu(includeFile, tagName, "tileset_offset", tileCount);
    WriteEqu(includeFile, tagName, "size", tileCount + 8 * uniqueCount);
    std::fprintf(includeFile, "; %d unique tiles out of %d\n", uniqueCount, tileCount);
    return true;
}
