// The compressing writers. The two run-length writers run the same greedy
// scan over their units (a byte, or a 16-bit word stored low byte first) and
// write a stream of records, each opened by a control byte:
//   0x00          end of the stream
//   0x01 - 0x7E   literal record: that many units follow
//   0x83 - 0xFE   run record: one unit follows, repeated (c - 0x80) times
// The ZX0 writer writes one ZX0 stream (see zx0.h).
#pragma once

#include "writer/binwriter.h"

#include <vector>

// Encodes unitCount units of unitBytes bytes each and returns the stream,
// end byte included.
std::vector<unsigned char> EncodeRunLength(const unsigned char *data, int unitCount, int unitBytes);

// What the compressing writers share: they differ in how they compress and
// in the name their notes give the compression.
class cBinWriter_Compressed : public cBinWriter {
  public:
    void Init() override;
    ~cBinWriter_Compressed() override;
    bool Prepare() override;
    bool Write(const char *tagName, FILE *binaryFile, FILE *includeFile) override;
    int GetOutputSize() override;
    int GetCompressionType() override;

  protected:
    // unitBytes: 1 or 2; compressionType: the block header's type byte;
    // unitName: "byte", "word" or "zx0", as the saving note names the
    // compression.
    cBinWriter_Compressed(int unitBytes, int compressionType, const char *unitName);

    // The stream of the collected bytes: run-length records of the unit.
    virtual std::vector<unsigned char> Compress();

    bool compressedPrepared = false;
    int compressedSize = 0;
    std::vector<unsigned char> compressedData;

  private:
    const int unitBytes;
    const int compressionType;
    const char *const unitName;
};

// "compressbyte", block type 1: the unit is one byte.
class cBinWriter_CompressedByte final : public cBinWriter_Compressed {
  public:
    cBinWriter_CompressedByte();
};

// "compressword", block type 2: the unit is a 16-bit word, low byte first.
// An odd byte count cannot be encoded whole, so Prepare refuses it.
class cBinWriter_CompressedWord final : public cBinWriter_Compressed {
  public:
    cBinWriter_CompressedWord();
    bool Prepare() override;
};

// "compresszx0", block type 3: one ZX0 stream of the block. A stream holds
// at least one byte, so Prepare refuses an empty block. Its notes add the
// in-place margin, "<tag>_delta equ N".
class cBinWriter_CompressedZx0 final : public cBinWriter_Compressed {
  public:
    cBinWriter_CompressedZx0();
    bool Prepare() override;
    bool Write(const char *tagName, FILE *binaryFile, FILE *includeFile) override;

  protected:
    std::vector<unsigned char> Compress() override;

  private:
    int delta = 0;
};
