// The example Spectrum program, examples/cave.asm, as scripts/example.sh
// builds it: examples/convert.sh converts the example project and assembles
// the program with pasmo into cave.tap, a tape file with a BASIC loader. The
// test checks the tape file as an emulator reads it, loads its code where the
// tape says, calls it as the loader does, and compares the screen it leaves
// with the converter's title screen and the frames of the player's walk drawn
// over it.
#include "common/spectrum.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace z80test;

constexpr uint16_t kScreen = 0x4000;
constexpr size_t kScreenSize = spectrum::kTitleScreenBytes; // bitmap and attributes
constexpr uint16_t kReturnAddress = 0x1303; // in ROM, where BASIC resumes after USR
constexpr uint8_t kTokenClear = 0xFD;
constexpr uint8_t kTokenUsr = 0xC0;
constexpr uint8_t kNumberMark = 0x0E; // a number's 5-byte form follows

// One block of a tape file: a flag byte (00 header, FF data) and its data;
// on tape, a 2-byte length comes before and an XOR checksum after.
struct TapeBlock {
    uint8_t flag = 0;
    Bytes data;
};

std::vector<TapeBlock> ReadTape(const Bytes &tape)
{
    std::vector<TapeBlock> blocks;
    size_t at = 0;
    while (at + 2 <= tape.size()) {
        const size_t length = tape[at] | static_cast<size_t>(tape[at + 1]) << 8;
        at += 2;
        if (length < 2 || at + length > tape.size()) {
            ADD_FAILURE() << "a tape block runs past the end of the file";
            break;
        }
        uint8_t checksum = 0;
        for (size_t i = 0; i < length; ++i)
            checksum ^= tape[at + i];
        EXPECT_EQ(checksum, 0) << "tape block " << blocks.size() << " has a wrong checksum";
        TapeBlock block;
        block.flag = tape[at];
        block.data.assign(tape.begin() + static_cast<long>(at) + 1,
                          tape.begin() + static_cast<long>(at + length) - 1);
        blocks.push_back(block);
        at += length;
    }
    EXPECT_EQ(at, tape.size());
    return blocks;
}

long Word(const Bytes &bytes, size_t at)
{
    return bytes[at] | static_cast<long>(bytes[at + 1]) << 8;
}

// The number after the first `token` of a BASIC program, from the 5-byte
// integer form that follows its digits; -1 when there is none.
long NumberAfter(const Bytes &program, uint8_t token)
{
    const auto tokenAt = std::find(program.begin(), program.end(), token);
    const auto mark = std::find(tokenAt, program.end(), kNumberMark);
    if (tokenAt == program.end() || program.end() - mark < 6 || mark[1] != 0 || mark[2] != 0)
        return -1;
    return mark[3] | static_cast<long>(mark[4]) << 8;
}

// An `equ` of the program's source.
long SourceValue(const std::string &source, const std::string &name)
{
    std::smatch match;
    if (!std::regex_search(source, match, std::regex("\n" + name + R"(\s+equ\s+([0-9]+))")))
        return -1;
    return std::stol(match[1].str());
}

