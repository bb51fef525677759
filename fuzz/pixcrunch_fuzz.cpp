// A whole pixcrunch run on a fuzzed script with fuzzed files beside it, with a
// dependency file asked for (-M deps.d). The input's head is the script; each
// "@@ NAME" line starts a file (see fuzz_support.h). Whatever they hold, the
// run must end with "Done" and exit code 0, nothing on standard error and a
// dependency file for out.bin and out.inc, or with a message line, "Failed!"
// and -1, at most one line "script.txt:LINE:COLUMN: error: ..." on standard
// error with a place inside the script, and no dependency file; and change
// nothing in its folder but the binary, the include and the dependency file.
#include "fuzz_support.h"

#include "driver/interpreter.h"

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// The program's main, compiled under this name into the harness.
int PixcrunchMain(int argc, char **argv);

namespace {

// True when errors is one line "script.txt:LINE:COLUMN: error: TEXT" with
// LINE from 1 to one past the script's last line and COLUMN at least 1.
bool IsPlaceInScript(const std::string &errors, const std::string &script)
{
    int line = 0, column = 0, consumed = 0;
    if (std::sscanf(errors.c_str(), "script.txt:%d:%d: error: %n", &line, &column, &consumed) !=
            2 ||
        consumed == 0)
        return false;
    const long lines = std::count(script.begin(), script.end(), '\n') + 1;
    return line >= 1 && line <= lines && column >= 1 &&
           errors.size() > static_cast<size_t>(consumed) + 1 && errors.back() == '\n' &&
           errors.find('\n') == errors.size() - 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A script may name standard input; it must read as empty, not wait.
    if (!std::freopen("/dev/null", "rb", stdin))
        std::perror("/dev/null");
    fuzz::StartCatchingStderr();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::InScratchFolder scratch;
    const fuzz::SplitInput input = fuzz::Split(data, size);
    fuzz::WriteFile("script.txt", input.head);
    fuzz::WriteFiles(input.files);
    std::map<std::string, std::string> before = fuzz::ScratchContents();

    char program[] = "pixcrunch", option[] = "-M", depName[] = "deps.d", script[] = "script.txt",
         binary[] = "out.bin", include[] = "out.inc";
    char *argv[] = {program, option, depName, script, binary, include, nullptr};
    fuzz::CaptureStdout();
    std::string errors;
    const int exitCode = fuzz::RunCatchingStderr(PixcrunchMain, 6, argv, errors);
    const std::string console = fuzz::CapturedStdout();
    std::map<std::string, std::string> after = fuzz::ScratchContents();

    if (exitCode == 0) {
        FUZZ_CHECK(fuzz::EndsWith(console, "\nDone\n") || console == "Done\n",
                   "exit code 0 with:\n%s", console.c_str());
        FUZZ_CHECK(errors.empty(), "exit code 0 with on standard error:\n%s", errors.c_str());
        const std::string rule = "out.bin out.inc: script.txt";
        FUZZ_CHECK(after.count("deps.d") && after["deps.d"].compare(0, rule.size(), rule) == 0,
                   "no dependency file after a run");
    } else {
        FUZZ_CHECK(exitCode == -1, "exit code %d", exitCode);
        // The message line, then "Failed!".
        FUZZ_CHECK(fuzz::EndsWith(console, "\nFailed!\n"), "exit code -1 with:\n%s",
                   console.c_str());
        FUZZ_CHECK(errors.empty() || IsPlaceInScript(errors, input.head),
                   "standard error is no place in the script:\n%s", errors.c_str());
    }

    // The outputs are the only entries a run may make or change; a failed run
    // makes no dependency file.
    for (const std::string output : {"out.bin", "out.inc", "deps.d"}) {
        if (before.count(output)) {
            if (output != "deps.d" || exitCode == 0)
                after[output] = before[output];
        } else {
            FUZZ_CHECK(after.count(output) || exitCode != 0, "no %s after a run", output.c_str());
            if (output != "deps.d" || exitCode == 0)
                after.erase(output);
        }
    }
    FUZZ_CHECK(before == after, "a run changed other entries of its folder");
    return 0;
}
