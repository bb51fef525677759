// Pictures drawn back: each picture is converted by the real pixcrunch under
// one compression, drawn by the real pixview, and every pixel of the PNG file
// it writes (every pixel of each zoomed square) is compared with what the
// picture's own pixels say the block shows. The expected pictures come from
// the BMP files' pixels and the data-type rules alone; only a title screen's
// flashing cells, whose colours the converter chooses, are read from the
// binary file. Sprites and animations are also converted under a table of
// layouts, each drawn back as its frames across and their shifted copies
// down.
#include "common/spectrum.h"
#include "bmp_builder.h"
#include "unpack/run_length_decoder.h"
#include "run_program.h"
#include "unpack/zx0_decoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace testbmp;

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::vector<uint8_t>>;

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb &other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb &other) const { return !(*this == other); }
};

std::ostream &operator<<(std::ostream &out, const Rgb &colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return out << text;
}

using Palette = std::array<Rgb, 256>;

// Numbers from a generator whose output the language fixes, so that the
// pictures are the same on every machine.
class Random {
  public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    uint32_t operator()() { return static_cast<uint32_t>(engine_()); }

  private:
    std::mt19937 engine_;
};

constexpr Rgb kInk{0, 0, 0};
constexpr Rgb kPaper{255, 255, 255};
constexpr Rgb kOutline{0xFF, 0x80, 0x00};
constexpr uint8_t kMagenta = 16; // palette entry of the mask colour (entry 11 is one too)

// A picture of RGB pixels.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h)) {}
    Rgb &At(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
    const Rgb &At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

uint8_t IndexAt(const Rows &rows, int x, int y)
{
    return rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
}

int Width(const Rows &rows)
{
    return static_cast<int>(rows[0].size());
}
int Height(const Rows &rows)
{
    return static_cast<int>(rows.size());
}

// The see-through pattern: squares of 4x4 Spectrum pixels in two greys.
Rgb Checker(int x, int y)
{
    return ((x / 4 + y / 4) & 1) == 0 ? Rgb{0xC4, 0xC4, 0xC4} : Rgb{0x9C, 0x9C, 0x9C};
}

// Spectrum colour number 0-15 (blue 1, red 2, green 4, bright 8) as drawn.
Rgb SpectrumColour(int number)
{
    const uint8_t level = (number & 8) ? 0xFF : 0xD7;
    return {(number & 2) ? level : uint8_t{0}, (number & 4) ? level : uint8_t{0},
            (number & 1) ? level : uint8_t{0}};
}

// (0.3 blue + 0.4 green + 0.3 red) / 255 below 0.5, in whole numbers.
bool IsInk(const Rgb &colour)
{
    return 3 * colour.b + 4 * colour.g + 3 * colour.r < 1275;
}

bool IsMaskColour(const Rgb &colour)
{
    return colour.r == 255 && colour.g == 0 && colour.b == 255;
}

// Entries 0-15 the Spectrum's colours (dim ones at CDh), 16 magenta, 17-255
// greys: ink and paper both, and the mask colour at two entries (11 and 16).
Palette SpectrumPalette()
{
    Palette palette;
    for (int i = 0; i < 16; ++i) {
        const uint8_t level = i < 8 ? 205 : 255;
        palette[static_cast<size_t>(i)] = {(i & 2) ? level : uint8_t{0},
                                           (i & 4) ? level : uint8_t{0},
                                           (i & 1) ? level : uint8_t{0}};
    }
    palette[kMagenta] = {255, 0, 255};
    for (int i = 17; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(i);
        palette[static_cast<size_t>(i)] = {level, level, level};
    }
    return palette;
}

// Colours at random whose luminance times 255 is never a whole number, so
// that its whole part is the same however it is computed.
Palette RandomPalette(uint32_t seed)
{
    Random random(seed);
    Palette palette;
    for (Rgb &colour : palette) {
        do {
            colour = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                      static_cast<uint8_t>(random())};
        } while ((3 * colour.b + 4 * colour.g + 3 * colour.r) % 10 == 0);
    }
    return palette;
}

using Pick = std::function<uint8_t(Random &)>;

uint8_t AnyIndex(Random &random)
{
    return static_cast<uint8_t>(random());
}

