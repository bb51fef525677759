// The writer of one data block: collects the bytes a converter produces, then
// fixes the block's output, reports its type and size for the block header,
// writes it to the binary file and adds its notes to the include file.
#pragma once

#include "common/spectrum.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The uncompressed writer (Compression::None), and the base of the other
// writers.
class cBinWriter {
  public:
    // A block holds at most this many bytes.
    static constexpr int kCapacity = spectrum::kBlockCapacity;

    cBinWriter() = default;
    cBinWriter(const cBinWriter &) = delete;
    cBinWriter &operator=(const cBinWriter &) = delete;

    // Virtual operations in their slot order.
    virtual void Init();
    virtual ~cBinWriter();
    virtual bool Prepare();
    virtual bool Write(const char *tagName, FILE *binaryFile, FILE *includeFile);
    virtual int GetOutputSize();
    virtual int GetCompressionType();
    // Why this writer cannot make a block of `size` collected bytes, as the
    // line its Prepare prints (without the newline); empty when it can.
    virtual std::string Refusal(int size) const;

    // Collects one byte. A byte offered to a full writer (or to one that Init
    // has not set up) is not stored: the result is false and the writer
    // remembers the refusal. Converters call it for every byte, so it is
    // inline.
    bool WriteByte(unsigned char value)
    {
        if (Room() <= 0) {
            refused = true;
            return false;
        }
        data.push_back(value);
        ++dataSize;
        return true;
    }
    // Offers the bytes in order; false at the first refused byte.
    bool WriteBytes(const unsigned char *bytes, int count);
    // Bytes collected so far: the block's size before any compression.
    int GetSize() const;
    // True once a byte was refused because the block was full.
    bool RefusedBytes() const;

  protected:
    // The refusals of a writer used out of order: each prints its line when
    // it refuses and says whether the operation may go on.
    static bool RefuseIfPrepared(bool isPrepared);
    static bool RefuseIfNotPrepared(bool isPrepared);

    // Writes count bytes to the binary file in one write; prints
    // "Error writing binary data" and returns false on a short write.
    static bool WriteBinary(const unsigned char *bytes, int count, FILE *binaryFile);

    std::vector<unsigned char> data;
    int dataSize = 0;
    bool prepared = false;

  private:
    // Bytes the buffer can still take: none before Init has set it up.
    int Room() const
    {
        if (data.capacity() < static_cast<size_t>(kCapacity))
            return 0;
        return kCapacity - dataSize;
    }

    bool refused = false;
};
