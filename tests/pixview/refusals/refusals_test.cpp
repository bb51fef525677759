// pixview run on a binary and include file that the real pixcrunch wrote,
// and on copies of them with one thing wrong: each fault gets its own one
// error line and exit code 255, the blocks that can still be drawn are drawn,
// and nothing is written outside the output folder.
#include "bmp_builder.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testbmp;

namespace {

std::string ReadText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Replaces the one occurrence of `from` in `text`.
std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no '" << from << "'";
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "'" << from << "' twice";
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

const fs::path kRoot = fs::path(PIXVIEW_SCRATCH) / "refusals";

// The files and folders under `folder`, relative to it, folders with "/".
std::set<std::string> Listing(const fs::path &folder)
{
    std::set<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string() +
                     (entry.is_directory() && !entry.is_symlink() ? "/" : ""));
    return names;
}

// A fault in one block's lines or data: that block is not drawn, the others
// are, and the one line names the include file's line and the block.
struct BlockFault {
    const char *name;
    std::string (*bin)(std::string);
    std::string (*inc)(std::string);
    const char *stderrText;
    std::set<std::string> pictures;
};

// Names a case by its name in test output.
void PrintTo(const BlockFault &fault, std::ostream *out)
{
    *out << fault.name;
}

// One conversion, made once: a raw block, a byte-compressed sprite, a
// ZX0-compressed greyscale picture, then, without headers, a
// word-compressed raw block.
class PixviewRefusals : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        const fs::path dir = SuiteFolder("base");
        WriteText(dir / "data.bin", "0123456789");
        WriteText(dir / "tail.bin", "abababababab");
        std::vector<std::vector<uint8_t>> ship(8, std::vector<uint8_t>(16, 7));
        for (int y = 0; y < 8; ++y)
            for (int x = y; x < 16 - y; ++x)
                ship[static_cast<size_t>(y)][static_cast<size_t>(x)] = 0;
        WriteFileBytes(dir / "ship.bmp", Picture(ship).Bytes());
        std::vector<std::vector<uint8_t>> shade(4, std::vector<uint8_t>(8));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                shade[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                    static_cast<uint8_t>((x + y) % 8);
        WriteFileBytes(dir / "shade.bmp", Picture(shade).Bytes());
        WriteText(dir / "script.txt", "org 32768\nlimit 4096\n"
                                      "bytes compressnone raw \"data.bin\"\n"
                                      "ship compressbyte unmaskedsprite \"ship.bmp\"\n"
                                      "shade compresszx0 greyscale \"shade.bmp\"\n"
                                      "headers off\n"
                                      "tail compressword raw \"tail.bin\"\n");
        Convert(dir, &bin, &inc);
        baseFolder = dir;
    }

    // A fresh folder for a conversion made once for a suite: its tests run
    // as processes of their own, side by side, so each has its own.
    static fs::path SuiteFolder(const std::string &name)
    {
        const fs::path dir = kRoot / (name + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    // Runs the real pixcrunch on script.txt in `dir` and reads the binary
    // and include file it wrote.
    static void Convert(const fs::path &dir, std::string *binText, std::string *incText)
    {
        const testrun::ProgramRun run =
            testrun::RunProgram(PIXCRUNCH_PROGRAM, {"script.txt", "out.bin", "out.inc"}, dir);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        *binText = ReadText(dir / "out.bin");
        *incText = ReadText(dir / "out.inc");
    }

    static void TearDownTestSuite() { fs::remove_all(baseFolder); }

    // The Spectrum colours as a palette: index n is colour number n.
    static BmpBuilder Picture(const std::vector<std::vector<uint8_t>> &rows)
    {
        BmpBuilder bmp = ImageFromRows(rows);
        for (int n = 0; n < 16; ++n) {
            const uint8_t level = n & 8 ? 255 : 215;
            SetColour(bmp, n, n & 1 ? level : 0, n & 4 ? level : 0, n & 2 ? level : 0);
        }
        return bmp;
    }

    // A fresh folder for one case, holding `binText` as out.bin and
    // `incText` as out.inc.
    static fs::path CaseFolder(const std::string &name, const std::string &binText,
                               const std::string &incText)
    {
        const fs::path dir = kRoot / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        WriteText(dir / "out.bin", binText);
        WriteText(dir / "out.inc", incText);
        return dir;
    }

    static testrun::ProgramRun View(const fs::path &dir,
                                    const std::vector<std::string> &arguments = {"out.bin",
                                                                                 "out.inc", "view"})
    {
        return testrun::RunProgram(PIXVIEW_PROGRAM, arguments, dir);
    }

    // Runs pixview on the sound files `soundBin` and `soundInc` with the
    // fault made in them, and checks its one line, exit code and files. In
    // the expected line, LINE stands for the block's data-type line in the
    // include file (LINE+N for the Nth line after it), and DELTA for the
    // delta the sound include file gives.
    static void ExpectBlockFault(const BlockFault &fault, const std::string &soundBin,
                                 const std::string &soundInc)
    {
        const std::string faultyInc = fault.inc(soundInc);
        const fs::path dir = CaseFolder(fault.name, fault.bin(soundBin), faultyInc);
        const testrun::ProgramRun run = View(dir);
        EXPECT_EQ(run.exitCode, 255);
        std::string expected = fault.stderrText;
        const size_t quote = expected.find('\'');
        const std::string tag =
            expected.substr(quote + 1, expected.find('\'', quote + 1) - quote - 1);
        const size_t address = faultyInc.find(tag + "_address equ");
        const auto typeLine =
            faultyInc.begin() + static_cast<long>(faultyInc.rfind("; Data type:", address));
        const long line = std::count(faultyInc.begin(), typeLine, '\n') + 1;
        const size_t at = expected.find("LINE");
        if (at != std::string::npos && expected[at + 4] == '+')
            expected.replace(at, 6, std::to_string(line + expected[at + 5] - '0'));
        else if (at != std::string::npos)
            expected.replace(at, 4, std::to_string(line));
        for (size_t delta; (delta = expected.find("DELTA")) != std::string::npos;) {
            const size_t value = soundInc.find(tag + "_delta equ ") + tag.size() + 11;
            expected.replace(delta, 5, soundInc.substr(value, soundInc.find('\n', value) - value));
        }
        EXPECT_EQ(run.errors, expected);
        std::set<std::string> expectedFiles = {"out.bin", "out.inc", "view/", "view/index.html"};
        for (const std::string &picture : fault.pictures)
            expectedFiles.insert("view/" + picture);
        EXPECT_EQ(Listing(dir), expectedFiles);
        const std::string page = ReadText(dir / "view/index.html");
        EXPECT_NE(page.find("<p class=\"error\">Not drawn: "), std::string::npos);
    }

    static std::string bin;
    static std::string inc;
    static fs::path baseFolder;
};

std::string PixviewRefusals::bin;
std::string PixviewRefusals::inc;
fs::path PixviewRefusals::baseFolder;

TEST_F(PixviewRefusals, SoundFilesDrawEveryPictureBlock)
{
    const fs::path dir = CaseFolder("sound", bin, inc);
    const testrun::ProgramRun run = View(dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "Drew unmaskedsprite 'ship' to view/ship.png\n"
                          "Drew greyscale 'shade' to view/shade.png\n"
                          "Wrote view/index.html\n");
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"out.bin", "out.inc", "view/", "view/index.html",
                                                   "view/ship.png", "view/shade.png"}));
    const std::string page = ReadText(dir / "view/index.html");
    for (const char *text :
         {"bytes", "ship", "shade", "tail", "Raw data: listed, not drawn.", "32771 (8003h)",
          "<img src=\"ship.png\" width=\"48\" height=\"24\"",
          "<img src=\"shade.png\" width=\"24\" height=\"12\"", "zx0", "byte", "word", "Bytes free"})
        EXPECT_NE(page.find(text), std::string::npos) << "no '" << text << "' in the page";
    EXPECT_EQ(page.find("Layout"), std::string::npos); // no block is laid out
}

