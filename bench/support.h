// What the benchmark programs share: quiet converters, a script held in
// memory, and a scratch folder.
#pragma once

#include "tokeniser/tokeniser.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace bench {

// Sends standard output to /dev/null for as long as it lives: the
// converters print their progress.
class QuietStdout {
  public:
    QuietStdout()
    {
        std::fflush(stdout);
        savedStdout = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (savedStdout >= 0) {
            dup2(savedStdout, STDOUT_FILENO);
            close(savedStdout);
        }
    }
    QuietStdout(const QuietStdout &) = delete;
    QuietStdout &operator=(const QuietStdout &) = delete;

  private:
    int savedStdout = -1;
};

// The tokeniser on a script held in memory (which must outlive it): the
// scanner without the stdio stream, and the way the converter benchmarks
// hand a file name over.
class MemoryTokeniser final : public CTokeniser {
  public:
    explicit MemoryTokeniser(std::string_view text_) : text(text_) {}

    int ReadChar() override
    {
        if (position >= text.size())
            return -1;
        return static_cast<unsigned char>(text[position++]);
    }

  private:
    std::string_view text;
    size_t position = 0;
};

// A folder of its own under the system's temporary folder, removed with all
// it holds.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string &prefix)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool Ok() const { return !path.empty(); }
    std::string File(const std::string &name) const { return path + "/" + name; }

  private:
    std::string path;
};

} // namespace bench
