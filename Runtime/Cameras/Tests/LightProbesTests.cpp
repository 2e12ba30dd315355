// Light-probe lookup: the outer cells' root solvers, the walk against a
// brute-force search over every cell, the walk's start and stop rules, the
// validation of damaged meshes, probe blending and the probe-set index.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Tests/ProbeMeshSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace light_probes_tests
{
// Weights may fall this far below 0 and still count as inside, so rounding on a shared face does
// not leave a point without a cell.
constexpr float kInside = -1e-4f;

// A point is in a cell when none of its four weights is negative beyond the tolerance. The weights
// (0, 0, 0, -1) of a point below a hull face therefore fail.
bool Contains(const Vector4f& w)
{
    return w.x >= kInside && w.y >= kInside && w.z >= kInside && w.w >= kInside;
}

Vector4f WeightsIn(const ProbeTetrahedralization& mesh, int cell, const Vector3f& p)
{
    // A mesh of that one cell: its neighbours lie outside, so the walk
    // stops after computing the cell's weights.
    ProbeTetrahedralization single;
    // Positions and hull rays are copied whole, so the probe indices in the one copied cell keep
    // their meaning.
    single.positions = mesh.positions;
    single.hullRays = mesh.hullRays;
    single.tetrahedra.push_back(mesh.tetrahedra[size_t(cell)]);
    int at = 0;
    Vector4f weights;
    float t = 0.0f;
    FindProbeTetrahedron(single, p, at, weights, t);
    return weights;
}

TEST(LightProbeLookupTest, OuterCellRoots)
{
    struct Case
    {
        const char* name;
        double a, b, c;
        double root;
    };
    // The columns are the coefficients of t^3 + a t^2 + b t + c. The solver takes the smallest
    // root that is not negative, or the largest root if all are negative: 1, 2 and -3 give 1,
    // while -1, -2 and -3 give -1.
    const Case cubics[] = {
        {"t^3 - 1: one real root", 0, 0, -1, 1},
        {"t^3 + 8: F = 0, the root is -cbrt(8)", 0, 0, 8, -2},
        {"(t + 2)^3: the triple root", 6, 12, 8, -2},
        {"(t - 1)(t - 2)(t + 3): the smallest non-negative", 0, -7, 6, 1},
        {"(t + 1)(t + 2)(t + 3): none non-negative, the largest", 6, 11, 6, -1},
        {"(t - 0.5)(t^2 + 1): one real root", -0.5, 1, -0.5, 0.5},
    };
    for (const Case& c : cubics)
        EXPECT_NEAR(SolveOuterCellCubic(c.a, c.b, c.c), c.root, 1e-6) << c.name;

    struct QuadraticCase
    {
        const char* name;
        float a, b, c;
        float root;
    };
    // For a t^2 + b t + c the cases without a usable root give 0. With a = 0 the root is -c / b,
    // here 4 / 2 = 2, and with both a and b at 0 nothing is divided.
    const QuadraticCase quadratics[] = {
        {"a = b = 0", 0, 0, 5, 0},
        {"a = 0: linear", 0, 2, -4, 2},
        {"two roots: the larger for a > 0", 1, 0, -4, 2},
        {"no real root", 1, 0, 4, 0},
    };
    for (const QuadraticCase& q : quadratics)
        EXPECT_FLOAT_EQ(SolveOuterCellQuadratic(q.a, q.b, q.c), q.root) << q.name;
}

// The parameter is the jitter given to the lattice, 0 for a regular cube.
class ProbeWalkTest : public ::testing::TestWithParam<float>
{
};

// Random points inside and around an 8-probe cube: the walk ends in a cell
// that contains the point, as a search over every cell confirms, whether it
// starts at cell 0 or from the previous point's cell.
TEST_P(ProbeWalkTest, RandomPointsLandInACellTheBruteForceSearchAgreesWith)
{
    const ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2, GetParam());
    ASSERT_TRUE(ValidateProbeTetrahedralization(mesh, nullptr));
    // The cube is split into 6 tetrahedra, and each of its 6 faces into 2 triangles with an outer
    // cell on each, which makes 12.
    ASSERT_EQ(mesh.tetrahedra.size(), 6u + 12u);
    std::mt19937 random(11);
    // The range reaches 1.5 beyond the unit cube on each side. Only about one point in 64 falls
    // inside the cube, so the outer cells get most of the test.
    std::uniform_real_distribution<float> coordinate(-1.5f, 2.5f);
    int hint = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const Vector3f p(coordinate(random), coordinate(random), coordinate(random));
        // The search stops at the first cell that holds the point. On a shared face several cells
        // do, so the walk's cell is checked for containment and not against this index.
        int bruteForce = -1;
        for (int cell = 0; cell < int(mesh.tetrahedra.size()) && bruteForce < 0; ++cell)
            if (Contains(WeightsIn(mesh, cell, p)))
                bruteForce = cell;
        ASSERT_GE(bruteForce, 0) << "the cells cover space";

        for (bool fromHint : {false, true})
        {
            int cell = fromHint ? hint : 0;
            Vector4f weights;
            float t = 0.0f;
            FindProbeTetrahedron(mesh, p, cell, weights, t);
            ASSERT_TRUE(Contains(weights)) << i << " from hint " << fromHint;
            EXPECT_TRUE(Contains(WeightsIn(mesh, cell, p)));
            EXPECT_NEAR(weights.x + weights.y + weights.z + weights.w, 1.0f, 1e-4f);
            const ProbeTetrahedron& found = mesh.tetrahedra[size_t(cell)];
            if (!found.IsOuterCell())
            {
                // In an inner cell the weights are barycentric, so blending the corner positions
                // with them has to give the point back. Its t is exactly 0, while an outer cell
                // reports a t of 0 or more.
                Vector3f blended(0, 0, 0);
                for (int v = 0; v < 4; ++v)
                    blended += mesh.positions[size_t(found.indices[v])] * weights[v];
                EXPECT_NEAR(Magnitude(blended - p), 0.0f, 1e-4f) << i;
                EXPECT_EQ(t, 0.0f);
            }
            else
                EXPECT_GE(t, 0.0f);
            hint = cell;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cubes, ProbeWalkTest, ::testing::Values(0.0f, 0.1f),
                         [](const auto& info) { return info.param == 0.0f ? "Regular" : "Jittered"; });

TEST(LightProbeLookupTest, AStartOutsideTheCellsStartsAtCellZero)
{
    const ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2);
    const Vector3f p(0.8f, 0.3f, 0.6f);
    int reference = 0;
    Vector4f expected;
    float t = 0.0f;
    FindProbeTetrahedron(mesh, p, reference, expected, t);
    // A negative start and one just past the last cell are both replaced by 0. The walk then takes
    // the same steps as the reference, so even the weights can be compared exactly.
    for (int start : {-5, int(mesh.tetrahedra.size())})
    {
        int cell = start;
        Vector4f weights;
        FindProbeTetrahedron(mesh, p, cell, weights, t);
        EXPECT_EQ(cell, reference) << start;
        EXPECT_EQ(weights, expected) << start;
    }
}

