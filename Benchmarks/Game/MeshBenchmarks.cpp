// The game's vector meshes at their quadratic worst cases, each against the
// same linear scans over std::vector in plain C++, in the same run:
// - welding: 20,000 distinct indexed vertices added to a welding MeshData
//   (every add scans all earlier vertices backwards and finds none), then
//   Refresh; the anchor does the same backward scans and appends;
// - the band builder along a 1,000-point zigzag (every join turns, so every
//   segment adds its wedge), welding each vertex against all before it; the
//   anchor appends the same four vertices per segment with the same forward
//   exact-equality scans.
// Goal: each at most twice its anchor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Game/NativePlugins/ThickPolyline.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace
{

constexpr std::int32_t kWeldVertices = 20000;
constexpr std::int32_t kPolylinePoints = 1000;

void WeldDistinctVertices(benchmark::State& state)
{
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    Game::FacetType::InitBuiltIns();
    for (auto _ : state)
    {
        auto mesh = quarn::New<Game::MeshData>(Game::FacetType::triangleType, true);
        for (std::int32_t i = 0; i < kWeldVertices; ++i)
            mesh->AddVertex(255, true, static_cast<float>(i), 1.0f, 0.0f, 0.0f);
        mesh->Refresh();
        benchmark::DoNotOptimize(mesh->GetPositions()->Length());
    }
    state.counters["vertices"] = kWeldVertices;
}
BENCHMARK(WeldDistinctVertices)->Unit(benchmark::kMillisecond);

struct PlainVertex
{
    float x, y, nx, ny;
    std::int32_t alpha;
};

bool Near(float ax, float ay, float bx, float by)
{
    float dx = ax - bx;
    float dy = ay - by;
    return dx * dx + dy * dy < 9.9999994e-11f;
}

void WeldDistinctVerticesAnchor(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<PlainVertex> vertices;
        std::vector<std::int32_t> indices;
        for (std::int32_t i = 0; i < kWeldVertices; ++i)
        {
            const PlainVertex v{static_cast<float>(i), 1.0f, 0.0f, 0.0f, 255};
            std::int32_t found = -1;
            for (std::int32_t k = static_cast<std::int32_t>(vertices.size()) - 1; k >= 0 && found < 0; --k)
            {
                const PlainVertex& w = vertices[k];
                if (Near(w.x, w.y, v.x, v.y) && Near(w.nx, w.ny, v.nx, v.ny) && w.alpha == v.alpha)
                    found = k;
            }
            if (found < 0)
            {
                found = static_cast<std::int32_t>(vertices.size());
                vertices.push_back(v);
            }
            indices.push_back(found);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["vertices"] = kWeldVertices;
}
BENCHMARK(WeldDistinctVerticesAnchor)->Unit(benchmark::kMillisecond);

std::vector<float> Zigzag()
{
    std::vector<float> points;
    for (std::int32_t i = 0; i < kPolylinePoints; ++i)
    {
        points.push_back(static_cast<float>(i) * 3.0f);
        points.push_back(i % 2 == 0 ? 0.0f : 4.0f);
    }
    return points;
}

void BandAlong1000Points(benchmark::State& state)
{
    const std::vector<float> points = Zigzag();
    const std::int32_t vertexRoom = NativePlugins::kBandVerticesPerSegment * kPolylinePoints;
    const std::int32_t indexRoom = NativePlugins::kBandIndicesPerSegment * kPolylinePoints;
    std::vector<float> positions(2 * vertexRoom), offsets(2 * vertexRoom);
    std::vector<std::int32_t> alphas(vertexRoom), indices(indexRoom);
    std::int32_t vertexCount = 0;
    for (auto _ : state)
    {
        vertexCount = 0;
        std::int32_t indexCount = 0;
        BuildThickPolyline(positions.data(), offsets.data(), alphas.data(), &vertexCount, indices.data(), &indexCount,
                           points.data(), kPolylinePoints, 0, 0, vertexRoom, indexRoom);
        benchmark::DoNotOptimize(indexCount);
    }
    state.counters["vertices"] = vertexCount;
}
BENCHMARK(BandAlong1000Points)->Unit(benchmark::kMillisecond);

std::int32_t AddExact(std::vector<PlainVertex>& vertices, std::vector<std::int32_t>& indices, const PlainVertex& v)
{
    std::int32_t found = 0;
    const std::int32_t count = static_cast<std::int32_t>(vertices.size());
    for (; found < count; ++found)
    {
        const PlainVertex& w = vertices[found];
        if (w.x == v.x && w.y == v.y && w.nx == v.nx && w.ny == v.ny && w.alpha == v.alpha)
            break;
    }
    if (found == count)
        vertices.push_back(v);
    indices.push_back(found);
    return found;
}

void BandAlong1000PointsAnchor(benchmark::State& state)
{
    const std::vector<float> points = Zigzag();
    std::size_t vertexCount = 0;
    for (auto _ : state)
    {
        std::vector<PlainVertex> vertices;
        std::vector<std::int32_t> indices;
        for (std::int32_t i = 1; i < kPolylinePoints; ++i)
        {
            const float sx = points[2 * i - 2], sy = points[2 * i - 1], ex = points[2 * i], ey = points[2 * i + 1];
            AddExact(vertices, indices, {sx, sy, 0.0f, 0.0f, 255});
            AddExact(vertices, indices, {ex, ey, 0.0f, 1.0f, 0});
            AddExact(vertices, indices, {ex, ey, 0.0f, 0.0f, 255});
            AddExact(vertices, indices, {sx, sy, 0.0f, 1.0f, 0});
            // The wedge's two outer vertices at the end point.
            AddExact(vertices, indices, {ex, ey, 1.0f, 0.0f, 0});
            AddExact(vertices, indices, {ex, ey, -1.0f, 0.0f, 0});
        }
        vertexCount = vertices.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertexCount);
}
BENCHMARK(BandAlong1000PointsAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
