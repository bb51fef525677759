// Placeholder until this converter is written.
#include "process/process.h"

bool process_gfxblock(const char *, CTokeniser *, cBinWriter *, FILE *, int)
{
    return false;
}

