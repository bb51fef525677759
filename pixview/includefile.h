// Reading the include file that pixcrunch writes beside its binary file: the
// base address, and for every block its data type, its equ fields, the
// writer's notes and its header line, in the order of the binary file.
#pragma once

#include "common/spritelayout.h"
#include "process/datatype.h"

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace pixview {

// The name of a block header's compression type, or "unknown".
const char *CompressionName(int type);

struct BlockInfo {
    int line = 0;             // the include line of the data-type line
    std::string dataTypeLine; // the words after "; Data type: "
    const DataTypeInfo *dataType = nullptr; // null when the line names none
    // "; Layout: WORDS", right after the data-type line of a sprite or a line
    // animation laid out other than by default: the words, their line, and
    // the layout they stand for (read once the block's type is known).
    bool hasLayout = false;
    std::string layoutWords;
    int layoutLine = 0;
    spritelayout::Layout layout;
    std::string inputFile; // the words after "; Input file: "
    std::string tag;       // empty until the address line is read
    long long address = 0;
    // Every "TAG_NAME equ VALUE" line but the address line, by NAME.
    std::map<std::string, long long> fields;
    long long written = -1;    // "; N bytes written": the payload's length
    int compression = -1;      // the header type of the writer's note
    bool chosenByBest = false; // "; best compression: ..." (compressbest)
    bool hasHeader = false;    // "; Header: T,L"
    int headerType = 0;
    long long headerLength = 0;
    // A base address set since the block before: the block after the org
    // line lies at that address.
    bool orgBefore = false;
    long long org = 0;
    // The first thing wrong with the block's lines, or empty.
    std::string problem;
    int problemLine = 0;
};

struct IncludeInfo {
    std::vector<BlockInfo> blocks;
    bool hasTotal = false;
    long long total = 0;
    bool hasLimit = false;
    long long limit = 0;
    // A base address set after the last block (nothing lies there).
    bool trailingOrg = false;
};

// The value of the block's line "TAG_NAME equ VALUE": false when it has none.
inline bool FindField(const BlockInfo &block, const char *name, long long *value)
{
    const auto found = block.fields.find(name);
    if (found == block.fields.end())
        return false;
    *value = found->second;
    return true;
}

// The script keyword of a block's data type, or "unknown".
inline const char *DataTypeKeyword(const BlockInfo &block)
{
    return block.dataType ? block.dataType->keyword : "unknown";
}

// Reads an include file. False, with `error` set to one line, when the text
// is not an include file that pixcrunch wrote; problems of single blocks are
// left in their BlockInfo so that the other blocks can still be drawn.
bool ReadIncludeFile(std::istream &in, IncludeInfo *info, std::string *error);

} // namespace pixview