// Indices from `pick`: noise in the upper half, runs of one index of random
// lengths below, so that the streams hold literal and repeat records alike.
Rows Pattern(int width, int height, uint32_t seed, const Pick &pick)
{
    Random random(seed);
    Rows rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        uint8_t run = 0;
        uint32_t left = 0;
        for (auto &index : rows[static_cast<size_t>(y)]) {
            if (y < height / 2) {
                index = pick(random);
                continue;
            }
            if (left == 0) {
                run = pick(random);
                left = 1 + random() % 24;
            }
            index = run;
            --left;
        }
    }
    return rows;
}

// One of the data types, as a picture (or the frames of an animation) and
// what pixview must draw from it, in Spectrum pixels.
struct Fixture {
    Fixture(std::string type, std::vector<Rows> pictures,
            const Palette &colours = SpectrumPalette())
        : dataType(std::move(type)), frames(std::move(pictures)), palette(colours)
    {
    }

    std::string dataType;
    std::vector<Rows> frames;
    Palette palette;
    Image expected;
    bool titleScreen = false;
    std::set<int> flashCells; // cells (row * 32 + column) whose attribute must flash
};

// Set bits ink, clear bits paper, by the ink rule.
Image Monochrome(const Rows &rows, const Palette &palette)
{
    Image image(Width(rows), Height(rows));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.At(x, y) = IsInk(palette[IndexAt(rows, x, y)]) ? kInk : kPaper;
    return image;
}

Fixture UnmaskedSprite()
{
    Fixture fixture{"unmaskedsprite", {Pattern(24, 14, 1, AnyIndex)}};
    fixture.expected = Monochrome(fixture.frames[0], fixture.palette);
    return fixture;
}

// A quarter of the pixels in the mask colour, at either of its entries.
uint8_t MaskedIndex(Random &random)
{
    const uint32_t r = random();
    if (r % 4 == 0)
        return (r & 16) ? kMagenta : uint8_t{11};
    return static_cast<uint8_t>(r >> 8);
}

Fixture MaskedSprite()
{
    Fixture fixture{"maskedsprite", {Pattern(16, 12, 2, MaskedIndex)}};
    const Rows &rows = fixture.frames[0];
    fixture.expected = Monochrome(rows, fixture.palette);
    for (int y = 0; y < Height(rows); ++y)
        for (int x = 0; x < Width(rows); ++x)
            if (IsMaskColour(fixture.palette[IndexAt(rows, x, y)]))
                fixture.expected.At(x, y) = Checker(x, y);
    return fixture;
}

// Three frames side by side, two see-through columns between each two.
Fixture LineAnim()
{
    Fixture fixture{"lineanim", {}};
    for (uint32_t frame = 0; frame < 3; ++frame)
        fixture.frames.push_back(Pattern(16, 10, 3 + frame, AnyIndex));
    fixture.expected = Image(3 * 16 + 2 * 2, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < fixture.expected.width; ++x) {
            const int frame = x / 18;
            const int column = x % 18;
            fixture.expected.At(x, y) =
                column >= 16 ? Checker(x, y)
                : IsInk(fixture.palette[IndexAt(fixture.frames[static_cast<size_t>(frame)], column,
                                                y)])
                    ? kInk
                    : kPaper;
        }
    return fixture;
}

Fixture GfxBlock(int height)
{
    Fixture fixture{"gfxblock",
                    {Pattern(256, height, 10 + static_cast<uint32_t>(height), AnyIndex)}};
    fixture.expected = Monochrome(fixture.frames[0], fixture.palette);
    return fixture;
}

