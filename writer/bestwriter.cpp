#include "writer/bestwriter.h"

#include "writer/compressedwriter.h"

// The compressions in type order, and whether each can hold a block of
// `size` bytes.
struct Candidate {
    const char *name;
    std::unique_ptr<cBinWriter> (*make)();
    bool (*holds)(int size);
};

template <typename Writer> std::unique_ptr<cBinWriter> Make()
{
    return std::make_unique<Writer>();
}

static const Candidate kCandidates[] = {
    {"none", Make<cBinWriter>, [](int) { return true; }},
    {"byte", Make<cBinWriter_CompressedByte>, [](int) { return true; }},
    {"word", Make<cBinWriter_CompressedWord>, [](int size) { return size % 2 == 0; }},
    {"zx0", Make<cBinWriter_CompressedZx0>, [](int size) { return size > 0; }},
};

bool cBinWriter_Best::Prepare()
{
    if (RefuseIfPrepared(prepared))
        return false;
    for (const Candidate &candidate : kCandidates) {
        if (!candidate.holds(dataSize))
            continue;
        std::unique_ptr<cBinWriter> writer = candidate.make();
        writer->Init();
        if (!writer->WriteBytes(data.data(), dataSize) || !writer->Prepare())
            return false;
        if (!kept || writer->GetOutputSize() < kept->GetOutputSize())
            kept = std::move(writer);
    }
    prepared = true;
    return true;
}

bool cBinWriter_Best::Write(const char *tagName, FILE *binaryFile, FILE *includeFile)
{
    if (RefuseIfNotPrepared(prepared) || !kept->Write(tagName, binaryFile, includeFile))
        return false;
    const int type = kept->GetCompressionType();
    std::fprintf(includeFile, "; best compression: %s (type %d)\n", kCandidates[type].name, type);
    std::fprintf(includeFile, "%s_compression equ %d\n", tagName, type);
    return true;
}

int cBinWriter_Best::GetOutputSize()
{
    if (RefuseIfNotPrepared(prepared))
        return 0;
    return kept->GetOutputSize();
}

int cBinWriter_Best::GetCompressionType()
{
    return kept ? kept->GetCompressionType() : 0;
}
