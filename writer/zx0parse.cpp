// Choosing the commands of a ZX0 stream: a dynamic program over the states
// a command can leave, restricted to the offsets a match finder offers.
//
// A state at position q is the last command's kind and the last offset:
// - C(q, o): a copy ends at q, leaving last offset o (a new copy from o, or
//   a repeat copy while o was last);
// - L(q, o): a literal run ends at q with last offset o, and the byte at q
//   matches the one o back, so that a repeat copy may start there.
// A new copy may follow any state and literals any copy, so for those the
// cheapest state at a position (best) or the cheapest copy (bestCopy)
// stands for all the others. Only two moves keep the offset: literals carry
// C(p, o) on to L(q, o), and a repeat copy carries L(p, o) on to C(q, o).
//
// Every command length is tried without a loop over lengths: a command's cost
// depends on its length only through a gamma code (and 8 bits a literal
// byte), and a gamma code is as long for every length from 2^k to
// 2^(k+1) - 1. So the best start of a command ending at q is the best over
// about log2(q) bands of starts, each one lookup: a range minimum of `best`
// for new copies, or a search in a list of starts for the moves that keep the
// offset (Starts).
//
// The offsets followed at q are those of the matches covering the byte before
// it (each found once, by the match finder at some position of the match, or
// by a repeat copy starting; the finder chains positions by their first two
// bytes, and the ends of runs of one byte by the four bytes from there, so
// that a long match starting in a run is found however many runs lie
// between), and those of recent copies for the literal states. Where many
// offsets match equally (runs of one byte, data with a period), the one a
// copy takes decides which repeat copies can follow: the finder also offers
// the offsets that line later runs of the byte up with earlier ones, and,
// outside runs, the farther offsets that match most of the bytes after the
// pair. A state that costs more than the cheapest of its kind by more than
// its offset could ever save later is dropped, and so is its offset until it
// is found again.
#include "writer/zx0.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

namespace zx0 {

namespace {

constexpr int kInfinity = INT_MAX / 2;

// floor(log2(value)), value 1 or more.
int Log2(int value)
{
    return 31 - __builtin_clz(static_cast<unsigned>(value));
}

// The most bits that holding `offset` as the last offset can save on what
// follows: a later copy from it costs a repeat copy instead of a new one.
int OffsetWorth(int offset)
{
    return GammaBits((offset - 1) / 128 + 1) + 9;
}

// What a new copy's length adds to one of length 2 for the lengths
// [2^k + 1, 2^(k+1)].
int BandBits(int k)
{
    return GammaBits(1 << k) - 1;
}

// The places a command that keeps the offset may start from, each with a
// value to which the command's own length adds only a gamma code. A start
// worth no less than a later one is dropped: from the later one every command
// is shorter, so its gamma code is never longer. Those left are worth more
// the later they are, so within a band of lengths the earliest wins.
class Starts {
  public:
    void Add(int position, int value)
    {
        while (!entries.empty() && entries.back().value >= value)
            entries.pop_back();
        entries.push_back({position, value});
    }

    void Clear() { entries.clear(); }

    // The least value of the starts from position on: the first of them.
    int CheapestFrom(int position) const
    {
        const auto it =
            std::lower_bound(entries.begin(), entries.end(), position,
                             [](const Entry &entry, int from) { return entry.position < from; });
        return it == entries.end() ? kInfinity : it->value;
    }

    // The cheapest start of a command ending at `end` (1 byte or more, and
    // at most `longest`): value + bandCost(k), k the band [2^k, 2^(k+1)) of
    // its length.
    template <typename BandCost>
    void Best(int end, BandCost bandCost, int *bestCost, int *bestStart,
              int longest = INT_MAX) const
    {
        if (entries.empty())
            return;
        const int first = std::max(entries.front().position, end - longest);
        // The first start of each band, the bands taken from the shortest
        // lengths on: a few steps back from the last band's, or a search.
        auto from = entries.end();
        for (int k = 0; end - (1 << k) >= first; ++k) {
            const int earliest = end - (1 << (k + 1)) + 1;
            int steps = 4;
            while (from != entries.begin() && (from - 1)->position >= earliest && steps-- > 0)
                --from;
            if (steps < 0)
                from = std::lower_bound(
                    entries.begin(), from, earliest,
                    [](const Entry &entry, int position) { return entry.position < position; });
            if (from == entries.end() || from->position > end - (1 << k))
                continue;
            const int cost = from->value + bandCost(k);
            if (cost < *bestCost) {
                *bestCost = cost;
                *bestStart = from->position;
            }
        }
    }

