/*
 * Feeds the collected block to a fresh writer for each row of the compression table, then passes
 * output and size requests on to the winner. Prepare has to succeed before Write or GetOutputSize
 * can be used.
 */
#include "writer/bestwriter.h"

#include "writer/compression.h"

bool cBinWriter_Best::Prepare()
{
    if (RefuseIfPrepared(prepared))
        return false;
    for (const CompressionInfo &compression : Compressions()) {
        std::unique_ptr<cBinWriter> writer = compression.create();
        // A compression that refuses the block is no candidate.
        if (!writer->Refusal(dataSize).empty())
            continue;
        // Init must come first: without its reserved buffer the writer has no room and would
        // refuse the bytes.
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
    // The uncompressed row refuses no block, so kept is set whenever prepared is true.
    if (RefuseIfNotPrepared(prepared) || !kept->Write(tagName, binaryFile, includeFile))
        return false;
    const int type = kept->GetCompressionType();
    std::fprintf(includeFile, "%s%s (type %d)\n", kBestNote, CompressionOfType(type)->name, type);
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
    return kept ? kept->GetCompressionType() : static_cast<int>(Compression::None);
}
