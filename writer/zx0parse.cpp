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
#include <climits>
#include <cstdint>
#include <cstring>

namespace zx0 {

namespace {

// How hard the parse tries. Small blocks get every length of every match and
// more arrivals a position; large ones keep within their time.
struct Effort {
    int arrivals;        // kept a position
    int chainDepth;      // earlier occurrences a match search visits
    int lengthsUpTo;     // every length of a match up to this; beyond, the longest
    int skipFrom;        // a match this long is taken whole: the positions it
                         // covers look for no matches of their own
    int sameLength;      // farther offsets kept that match no longer than a
                         // nearer one: the same copy, but another last offset
    int sameLengthsUpTo; // their lengths offered, and their longest
};

// The effort for blocks of up to `largestBlock` bytes.
struct EffortStep {
    int largestBlock;
    Effort effort;
};

// clang-format off
constexpr EffortStep kEffortSteps[] = {
    // largestBlock   arrivals  chainDepth  lengthsUpTo  skipFrom  sameLength  sameLengthsUpTo
    {8192,           {16,       512,        64,          256,      64,         16}},
    {16384,          {8,        128,        64,          256,      8,          8}},
    {INT_MAX,        {4,        32,         16,          128,      0,          0}},
};
// clang-format on

Effort EffortFor(int size)
{
    const EffortStep *step = kEffortSteps;
    while (size > step->largestBlock)
        ++step;
    return step->effort;
}

struct Arrival {
    uint32_t cost;       // bits from the start of the stream
    uint16_t offset;     // the last offset once here
    uint16_t length;     // bytes the command produced
    uint8_t from;        // the arrival it follows, at this position less length
    Kind kind;           // the command that ends here
    uint8_t promise = 0; // bits its offset may save soon (see Rank)

    // The order in which arrivals are kept: the cost, less the promise.
    uint32_t Rank() const { return cost - promise; }
};

// The bits a copy of two bytes saves by taking `offset` as the last offset
// instead of as a new one.
constexpr int RepeatSaving(int offset)
{
    return NewCopyBits(offset, 2) - RepeatCopyBits(2);
}

// The most a promise can be: the saving for the farthest offset, whose new
// copy costs the most.
constexpr uint32_t kMostPromise = RepeatSaving(kMaxOffset);
static_assert(kMostPromise <= UINT8_MAX, "a promise is kept in a byte");

// An earlier occurrence of the bytes at a position.
struct Match {
    int offset;
    int length;
    bool longer; // longer than every nearer match
};

class Parser {
  public:
    Parser(const unsigned char *data_, int size_)
        : data(data_), size(size_), effort(EffortFor(size_)),
          arrivals(static_cast<size_t>(size_ + 1) * 2 * static_cast<size_t>(effort.arrivals)),
          counts(static_cast<size_t>(size_ + 1) * 2, 0), head(1 << 16, -1),
          previous(static_cast<size_t>(size_), -1), runBefore(static_cast<size_t>(size_), 0),
          runAfter(static_cast<size_t>(size_), 1)
    {
        for (int position = 1; position < size; ++position)
            if (data[position] == data[position - 1])
                runBefore[static_cast<size_t>(position)] =
                    runBefore[static_cast<size_t>(position - 1)] + 1;
        for (int position = size - 2; position >= 0; --position)
            if (data[position] == data[position + 1])
                runAfter[static_cast<size_t>(position)] =
                    runAfter[static_cast<size_t>(position + 1)] + 1;
    }

    std::vector<Command> Parse();

  private:
    // The arrivals at a position: first those by a copy, then (from index
    // effort.arrivals) those by literals, each kind cheapest first. The two
    // kinds are kept apart so that neither crowds out the other.
    Arrival *At(int position)
    {
        return &arrivals[static_cast<size_t>(position) * 2 * static_cast<size_t>(effort.arrivals)];
    }
    uint8_t &Count(int position, bool literal)
    {
        return counts[static_cast<size_t>(position) * 2 + (literal ? 1 : 0)];
    }
    // The index of the cheapest arrival at a position.
    int Cheapest(int position)
    {
        const Arrival *list = At(position);
        int best = -1;
        for (int i = 0; i < Count(position, false); ++i)
            if (best < 0 || list[i].cost < list[best].cost)
                best = i;
        for (int i = effort.arrivals; i < effort.arrivals + Count(position, true); ++i)
            if (best < 0 || list[i].cost < list[best].cost)
                best = i;
        return best;
    }
    uint8_t Promise(int position, const Arrival &arrival) const;
    bool RepeatsSoon(int position, int offset) const;
    void Offer(int position, const Arrival &arrival);
    void FindMatches(int position);
    int MatchLength(int position, int offset) const;
    // Offers a copy of each useful length up to `longest`, from `shortest`.
    template <typename Make>
    void OfferLengths(int position, int shortest, int longest, int upTo, Make make);
    std::vector<Command> TraceBack();

