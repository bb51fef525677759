#include "tokeniser/tokeniser.h"

#include "common/file.h"

#include <climits>
#include <cstdlib>

namespace {

enum eScanState {
    SCAN_START,
    SCAN_COMMENT,
    SCAN_WORD,
    SCAN_QUOTED,
    SCAN_NUMBER,
    SCAN_DONE,
};

// Decimal value of a number's text (an optional "-" and digits), saturated to
// the signed 32-bit range; a "-" without digits is 0.
int ConvertNumber(const char *text)
{
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

CTokeniser::CTokeniser() = default;

bool CTokeniser::Start()
{
    charPutBack = false;
    tokenPutBack = false;
    return true;
}

void CTokeniser::Stop() {}

eTokenType CTokeniser::GetNextToken()
{
    if (tokenPutBack) {
        tokenPutBack = false;
        return lastToken;
    }

    eTokenType currentToken = TOKEN_EOF;
    eScanState state = SCAN_START;
    tokenText[0] = '\0';
    tokenLength = 0;
    tokenValue = 0;

    // A token that outgrows the text buffer ends as an error; the character
    // that did not fit is pushed back, so the next scan starts with it.
    auto append = [&](int c) {
        if (AppendChar(static_cast<char>(c)))
            return;
        UngetChar(c);
        currentToken = TOKEN_ERROR;
        state = SCAN_DONE;
    };

    while (state != SCAN_DONE) {
        const int c = GetChar();
        const char ch = static_cast<char>(c);
        switch (state) {
        case SCAN_START:
            // Whatever comes here but a blank or a comment starts the token.
            if (c == -1 || (ch != '#' && !IsWhitespace(ch)))
                tokenPosition = lastCharPosition;
            if (c == -1) {
                currentToken = TOKEN_EOF;
                state = SCAN_DONE;
            } else if (ch == '#') {
                state = SCAN_COMMENT;
            } else if (IsWhitespace(ch)) {
                // skipped
            } else if (IsLetter(ch)) {
                AppendChar(ch); // the text is empty, so it fits
                state = SCAN_WORD;
            } else if (ch == '"') {
                state = SCAN_QUOTED;
            } else if (IsDigit(ch) || ch == '-') {
                AppendChar(ch);
                state = SCAN_NUMBER;
            } else {
                // Starts no token: consumed, not stored.
                currentToken = TOKEN_ERROR;
                state = SCAN_DONE;
            }
            break;
        case SCAN_COMMENT:
            if (c == '\n') {
                state = SCAN_START;
            } else if (c == -1) {
                tokenPosition = lastCharPosition;
                currentToken = TOKEN_EOF;
                state = SCAN_DONE;
            }
            break;
        case SCAN_WORD:
            if (c != -1 && IsIdentifierChar(ch)) {
                append(c);
            } else {
                UngetChar(c);
                currentToken = TOKEN_STRING;
                state = SCAN_DONE;
            }
            break;
        case SCAN_QUOTED:
            if (c == -1) {
                currentToken = TOKEN_ERROR;
                state = SCAN_DONE;
            } else if (ch == '"') {
                currentToken = TOKEN_STRING;
                state = SCAN_DONE;
            } else {
                append(c);
            }
            break;
        case SCAN_NUMBER:
            if (c != -1 && IsDigit(ch)) {
                append(c);
            } else {
                UngetChar(c);
                tokenValue = ConvertNumber(tokenText);
                currentToken = TOKEN_NUMBER;
                state = SCAN_DONE;
            }
            break;
        case SCAN_DONE:
            break;
        }
    }

    lastToken = currentToken;
    return currentToken;
}

void CTokeniser::PutBackToken()
{
    tokenPutBack = true;
}

bool CTokeniser::IsTokenPutBack()
{
    return tokenPutBack;
}

const char *CTokeniser::GetTokenString()
{
    return tokenText;
}

int CTokeniser::GetTokenInt()
{
    return tokenValue;
}

eTokenType CTokeniser::GetTokenType() const
{
    return lastToken;
}

int CTokeniser::GetTokenLine() const
{
    return tokenPosition.line;
}

int CTokeniser::GetTokenColumn() const
{
    return tokenPosition.column;
}

int CTokeniser::GetChar()
{
    if (charPutBack) {
        charPutBack = false;
        lastCharPosition = putBackPosition;
        return putBackChar;
    }
    const int c = ReadChar();
    lastCharPosition = nextPosition;
    if (c == '\n') {
        ++nextPosition.line;
        nextPosition.column = 1;
    } else if (c != -1) {
        ++nextPosition.column;
    }
    return c;
}

// The character read last is the one pushed back, so it keeps its place.
void CTokeniser::UngetChar(int character)
{
    charPutBack = true;
    putBackChar = character;
    putBackPosition = lastCharPosition;
}

bool CTokeniser::AppendChar(char character)
{
    if (tokenLength >= kMaxTokenLength)
        return false;
    tokenText[tokenLength] = character;
    ++tokenLength;
    tokenText[tokenLength] = '\0';
    return true;
}

// The class tests read the character as signed, so bytes 128 to 255 belong
// to no class.
bool CTokeniser::IsWhitespace(char character)
{
    const signed char c = static_cast<signed char>(character);
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool CTokeniser::IsLetter(char character)
{
    const signed char c = static_cast<signed char>(character);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool CTokeniser::IsDigit(char character)
{
    const signed char c = static_cast<signed char>(character);
    return c >= '0' && c <= '9';
}

bool CTokeniser::IsIdentifierChar(char character)
{
    return IsLetter(character) || IsDigit(character) || character == '_';
}

CFileTokeniser::~CFileTokeniser()
{
    Stop();
}

// Opening replaces any script opened before; after a failed open no script
// is open.
bool CFileTokeniser::Open(const char *fileName)
{
    Stop();
    scriptFile = OpenInput(fileName).release();
    return scriptFile != nullptr;
}

bool CFileTokeniser::Start()
{
    return CTokeniser::Start() && scriptFile != nullptr;
}

void CFileTokeniser::Stop()
{
    if (scriptFile) {
        std::fclose(scriptFile);
        scriptFile = nullptr;
    }
    CTokeniser::Stop();
}

// One byte of the script; a read failure reads as end of input.
int CFileTokeniser::ReadChar()
{
    if (!scriptFile)
        return -1;
    const int c = std::getc(scriptFile);
    return c == EOF ? -1 : c;
}
