// ZX0 streams: the test decoder and the exact parser that the other tests
// measure with, the stream writer (zx0::Emit) and the encoder (zx0::Encode).
#include "common/spectrum.h"
#include "unpack/zx0_decoder.h"
#include "writer/zx0.h"
#include "test_blocks.h"
#include "zx0_optimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using testblocks::Bytes;
using zx0::Command;
using zx0::Kind;
using zx0test::OptimalParse;
using zx0unpack::DecodeZx0;

using testblocks::Below;
using testblocks::Concat;
using testblocks::Random;
using testblocks::Text;

// The worked examples of the format: the 535 bytes of the last are 00 to FF
// twice, then "hello world hello world".
Bytes HelloWorldExample()
{
    Bytes bytes;
    for (int twice = 0; twice < 2; ++twice)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<unsigned char>(value));
    return Concat(bytes, Text("hello world hello world"));
}

struct Example {
    const char *what;
    Bytes data;
    std::vector<Command> commands;
    Bytes stream;
};

std::vector<Example> WorkedExamples()
{
    return {
        {"A", Text("A"), {{Kind::Literals, 1, 0}}, {0xD5, 0x41, 0x55, 0x60}},
        {"ABABABABABAB",
         Text("ABABABABABAB"),
         {{Kind::Literals, 2, 0}, {Kind::NewCopy, 10, 2}},
         {0x38, 0x41, 0x42, 0xFC, 0x75, 0x55, 0x58}},
        {"256 x A",
         Bytes(256, 'A'),
         {{Kind::Literals, 1, 0}, {Kind::RepeatCopy, 255, 0}},
         {0x95, 0x41, 0x55, 0xD5, 0x55, 0x60}},
    };
}

// Control bits and data bytes laid out as the format lays them out, to write
// streams that no writer would.
class StreamBuilder {
  public:
    StreamBuilder &Bit(bool bit)
    {
        if (mask == 0) {
            bitByte = stream.size();
            stream.push_back(0);
            mask = 0x80;
        }
        if (bit)
            stream[bitByte] = static_cast<unsigned char>(stream[bitByte] | mask);
        mask >>= 1;
        return *this;
    }

    // The interlaced gamma code of value, its data bits inverted when asked,
    // without its first bit when that went into a low byte.
    StreamBuilder &Gamma(int value, bool invert = false, bool skipFirst = false)
    {
        int top = 0;
        while ((value >> (top + 1)) != 0)
            ++top;
        std::vector<bool> bits;
        for (int bit = top - 1; bit >= 0; --bit) {
            bits.push_back(false);
            bits.push_back((((value >> bit) & 1) != 0) != invert);
        }
        bits.push_back(true);
        for (size_t i = skipFirst ? 1 : 0; i < bits.size(); ++i)
            Bit(bits[i]);
        return *this;
    }

    StreamBuilder &Byte(unsigned char byte)
    {
        stream.push_back(byte);
        return *this;
    }

    // A literal run of `count` bytes 'L', after its indicator (if any).
    StreamBuilder &LiteralBytes(int count)
    {
        stream.insert(stream.end(), static_cast<size_t>(count), 'L');
        return *this;
    }

    StreamBuilder &End() { return Bit(true).Gamma(zx0::kEndMarker, true); }

    Bytes stream;

  private:
    size_t bitByte = 0;
    unsigned mask = 0;
};

// The data a command list makes, with random literal bytes.
Bytes ApplyCommands(const std::vector<Command> &commands, std::mt19937 &random)
{
    Bytes data;
    int offset = 1;
    for (const Command &command : commands) {
        if (command.kind == Kind::Literals) {
            for (int i = 0; i < command.length; ++i)
                data.push_back(static_cast<unsigned char>(random() >> 28)); // few values
            continue;
        }
        if (command.kind == Kind::NewCopy)
            offset = command.offset;
        for (int i = 0; i < command.length; ++i)
            data.push_back(data[data.size() - static_cast<size_t>(offset)]);
    }
    return data;
}

