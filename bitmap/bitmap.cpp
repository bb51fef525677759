// Loading 8-bit palettised BMP files, and reading their pixels.
//
// Loading runs in steps: the file header, the information header, the colour
// table, then the pixel data. Each step checks what it reads and refuses the
// file with its own line, so that a new header form or pixel layout can be
// added to one step without disturbing the others.
#include "bitmap/bitmap.h"

#include "common/file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

// The lines of the loader's refusals.
static constexpr const char *kCannotOpen = " Couldn't open/read BMP file\n";
static constexpr const char *kInvalidHeader = " Invalid bitmap header\n";
static constexpr const char *kWrongType =
    " Wrong bitmap type in ( Must be 256 colours non-compressed )\n";
static constexpr const char *kPaletteUnreadable = " Error reading palette\n";
static constexpr const char *kNoMemory = " Couldn't malloc space for image\n";
static constexpr const char *kSeekFailed =
    "Could not read image data from file. Error during seek\n";
static constexpr const char *kBadStride = "Something wrong with the stride for this image\n";
static constexpr const char *kPixelsUnreadable = "Error reading image data from file\n";

static constexpr size_t kFileHeaderSize = 14;
static constexpr size_t kInfoHeaderSize = 40;
static constexpr size_t kPaletteEntries = 256;
static constexpr size_t kPaletteEntrySize = 4; // blue, green, red, unused
static constexpr uint16_t kSignature = 0x4D42; // "BM"

// The header fields the loader uses.
struct BmpHeader {
    uint16_t signature = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    int32_t imageSize = 0; // bytes of pixel data, row ends included
};

// Where the rows lie in the file: the last `imageSize` bytes, each row
// `width` bytes followed by `gap` unused bytes, bottom row first.
struct PixelLayout {
    int64_t imageSize = 0;
    int64_t gap = 0;
};

