// A whole pixview run on a fuzzed binary file and include file:
// pixview [--zoom=Z] a.bin a.inc out. The input's head, when not empty, is Z
// (its first line); each "@@ NAME" line starts a file (see fuzz_support.h),
// so a.bin and a.inc, but also other files and folders such as "out" or
// "out/", may be given or left out.
//
// Whatever they hold, the run must end with exit code 0 and nothing on
// standard error, or with -1 and only lines "pixview: ..." there. On standard
// output there is a line "Drew KEYWORD 'TAG' to out/NAME.png" for each
// picture, then "Wrote out/index.html" when the page was written (always when
// the exit code is 0). The run may make the folder out and write in it, and
// nothing else: afterwards out holds only the pictures named on standard
// output (NAME made of letters, digits, '_' and '-', no two alike in any
// letter case) and index.html, no temporary files; each picture is an 8-bit
// RGB PNG file a whole number of zoomed pixels wide and high, and index.html
// holds only the page's own elements, with a picture for every file drawn.
// A zoom other than 1 to 8 is refused with one line before anything is read.
//
// Drawing is the slow part (a block of one-bit pixels at zoom 8 is 26 million
// PNG pixels), so inputs whose blocks could draw more than a budget of pixels
// in all are skipped; see DrawingBound.
#include "fuzz_support.h"

#include "common/spectrum.h"
#include "process/datatype.h"

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The program's main, compiled under this name into the harness.
int PixviewMain(int argc, char **argv);

