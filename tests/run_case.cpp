// Runs a program on one test case folder and compares everything it leaves:
// the console text, the exit code and every file in the working folder.
//
//   run_case PROGRAM CASE_DIR SCRATCH_DIR
//
// A case folder holds:
//   args            the program's arguments, one a line (default:
//                   script.txt, out.bin, out.inc)
//   expected/       stdout, exit (the exit code, e.g. 0 or -1), and every
//                   file the run must create or change, by its name; stderr
//                   when the run must write exactly that to standard error
//                   (without it, standard error must be empty or one line
//                   "FILE:LINE:COLUMN: error: TEXT")
//   anything else   inputs, copied into the scratch folder, where the program
//                   runs
// A file named NAME.hex, input or expected, stands for the file NAME holding
// the bytes it lists: hexadecimal byte values separated by white space, "XX*N"
// for the byte XX repeated N times, "#" starting a comment to the line's end.
// A file named NAME.pic stands for the BMP file NAME drawn by the picture
// description it holds (see picture.h).
// After the run, every file in the scratch folder must either be expected
// (and match it byte for byte) or be an input left as it was; every expected
// file must be there.
#include "picture.h"
#include "run_program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;
using Tree = std::map<std::string, Bytes>; // relative path -> contents

Bytes ReadFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path &path, const Bytes &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool ParseHex(const Bytes &text, Bytes &bytes, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const size_t star = word.find('*');
            const std::string value = word.substr(0, star);
            char *end = nullptr;
            const unsigned long byte = std::strtoul(value.c_str(), &end, 16);
            unsigned long count = 1;
            bool ok = value.size() == 2 && *end == '\0';
            if (ok && star != std::string::npos) {
                const std::string repeat = word.substr(star + 1);
                count = std::strtoul(repeat.c_str(), &end, 10);
                ok = !repeat.empty() && *end == '\0';
            }
            if (!ok) {
                error = "bad hex word '" + word + "' on line " + std::to_string(lineNumber);
                return false;
            }
            bytes.append(count, static_cast<char>(byte));
        }
    }
    return true;
}

// Reads a folder into a tree, decoding NAME.hex and NAME.pic files into NAME.
bool ReadTree(const fs::path &root, Tree &tree, std::string &error,
              const std::vector<std::string> &skip = {})
{
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (std::find(skip.begin(), skip.end(), relative) != skip.end()) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory())
            continue;
        Bytes contents = ReadFile(it->path());
        if (it->path().extension() == ".hex") {
            Bytes decoded;
            if (!ParseHex(contents, decoded, error)) {
                error = relative + ": " + error;
                return false;
            }
            tree[relative.substr(0, relative.size() - 4)] = decoded;
        } else if (it->path().extension() == ".pic") {
            testbmp::BmpBuilder bmp;
            if (!testbmp::ParsePicture(contents, bmp, error)) {
                error = relative + ": " + error;
                return false;
            }
            const std::vector<uint8_t> file = bmp.Bytes();
            tree[relative.substr(0, relative.size() - 4)] = Bytes(file.begin(), file.end());
        } else {
            tree[relative] = contents;
        }
    }
    return true;
}

bool LooksLikeText(const Bytes &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\n' || u == '\t' || u == '\r' || (u >= 32 && u < 127);
    });
}

void HexLine(const Bytes &bytes, size_t offset)
{
    std::printf("%08zx ", offset);
    for (size_t i = offset; i < offset + 16 && i < bytes.size(); ++i)
        std::printf(" %02X", static_cast<unsigned char>(bytes[i]));
    std::printf("\n");
}

