// Tween paths: the curve kind by node count, points along the length as a
// table, closing and wrapping, reversal, the length tables, curves and
// segments of no length, too few Catmull-Rom nodes, the quadratic length,
// and path files (decoding, names, partial records).

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Tween/TweenPath.h"
#include "Platform/Quarn/IO/IOException.h"

namespace GameTests::tween_path
{
namespace
{
using Game::PathNodeList;
using Game::TweenPath;
using OmbraEngine::Vector3;
using quarn::New;
using quarn::Ref;
using quarn::testing::TemporaryFolder;

Ref<PathNodeList> Nodes(std::initializer_list<Vector3> points)
{
    return New<PathNodeList>(points);
}

// Copies the nodes out into a new vector, so a comparison sees the list as it is at the call, even
// when the path later reverses or closes that list in place. An empty list gives an empty vector.
std::vector<Vector3> Copy(const Ref<PathNodeList>& nodes)
{
    std::vector<Vector3> copy;
    for (std::int32_t i = 0; i < nodes->Count(); ++i)
        copy.push_back((*nodes)[i]);
    return copy;
}

// Compares each component on its own with an absolute tolerance. The checks are non-fatal, so one
// call can report x, y and z together, and the label in what tells which row or fraction failed.
void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what)
{
    constexpr float kTolerance = 1e-4f;
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Each row goes through the same steps: fill a list, construct the path, check the kind, build the
// tables, then ask for one point. Without forceStraight, two nodes give kind 0, three give 1, four
// give 2 and five give 3; with it the kind is 0 whatever the count.
TEST(TweenPath, PointsAlongTheLength)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3> nodes;
        bool forceStraight;
        std::int32_t kind;
        float fraction;
        Vector3 point;
    };
    const Vector3 p(1.0f, 1.0f, 1.0f);
    // For Catmull-Rom the first and last nodes only shape the curve and are not on its route. The
    // path therefore runs from x = 0 to x = 2, and half of its length is x = 1.
    const std::vector<Vector3> line{{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // Fractions measure length, not node count. The straight row with segments of 1 and 3 is 4
    // long, so 0.5 is 2 along: past the corner and 1 up, at (1, 1, 0). With a repeated first node
    // the segments are 0 and 2 long, so 0.5 is 1 along the second.
    const Case cases[] = {
        {"two nodes", {{0, 0, 0}, {10, 0, 0}}, false, 0, 0.25f, {2.5f, 0, 0}},
        {"two nodes at the end", {{0, 0, 0}, {10, 0, 0}}, false, 0, 1.0f, {10, 0, 0}},
        {"straight lines", {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, true, 0, 0.5f, {1, 1, 0}},
        {"straight lines at the start", {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, true, 0, 0.0f, {0, 0, 0}},
        {"straight lines at the end", {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, true, 0, 1.0f, {1, 3, 0}},
        {"quadratic", {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, false, 1, 0.5f, {1, 1, 0}},
        {"quadratic at the end", {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, false, 1, 1.0f, {2, 0, 0}},
        // start, end, control 1, control 2: evenly spaced on a line.
        {"cubic", {{0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, 2, 0.5f, {1.5f, 0, 0}},
        {"cubic at the end", {{0, 0, 0}, {3, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, 2, 1.0f, {3, 0, 0}},
        {"Catmull-Rom", line, false, 3, 0.5f, {1, 0, 0}},
        {"Catmull-Rom at the start", line, false, 3, 0.0f, {0, 0, 0}},
        {"Catmull-Rom at the end", line, false, 3, 1.0f, {2, 0, 0}},
        {"below 0 on an open path", {{0, 0, 0}, {10, 0, 0}}, false, 0, -0.5f, {0, 0, 0}},
        {"above 1 on an open path", {{0, 0, 0}, {10, 0, 0}}, false, 0, 1.25f, {10, 0, 0}},
        // No length anywhere, or a repeated node: no division by zero.
        {"straight lines of no length", {p, p, p}, true, 0, 0.5f, p},
        {"quadratic of no length", {p, p, p}, false, 1, 0.5f, p},
        {"Catmull-Rom of no length", {p, p, p, p, p}, false, 3, 0.5f, p},
        {"repeated first node", {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}}, true, 0, 0.5f, {1, 0, 0}},
        {"repeated first node at the start", {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}}, true, 0, 0.0f, {0, 0, 0}},
        {"repeated last node", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}, true, 0, 1.0f, {2, 0, 0}},
    };
    for (const Case& c : cases)
    {
        auto nodes = New<PathNodeList>();
        for (const Vector3& node : c.nodes)
            nodes->Add(node);
        auto path = New<TweenPath>(nodes, c.forceStraight);
        // The kind is fixed by the constructor, so it can be checked before Build.
        EXPECT_EQ(path->solverKind, c.kind) << c.name;
        path->Build();
        const Vector3 point = path->GetPoint(c.fraction);
        // Checked apart from the position, so that a division by a zero length shows up as such
        // and not just as a wrong point.
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) << c.name;
        ExpectNear(point, c.point, c.name);
    }
}

// A closed path wraps once: 1.25 is 0.25 and -0.25 is 0.75.
TEST(TweenPath, ClosedPathsWrap)
{
    auto path = New<TweenPath>(Nodes({{0, 0, 0}, {10, 0, 0}}), false);
    path->ClosePath();
    path->ClosePath();  // once only
    // Closing appends the first node, and the second call must not append it again. The path also
    // keeps its straight solver although it now has three nodes: the 0.5 check below expects the
    // far node (10, 0, 0), which a quadratic curve through the same nodes would not reach.
    EXPECT_EQ(Copy(path->GetNodes()), (std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}, {0, 0, 0}}));
    path->Build();
    ExpectNear(path->GetPoint(1.25f), path->GetPoint(0.25f), "1.25");
    ExpectNear(path->GetPoint(0.25f), {5, 0, 0}, "0.25");
    // The closed path is 20 long. -0.25 wraps to 0.75, which is 15 along: 5 into the way back, so
    // x is 5 again.
    ExpectNear(path->GetPoint(-0.25f), {5, 0, 0}, "-0.25");
    ExpectNear(path->GetPoint(0.5f), {10, 0, 0}, "0.5");

    // A closed Catmull-Rom spline is a loop through its points with new
    // control points at both ends.
    auto loop = New<TweenPath>(Nodes({{9, 9, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {9, 9, 0}}), false);
    loop->ClosePath();
    // Both (9, 9, 0) nodes are replaced. The start is repeated after the last point, the front
    // control becomes the point before the joint and the back control the point after it, so six
    // nodes become seven.
    EXPECT_EQ(Copy(loop->GetNodes()),
              (std::vector<Vector3>{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}));
    // Uncorrected points need no Build, because they take the fraction as the curve parameter,
    // shared equally among the segments. Seven nodes make four segments, so 0.25 falls exactly on
    // the second loop point.
    ExpectNear(loop->GetPointUncorrected(0.0f), {0, 0, 0}, "loop start");
    ExpectNear(loop->GetPointUncorrected(0.25f), {1, 0, 0}, "loop quarter");
    ExpectNear(loop->GetPointUncorrected(1.0f), {0, 0, 0}, "loop end");

    // A loop whose first node repeats has no direction to scale a control
    // point along: the point mirrors the other neighbour instead of NaN.
    auto repeated = New<TweenPath>(Nodes({{9, 9, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {9, 9, 0}}), false);
    repeated->ClosePath();
    // The joint is the origin and its neighbour on the other side is (1, 0, 0), so the mirrored
    // last control is (-1, 0, 0).
    EXPECT_EQ(Copy(repeated->GetNodes()),
              (std::vector<Vector3>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}}));
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
    {
        const Vector3 point = repeated->GetPointUncorrected(t);
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) << t;
    }
}

// SetReversed takes the state that is wanted and is no toggle: asking for the current state leaves
// the nodes alone, and only a change turns the list round.
TEST(TweenPath, ReversalFollowsTheWantedState)
{
    const std::vector<Vector3> forward{{0, 0, 0}, {1, 0, 0}, {1, 3, 0}};
    const std::vector<Vector3> backward{{1, 3, 0}, {1, 0, 0}, {0, 0, 0}};
    Ref<PathNodeList> nodes = Nodes({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}});
    auto path = New<TweenPath>(nodes, true);
    path->SetReversed(false);
    EXPECT_EQ(Copy(nodes), forward);
    path->SetReversed(true);
    EXPECT_EQ(Copy(nodes), backward);  // the caller's list, reversed in place
    path->SetReversed(true);
    EXPECT_EQ(Copy(nodes), backward);
    // The test never calls Build itself, so the points must follow the current node order on their
    // own. From (1, 3, 0), half of the length 4 is 2 down, at (1, 1, 0).
    ExpectNear(path->GetPoint(0.5f), {1, 1, 0}, "reversed half way");
    ExpectNear(path->GetEndPoint(), {0, 0, 0}, "reversed end");
    path->SetReversed(false);
    EXPECT_EQ(Copy(nodes), forward);
    // A quarter of 4 is 1, exactly the corner. Lengths left over from the reversed order would not
    // give this point.
    ExpectNear(path->GetPoint(0.25f), {1, 0, 0}, "forward again");
}

TEST(TweenPath, BuildingAgainGivesTheSameTables)
{
    auto path = New<TweenPath>(Nodes({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {4, 3, 0}}), true);
    // The cast holds only because forceStraight is true here; four nodes without it would get the
    // cubic solver.
    auto* solver = static_cast<Game::StraightLinePathSolver*>(path->solver.Get());
    path->Build();
    // The values are copied out, since the second Build works on the same solver and its tables.
    const std::vector<float> fractions{(*solver->segmentStartFractions)[0], (*solver->segmentStartFractions)[1]};
    // The segments are 1, 3 and 3 long, 7 in all. The table holds where the second and third
    // begin, 1/7 and 4/7; the first begins at 0 and has no entry.
    EXPECT_EQ(fractions, (std::vector<float>{1.0f / 7.0f, 4.0f / 7.0f}));
    EXPECT_EQ(solver->pathLength, 7.0f);
    path->Build();
    // A second Build must replace the table and the total. Appending would leave 4 entries, and
    // adding on would make the length 14.
    EXPECT_EQ(solver->segmentStartFractions->Count(), 2);
    EXPECT_EQ((*solver->segmentStartFractions)[0], fractions[0]);
    EXPECT_EQ((*solver->segmentStartFractions)[1], fractions[1]);
    EXPECT_EQ(solver->pathLength, 7.0f);

    auto curve = New<TweenPath>(Nodes({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}), false);
    curve->Build();
    const float length = curve->solver->pathLength;
    EXPECT_EQ(curve->solver->sampleLengths->Count(), 15);
    curve->Build();
    EXPECT_EQ(curve->solver->pathLength, length);
    EXPECT_EQ(curve->solver->sampleLengths->Count(), 15);
}

// Two, three and four nodes have kinds of their own, so 0 and 1 fall to Catmull-Rom as well.
// Construction succeeds and the error comes only when a point is asked for, by either method.
TEST(TweenPath, CatmullRomWithTooFewNodesRaises)
{
    for (const std::int32_t count : {0, 1})
    {
        auto nodes = New<PathNodeList>();
        for (std::int32_t i = 0; i < count; ++i)
            nodes->Add(Vector3(1, 2, 3));
        auto path = New<TweenPath>(nodes, false);
        EXPECT_EQ(path->solverKind, TweenPath::kCatmullRom);
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { path->GetPoint(0.5f); })) << count;
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { path->GetPointUncorrected(0.5f); })) << count;
    }
}

