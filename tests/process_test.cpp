// Tests of the rules the converters share: the file-name argument, image
// loading, the include lines, the ink rule, pixel bytes, colour numbers,
// attribute bytes and the display-file order; and of the full-screen mask
// stream at sizes a whole run cannot reach cheaply.
#include "common/spectrum.h"
#include "common/spritelayout.h"
#include "driver/interpreter.h"
#include "process/fullscreenmask.h"
#include "process/pixelrules.h"
#include "writer/binwriter.h"

#include "bmp_builder.h"
#include "string_tokeniser.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace testbmp;

namespace {

TEST(InkRule, IsDecidedByLuminanceBelowOneHalf)
{
    struct Case {
        uint8_t blue, green, red;
        bool ink;
    };
    const Case cases[] = {
        {0, 0, 0, true},        // black
        {127, 127, 127, true},  // the lightest grey that is ink
        {128, 128, 128, false}, // the darkest grey that is not
        {255, 0, 0, true},      // blue, 0.3
        {0, 0, 255, true},      // red, 0.3
        {0, 255, 0, true},      // green, 0.4
        {0, 129, 253, false},   // exactly 0.5 in single precision
        {255, 0, 255, false},   // magenta, 0.6
        {0, 255, 255, false},   // yellow, 0.7
        {255, 255, 0, false},   // cyan, 0.7
        {255, 255, 255, false}, // white
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsInk(cColour{0, c.blue, c.green, c.red}), c.ink)
            << int(c.blue) << "," << int(c.green) << "," << int(c.red);
}

TEST(PixelBytes, FirstPixelPushedEndsInBitSeven)
{
    const bool bits[8] = {true, false, false, false, true, true, false, true};
    unsigned char byte = 0;
    for (bool bit : bits)
        byte = PushBit(byte, bit);
    EXPECT_EQ(byte, 0x8D);
}

// Eight pixels tested at once: every pattern of zero and non-zero indices,
// with non-zero values that could upset the byte arithmetic (1, 80h, FFh, and
// a zero next to each), gives the byte the pixel-by-pixel loop gives.
TEST(PixelBytes, ZeroIndicesOfAGroupAtOnce)
{
    for (int pattern = 0; pattern < 256; ++pattern) {
        for (uint8_t nonZero : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}, uint8_t{0x7F}}) {
            uint8_t indices[8];
            unsigned char expected = 0;
            for (int k = 0; k < 8; ++k) {
                const bool zero = (pattern >> (7 - k) & 1) != 0;
                indices[k] =
                    zero ? 0 : static_cast<uint8_t>(nonZero + k * 0x11 * (nonZero == 0x7F));
                expected = PushBit(expected, indices[k] == 0);
            }
            ASSERT_EQ(FlagsByte(ZeroBytes(GroupWord(indices))), expected)
                << "pattern " << pattern << ", non-zero " << int(nonZero);
        }
    }
}

TEST(ColourNumber, KeepsColourAndBrightBitsOnly)
{
    EXPECT_EQ(ColourNumber(0), 0);
    EXPECT_EQ(ColourNumber(7), 7);
    EXPECT_EQ(ColourNumber(15), 15);
    EXPECT_EQ(ColourNumber(17), 1);
    EXPECT_EQ(ColourNumber(255), 15);
}

TEST(AttributeByte, PlacesInkPaperBrightAndFlash)
{
    EXPECT_EQ(AttributeByte(0, 7, false), 0x38);
    EXPECT_EQ(AttributeByte(15, 0, false), 0x47); // bright from the ink
    EXPECT_EQ(AttributeByte(2, 13, false), 0x6A); // bright from the paper
    EXPECT_EQ(AttributeByte(2, 5, true), 0xAA);
    EXPECT_EQ(AttributeByte(15, 9, false), 0x4F);
}

