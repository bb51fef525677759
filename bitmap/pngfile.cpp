// Reading PNG files.
//
// The whole file is read into memory and its chunks are walked first: a file
// that ends early, a chunk whose checksum is wrong and a header that cannot
// be a picture are refused with the loader's own lines before libpng sees
// them, and so is a header that claims more pixels than the file's image
// data could hold at deflate's best ratio, so that nothing is allocated that
// the file cannot back. libpng then decodes the image data from memory; its
// warnings are dropped and its errors become one refusal line.
#include "bitmap/pngfile.h"

#include "bitmap/spectrumcolours.h"
#include "common/file.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
static constexpr size_t kChunkFrame = 12; // length, type and checksum around the data
static constexpr uint32_t kHeaderLength = 13;
// Deflate codes a run of 258 bytes in no fewer than 2 bits, so a stream
// never stands for more than 1032 bytes a byte.
static constexpr uint64_t kMostInflatedPerByte = 1032;
// Ancillary chunks that libpng keeps (texts, profiles) may take this much.
static constexpr png_alloc_size_t kChunkMemory = 8u << 20;

enum : int {
    kGreyscale = 0,
    kTruecolour = 2,
    kPalettised = 3,
    kGreyscaleAlpha = 4,
    kTruecolourAlpha = 6,
};

// What the chunks say about the picture.
struct PngLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool hasTransparency = false; // a tRNS chunk
    uint64_t imageDataBytes = 0;  // the IDAT chunks' data, added up
};

enum class ChunkScan { Whole, Cut, BadChecksum, Damaged };

static uint32_t ReadBigEndian32(const uint8_t *bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

static bool IsChunk(const uint8_t *type, const char *name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Bit depths the format allows for each colour type.
static bool IsValidDepth(int colourType, int bitDepth)
{
    switch (colourType) {
    case kGreyscale:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case kPalettised:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case kTruecolour:
    case kGreyscaleAlpha:
    case kTruecolourAlpha:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

static bool ReadHeaderChunk(const uint8_t *data, uint32_t length, PngLayout &layout)
{
    if (length != kHeaderLength)
        return false;
    layout.width = ReadBigEndian32(data);
    layout.height = ReadBigEndian32(data + 4);
    layout.bitDepth = data[8];
    layout.colourType = data[9];
    const int interlace = data[12];
    return layout.width > 0 && layout.width <= PNG_UINT_31_MAX && layout.height > 0 &&
           layout.height <= PNG_UINT_31_MAX && IsValidDepth(layout.colourType, layout.bitDepth) &&
           interlace <= 1;
}

// Walks the chunks from the signature to IEND, checking each one's length
// and checksum.
static ChunkScan ScanChunks(const std::vector<uint8_t> &file, PngLayout &layout)
{
    size_t at = sizeof kSignature;
    for (bool first = true;; first = false) {
        if (file.size() - at < kChunkFrame)
            return ChunkScan::Cut;
        const uint32_t length = ReadBigEndian32(&file[at]);
        const uint8_t *type = &file[at + 4];
        if (length > PNG_UINT_31_MAX)
            return ChunkScan::Damaged;
        if (file.size() - at - kChunkFrame < length)
            return ChunkScan::Cut;
        const uint8_t *data = type + 4;
        const uLong checksum = crc32(crc32(0, nullptr, 0), type, 4 + length);
        if (checksum != ReadBigEndian32(data + length))
            return ChunkScan::BadChecksum;
        if (first != IsChunk(type, "IHDR"))
            return ChunkScan::Damaged;
        if (first && !ReadHeaderChunk(data, length, layout))
            return ChunkScan::Damaged;
        if (IsChunk(type, "IDAT"))
            layout.imageDataBytes += length;
        else if (IsChunk(type, "tRNS"))
            layout.hasTransparency = true;
        else if (IsChunk(type, "IEND"))
            return ChunkScan::Whole;
        at += kChunkFrame + length;
    }
}

// The bytes of one decoded row: one index a pixel for a palettised picture,
// and three or four channels of one or two bytes for a truecolour one (a
// transparency chunk adds an alpha channel).
static uint64_t DecodedRowBytes(const PngLayout &layout)
{
    if (layout.colourType == kPalettised)
        return layout.width;
    const bool alpha = layout.colourType == kTruecolourAlpha || layout.hasTransparency;
    return uint64_t{layout.width} * (alpha ? 4u : 3u) * static_cast<unsigned>(layout.bitDepth / 8);
}

// The least image data the picture needs once inflated: each row's filter
// byte and its packed pixels.
static uint64_t InflatedBytes(const PngLayout &layout)
{
    static const unsigned kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    const uint64_t bitsPerPixel =
        uint64_t{kChannels[layout.colourType]} * static_cast<uint64_t>(layout.bitDepth);
    return uint64_t{layout.height} * (1 + (layout.width * bitsPerPixel + 7) / 8);
}

// The file's bytes for libpng to read.
struct MemorySource {
    const uint8_t *bytes;
    size_t size;
    size_t at;
};

static void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto *source = static_cast<MemorySource *>(png_get_io_ptr(png));
    if (source->size - source->at < count)
        png_error(png, "read past the end");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

static void OnLibpngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void OnLibpngWarning(png_structp, png_const_charp) {}

// The palette entries and their transparency, as the file holds them.
struct PngPalette {
    int count = 0;
    png_color colours[256] = {};
    int alphaCount = 0;
    png_byte alpha[256] = {};
};

// Decodes the image data into `rows`, sized by the caller for the decoded
// rows. libpng reports errors by a jump back to here, so nothing in this
// function owns anything.
static bool Decode(png_structp png, png_infop info, MemorySource *source, png_bytepp rows,
                   size_t rowBytes, PngPalette *palette)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, kChunkMemory);
    png_set_check_for_invalid_index(png, 0);
    png_set_read_fn(png, source, ReadFromMemory);
    png_read_info(png, info);

    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours = nullptr;
        if (png_get_PLTE(png, info, &colours, &palette->count) != 0)
            std::memcpy(palette->colours, colours,
                        sizeof(png_color) * static_cast<size_t>(palette->count));
        png_bytep alpha = nullptr;
        if (png_get_tRNS(png, info, &alpha, &palette->alphaCount, nullptr) != 0 && alpha)
            std::memcpy(palette->alpha, alpha, static_cast<size_t>(palette->alphaCount));
        else
            palette->alphaCount = 0;
        png_set_packing(png);
    } else if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_tRNS_to_alpha(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != rowBytes)
        return false;
    png_read_image(png, rows);
    return true;
}

// Decodes the picture into `decoded`, rowBytes a row, through libpng.
static bool DecodeWithLibpng(const std::vector<uint8_t> &file, size_t rowBytes, size_t height,
                             std::vector<uint8_t> &decoded, PngPalette &palette)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnLibpngError, OnLibpngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; ++y)
        rows[y] = &decoded[y * rowBytes];
    MemorySource source{file.data(), file.size(), 0};
    const bool decodedOk = Decode(png, info, &source, rows.data(), rowBytes, &palette);
    png_destroy_read_struct(&png, &info, nullptr);
    return decodedOk;
}

