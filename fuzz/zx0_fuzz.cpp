// The ZX0 encoder on small blocks, without the writer around it, so that
// many blocks a second reach its corners: every input of 1 byte or more is a
// block to encode, and its stream must decode back to exactly the block, be
// no longer than the block as one literal run, and need the in-place margin
// the encoder says, as the decoder measures it.
#include "fuzz_support.h"

#include "writer/compression.h"
#include "writer/zx0.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<unsigned char> block(data, data + size);
    int delta = -1;
    const std::vector<unsigned char> stream =
        zx0::Encode(block.data(), static_cast<int>(size), &delta);
    std::vector<unsigned char> decoded;
    int measured = -1;
    FUZZ_CHECK(CompressionOf(Compression::Zx0).decode(stream, &decoded, size, &measured),
               "a malformed stream of %zu bytes for a block of %zu", stream.size(), size);
    FUZZ_CHECK(decoded == block, "%zu bytes decode to %zu other bytes", size, decoded.size());
    FUZZ_CHECK(delta == measured, "delta %d, the decoder measures %d", delta, measured);
    FUZZ_CHECK(stream.size() <= fuzz::LongestZx0Stream(size), "%zu bytes for a block of %zu",
               stream.size(), size);
    return 0;
}
