// Tests of the BMP loader and of pixel and colour access.
#include "bitmap/bitmap.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testbmp;

namespace {

// The byte stored at column x of the file's row `fileRow` (0 = first row in
// the file). Every row differs from every other, so a flipped or shifted row
// shows.
uint8_t FileByte(int x, int fileRow)
{
    return static_cast<uint8_t>(x + 7 * fileRow);
}

constexpr uint8_t kGapByte = 0xEE;

// A width x height image whose rows are followed by `gap` bytes each, with
// the image size that counts them.
BmpBuilder Image(int width, int height, int gap)
{
    BmpBuilder bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.imageSize = (width + gap) * height;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        for (int x = 0; x < width; ++x)
            bmp.pixelData.push_back(FileByte(x, fileRow));
        bmp.pixelData.insert(bmp.pixelData.end(), static_cast<size_t>(gap), kGapByte);
    }
    return bmp;
}

std::vector<uint8_t> ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct LoadResult {
    bool ok;
    std::string output;
};

LoadResult LoadCaptured(cBitmap &bitmap, const std::string &path)
{
    testing::internal::CaptureStdout();
    const bool ok = bitmap.Load(path.c_str());
    return {ok, testing::internal::GetCapturedStdout()};
}

std::string Loading(const std::string &path)
{
    return "Loading bitmap image '" + path + "'\n";
}

std::string SizeLine(int width, int height)
{
    return " Bitmap image is " + std::to_string(width) + "x" + std::to_string(height) + "\n";
}

// Every pixel index of `bitmap` is `expected(x, y)`; reports the first
// mismatch only.
void ExpectIndices(const cBitmap &bitmap, const std::function<int(int, int)> &expected)
{
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            const int index = bitmap.GetPixelIndex(x, y);
            if (index != expected(x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << index << ", expected "
                              << expected(x, y);
                return;
            }
        }
    }
}

// GetPixel of every pixel, top row first; none of them may print a line.
std::vector<cColour> AllPixels(const cBitmap &bitmap)
{
    std::vector<cColour> colours;
    testing::internal::CaptureStdout();
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            colours.push_back(bitmap.GetPixel(x, y));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    return colours;
}

class BitmapTest : public testing::Test {
  protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char &c : name) {
            if (c == '/')
                c = '_';
        }
        folder =
            fs::temp_directory_path() / ("bitmap_test_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::vector<uint8_t> &bytes)
    {
        const fs::path path = folder / ("image" + std::to_string(fileCount++) + ".bmp");
        WriteFileBytes(path, bytes);
        return path.string();
    }

    std::string Write(const BmpBuilder &bmp) { return Write(bmp.Bytes()); }

    // Loads a file that must load, with the whole console text checked.
    void LoadOk(cBitmap &bitmap, const std::string &path, int width, int height)
    {
        const LoadResult result = LoadCaptured(bitmap, path);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.output, Loading(path) + SizeLine(width, height) + "Loaded bitmap ok!\n");
        EXPECT_EQ(bitmap.GetWidth(), width);
        EXPECT_EQ(bitmap.GetHeight(), height);
    }

    fs::path folder;
    int fileCount = 0;
};

// A failed load leaves the image unloaded: pixel requests get the unloaded
// line and zero.
void ExpectUnloaded(const cBitmap &bitmap)
{
    testing::internal::CaptureStdout();
    const int index = bitmap.GetPixelIndex(0, 0);
    const cColour colour = bitmap.GetPixel(0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Trying to grab a pixel index from an unloaded image!\n"
              " Trying to grab a pixel from an unloaded image!\n");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(colour.index + colour.blue + colour.green + colour.red, 0);
}

TEST_F(BitmapTest, MissingFileOrFolderCannotBeOpened)
{
    for (const std::string &path : {(folder / "missing.bmp").string(), folder.string()}) {
        SCOPED_TRACE(path);
        cBitmap bitmap;
        const LoadResult result = LoadCaptured(bitmap, path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.output, Loading(path) + " Couldn't open/read BMP file\n");
        ExpectUnloaded(bitmap);
    }
}

