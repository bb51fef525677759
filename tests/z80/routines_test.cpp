// The Z80 routines of examples/z80, assembled by both assemblers and run on an
// emulated Z80 over data that pixcrunch wrote: what they fill must be the
// converter's own bytes, byte for byte, and nothing else in memory may change.
// Each run prints its speed in T-states per byte (visible with ctest -V).
// The ZX0 routine also runs over streams written from hand-made parses at the
// format's limits, and in place, with its stream at the end of its output.
#include "common/spectrum.h"
#include "picture.h"
#include "tools.h"
#include "bench/inputs.h"
#include "writer/zx0.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace z80test;
using testbmp::BmpBuilder;

constexpr uint16_t kScreen = 0x4000;   // where the routines write
constexpr uint16_t kData = 0x8000;     // pixcrunch's binary file, at its org
constexpr uint16_t kRoutines = 0xF000; // the routines
constexpr uint16_t kStackTop = 0xFF00;
constexpr uint16_t kReturnAddress = 0x0100; // where the caller resumes

const char *const kRoutineFiles[] = {
    "unpack_rle1.asm", "unpack_rle2.asm",   "unpack_zx0.asm",    "unpack_zx0_fast.asm",
    "unpack_block.asm", "draw_mask.asm",    "draw_sprite.asm",   "draw_shifted.asm"};

// The routines of `files`, assembled at kRoutines in one go.
Assembly AssembleRoutines(Assembler assembler, const fs::path &folder,
                          const std::vector<std::string> &files)
{
    std::string source = "        org " + std::to_string(kRoutines) + "\n";
    for (const std::string &file : files)
        source += "        include \"" + (ExamplesFolder() / "z80" / file).string() + "\"\n";
    const fs::path path = folder / (std::string(Name(assembler)) + "-" + files.front());
    WriteText(path, source);
    return Assemble(assembler, path);
}

// Every routine, assembled at kRoutines in one go.
Assembly AssembleRoutines(Assembler assembler, const fs::path &folder)
{
    return AssembleRoutines(assembler, folder,
                            std::vector<std::string>(std::begin(kRoutineFiles),
                                                     std::end(kRoutineFiles)));
}

TEST(Routines, AssembleSilentlyAndAlikeWithBothAssemblers)
{
    const fs::path folder = TestFolder();
    const Assembly pasmo = AssembleRoutines(Assembler::Pasmo, folder);
    const Assembly z80asm = AssembleRoutines(Assembler::Z80asm, folder);
    for (const Assembly *assembly : {&pasmo, &z80asm}) {
        EXPECT_EQ(assembly->run.exitCode, 0) << assembly->run.errors;
        EXPECT_EQ(assembly->run.errors, "");
        EXPECT_EQ(assembly->run.output, "");
    }
    EXPECT_FALSE(pasmo.binary.empty());
    EXPECT_EQ(pasmo.binary, z80asm.binary);
    EXPECT_EQ(pasmo.symbols, z80asm.symbols);
}

// Flat memory that can watch a stream being unpacked in place: a write to a
// byte of the stream that has not been read yet destroys input that the
// routine still needs, even when the value written happens to be the same.
// It also notes every byte written, so that a write of the value a byte
// already holds shows too.
class WatchedMemory : public FlatMemory {
  public:
    uint8_t Read(uint16_t address) override
    {
        fetched[address] = true;
        if (Watched(address))
            read[address - watchFrom] = true;
        return FlatMemory::Read(address);
    }
    void Write(uint16_t address, uint8_t value) override
    {
        if (Watched(address) && !read[address - watchFrom] && !overwroteUnread) {
            overwroteUnread = true;
            firstOverwritten = address;
        }
        written[address] = true;
        FlatMemory::Write(address, value);
    }

    // Watches the `size` bytes from `from` (none before this call).
    void Watch(size_t from, size_t size)
    {
        watchFrom = from;
        read.assign(size, false);
    }

    bool overwroteUnread = false;
    size_t firstOverwritten = 0;
    std::vector<bool> written = std::vector<bool>(0x10000);
    // Every byte read: a routine reads its own bytes only to run them, so
    // this shows which of its instructions ran.
    std::vector<bool> fetched = std::vector<bool>(0x10000);

  private:
    bool Watched(uint16_t address) const
    {
        return address >= watchFrom && address - watchFrom < read.size();
    }

    size_t watchFrom = 0;
    std::vector<bool> read;
};

// The memory of a run: the routines loaded, the return address on the stack,
// and pixcrunch's binary file at its org when given.
struct Machine {
    explicit Machine(const Assembly &routines) : labels(routines.symbols)
    {
        memory.Load(kRoutines, routines.binary);
        stackPointer = Push(memory, kStackTop, kReturnAddress);
    }
    Machine(const Assembly &routines, const Bytes &binary) : Machine(routines)
    {
        memory.Load(kData, binary);
    }

    WatchedMemory memory;
    std::map<std::string, long> labels; // the routines'
    uint16_t stackPointer = 0;
};

// Adds the bytes that a run read to `ran`.
void NoteRun(const Machine &machine, std::vector<bool> &ran)
{
    for (size_t i = 0; i < ran.size(); ++i)
        ran[i] = ran[i] || machine.memory.fetched[i];
}

// Every routine, assembled by pasmo at kRoutines.
Assembly Routines(const fs::path &folder)
{
    Assembly routines = AssembleRoutines(Assembler::Pasmo, folder);
    EXPECT_EQ(routines.run.exitCode, 0) << routines.run.errors;
    return routines;
}

