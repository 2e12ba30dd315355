// GameMath and GameUtil: wrap and angle arithmetic, rectangles, colour and
// vector texts, and the debug logs.

#include <climits>
#include <string>

#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Screens/GameMath.h"

namespace GameTests::game_math_tests
{

using Game::GameMath;
using Game::GameUtil;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;

// Position and size are joined as "(x, y)(width, height)", so a single string comparison covers
// all four numbers and a failure prints them.
std::string Text(Rect r)
{
    return Utf8(GameUtil::Vector2Text(r.x, r.y)) + Utf8(GameUtil::Vector2Text(r.width, r.height));
}

std::string Text(Vector2 v)
{
    return Utf8(GameUtil::Vector2Text(v.x, v.y));
}

TEST(GameMath, WrapInt)
{
    struct Row
    {
        std::int32_t value, m, wrapped;
    };
    // A negative remainder is lifted by m: -3000000 is -428571 * 7 - 3, which gives -3 + 7 = 4,
    // and INT_MIN leaves -2 by 3, which gives 1. The last two rows sit at the edge of the int
    // range, where a careless addition would overflow.
    const Row rows[] = {
        {5, 3, 2},
        {-1, 3, 2},
        {-3000000, 7, 4},
        {INT_MIN, 3, 1},
        {7, 0, 7},  // m = 0: unchanged
        {7, -1, 0},
        {-1, 3000, 2999},  // large moduli never overflow
        {-1, INT_MAX, INT_MAX - 1},
        {INT_MAX, INT_MAX, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GameMath::WrapInt(row.value, row.m), row.wrapped) << row.value << " wrap " << row.m;
}

TEST(GameMath, WrapsAnglesAndWaves)
{
    struct Row
    {
        const char* name;
        float result, expected;
    };
    // Angle deltas take the short way round: 350 to 10 is -340 + 360 = 20. At exactly half a turn
    // the sign flips, so 180 gives -180 and -180 gives 180. The triangle wave climbs from 0 to 1
    // over half the period and falls back over the rest: 0.5 of 20 gives 2 * 0.5 / 20 = 0.05.
    const Row rows[] = {
        {"WrapFloat(0.5, 20) keeps the value", GameMath::WrapFloat(0.5f, 20.0f), 0.5f},
        {"WrapFloat(-1, 3)", GameMath::WrapFloat(-1.0f, 3.0f), 2.0f},
        {"WrapFloat(7.5, 2.5)", GameMath::WrapFloat(7.5f, 2.5f), 0.0f},
        {"AngleDeltaDegrees(0, 270)", GameMath::AngleDeltaDegrees(0.0f, 270.0f), -90.0f},
        {"AngleDeltaDegrees(0, 180)", GameMath::AngleDeltaDegrees(0.0f, 180.0f), -180.0f},
        {"AngleDeltaDegrees(0, -180)", GameMath::AngleDeltaDegrees(0.0f, -180.0f), 180.0f},
        {"AngleDeltaDegrees(350, 10)", GameMath::AngleDeltaDegrees(350.0f, 10.0f), 20.0f},
        {"AngleDeltaDegrees(10, 350)", GameMath::AngleDeltaDegrees(10.0f, 350.0f), -20.0f},
        {"AngleDeltaDegrees(0, 540)", GameMath::AngleDeltaDegrees(0.0f, 540.0f), -180.0f},
        {"AngleDeltaRadians(0, pi)", GameMath::AngleDeltaRadians(0.0f, 3.1415927f), -3.1415927f},
        {"AngleDeltaRadians(0, 1)", GameMath::AngleDeltaRadians(0.0f, 1.0f), 1.0f},
        {"TriangleWave a quarter", GameMath::TriangleWave(5.0f, 20.0f), 0.5f},
        {"TriangleWave a half", GameMath::TriangleWave(10.0f, 20.0f), 1.0f},
        {"TriangleWave three quarters", GameMath::TriangleWave(15.0f, 20.0f), 0.5f},
        {"TriangleWave(0.5, 20)", GameMath::TriangleWave(0.5f, 20.0f), 0.05f},
        {"TriangleWave before zero", GameMath::TriangleWave(-5.0f, 20.0f), 0.5f},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(row.result, row.expected, 1e-6f) << row.name;
}

TEST(GameUtil, RectangleArithmetic)
{
    const Rect r(1.0f, 2.0f, 4.0f, 6.0f);
    struct Row
    {
        const char* name;
        Rect result;
        const char* expected;
    };
    // Inflating moves every edge, so a size grows by twice the amount: x 1 - 1 = 0, width 4 + 2 =
    // 6. Scaling applies to the position as well as the size, and it comes before the offset: x is
    // 1 * 2 + 10 = 12, y is 2 * 3 + 20 = 26, and the size is only scaled.
    const Row rows[] = {
        {"inflate", GameUtil::InflateRect(r, 1.0f), "(0, 1)(6, 8)"},
        {"inflate x y", GameUtil::InflateRectXY(r, 1.0f, -1.0f), "(0, 3)(6, 4)"},
        {"scale", GameUtil::ScaleRect(r, 0.5f), "(0.5, 1)(2, 3)"},
        {"offset", GameUtil::OffsetRect(r, -1.0f, 3.0f), "(0, 5)(4, 6)"},
        {"scale and offset", GameUtil::ScaleOffsetRect(r, 2.0f, 3.0f, 10.0f, 20.0f), "(12, 26)(8, 18)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Text(row.result), row.expected) << row.name;
}

TEST(GameUtil, OverlapsClampsAndProjections)
{
    const Rect r(0.0f, 0.0f, 2.0f, 2.0f);
    EXPECT_TRUE(GameUtil::RectsOverlap(r, Rect(2.0f, 2.0f, 1.0f, 1.0f))) << "touching corners overlap";
    EXPECT_FALSE(GameUtil::RectsOverlap(r, Rect(2.1f, 0.0f, 1.0f, 1.0f)));
    // A negative height: the same rectangle as its reordered form.
    const Rect flipped(1.0f, 3.0f, 1.0f, -2.0f);
    const Rect ordered(1.0f, 1.0f, 1.0f, 2.0f);
    // The three cases are a real overlap, a rectangle clear of it in y (3.5 against an edge at 3),
    // and one that only touches the edge at y = 1.
    for (const Rect& other : {Rect(1.5f, 2.5f, 1.0f, 1.0f), Rect(0.0f, 3.5f, 1.0f, 1.0f), Rect(1.2f, 0.0f, 0.1f, 1.0f)})
        EXPECT_EQ(GameUtil::RectsOverlapAnySign(flipped, other), GameUtil::RectsOverlap(ordered, other));
    EXPECT_TRUE(GameUtil::RectsOverlapAnySign(flipped, Rect(1.5f, 2.5f, 1.0f, 1.0f)));
    // The plain test needs sizes that are not negative: here the far y edge is 3 - 2 = 1, and the
    // other's 2.5 already lies beyond it. Callers with signed sizes need RectsOverlapAnySign.
    EXPECT_FALSE(GameUtil::RectsOverlap(flipped, Rect(1.5f, 2.5f, 1.0f, 1.0f))) << "unordered edges miss";

    EXPECT_EQ(Text(GameUtil::ClampToRect(r, Vector2(-1.0f, 5.0f))), "(0, 2)");
    // The nearest point of the rectangle is (2, 1), exactly one radius away, so the limit itself
    // counts as touching.
    EXPECT_TRUE(GameUtil::CircleTouchesRect(Game::Circle(Vector2(3.0f, 1.0f), 1.0f), r));
    EXPECT_FALSE(GameUtil::CircleTouchesRect(Game::Circle(Vector2(3.0f, 3.0f), 1.0f), r))
        << "the corner is sqrt 2 away";

    const Rect centred(-2.0f, -1.0f, 4.0f, 2.0f);
    EXPECT_EQ(Text(GameUtil::ProjectToRectBorder(centred, Vector2(1.0f, 0.5f))), "(1, 0.5)") << "inside stays";
    EXPECT_EQ(Text(GameUtil::ProjectToRectBorder(centred, Vector2(10.0f, 0.0f))), "(2, 0)");
    EXPECT_EQ(Text(GameUtil::ProjectToRectBorder(centred, Vector2(0.0f, -5.0f))), "(0, -1)");
    // An outside point is pulled towards the centre until it meets the border, not clamped axis by
    // axis: (4, 4) reaches the height limit first, at a quarter of its length, and gives (1, 1),
    // where clamping would give (2, 1).
    const Vector2 diagonal = GameUtil::ProjectToRectBorder(centred, Vector2(4.0f, 4.0f));
    EXPECT_NEAR(diagonal.x, 1.0f, 1e-6f);
    EXPECT_NEAR(diagonal.y, 1.0f, 1e-6f);

    EXPECT_NEAR(GameUtil::AngleDegrees(0.0f, 1.0f), -90.0f, 1e-4f) << "screen y points down";
    // With y negated the direction is (-1, 1), which is 135 degrees or 2.3561945 radians.
    EXPECT_NEAR(GameUtil::AngleRadians(-1.0f, -1.0f), 2.3561945f, 1e-6f);
}

TEST(GameUtil, ColourAndVectorTexts)
{
    // The top byte 0x12 is ignored: the colour comes out opaque, with red, green and blue from FF,
    // 80 and 00.
    const OmbraEngine::Color orange = GameUtil::ColorFromRgb(0x12FF8000u);
    EXPECT_EQ(orange.r, 1.0f);
    EXPECT_NEAR(orange.g, 128.0f / 255.0f, 1e-7f);
    EXPECT_EQ(orange.b, 0.0f);
    EXPECT_EQ(orange.a, 1.0f);
    // Outer spaces and mixed case are accepted; a prefix, a sign, an inner space or more digits
    // than 32 bits hold is refused below.
    const OmbraEngine::Color parsed = GameUtil::ColorFromHexText(quarn::Str(" 00Ff80 "));
    EXPECT_EQ(parsed.g, 1.0f);
    EXPECT_NEAR(parsed.b, 128.0f / 255.0f, 1e-7f);
    for (const char* bad : {"", "xyz", "0x10", "-1", "1ffffffff", "12 34"})
        EXPECT_TRUE(Raises<quarn::FormatException>([&] { GameUtil::ColorFromHexText(quarn::Str(bad)); })) << bad;

    EXPECT_EQ(Text(GameUtil::ParseVector2(quarn::Str("1.5,-2"))), "(1.5, -2)");
    EXPECT_EQ(Text(GameUtil::ParseVector2(quarn::Str(" 3 , 4e1,ignored"))), "(3, 40)");
    // The exception tells which way the text is wrong: a missing second part is an index error,
    // while a part that is there but is no number, even the empty one after "1,", is a format
    // error.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([] { GameUtil::ParseVector2(quarn::Str("3")); }));
    EXPECT_TRUE(Raises<quarn::FormatException>([] { GameUtil::ParseVector2(quarn::Str("a,1")); }));
    EXPECT_TRUE(Raises<quarn::FormatException>([] { GameUtil::ParseVector2(quarn::Str("1,")); }));
    EXPECT_EQ(Utf8(GameUtil::Vector2Text(0.25f, -1e-7f)), "(0.25, -1E-07)");
}

TEST(GameUtil, DebugLogs)
{
    LogCapture log;
    GameUtil::LogRect(quarn::Str("bounds"), Rect(1.0f, 2.5f, 3.0f, 4.0f));
    GameUtil::LogIntArray(quarn::Str("order"), quarn::Array<std::int32_t>::From({3, 1, 2}));
    GameUtil::LogVector2Array(quarn::Str("points"), quarn::Array<Vector2>::From({Vector2(1.0f, 2.0f)}));
    // An array's line gives its label, the item count and then the items, all in the order of the
    // calls above.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"bounds: Rect(1, 2.5, 3, 4)", "order: 3 items: 3, 1, 2",
                                                     "points: 1 items: (1, 2)"}));
    // The integer log needs at least one item; an empty array raises instead of logging "0 items".
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>(
        [] { GameUtil::LogIntArray(quarn::Str("none"), quarn::Array<std::int32_t>::New(0)); }));
}

}  // namespace GameTests::game_math_tests
