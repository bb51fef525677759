// The compressing writers on any block of bytes: the stream each writes must
// decode back to exactly the bytes it was given, and be as long as it says. A
// ZX0 stream must also be no longer than the block as one literal run, and
// its in-place margin must be the one the tests' decoder measures.
#include "fuzz_support.h"
#include "run_length_decoder.h"
#include "zx0_decoder.h"

#include "common/file.h"
#include "writer/compressedwriter.h"
#include "writer/zx0.h"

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

// The longest stream ZX0 allows a block: one literal run and the end marker.
size_t LongestZx0Stream(size_t size)
{
    const int bits = zx0::LiteralBits(static_cast<int>(size), true) + 1 +
                     zx0::GammaBits(zx0::kEndMarker);
    return static_cast<size_t>(bits + 7) / 8;
}

// The value of the "<tag>_delta equ N" line of an include file's text, or -1.
int DeltaNote(const Bytes &include)
{
    const std::string text(include.begin(), include.end());
    const std::string key = "fuzz_delta equ ";
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

// unitBytes: 1 or 2 for the run-length writers, 0 for ZX0.
void CheckWriter(cBinWriter_Compressed &writer, int unitBytes, const uint8_t *data, size_t size)
{
    const int type = unitBytes == 0 ? 3 : unitBytes;
    writer.Init();
    const bool allTaken = writer.WriteBytes(data, static_cast<int>(size));
    const size_t kept = size < cBinWriter::kCapacity ? size : cBinWriter::kCapacity;
    FUZZ_CHECK(allTaken == (size <= kept) && writer.RefusedBytes() == !allTaken,
               "%zu bytes offered, all taken: %d", size, allTaken);
    FUZZ_CHECK(writer.GetSize() == static_cast<int>(kept), "holds %d of %zu bytes",
               writer.GetSize(), size);
    FUZZ_CHECK(writer.GetCompressionType() == type, "block type %d", writer.GetCompressionType());

    // Word compression cannot encode half a word: it refuses, with its line.
    fuzz::CaptureStdout();
    const bool prepared = writer.Prepare();
    const std::string console = fuzz::CapturedStdout();
    if (unitBytes == 2 && kept % 2 != 0) {
        FUZZ_CHECK(!prepared && console == "Word compression needs an even number of bytes, "
                                           "block has " + std::to_string(kept) + "\n",
                   "an odd block was prepared, or refused with:\n%s", console.c_str());
        return;
    }
    // Nor can ZX0 stand for no bytes.
    if (unitBytes == 0 && kept == 0) {
        FUZZ_CHECK(!prepared &&
                       console == "ZX0 compression needs at least one byte, block is empty\n",
                   "an empty block was prepared, or refused with:\n%s", console.c_str());
        return;
    }
    FUZZ_CHECK(prepared && console.empty(), "Prepare failed with:\n%s", console.c_str());

    FilePtr binary(std::tmpfile());
    FilePtr include(std::tmpfile());
    FUZZ_CHECK(binary && include, "no temporary files");
    FUZZ_CHECK(writer.Write("fuzz", binary.get(), include.get()), "Write failed");
    const Bytes stream = ReadBack(binary.get());
    FUZZ_CHECK(writer.GetOutputSize() == static_cast<int>(stream.size()),
               "says %d bytes, wrote %zu", writer.GetOutputSize(), stream.size());
    Bytes decoded;
    if (unitBytes == 0) {
        int delta = 0;
        FUZZ_CHECK(zx0unpack::DecodeZx0(stream, &decoded, &delta), "a malformed stream of %zu bytes",
                   stream.size());
        FUZZ_CHECK(stream.size() <= LongestZx0Stream(kept), "%zu bytes for a block of %zu",
                   stream.size(), kept);
        const int noted = DeltaNote(ReadBack(include.get()));
        FUZZ_CHECK(noted == delta, "delta noted %d, measured %d", noted, delta);
    } else {
        FUZZ_CHECK(DecodeRunLength(stream, unitBytes, &decoded), "a malformed stream of %zu bytes",
                   stream.size());
    }
    FUZZ_CHECK(decoded == Bytes(data, data + kept), "%zu bytes decode to %zu other bytes", kept,
               decoded.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cBinWriter_CompressedByte byteWriter;
    CheckWriter(byteWriter, 1, data, size);
    cBinWriter_CompressedWord wordWriter;
    CheckWriter(wordWriter, 2, data, size);
    cBinWriter_CompressedZx0 zx0Writer;
    CheckWriter(zx0Writer, 0, data, size);
    return 0;
}
