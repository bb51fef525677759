/*
 * Lets a harness run program code inside the fuzzing process and get back its console text, error
 * text and files as values to compare. Split turns the raw input into sections, WriteFiles puts
 * them in the working folder, and ScratchContents reads that folder back. InScratchFolder must be
 * alive around these steps, since they use relative names or the folder it made. The folder path,
 * the saved home folder and the capture files are process-wide, so they carry over from one run to
 * the next. StartCatchingStderr has to come before the first RunCatchingStderr, which uses its
 * descriptors.
 */
#include "fuzz_support.h"

#include "writer/zx0.h"

#include <sanitizer/common_interface_defs.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// Empty until the first InScratchFolder makes the folder; later runs reuse it.
fs::path g_scratch;
fs::path g_home;
FILE *g_capture = nullptr;
int g_realStderr = -1;                        // the harness's own standard error
FILE *g_errors = nullptr;                     // where the program's standard error goes
std::terminate_handler g_terminate = nullptr; // the runtime's own

// An exception that nothing catches ends the run: its message, and the
// fuzzer's report after it, go to the real standard error.
[[noreturn]] void Terminate()
{
    // An exception leaving programMain skips the restoring dup2 in RunCatchingStderr, so
    // descriptor 2 may still point at the capture file here.
    dup2(g_realStderr, STDERR_FILENO);
    g_terminate();
    std::abort();
}

std::string ReadWhole(const fs::path &path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void StartCatchingStderr()
{
    g_realStderr = dup(STDERR_FILENO);
    g_errors = std::tmpfile();
    if (g_realStderr < 0 || !g_errors) {
        std::perror("standard error");
        std::abort();
    }
    // The sanitizer interface takes the descriptor itself, cast to a pointer.
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(g_realStderr)));
    g_terminate = std::set_terminate(Terminate);
}

int RunCatchingStderr(int (*programMain)(int, char **), int argc, char **argv, std::string &errors)
{
    std::fflush(stderr);
    // Both steps are needed: truncating leaves the file offset where the last run ended, and
    // writing there would put zero bytes before the new text.
    if (ftruncate(fileno(g_errors), 0) != 0 || lseek(fileno(g_errors), 0, SEEK_SET) != 0 ||
        dup2(fileno(g_errors), STDERR_FILENO) < 0) {
        std::perror("catching standard error");
        std::abort();
    }
    const int exitCode = programMain(argc, argv);
    std::fflush(stderr);
    if (dup2(g_realStderr, STDERR_FILENO) < 0)
        std::abort();
    errors.clear();
    char piece[4096];
    off_t at = 0;
    ssize_t count;
    // pread takes its own position, so reading does not move the offset that writes use.
    while ((count = pread(fileno(g_errors), piece, sizeof piece, at)) > 0) {
        errors.append(piece, static_cast<size_t>(count));
        at += count;
    }
    return exitCode;
}

void Fail(const char *file, int line, const char *condition, const char *format, ...)
{
    // abort does not flush stdio buffers, so pending output is pushed out first.
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n", file, line, condition);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    std::abort();
}

InScratchFolder::InScratchFolder()
{
    if (g_scratch.empty()) {
        std::string pattern = (fs::temp_directory_path() / "pixcrunch-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string itself, which then holds the real path.
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        g_scratch = pattern;
        // The folder goes when the fuzzing process ends normally.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(g_scratch, ignored);
        });
    }
    // There is one saved folder, so these objects must not nest: an inner one would record the
    // scratch folder as home.
    g_home = fs::current_path();
    fs::current_path(g_scratch);
    for (const fs::directory_entry &entry : fs::directory_iterator(g_scratch))
        fs::remove_all(entry.path());
}

InScratchFolder::~InScratchFolder()
{
    fs::current_path(g_home);
}

std::map<std::string, std::string> ScratchContents()
{
    std::map<std::string, std::string> contents;
    // Only the top level is listed; what lies inside a subfolder is not compared.
    for (const fs::directory_entry &entry : fs::directory_iterator(g_scratch)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory())
            contents[name + "/"];
        else
            contents[name] = ReadWhole(entry.path());
    }
    return contents;
}

void CaptureStdout()
{
    std::fflush(stdout);
    if (!g_capture) {
        g_capture = std::tmpfile();
        // Standard output stays redirected for the rest of the process; later calls just empty the
        // file.
        if (!g_capture || dup2(fileno(g_capture), STDOUT_FILENO) < 0) {
            std::perror("capturing standard output");
            std::abort();
        }
    }
    if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) {
        std::perror("emptying the captured output");
        std::abort();
    }
}

std::string CapturedStdout()
{
    std::fflush(stdout);
    std::string text;
    char piece[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t count = pread(STDOUT_FILENO, piece, sizeof piece, at);
        if (count <= 0)
            break;
        text.append(piece, static_cast<size_t>(count));
        at += count;
    }
    return text;
}

SplitInput Split(const uint8_t *data, size_t size)
{
    // The marker includes the newline before it, so "@@ " at byte 0 belongs to the head. For
    // "hi\n@@ a\nxy\n@@ b" the head is "hi", a holds "xy", and b, whose name runs to the end of
    // the input, is added without bytes.
    static const std::string kMarker = "\n@@ ";
    const std::string text(reinterpret_cast<const char *>(data), size);
    SplitInput split;
    size_t at = text.find(kMarker);
    split.head = text.substr(0, at);
    while (at != std::string::npos) {
        const size_t nameStart = at + kMarker.size();
        const size_t nameEnd = text.find('\n', nameStart);
        Section section;
        section.name = text.substr(nameStart, nameEnd - nameStart);
        if (nameEnd == std::string::npos) {
            split.files.push_back(section);
            break;
        }
        at = text.find(kMarker, nameEnd);
        section.bytes = text.substr(nameEnd + 1, at == std::string::npos ? at : at - nameEnd - 1);
        split.files.push_back(section);
    }
    return split;
}

bool EndsWith(const std::string &text, const std::string &end)
{
    // The size test comes first because the subtraction would wrap for a shorter text.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsPlainName(const std::string &name)
{
    if (name.empty() || name.size() > 64 || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

void WriteFile(const std::string &name, const std::string &bytes)
{
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFiles(const std::vector<Section> &files)
{
    for (const Section &file : files) {
        const bool isFolder = !file.name.empty() && file.name.back() == '/';
        // The slash comes off before IsPlainName, which refuses it. The first entry of a name
        // wins: "a/" after "a" is skipped.
        const std::string name = isFolder ? file.name.substr(0, file.name.size() - 1) : file.name;
        if (!IsPlainName(name) || fs::exists(name))
            continue;
        if (isFolder) {
            fs::create_directory(name);
        } else {
            WriteFile(name, file.bytes);
        }
    }
}

size_t LongestZx0Stream(size_t size)
{
    const int bits =
        zx0::LiteralBits(static_cast<int>(size), true) + 1 + zx0::GammaBits(zx0::kEndMarker);
    // Rounds up to whole bytes: 17 bits give 24 / 8 = 3.
    return static_cast<size_t>(bits + 7) / 8;
}

} // namespace fuzz