  private:
    struct Entry {
        int position;
        int value;
    };
    std::vector<Entry> entries;
};

// The position of the least value over each band of positions before q,
// [q - 2^(k+1), q - 2^k - 1] for each k (positions 1 and up), as q moves on
// one at a time. Each band keeps, in order, the positions in it that no later
// one in it undercuts: their values never fall, so the first is the band's
// least, and the first from any position on is the least from there. Of equal
// values the earliest position is the one given.
class BandMinima {
  public:
    explicit BandMinima(const std::vector<int> &values_) : values(values_) {}

    // Moves the bands on to q: position q - 2^k - 1 enters band k, and the
    // one before q - 2^(k+1) leaves it.
    void MoveTo(int q)
    {
        for (int k = 0; (1 << k) + 2 <= q; ++k) {
            if (static_cast<size_t>(k) == bands.size())
                bands.emplace_back();
            Band &band = bands[static_cast<size_t>(k)];
            const int entering = q - (1 << k) - 1;
            while (band.positions.size() > band.first &&
                   values[static_cast<size_t>(band.positions.back())] >
                       values[static_cast<size_t>(entering)])
                band.positions.pop_back();
            band.positions.push_back(entering);
            while (band.positions[band.first] < q - (1 << (k + 1)))
                ++band.first;
            // The positions that left are dropped once they are most of them.
            if (band.first >= 1024 && 2 * band.first >= band.positions.size()) {
                band.positions.erase(band.positions.begin(),
                                     band.positions.begin() + static_cast<long>(band.first));
                band.first = 0;
            }
        }
    }

    // The position of the least value of band k from position `from` on.
    int LeastFrom(int k, int from) const
    {
        const Band &band = bands[static_cast<size_t>(k)];
        return *std::lower_bound(band.positions.begin() + static_cast<long>(band.first),
                                 band.positions.end(), from);
    }
    // The position of the least value of band k.
    int Least(int k) const
    {
        const Band &band = bands[static_cast<size_t>(k)];
        return band.positions[band.first];
    }

  private:
    struct Band {
        std::vector<int> positions;
        size_t first = 0; // positions before it have left the band
    };
    const std::vector<int> &values;
    std::vector<Band> bands;
};

// How a kept state was reached, for the way back: its command's length and,
// for copies, whether it was a repeat copy (the top bit of `offset`, as
// offsets take 15 bits).
constexpr int kRepeatBit = 0x8000;

// The states of a whole block, read back by index on the way back: a list
// that grows in large chunks, never copying what it holds, so that it takes
// little more memory than the states and few allocations.
template <typename State>
class StateLog {
  public:
    void push_back(const State &state)
    {
        if (used == kChunk || chunks.empty()) {
            chunks.emplace_back(new State[kChunk]);
            used = 0;
        }
        chunks.back()[used++] = state;
        ++count;
    }
    size_t size() const { return count; }
    const State &operator[](size_t i) const { return chunks[i / kChunk][i % kChunk]; }

