// ZX0 streams (version 2, forward): the commands a parse chooses, their cost
// in bits, the stream they make, and the encoder that chooses them.
//
// A stream is a sequence of three commands: literals (a run of bytes stored
// as they are), a copy from the last offset used, and a copy from a new
// offset. Control bits (command indicators and interlaced Elias gamma codes)
// go into bit bytes that sit in the stream where their first bit was needed,
// between the data bytes.
#pragma once

#include <vector>

namespace zx0 {

// The farthest offset a copy can reach.
constexpr int kMaxOffset = 32640;
// The high part of an offset that marks the end of the stream.
constexpr int kEndMarker = 256;

enum class Kind : unsigned char {
    Literals,   // `length` bytes of the data, stored
    RepeatCopy, // `length` bytes from the last offset (only after literals)
    NewCopy,    // `length` (2 or more) bytes from `offset`
};

struct Command {
    Kind kind = Kind::Literals;
    int length = 0;
    int offset = 0; // NewCopy only
};

// Bits of the interlaced Elias gamma code of value (1 or more).
constexpr int GammaBits(int value)
{
    // Twice the position of the leading 1, plus the stop bit.
    return 2 * (31 - __builtin_clz(static_cast<unsigned>(value))) + 1;
}

// Bits a command adds to the stream, data bytes included. `first` is the
// stream's first command, whose indicator is not written.
constexpr int LiteralBits(int length, bool first)
{
    return (first ? 0 : 1) + GammaBits(length) + 8 * length;
}
constexpr int RepeatCopyBits(int length)
{
    return 1 + GammaBits(length);
}
constexpr int NewCopyBits(int offset, int length)
{
    // Indicator, the high part, the low byte (which carries the length
    // code's first bit) and the rest of the length code.
    return 1 + GammaBits((offset - 1) / 128 + 1) + 8 + GammaBits(length - 1) - 1;
}

// The stream of `commands`, which must produce exactly the `size` bytes of
// `data` (size 1 or more) and follow the format's order: literals first,
// never two literal runs in a row, a repeat copy only after literals. The end
// marker is added. `delta`, when given, receives the in-place margin: the
// largest (bytes written - stream bytes read) + (stream length - size) after
// any byte the decoder writes.
std::vector<unsigned char> Emit(const unsigned char *data, int size,
                                const std::vector<Command> &commands, int *delta = nullptr);

// Compresses `size` bytes (1 or more, at most a block's capacity) into one
// stream, with an optimal parse that keeps a few of the cheapest ways to
// reach each position.
std::vector<unsigned char> Encode(const unsigned char *data, int size, int *delta = nullptr);

} // namespace zx0