std::string Same(std::string text)
{
    return text;
}

const BlockFault kBlockFaults[] = {
    {"unknown-data-type",
     Same,
     [](std::string text) { return Replace(text, "; Data type: greyscale", "; Data type: sepia"); },
     "pixview: out.inc:LINE: block 'shade': unknown data type 'sepia'\n",
     {"ship.png"}},
    {"size-disagrees",
     Same,
     [](std::string text) { return Replace(text, "ship_size equ 16", "ship_size equ 18"); },
     "pixview: out.inc:LINE: block 'ship': ship_size is 18, its other lines give 16 bytes\n",
     {"shade.png"}},
    {"field-missing",
     Same,
     [](std::string text) { return Replace(text, "shade_height equ 4\n", ""); },
     "pixview: out.inc:LINE: block 'shade': the block has no 'shade_height' line\n",
     {"ship.png"}},
    {"address-disagrees",
     Same,
     [](std::string text) {
         return Replace(text, "ship_address equ 32784", "ship_address equ 32785");
     },
     "pixview: out.inc:LINE: block 'ship': ship_address is 32785, but the block lies at 32784\n",
     {"shade.png"}},
    {"header-disagrees",
     [](std::string text) {
         text[13] = 2; // the sprite's header type: word, not byte
         return text;
     },
     Same,
     "pixview: out.inc:LINE: block 'ship': its header in out.bin at byte 13 is 2,18, not the "
     "include file's 1,18\n",
     {}},
    {"run-length-stream-broken",
     [](std::string text) {
         text[16 + 17] = 0x05; // its end byte
         return text;
     },
     Same,
     "pixview: out.inc:LINE: block 'ship': its byte-compressed payload does not unpack to the 16 "
     "bytes its lines give\n",
     {"shade.png"}},
    {"zx0-stream-broken",
     [](std::string text) {
         text[text.size() - 4 - 1] = '\x7F'; // the last byte of its stream
         return text;
     },
     Same,
     "pixview: out.inc:LINE: block 'shade': its zx0-compressed payload does not unpack to the 32 "
     "bytes its lines give\n",
     {"ship.png"}},
    {"delta-disagrees",
     Same,
     [](std::string text) { return Replace(text, "shade_delta equ ", "shade_delta equ 1"); },
     "pixview: out.inc:LINE: block 'shade': shade_delta is 1DELTA, but its stream needs "
     "DELTA\n",
     {"ship.png"}},
};

