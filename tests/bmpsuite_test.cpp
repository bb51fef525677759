// The BMP loader on a public suite of BMP test files (tests/fixtures/bmpsuite):
// good files in every palettised form, questionable ones and broken ones.
// Pictures are checked against another reader's view of the same files
// (expected/*.colours, made by make-expected.py).
#include "bitmap/bitmap.h"
#include "bitmap_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bitmapchecks;

namespace {

const fs::path kSuite = fs::path(BMPSUITE_DIR);

std::string SuiteFile(const std::string &name)
{
    return (kSuite / name).string();
}

// A picture as another reader sees it: the colour of every pixel, top row
// first, each as 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colours;
};

Picture ReadExpected(const std::string &name)
{
    std::ifstream in(kSuite / "expected" / (name + ".colours"));
    Picture picture;
    std::string line;
    std::getline(in, line);
    std::istringstream(line) >> picture.width >> picture.height;
    std::getline(in, line);
    std::istringstream list(line);
    std::string word;
    list >> word; // "colours"
    std::vector<uint32_t> used;
    while (list >> word)
        used.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    while (std::getline(in, line)) {
        for (size_t at = 0; at + 1 < line.size(); at += 2)
            picture.colours.push_back(used.at(std::stoul(line.substr(at, 2), nullptr, 16)));
    }
    EXPECT_EQ(picture.colours.size(), static_cast<size_t>(picture.width * picture.height)) << name;
    return picture;
}

uint32_t Rgb(const cColour &colour)
{
    return static_cast<uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue);
}

// Loads a suite file that must load, with its whole console text.
void LoadOk(cBitmap &bitmap, const std::string &name, int width, int height)
{
    ExpectLoaded(bitmap, SuiteFile(name), width, height);
}

// The same picture as g/pal8.bmp in other forms: other headers, colour table
// lengths and places, pixel-data offsets, row orders and run-length
// compression. Each must give the same size, the same index at every pixel
// and the same colour for every index used.
TEST(BmpSuite, OtherFormsOfThe8BitPictureReadTheSame)
{
    cBitmap reference;
    LoadOk(reference, "g/pal8.bmp", 127, 64);
    const std::vector<cColour> expected = AllPixels(reference);

    const char *const forms[] = {
        "g/pal8-0.bmp",       // image size 0, colour count 0
        "g/pal8os2.bmp",      // 12-byte core header, 3-byte colours
        "g/pal8rle.bmp",      // run-length compressed
        "g/pal8topdown.bmp",  // negative height
        "g/pal8v4.bmp",       // 108-byte header
        "g/pal8v5.bmp",       // 124-byte header
        "q/pal8offs.bmp",     // 100 unused bytes before the pixel data
        "q/pal8os2sp.bmp",    // core header, 252 colours before the pixels
        "q/pal8os2-hs.bmp",   // core header, odd reserved fields
        "q/pal8os2-sz.bmp",   // core header, wrong file size
        "q/pal8os2v2.bmp",    // 64-byte header
        "q/pal8os2v2-sz.bmp", // 64-byte header, wrong file size
        "q/pal8os2v2-16.bmp", // 16-byte header: the fields after the bit count left out
        "q/pal8os2v2-40sz.bmp",
        "q/pal8oversizepal.bmp", // 300 colours, 44 of them past what 8 bits index
        "b/badpalettesize.bmp",  // a colour count of 305402420
        "b/rletopdown.bmp",      // run-length compressed and top-down
    };
    for (const char *form : forms) {
        SCOPED_TRACE(form);
        cBitmap bitmap;
        LoadOk(bitmap, form, 127, 64);
        const std::vector<cColour> colours = AllPixels(bitmap);
        ASSERT_EQ(colours.size(), expected.size());
        for (size_t i = 0; i < colours.size(); ++i) {
            ASSERT_EQ(colours[i].index, expected[i].index) << "pixel " << i;
            ASSERT_EQ(Rgb(colours[i]), Rgb(expected[i])) << "pixel " << i;
        }
    }
}