// Checks the computed length against a sum of 20000 short chords. The chords use uncorrected
// points, so the reference does not depend on the length tables.
TEST(TweenPath, QuadraticLengthMatchesTheCurve)
{
    struct Case
    {
        Vector3 start, control, end;
    };
    // The second case has its control exactly midway between the ends: start - 2 * control + end
    // is zero, so the curve is a plain line of length 2 and a formula that divides by that term
    // needs another way.
    for (const Case& c : {Case{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}}, Case{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                          Case{{1, 1, 1}, {4, -2, 3}, {0, 5, 2}}})
    {
        auto path = New<TweenPath>(Nodes({c.start, c.control, c.end}), false);
        double sum = 0.0;
        constexpr int kSteps = 20000;
        for (int i = 0; i < kSteps; ++i)
            sum += Vector3::Distance(path->GetPointUncorrected(static_cast<float>(i) / kSteps),
                                     path->GetPointUncorrected(static_cast<float>(i + 1) / kSteps));
        EXPECT_NEAR(Game::PathSolver::QuadraticLength(c.start, c.control, c.end), sum, 1e-3);
    }
}

// Writes each node as x, y, z, 4 bytes each with the lowest byte first, 12 bytes a node. Shifting
// makes the order independent of the machine: 1.5f has the bits 0x3FC00000 and becomes 00 00 C0
// 3F.
std::string Records(const std::vector<Vector3>& nodes)
{
    std::string bytes;
    for (const Vector3& node : nodes)
    {
        for (const float value : {node.x, node.y, node.z})
        {
            std::uint32_t bits;
            std::memcpy(&bits, &value, 4);
            for (int shift = 0; shift < 32; shift += 8)
                bytes += static_cast<char>((bits >> shift) & 0xFF);
        }
    }
    return bytes;
}

