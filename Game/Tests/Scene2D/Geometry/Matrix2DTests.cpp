// Matrix2D: every operation against a double-precision reference, the
// composition laws, the two ways of building a scaled rotation, rotation and
// scale read back, degenerate inversion, null arguments, no garbage per
// operation, and the scratch matrices.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests::matrix2d_tests
{

using Game::Matrix2D;
using GameTests::scene2d::ExpectSame;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::New;
using quarn::Ref;

// The same transform in double precision, written from the definition
// x' = x·a + y·c + tx, y' = x·b + y·d + ty rather than from the code.
struct Reference
{
    // The defaults are the identity, so Reference{} is the expected value for a new or reset
    // matrix. (a, b) is the image of the x axis and (c, d) that of the y axis.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // With sx = 2 and a quarter turn, (1, 0) is first stretched to (2, 0) and then turned to (0,
    // 2), so the image keeps the length sx at any angle.
    static Reference ScaleRotateTranslate(double x, double y, double sx, double sy, double angle)
    {
        // A scale along the node's axes, then the rotation: the images of
        // the unit axes are the rotated axes, each stretched by its scale.
        return {std::cos(angle) * sx, std::sin(angle) * sx, -std::sin(angle) * sy, std::cos(angle) * sy, x, y};
    }
    // With sx = 2, sy = 1 and a quarter turn, (1, 0) is first turned to (0, 1), and the stretch
    // along the parent's x axis no longer reaches it.
    static Reference RotateScaleTranslate(double x, double y, double sx, double sy, double angle)
    {
        // The rotation first, then a scale along the parent's axes.
        return {std::cos(angle) * sx, std::sin(angle) * sy, -std::sin(angle) * sx, std::cos(angle) * sy, x, y};
    }
    // this, then o.
    Reference Then(const Reference& o) const
    {
        // Points are row vectors here, so the first transform is the left factor. Its translation
        // also goes through o's linear part before o's own translation is added.
        return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
                c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    Reference Inverse() const
    {
        // Divides by zero for a flattened transform. The matrices inverted here have determinants
        // of 1.5 * 0.75 = 1.125 and 0.5 * 2 = 1.
        double det = a * d - b * c;
        // The last two values are chosen so that the point (tx, ty), the image of the origin, maps
        // back to (0, 0).
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Vector2 Map(double x, double y) const
    {
        // Rounding to float happens once, after the sum, so the reference carries a single
        // rounding error.
        return Vector2(static_cast<float>(x * a + y * c + tx), static_cast<float>(x * b + y * d + ty));
    }
};

Reference Of(const Ref<Matrix2D>& m)
{
    return {m->a, m->b, m->c, m->d, m->tx, m->ty};
}

void ExpectNear(const Ref<Matrix2D>& m, const Reference& r)
{
    // Absolute limits. The translation gets ten times more room because its values are larger and
    // each sums two products and an offset.
    const double tolerance = 1e-5;
    EXPECT_NEAR(m->a, r.a, tolerance);
    EXPECT_NEAR(m->b, r.b, tolerance);
    EXPECT_NEAR(m->c, r.c, tolerance);
    EXPECT_NEAR(m->d, r.d, tolerance);
    EXPECT_NEAR(m->tx, r.tx, tolerance * 10);
    EXPECT_NEAR(m->ty, r.ty, tolerance * 10);
}

// The two matrices every case starts from.
constexpr float kStart[5] = {3.0f, -2.0f, 1.5f, 0.75f, 0.4f};
// In the argument order x, y, sx, sy, angle. The scales are unequal and the angles are no quarter
// turns, so a swapped factor or a wrong order of composition changes the result; no scale is zero,
// so both matrices can be inverted.
constexpr float kOther[5] = {-1.0f, 4.0f, 0.5f, 2.0f, -1.1f};

// A new matrix on each call, because most operations change the matrix they are called on.
Ref<Matrix2D> Start()
{
    return New<Matrix2D>()->SetScaleRotateTranslate(kStart[0], kStart[1], kStart[2], kStart[3], kStart[4]);
}
Ref<Matrix2D> Other()
{
    return New<Matrix2D>()->SetScaleRotateTranslate(kOther[0], kOther[1], kOther[2], kOther[3], kOther[4]);
}
// Built from the same float constants, which widen to double exactly, so any difference comes from
// the arithmetic and not from the inputs.
Reference StartReference()
{
    return Reference::ScaleRotateTranslate(kStart[0], kStart[1], kStart[2], kStart[3], kStart[4]);
}
Reference OtherReference()
{
    return Reference::ScaleRotateTranslate(kOther[0], kOther[1], kOther[2], kOther[3], kOther[4]);
}
Reference Rotation(double angle)
{
    return Reference::ScaleRotateTranslate(0, 0, 1, 1, angle);
}

TEST(Matrix2D, EveryOperationAgainstTheDoublePrecisionReference)
{
    struct Case
    {
        const char* name;
        // Called with m as Start() and o as Other(). The result is read from m, so rows that
        // produce a new matrix copy it into m first.
        void (*apply)(const Ref<Matrix2D>& m, const Ref<Matrix2D>& o);
        Reference (*expected)();
    };
    const Case cases[] = {
        {"a new matrix is the identity", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->Copy(New<Matrix2D>()); },
         [] { return Reference{}; }},
        {"ResetToIdentity", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->ResetToIdentity(); },
         [] { return Reference{}; }},
        {"Copy", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>& o) { m->Copy(o); }, [] { return OtherReference(); }},
        {"Clone", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>& o) { m->Copy(o->Clone()); },
         [] { return OtherReference(); }},
        {"SetScaleRotateTranslate",
         [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->SetScaleRotateTranslate(5, -7, 2, 1, 0.3f); },
         [] { return Reference::ScaleRotateTranslate(5, -7, 2, 1, 0.3f); }},
        {"SetRotateScaleTranslate",
         [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->SetRotateScaleTranslate(5, -7, 2, 1, 0.3f); },
         [] { return Reference::RotateScaleTranslate(5, -7, 2, 1, 0.3f); }},
        {"Translate", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->Translate(10, -20); },
         [] {
             // Just the offset moves: from (3, -2) to (13, -22).
             return StartReference().Then({1, 0, 0, 1, 10, -20});
         }},
        {"Scale applies after the transform", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->Scale(2, -0.5f); },
         [] {
             // The translation is scaled as well: (3, -2) becomes (6, 1).
             return StartReference().Then({2, 0, 0, -0.5, 0, 0});
         }},
        {"Rotate applies after the transform, translation included",
         [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->Rotate(1.2f); },
         [] { return StartReference().Then(Rotation(1.2f)); }},
        {"RotateLinearPart keeps the translation",
         [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->RotateLinearPart(1.2f); },
         [] {
             // Takes the full rotation and puts the old translation back, which leaves the turned
             // linear part as the sole change.
             Reference r = StartReference().Then(Rotation(1.2f));
             r.tx = kStart[0];
             r.ty = kStart[1];
             return r;
         }},
        {"Append: this, then other", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>& o) { m->Append(o); },
         [] { return StartReference().Then(OtherReference()); }},
        {"Prepend: other, then this", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>& o) { m->Prepend(o); },
         [] { return OtherReference().Then(StartReference()); }},
        {"Concat(other, this) on this", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>& o) { m->Concat(o, m); },
         [] { return OtherReference().Then(StartReference()); }},
        {"Concat(this, this)", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->Concat(m, m); },
         [] { return StartReference().Then(StartReference()); }},
        {"Prepend(this)", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->Prepend(m); },
         [] { return StartReference().Then(StartReference()); }},
        {"Invert(other)", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>& o) { m->Invert(o); },
         [] { return OtherReference().Inverse(); }},
        {"InvertInPlace", [](const Ref<Matrix2D>& m, const Ref<Matrix2D>&) { m->InvertInPlace(); },
         [] { return StartReference().Inverse(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Matrix2D> m = Start();
        Ref<Matrix2D> o = Other();
        // Several rows pass the target as its own argument, such as Concat(o, m) on m. They fail
        // if a field is overwritten while its old value is still needed.
        c.apply(m, o);
        ExpectNear(m, c.expected());
        ExpectNear(o, OtherReference());  // arguments never change
    }
}

TEST(Matrix2D, AppendMapsThroughTheOldMatrixThenTheOtherAndPrependTheReverse)
{
    // The origin shows the translation alone and the unit points add one axis each; the far point
    // enlarges errors in the linear part, hence the wider tolerance below.
    const Vector2 points[] = {{0, 0}, {1, 0}, {0, 1}, {-3.5f, 12.25f}, {100, -40}};
    for (Vector2 p : points)
    {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        Ref<Matrix2D> old = Start();
        Ref<Matrix2D> o = Other();
        Vector2 throughOld = old->TransformPoint(p.x, p.y);
        Vector2 throughOther = o->TransformPoint(p.x, p.y);
        // Append and Prepend change their matrix, so each starts from its own Start(), while old
        // stays intact for the step-by-step mapping.
        Vector2 appended = Start()->Append(o)->TransformPoint(p.x, p.y);
        Vector2 prepended = Start()->Prepend(o)->TransformPoint(p.x, p.y);
        Vector2 oldThenOther = o->TransformPoint(throughOld.x, throughOld.y);
        Vector2 otherThenOld = old->TransformPoint(throughOther.x, throughOther.y);
        EXPECT_NEAR(appended.x, oldThenOther.x, 1e-3);
        EXPECT_NEAR(appended.y, oldThenOther.y, 1e-3);
        EXPECT_NEAR(prepended.x, otherThenOld.x, 1e-3);
        EXPECT_NEAR(prepended.y, otherThenOld.y, 1e-3);
    }
    // Concat called on m with m first is Append, to the bit.
    Ref<Matrix2D> o = Other();
    ExpectSame(Start()->Concat(Start(), o), Start()->Append(o));
}

TEST(Matrix2D, ScaleRotateAndRotateScaleDifferUnlessTheAngleIsAMultipleOfAHalfTurn)
{
    struct Case
    {
        float angle;
        bool differ;
    };
    const float pi = std::numbers::pi_v<float>;
    // The angles cover both signs and whole, half, quarter and smaller turns.
    const Case cases[] = {{0.0f, false}, {pi, false},        {-pi, false},   {2 * pi, false},
                          {0.1f, true},  {0.5f, true},       {pi / 2, true}, {2.0f, true},
                          {-1.0f, true}, {3 * pi / 2, true}, {pi / 4, true}, {-3 * pi / 4, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        Ref<Matrix2D> first = New<Matrix2D>()->SetScaleRotateTranslate(0, 0, 2, 1, c.angle);
        Ref<Matrix2D> second = New<Matrix2D>()->SetRotateScaleTranslate(0, 0, 2, 1, c.angle);
        // With scales 2 and 1, a and d agree, while b and c each differ by the size of the sine:
        // about 0.0998 at 0.1, far above the limit of 1e-3.
        float difference = std::max({std::abs(first->a - second->a), std::abs(first->b - second->b),
                                     std::abs(first->c - second->c), std::abs(first->d - second->d)});
        // At a half turn the two differ only by the float sine of pi.
        EXPECT_EQ(difference > 1e-3f, c.differ) << difference;
        // The first stretches along the rotated x axis, the second along the
        // parent's x axis.
        if (c.differ)
        {
            // Reading the x scale gives 2 whatever the angle, because the stretch came before the
            // rotation.
            EXPECT_NEAR(first->GetScaleX(), 2.0f, 1e-5f);
            // Here the stretch comes last, so the turned point's x, the cosine, is doubled.
            EXPECT_NEAR(second->TransformPoint(1, 0).x, 2.0f * std::cos(c.angle), 1e-5f);
        }
    }
}

TEST(Matrix2D, RotationAndScalesReadBack)
{
    const float pi = std::numbers::pi_v<float>;
    // Some angles pass the wrap: 3.0 plus a quarter turn is 4.5708, which atan2 reports as
    // -1.7124, so 3.0 reads back as -3.2832, the same direction less a full turn.
    const float angles[] = {0.0f, 0.5f, -0.5f, 1.5f, 3.0f, -3.0f, 4.0f, -2.5f};
    for (float angle : angles)
    {
        SCOPED_TRACE(angle);
        Ref<Matrix2D> m = New<Matrix2D>()->SetScaleRotateTranslate(7, -3, 1.5f, 1.5f, angle);
        // The y axis' image lies a quarter turn past the angle; its direction
        // wraps into atan2's range, and the quarter turn comes off again.
        double up = std::remainder(static_cast<double>(angle) + pi / 2, 2 * std::numbers::pi);
        // std::remainder can return the lower end of its range; that case is moved to the upper
        // end.
        if (up <= -std::numbers::pi)
            up += 2 * std::numbers::pi;
        EXPECT_NEAR(m->GetRotation(), up - 1.5707964f, 1e-5);
        EXPECT_NEAR(m->GetScaleX(), 1.5f, 1e-5f);
        EXPECT_NEAR(m->GetScaleY(), 1.5f, 1e-5f);
    }

    Ref<Matrix2D> m = New<Matrix2D>()->SetScaleRotateTranslate(1, 2, 3, 4, 0);
    // At angle 0 the sine is 0 and the cosine 1, so nothing is rounded and the comparison can be
    // exact.
    EXPECT_EQ(m->GetScaleX(), 3.0f);
    EXPECT_EQ(m->GetScaleY(), 4.0f);
    // The expected value is the same float expression rather than a literal 0, so rounding in
    // atan2 can't break the exact comparison.
    EXPECT_EQ(m->GetRotation(), std::atan2(4.0f, 0.0f) - 1.5707964f);
}

TEST(Matrix2D, PointsMapAsTheDefinitionSays)
{
    Ref<Matrix2D> m = Start();
    Reference r = StartReference();
    Vector2 p = m->TransformPoint(2.5f, -4);
    Vector2 expected = r.Map(2.5, -4);
    EXPECT_NEAR(p.x, expected.x, 1e-5f);
    EXPECT_NEAR(p.y, expected.y, 1e-5f);

    Vector3 v = m->TransformPointToVector3(2.5f, -4, 9);
    // The three forms must agree exactly in x and y, and z passes through untouched.
    EXPECT_EQ(v.x, p.x);
    EXPECT_EQ(v.y, p.y);
    EXPECT_EQ(v.z, 9.0f);

    // Starts at ones so that a component left unwritten shows up.
    Vector3 into(1, 1, 1);
    m->TransformPointInto(into, 2.5f, -4, -6);
    EXPECT_EQ(into.x, p.x);
    EXPECT_EQ(into.y, p.y);
    EXPECT_EQ(into.z, -6.0f);

    // Must equal mapping (1, 1), that is (a + c + tx, b + d + ty).
    Vector2 corner = m->TransformUnitCorner();
    Vector2 expectedCorner = r.Map(1, 1);
    EXPECT_NEAR(corner.x, expectedCorner.x, 1e-5f);
    EXPECT_NEAR(corner.y, expectedCorner.y, 1e-5f);
}

TEST(Matrix2D, InvertingAScaleOfZeroGivesNonFiniteValuesWithoutError)
{
    // The y scale is 0 in both rounds, so the determinant is 0. With sx = 0 the whole linear part
    // is zero as well; with sx = 1 the plane collapses onto a line.
    for (float sx : {0.0f, 1.0f})
    {
        SCOPED_TRACE(sx);
        Ref<Matrix2D> m = New<Matrix2D>()->SetScaleRotateTranslate(3, 4, sx, 0, 0.7f);
        EXPECT_NO_THROW(m->InvertInPlace());
        // Asks for at least one non-finite value rather than a particular one, since dividing by
        // zero gives infinity or NaN depending on the numerator.
        EXPECT_FALSE(std::isfinite(m->a) && std::isfinite(m->d) && std::isfinite(m->tx));
        Vector2 p = m->TransformPoint(1, 1);
        EXPECT_FALSE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST(Matrix2D, NullArgumentsRaiseNullReference)
{
    // Shared by every row on purpose: the exception must come before any field is written, or the
    // comparison after the call fails.
    Ref<Matrix2D> m = Start();
    const struct
    {
        const char* name;
        void (*call)(const Ref<Matrix2D>&);
    } cases[] = {
        {"Copy", [](const Ref<Matrix2D>& m) { m->Copy(nullptr); }},
        {"Append", [](const Ref<Matrix2D>& m) { m->Append(nullptr); }},
        {"Prepend", [](const Ref<Matrix2D>& m) { m->Prepend(nullptr); }},
        {"Concat first", [](const Ref<Matrix2D>& m) { m->Concat(nullptr, m); }},
        {"Concat second", [](const Ref<Matrix2D>& m) { m->Concat(m, nullptr); }},
        {"Invert", [](const Ref<Matrix2D>& m) { m->Invert(nullptr); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { c.call(m); }));
        ExpectNear(m, StartReference());  // nothing was changed
    }
}

TEST(Matrix2D, OnlyCloneAndToStringAllocate)
{
    Ref<Matrix2D> m = Start();
    Ref<Matrix2D> o = Other();
    Vector3 out;
    {
        // The shared scratch matrices are made on their first use.
        Matrix2D::Scratch warmA(Matrix2D::Scratch::A);
        // The scope ends both loans before the counting starts, so B can be borrowed again below.
        Matrix2D::Scratch warmB(Matrix2D::Scratch::B);
    }
    // Read after the matrices and the scratch pair exist, so their own allocations don't count.
    std::uint64_t before = quarn::ManagedAllocationCount();
    // Each call returns the matrix it worked on, which lets the operations run as one chain
    // without a new object.
    m->SetScaleRotateTranslate(1, 2, 3, 4, 5)->Rotate(0.3f)->RotateLinearPart(0.2f)->Scale(2, 3)->Translate(1, 1);
    m->Append(o)->Prepend(o)->Concat(o, m)->InvertInPlace()->Invert(o)->Copy(o)->ResetToIdentity();
    m->TransformPoint(1, 2);
    m->TransformPointToVector3(1, 2, 3);
    m->TransformPointInto(out, 1, 2, 3);
    m->GetRotation();
    {
        Matrix2D::Scratch scratch(Matrix2D::Scratch::B);
        scratch->Concat(m, o);
    }
    EXPECT_EQ(quarn::ManagedAllocationCount(), before);
    // Also proves that the counter is live: if it stood still, the equality above would pass
    // without meaning anything.
    m->Clone();
    EXPECT_GT(quarn::ManagedAllocationCount(), before);
}

TEST(Matrix2D, ToStringGivesTheSixValuesInFieldOrder)
{
    Ref<Matrix2D> m = New<Matrix2D>()->Translate(2.5f, -3);
    // Set directly to tell b from its zero default. The fractions used are exact in binary, so the
    // text has no rounding digits.
    m->b = 0.125f;
    EXPECT_EQ(Utf8(m->ToString()), "(a=1, b=0.125, c=0, d=1, tx=2.5, ty=-3)");
}

TEST(Matrix2D, ScratchMatricesAreSharedIdentitiesLentOneAtATime)
{
    // Declared outside the scope so that the address can still be compared once the loan is over.
    Ref<Matrix2D> first;
    {
        Matrix2D::Scratch a(Matrix2D::Scratch::A);
        Matrix2D::Scratch b(Matrix2D::Scratch::B);  // the other one may be lent meanwhile
        EXPECT_NE(a.Get(), b.Get());
        first = a.Get();
        a->Translate(5, 5);
    }
    // Allowed because the inner scope has ended; in a build with asserts, a second loan of A while
    // the first is open stops the program.
    Matrix2D::Scratch again(Matrix2D::Scratch::A);
    EXPECT_EQ(again.Get(), first);  // the same shared matrix, as the last borrower left it
}

#if OMBRA_ASSERTS
TEST(Matrix2DDeathTest, BorrowingAScratchMatrixThatIsLentStops)
{
    // The threadsafe style runs the test binary again for the dying statement instead of
    // continuing in a bare fork, which matters when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Matrix2D::Scratch outer(Matrix2D::Scratch::A);
            Matrix2D::Scratch inner(Matrix2D::Scratch::A);
        },
        "ScratchA is already lent");
}
#endif

}  // namespace GameTests::matrix2d_tests
