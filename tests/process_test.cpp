// Tests of the rules the converters share: the file-name argument, image
// loading, the include lines, the ink rule, pixel bytes, colour numbers,
// attribute bytes and the display-file order.
#include "process/pixelrules.h"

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
    EXPECT_EQ(AttributeByte(0, 7, false, false), 0x38);
    EXPECT_EQ(AttributeByte(7, 0, true, false), 0x47);
    EXPECT_EQ(AttributeByte(2, 5, false, true), 0xAA);
    // Only bits 0-2 of ink and paper count: bright comes from its own flag.
    EXPECT_EQ(AttributeByte(15, 9, false, false), 0x0F);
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
        EXPECT_EQ(DisplayFileOffset(c.y, c.column), c.offset) << c.y << "," << c.column;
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

TEST_F(ConverterRulesTest, FileNameMustBeAWordOrString)
{
    struct Case {
        std::string script;
        const char *fileName; // nullptr: refused
    };
    const Case cases[] = {
        {"logo", "logo"},     {"\"gfx/logo.bmp\"", "gfx/logo.bmp"},
        {"logo.bmp", "logo"}, {"12", nullptr},
        {"", nullptr},        {".bmp", nullptr},
    };
    for (const Case &c : cases) {
        StringTokeniser tokeniser(c.script);
        ASSERT_TRUE(tokeniser.Start());
        testing::internal::CaptureStdout();
        const char *name = ReadFileName(&tokeniser, "process_thing");
        const std::string output = testing::internal::GetCapturedStdout();
        if (c.fileName) {
            ASSERT_NE(name, nullptr) << c.script;
            EXPECT_STREQ(name, c.fileName);
            EXPECT_EQ(output, "");
        } else {
            EXPECT_EQ(name, nullptr) << c.script;
            EXPECT_EQ(output, "process_thing expected filename\n") << c.script;
        }
    }
}

TEST_F(ConverterRulesTest, ImageThatDoesNotLoadIsNamedAfterTheLoadersLines)
{
    cBitmap bitmap;
    const std::string missing = (folder / "missing.bmp").string();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadImage(bitmap, missing.c_str(), "process_thing"));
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
    ASSERT_TRUE(LoadImage(bitmap, path.c_str(), "process_thing"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(InkByte(bitmap, 0, 0), 0x51);
    EXPECT_EQ(InkByte(bitmap, 8, 0), 0x01);
}

TEST_F(ConverterRulesTest, BlockIntroAndEquLines)
{
    FILE *include = std::tmpfile();
    ASSERT_NE(include, nullptr);
    WriteBlockIntro(include, "unmasked sprite", "ship.bmp", "ship", 32771);
    WriteEqu(include, "ship", "size", -5);
    std::rewind(include);
    std::string text;
    for (int c; (c = std::fgetc(include)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(include);
    EXPECT_EQ(text, "; Data type: unmasked sprite\n; Input file: ship.bmp\n"
                    "ship_address equ 32771\nship_size equ -5\n");
}

} // namespace