// Offset in the Spectrum's screen bitmap of byte column byteColumn (0-31) of
// pixel row y (0-191): the screen's own address formula, against which the
// converters' traversal is checked.
int DisplayFileOffset(int y, int byteColumn)
{
    return (y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + byteColumn;
}

// The traversal visits the groups of the screen bitmap in memory order: the
// n-th group visited lies at offset n.
TEST(DisplayFileOrder, TraversalMatchesScreenOffsets)
{
    for (int height : {64, 128, 192}) {
        std::vector<std::pair<int, int>> visited;
        ForEachDisplayFileGroup(height, [&](int x, int y) { visited.emplace_back(x, y); });
        ASSERT_EQ(visited.size(), static_cast<size_t>(height * 32)) << height;
        std::set<std::pair<int, int>> distinct(visited.begin(), visited.end());
        EXPECT_EQ(distinct.size(), visited.size()) << height;
        for (size_t n = 0; n < visited.size(); ++n) {
            const auto [x, y] = visited[n];
            ASSERT_LT(y, height);
            ASSERT_EQ(DisplayFileOffset(y, x / 8), static_cast<int>(n)) << x << "," << y;
        }
    }
}

TEST(DisplayFileOrder, KnownScreenAddresses)
{
    struct Case {
        int y, column, offset;
    };
    const Case cases[] = {
        {0, 0, 0},       {0, 31, 31},
        {8, 0, 32},      {1, 0, 256},
        {7, 0, 1792},    {63, 31, 2047},
        {64, 0, 2048},   {128, 0, 4096},
        {191, 31, 6143}, {100, 5, 2048 + 4 * 256 + 4 * 32 + 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(spectrum::DisplayOffset(c.y, c.column), static_cast<size_t>(c.offset))
            << c.y << "," << c.column;
}

class ConverterRulesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("process_test_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

// One run of the interpreter on a script held in memory, into `binary` (a
// scratch file when null): its result, console text, include file and where
// it failed.
struct ScriptRun {
    bool succeeded = false;
    std::string output;
    std::string include;
    ScriptFailure failure;
};

ScriptRun RunScript(const std::string &script, FILE *binary = nullptr)
{
    StringTokeniser tokeniser(script);
    FILE *scratch = binary ? nullptr : std::tmpfile();
    FILE *include = std::tmpfile();
    ScriptRun run;
    if (!include || !(binary || scratch)) {
        ADD_FAILURE() << "no temporary files";
        return run;
    }
    testing::internal::CaptureStdout();
    run.succeeded = ProcessScript(&tokeniser, binary ? binary : scratch, include, &run.failure);
    run.output = testing::internal::GetCapturedStdout();
    std::rewind(include);
    for (int c; (c = std::fgetc(include)) != EOF;)
        run.include += static_cast<char>(c);
    std::fclose(include);
    if (scratch)
        std::fclose(scratch);
    return run;
}

// The converter's argument, read by the interpreter after the data type: a
// word or a quoted string, or the converter's own refusal.
TEST_F(ConverterRulesTest, FileNameMustBeAWordOrString)
{
    struct Case {
        std::string argument;
        const char *fileName; // nullptr: refused
    };
    const Case cases[] = {
        {"nothere", "nothere"},     {"\"gfx/nothere.bin\"", "gfx/nothere.bin"},
        {"nothere.bin", "nothere"}, {"12", nullptr},
        {"", nullptr},              {".bin", nullptr},
    };
    for (const Case &c : cases) {
        const ScriptRun run = RunScript("block compressnone raw " + c.argument);
        EXPECT_FALSE(run.succeeded);
        if (c.fileName) {
            EXPECT_EQ(run.output, std::string("process_raw couldn't open '") + c.fileName + "'\n");
            EXPECT_EQ(run.failure.description, std::string("block 'block' failed (compression "
                                                       "'compressnone', data type 'raw', file '") +
                                               c.fileName + "')");
        } else {
            EXPECT_EQ(run.output, "process_raw expected filename\n") << c.argument;
            EXPECT_EQ(run.failure.description,
                      "block 'block' failed (compression 'compressnone', data type 'raw')");
        }
    }
}

// A script run on a binary file that takes no bytes: the header's failed
// write is reported, and the block fails even though its payload (empty)
// needs no write.
TEST_F(ConverterRulesTest, UnwritableHeaderFailsTheBlock)
{
    const fs::path data = folder / "empty.bin";
    WriteFileBytes(data, {});
    const fs::path binaryName = folder / "out.bin";
    WriteFileBytes(binaryName, {});
    FILE *binary = std::fopen(binaryName.c_str(), "rb"); // writes fail
    ASSERT_NE(binary, nullptr);
    const ScriptRun run = RunScript("block compressnone raw \"" + data.string() + "\"", binary);
    std::fclose(binary);
    EXPECT_FALSE(run.succeeded);
    EXPECT_EQ(run.output, "Error writing binary data\nError outputting data\n");
}

// The block identifiers count from 0 in every run, however many runs one
// process makes.
TEST_F(ConverterRulesTest, BlockIdsCountFromZeroInEachRun)
{
    const fs::path data = folder / "data.bin";
    WriteFileBytes(data, {1, 2, 3});
    const std::string quoted = "\"" + data.string() + "\"";
    for (int time = 0; time < 2; ++time) {
        const ScriptRun run = RunScript("first compressnone raw " + quoted +
                                        "\nsecond compressnone raw " + quoted);
        EXPECT_TRUE(run.succeeded) << run.output;
        EXPECT_NE(run.include.find("first_id equ 0\n"), std::string::npos) << run.include;
        EXPECT_NE(run.include.find("second_id equ 1\n"), std::string::npos) << run.include;
    }
}

TEST_F(ConverterRulesTest, ImageThatDoesNotLoadIsNamedAfterTheLoadersLines)
{
    cBitmap bitmap;
    const std::string missing = (folder / "missing.bmp").string();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadImage(missing.c_str(), bitmap, "process_thing"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading bitmap image '" + missing + "'\n Couldn't open/read BMP file\n" +
                  "process_thing couldn't open '" + missing + "'\n");
}

// Magenta, black, white, black, magenta, magenta, white, black: magenta is
// not ink, so the byte is 01010001.
TEST_F(ConverterRulesTest, InkByteReadsEightPixelsLeftmostFirst)
{
    BmpBuilder bmp = ImageFromRows({{1, 0, 2, 0, 1, 1, 2, 0, 2, 2, 2, 2, 2, 2, 2, 0}});
    SetColour(bmp, 0, 0, 0, 0);
    SetColour(bmp, 1, 255, 0, 255);
    SetColour(bmp, 2, 255, 255, 255);
    const fs::path path = folder / "row.bmp";
    WriteFileBytes(path, bmp.Bytes());

    cBitmap bitmap;
    testing::internal::CaptureStdout();
    const bool loaded = bitmap.Load(path.c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    auto ink = InkRule(bitmap);
    EXPECT_EQ(InkByte(ink, bitmap, 0, 0), 0x51);
    EXPECT_EQ(InkByte(ink, bitmap, 8, 0), 0x01);
}

TEST_F(ConverterRulesTest, BlockIntroAndEquLines)
{
    FILE *include = std::tmpfile();
    ASSERT_NE(include, nullptr);
    WriteBlockIntro(include, DataType::UnmaskedSprite, "ship.bmp", "ship", 32771);
    WriteEqu(include, "ship", "size", -5);
    std::rewind(include);
    std::string text;
    for (int c; (c = std::fgetc(include)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(include);
    EXPECT_EQ(text, "; Data type: unmasked sprite\n; Input file: ship.bmp\n"
                    "ship_address equ 32771\nship_size equ -5\n");
}

// ---- Full-screen mask stream ----

using Bytes = std::vector<unsigned char>;

const unsigned char kOpaque = 0x00;      // mask byte of a group with no mask pixel
const unsigned char kTransparent = 0xFF; // mask byte of a group of mask pixels only

// A writer whose collected bytes the test can read.
class CollectingWriter : public cBinWriter {
  public:
    Bytes Collected() const { return {data.begin(), data.begin() + dataSize}; }
};

// The stream packed from the pairs of a picture of the given height.
Bytes Compress(const Bytes &pairs, int height)
{
    CollectingWriter writer;
    writer.Init();
    EXPECT_TRUE(CompressFullScreenMask(pairs, height, &writer));
    return writer.Collected();
}

// A 64-line picture opens with a run of `length` groups of one kind; partial
// groups (81 42) fill the rest. Opaque groups carry graphic bytes 1, 2, 3 ...
// so that their order shows. The records the run splits into are given by
// hand.
TEST(FullScreenMaskStream, RunsSplitAt255Groups)
{
    struct Case {
        int length;
        std::vector<int> records;
    };
    const Case cases[] = {
        {1, {1}},
        {254, {254}},
        {255, {255}},
        {256, {255, 1}},
        {510, {255, 255}},
        {511, {255, 255, 1}},
        {2048, {255, 255, 255, 255, 255, 255, 255, 255, 8}}, // the whole picture
    };
    const int groups = 32 * 64;
    for (const unsigned char kind : {kOpaque, kTransparent}) {
        for (const Case &c : cases) {
            Bytes pairs;
            for (int g = 0; g < groups; ++g) {
                if (g >= c.length)
                    pairs.insert(pairs.end(), {0x81, 0x42});
                else if (kind == kOpaque)
                    pairs.insert(pairs.end(), {kOpaque, static_cast<unsigned char>(g + 1)});
                else
                    pairs.insert(pairs.end(), {kTransparent, 0x00});
            }

            Bytes expected;
            int group = 0;
            for (const int count : c.records) {
                expected.insert(expected.end(), {kind, static_cast<unsigned char>(count)});
                for (int k = 0; kind == kOpaque && k < count; ++k)
                    expected.push_back(static_cast<unsigned char>(group + k + 1));
                group += count;
            }
            for (; group < groups; ++group)
                expected.insert(expected.end(), {0x81, 0x42});
            expected.insert(expected.end(), {0xFF, 0x00});

            EXPECT_EQ(Compress(pairs, 64), expected)
                << "mask " << int(kind) << ", run of " << c.length;
        }
    }
}

// Opaque groups alternating with partial or transparent ones cost 5 bytes for
// every two groups: the longest stream, 80 * height + 2 bytes, must come out
// whole for every height.
TEST(FullScreenMaskStream, LongestStreamForEveryHeight)
{
    struct Other {
        unsigned char mask, graphic; // the group between two opaque ones
        unsigned char record[2];     // and its record
    };
    const Other others[] = {
        {0x81, 0x42, {0x81, 0x42}},              // partial
        {kTransparent, 0x00, {kTransparent, 1}}, // transparent run of 1
    };
    for (const int height : {64, 128, 192}) {
        for (const Other &other : others) {
            Bytes pairs;
            Bytes expected;
            for (int g = 0; g < 32 * height; g += 2) {
                const unsigned char graphic = static_cast<unsigned char>(g / 2);
                pairs.insert(pairs.end(), {kOpaque, graphic, other.mask, other.graphic});
                expected.insert(expected.end(),
                                {kOpaque, 1, graphic, other.record[0], other.record[1]});
            }
            expected.insert(expected.end(), {0xFF, 0x00});

            const Bytes stream = Compress(pairs, height);
            EXPECT_EQ(stream.size(), static_cast<size_t>(80 * height + 2)) << height;
            EXPECT_EQ(stream, expected) << height << ", other mask " << int(other.mask);
        }
    }
}

// The include file's layout line: the options that shape a block, in the
// statement's order, and read back by pixview into the same layout.
TEST(LayoutLine, NamesTheShapingOptionsAndReadsBack)
{
    struct Case {
        std::vector<std::vector<std::string>> statements; // word, then arguments
        bool masked;
        const char *words;
    };
    const Case cases[] = {
        {{}, true, ""},
        {{{"shifts", "1"}, {"rows"}, {"maskfirst"}}, true, ""},
        {{{"invertmask"}, {"interleave", "planes"}, {"graphicfirst"}}, false, ""},
        {{{"frames", "16", "16"}}, false, "frames 16 16"},
        {{{"columns"}, {"shifts", "8"}, {"frames", "16", "24"}}, true,
         "frames 16 24, shifts 8, columns"},
        {{{"invertmask"}, {"zigzag"}, {"upsidedown"}, {"graphicfirst"}, {"interleave", "lines"}},
         true, "upsidedown, zigzag, interleave lines, graphicfirst, invertmask"},
        {{{"shifts", "4"}, {"invertmask"}, {"default"}, {"shifts", "2"}}, true, "shifts 2"},
    };
    for (const Case &c : cases) {
        spritelayout::Layout layout;
        std::string error;
        for (const auto &statement : c.statements)
            ASSERT_TRUE(spritelayout::Apply(
                layout, statement[0], {statement.begin() + 1, statement.end()}, &error))
                << error;
        EXPECT_EQ(spritelayout::Describe(layout, c.masked), c.words);
        if (!c.masked || *c.words == '\0')
            continue;
        spritelayout::Layout read;
        ASSERT_TRUE(spritelayout::Parse(c.words, &read, &error)) << c.words << ": " << error;
        EXPECT_EQ(spritelayout::Describe(read, true), c.words);
    }

    // Lines no layout is written as.
    for (const char *words : {"", "shifts 3", "frames 16", "frames 12 8", "zigzag 1", "sideways",
                              "default", "columns,zigzag", "interleave"}) {
        spritelayout::Layout read;
        std::string error;
        EXPECT_FALSE(spritelayout::Parse(words, &read, &error)) << words;
        EXPECT_FALSE(error.empty()) << words;
    }
}

} // namespace
