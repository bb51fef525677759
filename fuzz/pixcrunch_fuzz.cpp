// A whole pixcrunch run on a fuzzed script with fuzzed files beside it. The
// input's head is the script; each "@@ NAME" line starts a file (see
// fuzz_support.h). Whatever they hold, the run must end with "Done" and exit
// code 0 or with a message line, "Failed!" and -1, and change nothing in its
// folder but the binary and the include file.
#include "fuzz_support.h"

#include "driver/interpreter.h"

#include <cstdio>
#include <map>
#include <string>

// The program's main, compiled under this name into the harness.
int PixcrunchMain(int argc, char **argv);

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A script may name standard input; it must read as empty, not wait.
    if (!std::freopen("/dev/null", "rb", stdin))
        std::perror("/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::InScratchFolder scratch;
    const fuzz::SplitInput input = fuzz::Split(data, size);
    fuzz::WriteFile("script.txt", input.head);
    fuzz::WriteFiles(input.files);
    std::map<std::string, std::string> before = fuzz::ScratchContents();

    char program[] = "pixcrunch", script[] = "script.txt", binary[] = "out.bin",
         include[] = "out.inc";
    char *argv[] = {program, script, binary, include, nullptr};
    g_blockId = 0; // as for a fresh process
    fuzz::CaptureStdout();
    const int exitCode = PixcrunchMain(4, argv);
    const std::string console = fuzz::CapturedStdout();

    if (exitCode == 0) {
        FUZZ_CHECK(fuzz::EndsWith(console, "\nDone\n") || console == "Done\n",
                   "exit code 0 with:\n%s", console.c_str());
    } else {
        FUZZ_CHECK(exitCode == -1, "exit code %d", exitCode);
        // The message line, then "Failed!".
        FUZZ_CHECK(fuzz::EndsWith(console, "\nFailed!\n"), "exit code -1 with:\n%s", console.c_str());
    }

    // The two outputs are the only entries a run may make or change.
    std::map<std::string, std::string> after = fuzz::ScratchContents();
    for (const std::string output : {"out.bin", "out.inc"}) {
        if (before.count(output)) {
            after[output] = before[output];
        } else {
            FUZZ_CHECK(after.count(output) || exitCode != 0, "no %s after a run", output.c_str());
            after.erase(output);
        }
    }
    FUZZ_CHECK(before == after, "a run changed other entries of its folder");
    return 0;
}
