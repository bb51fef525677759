// The compressing writers. The two run-length writers run the same greedy
// scan over their units (a byte, or a 16-bit word stored low byte first) and
// write a stream of records, each opened by a control byte:
//   0x00          end of the stream
//   0x01 - 0x7E   literal record: that many units follow
//   0x83 - 0xFE   run record: one unit follows, repeated (c - 0x80) times
// The ZX0 writer writes one ZX0 stream (see zx0.h).
#pragma once

#include "writer/binwriter.h"
#include "writer/compression.h"

#include <string>
#include <vector>

// Encodes unitCount units of unitBytes bytes each and returns the stream,
// end byte included.
std::vector<unsigned char> EncodeRunLength(const unsigned char *data, int unitCount, int unitBytes);

// What the compressing writers share: Prepare makes the stream of the
// collected bytes (unless the writer refuses them), Write puts it into the
// binary file and notes its size and saving under the name of the writer's
// row of the compression table.
class cBinWriter_Compressed : public cBinWriter {
  public:
    void Init() override;
    ~cBinWriter_Compressed() override;
    bool Prepare() override;
    bool Write(const char *tagName, FILE *binaryFile, FILE *includeFile) override;
    int GetOutputSize() override;
    int GetCompressionType() override;

  protected:
    explicit cBinWriter_Compressed(Compression type);

    // The stream of the collected bytes.
    virtual std::vector<unsigned char> Compress() = 0;

  private:
    const CompressionInfo &compression;
    bool compressedPrepared = false;
    std::vector<unsigned char> stream;
};

// The run-length writers: the greedy scan over units of unitBytes bytes.
class cBinWriter_RunLength : public cBinWriter_Compressed {
  protected:
    cBinWriter_RunLength(Compression type, int unitBytes);
    std::vector<unsigned char> Compress() override;

  private:
    const int unitBytes;
};

// Compression::Byte: the unit is one byte.
class cBinWriter_CompressedByte final : public cBinWriter_RunLength {
  public:
    cBinWriter_CompressedByte();
};

// Compression::Word: the unit is a 16-bit word, low byte first. An odd byte
// count cannot be encoded whole, so it is refused.
class cBinWriter_CompressedWord final : public cBinWriter_RunLength {
  public:
    cBinWriter_CompressedWord();
    std::string Refusal(int size) const override;
};

// Compression::Zx0: one ZX0 stream of the block. A stream holds at least one
// byte, so an empty block is refused. Its notes add the in-place margin,
// "<tag>_delta equ N".
class cBinWriter_CompressedZx0 final : public cBinWriter_Compressed {
  public:
    cBinWriter_CompressedZx0();
    std::string Refusal(int size) const override;
    bool Write(const char *tagName, FILE *binaryFile, FILE *includeFile) override;

  protected:
    std::vector<unsigned char> Compress() override;

  private:
    int delta = 0;
};
