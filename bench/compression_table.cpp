// pixcrunch_compression: how small the compressions make real blocks, and
// what ZX0 costs in time and memory.
//
//   pixcrunch_compression [--runs N] [--exact-limit BYTES] EXAMPLES_FOLDER
//
// The blocks are the example project's assets, converted as a script would
// convert them (title screen, tiles, sprites, masks, the tune, ...), the
// benchmarks' own pictures and data (bench/inputs.h), and a 51200-byte mix of
// them. For each block the table gives its size; the streams of the byte and
// word run-length writers (word only for even sizes); the ZX0 stream of
// zx0::Encode and the shortest ZX0 stream there is (the exact parse of the
// tests, for blocks up to BYTES, default 8192, which takes seconds and
// hundreds of megabytes at that size; "-" beyond) with how much
// longer the encoder's is; the encoder's time, the best of N runs (default
// 5); and the peak memory of a process that only encodes the block, less that
// of one that only reads it. Every ZX0 stream is decoded and checked; a
// wrong one is marked and the program fails.
#include "bitmap/bitmap.h"
#include "common/spectrum.h"
#include "common/spritelayout.h"
#include "inputs.h"
#include "process/process.h"
#include "support.h"
#include "tokeniser/tokeniser.h"
#include "unpack/zx0_decoder.h"
#include "writer/binwriter.h"
#include "writer/compressedwriter.h"
#include "writer/zx0.h"
#include "zx0_optimal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Bytes;
using bench::QuietStdout;
using bench::ScratchFolder;
using FileHandle = std::unique_ptr<FILE, int (*)(FILE *)>;

