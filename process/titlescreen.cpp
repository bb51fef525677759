// Title screen: a 256x192 colour picture as a complete Spectrum screen, the
// bitmap in display-file order followed by the attributes.
// Each character cell gets the first colour met in it as ink and the second
// as paper; a cell with a third colour, or with a dim ink on a bright paper,
// flashes to show the clash.
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

#include <cstdint>
#include <vector>

using spectrum::kScreenHeight;
using spectrum::kScreenWidth;
static constexpr int kCellColumns = spectrum::kScreenColumns;
static constexpr int kCellRows = spectrum::kScreenRows;

// A colour not yet met in the cell; no cell colour can equal it.
static constexpr int kUnseen = 12345;
static constexpr int kFlash = spectrum::kFlashBit;
static constexpr int kColourBits = spectrum::kColourBits;
static constexpr int kBright = spectrum::kBrightNumber;

// The colours of one character cell: while scanning, the first and second
// colours met; once resolved, its ink and paper.
struct Cell {
    int first = kUnseen;
    int second = kUnseen;
    int flags = 0;
};

// The colour numbers (ColourNumber) of a group of eight pixels, bright black
// counted as black, in the bytes of a group word.
static uint64_t CellColours(const uint8_t *indices)
{
    const uint64_t word = GroupWord(indices);
    const uint64_t black = (ZeroBytes(word & 7 * kEveryByte) >> 7) * 0xFF;
    return word & 0x0F * kEveryByte & ~black;
}

// Notes a colour met in the cell. The colour met first is the most common, so
// it is tested first (no colour equals kUnseen).
static void AddColour(Cell &cell, int colour)
{
    if (colour == cell.first)
        return;
    if (cell.first == kUnseen)
        cell.first = colour;
    else if (cell.second == kUnseen)
        cell.second = colour;
    else if (colour != cell.second)
        cell.flags |= kFlash;
}

// Turns the colours met into ink and paper. A one-colour cell gets black
// paper; black takes the brightness of the other colour, so that the cell's
// single bright bit suits both; a dim ink on a bright paper cannot be shown
// and flashes.
static void ResolveCell(Cell &cell)
{
    if (cell.second == kUnseen)
        cell.second = 0;
    if ((cell.first & kColourBits) == 0)
        cell.first = cell.second & kBright;
    else if ((cell.second & kColourBits) == 0)
        cell.second = cell.first & kBright;
    const bool bothBlack = (cell.first & kColourBits) == 0 && (cell.second & kColourBits) == 0;
    if (!bothBlack && (cell.first & kBright) == 0 && (cell.second & kBright) != 0)
        cell.flags |= kFlash;
}

static Cell ScanCell(const cBitmap &bitmap, int cellX, int cellY)
{
    Cell cell;
    for (int y = 8 * cellY; y < 8 * cellY + 8; ++y) {
        const uint64_t colours = CellColours(PixelGroup(bitmap, 8 * cellX, y));
        // Most rows hold nothing but the first colour met.
        if (cell.first != kUnseen && colours == static_cast<uint64_t>(cell.first) * kEveryByte)
            continue;
        for (int k = 0; k < 8; ++k)
            AddColour(cell, static_cast<int>(colours >> (8 * k) & 0xFF));
    }
    ResolveCell(cell);
    return cell;
}

// The byte of pixels x to x + 7 of row y: a bit is set where the pixel shows
// the cell's ink.
static unsigned char InkColourByte(const cBitmap &bitmap, int x, int y, const Cell &cell)
{
    const uint64_t colours = GroupWord(PixelGroup(bitmap, x, y)) & 7 * kEveryByte;
    const uint64_t ink = static_cast<uint64_t>(cell.first & kColourBits) * kEveryByte;
    return FlagsByte(ZeroBytes(colours ^ ink));
}

bool process_titlescreen(const char *tagName, const char *fileName, const spritelayout::Layout &,
                 cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    const char *name = ConverterName(DataType::TitleScreen);
    if (!ReadImage(fileName, bitmap, name))
        return false;

    if (bitmap.GetWidth() != kScreenWidth) {
        std::printf("%s image width must be 256\n", name);
        return false;
    }
    if (bitmap.GetHeight() != kScreenHeight) {
        std::printf("%s image height must be 192\n", name);
        return false;
    }

    // Cells by row, then column.
    std::vector<Cell> cells;
    cells.reserve(kCellColumns * kCellRows);
    for (int cellY = 0; cellY < kCellRows; ++cellY)
        for (int cellX = 0; cellX < kCellColumns; ++cellX)
            cells.push_back(ScanCell(bitmap, cellX, cellY));
    auto cellAt = [&cells](int cellX, int cellY) -> const Cell & {
        return cells[static_cast<size_t>(cellY * kCellColumns + cellX)];
    };

    ForEachDisplayFileGroup(kScreenHeight, [&](int x, int y) {
        writer->WriteByte(InkColourByte(bitmap, x, y, cellAt(x / 8, y / 8)));
    });

    for (const Cell &cell : cells) {
        writer->WriteByte(AttributeByte(cell.first, cell.second, (cell.flags & kFlash) != 0));
    }

    WriteBlockIntro(includeFile, DataType::TitleScreen, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "width", kScreenWidth);
    WriteEqu(includeFile, tagName, "height", kScreenHeight);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    return true;
}