// A 6x4-cell picture made of a few tiles, each in several cells: set pixels
// are those of any index but 0. Index 0 is black (ink by the ink rule) and
// the others light colours (paper by it), so that the two rules differ in
// every pixel.
Fixture TilePicture()
{
    Random random(20);
    const uint8_t indices[] = {0, 5, 7, 14};
    std::vector<Rows> tiles(6, Rows(8, std::vector<uint8_t>(8)));
    for (size_t tile = 1; tile < tiles.size(); ++tile) // tile 0 is empty
        for (auto &row : tiles[tile])
            for (auto &index : row)
                index = random() % 2 ? indices[random() % 4] : uint8_t{0};
    Rows rows(32, std::vector<uint8_t>(48));
    Fixture fixture{"tilepicture", {}};
    fixture.expected = Image(48, 32);
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 6; ++cx) {
            const Rows &tile = tiles[random() % tiles.size()];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint8_t index = IndexAt(tile, x, y);
                    rows[static_cast<size_t>(8 * cy + y)][static_cast<size_t>(8 * cx + x)] = index;
                    fixture.expected.At(8 * cx + x, 8 * cy + y) = index != 0 ? kInk : kPaper;
                }
        }
    fixture.frames.push_back(rows);
    return fixture;
}

// Every pixel row: 16 opaque groups (some all black), 8 groups partly in the
// mask colour, then 8 all in it. Each row's records take 36 bytes, so the
// stream's length is even, as word compression needs.
Fixture FullScreenMask()
{
    Random random(21);
    Fixture fixture{"fullscreenmask", {}};
    Rows rows(64, std::vector<uint8_t>(256));
    for (int y = 0; y < 64; ++y) {
        auto &row = rows[static_cast<size_t>(y)];
        for (int group = 0; group < 32; ++group) {
            const uint32_t maskBits = group < 16 ? 0 : group < 24 ? 1 + random() % 254 : 0xFF;
            const bool black = group < 16 && (group + y) % 7 == 0;
            for (int bit = 0; bit < 8; ++bit) {
                uint8_t index = static_cast<uint8_t>(random() % 16);
                if (index == 11) // the mask colour
                    index = 3;
                if (black)
                    index = (bit & 1) ? 0 : 8;
                if (maskBits & (0x80u >> bit))
                    index = (bit & 1) ? kMagenta : uint8_t{11};
                row[static_cast<size_t>(8 * group + bit)] = index;
            }
        }
    }
    fixture.expected = Image(256, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            const Rgb colour = fixture.palette[IndexAt(rows, x, y)];
            fixture.expected.At(x, y) = IsMaskColour(colour)     ? Checker(x, y)
                                        : colour != Rgb{0, 0, 0} ? kPaper
                                                                 : kInk;
        }
    fixture.frames.push_back(rows);
    return fixture;
}

// Pixels in the colour numbers the indices' low four bits give.
Image InSpectrumColours(const Rows &rows)
{
    Image image(Width(rows), Height(rows));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.At(x, y) = SpectrumColour(IndexAt(rows, x, y) & 15);
    return image;
}

// 5x2 tiles of one brightness each, of one or two colours.
Fixture ColourTiles()
{
    Random random(22);
    Rows rows(16, std::vector<uint8_t>(40));
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 5; ++cx) {
            const uint32_t bright = random() % 2 ? 8 : 0;
            const auto first = static_cast<uint8_t>(random() % 8 | bright);
            const auto second = static_cast<uint8_t>(random() % 8 | bright);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    rows[static_cast<size_t>(8 * cy + y)][static_cast<size_t>(8 * cx + x)] =
                        random() % 3 ? first : second;
        }
    Fixture fixture{"colourtile", {rows}};
    fixture.expected = InSpectrumColours(rows);
    return fixture;
}

