// The files a run read, for a dependency file. While a log exists it is the
// current one, and OpenForReading reports to it every file it opened: the
// script, raw data files, pictures and each frame of an animation found.
// Without a log nothing is recorded.
#pragma once

#include <string>
#include <vector>

class InputLog {
  public:
    InputLog();
    ~InputLog();
    InputLog(const InputLog &) = delete;
    InputLog &operator=(const InputLog &) = delete;

    // The names as they were opened, in the order of their first opening,
    // each once.
    const std::vector<std::string> &Files() const;

    // Adds the name to the current log, if there is one.
    static void Record(const char *fileName);

  private:
    std::vector<std::string> files;
    InputLog *previous;
};
