/*
 * Gives the converters one way to load a picture, word their include lines and tell ink from
 * paper; equ lines, the intro's address included, all go through WriteEqu.
 */
#include "process/pixelrules.h"

bool ReadImage(const char *fileName, cBitmap &bitmap, const char *converterName)
{
    if (bitmap.Load(fileName))
        return true;
    std::printf("%s couldn't open '%s'\n", converterName, fileName);
    return false;
}

void WriteBlockIntro(FILE *includeFile, DataType type, const char *fileName, const char *tagName,
                     int address, const std::string &layoutWords)
{
    std::fprintf(includeFile, "; Data type: %s\n", DataTypeOf(type).line);
    // The empty default leaves this line out for blocks without layout words.
    if (!layoutWords.empty())
        std::fprintf(includeFile, "; Layout: %s\n", layoutWords.c_str());
    std::fprintf(includeFile, "; Input file: %s\n", fileName);
    WriteEqu(includeFile, tagName, "address", address);
}

void WriteEqu(FILE *includeFile, const char *tagName, const char *field, int value)
{
    std::fprintf(includeFile, "%s_%s equ %d\n", tagName, field, value);
}

bool IsInk(const cColour &colour)
{
    // A luminance of exactly 0.5 is paper, while 0.49 is ink.
    return colour.GetLuminance() < 0.5f;
}
