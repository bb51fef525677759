// Include files that pixcrunch writes, assembled with the two Z80 assemblers
// that Debian ships, pasmo and z80asm: a source sets the script's org,
// includes the include file and includes the binary file with the
// assembler's binary-include directive. The assembly must be silent, give
// back the binary file byte for byte, and the symbol table must hold every
// label of the include file, with each block's `_address` at its first payload
// byte (behind its header, when it has one) and the `_id` labels numbering
// the blocks with headers in order.
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace z80test;

constexpr long kOrg = 24576;

// The command that the README gives z80asm users: a colon after the label of
// every `equ` line, which z80asm requires.
const char *const kColonsForZ80asm =
    "sed -E 's/^([^ ;]+) equ /\\1: equ /' out.inc > out-z80asm.inc";

struct Block {
    std::string tag;   // as the script writes it
    std::string label; // the labels' prefix
    int compression;   // header type: 0 none, 1 byte, 2 word
    const char *dataType;
    const char *file; // in the example project
    bool headers;
};

const char *const kCompressions[] = {"compressnone", "compressbyte", "compressword"};

// Every data type, on the example project's files, in all three compressions;
// every fourth block has no header (each compression is among them), and one
// tag is quoted because it holds a dot.
std::vector<Block> Blocks()
{
    struct DataType {
        const char *name;
        const char *file;
    };
    const DataType dataTypes[] = {
        {"raw", "data/tune.bin"},
        {"maskedsprite", "gfx/player.bmp"},
        {"unmaskedsprite", "gfx/coin.bmp"},
        {"lineanim", "gfx/walk"},
        {"gfxblock", "gfx/hud.bmp"},
        {"greyscale", "gfx/light.bmp"},
        {"fullscreenmask", "gfx/frame.bmp"},
        {"colourblock", "gfx/rainbow.bmp"},
        {"tilepicture", "gfx/level.bmp"},
        {"titlescreen", "gfx/title.bmp"},
        {"colourtile", "gfx/icons.bmp"},
    };
    std::vector<Block> blocks;
    for (const DataType &dataType : dataTypes)
        for (int compression = 0; compression < 3; ++compression) {
            Block block;
            block.label = std::string(dataType.name) + "_" + std::to_string(compression);
            block.tag = block.label;
            block.compression = compression;
            block.dataType = dataType.name;
            block.file = dataType.file;
            block.headers = blocks.size() % 4 != 3;
            blocks.push_back(block);
        }
    blocks[1].label = "Cave.Tune";
    blocks[1].tag = "\"Cave.Tune\"";
    return blocks;
}

std::string Statement(const Block &block)
{
    return block.tag + " " + kCompressions[block.compression] + " " + block.dataType + " \"" +
           block.file + "\"\n";
}

std::string Script(const std::vector<Block> &blocks)
{
    std::string script = "org " + std::to_string(kOrg) + "\n";
    bool headers = true;
    for (const Block &block : blocks) {
        if (block.headers != headers)
            script += block.headers ? "headers on\n" : "headers off\n";
        headers = block.headers;
        script += Statement(block);
    }
    return script;
}

// The block's payload as a run of its statement alone writes it.
Bytes Payload(const fs::path &folder, const Block &block)
{
    fs::create_directories(folder);
    const Conversion alone = Convert(folder, ExamplesFolder(), "headers off\n" + Statement(block));
    EXPECT_EQ(alone.run.exitCode, 0) << alone.run.output;
    return alone.binary;
}

class IncludeFile : public ::testing::TestWithParam<Assembler> {};

