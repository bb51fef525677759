// The layout statement on generated sprites: for every set of layout options
// in a table, each sprite is converted by the real program, and its bytes and
// its include lines are compared with a reference of the layout kept here.
// The reference goes the plain way: it draws each copy of each frame as a
// grid of pixels, then walks the copy's lines of groups and writes their
// bytes as the options say.
#include "bmp_builder.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace testbmp;

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::vector<uint8_t>>; // palette indices, top row first

// What a pixel is to a sprite.
enum class Pixel { Ink, Paper, SeeThrough };
using Grid = std::vector<std::vector<Pixel>>; // rows of pixels, top first

// The generated pictures' palette, and what each entry is: black and blue
// are dark enough to be ink, white and yellow are not, magenta is the mask
// colour.
struct PaletteEntry {
    uint8_t blue, green, red;
    Pixel pixel;
};
const PaletteEntry kPalette[] = {
    {0, 0, 0, Pixel::Ink},              // black
    {255, 255, 255, Pixel::Paper},      // white
    {255, 0, 255, Pixel::SeeThrough},   // magenta
    {255, 0, 0, Pixel::Ink},            // blue
    {0, 255, 255, Pixel::Paper},        // yellow
};
constexpr uint32_t kEntries = sizeof kPalette / sizeof kPalette[0];

enum class Kind { Unmasked, Masked, LineAnim };

// The options of one layout, each at its default until a statement sets it.
struct Layout {
    int shifts = 1;
    bool columns = false;
    bool upsideDown = false;
    bool zigzag = false;
    std::string interleave = "bytes";
    bool graphicFirst = false;
    bool invertMask = false;
};

// The layout that the statements `layout OPTION` leave, from the defaults.
Layout Apply(const std::vector<std::string> &options)
{
    Layout layout;
    for (const std::string &option : options) {
        std::istringstream words(option);
        std::string word, argument;
        words >> word >> argument;
        if (word == "shifts")
            layout.shifts = std::stoi(argument);
        else if (word == "columns" || word == "rows")
            layout.columns = word == "columns";
        else if (word == "upsidedown" || word == "upright")
            layout.upsideDown = word == "upsidedown";
        else if (word == "zigzag" || word == "straight")
            layout.zigzag = word == "zigzag";
        else if (word == "interleave")
            layout.interleave = argument;
        else if (word == "graphicfirst" || word == "maskfirst")
            layout.graphicFirst = word == "graphicfirst";
        else if (word == "invertmask" || word == "normalmask")
            layout.invertMask = word == "invertmask";
        else
            ADD_FAILURE() << "the table holds an unknown option: " << option;
    }
    return layout;
}

// The sets of options each sprite is converted under: every option alone,
// the combinations that act on each other, options set back to their
// defaults, and every option at once.
std::vector<std::vector<std::string>> OptionSets()
{
    std::vector<std::vector<std::string>> sets = {
        {},
        {"shifts 1", "rows", "upright", "straight", "interleave bytes", "maskfirst", "normalmask"},
        {"columns", "zigzag", "rows", "shifts 4", "shifts 1"},
        {"columns"},
        {"upsidedown"},
        {"zigzag"},
        {"zigzag", "upsidedown"},
        {"zigzag", "upsidedown", "columns"},
        {"upsidedown", "columns"},
        {"zigzag", "columns"},
        {"interleave lines", "columns"},
        {"interleave lines", "columns", "zigzag", "upsidedown", "shifts 2", "graphicfirst"},
        {"invertmask", "interleave planes", "zigzag", "columns", "shifts 4"},
        {"invertmask", "graphicfirst", "interleave planes", "zigzag", "upsidedown", "columns",
         "shifts 8"},
    };
    for (const char *shifts : {"shifts 2", "shifts 4", "shifts 8"}) {
        sets.push_back({shifts});
        sets.push_back({shifts, "columns"});
        sets.push_back({"interleave planes", shifts});
    }
    for (const char *interleave : {"interleave bytes", "interleave lines", "interleave planes"})
        for (const char *first : {"maskfirst", "graphicfirst"})
            for (const char *mask : {"normalmask", "invertmask"})
                sets.push_back({mask, first, interleave});
    return sets;
}

// The words of the layout line, in the order of the options' table; the
// mask options only for masked sprites. Empty when nothing shapes the block
// (and it is no sheet).
std::string LayoutLine(const Layout &layout, Kind kind, bool sheet, int frameWidth,
                       int frameHeight)
{
    std::vector<std::string> words;
    if (sheet)
        words.push_back("frames " + std::to_string(frameWidth) + " " +
                        std::to_string(frameHeight));
    if (layout.shifts != 1)
        words.push_back("shifts " + std::to_string(layout.shifts));
    if (layout.columns)
        words.push_back("columns");
    if (layout.upsideDown)
        words.push_back("upsidedown");
    if (layout.zigzag)
        words.push_back("zigzag");
    if (kind == Kind::Masked) {
        if (layout.interleave != "bytes")
            words.push_back("interleave " + layout.interleave);
        if (layout.graphicFirst)
            words.push_back("graphicfirst");
        if (layout.invertMask)
            words.push_back("invertmask");
    }
    std::string line;
    for (const std::string &word : words)
        line += (line.empty() ? "" : ", ") + word;
    return line;
}