namespace {

// The most PNG pixels a run may draw in all, over every block: two million
// (a title screen at zoom 5) take about a tenth of a second with the
// sanitizers, most of it in drawing and compressing the PNG files.
constexpr long long kPixelBudget = 2000000;
// The most bytes a block holds (the writers' capacity), and the pixels of a
// whole screen.
constexpr long long kBlockCapacity = spectrum::kBlockCapacity;
constexpr long long kScreenPixels = spectrum::kScreenWidth * spectrum::kScreenHeight;

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

// An upper bound on the Spectrum pixels that the blocks of an include file
// can be drawn with. Every drawable block needs a TAG_size line, which its
// data must match and which is at most a block's capacity: at most 10 pixels
// a byte (8 a byte of one-bit pixels, and the strips between the frames of an
// animation at most 2 more), or a whole screen for a full-screen mask, whose
// run-length stream may be far shorter than the screen it covers. A block
// with a layout line draws at most 27 pixels a byte: its copies of two
// groups or more, one row high, with the strips beside and under each (9
// pixels a byte across, 3 rows down). Tile pictures and colour tiles draw
// 64 pixels for each of their TAG_charwidth x TAG_charheight cells. The
// largest of each line found among a block's lines counts, whatever tag it
// carries.
long long DrawingBound(const std::string &include)
{
    long long total = 0;
    long long size = -1, across = -1, down = -1;
    bool fullScreen = false, laidOut = false;
    const auto endBlock = [&] {
        long long pixels = 0;
        if (size >= 0)
            pixels = fullScreen ? kScreenPixels : (laidOut ? 27 : 10) * size;
        if (across >= 0 && down >= 0)
            pixels = std::max(pixels, 64 * std::min(across * down, kBlockCapacity));
        total += pixels;
        size = across = down = -1;
        laidOut = false;
    };
    for (std::string line : Lines(include)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string typeLine = "; Data type: ";
        if (StartsWith(line, typeLine)) {
            endBlock();
            fullScreen = line == typeLine + DataTypeOf(DataType::FullScreenMask).line;
        }
        if (StartsWith(line, "; Layout: "))
            laidOut = true;
        const size_t at = line.rfind(" equ ");
        if (at == std::string::npos)
            continue;
        const std::string name = line.substr(0, at);
        // Values past the capacity count as the capacity.
        const long long value =
            std::clamp(std::strtoll(line.c_str() + at + 5, nullptr, 10), 0LL, kBlockCapacity);
        if (fuzz::EndsWith(name, "_size"))
            size = std::max(size, value);
        else if (fuzz::EndsWith(name, "_charwidth"))
            across = std::max(across, value);
        else if (fuzz::EndsWith(name, "_charheight"))
            down = std::max(down, value);
    }
    endBlock();
    return total;
}

uint32_t BigEndian32(const std::string &bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// True when png starts as an 8-bit RGB PNG file of a whole number of zoomed
// pixels each way and ends with its end chunk.
bool IsZoomedRgbPng(const std::string &png, int zoom)
{
    static const std::string kStart("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    static const std::string kEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    if (png.size() < 33 + kEnd.size() || png.compare(0, kStart.size(), kStart) != 0 ||
        !fuzz::EndsWith(png, kEnd))
        return false;
    const uint32_t width = BigEndian32(png, 16), height = BigEndian32(png, 20);
    return width > 0 && height > 0 && width % static_cast<uint32_t>(zoom) == 0 &&
           height % static_cast<uint32_t>(zoom) == 0 && png[24] == 8 && png[25] == 2;
}

bool IsPictureName(const std::string &name)
{
    if (!fuzz::EndsWith(name, ".png") || name.size() == 4)
        return false;
    return std::all_of(name.begin(), name.end() - 4, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

std::string Folded(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Checks that every '<' of the page opens or closes one of its own
// elements, every element's quotes are paired, and returns the pictures its
// img elements show.
std::set<std::string> PagePictures(const std::string &page)
{
    static const std::set<std::string> kElements = {
        "!DOCTYPE", "html",  "head", "meta", "title", "style",   "body", "h1", "h2",
        "p",        "table", "tr",   "th",   "td",    "section", "div",  "img"};
    std::set<std::string> pictures;
    for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        const size_t end = page.find('>', at);
        FUZZ_CHECK(end != std::string::npos, "index.html has a '<' without '>' at byte %zu", at);
        const std::string element = page.substr(at + 1, end - at - 1);
        FUZZ_CHECK(element.find('<') == std::string::npos &&
                       std::count(element.begin(), element.end(), '"') % 2 == 0,
                   "index.html has a broken element: <%s>", element.c_str());
        std::string name = element.substr(element[0] == '/' ? 1 : 0);
        name = name.substr(0, name.find(' '));
        FUZZ_CHECK(kElements.count(name), "index.html has an element of its data: <%s>",
                   element.c_str());
        if (name == "img" && element[0] != '/') {
            const size_t src = element.find(" src=\"");
            FUZZ_CHECK(src != std::string::npos, "an img without a src: <%s>", element.c_str());
            const size_t srcEnd = element.find('"', src + 6);
            pictures.insert(element.substr(src + 6, srcEnd - src - 6));
        }
    }
    return pictures;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::StartCatchingStderr();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::SplitInput input = fuzz::Split(data, size);
    // The zoom: the head's first line, up to a zero byte as a command line
    // has it.
    const std::string zoomText = Lines(input.head).empty() ? "" : Lines(input.head)[0].c_str();
    const bool hasZoom = !input.head.empty();
    // A whole decimal number from 1 to 8, leading zeros allowed.
    const std::string digits = zoomText.substr(
        std::min(zoomText.find_first_not_of('0'), zoomText.empty() ? 0 : zoomText.size() - 1));
    const bool zoomValid =
        !hasZoom || (!zoomText.empty() &&
                     zoomText.find_first_not_of("0123456789") == std::string::npos &&
                     digits.size() == 1 && digits[0] >= '1' && digits[0] <= '8');
    const int zoom = !hasZoom ? 3 : zoomValid ? digits[0] - '0' : 0;
    if (zoomValid) {
        long long bound = 0;
        for (const fuzz::Section &file : input.files)
            if (file.name == "a.inc")
                bound = std::max(bound, DrawingBound(file.bytes));
        if (bound * zoom * zoom > kPixelBudget)
            return -1; // too slow to be worth it; not kept in the corpus
    }

    const fuzz::InScratchFolder scratch;
    fuzz::WriteFiles(input.files);
    std::map<std::string, std::string> before = fuzz::ScratchContents();

    std::vector<std::string> arguments = {"pixview"};
    if (hasZoom)
        arguments.push_back("--zoom=" + zoomText);
    for (const char *name : {"a.bin", "a.inc", "out"})
        arguments.push_back(name);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    fuzz::CaptureStdout();
    std::string errors;
    const int exitCode = fuzz::RunCatchingStderr(PixviewMain, static_cast<int>(arguments.size()),
                                                 argv.data(), errors);
    const std::string console = fuzz::CapturedStdout();
    std::map<std::string, std::string> after = fuzz::ScratchContents();

    // Standard error: nothing, or whole lines that each say they are pixview's.
    FUZZ_CHECK(exitCode == 0 || exitCode == -1, "exit code %d", exitCode);
    if (exitCode == 0) {
        FUZZ_CHECK(errors.empty(), "exit code 0 with on standard error:\n%s", errors.c_str());
    } else {
        FUZZ_CHECK(!errors.empty() && errors.back() == '\n',
                   "exit code -1 without an error line:\n%s", errors.c_str());
        for (const std::string &line : Lines(errors))
            FUZZ_CHECK(StartsWith(line, "pixview: ") && line.size() > 9,
                       "a line on standard error is not pixview's: '%s'\nin:\n%s", line.c_str(),
                       errors.c_str());
    }
    if (!zoomValid) {
        FUZZ_CHECK(exitCode == -1 && Lines(errors).size() == 1 && console.empty(),
                   "the zoom '%s' gave exit code %d with:\n%s%s", zoomText.c_str(), exitCode,
                   console.c_str(), errors.c_str());
        FUZZ_CHECK(before == after, "a refused zoom changed the folder");
        return 0;
    }

    // Standard output: a line per picture drawn, then the page's.
    std::set<std::string> drawn;
    bool wrotePage = false;
    for (const std::string &line : Lines(console)) {
        FUZZ_CHECK(!wrotePage, "a line after the page's:\n%s", console.c_str());
        if (line == "Wrote out/index.html") {
            wrotePage = true;
            continue;
        }
        const size_t to = line.rfind("' to out/");
        FUZZ_CHECK(StartsWith(line, "Drew ") && to != std::string::npos && line.find(" '") < to,
                   "an unknown line on standard output: '%s'", line.c_str());
        const std::string name = line.substr(to + 9);
        FUZZ_CHECK(IsPictureName(name), "a picture named '%s'", name.c_str());
        FUZZ_CHECK(drawn.insert(Folded(name)).second, "two pictures named '%s'", name.c_str());
    }
    FUZZ_CHECK(wrotePage || exitCode != 0, "exit code 0 without the page:\n%s", console.c_str());
    FUZZ_CHECK(console.empty() || fuzz::EndsWith(console, "\n"), "unended output:\n%s",
               console.c_str());

    // The folder: only out may be new or changed, and only when it was not
    // there or was a folder.
    const bool outWasFile = before.count("out") != 0;
    if (!outWasFile) {
        before.erase("out/");
        after.erase("out/");
    }
    FUZZ_CHECK(before == after, "a run changed entries of its folder other than out/");
    if (outWasFile || !fs::is_directory("out")) {
        FUZZ_CHECK(console.empty(), "output without the folder out:\n%s", console.c_str());
        return 0;
    }
    std::set<std::string> pictures;
    bool hasPage = false;
    for (const fs::directory_entry &entry : fs::directory_iterator("out")) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(entry.is_regular_file() && !entry.is_symlink(), "out/%s is not a file",
                   name.c_str());
        if (name == "index.html") {
            hasPage = true;
            continue;
        }
        FUZZ_CHECK(IsPictureName(name), "a stray file out/%s", name.c_str());
        FUZZ_CHECK(drawn.count(Folded(name)), "out/%s was not reported", name.c_str());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        FUZZ_CHECK(IsZoomedRgbPng(png, zoom), "out/%s is no RGB PNG file at zoom %d", name.c_str(),
                   zoom);
        pictures.insert(name);
    }
    FUZZ_CHECK(pictures.size() == drawn.size(), "%zu pictures reported, %zu in out/", drawn.size(),
               pictures.size());
    FUZZ_CHECK(hasPage == wrotePage, "index.html %s, but %s", hasPage ? "written" : "missing",
               wrotePage ? "reported" : "not reported");
    if (hasPage) {
        std::ifstream in("out/index.html", std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        FUZZ_CHECK(PagePictures(page) == pictures,
                   "index.html does not show exactly the pictures drawn");
    }
    return 0;
}
