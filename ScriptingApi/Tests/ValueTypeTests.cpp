// Quaternion, Rect, Ray, Bounds and CharacterInfo arithmetic, equality,
// hashing and text forms, and the shared formatting routine.

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Math/ValueTypes.h"

using namespace OmbraEngine;

namespace value_type_tests
{

// NaN is unequal to itself under ==, so each Equals below that accepts it shows that the
// comparison is not a plain float ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string Text(const quarn::Ref<quarn::String>& s)
{
    return s ? s->ToUtf8() : std::string("<null>");
}

// Runs the body and names the class of the managed exception it raised, so a test can tell one
// class from another. It takes a plain function pointer, so the lambda passed in cannot capture
// anything. Other C++ exceptions pass through.
std::string RaisedClass(void (*body)())
{
    try
    {
        body();
    }
    catch (const quarn::ManagedException& e)
    {
        quarn::Class* klass = quarn::ScriptingObjectGetClass(e.GetException().Get());
        return std::string(quarn::ScriptingClassGetNamespace(klass)) + "." + quarn::ScriptingClassGetName(klass);
    }
    return "no exception";
}

TEST(ManagedQuaternion, ProductFollowsTheFixedOrderAndComposesRotations)
{
    // 90 degrees about z, twice, is 180 degrees about z.
    const float h = 0.70710677f;
    Quaternion quarter(0.0f, 0.0f, h, h);
    // The result's z is h*h + h*h, about 1, and its w is h*h - h*h, which is 0. The tolerance
    // allows for h being rounded.
    Quaternion half = quarter * quarter;
    EXPECT_NEAR(half.z, 1.0f, 1e-6f);
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);
    // Small whole numbers keep the product exact. Its x is 4*5 + 1*8 + 2*7 - 3*6 = 24; with the
    // factors swapped the last two terms change sign and x would be 32, so this pins the order.
    Quaternion product = Quaternion(1, 2, 3, 4) * Quaternion(5, 6, 7, 8);
    EXPECT_TRUE(product.Equals(Quaternion(24, 48, 48, -6)));
    EXPECT_TRUE((Quaternion::get_identity() * Quaternion(1, 2, 3, 4)).Equals(Quaternion(1, 2, 3, 4)));
}

