// pixcrunch [-h] [--version] [-M DEPFILE] SCRIPT BIN INC: runs a conversion
// script, writing the data blocks to the binary file and their labels to the
// include file.
#include "common/file.h"
#include "common/inputlog.h"
#include "driver/interpreter.h"
#include "tokeniser/tokeniser.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef PIXCRUNCH_VERSION
#error "PIXCRUNCH_VERSION must be set by the build (the project's version)"
#endif

namespace {

const char kUsage[] = "usage: pixcrunch [-h] [--version] [-M DEPFILE] SCRIPT BIN INC\n";

// clang-format off
const char kHelp[] =
    "Runs the conversion script SCRIPT: writes its data blocks to the binary\n"
    "file BIN and their labels and sizes to the assembler include file INC.\n"
    "\n"
    "Arguments:\n"
    "  SCRIPT         the conversion script to run\n"
    "  BIN            the binary file to write (created or emptied)\n"
    "  INC            the include file to write (created or emptied)\n"
    "\n"
    "Options (before SCRIPT):\n"
    "  -M DEPFILE     also write a Makefile rule to DEPFILE: BIN and INC depend\n"
    "                 on SCRIPT and on every file the run read, and each of\n"
    "                 those files gets an empty rule of its own; written only\n"
    "                 when the run succeeds\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n"
    "  --             end of the options (for a SCRIPT whose name starts with -)\n"
    "\n"
    "Messages go to standard output, the last line being \"Done\" (exit code 0)\n"
    "or \"Failed!\" (exit code 255). When a statement of the script fails,\n"
    "standard error gets one line SCRIPT:LINE:COLUMN: error: ... naming it.\n";
// clang-format on

// What the command line asks for.
struct CommandLine {
    enum Action { Convert, Help, Version, WrongArguments } action = Convert;
    const char *dependencyName = nullptr;
    std::vector<const char *> names; // SCRIPT, BIN, INC
};

// Options come first, up to the first argument that is none or to "--"; an
// argument that is no known option is a name, as it always was.
CommandLine ParseCommandLine(int argc, char **argv)
{
    CommandLine line;
    int i = 1;
    for (; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            line.action = CommandLine::Help;
            return line;
        }
        if (std::strcmp(argument, "--version") == 0) {
            line.action = CommandLine::Version;
            return line;
        }
        if (std::strcmp(argument, "-M") == 0) {
            if (i + 1 == argc) {
                line.action = CommandLine::WrongArguments;
                return line;
            }
            line.dependencyName = argv[++i];
            continue;
        }
        if (std::strcmp(argument, "--") == 0)
            ++i;
        break;
    }
    line.names.assign(argv + i, argv + argc);
    if (line.names.size() != 3)
        line.action = CommandLine::WrongArguments;
    return line;
}

// Pushes what the streams still buffer to their files; false when a write
// failed now or earlier (a full disk, say).
bool FlushOutput(FILE *binaryFile, FILE *includeFile)
{
    const bool binaryOk = std::fflush(binaryFile) == 0 && !std::ferror(binaryFile);
    const bool includeOk = std::fflush(includeFile) == 0 && !std::ferror(includeFile);
    return binaryOk && includeOk;
}

// A file name as make reads it in a rule: a blank or a tab behind a
// backslash, "$" doubled, "#" behind a backslash.
std::string MakeName(const std::string &name)
{
    std::string escaped;
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '#')
            escaped += '\\';
        else if (c == '$')
            escaped += '$';
        escaped += c;
    }
    return escaped;
}

// The rule "BIN INC: SCRIPT FILES...", then an empty rule for each file but
// the script, so that make does not stop when one of them is deleted.
std::string DependencyRules(const char *binaryName, const char *includeName, const char *scriptName,
                            const std::vector<std::string> &read)
{
    std::string rules =
        MakeName(binaryName) + " " + MakeName(includeName) + ": " + MakeName(scriptName);
    for (const std::string &name : read)
        if (name != scriptName)
            rules += " \\\n " + MakeName(name);
    rules += "\n";
    for (const std::string &name : read)
        if (name != scriptName)
            rules += "\n" + MakeName(name) + ":\n";
    return rules;
}

