// The exact optimal parse: a dynamic program over (position, last offset,
// whether the last command was literals), positions in order.
//
// At each position q it finds the cheapest arrival, in bits, in each state:
// - C(q, o): the last command is a copy ending at q after which the last
//   offset is o (a new copy from offset o, or a repeat copy while o was last);
// - L(q, o): the last command is a literal run ending at q, the last offset
//   being o.
// A new copy may follow any state and literals any copy, whatever the last
// offset, so for those the cheapest state at a position (best) or the
// cheapest copy state (bestCopy) stands for all the others. Only two moves
// keep the offset: a literal run carries C(p, o) on to L(q, o), and a repeat
// copy carries L(p, o) on to C(q, o).
//
// Every command length is tried, without a loop over lengths: a command's
// cost depends on its length only through a gamma code, apart from the
// 8 bits of each literal byte, and a gamma code's length is the same for all
// lengths from 2^k to 2^(k+1) - 1. So the best start of a command ending at q
// is the best over about log2(q) bands of starting points, each one a single
// lookup: a range-minimum query over `best` for new copies, or a search in a
// list of candidates (below) for the moves that keep the offset.
//
// Only states that can matter are kept: C(q, o) where the byte before q
// matches the one o further back (a copy ending at q needs it), and L(q, o)
// where the byte at q matches the one o back (a repeat copy from q needs it;
// the plain cost of literals ending at q is in bestLiterals).
#include "zx0_optimal.h"

#include "common/spectrum.h"

#include <algorithm>
#include <cstdint>

namespace zx0test {

namespace {

constexpr int kInfinity = 1 << 29;

// floor(log2(value)), value 1 or more.
int Log2(int value)
{
    int k = 0;
    while (value >>= 1)
        ++k;
    return k;
}

// The places a command that keeps the offset may start from, each with a cost
// to which the command's own length adds only a gamma code. One that costs no
// less than a later one is dropped: from the later one every command is
// shorter, so its gamma code is never longer. What is left costs more the
// later it starts, so within a band of lengths the earliest start wins.
class Candidates {
  public:
    void Add(int pos, int value)
    {
        while (!entries.empty() && entries.back().value >= value)
            entries.pop_back();
        entries.push_back({pos, value});
    }

    void Clear() { entries.clear(); }

    // The cheapest start for a command ending at `end`, lengths 1 or more:
    // value + bandCost(k) for the start whose length lies in [2^k, 2^(k+1)).
    template <typename BandCost>
    void Best(int end, BandCost bandCost, int *bestCost, int *bestPos) const
    {
        if (entries.empty())
            return;
        for (int k = 0; end - (1 << k) >= entries.front().pos; ++k) {
            const int earliest = end - (1 << (k + 1)) + 1;
            const auto it =
                std::lower_bound(entries.begin(), entries.end(), earliest,
                                 [](const Entry &entry, int pos) { return entry.pos < pos; });
            if (it == entries.end() || it->pos > end - (1 << k))
                continue;
            const int cost = it->value + bandCost(k);
            if (cost < *bestCost) {
                *bestCost = cost;
                *bestPos = it->pos;
            }
        }
    }

  private:
    struct Entry {
        int pos;
        int value;
    };
    std::vector<Entry> entries;
};

// The position of the least of values[lo..hi], over the positions settled so
// far (a sparse table, extended as each position is settled).
class RangeMin {
  public:
    RangeMin(const std::vector<int> &values_, int size) : values(values_)
    {
        table.assign(static_cast<size_t>(Log2(size) + 1),
                     std::vector<int>(static_cast<size_t>(size)));
    }

    void Settle(int pos)
    {
        At(0, pos) = pos;
        for (int k = 1; (1 << k) <= pos + 1; ++k) {
            const int from = pos - (1 << k) + 1;
            At(k, from) = Better(At(k - 1, from), At(k - 1, from + (1 << (k - 1))));
        }
    }

    int Min(int lo, int hi)
    {
        const int k = Log2(hi - lo + 1);
        return Better(At(k, lo), At(k, hi - (1 << k) + 1));
    }

  private:
    int &At(int k, int pos) { return table[static_cast<size_t>(k)][static_cast<size_t>(pos)]; }
    int Better(int a, int b) const
    {
        return values[static_cast<size_t>(b)] < values[static_cast<size_t>(a)] ? b : a;
    }

