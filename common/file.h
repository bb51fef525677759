// Small helpers around C file streams shared by every part that opens a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Closes the stream it holds when it goes out of scope.
struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens an existing file for binary reading. A folder is not a file: where the
// platform would open one, this refuses it, so that every caller reports it
// with its own "couldn't open" message instead of reading it as empty.
FilePtr OpenForReading(const char *fileName);

// OpenForReading for the inputs of a conversion: a file opened is also
// reported to the current input log (common/inputlog.h).
FilePtr OpenInput(const char *fileName);

// Reads an open file whole, from its first byte. False on a read error.
bool ReadWholeFile(FILE *file, std::vector<uint8_t> &bytes);

// Reads the file `name` whole. False, with `error` set to "can't read
// '<name>': <reason>", when it cannot be opened or read.
bool ReadWholeFile(const std::string &name, std::vector<uint8_t> &bytes, std::string *error);

// Writes the file `name` of `folder` whole or not at all: `write` fills a new
// temporary file of the folder's own, which then takes the name. So an older
// file of that name stays as it was when anything fails, and a link of that
// name is replaced, never written through. False, with `error` set to one
// line, when the file could not be made, written (`write` returned false,
// having set `error` itself) or renamed.
bool ReplaceFile(const std::string &folder, const std::string &name,
                 const std::function<bool(FILE *file, std::string *error)> &write,
                 std::string *error);

// ReplaceFile for a file holding `bytes`.
bool ReplaceFile(const std::string &folder, const std::string &name, const std::string &bytes,
                 std::string *error);

// True when both names lead to one existing file (the same name, another
// path to it, a link).
bool IsSameFile(const char *firstName, const char *secondName);