TEST(LightProbeLookupTest, APointOnASharedFaceStaysInTheCellItStartsIn)
{
    const ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2);
    const ProbeTetrahedron& first = mesh.tetrahedra[0];
    int face = 0;
    // Looks for a face of cell 0 with an inner cell behind it. The loop has no bound of its own
    // and relies on the lattice giving cell 0 such a neighbour.
    while (first.neighbors[face] < 0 || mesh.tetrahedra[size_t(first.neighbors[face])].IsOuterCell())
        ++face;
    Vector3f centroid(0, 0, 0);
    for (int v = 0; v < 4; ++v)
        if (v != face)
            centroid += mesh.positions[size_t(first.indices[v])] / 3.0f;
    for (int start : {0, first.neighbors[face]})
    {
        int cell = start;
        Vector4f weights;
        float t = 0.0f;
        FindProbeTetrahedron(mesh, centroid, cell, weights, t);
        // Both cells hold the centroid, with a weight of about 0 for the corner opposite the face.
        // The walk must not leave over a tiny negative weight, or it could go back and forth
        // between the two.
        EXPECT_EQ(cell, start);
        EXPECT_NEAR(std::min({weights.x, weights.y, weights.z, weights.w}), 0.0f, 1e-6f);
    }
}

TEST(LightProbeLookupTest, APointBelowAHullFaceIsNeverInItsOuterCell)
{
    const ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2);
    for (int c = 0; c < int(mesh.tetrahedra.size()); ++c)
    {
        const ProbeTetrahedron& cell = mesh.tetrahedra[size_t(c)];
        if (!cell.IsOuterCell())
            continue;
        const Vector3f a = mesh.positions[size_t(cell.indices[0])];
        const Vector3f b = mesh.positions[size_t(cell.indices[1])];
        const Vector3f cc = mesh.positions[size_t(cell.indices[2])];
        // For the corner order of an outer cell this cross product points out of the hull, so the
        // factor -0.05 moves the point a little way inside.
        const Vector3f inward = Normalize(Cross(cc - a, b - a)) * -0.05f;
        const Vector3f below = (a + b + cc) / 3.0f + inward;
        float t = 0.0f;
        // Below the face no blend is computed: the three probe weights are 0, and the -1 in the
        // last lane sends the walk through the face to the inner side.
        EXPECT_EQ(OuterCellWeights(mesh, cell, below, t), Vector4f(0, 0, 0, -1)) << c;
        EXPECT_LT(t, 0.0f);
        // The walk starts in the very outer cell that rejects the point, so it has to step out of
        // it.
        int found = c;
        Vector4f weights;
        FindProbeTetrahedron(mesh, below, found, weights, t);
        EXPECT_FALSE(mesh.tetrahedra[size_t(found)].IsOuterCell()) << c;
    }
}

