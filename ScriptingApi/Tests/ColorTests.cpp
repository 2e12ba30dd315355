// Color and Color32: the truncating conversions, both Lerps and their clamping,
// NaN-tolerant equality, and the boxed forms the runtime calls.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Math/Colors.h"

using namespace OmbraEngine;

namespace color_tests
{

// Runs tables of inputs through the colour conversions, the two Lerps, the operators and equality,
// then calls some of the same members through the runtime on boxed values. ExpectBytes is the
// shared check for byte colours, and InvokeToString the shared path for boxed ones. The tests keep
// no state between them, so their order does not matter.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Uses EXPECT for the channels, so one wrong channel does not hide the others; the label tells
// which table row failed.
void ExpectBytes(Color32 c, int r, int g, int b, int a, const char* what)
{
    EXPECT_EQ(c.r, r) << what;
    EXPECT_EQ(c.g, g) << what;
    EXPECT_EQ(c.b, b) << what;
    EXPECT_EQ(c.a, a) << what;
}

TEST(ManagedColor, ToColor32TruncatesAndClampsEachChannel)
{
    struct Case
    {
        const char* name;
        float in;
        int out;
    };
    // A channel is clamped to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so
    // 127, 0.999 gives 254.745 and so 254. The 128/255 row guards the way back: a product just
    // under 128 would be cut to 127.
    const Case cases[] = {
        {"full", 1.0f, 255},
        {"half truncates", 0.5f, 127},
        {"just below one", 0.999f, 254},
        {"negative", -0.2f, 0},
        {"above one", 2.0f, 255},
        {"NaN", kNaN, 0},
        {"infinite", 1e30f, 255},
        {"zero", 0.0f, 0},
        {"128/255 round-trips", 128.0f / 255.0f, 128},
    };
    for (const Case& c : cases)
        ExpectBytes(Color32::op_Implicit(Color(c.in, c.in, c.in, c.in)), c.out, c.out, c.out, c.out, c.name);
    // Different values per channel show a swap that the uniform rows above cannot.
    ExpectBytes(Color32(Color(1.0f, 0.5f, -0.2f, 2.0f)), 255, 127, 0, 255, "mixed");
}

TEST(ManagedColor, FromColor32DividesEachByte)
{
    const Color c = Color32(255, 0, 128, 51);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 128.0f / 255.0f);
    // 51 / 255 is one fifth, and the division rounds to the same float as the literal, so exact
    // comparison holds.
    EXPECT_EQ(c.a, 0.2f);
}

TEST(ManagedColor, Color32LerpClampsAndTruncates)
{
    struct Case
    {
        const char* name;
        Color32 from, to;
        float t;
        int out;
    };
    const Color32 black(0, 0, 0, 0);
    const Color32 white(255, 255, 255, 255);
    // The downward row shows that the cut is made on the final sum: 255 - 127.5 is 127.5 and gives
    // 127, while cutting the difference first would give 128. The NaN row goes from white to
    // white, where an ordinary t gives 255, so the 0 can only come from the NaN.
    const Case cases[] = {
        {"half", black, white, 0.5f, 127},         {"beyond one", black, white, 2.0f, 255},
        {"below zero", black, white, -1.0f, 0},    {"downwards", white, black, 0.5f, 127},
        {"NaN gives zero", white, white, kNaN, 0},
    };
    for (const Case& c : cases)
        ExpectBytes(Color32::Lerp(c.from, c.to, c.t), c.out, c.out, c.out, c.out, c.name);
}