// The bits a command list costs, end marker included.
long CommandBits(const std::vector<Command> &commands)
{
    long bits = 1 + zx0::GammaBits(zx0::kEndMarker);
    bool first = true;
    for (const Command &command : commands) {
        switch (command.kind) {
        case Kind::Literals:
            bits += zx0::LiteralBits(command.length, first);
            break;
        case Kind::RepeatCopy:
            bits += zx0::RepeatCopyBits(command.length);
            break;
        case Kind::NewCopy:
            bits += zx0::NewCopyBits(command.offset, command.length);
            break;
        }
        first = false;
    }
    return bits;
}

size_t BytesOfBits(long bits)
{
    return static_cast<size_t>((bits + 7) / 8);
}

// ---------------------------------------------------------------------------
// The test decoder

TEST(Zx0Decoder, DecodesTheWorkedExamples)
{
    for (const Example &example : WorkedExamples()) {
        Bytes decoded;
        int delta = -1;
        ASSERT_TRUE(DecodeZx0(example.stream, &decoded, &delta)) << example.what;
        EXPECT_EQ(decoded, example.data) << example.what;
        // The margin peaks at the last byte written, when the stream's last
        // 2 bytes (the end marker's) are still unread.
        EXPECT_EQ(delta, 2) << example.what;
    }
}

TEST(Zx0Decoder, RefusesMalformedStreams)
{
    // High part 257 after enough bytes for its offset, 32769, then a
    // plausible low byte, length and end marker.
    const Bytes highPastEnd = StreamBuilder()
                                  .Gamma(40000)
                                  .LiteralBytes(40000)
                                  .Bit(true)
                                  .Gamma(257, true)
                                  .Byte(0xFF) // length 2: its whole code, 1, is bit 0
                                  .End()
                                  .stream;
    // Lengths of 2^17, one data bit more than a gamma code may hold; the
    // stream holds all their bytes.
    const Bytes literalsTooLong = StreamBuilder().Gamma(1 << 17).LiteralBytes(1 << 17).End().stream;
    const Bytes copyTooLong = StreamBuilder()
                                  .Gamma(1)
                                  .LiteralBytes(1)
                                  .Bit(true)
                                  .Gamma(1, true)
                                  .Byte(0xFE) // offset 1; the length code's first bit 0
                                  .Gamma(1 << 17, false, true)
                                  .End()
                                  .stream;
    struct Case {
        const char *what;
        Bytes stream;
    };
    const Case cases[] = {
        {"empty", {}},
        {"literal byte missing", {0xD5}},
        {"end marker cut short", {0xD5, 0x41, 0x55}},
        {"low byte missing", {0x38, 0x41, 0x42}},
        {"length code cut short", {0x38, 0x41, 0x42, 0xFC}},
        {"byte after the end marker", {0xD5, 0x41, 0x55, 0x60, 0x00}},
        {"bit set after the end marker", {0xD5, 0x41, 0x55, 0x61}},
        {"offset 3 after two bytes", {0x38, 0x41, 0x42, 0xFA, 0x75, 0x55, 0x58}},
        {"high part past the end marker", highPastEnd},
        {"literal length of 17 data bits", literalsTooLong},
        {"copy length of 17 data bits", copyTooLong},
    };
    for (const Case &c : cases) {
        Bytes decoded;
        EXPECT_FALSE(DecodeZx0(c.stream, &decoded)) << c.what;
    }

    // One bit less is the longest code taken: 2^17 - 1 literals, a copy of 2^17.
    Bytes decoded;
    EXPECT_TRUE(DecodeZx0(
        StreamBuilder().Gamma((1 << 17) - 1).LiteralBytes((1 << 17) - 1).End().stream, &decoded));
    EXPECT_EQ(decoded.size(), (1u << 17) - 1);
    const Bytes longestCopy = StreamBuilder()
                                  .Gamma(1)
                                  .LiteralBytes(1)
                                  .Bit(true)
                                  .Gamma(1, true)
                                  .Byte(0xFE)
                                  .Gamma((1 << 17) - 1, false, true)
                                  .End()
                                  .stream;
    EXPECT_TRUE(DecodeZx0(longestCopy, &decoded));
    EXPECT_EQ(decoded, Bytes((1u << 17) + 1, 'L'));
}