TEST(LightProbeLookupTest, DamagedMeshesAreRefusedAndTheWalkStopsOnABadNeighbour)
{
    struct Case
    {
        const char* name;
        void (*damage)(ProbeTetrahedralization&);
        const char* reason;
    };
    // Each row damages a fresh lattice of 8 probes and 18 cells in one place. Index 8 is the first
    // that does not exist, and with only two hull rays left an outer cell on any other probe has
    // no ray.
    const Case cases[] = {
        {"probe index past the probes", [](ProbeTetrahedralization& m) { m.tetrahedra[0].indices[2] = 8; },
         "a cell names a probe that does not exist"},
        {"negative inner probe", [](ProbeTetrahedralization& m) { m.tetrahedra[6].indices[0] = -3; },
         "a cell names a probe that does not exist"},
        {"neighbour past the cells", [](ProbeTetrahedralization& m) { m.tetrahedra[0].neighbors[1] = 999; },
         "a cell names a neighbour that does not exist"},
        {"outer cell without rays", [](ProbeTetrahedralization& m) { m.hullRays.resize_uninitialized(2); },
         "an outer cell names a probe without a hull ray"},
    };
    for (const Case& c : cases)
    {
        ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2);
        c.damage(mesh);
        const char* reason = nullptr;
        EXPECT_FALSE(ValidateProbeTetrahedralization(mesh, &reason)) << c.name;
        EXPECT_STREQ(reason, c.reason) << c.name;

        LightProbes probes;
        ReportCapture reports;
        // The values match the probe count, so the damaged mesh is what makes SetData refuse.
        dynamic_array<SphericalHarmonicsL2> values(mesh.positions.size(), SphericalHarmonicsL2(), kMemTest);
        EXPECT_FALSE(probes.SetData(mesh, values, dynamic_array<LightProbeOcclusion>(kMemTest))) << c.name;
        EXPECT_TRUE(reports.Contains(std::string("Light probe data is damaged: ") + c.reason + ".")) << c.name;
        // A refused set leaves no probes behind.
        EXPECT_EQ(probes.GetProbeCount(), 0);
    }

    // Unvalidated data that sends the walk outside the cells: it stops.
    ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2);
    for (ProbeTetrahedron& cell : mesh.tetrahedra)
        for (int32_t& neighbor : cell.neighbors)
            neighbor = 1000;
    // The point is far outside cell 0, so the walk wants to leave, but neighbour 1000 is no cell.
    // It stops and reports the last valid cell.
    int cell = 0;
    Vector4f weights;
    float t = 0.0f;
    FindProbeTetrahedron(mesh, Vector3f(40, 40, 40), cell, weights, t);
    EXPECT_EQ(cell, 0);
}

