/*
 * Evaluates a Bezier curve by repeated blending on a scratch copy, so the control points stay
 * unchanged, and samples it by calling Evaluate for the inner points between two copied ends.
 */
#include "Game/Foundation/BezierCurve.h"

#include <algorithm>
#include <vector>

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

Vector2 BezierCurve::Evaluate(float t)
{
    const std::int32_t n = points->Count();
    if (n == 0)
        quarn::Throw<quarn::IndexOutOfRangeException>("A Bezier curve without control points has no point at any t");
    // The working copy: each pass replaces q[j] by the blend of q[j] and
    // q[j + 1] and leaves one point fewer.
    std::vector<Vector2> q(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        q[i] = (*points)[i];
    // For (0, 0), (10, 8), (20, 0) at t = 0.5 the first pass leaves (5, 4), (15, 4) and the second
    // (10, 4). Ascending j reads q[j + 1] before it is overwritten.
    for (std::int32_t i = 0; i < n - 1; ++i)
        for (std::int32_t j = 0; j < n - 1 - i; ++j)
            q[j] = q[j] * (1.0f - t) + q[j + 1] * t;
    return q[0];
}

Ref<quarn::List<Vector2>> BezierCurve::Sample(std::int32_t count)
{
    auto result = quarn::New<quarn::List<Vector2>>(std::max(count, 2));
    result->Add((*points)[0]);
    // A count of 5 evaluates t = 0.25, 0.5 and 0.75. Below 3 the loop is empty, so count - 1 is
    // never a zero divisor.
    for (std::int32_t i = 2; i <= count - 1; ++i)
        result->Add(Evaluate(static_cast<float>(i - 1) / static_cast<float>(count - 1)));
    result->Add((*points)[points->Count() - 1]);
    return result;
}

Ref<quarn::String> BezierCurve::ToString()
{
    auto text = quarn::New<quarn::StringBuilder>();
    text->Append(quarn::Str("BezierCurve["));
    for (std::int32_t i = 0; i < points->Count(); ++i)
    {
        if (i > 0)
            text->Append(quarn::Str(", "));
        text->Append((*points)[i].ToString());
    }
    return text->Append(u']').ToString();
}

}  // namespace Game

QUARN_DEFINE(Game::BezierCurve);
