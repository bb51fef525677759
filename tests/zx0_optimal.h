// The exact optimal parse of a block into ZX0 commands: the yardstick that the
// tool's encoder is measured against in the tests and the benchmarks. It is
// slow (its time and memory grow with the square of the block on repetitive
// data), so it is meant for blocks of a few kilobytes.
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

} // namespace zx0test