// IX and IY as a caller has them (IY as the Spectrum's ROM keeps it):
// every routine leaves them so.
constexpr uint16_t kCallerIx = 0x1357;
constexpr uint16_t kCallerIy = 0x5C3A;

// Runs a routine with HL, DE and BC until it returns (or runs too long).
CallResult RunRoutine(Machine &machine, const std::string &routine, long hl, long de,
                      long bc = 0x5555)
{
    Registers registers;
    registers.pc = static_cast<uint16_t>(machine.labels.at(routine));
    registers.sp = machine.stackPointer;
    registers.hl = static_cast<uint16_t>(hl);
    registers.de = static_cast<uint16_t>(de);
    registers.bc = static_cast<uint16_t>(bc);
    registers.ix = kCallerIx;
    registers.iy = kCallerIy;
    CallOptions options;
    options.returnAddress = kReturnAddress;
    return Call(machine.memory, registers, options);
}

// Calls a routine with HL, DE and BC and returns what it left; it must
// return with the stack as it found it.
CallResult CallRoutine(Machine &machine, const std::string &routine, long hl, long de,
                       long bc = 0x5555)
{
    const CallResult result = RunRoutine(machine, routine, hl, de, bc);
    EXPECT_TRUE(result.returned) << routine << " did not return";
    EXPECT_EQ(result.registers.sp, kStackTop) << routine << " left SP elsewhere";
    EXPECT_EQ(result.registers.ix, kCallerIx) << routine << " changed IX";
    EXPECT_EQ(result.registers.iy, kCallerIy) << routine << " changed IY";
    return result;
}

// The stack bytes below kStackTop that an unpacking routine may change: the
// return address and 6 bytes below it, more than any of them uses.
constexpr size_t kUnpackStack = 8;

// Checks that memory holds `before` everywhere but in [from, from + size) and
// in the `stack` bytes below kStackTop.
void ExpectUnchangedElsewhere(const Bytes &before, const Bytes &after, size_t from, size_t size,
                              size_t stack = 64)
{
    for (size_t i = 0; i < before.size(); ++i) {
        const bool filled = i >= from && i < from + size;
        const bool inStack = i >= kStackTop - stack && i < kStackTop;
        if (!filled && !inStack && before[i] != after[i]) {
            ADD_FAILURE() << "the byte at " << i << " changed";
            return;
        }
    }
}

Bytes Slice(const Bytes &bytes, size_t from, size_t count)
{
    return Bytes(bytes.begin() + static_cast<long>(from),
                 bytes.begin() + static_cast<long>(from + count));
}

void PrintSpeed(const std::string &what, size_t bytes, long tStates)
{
    std::ostringstream line;
    line << what << ": " << bytes << " bytes in " << tStates << " T-states";
    if (bytes > 0)
        line << ", " << std::fixed << std::setprecision(1)
             << static_cast<double>(tStates) / static_cast<double>(bytes) << " T-states per byte";
    std::cout << line.str() << "\n";
}

// Palette entries of the generated pictures: 0-15 the Spectrum's colours (0
// black), 16 the mask colour.
constexpr uint8_t kMask = 16;

BmpBuilder Picture(const std::vector<std::vector<uint8_t>> &rows)
{
    std::string error;
    BmpBuilder palette;
    EXPECT_TRUE(
        testbmp::ParsePicture("size 1 1\npalette spectrum\ncolour 16 255 0 255\n", palette, error))
        << error;
    BmpBuilder bmp = testbmp::ImageFromRows(rows);
    bmp.palette = palette.palette;
    return bmp;
}

// The palette index of a pixel of a picture.
uint8_t PixelIndex(const BmpBuilder &bmp, int x, int y)
{
    const size_t stride = (static_cast<size_t>(bmp.width) + 3) / 4 * 4;
    return bmp.pixelData[static_cast<size_t>(bmp.height - 1 - y) * stride + static_cast<size_t>(x)];
}

// The colour of a pixel of a picture: blue, green, red.
const uint8_t *PixelColour(const BmpBuilder &bmp, int x, int y)
{
    return &bmp.palette[PixelIndex(bmp, x, y) * 4u];
}

bool IsMaskColour(const uint8_t *colour)
{
    return colour[0] == 255 && colour[1] == 0 && colour[2] == 255;
}

// The mask colour and the graphic bit of a pixel of a full-screen mask, from
// its colour: a mask pixel shows the screen, any other is drawn unless black.
void PixelBits(const BmpBuilder &bmp, int x, int y, bool &mask, bool &ink)
{
    const uint8_t *colour = PixelColour(bmp, x, y);
    mask = IsMaskColour(colour);
    ink = !mask && (colour[0] != 0 || colour[1] != 0 || colour[2] != 0);
}

// The same for a pixel of a sprite, which is ink when its luminance,
// (0.3 blue + 0.4 green + 0.3 red) / 255, is below one half.
void SpritePixelBits(const BmpBuilder &bmp, int x, int y, bool &mask, bool &ink)
{
    const uint8_t *colour = PixelColour(bmp, x, y);
    mask = IsMaskColour(colour);
    ink = !mask && 3 * colour[0] + 4 * colour[1] + 3 * colour[2] < 1275;
}