// Writes the dependency file whole or not at all, so that an older one stays
// as it was when something goes wrong.
bool WriteDependencyFile(const std::string &dependencyName, const std::string &rules)
{
    const size_t slash = dependencyName.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : dependencyName.substr(0, slash);
    const std::string name =
        slash == std::string::npos ? dependencyName : dependencyName.substr(slash + 1);
    std::string error;
    return ReplaceFile(folder, name, rules, &error);
}

bool Run(const CommandLine &line)
{
    const char *scriptName = line.names[0];
    const char *binaryName = line.names[1];
    const char *includeName = line.names[2];
    InputLog inputLog;

    // A dependency file that is the script or an output would replace it.
    if (line.dependencyName) {
        for (const char *name : line.names) {
            if (std::strcmp(name, line.dependencyName) == 0 ||
                IsSameFile(name, line.dependencyName)) {
                std::printf("Couldn't write '%s'\n", line.dependencyName);
                return false;
            }
        }
    }

    // The order of the opens decides what a failure leaves behind: a missing
    // script touches neither output, an include file that cannot be made
    // leaves an empty binary file.
    CFileTokeniser tokeniser;
    if (!tokeniser.Open(scriptName)) {
        std::printf("Couldn't open '%s'\n", scriptName);
        return false;
    }
    // An output that is the script, or the other output, cannot be made:
    // opening it would empty the script before it was read, or write both
    // outputs into one file.
    FilePtr outputBinFh;
    if (!IsSameFile(binaryName, scriptName))
        outputBinFh.reset(std::fopen(binaryName, "wb"));
    if (!outputBinFh) {
        std::printf("Couldn't open '%s'\n", binaryName);
        return false;
    }
    FilePtr outputIncFh;
    if (!IsSameFile(includeName, scriptName) && !IsSameFile(includeName, binaryName))
        outputIncFh.reset(std::fopen(includeName, "w"));
    if (!outputIncFh) {
        std::printf("Couldn't open '%s'\n", includeName);
        return false;
    }

    std::fputs("; ----------------------------------------\n", outputIncFh.get());
    std::fputs("; Data generated by pixcrunch\n", outputIncFh.get());
    std::fprintf(outputIncFh.get(), "; Input script: %s\n", scriptName);
    std::fputs("; ----------------------------------------\n\n\n", outputIncFh.get());

    ScriptFailure failure;
    bool result = ProcessScript(&tokeniser, outputBinFh.get(), outputIncFh.get(), &failure);
    if (!result && failure.line > 0)
        std::fprintf(stderr, "%s:%d:%d: error: %s\n", scriptName, failure.line, failure.column,
                     failure.description.c_str());

    // A run only succeeds once its output is really in both files.
    if (result && !FlushOutput(outputBinFh.get(), outputIncFh.get())) {
        std::printf("Error outputting data\n");
        result = false;
    }
    if (result && line.dependencyName &&
        !WriteDependencyFile(line.dependencyName, DependencyRules(binaryName, includeName,
                                                                  scriptName, inputLog.Files()))) {
        std::printf("Couldn't write '%s'\n", line.dependencyName);
        result = false;
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    const CommandLine line = ParseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Help:
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    case CommandLine::Version:
        std::printf("pixcrunch %s\n", PIXCRUNCH_VERSION);
        return 0;
    case CommandLine::WrongArguments:
        std::printf("Incorrecnt number of arguments\n");
        std::fputs(kUsage, stderr);
        break;
    case CommandLine::Convert:
        if (Run(line)) {
            std::printf("Done\n");
            return 0;
        }
        break;
    }
    std::printf("Failed!\n");
    return -1;
}
