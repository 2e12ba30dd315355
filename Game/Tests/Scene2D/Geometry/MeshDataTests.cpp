// MeshData: welding, finishing, transforming, appending, bounds, the builder
// pool and its capacity, strokes, outline loops, clipping, the alpha at a
// position, and the binary form (golden bytes, refusals); MeshEdge
// equality; the point list of PointPath; FacetType registration.

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/IO/MemoryStream.h"

namespace GameTests::mesh_data_tests
{

using Game::FacetType;
using Game::MeshBuilder;
using Game::MeshData;
using Game::MeshEdge;
using Game::PointPath;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Counts the pool's builders that exist and aren't free. Both the pool and its entries are checked
// for null, so it can be called before any mesh was built.
std::int32_t BuildersInUse()
{
    std::int32_t inUse = 0;
    if (MeshBuilder::pool)
        for (Ref<MeshBuilder> builder : *MeshBuilder::pool)
            inUse += builder && !builder->IsFree() ? 1 : 0;
    return inUse;
}

// Every test starts with the built-in facet types and leaves every builder
// free (the pool is class-wide), so each finishes the meshes it builds.
class MeshDataTest : public ::testing::Test
{
protected:
    void SetUp() override { FacetType::InitBuiltIns(); }
    // The pool is shared by the whole process, so a leaked builder would make a later test fail.
    // Checking here puts the failure on the test that caused it.
    void TearDown() override { EXPECT_EQ(BuildersInUse(), 0) << "a test left a mesh under construction"; }

    // The mesh holds a pool builder until it is finished, so a test that calls this must also call
    // Refresh or an operation that finishes the mesh.
    static Ref<MeshData> Building(bool weld = true) { return New<MeshData>(FacetType::triangleType, weld); }

