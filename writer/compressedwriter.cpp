#include "writer/compressedwriter.h"

#include "writer/zx0.h"

#include <cstring>

namespace {

// Longest record of either kind, in units.
constexpr int kMaxRecordUnits = 126;
// Shortest stretch of equal units that becomes a run record.
constexpr int kMinRunUnits = 3;
constexpr unsigned char kRunFlag = 0x80;
constexpr unsigned char kEndByte = 0x00;

// Zero when the two units are equal.
template <int UnitBytes> unsigned UnitDifference(const unsigned char *a, const unsigned char *b)
{
    unsigned difference = static_cast<unsigned>(a[0] ^ b[0]);
    if (UnitBytes == 2)
        difference |= static_cast<unsigned>(a[1] ^ b[1]);
    return difference;
}

// Length of the run of equal units that starts at pos, at most
// kMaxRecordUnits; the first kMinRunUnits units are known to be equal.
template <int UnitBytes> int MeasureRun(const unsigned char *data, int pos, int unitCount)
{
    const unsigned char *first = data + pos * UnitBytes;
    const int limit = unitCount - pos < kMaxRecordUnits ? unitCount - pos : kMaxRecordUnits;
    int run = kMinRunUnits;
    while (run < limit && UnitDifference<UnitBytes>(first + run * UnitBytes, first) == 0)
        ++run;
    return run;
}

// The longest stream unitCount units can give: every unit in a literal record.
size_t WorstCaseLength(int unitCount, int unitBytes)
{
    const size_t units = static_cast<size_t>(unitCount);
    return units * static_cast<size_t>(unitBytes) +
           (units + kMaxRecordUnits - 1) / kMaxRecordUnits + 1;
}

// First unit at or after pos that starts three equal units, or unitCount.
template <int UnitBytes> int FindRunStart(const unsigned char *data, int pos, int unitCount)
{
    if (unitCount - pos < kMinRunUnits)
        return unitCount;
    const unsigned char *last = data + (unitCount - kMinRunUnits) * UnitBytes;
    for (const unsigned char *unit = data + pos * UnitBytes; unit <= last; unit += UnitBytes) {
        // One test for both neighbour pairs keeps literal stretches fast.
        if ((UnitDifference<UnitBytes>(unit, unit + UnitBytes) |
             UnitDifference<UnitBytes>(unit + UnitBytes, unit + 2 * UnitBytes)) == 0)
            return static_cast<int>((unit - data) / UnitBytes);
    }
    return unitCount;
}

// The greedy scan, for one unit size; returns the end of the stream.
//
// At each unit the scan measures the run of equal units there (at most 126).
// A run of 3 or more becomes a run record, after a literal record of the
// units pending before it; a shorter run leaves the unit pending as a
// literal. 126 pending units are emitted as a full literal record, and the
// last unit goes out with whatever is pending. So every stretch of units that
// lies between runs leaves as literal records of 126 units and one of the
// rest; the loop finds the next run start directly and emits the stretch
// before it that way.
template <int UnitBytes>
unsigned char *Encode(const unsigned char *data, int unitCount, unsigned char *out)
{
    int pos = 0;
    while (pos < unitCount) {
        const int runStart = FindRunStart<UnitBytes>(data, pos, unitCount);
        while (pos < runStart) {
            const int units = runStart - pos < kMaxRecordUnits ? runStart - pos : kMaxRecordUnits;
            const size_t bytes = static_cast<size_t>(units * UnitBytes);
            *out++ = static_cast<unsigned char>(units);
            std::memcpy(out, data + pos * UnitBytes, bytes);
            out += bytes;
            pos += units;
        }
        if (pos == unitCount)
            break;
        const int run = MeasureRun<UnitBytes>(data, pos, unitCount);
        *out++ = static_cast<unsigned char>(kRunFlag + run);
        std::memcpy(out, data + pos * UnitBytes, UnitBytes);
        out += UnitBytes;
        pos += run;
    }
    *out++ = kEndByte;
    return out;
}

} // namespace

