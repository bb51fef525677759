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
    uint64_t h = (static_cast<uint64_t>(a) << 32 | b) + 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(h ^ (h >> 31));
}

uint32_t Hash(int a, int b = 0)
{
    return Hash(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
}

struct Colour {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

Colour PaletteColour(int index)
{
    if (index < 16) {
        const uint8_t level = index < 8 ? 205 : 255;
        return {static_cast<uint8_t>((index & 1) ? level : 0),
                static_cast<uint8_t>((index & 4) ? level : 0),
                static_cast<uint8_t>((index & 2) ? level : 0)};
    }
    if (index == kMaskIndex)
        return {255, 0, 255};
    const auto grey = static_cast<uint8_t>(index);
    return {grey, grey, grey};
}

// The ink rule: dark colours are ink.
bool IsInkIndex(int index)
{
    const Colour c = PaletteColour(index);
    return (0.3 * c.blue + 0.4 * c.green + 0.3 * c.red) / 255.0 < 0.5;
}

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
    const int cell = Hash(x / 32, y / 32) % 4096;
    const int radius2 = 2 * (7 + static_cast<int>(Hash(cell) % 8)); // doubled
    const int dx2 = 2 * (x % 32) - 31;
    const int dy2 = 2 * (y % 32) - 31;
    const int distance2 = dx2 * dx2 + dy2 * dy2;
    if (distance2 > radius2 * radius2)
        return background;
    if (distance2 > (radius2 - 3) * (radius2 - 3))
        return 0;
    const int hx = dx2 + radius2 / 3;
    const int hy = dy2 + radius2 / 3;
    if (hx * hx + hy * hy < radius2 * radius2 / 16)
        return 15;
    return static_cast<int>(1 + Hash(cell, 1) % 4); // blue, red, magenta, green
}

} // namespace

bool WriteBmp(const std::string &path, const Picture &picture)
{
    const size_t width = static_cast<size_t>(picture.width);
    std::vector<std::vector<uint8_t>> rows;
    for (size_t at = 0; at < picture.indices.size(); at += width)
        rows.emplace_back(picture.indices.begin() + static_cast<long>(at),
                          picture.indices.begin() + static_cast<long>(at + width));
    testbmp::BmpBuilder bmp = testbmp::ImageFromRows(rows);
    bmp.colourCount = 256;
    for (int index = 0; index < 256; ++index) {
        const Colour c = PaletteColour(index);
        testbmp::SetColour(bmp, index, c.blue, c.green, c.red);
    }
    const std::vector<uint8_t> bytes = bmp.Bytes();

    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    return file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
           std::fflush(file.get()) == 0;
}

Picture TitleScreen()
{
    return Draw(256, 192, [](int x, int y) {
        const uint32_t cell = Hash(x / 8, y / 8);
        const int ink = static_cast<int>(cell % 16);
        const int paper = static_cast<int>((cell >> 4) % 16);
        const int third = static_cast<int>((cell >> 8) % 16);
        const uint32_t pixel = Hash(x, y);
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
        const int second = (first + 1 + static_cast<int>((tile >> 4) % 15)) % 16;
        return (Hash(x, y) & 1) ? second : first;
    });
}

Picture AnimationFrame(int frame)
{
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

std::string LargeScript(size_t bytes)
{
    std::string script;
    char chunk[640];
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
