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
#include "inputs.h"
#include "support.h"
#include "process/process.h"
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
Bytes Convert(ConverterFunction convert, const std::string &fileName)
{
    QuietStdout quiet;
    cBinWriter writer;
    writer.Init();
    FileHandle binary(std::tmpfile(), std::fclose);
    FileHandle include(std::tmpfile(), std::fclose);
    if (!binary || !include || !convert("block", fileName.c_str(), spritelayout::Layout{}, &writer, include.get(), 32768) ||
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

struct Block {
    std::string name;
    Bytes data;
};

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
    else if (std::strcmp(mode, "--optimal-only") == 0)
        done = !zx0test::OptimalParse(data.data(), size).empty();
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

int Usage()
{
    std::fprintf(stderr,
                 "usage: pixcrunch_compression [--runs N] [--exact-limit BYTES] EXAMPLES_FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && argv[1][0] == '-' && std::strstr(argv[1], "-only"))
        return RunChild(argv[1], argv[2]);

    int runs = 5;
    long exactLimit = 8192;
    std::string examples;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--exact-limit" && i + 1 < argc)
            exactLimit = std::atol(argv[++i]);
        else if (examples.empty() && argument[0] != '-')
            examples = argument;
        else
            return Usage();
    }
    if (examples.empty())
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

    std::printf("Stream sizes in bytes; zx0: zx0::Encode, optimum: the shortest ZX0 stream (up "
                "to %ld bytes),\n+%%: how much longer zx0 is; ms: encode time, best of %d; "
                "KB: peak memory of encoding\n\n",
                exactLimit, runs);
    std::printf("%-28s %6s %6s %6s %6s %7s %6s %8s %7s %9s %7s\n", "block", "size", "byte", "word",
                "zx0", "optimum", "+%", "zx0 ms", "zx0 KB", "optimum s", "opt KB");
    // Word streams only of the blocks the word writer takes.
    const cBinWriter_CompressedWord wordWriter;
    bool allDecoded = true;
    long encodedTotal = 0; // over the blocks that have an optimum
    long optimumTotal = 0;
    double slowest = 0;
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

        long optimum = -1;
        double optimumSeconds = -1;
        bool optimumDecodes = true;
        if (size <= exactLimit) {
            const auto start = std::chrono::steady_clock::now();
            const Bytes shortest = zx0::Emit(data, size, zx0test::OptimalParse(data, size));
            optimumSeconds = Milliseconds(std::chrono::steady_clock::now() - start) / 1000;
            optimum = static_cast<long>(shortest.size());
            optimumDecodes = zx0unpack::DecodeZx0(shortest, &decoded) && decoded == block.data;
        }

        long encodeKilobytes = -1;
        long optimumKilobytes = -1;
        const std::string path = scratch.File("block.bin");
        if (!program.empty() && WriteFile(path, block.data)) {
            const long base = PeakKilobytes(program, "--read-only", path);
            const long encoding = PeakKilobytes(program, "--encode-only", path);
            if (base >= 0 && encoding >= 0)
                encodeKilobytes = std::max(0L, encoding - base);
            if (size <= exactLimit) {
                const long parsing = PeakKilobytes(program, "--optimal-only", path);
                if (base >= 0 && parsing >= 0)
                    optimumKilobytes = std::max(0L, parsing - base);
            }
        }

        char gap[16] = "-";
        if (optimum > 0)
            std::snprintf(gap, sizeof gap, "%.2f",
                          100.0 * static_cast<double>(static_cast<long>(stream.size()) - optimum) /
                              static_cast<double>(optimum));
        char seconds[16] = "-";
        if (optimumSeconds >= 0)
            std::snprintf(seconds, sizeof seconds, "%.2f", optimumSeconds);
        const char *mark = !decodes ? "  WRONG STREAM" : !optimumDecodes ? "  WRONG OPTIMUM" : "";
        std::printf("%-28s %6d %6ld %6s %6zu %7s %6s %8.2f %7s %9s %7s%s\n", block.name.c_str(),
                    size, byteSize, Text(wordSize).c_str(), stream.size(), Text(optimum).c_str(),
                    gap, best, Text(encodeKilobytes).c_str(), seconds,
                    Text(optimumKilobytes).c_str(), mark);
        std::fflush(stdout);
        allDecoded = allDecoded && decodes && optimumDecodes;
        if (optimum > 0) {
            encodedTotal += static_cast<long>(stream.size());
            optimumTotal += optimum;
        }
        slowest = std::max(slowest, best);
    }
    if (optimumTotal > 0)
        std::printf("\nBlocks with an optimum: zx0 %ld bytes, optimum %ld bytes, %.3f%% longer\n",
                    encodedTotal, optimumTotal,
                    100.0 * static_cast<double>(encodedTotal - optimumTotal) /
                        static_cast<double>(optimumTotal));
    std::printf("Slowest zx0 encode: %.2f ms\n", slowest);
    return allDecoded ? 0 : 1;
}
