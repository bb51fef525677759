/*
 * Tests how a script is cut into tokens: their type, text, value and place, the length limit,
 * putting a token back, and reading from a file. Most tests run a script from memory through
 * StringTokeniser; Scan collects the tokens and ExpectTokens compares them with a table, while
 * Places does the same for line and column. The file tests write a temporary script and check that
 * CFileTokeniser gives the same tokens as the memory version, and what it does when no script is
 * open. Start comes before the first token in the tests that expect to read any.
 */
#include "string_tokeniser.h"
#include "tokeniser/tokeniser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

// A copy of what the tokeniser reports after one GetNextToken call. It owns its text, so it stays
// valid while the scan goes on; `value` is 0 for anything but a number.
struct Token {
    eTokenType type;
    std::string text;
    int value;
};

Token Str(std::string text)
{
    return {TOKEN_STRING, std::move(text), 0};
}
Token Num(std::string text, int value)
{
    return {TOKEN_NUMBER, std::move(text), value};
}
const Token kError{TOKEN_ERROR, "", 0};
const Token kEof{TOKEN_EOF, "", 0};

// Turns a type into a word, so that a failed comparison prints "NUMBER" and "STRING" instead of
// two enum values.
const char *TypeName(eTokenType type)
{
    switch (type) {
    case TOKEN_STRING:
        return "STRING";
    case TOKEN_NUMBER:
        return "NUMBER";
    case TOKEN_ERROR:
        return "ERROR";
    case TOKEN_EOF:
        return "EOF";
    }
    return "?";
}

// Reads tokens until end of input (or a runaway count) and then asks for end
// of input three more times, which must stay end of input.
std::vector<Token> Scan(CTokeniser &tokeniser)
{
    std::vector<Token> tokens;
    // The limit of 100 ends the loop even if end of input never comes. The token count then comes
    // out as 103, which the callers' count checks report.
    for (int i = 0; i < 100; ++i) {
        eTokenType type = tokeniser.GetNextToken();
        tokens.push_back({type, tokeniser.GetTokenString(), tokeniser.GetTokenInt()});
        if (type == TOKEN_EOF)
            break;
    }
    // The three calls stand in a braced list, which is evaluated from left to right: the token is
    // fetched before its text and value are asked for.
    for (int i = 0; i < 3; ++i)
        tokens.push_back(
            {tokeniser.GetNextToken(), tokeniser.GetTokenString(), tokeniser.GetTokenInt()});
    return tokens;
}

std::vector<Token> ScanString(const std::string &input)
{
    StringTokeniser tokeniser(input);
    // EXPECT is used since ASSERT returns without a value and so does not compile in a function
    // that returns one.
    EXPECT_TRUE(tokeniser.Start());
    return Scan(tokeniser);
}

void ExpectTokens(const std::vector<Token> &actual, std::vector<Token> expected)
{
    // One end of input stops Scan's first loop and three more come from its second, so the script
    // "org" must give 1 + 4 = 5 tokens. The tables therefore list just the tokens before the end.
    expected.insert(expected.end(), {kEof, kEof, kEof, kEof});
    // A wrong count has to stop here, since the loop below indexes both lists up to the expected
    // size.
    ASSERT_EQ(actual.size(), expected.size()) << "token count";
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("token " + std::to_string(i));
        EXPECT_STREQ(TypeName(actual[i].type), TypeName(expected[i].type));
        EXPECT_EQ(actual[i].text, expected[i].text);
        EXPECT_EQ(actual[i].value, expected[i].value);
    }
}

struct ScanCase {
    const char *name;
    std::string input;
    std::vector<Token> expected; // end of input is implied
};

