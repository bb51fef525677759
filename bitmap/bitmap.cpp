// Loading pictures, and reading their pixels.
//
// A file is read as a PNG file when it starts with the PNG signature (see
// pngfile.cpp), and as a BMP file otherwise, whatever its name.
//
// Loading a BMP file runs in steps: the file header, the information header,
// the colour table, then the pixel data. Each step checks what it reads and
// refuses the file with its own line.
//
// The files image tools write come in several forms, and all of them are read:
// information headers of any size from the 12-byte core header (3-byte colour
// entries) to the 124-byte fifth version (4-byte entries); colour tables of any
// length; 1-, 2-, 4- and 8-bit pixels, run-length compressed or not; rows bottom
// first or top first. 24- and 32-bit pixels are read when they are the
// Spectrum's colours (see spectrumcolours.h). Nothing is allocated before the
// file is known to hold the data it stands for.
#include "bitmap/bitmap.h"

#include "bitmap/pngfile.h"
#include "bitmap/spectrumcolours.h"
#include "common/file.h"

#include <climits>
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
static constexpr uint32_t kCoreHeaderSize = 12; // 16-bit sizes, 3-byte colours
static constexpr uint32_t kShortestInfoHeader = 16;
static constexpr size_t kInfoHeaderFields = 40; // the fields every longer header shares
static constexpr size_t kInfoHeaderMasks = 56;  // and the four channel masks after them
static constexpr uint16_t kSignature = 0x4D42;  // "BM"
static constexpr uint32_t kUncompressed = 0;
static constexpr uint32_t kRunLength8 = 1;
static constexpr uint32_t kRunLength4 = 2;
static constexpr uint32_t kBitFields = 3;      // channel masks, after the 40-byte header
static constexpr uint32_t kAlphaBitFields = 6; // the same with an alpha mask

// What the headers say about the image.
struct BmpHeader {
    uint32_t pixelOffset = 0; // where the pixel data starts in the file
    uint32_t infoSize = 0;    // size of the information header
    int32_t width = 0;
    int32_t height = 0; // negative for rows stored top first
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;   // bytes of pixel data, row ends included; may be 0
    uint32_t colourCount = 0; // 0 for as many as the pixels can index
    // Where a 24- or 32-bit pixel holds each channel.
    uint32_t redMask = 0x00FF0000;
    uint32_t greenMask = 0x0000FF00;
    uint32_t blueMask = 0x000000FF;
    uint32_t alphaMask = 0; // none

