/*
 * Turns a list of nodes into points along a curve, asked for by curve parameter or by fraction of
 * length. On the Bézier and Catmull-Rom curves GetPoint works from the nodes alone; the base Build
 * samples it into a table of lengths, which GetPointByLength searches to turn a length back into a
 * parameter. Straight lines keep exact segment lengths instead and answer both requests by length.
 * Close and ReverseNodes clear the built flag when they edit the nodes, so a later request by
 * length measures again. Code that edits the shared list directly must clear the flag or call
 * Build itself.
 */
#include "Game/UI/Tween/PathSolver.h"

#include <algorithm>
#include <cmath>

namespace Game
{

using OmbraEngine::Vector3;
using quarn::Ref;

namespace
{
using FloatList = quarn::List<float>;

Vector3 Lerp(Vector3 a, Vector3 b, float t)
{
    return Vector3::Lerp(a, b, t);
}

// A fraction of the length held to [0, 1] (not a number counts as 0), so a
// point is always on the curve.
float ClampFraction(float fraction)
{
    // Negated because every comparison with NaN is false: testing fraction <= 0 would let NaN
    // through.
    if (!(fraction > 0.0f))
        return 0.0f;
    return fraction < 1.0f ? fraction : 1.0f;
}
}  // namespace

// ---- The base -------------------------------------------------------------------------

void PathSolver::QuarnDescribe(quarn::ClassBuilder<PathSolver>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_CLASS_FLAGS(quarn::ClassFlags::Abstract);
    QUARN_FIELD(nodes);
    QUARN_FIELD(pathLength);
    QUARN_FIELD(subdivisionsPerNode);
    QUARN_FIELD(sampleParameters);
    QUARN_FIELD(sampleLengths);
    QUARN_FIELD(built, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_METHOD(Build, MethodFlags::Virtual);
    QUARN_METHOD(Close, MethodFlags::Virtual);
    QUARN_METHOD(GetPoint, MethodFlags::Virtual);
    QUARN_METHOD(GetPointByLength, MethodFlags::Virtual);
    QUARN_METHOD(ReverseNodes);
    QUARN_METHOD(QuadraticLength);
}

// Walks the curve in equal parameter steps and records the running length after each. Four nodes
// at 5 subdivisions give 20 samples, 0.05 apart. The lengths are sums of straight chords, so more
// subdivisions bring pathLength closer to the true length.
void PathSolver::Build()
{
    const std::int32_t samples = nodes->Count() * subdivisionsPerNode;
    pathLength = 0.0f;
    sampleParameters = quarn::New<FloatList>(samples);
    sampleLengths = quarn::New<FloatList>(samples);
    built = true;
    Vector3 previous = GetPoint(0.0f);
    const float step = samples > 0 ? 1.0f / static_cast<float>(samples) : 0.0f;
    for (std::int32_t i = 1; i <= samples; ++i)
    {
        // Multiplying by the index keeps rounding errors from piling up, as adding step repeatedly
        // would.
        const float t = static_cast<float>(i) * step;
        const Vector3 point = GetPoint(t);
        pathLength += Vector3::Distance(previous, point);
        sampleParameters->Add(t);
        sampleLengths->Add(pathLength);
        previous = point;
    }
}

// Finds the first sample at or past the wanted length and interpolates the parameter from the
// sample before it. With lengths 2 and 6 at parameters 0.05 and 0.1, a target of 3 is a quarter of
// the way between them, so GetPoint gets 0.0625.
Vector3 PathSolver::GetPointByLength(float fraction)
{
    if (!built)
        Build();
    const float target = pathLength * ClampFraction(fraction);
    float lastParameter = 0.0f;
    float lastLength = 0.0f;
    for (std::int32_t i = 0; i < sampleParameters->Count(); ++i)
    {
        const float parameter = (*sampleParameters)[i];
        const float length = (*sampleLengths)[i];
        if (length >= target)
        {
            // A sample of no length (or a curve of none): its start.
            if (!(length > lastLength))
                return GetPoint(lastParameter);
            const float along = (target - lastLength) / (length - lastLength);
            return GetPoint(lastParameter + (parameter - lastParameter) * along);
        }
        lastParameter = parameter;
        lastLength = length;
    }
    // An empty table (a path without nodes): the start.
    return GetPoint(lastParameter);
}

// Swaps inwards from both ends, in the caller's own list. Of five nodes, 0 and 4, then 1 and 3,
// change places and 2 stays.
void PathSolver::ReverseNodes()
{
    const std::int32_t count = nodes->Count();
    for (std::int32_t i = 0; i < count / 2; ++i)
        std::swap((*nodes)[i], (*nodes)[count - 1 - i]);
    // The tables were measured from the old start and would put points at the wrong lengths.
    built = false;
}

// Integrates the curve's speed from t = 0 to 1 in closed form. With a and b as below, the curve is
// start + 2at + bt², and its squared speed is qa t² + qb t + qc.
float PathSolver::QuadraticLength(Vector3 start, Vector3 control, Vector3 end)
{
    const Vector3 a = control - start;
    const Vector3 b = start - 2.0f * control + end;
    // With the control point midway between the ends the speed is constant, and the general
    // formula would divide by qa = 0. Points 0, 1 and 2 on a line give a = 1 and length 2.
    if (b == Vector3::get_zero())
        return 2.0f * a.get_magnitude();
    const double qa = 4.0 * Vector3::Dot(b, b);
    const double qb = 8.0 * Vector3::Dot(a, b);
    const double qc = 4.0 * Vector3::Dot(a, a);
    const double sum = std::sqrt(qa + qb + qc);
    const double length =
        0.25 / qa * ((2.0 * qa + qb) * sum - qb * std::sqrt(qc)) +
        (4.0 * qa * qc - qb * qb) / (8.0 * std::pow(qa, 1.5)) *
            (std::log(2.0 * qa + qb + 2.0 * std::sqrt(qa * (qa + qb + qc))) - std::log(qb + 2.0 * std::sqrt(qa * qc)));
    return static_cast<float>(length);
}

// ---- Straight lines -------------------------------------------------------------------

void StraightLinePathSolver::QuarnDescribe(quarn::ClassBuilder<StraightLinePathSolver>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(segmentStartFractions);
    QUARN_FIELD(segmentLengths);
    QUARN_FIELD(currentSegment);
    QUARN_METHOD(Build, MethodFlags::Virtual);
    QUARN_METHOD(Close, MethodFlags::Virtual);
    QUARN_METHOD(GetPoint, MethodFlags::Virtual);
    QUARN_METHOD(GetPointByLength, MethodFlags::Virtual);
}

// Segment 0 starts at fraction 0 and gets no entry in segmentStartFractions. Nodes at 0, 1 and 4
// on a line give lengths 1 and 3, pathLength 4 and one start fraction, 0.25. Two nodes need no
// tables, as GetPointByLength interpolates between them directly.
void StraightLinePathSolver::Build()
{
    built = true;
    const std::int32_t count = nodes->Count();
    if (count < 3)
        return;
    segmentStartFractions = quarn::New<FloatList>(count - 2);
    segmentLengths = quarn::New<FloatList>(count - 1);
    pathLength = 0.0f;
    for (std::int32_t i = 0; i + 1 < count; ++i)
    {
        const float length = Vector3::Distance((*nodes)[i], (*nodes)[i + 1]);
        segmentLengths->Add(length);
        pathLength += length;
    }
    float before = 0.0f;
    for (std::int32_t j = 1; j + 1 < count; ++j)
    {
        before += (*segmentLengths)[j - 1];
        // A path of no length starts every segment at 0.
        segmentStartFractions->Add(pathLength > 0.0f ? before / pathLength : 0.0f);
    }
}

// Picks the segment, takes off the lengths before it and interpolates in what is left. For nodes
// at 0, 1 and 4, fraction 0.5 is length 2: segment 1, one third of the way along, at position 2.
Vector3 StraightLinePathSolver::GetPointByLength(float fraction)
{
    fraction = ClampFraction(fraction);
    if (nodes->Count() < 3)
        return Lerp((*nodes)[0], (*nodes)[1], fraction);
    if (!built)
        Build();
    currentSegment = 0;
    for (std::int32_t j = 1; j <= segmentStartFractions->Count(); ++j)
    {
        // The starts never decrease, so the search can stop here. A fraction equal to a start
        // stays at the end of the segment before, which is the same node.
        if (!((*segmentStartFractions)[j - 1] < fraction))
            break;
        currentSegment = j;
    }
    float along = pathLength * fraction;
    for (std::int32_t i = 0; i < currentSegment; ++i)
        along -= (*segmentLengths)[i];
    const float length = (*segmentLengths)[currentSegment];
    const Vector3 from = (*nodes)[currentSegment];
    // A repeated node: the segment has no length.
    if (!(length > 0.0f))
        return from;
    // Rounding in the subtractions can push the ratio just outside 0 to 1; Lerp clamps it.
    return Lerp(from, (*nodes)[currentSegment + 1], along / length);
}

void StraightLinePathSolver::Close()
{
    // A path whose ends already meet gains no node, so closing twice is harmless to the list.
    if ((*nodes)[0] != (*nodes)[nodes->Count() - 1])
        nodes->Add((*nodes)[0]);
    built = false;
}

// ---- Bézier curves --------------------------------------------------------------------

void QuadraticBezierPathSolver::QuarnDescribe(quarn::ClassBuilder<QuadraticBezierPathSolver>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_METHOD(Close, MethodFlags::Virtual);
    QUARN_METHOD(GetPoint, MethodFlags::Virtual);
}

Vector3 QuadraticBezierPathSolver::GetPoint(float t)
{
    const float u = 1.0f - t;
    return u * u * (*nodes)[0] + 2.0f * u * t * (*nodes)[1] + t * t * (*nodes)[2];
}

void CubicBezierPathSolver::QuarnDescribe(quarn::ClassBuilder<CubicBezierPathSolver>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_METHOD(Close, MethodFlags::Virtual);
    QUARN_METHOD(GetPoint, MethodFlags::Virtual);
}

// Both end points come first in the list, so the controls at 2 and 3 are weighted before the end
// at 1.
Vector3 CubicBezierPathSolver::GetPoint(float t)
{
    const float u = 1.0f - t;
    return u * u * u * (*nodes)[0] + 3.0f * u * u * t * (*nodes)[2] + 3.0f * u * t * t * (*nodes)[3] +
           t * t * t * (*nodes)[1];
}

// ---- Catmull-Rom ----------------------------------------------------------------------

void CatmullRomPathSolver::QuarnDescribe(quarn::ClassBuilder<CatmullRomPathSolver>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_METHOD(Close, MethodFlags::Virtual);
    QUARN_METHOD(GetPoint, MethodFlags::Virtual);
}

// Four consecutive nodes shape one section, running from the second to the third of them. Six
// nodes make 3 sections: t = 0.5 scales to 1.5, which is section 1 at u = 0.5, between nodes 2 and
// 3.
Vector3 CatmullRomPathSolver::GetPoint(float t)
{
    const std::int32_t count = nodes->Count();
    const std::int32_t sections = count - 3;
    const float scaled = t * static_cast<float>(sections);
    // Holding to the last section lets t = 1 land on its end: with six nodes, scaled 3 becomes
    // section 2 at u = 1, which is node 4.
    const float last = static_cast<float>(count - 4);
    const float whole = std::floor(scaled);
    // A parameter that is not a number, or below 0, counts as segment -1.
    const std::int32_t segment = static_cast<std::int32_t>(whole >= last ? last : (whole >= 0.0f ? whole : -1.0f));
    // Fewer than four nodes make last negative, so segment is negative for any t and no node is
    // read.
    if (segment < 0)
        quarn::Throw<quarn::IndexOutOfRangeException>("A Catmull-Rom path needs 4 nodes or more for a point");
    const float u = scaled - static_cast<float>(segment);
    const Vector3 a = (*nodes)[segment];
    const Vector3 b = (*nodes)[segment + 1];
    const Vector3 c = (*nodes)[segment + 2];
    const Vector3 d = (*nodes)[segment + 3];
    return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (u * u * u) + (2.0f * a - 5.0f * b + 4.0f * c - d) * (u * u) +
                   (-a + c) * u + 2.0f * b);
}

// The control point of a closed loop at its first node: `length` from
// `first` in the direction of `along`. When `along` coincides with `first`
// there is no direction to scale (the ratio would be 0 / 0); the point then
// mirrors `other` through `first`, at the same length, so the loop keeps a
// finite tangent instead of filling with NaN.
static Vector3 LoopControlPoint(Vector3 first, Vector3 along, float alongLength, Vector3 other, float length)
{
    if (alongLength > 0.0f)
        return first + (along - first) * (length / alongLength);
    return first + (first - other);
}

// Takes the first and last entries to be control points and replaces them. Closing a loop again
// therefore gives the same nodes.
void CatmullRomPathSolver::Close()
{
    nodes->RemoveAt(0);
    nodes->RemoveAt(nodes->Count() - 1);
    if ((*nodes)[0] != (*nodes)[nodes->Count() - 1])
        nodes->Add((*nodes)[0]);
    const Vector3 first = (*nodes)[0];
    const Vector3 second = (*nodes)[1];
    // The last node now repeats the first, so the loop's last distinct point is one before it.
    const Vector3 beforeLast = (*nodes)[nodes->Count() - 2];
    const float toSecond = Vector3::Distance(second, first);
    const float toBeforeLast = Vector3::Distance(beforeLast, first);
    // Each control point lies towards the neighbour across the join, which gives both ends of the
    // loop the same tangent direction. For first (0, 0), second (2, 0) and beforeLast (0, 1), the
    // controls are (0, 2) and (1, 0), with tangents along (2, -2) and (1, -1).
    nodes->Insert(0, LoopControlPoint(first, beforeLast, toBeforeLast, second, toSecond));
    nodes->Add(LoopControlPoint(first, second, toSecond, beforeLast, toBeforeLast));
    built = false;
}

}  // namespace Game

QUARN_DEFINE(Game::PathSolver);
QUARN_DEFINE(Game::StraightLinePathSolver);
QUARN_DEFINE(Game::QuadraticBezierPathSolver);
QUARN_DEFINE(Game::CubicBezierPathSolver);
QUARN_DEFINE(Game::CatmullRomPathSolver);
