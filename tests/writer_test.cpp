/*
 * Checks the run-length encoder, the compression table and the block writers from the outside:
 * bytes go into a writer, a stream and notes come out in temporary files, and the stream is
 * decoded again and compared. RunWriter is the common path: Init, WriteBytes, Prepare,
 * GetOutputSize, Write, with standard output captured from Prepare on so that messages can be
 * compared too. Run-length streams are also held against StepByStepScan, a plain scan that shares
 * no code with the encoder. The lifecycle tests make the calls by hand, to see what happens when
 * one is left out, repeated or fails.
 */
#include "common/file.h"
#include "unpack/run_length_decoder.h"
#include "writer/bestwriter.h"
#include "writer/binwriter.h"
#include "writer/compressedwriter.h"
#include "writer/compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

using TempFile = FilePtr;

// A failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then goes on with a null file.
TempFile MakeTempFile()
{
    TempFile file(std::tmpfile());
    EXPECT_NE(file, nullptr);
    return file;
}

// Reads a stream from its start, whatever its position was. It is left at its end.
std::string ReadAll(FILE *file)
{
    std::string text;
    // A stream that was just written needs a flush or a change of position before it is read.
    std::fflush(file);
    std::rewind(file);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

Bytes ToBytes(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

// Each call makes a new writer from the table. It has no buffer for bytes until Init has been
// called.
std::unique_ptr<cBinWriter> MakeWriter(Compression type)
{
    return CompressionOf(type).create();
}

// The number serves both as the index into the table and as the type number in the include file.
int TypeOf(Compression type)
{
    return static_cast<int>(type);
}

// The bytes of a run-length unit.
int UnitBytes(Compression type)
{
    return type == Compression::Word ? 2 : 1;
}

// Decodes a payload with its compression's decoder, with no limit.
bool Decode(Compression type, const Bytes &payload, Bytes *decoded)
{
    return CompressionOf(type).decode(payload, decoded, std::numeric_limits<size_t>::max(),
                                      nullptr);
}

// The run-length compressions, whose streams the scan below describes.
const Compression kRunLength[] = {Compression::Byte, Compression::Word};

// The encoder's scan written out step by step, one unit at a time, as a
// second opinion on the writers' streams: measure the run at pos; a run of 3
// or more goes out as a run record after the pending literals; else 126
// pending units go out as a full literal record (pos is looked at again);
// else the last unit goes out with the pending ones; else it becomes pending.
Bytes StepByStepScan(const Bytes &data, int unitBytes)
{
    const size_t unit = static_cast<size_t>(unitBytes);
    // Rounds down: an odd last byte is left out when units are words, just as the random test
    // leaves it out of the count it gives the encoder.
    const size_t n = data.size() / unit;
    // Takes unit numbers, not byte offsets, and compares whole units: the words 00 01 and 00 02
    // differ although their first bytes agree.
    auto sameUnit = [&](size_t a, size_t b) {
        return std::equal(data.begin() + static_cast<long>(a * unit),
                          data.begin() + static_cast<long>((a + 1) * unit),
                          data.begin() + static_cast<long>(b * unit));
    };
    Bytes stream;
    // Writes one record: the control byte, then `units` units copied from unit `first` on. A run
    // record passes 1, since its unit is stored once and its length sits in the control byte.
    auto emit = [&](unsigned char control, size_t first, size_t units) {
        stream.push_back(control);
        stream.insert(stream.end(), data.begin() + static_cast<long>(first * unit),
                      data.begin() + static_cast<long>((first + units) * unit));
    };
    size_t pos = 0;
    // The units from litStart up to pos are pending: passed over, but not yet in the stream. Each
    // record moves litStart to the first unit it does not cover.
    size_t litStart = 0;
    while (pos < n) {
        size_t run = 1;
        // A run is cut at 126 units, so its control byte is at most 0x80 + 126 = 0xFE. The rest of
        // a longer run is measured afresh: 300 equal units give 126, 126 and 48.
        while (run < 126 && pos + run < n && sameUnit(pos + run, pos))
            ++run;
        if (run >= 3) {
            // The pending units come before the run in the data, so their record has to go out
            // first. It is left out when nothing is pending, because a control byte of 0 would end
            // the stream.
            if (litStart < pos)
                emit(static_cast<unsigned char>(pos - litStart), litStart, pos - litStart);
            emit(static_cast<unsigned char>(0x80 + run), pos, 1);
            pos += run;
            litStart = pos;
        } else if (pos - litStart == 126) {
            // This case has to be tried before the one for the last unit. With 127 distinct units,
            // 126 are pending at the last one; taking it along would give a count of 127, or 0x7F,
            // which is no valid control byte. Instead 126 go out here, and the next round writes
            // the last as a record of its own.
            emit(126, litStart, 126);
            litStart = pos;
        } else if (pos == n - 1) {
            // The + 1 counts the unit at pos itself. A pair at the very end gets here on its
            // second unit and goes out as a literal of two.
            emit(static_cast<unsigned char>(pos - litStart + 1), litStart, pos - litStart + 1);
            ++pos;
            litStart = pos;
        } else {
            ++pos;
        }
    }
    // The end byte is written for empty data too, whose whole stream is this one byte.
    stream.push_back(0x00);
    return stream;
}

// Stream length when every unit sits in a literal record.
size_t WorstCaseLength(size_t dataSize, int unitBytes)
{
    // The units themselves, one control byte for each 126 of them or part of that, and the end
    // byte. 130 single bytes need 130 + 2 + 1 = 133.
    const size_t units = dataSize / static_cast<size_t>(unitBytes);
    return units * static_cast<size_t>(unitBytes) + (units + 125) / 126 + 1;
}

// The result of collecting bytes, preparing and writing one block.
struct BlockOutput {
    // The defaults are what a refused block leaves behind: if Prepare fails, nothing is written
    // and the size stays 0.
    bool prepared = false;
    bool written = false;
    int outputSize = 0;
    Bytes binary;
    std::string notes;
    std::string messages;
};

// Takes a block through the whole life of a writer. The writer is passed in so that the caller can
// still question it afterwards, as the test of cBinWriter_Best does to learn which compression was
// kept.
BlockOutput RunWriter(cBinWriter *writer, const Bytes &bytes, const char *tag)
{
    BlockOutput result;
    writer->Init();
    EXPECT_TRUE(writer->WriteBytes(bytes.data(), static_cast<int>(bytes.size())));
    TempFile binary = MakeTempFile();
    TempFile include = MakeTempFile();
    // Capture starts after the files are made and ends on one path with no return in between, as
    // gtest allows one capture of standard output at a time.
    testing::internal::CaptureStdout();
    result.prepared = writer->Prepare();
    // Asking an unprepared writer for its size or output prints a message, which would mix with
    // the reason that Prepare gave.
    if (result.prepared) {
        result.outputSize = writer->GetOutputSize();
        result.written = writer->Write(tag, binary.get(), include.get());
    }
    result.messages = testing::internal::GetCapturedStdout();
    result.binary = ToBytes(ReadAll(binary.get()));
    result.notes = ReadAll(include.get());
    return result;
}

BlockOutput RunBlock(Compression type, const Bytes &bytes, const char *tag = "blk")
{
    // The temporary writer lives until the end of this statement, which is after RunWriter has
    // copied its results.
    return RunWriter(MakeWriter(type).get(), bytes, tag);
}

Bytes Repeat(unsigned char value, size_t count)
{
    return Bytes(count, value);
}

// count bytes with no two neighbours equal.
Bytes Distinct(size_t count, unsigned char first = 0x10)
{
    // With the default start the values climb from 16 to 215 and begin again at 16, so even at the
    // turn two neighbours differ. Taken as words they differ as well, since the pattern repeats
    // after 100 words.
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(first + i % 200);
    return bytes;
}

// Runs of equal bytes of the given lengths, each of another value.
Bytes RunsOf(const std::vector<size_t> &lengths)
{
    // RunsOf({1, 5, 2}) gives A0, five times A1, then A2 twice.
    Bytes bytes;
    for (size_t i = 0; i < lengths.size(); ++i)
        bytes.insert(bytes.end(), lengths[i], static_cast<unsigned char>(0xA0 + i));
    return bytes;
}

Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------
// The test decoder itself

TEST(TestDecoder, RejectsMalformedStreams)
{
    struct Case {
        const char *what;
        int unitBytes;
        Bytes stream;
    };
    // Valid control bytes are 0 for the end, 01 to 7E for literals and 83 to FE for runs; the rows
    // take the values just outside these ranges, then streams that stop early or go on too long.
    // In the word literal cut short, the last 0 can only be the fourth byte of its two words, so
    // no end byte is left.
    const Case cases[] = {
        {"empty", 1, {}},
        {"control 7F", 1, {0x7F, 1, 0}},
        {"control 80", 1, {0x80, 1, 0}},
        {"control 81", 1, {0x81, 1, 0}},
        {"control 82", 1, {0x82, 1, 0}},
        {"control FF", 1, {0xFF, 1, 0}},
        {"no end byte", 1, {0x02, 5, 6}},
        {"run without end byte", 1, {0x83, 5}},
        {"literal cut short", 1, {0x03, 1, 2}},
        {"run without its unit", 1, {0x85}},
        {"bytes after the end byte", 1, {0x01, 5, 0, 7}},
        {"word literal cut short", 2, {0x02, 1, 2, 3, 0}},
        {"word run with half a unit", 2, {0x83, 1}},
    };
    for (const Case &c : cases) {
        Bytes decoded;
        EXPECT_FALSE(DecodeRunLength(c.stream, c.unitBytes, &decoded)) << c.what;
    }

    Bytes decoded;
    // A sound stream must pass, or a decoder that refused everything would pass the loop above. 01
    // copies the word 1 2, and 84 repeats the word 3 4 four times, which makes 10 bytes.
    ASSERT_TRUE(DecodeRunLength({0x01, 1, 2, 0x84, 3, 4, 0}, 2, &decoded));
    EXPECT_EQ(decoded, (Bytes{1, 2, 3, 4, 3, 4, 3, 4, 3, 4}));
}

// ---------------------------------------------------------------------------
// The compression table

// Each row describes one compression: its index is its type, its keyword is
// "compress" and its name, its writer reports its type and writes the note
// the row starts, and its decoder undoes that writer's payload, within the
// block's size and no less, with the margin the notes give.
TEST(CompressionTable, EachRowDescribesItsWriterAndDecoder)
{
    const std::vector<CompressionInfo> &rows = Compressions();
    // Addresses are compared, not contents: CompressionOf has to hand out the row in the table
    // itself, not a copy of it.
    for (Compression type :
         {Compression::None, Compression::Byte, Compression::Word, Compression::Zx0})
        EXPECT_EQ(&CompressionOf(type), &rows.at(static_cast<size_t>(TypeOf(type))));
    // -1 and the number of rows are the nearest numbers on either side of the valid ones.
    EXPECT_EQ(CompressionOfType(-1), nullptr);
    EXPECT_EQ(CompressionOfType(static_cast<int>(rows.size())), nullptr);

    // 138 bytes in runs and 40 distinct ones make 178, an even number, so word compression takes
    // the block too. The run of 130 is longer than one record can hold.
    const Bytes data = Concat(RunsOf({1, 5, 2, 130}), Distinct(40));
    for (size_t index = 0; index < rows.size(); ++index) {
        const CompressionInfo &row = rows[index];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TypeOf(row.type), static_cast<int>(index));
        EXPECT_EQ(CompressionOfType(static_cast<int>(index)), &row);
        EXPECT_EQ(std::string(row.keyword), std::string("compress") + row.name);

        std::unique_ptr<cBinWriter> writer = row.create();
        EXPECT_EQ(writer->GetCompressionType(), static_cast<int>(index));
        const BlockOutput out = RunWriter(writer.get(), data, "t");
        ASSERT_TRUE(out.written);
        EXPECT_EQ(out.messages, "");
        const std::string &notes = out.notes;
        // The line feed put before both texts lets the note match at the start of a line, the
        // first line included, but not in the middle of one.
        EXPECT_NE(("\n" + notes).find("\n" + std::string(row.usedNote)), std::string::npos)
            << notes;

        const Bytes &payload = out.binary;
        Bytes decoded;
        // Starts at a value that no row expects, so a decoder that leaves it unset is noticed.
        int delta = -1;
        ASSERT_TRUE(row.decode(payload, &decoded, data.size(), &delta));
        EXPECT_EQ(decoded, data);
        const size_t noted = notes.find("t_delta equ ");
        // "t_delta equ " is 12 characters long, so the number starts 12 behind the place found;
        // stoi stops at the line feed after it. A compression without that note must report a
        // margin of 0.
        EXPECT_EQ(delta, noted == std::string::npos ? 0 : std::stoi(notes.substr(noted + 12)));
        // The limit is one byte below the block's size, so the decoder has to fail instead of
        // giving back a shortened block.
        EXPECT_FALSE(row.decode(payload, &decoded, data.size() - 1, nullptr));
    }
}

// The script's keywords: each compression's in type order, with its writer,
// then compressbest's.
TEST(CompressionTable, KeywordsInScriptOrder)
{
    const std::vector<CompressionKeyword> &keywords = CompressionKeywords();
    const char *const expected[] = {"compressnone", "compressbyte", "compressword", "compresszx0",
                                    "compressbest"};
    ASSERT_EQ(keywords.size(), std::size(expected));
    for (size_t i = 0; i < keywords.size(); ++i)
        EXPECT_STREQ(keywords[i].keyword, expected[i]);
    // The keyword list is one longer than the table, so the loop runs over the table's rows. The
    // extra entry at the end is checked by the type of writer it makes.
    for (size_t i = 0; i < Compressions().size(); ++i)
        EXPECT_EQ(keywords[i].create, Compressions()[i].create) << expected[i];
    EXPECT_NE(dynamic_cast<cBinWriter_Best *>(keywords.back().create().get()), nullptr);
}

// ---------------------------------------------------------------------------
// Encoding

TEST(RunLengthEncoding, ExactStreams)
{
    struct Case {
        const char *what;
        Compression type;
        Bytes data;
        Bytes stream;
    };
    const Bytes distinct126 = Distinct(126);
    const Bytes distinct130 = Distinct(130);
    // In the worked example five zeros become 85 00. Then 01 02 02 03 go out as four literals,
    // because a pair is too short for a run, and three FF become 83 FF before the end byte. The
    // rows from 126 to 129 equal bytes show what is left after a full run FE: nothing, one
    // literal, two literals, and from three on another run.
    const Case cases[] = {
        {"worked example",
         Compression::Byte,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x02, 0x03, 0xFF, 0xFF, 0xFF},
         {0x85, 0x00, 0x04, 0x01, 0x02, 0x02, 0x03, 0x83, 0xFF, 0x00}},
        {"no bytes", Compression::Byte, {}, {0x00}},
        {"one byte", Compression::Byte, {0x05}, {0x01, 0x05, 0x00}},
        {"two equal bytes", Compression::Byte, {0x05, 0x05}, {0x02, 0x05, 0x05, 0x00}},
        {"three equal bytes", Compression::Byte, {0x05, 0x05, 0x05}, {0x83, 0x05, 0x00}},
        {"300 equal bytes",
         Compression::Byte,
         Repeat(0x07, 300),
         {0xFE, 0x07, 0xFE, 0x07, 0xB0, 0x07, 0x00}},
        {"126 equal bytes", Compression::Byte, Repeat(0x07, 126), {0xFE, 0x07, 0x00}},
        {"127 equal bytes", Compression::Byte, Repeat(0x07, 127), {0xFE, 0x07, 0x01, 0x07, 0x00}},
        {"128 equal bytes",
         Compression::Byte,
         Repeat(0x07, 128),
         {0xFE, 0x07, 0x02, 0x07, 0x07, 0x00}},
        {"129 equal bytes", Compression::Byte, Repeat(0x07, 129), {0xFE, 0x07, 0x83, 0x07, 0x00}},
        {"130 distinct bytes", Compression::Byte, distinct130,
         Concat(Concat(Concat(Bytes{0x7E}, Bytes(distinct130.begin(), distinct130.begin() + 126)),
                       Concat(Bytes{0x04}, Bytes(distinct130.begin() + 126, distinct130.end()))),
                Bytes{0x00})},
        {"126 distinct bytes then three equal", Compression::Byte,
         Concat(distinct126, Repeat(0x09, 3)),
         Concat(Concat(Bytes{0x7E}, distinct126), Bytes{0x83, 0x09, 0x00})},
        {"127 distinct bytes then three equal", Compression::Byte,
         Concat(Distinct(127), Repeat(0x09, 3)),
         Concat(Concat(Concat(Bytes{0x7E}, distinct126), Bytes{0x01, Distinct(127)[126]}),
                Bytes{0x83, 0x09, 0x00})},
        {"pending literals before a run",
         Compression::Byte,
         {0x01, 0x02, 0x03, 0x03, 0x03},
         {0x02, 0x01, 0x02, 0x83, 0x03, 0x00}},
        {"run at the start, pair at the end",
         Compression::Byte,
         {0x04, 0x04, 0x04, 0x04, 0x06, 0x06},
         {0x84, 0x04, 0x02, 0x06, 0x06, 0x00}},
        {"worked word example",
         Compression::Word,
         {0x01, 0x02, 0x10, 0x20, 0x10, 0x20, 0x10, 0x20, 0x10, 0x20},
         {0x01, 0x01, 0x02, 0x84, 0x10, 0x20, 0x00}},
        {"no words", Compression::Word, {}, {0x00}},
        {"one word", Compression::Word, {0x05, 0x06}, {0x01, 0x05, 0x06, 0x00}},
        {"equal low bytes, different words",
         Compression::Word,
         {0x00, 0x01, 0x00, 0x02, 0x00, 0x03},
         {0x03, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00}},
        {"equal high bytes, different words",
         Compression::Word,
         {0x01, 0x00, 0x02, 0x00, 0x03, 0x00},
         {0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00}},
        {"equal bytes are equal words",
         Compression::Word,
         Repeat(0x07, 6),
         {0x83, 0x07, 0x07, 0x00}},
        {"300 equal words",
         Compression::Word,
         Repeat(0x07, 600),
         {0xFE, 0x07, 0x07, 0xFE, 0x07, 0x07, 0xB0, 0x07, 0x07, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BlockOutput out = RunBlock(c.type, c.data);
        ASSERT_TRUE(out.prepared);
        ASSERT_TRUE(out.written);
        EXPECT_EQ(out.messages, "");
        EXPECT_EQ(out.binary, c.stream);
        EXPECT_EQ(out.outputSize, static_cast<int>(c.stream.size()));
        const int unitBytes = UnitBytes(c.type);
        // The encoder called directly must give the same stream as the writer, so the writer adds
        // nothing of its own around it. The encoder counts in units, hence the division.
        EXPECT_EQ(
            EncodeRunLength(c.data.data(), static_cast<int>(c.data.size()) / unitBytes, unitBytes),
            c.stream);
    }
}

// Data shapes for the round trips, in units of unitBytes bytes.
std::vector<std::pair<std::string, Bytes>> Shapes(int unitBytes)
{
    const size_t unit = static_cast<size_t>(unitBytes);
    // Writes each value low byte first and drops what does not fit the unit: 0x3412 gives 12 for
    // single bytes and 12 34 for words.
    auto units = [unit](const std::vector<unsigned> &values) {
        Bytes bytes;
        for (unsigned v : values)
            for (size_t b = 0; b < unit; ++b)
                bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
        return bytes;
    };
    std::vector<std::pair<std::string, Bytes>> shapes;
    shapes.emplace_back("empty", Bytes{});
    shapes.emplace_back("one unit", units({0x3412}));
    shapes.emplace_back("all equal", Repeat(0xAA, 1000 * unit));

    shapes.emplace_back("no two neighbours equal", Distinct(1000 * unit));
    // Neighbouring words share their bytes in the other order.
    std::vector<unsigned> swapped;
    // As words this reads 12 34 34 12 12 34 and so on. There are equal bytes side by side but no
    // equal words, so a scan that compared bytes across word borders would find false runs.
    for (unsigned i = 0; i < 1000; ++i)
        swapped.push_back(i % 2 ? 0x1234u : 0x3412u);
    shapes.emplace_back("alternating 1234 3412", units(swapped));

    // Runs of every length from 1 to 130, each of the other value than the
    // one before, and the same again with the lengths falling.
    std::vector<unsigned> alternating;
    for (unsigned length = 1; length <= 130; ++length)
        alternating.insert(alternating.end(), length, length % 2 ? 0x1234u : 0x3412u);
    // Ends when length reaches 0, so the unsigned counter does not wrap round.
    for (unsigned length = 130; length >= 1; --length)
        alternating.insert(alternating.end(), length, length % 2 ? 0x5656u : 0x0056u);
    shapes.emplace_back("alternating runs 1..130", units(alternating));

    // Runs of 1 to 4 units between literals of growing length.
    std::vector<unsigned> mixed;
    // Lengths rise in steps of 7 and so hit 126 and 252 exactly, one and two full literal records.
    // The run behind each has literal % 4 + 1 units: 7 literals are followed by 4 equal units, 126
    // by 3.
    for (unsigned literal = 0; literal <= 260; literal += 7) {
        for (unsigned i = 0; i < literal; ++i)
            mixed.push_back(0x100 + i % 50);
        mixed.insert(mixed.end(), literal % 4 + 1, 0xEEEE);
    }
    shapes.emplace_back("literals and short runs", units(mixed));

    // A fixed seed makes the same data in each run, since the standard fixes the output of
    // mt19937.
    std::mt19937 random(12345);
    Bytes noise(5000);
    for (unsigned char &b : noise)
        b = static_cast<unsigned char>(random() % 4);
    shapes.emplace_back("random few values", noise);
    Bytes full(static_cast<size_t>(cBinWriter::kCapacity));
    // About a third of the bytes are set to 0, which gives short runs of zeros between mostly
    // different bytes. The second number is drawn just for the others.
    for (unsigned char &b : full)
        b = static_cast<unsigned char>(random() % 3 == 0 ? 0 : random());
    shapes.emplace_back("random 51200 bytes", full);
    shapes.emplace_back("51200 distinct", Distinct(static_cast<size_t>(cBinWriter::kCapacity)));
    shapes.emplace_back("51200 equal", Repeat(0x00, static_cast<size_t>(cBinWriter::kCapacity)));
    // The shapes have an even number of bytes when units are words, so the word writer refuses
    // none of them.
    return shapes;
}

TEST(RunLengthEncoding, RoundTripsGiveBackTheCollectedBytes)
{
    for (Compression type : kRunLength) {
        const int unitBytes = UnitBytes(type);
        for (const auto &[name, data] : Shapes(unitBytes)) {
            SCOPED_TRACE(std::string(CompressionOf(type).name) + ", " + name);
            const BlockOutput out = RunBlock(type, data);
            ASSERT_TRUE(out.written);
            Bytes decoded;
            // Decoding shows that the stream is correct, and the comparison with the step by step
            // scan that it is exactly the expected one. Many other streams would decode to the
            // same data, for instance one with shorter literals.
            ASSERT_TRUE(Decode(type, out.binary, &decoded));
            EXPECT_TRUE(decoded == data);
            EXPECT_TRUE(out.binary == StepByStepScan(data, unitBytes));
            EXPECT_EQ(out.outputSize, static_cast<int>(out.binary.size()));
            EXPECT_LE(out.binary.size(), WorstCaseLength(data.size(), unitBytes));
        }
    }
}

TEST(RunLengthEncoding, MatchesTheStepByStepScanOnRandomBlocks)
{
    // Short blocks over few values, with runs of every length close together,
    // around the record limits and at both ends.
    std::mt19937 random(2024);
    for (int block = 0; block < 3000; ++block) {
        // From 0 to 399 bytes, so a block can be empty and can hold a few full records of 126.
        const size_t size = random() % 400;
        const unsigned values = 1 + static_cast<unsigned>(random() % 4);
        const unsigned stickiness = static_cast<unsigned>(random() % 100);
        Bytes data(size);
        // Stickiness is the chance in percent that a byte repeats the one before it. At 0 each
        // byte is drawn afresh, near 99 long runs appear, and with a single value the block is one
        // run of zeros. The first byte has none before it and is drawn.
        for (size_t i = 0; i < size; ++i)
            data[i] = i > 0 && random() % 100 < stickiness
                          ? data[i - 1]
                          : static_cast<unsigned char>(random() % values);
        // The encoder is called directly here, because the word writer would refuse the blocks of
        // odd size.
        for (int unitBytes : {1, 2}) {
            const int units = static_cast<int>(size) / unitBytes;
            ASSERT_TRUE(EncodeRunLength(data.data(), units, unitBytes) ==
                        StepByStepScan(data, unitBytes))
                << "block " << block << ", unit bytes " << unitBytes;
        }
    }
}

TEST(RunLengthEncoding, WorstCaseStreamOfAFullBlockFitsTheHeader)
{
    // No two neighbouring units equal: every unit goes into a literal record.
    for (Compression type : kRunLength) {
        SCOPED_TRACE(CompressionOf(type).name);
        const Bytes data = Distinct(static_cast<size_t>(cBinWriter::kCapacity));
        const BlockOutput out = RunBlock(type, data);
        ASSERT_TRUE(out.written);
        // For 51200 bytes this is 51200 + 407 + 1 = 51608, and for 25600 words 51200 + 204 + 1 =
        // 51405. Both stay below 65535, the largest number that 16 bits hold.
        EXPECT_EQ(out.binary.size(), WorstCaseLength(data.size(), UnitBytes(type)));
        EXPECT_LE(out.outputSize, 0xFFFF);
    }
}

// ---------------------------------------------------------------------------
// Writers: notes, messages, lifecycle

TEST(Writers, IncludeFileNotes)
{
    struct Case {
        const char *what;
        Compression type;
        Bytes data;
        const char *tag;
        const char *notes;
    };
    // The ratio is output size by block size: 10 of 12 bytes is 83.3%, with 2 saved. A stream
    // longer than its block gives a negative saving, and an empty block has no ratio line, as
    // there is no size to divide by. The edge row holds ten runs of 7 and one of 10, so 80 bytes
    // become 11 records of two bytes and the end byte, 23 in all.
    const Case cases[] = {
        {"worked example",
         Compression::Byte,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x02, 0x03, 0xFF, 0xFF, 0xFF},
         "logo",
         "logo_compressed_size equ 10\n"
         "; 10 bytes written\n"
         "; byte compression used saving 2 bytes\n"
         "; data now at 83.3% original size\n"},
        {"one byte",
         Compression::Byte,
         {0x05},
         "one",
         "one_compressed_size equ 3\n"
         "; 3 bytes written\n"
         "; byte compression used saving -2 bytes\n"
         "; data now at 300.0% original size\n"},
        // 23 / 80 is just below 0.2875: dividing first gives 28.7, while
        // multiplying by 100 first would give exactly 28.75 and print 28.8.
        {"ratio on a rounding edge", Compression::Byte, RunsOf({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 10}),
         "edge",
         "edge_compressed_size equ 23\n"
         "; 23 bytes written\n"
         "; byte compression used saving 57 bytes\n"
         "; data now at 28.7% original size\n"},
        {"no bytes, byte writer",
         Compression::Byte,
         {},
         "none",
         "none_compressed_size equ 1\n"
         "; 1 bytes written\n"
         "; byte compression used saving -1 bytes\n"},
        {"word example",
         Compression::Word,
         {0x01, 0x02, 0x10, 0x20, 0x10, 0x20, 0x10, 0x20, 0x10, 0x20},
         "w",
         "w_compressed_size equ 7\n"
         "; 7 bytes written\n"
         "; word compression used saving 3 bytes\n"
         "; data now at 70.0% original size\n"},
        {"no bytes, word writer",
         Compression::Word,
         {},
         "nw",
         "nw_compressed_size equ 1\n"
         "; 1 bytes written\n"
         "; word compression used saving -1 bytes\n"},
        {"one byte, ZX0 writer",
         Compression::Zx0,
         {0x05},
         "z",
         "z_compressed_size equ 4\n"
         "; 4 bytes written\n"
         "; zx0 compression used saving -3 bytes\n"
         "; data now at 400.0% original size\n"
         "z_delta equ 2\n"},
        {"uncompressed",
         Compression::None,
         {1, 2, 3},
         "raw",
         "; 3 bytes written\n; no compression used\n"},
        {"uncompressed, no bytes",
         Compression::None,
         {},
         "raw",
         "; 0 bytes written\n; no compression used\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BlockOutput out = RunBlock(c.type, c.data, c.tag);
        ASSERT_TRUE(out.written);
        EXPECT_EQ(out.notes, c.notes);
        EXPECT_EQ(out.messages, "");
        // Without compression the binary file holds the block byte for byte, with no end byte
        // added.
        if (c.type == Compression::None) {
            EXPECT_EQ(out.binary, c.data);
        }
    }
}

// A writer that cannot make a block says why in one line, Prepare prints it
// and fails, and the writer stays unprepared.
TEST(Writers, RefuseBlocksTheyCannotHold)
{
    struct Case {
        Compression type;
        Bytes data;
        std::string refusal;
    };
    const Case cases[] = {
        {Compression::Word,
         {0x01, 0x02, 0x10, 0x20, 0x10, 0x20, 0x10, 0x20, 0x10, 0x20, 0x03},
         "Word compression needs an even number of bytes, block has 11"},
        {Compression::Word, {0x05}, "Word compression needs an even number of bytes, block has 1"},
        {Compression::Zx0, {}, "ZX0 compression needs at least one byte, block is empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        auto writer = MakeWriter(c.type);
        writer->Init();
        writer->WriteBytes(c.data.data(), static_cast<int>(c.data.size()));
        // Refusal is given a size, so it can be asked before Prepare, and returns the reason
        // instead of printing it.
        EXPECT_EQ(writer->Refusal(writer->GetSize()), c.refusal);
        TempFile binary = MakeTempFile();
        TempFile include = MakeTempFile();

        testing::internal::CaptureStdout();
        EXPECT_FALSE(writer->Prepare());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.refusal + "\n");

        testing::internal::CaptureStdout();
        // GetOutputSize and Write print the same message once each, which is why it is expected
        // twice below.
        EXPECT_EQ(writer->GetOutputSize(), 0);
        EXPECT_FALSE(writer->Write("refused", binary.get(), include.get()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Writer hadn't been prepared for output!\n"
                  "Writer hadn't been prepared for output!\n");
        EXPECT_EQ(ReadAll(binary.get()), "");
        EXPECT_EQ(ReadAll(include.get()), "");
    }

    // Every other size is taken, by every writer.
    for (const CompressionInfo &compression : Compressions())
        for (int size : {0, 1, 2, 3, cBinWriter::kCapacity}) {
            // States the expected rule by itself: words need an even size, ZX0 at least one byte.
            // The capacity is even, so a full block is taken by each writer.
            const bool refused = (compression.type == Compression::Word && size % 2 != 0) ||
                                 (compression.type == Compression::Zx0 && size == 0);
            EXPECT_EQ(compression.create()->Refusal(size).empty(), !refused)
                << compression.name << ", " << size << " bytes";
        }
}

// compressbest passes over the writers that refuse a block without a word:
// an empty block, which ZX0 refuses, and one of an odd size, which word
// compression refuses.
TEST(Writers, BestPassesSilentlyOverTheWritersThatRefuse)
{
    for (const Bytes &data : {Bytes{}, Bytes{0x05}, Repeat(0x07, 301)}) {
        SCOPED_TRACE(data.size());
        cBinWriter_Best writer;
        // cBinWriter_Best takes any of these sizes, even those that one of its candidates refuses.
        EXPECT_EQ(writer.Refusal(static_cast<int>(data.size())), "");
        const BlockOutput out = RunWriter(&writer, data, "best");
        ASSERT_TRUE(out.written);
        EXPECT_EQ(out.messages, "");
        // Asked after the run, the writer names the compression it kept, and that row's decoder
        // must undo the stream. The test does not say which one should win.
        const CompressionInfo *kept = CompressionOfType(writer.GetCompressionType());
        ASSERT_NE(kept, nullptr);
        Bytes decoded;
        ASSERT_TRUE(Decode(kept->type, out.binary, &decoded));
        EXPECT_EQ(decoded, data);
        // The notes name the kept compression by its name in the table.
        const std::string type = std::to_string(TypeOf(kept->type));
        // The number appears twice, once for the reader and once as a symbol under the block's
        // tag. If the byte writer is kept, the text goes on with "byte (type 1)" and then
        // "best_compression equ 1".
        EXPECT_NE(out.notes.find(std::string(kBestNote) + kept->name + " (type " + type +
                                 ")\nbest_compression equ " + type + "\n"),
                  std::string::npos);
    }
}

TEST(Writers, Lifecycle)
{
    // Six bytes are both even and not empty, so no writer has a reason to refuse them.
    const Bytes data = {0x01, 0x02, 0x03, 0x03, 0x03, 0x03};
    for (const CompressionInfo &compression : Compressions()) {
        SCOPED_TRACE(compression.name);
        const Compression type = compression.type;
        auto writer = MakeWriter(type);
        writer->Init();
        ASSERT_TRUE(writer->WriteBytes(data.data(), static_cast<int>(data.size())));
        EXPECT_EQ(writer->GetCompressionType(), TypeOf(type));
        EXPECT_EQ(writer->GetSize(), 6);
        TempFile binary = MakeTempFile();
        TempFile include = MakeTempFile();

        // Not prepared yet: both refuse, nothing reaches either file.
        testing::internal::CaptureStdout();
        EXPECT_EQ(writer->GetOutputSize(), 0);
        EXPECT_FALSE(writer->Write("t", binary.get(), include.get()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Writer hadn't been prepared for output!\n"
                  "Writer hadn't been prepared for output!\n");
        EXPECT_EQ(ReadAll(binary.get()), "");
        EXPECT_EQ(ReadAll(include.get()), "");

        testing::internal::CaptureStdout();
        EXPECT_TRUE(writer->Prepare());
        const int outputSize = writer->GetOutputSize();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        // A second Prepare is refused and changes nothing.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(writer->Prepare());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Writer data has already been prepared for output!\n");
        EXPECT_EQ(writer->GetOutputSize(), outputSize);
        // GetSize still counts the bytes collected, while GetOutputSize gives the length of the
        // stream made from them.
        EXPECT_EQ(writer->GetSize(), 6);
        EXPECT_EQ(writer->GetCompressionType(), TypeOf(type));

        testing::internal::CaptureStdout();
        EXPECT_TRUE(writer->Write("t", binary.get(), include.get()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const Bytes written = ToBytes(ReadAll(binary.get()));
        // The size announced before writing must be the number of bytes that really reach the
        // file.
        EXPECT_EQ(static_cast<int>(written.size()), outputSize);
        Bytes decoded;
        ASSERT_TRUE(Decode(type, written, &decoded));
        EXPECT_EQ(decoded, data);
    }
}

TEST(Writers, CapacityIs51200Bytes)
{
    const Bytes full = Distinct(static_cast<size_t>(cBinWriter::kCapacity));
    for (const CompressionInfo &compression : Compressions()) {
        SCOPED_TRACE(compression.name);
        auto writer = compression.create();

        // Without Init there is no buffer to hold a byte.
        EXPECT_FALSE(writer->WriteByte(0x01));
        EXPECT_EQ(writer->GetSize(), 0);

        writer->Init();
        EXPECT_FALSE(writer->RefusedBytes());
        // A count of zero or below is taken as nothing to do: the call succeeds, adds nothing and
        // does not count as a refusal.
        EXPECT_TRUE(writer->WriteBytes(full.data(), 0));
        EXPECT_TRUE(writer->WriteBytes(full.data(), -5));
        EXPECT_EQ(writer->GetSize(), 0);

        // All but 10 bytes, then 20 more: the first 10 go in, then it stops.
        ASSERT_TRUE(writer->WriteBytes(full.data(), cBinWriter::kCapacity - 10));
        EXPECT_FALSE(writer->RefusedBytes());
        // The ten bytes that still fit are the true end of `full`, and ten bytes of EE follow. The
        // buffer then equals `full`, so an EE that slipped in would show when the stream is
        // decoded below.
        Bytes tail(full.end() - 10, full.end());
        tail.resize(20, 0xEE);
        EXPECT_FALSE(writer->WriteBytes(tail.data(), 20));
        EXPECT_TRUE(writer->RefusedBytes());
        EXPECT_EQ(writer->GetSize(), cBinWriter::kCapacity);
        EXPECT_FALSE(writer->WriteByte(0xEE));
        EXPECT_EQ(writer->GetSize(), cBinWriter::kCapacity);

        testing::internal::CaptureStdout();
        // Refused bytes do not stop Prepare. What was collected up to the limit is still written,
        // and it is for the caller to ask RefusedBytes.
        ASSERT_TRUE(writer->Prepare());
        TempFile binary = MakeTempFile();
        TempFile include = MakeTempFile();
        ASSERT_TRUE(writer->Write("big", binary.get(), include.get()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        Bytes decoded;
        ASSERT_TRUE(Decode(compression.type, ToBytes(ReadAll(binary.get())), &decoded));
        EXPECT_TRUE(decoded == full);

        // A fresh Init forgets the refusal and the bytes.
        writer->Init();
        EXPECT_FALSE(writer->RefusedBytes());
        EXPECT_EQ(writer->GetSize(), 0);
        EXPECT_TRUE(writer->WriteByte(0x01));
    }
}

// A binary file that takes fewer bytes than offered: the writer says so,
// fails, and adds no notes to the include file.
void ExpectShortWriteRefused(FILE *binary, std::initializer_list<Compression> types)
{
    for (Compression type : types) {
        SCOPED_TRACE(CompressionOf(type).name);
        const Bytes data = {0x01, 0x02, 0x03, 0x04};
        auto writer = MakeWriter(type);
        writer->Init();
        writer->WriteBytes(data.data(), static_cast<int>(data.size()));
        TempFile include = MakeTempFile();
        testing::internal::CaptureStdout();
        // Prepare does not touch the file and must still succeed, so the one message captured
        // comes from Write.
        ASSERT_TRUE(writer->Prepare());
        EXPECT_FALSE(writer->Write("t", binary, include.get()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error writing binary data\n");
        EXPECT_EQ(ReadAll(include.get()), "");
    }
}

TEST(Writers, ShortWriteToTheBinaryFile)
{
    // On Linux each write to this device fails as if the disk were full.
    TempFile full(std::fopen("/dev/full", "wb"));
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    // Without a buffer the failure shows in the write call itself. With one, four bytes would be
    // accepted and the error would come up later, at a flush or when the file is closed.
    std::setvbuf(full.get(), nullptr, _IONBF, 0);
    ExpectShortWriteRefused(
        full.get(), {Compression::None, Compression::Byte, Compression::Word, Compression::Zx0});
}

TEST(Writers, ShortWriteToAReadOnlyStream)
{
    // A stream opened for reading refuses the write at once, before a byte gets to the device, so
    // no change of buffering is needed here.
    TempFile readOnly(std::fopen("/dev/null", "rb"));
    if (!readOnly)
        GTEST_SKIP() << "no /dev/null";
    ExpectShortWriteRefused(readOnly.get(), {Compression::None, Compression::Byte});
}

} // namespace
