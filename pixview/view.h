// pixview's run: find every block of a binary file from its include file,
// unpack it, draw it into a PNG file and describe them all in index.html.
#pragma once

#include "pixview/includefile.h"

#include <ostream>
#include <string>
#include <vector>

namespace pixview {

// What became of one block, for the page.
struct BlockView {
    const BlockInfo *info = nullptr;
    long long headerOffset = -1;  // where its header lies in the binary file
    long long payloadOffset = -1; // where its payload lies, -1 when not found
    long long dataSize = -1;      // its size unpacked, -1 when unknown
    std::string pictureFile;      // the PNG file's name in the folder, or empty
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::string problem; // why it is not drawn, or empty
    bool failed = false; // the problem is an error (not a raw block)
};

// The whole binary file, for the page's summary.
struct Summary {
    std::string binName;
    std::string incName;
    long long binSize = 0;
    long long payloadBytes = 0;
    long long headerBytes = 0;
    bool hasLimit = false;
    long long limit = 0;
    int zoom = 0;
};

// Why a block of a type that is listed, not drawn, has no picture.
extern const char kListedNote[];

// Reads `binName` and `incName`, writes one PNG file per drawable block and
// index.html into `outDir` (made when missing), and prints a line per file
// written to `out` and one line per error to `err`. Returns 0, or -1 when
// anything could not be read, unpacked or drawn.
int View(const std::string &binName, const std::string &incName, const std::string &outDir,
         int zoom, std::ostream &out, std::ostream &err);

// The text of index.html.
std::string IndexPage(const Summary &summary, const std::vector<BlockView> &blocks);

} // namespace pixview
