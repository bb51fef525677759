// Tests of the BMP loader and of pixel and colour access.
#include "bitmap/bitmap.h"
#include "bitmap_checks.h"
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
using namespace bitmapchecks;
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
        ExpectLoaded(bitmap, path, width, height);
    }

    fs::path folder;
    int fileCount = 0;
};

TEST_F(BitmapTest, MissingFileOrFolderCannotBeOpened)
{
    for (const std::string &path : {(folder / "missing.bmp").string(), folder.string()}) {
        SCOPED_TRACE(path);
        cBitmap bitmap;
        ExpectRefused(bitmap, path, " Couldn't open/read BMP file\n");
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
        std::string name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    std::vector<Case> cases = {
        {"empty file", {}, invalid},
        {"13 bytes", {good.begin(), good.begin() + 13}, invalid},
        {"no header size", {good.begin(), good.begin() + 14 + 3}, wrongType},
        {"short info header", {good.begin(), good.begin() + 14 + 39}, wrongType},
    };
    BmpBuilder bmp = Image(10, 8, 2);
    bmp.signature = 0x4E42; // "BN"
    cases.push_back({"signature BN", bmp.Bytes(), invalid});
    bmp = Image(10, 8, 2);
    bmp.planes = 2;
    cases.push_back({"2 planes", bmp.Bytes(), wrongType});
    // Pixels that are not palette indices, and compressions other than the
    // run-length scheme made for the pixel size.
    const std::pair<uint16_t, uint32_t> types[] = {
        {0, 0}, {3, 0}, {16, 0}, {24, 1}, {24, 3}, {32, 1}, {32, 2}, {64, 0},
        {8, 2}, {8, 3}, {8, 4},  {4, 1},  {4, 3},  {1, 1},  {1, 3},  {2, 2},
    };
    for (const auto &[bits, compression] : types) {
        bmp = Image(10, 8, 2);
        bmp.bitsPerPixel = bits;
        bmp.compression = compression;
        cases.push_back({std::to_string(bits) + " bits, compression " + std::to_string(compression),
                         bmp.Bytes(), wrongType});
    }
    // Information headers too short to hold the fields read.
    for (uint32_t size : {0u, 4u, 11u, 13u, 15u}) {
        bmp = Image(10, 8, 2);
        bmp.infoSize = size;
        cases.push_back({"header size " + std::to_string(size), bmp.Bytes(), wrongType});
    }
    bmp = Image(10, 8, 2);
    bmp.infoSize = 12;
    const std::vector<uint8_t> core = bmp.Bytes();
    cases.push_back({"cut core header", {core.begin(), core.begin() + 14 + 11}, wrongType});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.bytes);
        cBitmap bitmap;
        ExpectRefused(bitmap, path, c.message);
    }
}

