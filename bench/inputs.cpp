/*
 * Computes the benchmark's pictures, screens and data blocks from integer hashes of coordinates
 * and small seeds, so every run yields the same bytes. Pictures are palette indices made pixel by
 * pixel through Draw, and WriteBmp turns them into BMP files with one fixed palette. Screens are
 * instead painted on a Canvas as bitmap bytes and cell attributes, later strokes over earlier
 * ones, and leave through ToBytes in the Spectrum's memory order. The plain data blocks are built
 * to one fixed size, and LargeScript produces script text rather than graphics.
 */
#include "inputs.h"

#include "common/spectrum.h"

#include "bmp_builder.h"

#include <cstdio>
#include <memory>

namespace bench {

namespace {

constexpr size_t kBlockBytes = spectrum::kBlockCapacity;

// A well-mixed 32-bit value of two numbers: the pictures' "random" choices,
// the same on every run.
uint32_t Hash(uint32_t a, uint32_t b = 0)
{
    // The two numbers fill separate halves of the 64-bit value, so (1, 2) and (2, 1) start out
    // different. Without the added constant, (0, 0) would stay zero through all the shifts and
    // multiplications. A change to this arithmetic alters nearly all the generated blocks, and the
    // compression table finds its saved optima by a hash of the block's content.
    uint64_t h = (static_cast<uint64_t>(a) << 32 | b) + 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(h ^ (h >> 31));
}

// Takes pairs of ints without casts at the callers. Both arguments must have the same signedness:
// one int with one unsigned would match both overloads equally well and not compile.
uint32_t Hash(int a, int b = 0)
{
    return Hash(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

// The members are in blue, green, red order, and PaletteColour fills them by position, so
// reordering them would swap colours silently.
struct Colour {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

Colour PaletteColour(int index)
{
    // Bit 0 of a colour number is blue, bit 1 red and bit 2 green: 6 is red and green at 205, and
    // 14 is the same pair at 255. Numbers 0 and 8 are both black.
    if (index < 16) {
        const uint8_t level = index < 8 ? 205 : 255;
        return {static_cast<uint8_t>((index & 1) ? level : 0),
                static_cast<uint8_t>((index & 4) ? level : 0),
                static_cast<uint8_t>((index & 2) ? level : 0)};
    }
    // Must be tested before the grey rule below, which would otherwise turn the mask index into an
    // ordinary grey.
    if (index == kMaskIndex)
        return {255, 0, 255};
    const auto grey = static_cast<uint8_t>(index);
    return {grey, grey, grey};
}

// The ink rule: dark colours are ink.
bool IsInkIndex(int index)
{
    // Green (4) gives 0.4 * 205 / 255 = 0.32 and is ink; yellow (6) gives 0.7 * 205 / 255 = 0.56
    // and is not. White, the mask colour and greys from 128 up are not ink either.
    const Colour c = PaletteColour(index);
    return (0.3 * c.blue + 0.4 * c.green + 0.3 * c.red) / 255.0 < 0.5;
}

// Calls pixelAt(x, y) once per pixel, row by row from the top, which is the index order WriteBmp
// and SpriteData rely on. Results are cut to a byte, so the function has to return 0 to 255.
template <typename PixelAt> Picture Draw(int width, int height, PixelAt pixelAt)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.indices.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.indices.push_back(static_cast<uint8_t>(pixelAt(x, y)));
    return picture;
}

// A ball of radius 7 to 14 in each 32x32 cell, a black outline round a dark
// body with a bright highlight; the ball's pixels are ink, the highlight is not.
int BallPixel(int x, int y, int background)
{
    // The hash of the cell's position stands for the whole cell, so its 1024 pixels agree on one
    // radius and one colour.
    const int cell = Hash(x / 32, y / 32) % 4096;
    const int radius2 = 2 * (7 + static_cast<int>(Hash(cell) % 8)); // doubled
    // The middle of a 32-pixel cell lies at 15.5, so distances are doubled to stay whole: x % 32
    // of 0 gives -31 and 31 gives 31. The largest doubled radius is 28, which keeps a ball clear
    // of its cell's edges.
    const int dx2 = 2 * (x % 32) - 31;
    const int dy2 = 2 * (y % 32) - 31;
    const int distance2 = dx2 * dx2 + dy2 * dy2;
    if (distance2 > radius2 * radius2)
        return background;
    // The outline is 3 doubled units wide, or 1.5 pixels: with radius 10 it covers doubled
    // distances above 17 up to 20.
    if (distance2 > (radius2 - 3) * (radius2 - 3))
        return 0;
    // The highlight's centre is a third of the radius up and to the left, and its own radius is a
    // quarter of the ball's.
    const int hx = dx2 + radius2 / 3;
    const int hy = dy2 + radius2 / 3;
    if (hx * hx + hy * hy < radius2 * radius2 / 16)
        return 15;
    // The second argument separates this choice from the radius, which uses Hash(cell, 0). Magenta
    // is the lightest of the four, and at 0.6 * 205 / 255 = 0.48 it still counts as ink.
    return static_cast<int>(1 + Hash(cell, 1) % 4); // blue, red, magenta, green
}

} // namespace

// The picture needs a width above zero and whole rows: the loop advances by the width and copies a
// full row each time. Returns false when the file cannot be opened or completely written.
bool WriteBmp(const std::string &path, const Picture &picture)
{
    const size_t width = static_cast<size_t>(picture.width);
    std::vector<std::vector<uint8_t>> rows;
    for (size_t at = 0; at < picture.indices.size(); at += width)
        rows.emplace_back(picture.indices.begin() + static_cast<long>(at),
                          picture.indices.begin() + static_cast<long>(at + width));
    testbmp::BmpBuilder bmp = testbmp::ImageFromRows(rows);
    bmp.colourCount = 256;
    // All 256 entries are set, so a pixel keeps its index in the file and has exactly the colour
    // PaletteColour gives it.
    for (int index = 0; index < 256; ++index) {
        const Colour c = PaletteColour(index);
        testbmp::SetColour(bmp, index, c.blue, c.green, c.red);
    }
    const std::vector<uint8_t> bytes = bmp.Bytes();

    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    // fwrite may only have filled the stream's buffer, so the flush is checked too; a full disk
    // can first show up there.
    return file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
           std::fflush(file.get()) == 0;
}

Picture TitleScreen()
{
    return Draw(256, 192, [](int x, int y) {
        // One hash serves the whole cell, with separate bits for each choice: 0 to 3 for ink, 4 to
        // 7 for paper, 8 to 11 for the third colour, and the rest for whether the cell uses it.
        const uint32_t cell = Hash(x / 8, y / 8);
        const int ink = static_cast<int>(cell % 16);
        const int paper = static_cast<int>((cell >> 4) % 16);
        const int third = static_cast<int>((cell >> 8) % 16);
        const uint32_t pixel = Hash(x, y);
        // About one cell in seven gets a third colour on about one pixel in 16, so it can hold
        // more than the two colours of a Spectrum cell. Such pixel hashes are even, so the third
        // colour replaces paper, never ink.
        if ((cell >> 12) % 7 == 0 && pixel % 16 == 0)
            return third;
        return (pixel & 1) ? ink : paper;
    });
}

Picture FullScreenMaskPicture()
{
    static const int kOpaqueColours[] = {0, 7, 2, 15};
    return Draw(256, 192, [](int x, int y) {
        const int column = x / 8;
        const uint32_t pixel = Hash(x, y);
        const int colour = kOpaqueColours[pixel % 4];
        // Even columns are wholly opaque and odd ones partly masked, so the mask differs between
        // any two neighbouring columns on every pixel row.
        if (column % 2 == 0)
            return colour;
        // A mask pattern from 01 to FE: never all masked, never none.
        const uint32_t mask = 1 + Hash(column, y) % 254;
        return (mask >> (7 - x % 8)) & 1 ? static_cast<int>(kMaskIndex) : colour;
    });
}

Picture TilePicture()
{
    constexpr int kCharWidth = 256;
    constexpr int kCharHeight = 192;
    return Draw(8 * kCharWidth, 8 * kCharHeight, [](int x, int y) {
        // Cells in map order (column by column): the first 256 cells bring
        // every tile in, the others repeat them in a scattered order.
        const int cell = (x / 8) * kCharHeight + y / 8;
        const int tile = cell < 256 ? cell : static_cast<int>(Hash(cell) % 256);
        const int row = y % 8;
        // Row 0 is the tile number, so the tiles all differ.
        const uint32_t bits = row == 0 ? static_cast<uint32_t>(tile) : Hash(tile, row);
        // The leftmost pixel is bit 7: tile 5 has 00000101 in row 0, so its pixels 5 and 7 are
        // set. The colour runs from 1 to 15 and so never equals the background number 0.
        return (bits >> (7 - x % 8)) & 1 ? 1 + tile % 15 : 0;
    });
}

Picture GreyscalePicture()
{
    return Draw(256, 200, [](int x, int y) { return static_cast<int>(Hash(x, y) % 256); });
}

Picture SpriteSheet(int width, int height, uint8_t background)
{
    return Draw(width, height, [background](int x, int y) { return BallPixel(x, y, background); });
}

Picture ColourBlockPicture()
{
    return Draw(256, 400, [](int x, int y) { return static_cast<int>(Hash(x, y) % 16); });
}

Picture ColourTilePicture()
{
    return Draw(256, 1416, [](int x, int y) {
        const uint32_t tile = Hash(x / 8, y / 8);
        const int first = static_cast<int>(tile % 16);
        // The step from first to second is 1 to 15, so the two numbers always differ: first 14
        // with a step of 4 gives 18 % 16 = 2.
        const int second = (first + 1 + static_cast<int>((tile >> 4) % 15)) % 16;
        return (Hash(x, y) & 1) ? second : first;
    });
}

Picture AnimationFrame(int frame)
{
    // The centre moves 4 pixels a frame from 12 to 48 and starts again at frame 10. With a radius
    // of 12 the disc spans x = 1 to 59 at most and is never cut by the picture's edge.
    const int centreX = 12 + (4 * frame) % 40;
    return Draw(64, 64, [centreX](int x, int y) {
        const int dx = x - centreX;
        const int dy = y - 32;
        return dx * dx + dy * dy < 144 ? 2 : 7;
    });
}

Bytes IncompressibleData()
{
    Bytes bytes;
    bytes.reserve(kBlockBytes);
    for (uint32_t i = 0; i < kBlockBytes; ++i)
        bytes.push_back(static_cast<unsigned char>(Hash(i, 7u)));
    return bytes;
}

Bytes RepetitiveData()
{
    return Bytes(kBlockBytes, 0xAA);
}

Bytes SpriteData()
{
    // 256 * 1600 pixels at one bit each make 51200 bytes. The width is a multiple of 8, so a group
    // of eight pixels never spans two rows.
    const Picture sheet = SpriteSheet(256, 1600, 7);
    Bytes bytes;
    bytes.reserve(kBlockBytes);
    for (size_t group = 0; group < sheet.indices.size(); group += 8) {
        unsigned char byte = 0;
        for (size_t k = 0; k < 8; ++k)
            byte = static_cast<unsigned char>(byte << 1 |
                                              (IsInkIndex(sheet.indices[group + k]) ? 1 : 0));
        bytes.push_back(byte);
    }
    return bytes;
}

// ---- Screens drawn as bytes ----

namespace {

using spectrum::AttributeByte;
constexpr int kColumns = spectrum::kScreenColumns;
constexpr int kRows = spectrum::kScreenRows;
constexpr int kHeight = spectrum::kScreenHeight;

// A screen being drawn: the pixel rows' bytes, top first, and the cells'
// attributes.
struct Canvas {
    // Both arrays start at zero, so a part that is never drawn stays blank with attribute 0. Bits
    // and attributes are separate: Plot and Cell leave colours alone, and Colour leaves pixels
    // alone.
    uint8_t bits[kHeight][kColumns] = {};
    uint8_t attributes[kRows][kColumns] = {};

    void Plot(int x, int y)
    {
        // Points outside the screen are dropped, so shapes may overhang it. Pixels are only ever
        // added: x = 10 sets bit 0x20 of byte 1 and keeps that byte's other bits.
        if (x >= 0 && x < 256 && y >= 0 && y < kHeight)
            bits[y][x / 8] = static_cast<uint8_t>(bits[y][x / 8] | 0x80 >> (x % 8));
    }
    void Cell(int column, int row, const uint8_t (&glyph)[8])
    {
        // Replaces what the cell held, unlike Plot, and does not clip: column and row must lie on
        // the screen.
        for (int line = 0; line < 8; ++line)
            bits[8 * row + line][column] = glyph[line];
    }
    void Colour(int column, int row, int width, int height, uint8_t attribute)
    {
        // Clips at the right and bottom only, so column and row must not be negative.
        for (int r = row; r < row + height && r < kRows; ++r)
            for (int c = column; c < column + width && c < kColumns; ++c)
                attributes[r][c] = attribute;
    }
    Bytes ToBytes() const
    {
        Bytes bytes(spectrum::kTitleScreenBytes);
        // The Spectrum does not store its pixel rows in order from top to bottom, so each byte
        // goes where DisplayOffset puts it. The attributes follow the bitmap in plain row order.
        for (int y = 0; y < kHeight; ++y)
            for (int column = 0; column < kColumns; ++column)
                bytes[spectrum::DisplayOffset(y, column)] = bits[y][column];
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                bytes[static_cast<size_t>(spectrum::kBitmapBytes + row * kColumns + column)] =
                    attributes[row][column];
        return bytes;
    }
};

// Wraps the eight rows in a struct because a bare array cannot be returned from a function.
struct Glyph {
    uint8_t rows[8];
};

// A character of a font: strokes (upright, bars, a diagonal) chosen by its
// code in a 5x6 box, the top row and the right column left blank as fonts do;
// space is empty.
Glyph FontGlyph(int code)
{
    Glyph glyph = {};
    if (code == ' ')
        return glyph;
    // Bit 0 is forced on, so each character but the space has at least its left upright. Seven
    // bits remain to vary, so there are at most 128 shapes and two characters may look alike.
    const uint32_t strokes = Hash(code, 0x464F4E54) | 1;
    // Sets pixels from..to of a row, 0 being the leftmost, and keeps those already there so that
    // strokes can cross. A bar from 1 to 5 sets 0x7C.
    const auto bar = [&glyph](int row, int from, int to) {
        for (int x = from; x <= to; ++x)
            glyph.rows[row] = static_cast<uint8_t>(glyph.rows[row] | 0x80 >> x);
    };
    for (int row = 1; row <= 6; ++row) {
        if (strokes & 1)
            bar(row, 1, 1); // left upright
        if (strokes & 2)
            bar(row, 5, 5); // right upright
        if ((strokes & 4) && row >= 3)
            bar(row, 3, 3); // middle upright, lower half
        if ((strokes & 64) && row <= 4)
            bar(row, 3, 3); // middle upright, upper half
    }
    if (strokes & 8)
        bar(1, 1, 5);
    if (strokes & 16)
        bar(4, 1, 5);
    if (strokes & 32)
        bar(6, 1, 5);
    // Runs from column 5 in row 2 down to column 1 in row 6.
    if (strokes & 128)
        for (int k = 1; k <= 5; ++k)
            bar(k + 1, 6 - k, 6 - k);
    return glyph;
}

void Text(Canvas &canvas, int column, int row, const std::string &text, uint8_t attribute)
{
    // Text past the right edge is cut rather than wrapped, which also meets the bounds that Cell
    // requires. The row is the caller's duty.
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < kColumns; ++i) {
        const int at = column + static_cast<int>(i);
        // The cast keeps codes above 127 positive, so a character has the same glyph whether or
        // not char is signed.
        canvas.Cell(at, row, FontGlyph(static_cast<unsigned char>(text[i])).rows);
        canvas.attributes[row][at] = attribute;
    }
}

// Text twice as large: each pixel of a glyph as 2x2 pixels.
void LargeText(Canvas &canvas, int column, int row, const std::string &text, uint8_t attribute)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph glyph = FontGlyph(static_cast<unsigned char>(text[i]));
        // Each letter takes two columns, so a six-letter title is 12 cells wide. Its pixels are
        // added to what is there, so the cells should be blank beforehand.
        const int x0 = 8 * (column + 2 * static_cast<int>(i));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (glyph.rows[y / 2] & (0x80 >> (x / 2)))
                    canvas.Plot(x0 + x, 8 * row + y);
        canvas.Colour(column + 2 * static_cast<int>(i), row, 2, 2, attribute);
    }
}

// Words of a game's text, chosen by the hash of (seed, n).
std::string Words(int seed, int count, size_t width)
{
    static const char *const kWords[] = {"PRESS", "FIRE", "TO",      "START", "THE",   "CAVE",
                                         "KEYS",  "JUMP", "LEFT",    "RIGHT", "SCORE", "LIVES",
                                         "GOLD",  "DOOR", "COLLECT", "ALL",   "AND",   "OF",
                                         "LEVEL", "LAVA", "BEWARE",  "MAP",   "TIME",  "HIGH"};
    std::string text;
    for (int n = 0; n < count; ++n) {
        const std::string word = kWords[Hash(seed, n) % (sizeof kWords / sizeof kWords[0])];
        // Stops at the first word that would not fit, so the result may have fewer than count
        // words but is never longer than width. With width 14, a text of 8 and a word of 5 still
        // fit: 8 + 5 + 1 = 14.
        if (text.size() + word.size() + 1 > width)
            break;
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

constexpr uint8_t kFrameTile[8] = {0xFF, 0x81, 0xBD, 0xA5, 0xA5, 0xBD, 0x81, 0xFF};
// Shared by the play screen's walls, the landscape's ground and the level maps' tiles, so an edit
// changes the bytes of all three.
constexpr uint8_t kBrick[8] = {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08};

Bytes MenuScreen(int seed)
{
    Canvas canvas;
    const uint8_t paper = AttributeByte(7, 1, false);
    // The whole screen gets the paper colour first because Colour replaces attributes; the top and
    // bottom rows and the texts are recoloured afterwards.
    canvas.Colour(0, 0, kColumns, kRows, paper);
    for (int c = 0; c < kColumns; ++c) {
        canvas.Cell(c, 0, kFrameTile);
        canvas.Cell(c, kRows - 1, kFrameTile);
    }
    for (int r = 0; r < kRows; ++r) {
        canvas.Cell(0, r, kFrameTile);
        canvas.Cell(kColumns - 1, r, kFrameTile);
    }
    canvas.Colour(0, 0, kColumns, 1, AttributeByte(14, 2, false));
    canvas.Colour(0, kRows - 1, kColumns, 1, AttributeByte(14, 2, false));
    LargeText(canvas, 4 + seed % 3, 3, seed % 2 ? "CAVERN" : "RUNNER", AttributeByte(14, 1, false));
    // The entries stand on rows 9, 11, 13, 15 and 17. A digit, a space and up to 16 characters
    // from column 8 end at column 25, inside the frame. The word seeds seed * 10 + line do not
    // meet those of another screen's entries.
    for (int line = 0; line < 5; ++line)
        Text(canvas, 8, 9 + 2 * line,
             std::to_string(line + 1) + " " + Words(seed * 10 + line, 3, 16),
             line == 0 ? AttributeByte(15, 1, false) : paper);
    Text(canvas, 5, 20, Words(seed + 99, 4, 22), AttributeByte(5, 1, false));
    return canvas.ToBytes();
}

// Tiles of 16x16 pixels for the play screen: empty, bricks, a platform, a
// ladder and a coin, with their colours.
void DrawTile(Canvas &canvas, int column, int row, int tile)
{
    // Indexed by tile number, so it needs one entry for each tile drawn below, and tile must be 0
    // to 4.
    static const uint8_t kAttributes[] = {AttributeByte(7, 0, false), AttributeByte(2, 6, false),
                                          AttributeByte(12, 0, false), AttributeByte(5, 0, false),
                                          AttributeByte(14, 0, false)};
    for (int y = 0; y < 16; ++y)
        for (int half = 0; half < 2; ++half) {
            // Each pixel row of the tile is two bytes, half 0 on the left and half 1 on the right.
            // The bricks' right half is taken 4 rows further on, which staggers the courses.
            uint8_t byte = 0;
            if (tile == 1)
                byte = kBrick[(y + (half ? 4 : 0)) % 8];
            else if (tile == 2)
                byte = static_cast<uint8_t>(y < 4 ? (y == 0 ? 0xFF : 0xAA >> (y % 2)) : 0);
            else if (tile == 3)
                byte = y % 4 == 0 ? 0xFF : (half ? 0x01 : 0x80);
            else if (tile == 4) {
                const int dy = y - 8;
                const int r = 36 - dy * dy;
                const int w = r > 0 ? (r > 25 ? 5 : r > 16 ? 4 : r > 9 ? 3 : 2) : 0;
                // Makes a run of 2 * w pixels centred in 16: w = 3 gives 0x3F << 5 = 0x7E0, so the
                // left byte is 0x07 and the right 0xE0. Rows with r at or below 0 stay empty,
                // which leaves the coin on rows 3 to 13.
                const unsigned coin = w ? (0xFFFFu >> (16 - 2 * w)) << (8 - w) : 0;
                byte = static_cast<uint8_t>(half ? coin & 0xFF : coin >> 8);
            }
            canvas.bits[8 * row + y][column + half] = byte;
        }
    canvas.Colour(column, row, 2, 2, kAttributes[tile]);
}

Bytes PlayScreen(int seed)
{
    Canvas canvas;
    // 16x8 tiles over the top two thirds: walls round, floors and platforms,
    // ladders between them, coins above the floors.
    for (int ty = 0; ty < 8; ++ty)
        for (int tx = 0; tx < 16; ++tx) {
            int tile = 0;
            // Each screen has eight tile rows, so seed * 64 + ty never repeats a row of another
            // seed.
            const uint32_t h = Hash(seed * 64 + ty, tx);
            // The order of the tests decides who wins a place: walls, then platforms on rows 1 and
            // 4, then ladders, then coins. With seed 0, ladders stand at tx 3 and 10 on rows 2 to
            // 6, except where row 4 already has a platform.
            if (tx == 0 || tx == 15 || ty == 7)
                tile = 1;
            else if (ty % 3 == 1 && (h % 8) < 5)
                tile = 2;
            else if ((tx + seed) % 7 == 3 && ty > 1)
                tile = 3;
            else if (ty % 3 == 0 && h % 11 == 0)
                tile = 4;
            DrawTile(canvas, 2 * tx, 2 * ty, tile);
        }
    // The status panel: a line, the score, the lives and an energy bar.
    for (int c = 0; c < kColumns; ++c)
        canvas.bits[128][c] = 0xFF;
    canvas.Colour(0, 16, kColumns, 8, AttributeByte(7, 0, false));
    Text(canvas, 1, 18, "SCORE " + std::to_string(1000 + Hash(seed) % 9000),
         AttributeByte(6, 0, false));
    Text(canvas, 20, 18, "LIVES 3", AttributeByte(4, 0, false));
    // The bar is 10 to 29 cells long and so ends at column 29 at the latest. It fills the eight
    // pixel rows of character row 21; 0xFE between its edges leaves a one-pixel gap after each
    // cell.
    const int energy = 10 + static_cast<int>(Hash(seed, 5) % 20);
    for (int y = 168; y < 176; ++y)
        for (int c = 1; c < 1 + energy; ++c)
            canvas.bits[y][c] = y == 168 || y == 175 ? 0xFF : 0xFE;
    canvas.Colour(1, 21, energy, 1, AttributeByte(10, 0, false));
    Text(canvas, 1, 23, Words(seed + 7, 5, 30), AttributeByte(5, 0, false));
    return canvas.ToBytes();
}

Bytes LandscapeScreen(int seed)
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Canvas canvas;
    const int sunX = 60 + static_cast<int>(Hash(seed, 1) % 140);
    for (int y = 0; y < kHeight; ++y) {
        // The hills' height at x: a few waves of the seed's lengths.
        for (int x = 0; x < 256; ++x) {
            // A base of 104 to 119 plus a ramp of 0 to 31 puts the hilltop between 104 and 150. It
            // is never zero, so the division for the sky is sound. The first test chooses between
            // a rising and a falling ramp.
            const int hill = 104 + static_cast<int>((Hash(seed, 2) % 16)) +
                             ((x * (3 + seed % 4)) % 64 < 32 ? (x * 3) % 32 : 31 - (x * 3) % 32);
            bool set;
            if (y < hill) {
                // The sky lightens towards the horizon, dithered.
                const int level = 16 * y / hill;
                set = kBayer[y % 4][x % 4] < level;
                const int dx = x - sunX;
                const int dy = y - 40;
                if (dx * dx + dy * dy < 400)
                    set = dx * dx + dy * dy > 340;
            } else if (y < 144) {
                set = y == hill || (x + y) % 16 == 0;
            } else {
                // The ground: a pattern of 8 rows repeated down the screen.
                set = kBrick[y % 8] & (0x80 >> (x % 8));
            }
            if (set)
                canvas.Plot(x, y);
        }
    }
    canvas.Colour(0, 0, kColumns, 13, AttributeByte(7, 1, false));
    // Has to follow the sky's colour, which covers the same cells. The bands of colour change at
    // rows 13 and 18, pixel rows 104 and 144, the hills' highest line and the start of the ground
    // pattern.
    canvas.Colour(sunX / 8 - 3, 2, 6, 5, AttributeByte(14, 1, false));
    canvas.Colour(0, 13, kColumns, 5, AttributeByte(4, 0, false));
    canvas.Colour(0, 18, kColumns, 6, AttributeByte(2, 0, false));
    return canvas.ToBytes();
}

Bytes TextScreen(int seed)
{
    Canvas canvas;
    canvas.Colour(0, 0, kColumns, kRows, AttributeByte(0, 7, false));
    // The title is padded to 32 characters so that its attribute colours the entire row.
    Text(canvas, 0, 0, "          HOW TO PLAY           ", AttributeByte(7, 2, false));
    int row = 2;
    for (int paragraph = 0; row < kRows - 1; ++paragraph) {
        // A paragraph has 2 to 4 lines and a blank row after it, so at most seven fit on rows 2 to
        // 22. That keeps the word seeds, paragraph * 10 + line, distinct within a screen, and the
        // colour's 50 + paragraph apart from the numbers used here.
        const int lines = 2 + static_cast<int>(Hash(seed, paragraph) % 3);
        const uint8_t colour =
            AttributeByte(static_cast<int>(Hash(seed, 50 + paragraph) % 3), 7, false);
        for (int line = 0; line < lines && row < kRows - 1; ++line, ++row)
            Text(canvas, 1, row, Words(seed * 100 + paragraph * 10 + line, 8, 30), colour);
        ++row;
    }
    return canvas.ToBytes();
}

Bytes BoardScreen(int seed)
{
    Canvas canvas;
    // 2x2-character pieces, each with its colour, on a board inside a frame.
    for (int c = 0; c < kColumns; ++c) {
        canvas.Cell(c, 0, kFrameTile);
        canvas.Cell(c, kRows - 1, kFrameTile);
    }
    canvas.Colour(0, 0, kColumns, kRows, AttributeByte(5, 0, false));
    // 15 by 11 pieces of 2x2 cells cover 30 by 22 cells, leaving a border one cell wide all round.
    for (int py = 0; py < 11; ++py)
        for (int px = 0; px < 15; ++px) {
            const int piece = static_cast<int>(Hash(seed * 1000 + py, px) % 6);
            for (int y = 0; y < 16; ++y) {
                // The pattern depends on the piece and changes every two pixel rows, so equal
                // pieces are identical wherever they lie.
                const uint32_t bits = Hash(piece, y / 2);
                // Bit 7 here and bit 0 of the right byte stay clear, which leaves two blank pixel
                // columns between neighbouring pieces. Bits 0x40 and 0x02 draw the upright edges.
                const uint8_t left =
                    static_cast<uint8_t>(y == 0 || y == 15 ? 0x7F : 0x40 | (bits & 0x3F));
                const uint8_t right =
                    static_cast<uint8_t>(y == 0 || y == 15 ? 0xFE : 0x02 | ((bits >> 8) & 0xFC));
                canvas.bits[8 + 16 * py + y][1 + 2 * px] = left;
                canvas.bits[8 + 16 * py + y][2 + 2 * px] = right;
            }
            // Colours 9 to 14 leave out the bright black and the bright white.
            canvas.Colour(1 + 2 * px, 1 + 2 * py, 2, 2, AttributeByte(9 + piece, 0, false));
        }
    return canvas.ToBytes();
}

} // namespace

Bytes GeneratedScreen(int kind, int seed)
{
    switch (kind) {
    case 0:
        return MenuScreen(seed);
    case 1:
        return PlayScreen(seed);
    case 2:
        return LandscapeScreen(seed);
    case 3:
        return TextScreen(seed);
    // Takes kind 4 and any other number. A new kind needs a case here, a larger kScreenKinds and a
    // name in BenchmarkScreens.
    default:
        return BoardScreen(seed);
    }
}

std::vector<NamedBlock> BenchmarkScreens()
{
    // The names must follow the order of the cases in GeneratedScreen, since the same index
    // selects both.
    static const char *const kNames[kScreenKinds] = {"menu", "play", "landscape", "text", "board"};
    std::vector<NamedBlock> screens;
    for (int kind = 0; kind < kScreenKinds; ++kind)
        screens.push_back({kNames[kind], GeneratedScreen(kind, 0)});
    return screens;
}

// ---- Sprite sheets and level maps ----

Picture CharacterSheet(int side, int columns, int rows, bool masked)
{
    const int background = masked ? kMaskIndex : 7;
    return Draw(side * columns, side * rows, [=](int x, int y) {
        // Frames are counted along the rows of the sheet: with 4 columns, one character's eight
        // frames take two rows.
        const int frame = (y / side) * columns + x / side;
        const int character = frame / 8; // eight frames a character
        // Arms and legs use only step % 4, so frames 4 to 7 of a character repeat frames 0 to 3.
        const int step = frame % 8;
        int fx = x % side;
        const int fy = y % side;
        // Mirrored about the middle column.
        const int half = side / 2;
        // The distance from the middle: with side 16, columns 7 and 8 give 0, and columns 0 and 15
        // give 7.
        const int mx = fx < half ? half - 1 - fx : fx - half;
        // Body: a width per row from the character's hash; legs and arms
        // move with the step.
        const int bodyTop = side / 8;
        const int legsTop = side * 5 / 8;
        int width;
        if (fy < bodyTop)
            return background;
        if (fy < legsTop) {
            // The width is 2 to half - 1 pixels on each side of the middle, so side must be at
            // least 6 for the remainder to have a divisor above zero.
            width = 2 + static_cast<int>(Hash(character, fy) % static_cast<uint32_t>(half - 2));
            // Widens the row for a single column on each side, 0 to 3 pixels in from the frame's
            // edge depending on the step. With side 16 this happens on rows 6 and 7.
            if (fy > side / 3 && fy < side / 2 && mx == half - 1 - (step % 4))
                width = half; // an arm
        } else {
            const int stride = (step % 4) - 2 + (fx < half ? 0 : 2);
            const int leg = mx - 1 - ((fy - legsTop) * stride) / 4;
            // A leg is two pixels wide. Setting width to mx + 1 makes each of its pixels pass the
            // outline test below, so legs are solid black; 0 makes the pixel background.
            width = leg >= 0 && leg < 2 ? mx + 1 : 0;
        }
        if (mx >= width)
            return background;
        if (mx == width - 1 || fy == bodyTop)
            return 0; // the outline
        // About a third of the body's rows are black stripes, and the others share the character's
        // one colour from 1 to 6. The variable fx is reused here for the colour.
        fx = Hash(character, 9 + fy) % 3 == 0 ? 0 : 1 + static_cast<int>(Hash(character) % 6);
        return fx;
    });
}

Bytes LevelMapSet()
{
    Bytes bytes;
    // A level takes 256 bytes of tiles, 32 of attributes and 64 * 48 = 3072 of map, 3360 in all.
    // Whole levels are added until the block is full.
    for (int level = 0; bytes.size() < kBlockBytes; ++level) {
        // 32 tiles: the first 12 the same on every level, the others the
        // level's own; tile 0 empty.
        constexpr int kTiles = 32;
        for (int tile = 0; tile < kTiles; ++tile) {
            const int seed = tile < 12 ? tile : tile + 100 * level;
            for (int row = 0; row < 8; ++row) {
                uint8_t byte = 0;
                if (tile == 0)
                    byte = 0;
                else if (tile % 4 == 1)
                    byte = kBrick[(row + tile) % 8];
                else if (tile % 4 == 2)
                    byte = row % 4 == 0 ? 0xFF : 0x81;
                else
                    byte = static_cast<uint8_t>(Hash(seed, row) & Hash(seed, row + 8));
                bytes.push_back(byte);
            }
        }
        for (int tile = 0; tile < kTiles; ++tile)
            bytes.push_back(
                AttributeByte(1 + static_cast<int>(Hash(tile, level) % 7), 0, tile % 5 == 4));
        // The map: 64 x 48 cells, rooms of bricks with floors, platforms,
        // ladders and collectables in them.
        constexpr int kWidth = 64;
        constexpr int kHeightCells = 48;
        for (int y = 0; y < kHeightCells; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int tile = 0;
                const uint32_t h = Hash(level * 4096 + y, x);
                // The first match wins, so walls cut through everything else. Platforms come in
                // runs of up to six cells because x / 6 is hashed, and use tile 2, 6 or 10 for a
                // whole row. Collectables use tiles 12 to 31, the level's own.
                if (x % 32 == 0 || y % 16 == 15)
                    tile = 1;
                else if (y % 4 == 3 && Hash(level * 64 + y, x / 6) % 3 == 0)
                    tile = 2 + 4 * static_cast<int>(Hash(level, y) % 3);
                else if (x % 11 == level % 11 && y % 16 > 2)
                    tile = 6;
                else if (y % 4 == 2 && h % 13 == 0)
                    tile = 12 + static_cast<int>(h % 20);
                bytes.push_back(static_cast<uint8_t>(tile));
            }
    }
    bytes.resize(kBlockBytes);
    return bytes;
}

std::string LargeScript(size_t bytes)
{
    std::string script;
    char chunk[640];
    // Adds whole levels of about 300 characters, well within the chunk, until the script has at
    // least the requested size. It may run over by part of a level, but no statement is cut. Zero
    // bytes give an empty script.
    for (int level = 1; script.size() < bytes; ++level) {
        std::snprintf(chunk, sizeof chunk,
                      "# Level %d: its walls as tiles, the player, and the tune\n"
                      "org 32768\n"
                      "limit 49152   # what is left below the stack\n"
                      "headers off\n"
                      "level%d_map compressbyte tilepicture \"gfx/level%d.bmp\"\n"
                      "player%d compressnone maskedsprite \"gfx/player.bmp\"  # with its mask\n"
                      "headers on\n"
                      "tune%d COMPRESSWORD raw \"data/tune%d.bin\"\n"
                      "\n",
                      level, level, level, level, level, level);
        script += chunk;
    }
    return script;
}

} // namespace bench