// A game's screen made of the example project's pictures: the two levels'
// tiles side by side in the top third, swapped in the middle one, and the
// status panel in the bottom third.
BmpBuilder GameScreen()
{
    std::vector<std::vector<uint8_t>> rows(192, std::vector<uint8_t>(256));
    const auto paste = [&](const char *name, int left, int top) {
        BmpBuilder bmp;
        std::string error;
        EXPECT_TRUE(
            testbmp::ParsePicture(ReadText(ExamplesFolder() / "gfx" / name), bmp, error))
            << error;
        for (int y = 0; y < bmp.height; ++y)
            for (int x = 0; x < bmp.width; ++x)
                rows[static_cast<size_t>(top + y)][static_cast<size_t>(left + x)] =
                    PixelIndex(bmp, x, y);
    };
    paste("level.pic", 0, 0);
    paste("level2.pic", 128, 0);
    paste("level2.pic", 0, 64);
    paste("level.pic", 128, 64);
    paste("hud.pic", 0, 128);
    return Picture(rows);
}

// Raw files that exercise every kind of record at its limits: runs of 3, 126,
// 127, 128 and 300 units, literals of 1, 126 and 130 units, a literal right
// before a run; and noise. Word units repeat as words.
Bytes EdgeData(size_t unitBytes)
{
    Bytes data;
    auto unit = [&](unsigned value) {
        for (size_t i = 0; i < unitBytes; ++i)
            data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (unsigned run : {300u, 127u, 128u, 3u, 126u}) {
        for (unsigned i = 0; i < run; ++i)
            unit(0x0700 + run);
        unit(run + 1);
    }
    for (unsigned i = 0; i < 130; ++i)
        unit(i * 0x0101 + 1);
    for (unsigned i = 0; i < 126; ++i)
        unit(i * 0x0303 + 2);
    for (unsigned i = 0; i < 3; ++i)
        unit(0x0909);
    std::mt19937 random(3);
    for (int i = 0; i < 1500; ++i)
        unit(random() % 4 == 0 ? 0 : static_cast<unsigned>(random()));
    return data;
}

struct Input {
    std::string name;
    std::string dataType;
    std::string file;    // in the examples folder, or written by the test
    bool screen = false; // one of the benchmark's title screens: its speeds are averaged too
};

// The example project's blocks that a program unpacks, raw data at the
// stream format's limits, and title screens: the example's, one made of its
// pictures, the benchmark's random cells, and the benchmark's title screens
// (raw 6912-byte screens, written by WriteInputs).
std::vector<Input> Inputs()
{
    std::vector<Input> inputs = {
        {"title", "titlescreen", "gfx/title.bmp"},
        {"game screen", "titlescreen", "game.bmp"},
        {"random cells screen", "titlescreen", "cells.bmp"},
        {"hud", "gfxblock", "gfx/hud.bmp"},
        {"cave", "tilepicture", "gfx/level.bmp"},
        {"frame", "fullscreenmask", "gfx/frame.bmp"},
        {"level1", "raw", "data/level1.map"},
        {"tune", "raw", "data/tune.bin"},
        {"bytes", "raw", "bytes.bin"},
        {"words", "raw", "words.bin"},
        {"empty", "raw", "empty.bin"},
    };
    for (const bench::NamedBlock &screen : bench::BenchmarkScreens())
        inputs.push_back({screen.name + " screen", "raw", screen.name + ".scr", true});
    return inputs;
}

// Writes the inputs that are not in the examples folder into `inputs`.
void WriteInputs(const fs::path &inputs)
{
    fs::create_directories(inputs / "data");
    fs::copy(ExamplesFolder() / "gfx", inputs / "gfx");
    fs::copy(ExamplesFolder() / "data", inputs / "data");
    WriteFile(inputs / "bytes.bin", EdgeData(1));
    WriteFile(inputs / "words.bin", EdgeData(2));
    WriteFile(inputs / "empty.bin", {});
    testbmp::WriteFileBytes(inputs / "game.bmp", GameScreen().Bytes());
    ASSERT_TRUE(bench::WriteBmp((inputs / "cells.bmp").string(), bench::TitleScreen()));
    for (const bench::NamedBlock &screen : bench::BenchmarkScreens())
        WriteFile(inputs / (screen.name + ".scr"), screen.data);
}

constexpr uint16_t kOutput = 0x0800; // where the ZX0 streams of the edge tests unpack

// Unpacks a ZX0 stream in place: the stream lies at the end of the area that
// receives `data`, its last byte `delta` bytes after the area's end. It must
// give the data without writing over a stream byte that it has not read yet.
// With the stream one byte lower, some write must land on such a byte (or the
// data come out wrong): delta is then the least margin that works.
// Returns the T-states of the run with delta, and notes the bytes it ran in
// `ran` when given.
long ExpectUnpacksInPlaceWithDelta(const Assembly &routines, const std::string &routine,
                                   const Bytes &data, const Bytes &stream, int delta,
                                   std::vector<bool> *ran = nullptr)
{
    long tStates = 0;
    for (const int margin : {delta, delta - 1}) {
        SCOPED_TRACE("in place, the stream's last byte " + std::to_string(margin) +
                     " bytes after the data");
        const size_t end = kOutput + data.size() + static_cast<size_t>(margin);
        EXPECT_LE(end, kRoutines);
        if (end > kRoutines)
            break;
        const size_t from = end - stream.size();
        Machine machine(routines);
        machine.memory.Load(static_cast<uint16_t>(from), stream);
        machine.memory.Watch(from, stream.size());
        const Bytes before = machine.memory.ram;
        if (margin == delta) {
            const CallResult result =
                CallRoutine(machine, routine, static_cast<long>(from), kOutput);
            EXPECT_TRUE(SameBytes(data, machine.memory.ReadBlock(kOutput, data.size())))
                << "the unpacked bytes differ from the data";
            EXPECT_FALSE(machine.memory.overwroteUnread)
                << "the stream byte at " << machine.memory.firstOverwritten
                << " was overwritten before it was read";
            ExpectUnchangedElsewhere(before, machine.memory.ram, kOutput, data.size(),
                                     kUnpackStack);
            EXPECT_EQ(result.registers.hl, end) << "HL: after the stream";
            EXPECT_EQ(result.registers.de, kOutput + data.size()) << "DE: after the bytes";
            tStates = result.tStates;
            if (ran)
                NoteRun(machine, *ran);
        } else {
            const CallResult result =
                RunRoutine(machine, routine, static_cast<long>(from), kOutput);
            const bool worked = result.returned &&
                                machine.memory.ReadBlock(kOutput, data.size()) == data &&
                                !machine.memory.overwroteUnread;
            EXPECT_FALSE(worked) << "unpacks in place with one byte less than delta: delta is "
                                    "more than the stream needs";
        }
    }
    return tStates;
}

struct Unpacker {
    const char *routine;
    int compression; // an index into kCompressions: 0-3 the block header's type
    bool header;     // called with the block's header rather than its payload
};

const char *const kCompressions[] = {"compressnone", "compressbyte", "compressword", "compresszx0",
                                     "compressbest"};
constexpr int kZx0 = 3;
constexpr int kBest = 4;

void PrintTo(const Unpacker &unpacker, std::ostream *out)
{
    *out << unpacker.routine << " " << kCompressions[unpacker.compression];
}

class Unpack : public ::testing::TestWithParam<Unpacker> {};

// unpack_zx0 also unpacks each stream in place, with the block's TAG_delta.
TEST_P(Unpack, FillsExactlyTheConvertersBytes)
{
    const Unpacker unpacker = GetParam();
    const fs::path folder = TestFolder();
    const fs::path inputs = folder / "inputs";
    WriteInputs(inputs);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Assembly routines = Routines(folder);

    long screenBytes = 0, screenTStates = 0;
    for (const Input &input : Inputs()) {
        SCOPED_TRACE(input.name);
        // A ZX0 stream holds at least one byte: pixcrunch refuses an empty block.
        if (unpacker.compression == kZx0 && input.name == "empty")
            continue;
        const std::string statement = std::string("block ") + kCompressions[unpacker.compression] +
                                      " " + input.dataType + " \"" + input.file + "\"\n";
        const Conversion packed =
            Convert(folder, inputs, "org " + std::to_string(kData) + "\n" + statement);
        ASSERT_EQ(packed.run.exitCode, 0) << packed.run.output;
        const std::map<std::string, long> labels = ByName(ReadEquates(packed.include));
        const long address = labels.at("block_address");
        const Conversion plain = Convert(folder, inputs,
                                         std::string("headers off\nblock compressnone ") +
                                             input.dataType + " \"" + input.file + "\"\n");
        ASSERT_EQ(plain.run.exitCode, 0) << plain.run.output;
        const Bytes &expected = plain.binary;

        Machine machine(routines, packed.binary);
        const Bytes before = machine.memory.ram;
        const CallResult result = CallRoutine(machine, unpacker.routine,
                                              unpacker.header ? address - 3 : address, kScreen);
        EXPECT_TRUE(SameBytes(expected, machine.memory.ReadBlock(kScreen, expected.size())))
            << "the unpacked bytes differ from the converter's";
        ExpectUnchangedElsewhere(before, machine.memory.ram, kScreen, expected.size(),
                                 kUnpackStack);
        EXPECT_EQ(result.registers.hl, kData + packed.binary.size()) << "HL: after the stream";
        EXPECT_EQ(result.registers.de, kScreen + expected.size()) << "DE: after the bytes";
        std::string what = std::string(unpacker.routine) + " " +
                           kCompressions[unpacker.compression] + " " + input.name;
        if (unpacker.compression == kBest)
            what += " (type " + std::to_string(labels.at("block_compression")) + ")";
        PrintSpeed(what, expected.size(), result.tStates);
        if (input.screen) {
            screenBytes += static_cast<long>(expected.size());
            screenTStates += result.tStates;
        }

        if (unpacker.compression == kZx0 && !unpacker.header) {
            const Bytes stream(packed.binary.begin() + 3, packed.binary.end());
            ExpectUnpacksInPlaceWithDelta(routines, unpacker.routine, expected, stream,
                                          static_cast<int>(labels.at("block_delta")));
        }
    }
    PrintSpeed(std::string(unpacker.routine) + " " + kCompressions[unpacker.compression] +
                   " the benchmark's title screens on average",
               static_cast<size_t>(screenBytes), screenTStates);
}

std::string UnpackerName(const ::testing::TestParamInfo<Unpacker> &param)
{
    return std::string(param.param.routine) + "_" + kCompressions[param.param.compression];
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Unpack,
    ::testing::Values(Unpacker{"unpack_rle1", 1, false}, Unpacker{"unpack_rle2", 2, false},
                      Unpacker{"unpack_zx0", kZx0, false}, Unpacker{"unpack_zx0_fast", kZx0, false},
                      Unpacker{"unpack_block", 0, true},
                      Unpacker{"unpack_block", 1, true}, Unpacker{"unpack_block", 2, true},
                      Unpacker{"unpack_block", kZx0, true}, Unpacker{"unpack_block", kBest, true}),
    UnpackerName);

// A ZX0 parse built command by command, with the data it makes: literal
// bytes come from a seeded generator, copies repeat what is already there.
class Parse {
  public:
    explicit Parse(unsigned seed) : random(seed) {}

    Parse &Literals(int length)
    {
        for (int i = 0; i < length; ++i)
            data.push_back(static_cast<uint8_t>(random()));
        commands.push_back({zx0::Kind::Literals, length, 0});
        return *this;
    }
    Parse &Repeat(int length)
    {
        CopyBytes(lastOffset, length);
        commands.push_back({zx0::Kind::RepeatCopy, length, 0});
        return *this;
    }
    Parse &Copy(int offset, int length)
    {
        CopyBytes(offset, length);
        lastOffset = offset;
        commands.push_back({zx0::Kind::NewCopy, length, offset});
        return *this;
    }

    int Size() const { return static_cast<int>(data.size()); }
    bool AfterLiterals() const { return commands.back().kind == zx0::Kind::Literals; }

    Bytes data;
    std::vector<zx0::Command> commands;
    std::mt19937 random;

  private:
    void CopyBytes(int offset, int length)
    {
        ASSERT_LE(offset, Size()) << "a copy from before the data";
        for (int i = 0; i < length; ++i)
            data.push_back(data[data.size() - static_cast<size_t>(offset)]);
    }

    int lastOffset = 1; // the format's first last offset
};

// New offsets in every size class of the high part, (offset - 1) / 128 + 1
// (1, 2-3, 4-7, ... 128-255), at both ends of the low part and in between.
// Everything but the first literal run is copied from 577 bytes back, so the
// data repeats only with that period and an offset that is wrong by any
// smaller amount copies other bytes. Each new offset is repeated once.
Parse EveryOffsetSize()
{
    Parse parse(2);
    parse.Literals(600);
    for (const int offset :
         {1,    2,    128,  129,  200,  256,  257,  384,   385,   896,   897,   1000,
          1920, 1921, 3968, 3969, 5000, 8064, 8065, 12345, 16256, 16257, 30000, 32640}) {
        parse.Copy(577, std::max(30, offset - parse.Size()));
        parse.Copy(offset, 40);
        parse.Literals(2).Repeat(20);
    }
    return parse;
}

// Random parses of about 6000 bytes: literal runs, repeat and new copies,
// with lengths of every gamma size up to 10 bits and offsets near and far.
Parse RandomParse(unsigned seed)
{
    Parse parse(seed);
    std::mt19937 &random = parse.random;
    const auto length = [&](int least) {
        const int bits = 1 + static_cast<int>(random() % 10);
        const int value = (1 << (bits - 1)) + static_cast<int>(random() % (1u << (bits - 1)));
        return std::max(least, value);
    };
    const auto offset = [&]() {
        const int reach = std::min(parse.Size(), random() % 2 ? 64 : zx0::kMaxOffset);
        return 1 + static_cast<int>(random() % static_cast<unsigned>(reach));
    };
    parse.Literals(length(1));
    while (parse.Size() < 6000) {
        if (random() % 2 == 0)
            parse.Copy(offset(), length(2));
        else if (parse.AfterLiterals())
            parse.Repeat(length(1));
        else
            parse.Literals(length(1));
    }
    return parse;
}

struct EdgeStream {
    std::string name;
    Parse parse;
    bool inPlaceOnly = false; // the data and the stream do not fit in memory side by side
};

std::vector<EdgeStream> EdgeStreams()
{
    std::vector<EdgeStream> streams;
    // The first copy from the last offset that the stream starts with, 1;
    // copies of the shortest lengths; new copies in a row.
    streams.push_back({"first offset", Parse(1)});
    streams.back()
        .parse.Literals(1)
        .Repeat(1)
        .Literals(2)
        .Repeat(255)
        .Literals(1)
        .Copy(1, 2)
        .Copy(3, 2)
        .Copy(1, 256)
        .Literals(1)
        .Repeat(2);
    streams.push_back({"every offset size", EveryOffsetSize()});
    // Lengths of 16-bit gamma codes: a copy from the first offset, a new copy.
    streams.push_back({"copy of 40000", Parse(3)});
    streams.back().parse.Literals(1).Repeat(40000).Literals(1);
    streams.push_back({"new copy of 40000", Parse(4)});
    streams.back().parse.Literals(5).Copy(5, 40000).Literals(3).Repeat(7);
    // Literal runs around 127, 128, 255, 256 and 1000.
    streams.push_back({"literal runs", Parse(5)});
    streams.back()
        .parse.Literals(127)
        .Repeat(3)
        .Literals(128)
        .Copy(2, 5)
        .Literals(255)
        .Repeat(3)
        .Literals(256)
        .Copy(200, 10)
        .Literals(300)
        .Repeat(5)
        .Literals(1000);
    // Lengths at both ends of every gamma size up to 12 bits, for each command.
    streams.push_back({"every length size", Parse(7)});
    Parse &sizes = streams.back().parse;
    sizes.Literals(300).Repeat(1);
    for (int bits = 1; bits <= 12; ++bits) {
        const int least = 1 << (bits - 1), most = (1 << bits) - 1;
        sizes.Copy(3 + bits, least + 1).Literals(least).Repeat(most);
        sizes.Copy(100 + bits, most + 1).Literals(most).Repeat(least);
        sizes.Copy(1, least + 1).Copy(130 + bits, 2).Literals(2).Repeat(2);
    }
    streams.push_back({"literal run of 40000", Parse(6), true});
    streams.back().parse.Literals(40000).Copy(zx0::kMaxOffset, 100).Literals(1);
    for (unsigned seed = 10; seed < 40; ++seed)
        streams.push_back({"random parse " + std::to_string(seed), RandomParse(seed)});
    return streams;
}

struct Zx0Routine {
    const char *routine;
    const char *file; // the routine's own file; none for unpack_block
};

class Zx0Streams : public ::testing::TestWithParam<Zx0Routine> {};

// Streams written from hand-made parses, unpacked by each ZX0 routine, and by
// unpack_block behind a type-3 header, below the routines; by the ZX0
// routines in place too. Every instruction of each ZX0 routine must run
// over these streams: they reach every branch.
TEST_P(Zx0Streams, AtTheFormatsLimits)
{
    const std::string routine = GetParam().routine;
    const bool header = GetParam().file == nullptr;
    const fs::path folder = TestFolder();
    const Assembly routines = Routines(folder);
    std::vector<bool> ran(0x10000);
    long randomBytes = 0, randomTStates = 0;
    for (const EdgeStream &edge : EdgeStreams()) {
        SCOPED_TRACE(edge.name);
        const Bytes &data = edge.parse.data;
        int delta = 0;
        const Bytes stream =
            zx0::Emit(data.data(), static_cast<int>(data.size()), edge.parse.commands, &delta);
        const size_t at = kRoutines - 256 - stream.size(); // the stream, behind its header
        if (!edge.inPlaceOnly) {
            ASSERT_LE(kOutput + data.size(), at - 3);
            Machine machine(routines);
            machine.memory.Load(static_cast<uint16_t>(at - 3),
                                {3, static_cast<uint8_t>(stream.size() & 0xFF),
                                 static_cast<uint8_t>(stream.size() >> 8)});
            machine.memory.Load(static_cast<uint16_t>(at), stream);
            const Bytes before = machine.memory.ram;
            const CallResult result =
                CallRoutine(machine, routine, static_cast<long>(header ? at - 3 : at), kOutput);
            EXPECT_TRUE(SameBytes(data, machine.memory.ReadBlock(kOutput, data.size())))
                << "the unpacked bytes differ from the data";
            ExpectUnchangedElsewhere(before, machine.memory.ram, kOutput, data.size(),
                                     kUnpackStack);
            EXPECT_EQ(result.registers.hl, at + stream.size()) << "HL: after the stream";
            EXPECT_EQ(result.registers.de, kOutput + data.size()) << "DE: after the bytes";
            NoteRun(machine, ran);
            if (edge.name.rfind("random", 0) == 0) {
                randomBytes += static_cast<long>(data.size());
                randomTStates += result.tStates;
            } else if (!header) {
                PrintSpeed(routine + " " + edge.name, data.size(), result.tStates);
            }
        }
        if (header)
            continue;
        const long inPlace =
            ExpectUnpacksInPlaceWithDelta(routines, routine, data, stream, delta, &ran);
        if (edge.inPlaceOnly)
            PrintSpeed(routine + " " + edge.name + " in place", data.size(), inPlace);
    }
    PrintSpeed(routine + " random parses", static_cast<size_t>(randomBytes), randomTStates);
    if (header)
        return;

    const Assembly alone = AssembleRoutines(Assembler::Pasmo, folder, {GetParam().file});
    ASSERT_EQ(alone.run.exitCode, 0) << alone.run.errors;
    const size_t from = static_cast<size_t>(routines.symbols.at(routine));
    std::cout << routine << ": " << alone.binary.size() << " bytes\n";
    for (size_t i = from; i < from + alone.binary.size(); ++i)
        EXPECT_TRUE(ran[i]) << "the byte at " << routine << "+" << i - from << " never ran";
}

INSTANTIATE_TEST_SUITE_P(Zx0, Zx0Streams,
                         ::testing::Values(Zx0Routine{"unpack_zx0", "unpack_zx0.asm"},
                                           Zx0Routine{"unpack_zx0_fast", "unpack_zx0_fast.asm"},
                                           Zx0Routine{"unpack_block", nullptr}),
                         [](const ::testing::TestParamInfo<Zx0Routine> &param) {
                             return std::string(param.param.routine);
                         });

// Three thirds of the screen: all opaque, all see-through, and pixels of
// either kind at random, which makes mostly partial groups.
BmpBuilder Thirds()
{
    std::mt19937 random(5);
    std::vector<std::vector<uint8_t>> rows(192, std::vector<uint8_t>(256));
    for (int y = 0; y < 192; ++y)
        for (auto &pixel : rows[static_cast<size_t>(y)]) {
            const uint8_t colour = static_cast<uint8_t>(random() % 16);
            pixel = y < 64 ? colour : y < 128 ? kMask : random() % 2 ? kMask : colour;
        }
    return Picture(rows);
}

// Opaque groups that alternate with partial ones: the longest stream.
BmpBuilder Alternating()
{
    std::mt19937 random(9);
    std::vector<std::vector<uint8_t>> rows(128, std::vector<uint8_t>(256));
    for (auto &row : rows)
        for (size_t x = 0; x < row.size(); ++x)
            row[x] = (x / 8) % 2 && x % 3 == 0 ? kMask : static_cast<uint8_t>(random() % 16);
    return Picture(rows);
}

TEST(DrawMask, DrawsEachPixelAsThePictureSays)
{
    const fs::path folder = TestFolder();
    BmpBuilder frame;
    std::string error;
    ASSERT_TRUE(
        testbmp::ParsePicture(ReadText(ExamplesFolder() / "gfx" / "frame.pic"), frame, error))
        << error;
    const std::pair<const char *, BmpBuilder> pictures[] = {
        {"frame", frame}, {"thirds", Thirds()}, {"alternating", Alternating()}};
    const Assembly routines = Routines(folder);

    for (const auto &[name, picture] : pictures) {
        SCOPED_TRACE(name);
        testbmp::WriteFileBytes(folder / "mask.bmp", picture.Bytes());
        const Conversion conversion = Convert(
            folder, folder,
            "org " + std::to_string(kData) + "\nmask compressnone fullscreenmask \"mask.bmp\"\n");
        ASSERT_EQ(conversion.run.exitCode, 0) << conversion.run.output;
        const long address = ByName(ReadEquates(conversion.include)).at("mask_address");

        Machine machine(routines, conversion.binary);
        const Bytes before = machine.memory.ram;
        const CallResult result = CallRoutine(machine, "draw_mask", address, kScreen);

        Bytes expected = before;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < 256; ++x) {
                bool mask = false, ink = false;
                PixelBits(picture, x, y, mask, ink);
                uint8_t &byte = expected[kScreen + ScreenOffset(y, x / 8)];
                const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
                if (!mask)
                    byte = static_cast<uint8_t>(ink ? byte | bit : byte & ~bit);
            }
        const size_t covered = 32u * static_cast<size_t>(picture.height);
        EXPECT_TRUE(SameBytes(Slice(expected, kScreen, covered),
                              machine.memory.ReadBlock(kScreen, covered)))
            << "the screen differs from the picture";
        ExpectUnchangedElsewhere(before, machine.memory.ram, kScreen, covered);
        EXPECT_EQ(result.registers.hl, kData + conversion.binary.size()) << "HL: after the stream";
        EXPECT_EQ(result.registers.de, kScreen + covered) << "DE: after the last group";
        PrintSpeed(std::string("draw_mask ") + name, covered, result.tStates);
    }
}