// ---------------------------------------------------------------------------
// The stream writer

TEST(Zx0Emit, WritesTheWorkedExamples)
{
    for (const Example &example : WorkedExamples()) {
        int delta = -1;
        const Bytes stream = zx0::Emit(example.data.data(), static_cast<int>(example.data.size()),
                                       example.commands, &delta);
        EXPECT_EQ(stream, example.stream) << example.what;
        Bytes decoded;
        int decodedDelta = -2;
        ASSERT_TRUE(DecodeZx0(stream, &decoded, &decodedDelta)) << example.what;
        EXPECT_EQ(delta, decodedDelta) << example.what;
    }

    // The 535-byte example, whose stream's end is known: 256 literals, a copy
    // of 256 from offset 256, 12 literals and a copy of 11 from offset 12.
    const Bytes data = HelloWorldExample();
    const Bytes stream = zx0::Emit(data.data(), static_cast<int>(data.size()),
                                   {{Kind::Literals, 256, 0},
                                    {Kind::NewCopy, 256, 256},
                                    {Kind::Literals, 12, 0},
                                    {Kind::NewCopy, 11, 12}});
    const Bytes end = {0xFD, 0xFE, 0xFF, 0x00, 0x55, 0x64, 0x39, 0x68, 0x65, 0x6C, 0x6C, 0x6F,
                       0x20, 0x77, 0x6F, 0x72, 0x6C, 0x64, 0x20, 0xE8, 0x35, 0x55, 0x58};
    ASSERT_EQ(stream.size(), 279u);
    EXPECT_EQ(Bytes(stream.end() - static_cast<long>(end.size()), stream.end()), end);
}

// Random command lists over every kind of offset (both parts at their ends)
// and lengths of up to 16 data bits: each stream decodes to its data, with
// the writer's margin, and takes the bits the cost functions count.
TEST(Zx0Emit, RandomParsesDecodeWithTheirMarginAndCost)
{
    std::mt19937 random(2024);
    const int offsets[] = {1, 2, 3, 127, 128, 129, 130, 255, 256, 257, 16383, 16384, 32639, 32640};
    const auto length = [&random](int longest) {
        return std::min(longest, 1 + Below(random, 1 << Below(random, 17)));
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<Command> commands;
        // Long enough data first, for the far offsets.
        commands.push_back({Kind::Literals, round % 3 == 0 ? 32640 + length(300) : length(600), 0});
        int size = commands.back().length;
        const int count = 1 + Below(random, 40);
        for (int i = 0; i < count; ++i) {
            const Kind last = commands.back().kind;
            const int choice = Below(random, 3);
            if (last != Kind::Literals && choice == 0) {
                commands.push_back({Kind::Literals, length(round % 5 == 0 ? 70000 : 300), 0});
            } else if (last == Kind::Literals && choice == 0) {
                commands.push_back({Kind::RepeatCopy, length(70000), 0});
            } else {
                int offset = offsets[Below(random, static_cast<int>(std::size(offsets)))];
                if (offset > size)
                    offset = 1 + Below(random, size);
                commands.push_back({Kind::NewCopy, 1 + length(70000), offset});
            }
            size += commands.back().length;
        }
        const Bytes data = ApplyCommands(commands, random);
        int delta = -1;
        const Bytes stream =
            zx0::Emit(data.data(), static_cast<int>(data.size()), commands, &delta);
        Bytes decoded;
        int decodedDelta = -2;
        ASSERT_TRUE(DecodeZx0(stream, &decoded, &decodedDelta)) << "round " << round;
        EXPECT_EQ(decoded, data) << "round " << round;
        EXPECT_EQ(delta, decodedDelta) << "round " << round;
        EXPECT_EQ(stream.size(), BytesOfBits(CommandBits(commands))) << "round " << round;
    }
}

// ---------------------------------------------------------------------------
// The exact parser