// A whole screen in the Spectrum's colours. Every cell has one or two
// colours of one brightness (black at either brightness), except, when
// `clash`, a quarter of them that cannot be shown as drawn: a third colour,
// or a plain ink (the top-left pixel) on a bright paper. Those must flash.
Fixture TitleScreen(bool clash)
{
    Random random(clash ? 24 : 23);
    Rows rows(192, std::vector<uint8_t>(256));
    Fixture fixture{"titlescreen", {}};
    fixture.titleScreen = true;
    for (int cy = 0; cy < 24; ++cy)
        for (int cx = 0; cx < 32; ++cx) {
            const uint32_t kind = clash ? random() % 8 : 7;
            const uint32_t bright = random() % 2 ? 8 : 0;
            const uint32_t black = random() % 2 ? 8 : 0;
            const auto colour = [&](uint32_t number) {
                return static_cast<uint8_t>(number == 0 ? black : number | bright);
            };
            std::vector<uint8_t> colours;
            if (kind == 0) { // three different colours
                const uint32_t first = 1 + random() % 7;
                const uint32_t second = 1 + (first + random() % 6) % 7;
                uint32_t third = 1;
                while (third == first || third == second)
                    ++third;
                colours = {colour(first), colour(second), colour(third)};
            } else if (kind == 1) { // plain ink, bright paper
                colours = {static_cast<uint8_t>(1 + random() % 7),
                           static_cast<uint8_t>(9 + random() % 7)};
            } else {
                colours = {colour(random() % 8), colour(random() % 8)};
            }
            if (kind <= 1)
                fixture.flashCells.insert(cy * 32 + cx);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // The first pixels show every colour, the ink first.
                    const size_t pick = y == 0 && x < static_cast<int>(colours.size())
                                            ? static_cast<size_t>(x)
                                            : random() % colours.size();
                    rows[static_cast<size_t>(8 * cy + y)][static_cast<size_t>(8 * cx + x)] =
                        colours[pick];
                }
        }
    fixture.frames.push_back(rows);
    fixture.expected = InSpectrumColours(rows);
    return fixture;
}

Fixture Greyscale()
{
    Fixture fixture{"greyscale", {Pattern(20, 14, 25, AnyIndex)}, RandomPalette(26)};
    const Rows &rows = fixture.frames[0];
    fixture.expected = Image(20, 14);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) {
            const Rgb colour = fixture.palette[IndexAt(rows, x, y)];
            const auto level =
                static_cast<uint8_t>((3 * colour.b + 4 * colour.g + 3 * colour.r) / 10);
            fixture.expected.At(x, y) = {level, level, level};
        }
    return fixture;
}

// Each upper pixel the ink and each lower one the paper of one attribute,
// bright when either is.
Fixture ColourBlock()
{
    Fixture fixture{"colourblock", {Pattern(18, 12, 27, AnyIndex)}};
    const Rows &rows = fixture.frames[0];
    fixture.expected = Image(18, 12);
    for (int y = 0; y < 12; y += 2)
        for (int x = 0; x < 18; ++x) {
            const int upper = IndexAt(rows, x, y) & 15;
            const int lower = IndexAt(rows, x, y + 1) & 15;
            const int bright = (upper | lower) & 8;
            fixture.expected.At(x, y) = SpectrumColour((upper & 7) | bright);
            fixture.expected.At(x, y + 1) = SpectrumColour((lower & 7) | bright);
        }
    return fixture;
}

struct Kind {
    const char *name;
    Fixture (*make)();
};

const Kind kKinds[] = {
    {"sprite", UnmaskedSprite},
    {"maskedsprite", MaskedSprite},
    {"lineanim", LineAnim},
    {"gfx64", [] { return GfxBlock(64); }},
    {"gfx192", [] { return GfxBlock(192); }},
    {"tilepicture", TilePicture},
    {"fullscreenmask", FullScreenMask},
    {"colourtiles", ColourTiles},
    {"title", [] { return TitleScreen(false); }},
    {"titleclash", [] { return TitleScreen(true); }},
    {"greyscale", Greyscale},
    {"colourblock", ColourBlock},
};

const char *const kCompressions[] = {"compressnone", "compressbyte", "compressword", "compresszx0",
                                     "compressbest"};

struct Case {
    const Kind *kind;
    const char *compression;
    int zoom;
};

// Every kind under every compression at the default zoom, and uncompressed
// at zooms 1 and 2.
std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Kind &kind : kKinds) {
        for (const char *compression : kCompressions)
            cases.push_back({&kind, compression, 3});
        cases.push_back({&kind, kCompressions[0], 1});
        cases.push_back({&kind, kCompressions[0], 2});
    }
    return cases;
}

std::string CaseName(const Case &c)
{
    return std::string(c.kind->name) + "_" + (c.compression + std::strlen("compress")) + "_zoom" +
           std::to_string(c.zoom);
}

void PrintTo(const Case &c, std::ostream *out)
{
    *out << CaseName(c);
}

