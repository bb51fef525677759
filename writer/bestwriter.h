// The writer that tries every compression and keeps the smallest result.
#pragma once

#include "writer/binwriter.h"

#include <memory>

// compressbest: the block is compressed by every writer of the compression
// table that does not refuse it, and the smallest payload is kept; of equal
// sizes the lowest type, which unpacks fastest. The block header carries the
// kept type, and the notes name it ("<tag>_compression equ T") for blocks
// written without headers.
class cBinWriter_Best final : public cBinWriter {
  public:
    bool Prepare() override;
    bool Write(const char *tagName, FILE *binaryFile, FILE *includeFile) override;
    int GetOutputSize() override;
    int GetCompressionType() override;

  private:
    std::unique_ptr<cBinWriter> kept;
};
