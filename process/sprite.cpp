// Placeholder until this converter is written.
#include "process/process.h"

bool process_unmaskedsprite(const char *, CTokeniser *, cBinWriter *, FILE *, int)
{
    return false;
}

bool process_maskedsprite(const char *, CTokeniser *, cBinWriter *, FILE *, int)
{
    return false;
}

