// JsonReader: one table of texts with the tree each reads as (or the error
// it raises), covering the lenient rules, the three hard errors and the
// mended cases (a colon in a list, nesting beyond the limit, the writer's
// exponent form read back as a double).

#include <string>
#include <vector>

#include "Game/App/Json/JsonReader.h"
#include "Game/Tests/Support/JsonTestSupport.h"

namespace GameTests::json_reader_tests
{

using Game::JsonReader;

// Errors share the expected column with tree descriptions, and the leading '!' tells them apart.
constexpr const char* kEndOfText = "!end of text";
constexpr const char* kBadEscape = "!format";

struct ReadCase
{
    const char* name;
    std::string text;
    std::string expected;  // a tree description, or kEndOfText / kBadEscape
};

// Only the two errors that rows expect have markers. Any other managed exception gives "!" and its
// message, which equals no expected text and so names itself in the failure.
std::string Read(const std::string& text)
{
    try
    {
        return Describe(JsonReader::Parse(quarn::Str(text)));
    }
    catch (const quarn::ManagedException& e)
    {
        if (e.Is<quarn::EndOfStreamException>())
            return kEndOfText;
        if (e.Is<quarn::FormatException>())
            return kBadEscape;
        return std::string("!") + e.what();
    }
}

// Nested(2) is "[[1]]". Its tree is described by the very same text, so one call can serve as both
// input and expected value.
std::string Nested(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + "1" + std::string(static_cast<std::size_t>(depth), ']');
}

// In the cut-short rows the last character decides: "[1,2" raises end of text, but "[1,2 " with a
// space after it reads as null. A change to how white space is skipped can move a text from one
// group to the other.
const std::vector<ReadCase>& Cases()
{
    // In the expected texts a double carries a trailing d and an integer does not, so a change of
    // kind fails a row even when the value is equal. Thus 1e3 gives 1000 and 1.5e3 gives 1500d.
    // Without a point the value decides: -10e-1 is the whole number -1, while 15e-1 is 1.5d. One
    // above the int64 maximum, 9223372036854775808, also turns into a double.
    static const std::vector<ReadCase> cases = {
        // Containers and white space.
        {"empty table", "{}", "{}"},
        {"empty list", "[]", "[]"},
        {"white space only", " \t\r\n ", "null"},
        {"empty text", "", kEndOfText},
        {"text after the value is never read", "{} and more", "{}"},
        {"nested", "{\"a\": {\"b\": [true, false, null]}}", "{\"a\":{\"b\":[true,false,null]}}"},
        // Numbers.
        {"integer, double, negative integer", "[1, 2.5, -3]", "[1,2.5d,-3]"},
        {"exponent without a point is an integer", "[1e3, 2E+2, -10e-1]", "[1000,200,-1]"},
        {"a number without a point that is no whole int64 is a double", "[15e-1, 1E-07, 1E+20]",
         "[1.5d,1e-07d,1e+20d]"},
        {"exponent with a point is a double", "[1.5e3, 2.0]", "[1500d,2d]"},
        {"words that are no number read as 0", "[-, 12abc, 1.2.3, -Infinity]", "[0,0,0d,0]"},
        {"int64 limits", "[9223372036854775807, -9223372036854775808, 9223372036854775808]",
         "[9223372036854775807,-9223372036854775808,9223372036854775808d]"},
        {"double out of range reads as 0", "[1.5e400, 1.5e-400]", "[0d,0d]"},
        {"number styles of the invariant parse", "[1-, 1.5-, 2.]", "[-1,-1.5d,2d]"},
        // Commas and separators.
        {"repeated commas", "[1,,2]", "[1,2]"},
        {"leading and trailing commas", "[,1,]", "[1]"},
        {"elements separated by white space", "[1 2]", "[1,2]"},
        {"entries separated by white space", "{\"a\":1 \"b\":2}", "{\"a\":1,\"b\":2}"},
        // Keys.
        {"a repeated key keeps its first position and last value", "{\"a\":1,\"b\":3,\"a\":2}", "{\"a\":2,\"b\":3}"},
        {"a key without a colon drops the table", "{\"a\" 1}", "null"},
        {"a key's first character is dropped whatever it is", "{[a\":1}", "{\"a\":1}"},
        // Bad values.
        {"a bare word as a table value is null", "{\"a\":bogus,\"b\":1}", "{\"a\":null,\"b\":1}"},
        {"a bare word in a list drops the list", "[1,bogus]", "null"},
        {"keywords are case-sensitive", "{\"a\":True,\"b\":NULL}", "{\"a\":null,\"b\":null}"},
        {"a stray bracket as a table value is null", "{\"a\":]}", "{\"a\":null}"},
        {"a stray brace in a list is null", "[1}]", "[1,null]"},
        {"a colon in a list drops the list", "[1:2]", "null"},
        {"a colon in a nested list ends both lists without looping", "[[1:2],3]", "null"},
        // Strings.
        {"short escapes", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\x22\\x5c/\\x08\\x0c\\x0a\\x0d\\x09\""},
        {"unknown escape vanishes", "\"a\\qb\"", "\"ab\""},
        {"unicode escape", "\"\\u00e9\\u00C9\"", "\"éÉ\""},
        {"surrogate pair escapes make one character", "\"\\ud83d\\ude00\"", "\"😀\""},
        {"control and non-ASCII characters as they are", "\"é\t😀\"", "\"é\\x09😀\""},
        {"unterminated string runs to the end", "\"abc", "\"abc\""},
        {"backslash at the very end", "\"abc\\", "\"abc\""},
        {"bad hexadecimal digit", "\"\\u00g9\"", kBadEscape},
        {"quote among the four digits", "\"\\u00e\"", kBadEscape},
        // Cut short.
        {"list cut after a value", "[1,2", kEndOfText},
        {"list cut after a comma", "[1,", kEndOfText},
        {"table cut after a key", "{\"a\"", kEndOfText},
        {"table cut after a colon", "{\"a\":", kEndOfText},
        {"escape cut short", "\"\\u00", kEndOfText},
        {"cut after white space reads as null", "[1,2 ", "null"},
        {"table cut after white space reads as null", "{\"a\":1 ", "null"},
        // Nesting.
        {"nesting at the limit", Nested(JsonReader::kMaxDepth), Nested(JsonReader::kMaxDepth)},
        {"nesting beyond the limit reads as null", Nested(JsonReader::kMaxDepth + 1), "null"},
        {"too deep inside a table", "{\"a\":1,\"b\":" + Nested(JsonReader::kMaxDepth) + "}", "null"},
    };
    return cases;
}

// The rows fix how far a bad value reaches. In a table a bare word costs only its own entry:
// {"a":bogus,"b":1} keeps b. In a list it costs the whole list, so [1,bogus] is null. Nesting that
// is too deep costs everything: a table around kMaxDepth lists is one level over, and even its
// sound entry a is lost.
TEST(JsonReader, ReadsEachTextAsItsTreeOrError)
{
    for (const ReadCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), c.expected);
    }
}

TEST(JsonReader, ANullTextIsRefusedAndTheReaderReadsNothingAfterDispose)
{
    // A null text is a caller's mistake with its own exception, whereas an empty text raises end
    // of text.
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([] { JsonReader::Parse(nullptr); }));

    // The reader is built by hand because the static Parse leaves no moment between creation and
    // reading at which to dispose it.
    auto reader = quarn::New<JsonReader>(quarn::Str("[1]"));
    reader->Dispose();
    // The text "[1]" was never read, yet the disposed reader answers as if its input had run out.
    EXPECT_TRUE(Raises<quarn::EndOfStreamException>([&] { reader->ParseValue(); }));
}

}  // namespace GameTests::json_reader_tests