TEST(Zx0OptimalParse, GivesTheWorkedExamplesTheirSizes)
{
    struct Case {
        const char *what;
        Bytes data;
        size_t size;
    };
    const Case cases[] = {
        {"A", Text("A"), 4},
        {"ABABABABABAB", Text("ABABABABABAB"), 7},
        {"256 x A", Bytes(256, 'A'), 6},
        {"00-FF twice, hello world hello world", HelloWorldExample(), 279},
    };
    for (const Case &c : cases) {
        long bits = 0;
        const int size = static_cast<int>(c.data.size());
        const std::vector<Command> commands = OptimalParse(c.data.data(), size, &bits);
        const Bytes stream = zx0::Emit(c.data.data(), size, commands);
        EXPECT_EQ(stream.size(), c.size) << c.what;
        EXPECT_EQ(BytesOfBits(bits), c.size) << c.what;
        EXPECT_EQ(CommandBits(commands), bits) << c.what;
        Bytes decoded;
        ASSERT_TRUE(DecodeZx0(stream, &decoded)) << c.what;
        EXPECT_EQ(decoded, c.data) << c.what;
    }
}

// The fewest bits over every command list, found by trying every command
// from every reachable state: (position, last offset, last command literals).
// A new copy may follow any state, so it is tried from the cheapest one.
long PlainSearchBits(const Bytes &data)
{
    const size_t n = data.size();
    constexpr long kNone = 1L << 40;
    // cost[(pos * (n + 1) + offset) * 2 + afterLiterals]
    std::vector<long> cost((n + 1) * (n + 1) * 2, kNone);
    const auto at = [n](size_t pos, size_t offset, size_t afterLiterals) {
        return (pos * (n + 1) + offset) * 2 + afterLiterals;
    };
    const auto matches = [&data](size_t pos, size_t offset) {
        return data[pos] == data[pos - offset];
    };
    const auto improve = [&cost](size_t index, long value) {
        cost[index] = std::min(cost[index], value);
    };
    // The first literal run, its indicator left out.
    for (size_t length = 1; length <= n; ++length)
        improve(at(length, 1, 1), zx0::LiteralBits(static_cast<int>(length), true));
    for (size_t pos = 1; pos < n; ++pos) {
        long cheapest = kNone;
        for (size_t offset = 1; offset <= pos; ++offset) {
            for (size_t afterLiterals = 0; afterLiterals < 2; ++afterLiterals) {
                const long here = cost[at(pos, offset, afterLiterals)];
                if (here == kNone)
                    continue;
                cheapest = std::min(cheapest, here);
                if (afterLiterals) {
                    for (size_t length = 1; pos + length <= n && matches(pos + length - 1, offset);
                         ++length)
                        improve(at(pos + length, offset, 0),
                                here + zx0::RepeatCopyBits(static_cast<int>(length)));
                } else {
                    for (size_t length = 1; pos + length <= n; ++length)
                        improve(at(pos + length, offset, 1),
                                here + zx0::LiteralBits(static_cast<int>(length), false));
                }
            }
        }
        for (size_t offset = 1; offset <= std::min<size_t>(pos, zx0::kMaxOffset); ++offset)
            for (size_t length = 1; pos + length <= n && matches(pos + length - 1, offset);
                 ++length)
                if (length >= 2)
                    improve(at(pos + length, offset, 0),
                            cheapest + zx0::NewCopyBits(static_cast<int>(offset),
                                                        static_cast<int>(length)));
    }
    long least = kNone;
    for (size_t offset = 1; offset <= n; ++offset)
        for (size_t afterLiterals = 0; afterLiterals < 2; ++afterLiterals)
            least = std::min(least, cost[at(n, offset, afterLiterals)]);
    return least + 1 + zx0::GammaBits(zx0::kEndMarker);
}

void ExpectOptimalParseMatchesPlainSearch(const Bytes &data, const std::string &what)
{
    long bits = 0;
    const int size = static_cast<int>(data.size());
    const std::vector<Command> commands = OptimalParse(data.data(), size, &bits);
    EXPECT_EQ(bits, PlainSearchBits(data)) << what;
    EXPECT_EQ(CommandBits(commands), bits) << what;
    Bytes decoded;
    ASSERT_TRUE(DecodeZx0(zx0::Emit(data.data(), size, commands), &decoded)) << what;
    EXPECT_EQ(decoded, data) << what;
}