Bytes ReadFileBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The block's bytes before compression, from behind its 3-byte header.
bool Unpack(const Bytes &file, Bytes *data)
{
    if (file.size() < 3)
        return false;
    const int type = file[0];
    const size_t length = file[1] | static_cast<size_t>(file[2]) << 8;
    if (file.size() != 3 + length)
        return false;
    const Bytes payload(file.begin() + 3, file.end());
    if (type == 0) {
        *data = payload;
        return true;
    }
    if (type == 3)
        return zx0unpack::DecodeZx0(payload, data);
    return (type == 1 || type == 2) && DecodeRunLength(payload, type, data);
}

// Title screen cell colours as the converter chose them, from the block.
Rgb ScreenPixel(const Bytes &screen, int x, int y)
{
    const size_t at =
        static_cast<size_t>((y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + x / 8);
    const bool set = (screen[at] >> (7 - x % 8)) & 1;
    const uint8_t attribute = screen[static_cast<size_t>(spectrum::kBitmapBytes + (y / 8) * 32 + x / 8)];
    const int bright = (attribute & 0x40) ? 8 : 0;
    return SpectrumColour((set ? attribute & 7 : (attribute >> 3) & 7) | bright);
}

bool ReadPng(const fs::path &path, Image *image, std::string *problem)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *problem = png.message;
        return false;
    }
    if (png.format != PNG_FORMAT_RGB) {
        *problem = "not an 8-bit RGB file (format " + std::to_string(png.format) + ")";
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(static_cast<size_t>(png.width) * png.height * 3);
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        *problem = png.message;
        png_image_free(&png);
        return false;
    }
    *image = Image(static_cast<int>(png.width), static_cast<int>(png.height));
    for (size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return true;
}

// A fresh scratch folder for one case.
fs::path CaseFolder(const std::string &name)
{
    const fs::path dir = fs::path(PIXVIEW_SCRATCH) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Writes the pictures as BMP files in the palette's colours: picture.bmp,
// or, when `numbered`, the frames of an animation, frames001.bmp on.
void WritePictures(const fs::path &dir, const std::vector<Rows> &pictures, const Palette &palette,
                   bool numbered)
{
    for (size_t frame = 0; frame < pictures.size(); ++frame) {
        BmpBuilder bmp = ImageFromRows(pictures[frame]);
        for (size_t i = 0; i < palette.size(); ++i) {
            const Rgb &colour = palette[i];
            SetColour(bmp, static_cast<int>(i), colour.b, colour.g, colour.r);
        }
        WriteFileBytes(dir / (numbered ? "frames00" + std::to_string(frame + 1) + ".bmp"
                                       : std::string("picture.bmp")),
                       bmp.Bytes());
    }
}

// Converts `script` in `dir` with the real pixcrunch into out.bin and
// out.inc, draws them with the real pixview at `zoom` into dir/view, and
// reads the picture of block `tag`.
void ConvertAndDraw(const fs::path &dir, const std::string &script, int zoom,
                    const std::string &tag, Image *drawn)
{
    std::ofstream(dir / "script.txt") << script;
    const testrun::ProgramRun conversion =
        testrun::RunProgram(PIXCRUNCH_PROGRAM, {"script.txt", "out.bin", "out.inc"}, dir);
    ASSERT_EQ(conversion.exitCode, 0) << conversion.output << conversion.errors;

    // Zoom 3 is the default; the others are given in both forms.
    std::vector<std::string> arguments = {"out.bin", "out.inc", "view"};
    if (zoom == 1)
        arguments.insert(arguments.begin(), {"--zoom", "1"});
    else if (zoom != 3)
        arguments.insert(arguments.begin(), "--zoom=" + std::to_string(zoom));
    const testrun::ProgramRun view = testrun::RunProgram(PIXVIEW_PROGRAM, arguments, dir);
    ASSERT_EQ(view.exitCode, 0) << view.errors;
    EXPECT_TRUE(view.errors.empty()) << view.errors;

    std::string problem;
    ASSERT_TRUE(ReadPng(dir / "view" / (tag + ".png"), drawn, &problem)) << problem;
}

// Every PNG pixel of every zoomed square is the Spectrum pixel expected,
// but for the outline of the flashing cells.
void ExpectPixels(const Image &drawn, const Image &expected, int zoom,
                  const std::set<int> &flashCells = {})
{
    ASSERT_EQ(drawn.width, expected.width * zoom);
    ASSERT_EQ(drawn.height, expected.height * zoom);

    const int zoomed = 8 * zoom; // a cell's side in PNG pixels
    int wrong = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            Rgb want = expected.At(x / zoom, y / zoom);
            if (flashCells.count(y / zoomed * 32 + x / zoomed)) {
                const int cx = x % zoomed;
                const int cy = y % zoomed;
                if (cx == 0 || cy == 0 || cx == zoomed - 1 || cy == zoomed - 1)
                    want = kOutline;
            }
            if (drawn.At(x, y) != want && ++wrong <= 10)
                ADD_FAILURE() << "PNG pixel " << x << "," << y << " (Spectrum pixel " << x / zoom
                              << "," << y / zoom << ") is " << drawn.At(x, y) << ", not " << want;
        }
    EXPECT_EQ(wrong, 0) << "pixels drawn wrong";
}

