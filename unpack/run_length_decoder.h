// A decoder of the run-length streams the compressing writers write, kept
// apart from the writers so that it can check them; pixview unpacks blocks
// with it.
#pragma once

#include <cstddef>
#include <vector>

// Decodes a type-1 (unitBytes 1) or type-2 (unitBytes 2) stream. False for a
// malformed stream: a control byte that never occurs, a record cut short, no
// end byte, or anything after the end byte; and for a stream that decodes to
// more than `limit` bytes.
inline bool DecodeRunLength(const std::vector<unsigned char> &stream, int unitBytes,
                            std::vector<unsigned char> *decoded,
                            size_t limit = static_cast<size_t>(-1))
{
    decoded->clear();
    const size_t unit = static_cast<size_t>(unitBytes);
    size_t pos = 0;
    while (pos < stream.size()) {
        const unsigned char control = stream[pos++];
        if (control == 0x00)
            return pos == stream.size();
        const size_t count = control & 0x7Fu;
        if (count == 0 || count > 126 || limit - decoded->size() < count * unit)
            return false;
        if (control & 0x80u) {
            if (count < 3 || stream.size() - pos < unit)
                return false;
            for (size_t i = 0; i < count; ++i)
                decoded->insert(decoded->end(), stream.begin() + static_cast<long>(pos),
                                stream.begin() + static_cast<long>(pos + unit));
            pos += unit;
        } else {
            if (stream.size() - pos < count * unit)
                return false;
            decoded->insert(decoded->end(), stream.begin() + static_cast<long>(pos),
                            stream.begin() + static_cast<long>(pos + count * unit));
            pos += count * unit;
        }
    }
    return false;
}
