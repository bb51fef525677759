// The decoder of each kind of block payload in one shape, so that a table can
// hold them side by side and a reader can pick one by the block's type: the
// stored payload itself, the two run-length streams and the ZX0 stream.
#pragma once

#include "unpack/run_length_decoder.h"
#include "unpack/zx0_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace unpack {

// Decodes `stream` into `data`; false for a malformed stream or one that
// decodes to more than `limit` bytes. `delta`, when given, receives the
// in-place margin the stream needs (see DecodeZx0); only ZX0 streams have
// one, the others give 0.
using BlockDecoder = bool (*)(const std::vector<uint8_t> &stream, std::vector<uint8_t> *data,
                              size_t limit, int *delta);

// An uncompressed payload is its own data.
inline bool Stored(const std::vector<uint8_t> &stream, std::vector<uint8_t> *data, size_t limit,
                   int *delta)
{
    if (delta)
        *delta = 0;
    if (stream.size() > limit) {
        data->clear();
        return false;
    }
    *data = stream;
    return true;
}

// A run-length stream of units of `unitBytes` bytes, which has no margin.
inline bool RunLength(const std::vector<uint8_t> &stream, int unitBytes, std::vector<uint8_t> *data,
                      size_t limit, int *delta)
{
    if (delta)
        *delta = 0;
    return DecodeRunLength(stream, unitBytes, data, limit);
}

inline bool ByteRuns(const std::vector<uint8_t> &stream, std::vector<uint8_t> *data, size_t limit,
                     int *delta)
{
    return RunLength(stream, 1, data, limit, delta);
}

inline bool WordRuns(const std::vector<uint8_t> &stream, std::vector<uint8_t> *data, size_t limit,
                     int *delta)
{
    return RunLength(stream, 2, data, limit, delta);
}

inline bool Zx0(const std::vector<uint8_t> &stream, std::vector<uint8_t> *data, size_t limit,
                int *delta)
{
    return zx0unpack::DecodeZx0(stream, data, delta, limit);
}

} // namespace unpack