TEST(TokeniserScan, TableOfCases)
{
    // Two kinds of literal need care here. A hex escape takes in each hex digit that follows, so
    // "\xE9" and "cd" are joined at run time instead of being written as one. The s suffix keeps a
    // zero byte and what follows it inside the string. For the numbers, "--4" shows the rule: a
    // minus begins a number, the second minus cannot continue it, so "-" comes out as a number of
    // value 0, and then "-4".
    const std::vector<ScanCase> cases = {
        {"empty script", "", {}},
        {"only whitespace and comments", " \t\r\n# a comment\n\n  # last, no line feed", {}},
        {"word at end without line feed", "org", {Str("org")}},
        {"comment at end without line feed", "org # base", {Str("org")}},
        {"comment directly after a word", "org#base\nlimit", {Str("org"), Str("limit")}},
        {"comment directly after a number", "12#3\n4", {Num("12", 12), Num("4", 4)}},
        {"hash inside a comment line", "# a \"quoted # text\nx", {Str("x")}},
        {"statement with CRLF line ends",
         "org 32768\r\nhero none sprite \"gfx/hero.bmp\"\r\n",
         {Str("org"), Num("32768", 32768), Str("hero"), Str("none"), Str("sprite"),
          Str("gfx/hero.bmp")}},
        {"tabs separate", "a\tb", {Str("a"), Str("b")}},
        {"11 and 12 are not whitespace", "a\vb\fc", {Str("a"), kError, Str("b"), kError, Str("c")}},
        {"quoted keeps spaces, hash and backslash",
         "\"a b # c\\d\" e",
         {Str("a b # c\\d"), Str("e")}},
        {"quoted spans lines with CRLF", "\"one\r\ntwo\"", {Str("one\r\ntwo")}},
        {"empty quotes", "\"\" x", {Str(""), Str("x")}},
        {"quote directly after a word", "abc\"d e\"", {Str("abc"), Str("d e")}},
        {"unterminated quoted string", "\"abc def", {{TOKEN_ERROR, "abc def", 0}}},
        {"number then word", "12abc", {Num("12", 12), Str("abc")}},
        {"word then number", "abc-5", {Str("abc"), Num("-5", -5)}},
        {"minus starts a number", "5-3", {Num("5", 5), Num("-3", -3)}},
        {"double minus", "--4", {Num("-", 0), Num("-4", -4)}},
        {"minus alone", "-", {Num("-", 0)}},
        {"hex is not a number", "0x10", {Num("0", 0), Str("x10")}},
        {"leading zeros", "007", {Num("007", 7)}},
        {"decimal point", "1.5", {Num("1", 1), kError, Num("5", 5)}},
        {"underscore cannot start a word", "_tag", {kError, Str("tag")}},
        {"underscore and digits inside a word", "my_tag2", {Str("my_tag2")}},
        {"plus cannot start a number", "+7", {kError, Num("7", 7)}},
        {"other character ends a word", "abc(def", {Str("abc"), kError, Str("def")}},
        {"high byte alone", "\xE9", {kError}},
        {"high byte ends a word", "ab\xE9"s + "cd", {Str("ab"), kError, Str("cd")}},
        {"high byte ends a number", "12\xFF"s + "3", {Num("12", 12), kError, Num("3", 3)}},
        {"high bytes inside quotes", "\"caf\xE9\xFF\"", {Str("caf\xE9\xFF")}},
        {"zero byte outside quotes", "a\0b"s, {Str("a"), kError, Str("b")}},
        {"zero byte ends the text of a quoted string", "\"ab\0cd\" e"s, {Str("ab"), Str("e")}},
        {"largest int", "2147483647", {Num("2147483647", 2147483647)}},
        {"smallest int", "-2147483648", {Num("-2147483648", INT32_MIN)}},
        {"saturates high", "2147483648", {Num("2147483648", 2147483647)}},
        {"eleven nines", "99999999999", {Num("99999999999", 2147483647)}},
        {"minus eleven nines", "-99999999999", {Num("-99999999999", INT32_MIN)}},
        {"far beyond long long",
         "123456789012345678901234567890",
         {Num("123456789012345678901234567890", 2147483647)}},
    };
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTokens(ScanString(c.input), c.expected);
    }
}

// The 42 of the first token must not linger: once a word has been read, the value is 0 again.
TEST(TokeniserScan, ValueBelongsToNumbersOnly)
{
    StringTokeniser tokeniser("42 word");
    ASSERT_TRUE(tokeniser.Start());
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_NUMBER);
    EXPECT_EQ(tokeniser.GetTokenInt(), 42);
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    EXPECT_EQ(tokeniser.GetTokenInt(), 0);
}

