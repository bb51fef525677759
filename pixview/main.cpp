// pixview [-h] [--version] [--zoom N] BIN INC OUTDIR: draws every block of a
// binary file that pixcrunch wrote as the Spectrum shows it, one PNG file a
// block, with index.html to see them all.
#include "pixview/render.h"
#include "pixview/view.h"

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#ifndef PIXCRUNCH_VERSION
#error "PIXCRUNCH_VERSION must be set by the build (the project's version)"
#endif

namespace {

// Printed on its own for a wrong number of names, after the message for a missing zoom number or
// an unknown option, and ahead of the help text. It ends its own line, so callers add no newline.
const char kUsage[] = "usage: pixview [-h] [--version] [--zoom N] BIN INC OUTDIR\n";

// clang-format off
const char kHelp[] =
    "Draws every block of the binary file BIN, as its include file INC\n"
    "describes it, the way the Spectrum shows it: one PNG file a block, named\n"
    "after its tag, and index.html, a page of every block with its picture,\n"
    "address, sizes and compression, all in the folder OUTDIR.\n"
    "\n"
    "Arguments:\n"
    "  BIN            the binary file pixcrunch wrote\n"
    "  INC            the include file pixcrunch wrote with it\n"
    "  OUTDIR         the folder to write the pictures and index.html to\n"
    "                 (made, with any folders above it, when missing; no file\n"
    "                 is written outside it)\n"
    "\n"
    "Options (before BIN):\n"
    "  --zoom N       draw each Spectrum pixel as N x N pixels, N from 1 to 8\n"
    "                 (default 3)\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n"
    "  --             end of the options (for a BIN whose name starts with -)\n"
    "\n"
    "Standard output gets a line for every file written. Each error is one\n"
    "line on standard error, and makes the exit code 255; a block that cannot\n"
    "be drawn does not stop the others.\n";
// clang-format on

// The zoom as the command line gives it: a whole decimal number from 1 to
// the most.
bool ParseZoom(const char *text, int *zoom)
{
    // An argument of just "--zoom=" arrives here as empty text.
    if (*text == '\0')
        return false;
    long value = 0;
    // Signs, spaces and decimal points fail the digit test, while leading zeros pass: "03" gives
    // 3.
    for (const char *digit = text; *digit; ++digit) {
        if (*digit < '0' || *digit > '9')
            return false;
        value = value * 10 + (*digit - '0');
        // Testing after each digit, not once at the end, keeps a long run of digits from
        // overflowing `value`: the loop stops at the first digit that takes it past the most.
        if (value > pixview::kMaxZoom)
            return false;
    }
    // "0" and "00" get through the loop and are refused here. `*zoom` is written only on success,
    // so a refused text leaves the caller's value alone.
    if (value < 1)
        return false;
    *zoom = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int zoom = 3;
    int i = 1;
    // Options are taken strictly in order: help or version ends the run at once, but a bad option
    // before it is reported first. A repeated zoom replaces the earlier one.
    for (; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            std::cout << kUsage << "\n" << kHelp;
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            std::cout << "pixview " << PIXCRUNCH_VERSION << "\n";
            return 0;
        }
        const char *zoomText = nullptr;
        if (std::strcmp(argument, "--zoom") == 0) {
            if (i + 1 == argc) {
                std::cerr << "pixview: --zoom needs a number\n" << kUsage;
                return -1;
            }
            // Steps over the number, so that the loop's own increment reaches the argument after
            // it. Whatever follows is taken as the number: "--zoom --version" is refused as a bad
            // zoom.
            zoomText = argv[++i];
        } else if (std::strncmp(argument, "--zoom=", 7) == 0) {
            zoomText = argument + 7;
        }
        if (zoomText) {
            if (!ParseZoom(zoomText, &zoom)) {
                std::cerr << "pixview: the zoom must be a whole number from 1 to "
                          << pixview::kMaxZoom << ", not '" << zoomText << "'\n";
                return -1;
            }
            continue;
        }
        // "--" is skipped and ends the options, so the next argument is a name even if it starts
        // with a dash. A lone "-" also counts as a name.
        if (std::strcmp(argument, "--") == 0)
            ++i;
        else if (argument[0] == '-' && argument[1] != '\0') {
            std::cerr << "pixview: unknown option '" << argument << "'\n" << kUsage;
            return -1;
        }
        break;
    }
    // `i` is now the first name, or `argc` when there is none, which gives an empty list. With
    // "--zoom 2 a b c" it is 3, leaving three names. Options placed after BIN are counted as
    // names.
    const std::vector<std::string> names(argv + i, argv + argc);
    if (names.size() != 3) {
        std::cerr << kUsage;
        return -1;
    }
    return pixview::View(names[0], names[1], names[2], zoom, std::cout, std::cerr);
}