TEST(LightProbeLookupTest, ProbesBlendLinearlyInsideTheHull)
{
    ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2, 0.1f);
    dynamic_array<SphericalHarmonicsL2> values(kMemTest);
    dynamic_array<LightProbeOcclusion> occlusion(kMemTest);
    for (const Vector3f& p : mesh.positions)
    {
        SphericalHarmonicsL2 sh;
        // A linear function of position is blended exactly inside a tetrahedron, even with
        // jittered probes, so x = 0.3 must come back as 0.3. The constant 1 in the last
        // coefficient shows that the weights sum to 1.
        sh.Get(0, 0) = p.x;
        sh.Get(2, 8) = 1.0f;
        values.push_back(sh);
        LightProbeOcclusion record;
        record.lightIndex[0] = 2;
        record.occlusion[0] = p.y;
        occlusion.push_back(record);
    }
    LightProbes probes;
    // The mesh is passed without std::move because its positions are read again for probe 7.
    ASSERT_TRUE(probes.SetData(mesh, values, occlusion));
    LightProbeInterpolation at;
    ASSERT_TRUE(probes.Interpolate(Vector3f(0.3f, 0.6f, 0.4f), -1, at));
    SphericalHarmonicsL2 sh;
    probes.GetInterpolatedSH(at, sh);
    EXPECT_NEAR(sh.Get(0, 0), 0.3f, 1e-4f);  // a linear function is reproduced
    EXPECT_NEAR(sh.Get(2, 8), 1.0f, 1e-5f);
    const Vector4f blended = probes.GetOcclusion(at, -1);
    EXPECT_EQ(blended.x, 1.0f);  // no probe names channel 0
    EXPECT_NEAR(blended.z, 0.6f, 1e-4f);
    // A probe index instead of -1 takes that probe's record alone, so the result is the y of probe
    // 7 and not the blend.
    const Vector4f fixed = probes.GetOcclusion(at, 7);
    EXPECT_NEAR(fixed.z, mesh.positions[7].y, 1e-6f);

    LightProbes empty;
    EXPECT_FALSE(empty.Interpolate(Vector3f(0, 0, 0), 0, at));
    // The variable still held a cell from the successful lookup, so a failed one has to overwrite
    // it with -1. Occlusion then reads as 1 in all channels.
    EXPECT_EQ(at.tetrahedron, -1);
    EXPECT_EQ(empty.GetOcclusion(at, -1), Vector4f(1, 1, 1, 1));
}

TEST(LightProbeLookupTest, ProbeSetIndexFindsSetsByHash)
{
    dynamic_array<ProbeSetRange> sets(kMemTest);
    // The hashes are out of order, and two share the first half, so the second half has to decide
    // between them.
    const Hash128 hashes[] = {{2, 0}, {1, 9}, {1, 5}, {0xFFFFFFFFFFFFFFFFull, 1}};
    for (int i = 0; i < 4; ++i)
        sets.push_back(ProbeSetRange{hashes[i], 100 * (i + 1), 10});
    ProbeSetIndex index;
    index.entries.push_back(ProbeSetIndexEntry{Hash128(7, 7), Hash128(7, 7), 5});  // emptied by the rebuild
    RebuildProbeSetIndex(sets, index);
    // Four entries instead of five show that the old entry was removed before the new ones were
    // added.
    ASSERT_EQ(index.entries.size(), 4u);
    EXPECT_EQ(index.entries[0].hash, Hash128(1, 5));                      // first half first, then the second
    // Read as signed, this first half would be -1 and the entry would come first.
    EXPECT_EQ(index.entries[3].hash, Hash128(0xFFFFFFFFFFFFFFFFull, 1));  // compared unsigned
    EXPECT_EQ(index.entries[0].hashCopy, index.entries[0].hash);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FindProbeSetFirstIndex(index, hashes[i]), 100 * (i + 1));
    // The missing hashes fall between existing entries, (1, 6) between (1, 5) and (1, 9), so a
    // search that returned the nearest entry would fail here.
    EXPECT_EQ(FindProbeSetFirstIndex(index, Hash128(1, 6)), -1);
    EXPECT_EQ(FindProbeSetFirstIndex(index, Hash128(3, 0)), -1);
    EXPECT_EQ(FindProbeSetFirstIndex(ProbeSetIndex(), Hash128(1, 5)), -1);
}
}  // namespace light_probes_tests