    const unsigned char *data;
    const int size;
    const Effort effort;
    std::vector<Arrival> arrivals; // effort.arrivals a position, cheapest first
    std::vector<uint8_t> counts;
    std::vector<int> head;          // the latest position of each pair of bytes
    std::vector<int> previous;      // the position before of the same pair
    std::vector<int> runBefore;     // bytes just before a position equal to its own
    std::vector<int> runAfter;      // bytes from a position on equal to its own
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
    int most = GammaBits(run) - GammaBits(other); // as they are now
    int power = 2;
    while (power <= run)
        power <<= 1;
    // From the power where the shorter run is within half of it on, the
    // difference stays the same.
    for (; power <= 1 << 17; power <<= 1) {
        const int grown = power - run;
        most = std::max(most, GammaBits(power) - GammaBits(other + grown));
        if (power >= 2 * (run - other))
            break;
    }
    return most - (GammaBits(run) - GammaBits(other));
}

// Whether arrival `a` is as good as `b` for everything that can follow: same
// state, and no dearer whatever comes next. A literal run's future cost
// depends on its length.
inline bool Dominates(const Arrival &a, const Arrival &b)
{
    if (a.offset != b.offset || (a.kind == Kind::Literals) != (b.kind == Kind::Literals))
        return false;
    if (a.kind != Kind::Literals)
        return a.cost <= b.cost;
    return a.cost + static_cast<uint32_t>(GrowthPenalty(a.length, b.length)) <= b.cost;
}

// Whether two bytes at offset match again within a few bytes from position:
// a copy from that last offset could follow a short literal run there.
bool Parser::RepeatsSoon(int position, int offset) const
{
    for (int at = position; at < position + 3 && at + 1 < size; ++at)
        if (at >= offset && data[at] == data[at - offset] && data[at + 1] == data[at + 1 - offset])
            return true;
    return false;
}

// An arrival whose offset can soon copy again from the last offset (after
// literals) may save a new offset's bits there: it ranks that much better
// among arrivals of about the same cost.
uint8_t Parser::Promise(int position, const Arrival &arrival) const
{
    const int offset = arrival.offset;
    if (!RepeatsSoon(arrival.kind == Kind::Literals ? position : position + 1, offset))
        return 0;
    const int saving = RepeatSaving(offset);
    return static_cast<uint8_t>(std::min<uint32_t>(arrival.cost, static_cast<uint32_t>(saving)));
}

// Keeps an arrival at `position` when it is among the best ranked of its
// list there (copies or literals) and no kept arrival is as good as it; the
// kept ones it is as good as are dropped. A full list takes it only in place
// of its last arrival, and only when it ranks strictly better; among equal
// ranks it goes after those kept. Its promise is worked out only when its
// cost leaves it a chance: with the largest promise it could have, it must
// still rank no worse than the last kept arrival of a full list.
void Parser::Offer(int position, const Arrival &offered)
{
    const bool literal = offered.kind == Kind::Literals;
    Arrival *list = At(position) + (literal ? effort.arrivals : 0);
    uint8_t &kept = Count(position, literal);
    int count = kept;
    // Ranked below every kept arrival of a full list, it is as good as none
    // of them either (an arrival as good as another ranks no lower). Most
    // offers are turned away here, before their promise is worked out.
    const bool full = count == effort.arrivals;
    if (full && list[count - 1].Rank() + kMostPromise < offered.cost)
        return;
    Arrival arrival = offered;
    arrival.promise = Promise(position, arrival);
    if (full && list[count - 1].Rank() < arrival.Rank())
        return;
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
        if (list[count - 1].Rank() <= arrival.Rank()) {
            kept = static_cast<uint8_t>(count);
            return;
        }
        --count;
    }
    int at = count;
    while (at > 0 && list[at - 1].Rank() > arrival.Rank())
        --at;
    std::memmove(&list[at + 1], &list[at], static_cast<size_t>(count - at) * sizeof *list);
    list[at] = arrival;
    kept = static_cast<uint8_t>(count + 1);
}

// The length of the match of the bytes at position with those offset bytes
// before. A match found one position earlier at the same offset is that
// long less one, without comparing.
int Parser::MatchLength(int position, int offset) const
{
    for (const Match &last : lastMatches)
        if (last.longer && last.offset == offset && last.length > 1)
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
    int others = effort.sameLength;
    const auto consider = [&](int earlier) {
        const int offset = position - earlier;
        const int length = MatchLength(position, offset);
        if (length > longest) {
            matches.push_back({offset, length, true});
            longest = length;
        } else if (length >= 2 && others > 0) {
            // The same copy as a nearer offset's, worth keeping for what
            // its offset can copy again just after it.
            matches.push_back({offset, length, false});
            --others;
        }
    };
    // Where the pair is two equal bytes, the chain runs through every earlier
    // run of that byte, position by position. Of a run's positions only two
    // can matter: the nearest, and the one whose run ends as many bytes on as
    // the run here does, whose match may go on past it; every other matches
    // no further than the nearest.
    const bool runPair = data[position] == data[position + 1];
    const int runHere = runAfter[static_cast<size_t>(position)];
    for (int earlier = head[static_cast<size_t>(pair)]; earlier >= 0 && depth-- > 0;
         earlier = previous[static_cast<size_t>(earlier)]) {
        if (position - earlier > kMaxOffset)
            break;
        consider(earlier);
        if (longest == size - position)
            break;
        if (runPair) {
            const int start = earlier - runBefore[static_cast<size_t>(earlier)];
            const int aligned = earlier + runAfter[static_cast<size_t>(earlier)] - runHere;
            // Farther offsets kept for another last offset: a few of the
            // run's next positions as well.
            for (int next = earlier - 1; next >= start && next > earlier - 8 && others > 0; --next)
                if (next != aligned && position - next <= kMaxOffset)
                    consider(next);
            if (aligned >= start && aligned < earlier && position - aligned <= kMaxOffset)
                consider(aligned);
            earlier = start;
        }
    }
    previous[static_cast<size_t>(position)] = head[static_cast<size_t>(pair)];
    head[static_cast<size_t>(pair)] = position;
}

template <typename Make>
void Parser::OfferLengths(int position, int shortest, int longest, int upTo, Make make)
{
    const int every = std::min(longest, upTo);
    for (int length = shortest; length <= every; ++length)
        Offer(position + length, make(length));
    // Past that, the lengths where a length code grows (the last that is
    // still short, for a copy from a new offset or from the last one), and
    // the longest.
    for (int power = 2; power < longest; power <<= 1) {
        for (int length = power; length <= power + 1; ++length)
            if (length > every && length >= shortest && length < longest)
                Offer(position + length, make(length));
    }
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
        const int copies = Count(position, false);
        const int literals = Count(position, true);
        for (int slot = 0; slot < copies + literals; ++slot) {
            const int index = slot < copies ? slot : effort.arrivals + slot - copies;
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
                OfferLengths(position, 1, length, effort.lengthsUpTo, [&](int n) {
                    return Arrival{here.cost + static_cast<uint32_t>(RepeatCopyBits(n)),
                                   here.offset, static_cast<uint16_t>(n), from, Kind::RepeatCopy};
                });
            } else {
                Offer(position + 1, {here.cost + static_cast<uint32_t>(LiteralBits(1, false)),
                                     here.offset, 1, from, Kind::Literals});
            }
        }
        if (covered)
            continue;
        // Copies from new offsets follow the cheapest arrival; each length
        // is taken from the nearest offset that reaches it.
        const int cheapest = Cheapest(position);
        const uint32_t base = list[cheapest].cost;
        int shortest = 2;
        int longest = 0;
        for (const Match &match : matches) {
            OfferLengths(position, match.longer ? shortest : 2, match.length,
                         match.longer ? effort.lengthsUpTo : effort.sameLengthsUpTo, [&](int n) {
                             return Arrival{
                                 base + static_cast<uint32_t>(NewCopyBits(match.offset, n)),
                                 static_cast<uint16_t>(match.offset), static_cast<uint16_t>(n),
                                 static_cast<uint8_t>(cheapest), Kind::NewCopy};
                         });
            if (match.longer)
                shortest = match.length + 1;
            longest = std::max(longest, match.length);
        }
        if (longest >= effort.skipFrom)
            coveredUpTo = position + longest;
    }
    return TraceBack();
}

std::vector<Command> Parser::TraceBack()
{
    // Kept arrivals are a choice among many: should every way that the
    // block as one literal run led to have been dropped, that run is still
    // the stream.
    int index = Cheapest(size);
    if (At(size)[index].cost >= static_cast<uint32_t>(LiteralBits(size, true)))
        return {Command{Kind::Literals, size, 0}};
    std::vector<Command> commands;
    int position = size;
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
