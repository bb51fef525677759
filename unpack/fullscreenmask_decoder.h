// The decoder of a full-screen mask block's stream, written apart from its
// converter. The stream holds one (mask, graphic) pair for each screen byte
// in display-file order, packed as:
//   00h N  then N graphic bytes   N pairs with an empty mask
//   FFh N                         N pairs with a full mask and no graphic
//   FFh 00h                       the end of the stream
//   M G    (M neither 00h nor FFh) one pair
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fullscreenmask {

// Unpacks a stream into its pairs, mask byte first. False, with `problem`
// set, unless the stream covers exactly `groups` screen bytes and ends with
// its terminator as its last two bytes.
inline bool Decode(const std::vector<uint8_t> &stream, size_t groups, std::vector<uint8_t> *pairs,
                   std::string *problem)
{
    pairs->clear();
    size_t pos = 0;
    const auto fail = [&](const char *what) {
        *problem =
            std::string("the full-screen mask stream ") + what + " at byte " + std::to_string(pos);
        return false;
    };
    for (;;) {
        if (stream.size() - pos < 2)
            return fail("is cut short");
        const uint8_t first = stream[pos], second = stream[pos + 1];
        if (first == 0xFF && second == 0) {
            pos += 2;
            break;
        }
        size_t count = 1;
        if (first == 0x00 || first == 0xFF)
            count = second;
        if (count == 0)
            return fail("has an empty run");
        if (pairs->size() / 2 + count > groups)
            return fail("covers more than the screen");
        if (first == 0x00) {
            if (stream.size() - pos < 2 + count)
                return fail("is cut short");
            for (size_t i = 0; i < count; ++i) {
                pairs->push_back(0x00);
                pairs->push_back(stream[pos + 2 + i]);
            }
            pos += 2 + count;
        } else if (first == 0xFF) {
            for (size_t i = 0; i < count; ++i) {
                pairs->push_back(0xFF);
                pairs->push_back(0x00);
            }
            pos += 2;
        } else {
            pairs->push_back(first);
            pairs->push_back(second);
            pos += 2;
        }
    }
    if (pairs->size() / 2 != groups)
        return fail("ends before the screen does");
    if (pos != stream.size())
        return fail("goes on after its end");
    return true;
}

} // namespace fullscreenmask
