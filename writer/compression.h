// Every compression a block can have, described once: the type byte of its
// block header, its script keyword, its name in the notes, the start of the
// include-file note that says it was used, the writer that makes it and the
// decoder that undoes it.
#pragma once

#include "writer/binwriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The compressions by the type byte of the block header.
enum class Compression { None = 0, Byte = 1, Word = 2, Zx0 = 3 };

struct CompressionInfo {
    Compression type;
    const char *keyword;  // the script's keyword, in lower case
    const char *name;     // as the notes name it
    const char *usedNote; // how the writer's note that it was used starts (for
                          // no compression, the whole line)
    std::unique_ptr<cBinWriter> (*create)();
    // Decodes a payload into `data`; false for a malformed one or one of
    // more than `limit` bytes. `delta` receives the in-place margin the
    // stream needs (0 where the compression has none).
    bool (*decode)(const std::vector<uint8_t> &stream, std::vector<uint8_t> *data, size_t limit,
                   int *delta);
};

// Every compression in the order of their types: a row's index is its type.
const std::vector<CompressionInfo> &Compressions();
const CompressionInfo &CompressionOf(Compression type);
// The row of a block header's type byte; nullptr for a number that is no type.
const CompressionInfo *CompressionOfType(int headerType);

// A compression keyword of the script and the writer it names.
struct CompressionKeyword {
    const char *keyword; // in lower case
    std::unique_ptr<cBinWriter> (*create)();
};

// Every compression keyword: one for each compression, in type order, then
// compressbest, the writer that keeps the smallest of them.
const std::vector<CompressionKeyword> &CompressionKeywords();

// How the note that names the compression compressbest kept starts; the name
// and "(type T)" follow.
extern const char kBestNote[];
