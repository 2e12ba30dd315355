/*
 * Computes with 2D affine matrices of six floats, where a point maps to (a * x + c * y + tx, b * x
 * + d * y + ty). The changing methods work in place and return the matrix, so calls chain:
 * Translate, Scale, Rotate and Append act after what it already does, Prepend before. Products and
 * inverses read their operands into Values first, so a matrix may be its own operand. Scratch
 * lends two shared matrices, each to one borrower at a time.
 */
#include "Game/Scene2D/Geometry/Matrix2D.h"

#include <cmath>

#include "ScriptingApi/Core/EngineString.h"

namespace Game
{

using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::Ref;

namespace
{
// Whether ScratchA (0) and ScratchB (1) are lent; kept only where assertions
// are compiled in.
[[maybe_unused]] bool s_ScratchLent[2] = {false, false};

// The six values of a matrix, read before any is written: the operations
// accept this matrix itself as their argument.
struct Values
{
    // Read fills these by position, so both orders must match.
    float a, b, c, d, tx, ty;
};
Values Read(const Ref<Matrix2D>& m)
{
    const Matrix2D& o = *m;
    return {o.a, o.b, o.c, o.d, o.tx, o.ty};
}

// A rotation by one angle, its sine and cosine evaluated once together.
struct Rotation
{
    // The two setters unpack this struct by position, so sine must stay first.
    float sine;
    float cosine;

