// The Z80 routines of examples/z80, assembled by both assemblers and run on an
// emulated Z80 over data that pixcrunch wrote: what they fill must be the
// converter's own bytes, byte for byte, and nothing else in memory may change.
// Each run prints its speed in T-states per byte (visible with ctest -V).
#include "picture.h"
#include "tools.h"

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

const char *const kRoutineFiles[] = {"unpack_rle1.asm", "unpack_rle2.asm", "unpack_block.asm",
                                     "draw_mask.asm", "draw_sprite.asm"};

// Every routine, assembled at kRoutines in one go.
Assembly AssembleRoutines(Assembler assembler, const fs::path &folder)
{
    std::string source = "        org " + std::to_string(kRoutines) + "\n";
    for (const char *file : kRoutineFiles)
        source += "        include \"" + (ExamplesFolder() / "z80" / file).string() + "\"\n";
    const fs::path path = folder / (std::string(Name(assembler)) + "-routines.asm");
    WriteText(path, source);
    return Assemble(assembler, path);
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

// The memory of a run: pixcrunch's binary file and the routines loaded, and
// the return address on the stack.
struct Machine {
    Machine(const Assembly &routines, const Bytes &binary) : labels(routines.symbols)
    {
        memory.Load(kRoutines, routines.binary);
        memory.Load(kData, binary);
        stackPointer = Push(memory, kStackTop, kReturnAddress);
    }

    FlatMemory memory;
    std::map<std::string, long> labels; // the routines'
    uint16_t stackPointer = 0;
};

// Every routine, assembled by pasmo at kRoutines.
Assembly Routines(const fs::path &folder)
{
    Assembly routines = AssembleRoutines(Assembler::Pasmo, folder);
    EXPECT_EQ(routines.run.exitCode, 0) << routines.run.errors;
    return routines;
}

// Calls a routine with HL, DE and BC and returns what it left.
CallResult CallRoutine(Machine &machine, const std::string &routine, long hl, long de,
                       long bc = 0x5555)
{
    Registers registers;
    registers.pc = static_cast<uint16_t>(machine.labels.at(routine));
    registers.sp = machine.stackPointer;
    registers.hl = static_cast<uint16_t>(hl);
    registers.de = static_cast<uint16_t>(de);
    registers.bc = static_cast<uint16_t>(bc);
    CallOptions options;
    options.returnAddress = kReturnAddress;
    const CallResult result = Call(machine.memory, registers, options);
    EXPECT_TRUE(result.returned) << routine << " did not return";
    return result;
}

// Checks that memory holds `before` everywhere but in [from, from + size) and
// in the stack below kStackTop.
void ExpectUnchangedElsewhere(const Bytes &before, const Bytes &after, size_t from, size_t size)
{
    for (size_t i = 0; i < before.size(); ++i) {
        const bool filled = i >= from && i < from + size;
        const bool stack = i >= kStackTop - 64u && i < kStackTop;
        if (!filled && !stack && before[i] != after[i]) {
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
    const char *name;
    const char *dataType;
    const char *file; // in the examples folder, or written by the test
};

// The example project's blocks that a program unpacks, and raw data at the
// stream format's limits.
const Input kInputs[] = {
    {"title", "titlescreen", "gfx/title.bmp"},
    {"hud", "gfxblock", "gfx/hud.bmp"},
    {"cave", "tilepicture", "gfx/level.bmp"},
    {"frame", "fullscreenmask", "gfx/frame.bmp"},
    {"level1", "raw", "data/level1.map"},
    {"tune", "raw", "data/tune.bin"},
    {"bytes", "raw", "bytes.bin"},
    {"words", "raw", "words.bin"},
    {"empty", "raw", "empty.bin"},
};

struct Unpacker {
    const char *routine;
    int compression; // 0 none, 1 byte, 2 word
    bool header;     // called with the block's header rather than its payload
};

const char *const kCompressions[] = {"compressnone", "compressbyte", "compressword"};

void PrintTo(const Unpacker &unpacker, std::ostream *out)
{
    *out << unpacker.routine << " " << kCompressions[unpacker.compression];
}

class Unpack : public ::testing::TestWithParam<Unpacker> {};

TEST_P(Unpack, FillsExactlyTheConvertersBytes)
{
    const Unpacker unpacker = GetParam();
    const fs::path folder = TestFolder();
    const fs::path inputs = folder / "inputs";
    fs::create_directories(inputs / "data");
    fs::copy(ExamplesFolder() / "gfx", inputs / "gfx");
    fs::copy(ExamplesFolder() / "data", inputs / "data");
    WriteFile(inputs / "bytes.bin", EdgeData(1));
    WriteFile(inputs / "words.bin", EdgeData(2));
    WriteFile(inputs / "empty.bin", {});
    const Assembly routines = Routines(folder);

    for (const Input &input : kInputs) {
        SCOPED_TRACE(input.name);
        const std::string statement = std::string("block ") + kCompressions[unpacker.compression] +
                                      " " + input.dataType + " \"" + input.file + "\"\n";
        const Conversion packed =
            Convert(folder, inputs, "org " + std::to_string(kData) + "\n" + statement);
        ASSERT_EQ(packed.run.exitCode, 0) << packed.run.output;
        const long address = ByName(ReadEquates(packed.include)).at("block_address");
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
        ExpectUnchangedElsewhere(before, machine.memory.ram, kScreen, expected.size());
        EXPECT_EQ(result.registers.hl, kData + packed.binary.size()) << "HL: after the stream";
        EXPECT_EQ(result.registers.de, kScreen + expected.size()) << "DE: after the bytes";
        PrintSpeed(std::string(unpacker.routine) + " " + kCompressions[unpacker.compression] + " " +
                       input.name,
                   expected.size(), result.tStates);
    }
}

std::string UnpackerName(const ::testing::TestParamInfo<Unpacker> &param)
{
    return std::string(param.param.routine) + "_" + kCompressions[param.param.compression];
}

INSTANTIATE_TEST_SUITE_P(Examples, Unpack,
                         ::testing::Values(Unpacker{"unpack_rle1", 1, false},
                                           Unpacker{"unpack_rle2", 2, false},
                                           Unpacker{"unpack_block", 0, true},
                                           Unpacker{"unpack_block", 1, true},
                                           Unpacker{"unpack_block", 2, true}),
                         UnpackerName);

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

// The mask colour and the graphic bit of a pixel of a picture, from its
// colour: a mask pixel shows the screen, any other is drawn unless black.
void PixelBits(const BmpBuilder &bmp, int x, int y, bool &mask, bool &ink)
{
    const size_t stride = (static_cast<size_t>(bmp.width) + 3) / 4 * 4;
    const uint8_t index =
        bmp.pixelData[static_cast<size_t>(bmp.height - 1 - y) * stride + static_cast<size_t>(x)];
    const uint8_t *colour = &bmp.palette[index * 4u]; // blue, green, red
    mask = colour[0] == 255 && colour[1] == 0 && colour[2] == 255;
    ink = !mask && (colour[0] != 0 || colour[1] != 0 || colour[2] != 0);
}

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
            SameBytes(Slice(expected, kScreen, 6144), machine.memory.ReadBlock(kScreen, 6144)))
            << "the screen differs from the sprite drawn over it";
        ExpectUnchangedElsewhere(before, machine.memory.ram, kScreen, 6144);
        PrintSpeed("draw_sprite", sprite.size() / 2, result.tStates);
    }
}

} // namespace
