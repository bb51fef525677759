// Small helpers around C file streams shared by every part that opens a file.
#pragma once

#include <cstdio>
#include <memory>

// Closes the stream it holds when it goes out of scope.
struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens an existing file for binary reading. A folder is not a file: where the
// platform would open one, this refuses it, so that every caller reports it
// with its own "couldn't open" message instead of reading it as empty. A file
// opened is reported to the current input log (common/inputlog.h).
FilePtr OpenForReading(const char *fileName);

// True when both names lead to one existing file (the same name, another
// path to it, a link).
bool IsSameFile(const char *firstName, const char *secondName);