// Shows where two contents part: line by line for text, in hex otherwise.
void ShowDifference(const std::string &name, const Bytes &expected, const Bytes &actual)
{
    std::printf("MISMATCH in %s (expected %zu bytes, got %zu)\n", name.c_str(), expected.size(),
                actual.size());
    if (LooksLikeText(expected) && LooksLikeText(actual)) {
        std::istringstream e(expected), a(actual);
        std::string el, al;
        for (int line = 1;; ++line) {
            const bool he = static_cast<bool>(std::getline(e, el));
            const bool ha = static_cast<bool>(std::getline(a, al));
            if (!he && !ha)
                break;
            if (he != ha || el != al) {
                std::printf("  first difference at line %d\n  expected: %s\n  actual:   %s\n", line,
                            he ? ("\"" + el + "\"").c_str() : "(end of file)",
                            ha ? ("\"" + al + "\"").c_str() : "(end of file)");
                break;
            }
        }
        std::printf("--- whole actual %s ---\n%s--- end ---\n", name.c_str(), actual.c_str());
        return;
    }
    size_t first = 0;
    while (first < expected.size() && first < actual.size() && expected[first] == actual[first])
        ++first;
    std::printf("  first difference at offset %zu (0x%zx)\n", first, first);
    const size_t from = first / 16 * 16 >= 32 ? first / 16 * 16 - 32 : 0;
    std::printf("  expected:\n");
    for (size_t row = from; row < expected.size() && row <= first + 32; row += 16)
        HexLine(expected, row);
    std::printf("  actual:\n");
    for (size_t row = from; row < actual.size() && row <= first + 32; row += 16)
        HexLine(actual, row);
}

// One line "FILE:LINE:COLUMN: error: TEXT", the way compilers point at a place:
// line and column positive decimal numbers, some text after the colon.
bool IsLocationLine(const Bytes &text)
{
    static const std::regex kLocation("[^\n]+:[1-9][0-9]*:[1-9][0-9]*: error: [^\n]+\n");
    return std::regex_match(text, kLocation);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: run_case PROGRAM CASE_DIR SCRATCH_DIR\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const fs::path caseDir = argv[2];
    const fs::path scratch = fs::absolute(argv[3]);
    const fs::path workDir = scratch / "work";

    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    fs::create_directories(workDir);

    std::string error;
    Tree inputs, expected;
    if (!ReadTree(caseDir, inputs, error, {"expected", "args"}) ||
        !ReadTree(caseDir / "expected", expected, error)) {
        std::printf("case folder: %s\n", error.c_str());
        return 1;
    }
    for (const auto &[name, bytes] : inputs)
        WriteFile(workDir / name, bytes);

    std::vector<std::string> args = {"script.txt", "out.bin", "out.inc"};
    if (fs::exists(caseDir / "args")) {
        args.clear();
        std::istringstream lines(ReadFile(caseDir / "args"));
        for (std::string line; std::getline(lines, line);)
            args.push_back(line);
    }

    const Tree before = testrun::ReadFolder(workDir);
    const testrun::ProgramRun run =
        testrun::RunProgram(program, args, workDir, /*readFolder=*/true);
    const Tree &after = run.files;

    bool pass = true;
    auto check = [&](const std::string &name, const Bytes &want, const Bytes &got) {
        if (want != got) {
            ShowDifference(name, want, got);
            pass = false;
        }
    };

    if (!expected.count("stdout") || !expected.count("exit")) {
        std::printf("case folder: expected/stdout and expected/exit are required\n");
        return 1;
    }
    // The exit code as the shell sees it: -1 is 255.
    const int wantExit = std::atoi(expected["exit"].c_str()) & 0xFF;
    if (run.exitCode != wantExit) {
        std::printf("MISMATCH in exit code: expected %d, got %d\n", wantExit, run.exitCode);
        pass = false;
    }
    check("stdout", expected["stdout"], run.output);
    const Bytes &errors = run.errors;
    if (expected.count("stderr")) {
        check("stderr", expected["stderr"], errors);
    } else if (!errors.empty() && !IsLocationLine(errors)) {
        std::printf("UNEXPECTED stderr (neither empty nor one location line):\n%s", errors.c_str());
        pass = false;
    }

    for (const auto &[name, bytes] : after) {
        if (expected.count(name))
            check(name, expected[name], bytes);
        else if (!before.count(name)) {
            std::printf("UNEXPECTED file created: %s\n", name.c_str());
            pass = false;
        } else
            check(name + " (an input)", before.at(name), bytes);
    }
    for (const auto &[name, bytes] : expected)
        if (name != "stdout" && name != "stderr" && name != "exit" && !after.count(name)) {
            std::printf("MISSING file: %s\n", name.c_str());
            pass = false;
        }

    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
