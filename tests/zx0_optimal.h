// The shortest ZX0 stream of a block: the yardstick that the tool's encoder is
// measured against in the tests and the benchmarks. OptimalParse gives its
// commands but is slow (its time and memory grow with the square of the block
// on repetitive data), so it is meant for blocks of a few kilobytes;
// OptimalBits gives only its length, for blocks of any size (a full block
// takes up to a minute and some 20 MB).
#pragma once

#include "writer/zx0.h"

#include <vector>

namespace zx0test {

// The commands of a shortest stream of the `size` bytes of `data` (1 to a
// block's capacity): over every offset, every copy length and every literal
// run, with the last offset as part of the state. `bits`, when given, receives the
// stream's length in bits, end marker included; the stream takes that many
// bits rounded up to whole bytes.
std::vector<zx0::Command> OptimalParse(const unsigned char *data, int size, long *bits = nullptr);

// The length in bits of a shortest stream of the `size` bytes of `data` (1 to
// a block's capacity), end marker included: the `bits` of OptimalParse, found
// by the same program over (position, last offset) without keeping how each
// state was reached, and with at most a few dozen starts kept per offset.
long OptimalBits(const unsigned char *data, int size);

} // namespace zx0test
