// Choosing the commands of a ZX0 stream: an optimal parse that keeps, for
// every position of the block, a few of the cheapest ways to reach it.
//
// A way to reach a position (an arrival) is the command that ends there, its
// cost in bits from the start of the stream, and the state it leaves: the
// last offset, and whether the command was literals (after literals a copy
// from the last offset may follow; after a copy, literals may). Arrivals with
// the same state compete, and only the cheapest few states are kept. The
// positions are taken in order; from each kept arrival every command that may
// follow is tried: one more literal byte, a copy from the arrival's last
// offset, and copies from the offsets a match finder gives, at every useful
// length. The cheapest arrival at the end is traced back into commands.
#include "writer/zx0.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zx0 {

namespace {

// How hard the parse tries. Small blocks get every length of every match and
// more arrivals a position; large ones keep within their time.
struct Effort {
    int arrivals;    // kept a position
    int chainDepth;  // earlier occurrences a match search visits
    int lengthsUpTo; // every length of a match up to this; beyond, the longest
    int skipFrom;    // a match this long is taken whole: the positions it
                     // covers look for no matches of their own
};

Effort EffortFor(int size)
{
    if (size <= 4096)
        return {16, 4096, 1 << 16, 1 << 16};
    if (size <= 16384)
        return {10, 256, 256, 1024};
    return {8, 64, 64, 256};
}

struct Arrival {
    uint32_t cost;   // bits from the start of the stream
    uint16_t offset; // the last offset once here
    uint16_t length; // bytes the command produced
    uint8_t from;    // the arrival it follows, at this position less length
    Kind kind;       // the command that ends here
};

// An earlier occurrence of the bytes at a position.
struct Match {
    int offset;
    int length;
};

class Parser {
  public:
    Parser(const unsigned char *data_, int size_)
        : data(data_), size(size_), effort(EffortFor(size_)),
          arrivals(static_cast<size_t>(size_ + 1) * static_cast<size_t>(effort.arrivals)),
          counts(static_cast<size_t>(size_ + 1), 0), head(1 << 16, -1),
          previous(static_cast<size_t>(size_), -1)
    {
    }

    std::vector<Command> Parse();

  private:
    Arrival *At(int position)
    {
        return &arrivals[static_cast<size_t>(position) * static_cast<size_t>(effort.arrivals)];
    }
    void Offer(int position, const Arrival &arrival);
    void FindMatches(int position);
    int MatchLength(int position, int offset) const;
    // Offers a copy of each useful length up to `longest`, from `shortest`.
    template <typename Make> void OfferLengths(int position, int shortest, int longest, Make make);
    std::vector<Command> TraceBack();

    const unsigned char *data;
    const int size;
    const Effort effort;
    std::vector<Arrival> arrivals; // effort.arrivals a position, cheapest first
    std::vector<uint8_t> counts;
    std::vector<int> head;          // the latest position of each pair of bytes
    std::vector<int> previous;      // the position before of the same pair
    std::vector<Match> matches;     // at the current position, nearest first
    std::vector<Match> lastMatches; // at the position before
};

// The most bits more that a literal run of `run` bytes can cost than one of
// `other` bytes as both grow by the same bytes: their gamma codes lengthen
// at different counts.
int GrowthPenalty(int run, int other)
{
    if (run <= other)
        return GammaBits(other) - GammaBits(run);
    // The longer run's code lengthens first, each time it reaches a power
    // of two; once both have, they cost the same again.
    int most = 0;
    for (int power = 2; power <= 1 << 17; power <<= 1) {
        if (power <= run)
            continue;
        const int grown = power - run;
        most = std::max(most, GammaBits(run + grown) - GammaBits(other + grown));
    }
    return most - (GammaBits(run) - GammaBits(other));
}

// Whether arrival `a` is as good as `b` for everything that can follow: same
// state, and no dearer whatever comes next. A literal run's future cost
// depends on its length.
bool Dominates(const Arrival &a, const Arrival &b)
{
    if (a.offset != b.offset || (a.kind == Kind::Literals) != (b.kind == Kind::Literals))
        return false;
    if (a.kind != Kind::Literals)
        return a.cost <= b.cost;
    return a.cost + static_cast<uint32_t>(GrowthPenalty(a.length, b.length)) <= b.cost;
}

// Keeps the arrival when it is among the cheapest of its position and no
// kept one is as good, and drops the kept ones it is as good as.
void Parser::Offer(int position, const Arrival &arrival)
{
    Arrival *list = At(position);
    int count = counts[static_cast<size_t>(position)];
    for (int i = 0; i < count;) {
        if (Dominates(list[i], arrival))
            return;
        if (Dominates(arrival, list[i])) {
            std::memmove(&list[i], &list[i + 1], static_cast<size_t>(count - i - 1) * sizeof *list);
            --count;
        } else {
            ++i;
        }
    }
    if (count == effort.arrivals) {
        if (list[count - 1].cost <= arrival.cost) {
            counts[static_cast<size_t>(position)] = static_cast<uint8_t>(count);
            return;
        }
        --count;
    }
    int at = count;
    while (at > 0 && list[at - 1].cost > arrival.cost)
        --at;
    std::memmove(&list[at + 1], &list[at], static_cast<size_t>(count - at) * sizeof *list);
    list[at] = arrival;
    counts[static_cast<size_t>(position)] = static_cast<uint8_t>(count + 1);
}

// The length of the match of the bytes at position with those offset bytes
// before. A match found one position earlier at the same offset is that
// long less one, without comparing.
int Parser::MatchLength(int position, int offset) const
{
    for (const Match &last : lastMatches)
        if (last.offset == offset && last.length > 1)
            return last.length - 1;
    const unsigned char *here = data + position;
    const unsigned char *there = here - offset;
    const int limit = size - position;
    int length = 0;
    while (length + 8 <= limit) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, here + length, 8);
        std::memcpy(&b, there + length, 8);
        if (a != b)
            break;
        length += 8;
    }
    while (length < limit && here[length] == there[length])
        ++length;
    return length;
}