    // A finished triangle mesh of these vertices (alpha 255, normal (0, 0))
    // and indices.
    static Ref<MeshData> Finished(std::initializer_list<Vector2> points, std::initializer_list<std::int32_t> indices)
    {
        // Without welding and without the index flag, equal points stay separate and the index
        // list is exactly the one passed in.
        Ref<MeshData> mesh = Building(false);
        for (Vector2 p : points)
            mesh->AddVertex(false, p.x, p.y);
        for (std::int32_t i : indices)
            mesh->AddIndex(i);
        mesh->Refresh();
        return mesh;
    }
};

// Copies a managed array into a vector, so a test can compare it with a literal list and print it
// on failure.
template <class T>
std::vector<T> Values(const Ref<quarn::Array<T>>& array)
{
    return std::vector<T>(array->begin(), array->end());
}

// Flattens the pairs to x, y, x, y. The vector comparison is then exact, whereas comparing Vector2
// values allows a tolerance.
std::vector<float> Floats(const Ref<quarn::Array<Vector2>>& array)
{
    std::vector<float> values;
    for (const Vector2& v : *array)
    {
        values.push_back(v.x);
        values.push_back(v.y);
    }
    return values;
}

void ExpectNear(Vector2 actual, Vector2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

// ---- Vertices and welding -------------------------------------------------------------------

TEST_F(MeshDataTest, AddVertexWeldsOnlyIdenticalIndexedVertices)
{
    struct Call
    {
        std::int32_t alpha;
        bool withIndex;
        float x, y, nx, ny;
    };
    struct Case
    {
        const char* name;
        bool weld;
        std::vector<Call> calls;
        // What each call returns: the index it appended, or -1 when it appended none.
        std::vector<std::int32_t> results;
        std::int32_t vertexCount;
        std::vector<std::int32_t> indices;
    };
    // Welding compares position, normal and alpha together, and just for calls that add an index.
    // In the last row the first two calls store vertices 0 and 1 without an index; the third
    // matches both and takes 1, the later one.
    const Case cases[] = {
        {"the same vertex twice", true, {{255, true, 1, 2, 0, 0}, {255, true, 1, 2, 0, 0}}, {0, 0}, 1, {0, 0}},
        {"another alpha", true, {{255, true, 1, 2, 0, 0}, {254, true, 1, 2, 0, 0}}, {0, 1}, 2, {0, 1}},
        {"another normal", true, {{255, true, 1, 2, 0, 0}, {255, true, 1, 2, 0, 1}}, {0, 1}, 2, {0, 1}},
        {"without the index flag, even when welding",
         true,
         {{255, false, 1, 2, 0, 0}, {255, false, 1, 2, 0, 0}},
         {-1, -1},
         2,
         {}},
        {"not welding", false, {{255, true, 1, 2, 0, 0}, {255, true, 1, 2, 0, 0}}, {0, 1}, 2, {0, 1}},
        {"positions equal within Vector2's tolerance",
         true,
         {{255, true, 1, 2, 0, 0}, {255, true, 1.000001f, 2, 0, 0}},
         {0, 0},
         1,
         {0, 0}},
        {"the latest equal vertex is reused",
         true,
         {{255, false, 1, 2, 0, 0}, {255, false, 1, 2, 0, 0}, {255, true, 1, 2, 0, 0}},
         {-1, -1, 1},
         2,
         {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<MeshData> mesh = Building(c.weld);
        std::vector<std::int32_t> results;
        for (const Call& call : c.calls)
            results.push_back(mesh->AddVertex(call.alpha, call.withIndex, call.x, call.y, call.nx, call.ny));
        EXPECT_EQ(results, c.results);
        // Finishing also returns the builder, which TearDown insists on.
        mesh->Refresh();
        EXPECT_EQ(mesh->GetPositions()->Length(), c.vertexCount);
        EXPECT_EQ(Values(mesh->GetIndices()), c.indices);
    }
}

TEST_F(MeshDataTest, RefreshFinishesOnceIntoExactArrays)
{
    // The two indexed vertices append 0 and 1 by themselves, and the triangle adds 0, 1, 0 after
    // them, hence five indices. The short overload fills in alpha 255 and the normal (0, 0).
    Ref<MeshData> mesh = Building();
    mesh->AddVertex(200, true, 1, 2, 0.5f, 0);
    mesh->AddVertex(true, 3, 4);
    mesh->AddTriangle(0, 1, 0);
    EXPECT_EQ(BuildersInUse(), 1);
    mesh->Refresh();
    EXPECT_EQ(BuildersInUse(), 0);
    EXPECT_EQ(Floats(mesh->GetPositions()), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(Floats(mesh->GetNormals()), (std::vector<float>{0.5f, 0, 0, 0}));
    EXPECT_EQ(Values(mesh->GetAlphas()), (std::vector<std::int32_t>{200, 255}));
    EXPECT_EQ(Values(mesh->GetIndices()), (std::vector<std::int32_t>{0, 1, 0, 1, 0}));

    // Kept to show that a second Refresh leaves the same array objects in place instead of
    // building new ones.
    auto positions = mesh->GetPositions();
    auto indices = mesh->GetIndices();
    mesh->Refresh();
    EXPECT_EQ(mesh->GetPositions(), positions);
    EXPECT_EQ(mesh->GetIndices(), indices);
}

TEST_F(MeshDataTest, AlphaAtAPositionIsTheFirstBuilderVertexThere)
{
    // Two vertices share one position, and the first one's alpha wins, unlike welding, which takes
    // the latest match. The lookups run while the builder is still held; a position without a
    // vertex gives 255.
    Ref<MeshData> mesh = Building(false);
    mesh->AddVertex(80, false, 1, 1, 0, 0);
    mesh->AddVertex(90, false, 1, 1, 0, 0);
    EXPECT_EQ(mesh->GetAlphaAtPosition(1, 1), 80);
    EXPECT_EQ(mesh->GetAlphaAtPosition(1.000001f, 1), 80);
    EXPECT_EQ(mesh->GetAlphaAtPosition(2, 1), 255);
    mesh->Refresh();
}

// ---- Transform, append, primitives, bounds --------------------------------------------------

TEST_F(MeshDataTest, CreateTransformedScalesOffsetsThenRotatesAboutTheOrigin)
{
    struct Case
    {
        const char* name;
        float offsetX, offsetY, scale, rotation;
        Vector2 position, normal;
    };
    // In the first row (1, 0) becomes (2, 0) and then (3, 0); adding the offset before scaling
    // would give (4, 0). In the second the point is moved to (2, 0) and then turned a quarter to
    // (0, 2), while the normal is just turned.
    const Case cases[] = {
        {"scale and offset; normals never scaled", 1, 0, 2, 0, {3, 0}, {1, 0}},
        {"the offset is rotated too", 1, 0, 1, static_cast<float>(M_PI / 2), {0, 2}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<MeshData> source = Building(false);
        source->AddVertex(77, true, 1, 0, 1, 0);
        Ref<MeshData> moved = MeshData::CreateTransformed(source, c.offsetX, c.offsetY, c.scale, c.rotation);
        EXPECT_FALSE(source->builder) << "the source is finished first";
        ExpectNear((*moved->GetPositions())[0], c.position);
        ExpectNear((*moved->GetNormals())[0], c.normal);
        EXPECT_EQ(Values(moved->GetAlphas()), std::vector<std::int32_t>{77});
        EXPECT_EQ(Values(moved->GetIndices()), std::vector<std::int32_t>{0});
        // The copy doesn't weld, although it keeps the facet type, and it has a serial of its own.
        EXPECT_FALSE(moved->weld);
        EXPECT_EQ(moved->GetFacetType(), FacetType::triangleType);
        EXPECT_NE(moved->serial, source->serial);
        EXPECT_EQ((*source->GetPositions())[0].x, 1.0f) << "the source is untouched";
    }
}

TEST_F(MeshDataTest, AppendWhileBuildingConsumesTheOther)
{
    // This mesh already holds one vertex, so the other's indices 0 and 1 must arrive as 1 and 2.
    Ref<MeshData> mesh = Building(false);
    mesh->AddVertex(10, true, 0, 0, 0, 0);
    Ref<MeshData> other = Building(false);
    other->AddVertex(20, true, 5, 5, 1, 0);
    other->AddVertex(30, true, 6, 6, 0, 1);
    mesh->Append(other);
    EXPECT_FALSE(other->builder);
    // The one still in use belongs to mesh: the append finished the other and gave its builder
    // back.
    EXPECT_EQ(BuildersInUse(), 1);
    mesh->Refresh();
    EXPECT_EQ(Floats(mesh->GetPositions()), (std::vector<float>{0, 0, 5, 5, 6, 6}));
    EXPECT_EQ(Floats(mesh->GetNormals()), (std::vector<float>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(Values(mesh->GetAlphas()), (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(Values(mesh->GetIndices()), (std::vector<std::int32_t>{0, 1, 2}));
}

TEST_F(MeshDataTest, AppendToAFinishedMeshJoinsTheArrays)
{
    Ref<MeshData> mesh = Finished({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2});
    // Indices in reverse order, so that the shift by the three existing vertices shows: 2, 1, 0
    // become 5, 4, 3.
    Ref<MeshData> other = Finished({{5, 5}, {6, 5}, {5, 6}}, {2, 1, 0});
    // Reading the bounds before the append makes sure that a remembered value exists, which the
    // append then has to discard.
    EXPECT_EQ(mesh->GetBounds().width, 1.0f);
    mesh->Append(other);
    EXPECT_EQ(Floats(mesh->GetPositions()), (std::vector<float>{0, 0, 1, 0, 0, 1, 5, 5, 6, 5, 5, 6}));
    EXPECT_EQ(Values(mesh->GetIndices()), (std::vector<std::int32_t>{0, 1, 2, 5, 4, 3}));
    EXPECT_EQ(mesh->GetPrimitiveCount(), 2);
    EXPECT_EQ(mesh->GetBounds().width, 6.0f) << "bounds recomputed";
    EXPECT_EQ(other->GetPositions()->Length(), 3) << "the other is untouched";
}

TEST_F(MeshDataTest, GetBoundsTakesTheLargestYAsY)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For these two points x is the smallest x, but y is the largest y, 3, so the rectangle spans
    // downwards from y to y - height. Code that uses the bounds must allow for this.
    Ref<MeshData> mesh = Finished({{0, 0}, {2, 3}}, {});
    OmbraEngine::Rect bounds = mesh->GetBounds();
    EXPECT_EQ(bounds.x, 0.0f);
    EXPECT_EQ(bounds.y, 3.0f);
    EXPECT_EQ(bounds.width, 2.0f);
    EXPECT_EQ(bounds.height, 3.0f);

    // A NaN in one x spoils x and width, while y and height come from the y values alone and stay
    // right.
    Ref<MeshData> withNaN = Finished({{0, 0}, {nan, 3}, {2, 1}}, {});
    bounds = withNaN->GetBounds();
    EXPECT_TRUE(std::isnan(bounds.x) && std::isnan(bounds.width));
    EXPECT_EQ(bounds.y, 3.0f);
    EXPECT_EQ(bounds.height, 3.0f);

    // With no vertex there is nothing to start from. The second call must raise as well: a failed
    // computation may not leave the bounds marked as up to date.
    Ref<MeshData> empty = Finished({}, {});
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { empty->GetBounds(); }));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { empty->GetBounds(); })) << "still dirty";
}

TEST_F(MeshDataTest, PrimitiveCountFollowsTheFacetType)
{
    // This form makes finished arrays of a given size: 2 quads of 4 indices and 8 vertices, with
    // no builder involved.
    Ref<MeshData> quads = New<MeshData>(FacetType::quadType, 2, 8);
    EXPECT_EQ(quads->GetPositions()->Length(), 8);
    EXPECT_EQ(quads->GetIndices()->Length(), 8);
    EXPECT_TRUE(quads->weld);
    EXPECT_EQ(quads->GetPrimitiveCount(), 2);

    // Seven indices make two whole triangles; the leftover index isn't counted. The count works
    // before the mesh is finished.
    Ref<MeshData> building = Building();
    building->AddTriangle(0, 0, 0);
    building->AddTriangle(0, 0, 0);
    building->AddIndex(0);
    EXPECT_EQ(building->GetPrimitiveCount(), 2);
    building->Refresh();
}

// ---- The builder pool -------------------------------------------------------------------------

TEST_F(MeshDataTest, AFourthMeshUnderConstructionGetsNoBuilder)
{
    LogCapture log;
    // These take the three builders of the pool, which must happen without a report.
    Ref<MeshData> first = Building(), second = Building(), third = Building();
    EXPECT_TRUE(log.Texts().empty());
    Ref<MeshData> fourth = Building();
    // The constructor doesn't raise when the pool is used up. It reports and leaves the mesh
    // without a builder, and the failure comes with the first vertex added.
    EXPECT_FALSE(fourth->builder);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"MeshData: all 3 mesh builders are in use by unfinished meshes; "
                                                    "the new mesh gets none"});
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { fourth->AddVertex(true, 0, 0); }));

    // Any finished mesh frees a builder for the next one. The fourth mesh still has none, so it
    // isn't refreshed at the end.
    second->Refresh();
    Ref<MeshData> fifth = Building();
    EXPECT_TRUE(fifth->builder);
    first->Refresh();
    third->Refresh();
    fifth->Refresh();
}

// Kept out of line so that references to the dropped meshes don't linger in the calling test's
// frame, where they could keep the meshes alive.
[[gnu::noinline]] void DropUnfinishedMeshes()
{
    // As many meshes as the pool holds, so the pool is full when they are dropped and every
    // builder has to come back.
    for (int i = 0; i < MeshBuilder::kPoolSize; ++i)
        New<MeshData>(FacetType::triangleType, true)->AddVertex(true, 1, 1);
}

TEST_F(MeshDataTest, AMeshDroppedUnfinishedFreesItsBuilder)
{
    DropUnfinishedMeshes();
    // No Refresh ran for these meshes, so their builders return through garbage collection, and
    // the test collects until the count reaches zero.
    EXPECT_TRUE(quarn::testing::CollectUntil([] { return BuildersInUse() == 0; }));
    Ref<MeshData> mesh = Building();
    ASSERT_TRUE(mesh->builder);
    // Each dropped mesh had added one vertex, so a count of 0 shows that the old contents were
    // cleared.
    EXPECT_EQ(mesh->builder->vertexCount, 0) << "a reclaimed builder starts empty";
    mesh->Refresh();
}

TEST_F(MeshDataTest, WritesBeyondTheBuilderAreRefusedAndReportedOnce)
{
    LogCapture log;
    Ref<MeshData> mesh = Building(false);
    // Fills the vertices to exactly the limit without adding an index. Reaching the limit is still
    // allowed and must not be reported.
    for (std::int32_t i = 0; i < MeshBuilder::kCapacity; ++i)
        mesh->AddVertex(false, static_cast<float>(i), 0);
    EXPECT_TRUE(log.Texts().empty());

    auto path = New<PointPath>(false);
    path->AddPoint(0, 0);
    path->AddPoint(1, 0);
    // The first of three refused writes. The stroke and the append that follow must leave the
    // counts alone too, and together they give a single report.
    EXPECT_EQ(mesh->AddVertex(false, 0, 1), -1);
    mesh->AddStroke(path, false);
    Ref<MeshData> other = Building();
    other->AddVertex(true, 0, 0);
    mesh->Append(other);
    EXPECT_TRUE(other->builder) << "a refused append leaves the other alone";
    // The refused append didn't finish this mesh, so the test has to.
    other->Refresh();
    // Nothing may be written in part: the vertex count stays at the limit and no index of the
    // refused stroke is left behind.
    EXPECT_EQ(mesh->builder->vertexCount, MeshBuilder::kCapacity);
    EXPECT_EQ(mesh->builder->indexCount, 0);
    const std::string report = "MeshData: a mesh under construction holds at most 65535 vertices and 65535 indices; "
                               "geometry beyond that is dropped (mesh " +
                               std::to_string(mesh->serial) + ")";
    EXPECT_EQ(log.Texts(), std::vector<std::string>{report});

    // Indices run out on their own too.
    Ref<MeshData> indexed = Building(true);
    // This call adds the first index, so the loop from 1 brings the count to the limit while there
    // is still a single vertex.
    indexed->AddVertex(true, 0, 0);
    for (std::int32_t i = 1; i < MeshBuilder::kCapacity; ++i)
        indexed->AddIndex(0);
    // The vertex would weld and need no room, but its index has none, so the call is refused.
    EXPECT_EQ(indexed->AddVertex(true, 0, 0), -1);
    indexed->AddTriangle(0, 0, 0);
    EXPECT_EQ(indexed->builder->indexCount, MeshBuilder::kCapacity);
    // The limit is reported once per mesh, so the second mesh adds a line of its own.
    EXPECT_EQ(log.Texts().size(), 2u);
    indexed->Refresh();
    mesh->Refresh();
}

// ---- Strokes, outlines, clipping --------------------------------------------------------------

TEST_F(MeshDataTest, AddStrokeAppendsTheBandAlongThePath)
{
    Ref<MeshData> mesh = Building();
    mesh->AddVertex(80, true, 10, 0, 0, 0);  // a vertex of the shape at the path's end
    auto path = New<PointPath>(false);
    path->AddPoint(0, 0);
    path->AddPoint(10, 0);
    mesh->AddStroke(path, true);
    mesh->Refresh();
    // The path's end takes alpha 80 from the shape there and welds with vertex 0; its start finds
    // no vertex and becomes vertex 1 with alpha 255. The two outer vertices repeat the path's
    // positions, with alpha 0 and the normal (0, 1), so the band's width lies in the normals.
    EXPECT_EQ(Floats(mesh->GetPositions()), (std::vector<float>{10, 0, 0, 0, 10, 0, 0, 0}));
    EXPECT_EQ(Floats(mesh->GetNormals()), (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(Values(mesh->GetAlphas()), (std::vector<std::int32_t>{80, 255, 0, 0}));
    // The leading 0 belongs to the shape's own vertex; the band follows as the triangles 1, 2, 0
    // and 1, 3, 2.
    EXPECT_EQ(Values(mesh->GetIndices()), (std::vector<std::int32_t>{0, 1, 2, 0, 1, 3, 2}));
}

TEST_F(MeshDataTest, AddStrokeGrowsTheScratchForLongPaths)
{
    Ref<MeshData> mesh = Building();
    auto path = New<PointPath>(true);
    // Long enough to make the shared scratch array grow, yet the 3000 vertices of the band stay
    // well below the builder's limit.
    const std::int32_t count = 1500;
    for (std::int32_t i = 0; i < count; ++i)
    {
        double angle = 2.0 * M_PI * i / count;
        path->AddPoint(static_cast<float>(300.0 * std::cos(angle)), static_cast<float>(300.0 * std::sin(angle)));
    }
    mesh->AddStroke(path, false);
    EXPECT_GE(MeshData::strokePoints->Length(), count);
    EXPECT_EQ(mesh->builder->vertexCount, 2 * count) << "a mitre at every point of the counter-clockwise loop";
    mesh->Refresh();
}

// Copies each loop into plain vectors for comparison and checks on the way that every path is
// closed.
std::vector<std::vector<Vector2>> LoopPoints(const Ref<MeshData>& mesh)
{
    std::vector<std::vector<Vector2>> loops;
    for (Ref<PointPath>& path : *mesh->FindOutlineLoops())
    {
        EXPECT_TRUE(path->get_Closed());
        std::vector<Vector2>& points = loops.emplace_back();
        for (std::int32_t i = 0; i < path->get_Count(); ++i)
            points.push_back(path->GetPoint(i));
    }
    return loops;
}

TEST_F(MeshDataTest, OutlineLoopsFollowTheBoundaryEdges)
{
    using Loops = std::vector<std::vector<Vector2>>;
    struct Case
    {
        const char* name;
        std::vector<Vector2> points;
        std::vector<std::int32_t> triangles;
        Loops loops;
    };
    const Vector2 a(0, 0), b(10, 0), c(10, 10), d(0, 10), e(5, 5);
    // An edge shared by two triangles isn't part of the outline, in whichever direction each runs
    // it. The fan has 12 edges; the 4 spokes occur twice and drop out, which leaves the 4 sides.
    // Each expected loop begins with the start of its last boundary edge: for a, b, d that is d to
    // a.
    const Case cases[] = {
        {"one triangle: a loop of 3", {a, b, d}, {0, 1, 2}, {{d, a, b}}},
        {"two triangles sharing an edge: one loop of 4", {a, b, c, d}, {0, 1, 2, 0, 2, 3}, {{d, a, b, c}}},
        {"a fan around the centre: the inner edges drop out",
         {a, b, c, d, e},
         {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0},
         {{d, a, b, c}}},
        {"two apart: two loops, the last counted first",
         {a, b, d, Vector2(20, 0), Vector2(30, 0), Vector2(20, 10)},
         {0, 1, 2, 3, 4, 5},
         {{Vector2(20, 10), Vector2(20, 0), Vector2(30, 0)}, {d, a, b}}},
        {"the same triangle twice: no boundary", {a, b, d}, {0, 1, 2, 2, 1, 0}, {}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Ref<MeshData> mesh = Building(false);
        for (Vector2 p : k.points)
            mesh->AddVertex(false, p.x, p.y);
        for (std::int32_t i : k.triangles)
            mesh->AddIndex(i);
        // Runs while the mesh is still under construction; the Refresh comes after the comparison.
        Loops loops = LoopPoints(mesh);
        ASSERT_EQ(loops.size(), k.loops.size());
        for (std::size_t i = 0; i < loops.size(); ++i)
        {
            ASSERT_EQ(loops[i].size(), k.loops[i].size());
            for (std::size_t j = 0; j < loops[i].size(); ++j)
                EXPECT_TRUE(loops[i][j] == k.loops[i][j]) << "loop " << i << " point " << j;
        }
        mesh->Refresh();
    }
}

TEST_F(MeshDataTest, AddOutlineStrokesEachLoopOntoTheShape)
{
    // A counter-clockwise triangle: the loop runs the same way, so the band
    // lies inside it, its polyline vertices are the triangle's own corners
    // and the three corners get one mitre vertex each.
    Ref<MeshData> mesh = Building();
    mesh->AddVertex(true, 0, 0);
    mesh->AddVertex(true, 10, 0);
    mesh->AddVertex(true, 0, 10);
    mesh->AddOutline();
    mesh->Refresh();
    EXPECT_EQ(mesh->GetPositions()->Length(), 6);
    // Three indices for the triangle itself, then two triangles for each of the three sides: 3 * 2
    // * 3 = 18.
    EXPECT_EQ(mesh->GetIndices()->Length(), 3 + 18);
    EXPECT_EQ(Values(mesh->GetAlphas()), (std::vector<std::int32_t>{255, 255, 255, 0, 0, 0}));
}

TEST_F(MeshDataTest, ClipToRectKeepsTheInsideAsNewWeldedVertices)
{
    Ref<MeshData> mesh = Building();
    // Alpha 7 and the normal (1, 1) are there to disappear: clipping makes new vertices with alpha
    // 255 and a zero normal, even at a corner that was inside already.
    mesh->AddVertex(7, false, 0, 0, 1, 1);
    mesh->AddVertex(7, false, 10, 0, 1, 1);
    mesh->AddVertex(7, false, 10, 10, 1, 1);
    mesh->AddVertex(7, false, 0, 10, 1, 1);
    mesh->AddTriangle(0, 1, 2);
    mesh->AddTriangle(0, 2, 3);
    mesh->ClipToRect(0, 0, 5, 5);
    mesh->Refresh();
    const auto& p = *mesh->GetPositions();
    const auto& indices = *mesh->GetIndices();
    // Adds up the triangle areas without regard to winding, so the check doesn't depend on how the
    // clipped shape is cut into triangles.
    float area = 0.0f;
    for (std::int32_t t = 0; t + 2 < indices.Length(); t += 3)
    {
        Vector2 u = p[indices[t + 1]] - p[indices[t]];
        Vector2 v = p[indices[t + 2]] - p[indices[t]];
        area += std::fabs(u.x * v.y - u.y * v.x) / 2.0f;
    }
    EXPECT_NEAR(area, 25.0f, 1e-3f) << "the quarter of the square inside the rectangle";
    // Compares every pair with the tolerant equality, so two vertices that nearly coincide count
    // as a missed weld.
    for (std::int32_t i = 0; i < p.Length(); ++i)
        for (std::int32_t j = i + 1; j < p.Length(); ++j)
            EXPECT_FALSE(p[i] == p[j]) << "welded: vertices " << i << " and " << j;
    for (std::int32_t alpha : *mesh->GetAlphas())
        EXPECT_EQ(alpha, 255);
    for (const Vector2& n : *mesh->GetNormals())
        EXPECT_TRUE(n.Equals(Vector2(0, 0)));
    OmbraEngine::Rect bounds = mesh->GetBounds();
    EXPECT_EQ(bounds.x, 0.0f);
    // The largest y of the clipped part, not the smallest.
    EXPECT_EQ(bounds.y, 5.0f);
    EXPECT_EQ(bounds.width, 5.0f);
    EXPECT_EQ(bounds.height, 5.0f);
}

// ---- The binary form ------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// A triangle mesh of three vertices, as Write stores it.
const Bytes kTriangleBytes = {
    0x07, 0x00, 0x00, 0x00,                          // flags: positions | normals | alphas
    0x03, 0x00, 0x00, 0x00,                          // 3 vertices per primitive: the triangle type
    0x03, 0x00, 0x00, 0x00,                          // 3 indices
    0x00, 0x00, 0x00, 0x00,                          //   0
    0x02, 0x00, 0x00, 0x00,                          //   2
    0x01, 0x00, 0x00, 0x00,                          //   1
    0x03, 0x00, 0x00, 0x00,                          // 3 vertices
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //   (0, 0)
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //     normal (0, 0)
    0xFF, 0x00, 0x00, 0x00,                          //     alpha 255
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,  //   (1, 0)
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  //     normal (0, 1)
    0x80, 0x00, 0x00, 0x00,                          //     alpha 128
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  //   (0, 2)
    0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x00,  //     normal (-1, 0)
    0x00, 0x00, 0x00, 0x00,                          //     alpha 0
};

// Finishes the mesh if it is still under construction, because Write does.
Bytes Written(const Ref<MeshData>& mesh)
{
    auto stream = New<quarn::MemoryStream>();
    EXPECT_TRUE(mesh->Write(New<quarn::BinaryWriter>(stream)));
    return Values(stream->ToArray());
}

// Wraps a managed copy of the bytes in a read-only stream. The result is null when Read refuses
// the data.
Ref<MeshData> ReadBack(const Bytes& bytes)
{
    auto array = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return MeshData::Read(New<quarn::BinaryReader>(New<quarn::MemoryStream>(array, false)));
}

// Little-endian int32 and float tokens for the refusal table.
Bytes Encode(std::initializer_list<float> words, std::size_t integers)
{
    // The first tokens, as many as integers says, are stored as whole numbers and the rest as
    // float bit patterns: 1 gives 01 00 00 00 as an integer and 00 00 80 3F as a float.
    Bytes bytes;
    std::size_t i = 0;
    for (float word : words)
    {
        // Goes through a signed integer first, because converting a negative float straight to an
        // unsigned type is undefined. A count of -3 becomes FD FF FF FF.
        std::uint32_t bits = i++ < integers ? static_cast<std::uint32_t>(static_cast<std::int32_t>(word))
                                            : std::bit_cast<std::uint32_t>(word);
        // Shifting writes the low byte first whatever the byte order of the machine.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    return bytes;
}

TEST_F(MeshDataTest, WriteGivesTheGoldenBytesAndReadGivesThemBack)
{
    Ref<MeshData> mesh = Building(false);
    // The one vertex added with an index; the two explicit indices below complete the list 0, 2, 1
    // of the golden bytes.
    mesh->AddVertex(255, true, 0, 0, 0, 0);
    mesh->AddVertex(128, false, 1, 0, 0, 1);
    mesh->AddVertex(0, false, 0, 2, -1, 0);
    mesh->AddIndex(2);
    mesh->AddIndex(1);
    EXPECT_EQ(Written(mesh), kTriangleBytes);
    EXPECT_FALSE(mesh->builder) << "Write finishes the mesh";

    Ref<MeshData> read = ReadBack(kTriangleBytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetFacetType(), FacetType::triangleType);
    EXPECT_EQ(Floats(read->GetPositions()), (std::vector<float>{0, 0, 1, 0, 0, 2}));
    EXPECT_EQ(Floats(read->GetNormals()), (std::vector<float>{0, 0, 0, 1, -1, 0}));
    EXPECT_EQ(Values(read->GetAlphas()), (std::vector<std::int32_t>{255, 128, 0}));
    // Writing the mesh that was read must give the same bytes, so no field is lost or changed on
    // the way.
    EXPECT_EQ(Written(read), kTriangleBytes);
}

TEST_F(MeshDataTest, ReadTakesOnlyTheFlaggedVertexFields)
{
    // Flags 1: positions only; one quad of four vertices.
    Ref<MeshData> positionsOnly = ReadBack(Encode({1, 4, 4, 0, 1, 2, 3, 4, /* vertices */ 0, 0, 1, 0, 1, 1, 0, 1}, 8));
    ASSERT_TRUE(positionsOnly);
    EXPECT_EQ(positionsOnly->GetFacetType(), FacetType::quadType);
    // Fields without a flag get defaults: normals of (0, 0) and alphas of 255.
    EXPECT_EQ(Floats(positionsOnly->GetNormals()), std::vector<float>(8, 0.0f));
    EXPECT_EQ(Values(positionsOnly->GetAlphas()), std::vector<std::int32_t>(4, 255));

    // Flags 5: alphas without normals.
    Bytes withAlphas = Encode({5, 3, 3, 0, 0, 0, 1, /* vertex */ 2, 3}, 7);
    // The alpha is an integer behind the vertex floats, and Encode takes integers just at the
    // front, so it is encoded separately and appended.
    Bytes alpha = Encode({9}, 1);
    withAlphas.insert(withAlphas.end(), alpha.begin(), alpha.end());
    Ref<MeshData> read = ReadBack(withAlphas);
    ASSERT_TRUE(read);
    EXPECT_EQ(Floats(read->GetPositions()), (std::vector<float>{2, 3}));
    EXPECT_EQ(Values(read->GetAlphas()), std::vector<std::int32_t>{9});
}

TEST_F(MeshDataTest, ReadRefusesWhatItCannotTrust)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* report;
    };
    // Each row breaks one rule. Six isn't a multiple of four, so it can't index quads; 30000 is a
    // multiple of three but far more than the bytes that follow. With three fields a vertex takes
    // 8 + 8 + 4 = 20 bytes, so two need 40 where 20 are left. With one vertex, 0 is the sole valid
    // index.
    const Case cases[] = {
        {"flags 2", Encode({2, 3, 0, 0}, 4), "unknown flags 2"},
        {"flags 9", Encode({9, 3, 0, 0}, 4), "unknown flags 9"},
        {"5 vertices per primitive", Encode({7, 5, 0, 0}, 4), "5 vertices per primitive"},
        {"6 indices of quads", Encode({3, 4, 6, 0, 0, 0, 0, 0, 0, 0}, 10), "an index count of 6"},
        {"a negative index count", Encode({7, 3, -3, 0}, 4), "an index count of -3"},
        {"more indices than bytes", Encode({7, 3, 30000, 0, 0, 0}, 6), "an index count of 30000"},
        {"a negative vertex count", Encode({7, 3, 0, -1}, 4), "a vertex count of -1"},
        {"more vertices than bytes", Encode({7, 3, 0, 2, 0, 0, 0, 0, 255}, 4), "a vertex count of 2"},
        {"an index beyond the vertices", Encode({1, 3, 3, 0, 1, 1, 1, 5, 5}, 7), "index 1 outside 1 vertices"},
        {"a negative index", Encode({1, 3, 3, 0, -1, 0, 1, 5, 5}, 7), "index -1 outside 1 vertices"},
        {"cut inside the header", Bytes{7, 0, 0, 0, 3, 0}, "the data ends early"},
        {"cut before the vertex count", Encode({7, 3, 0}, 3), "the data ends early"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Bad data gives null and one report rather than an exception, even when the stream ends
        // in the middle of a number.
        EXPECT_FALSE(ReadBack(c.bytes));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{std::string("MeshData.Read: ") + c.report + "; no mesh read"});
    }
}

// ---- MeshEdge, PointPath, FacetType ---------------------------------------------------------

TEST(MeshEdge, EqualInEitherDirectionWithVector2Tolerance)
{
    const MeshEdge edge(Vector2(1, 2), Vector2(3, 4));
    struct Case
    {
        const char* name;
        MeshEdge other;
        bool equal;
    };
    // In the last row both ends of the other edge match the start of this one. It still isn't
    // equal: each end needs a partner of its own.
    const Case cases[] = {
        {"the same", MeshEdge(Vector2(1, 2), Vector2(3, 4)), true},
        {"reversed", MeshEdge(Vector2(3, 4), Vector2(1, 2)), true},
        {"within the tolerance", MeshEdge(Vector2(1.000001f, 2), Vector2(3, 4)), true},
        {"one end elsewhere", MeshEdge(Vector2(1, 2), Vector2(3, 5)), false},
        {"sharing only the start", MeshEdge(Vector2(1, 2), Vector2(1, 2)), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edge == c.other, c.equal);
        EXPECT_EQ(edge != c.other, !c.equal);
        // The boxed form goes through the object comparison, which must agree with the operators.
        EXPECT_EQ(edge.Equals(quarn::Box(c.other)), c.equal);
    }
    // A reversed edge compares equal, so it must hash alike, or a hashed collection would treat
    // the two as different keys.
    EXPECT_EQ(edge.GetHashCode(), MeshEdge(Vector2(3, 4), Vector2(1, 2)).GetHashCode());
    // Null and a boxed value of another type compare unequal instead of raising.
    EXPECT_FALSE(edge.Equals(quarn::Ref<quarn::Object>()));
    EXPECT_FALSE(edge.Equals(quarn::Box(Vector2(1, 2))));
}

TEST(PointPath, ClosedPathsWrapTheirIndex)
{
    auto path = New<PointPath>(true);
    for (int i = 0; i < 5; ++i)
        path->AddPoint(static_cast<float>(i), 0);
    // The points have x = 0 to 4, so -1 is the last one and 5 is the first again.
    EXPECT_EQ(path->GetPoint(-1).x, 4.0f);
    EXPECT_EQ(path->GetPoint(5).x, 0.0f);
    path->SetPoint(2, 7, 8);
    EXPECT_TRUE(path->GetPoint(2).Equals(Vector2(7, 8)));

    // The same index 5 that wrapped above is out of range once the path is open.
    path->set_Closed(false);
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { path->GetPoint(5); }));
    // This form creates the given number of points up front, at (0, 0), to be read or set by
    // index.
    auto sized = New<PointPath>(3, true);
    EXPECT_EQ(sized->get_Count(), 3);
    EXPECT_TRUE(sized->GetPoint(1).Equals(Vector2(0, 0)));
    // A closed path without points has nothing to wrap to and raises another exception type than
    // an open path does.
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([] { New<PointPath>(true)->GetPoint(0); }));
}

