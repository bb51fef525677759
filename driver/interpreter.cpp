#include "driver/interpreter.h"

#include "common/spritelayout.h"
#include "process/datatype.h"
#include "tokeniser/tokeniser.h"
#include "writer/compression.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxTagLength = 32;

// The state of one script run.
struct ScriptState {
    int32_t currentAddress = 0;    // address of the next byte of the binary file
    int32_t totalBytesWritten = 0; // payload bytes of all blocks, headers not counted
    int32_t byteLimit = 0;
    bool limitSet = false;
    bool outputHeaders = true;
    int limitLine = 0; // where the limit command stands
    int limitColumn = 0;
    int blockId = 0; // identifier of the next block written with a header
    spritelayout::Layout layout; // the sprite layout of the blocks that follow
};

// A name from the script, in single quotes, for a one-line message: control
// characters (a quoted string may span lines) are shown as \xNN.
std::string Quoted(const char *text)
{
    std::string quoted = "'";
    for (; *text; ++text) {
        const auto byte = static_cast<unsigned char>(*text);
        if (byte < 32 || byte == 127) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        } else {
            quoted += *text;
        }
    }
    return quoted + "'";
}

// What a block has read so far, for the line that says where it failed.
struct BlockParts {
    std::string tag, compression, dataType, fileName;

    std::string Describe() const
    {
        std::string text = "block " + tag + " failed";
        std::string details;
        auto add = [&details](const char *what, const std::string &value) {
            if (value.empty())
                return;
            details += details.empty() ? " (" : ", ";
            details += what;
            details += value;
        };
        add("compression ", compression);
        add("data type ", dataType);
        add("file ", fileName);
        return details.empty() ? text : text + details + ")";
    }
};

// The address and the totals are 32-bit values that wrap around.
int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLower(std::string text)
{
    for (char &c : text)
        c = AsciiLower(c);
    return text;
}

// Keywords (given in lower case) match whatever the letter case of the text.
bool IsKeyword(const char *text, const char *keyword)
{
    for (; *text && *keyword; ++text, ++keyword)
        if (AsciiLower(*text) != *keyword)
            return false;
    return *text == *keyword;
}

std::unique_ptr<cBinWriter> CreateWriter(const char *keyword)
{
    for (const CompressionKeyword &entry : CompressionKeywords())
        if (IsKeyword(keyword, entry.keyword))
            return entry.create();
    return nullptr;
}

const DataTypeInfo *FindDataType(const char *keyword)
{
    for (const DataTypeInfo &type : DataTypes())
        if (IsKeyword(keyword, type.keyword))
            return &type;
    return nullptr;
}

bool RunOrg(CTokeniser *tokeniser, FILE *includeFile, ScriptState &state)
{
    if (state.totalBytesWritten > 0) {
        std::printf("Org command cannot be used after bytes have been output\n");
        return false;
    }
    if (tokeniser->GetNextToken() != TOKEN_NUMBER) {
        std::printf("Org command expects address\n");
        return false;
    }
    state.currentAddress = tokeniser->GetTokenInt();
    std::fprintf(includeFile, "; Base address set to: %d\n\n\n", state.currentAddress);
    return true;
}

bool RunLimit(CTokeniser *tokeniser, FILE *includeFile, ScriptState &state)
{
    if (state.limitSet) {
        std::printf("Limit command cannot be used more than once\n");
        return false;
    }
    if (tokeniser->GetNextToken() != TOKEN_NUMBER) {
        std::printf("Limit command expects address\n");
        return false;
    }
    state.byteLimit = tokeniser->GetTokenInt();
    state.limitSet = true;
    std::fprintf(includeFile, "; Output limit set to: %d\n\n\n", state.byteLimit);
    return true;
}

bool RunHeaders(CTokeniser *tokeniser, FILE *includeFile, ScriptState &state)
{
    if (tokeniser->GetNextToken() == TOKEN_STRING) {
        const char *text = tokeniser->GetTokenString();
        if (IsKeyword(text, "off") || IsKeyword(text, "on")) {
            state.outputHeaders = IsKeyword(text, "on");
            std::fprintf(includeFile, "; Output headers set to %s\n\n\n",
                         state.outputHeaders ? "on" : "off");
            return true;
        }
    }
    std::printf("Headers command expects 'on' or 'off'\n");
    return false;
}

