// System.Text.StringBuilder: appends, the character index, growth and reuse
// without allocation.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace string_builder_tests
{

using quarn::StringBuilder;

// Reads the text through View, so the checks that use it do not depend on ToString, which is
// tested separately.
std::string Text(const StringBuilder& builder)
{
    return quarn::Utf16ToUtf8(builder.View());
}

TEST(QuarnStringBuilder, AppendsCharactersRepeatsStringsAndSubstrings)
{
    auto text = New<StringBuilder>();
    // One character, three zeros, the five characters of -abc- and the three from index 1 of metro
    // make 1 + 3 + 5 + 3 = 12.
    text->Append(u'x').Append(u'0', 3).Append(quarn::Str("-abc-")).Append(quarn::Str("metro"), 1, 3);
    // Three appends that must add nothing: a null string, a repeat count of zero, and an empty
    // range that starts right at the end of its string.
    text->Append(Ref<String>()).Append(u'y', 0).Append(quarn::Str("ab"), 2, 0);
    EXPECT_EQ(Text(*text), "x000-abc-etr");
    EXPECT_EQ(text->get_Length(), 12);
    EXPECT_EQ(text->ToString()->ToUtf8(), "x000-abc-etr");

    text->set_Chars(0, u'y');
    EXPECT_EQ(text->get_Chars(0), u'y');
    text->Clear();
    EXPECT_EQ(text->get_Length(), 0);
    EXPECT_EQ(text->ToString()->ToUtf8(), "");
}

TEST(QuarnStringBuilder, GrowsKeepingItsTextAndReusesItsCapacityWithoutAllocating)
{
    // Starting from a capacity of 2, a hundred single appends force the buffer to grow while it
    // already holds text.
    auto text = New<StringBuilder>(2);
    for (int i = 0; i < 100; ++i)
        text->Append(static_cast<char16_t>(u'a' + i % 26));
    ASSERT_EQ(text->get_Length(), 100);
    EXPECT_GE(text->get_Capacity(), 100);
    // The letters start again after 26, so the first 28 characters are the alphabet followed by
    // ab.
    EXPECT_EQ(Text(*text).substr(0, 28), "abcdefghijklmnopqrstuvwxyzab");

    // Created before the counter is read, so that its own allocation does not show up in the
    // comparison.
    Ref<String> word = quarn::Str("platform");
    std::uint64_t before = quarn::ManagedAllocationCount();
    for (int round = 0; round < 10; ++round)
    {
        text->Clear();
        // Each round writes 8 + 40 + 4 = 52 characters, well within the capacity of at least 100
        // reached above. Clear therefore has to keep the buffer for the allocation count to stay
        // the same.
        text->Append(word).Append(u' ', 40).Append(word, 4, 4).set_Chars(0, u'P');
    }
    EXPECT_EQ(quarn::ManagedAllocationCount(), before);
    EXPECT_EQ(Text(*text).substr(0, 8), "Platform");
}

TEST(QuarnStringBuilder, BadIndicesAndCountsRaise)
{
    using quarn::testing::Raises;
    auto text = New<StringBuilder>();
    text->Append(quarn::Str("ab"));
    // The length is 2, so valid indices are 0 and 1; the index just past the end already raises.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { text->get_Chars(2); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { text->set_Chars(-1, u'x'); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { text->Append(u'x', -1); }));
    // Start 2 and count 2 would reach position 4 in a string of length 3.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { text->Append(quarn::Str("abc"), 2, 2); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { text->Append(quarn::Str("abc"), -1, 1); }));
    // A null string is accepted when appended whole, but asking for one character out of it
    // raises.
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([&] { text->Append(Ref<String>(), 0, 1); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { New<StringBuilder>(-1); }));
    // None of the failed calls may have changed the builder, not even in part.
    EXPECT_EQ(Text(*text), "ab");
}

TEST(QuarnStringBuilder, IsTheCoreLibrarysClassWithItsManagedMethods)
{
    quarn::Class* klass = quarn::ClassOf<StringBuilder>();
    EXPECT_STREQ(quarn::ScriptingClassGetNamespace(klass), "System.Text");
    EXPECT_EQ(quarn::ScriptingClassGetImage(klass), quarn::ScriptingGetCorlib());

    auto text = New<StringBuilder>();
    // Found by name and number of arguments, as managed code would reach it, and not through the
    // C++ method.
    const quarn::MethodInfo* append = quarn::ScriptingClassGetMethodFromName(klass, "Append", 2);
    ASSERT_NE(append, nullptr);
    char16_t dot = u'.';
    std::int32_t count = 3;
    // Arguments are passed as pointers to their values, so dot and count have to stay alive during
    // the call.
    void* args[] = {&dot, &count};
    // Append returns the builder itself for chaining, so the invocation must hand back the same
    // object and not a copy.
    EXPECT_EQ(quarn::ScriptingInvoke(append, text.Get(), args, nullptr), static_cast<quarn::Object*>(text.Get()));
    EXPECT_EQ(Text(*text), "...");
}

}  // namespace string_builder_tests
}  // namespace QuarnTests