// Files refused before their size is known: only the loading line and the
// refusal are printed.
TEST_F(BitmapTest, RefusesBadHeadersBeforeTheSizeLine)
{
    const std::string invalid = " Invalid bitmap header\n";
    const std::string wrongType = " Wrong bitmap type in ( Must be 256 colours non-compressed )\n";
    const std::vector<uint8_t> good = Image(10, 8, 2).Bytes();
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases = {
        {"empty file", {}, invalid},
        {"13 bytes", {good.begin(), good.begin() + 13}, invalid},
        {"short info header", {good.begin(), good.begin() + 14 + 39}, wrongType},
    };
    BmpBuilder bmp = Image(10, 8, 2);
    bmp.signature = 0x4E42; // "BN"
    cases.push_back({"signature BN", bmp.Bytes(), invalid});
    bmp = Image(10, 8, 2);
    bmp.planes = 2;
    cases.push_back({"2 planes", bmp.Bytes(), wrongType});
    for (int bits : {1, 4, 24}) {
        bmp = Image(10, 8, 2);
        bmp.bitsPerPixel = static_cast<uint16_t>(bits);
        cases.push_back({"bits", bmp.Bytes(), wrongType});
    }
    for (uint32_t compression : {1u, 2u}) {
        bmp = Image(10, 8, 2);
        bmp.compression = compression;
        cases.push_back({"compression", bmp.Bytes(), wrongType});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.bytes);
        cBitmap bitmap;
        const LoadResult result = LoadCaptured(bitmap, path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.output, Loading(path) + c.message);
        ExpectUnloaded(bitmap);
    }
}

