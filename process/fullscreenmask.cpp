// Full-screen masks: masked graphics for the top one, two or three thirds of
// the screen, packed so that transparent groups cost almost nothing and
// opaque groups carry no mask bytes.
#include "process/fullscreenmask.h"

#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

#include <cstdio>
#include <new>


// The mask bytes of the two kinds of group that are packed into runs.
static const unsigned char kOpaque = 0x00;
static const unsigned char kTransparent = 0xFF;
// A run record counts its groups in one byte.
static const size_t kLongestRun = 255;

// The longest stream a picture of this height can give: opaque groups
// alternating with other groups cost 5 bytes for every two groups, and the
// end record adds 2.
static size_t LongestStream(int height)
{
    return 80 * static_cast<size_t>(height) + 2;
}

std::vector<unsigned char> GrabFullScreenMask(const cBitmap &bitmap)
{
    const int height = bitmap.GetHeight();
    std::vector<unsigned char> pairs;
    try {
        pairs.reserve(64 * static_cast<size_t>(height));
    } catch (const std::bad_alloc &) {
        return {};
    }
    // Every pixel but pure black is drawn: this is not the ink rule.
    auto roles = MaskRoles(
        bitmap, [](const cColour &pixel) { return (pixel.blue | pixel.green | pixel.red) != 0; });
    ForEachDisplayFileGroup(height, [&](int x, int y) {
        const MaskedGroup group = GrabMaskedGroup(roles, bitmap, x, y);
        pairs.push_back(group.mask);
        pairs.push_back(group.graphic);
    });
    return pairs;
}

// The number of consecutive groups from group on whose mask byte is mask, at
// most the longest run.
static size_t RunLength(const std::vector<unsigned char> &pairs, size_t group, size_t groups,
                        unsigned char mask)
{
    size_t run = 0;
    while (group + run < groups && run < kLongestRun && pairs[2 * (group + run)] == mask)
        ++run;
    return run;
}

bool CompressFullScreenMask(const std::vector<unsigned char> &pairs, int height, cBinWriter *writer)
{
    // Taking the longest stream's room up front means no append below can
    // need more memory.
    std::vector<unsigned char> stream;
    try {
        stream.reserve(LongestStream(height));
    } catch (const std::bad_alloc &) {
        return false;
    }

    const size_t groups = spectrum::kScreenColumns * static_cast<size_t>(height);
    size_t group = 0;
    while (group < groups) {
        const unsigned char mask = pairs[2 * group];
        if (mask != kOpaque && mask != kTransparent) {
            stream.push_back(mask);
            stream.push_back(pairs[2 * group + 1]);
            ++group;
            continue;
        }
        const size_t run = RunLength(pairs, group, groups, mask);
        stream.push_back(mask);
        stream.push_back(static_cast<unsigned char>(run));
        if (mask == kOpaque) {
            for (size_t k = 0; k < run; ++k)
                stream.push_back(pairs[2 * (group + k) + 1]);
        }
        group += run;
    }
    // The end is a transparent run of no groups.
    stream.push_back(kTransparent);
    stream.push_back(0x00);

    writer->WriteBytes(stream.data(), static_cast<int>(stream.size()));
    return true;
}

// Grabs the picture's pairs and packs them into the writer; the pair buffer
// is gone when this returns.
static bool PackPicture(const cBitmap &bitmap, cBinWriter *writer)
{
    const std::vector<unsigned char> pairs = GrabFullScreenMask(bitmap);
    if (pairs.empty()) {
        std::printf("Fullscreenmask failed to grab data!\n");
        return false;
    }
    if (!CompressFullScreenMask(pairs, bitmap.GetHeight(), writer)) {
        std::printf("Fullscreenmask failed to compress data!\n");
        return false;
    }
    return true;
}

bool process_fullscreenmask(const char *tagName, const char *fileName, const spritelayout::Layout &,
                 cBinWriter *writer, FILE *includeFile, int address)
{
    cBitmap bitmap;
    if (!ReadImage(fileName, bitmap, ConverterName(DataType::FullScreenMask)))
        return false;

    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if (width != spectrum::kScreenWidth || !IsScreenThirdsHeight(height)) {
        std::printf("Fullscreenmask image must be 256x64, 256x128 or 256x192\n");
        return false;
    }

    if (!PackPicture(bitmap, writer))
        return false;

    WriteBlockIntro(includeFile, DataType::FullScreenMask, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "width", width);
    WriteEqu(includeFile, tagName, "height", height);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    return true;
}
