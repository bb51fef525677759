// PNG files and truecolour BMP files written by real image tools (Pillow,
// ImageMagick 6) and damaged forms of them (tests/fixtures/png/, made by
// make.sh there). Every file the loader must read has the size, the palette
// and every pixel's index and colour that independent readers recorded in
// its expectation file (.idx); every file it must refuse gets exactly its
// lines; and converting a PNG or truecolour file with the real program gives
// the same blocks as converting the same picture as an 8-bit BMP file.
#include "bitmap/bitmap.h"
#include "bitmap_checks.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace bitmapchecks;

namespace {

const std::string kFolder = PIXCRUNCH_PNG_FIXTURES_DIR;

std::string ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Test names are file names with underscores for the dashes and dots.
std::string TestName(std::string name)
{
    for (char &c : name)
        if (c == '-' || c == '.')
            c = '_';
    return name;
}

// ---------------------------------------------------------------- pixels

// What independent readers saw in a file: its size, its palette and the
// palette index of every pixel.
struct Expectation {
    int width = -1;
    int height = -1;
    uint8_t palette[256][3] = {}; // red, green, blue; entries not listed are black
    std::vector<int> indices;     // width per row, top row first

    int At(int x, int y) const
    {
        return indices[static_cast<size_t>(y) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)];
    }
};

// Reads NAME.idx: "#" lines, the width and the height, "colour II RRGGBB"
// lines, then the indices in hexadecimal, rows top first, "II*N" for N
// pixels of index II.
bool ReadExpectation(const std::string &name, Expectation &expected, std::string &error)
{
    std::istringstream lines(ReadFile(kFolder + "/" + name + ".idx"));
    std::string line;
    std::string words;
    while (std::getline(lines, line))
        if (line.empty() || line[0] != '#')
            words += line + "\n";
    std::istringstream in(words);
    if (!(in >> expected.width >> expected.height)) {
        error = name + ".idx: no size";
        return false;
    }
    for (std::string word; in >> word;) {
        if (word == "colour") {
            std::string entry;
            std::string colour;
            if (!(in >> entry >> colour) || colour.size() != 6) {
                error = name + ".idx: colour II RRGGBB expected";
                return false;
            }
            const unsigned long index = std::stoul(entry, nullptr, 16) & 0xFF;
            const unsigned long rgb = std::stoul(colour, nullptr, 16);
            for (int channel = 0; channel < 3; ++channel)
                expected.palette[index][channel] = static_cast<uint8_t>(rgb >> (16 - 8 * channel));
            continue;
        }
        const size_t star = word.find('*');
        const int index = std::stoi(word.substr(0, star), nullptr, 16);
        const int count = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
        expected.indices.insert(expected.indices.end(), static_cast<size_t>(count), index);
    }
    if (expected.width <= 0 || expected.height <= 0 ||
        expected.indices.size() !=
            static_cast<size_t>(expected.width) * static_cast<size_t>(expected.height)) {
        error = name + ".idx: the rows do not make the size";
        return false;
    }
    return true;
}

