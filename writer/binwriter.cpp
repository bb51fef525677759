#include "writer/binwriter.h"

#include "writer/compression.h"

void cBinWriter::Init()
{
    // The whole buffer is taken here but not filled: the bytes are appended
    // as they come, and nothing past dataSize is ever read, so clearing a
    // block's capacity for every block would be wasted work.
    data.clear();
    data.reserve(static_cast<size_t>(kCapacity));
    dataSize = 0;
    prepared = false;
    refused = false;
}

cBinWriter::~cBinWriter() = default;

bool cBinWriter::Prepare()
{
    if (RefuseIfPrepared(prepared))
        return false;
    prepared = true;
    return true;
}

bool cBinWriter::Write(const char * /*tagName*/, FILE *binaryFile, FILE *includeFile)
{
    if (RefuseIfNotPrepared(prepared))
        return false;
    if (!WriteBinary(data.data(), dataSize, binaryFile))
        return false;
    std::fprintf(includeFile, "; %d bytes written\n", dataSize);
    std::fprintf(includeFile, "%s\n", CompressionOf(Compression::None).usedNote);
    return true;
}

int cBinWriter::GetOutputSize()
{
    if (RefuseIfNotPrepared(prepared))
        return 0;
    return dataSize;
}

int cBinWriter::GetCompressionType()
{
    return static_cast<int>(Compression::None);
}

std::string cBinWriter::Refusal(int /*size*/) const
{
    return "";
}

bool cBinWriter::WriteBytes(const unsigned char *bytes, int count)
{
    if (count <= 0)
        return true;
    // The same as offering the bytes one by one: those that fit are stored in
    // order, and the first one that does not is refused.
    const int room = Room();
    const int stored = count < room ? count : room;
    if (stored > 0) {
        data.insert(data.end(), bytes, bytes + stored);
        dataSize += stored;
    }
    if (stored < count) {
        refused = true;
        return false;
    }
    return true;
}

int cBinWriter::GetSize() const
{
    return dataSize;
}

bool cBinWriter::RefusedBytes() const
{
    return refused;
}

bool cBinWriter::RefuseIfPrepared(bool isPrepared)
{
    if (isPrepared)
        std::printf("Writer data has already been prepared for output!\n");
    return isPrepared;
}

bool cBinWriter::RefuseIfNotPrepared(bool isPrepared)
{
    if (!isPrepared)
        std::printf("Writer hadn't been prepared for output!\n");
    return !isPrepared;
}

bool cBinWriter::WriteBinary(const unsigned char *bytes, int count, FILE *binaryFile)
{
    // An empty block writes nothing (and its buffer may not even exist).
    if (count <= 0)
        return true;
    const size_t wanted = static_cast<size_t>(count);
    if (std::fwrite(bytes, 1, wanted, binaryFile) < wanted) {
        std::printf("Error writing binary data\n");
        return false;
    }
    return true;
}