// Where each token starts, as "LINE:COLUMN", up to and including end of input.
std::vector<std::string> Places(const std::string &input)
{
    StringTokeniser tokeniser(input);
    EXPECT_TRUE(tokeniser.Start());
    std::vector<std::string> places;
    // The same guard as in Scan: a script that never ended would give 100 places and fail the
    // comparison.
    for (int i = 0; i < 100; ++i) {
        const eTokenType type = tokeniser.GetNextToken();
        places.push_back(std::to_string(tokeniser.GetTokenLine()) + ":" +
                         std::to_string(tokeniser.GetTokenColumn()));
        if (type == TOKEN_EOF)
            break;
    }
    return places;
}

TEST(TokeniserPlace, TableOfCases)
{
    const struct {
        const char *name;
        std::string input;
        std::vector<std::string> places;
    } cases[] = {
        {"empty script: end of input at the start", "", {"1:1"}},
        {"words on one line", "org 32768", {"1:1", "1:5", "1:10"}},
        {"line feeds start lines", "a\n  b\n\nc\n", {"1:1", "2:3", "4:1", "5:1"}},
        {"a carriage return is one column, then the line ends",
         "a\r\n b\r\n",
         {"1:1", "2:2", "3:1"}},
        {"a lone carriage return ends no line", "a\rb", {"1:1", "1:3", "1:4"}},
        {"a tab is one column", "\t\tx\ty", {"1:3", "1:5", "1:6"}},
        {"comments are skipped, lines still count", "# note\n  x # more\ny", {"2:3", "3:1", "3:2"}},
        {"a comment on the last line without a line feed", "x\n# end", {"1:1", "2:6"}},
        {"a quoted string starts at its quote, even across lines",
         "t \"a\nb\" c",
         {"1:1", "1:3", "2:4", "2:5"}},
        {"an unterminated string fails at its quote", "x \"ab\ncd", {"1:1", "1:3", "2:3"}},
        {"the character that ends a word starts the next token",
         "abc-5 12abc",
         {"1:1", "1:4", "1:7", "1:9", "1:12"}},
        {"a character that starts no token", "a .b", {"1:1", "1:3", "1:4", "1:5"}},
        {"bytes 128 to 255 are one column each", "\xC3\xA9x", {"1:1", "1:2", "1:3", "1:4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Places(c.input), c.places);
    }
}

TEST(TokeniserPlace, PutBackTokenKeepsItsPlace)
{
    StringTokeniser tokeniser("one\n  two three");
    ASSERT_TRUE(tokeniser.Start());
    tokeniser.GetNextToken();
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    tokeniser.PutBackToken();
    tokeniser.GetNextToken();
    EXPECT_EQ(tokeniser.GetTokenLine(), 2);
    EXPECT_EQ(tokeniser.GetTokenColumn(), 3);
    tokeniser.GetNextToken();
    EXPECT_EQ(tokeniser.GetTokenColumn(), 7);
}

// A token too long for the text buffer pushes back the character that did
// not fit: the next token starts right there.
TEST(TokeniserPlace, OverlongTokenSplitsWhereTheBufferEnds)
{
    // The line feed in front makes the column differ from the count of characters read. The first
    // kMaxTokenLength characters form one token, the next starts one column later and holds the 5
    // left over, and end of input follows at kMaxTokenLength + 6.
    const std::string word(CTokeniser::kMaxTokenLength + 5, 'w');
    EXPECT_EQ(
        Places("\n" + word),
        (std::vector<std::string>{"2:1", "2:" + std::to_string(CTokeniser::kMaxTokenLength + 1),
                                  "2:" + std::to_string(CTokeniser::kMaxTokenLength + 6)}));
}

// Three tokens of exactly 258 characters, one of each kind, must come through whole.
TEST(TokeniserLength, LongestTokensAreAccepted)
{
    const std::string word = "w" + std::string(257, 'x');
    // The two quotes around it are not counted towards the limit: with them the script holds 260
    // characters for this token.
    const std::string quoted(258, 'q');
    // A minus, 256 zeros and a 7 make 258 characters. The value is still -7, so a long row of
    // digits does not by itself saturate.
    const std::string number = "-" + std::string(256, '0') + "7";
    ASSERT_EQ(word.size(), 258u);
    ASSERT_EQ(number.size(), 258u);

    ExpectTokens(ScanString(word + " " + "\"" + quoted + "\" " + number),
                 {Str(word), Str(quoted), Num(number, -7)});
}

// One character too many ends the token as an error holding the first 258
// characters; the character that did not fit starts the next scan.
TEST(TokeniserLength, OverlongTokensEndAsErrors)
{
    const std::string text258(258, 'a');
    const std::string digits258(258, '1');
    {
        SCOPED_TRACE("word");
        ExpectTokens(ScanString(text258 + "b c"), {{TOKEN_ERROR, text258, 0}, Str("b"), Str("c")});
    }
    {
        SCOPED_TRACE("number");
        ExpectTokens(ScanString(digits258 + "2 c"),
                     {{TOKEN_ERROR, digits258, 0}, Num("2", 2), Str("c")});
    }
    {
        SCOPED_TRACE("quoted string");
        // The b that did not fit is scanned as if no quote had been opened, so it becomes a word.
        // The closing quote then opens a new string, which runs to the end of the script and fails
        // with the text " c".
        ExpectTokens(ScanString("\"" + text258 + "b\" c"),
                     {{TOKEN_ERROR, text258, 0}, Str("b"), {TOKEN_ERROR, " c", 0}});
    }
    {
        SCOPED_TRACE("very long word");
        // 600 characters split into 258 + 258 + 84; the last part fits and is an ordinary word.
        ExpectTokens(ScanString(std::string(600, 'z')), {{TOKEN_ERROR, std::string(258, 'z'), 0},
                                                         {TOKEN_ERROR, std::string(258, 'z'), 0},
                                                         Str(std::string(84, 'z'))});
    }
}

TEST(TokeniserPutBack, ReturnsTheSameTokenWithoutReading)
{
    StringTokeniser tokeniser("-12 abc");
    ASSERT_TRUE(tokeniser.Start());
    EXPECT_FALSE(tokeniser.IsTokenPutBack());
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_NUMBER);
    // The read count is taken after the first token, so the check below shows that fetching it
    // again asks ReadChar for nothing.
    const size_t reads = tokeniser.reads;

    tokeniser.PutBackToken();
    EXPECT_TRUE(tokeniser.IsTokenPutBack());
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_NUMBER);
    EXPECT_STREQ(tokeniser.GetTokenString(), "-12");
    EXPECT_EQ(tokeniser.GetTokenInt(), -12);
    EXPECT_EQ(tokeniser.reads, reads);
    EXPECT_FALSE(tokeniser.IsTokenPutBack());

    // The put back token is handed out once; the call after it goes on with the script.
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    EXPECT_STREQ(tokeniser.GetTokenString(), "abc");
    EXPECT_EQ(tokeniser.GetTokenInt(), 0);

    // End of input can be put back like any other token, and the mark is cleared when it is
    // fetched again.
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_EOF);
    tokeniser.PutBackToken();
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_EOF);
    EXPECT_FALSE(tokeniser.IsTokenPutBack());
}