// Files refused after the size line: the image keeps the header's size but
// stays unloaded.
TEST_F(BitmapTest, RefusesBadPaletteAndPixelData)
{
    const std::string noMemory = " Couldn't malloc space for image\n";
    const std::string seek = "Could not read image data from file. Error during seek\n";
    const std::string stride = "Something wrong with the stride for this image\n";
    const std::string unreadable = "Error reading image data from file\n";
    struct Case {
        const char *name;
        int width;
        int height;
        int imageSize;
        std::string message;
    };
    const Case cases[] = {
        {"negative image size", 10, 8, -96, noMemory},
        {"image size larger than the file", 1000, 1000, 1000000, seek},
        {"height 0", 10, 0, 0, stride},
        // The gap arithmetic alone would pass these two (gap -20 and 20).
        {"top-down rows", 10, -8, 80, stride},
        {"negative width", -10, 8, 80, stride},
        // Gap -1 would make (10 - 1) * 8 = 72 fit.
        {"image size below width x height", 10, 8, 72, stride},
        // 65536 x 65536 is 0 in 32 bits.
        {"width x height beyond 32 bits", 65536, 65536, 0, stride},
        {"size 98 for 10x8", 10, 8, 98, stride},
        {"width 0", 0, 8, 0, unreadable},
        {"width 0 with a gap", 0, 8, 8, unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BmpBuilder bmp = Image(10, 8, 2); // 96 bytes of pixel data
        bmp.width = c.width;
        bmp.height = c.height;
        bmp.imageSize = c.imageSize;
        const std::string path = Write(bmp);
        cBitmap bitmap;
        const LoadResult result = LoadCaptured(bitmap, path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.output, Loading(path) + SizeLine(c.width, c.height) + c.message);
        EXPECT_EQ(bitmap.GetWidth(), c.width);
        EXPECT_EQ(bitmap.GetHeight(), c.height);
        ExpectUnloaded(bitmap);
    }

    SCOPED_TRACE("short palette");
    const std::vector<uint8_t> bytes = Image(10, 8, 2).Bytes();
    const std::string path = Write({bytes.begin(), bytes.begin() + 54 + 1023});
    cBitmap bitmap;
    const LoadResult result = LoadCaptured(bitmap, path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.output, Loading(path) + SizeLine(10, 8) + " Error reading palette\n");
    ExpectUnloaded(bitmap);
}

// The bytes after each row, however many the image size leaves over, are
// skipped; rows come bottom first.
TEST_F(BitmapTest, SkipsTheGapAfterEachRow)
{
    struct Case {
        int width;
        int height;
        int gap;
    };
    for (const Case &c : {Case{10, 8, 2}, Case{7, 3, 5}, Case{5, 4, 1}, Case{256, 192, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " gap " +
                     std::to_string(c.gap));
        cBitmap bitmap;
        LoadOk(bitmap, Write(Image(c.width, c.height, c.gap)), c.width, c.height);
        ExpectIndices(bitmap, [&](int x, int y) { return FileByte(x, c.height - 1 - y); });
    }
}

TEST_F(BitmapTest, TopLeftPixelIsTheFirstByteOfTheLastRow)
{
    BmpBuilder bmp = Image(256, 192, 0);
    ASSERT_EQ(bmp.imageSize, 49152);
    bmp.pixelData[191 * 256] = 0x5A;
    bmp.pixelData[0] = 0xA5;
    cBitmap bitmap;
    LoadOk(bitmap, Write(bmp), 256, 192);
    EXPECT_EQ(bitmap.GetPixelIndex(0, 0), 0x5A);
    EXPECT_EQ(bitmap.GetPixelIndex(0, 191), 0xA5);
}

// The pixel data is the last image-size bytes of the file, so bytes after it
// shift every row.
TEST_F(BitmapTest, TrailingBytesShiftTheRows)
{
    BmpBuilder bmp = Image(10, 8, 2);
    const std::vector<uint8_t> data = bmp.pixelData;
    bmp.pixelData.push_back(0x11);
    bmp.pixelData.push_back(0x22);
    cBitmap bitmap;
    LoadOk(bitmap, Write(bmp), 10, 8);
    // Each row starts two bytes late; the two extra bytes fall in the last
    // row's gap.
    ExpectIndices(bitmap,
                  [&](int x, int y) { return data[static_cast<size_t>(2 + (7 - y) * 12 + x)]; });
    EXPECT_EQ(bitmap.GetPixelIndex(0, 7), FileByte(2, 0));
    EXPECT_EQ(bitmap.GetPixelIndex(8, 0), kGapByte);
}

TEST_F(BitmapTest, GetPixelGivesIndexAndPaletteColour)
{
    BmpBuilder bmp = Image(16, 16, 0);
    for (size_t i = 0; i < 256; ++i) {
        bmp.palette[i * 4 + 0] = static_cast<uint8_t>(i);        // blue
        bmp.palette[i * 4 + 1] = static_cast<uint8_t>(255 - i);  // green
        bmp.palette[i * 4 + 2] = static_cast<uint8_t>(i ^ 0x55); // red
        bmp.palette[i * 4 + 3] = 0xFF;                           // unused
    }
    cBitmap bitmap;
    LoadOk(bitmap, Write(bmp), 16, 16);
    const std::vector<cColour> colours = AllPixels(bitmap);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const cColour colour = colours[static_cast<size_t>(y * 16 + x)];
            const int index = FileByte(x, 15 - y);
            ASSERT_EQ(colour.index, index) << x << "," << y;
            ASSERT_EQ(colour.blue, index) << x << "," << y;
            ASSERT_EQ(colour.green, 255 - index) << x << "," << y;
            ASSERT_EQ(colour.red, index ^ 0x55) << x << "," << y;
        }
    }
}

TEST_F(BitmapTest, PixelsOutsideTheImageAreZero)
{
    BmpBuilder bmp = Image(10, 8, 2);
    bmp.palette.fill(0x80); // a pixel read by mistake would not be black
    cBitmap bitmap;
    LoadOk(bitmap, Write(bmp), 10, 8);
    const int outside[][2] = {{10, 0}, {-1, 0}, {0, 8}, {0, -1}, {-2147483647 - 1, 2147483647}};
    for (const auto &xy : outside) {
        SCOPED_TRACE(std::to_string(xy[0]) + "," + std::to_string(xy[1]));
        testing::internal::CaptureStdout();
        const cColour colour = bitmap.GetPixel(xy[0], xy[1]);
        const int index = bitmap.GetPixelIndex(xy[0], xy[1]);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  " Trying to grab pixel from outside image!\n"
                  " Trying to grab pixel index from outside image!\n");
        EXPECT_EQ(colour.index, 0);
        EXPECT_EQ(colour.blue, 0);
        EXPECT_EQ(colour.green, 0);
        EXPECT_EQ(colour.red, 0);
        EXPECT_EQ(index, 0);
    }
}

