// Blocks of bytes for the ZX0 tests: text, joined blocks and reproducible
// random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testblocks {

using Bytes = std::vector<unsigned char>;

inline Bytes Text(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A reproducible random number from 0 to bound - 1.
inline int Below(std::mt19937 &random, int bound)
{
    return static_cast<int>(random() % static_cast<unsigned long>(bound));
}

// Reproducible random bytes (the generator's raw output, the same on every
// platform).
inline Bytes Random(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (unsigned char &byte : bytes)
        byte = static_cast<unsigned char>(random() >> 24);
    return bytes;
}

} // namespace testblocks
