// A tokeniser on a script held in memory, for tests.
#pragma once

#include "tokeniser/tokeniser.h"

#include <string>
#include <utility>

// Scans a script held in memory and counts the characters it was asked for.
class StringTokeniser final : public CTokeniser {
  public:
    explicit StringTokeniser(std::string text) : input(std::move(text)) {}

    int ReadChar() override
    {
        ++reads;
        if (position >= input.size())
            return -1;
        return static_cast<unsigned char>(input[position++]);
    }

    size_t reads = 0;

  private:
    std::string input;
    size_t position = 0;
};
