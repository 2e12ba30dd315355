// BezierCurve: evaluation against the curve's closed form, sampling (ends
// exact, the parameters between them, short counts), the control points and
// the failures of a curve without them.

#include <cmath>
#include <string>
#include <vector>

#include "Game/Foundation/BezierCurve.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::bezier_curve_tests
{

using Game::BezierCurve;
using OmbraEngine::Vector2;
using quarn::Ref;

// Adds the points in the order given, which is the order that shapes the curve: the first and last
// become its ends.
Ref<BezierCurve> Curve(const std::vector<Vector2>& points)
{
    auto curve = quarn::New<BezierCurve>();
    for (const Vector2& p : points)
        curve->AddPoint(p.x, p.y);
    return curve;
}

// The Bernstein form of the same curve, in double precision.
Vector2 Bernstein(const std::vector<Vector2>& points, double t)
{
    // The degree is one less than the number of points, so a single point gives degree 0 and one
    // term of weight 1. The list must not be empty.
    const int n = static_cast<int>(points.size()) - 1;
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i <= n; ++i)
    {
        // Builds "n over i" factor by factor, which avoids factorials. For n = 3 and i = 2: 1 * 3
        // / 1 = 3, then 3 * 2 / 2 = 3.
        double binomial = 1.0;
        for (int k = 1; k <= i; ++k)
            binomial = binomial * (n - k + 1) / k;
        const double weight = binomial * std::pow(t, i) * std::pow(1.0 - t, n - i);
        x += weight * points[i].x;
        y += weight * points[i].y;
    }
    return Vector2(static_cast<float>(x), static_cast<float>(y));
}

struct CurveCase
{
    const char* name;
    std::vector<Vector2> points;
};

// Tests pick rows by position: 0 for the single point, 2 for the quadratic and 3 for the cubic.
// New rows belong at the end.
const std::vector<CurveCase> kCurves = {
    {"one point", {{3.0f, -2.0f}}},
    {"a line", {{0.0f, 0.0f}, {10.0f, 4.0f}}},
    {"quadratic", {{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 0.0f}}},
    {"cubic", {{0.0f, 0.0f}, {0.0f, 10.0f}, {20.0f, 10.0f}, {20.0f, 0.0f}}},
    {"degree five", {{-5.0f, 1.0f}, {2.0f, 8.0f}, {7.5f, -3.0f}, {1.0f, 1.0f}, {30.0f, 12.0f}, {-2.0f, 0.5f}}},
};

TEST(BezierCurve, EvaluatesTheCurveWithExactEnds)
{
    for (const CurveCase& row : kCurves)
    {
        Ref<BezierCurve> curve = Curve(row.points);
        EXPECT_EQ(curve->GetCount(), static_cast<std::int32_t>(row.points.size())) << row.name;
        const Vector2 first = curve->Evaluate(0.0f);
        const Vector2 last = curve->Evaluate(1.0f);
        // The ends are compared without a tolerance, as callers may join curves there; the points
        // between are only held to 1e-4 of the double-precision form.
        EXPECT_TRUE(first.x == row.points.front().x && first.y == row.points.front().y) << row.name;
        EXPECT_TRUE(last.x == row.points.back().x && last.y == row.points.back().y) << row.name;
        for (float t : {0.1f, 0.25f, 0.5f, 0.7f, 0.9f})
        {
            const Vector2 expected = Bernstein(row.points, t);
            const Vector2 actual = curve->Evaluate(t);
            EXPECT_NEAR(actual.x, expected.x, 1e-4f) << row.name << " t=" << t;
            EXPECT_NEAR(actual.y, expected.y, 1e-4f) << row.name << " t=" << t;
        }
    }
    // The weights at 0.5 are 1/4, 1/2, 1/4, so x = 0.5 * 1 + 0.25 * 2 = 1 and y = 0.5 * 2 = 1.
    // These are exact in floats.
    const Vector2 middle = Curve(kCurves[2].points)->Evaluate(0.5f);
    EXPECT_TRUE(middle.x == 1.0f && middle.y == 1.0f) << "quadratic at 0.5";
}

TEST(BezierCurve, SamplesEndsExactlyAndEvenParametersBetween)
{
    Ref<BezierCurve> curve = Curve(kCurves[3].points);
    Ref<quarn::List<Vector2>> five = curve->Sample(5);
    ASSERT_EQ(five->Count(), 5);
    EXPECT_TRUE((*five)[0] == Vector2(0.0f, 0.0f));
    EXPECT_TRUE((*five)[4] == Vector2(20.0f, 0.0f));
    // Five samples leave four equal steps, so the inner parameters are 1/4, 2/4 and 3/4.
    const float parameters[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i)
    {
        // Compared exactly: Sample has to give the same floats as Evaluate at the same parameter.
        const Vector2 expected = curve->Evaluate(parameters[i]);
        EXPECT_TRUE((*five)[i + 1].x == expected.x && (*five)[i + 1].y == expected.y) << "t=" << parameters[i];
    }
    EXPECT_EQ(curve->Sample(20)->Count(), 20);

    struct ShortCount
    {
        std::int32_t count;
        std::int32_t points;
    };
    // Counts below 2, zero and negative ones included, are raised to 2, so the result still holds
    // both ends. A count of 3 is the first with a point between them.
    for (const ShortCount& row :
         {ShortCount{2, 2}, ShortCount{1, 2}, ShortCount{0, 2}, ShortCount{-4, 2}, ShortCount{3, 3}})
    {
        Ref<quarn::List<Vector2>> sampled = curve->Sample(row.count);
        ASSERT_EQ(sampled->Count(), row.points) << "count " << row.count;
        EXPECT_TRUE((*sampled)[0] == Vector2(0.0f, 0.0f)) << "count " << row.count;
        EXPECT_TRUE((*sampled)[row.points - 1] == Vector2(20.0f, 0.0f)) << "count " << row.count;
    }
    // With one control point both ends coincide, and the list still has the full count, filled
    // with copies of that point.
    Ref<quarn::List<Vector2>> single = Curve(kCurves[0].points)->Sample(4);
    ASSERT_EQ(single->Count(), 4);
    for (const Vector2& p : *single)
        EXPECT_TRUE(p.x == 3.0f && p.y == -2.0f);
}

TEST(BezierCurve, ControlPointsAndTheirFailures)
{
    Ref<BezierCurve> curve = Curve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    curve->SetPoint(1, 4.0f, -1.5f);
    EXPECT_TRUE(curve->GetPoint(1) == Vector2(4.0f, -1.5f));
    EXPECT_EQ(Utf8(curve->ToString()), "BezierCurve[(0.0, 0.0), (4.0, -1.5)]");
    // Index 2 is one past the last of two points; reading and writing refuse a bad index with the
    // same exception.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { curve->GetPoint(2); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { curve->SetPoint(-1, 0.0f, 0.0f); }));

    auto empty = quarn::New<BezierCurve>();
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_EQ(Utf8(empty->ToString()), "BezierCurve[]");
    // Without points the two calls fail differently: Evaluate raises IndexOutOfRangeException and
    // Sample ArgumentOutOfRangeException. Code that catches one does not catch the other by naming
    // it.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { empty->Evaluate(0.5f); }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { empty->Sample(5); }));
}

}  // namespace GameTests::bezier_curve_tests
