// Loading BMP files written by real image tools (ImageMagick, Pillow,
// netpbm) and byte-edited variants of them. Every pixel must have the index
// that an independent reader recorded in the fixture's .idx file, and the
// colour of the source picture it was drawn from.
#include "bitmap/bitmap.h"
#include "bitmap_checks.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace bitmapchecks;

namespace {

const std::string kToolsDir = PIXCRUNCH_BMP_TOOLS_DIR;

std::string ReadText(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The palette index of every pixel, as an independent reader saw it.
struct Indices {
    int width = -1;
    int height = -1;
    std::vector<int> values; // width per row, top row first

    int At(int x, int y) const
    {
        return values[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Reads FIXTURE.idx: "#" lines, then width and height, then the rows of
// hexadecimal indices.
bool ReadIndexFile(const std::string &path, Indices &indices)
{
    std::istringstream lines(ReadText(path));
    std::string line;
    std::string numbers;
    while (std::getline(lines, line))
        if (line.empty() || line[0] != '#')
            numbers += line + "\n";
    std::istringstream words(numbers);
    if (!(words >> indices.width >> indices.height))
        return false;
    std::string word;
    while (words >> word)
        indices.values.push_back(std::stoi(word, nullptr, 16));
    return indices.width > 0 && indices.height > 0 &&
           indices.values.size() ==
               static_cast<size_t>(indices.width) * static_cast<size_t>(indices.height);
}

// The source picture the tools were given, drawn from its description.
struct Source {
    testbmp::BmpBuilder bmp;

    // Blue, green, red of the pixel at x, y.
    std::vector<uint8_t> Colour(int x, int y) const
    {
        const size_t stride = (static_cast<size_t>(bmp.width) + 3) / 4 * 4;
        const size_t fileRow = static_cast<size_t>(bmp.height - 1 - y);
        const size_t index = bmp.pixelData[fileRow * stride + static_cast<size_t>(x)];
        return {bmp.palette[index * 4], bmp.palette[index * 4 + 1], bmp.palette[index * 4 + 2]};
    }
};

bool ReadSource(const std::string &name, Source &source, std::string &error)
{
    return testbmp::ParsePicture(ReadText(kToolsDir + "/" + name + ".pic"), source.bmp, error);
}

struct Fixture {
    const char *file;    // FILE.bmp and FILE.idx in the tools folder
    const char *picture; // PICTURE.pic, the source it was made from
};

// What each form exercises is listed in the folder's README.
const Fixture kFixtures[] = {
    {"im-bmp3-1bit-mono", "mono"},
    {"im-bmp-1bit-mono", "mono"},
    {"im-bmp3-4bit-mixed", "mixed"},
    {"im-bmp-4bit-mixed", "mixed"},
    {"im-bmp2-4bit-mixed", "mixed"},
    {"im-bmp3-rle8-mixed", "mixed"},
    {"im-bmp3-rle8-many", "many"},
    {"im-bmp3-8bit-many", "many"},
    {"im-bmp-8bit-profile-many", "many"},
    {"pil-p-mono", "mono"},
    {"pil-1-mono", "mono"},
    {"pil-p-mixed", "mixed"},
    {"pil-p-many", "many"},
    {"netpbm-win-1bit-mono", "mono"},
    {"netpbm-os2-1bit-mono", "mono"},
    {"netpbm-win-4bit-mixed", "mixed"},
    {"netpbm-os2-4bit-mixed", "mixed"},
    {"netpbm-win-8bit-many", "many"},
    {"netpbm-os2-8bit-many", "many"},
    {"edit-imagesize0-mixed", "mixed"},
    {"edit-imagesize-plus2-mixed", "mixed"},
    {"edit-trailing2-mixed", "mixed"},
    {"edit-topdown-mixed", "mixed"},
    {"edit-16colours-mixed", "mixed"},
    {"edit-core-8bit-mixed", "mixed"},
    {"edit-rle8-mixed", "mixed"},
    {"edit-rle4-mixed", "mixed"},
    {"edit-v4-profile-many", "many"},
    {"edit-v5-profile-many", "many"},
};

// Failure messages name the fixture.
void PrintTo(const Fixture &fixture, std::ostream *out)
{
    *out << fixture.file;
}

class ToolFile : public testing::TestWithParam<Fixture> {};

// Loads cleanly, with the picture's size (a top-down file's height shown
// positive), every index as recorded and every colour as drawn.
TEST_P(ToolFile, LoadsEveryPixelAsTheToolWroteIt)
{
    const Fixture fixture = GetParam();
    const std::string path = kToolsDir + "/" + fixture.file + ".bmp";
    Indices expected;
    ASSERT_TRUE(ReadIndexFile(kToolsDir + "/" + fixture.file + ".idx", expected));
    Source source;
    std::string error;
    ASSERT_TRUE(ReadSource(fixture.picture, source, error)) << error;
    ASSERT_EQ(source.bmp.width, expected.width);
    ASSERT_EQ(source.bmp.height, expected.height);

    cBitmap bitmap;
    ASSERT_NO_FATAL_FAILURE(ExpectLoaded(bitmap, path, expected.width, expected.height));
    ASSERT_EQ(bitmap.GetWidth(), expected.width);
    ASSERT_EQ(bitmap.GetHeight(), expected.height);

    // Report the first wrong pixel and how many there are, not every one.
    int wrong = 0;
    std::string first;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const int index = bitmap.GetPixelIndex(x, y);
            const cColour colour = bitmap.GetPixel(x, y);
            const std::vector<uint8_t> got = {colour.blue, colour.green, colour.red};
            if (index == expected.At(x, y) && colour.index == index && got == source.Colour(x, y))
                continue;
            if (wrong++ == 0) {
                const std::vector<uint8_t> want = source.Colour(x, y);
                first = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": index " +
                        std::to_string(index) + " (colour index " + std::to_string(colour.index) +
                        "), expected " + std::to_string(expected.At(x, y)) + "; blue/green/red " +
                        std::to_string(got[0]) + "/" + std::to_string(got[1]) + "/" +
                        std::to_string(got[2]) + ", expected " + std::to_string(want[0]) + "/" +
                        std::to_string(want[1]) + "/" + std::to_string(want[2]);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong " << first;
}

// Test names are the file names, with underscores for the dashes.
std::string FixtureName(const testing::TestParamInfo<Fixture> &param)
{
    std::string name = param.param.file;
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ToolFile, testing::ValuesIn(kFixtures), FixtureName);

// A 24-bit file, as ImageMagick writes a picture by default, is read when
// its colours are the Spectrum's; this one has a grey, refused by position.
TEST(ToolFileRefused, TrueColourFileWithOtherColoursNamesThePixel)
{
    const std::string path = kToolsDir + "/im-bmp3-24bit-mixed.bmp";
    cBitmap bitmap;
    ExpectRefused(bitmap, path,
                  " Bitmap image is 21x6\n Pixel 8,0 of '" + path +
                      "' is #808080, not a Spectrum colour: the picture must use the Spectrum's "
                      "colours or a palette\n");
}

} // namespace