// The palette's colours; an entry that is fully transparent is the mask
// colour, and entries past the palette's end are black.
static void FillPalette(const PngPalette &file, uint8_t (&palette)[256][3])
{
    std::memset(palette, 0, sizeof palette);
    for (int index = 0; index < file.count; ++index) {
        const bool transparent = index < file.alphaCount && file.alpha[index] == 0;
        palette[index][0] = transparent ? 255 : file.colours[index].blue;
        palette[index][1] = transparent ? 0 : file.colours[index].green;
        palette[index][2] = transparent ? 255 : file.colours[index].red;
    }
}

// Turns decoded truecolour rows (big-endian channels, alpha last) into
// colour numbers.
static bool MapTruecolour(const std::vector<uint8_t> &decoded, const PngLayout &layout,
                          size_t rowBytes, const char *fileName, PictureOut &picture)
{
    const size_t width = layout.width;
    const size_t channelBytes = static_cast<size_t>(layout.bitDepth) / 8;
    const size_t pixelBytes = rowBytes / width;
    const bool alpha = pixelBytes / channelBytes == 4;
    const auto pixelAt = [&](size_t x, size_t y) {
        const uint8_t *in = &decoded[y * rowBytes + x * pixelBytes];
        const auto channel = [in, channelBytes](size_t n) {
            const uint8_t *at = in + n * channelBytes;
            return static_cast<uint16_t>(channelBytes == 1 ? at[0] : at[0] << 8 | at[1]);
        };
        TruecolourPixel pixel;
        pixel.red = channel(0);
        pixel.green = channel(1);
        pixel.blue = channel(2);
        pixel.transparent = alpha && channel(3) == 0;
        return pixel;
    };
    return MapSpectrumColours(width, layout.height, layout.bitDepth, fileName, pixelAt,
                              picture.pixels, picture.palette);
}

bool IsPngSignature(const uint8_t *bytes, size_t count)
{
    return count >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

static bool Refuse(const char *fileName, const char *what)
{
    std::printf(" PNG file '%s' %s\n", fileName, what);
    return false;
}

static bool LoadPngBytes(const std::vector<uint8_t> &file, const char *fileName,
                         PictureOut &picture)
{
    PngLayout layout;
    switch (ScanChunks(file, layout)) {
    case ChunkScan::Cut:
        return Refuse(fileName, "is cut short");
    case ChunkScan::BadChecksum:
        return Refuse(fileName, "has a bad checksum");
    case ChunkScan::Damaged:
        return Refuse(fileName, "is damaged");
    case ChunkScan::Whole:
        break;
    }
    if (layout.colourType == kGreyscale || layout.colourType == kGreyscaleAlpha)
        return Refuse(fileName, "is greyscale: the picture must use a palette");

    picture.width = static_cast<int>(layout.width);
    picture.height = static_cast<int>(layout.height);
    std::printf(" Bitmap image is %dx%d\n", picture.width, picture.height);
    if (InflatedBytes(layout) > (layout.imageDataBytes + 1) * kMostInflatedPerByte) {
        std::printf(" PNG file '%s' is too small to hold a %dx%d picture\n", fileName,
                    picture.width, picture.height);
        return false;
    }

    const size_t rowBytes = static_cast<size_t>(DecodedRowBytes(layout));
    const size_t height = layout.height;
    const bool palettised = layout.colourType == kPalettised;
    std::vector<uint8_t> truecolour;
    std::vector<uint8_t> &decoded = palettised ? picture.pixels : truecolour;
    decoded.resize(rowBytes * height);
    PngPalette palette;
    if (!DecodeWithLibpng(file, rowBytes, height, decoded, palette))
        return Refuse(fileName, "is damaged");
    if (palettised) {
        FillPalette(palette, picture.palette);
        return true;
    }
    return MapTruecolour(truecolour, layout, rowBytes, fileName, picture);
}

bool LoadPng(FILE *file, const char *fileName, PictureOut picture)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, bytes))
        return Refuse(fileName, "is cut short");
    return LoadPngBytes(bytes, fileName, picture);
}