    static Rotation Of(float angle)
    {
        Rotation r;
        ::sincosf(angle, &r.sine, &r.cosine);
        return r;
    }
    // A column pair (u, v) becomes (cos·u − sin·v, sin·u + cos·v).
    void Apply(float& u, float& v) const
    {
        // Both results are formed before either is stored, as each needs the old u and v.
        const float nu = cosine * u - sine * v;
        const float nv = sine * u + cosine * v;
        u = nu;
        v = nv;
    }
};
}  // namespace

Ref<Matrix2D> Matrix2D::Clone()
{
    Ref<Matrix2D> copy = quarn::New<Matrix2D>();
    return copy->Copy(this);
}

Ref<Matrix2D> Matrix2D::Copy(Ref<Matrix2D> other)
{
    const Matrix2D& o = *other;
    a = o.a;
    b = o.b;
    c = o.c;
    d = o.d;
    tx = o.tx;
    ty = o.ty;
    return this;
}

Ref<Matrix2D> Matrix2D::ResetToIdentity()
{
    a = 1.0f;
    b = 0.0f;
    c = 0.0f;
    d = 1.0f;
    tx = 0.0f;
    ty = 0.0f;
    return this;
}

Ref<Matrix2D> Matrix2D::SetScaleRotateTranslate(float x, float y, float sx, float sy, float angle)
{
    // Scales, then turns, then moves: at 90 degrees with sx = 2 and sy = 1, (1, 0) goes to (0, 2)
    // plus (x, y).
    const auto [sine, cosine] = Rotation::Of(angle);
    a = cosine * sx;
    b = sine * sx;
    c = -sine * sy;
    d = cosine * sy;
    tx = x;
    ty = y;
    return this;
}

Ref<Matrix2D> Matrix2D::SetRotateScaleTranslate(float x, float y, float sx, float sy, float angle)
{
    // Turns before scaling, so the same values send (1, 0) to (0, 1) plus (x, y).
    const auto [sine, cosine] = Rotation::Of(angle);
    a = cosine * sx;
    b = sine * sy;
    c = -sine * sx;
    d = cosine * sy;
    tx = x;
    ty = y;
    return this;
}

Ref<Matrix2D> Matrix2D::Translate(float dx, float dy)
{
    tx += dx;
    ty += dy;
    return this;
}

Ref<Matrix2D> Matrix2D::Scale(float sx, float sy)
{
    a *= sx;
    c *= sx;
    // The offset scales too, because the scaling acts after the translation already held.
    tx *= sx;
    b *= sy;
    d *= sy;
    ty *= sy;
    return this;
}

Ref<Matrix2D> Matrix2D::Rotate(float angle)
{
    const Rotation turn = Rotation::Of(angle);
    turn.Apply(a, b);
    turn.Apply(c, d);
    // Turns the offset about the origin; RotateLinearPart leaves it in place.
    turn.Apply(tx, ty);
    return this;
}

Ref<Matrix2D> Matrix2D::RotateLinearPart(float angle)
{
    const Rotation turn = Rotation::Of(angle);
    turn.Apply(a, b);
    turn.Apply(c, d);
    return this;
}

Ref<Matrix2D> Matrix2D::Append(Ref<Matrix2D> other)
{
    return Concat(this, other);
}

Ref<Matrix2D> Matrix2D::Prepend(Ref<Matrix2D> other)
{
    const Values o = Read(other);
    // Locals are needed because each old field enters more than one result.
    float na = a * o.a + c * o.b;
    float nb = b * o.a + d * o.b;
    float nc = a * o.c + c * o.d;
    float nd = b * o.c + d * o.d;
    float ntx = a * o.tx + c * o.ty + tx;
    float nty = b * o.tx + d * o.ty + ty;
    a = na;
    b = nb;
    c = nc;
    d = nd;
    tx = ntx;
    ty = nty;
    return this;
}

Ref<Matrix2D> Matrix2D::Concat(Ref<Matrix2D> first, Ref<Matrix2D> second)
{
    const Values f = Read(first);
    const Values s = Read(second);
    // Applies first, then second. Moving by (1, 0) and then scaling by 2 gives tx = 2; the other
    // order gives 1.
    a = f.a * s.a + f.b * s.c;
    b = f.a * s.b + f.b * s.d;
    c = f.c * s.a + f.d * s.c;
    d = f.c * s.b + f.d * s.d;
    tx = f.tx * s.a + f.ty * s.c + s.tx;
    ty = f.tx * s.b + f.ty * s.d + s.ty;
    return this;
}

Ref<Matrix2D> Matrix2D::InvertInPlace()
{
    return Invert(this);
}

Ref<Matrix2D> Matrix2D::Invert(Ref<Matrix2D> m)
{
    const Values o = Read(m);
    // The determinant must not be zero. Scale 2 with offset (4, 6) gives k = 0.25, a = d = 0.5 and
    // offset (-2, -3).
    float k = 1.0f / (o.a * o.d - o.b * o.c);
    a = o.d * k;
    b = -o.b * k;
    c = -o.c * k;
    d = o.a * k;
    tx = k * (o.c * o.ty - o.d * o.tx);
    ty = -k * (o.a * o.ty - o.b * o.tx);
    return this;
}

Vector2 Matrix2D::TransformPoint(float x, float y)
{
    return Vector2(x * a + y * c + tx, x * b + y * d + ty);
}

Vector3 Matrix2D::TransformPointToVector3(float x, float y, float z)
{
    return Vector3(x * a + y * c + tx, x * b + y * d + ty, z);
}

void Matrix2D::TransformPointInto(Vector3& out, float x, float y, float z)
{
    // x and y are passed by value, so they may come from out itself.
    out.x = x * a + y * c + tx;
    out.y = x * b + y * d + ty;
    out.z = z;
}

Vector2 Matrix2D::TransformUnitCorner()
{
    return Vector2(a + c + tx, b + d + ty);
}

float Matrix2D::GetScaleX()
{
    // The length of the transformed x axis, so a mirrored scale of -2 reads as 2.
    return std::sqrt(a * a + b * b);
}

float Matrix2D::GetScaleY()
{
    return std::sqrt(c * c + d * d);
}

float Matrix2D::GetRotation()
{
    // Takes the direction of the transformed y axis and subtracts the quarter turn it starts with.
    // Results run from -270 to 90 degrees, in radians, so a turn of 120 reads as -240.
    Vector2 p = TransformPoint(0.0f, 1.0f);
    return std::atan2(p.y - ty, p.x - tx) - 1.5707964f;
}

Ref<quarn::String> Matrix2D::ToString()
{
    return OmbraEngine::EngineString::FormatValues("(a={0}, b={1}, c={2}, d={3}, tx={4}, ty={5})", a, b, c, d, tx, ty);
}

Matrix2D::Scratch::Scratch(Which which) : which_(which)
{
    Ref<Matrix2D>& slot = which == A ? ScratchA : ScratchB;
    // Made on first use and then kept. It still holds the last borrower's values, so set it before
    // reading.
    if (!slot)
        slot = quarn::New<Matrix2D>();
#if OMBRA_ASSERTS
    if (s_ScratchLent[which])
        quarn::Fatal("Matrix2D::Scratch%c is already lent: a scratch matrix serves one call that cannot re-enter, "
                     "so the caller must not borrow it again until that call returns",
                     which == A ? 'A' : 'B');
    s_ScratchLent[which] = true;
#endif
    matrix_ = slot.Get();
}

Matrix2D::Scratch::~Scratch()
{
#if OMBRA_ASSERTS
    // The loan ends with the Scratch object's lifetime.
    s_ScratchLent[which_] = false;
#endif
}

}  // namespace Game

QUARN_DEFINE(Game::Matrix2D);
