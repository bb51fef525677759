// Raw data: any file copied byte for byte into the block.
#include "common/file.h"
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

bool process_raw(const char *tagName, const char *fileName, const spritelayout::Layout &,
                 cBinWriter *writer, FILE *includeFile, int address)
{
    FilePtr rawFile = OpenInput(fileName);
    if (!rawFile) {
        std::printf("%s couldn't open '%s'\n", ConverterName(DataType::Raw), fileName);
        return false;
    }

    // Copy until the first read that yields nothing (end of file or a read
    // error), or until the writer is full: the interpreter refuses a block
    // that did not fit, so reading on would only waste time.
    unsigned char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, rawFile.get())) > 0) {
        if (!writer->WriteBytes(buffer, static_cast<int>(count)))
            break;
    }

    WriteBlockIntro(includeFile, DataType::Raw, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "length", writer->GetSize());
    return true;
}
