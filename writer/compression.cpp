/*
 * One constant table ties each block type to its keyword, notes, writer factory and decoder. A
 * row's position is its type number, so both type lookups index the rows directly. The keyword
 * list is built from the same rows plus the best-of-all entry, which has no type of its own.
 */
#include "writer/compression.h"

#include "common/table.h"
#include "unpack/block_decoders.h"
#include "writer/bestwriter.h"
#include "writer/compressedwriter.h"


namespace {

template <typename Writer> std::unique_ptr<cBinWriter> Create()
{
    return std::make_unique<Writer>();
}

// Each row's keyword is its first string.
// clang-format off
constexpr CompressionInfo kRows[] = {
    {Compression::None, "compressnone", "none", "; no compression used",
     Create<cBinWriter>, unpack::Stored},
    {Compression::Byte, "compressbyte", "byte", "; byte compression used saving ",
     Create<cBinWriter_CompressedByte>, unpack::ByteRuns},
    {Compression::Word, "compressword", "word", "; word compression used saving ",
     Create<cBinWriter_CompressedWord>, unpack::WordRuns},
    {Compression::Zx0, "compresszx0", "zx0", "; zx0 compression used saving ",
     Create<cBinWriter_CompressedZx0>, unpack::Zx0},
};
// Kept out of kRows because its writer's Prepare creates a writer for every row and would then
// create itself without end.
constexpr CompressionKeyword kBest = {"compressbest", Create<cBinWriter_Best>};
// clang-format on

static_assert(table::InTypeOrder(kRows), "a row's index must be its type");

} // namespace

const char kBestNote[] = "; best compression: ";

const std::vector<CompressionInfo> &Compressions()
{
    return table::AsVector(kRows);
}

const CompressionInfo &CompressionOf(Compression type)
{
    return Compressions()[static_cast<size_t>(type)];
}

const CompressionInfo *CompressionOfType(int headerType)
{
    // With four rows, both -1 and 4 give null, and 3 gives the last row.
    if (headerType < 0 || static_cast<size_t>(headerType) >= Compressions().size())
        return nullptr;
    return &Compressions()[static_cast<size_t>(headerType)];
}

const std::vector<CompressionKeyword> &CompressionKeywords()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<CompressionKeyword> keywords = [] {
        std::vector<CompressionKeyword> all;
        for (const CompressionInfo &row : kRows)
            all.push_back({row.keyword, row.create});
        all.push_back(kBest);
        return all;
    }();
    return keywords;
}