TEST(ManagedQuaternion, WrapEulerDegreesKeepsSmallNegativesAndWrapsTheRest)
{
    struct Case
    {
        float in, out;
    };
    // Angles a hair below zero are left alone: -0.001 stays, while -0.006 gains 360. At the top,
    // 359.995 already counts as a full turn and drops to about -0.005, so a result can be slightly
    // negative.
    const Case cases[] = {{-1.0f, 359.0f}, {-0.001f, -0.001f}, {359.995f, 359.995f - 360.0f},
                          {360.0f, 0.0f},  {90.0f, 90.0f},     {-0.006f, 359.994f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        Vector3 wrapped = Quaternion::WrapEulerDegrees(Vector3(c.in, c.in, c.in));
        EXPECT_EQ(wrapped.x, c.out);
        EXPECT_EQ(wrapped.z, c.out);
    }
    // NaN stays NaN whichever branch it takes, since adding 360 to it changes nothing.
    EXPECT_TRUE(std::isnan(Quaternion::WrapEulerDegrees(Vector3(kNaN, 0, 0)).x));
}

TEST(ManagedValueTypes, EqualsNeedsTheExactBoxedTypeAndHashesUseBitPatterns)
{
    EXPECT_TRUE(Quaternion(kNaN, 0, 0, 1).Equals(quarn::Box(Quaternion(kNaN, 0, 0, 1))));
    // The four floats are the same, so only the type of the boxed object can make this false.
    EXPECT_FALSE(Quaternion(1, 2, 3, 4).Equals(quarn::Box(Vector4(1, 2, 3, 4))));
    EXPECT_FALSE(Quaternion(1, 2, 3, 4).Equals(quarn::Ref<quarn::Object>()));

    Rect plain(0, 0, 1, 1);
    // The two zeros compare equal but differ in the sign bit. The rectangles are therefore equal
    // while their hashes, built from the bits, are not.
    Rect negativeZero(-0.0f, 0, 1, 1);
    EXPECT_TRUE(plain.Equals(quarn::Box(negativeZero)));
    EXPECT_NE(plain.GetHashCode(), negativeZero.GetHashCode());
    EXPECT_TRUE(Rect(kNaN, 0, 1, 1).Equals(quarn::Box(Rect(kNaN, 0, 1, 1))));
    // The arguments are edges, not a size: the width is 4 - 1 = 3 and the height 6 - 2 = 4.
    EXPECT_TRUE(Rect::MinMaxRect(1, 2, 4, 6).Equals(quarn::Box(Rect(1, 2, 3, 4))));

    auto bits = [](float f) { return std::bit_cast<std::int32_t>(f); };
    // A left shift that wraps, as the managed int's does.
    auto shl = [](std::int32_t v, int n) { return std::int32_t(std::uint32_t(v) << n); };
    // Rect mixes its fields in the order x, width, y, height, so it is the width that shifts left
    // by 2. The quaternion below goes straight through x, y, z, w. Negative inputs make the right
    // shifts carry the sign.
    EXPECT_EQ(Rect(1, -2, 3, -4).GetHashCode(), bits(1) ^ shl(bits(3), 2) ^ (bits(-2) >> 2) ^ (bits(-4) >> 1));
    EXPECT_EQ(Quaternion(1, -2, 3, -4).GetHashCode(), bits(1) ^ shl(bits(-2), 2) ^ (bits(3) >> 2) ^ (bits(-4) >> 1));

    // Bounds compares centres first, then extents, each with Vector3's Equals.
    Bounds a(Vector3(kNaN, 1, 2), Vector3(2, 2, 2));
    Bounds b(Vector3(kNaN, 1, 2), Vector3(2, 2, 2));
    EXPECT_TRUE(a.Equals(quarn::Box(b)));
    // The centres match, so the extents decide: the size 4 in z gives an extent of 2 against 1.
    EXPECT_FALSE(a.Equals(quarn::Box(Bounds(Vector3(kNaN, 1, 2), Vector3(2, 2, 4)))));
    EXPECT_FALSE(a.Equals(quarn::Box(a.center)));
    EXPECT_EQ(b.GetHashCode(), b.center.GetHashCode() ^ (b.extents.GetHashCode() << 2));
}

TEST(ManagedRect, EdgesAndContainment)
{
    // The low edges belong to the rectangle and the high edges do not, so two rectangles side by
    // side never both contain a point on their shared edge.
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(Vector2(0, 0)));
    EXPECT_FALSE(r.Contains(Vector2(10, 5)));
    EXPECT_FALSE(r.Contains(Vector2(5, 10)));
    EXPECT_TRUE(r.Contains3(Vector3(5, 5, 1000)));
    // Comparisons with NaN are false, so such a point lies in no rectangle.
    EXPECT_FALSE(r.Contains(Vector2(kNaN, 5)));

    // Moving the low edge keeps the high one in place: x becomes 2 and the width 10 - 2 = 8. The
    // steps below go on with the same rectangle, so their order matters.
    r.set_xMin(2);
    EXPECT_EQ(r.get_x(), 2.0f);
    EXPECT_EQ(r.get_width(), 8.0f);
    r.set_xMax(4);
    EXPECT_EQ(r.get_width(), 2.0f);
    r.set_yMin(3);
    EXPECT_EQ(r.get_height(), 7.0f);
    // The rectangle is now (2, 3, 2, 7), with its high edges at 4 and 10. Moving the low corner to
    // (1, 1) leaves those edges alone, which gives the width 3 and the height 9.
    r.set_min(Vector2(1, 1));
    EXPECT_TRUE(r.Equals(Rect(1, 1, 3, 9)));
    r.set_max(Vector2(5, 5));
    EXPECT_TRUE(r.Equals(Rect(1, 1, 4, 4)));
    EXPECT_TRUE(r.get_center().Equals(Vector2(3, 3)));
    EXPECT_EQ(r.get_right(), 5.0f);
    EXPECT_EQ(r.get_bottom(), 5.0f);
}

TEST(ManagedBoundsAndGlyphs, BoundsHalvesTheSizeAndGlyphMetricsTruncate)
{
    // The size is halved with its sign kept, so -6 gives the extent -3.
    Bounds bounds(Vector3(1, 2, 3), Vector3(2, 4, -6));
    EXPECT_TRUE(bounds.get_extents().Equals(Vector3(1, 2, -3)));
    EXPECT_TRUE(bounds.get_center().Equals(Vector3(1, 2, 3)));

    CharacterInfo glyph;
    // The height is negative, so y is the top edge. The bottom is 10 - 12.5 = -2.5, which
    // truncates to -2 where rounding down would give -3. The right edge is 2 + 5.9 = 7.9, cut to
    // 7, and the height getter returns the positive 12.
    glyph.glyphRect = Rect(2, 10, 5.9f, -12.5f);
    glyph.advanceWidth = 6.7f;
    EXPECT_EQ(glyph.get_glyphWidth(), 5);
    EXPECT_EQ(glyph.get_glyphHeight(), 12);
    EXPECT_EQ(glyph.get_minY(), -2);
    EXPECT_EQ(glyph.get_maxY(), 10);
    EXPECT_EQ(glyph.get_minX(), 2);
    EXPECT_EQ(glyph.get_maxX(), 7);
    EXPECT_EQ(glyph.get_advance(), 6);

    // These are sums of powers of two, so the corners come out exact: u runs from 0.25 to 0.375
    // and v from 0.5 to 0.75.
    glyph.texCoords = Rect(0.25f, 0.5f, 0.125f, 0.25f);
    Vector2 bottomRight = glyph.get_uvBottomRight();
    Vector2 topLeft = glyph.get_uvTopLeft();
    EXPECT_TRUE(bottomRight.Equals(Vector2(0.375f, 0.5f)));
    EXPECT_TRUE(topLeft.Equals(Vector2(0.25f, 0.75f)));
    // Flipping exchanges the bottom right and top left corners and leaves the other two where they
    // are.
    glyph.flipped = true;
    EXPECT_TRUE(glyph.get_uvBottomRight().Equals(topLeft));
    EXPECT_TRUE(glyph.get_uvTopLeft().Equals(bottomRight));
    EXPECT_TRUE(glyph.get_uvBottomLeft().Equals(Vector2(0.25f, 0.5f)));
    EXPECT_TRUE(glyph.get_uvTopRight().Equals(Vector2(0.375f, 0.75f)));
}

