/*
 * Turns a list of points into a path that can be asked for the position at a fraction of its
 * length. Points come as a list, an array or a file of packed floats, and every constructor ends
 * in the one that picks a solver by node count. The solver then holds the nodes: reading,
 * reversing and closing go through it, while the flags kept here stop a repeated call from acting
 * twice.
 */
#include "Game/UI/Tween/TweenPath.h"

#include <bit>
#include <cstring>
#include <string>

#include "Game/Foundation/DataFileReader.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Vector3;
using quarn::Ref;

namespace
{
// Three four-byte floats, read as x, y and z.
constexpr std::int32_t kRecordSize = 12;

Ref<PathNodeList> ListOf(const Ref<quarn::Array<Vector3>>& nodes)
{
    auto list = quarn::New<PathNodeList>(nodes->Length());
    for (std::int32_t i = 0; i < nodes->Length(); ++i)
        list->Add((*nodes)[i]);
    return list;
}

float LittleEndianFloat(const std::uint8_t* bytes)
{
    // Built by shifts, so the result does not depend on the machine's byte order or on alignment.
    // Bytes 00 00 80 3F give 0x3F800000, which is 1.0. The casts come first because shifting a
    // promoted int by 24 could reach its sign bit.
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                               (static_cast<std::uint32_t>(bytes[2]) << 16) |
                               (static_cast<std::uint32_t>(bytes[3]) << 24);
    return std::bit_cast<float>(bits);
}
}  // namespace

void TweenPath::QuarnDescribe(quarn::ClassBuilder<TweenPath>& quarnBuilder)
{
    QUARN_FIELD(closed);
    QUARN_FIELD(solverKind);
    QUARN_FIELD(reversed);
    QUARN_FIELD(solver);
    QUARN_METHOD(Build);
    QUARN_METHOD(GetPoint);
    QUARN_METHOD(GetPointUncorrected);
    QUARN_METHOD(GetEndPoint);
    QUARN_METHOD(GetNodes);
    QUARN_METHOD(SetReversed);
    QUARN_METHOD(ClosePath);
    QUARN_METHOD(GetClosed);
    QUARN_METHOD(SetClosed);
    QUARN_METHOD(GetSolverKind);
    QUARN_METHOD(SetSolverKind);
    QUARN_METHOD(LoadNodes);
    QUARN_METHOD(NodesFromBytes);
}

TweenPath::TweenPath(Ref<PathNodeList> nodes, bool forceStraightLines)
{
    constexpr std::int32_t kSubdivisions = 5;
    // A null list raises NullReferenceException here.
    const std::int32_t count = nodes->Count();
    // Forced straight lines win at any count. The last branch takes five or more nodes, and also
    // lists of none or one.
    if (forceStraightLines || count == 2)
    {
        solverKind = kStraightLines;
        solver = quarn::New<StraightLinePathSolver>(nodes, kSubdivisions);
    }
    else if (count == 3)
    {
        solverKind = kQuadraticBezier;
        solver = quarn::New<QuadraticBezierPathSolver>(nodes, kSubdivisions);
    }
    else if (count == 4)
    {
        solverKind = kCubicBezier;
        solver = quarn::New<CubicBezierPathSolver>(nodes, kSubdivisions);
    }
    else
    {
        solverKind = kCatmullRom;
        solver = quarn::New<CatmullRomPathSolver>(nodes, kSubdivisions);
    }
}

TweenPath::TweenPath(Ref<quarn::Array<Vector3>> nodes) : TweenPath(ListOf(nodes), false) {}

TweenPath::TweenPath(Ref<quarn::String> fileName) : TweenPath(LoadNodes(fileName), false) {}

Vector3 TweenPath::GetPoint(float fraction)
{
    if (fraction < 0.0f || fraction > 1.0f)
    {
        // A closed path wraps by one lap, so 1.25 becomes 0.25 and -0.1 becomes 0.9; fractions are
        // expected between -1 and 2. An open path clamps, so 1.25 becomes 1.
        if (closed)
            fraction += fraction < 0.0f ? 1.0f : -1.0f;
        else
            fraction = fraction < 0.0f ? 0.0f : 1.0f;
    }
    return solver->GetPointByLength(fraction);
}

Vector3 TweenPath::GetEndPoint()
{
    Ref<PathNodeList> nodes = solver->nodes;
    // The list must hold at least one node, or the index is -1.
    return (*nodes)[nodes->Count() - 1];
}

void TweenPath::SetReversed(bool value)
{
    // ReverseNodes flips the current order, so calling it again for an unchanged value would undo
    // the reversal.
    if (value == reversed)
        return;
    reversed = value;
    solver->ReverseNodes();
}

void TweenPath::ClosePath()
{
    // The solver is closed once only; GetPoint reads the same flag to choose wrapping over
    // clamping.
    if (closed)
        return;
    closed = true;
    solver->Close();
}

Ref<PathNodeList> TweenPath::LoadNodes(Ref<quarn::String> fileName)
{
    std::string name = fileName->ToUtf8();
    // Two dots are refused anywhere in the name, so "a..b" fails as well.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
        quarn::Throw<quarn::ArgumentException>("A path file name must be a plain name inside the paths folder: " +
                                               name);
    const std::string extension = kExtension;
    // The length test comes first because the unsigned subtraction would wrap for a name shorter
    // than the extension.
    if (name.size() < extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension))
        name += extension;
    const std::string path = OmbraEngine::Application::get_dataPath()->ToUtf8() + "/" + kFolder + "/" + name;
    return NodesFromBytes(DataFileReader::ReadAllBytes(path, kMaxFileBytes));
}

Ref<PathNodeList> TweenPath::NodesFromBytes(Ref<quarn::Array<std::uint8_t>> bytes)
{
    // A null array raises NullReferenceException here.
    const std::int32_t length = bytes->Length();
    // Whole records only: 30 bytes give 2 nodes and leave 6 bytes for the warning below.
    const std::int32_t count = length / kRecordSize;
    auto nodes = quarn::New<PathNodeList>(count);
    const std::uint8_t* data = bytes->Data();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* record = data + static_cast<std::ptrdiff_t>(i) * kRecordSize;
        nodes->Add(Vector3(LittleEndianFloat(record), LittleEndianFloat(record + 4), LittleEndianFloat(record + 8)));
    }
    if (const std::int32_t rest = length % kRecordSize; rest != 0)
        OmbraEngine::Debug::LogWarning(quarn::Str("A path file ends in a partial record: its last " +
                                                  std::to_string(rest) + " bytes were ignored"));
    return nodes;
}

}  // namespace Game

QUARN_DEFINE(Game::TweenPath);