class PixviewBlockFaults : public PixviewRefusals,
                           public ::testing::WithParamInterface<BlockFault> {};

TEST_P(PixviewBlockFaults, OneLineAndTheOtherBlocksDrawn)
{
    ExpectBlockFault(GetParam(), bin, inc);
}

std::string FaultName(const ::testing::TestParamInfo<BlockFault> &param)
{
    std::string name = param.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, PixviewBlockFaults, ::testing::ValuesIn(kBlockFaults), FaultName);

// A conversion of laid-out blocks, made once: a masked sheet of two 8x4
// frames with 2 copies each, an unmasked 16x8 sprite with 4 copies, and a
// raw block, all uncompressed behind headers. The payloads lie at bytes 3
// (walk: copies of 16 bytes), 70 (coin: copies of 24 bytes) and 169.
class PixviewLayouts : public PixviewRefusals {
  protected:
    static void SetUpTestSuite()
    {
        const fs::path dir = SuiteFolder("layouts");
        WriteText(dir / "data.bin", "0123456789");
        // Black, white, and index 11, bright magenta, the mask colour.
        std::vector<std::vector<uint8_t>> sheet(4, std::vector<uint8_t>(16));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t &index = sheet[static_cast<size_t>(y)][static_cast<size_t>(x)];
                index = (x * y) % 2 ? 0 : 7;
                if ((x + y) % 3 == 0)
                    index = 11;
            }
        WriteFileBytes(dir / "sheet.bmp", Picture(sheet).Bytes());
        std::vector<std::vector<uint8_t>> coin(8, std::vector<uint8_t>(16, 7));
        for (int y = 0; y < 8; ++y)
            for (int x = 4 - y / 2; x < 12 + y / 2; ++x)
                coin[static_cast<size_t>(y)][static_cast<size_t>(x)] = 0;
        WriteFileBytes(dir / "coin.bmp", Picture(coin).Bytes());
        WriteText(dir / "script.txt", "org 32768\n"
                                      "layout frames 8 4\nlayout shifts 2\n"
                                      "walk compressnone maskedsprite \"sheet.bmp\"\n"
                                      "layout default\nlayout shifts 4\n"
                                      "coin compressnone unmaskedsprite \"coin.bmp\"\n"
                                      "layout default\n"
                                      "bytes compressnone raw \"data.bin\"\n");
        Convert(dir, &layoutBin, &layoutInc);
        layoutFolder = dir;
    }

    static void TearDownTestSuite() { fs::remove_all(layoutFolder); }

    static std::string layoutBin;
    static std::string layoutInc;
    static fs::path layoutFolder;
};