static uint16_t ReadU16(const uint8_t *bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

static uint32_t ReadU32(const uint8_t *bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

static int32_t ReadS32(const uint8_t *bytes)
{
    return static_cast<int32_t>(ReadU32(bytes));
}

static bool ReadBytes(FILE *file, uint8_t *buffer, size_t count)
{
    return std::fread(buffer, 1, count, file) == count;
}

static bool ReadFileHeader(FILE *file, BmpHeader &header)
{
    uint8_t bytes[kFileHeaderSize];
    if (!ReadBytes(file, bytes, sizeof bytes)) {
        std::printf("%s", kInvalidHeader);
        return false;
    }
    header.signature = ReadU16(bytes);
    if (header.signature != kSignature) {
        std::printf("%s", kInvalidHeader);
        return false;
    }
    return true;
}

// Only one plane of 8-bit uncompressed pixels is read.
static bool IsSupportedType(const BmpHeader &header)
{
    if (header.planes != 1)
        return false;
    if (header.bitsPerPixel != 8)
        return false;
    if (header.compression != 0)
        return false;
    return true;
}

static bool ReadInfoHeader(FILE *file, BmpHeader &header)
{
    uint8_t bytes[kInfoHeaderSize];
    if (!ReadBytes(file, bytes, sizeof bytes)) {
        std::printf("%s", kWrongType);
        return false;
    }
    header.width = ReadS32(bytes + 4);
    header.height = ReadS32(bytes + 8);
    header.planes = ReadU16(bytes + 12);
    header.bitsPerPixel = ReadU16(bytes + 14);
    header.compression = ReadU32(bytes + 16);
    header.imageSize = ReadS32(bytes + 20);
    if (!IsSupportedType(header)) {
        std::printf("%s", kWrongType);
        return false;
    }
    return true;
}

// The colour table always has 256 entries, straight after the information
// header.
static bool ReadPalette(FILE *file, uint8_t (&palette)[256][3])
{
    uint8_t bytes[kPaletteEntries * kPaletteEntrySize];
    if (!ReadBytes(file, bytes, sizeof bytes)) {
        std::printf("%s", kPaletteUnreadable);
        return false;
    }
    for (size_t entry = 0; entry < kPaletteEntries; ++entry)
        std::memcpy(palette[entry], bytes + entry * kPaletteEntrySize, 3);
    return true;
}

// Finds the pixel data, the last `imageSize` bytes of the file, and works
// out the gap after each row from the image size. Everything is checked
// against the file's length, so that nothing is allocated that the file
// cannot fill.
static bool LocatePixelData(FILE *file, const BmpHeader &header, PixelLayout &layout)
{
    if (header.imageSize < 0) {
        std::printf("%s", kNoMemory);
        return false;
    }
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::printf("%s", kSeekFailed);
        return false;
    }
    const long fileLength = std::ftell(file);
    if (fileLength < 0 || header.imageSize > fileLength ||
        std::fseek(file, -static_cast<long>(header.imageSize), SEEK_END) != 0) {
        std::printf("%s", kSeekFailed);
        return false;
    }

    // The gap is whatever the image size leaves over per row. Top-down files
    // (negative height) are not read.
    const int64_t width = header.width;
    const int64_t height = header.height;
    const int64_t imageSize = header.imageSize;
    if (height <= 0 || width < 0 || imageSize < width * height) {
        std::printf("%s", kBadStride);
        return false;
    }
    const int64_t gap = (imageSize - width * height) / height;
    if ((width + gap) * height != imageSize) {
        std::printf("%s", kBadStride);
        return false;
    }
    layout.imageSize = imageSize;
    layout.gap = gap;
    return true;
}

// Reads the rows at the file's current position into `pixels`, top row
// first. The caller has checked that the file holds them all.
static bool ReadPixelRows(FILE *file, const BmpHeader &header, const PixelLayout &layout,
                          std::vector<uint8_t> &pixels)
{
    const size_t width = static_cast<size_t>(header.width);
    const size_t height = static_cast<size_t>(header.height);
    if (width == 0) {
        std::printf("%s", kPixelsUnreadable);
        return false;
    }
    try {
        std::vector<uint8_t> fileRows(static_cast<size_t>(layout.imageSize));
        if (!ReadBytes(file, fileRows.data(), fileRows.size())) {
            std::printf("%s", kPixelsUnreadable);
            return false;
        }
        pixels.resize(width * height);
        const size_t stride = width + static_cast<size_t>(layout.gap);
        for (size_t fileRow = 0; fileRow < height; ++fileRow) {
            const size_t row = height - 1 - fileRow;
            std::memcpy(&pixels[row * width], &fileRows[fileRow * stride], width);
        }
    } catch (const std::bad_alloc &) {
        pixels.clear();
        std::printf("%s", kNoMemory);
        return false;
    }
    return true;
}

bool cColour::IsMaskColour() const
{
    return blue == 255 && green == 0 && red == 255;
}

float cColour::GetLuminance() const
{
    const double blueWeight = 0.3f;
    const double greenWeight = 0.4f;
    const double redWeight = 0.3f;
    const double sum = blue * blueWeight + green * greenWeight + red * redWeight;
    return static_cast<float>(sum / 255.0);
}

cBitmap::~cBitmap()
{
    Free();
}

bool cBitmap::Load(const char *fileName)
{
    Free();
    std::printf("Loading bitmap image '%s'\n", fileName);

    FilePtr file = OpenForReading(fileName);
    if (!file) {
        std::printf("%s", kCannotOpen);
        return false;
    }

    BmpHeader header;
    if (!ReadFileHeader(file.get(), header) || !ReadInfoHeader(file.get(), header))
        return false;
    width = header.width;
    height = header.height;
    std::printf(" Bitmap image is %dx%d\n", width, height);

    if (!ReadPalette(file.get(), palette))
        return false;

    PixelLayout layout;
    std::vector<uint8_t> rows;
    if (!LocatePixelData(file.get(), header, layout) ||
        !ReadPixelRows(file.get(), header, layout, rows))
        return false;

    pixels = std::move(rows);
    loaded = true;
    std::printf("Loaded bitmap ok!\n");
    return true;
}

int cBitmap::GetWidth() const
{
    return width;
}

int cBitmap::GetHeight() const
{
    return height;
}

cColour cBitmap::GetPixel(int x, int y) const
{
    if (!loaded) {
        std::printf(" Trying to grab a pixel from an unloaded image!\n");
        return {};
    }
    if (x < 0 || x >= width || y < 0 || y >= height) {
        std::printf(" Trying to grab pixel from outside image!\n");
        return {};
    }
    const uint8_t index =
        pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    cColour colour;
    colour.index = index;
    colour.blue = palette[index][0];
    colour.green = palette[index][1];
    colour.red = palette[index][2];
    return colour;
}

int cBitmap::GetPixelIndex(int x, int y) const
{
    if (!loaded) {
        std::printf(" Trying to grab a pixel index from an unloaded image!\n");
        return 0;
    }
    if (x < 0 || x >= width || y < 0 || y >= height) {
        std::printf(" Trying to grab pixel index from outside image!\n");
        return 0;
    }
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

// An image without pixel data is unloaded: pixel requests after this get the
// unloaded line instead of reading released memory.
void cBitmap::Free()
{
    std::vector<uint8_t>().swap(pixels);
    loaded = false;
}
