// The script tokeniser on any bytes: every scan ends, each token takes at
// least one character, no token text outgrows its buffer, and a token put
// back comes again unchanged.
#include "fuzz_support.h"
#include "string_tokeniser.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StringTokeniser tokeniser(std::string(reinterpret_cast<const char *>(data), size));
    FUZZ_CHECK(tokeniser.Start(), "Start failed");

    size_t tokens = 0;
    for (;;) {
        const size_t readsBefore = tokeniser.reads;
        const eTokenType type = tokeniser.GetNextToken();
        FUZZ_CHECK(type >= TOKEN_STRING && type <= TOKEN_EOF, "token type %d", type);
        const std::string text = tokeniser.GetTokenString();
        const int value = tokeniser.GetTokenInt();
        FUZZ_CHECK(text.size() <= static_cast<size_t>(CTokeniser::kMaxTokenLength),
                   "token text of %zu characters", text.size());
        if (type == TOKEN_NUMBER) {
            FUZZ_CHECK(!text.empty() && text.find_first_not_of("0123456789", 1) == std::string::npos &&
                           (text[0] == '-' || (text[0] >= '0' && text[0] <= '9')),
                       "number text '%s'", text.c_str());
            FUZZ_CHECK(text[0] == '-' ? value <= 0 : value >= 0, "number '%s' has value %d",
                       text.c_str(), value);
        }

        // A put-back token comes again with its text and value, reading nothing.
        tokeniser.PutBackToken();
        FUZZ_CHECK(tokeniser.IsTokenPutBack(), "put-back not reported");
        const size_t readsAfter = tokeniser.reads;
        FUZZ_CHECK(tokeniser.GetNextToken() == type, "put-back token changed its type");
        FUZZ_CHECK(text == tokeniser.GetTokenString() && value == tokeniser.GetTokenInt(),
                   "put-back token changed its text or value");
        FUZZ_CHECK(tokeniser.reads == readsAfter && !tokeniser.IsTokenPutBack(),
                   "put-back token read input");

        if (type == TOKEN_EOF)
            break;
        // Scanning goes on past errors: the scanner must stay sound after them.
        // A token without a character of its own would scan forever.
        FUZZ_CHECK(tokeniser.reads > readsBefore || type == TOKEN_ERROR,
                   "token %zu read nothing", tokens);
        FUZZ_CHECK(++tokens <= size + 1, "more tokens than characters");
    }
    // Every character was read once, and the end once or twice (a put-back
    // end of input is read again).
    FUZZ_CHECK(tokeniser.reads >= size + 1 && tokeniser.reads <= size + 2 + tokens,
               "%zu reads for %zu characters", tokeniser.reads, size);
    return 0;
}