// Files refused after the size line: the image keeps the header's size but
// stays unloaded, and nothing is allocated that the file does not hold.
TEST_F(BitmapTest, RefusesBadPaletteAndPixelData)
{
    const std::string palette = " Error reading palette\n";
    const std::string seek = "Could not read image data from file. Error during seek\n";
    const std::string stride = "Something wrong with the stride for this image\n";
    const std::string unreadable = "Error reading image data from file\n";
    struct Case {
        std::string name;
        BmpBuilder bmp;
        int cutBytes; // taken off the end of the file
        std::string message;
    };
    std::vector<Case> cases;
    const auto add = [&](const std::string &name, const std::function<void(BmpBuilder &)> &edit,
                         int cutBytes, const std::string &message) {
        BmpBuilder bmp = Image(10, 8, 2); // 96 bytes of pixel data
        edit(bmp);
        cases.push_back({name, bmp, cutBytes, message});
    };
    const auto size = [](int width, int height, int imageSize) {
        return [=](BmpBuilder &bmp) {
            bmp.width = width;
            bmp.height = height;
            bmp.imageSize = imageSize;
        };
    };
    const auto same = [](BmpBuilder &) {};
    add("height 0", size(10, 0, 0), 0, stride);
    add("negative width", size(-10, 8, 80), 0, stride);
    add("most negative height", size(10, -2147483647 - 1, 0), 0, stride);
    add("width 0", size(0, 8, 0), 0, unreadable);
    add("width 0 with a gap", size(0, 8, 8), 0, unreadable);
    // Huge pictures in a small file, whether the image size describes their
    // rows or is 0; 65536 x 65536 is 0 in 32 bits.
    add("image size larger than the file", size(1000, 1000, 1000000), 0, unreadable);
    add("65536x65536", size(65536, 65536, 0), 0, unreadable);
    add("2147483647x2147483647", size(2147483647, 2147483647, 0), 0, unreadable);
    add(
        "1-bit 2147483647x2147483647",
        [](BmpBuilder &bmp) {
            bmp.width = bmp.height = 2147483647;
            bmp.bitsPerPixel = 1;
        },
        0, unreadable);
    // 32-bit rows of that width times that height pass 64 bits.
    for (const uint32_t imageSize : {0u, 0xFFFFFFFFu}) {
        add(
            "32-bit 2147483647x2147483647, image size " + std::to_string(imageSize),
            [imageSize](BmpBuilder &bmp) {
                bmp.width = bmp.height = 2147483647;
                bmp.bitsPerPixel = 32;
                bmp.paletteEntries = 0;
                bmp.imageSize = static_cast<int32_t>(imageSize);
            },
            0, unreadable);
    }
    add("pixel data cut in the last row", same, 3, unreadable);
    add("pixel data cut in the first row", same, 90, unreadable);
    add("no pixel data", same, 96, unreadable);
    add(
        // The file ends with the colour table, long before the offset.
        "pixel data offset past the end", [](BmpBuilder &bmp) { bmp.pixelOffset = 5000; },
        96 + 5000 - 1078, seek);
    add("cut in the colour table", same, 96 + 1, palette);
    add(
        "cut in a table of 16 colours", [](BmpBuilder &bmp) { bmp.colourCount = 16; },
        96 + 1024 - 10, palette);
    add(
        "no pixel data after a table of 16 colours",
        [](BmpBuilder &bmp) {
            bmp.colourCount = 16;
            bmp.paletteEntries = 16;
        },
        96, unreadable);
    add("image size describing rows past the file's end", size(10, 8, -96), 0, unreadable);
    add(
        "cut in a core header's table",
        [](BmpBuilder &bmp) {
            bmp.infoSize = 12;
            bmp.paletteEntries = 4;
            bmp.pixelOffset = 26 + 768; // room for 256 entries of 3 bytes
        },
        96 + 768 - 12 + 1, palette);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.bmp.Bytes();
        bytes.resize(bytes.size() - static_cast<size_t>(c.cutBytes));
        const std::string path = Write(bytes);
        const int height =
            c.bmp.height < 0 && c.bmp.height != -2147483647 - 1 ? -c.bmp.height : c.bmp.height;
        cBitmap bitmap;
        ExpectRefused(bitmap, path, SizeLine(c.bmp.width, height) + c.message);
        EXPECT_EQ(bitmap.GetWidth(), c.bmp.width);
        EXPECT_EQ(bitmap.GetHeight(), height);
    }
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

// Bytes after the pixel data, such as a colour profile, are not pixels.
TEST_F(BitmapTest, BytesAfterThePixelDataAreIgnored)
{
    BmpBuilder bmp = Image(10, 8, 2);
    bmp.pixelData.insert(bmp.pixelData.end(), {0x11, 0x22});
    cBitmap bitmap;
    LoadOk(bitmap, Write(bmp), 10, 8);
    ExpectIndices(bitmap, [](int x, int y) { return FileByte(x, 7 - y); });
}

// Where the image size does not describe whole rows of at least the width,
// rows are the standard length: a multiple of 4 bytes.
TEST_F(BitmapTest, RowsOfStandardLengthWhereTheImageSizeDoesNotFit)
{
    for (int imageSize : {0, 98, 94, 72, 2129587950}) {
        SCOPED_TRACE(imageSize);
        BmpBuilder bmp = Image(10, 8, 2); // rows of 12 bytes
        bmp.imageSize = imageSize;
        cBitmap bitmap;
        LoadOk(bitmap, Write(bmp), 10, 8);
        ExpectIndices(bitmap, [](int x, int y) { return FileByte(x, 7 - y); });
    }
    // The last row's padding may be left out.
    BmpBuilder bmp = Image(10, 8, 2);
    bmp.imageSize = 0;
    bmp.pixelData.resize(bmp.pixelData.size() - 2);
    cBitmap bitmap;
    LoadOk(bitmap, Write(bmp), 10, 8);
    ExpectIndices(bitmap, [](int x, int y) { return FileByte(x, 7 - y); });
}