TEST(Zx0OptimalParse, MatchesAPlainSearchOnShortBlocks)
{
    std::mt19937 random(77);
    for (int round = 0; round < 1500; ++round) {
        // Few byte values, so that matches of every offset and length
        // abound; some blocks long enough for lengths of 7-bit gamma codes.
        const int n = 1 + Below(random, round % 10 == 0 ? 300 : 28);
        const int values = 1 + Below(random, 4);
        Bytes data(static_cast<size_t>(n));
        for (unsigned char &byte : data)
            byte = static_cast<unsigned char>('a' + Below(random, values));
        ExpectOptimalParseMatchesPlainSearch(data, std::string(data.begin(), data.end()));
    }
}

// ---------------------------------------------------------------------------
// The encoder

// A sprite sheet's bytes: rows of a 3-byte-wide ball, with mask bytes
// interleaved when asked, frames shifted by a pixel each.
Bytes SpriteBlock(int frames, bool masked)
{
    Bytes bytes;
    for (int frame = 0; frame < frames; ++frame) {
        for (int y = 0; y < 16; ++y) {
            const int dy = 2 * y - 15;
            uint32_t row = 0;
            for (int x = 0; x < 24; ++x) {
                const int dx = 2 * (x - frame) - 15;
                if (dx * dx + dy * dy < 225)
                    row |= 1u << (23 - x);
            }
            for (int byte = 2; byte >= 0; --byte) {
                const auto ink = static_cast<unsigned char>(row >> (8 * byte));
                if (masked)
                    bytes.push_back(static_cast<unsigned char>(~ink));
                bytes.push_back(ink);
            }
        }
    }
    return bytes;
}

// A full-screen-mask-like stream: mostly see-through and opaque records,
// a few partial groups.
Bytes MaskBlock(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        const int kind = Below(random, 4);
        if (kind == 0) {
            bytes.push_back(0xFF);
            bytes.push_back(static_cast<unsigned char>(1 + Below(random, 32)));
        } else if (kind == 1) {
            const int count = 1 + Below(random, 6);
            bytes.push_back(0x00);
            bytes.push_back(static_cast<unsigned char>(count));
            for (int i = 0; i < count; ++i)
                bytes.push_back(Below(random, 3) == 0 ? 0xFF : 0x00);
        } else {
            const auto mask = static_cast<unsigned char>(0xFF << (1 + Below(random, 7)));
            bytes.push_back(mask);
            bytes.push_back(static_cast<unsigned char>(~mask & 0x55));
        }
    }
    bytes.resize(size);
    return bytes;
}

// Bitmap-like bytes: runs of one byte, and rows that come back 256 bytes on
// (the screen's line distance), between single random bytes.
Bytes ScreenLikeBlock(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        const int kind = Below(random, 3);
        if (kind == 0 || bytes.size() < 256) {
            bytes.insert(bytes.end(), static_cast<size_t>(1 + Below(random, 200)),
                         Below(random, 2) ? 0x00 : 0xFF);
        } else if (kind == 1) {
            for (int i = 1 + Below(random, 40); i > 0; --i) {
                const unsigned char above = bytes[bytes.size() - 256];
                bytes.push_back(above);
            }
        } else {
            bytes.push_back(static_cast<unsigned char>(random() >> 24));
        }
    }
    bytes.resize(size);
    return bytes;
}

Bytes TextBlock(size_t size)
{
    static const char *const words[] = {"the ",   "cave ",  "runner ", "jumps ", "over ",
                                        "a ",     "gold ",  "coin ",   "and ",   "lava, ",
                                        "PRESS ", "FIRE. ", "score ",  "lives ", "level "};
    std::mt19937 random(5);
    std::string text;
    while (text.size() < size)
        text += words[Below(random, static_cast<int>(std::size(words)))];
    text.resize(size);
    return Text(text);
}

