// index.html: every block with its picture and its facts, in the order of
// the binary file. Plain HTML and CSS, nothing fetched from elsewhere.
#include "pixview/view.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace pixview {

namespace {

// Makes text fit for both element content and quoted attribute values, which is why both kinds of
// quote are replaced. Only the input is scanned, so the ampersand of a replacement is not escaped
// again. The bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string Escape(const std::string &text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// A number of bytes, or an address, in decimal and in hex as Z80 assemblers
// write it.
std::string DecimalAndHex(long long value)
{
    char hex[32];
    // The sign is written apart, as the hex conversion would show a negative number in two's
    // complement. Short numbers are padded to four digits: 32768 gives "32768 (8000h)" and -1
    // gives "-1 (-0001h)".
    std::snprintf(hex, sizeof hex, "%s%04llXh", value < 0 ? "-" : "", value < 0 ? -value : value);
    return std::to_string(value) + " (" + hex + ")";
}

// The page also lists blocks that failed, whose labels may be missing, so a label that is not
// found becomes "?" rather than an error.
std::string Field(const BlockInfo &block, const char *name)
{
    long long value = 0;
    return FindField(block, name, &value) ? std::to_string(value) : "?";
}

// `text` with each "{label}" replaced by the block's value of the label.
std::string WithLabels(const BlockInfo &block, const char *text)
{
    std::string filled;
    for (const char *at = text; *at;) {
        // An opening brace with no closing one after it is copied like any other character.
        const char *close = *at == '{' ? std::strchr(at, '}') : nullptr;
        if (!close) {
            filled += *at++;
            continue;
        }
        // The text between the braces is the label's name without the block's tag. With frames at
        // 4, "{frames}" becomes "4". The value goes straight to the result and is not searched for
        // braces.
        filled += Field(block, std::string(at + 1, close).c_str());
        at = close + 1;
    }
    return filled;
}

// What the block's size lines say, in words: its data type's shape.
std::string Shape(const BlockInfo &block)
{
    // A block of unknown data type gives empty text, and IndexPage then leaves out its size row.
    // The result goes into the page unescaped, so a shape's text is treated as HTML.
    return block.dataType ? WithLabels(block, block.dataType->shape) : "";
}

// A laid-out block's layout: its layout line's words, then its frames and
// their copies.
std::string LayoutText(const BlockInfo &block)
{
    // Only the layout line's words are escaped. The second part is already HTML, with entities of
    // its own that escaping would turn into visible text.
    return Escape(block.layoutWords) +
           WithLabels(
               block,
               "; frames &times; shifts: {frames} &times; {shifts}, {copy_size} bytes a copy");
}

// The class names here must match those IndexPage writes. The full-width heading takes a row of
// its own, so picture and table sit side by side under it and wrap when the window is narrow. A
// picture too wide for the page scrolls inside its own box, and stays sharp-edged if the browser
// scales it.
const char kStyle[] =
    R"(body { font-family: sans-serif; margin: 1.5em; color: #202020; background: #f4f4f4; }
h1 { font-size: 1.4em; margin-bottom: 0.2em; }
table { border-collapse: collapse; }
th, td { text-align: left; padding: 0.15em 0.8em 0.15em 0; vertical-align: top; }
th { font-weight: normal; color: #606060; }
.summary { margin: 0.8em 0 1.5em; }
.block { display: flex; flex-wrap: wrap; align-items: flex-start; gap: 0.6em 2em;
  background: #ffffff; border: 1px solid #d0d0d0; padding: 0.8em 1em; margin: 0 0 1em; }
.block h2 { flex-basis: 100%; font-size: 1.1em; margin: 0; font-family: monospace; }
.picture { overflow-x: auto; max-width: 100%; }
.block p { margin: 0; }
.picture img { display: block; image-rendering: pixelated; border: 1px solid #808080;
  background: repeating-conic-gradient(#9c9c9c 0% 25%, #c4c4c4 0% 50%) 0 0 / 24px 24px; }
.note { color: #606060; font-style: italic; }
.error { color: #b00000; font-weight: bold; }
)";

} // namespace

// Builds the whole page in memory and returns it; writing it to disk is left to the caller. Blocks
// appear in the order of the vector, with no sorting here.
std::string IndexPage(const Summary &summary, const std::vector<BlockView> &blocks)
{
    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<title>" << Escape(summary.binName) << " - pixview</title>\n<style>\n"
         << kStyle << "</style>\n</head>\n<body>\n";
    page << "<h1>" << Escape(summary.binName) << "</h1>\n";
    page << "<p>" << blocks.size() << " blocks, as " << Escape(summary.incName)
         << " describes them, drawn at " << summary.zoom
         << " screen pixels to a Spectrum pixel.</p>\n";
    page << "<table class=\"summary\">\n";
    page << "<tr><th>File size</th><td>" << summary.binSize << " bytes</td></tr>\n";
    page << "<tr><th>Bytes used</th><td>" << summary.payloadBytes << " bytes of data";
    if (summary.headerBytes)
        page << " and " << summary.headerBytes << " bytes of block headers";
    page << "</td></tr>\n";
    if (summary.hasLimit) {
        page << "<tr><th>Byte limit</th><td>" << summary.limit << " bytes</td></tr>\n";
        // Only the data bytes are taken off the limit, not the headers: a limit of 1000 with 900
        // bytes of data and 20 of headers shows 100 free.
        page << "<tr><th>Bytes free</th><td>" << summary.limit - summary.payloadBytes
             << " bytes</td></tr>\n";
    }
    page << "</table>\n";

    for (const BlockView &view : blocks) {
        // Each view must point to a block that outlives this call, as the pointer is followed
        // without a test.
        const BlockInfo &block = *view.info;
        page << "<section class=\"block\">\n<h2>" << Escape(block.tag.empty() ? "?" : block.tag)
             << "</h2>\n";
        // A picture comes first: when there is one, `problem` is not shown. Without one, `failed`
        // tells an error from a plain note on why there is nothing to see.
        if (!view.pictureFile.empty())
            page << "<div class=\"picture\"><img src=\"" << view.pictureFile << "\" width=\""
                 << view.pictureWidth << "\" height=\"" << view.pictureHeight << "\" alt=\""
                 << Escape(block.tag) << ", " << DataTypeKeyword(block) << "\"></div>\n";
        else if (!view.failed)
            page << "<p class=\"note\">" << Escape(view.problem) << "</p>\n";
        else
            page << "<p class=\"error\">Not drawn: " << Escape(view.problem) << "</p>\n";
        page << "<table>\n";
        page << "<tr><th>Data type</th><td>" << DataTypeKeyword(block) << "</td></tr>\n";
        if (!block.inputFile.empty())
            page << "<tr><th>Input file</th><td>" << Escape(block.inputFile) << "</td></tr>\n";
        page << "<tr><th>Address</th><td>" << DecimalAndHex(block.address) << "</td></tr>\n";
        const std::string shape = Shape(block);
        if (!shape.empty())
            page << "<tr><th>Size</th><td>" << shape << "</td></tr>\n";
        if (block.hasLayout)
            page << "<tr><th>Layout</th><td>" << LayoutText(block) << "</td></tr>\n";
        // A negative size means not known and drops the row, while 0 is a real size and is shown.
        // The stored size below follows the same rule.
        if (view.dataSize >= 0)
            page << "<tr><th>Data</th><td>" << view.dataSize << " bytes</td></tr>\n";
        page << "<tr><th>Compression</th><td>" << CompressionName(block.compression)
             << (block.chosenByBest ? " (the smallest, chosen by compressbest)" : "")
             << "</td></tr>\n";
        if (block.written >= 0)
            page << "<tr><th>Stored</th><td>" << block.written << " bytes</td></tr>\n";
        // The type and length come from the block itself, but the identifier is looked up among
        // its labels, so it can show as "?".
        if (block.hasHeader)
            page << "<tr><th>Header</th><td>type " << block.headerType << ", " << block.headerLength
                 << " bytes; identifier " << Field(block, "id") << "</td></tr>\n";
        else
            page << "<tr><th>Header</th><td>none</td></tr>\n";
        // Byte 0 is a valid place, that of data at the very start of the file, so only a negative
        // offset leaves the row out.
        if (view.payloadOffset >= 0)
            page << "<tr><th>In the file</th><td>from byte " << view.payloadOffset
                 << "</td></tr>\n";
        page << "</table>\n</section>\n";
    }
    page << "</body>\n</html>\n";
    return page.str();
}

} // namespace pixview