Grid PixelsOf(const Rows &rows)
{
    Grid grid;
    for (const auto &row : rows) {
        grid.emplace_back();
        for (uint8_t index : row)
            grid.back().push_back(kPalette[index].pixel);
    }
    return grid;
}

// The frames of a sheet, left to right, then top to bottom.
std::vector<Grid> Frames(const Grid &sheet, size_t width, size_t height)
{
    std::vector<Grid> frames;
    for (size_t top = 0; top < sheet.size(); top += height)
        for (size_t left = 0; left < sheet[0].size(); left += width) {
            Grid frame;
            for (size_t y = top; y < top + height; ++y)
                frame.emplace_back(sheet[y].begin() + static_cast<long>(left),
                                   sheet[y].begin() + static_cast<long>(left + width));
            frames.push_back(frame);
        }
    return frames;
}

// Copy `copy` of a frame: with more than one shift a group wider, the frame
// at x = copy * 8 / shifts and `around` everywhere else.
Grid Copy(const Grid &frame, int copy, int shifts, Pixel around)
{
    if (shifts == 1)
        return frame;
    const size_t x = static_cast<size_t>(copy * 8 / shifts);
    Grid grid(frame.size(), std::vector<Pixel>(frame[0].size() + 8, around));
    for (size_t y = 0; y < frame.size(); ++y)
        std::copy(frame[y].begin(), frame[y].end(), grid[y].begin() + static_cast<long>(x));
    return grid;
}

// A group of 8 pixels in a copy: its column of groups and its row.
struct Group {
    size_t column, row;
};

// The copy's lines in the order they are written, each its groups in order.
std::vector<std::vector<Group>> Lines(size_t columns, size_t rows, const Layout &layout)
{
    const auto row = [&](size_t i) { return layout.upsideDown ? rows - 1 - i : i; };
    std::vector<std::vector<Group>> lines;
    if (layout.columns) {
        for (size_t column = 0; column < columns; ++column) {
            lines.emplace_back();
            for (size_t i = 0; i < rows; ++i)
                lines.back().push_back({column, row(i)});
        }
    } else {
        for (size_t i = 0; i < rows; ++i) {
            lines.emplace_back();
            for (size_t column = 0; column < columns; ++column)
                lines.back().push_back({column, row(i)});
        }
    }
    if (layout.zigzag)
        for (size_t i = 1; i < lines.size(); i += 2)
            std::reverse(lines[i].begin(), lines[i].end());
    return lines;
}

// The bits of a group's pixels that are `which`, the leftmost bit 7.
uint8_t GroupBits(const Grid &copy, Group group, Pixel which)
{
    uint8_t bits = 0;
    for (size_t bit = 0; bit < 8; ++bit)
        if (copy[group.row][group.column * 8 + bit] == which)
            bits = static_cast<uint8_t>(bits | 0x80 >> bit);
    return bits;
}

Bytes CopyBytes(const Grid &copy, const Layout &layout, Kind kind)
{
    const auto lines = Lines(copy[0].size() / 8, copy.size(), layout);
    Bytes bytes;
    if (kind != Kind::Masked) {
        for (const auto &line : lines)
            for (Group group : line)
                bytes.push_back(GroupBits(copy, group, Pixel::Ink));
        return bytes;
    }
    const auto mask = [&](Group group) {
        const uint8_t bits = GroupBits(copy, group, Pixel::SeeThrough);
        return layout.invertMask ? static_cast<uint8_t>(~bits) : bits;
    };
    const auto graphic = [&](Group group) { return GroupBits(copy, group, Pixel::Ink); };
    const auto first = [&](Group group) { return layout.graphicFirst ? graphic(group) : mask(group); };
    const auto second = [&](Group group) { return layout.graphicFirst ? mask(group) : graphic(group); };
    const auto put = [&](const std::vector<Group> &groups, auto byte) {
        for (Group group : groups)
            bytes.push_back(byte(group));
    };
    if (layout.interleave == "bytes") {
        for (const auto &line : lines)
            for (Group group : line) {
                bytes.push_back(first(group));
                bytes.push_back(second(group));
            }
    } else if (layout.interleave == "lines") {
        for (const auto &line : lines) {
            put(line, first);
            put(line, second);
        }
    } else {
        for (const auto &line : lines)
            put(line, first);
        for (const auto &line : lines)
            put(line, second);
    }
    return bytes;
}

