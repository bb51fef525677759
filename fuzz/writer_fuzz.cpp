// Every writer of the compression table on any block of bytes: each must
// take the bytes up to a block's capacity, refuse exactly the blocks its
// compression cannot stand for with its one line, and otherwise write a
// payload that its row's decoder turns back into exactly the bytes it was
// given, as long as it says. A ZX0 stream must also be no longer than the
// block as one literal run, and its in-place margin must be the one the
// decoder measures.
#include "fuzz_support.h"

#include "common/file.h"
#include "writer/compression.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadBack(FILE *file)
{
    std::fflush(file);
    std::rewind(file);
    Bytes bytes;
    unsigned char piece[4096];
    size_t count;
    while ((count = std::fread(piece, 1, sizeof piece, file)) > 0)
        bytes.insert(bytes.end(), piece, piece + count);
    return bytes;
}

// The value of the "<tag>_delta equ N" line of an include file's text, or -1.
int DeltaNote(const Bytes &include)
{
    const std::string text(include.begin(), include.end());
    const std::string key = "fuzz_delta equ ";
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

// The line a writer must refuse a block of `size` bytes with, or empty: a
// word stream cannot hold half a word, and a ZX0 stream stands for at least
// one byte.
std::string ExpectedRefusal(Compression type, size_t size)
{
    if (type == Compression::Word && size % 2 != 0)
        return "Word compression needs an even number of bytes, block has " + std::to_string(size) +
               "\n";
    if (type == Compression::Zx0 && size == 0)
        return "ZX0 compression needs at least one byte, block is empty\n";
    return "";
}

// Checks one compression's writer on the input.
void CheckCompression(const CompressionInfo &compression, const uint8_t *data, size_t size)
{
    std::unique_ptr<cBinWriter> writer = compression.create();
    writer->Init();
    const bool allTaken = writer->WriteBytes(data, static_cast<int>(size));
    const size_t kept = size < cBinWriter::kCapacity ? size : cBinWriter::kCapacity;
    FUZZ_CHECK(allTaken == (size <= kept) && writer->RefusedBytes() == !allTaken,
               "%zu bytes offered, all taken: %d", size, allTaken);
    FUZZ_CHECK(writer->GetSize() == static_cast<int>(kept), "holds %d of %zu bytes",
               writer->GetSize(), size);
    FUZZ_CHECK(writer->GetCompressionType() == static_cast<int>(compression.type),
               "%s writer gives block type %d", compression.name, writer->GetCompressionType());

    fuzz::CaptureStdout();
    const bool prepared = writer->Prepare();
    const std::string console = fuzz::CapturedStdout();
    const std::string refusal = ExpectedRefusal(compression.type, kept);
    if (!refusal.empty()) {
        FUZZ_CHECK(!prepared && console == refusal,
                   "%s writer prepared a block of %zu bytes, or refused it with:\n%s",
                   compression.name, kept, console.c_str());
        return;
    }
    FUZZ_CHECK(prepared && console.empty(), "%s Prepare failed with:\n%s", compression.name,
               console.c_str());

    FilePtr binary(std::tmpfile());
    FilePtr include(std::tmpfile());
    FUZZ_CHECK(binary && include, "no temporary files");
    FUZZ_CHECK(writer->Write("fuzz", binary.get(), include.get()), "Write failed");
    const Bytes payload = ReadBack(binary.get());
    FUZZ_CHECK(writer->GetOutputSize() == static_cast<int>(payload.size()),
               "says %d bytes, wrote %zu", writer->GetOutputSize(), payload.size());
    Bytes decoded;
    int delta = -1;
    FUZZ_CHECK(compression.decode(payload, &decoded, kept, &delta),
               "a malformed %s payload of %zu bytes", compression.name, payload.size());
    FUZZ_CHECK(decoded == Bytes(data, data + kept), "%zu bytes decode to %zu other bytes", kept,
               decoded.size());
    // Only a ZX0 stream has an in-place margin, noted as the decoder measures it.
    const bool zx0 = compression.type == Compression::Zx0;
    const int noted = DeltaNote(ReadBack(include.get()));
    FUZZ_CHECK(noted == (zx0 ? delta : -1), "%s: delta noted %d, measured %d", compression.name,
               noted, delta);
    if (zx0)
        FUZZ_CHECK(payload.size() <= fuzz::LongestZx0Stream(kept), "%zu bytes for a block of %zu",
                   payload.size(), kept);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const CompressionInfo &compression : Compressions())
        CheckCompression(compression, data, size);
    return 0;
}
