/*
 * Turns the options of a sprite layout into the order of a copy's bytes. An option reaches a
 * Layout through Apply, whether it comes from a script statement or from a line of text that Parse
 * splits up; Describe goes the other way and writes the text. CopyOrder then reads the finished
 * Layout and lists one Place for each stored byte. Nothing is kept between calls: the caller owns
 * the Layout, and the word tables are constant.
 */
#include "common/spritelayout.h"

#include <algorithm>
#include <cstddef>
#include <sstream>

namespace spritelayout {

namespace {

// The option words, in the order the statement's options are listed and the
// layout line gives them; `default` sets them all back.
const char *const kOptionWords[] = {
    "frames",     "shifts",    "columns",      "rows",      "upsidedown",
    "upright",    "zigzag",    "straight",     "interleave", "graphicfirst",
    "maskfirst",  "invertmask", "normalmask",
};

// Must stand in the order of the Interleave enumerators: Apply casts a word's index to the enum
// and Describe indexes with the enum.
const char *const kInterleaveWords[] = {"bytes", "lines", "planes"};

// A whole decimal number from 0 to kLongestFrameSide; -1 for anything else.
int SmallNumber(const std::string &text)
{
    // At most six digits keeps the value within 999999, so the sum below cannot overflow an int;
    // leading zeros count towards the six.
    if (text.empty() || text.size() > 6)
        return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= kLongestFrameSide ? value : -1;
}

bool Fail(std::string *error, const char *line)
{
    *error = line;
    return false;
}

} // namespace

bool IsStatementWord(const std::string &word)
{
    return word == "default" ||
           std::find(std::begin(kOptionWords), std::end(kOptionWords), word) != std::end(kOptionWords);
}

// An unknown word gets a count of 0, so Parse can ask before it has checked the word.
Arguments ArgumentsOf(const std::string &word)
{
    if (word == "frames")
        return {2, true};
    if (word == "shifts")
        return {1, true};
    return {word == "interleave" ? 1 : 0, false};
}

bool Apply(Layout &layout, const std::string &word, const std::vector<std::string> &arguments,
           std::string *error)
{
    // A missing argument reads as empty text, which SmallNumber and the interleave search both
    // refuse, so the option's own message covers it.
    const auto argument = [&arguments](size_t i) {
        return i < arguments.size() ? arguments[i] : std::string();
    };
    if (word == "default") {
        layout = Layout{};
    } else if (word == "frames") {
        const int width = SmallNumber(argument(0)), height = SmallNumber(argument(1));
        if (width < 0 || height < 0)
            return Fail(error, "Layout frames expects a width and a height in pixels");
        // Zero needs its own test because 0 % 8 is 0, and a stored width of 0 would mean no
        // frames. 24 passes as three groups; 20 is refused.
        if (width == 0 || width % 8 != 0)
            return Fail(error, "Layout frames width must be a multiple of 8");
        if (height == 0)
            return Fail(error, "Layout frames height must be at least 1");
        // Set only after both numbers have passed, so a refused option leaves the layout as it
        // was.
        layout.frameWidth = width;
        layout.frameHeight = height;
    } else if (word == "shifts") {
        const int shifts = SmallNumber(argument(0));
        // These counts divide 8 evenly, which keeps every shift a whole number of pixels.
        if (shifts != 1 && shifts != 2 && shifts != 4 && shifts != 8)
            return Fail(error, "Layout shifts expects 1, 2, 4 or 8");
        layout.shifts = shifts;
    } else if (word == "interleave") {
        const auto *choice =
            std::find(std::begin(kInterleaveWords), std::end(kInterleaveWords), argument(0));
        if (choice == std::end(kInterleaveWords))
            return Fail(error, "Layout interleave expects 'bytes', 'lines' or 'planes'");
        layout.interleave = static_cast<Interleave>(choice - std::begin(kInterleaveWords));
    } else if (word == "columns" || word == "rows") {
        // The two words of a pair share one flag, so the later statement wins.
        layout.columns = word == "columns";
    } else if (word == "upsidedown" || word == "upright") {
        layout.upsideDown = word == "upsidedown";
    } else if (word == "zigzag" || word == "straight") {
        layout.zigzag = word == "zigzag";
    } else if (word == "graphicfirst" || word == "maskfirst") {
        layout.graphicFirst = word == "graphicfirst";
    } else if (word == "invertmask" || word == "normalmask") {
        layout.invertMask = word == "invertmask";
    } else {
        return Fail(error, "Layout expects an option");
    }
    return true;
}

std::string Describe(const Layout &layout, bool masked)
{
    std::vector<std::string> words;
    if (layout.HasFrames())
        words.push_back("frames " + std::to_string(layout.frameWidth) + " " +
                        std::to_string(layout.frameHeight));
    if (layout.shifts != 1)
        words.push_back("shifts " + std::to_string(layout.shifts));
    if (layout.columns)
        words.push_back("columns");
    if (layout.upsideDown)
        words.push_back("upsidedown");
    if (layout.zigzag)
        words.push_back("zigzag");
    // An unmasked sprite has no mask bytes to order or invert, so these options are left out even
    // when they are set.
    if (masked) {
        if (layout.interleave != Interleave::Bytes)
            words.push_back(std::string("interleave ") +
                            kInterleaveWords[static_cast<int>(layout.interleave)]);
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

// The layout starts from the defaults, and on failure it keeps the options applied before the bad
// one.
bool Parse(const std::string &words, Layout *layout, std::string *error)
{
    *layout = Layout{};
    size_t start = 0;
    // The <= gives an empty last option a pass of its own, so text that is empty or ends in ", "
    // is refused.
    while (start <= words.size()) {
        size_t end = words.find(", ", start);
        if (end == std::string::npos)
            end = words.size();
        std::istringstream option(words.substr(start, end - start));
        std::string word, argument, extra;
        option >> word;
        std::vector<std::string> arguments;
        for (int i = 0; i < ArgumentsOf(word).count && option >> argument; ++i)
            arguments.push_back(argument);
        std::string applyError;
        // Describe never writes `default`, so it is refused here. A leftover word fails too, as in
        // "shifts 2 4". Apply runs last, only on a known word with nothing left over.
        if (word == "default" || !IsStatementWord(word) || option >> extra ||
            !Apply(*layout, word, arguments, &applyError)) {
            *error = "its layout line has '" + words.substr(start, end - start) +
                     "', which is no layout option";
            return false;
        }
        // Skips the comma and the blank; after the last option this passes the end of the text and
        // stops the loop.
        start = end + 2;
    }
    return true;
}

int CopyWidth(const Layout &layout, int frameWidth)
{
    // The largest shift is 7 pixels (copy 7 of 8), so one more group holds any of them: 16 pixels
    // become 24.
    return layout.shifts > 1 ? frameWidth + 8 : frameWidth;
}

int ShiftOf(const Layout &layout, int copy)
{
    // With 4 shifts, copies 0 to 3 start at pixels 0, 2, 4 and 6.
    return copy * 8 / layout.shifts;
}

int CopyBytes(int groups, int height, bool masked)
{
    return groups * height * (masked ? 2 : 1);
}

std::vector<Place> CopyOrder(const Layout &layout, int groups, int height, bool masked)
{
    // The lines: rows (top first) or columns (left first), each a list of
    // groups in the order written.
    const int lineCount = layout.columns ? groups : height;
    const int lineLength = layout.columns ? height : groups;
    std::vector<std::vector<Place>> lines(static_cast<size_t>(lineCount));
    for (int line = 0; line < lineCount; ++line) {
        const bool reversed = layout.zigzag && line % 2 == 1;
        for (int step = 0; step < lineLength; ++step) {
            const int along = reversed ? lineLength - 1 - step : step;
            Place place{};
            if (layout.columns) {
                place.group = line;
                place.row = layout.upsideDown ? height - 1 - along : along;
            } else {
                place.group = along;
                place.row = layout.upsideDown ? height - 1 - line : line;
            }
            lines[static_cast<size_t>(line)].push_back(place);
        }
    }

    std::vector<Plane> planes;
    if (!masked)
        planes = {Plane::Graphic};
    else if (layout.graphicFirst)
        planes = {Plane::Graphic, Plane::Mask};
    else
        planes = {Plane::Mask, Plane::Graphic};
    // With a single plane all three cases below give the same order, so the option is ignored.
    const Interleave interleave = masked ? layout.interleave : Interleave::Bytes;

    std::vector<Place> order;
    order.reserve(static_cast<size_t>(CopyBytes(groups, height, masked)));
    auto add = [&order](Place place, Plane plane) {
        place.plane = plane;
        order.push_back(place);
    };
    // The nesting of the loops is the whole difference. For two masked groups in one row, mask
    // first, Bytes gives M0 G0 M1 G1 and Lines gives M0 M1 G0 G1; Planes differs from Lines once
    // there is a second line.
    switch (interleave) {
    case Interleave::Bytes:
        for (const auto &line : lines)
            for (const Place &place : line)
                for (Plane plane : planes)
                    add(place, plane);
        break;
    case Interleave::Lines:
        for (const auto &line : lines)
            for (Plane plane : planes)
                for (const Place &place : line)
                    add(place, plane);
        break;
    case Interleave::Planes:
        for (Plane plane : planes)
            for (const auto &line : lines)
                for (const Place &place : line)
                    add(place, plane);
        break;
    }
    return order;
}

} // namespace spritelayout
