/*
 * Gives the tests file access, scratch folders and ways to run outside programs: shell commands, a
 * converter and two assemblers. Convert and Assemble each run a program on files in a folder, then
 * read its output files into the result. An output that was not written reads as empty instead of
 * raising an error, so callers need to look at the run result too. Symbol files from both
 * assemblers go through the same EQU parser.
 */
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace z80test {

Bytes ReadFile(const fs::path &path)
{
    // A file that cannot be opened gives no bytes, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path &path)
{
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteFile(const fs::path &path, const Bytes &bytes)
{
    // Replaces any earlier content. The folder must already exist, and a failed write is not
    // reported.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path &path, const std::string &text)
{
    WriteFile(path, Bytes(text.begin(), text.end()));
}

::testing::AssertionResult SameBytes(const Bytes &expected, const Bytes &actual)
{
    // Content is compared before length, so the first differing byte is named even when sizes
    // differ. Expected {1, 2, 3} against {1, 5} reports byte 1; against {1, 2} it reports the
    // sizes.
    const size_t common = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < common; ++i)
        if (expected[i] != actual[i])
            return ::testing::AssertionFailure()
                   << "byte " << i << " is " << int(actual[i]) << ", not " << int(expected[i]);
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << actual.size() << " bytes, not " << expected.size();
    return ::testing::AssertionSuccess();
}

fs::path TestFolder()
{
    // This is null outside a running test, so call TestFolder only from within one.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterized tests have slashes in their names, which would nest folders: A/B.C/0 becomes
    // A-B.C-0.
    for (char &c : name)
        if (c == '/')
            c = '-';
    const fs::path folder = fs::path(Z80_TEST_SCRATCH) / name;
    // A second call in the same test deletes what the first one's folder held.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string Quoted(const std::string &text)
{
    std::string quoted = "'";
    // A single-quoted shell string cannot contain a single quote, so each one closes the string,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandRun RunIn(const fs::path &folder, const std::string &command)
{
    return testrun::RunProgram("/bin/sh", {"-c", command}, folder);
}

Equates ReadEquates(const std::string &text)
{
    // Group 2 is the whole value, group 3 the digits of the H form and group 4 those of the $
    // form. The pattern must match the whole line, so a line with anything after the value is
    // skipped.
    static const std::regex line(
        R"(^([^\s:;]+):?\s+[Ee][Qq][Uu]\s+(-?[0-9]+|0?([0-9A-Fa-f]+)[Hh]|\$([0-9A-Fa-f]+))\s*$)");
    Equates equates;
    std::istringstream lines(text);
    std::string textLine;
    std::smatch match;
    while (std::getline(lines, textLine))
        if (std::regex_match(textLine, match, line)) {
            // "start: EQU 08000H" fills group 3 with 8000, read as hexadecimal to give 32768.
            // Without H or $, the digits are decimal.
            long value = 0;
            if (match[3].matched)
                value = std::stol(match[3].str(), nullptr, 16);
            else if (match[4].matched)
                value = std::stol(match[4].str(), nullptr, 16);
            else
                value = std::stol(match[2].str());
            equates.emplace_back(match[1].str(), value);
        }
    return equates;
}

std::map<std::string, long> ByName(const Equates &equates)
{
    // Keeps one value for each name and loses the order of the lines.
    return std::map<std::string, long>(equates.begin(), equates.end());
}

Conversion Convert(const fs::path &folder, const fs::path &inputs, const std::string &script)
{
    WriteText(folder / "script.txt", script);
    Conversion conversion;
    conversion.run =
        testrun::RunProgram(PixcrunchProgram(),
                            {(folder / "script.txt").string(), (folder / "out.bin").string(),
                             (folder / "out.inc").string()},
                            inputs);
    conversion.binary = ReadFile(folder / "out.bin");
    conversion.include = ReadText(folder / "out.inc");
    return conversion;
}

const char *Name(Assembler assembler)
{
    return assembler == Assembler::Pasmo ? "pasmo" : "z80asm";
}

Assembly Assemble(Assembler assembler, const fs::path &source)
{
    const fs::path binary = fs::path(source).replace_extension(".bin");
    const fs::path symbols = fs::path(source).replace_extension(".sym");
    // Clears earlier results, so that a failed assembly reads back as empty and not as the output
    // of a previous run.
    fs::remove(binary);
    fs::remove(symbols);
    // Bare names are enough because the assembler runs in the source's own folder.
    const std::string sourceName = source.filename().string();
    const std::string binaryName = binary.filename().string();
    const std::string symbolsName = symbols.filename().string();
    Assembly assembly;
    assembly.run =
        assembler == Assembler::Pasmo
            ? testrun::RunProgram(PASMO_PROGRAM, {"--bin", sourceName, binaryName, symbolsName},
                                  source.parent_path())
            : testrun::RunProgram(Z80ASM_PROGRAM,
                                  {"-o", binaryName, "--label=" + symbolsName, sourceName},
                                  source.parent_path());
    assembly.binary = ReadFile(binary);
    assembly.symbols = ByName(ReadEquates(ReadText(symbols)));
    return assembly;
}

fs::path ExamplesFolder()
{
    return Z80_TEST_EXAMPLES;
}

std::string PixcrunchProgram()
{
    return PIXCRUNCH_PROGRAM;
}

std::string PagewrapProgram()
{
    return PAGEWRAP_PROGRAM;
}

std::string PasmoProgram()
{
    return PASMO_PROGRAM;
}

} // namespace z80test