std::string PixviewLayouts::layoutBin;
std::string PixviewLayouts::layoutInc;
fs::path PixviewLayouts::layoutFolder;

TEST_F(PixviewLayouts, SoundFilesDrawEveryFrameAndCopy)
{
    const fs::path dir = CaseFolder("layout-sound", layoutBin, layoutInc);
    const testrun::ProgramRun run = View(dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "Drew maskedsprite 'walk' to view/walk.png\n"
                          "Drew unmaskedsprite 'coin' to view/coin.png\n"
                          "Wrote view/index.html\n");
    // Two frames of 16-pixel copies across, two copies of 4 rows down, 2
    // pixels between them; one frame of 24-pixel copies, four of 8 rows.
    const std::string page = ReadText(dir / "view/index.html");
    for (const char *text :
         {"<img src=\"walk.png\" width=\"102\" height=\"30\"",
          "<tr><th>Layout</th><td>frames 8 4, shifts 2; frames &times; shifts: 2 &times; 2, 16 "
          "bytes a copy</td></tr>",
          "<img src=\"coin.png\" width=\"72\" height=\"114\"",
          "<tr><th>Layout</th><td>shifts 4; frames &times; shifts: 1 &times; 4, 24 bytes a "
          "copy</td></tr>"})
        EXPECT_NE(page.find(text), std::string::npos) << "no '" << text << "' in the page";
    EXPECT_EQ(page.find("<th>Layout</th>", page.find("<h2>bytes</h2>")), std::string::npos);
}

// The text with the bits `mask` of byte `at` flipped.
std::string FlipBits(std::string text, size_t at, int mask)
{
    text[at] = static_cast<char>(text[at] ^ mask);
    return text;
}

