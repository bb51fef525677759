// Builds BMP files for tests, with every header field settable so that tests
// can make wrong files as well as right ones.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testbmp {

inline void PutU16(std::vector<uint8_t> &bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutU32(std::vector<uint8_t> &bytes, uint32_t value)
{
    PutU16(bytes, value & 0xFFFF);
    PutU16(bytes, value >> 16);
}

// A BMP file whose header fields can all be set, right or wrong. By default
// it has the 40-byte information header, a full 256-entry colour table and
// the pixel data straight after it.
struct BmpBuilder {
    uint16_t signature = 0x4D42;
    uint32_t infoSize = 40; // 12 writes the core header: 16-bit sizes, 3-byte colours
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 8;
    uint32_t compression = 0;
    int32_t imageSize = 0;
    uint32_t colourCount = 0;
    size_t paletteEntries = 256;         // entries written to the colour table
    std::array<uint8_t, 1024> palette{}; // 256 entries: blue, green, red, unused
    int64_t pixelOffset = -1;            // -1: straight after the colour table
    std::vector<uint8_t> pixelData;      // everything from the pixel-data offset

    size_t EntrySize() const { return infoSize == 12 ? 3 : 4; }
    size_t TableEnd() const { return 14 + infoSize + paletteEntries * EntrySize(); }
    size_t PixelOffset() const
    {
        return pixelOffset < 0 ? TableEnd() : static_cast<size_t>(pixelOffset);
    }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        PutU16(bytes, signature);
        PutU32(bytes, static_cast<uint32_t>(PixelOffset() + pixelData.size()));
        PutU32(bytes, 0);
        PutU32(bytes, static_cast<uint32_t>(PixelOffset()));
        PutU32(bytes, infoSize);
        if (infoSize == 12) {
            PutU16(bytes, static_cast<uint32_t>(width));
            PutU16(bytes, static_cast<uint32_t>(height));
            PutU16(bytes, planes);
            PutU16(bytes, bitsPerPixel);
        } else {
            PutU32(bytes, static_cast<uint32_t>(width));
            PutU32(bytes, static_cast<uint32_t>(height));
            PutU16(bytes, planes);
            PutU16(bytes, bitsPerPixel);
            PutU32(bytes, compression);
            PutU32(bytes, static_cast<uint32_t>(imageSize));
            PutU32(bytes, 2835);
            PutU32(bytes, 2835);
            PutU32(bytes, colourCount);
            PutU32(bytes, 0);
            // A shorter header leaves out its last fields, a longer one has
            // more (all 0 here).
            bytes.resize(14 + infoSize, 0);
        }
        for (size_t entry = 0; entry < paletteEntries; ++entry) {
            for (size_t i = 0; i < EntrySize(); ++i)
                bytes.push_back(palette[(entry * 4 + i) % palette.size()]);
        }
        bytes.resize(PixelOffset(), 0);
        bytes.insert(bytes.end(), pixelData.begin(), pixelData.end());
        return bytes;
    }
};

// Sets palette entry `index` to the colour blue, green, red.
inline void SetColour(BmpBuilder &bmp, int index, uint8_t blue, uint8_t green, uint8_t red)
{
    const size_t at = static_cast<size_t>(index) * 4;
    bmp.palette[at] = blue;
    bmp.palette[at + 1] = green;
    bmp.palette[at + 2] = red;
}

// A well-formed image from rows of palette indices (top row first), each row
// padded to a multiple of 4 bytes as image tools write them.
inline BmpBuilder ImageFromRows(const std::vector<std::vector<uint8_t>> &rows)
{
    BmpBuilder bmp;
    bmp.height = static_cast<int32_t>(rows.size());
    bmp.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
    const size_t stride = (static_cast<size_t>(bmp.width) + 3) / 4 * 4;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        bmp.pixelData.insert(bmp.pixelData.end(), row->begin(), row->end());
        bmp.pixelData.resize(bmp.pixelData.size() + stride - row->size(), 0);
    }
    bmp.imageSize = static_cast<int32_t>(bmp.pixelData.size());
    return bmp;
}

inline void WriteFileBytes(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace testbmp