    const std::vector<int> &values;
    std::vector<std::vector<int>> table;
};

// How a kept state was reached: its command's length and, for copies,
// whether it was a repeat copy.
struct CopyState {
    uint16_t offset;
    uint16_t length;
    bool repeat;
};
struct LiteralState {
    uint16_t offset;
    uint16_t length;
};

template <typename State>
const State &Find(const std::vector<State> &states, int from, int to, int offset)
{
    return *std::lower_bound(states.begin() + from, states.begin() + to, offset,
                             [](const State &state, int wanted) { return state.offset < wanted; });
}

} // namespace

std::vector<zx0::Command> OptimalParse(const unsigned char *data, int size, long *bits)
{
    const int n = size;
    const int maxOffset = std::min(n - 1, zx0::kMaxOffset);
    const auto at = [](int pos) { return static_cast<size_t>(pos); };

    std::vector<int> best(at(n + 1), kInfinity); // any state
    std::vector<int> bestCopy(at(n + 1), kInfinity);
    std::vector<int> bestCopyOffset(at(n + 1), 0);
    std::vector<int> bestLiterals(at(n + 1), kInfinity);
    std::vector<int> bestLiteralsLength(at(n + 1), 0);
    // Position 0 holds no command, so no copy starts there.
    RangeMin bestBefore(best, n + 1);
    bestBefore.Settle(0);

    // Per offset: how many bytes before the current position match the ones
    // that far back, where a literal run may start and still keep it (copy
    // states), and where a repeat copy may start (literal states within the
    // current matching run).
    std::vector<int> run(at(maxOffset + 1), 0);
    std::vector<Candidates> literalsFrom(at(maxOffset + 1));
    std::vector<Candidates> repeatFrom(at(maxOffset + 1));
    Candidates anyLiteralsFrom;
    // A literal run from p to q costs C(p) + 1 + gamma + 8 (q - p): the
    // candidates hold C(p) - 8p. The stream starts as if after a copy with
    // last offset 1, with one bit less for the indicator it leaves out.
    anyLiteralsFrom.Add(0, -1);
    if (maxOffset >= 1)
        literalsFrom[1].Add(0, -1);

    std::vector<CopyState> copies;
    std::vector<LiteralState> literals;
    std::vector<int> copiesAt(at(n + 2), 0);
    std::vector<int> literalsAt(at(n + 2), 0);

    for (int q = 1; q <= n; ++q) {
        copiesAt[at(q)] = static_cast<int>(copies.size());
        literalsAt[at(q)] = static_cast<int>(literals.size());
        const auto literalBand = [q](int k) {
            return zx0::LiteralBits(1 << k, false) - 8 * (1 << k) + 8 * q;
        };
        const int last = q - 1;
        for (int o = 1; o <= std::min(q, maxOffset); ++o) {
            const size_t of = at(o);
            int copyCost = kInfinity;
            if (o <= last) {
                if (data[last] == data[last - o]) {
                    ++run[of];
                } else {
                    run[of] = 0;
                    repeatFrom[of].Clear();
                }
            }
            if (o <= last && run[of] > 0) {
                int start = 0;
                repeatFrom[of].Best(
                    q, [](int k) { return zx0::RepeatCopyBits(1 << k); }, &copyCost, &start);
                bool repeat = copyCost < kInfinity;
                // New copies of lengths [2^k + 1, 2^(k+1)] share a cost.
                const int longest = std::min(run[of], q - 1);
                for (int k = 0; (1 << k) + 1 <= longest; ++k) {
                    const int from = q - std::min(1 << (k + 1), longest);
                    const int to = q - (1 << k) - 1;
                    const int p = bestBefore.Min(from, to);
                    const int cost = best[at(p)] + zx0::NewCopyBits(o, (1 << k) + 1);
                    if (cost < copyCost) {
                        copyCost = cost;
                        start = p;
                        repeat = false;
                    }
                }
                if (copyCost < kInfinity) {
                    copies.push_back(
                        {static_cast<uint16_t>(o), static_cast<uint16_t>(q - start), repeat});
                    if (copyCost < bestCopy[at(q)]) {
                        bestCopy[at(q)] = copyCost;
                        bestCopyOffset[at(q)] = o;
                    }
                }
            }
            if (q < n && data[q] == data[q - o]) {
                int cost = kInfinity;
                int start = 0;
                literalsFrom[of].Best(q, literalBand, &cost, &start);
                if (cost < kInfinity) {
                    literals.push_back(
                        {static_cast<uint16_t>(o), static_cast<uint16_t>(q - start)});
                    repeatFrom[of].Add(q, cost);
                }
            }
            if (copyCost < kInfinity)
                literalsFrom[of].Add(q, copyCost - 8 * q);
        }

        int start = 0;
        anyLiteralsFrom.Best(q, literalBand, &bestLiterals[at(q)], &start);
        bestLiteralsLength[at(q)] = q - start;
        if (bestCopy[at(q)] < kInfinity)
            anyLiteralsFrom.Add(q, bestCopy[at(q)] - 8 * q);
        best[at(q)] = std::min(bestLiterals[at(q)], bestCopy[at(q)]);
        bestBefore.Settle(q);
    }
    copiesAt[at(n + 1)] = static_cast<int>(copies.size());
    literalsAt[at(n + 1)] = static_cast<int>(literals.size());
    if (bits)
        *bits = best[at(n)] + 1 + zx0::GammaBits(zx0::kEndMarker);

    // Back from the end, along the way each state was reached.
    std::vector<zx0::Command> commands;
    enum class State { Best, AnyLiterals, Copy, Literals } state = State::Best;
    int q = n;
    int offset = 0;
    while (q > 0) {
        switch (state) {
        case State::Best:
            if (bestCopy[at(q)] <= bestLiterals[at(q)]) {
                state = State::Copy;
                offset = bestCopyOffset[at(q)];
            } else {
                state = State::AnyLiterals;
            }
            break;
        case State::AnyLiterals: {
            const int length = bestLiteralsLength[at(q)];
            commands.push_back({zx0::Kind::Literals, length, 0});
            q -= length;
            state = State::Copy;
            offset = bestCopyOffset[at(q)];
            break;
        }
        case State::Copy: {
            const CopyState &copy = Find(copies, copiesAt[at(q)], copiesAt[at(q + 1)], offset);
            if (copy.repeat) {
                commands.push_back({zx0::Kind::RepeatCopy, copy.length, 0});
                state = State::Literals;
            } else {
                commands.push_back({zx0::Kind::NewCopy, copy.length, offset});
                state = State::Best;
            }
            q -= copy.length;
            break;
        }
        case State::Literals: {
            const LiteralState &literal =
                Find(literals, literalsAt[at(q)], literalsAt[at(q + 1)], offset);
            commands.push_back({zx0::Kind::Literals, literal.length, 0});
            q -= literal.length;
            state = State::Copy;
            break;
        }
        }
    }
    std::reverse(commands.begin(), commands.end());
    return commands;
}

namespace {

// The spread of gamma codes of command lengths in a block: from 1 bit
// (length 1) to 31 bits (lengths of 2^15 and more).
constexpr int kGammaSpread = zx0::GammaBits(spectrum::kBlockCapacity) - zx0::GammaBits(1);

// The places a command that keeps the offset may start from, as in
// Candidates, but at most kGammaSpread of them. A start that costs
// kGammaSpread or more beyond the earliest kept one can never beat it: no
// command from it saves more than that on its gamma code. The costs kept
// rise strictly with the start, so no more than kGammaSpread of them fit.
class FewStarts {
  public:
    void Add(int pos, int value)
    {
        while (count > 0 && entries[count - 1].value >= value)
            --count;
        if (count > 0 && value - entries[0].value >= kGammaSpread)
            return;
        entries[count++] = {pos, value};
    }