Bytes ReadFile(const std::string &path)
{
    Bytes bytes;
    FileHandle file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return bytes;
    unsigned char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

bool WriteFile(const std::string &path, const Bytes &bytes)
{
    FileHandle file(std::fopen(path.c_str(), "wb"), std::fclose);
    return file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
           std::fflush(file.get()) == 0;
}

// The block a converter makes of a file, uncompressed; empty when it refuses.
Bytes Convert(ConverterFunction convert, const std::string &fileName,
              const spritelayout::Layout &layout = {})
{
    QuietStdout quiet;
    cBinWriter writer;
    writer.Init();
    FileHandle binary(std::tmpfile(), std::fclose);
    FileHandle include(std::tmpfile(), std::fclose);
    if (!binary || !include ||
        !convert("block", fileName.c_str(), layout, &writer, include.get(), 32768) ||
        writer.RefusedBytes() || !writer.Prepare() ||
        !writer.Write("block", binary.get(), include.get()))
        return {};
    Bytes bytes;
    std::rewind(binary.get());
    unsigned char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, binary.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

using Block = bench::NamedBlock;

// Screens composed of the example's pictures, as its program might show
// them: variant 0 is the title screen; the others place the levels, the
// frame, the status panel, the sprites, coins and icons on a plain screen,
// each variant a little further along and on another paper. The pictures'
// Spectrum colours become the benchmark palette's colour numbers; see-through
// pixels leave the screen as it is. Empty when a picture cannot be read.
bench::Picture ExampleScreen(const std::string &examples, int variant)
{
    bench::Picture screen;
    screen.width = spectrum::kScreenWidth;
    screen.height = spectrum::kScreenHeight;
    screen.indices.assign(static_cast<size_t>(screen.width * screen.height),
                          static_cast<uint8_t>(variant == 0 ? 0 : variant % 3));
    struct Placement {
        const char *file;
        int x;
        int y;
    };
    std::vector<Placement> placements;
    const int shift = 8 * (variant / 2);
    if (variant == 0) {
        placements.push_back({"gfx/title.png", 0, 0});
    } else if (variant % 2) {
        const Placement play[] = {{"gfx/level.bmp", 0, 0},
                                  {"gfx/level2.bmp", 128, 0},
                                  {"gfx/frame.bmp", 0, 64},
                                  {"gfx/hud.bmp", 0, 128},
                                  {"gfx/player.png", 48 + shift, 40},
                                  {"gfx/icons.bmp", 16, 176}};
        for (const Placement &placement : play)
            placements.push_back(placement);
        for (int coin = 0; coin < 6; ++coin)
            placements.push_back({"gfx/coin.bmp", 24 + 32 * coin + shift, 96});
    } else {
        for (int row = 0; row < 4; ++row)
            for (int sheet = 0; sheet < 4; ++sheet)
                placements.push_back({"gfx/walksheet.bmp", 64 * sheet, 16 + 24 * row});
        for (int coin = 0; coin < 16; ++coin)
            placements.push_back({"gfx/coin.bmp", 16 * coin + shift % 16, 120});
        placements.push_back({"gfx/level2.bmp", 64 + shift, 128});
        placements.push_back({"gfx/icons.bmp", 8, 136});
    }
    for (const Placement &placement : placements) {
        cBitmap picture;
        {
            QuietStdout quiet;
            if (!picture.Load((examples + "/" + placement.file).c_str()))
                return {};
        }
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x) {
                const int sx = placement.x + x;
                const int sy = placement.y + y;
                const cColour colour = picture.GetPixel(x, y);
                if (colour.IsMaskColour() || sx >= screen.width || sy >= screen.height)
                    continue;
                const int top = std::max({colour.red, colour.green, colour.blue});
                int number = (colour.blue > 0x40 ? 1 : 0) | (colour.red > 0x40 ? 2 : 0) |
                             (colour.green > 0x40 ? 4 : 0);
                if (number != 0 && top >= 0xF0)
                    number |= spectrum::kBrightNumber;
                screen.indices[static_cast<size_t>(sy * screen.width + sx)] =
                    static_cast<uint8_t>(number);
            }
    }
    return screen;
}

// Blocks laid one after another up to a block's capacity, the last one cut.
template <typename Next> Bytes FillBlock(Next next)
{
    const auto full = static_cast<size_t>(cBinWriter::kCapacity);
    Bytes bytes;
    for (int i = 0; bytes.size() < full; ++i) {
        const Bytes more = next(i);
        if (more.empty())
            return {};
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    bytes.resize(full);
    return bytes;
}

// The blocks of the table; false (after a message) when an input cannot be
// made or converted.
bool MakeBlocks(const std::string &examples, const ScratchFolder &scratch,
                std::vector<Block> &blocks)
{
    struct ExampleInput {
        const char *name;
        ConverterFunction convert;
        const char *file;
    };
    const ExampleInput exampleInputs[] = {
        {"example title screen", process_titlescreen, "gfx/title.bmp"},
        {"example status panel", process_gfxblock, "gfx/hud.bmp"},
        {"example frame mask", process_fullscreenmask, "gfx/frame.bmp"},
        {"example tiles, level 1", process_tilepicture, "gfx/level.bmp"},
        {"example tiles, level 2", process_tilepicture, "gfx/level2.bmp"},
        {"example colour icons", process_colourtile, "gfx/icons.bmp"},
        {"example colour bars", process_colourblock, "gfx/rainbow.bmp"},
        {"example light map", process_greyscale, "gfx/light.bmp"},
        {"example masked sprite", process_maskedsprite, "gfx/player.bmp"},
        {"example walk frames", process_lineanim, "gfx/walk"},
        {"example level map", process_raw, "data/level1.map"},
        {"example tune", process_raw, "data/tune.bin"},
        {"example score table", process_raw, "data/scores.txt"},
    };
    for (const ExampleInput &input : exampleInputs) {
        const std::string path = examples + "/" + input.file;
        Bytes data = Convert(input.convert, path);
        if (data.empty()) {
            std::fprintf(stderr, "pixcrunch_compression: cannot convert %s\n", path.c_str());
            return false;
        }
        blocks.push_back({input.name, std::move(data)});
    }

    struct PictureInput {
        const char *name;
        ConverterFunction convert;
        bench::Picture picture;
    };
    const PictureInput pictures[] = {
        {"random cells title screen", process_titlescreen, bench::TitleScreen()},
        {"masked sprite sheet 128x64", process_maskedsprite,
         bench::SpriteSheet(128, 64, bench::kMaskIndex)},
        {"sprite sheet 256x96", process_unmaskedsprite, bench::SpriteSheet(256, 96, 7)},
        {"longest full-screen mask", process_fullscreenmask, bench::FullScreenMaskPicture()},
    };
    int number = 0;
    for (const PictureInput &input : pictures) {
        const std::string path = scratch.File("picture" + std::to_string(++number) + ".bmp");
        Bytes data;
        if (bench::WriteBmp(path, input.picture))
            data = Convert(input.convert, path);
        if (data.empty()) {
            std::fprintf(stderr, "pixcrunch_compression: cannot make the %s\n", input.name);
            return false;
        }
        blocks.push_back({input.name, std::move(data)});
    }

    const Bytes incompressible = bench::IncompressibleData();
    const Bytes sprites = bench::SpriteData();
    blocks.push_back(
        {"incompressible 2048", Bytes(incompressible.begin(), incompressible.begin() + 2048)});
    blocks.push_back({"incompressible 51200", incompressible});
    blocks.push_back({"sprite sheet ink 51200", sprites});

    // The mix: every block above but the full ones, then sprite ink and
    // random bytes in turn, cut at a block's capacity.
    const auto full = static_cast<size_t>(cBinWriter::kCapacity);
    Bytes mix;
    for (const Block &block : blocks)
        if (block.data.size() < full)
            mix.insert(mix.end(), block.data.begin(), block.data.end());
    for (size_t at = 0; mix.size() < full; at += 4096) {
        const Bytes &from = (at / 4096) % 2 ? incompressible : sprites;
        mix.insert(mix.end(), from.begin() + static_cast<long>(at % 49152),
                   from.begin() + static_cast<long>(at % 49152 + 4096));
    }
    mix.resize(full);
    blocks.push_back({"mix 51200", mix});

    // Blocks that look like a real program's: screens, sprite sheets with
    // pre-shifted copies, and the maps of a game's levels.
    for (bench::NamedBlock &screen : bench::BenchmarkScreens())
        blocks.push_back({"title screen, " + screen.name, std::move(screen.data)});
    const auto exampleScreen = [&](int variant) {
        const std::string path = scratch.File("screen" + std::to_string(variant) + ".bmp");
        const bench::Picture picture = ExampleScreen(examples, variant);
        return !picture.indices.empty() && bench::WriteBmp(path, picture)
                   ? Convert(process_titlescreen, path)
                   : Bytes{};
    };
    blocks.push_back({"example play screen", exampleScreen(1)});
    blocks.push_back({"example screens 51200", FillBlock(exampleScreen)});
    blocks.push_back({"generated screens 51200", FillBlock([](int i) {
                          return bench::GeneratedScreen(i % bench::kScreenKinds,
                                                        i / bench::kScreenKinds);
                      })});

    struct SheetInput {
        const char *name;
        ConverterFunction convert;
        bench::Picture picture;
        int side;
        int shifts;
    };
    const SheetInput sheets[] = {
        {"masked 16x16 x64 shifts 8", process_maskedsprite, bench::CharacterSheet(16, 16, 4, true),
         16, 8},
        {"sprites 16x16 x128 shifts 8", process_unmaskedsprite,
         bench::CharacterSheet(16, 16, 8, false), 16, 8},
        {"masked sprites 24x24 x350", process_maskedsprite, bench::CharacterSheet(24, 10, 35, true),
         24, 1},
    };
    for (const SheetInput &input : sheets) {
        spritelayout::Layout layout;
        layout.frameWidth = input.side;
        layout.frameHeight = input.side;
        layout.shifts = input.shifts;
        const std::string path = scratch.File("sheet" + std::to_string(++number) + ".bmp");
        Bytes data;
        if (bench::WriteBmp(path, input.picture))
            data = Convert(input.convert, path, layout);
        blocks.push_back({input.name, std::move(data)});
    }
    blocks.push_back({"level maps and tiles 51200", bench::LevelMapSet()});

    for (const Block &block : blocks)
        if (block.data.empty()) {
            std::fprintf(stderr, "pixcrunch_compression: cannot make the %s\n", block.name.c_str());
            return false;
        }
    return true;
}

// The peak resident memory of this process so far, in kilobytes (VmHWM: of
// this program only, not of the one that started it); -1 when unknown.
long OwnPeakKilobytes()
{
    FileHandle status(std::fopen("/proc/self/status", "r"), std::fclose);
    char line[256];
    long kilobytes = -1;
    while (status && std::fgets(line, sizeof line, status.get()))
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
            break;
    return kilobytes;
}

// The peak resident memory, in kilobytes, of this program run again to read
// the block from `path` and then do `mode`'s work on it; -1 when it fails.
long PeakKilobytes(const std::string &program, const char *mode, const std::string &path)
{
    const std::string command = "'" + program + "' " + mode + " '" + path + "'";
    FileHandle output(popen(command.c_str(), "r"), pclose);
    long kilobytes = -1;
    if (!output || std::fscanf(output.get(), "%ld", &kilobytes) != 1)
        return -1;
    return kilobytes;
}

// What a measuring child does: read the block, do the work once, and print
// its peak memory.
int RunChild(const char *mode, const char *path)
{
    const Bytes data = ReadFile(path);
    if (data.empty())
        return 1;
    const int size = static_cast<int>(data.size());
    bool done = true;
    if (std::strcmp(mode, "--encode-only") == 0)
        done = !zx0::Encode(data.data(), size).empty();
    std::printf("%ld\n", OwnPeakKilobytes());
    return done ? 0 : 1;
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string Text(long value)
{
    return value < 0 ? "-" : std::to_string(value);
}

// The shortest streams found so far, by block content: a file of lines
// "HASH SIZE BITS NAME", HASH the block's 64-bit FNV-1a hash in hex, BITS the
// length of its shortest ZX0 stream (zx0test::OptimalBits), NAME the block's
// name in the table when it was computed; lines starting with # are comments.
class OptimumCache {
  public:
    static std::string Key(const Bytes &data)
    {
        uint64_t hash = 0xCBF29CE484222325ull;
        for (const unsigned char byte : data)
            hash = (hash ^ byte) * 0x100000001B3ull;
        char key[40];
        std::snprintf(key, sizeof key, "%016llx %zu", static_cast<unsigned long long>(hash),
                      data.size());
        return key;
    }

    void Read(const std::string &path)
    {
        FileHandle file(std::fopen(path.c_str(), "r"), std::fclose);
        char line[512];
        while (file && std::fgets(line, sizeof line, file.get())) {
            char hash[32];
            size_t size = 0;
            long bits = 0;
            if (line[0] != '#' && std::sscanf(line, "%31s %zu %ld", hash, &size, &bits) == 3)
                entries.push_back({std::string(hash) + " " + std::to_string(size), bits, ""});
        }
    }

    // The bits of a block's shortest stream; -1 when not known.
    long Find(const Bytes &data) const
    {
        const std::string key = Key(data);
        for (const Entry &entry : entries)
            if (entry.key == key)
                return entry.bits;
        return -1;
    }

    void Keep(const Bytes &data, long bits, const std::string &name)
    {
        entries.push_back({Key(data), bits, name});
    }

    // Writes the entries of `blocks`, in their order; false when it cannot.
    bool Write(const std::string &path, const std::vector<Block> &blocks) const
    {
        const std::string temporary = path + ".new";
        {
            FileHandle file(std::fopen(temporary.c_str(), "w"), std::fclose);
            if (!file)
                return false;
            std::fprintf(file.get(),
                         "# The shortest ZX0 stream of each block of bench/compression-table.sh,\n"
                         "# in bits, end marker included: content hash (64-bit FNV-1a), size, "
                         "bits, block.\n"
                         "# Made by bench/compression-table.sh --compute-optimum.\n");
            for (const Block &block : blocks) {
                const long bits = Find(block.data);
                if (bits >= 0)
                    std::fprintf(file.get(), "%s %ld %s\n", Key(block.data).c_str(), bits,
                                 block.name.c_str());
            }
            if (std::fflush(file.get()) != 0)
                return false;
        }
        return std::rename(temporary.c_str(), path.c_str()) == 0;
    }

  private:
    struct Entry {
        std::string key;
        long bits;
        std::string name;
    };
    std::vector<Entry> entries;
};

double Percent(long longer, long shorter)
{
    return 100.0 * static_cast<double>(longer - shorter) / static_cast<double>(shorter);
}

int Usage()
{
    std::fprintf(
        stderr,
        "usage: pixcrunch_compression [--runs N] [--exact-limit BYTES] [--optimum-file FILE]\n"
        "                             [--compute-optimum] EXAMPLES_FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && argv[1][0] == '-' && std::strstr(argv[1], "-only"))
        return RunChild(argv[1], argv[2]);

    int runs = 5;
    long exactLimit = 8192;
    bool computeOptimum = false;
    std::string optimumFile;
    std::string examples;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--exact-limit" && i + 1 < argc)
            exactLimit = std::atol(argv[++i]);
        else if (argument == "--optimum-file" && i + 1 < argc)
            optimumFile = argv[++i];
        else if (argument == "--compute-optimum")
            computeOptimum = true;
        else if (examples.empty() && argument[0] != '-')
            examples = argument;
        else
            return Usage();
    }
    if (examples.empty() || (computeOptimum && optimumFile.empty()))
        return Usage();

    // The measuring runs start this program again.
    std::error_code failed;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", failed).string();
    ScratchFolder scratch("pixcrunch-compression");
    std::vector<Block> blocks;
    if (!scratch.Ok()) {
        std::fprintf(stderr, "pixcrunch_compression: cannot make a temporary folder\n");
        return 1;
    }
    if (!MakeBlocks(examples, scratch, blocks))
        return 1;

    // The shortest streams: from the file, else worked out here for blocks
    // up to the exact limit (every block with --compute-optimum, which then
    // rewrites the file).
    OptimumCache optima;
    if (!optimumFile.empty())
        optima.Read(optimumFile);
    bool computed = false;
    for (const Block &block : blocks) {
        const int size = static_cast<int>(block.data.size());
        if (optima.Find(block.data) >= 0 || (!computeOptimum && size > exactLimit))
            continue;
        const auto start = std::chrono::steady_clock::now();
        optima.Keep(block.data, zx0test::OptimalBits(block.data.data(), size), block.name);
        computed = true;
        if (computeOptimum)
            std::fprintf(stderr, "optimum of %s: %.1f s\n", block.name.c_str(),
                         Milliseconds(std::chrono::steady_clock::now() - start) / 1000);
    }
    if (computeOptimum && computed && !optima.Write(optimumFile, blocks)) {
        std::fprintf(stderr, "pixcrunch_compression: cannot write %s\n", optimumFile.c_str());
        return 1;
    }

    std::printf("Stream sizes in bytes; zx0: zx0::Encode; optimum: the shortest ZX0 stream (from "
                "%s,\nelse worked out for blocks up to %ld bytes); +%%: how much longer zx0 is; "
                "ms: encode time,\nbest of %d; KB: peak memory of encoding\n\n",
                optimumFile.empty() ? "no file" : optimumFile.c_str(), exactLimit, runs);
    std::printf("%-30s %6s %6s %6s %6s %7s %6s %8s %7s\n", "block", "size", "byte", "word", "zx0",
                "optimum", "+%", "zx0 ms", "zx0 KB");
    // Word streams only of the blocks the word writer takes.
    const cBinWriter_CompressedWord wordWriter;
    bool allRight = true;
    long encodedTotal = 0; // over the blocks that have an optimum
    long optimumTotal = 0;
    int withOptimum = 0;
    int over02 = 0;
    int over05 = 0;
    double worst = -1;
    std::string worstBlock;
    double slowest = 0;
    std::string slowestBlock;
    double slowestScreen = 0;
    std::string slowestScreenBlock;
    long largestMemory = -1;
    std::string largestMemoryBlock;
    for (const Block &block : blocks) {
        const int size = static_cast<int>(block.data.size());
        const unsigned char *data = block.data.data();
        const long byteSize = static_cast<long>(EncodeRunLength(data, size, 1).size());
        const long wordSize = wordWriter.Refusal(size).empty()
                                  ? static_cast<long>(EncodeRunLength(data, size / 2, 2).size())
                                  : -1;

        Bytes stream;
        int delta = 0;
        double best = 0;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            stream = zx0::Encode(data, size, &delta);
            const double time = Milliseconds(std::chrono::steady_clock::now() - start);
            best = run == 0 ? time : std::min(best, time);
        }
        Bytes decoded;
        int decodedDelta = 0;
        const bool decodes = zx0unpack::DecodeZx0(stream, &decoded, &decodedDelta) &&
                             decoded == block.data && decodedDelta == delta;

        const long bits = optima.Find(block.data);
        const long optimum = bits >= 0 ? (bits + 7) / 8 : -1;
        const long encoded = static_cast<long>(stream.size());

        long encodeKilobytes = -1;
        const std::string path = scratch.File("block.bin");
        if (!program.empty() && WriteFile(path, block.data)) {
            const long base = PeakKilobytes(program, "--read-only", path);
            const long encoding = PeakKilobytes(program, "--encode-only", path);
            if (base >= 0 && encoding >= 0)
                encodeKilobytes = std::max(0L, encoding - base);
        }

        char gap[16] = "-";
        if (optimum > 0)
            std::snprintf(gap, sizeof gap, "%.2f", Percent(encoded, optimum));
        // A stream shorter than the shortest is a wrong stream or a wrong
        // optimum.
        const bool belowOptimum = optimum > 0 && encoded < optimum;
        const char *mark = !decodes ? "  WRONG STREAM" : belowOptimum ? "  BELOW THE OPTIMUM" : "";
        std::printf("%-30s %6d %6ld %6s %6ld %7s %6s %8.2f %7s%s\n", block.name.c_str(), size,
                    byteSize, Text(wordSize).c_str(), encoded, Text(optimum).c_str(), gap, best,
                    Text(encodeKilobytes).c_str(), mark);
        std::fflush(stdout);
        allRight = allRight && decodes && !belowOptimum;
        if (optimum > 0) {
            ++withOptimum;
            encodedTotal += encoded;
            optimumTotal += optimum;
            const double percent = Percent(encoded, optimum);
            over02 += percent > 0.2 ? 1 : 0;
            over05 += percent > 0.5 ? 1 : 0;
            if (percent > worst) {
                worst = percent;
                worstBlock = block.name;
            }
        }
        if (best > slowest) {
            slowest = best;
            slowestBlock = block.name;
        }
        if (size <= spectrum::kTitleScreenBytes && best > slowestScreen) {
            slowestScreen = best;
            slowestScreenBlock = block.name;
        }
        if (encodeKilobytes > largestMemory) {
            largestMemory = encodeKilobytes;
            largestMemoryBlock = block.name;
        }
    }

    std::printf("\n");
    if (withOptimum > 0) {
        std::printf("Blocks with an optimum: %d of %zu; zx0 %ld bytes, optimum %ld bytes, %.3f%% "
                    "longer\n",
                    withOptimum, blocks.size(), encodedTotal, optimumTotal,
                    Percent(encodedTotal, optimumTotal));
        std::printf("Worst: %.2f%% longer (%s); over 0.2%%: %d blocks, over 0.5%%: %d\n", worst,
                    worstBlock.c_str(), over02, over05);
    }
    if (withOptimum < static_cast<int>(blocks.size()))
        std::printf("Blocks without an optimum: %zu (bench/compression-table.sh "
                    "--compute-optimum)\n",
                    blocks.size() - static_cast<size_t>(withOptimum));
    std::printf("Slowest zx0 encode: %.2f ms (%s); of the blocks up to 6912 bytes: %.2f ms (%s)\n",
                slowest, slowestBlock.c_str(), slowestScreen, slowestScreenBlock.c_str());
    std::printf("Largest zx0 peak memory: %ld KB (%s)\n", largestMemory,
                largestMemoryBlock.c_str());
    return allRight ? 0 : 1;
}