TEST(Zx0Encode, RoundTripsWithItsMargin)
{
    const Bytes random32640 = Random(32640, 3);
    const Bytes random32641 = Random(32641, 9);
    struct Case {
        const char *what;
        Bytes data;
    };
    const Case cases[] = {
        {"one byte", {0x42}},
        {"two equal bytes", {7, 7}},
        {"a run of 1000 bytes", Bytes(1000, 0xAA)},
        {"runs of offset 1 between random bytes",
         Concat(Concat(Random(100, 1), Bytes(500, 0)), Concat(Random(50, 2), Bytes(300, 0xFF)))},
        {"a repeat at offset 32640",
         Concat(random32640, Bytes(random32640.begin(), random32640.begin() + 300))},
        {"a repeat at offset 32641, out of reach",
         Concat(random32641, Bytes(random32641.begin(), random32641.begin() + 300))},
        {"long matches",
         [] {
             Bytes bytes;
             const Bytes piece = Random(1000, 4);
             for (int i = 0; i < 20; ++i)
                 bytes = Concat(bytes, piece);
             return bytes;
         }()},
        {"literal runs longer than 255", Random(2000, 5)},
        {"a copy needing a 16-bit gamma code", Concat(Random(10, 6), Bytes(40000, 0))},
        {"literals needing a 16-bit gamma code", Random(40000, 7)},
        {"sprites", SpriteBlock(12, true)},
        {"a full block of random bytes", Random(spectrum::kBlockCapacity, 8)},
        {"a full block of runs and rows 256 bytes apart",
         ScreenLikeBlock(spectrum::kBlockCapacity, 12)},
        {"runs reaching back exactly 32640 bytes",
         Concat(Concat(Bytes(100, 0), Random(32540, 13)), Bytes(200, 0))},
        {"a full block of mixed data",
         [] {
             Bytes bytes = Concat(SpriteBlock(40, true), MaskBlock(12000, 1));
             bytes = Concat(Concat(bytes, TextBlock(12000)), Random(5000, 10));
             bytes = Concat(bytes, Bytes(2000, 0));
             bytes.resize(spectrum::kBlockCapacity, 0x47);
             return bytes;
         }()},
    };
    for (const Case &c : cases) {
        int delta = -1;
        const Bytes stream = zx0::Encode(c.data.data(), static_cast<int>(c.data.size()), &delta);
        Bytes decoded;
        int decodedDelta = -2;
        ASSERT_TRUE(DecodeZx0(stream, &decoded, &decodedDelta)) << c.what;
        EXPECT_EQ(decoded, c.data) << c.what;
        EXPECT_EQ(delta, decodedDelta) << c.what;
    }
}

// The encoder is not exact, but on the small blocks of a Spectrum program its
// stream is at most 0.2% longer than the shortest one, and never shorter
// (which would mean a wrong stream or a wrong cost).
TEST(Zx0Encode, StaysWithinTwoTenthsOfAPercentOfTheOptimum)
{
    struct Case {
        const char *what;
        Bytes data;
    };
    const Case cases[] = {
        {"sprite", SpriteBlock(4, false)},
        {"masked sprite frames", SpriteBlock(8, true)},
        {"mask stream", MaskBlock(1500, 2)},
        {"short mask stream", MaskBlock(300, 3)},
        {"text", TextBlock(2000)},
        {"short text", TextBlock(400)},
        {"random bytes", Random(1000, 11)},
        {"worked example", HelloWorldExample()},
        {"runs and rows 256 bytes apart", ScreenLikeBlock(3000, 5)},
    };
    for (const Case &c : cases) {
        const int size = static_cast<int>(c.data.size());
        const Bytes optimum = zx0::Emit(c.data.data(), size, OptimalParse(c.data.data(), size));
        Bytes decoded;
        ASSERT_TRUE(DecodeZx0(optimum, &decoded)) << c.what;
        ASSERT_EQ(decoded, c.data) << c.what;
        const Bytes stream = zx0::Encode(c.data.data(), size);
        ASSERT_TRUE(DecodeZx0(stream, &decoded)) << c.what;
        ASSERT_EQ(decoded, c.data) << c.what;
        EXPECT_GE(stream.size(), optimum.size()) << c.what;
        EXPECT_LE(stream.size(), optimum.size() + optimum.size() / 500)
            << c.what << ": " << size << " bytes, optimum " << optimum.size();
    }
}

} // namespace
