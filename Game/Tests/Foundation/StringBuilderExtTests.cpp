// StringBuilderExt::AppendFormat: one table of (format, arguments, expected
// text), the formats that raise, and the no-allocation promise.

#include <cstdint>

#include "Game/Foundation/StringBuilderExt.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::string_builder_ext_tests
{

using Game::StringBuilderExt;
using Builder = quarn::Ref<quarn::StringBuilder>;
using Format = quarn::Ref<quarn::String>;

// The three enums differ in their underlying type, and that decides the output: the two 32-bit
// ones are written as numbers, while the 8-bit one leaves its placeholder empty.
enum class Level : std::int32_t
{
    Low = 1,
    High = 3,
};
enum class Mask : std::uint32_t
{
    All = 0xFFFFFFFFu,
};
enum class Small : std::uint8_t
{
    One = 1,
};

// An object that is neither a string nor a boxed number, so a placeholder given one writes
// nothing.
class Plain final : public quarn::Object
{
public:
    QUARN_CLASS("GameTests", Plain, quarn::Object) {}
};

// The arguments of one row, after the builder and the format.
#define WITH(...) \
    [](const Builder& b, const Format& f) { StringBuilderExt::AppendFormat(b, f __VA_OPT__(, ) __VA_ARGS__); }

// One row of the table. The arguments sit inside the write function, because their number and
// types change from row to row and could not be stored in a common field.
struct FormatCase
{
    const char* format;
    void (*write)(const Builder&, const Format&);
    const char* expected;
};

// Placeholders without a matching argument, and types such as int64, double, bool and char, write
// nothing and do not raise. Halves round away from zero, so 2.5 gives 3 and -0.25 gives -0.3, and
// a float without a format gets five decimals. The character after an opening brace is always
// taken as the index, even a closing brace: the placeholder in {}abc}x therefore ends at the
// second closing brace and only x remains.
const FormatCase kFormats[] = {
    {"a{{b}c", WITH(), "a{b}c"},
    {"plain }text}", WITH(7), "plain }text}"},
    {"{0}", WITH(42), "42"},
    {"{0:000}", WITH(7), "007"},
    {"{0:X4}", WITH(4660), "1234"},
    {"{0:X}", WITH(255), "FF"},
    {"{0:00X}", WITH(10), "0A"},
    {"{0:X9}", WITH(1), "000000001"},
    {"{0:0000}", WITH(-12), "-0012"},
    {"{0:000}", WITH(7u), "007"},
    {"{0:X}", WITH(0xFFFFFFFFu), "FFFFFFFF"},
    {"{0:0.00}", WITH(1.05f), "1.05"},
    {"{0:.}", WITH(2.5f), "3"},
    {"{0}", WITH(0.5f), "0.50000"},
    {"{0:0.0}", WITH(-0.25f), "-0.3"},
    {"{0:00.0}", WITH(3.25f), "03.3"},
    {"{1:X2} {0}", WITH(1, 255), "FF 1"},
    {"{0} {1} {2} {3} {4}", WITH(1, 2, 3, 4, 5), "1 2 3 4 5"},
    {"{0},{1:0.0},{2}", WITH(3, 0.5f, -4), "3,0.5,-4"},
    {"{0}:{1}", WITH(quarn::Str("Bank"), 3), "Bank:3"},
    {"<{5}{x}>", WITH(1), "<>"},
    {"{}abc}x", WITH(1), "x"},
    {"[{0:junk}]", WITH(9), "[9]"},
    {"{3}|{4}", WITH(1, 2), "|"},
    {"{0}", WITH(std::int64_t{5}), ""},
    {"{0}", WITH(2.5), ""},
    {"{0}{1}{2}", WITH(true, u'c', std::int16_t{4}), ""},
    {"{0}/{1}/{2}", WITH(Level::High, Mask::All, Small::One), "3/4294967295/"},
    {"{0}", WITH(quarn::Box(42)), "42"},
    {"{0:X}", WITH(quarn::Box(255u)), "FF"},
    {"{0:0.0}", WITH(quarn::Box(1.25f)), "1.3"},
    {"{0}", WITH(quarn::Box(2.5)), ""},
    {"({0})", WITH(quarn::New<Plain>()), "()"},
    {"{1}", WITH(quarn::Ref<quarn::String>(), 8), "8"},
};

TEST(AppendFormat, WritesEachFormatAfterTheTextAlreadyThere)
{
    for (const FormatCase& c : kFormats)
    {
        SCOPED_TRACE(c.format);
        Builder text = quarn::New<quarn::StringBuilder>();
        // Text already in the builder has to survive, so a call that replaced the contents would
        // fail every row.
        text->Append(quarn::Str(">"));
        c.write(text, quarn::Str(c.format));
        EXPECT_EQ(Utf8(text), std::string(">") + c.expected);
    }
}

TEST(AppendFormat, AnUnclosedPlaceholderOrATrailingBraceRaisesTheIndexError)
{
    // Each of these runs off the end of the format while looking for the index or the closing
    // brace. In x{} the closing brace is itself read as the index, so none is left to end the
    // placeholder.
    for (const char* format : {"{0", "{", "ab{", "{0:", "{0:00", "{0:X", "{0:0.0", "x{}"})
    {
        SCOPED_TRACE(format);
        Builder text = quarn::New<quarn::StringBuilder>();
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>(
            [&] { StringBuilderExt::AppendFormat(text, quarn::Str(format), 1); }));
    }
}

TEST(AppendFormat, NullsRaiseTheNullReferenceError)
{
    Builder text = quarn::New<quarn::StringBuilder>();
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { StringBuilderExt::AppendFormat(text, nullptr, 1); }));
    EXPECT_TRUE(
        Raises<quarn::NullReferenceException>([&] { StringBuilderExt::AppendFormat(nullptr, quarn::Str("{0}"), 1); }));
    // A null string raises when its placeholder is reached. In the table above, a null first
    // argument does no harm because the format names only the second.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [&] { StringBuilderExt::AppendFormat(text, quarn::Str("{0}"), quarn::Ref<quarn::String>()); }));
}

TEST(AppendFormat, AReusedBuilderAllocatesNothingPerRecord)
{
    // The capacity is well above the length of any record here, so the builder has no need to grow
    // while allocations are being counted.
    Builder text = quarn::New<quarn::StringBuilder>(256);
    Format format = quarn::Str("move {0} {1:000} {2:X4} {3:0.00} {4}");
    quarn::Ref<quarn::String> station = quarn::Str("Bank");
    // A first call before the count, so that anything set up once is not charged to the records.
    StringBuilderExt::AppendFormat(text, format, 1, 2, 3, 4.5f, station);
    std::uint64_t before = quarn::ManagedAllocationCount();
    for (int record = 0; record < 16; ++record)
    {
        text->Clear();
        StringBuilderExt::AppendFormat(text, format, record, -record, 0xABC, 0.25f * record, station);
    }
    EXPECT_EQ(quarn::ManagedAllocationCount(), before);
    // The text of the last record, 15: the sign comes on top of the three digits, 0xABC is padded
    // to four, and 0.25 * 15 is 3.75.
    EXPECT_EQ(Utf8(text), "move 15 -015 0ABC 3.75 Bank");
}

#undef WITH

}  // namespace GameTests::string_builder_ext_tests

QUARN_DEFINE(GameTests::string_builder_ext_tests::Plain);