// The full stop starts no token and gives an error. Fetched again it must still be that error, not
// a new scan from the x.
TEST(TokeniserPutBack, PutBackErrorKeepsItsType)
{
    StringTokeniser tokeniser(". x");
    ASSERT_TRUE(tokeniser.Start());
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_ERROR);
    tokeniser.PutBackToken();
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_ERROR);
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    EXPECT_STREQ(tokeniser.GetTokenString(), "x");
}

TEST(TokeniserPutBack, StartClearsAPutBackToken)
{
    StringTokeniser tokeniser("a b");
    ASSERT_TRUE(tokeniser.Start());
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    tokeniser.PutBackToken();
    // Start drops the put back "a" but does not rewind StringTokeniser, whose position lies in the
    // derived class. The next token is therefore "b", neither "a" again nor the one put back.
    ASSERT_TRUE(tokeniser.Start());
    EXPECT_FALSE(tokeniser.IsTokenPutBack());
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    EXPECT_STREQ(tokeniser.GetTokenString(), "b");
}

// A temporary script file, removed again at the end of the test.
class FileTokeniserTest : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT in the test body as well. The path is empty in tests that wrote
    // no script, and then there is nothing to remove.
    void TearDown() override
    {
        if (!path.empty())
            std::remove(path.c_str());
    }

    void WriteScript(const std::string &content)
    {
        std::string pattern = ::testing::TempDir() + "tokeniser_test_XXXXXX";
        // mkstemp writes the chosen name over the six X characters, so it needs a writable copy
        // with a zero at its end.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemp(name.data());
        ASSERT_NE(fd, -1);
        // Set before the content is written, so that TearDown removes the file even when the write
        // or the close fails.
        path = name.data();
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ASSERT_EQ(close(fd), 0);
    }

    std::string path;
};