std::string Hex(const Bytes &bytes)
{
    std::string text;
    char byte[4];
    for (uint8_t value : bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", value);
        text += byte;
    }
    return text;
}

// Pseudo-random pictures (the generator's output is fixed by the language,
// so they are the same on every machine): ink, paper and see-through pixels
// in every group.
Rows Generated(size_t width, size_t height, uint32_t seed)
{
    std::mt19937 random(seed);
    Rows rows(height, std::vector<uint8_t>(width));
    for (auto &row : rows)
        for (auto &index : row)
            index = static_cast<uint8_t>(random() % kEntries);
    return rows;
}

void WritePicture(const fs::path &path, const Rows &rows)
{
    BmpBuilder bmp = ImageFromRows(rows);
    for (uint32_t i = 0; i < kEntries; ++i)
        SetColour(bmp, static_cast<int>(i), kPalette[i].blue, kPalette[i].green,
                  kPalette[i].red);
    WriteFileBytes(path, bmp.Bytes());
}

// A converted picture: a sheet of frames (`frames` set, `layout frames`
// names their size) or a numbered animation's frames (one picture each).
struct Sprite {
    std::string name;        // starts the tags; the file name for sheets
    std::vector<Rows> files; // one picture, or the numbered frames
    int frameWidth = 0;
    int frameHeight = 0;
    bool sheet = false;    // converted under `layout frames`
    bool numbered = false; // the files are NAME001.bmp, NAME002.bmp, ...
};

Sprite Sheet(const std::string &name, size_t width, size_t height, int frameWidth,
             int frameHeight, uint32_t seed)
{
    return {name, {Generated(width, height, seed)}, frameWidth, frameHeight, true};
}

// A picture with no `layout frames`: the whole picture is the one frame.
Sprite Single(const std::string &name, size_t width, size_t height, uint32_t seed)
{
    return {name, {Generated(width, height, seed)}, static_cast<int>(width),
            static_cast<int>(height), false};
}

Sprite Numbered(const std::string &name, size_t width, size_t height, size_t count,
                uint32_t seed)
{
    Sprite sprite{name, {}, static_cast<int>(width), static_cast<int>(height), false, true};
    for (size_t i = 0; i < count; ++i)
        sprite.files.push_back(Generated(width, height, seed + static_cast<uint32_t>(i)));
    return sprite;
}

// The file of a picture, or the numbered frame `number` (from 1).
std::string FileName(const std::string &name, size_t number)
{
    if (number == 0)
        return name + ".bmp";
    const std::string digits = std::to_string(number);
    return name + std::string(3 - std::min<size_t>(3, digits.size()), '0') + digits + ".bmp";
}