class DrawnBack : public testing::TestWithParam<Case> {};

TEST_P(DrawnBack, EveryPixelIsWhatThePictureShows)
{
    const Case &c = GetParam();
    Fixture fixture = c.kind->make();
    const fs::path dir = CaseFolder(CaseName(c));

    const bool animation = fixture.frames.size() > 1;
    WritePictures(dir, fixture.frames, fixture.palette, animation);
    const std::string tag = std::string(c.kind->name) + "_" + c.compression;
    std::ostringstream script;
    script << "org 32768\n"
           << tag << " " << c.compression << " " << fixture.dataType << " \""
           << (animation ? "frames" : "picture.bmp") << "\"\n";
    Image drawn;
    ASSERT_NO_FATAL_FAILURE(ConvertAndDraw(dir, script.str(), c.zoom, tag, &drawn));

    Image expected = fixture.expected;
    std::set<int> flashCells;
    if (fixture.titleScreen) {
        Bytes screen;
        ASSERT_TRUE(Unpack(ReadFileBytes(dir / "out.bin"), &screen));
        ASSERT_EQ(screen.size(), static_cast<size_t>(spectrum::kTitleScreenBytes));
        for (int cell = 0; cell < 768; ++cell)
            if (screen[spectrum::kBitmapBytes + static_cast<size_t>(cell)] & spectrum::kFlashBit)
                flashCells.insert(cell);
        // The cells that cannot be shown as drawn, and only those.
        EXPECT_EQ(flashCells, fixture.flashCells);
        // Such cells show what the converter made of them.
        for (int cell : flashCells)
            for (int y = 8 * (cell / 32); y < 8 * (cell / 32) + 8; ++y)
                for (int x = 8 * (cell % 32); x < 8 * (cell % 32) + 8; ++x)
                    expected.At(x, y) = ScreenPixel(screen, x, y);
    }
    ExpectPixels(drawn, expected, c.zoom, flashCells);
}

std::string TestName(const testing::TestParamInfo<Case> &tested)
{
    return CaseName(tested.param);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, DrawnBack, testing::ValuesIn(AllCases()), TestName);

// ---- Laid-out sprites and animations ----

// Where a laid-out block's frames come from.
enum class Source {
    Picture,  // the whole picture is the one frame
    Sheet,    // a picture of frames of kFrameWidth x kFrameHeight
    Numbered, // an animation's numbered files, a frame each
};

constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 5;

// A layout of one data type: the frames' source, the copies of each frame,
// and the words of the other layout statements.
struct LayoutCase {
    const char *name;
    const char *dataType;
    Source source;
    int shifts;
    std::vector<const char *> options;
};