// A negative height marks rows stored top row first; the picture is as high
// either way.
TEST_F(BitmapTest, TopDownRowsAreReadTopFirst)
{
    for (int gap : {2, 6}) {
        SCOPED_TRACE(gap);
        BmpBuilder bmp = Image(10, 8, gap);
        bmp.height = -8;
        cBitmap bitmap;
        LoadOk(bitmap, Write(bmp), 10, 8);
        ExpectIndices(bitmap, [](int x, int y) { return FileByte(x, y); });
    }
}

// The pixel data starts where the file header says, whatever lies between
// the colour table and it.
TEST_F(BitmapTest, PixelDataStartsAtItsOffset)
{
    BmpBuilder bmp = Image(10, 8, 2);
    bmp.pixelOffset = 1078 + 100;
    cBitmap bitmap;
    LoadOk(bitmap, Write(bmp), 10, 8);
    ExpectIndices(bitmap, [](int x, int y) { return FileByte(x, 7 - y); });
}

// A palette whose entry i is (blue i, green 255 - i, red i ^ 0x55).
void SetDistinctPalette(BmpBuilder &bmp)
{
    for (int i = 0; i < 256; ++i) {
        SetColour(bmp, i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                  static_cast<uint8_t>(i ^ 0x55));
    }
}

// Every pixel has palette entry `index(x, y)` of SetDistinctPalette, or black
// where the table has fewer than `entries` entries.
void ExpectColours(const cBitmap &bitmap, const std::function<int(int, int)> &index, int entries)
{
    const std::vector<cColour> colours = AllPixels(bitmap);
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            const cColour colour = colours[static_cast<size_t>(y * bitmap.GetWidth() + x)];
            const int i = index(x, y);
            const bool inTable = i < entries;
            ASSERT_EQ(colour.index, i) << x << "," << y;
            ASSERT_EQ(colour.blue, inTable ? i : 0) << x << "," << y;
            ASSERT_EQ(colour.green, inTable ? 255 - i : 0) << x << "," << y;
            ASSERT_EQ(colour.red, inTable ? i ^ 0x55 : 0) << x << "," << y;
        }
    }
}

// The colour table follows the information header, whatever its size; the
// core header's entries are 3 bytes, the others' 4.
TEST_F(BitmapTest, InformationHeadersOfEverySize)
{
    for (uint32_t size : {12u, 16u, 40u, 52u, 56u, 64u, 66u, 108u, 124u}) {
        SCOPED_TRACE(size);
        BmpBuilder bmp = Image(10, 8, 2);
        SetDistinctPalette(bmp);
        bmp.infoSize = size;
        if (size < 40)
            bmp.imageSize = 0; // left out of the short headers
        cBitmap bitmap;
        LoadOk(bitmap, Write(bmp), 10, 8);
        ExpectColours(
            bitmap, [](int x, int y) { return FileByte(x, 7 - y); }, 256);
    }
}

// The table holds the colour count's entries (all the pixels can index when
// it is 0); indices past its end are black. Entries no index reaches are not
// read.
TEST_F(BitmapTest, ColourTablesOfEveryLength)
{
    struct Case {
        uint32_t colourCount;
        size_t entriesWritten;
        int entriesRead;
    };
    for (const Case &c : {Case{16, 16, 16}, Case{1, 1, 1}, Case{0, 256, 256}, Case{300, 300, 256},
                          Case{4000000000u, 256, 256}}) {
        SCOPED_TRACE(c.colourCount);
        BmpBuilder bmp = Image(10, 8, 2);
        SetDistinctPalette(bmp);
        bmp.colourCount = c.colourCount;
        bmp.paletteEntries = c.entriesWritten;
        cBitmap bitmap;
        LoadOk(bitmap, Write(bmp), 10, 8);
        ExpectColours(
            bitmap, [](int x, int y) { return FileByte(x, 7 - y); }, c.entriesRead);
    }
    // The core header has no count: its table runs up to the pixel data.
    BmpBuilder bmp = Image(10, 8, 2);
    SetDistinctPalette(bmp);
    bmp.infoSize = 12;
    bmp.paletteEntries = 40;
    cBitmap bitmap;
    LoadOk(bitmap, Write(bmp), 10, 8);
    ExpectColours(
        bitmap, [](int x, int y) { return FileByte(x, 7 - y); }, 40);
}