// A 16x16 masked sprite whose left and right, top and bottom differ, with
// see-through (.), ink (k, 2) and paper (7) pixels up to every edge.
const char *const kShiftedSprite = R"(size 16 16
palette spectrum
colour 16 255 0 255
key . 16
key k 0
art 0 0
7..............7
77..kkkk.......k
.7.k7777k.....7k
..k7k77k7k...77.
..k777777k..7k7.
...k7777k..7kk7.
....kkkk..7kkk7.
...k2222k7kkkk7.
..k222222kkkkk7.
.k22k22k22kkk7..
k222222222kk....
.k2222222k......
..kkkkkkk....kk.
...k....k...k..k
..kk....kk...kk.
7kkk....kkk....7
end
)";

// Pixels of every kind at random, a seeded picture of any size.
BmpBuilder RandomSprite(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height),
                                           std::vector<uint8_t>(static_cast<size_t>(width)));
    for (auto &row : rows)
        for (auto &pixel : row)
            pixel = random() % 3 == 0 ? kMask : static_cast<uint8_t>(random() % 16);
    return Picture(rows);
}

// A pre-shifted masked sprite (layout shifts 8) drawn at every x from 0 to
// the right edge and at rows that start at the top, inside a character row,
// across character rows and thirds and at the bottom. Each drawing starts
// from memory's own pattern and must leave the screen as the picture's
// pixels say over it, and every other byte of memory as it was.
TEST(DrawShifted, DrawsThePreShiftedSpriteAtEveryPixel)
{
    const fs::path folder = TestFolder();
    BmpBuilder sprite;
    std::string error;
    ASSERT_TRUE(testbmp::ParsePicture(kShiftedSprite, sprite, error)) << error;
    const std::pair<const char *, BmpBuilder> pictures[] = {
        {"16x16", sprite}, {"24x10", RandomSprite(24, 10, 4)}, {"8x3", RandomSprite(8, 3, 6)}};
    const Assembly routines = Routines(folder);

    for (const auto &[name, picture] : pictures) {
        SCOPED_TRACE(name);
        testbmp::WriteFileBytes(folder / "sprite.bmp", picture.Bytes());
        const Conversion conversion =
            Convert(folder, folder,
                    "org " + std::to_string(kData) +
                        "\nheaders off\nlayout shifts 8\nsprite compressnone maskedsprite "
                        "\"sprite.bmp\"\n");
        ASSERT_EQ(conversion.run.exitCode, 0) << conversion.run.output;
        const long address = ByName(ReadEquates(conversion.include)).at("sprite_address");
        const int width = picture.width / 8;
        const int height = picture.height;
        const long copySize = (width + 1) * 2 * height;
        ASSERT_EQ(static_cast<long>(conversion.binary.size()), 8 * copySize);

        Machine machine(routines, conversion.binary);
        const Bytes before = machine.memory.ram;
        long alignedWorst = 0, shiftedBest = 0, shiftedWorst = 0, total = 0, runs = 0;
        for (const int row : {0, 5, 60, 63, 121, spectrum::kScreenHeight - height})
            for (int column = 0; column <= spectrum::kScreenWidth - picture.width; ++column) {
                SCOPED_TRACE("x " + std::to_string(column) + ", y " + std::to_string(row));
                machine.memory.ram = before;
                machine.memory.written.assign(0x10000, false);
                const CallResult result = CallRoutine(machine, "draw_shifted", address,
                                                      row << 8 | column, height << 8 | width);

                Bytes expected = before;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < picture.width; ++x) {
                        bool mask = false, ink = false;
                        SpritePixelBits(picture, x, y, mask, ink);
                        const int screenX = column + x;
                        uint8_t &byte = expected[kScreen + ScreenOffset(row + y, screenX / 8)];
                        const uint8_t bit = static_cast<uint8_t>(0x80 >> (screenX % 8));
                        if (!mask)
                            byte = static_cast<uint8_t>(ink ? byte | bit : byte & ~bit);
                    }
                EXPECT_TRUE(SameBytes(Slice(expected, kScreen, spectrum::kBitmapBytes),
                                      machine.memory.ReadBlock(kScreen, spectrum::kBitmapBytes)))
                    << "the screen differs from the sprite drawn over it";
                ExpectUnchangedElsewhere(before, machine.memory.ram, kScreen,
                                         spectrum::kBitmapBytes);
                // Nothing written on the screen outside the sprite's rectangle of
                // bytes: its columns, and the one after them where x is not a
                // multiple of 8.
                const int copy = column % 8;
                const int lastColumn = (column + picture.width - 1) / 8;
                for (int y = 0; y < spectrum::kScreenHeight; ++y)
                    for (int x = 0; x < spectrum::kScreenColumns; ++x)
                        if (machine.memory.written[kScreen + ScreenOffset(y, x)] &&
                            (y < row || y >= row + height || x < column / 8 || x > lastColumn))
                            ADD_FAILURE()
                                << "wrote the screen byte of column " << x << ", row " << y;
                EXPECT_EQ(result.registers.hl, address + (copy + 1) * copySize)
                    << "HL: after the copy drawn";
                EXPECT_EQ(result.registers.de, kScreen + ScreenOffset(row + height - 1, column / 8))
                    << "DE: the last row's first byte";
                if (::testing::Test::HasFailure())
                    return; // one place is enough to show the fault

                if (copy == 0) {
                    alignedWorst = std::max(alignedWorst, result.tStates);
                } else {
                    shiftedWorst = std::max(shiftedWorst, result.tStates);
                    shiftedBest =
                        shiftedBest ? std::min(shiftedBest, result.tStates) : result.tStates;
                }
                total += result.tStates;
                ++runs;
            }
        const std::string what = std::string("draw_shifted ") + name;
        const size_t pixels = static_cast<size_t>(picture.width * height);
        PrintSpeed(what + " where x is a multiple of 8, at worst", pixels / 8, alignedWorst);
        PrintSpeed(what + " elsewhere, at best", pixels / 8, shiftedBest);
        PrintSpeed(what + " elsewhere, at worst", pixels / 8, shiftedWorst);
        PrintSpeed(what + " on average over every x", pixels / 8, total / runs);
    }
}