std::string Hex(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string Describe(int index, uint8_t red, uint8_t green, uint8_t blue)
{
    return "index " + Hex(index, 2) + " #" + Hex(red, 2) + Hex(green, 2) + Hex(blue, 2);
}

// Every palette entry, and every pixel's index (by pixel and by row) and
// colour, as expected; reports the first fault and how many there are.
void ExpectPixels(const cBitmap &bitmap, const Expectation &expected)
{
    int wrong = 0;
    std::string first;
    auto report = [&](const std::string &what) {
        if (wrong++ == 0)
            first = what;
    };
    for (int i = 0; i < 256; ++i) {
        const cColour got = bitmap.GetPaletteColour(static_cast<uint8_t>(i));
        const uint8_t *want = expected.palette[i];
        if (got.index != i || got.red != want[0] || got.green != want[1] || got.blue != want[2])
            report("palette entry: " + Describe(got.index, got.red, got.green, got.blue) +
                   ", expected " + Describe(i, want[0], want[1], want[2]));
    }
    const std::vector<cColour> colours = AllPixels(bitmap);
    for (int y = 0; y < expected.height; ++y) {
        const uint8_t *row = bitmap.GetRow(y);
        for (int x = 0; x < expected.width; ++x) {
            const int index = expected.At(x, y);
            const uint8_t *want = expected.palette[index];
            const cColour &got =
                colours[static_cast<size_t>(y) * static_cast<size_t>(expected.width) +
                        static_cast<size_t>(x)];
            if (bitmap.GetPixelIndex(x, y) == index && row[x] == index && got.index == index &&
                got.red == want[0] && got.green == want[1] && got.blue == want[2])
                continue;
            report("pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                   Describe(bitmap.GetPixelIndex(x, y), got.red, got.green, got.blue) +
                   " (row index " + Hex(row[x], 2) + "), expected " +
                   Describe(index, want[0], want[1], want[2]));
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong " << first;
}

struct Fixture {
    const char *file;        // in the fixture folder
    const char *expectation; // EXPECTATION.idx there
};

// What each file is and how it was made is listed in the folder's README.
const Fixture kFixtures[] = {
    // Indexed PNG at 1, 2, 4 and 8 bits, interlaced or not.
    {"pil-p1-two.png", "two"},
    {"im-p1-interlaced-two.png", "im-p1-interlaced-two"},
    {"pil-p2-four.png", "four"},
    {"im-p2-interlaced-four.png", "im-p2-interlaced-four"},
    {"pil-p4-sixteen.png", "sixteen"},
    {"im-p4-interlaced-sixteen.png", "im-p4-interlaced-sixteen"},
    {"im-p8-sixteen.png", "im-p8-sixteen"},
    {"im-p8-interlaced-sixteen.png", "im-p8-sixteen"},
    {"pil-p8-many.png", "many"},
    {"pil-p4-d7-spectrum.png", "spectrum-d7"},
    {"pil-p4-d7-screen.png", "screen-d7"},
    {"pil-p4-d7-frame1.png", "frame1-d7"},
    // Transparent palette entries, and indices past the palette's end.
    {"pil-p4-trns-d7-spectrum.png", "spectrum-d7"},
    {"im-p8-trns-d7-spectrum.png", "im-p8-trns-d7-spectrum"},
    {"pil-p4-shortpalette-sixteen.png", "shortpalette-sixteen"},
    // Truecolour PNG in the Spectrum's colours, at every dim level.
    {"pil-rgb-c0-spectrum.png", "spectrum-c0"},
    {"im-rgb-d7-spectrum.png", "spectrum-d7"},
    {"im-rgb-interlaced-cd-spectrum.png", "spectrum-cd"},
    {"pil-rgbkey-d8-spectrum.png", "spectrum-d8"},
    {"pil-rgba-c0-spectrum.png", "spectrum-c0"},
    {"im-rgba-d7-spectrum.png", "spectrum-d7"},
    {"im-rgb16-d7-spectrum.png", "spectrum-d7"},
    {"im-rgba16-c0-spectrum.png", "spectrum-c0"},
    {"im-rgba16-interlaced-d8-spectrum.png", "spectrum-d8"},
    {"im-rgb-interlaced-bright.png", "bright"},
    {"im-rgba-d7-screen.png", "screen-d7"},
    {"pil-rgb-d7-frame2.png", "frame2-d7"},
    {"im-rgba-d7-frame3.png", "frame3-d7"},
    // Truecolour BMP.
    {"pil-bmp24-d7-spectrum.bmp", "spectrum-d7"},
    {"pil-bmp32-c0-spectrum.bmp", "spectrum-c0"},
    {"pil-bmp32-zeroalpha-cd-spectrum.bmp", "spectrum-cd"},
    {"im-bmp24-cd-spectrum.bmp", "spectrum-cd"},
    {"im-bmp24-v5-d8-spectrum.bmp", "spectrum-d8"},
    {"im-bmp32-d7-spectrum.bmp", "spectrum-d7"},
    // The 8-bit BMP files that the whole runs convert beside them.
    {"spectrum-c0.bmp", "spectrum-c0"},
    {"spectrum-d7.bmp", "spectrum-d7"},
    {"sixteen.bmp", "sixteen"},
    {"many.bmp", "many"},
    {"screen-d7.bmp", "screen-d7"},
    {"frame1-d7.bmp", "frame1-d7"},
    {"frame2-d7.bmp", "frame2-d7"},
    {"frame3-d7.bmp", "frame3-d7"},
};

void PrintTo(const Fixture &fixture, std::ostream *out)
{
    *out << fixture.file;
}

class ToolFile : public testing::TestWithParam<Fixture> {};

TEST_P(ToolFile, LoadsEveryPixelAsTheToolsSawIt)
{
    const Fixture fixture = GetParam();
    Expectation expected;
    std::string error;
    ASSERT_TRUE(ReadExpectation(fixture.expectation, expected, error)) << error;
    cBitmap bitmap;
    ASSERT_NO_FATAL_FAILURE(
        ExpectLoaded(bitmap, kFolder + "/" + fixture.file, expected.width, expected.height));
    ExpectPixels(bitmap, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ToolFile, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture> &param) {
                             return TestName(param.param.file);
                         });

fs::path ScratchFolder(const std::string &name)
{
    const fs::path dir = fs::path(testing::TempDir()) / "pixcrunch-png-tools" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The format is told by the file's first bytes: a PNG file named .bmp and a
// BMP file named .png load as what they are.
TEST(ToolFileNamedOtherwise, LoadsByItsContent)
{
    Expectation expected;
    std::string error;
    ASSERT_TRUE(ReadExpectation("spectrum-d7", expected, error)) << error;
    const fs::path dir = ScratchFolder("named-otherwise");
    const std::pair<const char *, const char *> files[] = {
        {"pil-p4-d7-spectrum.png", "png.bmp"},
        {"spectrum-d7.bmp", "bmp.png"},
        {"im-rgba-d7-spectrum.png", "rgba.bmp"},
        {"pil-bmp24-d7-spectrum.bmp", "bmp24.png"},
    };
    for (const auto &[fixture, name] : files) {
        SCOPED_TRACE(fixture);
        fs::copy_file(kFolder + "/" + fixture, dir / name);
        cBitmap bitmap;
        ASSERT_NO_FATAL_FAILURE(
            ExpectLoaded(bitmap, (dir / name).string(), expected.width, expected.height));
        ExpectPixels(bitmap, expected);
    }
}

// ---------------------------------------------------------------- refusals

struct Refusal {
    const char *file;
    int width; // the size line comes before the message when width is not 0
    int height;
    const char *message; // NAME stands for the file name
};

const char *const kGreyscale = " PNG file 'NAME' is greyscale: the picture must use a palette\n";
const char *const kCut = " PNG file 'NAME' is cut short\n";
const char *const kDamaged = " PNG file 'NAME' is damaged\n";

const Refusal kRefusals[] = {
    // ImageMagick writes a black and white picture as greyscale (colour
    // type 0); Pillow's LA mode is greyscale with alpha (colour type 4).
    {"im-grey-bw.png", 0, 0, kGreyscale},
    {"pil-la-grey.png", 0, 0, kGreyscale},
    // The first pixel that is not a Spectrum colour, in reading order (rows
    // top first): not the first in the file when the file is interlaced or
    // a bottom-up BMP.
    {"pil-rgb-offpalette-c0-spectrum.png", 32, 16,
     " Pixel 5,3 of 'NAME' is #C01000, not a Spectrum colour: the picture must use the "
     "Spectrum's colours or a palette\n"},
    {"im-rgb-interlaced-offpalette-cd-spectrum.png", 32, 16,
     " Pixel 5,3 of 'NAME' is #CD1000, not a Spectrum colour: the picture must use the "
     "Spectrum's colours or a palette\n"},
    {"im-rgb16-offpalette-c0-spectrum.png", 32, 16,
     " Pixel 5,3 of 'NAME' is #C0C100000000, not a Spectrum colour: the picture must use the "
     "Spectrum's colours or a palette\n"},
    {"pil-bmp24-offpalette-d7-spectrum.bmp", 32, 16,
     " Pixel 6,4 of 'NAME' is #808080, not a Spectrum colour: the picture must use the "
     "Spectrum's colours or a palette\n"},
    // A second dim level: the first dim pixel in reading order set the
    // picture's.
    {"pil-rgb-twolevels-c0-spectrum.png", 32, 16,
     " Pixel 20,5 of 'NAME' is #00D700, not a Spectrum colour at the picture's dim level C0h: "
     "the picture must use the Spectrum's colours or a palette\n"},
    {"im-rgb-interlaced-twolevels-c0-spectrum.png", 32, 16,
     " Pixel 8,0 of 'NAME' is #00D700, not a Spectrum colour at the picture's dim level C0h: "
     "the picture must use the Spectrum's colours or a palette\n"},
    // Damaged files: a damaged chunk structure or header is refused before
    // the size line, damaged image data after it.
    {"cut-ihdr-spectrum.png", 0, 0, kCut},
    {"cut-idat-spectrum.png", 0, 0, kCut},
    {"cut-noiend-spectrum.png", 0, 0, kCut},
    {"badcrc-idat-spectrum.png", 0, 0, " PNG file 'NAME' has a bad checksum\n"},
    {"damaged-bitdepth-spectrum.png", 0, 0, kDamaged},
    {"damaged-zlib.png", 8, 8, kDamaged},
    {"damaged-shortdata-spectrum.png", 32, 16, kDamaged},
    {"edit-signature-spectrum.png", 0, 0, " Invalid bitmap header\n"},
    // A size that the image data could not hold even at deflate's best
    // ratio: refused after the size line, before anything is allocated.
    {"huge-ihdr.png", 2147483647, 2147483647,
     " PNG file 'NAME' is too small to hold a 2147483647x2147483647 picture\n"},
    {"big-ihdr-rgb.png", 5000, 4000, " PNG file 'NAME' is too small to hold a 5000x4000 picture\n"},
};

void PrintTo(const Refusal &refusal, std::ostream *out)
{
    *out << refusal.file;
}

class RefusedToolFile : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedToolFile, GetsItsLines)
{
    const Refusal refusal = GetParam();
    const std::string path = kFolder + "/" + refusal.file;
    std::string lines = refusal.width ? SizeLine(refusal.width, refusal.height) : "";
    std::string message = refusal.message;
    const size_t name = message.find("NAME");
    if (name != std::string::npos)
        message.replace(name, 4, path);
    cBitmap bitmap;
    ExpectRefused(bitmap, path, lines + message);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RefusedToolFile, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal> &param) {
                             return TestName(param.param.file);
                         });

// ---------------------------------------------------------------- whole runs

struct Output {
    int status = -1;
    std::string console;
    std::string errors;
    std::string binary;
    std::string include;
};

// Copies fixtures into a scratch folder under the names given and runs the
// program there on `script`.
Output RunProgram(const std::string &name,
                  const std::vector<std::pair<std::string, std::string>> &files,
                  const std::string &script)
{
    const fs::path dir = ScratchFolder(name);
    for (const auto &[fixture, copy] : files)
        fs::copy_file(kFolder + "/" + fixture, dir / copy);
    std::ofstream(dir / "script.txt") << script;
    const testrun::ProgramRun program =
        testrun::RunProgram(PIXCRUNCH_PROGRAM, {"script.txt", "out.bin", "out.inc"}, dir);
    Output run;
    run.status = program.exitCode;
    run.console = program.output;
    run.errors = program.errors;
    run.binary = ReadFile(dir / "out.bin");
    run.include = ReadFile(dir / "out.inc");
    return run;
}

std::string WithoutInputFileLines(const std::string &include)
{
    std::istringstream lines(include);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("; Input file: ", 0) != 0)
            kept += line + "\n";
    return kept;
}

// Both runs succeed with the same binary file and include file (but for the
// input file's name); the first differing byte is reported, not every one.
void ExpectSameOutput(const Output &run, const Output &reference)
{
    ASSERT_EQ(reference.status, 0) << reference.console << reference.errors;
    ASSERT_EQ(run.status, 0) << run.console << run.errors;
    EXPECT_EQ(run.binary.size(), reference.binary.size());
    size_t at = 0;
    while (at < run.binary.size() && at < reference.binary.size() &&
           run.binary[at] == reference.binary[at])
        ++at;
    EXPECT_EQ(at, reference.binary.size()) << "the binary files differ from byte " << at;
    EXPECT_EQ(WithoutInputFileLines(run.include), WithoutInputFileLines(reference.include));
}

struct Conversion {
    const char *dataType;
    const char *file; // a PNG or truecolour fixture
    const char *bmp;  // the same picture as an 8-bit BMP file
};

// Monochrome types read colours (ink, mask colour, luminance), so any palette
// order gives their blocks; colour types read indices, so their files hold
// the picture's own indices.
const Conversion kConversions[] = {
    {"unmaskedsprite", "pil-p4-d7-spectrum.png", "spectrum-d7.bmp"},
    {"unmaskedsprite", "pil-rgb-c0-spectrum.png", "spectrum-c0.bmp"},
    {"unmaskedsprite", "pil-bmp24-d7-spectrum.bmp", "spectrum-d7.bmp"},
    {"maskedsprite", "pil-p4-trns-d7-spectrum.png", "spectrum-d7.bmp"},
    {"maskedsprite", "im-p8-trns-d7-spectrum.png", "spectrum-d7.bmp"},
    {"maskedsprite", "pil-rgba-c0-spectrum.png", "spectrum-c0.bmp"},
    {"maskedsprite", "im-rgba16-c0-spectrum.png", "spectrum-c0.bmp"},
    {"maskedsprite", "pil-bmp32-c0-spectrum.bmp", "spectrum-c0.bmp"},
    {"maskedsprite", "im-bmp32-d7-spectrum.bmp", "spectrum-d7.bmp"},
    {"greyscale", "pil-p8-many.png", "many.bmp"},
    {"greyscale", "im-p8-interlaced-sixteen.png", "sixteen.bmp"},
    {"greyscale", "im-rgb-d7-spectrum.png", "spectrum-d7.bmp"},
    {"colourblock", "pil-p4-sixteen.png", "sixteen.bmp"},
    {"colourblock", "pil-p4-d7-spectrum.png", "spectrum-d7.bmp"},
    {"colourblock", "im-rgb16-d7-spectrum.png", "spectrum-d7.bmp"},
    {"tilepicture", "pil-p4-d7-spectrum.png", "spectrum-d7.bmp"},
    {"tilepicture", "pil-p4-d7-screen.png", "screen-d7.bmp"},
    {"tilepicture", "im-rgba-d7-screen.png", "screen-d7.bmp"},
    {"colourtile", "im-rgba-d7-spectrum.png", "spectrum-d7.bmp"},
    {"colourtile", "pil-p4-d7-screen.png", "screen-d7.bmp"},
    {"colourtile", "im-rgba-d7-screen.png", "screen-d7.bmp"},
    {"gfxblock", "pil-p4-d7-screen.png", "screen-d7.bmp"},
    {"gfxblock", "im-rgba-d7-screen.png", "screen-d7.bmp"},
    {"fullscreenmask", "pil-p4-d7-screen.png", "screen-d7.bmp"},
    {"fullscreenmask", "im-rgba-d7-screen.png", "screen-d7.bmp"},
    {"titlescreen", "pil-p4-d7-screen.png", "screen-d7.bmp"},
    {"titlescreen", "im-rgba-d7-screen.png", "screen-d7.bmp"},
};

void PrintTo(const Conversion &conversion, std::ostream *out)
{
    *out << conversion.dataType << " " << conversion.file;
}

std::string ConversionName(const Conversion &conversion)
{
    return std::string(conversion.dataType) + "_" + TestName(conversion.file);
}

class WholeRun : public testing::TestWithParam<Conversion> {};

// The same script, one block with a header, converts the file as
// "picture.png" (or ".bmp") and the BMP file as "picture.bmp"; the console
// text is the same but for that name.
TEST_P(WholeRun, GivesTheBlockOfThe8BitBmp)
{
    const Conversion conversion = GetParam();
    const std::string file = conversion.file;
    const std::string name = "picture" + file.substr(file.rfind('.'));
    auto script = [&](const std::string &input) {
        return "org 32768\nimage compressnone " + std::string(conversion.dataType) + " \"" + input +
               "\"\n";
    };
    const std::string folder = ConversionName(conversion);
    const Output run = RunProgram(folder + "/file", {{file, name}}, script(name));
    const Output reference =
        RunProgram(folder + "/bmp", {{conversion.bmp, "picture.bmp"}}, script("picture.bmp"));
    ExpectSameOutput(run, reference);
    std::string console = run.console;
    for (size_t at = 0; (at = console.find(name, at)) != std::string::npos; at += name.size())
        console.replace(at, name.size(), "picture.bmp");
    EXPECT_EQ(console, reference.console);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WholeRun, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<Conversion> &param) {
                             return ConversionName(param.param);
                         });

