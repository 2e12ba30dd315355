#pragma once
// Matrix2D: the 2-D affine transform of the scene graph, six floats in the
// order a, b, c, d, tx, ty. A point (x, y) maps to
//   x' = x·a + y·c + tx
//   y' = x·b + y·d + ty
// so (a, b) is the image of the x axis, (c, d) that of the y axis. A new
// matrix is the identity.
//
// Contract:
// - A small mutable reference object: every operation changes this matrix in
//   place and returns it, so calls chain. Only Clone and ToString allocate;
//   per-frame matrix work creates no garbage.
// - Angles are radians. Each call that takes an angle evaluates its sine and
//   cosine once, together, and uses them for all four linear terms.
// - Arithmetic is single precision in the order written in the .cpp (the
//   build never fuses multiply-add), so results are the same everywhere.
// - Inversion does not test the determinant: a degenerate matrix (a node
//   scaled to 0) gives infinities or NaNs, and no error.
// - A null matrix argument raises NullReferenceException.
// - ScratchA and ScratchB are the class's two shared scratch matrices, for
//   the main thread only. They are reached through Matrix2D::Scratch, which
//   lends one for the length of one call that cannot re-enter; borrowing one
//   that is already lent stops a build with assertions.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Matrix2D final : public quarn::Object
{
public:
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    Matrix2D() = default;

    quarn::Ref<Matrix2D> Clone();
    quarn::Ref<Matrix2D> Copy(quarn::Ref<Matrix2D> other);
    quarn::Ref<Matrix2D> ResetToIdentity();
    // Scale, then rotate, then translate.
    quarn::Ref<Matrix2D> SetScaleRotateTranslate(float x, float y, float sx, float sy, float angle);
    // Rotate, then scale along the parent axes, then translate.
    quarn::Ref<Matrix2D> SetRotateScaleTranslate(float x, float y, float sx, float sy, float angle);
    quarn::Ref<Matrix2D> Translate(float dx, float dy);
    // A scale applied after the existing transform, translation included.
    quarn::Ref<Matrix2D> Scale(float sx, float sy);
    // A rotation applied after the existing transform, translation included.
    quarn::Ref<Matrix2D> Rotate(float angle);
    // The same rotation of the linear part only; the translation stays.
    quarn::Ref<Matrix2D> RotateLinearPart(float angle);
    // This transform first, then other.
    quarn::Ref<Matrix2D> Append(quarn::Ref<Matrix2D> other);
    // Other first, then this transform.
    quarn::Ref<Matrix2D> Prepend(quarn::Ref<Matrix2D> other);
    // This = first followed by second; neither argument changes (either may
    // be this matrix).
    quarn::Ref<Matrix2D> Concat(quarn::Ref<Matrix2D> first, quarn::Ref<Matrix2D> second);
    quarn::Ref<Matrix2D> InvertInPlace();
    // This = the inverse of m; m unchanged (m may be this matrix).
    quarn::Ref<Matrix2D> Invert(quarn::Ref<Matrix2D> m);

    OmbraEngine::Vector2 TransformPoint(float x, float y);
    OmbraEngine::Vector3 TransformPointToVector3(float x, float y, float z);
    // Writes the mapped point and z into an existing vector (no allocation).
    void TransformPointInto(OmbraEngine::Vector3& out, float x, float y, float z);
    // The image of the point (1, 1).
    OmbraEngine::Vector2 TransformUnitCorner();
    float GetScaleX();
    float GetScaleY();
    // atan2(p.y - ty, p.x - tx) - 1.5707964 for p the image of (0, 1): the
    // angle of the y axis' image, less a quarter turn. Radians.
    float GetRotation();
    // The six values in field order.
    quarn::Ref<quarn::String> ToString() override;

    // A borrowed shared scratch matrix, ScratchA or ScratchB, lent for the
    // life of this object, which stays within one call that cannot re-enter;
    // the callee may overwrite it but never keeps it. Both are made as
    // identities on first use. Main thread only.
    class Scratch
    {
    public:
        enum Which
        {
            A,
            B
        };
        explicit Scratch(Which which);
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

        Matrix2D* operator->() const { return matrix_; }
        quarn::Ref<Matrix2D> Get() const { return matrix_; }

    private:
        Matrix2D* matrix_;
        Which which_;
    };

    QUARN_CLASS("Game", Matrix2D, quarn::Object)
    {
        QUARN_FIELD(a);
        QUARN_FIELD(b);
        QUARN_FIELD(c);
        QUARN_FIELD(d);
        QUARN_FIELD(tx);
        QUARN_FIELD(ty);
        QUARN_STATIC_FIELD(ScratchA, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(ScratchB, quarn::FieldFlags::Private);
        QUARN_METHOD(Clone);
        QUARN_METHOD(Copy);
        QUARN_METHOD(ResetToIdentity);
        QUARN_METHOD(SetScaleRotateTranslate);
        QUARN_METHOD(SetRotateScaleTranslate);
        QUARN_METHOD(Translate);
        QUARN_METHOD(Scale);
        QUARN_METHOD(Rotate);
        QUARN_METHOD(RotateLinearPart);
        QUARN_METHOD(Append);
        QUARN_METHOD(Prepend);
        QUARN_METHOD(Concat);
        QUARN_METHOD(InvertInPlace);
        QUARN_METHOD(Invert);
        QUARN_METHOD(TransformPoint);
        QUARN_METHOD(TransformPointToVector3);
        QUARN_METHOD(TransformPointInto);
        QUARN_METHOD(TransformUnitCorner);
        QUARN_METHOD(GetScaleX);
        QUARN_METHOD(GetScaleY);
        QUARN_METHOD(GetRotation);
        QUARN_METHOD_AS("ToString", &Matrix2D::ToString);
    }

private:
    static inline quarn::Ref<Matrix2D> ScratchA;
    static inline quarn::Ref<Matrix2D> ScratchB;
};

}  // namespace Game
