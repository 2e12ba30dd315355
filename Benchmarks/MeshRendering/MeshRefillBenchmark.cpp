// The render-layer refill of a dynamic mesh on the null device:
// - MeshRefill/<vertices>: Clear(true), positions, 4-byte colours, one
//   texture coordinate, quads as triangles (sub-mesh -1 as the script call
//   does it) and UploadMeshData(false), as the game's layers do per change.
// - MeshRefillAnchor/<vertices>: a memcpy of the bytes the mesh ends up
//   holding (its vertex block and its 16-bit indices), in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/MeshRendering/MeshBenchmarkSupport.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"

namespace
{
struct Layer
{
    explicit Layer(int vertices)
    {
        for (int i = 0; i < vertices; ++i)
        {
            positions.push_back(Vector3f(float(i % 64), float(i / 64), 0.0f));
            colours.push_back(ColorRGBA32(uint8_t(i), 128, 255, 255));
            uvs.insert(uvs.end(), {float(i % 4) * 0.25f, 0.5f});
        }
        for (int q = 0; q + 4 <= vertices; q += 4)
            indices.insert(indices.end(), {uint32_t(q), uint32_t(q + 1), uint32_t(q + 2), uint32_t(q), uint32_t(q + 2),
                                           uint32_t(q + 3)});
    }
    void Refill(Mesh& mesh) const
    {
        mesh.Clear(true);
        mesh.SetVertices(positions.data(), uint32_t(positions.size()));
        mesh.SetColors32(colours.data(), uint32_t(colours.size()));
        mesh.SetUv(0, uvs.data(), 2, uint32_t(positions.size()));
        mesh.SetSubMeshCount(1, true);
        mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true);
        mesh.UploadMeshData(false);
    }

    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colours;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
};

Mesh& MakeDynamicMesh()
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    mesh->MarkDynamic();
    return *mesh;
}

void MeshRefill(benchmark::State& state)
{
    MeshBenchmarkEngine engine;
    const Layer layer(int(state.range(0)));
    Mesh& mesh = MakeDynamicMesh();
    layer.Refill(mesh);
    for (auto _ : state)
    {
        layer.Refill(mesh);
        benchmark::DoNotOptimize(mesh.GetVertexData().data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(mesh.GetVertexData().m_DataSize + mesh.GetSharedMeshData().m_IndexBuffer.size()));
    DestroySingleObject(&mesh);
}
BENCHMARK(MeshRefill)->Arg(4000);

void MeshRefillAnchor(benchmark::State& state)
{
    // 24-byte vertices and 1.5 16-bit indices per vertex, as the mesh holds them.
    const size_t bytes = size_t(state.range(0)) * 24 + size_t(state.range(0)) / 4 * 6 * 2;
    std::vector<uint8_t> source(bytes, 1), destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(MeshRefillAnchor)->Arg(4000);
}  // namespace

BENCHMARK_MAIN();
