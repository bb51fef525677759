// Every image data type, converted five times in one run of the real
// program (uncompressed, byte-compressed, word-compressed, ZX0-compressed and
// with the best of these, each behind a block header): decoding each
// compressed block must give back exactly the uncompressed block's bytes,
// each stream must end where its header says, and the include file's notes
// must agree with the streams.
#include "bmp_builder.h"
#include "run_program.h"
#include "writer/compression.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testbmp;

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::vector<uint8_t>>;

constexpr int kMagenta = 16; // palette entry of the mask colour

// The compressions in the order of their header types, with their script
// keywords and decoders; the script's keywords end with the best of them.
const std::vector<CompressionInfo> &kCompressions = Compressions();

// Palette: 0-15 the Spectrum's colours, 16 magenta, 17-255 greys.
BmpBuilder Picture(const Rows &rows)
{
    BmpBuilder bmp = ImageFromRows(rows);
    for (int i = 0; i < 16; ++i) {
        const uint8_t level = i < 8 ? 205 : 255;
        SetColour(bmp, i, (i & 1) ? level : 0, (i & 4) ? level : 0, (i & 2) ? level : 0);
    }
    SetColour(bmp, kMagenta, 255, 0, 255);
    for (int i = 17; i < 256; ++i)
        SetColour(bmp, i, static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                  static_cast<uint8_t>(i));
    return bmp;
}

// Pictures that mix noise, long runs and short repeats, so that every kind of
// record appears in the streams. The generator's output is fixed by the
// language, so the pictures are the same on every machine.
Rows Mixed(int width, int height, int colours, uint32_t seed)
{
    std::mt19937 random(seed);
    Rows rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t r = static_cast<uint32_t>(random());
            uint8_t index;
            if (y < height / 3)
                index = static_cast<uint8_t>(r % static_cast<uint32_t>(colours)); // noise
            else if (y < 2 * height / 3)
                index = static_cast<uint8_t>((x / 5) % colours); // short runs
            else
                index = 0; // one long run
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = index;
        }
    return rows;
}

// Pixels of any of the 256 indices at random: no compression makes their
// bytes shorter.
Rows Noise(int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    Rows rows(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width)));
    for (auto &row : rows)
        for (auto &index : row)
            index = static_cast<uint8_t>(random());
    return rows;
}

// A title screen: two colours per character cell, chosen at random per cell.
Rows TitleScreen()
{
    std::mt19937 random(7);
    Rows rows(192, std::vector<uint8_t>(256));
    for (int cy = 0; cy < 24; ++cy)
        for (int cx = 0; cx < 32; ++cx) {
            const uint8_t ink = static_cast<uint8_t>(random() % 16);
            const uint8_t paper = static_cast<uint8_t>(random() % 16);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    rows[static_cast<size_t>(8 * cy + y)][static_cast<size_t>(8 * cx + x)] =
                        (cy < 12 && random() % 2) ? ink : paper;
        }
    return rows;
}

// Colour tiles of at most two indices each.
Rows ColourTiles()
{
    Rows rows = TitleScreen();
    rows.resize(32);
    for (auto &row : rows)
        row.resize(32);
    return rows;
}

// A full-screen mask picture whose every pixel row gives an opaque run of 16
// groups, 8 partial groups and a transparent run of 8: the stream length is
// even, as word compression needs.
Rows FullScreenMask()
{
    std::mt19937 random(11);
    Rows rows(64, std::vector<uint8_t>(256));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t index = static_cast<uint8_t>(random() % 16);
            if ((x >= 128 && x < 192 && (x + y) % 2 == 0) || x >= 192)
                index = kMagenta;
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = index;
        }
    return rows;
}

// The `equ` values of an include file, by label.
std::map<std::string, long> Equates(const fs::path &file)
{
    std::map<std::string, long> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        std::string equ;
        long value = 0;
        if (words >> name >> equ >> value && equ == "equ")
            values[name] = value;
    }
    return values;
}

