// Runs a built program the way the whole-run tests need: straight from its
// path with its own arguments (no shell between, so names with blanks, quotes
// or '$' reach it as they are), in a given folder, with standard input from
// /dev/null; and gathers what it did.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testrun {

// Files by their path relative to a folder ('/' between folders) -> bytes.
using Files = std::map<std::string, std::string>;

// exitCode when the program could not be started at all.
constexpr int kNotStarted = -1000;

struct ProgramRun {
    // As the program returned it, 0 to 255 (255 for -1); -N when signal N
    // ended it; kNotStarted, with the reason in `errors`, when it could not
    // be run.
    int exitCode = kNotStarted;
    std::string output; // standard output
    std::string errors; // standard error
    Files files;        // what `folder` holds afterwards, when asked for
};

// Runs `program` (a path; relative ones are taken from the current folder)
// with `arguments` in `folder`, and, when `readFolder`, reads every file
// under `folder` once it has ended.
ProgramRun RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                      const std::filesystem::path &folder, bool readFolder = false);

// Every file under `folder`, as it is.
Files ReadFolder(const std::filesystem::path &folder);

} // namespace testrun
