// The length of the shortest ZX0 stream without its commands
// (zx0test::OptimalBits), which the compression table measures full blocks
// with: bit for bit the exact parse's on a table of generated blocks, and the
// lengths that the format's worked examples and blocks with a known best
// stream have.
#include "writer/zx0.h"
#include "test_blocks.h"
#include "zx0_optimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using testblocks::Bytes;
using zx0test::OptimalBits;

using testblocks::Below;
using testblocks::Concat;
using testblocks::Random;
using testblocks::Text;

// 32768 bytes in which no two neighbours are equal and no pair of
// neighbours comes twice: for each odd step d, the bytes 0, d, 2d, ... 255d,
// whose last one leads back to 0 by a pair of step d that the walk did not
// use. No copy of two or more bytes is possible, and no repeat copy either,
// so the shortest stream is one literal run.
Bytes PairsOnce()
{
    Bytes bytes;
    for (int step = 1; step < 256; step += 2)
        for (int k = 0; k < 256; ++k)
            bytes.push_back(static_cast<unsigned char>(k * step));
    return bytes;
}

long EndBits()
{
    return 1 + zx0::GammaBits(zx0::kEndMarker);
}

TEST(Zx0OptimalBits, GivesBlocksWithAKnownShortestStreamTheirLength)
{
    const Bytes pairs = PairsOnce();
    struct Case {
        const char *what;
        Bytes data;
        long bits;
    };
    const Case cases[] = {
        // The format's worked examples, by their streams' bytes: 4, 7 and 6.
        {"A", Text("A"), 8 + 1 + EndBits()},
        {"ABABABABABAB", Text("ABABABABABAB"), 3 + 16 + 1 + 1 + 8 + 7 - 1 + EndBits()},
        // One literal, then one copy from the first last offset, 1.
        {"256 x A", Bytes(256, 'A'), 1 + 8 + 1 + 15 + EndBits()},
        {"3000 x 0", Bytes(3000, 0), 1 + 8 + 1 + 23 + EndBits()},
        // Literal runs whose gamma codes take 15 and 31 bits.
        {"200 bytes, no pair twice", Bytes(pairs.begin(), pairs.begin() + 200),
         15 + 8 * 200 + EndBits()},
        {"32768 bytes, no pair twice", pairs, 31 + 8 * 32768 + EndBits()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OptimalBits(c.data.data(), static_cast<int>(c.data.size())), c.bits) << c.what;
    // The examples' streams, whole bytes.
    EXPECT_EQ((cases[0].bits + 7) / 8, 4);
    EXPECT_EQ((cases[1].bits + 7) / 8, 7);
    EXPECT_EQ((cases[2].bits + 7) / 8, 6);
}

void ExpectBitsOfTheExactParse(const Bytes &data, const std::string &what)
{
    const int size = static_cast<int>(data.size());
    long bits = 0;
    zx0test::OptimalParse(data.data(), size, &bits);
    EXPECT_EQ(OptimalBits(data.data(), size), bits) << what;
}

// Short blocks of few byte values, where matches of every offset and length
// abound and the cheapest states change often; and blocks of copies from
// near and far with a few bytes changed, whose lengths reach gamma codes of
// up to 21 bits.
TEST(Zx0OptimalBits, AgreesWithTheExactParseBitForBit)
{
    std::mt19937 random(31);
    for (int round = 0; round < 1200; ++round) {
        const int n = 1 + Below(random, round % 16 == 0 ? 600 : 60);
        const int values = 1 + Below(random, 4);
        Bytes data(static_cast<size_t>(n));
        for (unsigned char &byte : data)
            byte = static_cast<unsigned char>('a' + Below(random, values));
        ExpectBitsOfTheExactParse(data, "few values: " + std::string(data.begin(), data.end()));
    }
    for (int round = 0; round < 10; ++round) {
        const int n = 1000 + Below(random, 2500);
        Bytes data =
            Random(static_cast<size_t>(1 + Below(random, 40)), static_cast<uint32_t>(round));
        while (data.size() < static_cast<size_t>(n)) {
            const int kind = Below(random, 4);
            if (kind == 0) {
                data.push_back(static_cast<unsigned char>(random()));
            } else {
                const int reach = kind == 1 ? 8 : kind == 2 ? 300 : static_cast<int>(data.size());
                const size_t offset =
                    1 + static_cast<size_t>(
                            Below(random, std::min(reach, static_cast<int>(data.size()))));
                const int length = 1 + Below(random, kind == 3 ? 1200 : 40);
                for (int i = 0; i < length; ++i)
                    data.push_back(data[data.size() - offset]);
            }
        }
        ExpectBitsOfTheExactParse(data, "copies, round " + std::to_string(round));
    }
}

// Copies from the farthest offsets: 32640 is in reach, 32641 is not, and
// the 300 bytes copied from there save some 2000 bits.
TEST(Zx0OptimalBits, AgreesWithTheExactParseAtTheFarthestOffset)
{
    long bits[2] = {};
    const size_t distances[2] = {32640, 32641};
    for (int i = 0; i < 2; ++i) {
        const Bytes start = Random(distances[i], 1);
        const Bytes data = Concat(start, Bytes(start.begin(), start.begin() + 300));
        if (i == 0)
            ExpectBitsOfTheExactParse(data, "a repeat at 32640");
        bits[i] = OptimalBits(data.data(), static_cast<int>(data.size()));
    }
    EXPECT_LT(bits[0], bits[1] - 2000);
}

} // namespace