TEST_P(IncludeFile, AssemblesWithEveryLabelAtItsBlock)
{
    const fs::path folder = TestFolder();
    const std::vector<Block> blocks = Blocks();
    const Conversion all = Convert(folder, ExamplesFolder(), Script(blocks));
    ASSERT_EQ(all.run.exitCode, 0) << all.run.output;

    std::string include = "out.inc";
    if (GetParam() == Assembler::Z80asm) {
        ASSERT_EQ(RunIn(folder, kColonsForZ80asm).exitCode, 0);
        include = "out-z80asm.inc";
    }
    WriteText(folder / "program.asm", "        org " + std::to_string(kOrg) +
                                          "\n        include \"" + include +
                                          "\"\n        incbin \"out.bin\"\n");
    const Assembly assembly = Assemble(GetParam(), folder / "program.asm");
    ASSERT_EQ(assembly.run.exitCode, 0) << assembly.run.errors;
    EXPECT_EQ(assembly.run.errors, "");
    EXPECT_EQ(assembly.run.output, "");
    ASSERT_EQ(assembly.binary, all.binary);

    const Equates labels = ReadEquates(all.include);
    ASSERT_FALSE(labels.empty());
    for (const auto &[name, value] : labels) {
        ASSERT_TRUE(assembly.symbols.count(name)) << name << " is missing";
        EXPECT_EQ(assembly.symbols.at(name), value) << name;
    }

    const Bytes &image = assembly.binary;
    long next = kOrg; // where the next block starts
    long id = 0;
    for (const Block &block : blocks) {
        SCOPED_TRACE(block.tag + " " + kCompressions[block.compression]);
        const Bytes payload = Payload(folder / "alone", block);
        const long address = assembly.symbols.at(block.label + "_address");
        const long headerSize = block.headers ? 3 : 0;
        ASSERT_EQ(address - headerSize, next);
        const size_t at = static_cast<size_t>(address - kOrg);
        ASSERT_LE(at + payload.size(), image.size());
        if (block.headers) {
            const Bytes header = {static_cast<uint8_t>(block.compression),
                                  static_cast<uint8_t>(payload.size() & 0xFF),
                                  static_cast<uint8_t>(payload.size() >> 8)};
            EXPECT_EQ(Bytes(image.begin() + static_cast<long>(at) - 3,
                            image.begin() + static_cast<long>(at)),
                      header);
            EXPECT_EQ(assembly.symbols.at(block.label + "_id"), id++);
        } else {
            EXPECT_EQ(assembly.symbols.count(block.label + "_id"), 0u);
        }
        EXPECT_TRUE(
            std::equal(payload.begin(), payload.end(), image.begin() + static_cast<long>(at)))
            << "the bytes at " << block.label << "_address are not the block's payload";
        next = address + static_cast<long>(payload.size());
    }
    EXPECT_EQ(next, kOrg + static_cast<long>(image.size()));
}

std::string AssemblerName(const ::testing::TestParamInfo<Assembler> &info)
{
    return Name(info.param);
}

INSTANTIATE_TEST_SUITE_P(Debian, IncludeFile,
                         ::testing::Values(Assembler::Pasmo, Assembler::Z80asm), AssemblerName);

// z80asm takes a label only with a colon after it, also before `equ`;
// pixcrunch writes "TAG_address equ N", so z80asm refuses each such line and
// nothing else of the include file. Users add the colons with the README's
// command, as the test above does.
TEST(Z80asm, RefusesEveryEquLineWithoutAColon)
{
    const fs::path folder = TestFolder();
    const Conversion all = Convert(folder, ExamplesFolder(), Script(Blocks()));
    ASSERT_EQ(all.run.exitCode, 0) << all.run.output;
    WriteText(folder / "program.asm", "        include \"out.inc\"\n");
    const Assembly assembly = Assemble(Assembler::Z80asm, folder / "program.asm");
    EXPECT_NE(assembly.run.exitCode, 0);

    // One error line for each `equ` line, and the count at the end.
    const size_t equLines = ReadEquates(all.include).size();
    size_t refused = 0;
    std::istringstream errors(assembly.run.errors);
    for (std::string line; std::getline(errors, line);) {
        if (line.find("error: command or comment expected (was ") != std::string::npos &&
            line.find(" equ ") != std::string::npos)
            ++refused;
        else
            EXPECT_EQ(line, "*** " + std::to_string(equLines) + " errors found ***");
    }
    EXPECT_EQ(refused, equLines);
}

} // namespace
