// PlatformValue: the mobile entry is read in this build; short arrays and
// null holders raise the runtime's errors.

#include "Game/App/AppMain.h"
#include "Game/Foundation/PlatformValue.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "ScriptingApi/Math/Vectors.h"

namespace GameTests::platform_value_tests
{

using Game::PlatformValue;
using quarn::Array;
using quarn::New;
using quarn::Ref;

TEST(PlatformValue, ReadsTheMobileEntryOfEveryKindOfValue)
{
    // The expected values are the second entry of each array, so a build whose IsMobileBuild() is
    // false stops here at compile time instead of failing on every expectation below.
    static_assert(Game::AppMain::IsMobileBuild());
    auto width = New<PlatformValue<float>>(Array<float>::From({180.0f, 230.0f}));
    // The holder converts itself to float here. The static op_Implicit two lines down takes the
    // reference instead, and both routes must give entry 1, which is 230.
    float read = *width;
    EXPECT_EQ(read, 230.0f);
    EXPECT_EQ(PlatformValue<float>::op_Implicit(width), 230.0f);

    auto step = New<PlatformValue<std::int32_t>>(Array<std::int32_t>::From({31, 52}));
    EXPECT_EQ(step->Get(), 52);

    auto column = New<PlatformValue<OmbraEngine::Vector2>>(
        Array<OmbraEngine::Vector2>::From({OmbraEngine::Vector2{50, 40}, OmbraEngine::Vector2{-60, 40}}));
    EXPECT_EQ(column->Get().x, -60.0f);

    auto font = New<PlatformValue<Ref<quarn::String>>>(
        Array<Ref<quarn::String>>::From({quarn::Str("desktop"), quarn::Str("mobile")}));
    EXPECT_EQ(Utf8(font->Get()), "mobile");
}

TEST(PlatformValue, AShortArrayOrANullHolderRaises)
{
    // A single entry leaves only index 0, so reading the mobile entry at index 1 raises.
    // Construction stands outside the check because the length is not tested until the read.
    auto single = New<PlatformValue<float>>(Array<float>::From({180.0f}));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { (void)single->Get(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { (void)PlatformValue<float>::op_Implicit(nullptr); }));
    // A default Ref is null. Initialising the float is what asks for the conversion, so the raise
    // comes from going through the empty reference.
    Ref<PlatformValue<float>> missing;
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] {
        float value = *missing;
        (void)value;
    }));
    // This holder exists and only its array is null. Constructing it succeeds, and the error waits
    // for Get.
    auto empty = New<PlatformValue<float>>(nullptr);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { (void)empty->Get(); }));
}

TEST(PlatformValue, IsAGenericClassOfTheGameImage)
{
    // The name belongs to the generic definition, and its suffix 1 counts the type parameters. It
    // does not mention float, so the argument is checked separately.
    quarn::Class* klass = quarn::ClassOf<PlatformValue<float>>();
    EXPECT_STREQ(quarn::ScriptingClassGetName(klass), "PlatformValue`1");
    EXPECT_TRUE(quarn::ScriptingClassIsInflated(klass));
    EXPECT_EQ(quarn::ScriptingClassGetGenericArgument(klass, 0), quarn::ClassOf<float>());
    EXPECT_STREQ(quarn::ScriptingImageGetName(quarn::ScriptingClassGetImage(klass)), "Game.dll");
}

}  // namespace GameTests::platform_value_tests