// 1-, 2- and 4-bit pixels are packed most significant bits first, in rows
// padded to a multiple of 4 bytes.
TEST_F(BitmapTest, PackedPixelsOfOneTwoAndFourBits)
{
    for (uint16_t bits : {uint16_t{1}, uint16_t{2}, uint16_t{4}}) {
        for (int width : {1, 13, 32, 33}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width));
            const int height = 3;
            const int levels = 1 << bits;
            const auto index = [&](int x, int y) { return (x * 7 + y * 3 + x / 5) % levels; };
            BmpBuilder bmp;
            SetDistinctPalette(bmp);
            bmp.width = width;
            bmp.height = height;
            bmp.bitsPerPixel = bits;
            bmp.paletteEntries = static_cast<size_t>(levels);
            const size_t stride = (static_cast<size_t>(width * bits) + 31) / 32 * 4;
            for (int fileRow = 0; fileRow < height; ++fileRow) {
                std::vector<uint8_t> row(stride, 0);
                for (int x = 0; x < width; ++x) {
                    const int bit = x * bits;
                    row[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(
                        index(x, height - 1 - fileRow) << (8 - bits - bit % 8));
                }
                bmp.pixelData.insert(bmp.pixelData.end(), row.begin(), row.end());
            }
            bmp.imageSize = static_cast<int32_t>(bmp.pixelData.size());
            cBitmap bitmap;
            LoadOk(bitmap, Write(bmp), width, height);
            ExpectColours(bitmap, index, levels);
        }
    }
}

// A picture of run-length compressed pixels, 8 or 4 bits each.
BmpBuilder RunLengthImage(uint16_t bits, int width, int height, const std::vector<uint8_t> &data)
{
    BmpBuilder bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitsPerPixel = bits;
    bmp.compression = bits == 8 ? 1 : 2;
    bmp.pixelData = data;
    bmp.imageSize = static_cast<int32_t>(data.size());
    return bmp;
}

