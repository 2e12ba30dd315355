#pragma once
// TweenPath: a curve through 3-D nodes along which a path tween property
// moves a value. The curve kind follows the node count: straight lines for 2
// nodes (or when forced), a quadratic Bézier curve for 3, a cubic one for 4
// (start, end, control 1, control 2) and a Catmull-Rom spline otherwise.
//
//   auto path = quarn::New<TweenPath>(nodes, false);
//   path->Build();
//   OmbraEngine::Vector3 halfWay = path->GetPoint(0.5f);
//
// Contract:
// - The node list is shared with the caller; SetReversed and ClosePath
//   change it in place.
// - GetPoint takes a fraction of the length: outside 0..1 it wraps once on a
//   closed path and is clamped on an open one.
// - Path files hold 12-byte records of three little-endian floats (x, y, z).
//   LoadNodes reads "<data folder>/Paths/<name>.path" (".path" added when
//   missing); a name holding a path separator or ".." raises
//   ArgumentException, a missing file FileNotFoundException, anything else
//   that is no regular file of at most kMaxFileBytes IOException
//   (DataFileReader.h: a FIFO is refused, never waited on). A file whose
//   length is not a multiple of 12 gives its whole records and a warning.
// - Gizmo drawing is an editor matter and is not part of the player.

#include <cstddef>
#include <cstdint>

#include "Game/UI/Tween/PathSolver.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class TweenPath final : public quarn::Object
{
public:
    enum SolverKind : std::int32_t
    {
        kStraightLines = 0,
        kQuadraticBezier = 1,
        kCubicBezier = 2,
        kCatmullRom = 3,
    };

    // The sub-folder of the data folder and the extension of path files.
    static constexpr const char* kFolder = "Paths";
    static constexpr const char* kExtension = ".path";
    // The largest path file read (a path of tens of thousands of nodes).
    static constexpr std::size_t kMaxFileBytes = std::size_t(4) << 20;

    bool closed = false;
    std::int32_t solverKind = kStraightLines;
    bool reversed = false;
    quarn::Ref<PathSolver> solver;

    TweenPath(quarn::Ref<PathNodeList> nodes, bool forceStraightLines);
    explicit TweenPath(quarn::Ref<quarn::Array<OmbraEngine::Vector3>> nodes);
    // The nodes of a path file (LoadNodes).
    explicit TweenPath(quarn::Ref<quarn::String> fileName);

    void Build() { solver->Build(); }
    OmbraEngine::Vector3 GetPoint(float fraction);
    OmbraEngine::Vector3 GetPointUncorrected(float t) { return solver->GetPoint(t); }
    OmbraEngine::Vector3 GetEndPoint();
    quarn::Ref<PathNodeList> GetNodes() { return solver->nodes; }
    // Reverses the nodes only when the wanted order differs from the present one.
    void SetReversed(bool value);
    void ClosePath();

    bool GetClosed() { return closed; }
    void SetClosed(bool value) { closed = value; }
    std::int32_t GetSolverKind() { return solverKind; }
    void SetSolverKind(std::int32_t value) { solverKind = value; }

    static quarn::Ref<PathNodeList> LoadNodes(quarn::Ref<quarn::String> fileName);
    static quarn::Ref<PathNodeList> NodesFromBytes(quarn::Ref<quarn::Array<std::uint8_t>> bytes);

    QUARN_CLASS("Game", TweenPath, quarn::Object);
};

}  // namespace Game