TEST(FacetType, CreateReturnsTheTypeRegisteredUnderTheName)
{
    // This test doesn't use the fixture, so it has to register the built-in types itself.
    FacetType::InitBuiltIns();
    Ref<FacetType> quad = FacetType::quadType;
    EXPECT_EQ(quad->verticesPerElement, 4);
    EXPECT_EQ(FacetType::triangleType->verticesPerElement, 3);
    EXPECT_EQ(FacetType::defaultType, quad);
    // The name alone decides: the nines are ignored, and the amount of 60 checked next shows that
    // the registered type wasn't altered.
    EXPECT_EQ(FacetType::Create(quarn::Str("Quad"), 9, 9, 9, 9, nullptr), quad);
    EXPECT_EQ(quad->maxEmptyAmount, 60);
    FacetType::InitBuiltIns();
    EXPECT_EQ(FacetType::quadType, quad) << "registering again changes nothing";

    // Used both as the expected index and as part of the name. Types stay registered, so a fixed
    // name would find the earlier type when the test runs twice in one process.
    const std::int32_t next = FacetType::nextIndex;
    Ref<FacetType> other =
        FacetType::Create(quarn::Str("MeshDataTests.Other" + std::to_string(next)), 5, 1, 2, 3, nullptr);
    EXPECT_EQ(other->index, next);
    EXPECT_EQ(FacetType::nextIndex, next + 1);
    EXPECT_EQ(FacetType::Create(quarn::Str("MeshDataTests.Other" + std::to_string(next)), 6, 0, 0, 0, nullptr), other);
    // Five vertices per element match neither triangles nor quads, so the mesh answers -1, which
    // callers must not use as a divisor or a size.
    Ref<MeshData> odd = New<MeshData>(other, 0, 0);
    EXPECT_EQ(odd->GetVerticesPerPrimitive(), -1);
}

}  // namespace GameTests::mesh_data_tests