// Ties in the last digit round away from zero: 2.25 with one decimal is expected as 2.3, where
// printf would usually give 2.2.
TEST(EngineString, FormatsItemsAlignmentAndNestedValueTypes)
{
    EXPECT_EQ(Text(EngineString::FormatValues("{0} + {1} = {2}", 1, 2.5f, 3.5)), "1 + 2.5 = 3.5");
    // A positive width pads on the left and a negative one on the right.
    EXPECT_EQ(Text(EngineString::FormatValues("[{0,5}|{0,-5}]", 42)), "[   42|42   ]");
    // Doubled braces stand for literal ones, so the inner item still formats by itself.
    EXPECT_EQ(Text(EngineString::FormatValues("{{{0:F2}}}", 1.0f / 3.0f)), "{0.33}");
    // The four digits do not count the sign.
    EXPECT_EQ(Text(EngineString::FormatValues("{0:D4}", -7)), "-0007");
    EXPECT_EQ(Text(EngineString::FormatValues("{0} {1} {2}", kNaN, 1e20f, 0.1f)), "NaN 1E+20 0.1");
    EXPECT_EQ(Text(EngineString::FormatValues("{0}", true)), "True");
    // 4000000000 does not fit a signed 32-bit integer, so it must keep its unsigned type on the
    // way to the text.
    EXPECT_EQ(Text(EngineString::FormatValues("{0} {1}", 4000000000u, std::int64_t(-5))), "4000000000 -5");
    // A value type without a ToString of its own prints its class name (the
    // inherited one needs the boxed object, never the bare value).
    EXPECT_EQ(Text(EngineString::FormatValues("{0}", CharacterInfo{})), "OmbraEngine.CharacterInfo");
    EXPECT_EQ(Text(EngineString::FormatValues("{0}", quarn::DateTime(1970, 1, 2, 3, 4, 5))), "01/02/1970 03:04:05");

    // Value types inside the arguments format through their own ToString.
    EXPECT_EQ(Text(Vector3(1, 2.25f, -3).ToString()), "(1.0, 2.3, -3.0)");
    // The text shows the extents, half the size passed in.
    EXPECT_EQ(Text(Bounds(Vector3(0, 0, 0), Vector3(2, 2, 2)).ToString()),
              "Center: (0.0, 0.0, 0.0), Extents: (1.0, 1.0, 1.0)");
    EXPECT_EQ(Text(Ray(Vector3(0, 1, 0), Vector3(0, 0, 1)).ToString()),
              "Origin: (0.0, 1.0, 0.0), Dir: (0.0, 0.0, 1.0)");
    // Rect prints two decimals where the vectors print one.
    EXPECT_EQ(Text(Rect(1, 2, 3, 4).ToString()), "(x:1.00, y:2.00, width:3.00, height:4.00)");
    EXPECT_EQ(Text(Quaternion::get_identity().ToString()), "(0.0, 0.0, 0.0, 1.0)");
    EXPECT_EQ(Text(Vector2(0.5f, 1).ToString()), "(0.5, 1.0)");

    // Bad format texts raise FormatException; a null one ArgumentNullException.
    EXPECT_EQ(RaisedClass([] { EngineString::FormatValues("{1}", 1); }), "System.FormatException");
    // An item left open, a lone closing brace and an index that is not a number fail just like an
    // index beyond the arguments.
    EXPECT_EQ(RaisedClass([] { EngineString::FormatValues("{0", 1); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([] { EngineString::FormatValues("}", 1); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([] { EngineString::FormatValues("{x}", 1); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([] { EngineString::Format(nullptr, nullptr); }), "System.ArgumentNullException");
    // Null arguments are accepted as long as the text holds no item that needs one.
    EXPECT_EQ(Text(EngineString::Format(quarn::Str("no items"), nullptr)), "no items");
}

}  // namespace value_type_tests