TEST_F(BitmapTest, NeverLoadedOrFreedImageIsUnloaded)
{
    cBitmap never;
    ExpectUnloaded(never);

    cBitmap freed;
    LoadOk(freed, Write(Image(10, 8, 2)), 10, 8);
    freed.Free();
    ExpectUnloaded(freed);
}

TEST(ColourTest, MaskColourIsPureMagentaAtAnyIndex)
{
    struct Case {
        uint8_t index, blue, green, red;
        bool mask;
    };
    const Case cases[] = {
        {0, 255, 0, 255, true},  {77, 255, 0, 255, true},   {255, 255, 0, 255, true},
        {0, 254, 0, 255, false}, {0, 255, 1, 255, false},   {0, 255, 0, 254, false},
        {0, 0, 0, 0, false},     {0, 255, 255, 255, false},
    };
    for (const Case &c : cases) {
        cColour colour;
        colour.index = c.index;
        colour.blue = c.blue;
        colour.green = c.green;
        colour.red = c.red;
        EXPECT_EQ(colour.IsMaskColour(), c.mask)
            << int(c.index) << ": " << int(c.blue) << "," << int(c.green) << "," << int(c.red);
    }
}

cColour Colour(uint8_t blue, uint8_t green, uint8_t red)
{
    cColour colour;
    colour.blue = blue;
    colour.green = green;
    colour.red = red;
    return colour;
}

TEST(ColourTest, LuminanceIsExactInSinglePrecision)
{
    EXPECT_EQ(Colour(255, 255, 255).GetLuminance(), 1.0f);
    EXPECT_EQ(Colour(0, 0, 0).GetLuminance(), 0.0f);
    EXPECT_EQ(Colour(0, 255, 0).GetLuminance(), 0.4f);
    EXPECT_EQ(Colour(0, 129, 253).GetLuminance(), 0.5f);
    // The weights are the single-precision 0.3 and 0.4, the arithmetic is
    // double: exact 0.3 would give 0.0105882352f here, all-float arithmetic
    // too.
    EXPECT_EQ(Colour(0, 0, 9).GetLuminance(), 0.0105882362f);
    EXPECT_EQ(Colour(9, 0, 0).GetLuminance(), 0.0105882362f);
    // Blue and red weigh the same, less than green.
    EXPECT_EQ(Colour(200, 0, 0).GetLuminance(), Colour(0, 0, 200).GetLuminance());
    EXPECT_LT(Colour(200, 0, 0).GetLuminance(), Colour(0, 200, 0).GetLuminance());
    // The ink threshold falls between grey 127 and grey 128.
    EXPECT_LT(Colour(127, 127, 127).GetLuminance(), 0.5f);
    EXPECT_GE(Colour(128, 128, 128).GetLuminance(), 0.5f);
}

// A file written by a common tool: 127x64 with rows padded to 128 bytes and
// a colour table of 252 entries (the pixel data starts 16 bytes before the
// end of a full 256-entry table).
TEST_F(BitmapTest, LoadsARealFile)
{
    const fs::path path = fs::path(__FILE__).parent_path() / "fixtures/bmp/pal8.bmp";
    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 9254u);
    const size_t offset = static_cast<size_t>(bytes[10] | bytes[11] << 8);
    ASSERT_EQ(offset, 1062u);

    cBitmap bitmap;
    LoadOk(bitmap, path.string(), 127, 64);
    ExpectIndices(bitmap, [&](int x, int y) {
        return bytes[offset + static_cast<size_t>((63 - y) * 128 + x)];
    });
    const std::vector<cColour> colours = AllPixels(bitmap);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 127; ++x) {
            const cColour colour = colours[static_cast<size_t>(y * 127 + x)];
            const size_t entry = 54 + 4u * colour.index;
            ASSERT_LT(colour.index, 252) << x << "," << y;
            ASSERT_EQ(colour.blue, bytes[entry]) << x << "," << y;
            ASSERT_EQ(colour.green, bytes[entry + 1]) << x << "," << y;
            ASSERT_EQ(colour.red, bytes[entry + 2]) << x << "," << y;
        }
    }
}

} // namespace
