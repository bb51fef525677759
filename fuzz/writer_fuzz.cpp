// Both compressing writers on any block of bytes: the stream each writes must
// decode back to exactly the bytes it was given, and be as long as it says.
#include "fuzz_support.h"
#include "run_length_decoder.h"

#include "common/file.h"
#include "writer/compressedwriter.h"

#include <cstdio>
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

void CheckWriter(cBinWriter_Compressed &writer, int unitBytes, const uint8_t *data, size_t size)
{
    writer.Init();
    const bool allTaken = writer.WriteBytes(data, static_cast<int>(size));
    const size_t kept = size < cBinWriter::kCapacity ? size : cBinWriter::kCapacity;
    FUZZ_CHECK(allTaken == (size <= kept) && writer.RefusedBytes() == !allTaken,
               "%zu bytes offered, all taken: %d", size, allTaken);
    FUZZ_CHECK(writer.GetSize() == static_cast<int>(kept), "holds %d of %zu bytes",
               writer.GetSize(), size);
    FUZZ_CHECK(writer.GetCompressionType() == unitBytes, "block type %d",
               writer.GetCompressionType());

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
    FUZZ_CHECK(prepared && console.empty(), "Prepare failed with:\n%s", console.c_str());

    FilePtr binary(std::tmpfile());
    FilePtr include(std::tmpfile());
    FUZZ_CHECK(binary && include, "no temporary files");
    FUZZ_CHECK(writer.Write("fuzz", binary.get(), include.get()), "Write failed");
    const Bytes stream = ReadBack(binary.get());
    FUZZ_CHECK(writer.GetOutputSize() == static_cast<int>(stream.size()),
               "says %d bytes, wrote %zu", writer.GetOutputSize(), stream.size());
    Bytes decoded;
    FUZZ_CHECK(DecodeRunLength(stream, unitBytes, &decoded), "a malformed stream of %zu bytes",
               stream.size());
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
    return 0;
}