TEST(CompressedImageBlocks, DecodeToTheUncompressedBytes)
{
    const fs::path dir = fs::path(testing::TempDir()) / "pixcrunch-roundtrip";
    fs::remove_all(dir);
    fs::create_directories(dir);

    struct Input {
        const char *dataType;
        const char *file;
        Rows rows;
        const char *name = nullptr; // starts the blocks' tags, when not the data type
        std::string Name() const { return name ? name : dataType; }
    };
    const Input inputs[] = {
        {"unmaskedsprite", "sprite.bmp", Mixed(24, 30, 17, 1)},
        {"maskedsprite", "sprite.bmp", {}},
        {"lineanim", "walk", {}},
        {"gfxblock", "screen.bmp", Mixed(256, 128, 16, 2)},
        {"greyscale", "grey.bmp", Mixed(40, 30, 256, 3)},
        {"colourblock", "colours.bmp", Mixed(40, 30, 256, 4)},
        {"fullscreenmask", "mask.bmp", FullScreenMask()},
        {"tilepicture", "tiles.bmp", Mixed(64, 48, 2, 5)},
        {"titlescreen", "title.bmp", TitleScreen()},
        {"colourtile", "colourtiles.bmp", ColourTiles()},
        // compressbest keeps it uncompressed.
        {"greyscale", "noise.bmp", Noise(32, 16, 6), "noise"},
    };
    for (const Input &input : inputs)
        if (!input.rows.empty())
            WriteFileBytes(dir / input.file, Picture(input.rows).Bytes());
    for (int frame = 1; frame <= 3; ++frame)
        WriteFileBytes(dir / ("walk00" + std::to_string(frame) + ".bmp"),
                       Picture(Mixed(16, 12, 17, 20 + static_cast<uint32_t>(frame))).Bytes());

    // Each input under every compression, then under the best of them.
    std::vector<const char *> keywords;
    for (const CompressionKeyword &keyword : CompressionKeywords())
        keywords.push_back(keyword.keyword);
    ASSERT_EQ(keywords.size(), kCompressions.size() + 1);
    std::ofstream script(dir / "script.txt");
    script << "org 32768\n";
    for (const Input &input : inputs)
        for (const char *keyword : keywords)
            script << input.Name() << "_" << keyword << " " << keyword << " " << input.dataType
                   << " \"" << input.file << "\"\n";
    script.close();

    const testrun::ProgramRun run =
        testrun::RunProgram(PIXCRUNCH_PROGRAM, {"script.txt", "out.bin", "out.inc"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;

    std::ifstream binary(dir / "out.bin", std::ios::binary);
    const Bytes out((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
    const std::map<std::string, long> equates = Equates(dir / "out.inc");
    const auto equate = [&](const std::string &label) {
        const auto found = equates.find(label);
        EXPECT_NE(found, equates.end()) << "no " << label << " in out.inc";
        return found == equates.end() ? -1 : found->second;
    };
    size_t at = 0;
    for (const Input &input : inputs) {
        Bytes plain;
        std::vector<Bytes> payloads(kCompressions.size()); // by header type
        for (size_t kind = 0; kind < keywords.size(); ++kind) {
            const std::string tag = input.Name() + "_" + keywords[kind];
            SCOPED_TRACE(tag);
            ASSERT_LE(at + 3, out.size());
            const size_t type = out[at];
            const size_t length = out[at + 1] | static_cast<size_t>(out[at + 2]) << 8;
            ASSERT_LE(at + 3 + length, out.size());
            const Bytes payload(out.begin() + static_cast<long>(at + 3),
                                out.begin() + static_cast<long>(at + 3 + length));
            at += 3 + length;
            ASSERT_LT(type, kCompressions.size());
            const CompressionInfo &compression = kCompressions[type];
            if (kind < kCompressions.size()) {
                EXPECT_EQ(static_cast<int>(type), static_cast<int>(kCompressions[kind].type));
                payloads[kind] = payload;
            } else {
                // The shortest of the payloads, the lowest type on a tie,
                // named in the include file.
                EXPECT_EQ(static_cast<long>(type), equate(tag + "_compression"));
                EXPECT_EQ(payload, payloads[type]);
                for (size_t other = 0; other < kCompressions.size(); ++other) {
                    if (other < type)
                        EXPECT_LT(payload.size(), payloads[other].size()) << keywords[other];
                    else
                        EXPECT_LE(payload.size(), payloads[other].size()) << keywords[other];
                }
            }
            // Only ZX0 blocks get the in-place margin.
            const bool zx0 = compression.type == Compression::Zx0;
            EXPECT_EQ(equates.count(tag + "_delta"), zx0 ? 1u : 0u);
            if (compression.type == Compression::None) {
                if (kind == 0)
                    plain = payload;
                ASSERT_FALSE(plain.empty());
                EXPECT_EQ(payload, plain);
                continue;
            }
            EXPECT_EQ(equate(tag + "_compressed_size"), static_cast<long>(length));
            // The stream must be well formed, its end closing the block.
            Bytes decoded;
            int delta = 0;
            EXPECT_TRUE(compression.decode(payload, &decoded, plain.size(), &delta));
            EXPECT_EQ(decoded, plain);
            if (zx0) {
                EXPECT_EQ(equate(tag + "_delta"), delta);
            }
        }
    }
    EXPECT_EQ(at, out.size());
}

} // namespace