  private:
    static constexpr size_t kChunk = 1 << 15;
    std::vector<std::unique_ptr<State[]>> chunks;
    size_t used = 0;
    size_t count = 0;
};
struct CopyState {
    uint16_t offset;
    uint16_t length;
};
struct LiteralState {
    uint16_t offset;
    uint16_t length;
};

// How hard the parse tries: the larger the block, the fewer states each
// position can afford.
struct Effort {
    int chainDepth;  // earlier positions a match search visits
    int sameLength;  // farther offsets it follows that match no longer than a
                     // nearer one: the same copy, but another last offset
    int runOffsets;  // positions of an earlier run of one byte tried besides
                     // its nearest and the one whose run ends in step
    int laterRuns;   // later runs of the byte that the offsets tried from an
                     // earlier run may line up with
    int recentReach; // how far after its last copy state an offset's literal
                     // states are followed, and the offset tried as a match
    int copies;      // copy states kept a position
    int recent;      // recent offsets followed (by how cheap their literal
                     // states may be)
    int slack;       // bits over the cheapest copy that a copy state may cost
                     // beyond its offset's own worth
    int endDepth;    // earlier positions a search for a match of four bytes
                     // or more visits, outside runs
    int aheadRuns;   // later runs of the byte lined up from the start of a run
                     // with an earlier one, wherever in the run that can start
    int farOffsets;  // farther offsets of the pair chain beyond `sameLength`
                     // followed for the bytes after the pair that they match
    int shortDepth;  // earlier positions the pair chain visits beyond
                     // chainDepth, outside runs, while every match is short
};

Effort EffortFor(int size)
{
    // chainDepth sameLength runOffsets laterRuns recentReach copies recent slack
    // endDepth aheadRuns farOffsets shortDepth
    if (size <= 8192)
        return {64, 8, 8, 1, 64, 128, 64, 4, 64, 6, 0, 0};
    if (size <= 16384)
        return {256, 32, 8, 1, 64, 256, 128, 4, 256, 0, 8, 0};
    return {48, 8, 8, 0, 64, 64, 48, 2, 176, 0, 2, 64};
}

// The bytes after a pair by which farther offsets are ranked, and the longest
// match found so far under which they are ranked at all: past it, copies are
// long and the offsets of short ones matter little.
constexpr int kFarWindow = 16;
constexpr int kFarLongest = 8;

// How many of the 8 bytes at a equal those at b.
int EqualBytes(const unsigned char *a, const unsigned char *b)
{
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    const uint64_t differ = x ^ y;
    // The top bit of each byte of `nonzero` is set where differ's byte is not
    // 0; the bits of the others, moved to the bottom of their bytes, are
    // summed into the top byte.
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    const uint64_t nonzero = ((differ & kLow7) + kLow7) | differ;
    return static_cast<int>((((~nonzero & ~kLow7) >> 7) * 0x0101010101010101ull) >> 56);
}

// What the parse follows of one offset.
// The match of an offset that the parse follows: apart from the rest of what
// it keeps of the offset, as the match finder reads it for every offset it
// meets.
struct Span {
    int start = 0;       // the bytes from here to end match those o back
    int end = -1;        // followed while a copy can end at or before it
    bool active = false; // copies from it are being tried
    bool listed = false; // in the list of active offsets
};
struct OffsetTrack {
    int repeatRun = -1;  // the match start that the repeat starts belong to
    int lastCopy = -1;   // the last position a copy state of it was kept
    bool recent = false; // in the list of recent offsets
    Starts literalsFrom; // copy states: C(p) - 8p, for literals to follow
    Starts repeatFrom;   // literal states of the current match, for a repeat
};

// Links each of `positions` (in increasing order) to the latest one before it
// with the same key, in `previous` (indexed by position; the others are left
// as they are). A stable sort of the positions by key, a byte of it a pass,
// lists the positions of each key in order, without a table of every key.
void ChainByKey(const std::vector<int> &positions, const std::vector<uint16_t> &keys,
                std::vector<int> &previous)
{
    const size_t n = positions.size();
    std::vector<uint32_t> order(n);
    std::vector<uint32_t> sorted(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<uint32_t>(i);
    for (const int shift : {0, 8}) {
        size_t starts[257] = {};
        for (size_t i = 0; i < n; ++i)
            ++starts[((keys[i] >> shift) & 255) + 1];
        for (size_t b = 1; b < 257; ++b)
            starts[b] += starts[b - 1];
        for (const uint32_t i : order)
            sorted[starts[(keys[i] >> shift) & 255]++] = i;
        order.swap(sorted);
    }
    for (size_t i = 1; i < n; ++i)
        if (keys[order[i]] == keys[order[i - 1]])
            previous[static_cast<size_t>(positions[order[i]])] = positions[order[i - 1]];
}

class Parser {
  public:
    Parser(const unsigned char *data_, int size_);
    std::vector<Command> Parse();

  private:
    int MatchLength(int position, int offset) const;
    int MatchStart(int position, int offset) const;
    int EndKey(int position) const;
    void Follow(int offset, int start, int end);
    void FindMatches(int position);
    std::vector<Command> TraceBack();
    size_t At(int position) const { return static_cast<size_t>(position); }

    const unsigned char *data;
    const int size;
    const int maxOffset;
    const Effort effort;
    std::vector<int> previous; // the position before with the same pair of bytes
    // The same over the positions where no run of one byte goes on (the
    // last byte of each run, and every byte outside runs), by a hash of the
    // four bytes from there: where the match of a run goes on past it.
    std::vector<int> endPrevious;
    std::vector<int> runBefore; // bytes just before a position equal to its own
    std::vector<int> runAfter;  // bytes from a position on equal to its own
    std::vector<int> nextRun;   // at the start of a run of two bytes or more:
                                // the start of the next run of its byte, or -1
    std::vector<Span> spans;
    std::vector<OffsetTrack> tracks;
    std::vector<int> active; // offsets whose match reaches the current position
    std::vector<int> recent; // offsets with a copy state lately
    std::vector<int> recentPairs; // those whose pair of bytes from q - 1 matches
    std::vector<std::pair<int, int>> far; // farther offsets kept, by score

    std::vector<int> best;
    std::vector<int> bestCopy;
    std::vector<int> bestCopyOffset;
    std::vector<int> bestLiterals;
    std::vector<int> bestLiteralsLength;
    StateLog<CopyState> copies;
    StateLog<LiteralState> literals;
    std::vector<int> copiesAt;
    std::vector<int> literalsAt;
};

Parser::Parser(const unsigned char *data_, int size_)
    : data(data_), size(size_), maxOffset(std::min(size_ - 1, kMaxOffset)),
      effort(EffortFor(size_)), previous(static_cast<size_t>(size_), -1),
      endPrevious(static_cast<size_t>(size_), -1), runBefore(static_cast<size_t>(size_), 0),
      runAfter(static_cast<size_t>(size_), 1), nextRun(static_cast<size_t>(size_), -1),
      spans(static_cast<size_t>(maxOffset + 1)), tracks(static_cast<size_t>(maxOffset + 1)),
      best(static_cast<size_t>(size_ + 1), kInfinity),
      bestCopy(static_cast<size_t>(size_ + 1), kInfinity),
      bestCopyOffset(static_cast<size_t>(size_ + 1), 0),
      bestLiterals(static_cast<size_t>(size_ + 1), kInfinity),
      bestLiteralsLength(static_cast<size_t>(size_ + 1), 0),
      copiesAt(static_cast<size_t>(size_ + 2), 0), literalsAt(static_cast<size_t>(size_ + 2), 0)
{
    for (int position = 1; position < size; ++position)
        if (data[position] == data[position - 1])
            runBefore[At(position)] = runBefore[At(position - 1)] + 1;
    for (int position = size - 2; position >= 0; --position)
        if (data[position] == data[position + 1])
            runAfter[At(position)] = runAfter[At(position + 1)] + 1;
    int runStarts[256];
    std::fill(std::begin(runStarts), std::end(runStarts), -1);
    for (int position = size - 1; position >= 0; --position)
        if (runBefore[At(position)] == 0 && runAfter[At(position)] >= 2) {
            nextRun[At(position)] = runStarts[data[position]];
            runStarts[data[position]] = position;
        }
    std::vector<int> pairs;
    std::vector<uint16_t> pairKeys;
    for (int position = 0; position + 1 < size; ++position) {
        pairs.push_back(position);
        pairKeys.push_back(static_cast<uint16_t>(data[position] | data[position + 1] << 8));
    }
    ChainByKey(pairs, pairKeys, previous);
    std::vector<int> ends;
    std::vector<uint16_t> endKeys;
    for (int position = 0; position + 4 <= size; ++position)
        if (runAfter[At(position)] == 1) {
            ends.push_back(position);
            endKeys.push_back(static_cast<uint16_t>(EndKey(position)));
        }
    ChainByKey(ends, endKeys, endPrevious);
}

// The length of the match of the bytes at position with those offset bytes
// before; runs of one byte on both sides are stepped over whole.
int Parser::MatchLength(int position, int offset) const
{
    int at = position;
    while (at < size) {
        if (data[at] != data[at - offset])
            break;
        const int step = std::min(runAfter[At(at)], runAfter[At(at - offset)]);
        at += step;
        if (step > 1)
            continue;
        while (at + 8 <= size) {
            uint64_t a;
            uint64_t b;
            std::memcpy(&a, data + at, 8);
            std::memcpy(&b, data + at - offset, 8);
            if (a != b) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                // Straight to the first byte that differs (the lowest).
                at += __builtin_ctzll(a ^ b) / 8;
#endif
                break;
            }
            at += 8;
        }
    }
    return at - position;
}

// The first position of the match at offset that runs on to position: the
// bytes from it to position - 1 all match those offset back.
int Parser::MatchStart(int position, int offset) const
{
    int at = position;
    while (at - 1 >= offset && data[at - 1] == data[at - 1 - offset])
        at -= std::min(runBefore[At(at - 1)], runBefore[At(at - 1 - offset)]) + 1;
    return at;
}

// The chain key of the four bytes from position.
int Parser::EndKey(int position) const
{
    uint32_t bytes;
    std::memcpy(&bytes, data + position, 4);
    return static_cast<int>((bytes * 2654435761u) >> 16);
}

// Follows offset over the match from start to end (end excluded): copies
// from it may end anywhere after start up to end.
void Parser::Follow(int offset, int start, int end)
{
    Span &span = spans[At(offset)];
    if (span.active && span.start == start && span.end >= end)
        return;
    span.start = start;
    span.end = end;
    span.active = true;
    if (!span.listed) {
        span.listed = true;
        active.push_back(offset);
    }
}

// The matches of the bytes at position with earlier bytes: every offset whose
// match of two bytes or more is not followed yet starts to be. Earlier
// positions are found through the chain of positions that start with the
// same two bytes; where those are two equal bytes, the chain steps over each
// earlier run of the byte, taking from it only its nearest position and the
// one whose run ends as many bytes on as the run here does.
void Parser::FindMatches(int position)
{
    if (position + 1 >= size)
        return;
    int longest = 1;
    int depth = effort.chainDepth;
    int others = effort.sameLength;
    const bool runPair = data[position] == data[position + 1];
    // Outside runs, while the pair chain is walked and every match is short,
    // the farther offsets past `others` that cannot match longer are ranked
    // by how many of the bytes after the pair they match too: where a short
    // copy's offset is taken matters for the repeat copies after it (as in
    // data with a period, where every multiple of it matches the pair).
    bool rankFar = effort.farOffsets > 0 && !runPair && position + 2 + kFarWindow <= size;
    far.clear();
    const auto rank = [&](int earlier) {
        if (!rankFar || longest > kFarLongest)
            return;
        int score = 0;
        for (int i = 2; i < 2 + kFarWindow; i += 8)
            score += EqualBytes(data + position + i, data + earlier + i);
        if (far.size() < static_cast<size_t>(effort.farOffsets)) {
            far.push_back({score, position - earlier});
            return;
        }
        const auto least = std::min_element(far.begin(), far.end());
        if (score > least->first)
            *least = {score, position - earlier};
    };
    // Follows offset from p on, unless its match there is followed already.
    const auto followFrom = [&](int offset, int p) {
        const Span &span = spans[At(offset)];
        if (!(span.active && span.start <= p && span.end >= p + 2))
            Follow(offset, MatchStart(p, offset), p + MatchLength(p, offset));
    };
    // Farther offsets that match no longer than a nearer one are followed
    // while `others` lasts, unless `always`.
    const auto consider = [&](int earlier, bool always = false) {
        // Only a longer match is of use once `others` is spent: one byte
        // tells whether this one can be.
        if (!always && others <= 0 &&
            (position + longest >= size || data[position + longest] != data[earlier + longest])) {
            rank(earlier);
            return;
        }
        const int offset = position - earlier;
        const Span &span = spans[At(offset)];
        // A match found before that runs on past here is known whole.
        const bool known = span.start <= position && span.end >= position + 2;
        const int length = known ? span.end - position : MatchLength(position, offset);
        if (length > longest) {
            longest = length;
        } else if (length < 2 || (others <= 0 && !always)) {
            return;
        } else if (!always) {
            --others;
        }
        Follow(offset, known ? span.start : MatchStart(position, offset), position + length);
    };
    const int runHere = runAfter[At(position)];
    // Past chainDepth the chain goes on, outside runs, while every match
    // found is short: for the farther offsets ranked above.
    int further = runPair ? 0 : effort.shortDepth;
    const auto goOn = [&] { return depth-- > 0 || (further-- > 0 && longest <= kFarLongest); };
    for (int earlier = previous[At(position)]; earlier >= 0 && goOn();
         earlier = previous[At(earlier)]) {
        if (position - earlier > maxOffset)
            break;
        consider(earlier);
        if (runPair) {
            const int start = earlier - runBefore[At(earlier)];
            const int aligned = earlier + runAfter[At(earlier)] - runHere;
            if (aligned >= start && aligned < earlier && position - aligned <= maxOffset)
                consider(aligned);
            // A few more of the run's positions: the same copy, but offsets
            // that a later repeat may want (as they are taken for those
            // offsets, only while `others` lasts).
            for (int next = earlier - 1, more = effort.runOffsets;
                 next >= start && more > 0 && others > 0; --next, --more)
                if (next != aligned && position - next <= maxOffset)
                    consider(next);
            // The offsets that, copied from here, line a later run of the
            // byte up with this earlier one, end to end or start to start:
            // a repeat copy there then takes the whole run.
            const int end = earlier + runAfter[At(earlier)];
            int later = effort.laterRuns > 0 ? nextRun[At(position - runBefore[At(position)])] : -1;
            for (int runs = effort.laterRuns; runs > 0 && later >= 0;
                 --runs, later = nextRun[At(later)])
                for (const int offset : {later + runAfter[At(later)] - end, later - start})
                    if (offset > 0 && offset <= position && offset <= maxOffset)
                        consider(position - offset, true);
            // From the start of a run, more later runs are lined up: each
            // such offset is followed from the first position of this run
            // whose source, that far back, is two bytes of the run's byte
            // (the source steps over at most a few runs to find them).
            later = runBefore[At(position)] == 0 ? nextRun[At(position)] : -1;
            for (int runs = effort.aheadRuns; runs > 0 && later >= 0;
                 --runs, later = nextRun[At(later)])
                for (const int offset : {later + runAfter[At(later)] - end, later - start}) {
                    if (offset <= 0 || offset > maxOffset || offset > position + runHere - 2)
                        continue;
                    int source = std::max(position - offset, 0);
                    for (int steps = 0; steps < 4 && source + offset + 1 < position + runHere;
                         ++steps, source += runAfter[At(source)])
                        if (data[source] == data[position] && runAfter[At(source)] >= 2) {
                            followFrom(offset, source + offset);
                            break;
                        }
                }
            earlier = start;
        }
    }
    rankFar = false;
    for (const std::pair<int, int> &kept : far)
        followFrom(kept.second, position);
    // A match longer than the run of one byte at position (of length r, 1
    // outside runs) comes from an earlier run of the byte as long at least
    // whose end is followed by the same bytes as the end of this one: the
    // chain from the last byte of the run here (outside runs, position
    // itself) goes on to such ends before this position, by their hash.
    const int last = position + runHere - 1;
    if (last + 4 <= size) {
        depth = runHere == 1 ? effort.endDepth : effort.chainDepth;
        for (int end = endPrevious[At(last)]; end >= 0 && depth-- > 0;
             end = endPrevious[At(end)]) {
            const int earlier = end - (runHere - 1);
            if (position - earlier > maxOffset)
                break;
            // (Outside runs every position of the chain will do.)
            if (runHere == 1 || (earlier >= 0 && runBefore[At(end)] >= runHere - 1))
                consider(earlier);
        }
    }
    // The offsets of recent copies, wherever they match again: a copy from
    // one of them may be dearer now than from a nearer offset, and pay off
    // in the repeat copies after it. (The parse lists those whose pair
    // matches here as it checks the byte after it, a step before.)
    for (const int offset : recentPairs)
        consider(position - offset, true);
}

std::vector<Command> Parser::Parse()
{
    const int n = size;
    // Position 0 holds no command, so no copy starts there: the bands hold
    // positions 1 and up.
    BandMinima bestBefore(best);
    // A literal run from p to q costs C(p) + 1 + gamma + 8 (q - p): the
    // starts hold C(p) - 8p. The stream starts as if after a copy with last
    // offset 1, with one bit less for the indicator it leaves out.
    Starts anyLiteralsFrom;
    anyLiteralsFrom.Add(0, -1);
    if (maxOffset >= 1) {
        OffsetTrack &first = tracks[1];
        first.literalsFrom.Add(0, -1);
        first.lastCopy = 0;
        first.recent = true;
        recent.push_back(1);
    }

    struct Found {
        int offset;
        int cost;
        int start;
        bool repeat;
    };
    std::vector<Found> found;
    std::vector<std::pair<int, int>> ranked; // recent offsets by their cheapest start
    struct Band {
        int value;
        int start;
    };
    std::vector<Band> fullBands(32);
    for (int q = 1; q <= n; ++q) {
        copiesAt[At(q)] = static_cast<int>(copies.size());
        literalsAt[At(q)] = static_cast<int>(literals.size());
        // A copy ending at q starts at q - 2 or before.
        if (q >= 2)
            FindMatches(q - 2);
        bestBefore.MoveTo(q);

        // fullBands[k]: the cheapest start of a new copy of 2 to 2^k bytes
        // ending at q, its value best + what the length adds to a copy of 2
        // (the same for every offset).
        fullBands[0] = {kInfinity, 0};
        for (int k = 0; (1 << (k + 1)) <= q - 1; ++k) {
            fullBands[At(k + 1)] = fullBands[At(k)];
            const int p = bestBefore.Least(k);
            if (best[At(p)] + BandBits(k) < fullBands[At(k)].value)
                fullBands[At(k + 1)] = {best[At(p)] + BandBits(k), p};
        }
        // Copy states.
        found.clear();
        int cheapestCopy = kInfinity;
        size_t kept = 0;
        for (const int o : active) {
            Span &span = spans[At(o)];
            if (span.end < q || !span.active) {
                span.active = false;
                span.listed = false;
                continue;
            }
            active[kept++] = o;
            if (span.start > q - 1)
                continue;
            const int run = q - span.start;
            int cost = kInfinity;
            int start = 0;
            OffsetTrack &track = tracks[At(o)];
            if (track.repeatRun == span.start)
                track.repeatFrom.Best(
                    q, [](int k) { return RepeatCopyBits(1 << k); }, &cost, &start);
            bool repeat = cost < kInfinity;
            // New copies of lengths [2^k + 1, 2^(k+1)] share a cost.
            const int longest = std::min(run, q - 1);
            if (longest >= 2) {
                // Lengths [2^k + 1, 2^(k+1)] for k below `full` are all
                // within the match; the band k = full only up to `longest`.
                const int full = Log2(longest);
                int before = fullBands[At(full)].value;
                int p = fullBands[At(full)].start;
                if (longest > (1 << full)) {
                    const int partial = bestBefore.LeastFrom(full, q - longest);
                    if (best[At(partial)] + BandBits(full) < before) {
                        before = best[At(partial)] + BandBits(full);
                        p = partial;
                    }
                }
                const int newCost = before + NewCopyBits(o, 2);
                if (newCost < cost) {
                    cost = newCost;
                    start = p;
                    repeat = false;
                }
            }
            if (cost < kInfinity) {
                found.push_back({o, cost, start, repeat});
                cheapestCopy = std::min(cheapestCopy, cost);
            }
        }
        active.resize(kept);
        bestCopy[At(q)] = cheapestCopy;
        // Only the cheapest few are kept, nearer offsets first among equals.
        const auto cheaper = [](const Found &a, const Found &b) {
            return a.cost != b.cost ? a.cost < b.cost : a.offset < b.offset;
        };
        if (found.size() > static_cast<size_t>(effort.copies)) {
            std::nth_element(found.begin(), found.begin() + effort.copies, found.end(), cheaper);
            for (size_t i = static_cast<size_t>(effort.copies); i < found.size(); ++i)
                spans[At(found[i].offset)].active = false;
            found.resize(static_cast<size_t>(effort.copies));
        }
        for (const Found &f : found) {
            if (f.cost > cheapestCopy + OffsetWorth(f.offset) + effort.slack) {
                // Not worth following until the finder offers it again.
                spans[At(f.offset)].active = false;
                continue;
            }
            OffsetTrack &track = tracks[At(f.offset)];
            if (f.cost == cheapestCopy && bestCopyOffset[At(q)] == 0)
                bestCopyOffset[At(q)] = f.offset;
            copies.push_back({static_cast<uint16_t>(f.offset | (f.repeat ? kRepeatBit : 0)),
                              static_cast<uint16_t>(q - f.start)});
            track.literalsFrom.Add(q, f.cost - 8 * q);
            track.lastCopy = q;
            if (!track.recent) {
                track.recent = true;
                recent.push_back(f.offset);
            }
        }

        // Literal runs.
        const auto literalBand = [q](int k) {
            return LiteralBits(1 << k, false) - 8 * (1 << k) + 8 * q;
        };
        int start = 0;
        anyLiteralsFrom.Best(q, literalBand, &bestLiterals[At(q)], &start);
        bestLiteralsLength[At(q)] = q - start;
        best[At(q)] = std::min(bestLiterals[At(q)], bestCopy[At(q)]);
        if (q < n) {
            kept = 0;
            recentPairs.clear();
            for (const int o : recent) {
                OffsetTrack &track = tracks[At(o)];
                if (track.lastCopy < q - effort.recentReach) {
                    track.recent = false;
                    continue;
                }
                recent[kept++] = o;
                if (o > q || data[q] != data[q - o])
                    continue;
                // The pair from q - 1 matches o back: the match finder
                // follows o there, at the next step.
                if (o <= q - 1 && data[q - 1] == data[q - 1 - o])
                    recentPairs.push_back(o);
                int cost = kInfinity;
                int from = 0;
                track.literalsFrom.Best(q, literalBand, &cost, &from, effort.recentReach);
                if (cost > best[At(q)] + OffsetWorth(o) + effort.slack)
                    continue;
                literals.push_back({static_cast<uint16_t>(o), static_cast<uint16_t>(q - from)});
                // A repeat copy may start here: follow the offset over the
                // match that q is part of.
                const Span &span = spans[At(o)];
                const int matchStart =
                    span.active && span.start <= q && span.end >= q ? span.start : MatchStart(q, o);
                if (track.repeatRun != matchStart) {
                    track.repeatFrom.Clear();
                    track.repeatRun = matchStart;
                }
                track.repeatFrom.Add(q, cost);
                if (!(span.active && span.start == matchStart && span.end > q))
                    Follow(o, matchStart, q + MatchLength(q, o));
            }
            recent.resize(kept);
        }
        // Of the recent offsets only the few whose literal states may cost
        // least are followed: the list is cut back to that many once it has
        // grown by half as many again.
        if (recent.size() > static_cast<size_t>(effort.recent + effort.recent / 2)) {
            ranked.clear();
            for (const int o : recent)
                ranked.push_back(
                    {tracks[At(o)].literalsFrom.CheapestFrom(q - effort.recentReach), o});
            const auto cut = ranked.begin() + effort.recent;
            std::nth_element(ranked.begin(), cut, ranked.end());
            for (auto it = cut; it != ranked.end(); ++it)
                tracks[At(it->second)].recent = false;
            recent.clear();
            for (auto it = ranked.begin(); it != cut; ++it)
                recent.push_back(it->second);
            // In their new order (which the finder's ties follow), for the
            // pair from q - 1, which the finder reaches if q is not the end.
            recentPairs.clear();
            for (const int o : recent)
                if (q < n && o <= q - 1 && data[q - 1] == data[q - 1 - o] && data[q] == data[q - o])
                    recentPairs.push_back(o);
        }
        if (bestCopy[At(q)] < kInfinity)
            anyLiteralsFrom.Add(q, bestCopy[At(q)] - 8 * q);
    }
    copiesAt[At(n + 1)] = static_cast<int>(copies.size());
    literalsAt[At(n + 1)] = static_cast<int>(literals.size());
    return TraceBack();
}

// Back from the end, along the way each state was reached.
std::vector<Command> Parser::TraceBack()
{
    const auto findCopy = [this](int q, int offset) -> const CopyState & {
        for (int i = copiesAt[At(q)];; ++i)
            if ((copies[At(i)].offset & ~kRepeatBit) == offset)
                return copies[At(i)];
    };
    const auto findLiterals = [this](int q, int offset) -> const LiteralState & {
        for (int i = literalsAt[At(q)];; ++i)
            if (literals[At(i)].offset == offset)
                return literals[At(i)];
    };
    std::vector<Command> commands;
    enum class State { Best, AnyLiterals, Copy, Literals } state = State::Best;
    int q = size;
    int offset = 0;
    while (q > 0) {
        switch (state) {
        case State::Best:
            if (bestCopy[At(q)] <= bestLiterals[At(q)]) {
                state = State::Copy;
                offset = bestCopyOffset[At(q)];
            } else {
                state = State::AnyLiterals;
            }
            break;
        case State::AnyLiterals: {
            const int length = bestLiteralsLength[At(q)];
            commands.push_back({Kind::Literals, length, 0});
            q -= length;
            state = State::Copy;
            offset = bestCopyOffset[At(q)];
            break;
        }
        case State::Copy: {
            const CopyState &copy = findCopy(q, offset);
            if (copy.offset & kRepeatBit) {
                commands.push_back({Kind::RepeatCopy, copy.length, 0});
                state = State::Literals;
            } else {
                commands.push_back({Kind::NewCopy, copy.length, offset});
                state = State::Best;
            }
            q -= copy.length;
            break;
        }
        case State::Literals: {
            const LiteralState &literal = findLiterals(q, offset);
            commands.push_back({Kind::Literals, literal.length, 0});
            q -= literal.length;
            state = State::Copy;
            break;
        }
        }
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
