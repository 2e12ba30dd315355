// TweenMath: the byte channels of LerpColor32 (cut toward zero, low 8 bits,
// defined for any float), its checks of the change array, and the unclamped
// vector and colour forms.

#include <limits>

#include "Game/Foundation/TweenMath.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{
using Game::TweenMath;
using OmbraEngine::Color32;
using quarn::Ref;

// Checks tween results against values worked out by hand. The helper packs four changes into an
// array in the order r, g, b, a, and the table test passes one such array per row to LerpColor32.
// The other two tests call TweenMath directly: one with arrays that are too short, null or too
// long, the other with the vector and float colour types.
Ref<quarn::Array<std::int32_t>> Changes(std::int32_t r, std::int32_t g, std::int32_t b, std::int32_t a)
{
    auto change = quarn::Array<std::int32_t>::New(4);
    (*change)[0] = r;
    (*change)[1] = g;
    (*change)[2] = b;
    (*change)[3] = a;
    return change;
}

TEST(TweenMath, LerpColor32KeepsTheLowByteOfTheCutValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* name;
        Color32 start;
        std::int32_t change[4];
        float t;
        Color32 expected;
    };
    // A channel is start + change * t, cut and then reduced to eight bits: 250 + 10 = 260 leaves
    // 4, and 0 - 300 leaves -300 + 512 = 212. At t = -0.5 the red value -0.5 cuts to 0; rounding
    // down would give -1 and so 255.
    const Row rows[] = {
        {"half way, cut toward zero", Color32(0, 10, 255, 0), {255, 5, -255, 1}, 0.5f, Color32(127, 12, 127, 0)},
        {"past 255 wraps", Color32(250, 0, 0, 100), {10, 0, 0, 255}, 1.0f, Color32(4, 0, 0, 99)},
        {"below 0 wraps", Color32(0, 0, 0, 0), {-1, -255, -256, -300}, 1.0f, Color32(255, 1, 0, 212)},
        {"overshoot of t is not clamped", Color32(0, 0, 0, 0), {100, 0, 0, 0}, 1.5f, Color32(150, 0, 0, 0)},
        {"cut toward zero below t = 0", Color32(0, 1, 0, 0), {1, -3, 0, 0}, -0.5f, Color32(0, 2, 0, 0)},
        // Beyond the int range a channel is held at its nearest end first.
        {"beyond the int range", Color32(0, 0, 0, 0), {100, -100, 0, 0}, 1e30f, Color32(255, 0, 0, 0)},
        {"t not a number", Color32(9, 9, 9, 9), {1, 1, 1, 1}, nan, Color32(0, 0, 0, 0)},
    };
    for (const Row& row : rows)
    {
        Color32 got = TweenMath::LerpColor32(
            row.start, Changes(row.change[0], row.change[1], row.change[2], row.change[3]), row.t);
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

TEST(TweenMath, LerpColor32NeedsFourChanges)
{
    auto shortChange = quarn::Array<std::int32_t>::New(3);
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { TweenMath::LerpColor32(Color32(), shortChange, 0.5f); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { TweenMath::LerpColor32(Color32(), nullptr, 0.5f); }));
    // More than four: the rest is not read.
    EXPECT_EQ(TweenMath::LerpColor32(Color32(1, 2, 3, 4), quarn::Array<std::int32_t>::New(9), 1.0f),
              Color32(1, 2, 3, 4));
}

TEST(TweenMath, VectorsAndColoursAreStartPlusChangeTimesT)
{
    // 1 + 2 * 1.5 = 4 and 3 - 2 * 1.5 = 0; holding t at 1 would give 3 and 1.
    OmbraEngine::Vector4 v4 =
        TweenMath::LerpVector4(OmbraEngine::Vector4(1, 2, 3, 4), OmbraEngine::Vector4(2, 2, -2, 0), 1.5f);
    EXPECT_TRUE(v4.Equals(OmbraEngine::Vector4(4, 5, 0, 4)));
    // A negative t runs back past the start: 1 + 4 * -0.25 = 0 and 1 - 4 * -0.25 = 2. These values
    // are exact in float, so plain equality holds.
    OmbraEngine::Vector3 v3 =
        TweenMath::LerpVector3(OmbraEngine::Vector3(1, 1, 1), OmbraEngine::Vector3(4, 0, -4), -0.25f);
    EXPECT_EQ(v3.x, 0.0f);
    EXPECT_EQ(v3.z, 2.0f);
    OmbraEngine::Vector2 v2 = TweenMath::LerpVector2(OmbraEngine::Vector2(0, 10), OmbraEngine::Vector2(10, -10), 0.5f);
    EXPECT_EQ(v2.x, 5.0f);
    EXPECT_EQ(v2.y, 5.0f);
    // Red ends at 2 and blue at -1: the float colour is neither held to 0..1 nor wrapped as the
    // bytes are.
    OmbraEngine::Color c =
        TweenMath::LerpColor(OmbraEngine::Color(0, 0.5f, 1, 1), OmbraEngine::Color(1, 1, -1, 0), 2.0f);
    EXPECT_TRUE(c.Equals(OmbraEngine::Color(2, 2.5f, -1, 1)));
}

}  // namespace
}  // namespace GameTests
