// The script interpreter: runs the statements of one script, writes the
// blocks to the binary file and describes them in the include file.
#pragma once

#include <cstdio>

class CTokeniser;

// Identifier of the next block written with a block header; counts from 0
// for the whole run of the program.
extern int g_blockId;

// Runs the script from its first statement to its end or its first error.
// The tokeniser is opened but not started. True when every statement
// succeeded and the data fits the byte limit.
bool ProcessScript(CTokeniser *tokeniser, FILE *outputBinFh, FILE *outputIncFh);
