#include "process/pixelrules.h"

#include "tokeniser/tokeniser.h"

const char *ReadFileName(CTokeniser *tokeniser, const char *converterName)
{
    if (tokeniser->GetNextToken() != TOKEN_STRING) {
        std::printf("%s expected filename\n", converterName);
        return nullptr;
    }
    return tokeniser->GetTokenString();
}

const char *ReadImage(CTokeniser *tokeniser, cBitmap &bitmap, const char *converterName)
{
    const char *fileName = ReadFileName(tokeniser, converterName);
    if (!fileName)
        return nullptr;
    if (bitmap.Load(fileName))
        return fileName;
    std::printf("%s couldn't open '%s'\n", converterName, fileName);
    return nullptr;
}

void WriteBlockIntro(FILE *includeFile, const char *dataType, const char *fileName,
                     const char *tagName, int address)
{
    std::fprintf(includeFile, "; Data type: %s\n", dataType);
    std::fprintf(includeFile, "; Input file: %s\n", fileName);
    WriteEqu(includeFile, tagName, "address", address);
}

void WriteEqu(FILE *includeFile, const char *tagName, const char *field, int value)
{
    std::fprintf(includeFile, "%s_%s equ %d\n", tagName, field, value);
}

bool IsInk(const cColour &colour)
{
    return colour.GetLuminance() < 0.5f;
}