const BlockFault kLayoutFaults[] = {
    // Copies that are not their frame shifted: the last pixel of copy 1's
    // first graphic byte, the first of frame 1's copy 1's first mask byte,
    // the last of the coin's copy 0's third byte.
    {"copy-differs",
     [](std::string text) { return FlipBits(text, 3 + 16 + 1, 0x01); },
     Same,
     "pixview: out.inc:LINE: block 'walk': copy 1 of frame 0 is not copy 0 shifted 4 pixels "
     "right: its pixel 7,0 differs\n",
     {"coin.png"}},
    {"copy-not-see-through",
     [](std::string text) { return FlipBits(text, 3 + 48, 0x80); },
     Same,
     "pixview: out.inc:LINE: block 'walk': copy 1 of frame 1: its pixel 0,0, outside the frame, is "
     "not see-through\n",
     {"coin.png"}},
    {"copy-not-paper",
     [](std::string text) { return FlipBits(text, 70 + 2, 0x01); },
     Same,
     "pixview: out.inc:LINE: block 'coin': copy 0 of frame 0: its pixel 23,0, outside the frame, "
     "is not paper\n",
     {"walk.png"}},
    // Layout labels that disagree.
    {"shifts-disagree",
     Same,
     [](std::string text) { return Replace(text, "walk_shifts equ 2", "walk_shifts equ 4"); },
     "pixview: out.inc:LINE: block 'walk': walk_shifts is 4, its layout line gives 2\n",
     {"coin.png"}},
    {"copy-size-disagrees",
     Same,
     [](std::string text) {
         return Replace(text, "walk_copy_size equ 16", "walk_copy_size equ 18");
     },
     "pixview: out.inc:LINE: block 'walk': walk_copy_size is 18, its other lines give 16 bytes\n",
     {"coin.png"}},
    {"frame-size-disagrees",
     Same,
     [](std::string text) {
         return Replace(text, "coin_frame_size equ 96", "coin_frame_size equ 24");
     },
     "pixview: out.inc:LINE: block 'coin': coin_frame_size is 24, its other lines give 96 bytes\n",
     {"walk.png"}},
    {"frames-disagree",
     Same,
     [](std::string text) { return Replace(text, "walk_frames equ 2", "walk_frames equ 3"); },
     "pixview: out.inc:LINE: block 'walk': walk_size is 64, its other lines give 96 bytes\n",
     {"coin.png"}},
    {"frames-missing",
     Same,
     [](std::string text) { return Replace(text, "walk_frames equ 2\n", ""); },
     "pixview: out.inc:LINE: block 'walk': the block has no 'walk_frames' line\n",
     {"coin.png"}},
    {"frame-size-not-the-layouts",
     Same,
     [](std::string text) {
         return Replace(text, "; Layout: frames 8 4,", "; Layout: frames 16 4,");
     },
     "pixview: out.inc:LINE: block 'walk': its lines give frames of 8 x 4 pixels, its layout line "
     "16 x 4\n",
     {"coin.png"}},
    // Layout lines that pixcrunch does not write.
    {"layout-on-raw",
     Same,
     [](std::string text) {
         return Replace(text, "; Data type: raw\n", "; Data type: raw\n; Layout: shifts 2\n");
     },
     "pixview: out.inc:LINE+1: block 'bytes': it has a layout line, which a raw block cannot "
     "have\n",
     {"walk.png", "coin.png"}},
    {"unknown-word",
     Same,
     [](std::string text) {
         return Replace(text, "; Layout: shifts 4\n", "; Layout: shifts 4, sideways\n");
     },
     "pixview: out.inc:LINE+1: block 'coin': its layout line has 'sideways', which is no layout "
     "option\n",
     {"walk.png"}},
    {"bad-argument",
     Same,
     [](std::string text) { return Replace(text, "; Layout: shifts 4\n", "; Layout: shifts 3\n"); },
     "pixview: out.inc:LINE+1: block 'coin': its layout line has 'shifts 3', which is no layout "
     "option\n",
     {"walk.png"}},
    {"words-out-of-order",
     Same,
     [](std::string text) {
         return Replace(text, "; Layout: frames 8 4, shifts 2\n",
                        "; Layout: shifts 2, frames 8 4\n");
     },
     "pixview: out.inc:LINE+1: block 'walk': its layout line is 'shifts 2, frames 8 4', where "
     "pixcrunch writes 'frames 8 4, shifts 2'\n",
     {"coin.png"}},
    {"mask-option-unmasked",
     Same,
     [](std::string text) {
         return Replace(text, "; Layout: shifts 4\n", "; Layout: shifts 4, invertmask\n");
     },
     "pixview: out.inc:LINE+1: block 'coin': its layout line is 'shifts 4, invertmask', where "
     "pixcrunch writes 'shifts 4'\n",
     {"walk.png"}},
    {"layout-line-misplaced",
     Same,
     [](std::string text) {
         return Replace(text, "; Layout: shifts 4\n; Input file: coin.bmp\n",
                        "; Input file: coin.bmp\n; Layout: shifts 4\n");
     },
     "pixview: out.inc:LINE+2: block 'coin': its layout line does not come right after its "
     "data-type line\n",
     {"walk.png"}},
};