// `layout` is a statement only when the word after it is `default` or an
// option; with any other word it is a block's tag, as it always was. True
// when the word that the tokeniser gives next makes it a statement; that
// word is then read, else it is put back.
bool StartsLayoutStatement(CTokeniser *tokeniser, std::string *option)
{
    const eTokenType token = tokeniser->GetNextToken();
    if (token == TOKEN_STRING) {
        *option = AsciiLower(tokeniser->GetTokenString());
        if (spritelayout::IsStatementWord(*option))
            return true;
    }
    tokeniser->PutBackToken();
    return false;
}

// The option's arguments: a number where a number belongs and a word where a
// word does, else empty, which the option refuses.
bool RunLayout(CTokeniser *tokeniser, const std::string &option, ScriptState &state)
{
    std::vector<std::string> arguments;
    const spritelayout::Arguments expected = spritelayout::ArgumentsOf(option);
    for (int i = 0; i < expected.count; ++i) {
        const eTokenType token = tokeniser->GetNextToken();
        const bool fits = token == (expected.numbers ? TOKEN_NUMBER : TOKEN_STRING);
        arguments.push_back(fits ? AsciiLower(tokeniser->GetTokenString()) : std::string());
        if (!fits)
            break;
    }
    std::string error;
    if (spritelayout::Apply(state.layout, option, arguments, &error))
        return true;
    std::printf("%s\n", error.c_str());
    return false;
}

// The 3-byte block header: the compression type, then the payload's length,
// low byte first. False after a line when it could not be written.
bool WriteHeader(FILE *binaryFile, uint8_t compression, uint16_t length)
{
    const unsigned char header[3] = {compression, static_cast<unsigned char>(length & 0xFF),
                                     static_cast<unsigned char>(length >> 8)};
    if (std::fwrite(header, 1, sizeof header, binaryFile) == sizeof header)
        return true;
    std::printf("Error writing binary data\n");
    return false;
}

// One data block: tag name (read already), compression keyword,
// data-type keyword and the converter's argument. Notes in parts what it has
// read, for the failure line.
bool RunBlock(CTokeniser *tokeniser, const std::string &tag, FILE *binaryFile, FILE *includeFile,
              ScriptState &state, BlockParts &parts)
{
    const char *tagText = tag.c_str();
    parts.tag = Quoted(tagText);
    if (std::strlen(tagText) > kMaxTagLength) {
        std::printf("Tag length must be <= %d characters\n", kMaxTagLength);
        return false;
    }
    char tagName[kMaxTagLength + 1];
    std::strcpy(tagName, tagText);

    if (tokeniser->GetNextToken() != TOKEN_STRING) {
        std::printf("Expecting compression type\n");
        return false;
    }
    parts.compression = Quoted(tokeniser->GetTokenString());
    std::unique_ptr<cBinWriter> writer = CreateWriter(tokeniser->GetTokenString());
    if (!writer) {
        std::printf("Expecting compress type\n");
        return false;
    }
    writer->Init();

    // The converter gets the address of its first payload byte, behind the header.
    if (state.outputHeaders)
        state.currentAddress = WrapAdd(state.currentAddress, 3);

    if (tokeniser->GetNextToken() != TOKEN_STRING) {
        std::printf("Unexpected token found\n");
        return false;
    }
    parts.dataType = Quoted(tokeniser->GetTokenString());
    const DataTypeInfo *type = FindDataType(tokeniser->GetTokenString());
    if (!type) {
        std::printf("Expecting data type\n");
        return false;
    }
    // Every converter's argument is one file name: a word or a quoted string
    // after the data type.
    if (tokeniser->GetNextToken() != TOKEN_STRING) {
        std::printf("%s expected filename\n", ConverterName(type->type));
        return false;
    }
    const std::string fileName = tokeniser->GetTokenString();
    parts.fileName = Quoted(fileName.c_str());
    if (!type->convert(tagName, fileName.c_str(), state.layout, writer.get(), includeFile,
                       state.currentAddress))
        return false;

    // A block that did not fit the writer never reaches the binary file.
    if (writer->RefusedBytes()) {
        std::printf("Block '%s' is larger than %d bytes\n", tagName, cBinWriter::kCapacity);
        return false;
    }
    if (!writer->Prepare()) {
        std::printf("Error preparing outputting data\n");
        return false;
    }

    const auto compression = static_cast<uint8_t>(writer->GetCompressionType());
    const auto length = static_cast<uint16_t>(writer->GetOutputSize());
    if (state.outputHeaders && !WriteHeader(binaryFile, compression, length)) {
        std::printf("Error outputting data\n");
        return false;
    }
    if (!writer->Write(tagName, binaryFile, includeFile)) {
        std::printf("Error outputting data\n");
        return false;
    }

    const int32_t outputSize = writer->GetOutputSize();
    state.currentAddress = WrapAdd(state.currentAddress, outputSize);
    state.totalBytesWritten = WrapAdd(state.totalBytesWritten, outputSize);
    writer.reset();

    if (state.outputHeaders) {
        std::fprintf(includeFile, "; Header: %d,%d\n", compression, length);
        std::fprintf(includeFile, "%s_id equ %d\n", tagName, state.blockId);
        state.blockId = WrapAdd(state.blockId, 1);
    }
    std::fputs("\n\n", includeFile);
    return true;
}

