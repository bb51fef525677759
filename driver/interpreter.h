// The script interpreter: runs the statements of one script, writes the
// blocks to the binary file and describes them in the include file.
#pragma once

#include <cstdio>
#include <string>

class CTokeniser;

// Where a script failed: the first token of the statement that failed (line
// and column as the tokeniser counts them) and a one-line description of what
// that statement was doing, e.g. "block 'ship' failed (compression
// 'compressnone', data type 'maskedsprite', file 'ship.bmp')".
struct ScriptFailure {
    int line = 0;
    int column = 0;
    std::string description;
};

// Runs the script from its first statement to its end or its first error.
// The tokeniser is opened but not started. True when every statement
// succeeded and the data fits the byte limit. On failure, *failure (when
// given) says where; the console lines are those of the failing part.
bool ProcessScript(CTokeniser *tokeniser, FILE *outputBinFh, FILE *outputIncFh,
                   ScriptFailure *failure = nullptr);