// Run-length compressed pixels: a count and a value make a run; 0 and a code
// end the row (0), end the image (1), move right and up (2, then the two
// distances) or start a literal of that many pixels, padded to a whole
// 16-bit word. Pixels no record sets are index 0.
TEST_F(BitmapTest, RunLengthCompressedPixels)
{
    struct Case {
        std::string name;
        uint16_t bits;
        int width;
        int height; // negative for top-down
        std::vector<uint8_t> data;
        std::vector<std::vector<int>> rows; // expected indices, top row first
    };
    const Case cases[] = {
        {"8-bit runs and literals",
         8,
         6,
         3,
         {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, // run of 3, literal of 3 and its padding, row end
          0, 4, 4, 5, 6, 7, 2, 9, 0, 0, // literal of 4 (no padding), run, row end
          6, 1, 0, 1},
         {{1, 1, 1, 1, 1, 1}, {4, 5, 6, 7, 9, 9}, {7, 7, 7, 1, 2, 3}}},
        {"4-bit runs and literals",
         4,
         7,
         2,
         {5, 0x12, 0, 0,    // run of 5 alternating 1 and 2, row end
          0, 3, 0x34, 0x50, // literal of 3 pixels in 2 bytes
          0, 1},
         {{3, 4, 5, 0, 0, 0, 0}, {1, 2, 1, 2, 1, 0, 0}}},
        {"4-bit literal of 4 pixels", 4, 4, 1, {0, 4, 0xAB, 0xCD, 0, 1}, {{10, 11, 12, 13}}},
        {"delta and end of image",
         8,
         5,
         4,
         {2, 9, 0, 2, 1, 2, 1, 8, 0, 1},
         {{0, 0, 0, 0, 0}, {0, 0, 0, 8, 0}, {0, 0, 0, 0, 0}, {9, 9, 0, 0, 0}}},
        {"no end of image after the last row", 8, 2, 2, {2, 1, 0, 0, 2, 3, 0, 0}, {{3, 3}, {1, 1}}},
        {"top-down", 8, 2, -2, {2, 1, 0, 0, 2, 3, 0, 1}, {{1, 1}, {3, 3}}},
        {"end of image at once", 8, 3, 2, {0, 1}, {{0, 0, 0}, {0, 0, 0}}},
        // Pixels that fill the row up to its padded length are dropped.
        {"8-bit padding coded as pixels", 8, 5, 1, {5, 2, 3, 0, 0, 0, 0, 1}, {{2, 2, 2, 2, 2}}},
        {"4-bit padding coded as pixels",
         4,
         3,
         1,
         {0, 8, 0x12, 0x34, 0x56, 0x78, 0, 1},
         {{1, 2, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BmpBuilder bmp = RunLengthImage(c.bits, c.width, c.height, c.data);
        SetDistinctPalette(bmp);
        const int height = c.height < 0 ? -c.height : c.height;
        cBitmap bitmap;
        LoadOk(bitmap, Write(bmp), c.width, height);
        ExpectColours(
            bitmap,
            [&](int x, int y) { return c.rows[static_cast<size_t>(y)][static_cast<size_t>(x)]; },
            256);
    }
}

// Run-length data that sets pixels past a row's padding or past the last
// row, or ends before the picture does, refuses the file; so does a picture
// larger than its data could describe.
TEST_F(BitmapTest, RefusesBrokenRunLengthData)
{
    struct Case {
        std::string name;
        uint16_t bits;
        int width;
        int height;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        // Rows are padded to 4 bytes: 4 pixels of 8 bits, 8 of 4 bits.
        {"run past the row's padding", 8, 3, 2, {5, 1, 0, 1}},
        {"4-bit run past the row's padding", 4, 4, 2, {9, 0x11, 0, 1}},
        {"literal past the row's padding", 8, 2, 2, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}},
        {"delta past the top", 8, 4, 2, {0, 2, 0, 3, 1, 1, 0, 1}},
        {"delta past the row's end, then a pixel", 8, 4, 2, {0, 2, 5, 0, 1, 1, 0, 1}},
        {"data ends in the picture", 8, 4, 2, {4, 1, 0, 0}},
        {"data ends in a literal", 8, 4, 2, {0, 4, 1, 2}},
        {"data ends in a delta", 8, 4, 2, {0, 2, 1}},
        {"no data", 8, 4, 2, {}},
        {"huge picture", 8, 65535, 65535, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BmpBuilder bmp = RunLengthImage(c.bits, c.width, c.height, c.data);
        const std::string path = Write(bmp);
        cBitmap bitmap;
        ExpectRefused(bitmap, path,
                      SizeLine(c.width, c.height) + "Error reading image data from file\n");
    }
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

// A 4x2 truecolour picture in the Spectrum's colours at dim level D7h, and
// the colour number of each pixel, top row first.
constexpr int kTruecolourNumbers[2][4] = {{0, 1, 10, 7}, {15, 4, 11, 0}};

// The blue, green and red of a colour number at dim level `dim`.
std::array<uint8_t, 3> SpectrumBgr(int number, uint8_t dim)
{
    const uint8_t level = (number & 8) != 0 ? 0xFF : dim;
    return {static_cast<uint8_t>((number & 1) != 0 ? level : 0),
            static_cast<uint8_t>((number & 4) != 0 ? level : 0),
            static_cast<uint8_t>((number & 2) != 0 ? level : 0)};
}

// The picture's pixel data at 24 or 32 bits, bottom row first unless
// topDown; `pixel(bgr, x, y)` writes one pixel's bytes. Rows are padded to 4
// bytes, but for the last one.
template <typename Pixel>
std::vector<uint8_t> TruecolourRows(bool topDown, size_t pixelBytes, Pixel pixel)
{
    std::vector<uint8_t> data;
    for (int fileRow = 0; fileRow < 2; ++fileRow) {
        const int y = topDown ? fileRow : 1 - fileRow;
        for (int x = 0; x < 4; ++x)
            pixel(data, SpectrumBgr(kTruecolourNumbers[y][x], 0xD7), x, y);
        if (fileRow == 0)
            data.resize((4 * pixelBytes + 3) / 4 * 4, 0);
    }
    return data;
}

BmpBuilder TruecolourImage(uint16_t bits, uint32_t compression)
{
    BmpBuilder bmp;
    bmp.width = 4;
    bmp.height = 2;
    bmp.bitsPerPixel = bits;
    bmp.compression = compression;
    bmp.paletteEntries = 0;
    return bmp;
}

TEST_F(BitmapTest, TruecolourPixelsInSpectrumColoursReadAsColourNumbers)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    const auto bgr = [](std::vector<uint8_t> &data, const std::array<uint8_t, 3> &c, int, int) {
        data.insert(data.end(), c.begin(), c.end());
    };
    // The fourth byte is 0 in every pixel: no alpha, the picture is opaque.
    const auto bgrZero = [](std::vector<uint8_t> &data, const std::array<uint8_t, 3> &c, int, int) {
        data.insert(data.end(), {c[0], c[1], c[2], 0});
    };
    // Alpha FFh, but 0 where the picture is see-through (colour 11).
    const auto bgra = [](std::vector<uint8_t> &data, const std::array<uint8_t, 3> &c, int x,
                         int y) {
        const bool clear = kTruecolourNumbers[y][x] == 11;
        data.insert(data.end(),
                    {clear ? uint8_t{0x12} : c[0], c[1], c[2], clear ? uint8_t{0} : uint8_t{0xFF}});
    };
    BmpBuilder bmp = TruecolourImage(24, 0);
    bmp.pixelData = TruecolourRows(false, 3, bgr);
    cases.push_back({"24 bits, last row without its padding", bmp.Bytes()});
    bmp.height = -2;
    bmp.pixelData = TruecolourRows(true, 3, bgr);
    cases.push_back({"24 bits, top-down", bmp.Bytes()});
    bmp = TruecolourImage(32, 0);
    bmp.pixelData = TruecolourRows(false, 4, bgrZero);
    cases.push_back({"32 bits, no alpha", bmp.Bytes()});
    bmp.pixelData = TruecolourRows(false, 4, bgra);
    cases.push_back({"32 bits, alpha", bmp.Bytes()});
    // Bit fields after the 40-byte header, red in the high byte and alpha in
    // the low one.
    bmp = TruecolourImage(32, 3);
    bmp.paletteEntries = 3;
    const uint32_t masks[] = {0xFF000000, 0x00FF0000, 0x0000FF00};
    for (size_t i = 0; i < 12; ++i)
        bmp.palette[i] = static_cast<uint8_t>(masks[i / 4] >> (8 * (i % 4)));
    bmp.pixelData = TruecolourRows(
        false, 4, [](std::vector<uint8_t> &data, const std::array<uint8_t, 3> &c, int, int) {
            data.insert(data.end(), {0, c[0], c[1], c[2]});
        });
    cases.push_back({"32 bits, masks after the header", bmp.Bytes()});
    // The fifth header version holds the masks, alpha among them.
    bmp = TruecolourImage(32, 3);
    bmp.infoSize = 124;
    bmp.pixelData = TruecolourRows(false, 4, bgra);
    std::vector<uint8_t> v5 = bmp.Bytes();
    const uint32_t v5Masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    for (size_t i = 0; i < 16; ++i)
        v5[54 + i] = static_cast<uint8_t>(v5Masks[i / 4] >> (8 * (i % 4)));
    cases.push_back({"32 bits, masks in a 124-byte header", v5});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cBitmap bitmap;
        LoadOk(bitmap, Write(c.bytes), 4, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const int number = kTruecolourNumbers[y][x];
                const cColour colour = bitmap.GetPixel(x, y);
                EXPECT_EQ(colour.index, number) << x << "," << y;
                // See-through pixels are the mask colour; the see-through
                // pixel of an opaque picture is bright magenta all the same.
                const std::array<uint8_t, 3> expected = SpectrumBgr(number, 0xD7);
                EXPECT_EQ(colour.blue, expected[0]) << x << "," << y;
                EXPECT_EQ(colour.green, expected[1]) << x << "," << y;
                EXPECT_EQ(colour.red, expected[2]) << x << "," << y;
                EXPECT_EQ(colour.IsMaskColour(), number == 11) << x << "," << y;
            }
        }
    }
}

// The first pixel that is not a Spectrum colour of the picture is named.
TEST_F(BitmapTest, TruecolourPixelsInOtherColoursAreRefused)
{
    const std::string tail = ": the picture must use the Spectrum's colours or a palette\n";
    struct Case {
        const char *name;
        std::array<uint8_t, 3> rgb; // the colour of pixel 2,0; the rest are as above
        std::string line;           // the refusal after the path
    };
    const Case cases[] = {
        {"mixed levels in one pixel", {0xFF, 0x00, 0xD7}, "' is #FF00D7, not a Spectrum colour"},
        {"a level no palette uses", {0xC8, 0x00, 0x00}, "' is #C80000, not a Spectrum colour"},
        {"a second dim level",
         {0xC0, 0x00, 0x00},
         "' is #C00000, not a Spectrum colour at the picture's dim level D7h"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BmpBuilder bmp = TruecolourImage(24, 0);
        bmp.pixelData = TruecolourRows(
            false, 3,
            [&c](std::vector<uint8_t> &data, const std::array<uint8_t, 3> &bgr, int x, int y) {
                if (x == 2 && y == 0)
                    data.insert(data.end(), {c.rgb[2], c.rgb[1], c.rgb[0]});
                else
                    data.insert(data.end(), bgr.begin(), bgr.end());
            });
        const std::string path = Write(bmp);
        cBitmap bitmap;
        ExpectRefused(bitmap, path, SizeLine(4, 2) + " Pixel 2,0 of '" + path + c.line + tail);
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

} // namespace
