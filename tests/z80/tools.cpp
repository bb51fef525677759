#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace z80test {

Bytes ReadFile(const fs::path &path)
{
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
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char &c : name)
        if (c == '/')
            c = '-';
    const fs::path folder = fs::path(Z80_TEST_SCRATCH) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string Quoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandRun RunIn(const fs::path &folder, const std::string &command)
{
    const fs::path output = folder / "command-output.txt";
    const fs::path errors = folder / "command-errors.txt";
    const std::string line = "cd " + Quoted(folder.string()) + " && { " + command + "; } > " +
                             Quoted(output.string()) + " 2> " + Quoted(errors.string());
    CommandRun run;
    const int status = std::system(line.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = ReadText(output);
    run.errors = ReadText(errors);
    fs::remove(output);
    fs::remove(errors);
    return run;
}

Equates ReadEquates(const std::string &text)
{
    static const std::regex line(
        R"(^([^\s:;]+):?\s+[Ee][Qq][Uu]\s+(-?[0-9]+|0?([0-9A-Fa-f]+)[Hh]|\$([0-9A-Fa-f]+))\s*$)");
    Equates equates;
    std::istringstream lines(text);
    std::string textLine;
    std::smatch match;
    while (std::getline(lines, textLine))
        if (std::regex_match(textLine, match, line)) {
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
    return std::map<std::string, long>(equates.begin(), equates.end());
}

Conversion Convert(const fs::path &folder, const fs::path &inputs, const std::string &script)
{
    WriteText(folder / "script.txt", script);
    Conversion conversion;
    conversion.run =
        RunIn(inputs, Quoted(PixcrunchProgram()) + " " + Quoted((folder / "script.txt").string()) +
                          " " + Quoted((folder / "out.bin").string()) + " " +
                          Quoted((folder / "out.inc").string()));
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
    fs::remove(binary);
    fs::remove(symbols);
    std::string command;
    if (assembler == Assembler::Pasmo)
        command = Quoted(PASMO_PROGRAM) + " --bin " + Quoted(source.filename().string()) + " " +
                  Quoted(binary.filename().string()) + " " + Quoted(symbols.filename().string());
    else
        command = Quoted(Z80ASM_PROGRAM) + " -o " + Quoted(binary.filename().string()) +
                  " --label=" + Quoted(symbols.filename().string()) + " " +
                  Quoted(source.filename().string());
    Assembly assembly;
    assembly.run = RunIn(source.parent_path(), command);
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
