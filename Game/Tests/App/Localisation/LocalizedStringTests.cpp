// LocalizedString: equality by the locale's identity and the text's value,
// hashing, and the widest line of its text in a font spec.

#include "Game/App/Localisation/LocalizedString.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"

namespace GameTests::localized_string_tests
{

using Game::LocaleInfo;
using Game::LocalizedString;
using quarn::New;
using quarn::Ref;
using quarn::Str;

// Two separate locale objects carry the name "en", so the test can tell identity from equal names:
// the same text under englishAgain is unequal to hello.
TEST(LocalizedString, EqualValuesShareTheLocaleObjectAndTheText)
{
    Ref<LocaleInfo> english = New<LocaleInfo>(Str("en"));
    Ref<LocaleInfo> englishAgain = New<LocaleInfo>(Str("en"));
    const LocalizedString hello(english, Str("Hello"));

    EXPECT_TRUE(hello == LocalizedString(english, Str("Hello")));
    EXPECT_EQ(hello.GetHashCode(), LocalizedString(english, Str("Hello")).GetHashCode());
    EXPECT_TRUE(hello != LocalizedString(englishAgain, Str("Hello")));
    EXPECT_TRUE(hello != LocalizedString(english, Str("hello")));
    // A null text is a value like another here: two of them under one locale compare equal and
    // nothing is raised.
    EXPECT_TRUE(LocalizedString(english, nullptr) == LocalizedString(english, nullptr));

    EXPECT_TRUE(hello.Equals(quarn::Box(LocalizedString(english, Str("Hello")))));
    // Equals accepts a boxed LocalizedString only. A bare string with the same characters gives
    // false, and so does a null object, without raising.
    EXPECT_FALSE(hello.Equals(Ref<quarn::Object>(Str("Hello"))));
    EXPECT_FALSE(hello.Equals(Ref<quarn::Object>()));
}

TEST(LocalizedString, HashingNeedsBothFields)
{
    // Either null field alone is enough to raise. Equality takes a null text, hashing does not, so
    // such a value cannot be hashed.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { LocalizedString(nullptr, Str("x")).GetHashCode(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [] { LocalizedString(New<LocaleInfo>(Str("en")), nullptr).GetHashCode(); }));
}

TEST(LocalizedString, TheWidestLineIsMeasuredInTheFontSpecsFace)
{
    text_widgets::TextWidgetScene scene;
    // 40 is the width of "abcd", the middle line, so the result is neither the first line's nor
    // the last's.
    EXPECT_FLOAT_EQ(LocalizedString(scene.english, Str("ab\nabcd\nabc")).GetWidestLine(scene.gridSpec), 40.0f);
    EXPECT_FLOAT_EQ(LocalizedString(scene.english, Str("")).GetWidestLine(scene.gridSpec), 0.0f);
    EXPECT_FLOAT_EQ(LocalizedString(scene.english, Str("")).GetWidestLine(scene.emptySpec), 0.0f);
    // No face of that name serves the locale.
    auto unknown = New<Game::FontSpec>(Str("Unknown"), Str("unused"), 0, 20);
    EXPECT_FLOAT_EQ(LocalizedString(scene.english, Str("ab")).GetWidestLine(unknown), 0.0f);
    // A missing spec raises, whereas a spec whose face is unknown measures as zero.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [&] { LocalizedString(scene.english, Str("ab")).GetWidestLine(nullptr); }));
}

}  // namespace GameTests::localized_string_tests
