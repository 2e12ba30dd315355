// Managed strings and the UTF-8 / UTF-16 conversions.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace string_tests
{

// One text in both encodings, used in both directions. Strings that carry their own length are
// used so that a row can contain a zero character.
struct RoundTrip
{
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

const RoundTrip kRoundTrips[] = {
    {"empty", "", u""},
    {"ascii", "Ombra", u"Ombra"},
    {"two-byte", "caf\xc3\xa9", u"caf\u00e9"},
    {"three-byte", "\xe5\x9c\xb0\xe9\x93\x81", u"\u5730\u94c1"},
    {"outside the basic plane", "\xf0\x9f\x9a\x87 go", u"\U0001F687 go"},
    {"two non-basic characters", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", u"\U00010000\U0010FFFF"},
    {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
};

TEST(QuarnStrings, ConvertBothWays)
{
    for (const RoundTrip& row : kRoundTrips)
    {
        SCOPED_TRACE(row.name);
        Ref<String> s = String::New(row.utf8);
        EXPECT_EQ(std::u16string(s->View()), row.utf16);
        // Length counts UTF-16 units, not characters or bytes: the row outside the basic plane has
        // 7 bytes and 5 units, two for the surrogate pair and three for the rest.
        EXPECT_EQ(s->Length(), static_cast<std::int32_t>(row.utf16.size()));
        EXPECT_EQ(s->ToUtf8(), row.utf8);
        // The unit after the last one is a terminating zero that Length leaves out.
        EXPECT_EQ(s->Chars()[s->Length()], u'\0');
    }
}

TEST(QuarnStrings, SurrogatePairsBecomeOneFourByteSequence)
{
    Ref<String> s = String::FromUtf16(u"\U0001F600");
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, added to 0xD800 give 0xD83D, and
    // its lower ten, 0x200, added to 0xDC00 give 0xDE00.
    ASSERT_EQ(s->Length(), 2);
    EXPECT_EQ(s->Chars()[0], 0xd83d);
    EXPECT_EQ(s->Chars()[1], 0xde00);
    EXPECT_EQ(s->ToUtf8(), "\xf0\x9f\x98\x80");
}

TEST(QuarnStrings, UnpairedSurrogatesKeepTheirThreeByteFormAndReadBack)
{
    // The high surrogate is followed by a letter and the low one has no high one before it, so
    // neither forms a pair.
    const char16_t lone[] = {u'a', 0xd800, u'b', 0xdc00};
    Ref<String> s = String::FromUtf16(lone, 4);
    std::string utf8 = s->ToUtf8();
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(utf8, "a\xed\xa0\x80"
                    "b\xed\xb0\x80");
    // Decoding must accept these three-byte forms and not replace them, or a string with a lone
    // surrogate would change on its way through UTF-8.
    EXPECT_EQ(String::New(utf8)->View(), s->View());
}

// Every rejected byte gets its own U+FFFD: a sequence cut off after two bytes gives two, and the
// four bytes beyond U+10FFFF give four. Decoding picks up again at the next byte, so the z after a
// stray continuation survives.
TEST(QuarnStrings, MalformedUtf8BecomesReplacementCharacters)
{
    struct Row
    {
        const char* name;
        std::string utf8;
        std::u16string expected;
    } rows[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence", "a\xe5\x9c", u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead byte", "\xff", u"\uFFFD"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::u16string(String::New(row.utf8)->View()), row.expected);
    }
}

TEST(QuarnStrings, RuntimeInterfaceTakesAnOptionalLength)
{
    String* whole = quarn::ScriptingStringNew("metro");
    String* part = quarn::ScriptingStringNew("metro", 3);
    EXPECT_EQ(quarn::ScriptingStringLength(whole), 5);
    // The comparison string is built from the bare pointer and stops at the first zero, so this
    // also shows that the shortened copy is terminated after three units.
    EXPECT_EQ(std::u16string(quarn::ScriptingStringChars(part)), u"met");
    EXPECT_EQ(quarn::ScriptingStringLength(nullptr), 0);
    // The characters begin 20 bytes into the object: the 16 bytes of header and four more before
    // the text.
    EXPECT_EQ(reinterpret_cast<char*>(const_cast<char16_t*>(quarn::ScriptingStringChars(whole))) -
                  reinterpret_cast<char*>(whole),
              20);
}

TEST(QuarnStrings, EqualityHashingAndOperations)
{
    Ref<String> a = quarn::Str("line");
    Ref<String> b = quarn::Str("line");
    // Two calls with the same text give two objects, so the equality and hash checks below can
    // only pass by comparing contents.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(a->Equals(b.Get()));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_FALSE(a->Equals(quarn::Str("lines").Get()));
    // Null counts as an empty string when joining, and joining two nulls still gives a string
    // object and not null.
    EXPECT_EQ(String::Concat(a, nullptr)->ToUtf8(), "line");
    EXPECT_EQ(String::Concat(nullptr, nullptr)->Length(), 0);
    // The arguments are start and length: three characters from index 2 of station.
    EXPECT_EQ(quarn::Str("station")->Substring(2, 3)->ToUtf8(), "ati");
    EXPECT_TRUE(String::IsNullOrEmpty(nullptr));
    EXPECT_TRUE(String::IsNullOrEmpty(String::Empty()));
}

TEST(QuarnStrings, OutOfRangeAccessRaises)
{
    Ref<String> s = quarn::Str("abc");
    EXPECT_EQ(s->At(2), u'c');
    // Index 3 is where the terminating zero sits, but it lies outside the string for checked
    // access.
    EXPECT_THROW(s->At(3), quarn::ManagedException);
    EXPECT_THROW(s->At(-1), quarn::ManagedException);
    // Start 2 plus length 2 runs one past the end; the range raises and is not shortened.
    EXPECT_THROW(s->Substring(2, 2), quarn::ManagedException);
}

TEST(QuarnStrings, BufferConversionForStackScratch)
{
    const std::u16string text = u"\U0001F687\u00e9";
    // Three bytes per UTF-16 unit is the most UTF-8 needs, since a surrogate pair spends only four
    // bytes on two units. The text has 3 units, so 9 bytes are enough; 4 + 2 = 6 get used.
    char buffer[3 * 3];
    std::size_t written = quarn::Utf16ToUtf8(text.data(), text.size(), buffer);
    EXPECT_EQ(std::string(buffer, written), "\xf0\x9f\x9a\x87\xc3\xa9");
}

}  // namespace string_tests
using namespace string_tests;
}  // namespace QuarnTests