// The example's player drawn at places that cross a character row, a third
// of the screen, and that touch the right edge and the bottom.
TEST(DrawSprite, DrawsTheMaskedSpriteAtAnyRowAndColumn)
{
    const fs::path folder = TestFolder();
    const Conversion conversion = Convert(
        folder, ExamplesFolder(),
        "org " + std::to_string(kData) + "\nplayer compressnone maskedsprite \"gfx/player.bmp\"\n");
    ASSERT_EQ(conversion.run.exitCode, 0) << conversion.run.output;
    const std::map<std::string, long> labels = ByName(ReadEquates(conversion.include));
    const int width = static_cast<int>(labels.at("player_charwidth"));
    const int height = static_cast<int>(labels.at("player_height"));
    const Bytes sprite(conversion.binary.begin() + 3, conversion.binary.end());
    const Assembly routines = Routines(folder);

    const std::pair<int, int> places[] = {{0, 0}, {7, 5}, {13, 56}, {30, 120}, {30, 176}};
    for (const auto &[column, row] : places) {
        SCOPED_TRACE("column " + std::to_string(column) + ", row " + std::to_string(row));
        Machine machine(routines, conversion.binary);
        const Bytes before = machine.memory.ram;
        const CallResult result = CallRoutine(
            machine, "draw_sprite", labels.at("player_address"),
            kScreen + static_cast<long>(ScreenOffset(row, column)), height << 8 | width);

        Bytes expected = before;
        size_t at = 0;
        for (int y = row; y < row + height; ++y)
            for (int x = column; x < column + width; ++x, at += 2) {
                uint8_t &byte = expected[kScreen + ScreenOffset(y, x)];
                byte = static_cast<uint8_t>((byte & sprite[at]) | sprite[at + 1]);
            }
        ASSERT_EQ(at, sprite.size());
        EXPECT_TRUE(
            SameBytes(Slice(expected, kScreen, spectrum::kBitmapBytes),
                      machine.memory.ReadBlock(kScreen, spectrum::kBitmapBytes)))
            << "the screen differs from the sprite drawn over it";
        ExpectUnchangedElsewhere(before, machine.memory.ram, kScreen, spectrum::kBitmapBytes);
        PrintSpeed("draw_sprite", sprite.size() / 2, result.tStates);
    }
}

} // namespace