// clang-format off
const LayoutCase kLayouts[] = {
    // Every option alone.
    {"frames", "maskedsprite", Source::Sheet, 1, {}},
    {"shifts2", "maskedsprite", Source::Picture, 2, {}},
    {"columns", "maskedsprite", Source::Picture, 1, {"columns"}},
    {"upsidedown", "maskedsprite", Source::Picture, 1, {"upsidedown"}},
    {"zigzag", "maskedsprite", Source::Picture, 1, {"zigzag"}},
    {"interleavelines", "maskedsprite", Source::Picture, 1, {"interleave lines"}},
    {"interleaveplanes", "maskedsprite", Source::Picture, 1, {"interleave planes"}},
    {"graphicfirst", "maskedsprite", Source::Picture, 1, {"graphicfirst"}},
    {"invertmask", "maskedsprite", Source::Picture, 1, {"invertmask"}},
    // Shifts in column order.
    {"shifts2columns", "maskedsprite", Source::Picture, 2, {"columns"}},
    {"shifts4columns", "maskedsprite", Source::Picture, 4, {"columns"}},
    {"shifts8columns", "maskedsprite", Source::Picture, 8, {"columns"}},
    // Zigzag upside down, in rows and in columns.
    {"zigzagupsidedown", "maskedsprite", Source::Picture, 1, {"zigzag", "upsidedown"}},
    {"zigzagupsidedowncolumns", "maskedsprite", Source::Picture, 1,
     {"zigzag", "upsidedown", "columns"}},
    // Each interleave with the graphic first and the mask inverted.
    {"bytesgraphicfirstinverted", "maskedsprite", Source::Picture, 1,
     {"interleave bytes", "graphicfirst", "invertmask"}},
    {"linesgraphicfirstinverted", "maskedsprite", Source::Picture, 1,
     {"interleave lines", "graphicfirst", "invertmask"}},
    {"planesgraphicfirstinverted", "maskedsprite", Source::Picture, 1,
     {"interleave planes", "graphicfirst", "invertmask"}},
    // Sheets with shifts.
    {"sheetshifts4", "maskedsprite", Source::Sheet, 4, {}},
    {"sheetshifts2", "maskedsprite", Source::Sheet, 2,
     {"columns", "zigzag", "interleave lines", "invertmask"}},
    // Unmasked sprites (the mask options do not shape them) and line
    // animations.
    {"unmaskedshifts8", "unmaskedsprite", Source::Picture, 8, {"columns", "upsidedown", "zigzag"}},
    {"unmaskedsheetshifts2", "unmaskedsprite", Source::Sheet, 2, {}},
    {"unmaskedcolumns", "unmaskedsprite", Source::Picture, 1, {"columns", "invertmask"}},
    {"lineanimsheetshifts4", "lineanim", Source::Sheet, 4, {"zigzag"}},
    {"lineanimnumberedshifts2", "lineanim", Source::Numbered, 2, {"columns"}},
    {"lineanimnumbered", "lineanim", Source::Numbered, 1, {"upsidedown", "zigzag"}},
};
// clang-format on

bool Masked(const LayoutCase &layout)
{
    return std::strcmp(layout.dataType, "maskedsprite") == 0;
}

// The pictures the block is converted from: one picture (24 x 9), a sheet
// of 3 x 2 frames, or three numbered frames.
std::vector<Rows> SourcePictures(const LayoutCase &layout)
{
    const Pick pick = Masked(layout) ? MaskedIndex : AnyIndex;
    switch (layout.source) {
    case Source::Picture:
        return {Pattern(24, 9, 30, pick)};
    case Source::Sheet:
        return {Pattern(3 * kFrameWidth, 2 * kFrameHeight, 31, pick)};
    case Source::Numbered:
        break;
    }
    std::vector<Rows> frames;
    for (uint32_t frame = 0; frame < 3; ++frame)
        frames.push_back(Pattern(kFrameWidth, kFrameHeight, 32 + frame, pick));
    return frames;
}

// The frames in the block's order: a sheet's left to right, then top to
// bottom.
std::vector<Rows> FramesOf(const LayoutCase &layout, const std::vector<Rows> &pictures)
{
    if (layout.source != Source::Sheet)
        return pictures;
    const Rows &sheet = pictures[0];
    std::vector<Rows> frames;
    for (int top = 0; top < Height(sheet); top += kFrameHeight)
        for (int left = 0; left < Width(sheet); left += kFrameWidth) {
            Rows frame;
            for (int y = top; y < top + kFrameHeight; ++y)
                frame.emplace_back(sheet[static_cast<size_t>(y)].begin() + left,
                                   sheet[static_cast<size_t>(y)].begin() + left + kFrameWidth);
            frames.push_back(frame);
        }
    return frames;
}

int CopyWidth(const LayoutCase &layout, int frameWidth)
{
    return layout.shifts > 1 ? frameWidth + 8 : frameWidth;
}

