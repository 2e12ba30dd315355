#pragma once
// PathSolver: the curve of a TweenPath through its nodes, and the four kinds
// of curve: straight lines, a quadratic and a cubic Bézier curve, and a
// uniform Catmull-Rom spline.
//
// Contract:
// - The node list is the caller's (shared, not copied).
// - GetPoint takes the curve parameter 0..1; GetPointByLength takes a
//   fraction of the curve's length, held to 0..1 (not a number counts as
//   0), and corrects for uneven speed with a table of lengths sampled
//   subdivisionsPerNode times per node (Build makes it; a solver asked for a
//   point before Build, or after Close or ReverseNodes, builds itself
//   first).
// - Curves of no length (all nodes equal) and zero-length samples or
//   segments never divide: the point is the start of that sample or segment.
// - Catmull-Rom nodes are a leading control point, the points passed
//   through and a trailing control point; with fewer than 4 nodes asking for
//   a point raises IndexOutOfRangeException.
//
// File index: the base; the straight-line solver; the Bézier solvers; the
// Catmull-Rom solver.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

using PathNodeList = quarn::List<OmbraEngine::Vector3>;

class PathSolver : public quarn::Object
{
public:
    quarn::Ref<PathNodeList> nodes;
    float pathLength = 0.0f;
    std::int32_t subdivisionsPerNode = 5;
    // The length table: curve parameter of each sample and the length of
    // the curve up to it, in increasing order.
    quarn::Ref<quarn::List<float>> sampleParameters;
    quarn::Ref<quarn::List<float>> sampleLengths;
    bool built = false;

    virtual void Build();
    virtual void Close() = 0;
    virtual OmbraEngine::Vector3 GetPoint(float t) = 0;
    virtual OmbraEngine::Vector3 GetPointByLength(float fraction);
    void ReverseNodes();

    // The exact length of a quadratic Bézier curve.
    static float QuadraticLength(OmbraEngine::Vector3 start, OmbraEngine::Vector3 control, OmbraEngine::Vector3 end);

    QUARN_CLASS("Game", PathSolver, quarn::Object);

protected:
    PathSolver(quarn::Ref<PathNodeList> points, std::int32_t subdivisions)
        : nodes(points), subdivisionsPerNode(subdivisions)
    {
    }
};

class StraightLinePathSolver final : public PathSolver
{
public:
    // The fraction of the length at which segment j starts, for j = 1..n-2
    // (stored at j - 1), and the length of each segment 0..n-2.
    quarn::Ref<quarn::List<float>> segmentStartFractions;
    quarn::Ref<quarn::List<float>> segmentLengths;
    std::int32_t currentSegment = 0;

    StraightLinePathSolver(quarn::Ref<PathNodeList> points, std::int32_t subdivisions)
        : PathSolver(points, subdivisions)
    {
    }

    void Build() override;
    void Close() override;
    OmbraEngine::Vector3 GetPoint(float t) override { return GetPointByLength(t); }
    OmbraEngine::Vector3 GetPointByLength(float fraction) override;

    QUARN_CLASS("Game", StraightLinePathSolver, PathSolver);
};

// Nodes: start, control, end.
class QuadraticBezierPathSolver final : public PathSolver
{
public:
    QuadraticBezierPathSolver(quarn::Ref<PathNodeList> points, std::int32_t subdivisions)
        : PathSolver(points, subdivisions)
    {
    }

    void Close() override {}
    OmbraEngine::Vector3 GetPoint(float t) override;

    QUARN_CLASS("Game", QuadraticBezierPathSolver, PathSolver);
};

// Nodes: start, end, control 1, control 2.
class CubicBezierPathSolver final : public PathSolver
{
public:
    CubicBezierPathSolver(quarn::Ref<PathNodeList> points, std::int32_t subdivisions) : PathSolver(points, subdivisions)
    {
    }

    void Close() override {}
    OmbraEngine::Vector3 GetPoint(float t) override;

    QUARN_CLASS("Game", CubicBezierPathSolver, PathSolver);
};

class CatmullRomPathSolver final : public PathSolver
{
public:
    CatmullRomPathSolver(quarn::Ref<PathNodeList> points, std::int32_t subdivisions) : PathSolver(points, subdivisions)
    {
    }

    // Makes the spline a loop through its points, with new control points.
    void Close() override;
    OmbraEngine::Vector3 GetPoint(float t) override;

    QUARN_CLASS("Game", CatmullRomPathSolver, PathSolver);
};

}  // namespace Game
