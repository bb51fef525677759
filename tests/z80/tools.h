// What the Z80 tests share besides the emulator: files, runs of pixcrunch and
// of the two assemblers in scratch folders, and the `equ` lines that the
// include file and the assemblers' symbol tables are made of.
#pragma once

#include "run_program.h"
#include "spectrum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace z80test {

namespace fs = std::filesystem;

Bytes ReadFile(const fs::path &path);
std::string ReadText(const fs::path &path);
void WriteFile(const fs::path &path, const Bytes &bytes);
void WriteText(const fs::path &path, const std::string &text);

// Whether two byte strings are equal; if not, where they first differ.
::testing::AssertionResult SameBytes(const Bytes &expected, const Bytes &actual);

// A new, empty folder of the running test's own (tests may run side by side).
fs::path TestFolder();

// The text between single quotes for the shell.
std::string Quoted(const std::string &text);

// A run's exit code and both outputs.
using CommandRun = testrun::ProgramRun;

// Runs a shell command in a folder, capturing both outputs.
CommandRun RunIn(const fs::path &folder, const std::string &command);

// The labels of an include file or of a symbol table, in the order of their
// lines: every line "NAME equ VALUE" (the label may end with a colon, the
// keyword may be in capitals, the value decimal, 0ABCDH or $ABCD). Other
// lines are left out.
using Equates = std::vector<std::pair<std::string, long>>;
Equates ReadEquates(const std::string &text);
std::map<std::string, long> ByName(const Equates &equates);

// pixcrunch's output for a script, run in `folder` with file names taken
// relative to `inputs` (the folder the script's files are in).
struct Conversion {
    CommandRun run;
    Bytes binary;
    std::string include;
};
Conversion Convert(const fs::path &folder, const fs::path &inputs, const std::string &script);

enum class Assembler { Pasmo, Z80asm };
const char *Name(Assembler assembler);

// A source file assembled into a binary file and a symbol table, both read
// back, in the source's folder.
struct Assembly {
    CommandRun run;
    Bytes binary;
    std::map<std::string, long> symbols;
};
Assembly Assemble(Assembler assembler, const fs::path &source);

// The examples folder, the programs and the tools that the tests run.
fs::path ExamplesFolder();
std::string PixcrunchProgram();
std::string PagewrapProgram();
std::string PasmoProgram();

} // namespace z80test