// The bytes of the block: every copy of every frame, a byte (two when
// masked) for each 8 pixels of a copy's rows.
int BlockSize(const LayoutCase &layout, const std::vector<Rows> &frames)
{
    const int groups = CopyWidth(layout, Width(frames[0])) / 8;
    return static_cast<int>(frames.size()) * layout.shifts * groups * Height(frames[0]) *
           (Masked(layout) ? 2 : 1);
}

// What pixview must draw: the frames side by side, each frame's copies
// under it, 2 see-through pixels between two frames and between two
// copies. Copy c holds the frame c * 8 / shifts pixels from its left, and
// see-through pixels (masked) or paper beside it.
Image LaidOut(const LayoutCase &layout, const std::vector<Rows> &frames, const Palette &palette)
{
    const int width = Width(frames[0]), height = Height(frames[0]);
    const int copyWidth = CopyWidth(layout, width);
    const int stepX = copyWidth + 2, stepY = height + 2;
    Image image(static_cast<int>(frames.size()) * stepX - 2, layout.shifts * stepY - 2);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb &pixel = image.At(x, y);
            pixel = Checker(x, y);
            const int copy = y / stepY, down = y % stepY;
            const int along = x % stepX - copy * 8 / layout.shifts;
            if (x % stepX >= copyWidth || down >= height)
                continue; // between two frames or two copies
            if (along < 0 || along >= width) {
                if (!Masked(layout))
                    pixel = kPaper;
                continue;
            }
            const Rgb colour =
                palette[IndexAt(frames[static_cast<size_t>(x / stepX)], along, down)];
            if (!Masked(layout) || !IsMaskColour(colour))
                pixel = IsInk(colour) ? kInk : kPaper;
        }
    return image;
}

struct LayoutRun {
    const LayoutCase *layout;
    const char *compression;
};

// Every layout under every compression; word compression where the block
// has an even size, as it needs.
std::vector<LayoutRun> LayoutRuns()
{
    std::vector<LayoutRun> runs;
    for (const LayoutCase &layout : kLayouts) {
        const bool even = BlockSize(layout, FramesOf(layout, SourcePictures(layout))) % 2 == 0;
        for (const char *compression : kCompressions)
            if (even || std::strcmp(compression, "compressword") != 0)
                runs.push_back({&layout, compression});
    }
    return runs;
}

std::string LayoutRunName(const LayoutRun &run)
{
    return std::string(run.layout->name) + "_" + (run.compression + std::strlen("compress"));
}

void PrintTo(const LayoutRun &run, std::ostream *out)
{
    *out << LayoutRunName(run);
}

class LaidOutDrawnBack : public testing::TestWithParam<LayoutRun> {};

TEST_P(LaidOutDrawnBack, EveryFrameAndCopyIsWhatThePictureShows)
{
    const LayoutCase &layout = *GetParam().layout;
    const fs::path dir = CaseFolder("layout-" + LayoutRunName(GetParam()));
    const Palette palette = SpectrumPalette();
    const std::vector<Rows> pictures = SourcePictures(layout);
    WritePictures(dir, pictures, palette, layout.source == Source::Numbered);

    std::ostringstream script;
    script << "org 32768\n";
    if (layout.source == Source::Sheet)
        script << "layout frames " << kFrameWidth << " " << kFrameHeight << "\n";
    if (layout.shifts > 1)
        script << "layout shifts " << layout.shifts << "\n";
    for (const char *option : layout.options)
        script << "layout " << option << "\n";
    script << "laidout " << GetParam().compression << " " << layout.dataType << " \""
           << (layout.source == Source::Numbered ? "frames" : "picture.bmp") << "\"\n";
    Image drawn;
    ASSERT_NO_FATAL_FAILURE(ConvertAndDraw(dir, script.str(), 3, "laidout", &drawn));
    ExpectPixels(drawn, LaidOut(layout, FramesOf(layout, pictures), palette), 3);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LaidOutDrawnBack, testing::ValuesIn(LayoutRuns()),
                         [](const testing::TestParamInfo<LayoutRun> &tested) {
                             return LayoutRunName(tested.param);
                         });

} // namespace