// Animation frames walk001, walk002, ... as PNG files, and mixed with BMP
// files, give the block of the same frames as BMP files. Where both exist,
// walk001.bmp is the frame and walk001.png (another picture of the same
// size) is not read.
TEST(WholeRunAnimation, PngAndMixedFramesGiveTheBlockOfBmpFrames)
{
    using Files = std::vector<std::pair<std::string, std::string>>;
    const std::string script = "org 32768\nwalk compressnone lineanim \"walk\"\n";
    const Output reference = RunProgram("lineanim/bmp",
                                        {{"frame1-d7.bmp", "walk001.bmp"},
                                         {"frame2-d7.bmp", "walk002.bmp"},
                                         {"frame3-d7.bmp", "walk003.bmp"}},
                                        script);
    const std::pair<const char *, Files> series[] = {
        {"png",
         {{"pil-p4-d7-frame1.png", "walk001.png"},
          {"pil-rgb-d7-frame2.png", "walk002.png"},
          {"im-rgba-d7-frame3.png", "walk003.png"}}},
        {"bmp-png-bmp",
         {{"frame1-d7.bmp", "walk001.bmp"},
          {"im-rgba-d7-frame3.png", "walk001.png"},
          {"pil-rgb-d7-frame2.png", "walk002.png"},
          {"frame3-d7.bmp", "walk003.bmp"}}},
        {"png-bmp-png",
         {{"pil-p4-d7-frame1.png", "walk001.png"},
          {"frame2-d7.bmp", "walk002.bmp"},
          {"im-rgba-d7-frame3.png", "walk003.png"}}},
    };
    for (const auto &[name, files] : series) {
        SCOPED_TRACE(name);
        ExpectSameOutput(RunProgram(std::string("lineanim/") + name, files, script), reference);
    }
}

} // namespace