// Copies by size and not up to a terminator, since records are full of zero bytes.
Ref<quarn::Array<std::uint8_t>> Bytes(const std::string& text)
{
    auto bytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(text.size()));
    std::memcpy(bytes->Data(), text.data(), text.size());
    return bytes;
}

TEST(TweenPathFiles, RecordsDecodeInFileOrder)
{
    const std::vector<Vector3> nodes{{1.5f, -2.0f, 3.25f}, {0.0f, 1e6f, -0.5f}};
    // Covers files of 0, 12 and 24 bytes; no bytes give an empty list, not an error.
    for (std::size_t count = 0; count <= 2; ++count)
    {
        const std::vector<Vector3> expected(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(count));
        EXPECT_EQ(Copy(TweenPath::NodesFromBytes(Bytes(Records(expected)))), expected);
    }
    // A partial last record: the whole ones and a warning.
    LogCapture log;
    // 24 bytes of whole records plus 5 make 29: both nodes are kept and the remainder of 5 is
    // named in the warning.
    EXPECT_EQ(Copy(TweenPath::NodesFromBytes(Bytes(Records(nodes) + "abcde"))), nodes);
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"A path file ends in a partial record: its last 5 bytes were ignored"});
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { TweenPath::NodesFromBytes(nullptr); }));
}

