// The script tokeniser: turns a script into words, quoted strings, decimal
// numbers, errors and end of input. Comments ("#" to the end of the line) and
// whitespace never reach the caller. Every token knows where it starts in the
// script, so that a failing statement can be pointed at.
#pragma once

#include <cstdint>
#include <cstdio>

enum eTokenType : int32_t {
    TOKEN_STRING = 0, // a word or a quoted string (without its quotes)
    TOKEN_NUMBER = 1, // a decimal number; text as written, value converted
    TOKEN_ERROR = 2,  // a character that starts no token, an unterminated
                      // string, or a token longer than the text buffer holds
    TOKEN_EOF = 3,    // end of input
};

// The scanner. Characters come from the pure virtual ReadChar, so the scanner
// does not know where they come from.
class CTokeniser {
  public:
    // The longest token text; a longer token ends with TOKEN_ERROR.
    static constexpr int kMaxTokenLength = 258;

    CTokeniser();

    virtual bool Start();
    virtual void Stop();
    virtual eTokenType GetNextToken();
    virtual void PutBackToken();
    virtual bool IsTokenPutBack();
    virtual const char *GetTokenString();
    virtual int GetTokenInt();
    // The type GetNextToken returned last (also for a put-back token).
    eTokenType GetTokenType() const;
    // Where the current token starts: the line (1 for the first) and the
    // column (1 for the first byte of a line) of its first character; for a
    // quoted string its opening quote, for end of input the place just after
    // the last character. Every byte is one column, a tab and a carriage
    // return too; a line feed starts the next line.
    int GetTokenLine() const;
    int GetTokenColumn() const;
    // The next input character as 0 to 255, or -1 at end of input.
    virtual int ReadChar() = 0;

  protected:
    // Never deleted through a base pointer: the one tokeniser of a run lives
    // on main's stack.
    ~CTokeniser() = default;

    int GetChar();
    void UngetChar(int character);
    bool AppendChar(char character);

    static bool IsWhitespace(char character);
    static bool IsLetter(char character);
    static bool IsDigit(char character);
    static bool IsIdentifierChar(char character);

  private:
    // A place in the script, counted as GetTokenLine and GetTokenColumn say.
    struct Position {
        int line = 1;
        int column = 1;
    };

    bool charPutBack = false;
    int putBackChar = -1;
    Position putBackPosition;  // where the pushed-back character stands
    Position nextPosition;     // where the next character ReadChar gives stands
    Position lastCharPosition; // where the character GetChar returned last stands
    Position tokenPosition;    // where the current token starts
    bool tokenPutBack = false;
    char tokenText[kMaxTokenLength + 1] = {};
    int tokenLength = 0;
    int tokenValue = 0;
    eTokenType lastToken = TOKEN_EOF;
};

// The tokeniser on a script file, opened in binary mode.
class CFileTokeniser final : public CTokeniser {
  public:
    CFileTokeniser() = default;
    ~CFileTokeniser();
    CFileTokeniser(const CFileTokeniser &) = delete;
    CFileTokeniser &operator=(const CFileTokeniser &) = delete;

    bool Open(const char *fileName);
    bool Start() override;
    void Stop() override;
    int ReadChar() override;

  private:
    FILE *scriptFile = nullptr;
};
