// pagewrap on any arguments and data. The input's head holds the arguments,
// one per line (so its line count sets their number); "@@ NAME" lines start
// files and folders to make first (see fuzz_support.h). A "/" in an argument
// is dropped, so every name stays inside the scratch folder.
//
// Whatever the arguments, the run ends with "Done!" and exit code 0 and a
// bank file that is the routine with the bank number followed by the input's
// bytes, or with its one failure line and -1 and nothing in its folder
// changed. A first argument -h, --help or --version shows the help text or the
// version, exit code 0, and changes nothing.
#include "fuzz_support.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// The program's main, compiled under this name into the harness.
int PagewrapMain(int argc, char **argv);

namespace {

const char *const kFailures[] = {
    "Couldn't open input file\n",
    "Bank number must be between 0 and 7\n",
    "Couldn't open output file\n",
};

std::vector<std::string> Arguments(const std::string &head)
{
    std::vector<std::string> arguments = {"pagewrap"};
    if (head.empty())
        return arguments;
    size_t start = 0;
    for (;;) {
        const size_t end = head.find('\n', start);
        std::string argument = head.substr(start, end == std::string::npos ? end : end - start);
        argument.erase(std::remove(argument.begin(), argument.end(), '/'), argument.end());
        arguments.push_back(argument.c_str()); // up to a zero byte, as a command line has it
        if (end == std::string::npos)
            return arguments;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::InScratchFolder scratch;
    const fuzz::SplitInput input = fuzz::Split(data, size);
    fuzz::WriteFiles(input.files);
    std::vector<std::string> arguments = Arguments(input.head);
    if (arguments.size() > 16)
        return 0;
    const std::map<std::string, std::string> before = fuzz::ScratchContents();

    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    fuzz::CaptureStdout();
    const int exitCode = PagewrapMain(static_cast<int>(arguments.size()), argv.data());
    const std::string console = fuzz::CapturedStdout();
    std::map<std::string, std::string> after = fuzz::ScratchContents();

    // Only the first argument can be an option.
    const std::string first = arguments.size() > 1 ? arguments[1] : "";
    if (first == "-h" || first == "--help" || first == "--version") {
        const std::string wanted = first == "--version"
                                       ? "pagewrap " PIXCRUNCH_VERSION "\n"
                                       : "usage: pagewrap [-h] [--version] INFILE BANK OUTFILE\n\n";
        FUZZ_CHECK(exitCode == 0 && console.compare(0, wanted.size(), wanted) == 0 &&
                       (first == "--version" ? console.size() == wanted.size()
                                             : fuzz::EndsWith(console, "\n")),
                   "%s: exit code %d with:\n%s", first.c_str(), exitCode, console.c_str());
        // The help text is one text, whatever follows the option.
        static std::string helpText;
        if (first != "--version") {
            if (helpText.empty())
                helpText = console;
            FUZZ_CHECK(console == helpText, "%s gave another help text:\n%s", first.c_str(),
                       console.c_str());
        }
        FUZZ_CHECK(before == after, "%s changed the folder", first.c_str());
        return 0;
    }
    if (arguments.size() != 4) {
        FUZZ_CHECK(exitCode == -1 && console == "usage: pagewrap infile banknumber outfile\n\n",
                   "%zu arguments: exit code %d with:\n%s", arguments.size() - 1, exitCode,
                   console.c_str());
        FUZZ_CHECK(before == after, "a usage error changed the folder");
        return 0;
    }

    // The banner, then one line.
    const size_t bannerEnd = console.find('\n');
    FUZZ_CHECK(console.compare(0, 9, "pagewrap ") == 0 && bannerEnd != std::string::npos,
               "no banner:\n%s", console.c_str());
    const std::string last = console.substr(bannerEnd + 1);
    const std::string &inName = arguments[1];
    const std::string &outName = arguments[3];
    if (exitCode == 0) {
        FUZZ_CHECK(last == "Done!\n", "exit code 0 with:\n%s", console.c_str());
        FUZZ_CHECK(before.count(inName) && after.count(outName), "Done without %s and %s",
                   inName.c_str(), outName.c_str());
        const std::string &bank = after[outName];
        FUZZ_CHECK(bank.size() == 31 + before.at(inName).size() &&
                       bank.compare(31, std::string::npos, before.at(inName)) == 0,
                   "the bank file is not the routine and the %zu input bytes",
                   before.at(inName).size());
        FUZZ_CHECK(bank[0] == '\xF3' && bank[1] == '\x16' && bank[2] >= 0 && bank[2] <= 7 &&
                       bank[11] == '\x1F' && bank[12] == 0,
                   "the routine's bank or length is wrong");
        FUZZ_CHECK(inName != outName, "the input was also the output");
        after.erase(outName);
        std::map<std::string, std::string> others = before;
        others.erase(outName);
        FUZZ_CHECK(others == after, "a run changed other entries of its folder");
    } else {
        FUZZ_CHECK(exitCode == -1, "exit code %d", exitCode);
        bool known = false;
        for (const char *failure : kFailures)
            known = known || last == failure;
        FUZZ_CHECK(known, "exit code -1 with:\n%s", console.c_str());
        FUZZ_CHECK(before == after, "a failed run changed the folder");
    }
    return 0;
}