TEST(TweenPathFiles, LoadsFromThePathsFolderOnly)
{
    TemporaryFolder data;
    EngineDouble::Reset();
    EngineDouble::s_DataPath = data.Path() + "/Data";
    const std::vector<Vector3> nodes{{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    data.Write("Data/Paths/arc.path", Records(nodes));
    // This file really exists one level above Paths, so refusing "../secret" below is shown to
    // come from the name and not from a missing file.
    data.Write("Data/secret.path", Records(nodes));

    EXPECT_EQ(Copy(TweenPath::LoadNodes(quarn::Str("arc"))), nodes);
    // The extension is added only when the name lacks it, so both spellings reach the same file.
    EXPECT_EQ(Copy(TweenPath::LoadNodes(quarn::Str("arc.path"))), nodes);
    // Constructing from a name loads the nodes and then picks the kind by their count, here three.
    auto path = New<TweenPath>(quarn::Str("arc"));
    EXPECT_EQ(path->solverKind, TweenPath::kQuadraticBezier);

    for (const char* name : {"../secret", "sub/arc", "sub\\arc", "..", ""})
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { TweenPath::LoadNodes(quarn::Str(name)); })) << name;
    // A well-formed name without a file raises a different exception from a malformed name, so
    // callers can tell the two apart.
    EXPECT_TRUE(Raises<quarn::FileNotFoundException>([] { TweenPath::LoadNodes(quarn::Str("missing")); }));
    // What is no path file is refused at once: a FIFO is not waited on.
    ASSERT_EQ(mkfifo(data.File("Data/Paths/fifo.path").c_str(), 0600), 0);
    // A folder with a fitting name passes the name check, so it must be turned down by what it is,
    // with an IOException like the FIFO.
    std::filesystem::create_directory(data.File("Data/Paths/folder.path"));
    for (const char* name : {"fifo", "folder"})
        EXPECT_TRUE(Raises<quarn::IOException>([&] { TweenPath::LoadNodes(quarn::Str(name)); })) << name;
    // The data path is static and would otherwise stay set for the tests that run after this one.
    EngineDouble::Reset();
}

}  // namespace
}  // namespace GameTests::tween_path
