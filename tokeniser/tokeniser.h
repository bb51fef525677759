// The script tokeniser: turns a script into words, quoted strings, decimal
// numbers, errors and end of input. Comments ("#" to the end of the line) and
// whitespace never reach the caller.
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
    bool charPutBack = false;
    int putBackChar = -1;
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
