// A small text format for test pictures, turned into 8-bit BMP files, so that
// a test's images are as readable as its script and its expected bytes.
//
// One command a line; "#" starts a comment to the line's end:
//   size W H               the picture's width and height (required, first)
//   palette spectrum       entries 0-15: the Spectrum's colours, 8-15 bright
//                          (normal colours at 205, bright at 255)
//   palette grey           entry i is the grey of level i, for every i
//   colour I B G R         palette entry I is blue B, green G, red R
//   key C I                in art, the character C stands for index I
//                          (0-9 and a-f stand for 0-15 unless re-keyed)
//   fill I                 every pixel gets index I
//   rect X Y W H I         the rectangle at X,Y of W by H pixels gets index I
//   indices X Y I I ...    indices placed left to right from pixel X,Y
//   art X Y                the lines that follow, up to a line "end", are
//                          rows of characters, one a pixel, placed from X,Y
// Pixels start at index 0 and the palette all black. Every index, colour and
// coordinate is decimal; anything outside the picture is an error.
#pragma once

#include "bmp_builder.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testbmp {

// Parses a picture description into a well-formed BMP file. On a fault in
// the text, sets error (with the line number) and returns false.
inline bool ParsePicture(const std::string &text, BmpBuilder &bmp, std::string &error)
{
    std::map<char, int> keys;
    for (int i = 0; i < 16; ++i)
        keys["0123456789abcdef"[i]] = i;

    int width = -1, height = -1;
    std::vector<std::vector<uint8_t>> rows;
    BmpBuilder palette;
    bool inArt = false;
    int artX = 0, artY = 0;

    auto put = [&](int x, int y, int index) {
        if (x < 0 || y < 0 || x >= width || y >= height || index < 0 || index > 255)
            return false;
        rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<uint8_t>(index);
        return true;
    };

    std::istringstream lines(text);
    std::string line;
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        auto fail = [&](const std::string &what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        if (inArt) {
            if (line == "end") {
                inArt = false;
                continue;
            }
            for (size_t i = 0; i < line.size(); ++i) {
                const auto key = keys.find(line[i]);
                if (key == keys.end())
                    return fail(std::string("no key for '") + line[i] + "'");
                if (!put(artX + static_cast<int>(i), artY, key->second))
                    return fail("art outside the picture");
            }
            ++artY;
            continue;
        }
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string command;
        if (!(words >> command))
            continue;
        if (command != "size" && width < 0)
            return fail("'size' must come first");
        std::vector<int> n;
        if (command == "key") {
            char c = 0;
            int index = 0;
            if (!(words >> c >> index))
                return fail("key C I");
            keys[c] = index;
            continue;
        }
        if (command == "palette") {
            std::string which;
            words >> which;
            if (which == "grey") {
                for (int i = 0; i < 256; ++i)
                    SetColour(palette, i, static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                              static_cast<uint8_t>(i));
            } else if (which == "spectrum") {
                for (int i = 0; i < 16; ++i) {
                    const uint8_t level = i < 8 ? 205 : 255;
                    SetColour(palette, i, (i & 1) ? level : 0, (i & 4) ? level : 0,
                              (i & 2) ? level : 0);
                }
            } else {
                return fail("palette spectrum or palette grey");
            }
            continue;
        }
        for (int value; words >> value;)
            n.push_back(value);
        if (!words.eof())
            return fail("numbers expected");
        if (command == "size" && n.size() == 2 && n[0] >= 0 && n[1] >= 0) {
            width = n[0];
            height = n[1];
            rows.assign(static_cast<size_t>(height),
                        std::vector<uint8_t>(static_cast<size_t>(width), 0));
        } else if (command == "colour" && n.size() == 4) {
            for (int v : n)
                if (v < 0 || v > 255)
                    return fail("colour values run from 0 to 255");
            SetColour(palette, n[0], static_cast<uint8_t>(n[1]), static_cast<uint8_t>(n[2]),
                      static_cast<uint8_t>(n[3]));
        } else if (command == "fill" && n.size() == 1) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (!put(x, y, n[0]))
                        return fail("bad index");
        } else if (command == "rect" && n.size() == 5) {
            for (int y = n[1]; y < n[1] + n[3]; ++y)
                for (int x = n[0]; x < n[0] + n[2]; ++x)
                    if (!put(x, y, n[4]))
                        return fail("rect outside the picture");
        } else if (command == "indices" && n.size() >= 3) {
            for (size_t i = 2; i < n.size(); ++i)
                if (!put(n[0] + static_cast<int>(i) - 2, n[1], n[i]))
                    return fail("indices outside the picture");
        } else if (command == "art" && n.size() == 2) {
            inArt = true;
            artX = n[0];
            artY = n[1];
        } else {
            return fail("unknown or malformed command '" + command + "'");
        }
    }
    if (width < 0) {
        error = "no 'size' line";
        return false;
    }
    if (inArt) {
        error = "'art' without 'end'";
        return false;
    }
    bmp = ImageFromRows(rows);
    bmp.width = width; // ImageFromRows cannot tell the width of a picture without rows
    bmp.palette = palette.palette;
    return true;
}

} // namespace testbmp