TEST(ManagedColor, ArithmeticScalesAlphaAndLerpClamps)
{
    // The components are multiples of a quarter, which floats hold exactly. Alpha is added like
    // the rest and may pass one: 1.0 + 0.5 is 1.5.
    const Color sum = Color(0.25f, 0.5f, 0.75f, 1.0f) + Color(0.25f, 0.25f, 0.25f, 0.5f);
    EXPECT_TRUE(sum.Equals(Color(0.5f, 0.75f, 1.0f, 1.5f)));
    EXPECT_TRUE((sum - Color(0.5f, 0.75f, 1.0f, 1.5f)).Equals(Color(0, 0, 0, 0)));
    EXPECT_TRUE((2.0f * Color(0.25f, 0.5f, 1.0f, 0.5f)).Equals(Color(0.5f, 1.0f, 2.0f, 1.0f)));
    EXPECT_TRUE((Color(0.25f, 0.5f, 1.0f, 0.5f) * 2.0f).Equals(Color(0.5f, 1.0f, 2.0f, 1.0f)));
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);

    EXPECT_TRUE(Color::Lerp(Color::get_black(), Color::get_white(), 0.5f).Equals(Color::get_gray()));
    EXPECT_TRUE(Color::Lerp(Color::get_black(), Color::get_red(), 3.0f).Equals(Color::get_red()));
    EXPECT_TRUE(Color::Lerp(Color::get_blue(), Color::get_red(), -3.0f).Equals(Color::get_blue()));
    const Vector4 v = Color(1, 2, 3, 4);
    EXPECT_TRUE(v.Equals(Vector4(1, 2, 3, 4)));
}

TEST(ManagedColor, EqualityTreatsNaNAsEqualAndNeedsABoxedColor)
{
    const Color withNaN(kNaN, 0.5f, 0.5f, 1.0f);
    EXPECT_TRUE(withNaN.Equals(Color(kNaN, 0.5f, 0.5f, 1.0f)));
    EXPECT_TRUE(withNaN.Equals(quarn::Box(Color(kNaN, 0.5f, 0.5f, 1.0f))));
    EXPECT_FALSE(withNaN.Equals(Color(0.0f, 0.5f, 0.5f, 1.0f)));
    EXPECT_FALSE(Color(1, 2, 3, 4).Equals(quarn::Box(Vector4(1, 2, 3, 4)))) << "another value type never equals";
    EXPECT_FALSE(Color(1, 2, 3, 4).Equals(quarn::Ref<quarn::Object>()));
    // The hash agrees with a Vector4 of the same components, although Equals above rejects the
    // boxed vector.
    EXPECT_EQ(Color(1, 2, 3, 4).GetHashCode(), Vector4(1, 2, 3, 4).GetHashCode());
}

// The runtime calls a value type's instance members with the address of the
// value, which for a boxed instance is the value inside the box.
std::string InvokeToString(quarn::Class* klass, quarn::Ref<quarn::Object> boxed)
{
    const quarn::MethodInfo* method = quarn::ScriptingClassGetMethodFromName(klass, "ToString", 0);
    EXPECT_NE(method, nullptr);
    quarn::Object* text = quarn::ScriptingInvoke(method, quarn::ScriptingObjectUnbox(boxed.Get()), nullptr, nullptr);
    return static_cast<quarn::String*>(text)->ToUtf8();
}

TEST(ManagedColor, BoxedInstancesAnswerTheirMembersAsValuesDo)
{
    EXPECT_EQ(InvokeToString(quarn::ClassOf<Color>(), quarn::Box(Color(1.0f, 0.0f, 0.5f, 1.0f))),
              "RGBA(1.000, 0.000, 0.500, 1.000)");
    EXPECT_EQ(InvokeToString(quarn::ClassOf<Color32>(), quarn::Box(Color32(255, 0, 128, 7))), "RGBA(255, 0, 128, 7)");

    const quarn::MethodInfo* lerp = quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<Color32>(), "Lerp", 3);
    ASSERT_NE(lerp, nullptr);
    Color32 from(0, 0, 0, 0), to(255, 255, 255, 255);
    float t = 0.5f;
    // Value-type arguments are passed as addresses of the values themselves, not as boxes. Lerp is
    // static, so the instance is null, and the result comes back boxed.
    void* args[] = {&from, &to, &t};
    quarn::Ref<quarn::Object> result = quarn::ScriptingInvoke(lerp, nullptr, args, nullptr);
    ExpectBytes(quarn::Unbox<Color32>(result), 127, 127, 127, 127, "through the runtime");
}

}  // namespace color_tests