    void Clear() { count = 0; }

    // The least of value + the gamma code of a command from the start to
    // `end` (after every start kept).
    int Cheapest(int end) const
    {
        int cheapest = kInfinity;
        for (int i = 0; i < count; ++i)
            cheapest = std::min(cheapest, entries[i].value + zx0::GammaBits(end - entries[i].pos));
        return cheapest;
    }

  private:
    struct Entry {
        int pos;
        int value;
    };
    Entry entries[kGammaSpread];
    int count = 0;
};

// The least of values[lo..hi] over the positions settled so far (a sparse
// table of minima, extended as each position is settled).
class RangeLeast {
  public:
    explicit RangeLeast(int size)
    {
        table.assign(static_cast<size_t>(Log2(size) + 1),
                     std::vector<int>(static_cast<size_t>(size), kInfinity));
    }

    void Settle(int pos, int value)
    {
        At(0, pos) = value;
        for (int k = 1; (1 << k) <= pos + 1; ++k) {
            const int from = pos - (1 << k) + 1;
            At(k, from) = std::min(At(k - 1, from), At(k - 1, from + (1 << (k - 1))));
        }
    }

    int Least(int lo, int hi) const
    {
        const int k = Log2(hi - lo + 1);
        return std::min(At(k, lo), At(k, hi - (1 << k) + 1));
    }

  private:
    int &At(int k, int pos) { return table[static_cast<size_t>(k)][static_cast<size_t>(pos)]; }
    int At(int k, int pos) const { return table[static_cast<size_t>(k)][static_cast<size_t>(pos)]; }