const char kSeparator[] = "; ----------------------------------------\n";

// The totals at the end of the script, and the limit check.
bool FinishScript(FILE *includeFile, const ScriptState &state)
{
    bool result = true;
    std::fputs(kSeparator, includeFile);
    std::fprintf(includeFile, "; Total bytes written: %d\n", state.totalBytesWritten);
    if (state.limitSet) {
        if (state.totalBytesWritten > state.byteLimit) {
            std::printf("Data is %d bytes over the set limit of %d bytes!\n",
                        WrapSub(state.totalBytesWritten, state.byteLimit), state.byteLimit);
            result = false;
        }
        std::fputs(";\n", includeFile);
        std::fprintf(includeFile, "; Byte limit: %d\n", state.byteLimit);
        std::fprintf(includeFile, "; Bytes free: %d\n",
                     WrapSub(state.byteLimit, state.totalBytesWritten));
    }
    std::fputs(kSeparator, includeFile);
    return result;
}

} // namespace

bool ProcessScript(CTokeniser *tokeniser, FILE *outputBinFh, FILE *outputIncFh,
                   ScriptFailure *failure)
{
    if (!tokeniser->Start()) {
        std::printf("Error starting tokeniser\n");
        return false;
    }

    auto fail = [failure](int line, int column, std::string description) {
        if (failure)
            *failure = {line, column, std::move(description)};
        return false;
    };

    ScriptState state;
    for (;;) {
        const eTokenType token = tokeniser->GetNextToken();
        const int line = tokeniser->GetTokenLine();
        const int column = tokeniser->GetTokenColumn();
        if (token == TOKEN_EOF) {
            if (FinishScript(outputIncFh, state))
                return true;
            return fail(state.limitLine, state.limitColumn,
                        "the data is larger than the limit set here");
        }
        if (token != TOKEN_STRING) {
            std::printf("Unexpected token found\n");
            return fail(line, column, "a statement must start with a command or a tag");
        }

        // The token text changes with the next token; a tag must last its block.
        const std::string word = tokeniser->GetTokenString();
        std::string option;
        if (IsKeyword(word.c_str(), "org")) {
            if (!RunOrg(tokeniser, outputIncFh, state))
                return fail(line, column, "org command failed");
        } else if (IsKeyword(word.c_str(), "limit")) {
            if (!RunLimit(tokeniser, outputIncFh, state))
                return fail(line, column, "limit command failed");
            state.limitLine = line;
            state.limitColumn = column;
        } else if (IsKeyword(word.c_str(), "headers")) {
            if (!RunHeaders(tokeniser, outputIncFh, state))
                return fail(line, column, "headers command failed");
        } else if (IsKeyword(word.c_str(), "layout") && StartsLayoutStatement(tokeniser, &option)) {
            if (!RunLayout(tokeniser, option, state))
                return fail(line, column, "layout command failed");
        } else {
            BlockParts parts;
            if (!RunBlock(tokeniser, word, outputBinFh, outputIncFh, state, parts))
                return fail(line, column, parts.Describe());
        }
    }
}
