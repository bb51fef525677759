// The picture loader on any bytes, BMP or PNG: a file loads or is refused
// with one line, and a loaded picture has a sane size whose every pixel and
// row can be read. The file is always named picture.bmp: the loader goes by
// the contents.
#include "fuzz_support.h"

#include "bitmap/bitmap.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The loader's lines that end a refused load: each refusal prints exactly
// one of them, as its last line. Those that carry numbers are matched by
// their start and end.
struct Refusal {
    const char *start;
    const char *end;
};

const Refusal kNumberedRefusals[] = {
    {" PNG file 'picture.bmp' is too small to hold a ", " picture\n"},
    {" Pixel ", ": the picture must use the Spectrum's colours or a palette\n"},
};

const char *const kRefusals[] = {
    " PNG file 'picture.bmp' is cut short\n",
    " PNG file 'picture.bmp' has a bad checksum\n",
    " PNG file 'picture.bmp' is damaged\n",
    " PNG file 'picture.bmp' is greyscale: the picture must use a palette\n",
    " Couldn't open/read BMP file\n",
    " Invalid bitmap header\n",
    " Wrong bitmap type in ( Must be 256 colours non-compressed )\n",
    " Error reading palette\n",
    " Couldn't malloc space for image\n",
    "Could not read image data from file. Error during seek\n",
    "Something wrong with the stride for this image\n",
    "Error reading image data from file\n",
};

bool StartsWith(const std::string &text, const char *start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

// The console is the "Loading" line, at most the size line, and one refusal.
bool EndsWithOneRefusal(const std::string &console)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < console.size();) {
        const size_t end = console.find('\n', at);
        if (end == std::string::npos)
            return false;
        lines.push_back(console.substr(at, end + 1 - at));
        at = end + 1;
    }
    if (lines.size() < 2 || lines.size() > 3 || !StartsWith(lines[0], "Loading bitmap image '"))
        return false;
    if (lines.size() == 3 && !StartsWith(lines[1], " Bitmap image is "))
        return false;
    const std::string &last = lines.back();
    for (const char *refusal : kRefusals)
        if (last == refusal)
            return true;
    for (const Refusal &refusal : kNumberedRefusals)
        if (StartsWith(last, refusal.start) && fuzz::EndsWith(last, refusal.end) &&
            last.find('\n') == last.size() - 1)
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