TEST(CaveProgram, ShowsTheTitleScreenWithThePlayersWalkDrawnOverIt)
{
    const fs::path folder = TestFolder();
    const CommandRun build =
        RunIn(folder, "PASMO=" + Quoted(PasmoProgram()) + " " +
                          Quoted((ExamplesFolder() / "convert.sh").string()) + " " +
                          Quoted(PixcrunchProgram()) + " " + Quoted(PagewrapProgram()) + " out");
    ASSERT_EQ(build.exitCode, 0) << build.output << build.errors;

    // A BASIC program that starts itself, then a CODE file.
    const std::vector<TapeBlock> tape = ReadTape(ReadFile(folder / "out" / "cave.tap"));
    ASSERT_EQ(tape.size(), 4u);
    const Bytes &basicHeader = tape[0].data;
    const Bytes &basic = tape[1].data;
    const Bytes &codeHeader = tape[2].data;
    const Bytes &code = tape[3].data;
    ASSERT_EQ(tape[0].flag, 0x00);
    ASSERT_EQ(tape[1].flag, 0xFF);
    ASSERT_EQ(tape[2].flag, 0x00);
    ASSERT_EQ(tape[3].flag, 0xFF);
    ASSERT_EQ(basicHeader.size(), 17u);
    ASSERT_EQ(codeHeader.size(), 17u);
    EXPECT_EQ(basicHeader[0], 0) << "the first file is not a BASIC program";
    EXPECT_EQ(Word(basicHeader, 11), static_cast<long>(basic.size()));
    EXPECT_LT(Word(basicHeader, 13), 10000) << "the loader does not start itself";
    EXPECT_EQ(codeHeader[0], 3) << "the second file is not CODE";
    EXPECT_EQ(Word(codeHeader, 11), static_cast<long>(code.size()));
    const long start = Word(codeHeader, 13);

    // The loader clears memory below the code and calls it.
    const long clear = NumberAfter(basic, kTokenClear);
    const long entry = NumberAfter(basic, kTokenUsr);
    EXPECT_GT(clear, kScreen + static_cast<long>(kScreenSize));
    EXPECT_LT(clear, start);
    ASSERT_GE(entry, start);
    ASSERT_LT(entry, start + static_cast<long>(code.size()));

    FlatMemory memory;
    memory.Load(static_cast<uint16_t>(start), code);
    Registers registers;
    registers.pc = static_cast<uint16_t>(entry);
    registers.bc = static_cast<uint16_t>(entry);
    registers.sp = Push(memory, static_cast<uint16_t>(clear), kReturnAddress);
    registers.interruptsOn = true;
    CallOptions options;
    options.returnAddress = kReturnAddress;
    const CallResult result = Call(memory, registers, options);
    ASSERT_TRUE(result.halted) << "the program did not come to its HALT";
    std::cout << "cave.tap drew the screen in " << result.tStates << " T-states\n";

    // The converter's title screen, with the frames of the player's walk over
    // it where the program's source places them. Their pixels come from the
    // walk sheet converted as one plain masked sprite (a mask and a graphic
    // byte for each 8 pixels of a row), so that neither the shifted copies
    // nor the routine that draws them decide what the screen must show.
    const Conversion title =
        Convert(folder, ExamplesFolder(),
                "headers off\ntitle compressnone titlescreen \"gfx/title.bmp\"\n");
    ASSERT_EQ(title.run.exitCode, 0) << title.run.output;
    const Conversion sheet =
        Convert(folder, ExamplesFolder(),
                "headers off\nsheet compressnone maskedsprite \"gfx/walksheet.bmp\"\n");
    ASSERT_EQ(sheet.run.exitCode, 0) << sheet.run.output;
    const std::map<std::string, long> sheetLabels = ByName(ReadEquates(sheet.include));
    const int sheetWidth = static_cast<int>(sheetLabels.at("sheet_width"));
    const int sheetGroups = static_cast<int>(sheetLabels.at("sheet_charwidth"));
    const int sheetHeight = static_cast<int>(sheetLabels.at("sheet_height"));
    // The size and number of the frames, as the program was assembled with them.
    const std::map<std::string, long> assets =
        ByName(ReadEquates(ReadText(folder / "out" / "assets.inc")));
    const int width = static_cast<int>(assets.at("runner_width"));
    const int height = static_cast<int>(assets.at("runner_height"));
    const int frames = static_cast<int>(assets.at("runner_frames"));
    const std::string source = ReadText(ExamplesFolder() / "cave.asm");
    const int left = static_cast<int>(SourceValue(source, "runner_x"));
    const int step = static_cast<int>(SourceValue(source, "runner_step"));
    const int top = static_cast<int>(SourceValue(source, "runner_y"));
    ASSERT_GE(left, 0);
    ASSERT_GE(step, 0);
    ASSERT_GE(top, 0);
    ASSERT_GT(frames, 1);
    ASSERT_EQ(frames, sheetWidth / width * (sheetHeight / height));

    Bytes expected = title.binary;
    ASSERT_EQ(expected.size(), kScreenSize);
    for (int frame = 0; frame < frames; ++frame) {
        const int frameX = frame % (sheetWidth / width) * width;
        const int frameY = frame / (sheetWidth / width) * height;
        const int x = left + frame * step;
        ASSERT_LE(x + width, spectrum::kScreenWidth);
        ASSERT_LE(top + height, spectrum::kScreenHeight);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const int sheetX = frameX + column;
                const size_t group =
                    2 * (static_cast<size_t>((frameY + row) * sheetGroups + sheetX / 8));
                const uint8_t sheetBit = static_cast<uint8_t>(0x80 >> (sheetX % 8));
                if (sheet.binary[group] & sheetBit)
                    continue; // see-through
                const int screenX = x + column;
                uint8_t &byte = expected[ScreenOffset(top + row, screenX / 8)];
                const uint8_t bit = static_cast<uint8_t>(0x80 >> (screenX % 8));
                const bool ink = (sheet.binary[group + 1] & sheetBit) != 0;
                byte = static_cast<uint8_t>(ink ? byte | bit : byte & ~bit);
            }
    }
    EXPECT_TRUE(SameBytes(expected, memory.ReadBlock(kScreen, kScreenSize)))
        << "the screen is not the title with the player's walk over it";
}

} // namespace