    bool IsTruecolour() const { return bitsPerPixel > 8; }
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

static bool SeekTo(FILE *file, int64_t position)
{
    return position >= 0 && position <= LONG_MAX &&
           std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

// The file's length in bytes, or -1 when it cannot be told.
static int64_t FileLength(FILE *file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(file);
}

static bool ReadFileHeader(FILE *file, BmpHeader &header)
{
    uint8_t bytes[kFileHeaderSize];
    if (!ReadBytes(file, bytes, sizeof bytes) || ReadU16(bytes) != kSignature) {
        std::printf("%s", kInvalidHeader);
        return false;
    }
    header.pixelOffset = ReadU32(bytes + 10);
    return true;
}

// A channel mask that a pixel's byte can be read from: eight bits on a byte
// boundary.
static bool IsByteMask(uint32_t mask)
{
    return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
}

// Palettised pixels, 1 to 8 bits, uncompressed or run-length compressed with
// the scheme made for their size, in one plane; or uncompressed 24-bit
// pixels, or 32-bit pixels whose channels are bytes.
static bool IsSupportedType(const BmpHeader &header)
{
    if (header.planes != 1)
        return false;
    switch (header.bitsPerPixel) {
    case 1:
    case 2:
    case 24:
        return header.compression == kUncompressed;
    case 4:
        return header.compression == kUncompressed || header.compression == kRunLength4;
    case 8:
        return header.compression == kUncompressed || header.compression == kRunLength8;
    case 32:
        return (header.compression == kUncompressed || header.compression == kBitFields ||
                header.compression == kAlphaBitFields) &&
               IsByteMask(header.redMask) && IsByteMask(header.greenMask) &&
               IsByteMask(header.blueMask) &&
               (header.alphaMask == 0 || IsByteMask(header.alphaMask));
    default:
        return false;
    }
}

// The channel masks of a 32-bit file. Without them the pixel is blue,
// green, red and alpha bytes. Headers from 52 bytes hold them; after the
// 40-byte header they follow it, three or (with alpha) four of them.
static bool ReadMasks(FILE *file, const uint8_t *headerBytes, BmpHeader &header)
{
    if (header.bitsPerPixel != 32)
        return true;
    if (header.compression == kUncompressed) {
        header.alphaMask = 0xFF000000;
        return true;
    }
    if (header.compression != kBitFields && header.compression != kAlphaBitFields)
        return true;
    uint8_t bytes[16] = {};
    const size_t count = header.compression == kAlphaBitFields ? 16 : 12;
    if (header.infoSize >= kInfoHeaderFields + 12) {
        // Fields past a shorter header's end were left 0.
        std::memcpy(bytes, headerBytes + kInfoHeaderFields, kInfoHeaderMasks - kInfoHeaderFields);
    } else if (header.infoSize != kInfoHeaderFields || !ReadBytes(file, bytes, count)) {
        return false;
    }
    header.redMask = ReadU32(bytes);
    header.greenMask = ReadU32(bytes + 4);
    header.blueMask = ReadU32(bytes + 8);
    header.alphaMask = ReadU32(bytes + 12);
    return true;
}

// The core header holds 16-bit sizes and nothing after the bit count. Every
// other header holds 32-bit fields in the same order; a short one (from 16
// bytes) leaves out the fields at its end, which then count as 0.
static bool ReadInfoHeader(FILE *file, BmpHeader &header)
{
    uint8_t bytes[kInfoHeaderMasks] = {};
    if (!ReadBytes(file, bytes, 4)) {
        std::printf("%s", kWrongType);
        return false;
    }
    header.infoSize = ReadU32(bytes);
    if (header.infoSize == kCoreHeaderSize) {
        if (!ReadBytes(file, bytes + 4, kCoreHeaderSize - 4)) {
            std::printf("%s", kWrongType);
            return false;
        }
        header.width = ReadU16(bytes + 4);
        header.height = ReadU16(bytes + 6);
        header.planes = ReadU16(bytes + 8);
        header.bitsPerPixel = ReadU16(bytes + 10);
    } else {
        const size_t fields =
            header.infoSize < kInfoHeaderMasks ? header.infoSize : kInfoHeaderMasks;
        if (header.infoSize < kShortestInfoHeader || !ReadBytes(file, bytes + 4, fields - 4)) {
            std::printf("%s", kWrongType);
            return false;
        }
        header.width = ReadS32(bytes + 4);
        header.height = ReadS32(bytes + 8);
        header.planes = ReadU16(bytes + 12);
        header.bitsPerPixel = ReadU16(bytes + 14);
        header.compression = ReadU32(bytes + 16);
        header.imageSize = ReadU32(bytes + 20);
        header.colourCount = ReadU32(bytes + 32);
    }
    if (!ReadMasks(file, bytes, header) || !IsSupportedType(header)) {
        std::printf("%s", kWrongType);
        return false;
    }
    return true;
}

// The colour table follows the information header. It holds the header's
// colour count of entries, or one for every index the pixels can hold when
// that count is 0; the core header has no count, so its table runs up to the
// pixel data. Entries past the ones the pixels can index are not read, and
// indices past the table's end are black.
static bool ReadPalette(FILE *file, const BmpHeader &header, uint8_t (&palette)[256][3])
{
    std::memset(palette, 0, sizeof palette);
    const bool core = header.infoSize == kCoreHeaderSize;
    const size_t entrySize = core ? 3 : 4; // blue, green, red (and one unused byte)
    const int64_t tableStart = static_cast<int64_t>(kFileHeaderSize) + header.infoSize;
    const uint32_t indexable = 1u << header.bitsPerPixel;
    uint32_t entries = header.colourCount == 0 ? indexable : header.colourCount;
    if (core && header.pixelOffset > tableStart) {
        const uint32_t beforePixels = static_cast<uint32_t>((header.pixelOffset - tableStart) /
                                                            static_cast<int64_t>(entrySize));
        if (beforePixels < entries)
            entries = beforePixels;
    }
    if (entries > indexable)
        entries = indexable;

    uint8_t bytes[256 * 4];
    if (!SeekTo(file, tableStart) || !ReadBytes(file, bytes, entries * entrySize)) {
        std::printf("%s", kPaletteUnreadable);
        return false;
    }
    for (size_t entry = 0; entry < entries; ++entry)
        std::memcpy(palette[entry], bytes + entry * entrySize, 3);
    return true;
}

// Where the rows of an uncompressed image lie: from the pixel-data offset,
// `rowBytes` of pixels every `stride` bytes.
struct RowLayout {
    int64_t rowBytes = 0;
    int64_t stride = 0;
};

// Rows are as long as the image size divides among them, when it gives each
// row at least its pixels; otherwise (an image size of 0, say) they are the
// standard length, padded to a multiple of 4 bytes.
static RowLayout UncompressedRows(const BmpHeader &header, int64_t width, int64_t height)
{
    RowLayout layout;
    const int64_t rowBits = width * header.bitsPerPixel;
    layout.rowBytes = (rowBits + 7) / 8;
    layout.stride = (rowBits + 31) / 32 * 4;
    // (A whole-row test by division: rows of 32-bit pixels times the height
    // can pass the range of the product.)
    const int64_t imageSize = header.imageSize;
    if (imageSize / height >= layout.rowBytes && imageSize % height == 0)
        layout.stride = imageSize / height;
    return layout;
}

// The palette index of pixel x in a row of packed pixels, most significant
// bits first.
static uint8_t PackedIndex(const uint8_t *row, size_t x, unsigned bitsPerPixel)
{
    const size_t bit = x * bitsPerPixel;
    const unsigned shift = 8 - bitsPerPixel - static_cast<unsigned>(bit % 8);
    return static_cast<uint8_t>((row[bit / 8] >> shift) & ((1u << bitsPerPixel) - 1));
}

// The size of the image and where each of the file's rows goes in it.
struct Frame {
    size_t width = 0;
    size_t height = 0;
    bool topDown = false; // the file's first row is the top row

    size_t Row(size_t fileRow) const { return topDown ? fileRow : height - 1 - fileRow; }
};

// Reads the uncompressed rows at the file's current position into `data`;
// file row n starts at byte n * stride.
static bool ReadRowData(FILE *file, const BmpHeader &header, int64_t fileLength, const Frame &frame,
                        std::vector<uint8_t> &data, size_t &stride)
{
    const RowLayout layout = UncompressedRows(header, static_cast<int64_t>(frame.width),
                                              static_cast<int64_t>(frame.height));
    // The last row's padding may be missing. The rows must fit in what the
    // file holds after the offset, tested without forming a product that a
    // huge claimed size could overflow.
    const int64_t available = fileLength - header.pixelOffset;
    const int64_t rowsBefore = static_cast<int64_t>(frame.height - 1);
    if (layout.rowBytes > available || rowsBefore > (available - layout.rowBytes) / layout.stride) {
        std::printf("%s", kPixelsUnreadable);
        return false;
    }
    const int64_t dataLength = layout.stride * rowsBefore + layout.rowBytes;
    data.resize(static_cast<size_t>(dataLength));
    if (!ReadBytes(file, data.data(), data.size())) {
        std::printf("%s", kPixelsUnreadable);
        return false;
    }
    stride = static_cast<size_t>(layout.stride);
    return true;
}

// Reads the rows at the file's current position into `pixels`, one index a
// byte, top row first.
static bool ReadUncompressed(FILE *file, const BmpHeader &header, int64_t fileLength,
                             const Frame &frame, std::vector<uint8_t> &pixels)
{
    const size_t width = frame.width;
    const size_t height = frame.height;
    std::vector<uint8_t> data;
    size_t stride = 0;
    if (!ReadRowData(file, header, fileLength, frame, data, stride))
        return false;
    pixels.resize(width * height);
    for (size_t fileRow = 0; fileRow < height; ++fileRow) {
        const uint8_t *in = &data[fileRow * stride];
        uint8_t *out = &pixels[frame.Row(fileRow) * width];
        if (header.bitsPerPixel == 8) {
            std::memcpy(out, in, width);
        } else {
            for (size_t x = 0; x < width; ++x)
                out[x] = PackedIndex(in, x, header.bitsPerPixel);
        }
    }
    return true;
}

// Decodes run-length compressed pixels into `pixels`, top row first.
// Records are two bytes: a count and a value (a run of `count` pixels), or 0
// and a code: 0 ends the row, 1 ends the image, 2 moves as many pixels right
// and rows on as the next two bytes say, and 3 or more is a literal of that
// many pixels, padded to an even number of bytes. In 4-bit files each byte holds two pixels, high
// half first. Pixels no record sets are index 0. Pixels past the row's padding or the last row,
// and data that ends before the image does, refuse the file.
static bool DecodeRunLength(const std::vector<uint8_t> &data, unsigned bitsPerPixel,
                            const Frame &frame, std::vector<uint8_t> &pixels)
{
    const size_t width = frame.width;
    const size_t height = frame.height;
    pixels.assign(width * height, 0);
    size_t x = 0;
    size_t y = 0;
    size_t at = 0;
    // Some writers code a row's padding, up to the standard row length, as
    // pixels: those are dropped. A pixel further out means the data is not
    // this picture's.
    const size_t paddedWidth = (width * bitsPerPixel + 31) / 32 * 32 / bitsPerPixel;
    const auto put = [&](uint8_t index) {
        if (y >= height || x >= paddedWidth)
            return false;
        if (x < width)
            pixels[frame.Row(y) * width + x] = index;
        ++x;
        return true;
    };
    // Pixel `n` of a run or literal whose bytes are `value`s.
    const auto nth = [bitsPerPixel](uint8_t value, size_t n) {
        if (bitsPerPixel == 8)
            return value;
        return static_cast<uint8_t>(n % 2 == 0 ? value >> 4 : value & 0x0F);
    };
    while (at + 2 <= data.size()) {
        const uint8_t count = data[at];
        const uint8_t code = data[at + 1];
        at += 2;
        if (count > 0) {
            for (size_t n = 0; n < count; ++n) {
                if (!put(nth(code, n)))
                    return false;
            }
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            if (at + 2 > data.size())
                break;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            const size_t bytes = bitsPerPixel == 8 ? code : (code + 1u) / 2;
            if (at + bytes > data.size())
                break;
            for (size_t n = 0; n < code; ++n) {
                const uint8_t value = data[at + (bitsPerPixel == 8 ? n : n / 2)];
                if (!put(nth(value, n)))
                    return false;
            }
            at += (bytes + 1) / 2 * 2;
        }
    }
    // The data ended without an end-of-image record: whole if every row ended.
    return y >= height;
}

static bool ReadRunLength(FILE *file, const BmpHeader &header, int64_t fileLength,
                          const Frame &frame, std::vector<uint8_t> &pixels)
{
    // A two-byte record sets at most 255 pixels; a picture larger than its
    // data could describe that way is not backed by the file.
    const int64_t dataLength = fileLength - header.pixelOffset;
    if (static_cast<int64_t>(frame.width * frame.height) > dataLength / 2 * 255) {
        std::printf("%s", kPixelsUnreadable);
        return false;
    }
    std::vector<uint8_t> data(static_cast<size_t>(dataLength));
    if (!ReadBytes(file, data.data(), data.size()) ||
        !DecodeRunLength(data, header.bitsPerPixel, frame, pixels)) {
        std::printf("%s", kPixelsUnreadable);
        return false;
    }
    return true;
}

// The bit position of a byte mask's lowest bit.
static unsigned MaskShift(uint32_t mask)
{
    unsigned shift = 0;
    while (shift < 24 && (mask >> shift & 1) == 0)
        shift += 8;
    return shift;
}

// Reads 24- or 32-bit rows at the file's current position and turns them
// into colour numbers in `picture`, top row first; every pixel must be a
// Spectrum colour.
static bool ReadTruecolour(FILE *file, const BmpHeader &header, int64_t fileLength,
                           const Frame &frame, const char *fileName, PictureOut &picture)
{
    std::vector<uint8_t> data;
    size_t stride = 0;
    if (!ReadRowData(file, header, fileLength, frame, data, stride))
        return false;
    const size_t pixelBytes = header.bitsPerPixel / 8u;
    const auto value = [&](size_t x, size_t y) {
        const uint8_t *at = &data[frame.Row(y) * stride + x * pixelBytes];
        return pixelBytes == 4 ? ReadU32(at)
                               : static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16);
    };
    // Many writers leave the fourth byte 0: a picture whose alpha is 0
    // everywhere is opaque.
    bool hasAlpha = false;
    for (size_t y = 0; y < frame.height && header.alphaMask != 0 && !hasAlpha; ++y)
        for (size_t x = 0; x < frame.width && !hasAlpha; ++x)
            hasAlpha = (value(x, y) & header.alphaMask) != 0;

    const unsigned red = MaskShift(header.redMask);
    const unsigned green = MaskShift(header.greenMask);
    const unsigned blue = MaskShift(header.blueMask);
    const auto pixelAt = [&](size_t x, size_t y) {
        const uint32_t bits = value(x, y);
        TruecolourPixel pixel;
        pixel.red = static_cast<uint16_t>(bits >> red & 0xFF);
        pixel.green = static_cast<uint16_t>(bits >> green & 0xFF);
        pixel.blue = static_cast<uint16_t>(bits >> blue & 0xFF);
        pixel.transparent = hasAlpha && (bits & header.alphaMask) == 0;
        return pixel;
    };
    return MapSpectrumColours(frame.width, frame.height, 8, fileName, pixelAt, picture.pixels,
                              picture.palette);
}

// Reads the pixel data from the header's pixel-data offset into `picture`,
// top row first.
static bool ReadPixels(FILE *file, const BmpHeader &header, const char *fileName,
                       PictureOut &picture)
{
    const int width = picture.width;
    const int height = picture.height;
    if (height <= 0 || width < 0) {
        std::printf("%s", kBadStride);
        return false;
    }
    if (width == 0) {
        std::printf("%s", kPixelsUnreadable);
        return false;
    }
    const int64_t fileLength = FileLength(file);
    if (fileLength < header.pixelOffset || !SeekTo(file, header.pixelOffset)) {
        std::printf("%s", kSeekFailed);
        return false;
    }

    Frame frame;
    frame.width = static_cast<size_t>(width);
    frame.height = static_cast<size_t>(height);
    frame.topDown = header.height < 0;
    if (header.IsTruecolour())
        return ReadTruecolour(file, header, fileLength, frame, fileName, picture);
    return header.compression == kUncompressed
               ? ReadUncompressed(file, header, fileLength, frame, picture.pixels)
               : ReadRunLength(file, header, fileLength, frame, picture.pixels);
}

// Reads a BMP file from its start into `picture`.
static bool LoadBmp(FILE *file, const char *fileName, PictureOut &picture)
{
    BmpHeader header;
    if (!SeekTo(file, 0) || !ReadFileHeader(file, header) || !ReadInfoHeader(file, header))
        return false;
    // A negative height marks rows stored top first; the picture is as high
    // either way. (The most negative height has no positive counterpart and
    // is refused with the pixel data.)
    picture.width = header.width;
    picture.height =
        header.height < 0 && header.height != INT32_MIN ? -header.height : header.height;
    std::printf(" Bitmap image is %dx%d\n", picture.width, picture.height);

    // A truecolour picture has no colour table to read: its palette is the
    // Spectrum's.
    if (!header.IsTruecolour() && !ReadPalette(file, header, picture.palette))
        return false;
    return ReadPixels(file, header, fileName, picture);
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

    FilePtr file = OpenInput(fileName);
    if (!file) {
        std::printf("%s", kCannotOpen);
        return false;
    }

    uint8_t signature[8];
    const size_t signatureBytes = std::fread(signature, 1, sizeof signature, file.get());
    PictureOut picture{width, height, palette, pixels};
    bool read = false;
    try {
        read = IsPngSignature(signature, signatureBytes) ? LoadPng(file.get(), fileName, picture)
                                                         : LoadBmp(file.get(), fileName, picture);
    } catch (const std::bad_alloc &) {
        std::printf("%s", kNoMemory);
    }
    if (!read) {
        Free();
        return false;
    }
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

cColour cBitmap::MissingPixel() const
{
    if (!loaded)
        std::printf(" Trying to grab a pixel from an unloaded image!\n");
    else
        std::printf(" Trying to grab pixel from outside image!\n");
    return {};
}

int cBitmap::MissingPixelIndex() const
{
    if (!loaded)
        std::printf(" Trying to grab a pixel index from an unloaded image!\n");
    else
        std::printf(" Trying to grab pixel index from outside image!\n");
    return 0;
}

// An image without pixel data is unloaded: pixel requests after this get the
// unloaded line instead of reading released memory.
void cBitmap::Free()
{
    std::vector<uint8_t>().swap(pixels);
    loaded = false;
}
