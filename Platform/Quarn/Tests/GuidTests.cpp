// System.Guid: the four text forms in, the "D" form out, rejected texts and
// equality.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace guid_tests
{
using quarn::Guid;

// Guid text is parsed, printed and compared. Hyphenated, bare, braced and parenthesised forms, in
// either letter case and with white space around them, must give one value, which prints in lower
// case with hyphens. Malformed texts share a single FormatException message, while null raises a
// different exception.
TEST(QuarnGuid, EveryFormParsesToTheSameValue)
{
    const char* const forms[] = {
        "0f8fad5b-d9cb-469f-a165-70867728950e",   "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "0f8fad5bd9cb469fa16570867728950e",       "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "(0f8fad5b-d9cb-469f-a165-70867728950e)", "  0f8fad5b-d9cb-469f-a165-70867728950e\t",
    };
    for (const char* form : forms)
    {
        const Guid guid = Guid::Parse(quarn::Str(form));
        EXPECT_EQ(guid.ToString()->ToUtf8(), "0f8fad5b-d9cb-469f-a165-70867728950e") << form;
        EXPECT_EQ(guid._a, 0x0f8fad5b) << form;
        // The cast is needed because 0xd9cb is 55755, beyond the int16 range; the field holds the
        // same bits as -9781.
        EXPECT_EQ(guid._b, std::int16_t(0xd9cb)) << form;
        EXPECT_EQ(guid._k, 0x0e) << form;
    }
    // A default-constructed Guid is all zeros and still prints in full.
    EXPECT_EQ(Guid().ToString()->ToUtf8(), "00000000-0000-0000-0000-000000000000");
}

// Having 32 digits is not enough: the hyphens must stand in their places, and the brackets must
// match and enclose the hyphenated form.
TEST(QuarnGuid, MalformedTextsRaise)
{
    const std::string format = "FormatException: Guid should contain 32 digits with 4 dashes "
                               "(xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).";
    const char* const texts[] = {
        "",
        "0f8fad5b-d9cb-469f-a165-70867728950",     // a digit short
        "0f8fad5b-d9cb-469f-a165-70867728950e0",   // a digit more
        "0f8fad5bd-9cb-469f-a165-70867728950e",    // a hyphen out of place
        "0f8fad5b-d9cb-469f-a165-7086772895 g",    // not a digit
        "{0f8fad5b-d9cb-469f-a165-70867728950e)",  // braces that do not match
        "{0f8fad5bd9cb469fa16570867728950e}",      // braces around the bare form
    };
    for (const char* text : texts)
        EXPECT_EQ(RaisedText([&] { Guid::Parse(quarn::Str(text)); }), format) << text;
    // Only the start of the text is compared, since rfind with position 0 can match nowhere else.
    EXPECT_EQ(RaisedText([] { Guid::Parse(nullptr); }).rfind("ArgumentNullException", 0), 0u);
}

TEST(QuarnGuid, EqualityComparesEveryByte)
{
    const Guid a = Guid::Parse(quarn::Str("0f8fad5b-d9cb-469f-a165-70867728950e"));
    const Guid b = Guid::Parse(quarn::Str("0F8FAD5BD9CB469FA16570867728950E"));
    // Differs from the first value in the last digit alone, so a comparison that missed the final
    // byte would be caught.
    const Guid c = Guid::Parse(quarn::Str("0f8fad5b-d9cb-469f-a165-70867728950f"));
    EXPECT_TRUE(Guid::op_Equality(a, b));
    EXPECT_TRUE(a.Equals(b));
    // Equal values must hash alike, even when parsed from different forms.
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_TRUE(Guid::op_Inequality(a, c));
    EXPECT_FALSE(a.Equals(Guid::get_Empty()));
}

}  // namespace guid_tests
}  // namespace QuarnTests
