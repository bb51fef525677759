// What the fuzz harnesses share: a scratch folder of their own to run in, the
// console text a run prints, inputs that hold several named files, and the
// bound on a ZX0 stream's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Stops the fuzzer with a message when a property of a run does not hold.
// Unlike assert it stays on in every build type.
#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzz::Fail(__FILE__, __LINE__, #condition, __VA_ARGS__);                               \
    } while (0)

namespace fuzz {

[[noreturn]] void Fail(const char *file, int line, const char *condition, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// While it lives, the working folder is a folder of this process's own,
// emptied first, so that a run with relative file names reads and writes only
// there (several fuzzing processes may run side by side). The fuzzer's own
// files (corpus, crash inputs) are named relative to the folder it started
// in, which is the working folder again afterwards.
class InScratchFolder {
  public:
    InScratchFolder();
    ~InScratchFolder();
    InScratchFolder(const InScratchFolder &) = delete;
    InScratchFolder &operator=(const InScratchFolder &) = delete;
};

// Every entry of the scratch folder: a file's name and its bytes, a folder's
// name with "/" after it and no bytes.
std::map<std::string, std::string> ScratchContents();

// Standard output goes to a file of its own from the first Capture on; each
// Capture starts it empty and Captured returns what was printed since.
void CaptureStdout();
std::string CapturedStdout();

// Standard error caught for whole-run harnesses. StartCatchingStderr (once,
// from LLVMFuzzerInitialize) keeps the real standard error for the
// sanitizers' reports and for an exception that nothing catches; each
// RunCatchingStderr then runs a program's main with its standard error going
// to a file of its own, and returns the exit code and, in `errors`, what it
// wrote there.
void StartCatchingStderr();
int RunCatchingStderr(int (*programMain)(int, char **), int argc, char **argv, std::string &errors);

// An input split into a head and named files. The head runs up to the first
// line "@@ NAME"; each such line starts a file called NAME holding the bytes
// up to the next such line (the newline before the marker belongs to the
// marker). A NAME ending in "/" is a folder.
struct Section {
    std::string name;
    std::string bytes;
};
struct SplitInput {
    std::string head;
    std::vector<Section> files;
};
SplitInput Split(const uint8_t *data, size_t size);

// True when text ends with end.
bool EndsWith(const std::string &text, const std::string &end);

// True for a name that stays inside the working folder: letters, digits,
// '.', '_' and '-', 1 to 64 of them, not "." or "..".
bool IsPlainName(const std::string &name);
// Writes a file of the working folder holding exactly these bytes.
void WriteFile(const std::string &name, const std::string &bytes);
// Writes the input's files and folders with plain names into the working
// folder; other names are skipped.
void WriteFiles(const std::vector<Section> &files);

// The longest stream ZX0 allows a block of `size` bytes (1 or more): the
// block as one literal run, then the end marker.
size_t LongestZx0Stream(size_t size);

} // namespace fuzz
