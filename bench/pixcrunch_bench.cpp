// pixcrunch_bench: how fast the parts of pixcrunch run on their largest
// inputs. Each benchmark prints its throughput: "pixels" (input pixels per
// second) for the BMP loader and the converters, bytes_per_second (bytes of
// input) for the tokeniser and the writers.
//
// The inputs are made in a scratch folder when the program starts and removed
// when it ends. The converters and the loader print their progress lines as
// they do in a real run; those lines go to /dev/null while a benchmark runs,
// so that only the figures reach the terminal.
#include "inputs.h"
#include "support.h"

#include "bitmap/bitmap.h"
#include "process/process.h"
#include "tokeniser/tokeniser.h"
#include "writer/binwriter.h"
#include "writer/compressedwriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench::Bytes;
using bench::Picture;
using bench::MemoryTokeniser;
using bench::QuietStdout;
using bench::ScratchFolder;

using FileHandle = std::unique_ptr<FILE, int (*)(FILE *)>;

FileHandle OpenNull()
{
    return FileHandle(std::fopen("/dev/null", "w"), std::fclose);
}

// What the output files of the benchmarks go to.
FILE *NullFile()
{
    static FileHandle null = OpenNull();
    return null.get();
}

void SetByteRate(benchmark::State &state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void SetPixelRate(benchmark::State &state, int64_t pixels)
{
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// ---- Tokeniser ----

void TokeniseFile(benchmark::State &state, const std::string &path, size_t bytes)
{
    for (auto _ : state) {
        CFileTokeniser tokeniser;
        if (!tokeniser.Open(path.c_str()) || !tokeniser.Start()) {
            state.SkipWithError("cannot open the script");
            return;
        }
        int tokens = 0;
        while (tokeniser.GetNextToken() != TOKEN_EOF)
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    SetByteRate(state, bytes);
}

void TokeniseMemory(benchmark::State &state, const std::string &script)
{
    for (auto _ : state) {
        MemoryTokeniser tokeniser(script);
        tokeniser.Start();
        int tokens = 0;
        while (tokeniser.GetNextToken() != TOKEN_EOF)
            ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    SetByteRate(state, script.size());
}

// ---- Writers ----

// A writer's whole life for one block: collect, encode, write.
template <typename Writer> int WriteBlock(const Bytes &data)
{
    Writer writer;
    writer.Init();
    writer.WriteBytes(data.data(), static_cast<int>(data.size()));
    if (!writer.Prepare() || !writer.Write("bench", NullFile(), NullFile()))
        return -1;
    return writer.GetOutputSize();
}

template <typename Writer> void RunWriter(benchmark::State &state, const Bytes &data)
{
    const int streamBytes = WriteBlock<Writer>(data);
    if (streamBytes < 0) {
        state.SkipWithError("the writer refused the block");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteBlock<Writer>(data));
    SetByteRate(state, data.size());
    state.counters["stream"] = static_cast<double>(streamBytes);
}

// ---- Loader and converters ----

void RunLoader(benchmark::State &state, const std::string &path, int64_t pixels)
{
    QuietStdout quiet;
    for (auto _ : state) {
        cBitmap bitmap;
        if (!bitmap.Load(path.c_str())) {
            state.SkipWithError("the loader refused the picture");
            return;
        }
        benchmark::DoNotOptimize(bitmap.GetPixelIndex(0, 0));
    }
    SetPixelRate(state, pixels);
}

// One block through the converter, as the interpreter runs it; the block's
// size, or -1 when the converter or the writer refused it.
int ConvertBlock(ConverterFunction convert, const std::string &fileName)
{
    cBinWriter writer;
    writer.Init();
    if (!convert("bench", fileName.c_str(), spritelayout::Layout{}, &writer, NullFile(), 32768) || writer.RefusedBytes())
        return -1;
    return writer.GetSize();
}

void RunConverter(benchmark::State &state, ConverterFunction convert, const std::string &fileName,
                  int64_t pixels)
{
    QuietStdout quiet;
    const int blockBytes = ConvertBlock(convert, fileName);
    if (blockBytes < 0) {
        state.SkipWithError("the converter refused its input");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertBlock(convert, fileName));
    SetPixelRate(state, pixels);
    state.counters["block"] = static_cast<double>(blockBytes);
}

// ---- The inputs on disk, and the benchmarks over them ----

int64_t PixelCount(const Picture &picture)
{
    return static_cast<int64_t>(picture.width) * picture.height;
}

// Everything the benchmarks read; it must outlive the benchmark run.
struct Inputs {
    std::string scriptPath;
    std::string script;
    Bytes incompressible = bench::IncompressibleData();
    Bytes repetitive = bench::RepetitiveData();
    Bytes sprite = bench::SpriteData();
    // Converter name, input file and input pixels.
    struct ConverterInput {
        std::string name;
        ConverterFunction convert;
        std::string fileName;
        int64_t pixels;
    };
    std::vector<ConverterInput> converters;
    std::string loaderPath;
    int64_t loaderPixels = 0;
};

bool WriteText(const std::string &path, const std::string &text)
{
    FileHandle file(std::fopen(path.c_str(), "wb"), std::fclose);
    return file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
           std::fflush(file.get()) == 0;
}

bool MakeInputs(const ScratchFolder &folder, Inputs &inputs)
{
    inputs.script = bench::LargeScript(1 << 20);
    inputs.scriptPath = folder.File("script.txt");
    if (!WriteText(inputs.scriptPath, inputs.script))
        return false;

    struct PictureInput {
        const char *name;
        ConverterFunction convert;
        Picture picture;
    };
    const PictureInput pictures[] = {
        {"titlescreen/256x192", process_titlescreen, bench::TitleScreen()},
        {"fullscreenmask/256x192_longest_stream", process_fullscreenmask,
         bench::FullScreenMaskPicture()},
        {"tilepicture/2048x1536_256_tiles", process_tilepicture, bench::TilePicture()},
        {"greyscale/256x200", process_greyscale, bench::GreyscalePicture()},
        {"unmaskedsprite/256x1600", process_unmaskedsprite, bench::SpriteSheet(256, 1600, 7)},
        {"maskedsprite/256x800", process_maskedsprite,
         bench::SpriteSheet(256, 800, bench::kMaskIndex)},
        {"gfxblock/256x192", process_gfxblock, bench::SpriteSheet(256, 192, 7)},
        {"colourblock/256x400", process_colourblock, bench::ColourBlockPicture()},
        {"colourtile/256x1416", process_colourtile, bench::ColourTilePicture()},
    };
    int number = 0;
    for (const PictureInput &input : pictures) {
        const std::string path = folder.File("picture" + std::to_string(++number) + ".bmp");
        if (!bench::WriteBmp(path, input.picture))
            return false;
        inputs.converters.push_back(
            {input.name, input.convert, path, PixelCount(input.picture)});
        // The loader reads the title screen, a 256x192 picture.
        if (input.convert == process_titlescreen) {
            inputs.loaderPath = path;
            inputs.loaderPixels = PixelCount(input.picture);
        }
    }

    // 100 frames of 64x64: 512 bytes each, 51200 in all.
    int64_t animationPixels = 0;
    char frameName[32];
    for (int frame = 1; frame <= 100; ++frame) {
        const Picture picture = bench::AnimationFrame(frame);
        std::snprintf(frameName, sizeof frameName, "anim%03d.bmp", frame);
        if (!bench::WriteBmp(folder.File(frameName), picture))
            return false;
        animationPixels += PixelCount(picture);
    }
    inputs.converters.push_back(
        {"lineanim/100x64x64", process_lineanim, folder.File("anim"), animationPixels});

    // Raw input counts its bytes as pixels.
    const std::string rawPath = folder.File("raw.bin");
    const Bytes &raw = inputs.incompressible;
    if (!WriteText(rawPath, std::string(raw.begin(), raw.end())))
        return false;
    inputs.converters.push_back(
        {"raw/51200_bytes", process_raw, rawPath, static_cast<int64_t>(raw.size())});
    return true;
}

void RegisterAll(const Inputs &inputs)
{
    benchmark::RegisterBenchmark("tokeniser/script_file_1MiB", TokeniseFile, inputs.scriptPath,
                                 inputs.script.size());
    benchmark::RegisterBenchmark("tokeniser/in_memory_1MiB", TokeniseMemory, inputs.script);

    const std::pair<const char *, const Bytes *> data[] = {
        {"incompressible", &inputs.incompressible},
        {"repetitive", &inputs.repetitive},
        {"sprite", &inputs.sprite},
    };
    for (const auto &[name, bytes] : data) {
        const std::string suffix = std::string("/") + name + "_51200";
        benchmark::RegisterBenchmark(("writer/compressbyte" + suffix).c_str(),
                                     RunWriter<cBinWriter_CompressedByte>, *bytes);
        benchmark::RegisterBenchmark(("writer/compressword" + suffix).c_str(),
                                     RunWriter<cBinWriter_CompressedWord>, *bytes);
    }

    benchmark::RegisterBenchmark("loader/256x192", RunLoader, inputs.loaderPath,
                                 inputs.loaderPixels);

    for (const Inputs::ConverterInput &input : inputs.converters)
        benchmark::RegisterBenchmark(("convert/" + input.name).c_str(), RunConverter, input.convert,
                                     input.fileName, input.pixels);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    ScratchFolder folder("pixcrunch-bench");
    Inputs inputs;
    if (!folder.Ok() || !MakeInputs(folder, inputs)) {
        std::fprintf(stderr, "pixcrunch_bench: cannot write the inputs to a temporary folder\n");
        return 1;
    }
    RegisterAll(inputs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