// Converts every sprite under every set of options in one run and checks
// each block's bytes and include lines against the reference.
void CheckEveryLayout(Kind kind, const std::vector<Sprite> &sprites)
{
    const char *keyword = kind == Kind::Unmasked ? "unmaskedsprite"
                          : kind == Kind::Masked ? "maskedsprite"
                                                 : "lineanim";
    const fs::path dir = fs::path(testing::TempDir()) / "pixcrunch-layout" / keyword;
    fs::remove_all(dir);
    fs::create_directories(dir);

    struct Block {
        std::string tag;
        std::string options; // for the messages
        size_t at;
        Bytes bytes;
        std::vector<std::string> include;
    };
    std::vector<Block> blocks;
    size_t total = 0;
    std::string script = "headers off\n";
    const auto optionSets = OptionSets();
    for (const Sprite &sprite : sprites) {
        const bool numbered = sprite.numbered;
        for (size_t i = 0; i < sprite.files.size(); ++i)
            WritePicture(dir / FileName(sprite.name, numbered ? i + 1 : 0), sprite.files[i]);
        std::vector<Grid> frames;
        for (const Rows &file : sprite.files) {
            const auto own = Frames(PixelsOf(file), static_cast<size_t>(sprite.frameWidth),
                                    static_cast<size_t>(sprite.frameHeight));
            frames.insert(frames.end(), own.begin(), own.end());
        }
        const std::string file = numbered ? sprite.name : FileName(sprite.name, 0);
        for (size_t set = 0; set < optionSets.size(); ++set) {
            const Layout layout = Apply(optionSets[set]);
            Block block{sprite.name + "_" + std::to_string(set), {}, total, {}, {}};
            script += "layout default\n";
            if (sprite.sheet) {
                script += "layout frames " + std::to_string(sprite.frameWidth) + " " +
                          std::to_string(sprite.frameHeight) + "\n";
                block.options = "frames ";
            }
            for (const std::string &option : optionSets[set]) {
                script += "layout " + option + "\n";
                block.options += option + "; ";
            }
            script += block.tag + " compressnone " + keyword + " \"" + file + "\"\n";

            const Pixel around = kind == Kind::Masked ? Pixel::SeeThrough : Pixel::Paper;
            size_t copySize = 0;
            for (const Grid &frame : frames)
                for (int copy = 0; copy < layout.shifts; ++copy) {
                    const Bytes bytes = CopyBytes(Copy(frame, copy, layout.shifts, around),
                                                  layout, kind);
                    copySize = bytes.size();
                    block.bytes.insert(block.bytes.end(), bytes.begin(), bytes.end());
                }
            total += block.bytes.size();

            const std::string line = LayoutLine(layout, kind, sprite.sheet, sprite.frameWidth,
                                                sprite.frameHeight);
            auto &include = block.include;
            const auto label = [&](const std::string &name, size_t value) {
                include.push_back(block.tag + "_" + name + " equ " + std::to_string(value));
            };
            const size_t width = static_cast<size_t>(sprite.frameWidth);
            const size_t height = static_cast<size_t>(sprite.frameHeight);
            include.push_back(std::string("; Data type: ") +
                              (kind == Kind::Unmasked ? "unmasked sprite"
                               : kind == Kind::Masked ? "masked sprite"
                                                      : "line anim"));
            if (!line.empty())
                include.push_back("; Layout: " + line);
            include.push_back("; Input file: " + file);
            label("address", block.at);
            if (kind == Kind::LineAnim) {
                label("framewidth", width);
                label("framecharwidth", width / 8);
                label("frameheight", height);
                label("frames", frames.size());
            } else {
                label("width", width);
                label("charwidth", width / 8);
                label("height", height);
            }
            label("size", block.bytes.size());
            if (!line.empty()) {
                if (kind != Kind::LineAnim)
                    label("frames", frames.size());
                label("shifts", static_cast<size_t>(layout.shifts));
                label("copy_size", copySize);
                label("frame_size", copySize * static_cast<size_t>(layout.shifts));
            }
            include.push_back("; " + std::to_string(block.bytes.size()) + " bytes written");
            include.push_back("; no compression used");
            blocks.push_back(block);
        }
    }
    std::ofstream(dir / "script.txt") << script;

    const testrun::ProgramRun run =
        testrun::RunProgram(PIXCRUNCH_PROGRAM, {"script.txt", "out.bin", "out.inc"}, dir, true);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::string &binary = run.files.at("out.bin");
    const Bytes out(binary.begin(), binary.end());

    // The include file's blocks: from each data-type line to the blank line.
    std::vector<std::vector<std::string>> includes;
    std::istringstream lines(run.files.at("out.inc"));
    bool inBlock = false;
    for (std::string text; std::getline(lines, text);) {
        if (text.rfind("; Data type: ", 0) == 0) {
            includes.emplace_back();
            inBlock = true;
        }
        if (text.empty())
            inBlock = false;
        if (inBlock)
            includes.back().push_back(text);
    }

    ASSERT_EQ(includes.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks[i];
        SCOPED_TRACE(block.tag + " (" + block.options + ")");
        const Bytes got(out.begin() + static_cast<long>(std::min(block.at, out.size())),
                        out.begin() + static_cast<long>(
                                          std::min(block.at + block.bytes.size(), out.size())));
        EXPECT_EQ(Hex(got), Hex(block.bytes));
        EXPECT_EQ(includes[i], block.include);
    }
    // The blocks follow each other from the file's start: with each one
    // checked, the whole file is when it ends where the last one does.
    EXPECT_EQ(out.size(), total);
}

TEST(LayoutReference, MaskedSprites)
{
    CheckEveryLayout(Kind::Masked, {
                                       Single("blob", 16, 5, 1),
                                       Single("narrow", 8, 4, 2),
                                       Sheet("strip", 32, 2, 8, 1, 3),
                                       Sheet("sheet", 24, 6, 8, 3, 4),
                                       Sheet("wide", 32, 6, 16, 3, 5),
                                       Sheet("whole", 24, 4, 24, 4, 6),
                                   });
}

TEST(LayoutReference, UnmaskedSprites)
{
    CheckEveryLayout(Kind::Unmasked, {
                                         Single("blob", 16, 5, 11),
                                         Single("narrow", 8, 4, 12),
                                         Sheet("strip", 32, 2, 8, 1, 13),
                                         Sheet("sheet", 24, 6, 8, 3, 14),
                                         Sheet("whole", 24, 4, 24, 4, 16),
                                     });
}

TEST(LayoutReference, LineAnimations)
{
    CheckEveryLayout(Kind::LineAnim, {
                                         Numbered("run", 16, 3, 3, 21),
                                         Numbered("hop", 8, 1, 2, 24),
                                         Sheet("strip", 32, 2, 8, 1, 26),
                                         Sheet("sheet", 24, 6, 8, 3, 27),
                                     });
}

} // namespace