// The matches of the bytes at position with earlier bytes, nearest first,
// each longer than every nearer one; earlier positions are found through the
// chain of positions that start with the same two bytes.
void Parser::FindMatches(int position)
{
    lastMatches.swap(matches);
    matches.clear();
    if (position + 1 >= size)
        return;
    const int pair = data[position] | data[position + 1] << 8;
    int longest = 1;
    int depth = effort.chainDepth;
    for (int earlier = head[static_cast<size_t>(pair)]; earlier >= 0 && depth-- > 0;
         earlier = previous[static_cast<size_t>(earlier)]) {
        const int offset = position - earlier;
        if (offset > kMaxOffset)
            break;
        const int length = MatchLength(position, offset);
        if (length > longest) {
            matches.push_back({offset, length});
            longest = length;
            if (length == size - position)
                break;
        }
    }
    previous[static_cast<size_t>(position)] = head[static_cast<size_t>(pair)];
    head[static_cast<size_t>(pair)] = position;
}

template <typename Make>
void Parser::OfferLengths(int position, int shortest, int longest, Make make)
{
    const int every = std::min(longest, effort.lengthsUpTo);
    for (int length = shortest; length <= every; ++length)
        Offer(position + length, make(length));
    if (longest > every && longest >= shortest)
        Offer(position + longest, make(longest));
}

std::vector<Command> Parser::Parse()
{
    // The stream starts with literals, whose indicator is not written.
    Offer(1, {static_cast<uint32_t>(LiteralBits(1, true)), 1, 1, 0, Kind::Literals});
    FindMatches(0);
    int coveredUpTo = 0; // positions before this lie inside a match taken whole
    for (int position = 1; position < size; ++position) {
        const bool covered = position < coveredUpTo;
        if (covered) {
            // Keep the chains whole for later positions.
            lastMatches.clear();
            matches.clear();
            if (position + 1 < size) {
                const int pair = data[position] | data[position + 1] << 8;
                previous[static_cast<size_t>(position)] = head[static_cast<size_t>(pair)];
                head[static_cast<size_t>(pair)] = position;
            }
        } else {
            FindMatches(position);
        }
        const Arrival *list = At(position);
        const int count = counts[static_cast<size_t>(position)];
        for (int index = 0; index < count; ++index) {
            const Arrival here = list[index];
            const auto from = static_cast<uint8_t>(index);
            if (here.kind == Kind::Literals) {
                // One more byte in the same run.
                const int run = here.length + 1;
                Offer(
                    position + 1,
                    {here.cost + 8 + static_cast<uint32_t>(GammaBits(run) - GammaBits(here.length)),
                     here.offset, static_cast<uint16_t>(run), here.from, Kind::Literals});
                if (covered || here.offset > position)
                    continue;
                // A copy from the last offset.
                const int length = MatchLength(position, here.offset);
                OfferLengths(position, 1, length, [&](int n) {
                    return Arrival{here.cost + static_cast<uint32_t>(RepeatCopyBits(n)),
                                   here.offset, static_cast<uint16_t>(n), from, Kind::RepeatCopy};
                });
            } else {
                Offer(position + 1, {here.cost + static_cast<uint32_t>(LiteralBits(1, false)),
                                     here.offset, 1, from, Kind::Literals});
            }
        }
        if (covered || count == 0)
            continue;
        // Copies from new offsets follow the cheapest arrival; each length
        // is taken from the nearest offset that reaches it.
        const uint32_t base = list[0].cost;
        int shortest = 2;
        for (const Match &match : matches) {
            OfferLengths(position, shortest, match.length, [&](int n) {
                return Arrival{base + static_cast<uint32_t>(NewCopyBits(match.offset, n)),
                               static_cast<uint16_t>(match.offset), static_cast<uint16_t>(n), 0,
                               Kind::NewCopy};
            });
            shortest = match.length + 1;
        }
        if (!matches.empty() && matches.back().length >= effort.skipFrom)
            coveredUpTo = position + matches.back().length;
    }
    return TraceBack();
}

std::vector<Command> Parser::TraceBack()
{
    // Kept arrivals are a choice among many: should every way that the
    // block as one literal run led to have been dropped, that run is still
    // the stream.
    if (At(size)[0].cost >= static_cast<uint32_t>(LiteralBits(size, true)))
        return {Command{Kind::Literals, size, 0}};
    std::vector<Command> commands;
    int position = size;
    int index = 0;
    while (position > 0) {
        const Arrival &arrival = At(position)[index];
        commands.push_back({arrival.kind, arrival.length, arrival.offset});
        index = arrival.from;
        position -= arrival.length;
    }
    std::reverse(commands.begin(), commands.end());
    return commands;
}

} // namespace

std::vector<unsigned char> Encode(const unsigned char *data, int size, int *delta)
{
    Parser parser(data, size);
    return Emit(data, size, parser.Parse(), delta);
}

} // namespace zx0
