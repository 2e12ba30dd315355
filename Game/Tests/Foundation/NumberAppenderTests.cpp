// NumberAppender: digits, padding, signs, bases and float rounding, written
// into a string builder without allocating.

#include <cmath>
#include <limits>

#include "Game/Foundation/NumberAppender.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::number_appender_tests
{

using Game::NumberAppender;
using Builder = quarn::Ref<quarn::StringBuilder>;

// One call on a builder and the text it should add. The lambdas capture nothing, so they fit the
// plain function pointer.
struct AppendCase
{
    const char* name;
    void (*append)(const Builder&);
    const char* expected;
};

// Padding counts digits and leaves out the sign: -7 padded to 3 is "-007", four characters. Floats
// are rounded at the last place, halves away from zero, and the carry may reach the integer part:
// -0.9999 with two places rounds its fraction to 100 hundredths, which turns 0 into 1 and must
// keep the sign, giving "-1.00". Values outside the int32 range are clamped, and NaN is written as
// zero.
const AppendCase kCases[] = {
    {"uint zero", [](const Builder& b) { NumberAppender::AppendUInt(b, 0); }, "0"},
    {"uint padded with spaces", [](const Builder& b) { NumberAppender::AppendUInt(b, 42, 5, u' '); }, "   42"},
    {"pad below the digit count is ignored", [](const Builder& b) { NumberAppender::AppendUInt(b, 12345, 2); },
     "12345"},
    {"uint largest", [](const Builder& b) { NumberAppender::AppendUInt(b, 4294967295u); }, "4294967295"},
    {"uint at the powers of ten",
     [](const Builder& b) {
         // The values stand on both sides of a change in digit count, such as 9 and 10 or 999 and
         // 1000, where a wrong digit count would drop a digit or add a zero. The returned builder
         // takes the separating space.
         for (std::uint32_t v : {9u, 10u, 99u, 100u, 999u, 1000u, 999999999u, 1000000000u})
             NumberAppender::AppendUInt(b, v).Get()->Append(u' ');
     },
     "9 10 99 100 999 1000 999999999 1000000000 "},
    {"uint hexadecimal", [](const Builder& b) { NumberAppender::AppendUInt(b, 255, 0, u'0', 16); }, "FF"},
    {"uint binary padded", [](const Builder& b) { NumberAppender::AppendUInt(b, 5, 4, u'0', 2); }, "0101"},
    {"int sign before the padding", [](const Builder& b) { NumberAppender::AppendInt(b, -7, 3); }, "-007"},
    {"int smallest", [](const Builder& b) { NumberAppender::AppendInt(b, std::numeric_limits<std::int32_t>::min()); },
     "-2147483648"},
    {"int negative hexadecimal", [](const Builder& b) { NumberAppender::AppendInt(b, -255, 4, u'0', 16); }, "-00FF"},
    {"float defaults", [](const Builder& b) { NumberAppender::AppendFloat(b, 7.0f); }, "7.00000"},
    {"float twelve", [](const Builder& b) { NumberAppender::AppendFloat(b, 12.0f); }, "12.00000"},
    {"float two places", [](const Builder& b) { NumberAppender::AppendFloat(b, 3.25f, 2); }, "3.25"},
    {"float just below its decimal", [](const Builder& b) { NumberAppender::AppendFloat(b, 1.05f, 2); }, "1.05"},
    {"float negative one place", [](const Builder& b) { NumberAppender::AppendFloat(b, -2.5f, 1); }, "-2.5"},
    {"float negative below one", [](const Builder& b) { NumberAppender::AppendFloat(b, -0.5f, 2); }, "-0.50"},
    {"float rounds its fraction", [](const Builder& b) { NumberAppender::AppendFloat(b, 0.05f, 1); }, "0.1"},
    {"float half rounds away from zero", [](const Builder& b) { NumberAppender::AppendFloat(b, 2.5f, 0); }, "3"},
    {"float negative half", [](const Builder& b) { NumberAppender::AppendFloat(b, -2.5f, 0); }, "-3"},
    {"float fraction carries", [](const Builder& b) { NumberAppender::AppendFloat(b, 1.9999f, 2); }, "2.00"},
    {"float negative carry", [](const Builder& b) { NumberAppender::AppendFloat(b, -1.9999f, 2); }, "-2.00"},
    {"float carry into a zero integer part", [](const Builder& b) { NumberAppender::AppendFloat(b, -0.9999f, 2); },
     "-1.00"},
    {"float padded integer part", [](const Builder& b) { NumberAppender::AppendFloat(b, 5.5f, 1, 3); }, "005.5"},
    {"float beyond int32 is clamped", [](const Builder& b) { NumberAppender::AppendFloat(b, 3e9f, 2); },
     "2147483647.00"},
    {"float below int32 is clamped", [](const Builder& b) { NumberAppender::AppendFloat(b, -3e9f, 0); }, "-2147483648"},
    {"float NaN writes zero",
     [](const Builder& b) { NumberAppender::AppendFloat(b, std::numeric_limits<float>::quiet_NaN(), 2); }, "0.00"},
    {"float negative places count as none", [](const Builder& b) { NumberAppender::AppendFloat(b, 2.4f, -3); }, "2"},
};

TEST(NumberAppender, WritesEachCaseAfterTheTextAlreadyThere)
{
    for (const AppendCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        auto text = quarn::New<quarn::StringBuilder>();
        // Text placed before the call shows that the appender adds at the end and neither
        // overwrites nor clears what the caller wrote.
        text->Append(quarn::Str("n="));
        c.append(text);
        EXPECT_EQ(Utf8(text), std::string("n=") + c.expected);
    }
}

TEST(NumberAppender, ReturnsTheBuilderItWasGivenSoCallsChain)
{
    auto text = quarn::New<quarn::StringBuilder>();
    // The inner call runs first and hands its builder to the outer one, so 1 is written before -2.
    // No separator is added, hence "1-2".
    Builder same = NumberAppender::AppendInt(NumberAppender::AppendUInt(text, 1), -2);
    EXPECT_EQ(same, text);
    EXPECT_EQ(Utf8(text), "1-2");
}

TEST(NumberAppender, BadBasesAndANullBuilderRaise)
{
    auto text = quarn::New<quarn::StringBuilder>();
    // Bases 1 and 17 lie just outside the bases 2 and 16 used in the table above. The empty text
    // checked at the end shows that a bad base is rejected before any digit is written.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { NumberAppender::AppendUInt(text, 9, 0, u'0', 1); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { NumberAppender::AppendInt(text, 9, 0, u'0', 17); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { NumberAppender::AppendFloat(nullptr, 1.0f); }));
    EXPECT_EQ(Utf8(text), "");
}

TEST(NumberAppender, AllocatesNothingWhileTheBuilderHasRoom)
{
    // Room for 256 characters is reserved up front, well above the 20 that one pass writes, so the
    // builder has no reason to grow during the loop.
    auto text = quarn::New<quarn::StringBuilder>(256);
    // Read after the builder is made, since making it is itself an allocation.
    std::uint64_t before = quarn::ManagedAllocationCount();
    for (int i = 0; i < 8; ++i)
    {
        // Keeps the length at one pass, so the text compared at the end is that of the last round
        // and not eight rounds in a row.
        text->Clear();
        NumberAppender::AppendInt(text, -123456, 8);
        NumberAppender::AppendUInt(text, 0xBEEFu, 6, u'0', 16);
        NumberAppender::AppendFloat(text, 3.14159f, 3);
    }
    // Compared before the text is converted for the last check, so that whatever the conversion
    // allocates can't count against the appender.
    EXPECT_EQ(quarn::ManagedAllocationCount(), before);
    // The three numbers run together: "-00123456" with eight digits after the sign, "00BEEF" with
    // six, and "3.142", rounded up from 3.14159.
    EXPECT_EQ(Utf8(text), "-0012345600BEEF3.142");
}

}  // namespace GameTests::number_appender_tests