std::vector<unsigned char> EncodeRunLength(const unsigned char *data, int unitCount, int unitBytes)
{
    if (unitCount < 0)
        unitCount = 0;
    // Room for the longest possible stream up front, so the scan never
    // reallocates; trimmed to the real length at the end.
    std::vector<unsigned char> stream(WorstCaseLength(unitCount, unitBytes));
    unsigned char *end = unitBytes == 2 ? Encode<2>(data, unitCount, stream.data())
                                        : Encode<1>(data, unitCount, stream.data());
    stream.resize(static_cast<size_t>(end - stream.data()));
    return stream;
}

cBinWriter_Compressed::cBinWriter_Compressed(Compression type) : compression(CompressionOf(type)) {}

void cBinWriter_Compressed::Init()
{
    cBinWriter::Init();
    stream.clear();
    stream.shrink_to_fit();
    compressedPrepared = false;
}

cBinWriter_Compressed::~cBinWriter_Compressed() = default;

bool cBinWriter_Compressed::Prepare()
{
    if (RefuseIfPrepared(compressedPrepared))
        return false;
    const std::string refusal = Refusal(dataSize);
    if (!refusal.empty()) {
        std::printf("%s\n", refusal.c_str());
        return false;
    }
    stream = Compress();
    compressedPrepared = true;
    return true;
}

bool cBinWriter_Compressed::Write(const char *tagName, FILE *binaryFile, FILE *includeFile)
{
    if (RefuseIfNotPrepared(compressedPrepared))
        return false;
    const int streamSize = static_cast<int>(stream.size());
    if (!WriteBinary(stream.data(), streamSize, binaryFile))
        return false;
    std::fprintf(includeFile, "%s_compressed_size equ %d\n", tagName, streamSize);
    std::fprintf(includeFile, "; %d bytes written\n", streamSize);
    std::fprintf(includeFile, "%s%d bytes\n", compression.usedNote, dataSize - streamSize);
    // With no data there is no ratio to give.
    if (dataSize > 0) {
        const double ratio =
            static_cast<double>(streamSize) / static_cast<double>(dataSize) * 100.0;
        std::fprintf(includeFile, "; data now at %0.1f%% original size\n", ratio);
    }
    return true;
}

int cBinWriter_Compressed::GetOutputSize()
{
    if (RefuseIfNotPrepared(compressedPrepared))
        return 0;
    return static_cast<int>(stream.size());
}

int cBinWriter_Compressed::GetCompressionType()
{
    return static_cast<int>(compression.type);
}

cBinWriter_RunLength::cBinWriter_RunLength(Compression type, int unitBytes_)
    : cBinWriter_Compressed(type), unitBytes(unitBytes_)
{
}

std::vector<unsigned char> cBinWriter_RunLength::Compress()
{
    return EncodeRunLength(data.data(), dataSize / unitBytes, unitBytes);
}

cBinWriter_CompressedByte::cBinWriter_CompressedByte() : cBinWriter_RunLength(Compression::Byte, 1)
{
}

cBinWriter_CompressedWord::cBinWriter_CompressedWord() : cBinWriter_RunLength(Compression::Word, 2)
{
}

std::string cBinWriter_CompressedWord::Refusal(int size) const
{
    // A last byte without its partner would be lost from the stream, so the
    // block would decode one byte short.
    if (size % 2 == 0)
        return "";
    return "Word compression needs an even number of bytes, block has " + std::to_string(size);
}

cBinWriter_CompressedZx0::cBinWriter_CompressedZx0() : cBinWriter_Compressed(Compression::Zx0) {}

std::string cBinWriter_CompressedZx0::Refusal(int size) const
{
    // The shortest stream stands for one byte: an empty block has none.
    if (size > 0)
        return "";
    return "ZX0 compression needs at least one byte, block is empty";
}

std::vector<unsigned char> cBinWriter_CompressedZx0::Compress()
{
    return zx0::Encode(data.data(), dataSize, &delta);
}

bool cBinWriter_CompressedZx0::Write(const char *tagName, FILE *binaryFile, FILE *includeFile)
{
    if (!cBinWriter_Compressed::Write(tagName, binaryFile, includeFile))
        return false;
    std::fprintf(includeFile, "%s_delta equ %d\n", tagName, delta);
    return true;
}