TEST_F(FileTokeniserTest, ReadsTheSameTokensAsFromMemory)
{
    // Byte 255 must not read as end of input.
    const std::string script = "org 32768 # start\r\nhero none sprite \"gfx/h\xFFro.bmp\"\r\n"
                               "\xFF limit -99999999999 _x 1.5 \"open"s;
    WriteScript(script);

    CFileTokeniser tokeniser;
    ASSERT_TRUE(tokeniser.Open(path.c_str()));
    ASSERT_TRUE(tokeniser.Start());
    const std::vector<Token> fromFile = Scan(tokeniser);

    const std::vector<Token> fromMemory = ScanString(script);
    ASSERT_EQ(fromFile.size(), fromMemory.size());
    // 15 tokens and four times end of input. The count shows that both scans got past byte 255:
    // had they stopped there, their sizes would still agree with each other.
    ASSERT_EQ(fromFile.size(), 19u);
    for (size_t i = 0; i < fromFile.size(); ++i) {
        SCOPED_TRACE("token " + std::to_string(i));
        EXPECT_EQ(fromFile[i].type, fromMemory[i].type);
        EXPECT_EQ(fromFile[i].text, fromMemory[i].text);
        EXPECT_EQ(fromFile[i].value, fromMemory[i].value);
    }
    // Index 5 is the quoted name, after org, 32768, hero, none and sprite. It is checked against a
    // literal because the loop would accept the same wrong text from both sources.
    EXPECT_EQ(fromFile[5].text, "gfx/h\xFFro.bmp");
}

TEST_F(FileTokeniserTest, OpenFailsOnMissingFileAndFolder)
{
    CFileTokeniser tokeniser;
    EXPECT_FALSE(tokeniser.Open((::testing::TempDir() + "no_such_script_file.txt").c_str()));
    EXPECT_FALSE(tokeniser.Start());
    // A folder exists and on Linux can even be opened for reading, so Open has to turn it down for
    // what it is.
    EXPECT_FALSE(tokeniser.Open(::testing::TempDir().c_str()));
    EXPECT_FALSE(tokeniser.Start());
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_EOF);
}

// Without an open script the calls still have defined results: Start fails, ReadChar reports end
// of input as -1, and a token can be asked for and is end of input.
TEST_F(FileTokeniserTest, StartFailsWithoutAnOpenFile)
{
    CFileTokeniser tokeniser;
    EXPECT_FALSE(tokeniser.Start());
    EXPECT_EQ(tokeniser.ReadChar(), -1);
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_EOF);
}

TEST_F(FileTokeniserTest, StopClosesTheScript)
{
    WriteScript("org 32768\nlimit 100\n");
    CFileTokeniser tokeniser;
    ASSERT_TRUE(tokeniser.Open(path.c_str()));
    ASSERT_TRUE(tokeniser.Start());
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_NUMBER);

    // Stopped after two of four tokens: "limit" and 100 must no longer appear, and Start cannot
    // bring the script back without another Open.
    tokeniser.Stop();
    EXPECT_EQ(tokeniser.ReadChar(), -1);
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_EOF);
    EXPECT_EQ(tokeniser.GetNextToken(), TOKEN_EOF);
    EXPECT_FALSE(tokeniser.Start());
}

TEST_F(FileTokeniserTest, OpenAgainReadsTheNewScript)
{
    WriteScript("first second");
    CFileTokeniser tokeniser;
    ASSERT_TRUE(tokeniser.Open(path.c_str()));
    ASSERT_TRUE(tokeniser.Start());
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    // No Stop comes before this second Open, which must drop the half-read script by itself.
    // Reading then begins at "first"; a position left over from before would give "second".
    ASSERT_TRUE(tokeniser.Open(path.c_str()));
    ASSERT_TRUE(tokeniser.Start());
    ASSERT_EQ(tokeniser.GetNextToken(), TOKEN_STRING);
    EXPECT_STREQ(tokeniser.GetTokenString(), "first");
}

} // namespace
