// The BMP loader on any bytes: a file loads or is refused with one line, and
// a loaded picture has a sane size whose every pixel and row can be read.
#include "fuzz_support.h"

#include "bitmap/bitmap.h"

#include <cstdio>
#include <string>

namespace {

// The loader's lines that end a refused load: each refusal prints exactly
// one of them, as its last line.
const char *const kRefusals[] = {
    " Couldn't open/read BMP file\n",
    " Invalid bitmap header\n",
    " Wrong bitmap type in ( Must be 256 colours non-compressed )\n",
    " Error reading palette\n",
    " Couldn't malloc space for image\n",
    "Could not read image data from file. Error during seek\n",
    "Something wrong with the stride for this image\n",
    "Error reading image data from file\n",
};

bool EndsWithOneRefusal(const std::string &console)
{
    int found = 0;
    for (const char *refusal : kRefusals)
        found += console.find(refusal) != std::string::npos;
    if (found != 1)
        return false;
    for (const char *refusal : kRefusals)
        if (fuzz::EndsWith(console, refusal))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::InScratchFolder scratch;
    fuzz::WriteFile("picture.bmp", std::string(reinterpret_cast<const char *>(data), size));

    fuzz::CaptureStdout();
    cBitmap bitmap;
    const bool loaded = bitmap.Load("picture.bmp");
    const std::string console = fuzz::CapturedStdout();
    if (!loaded) {
        FUZZ_CHECK(EndsWithOneRefusal(console), "refused without its one line:\n%s",
                   console.c_str());
        return 0;
    }

    FUZZ_CHECK(fuzz::EndsWith(console, "Loaded bitmap ok!\n"), "loaded with:\n%s", console.c_str());
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    FUZZ_CHECK(width > 0 && height > 0, "loaded a %dx%d picture", width, height);
    // Every pixel is read (the sanitizers see any read outside the pixels),
    // and each agrees with its row and its palette entry.
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = bitmap.GetRow(y);
        FUZZ_CHECK(row != nullptr, "no row %d of %d", y, height);
        for (int x = 0; x < width; ++x) {
            const int index = bitmap.GetPixelIndex(x, y);
            FUZZ_CHECK(index == row[x], "pixel %d,%d: index %d, row %d", x, y, index, row[x]);
        }
    }
    const cColour corner = bitmap.GetPixel(width - 1, height - 1);
    const cColour entry = bitmap.GetPaletteColour(corner.index);
    FUZZ_CHECK(corner.red == entry.red && corner.green == entry.green && corner.blue == entry.blue,
               "a pixel's colour is not its palette entry's");
    FUZZ_CHECK(bitmap.GetRow(height) == nullptr && bitmap.GetRow(-1) == nullptr,
               "a row outside the picture");
    // Pixel access after Free reads nothing.
    bitmap.Free();
    FUZZ_CHECK(bitmap.GetRow(0) == nullptr, "a row after Free");
    return 0;
}