// Every pixel's colour as the other reader sees it: 1-, 2- and 4-bit
// pixels, rows of every padding, run-length data that skips pixels (they
// are index 0) or ends early, and broken headers that still describe a
// readable picture.
TEST(BmpSuite, PicturesMatchAnotherReader)
{
    struct Case {
        const char *file;
        const char *expected;
    };
    const Case cases[] = {
        {"g/pal1.bmp", "pal1"},
        {"g/pal1bg.bmp", "pal1bg"},
        {"g/pal1wb.bmp", "pal1wb"},
        {"g/pal4.bmp", "pal4"},
        {"g/pal4gs.bmp", "pal4gs"},
        {"g/pal4rle.bmp", "pal4rle"},
        {"g/pal8.bmp", "pal8"},
        {"g/pal8gs.bmp", "pal8gs"},
        {"g/pal8nonsquare.bmp", "pal8nonsquare"},
        {"g/pal8w124.bmp", "pal8w124"},
        {"g/pal8w125.bmp", "pal8w125"},
        {"g/pal8w126.bmp", "pal8w126"},
        {"q/pal1p1.bmp", "pal1p1"}, // one colour: index 1 is past the table, black
        {"q/pal2.bmp", "pal2"},
        {"q/pal2color.bmp", "pal2color"},
        {"q/pal4rlecut.bmp", "pal4rlecut"},
        {"q/pal4rletrns.bmp", "pal4rletrns"},
        {"q/pal8rlecut.bmp", "pal8rlecut"},
        {"q/pal8rletrns.bmp", "pal8rletrns"},
        // Wrong fields the loader does not need: the same picture as pal1.
        {"b/badbitssize.bmp", "pal1"}, // image size 2129587950: rows of standard length
        {"b/baddens1.bmp", "pal1"},    // resolution fields
        {"b/baddens2.bmp", "pal1"},
        {"b/badfilesize.bmp", "pal1"},   // file size field
        {"b/badheadersize.bmp", "pal1"}, // a 66-byte header
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const Picture expected = ReadExpected(c.expected);
        cBitmap bitmap;
        LoadOk(bitmap, c.file, expected.width, expected.height);
        const std::vector<cColour> colours = AllPixels(bitmap);
        ASSERT_EQ(colours.size(), expected.colours.size());
        for (size_t i = 0; i < colours.size(); ++i) {
            ASSERT_EQ(Rgb(colours[i]), expected.colours[i])
                << "pixel " << i % static_cast<size_t>(expected.width) << ","
                << i / static_cast<size_t>(expected.width);
        }
    }
}

// Indices past the end of a short colour table are black.
TEST(BmpSuite, IndicesPastTheColourTableAreBlack)
{
    cBitmap bitmap;
    LoadOk(bitmap, "b/pal8badindex.bmp", 127, 64); // a table of 101 colours
    int pastTheTable = 0;
    for (const cColour &colour : AllPixels(bitmap)) {
        if (colour.index >= 101) {
            ++pastTheTable;
            ASSERT_EQ(Rgb(colour), 0u) << int(colour.index);
        }
    }
    EXPECT_GT(pastTheTable, 0);
}

// Files that are refused, each with one line.
TEST(BmpSuite, RefusedFilesEndWithOneLine)
{
    const std::string wrongType = " Wrong bitmap type in ( Must be 256 colours non-compressed )\n";
    const std::string unreadable = " Bitmap image is 127x64\nError reading image data from file\n";
    struct Case {
        const char *file;
        std::string lines; // after the "Loading" line
    };
    const Case cases[] = {
        // Not palettised, or compressed in a way the loader does not decode.
        {"g/rgb16.bmp", wrongType},
        {"g/rgb16-565.bmp", wrongType},
        {"q/rgba64.bmp", wrongType},
        {"q/rgb24jpeg.bmp", wrongType},
        {"q/rgb24png.bmp", wrongType},
        {"q/rgb24rle24.bmp", wrongType},
        {"q/pal1huffmsb.bmp", wrongType},
        {"b/badbitcount.bmp", wrongType},
        {"b/badplanes.bmp", wrongType},
        {"b/rgb16-880.bmp", wrongType},
        // Run-length data that sets pixels outside the picture.
        {"b/badrle.bmp", unreadable},
        {"b/badrlebis.bmp", unreadable},
        {"b/badrleter.bmp", unreadable},
        {"b/badrle4.bmp", unreadable},
        {"b/badrle4bis.bmp", unreadable},
        {"b/badrle4ter.bmp", unreadable},
        // Pixel data cut short.
        {"b/shortfile.bmp", unreadable},
        // A 24-bit header that claims 3000000x2000000 pixels in a small file.
        {"b/reallybig.bmp",
         " Bitmap image is 3000000x2000000\nError reading image data from file\n"},
        {"b/badwidth.bmp",
         " Bitmap image is -127x64\nSomething wrong with the stride for this image\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = SuiteFile(c.file);
        cBitmap bitmap;
        ExpectRefused(bitmap, path, c.lines);
    }
}

// Truecolour files are read when their colours are the Spectrum's; the
// suite's are gradients, refused at their first pixel that is not.
TEST(BmpSuite, TruecolourGradientsAreRefusedAtTheirFirstOtherColour)
{
    for (const char *file : {"g/rgb24.bmp", "g/rgb32.bmp", "q/rgba32abf.bmp"}) {
        SCOPED_TRACE(file);
        const std::string path = SuiteFile(file);
        cBitmap bitmap;
        ExpectRefused(bitmap, path,
                      " Bitmap image is 127x64\n Pixel 1,0 of '" + path +
                          "' is #FF0808, not a Spectrum colour: the picture must use the "
                          "Spectrum's colours or a palette\n");
    }
}

} // namespace