    std::vector<std::vector<int>> table;
};

} // namespace

long OptimalBits(const unsigned char *data, int size)
{
    const int n = size;
    const int maxOffset = std::min(n - 1, zx0::kMaxOffset);
    const auto at = [](int pos) { return static_cast<size_t>(pos); };

    // The cheapest state at each position, for new copies, which may follow
    // any state; position 0 holds no command, so no copy starts there.
    RangeLeast best(n + 1);
    // Per offset: the matching run that ends at the current position (its
    // length, and the position after the last byte that matched), where a
    // literal run may start and keep the offset (copy states), and where a
    // repeat copy may start (literal states within the run).
    std::vector<int> run(at(maxOffset + 1), 0);
    std::vector<int> matchedTo(at(maxOffset + 1), -1);
    std::vector<FewStarts> literalsFrom(at(maxOffset + 1));
    std::vector<FewStarts> repeatFrom(at(maxOffset + 1));
    FewStarts anyLiteralsFrom;
    // A literal run from p to q costs C(p) + 1 + gamma + 8 (q - p): the
    // starts hold C(p) - 8p. The stream starts as if after a copy with last
    // offset 1, with one bit less for the indicator it leaves out.
    anyLiteralsFrom.Add(0, -1);
    if (maxOffset >= 1)
        literalsFrom[1].Add(0, -1);
    // Only offsets at which a byte matches hold states: the positions of
    // each byte value so far lead to them.
    std::vector<int> positionsOf[256];

    // A new copy of length m + 1 costs best(p) + gamma(m) + the offset's
    // bits. bandLeast[k]: the least best(p) + gamma(m) over the lengths of
    // bands below k, m in [2^j, 2^(j+1)) for j < k.
    const int bands = Log2(std::max(n, 1)) + 2;
    std::vector<int> bandLeast(at(bands), kInfinity);
    struct Copy {
        int offset;
        int cost;
    };
    std::vector<Copy> copies;
    int finalCost = kInfinity;
    for (int q = 1; q <= n; ++q) {
        bandLeast[0] = kInfinity;
        for (int k = 0; k + 1 < bands; ++k) {
            int least = kInfinity;
            if ((1 << k) + 1 <= q)
                least = best.Least(std::max(0, q - (1 << (k + 1))), q - (1 << k) - 1) + 2 * k + 1;
            bandLeast[at(k + 1)] = std::min(bandLeast[at(k)], least);
        }

        // Copies ending at q, at the offsets where byte q - 1 matches.
        const int last = q - 1;
        std::vector<int> &lastPositions = positionsOf[data[last]];
        copies.clear();
        int bestCopy = kInfinity;
        for (auto it = lastPositions.rbegin();
             it != lastPositions.rend() && last - *it <= maxOffset; ++it) {
            const int o = last - *it;
            const size_t of = at(o);
            const int r = matchedTo[of] == last ? run[of] + 1 : 1;
            run[of] = r;
            matchedTo[of] = q;
            int copyCost = repeatFrom[of].Cheapest(q) + 1;
            if (r >= 2) {
                // Lengths up to r: whole bands below K, then the part of
                // band K that the run reaches.
                const int k = Log2(r - 1);
                const int newCopy =
                    std::min(bandLeast[at(k)], best.Least(q - r, q - (1 << k) - 1) + 2 * k + 1) +
                    8 + zx0::GammaBits((o - 1) / 128 + 1);
                copyCost = std::min(copyCost, newCopy);
            }
            if (copyCost < kInfinity) {
                copies.push_back({o, copyCost});
                bestCopy = std::min(bestCopy, copyCost);
            }
        }
        lastPositions.push_back(last);

        // Literal runs ending at q, at the offsets where byte q matches (a
        // repeat copy may start there). A run of matches that broke before
        // byte q - 1 leaves no repeat copy to q.
        if (q < n) {
            const std::vector<int> &positions = positionsOf[data[q]];
            for (auto it = positions.rbegin(); it != positions.rend() && q - *it <= maxOffset;
                 ++it) {
                const size_t of = at(q - *it);
                const int literals = literalsFrom[of].Cheapest(q) + 1 + 8 * q;
                if (literals >= kInfinity)
                    continue;
                if (matchedTo[of] != q)
                    repeatFrom[of].Clear();
                repeatFrom[of].Add(q, literals);
            }
        }
        for (const Copy &copy : copies)
            literalsFrom[at(copy.offset)].Add(q, copy.cost - 8 * q);

        const int bestLiterals = anyLiteralsFrom.Cheapest(q) + 1 + 8 * q;
        if (bestCopy < kInfinity)
            anyLiteralsFrom.Add(q, bestCopy - 8 * q);
        finalCost = std::min(bestLiterals, bestCopy);
        best.Settle(q, finalCost);
    }
    return finalCost + 1 + zx0::GammaBits(zx0::kEndMarker);
}
} // namespace zx0test