class PixviewLayoutFaults : public PixviewLayouts,
                            public ::testing::WithParamInterface<BlockFault> {};

TEST_P(PixviewLayoutFaults, OneLineAndTheOtherBlocksDrawn)
{
    ExpectBlockFault(GetParam(), layoutBin, layoutInc);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PixviewLayoutFaults, ::testing::ValuesIn(kLayoutFaults),
                         FaultName);

// Faults of the whole file: one line each, exit 255.
TEST_F(PixviewRefusals, FileFaults)
{
    struct Case {
        const char *name;
        std::string binText;
        std::string incText;
        std::vector<std::string> arguments;
        std::string stderrText;
        bool viewWritten;
    };
    const Case cases[] = {
        {"bin-missing",
         bin,
         inc,
         {"nothere.bin", "out.inc", "view"},
         "pixview: can't read 'nothere.bin': No such file or directory\n",
         false},
        {"inc-is-a-folder",
         bin,
         inc,
         {"out.bin", ".", "view"},
         "pixview: can't read '.': not a file\n",
         false},
        {"inc-not-from-pixcrunch",
         bin,
         "title equ 5\n",
         {"out.bin", "out.inc", "view"},
         "pixview: out.inc: not an include file written by pixcrunch (no '; Data generated by "
         "pixcrunch' line)\n",
         false},
        {"outdir-is-a-file",
         bin,
         inc,
         {"out.bin", "out.inc", "out.bin"},
         "pixview: 'out.bin' is not a folder\n",
         false},
        {"bin-longer",
         bin + "xyz",
         inc,
         {"out.bin", "out.inc", "view"},
         "pixview: out.bin: 3 bytes after the last block that out.inc describes\n",
         true},
        // A name that starts like the tag up to a zero byte in it is not
        // the tag's.
        {"tag-with-zero-byte",
         "",
         std::string("; Data generated by pixcrunch\n; Data type: raw\nt\0x_address equ 0\n"
                     "t equ 1\n",
                     73),
         {"out.bin", "out.inc", "view"},
         std::string("pixview: out.inc:4: block 't\0x': 't' does not belong to block 't\0x'\n", 68),
         true},
        {"total-disagrees",
         bin,
         Replace(inc, "; Total bytes written: 48", "; Total bytes written: 148"),
         {"out.bin", "out.inc", "view"},
         "pixview: out.inc: the total of 148 bytes written disagrees with its blocks' 48 bytes\n",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = CaseFolder(c.name, c.binText, c.incText);
        const testrun::ProgramRun run = View(dir, c.arguments);
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_EQ(run.errors, c.stderrText);
        EXPECT_EQ(fs::exists(dir / "view/index.html"), c.viewWritten);
    }
}

// A binary file cut inside a block: the blocks before it are drawn, the one
// cut and the ones after it are not found.
TEST_F(PixviewRefusals, BinaryCutShort)
{
    const fs::path dir = CaseFolder("cut", bin.substr(0, bin.size() - 2), inc);
    const testrun::ProgramRun run = View(dir);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_NE(run.errors.find("block 'tail': its 4 bytes at byte"), std::string::npos)
        << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
    EXPECT_TRUE(fs::exists(dir / "view/ship.png"));
    EXPECT_TRUE(fs::exists(dir / "view/shade.png"));
}

// Tags that would name a path, tags that differ only in letter case, and a
// link in the output folder that leads out of it: every file lands in the
// output folder, the link is replaced, not written through.
TEST_F(PixviewRefusals, NothingWrittenOutsideTheFolder)
{
    const fs::path dir = kRoot / "paths";
    fs::remove_all(dir);
    fs::create_directories(dir / "view");
    fs::copy_file(baseFolder / "ship.bmp", dir / "ship.bmp");
    WriteText(dir / "script.txt", "\"../up\" compressnone unmaskedsprite \"ship.bmp\"\n"
                                  "\"/abs/x\" compressnone unmaskedsprite \"ship.bmp\"\n"
                                  "Ship compressnone unmaskedsprite \"ship.bmp\"\n"
                                  "ship compressnone unmaskedsprite \"ship.bmp\"\n");
    ASSERT_EQ(
        testrun::RunProgram(PIXCRUNCH_PROGRAM, {"script.txt", "out.bin", "out.inc"}, dir).exitCode,
        0);
    WriteText(dir / "outside.txt", "keep");
    fs::create_symlink("../outside.txt", dir / "view/_abs_x.png");
    const testrun::ProgramRun run = View(dir);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadText(dir / "outside.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "view/_abs_x.png"));
    EXPECT_EQ(Listing(dir / "view"), (std::set<std::string>{"___up.png", "_abs_x.png", "Ship.png",
                                                            "ship-2.png", "index.html"}));
    EXPECT_EQ(Listing(dir).size(), Listing(dir / "view").size() + 6); // inputs, outputs, view/
}

TEST_F(PixviewRefusals, CommandLine)
{
    const fs::path dir = CaseFolder("command-line", bin, inc);
    const char kUsage[] = "usage: pixview [-h] [--version] [--zoom N] BIN INC OUTDIR\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string stderrText;
    };
    const Case cases[] = {
        {{}, kUsage},
        {{"out.bin", "out.inc"}, kUsage},
        {{"out.bin", "out.inc", "view", "extra"}, kUsage},
        {{"--zoom"}, std::string("pixview: --zoom needs a number\n") + kUsage},
        {{"--zoom", "0", "out.bin", "out.inc", "view"},
         "pixview: the zoom must be a whole number from 1 to 8, not '0'\n"},
        {{"--zoom=9", "out.bin", "out.inc", "view"},
         "pixview: the zoom must be a whole number from 1 to 8, not '9'\n"},
        {{"--zoom", "2x", "out.bin", "out.inc", "view"},
         "pixview: the zoom must be a whole number from 1 to 8, not '2x'\n"},
        {{"--zoom=12", "out.bin", "out.inc", "view"},
         "pixview: the zoom must be a whole number from 1 to 8, not '12'\n"},
        {{"--zoom", "99999999999999999999", "out.bin", "out.inc", "view"},
         "pixview: the zoom must be a whole number from 1 to 8, not '99999999999999999999'\n"},
        {{"--zoom=", "out.bin", "out.inc", "view"},
         "pixview: the zoom must be a whole number from 1 to 8, not ''\n"},
        {{"-z", "out.bin", "out.inc", "view"},
         std::string("pixview: unknown option '-z'\n") + kUsage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const testrun::ProgramRun run = View(dir, c.arguments);
        EXPECT_EQ(run.exitCode, 255);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.stderrText);
    }
    EXPECT_FALSE(fs::exists(dir / "view"));

    const testrun::ProgramRun version = View(dir, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "pixview " PIXCRUNCH_VERSION "\n");
    const testrun::ProgramRun help = View(dir, {"--help", "out.bin"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind(kUsage, 0), 0u);
    EXPECT_NE(help.output.find("--zoom N"), std::string::npos);

    const testrun::ProgramRun zoomed = View(dir, {"--zoom=1", "out.bin", "out.inc", "view"});
    EXPECT_EQ(zoomed.exitCode, 0);
    EXPECT_NE(
        ReadText(dir / "view/index.html").find("<img src=\"ship.png\" width=\"16\" height=\"8\""),
        std::string::npos);
}

} // namespace
