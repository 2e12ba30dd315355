// Reading a stored mesh with the same-order reader:
// - MeshRead/<vertices>: an uncompressed mesh (positions, normals, tangents,
//   colours, one texture coordinate set, skin, 1.5 triangles per vertex)
//   read into a mesh from its bytes in memory, as the loader reads it.
// - MeshReadAnchor/<vertices>: a memcpy of the same bytes, in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace
{
// Serializes one synthetic mesh into a byte array, then times either reading that array back into
// a second mesh or copying it with memcpy. Both benchmarks get their bytes from the same function
// and argument and count them the same way, so their byte rates compare directly. Each declares
// its Engine first, because the type registry has to be installed before a mesh is produced.
Mesh& MakeMesh()
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    mesh->Reset();
    return *mesh;
}

// The stored bytes of a mesh of `count` vertices on a grid.
dynamic_array<uint8_t> StoredMesh(uint32_t count)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colours;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Rows are 256 vertices wide: vertex 300 lands at (44, 1, 0).
        positions.push_back(Vector3f(float(i % 256), float(i / 256), 0.0f));
        normals.push_back(Vector3f(0, 0, -1));
        tangents.push_back(Vector4f(1, 0, 0, -1));
        colours.push_back(ColorRGBA32(uint8_t(i), 128, 255, 255));
        uvs.insert(uvs.end(), {float(i % 256) / 256.0f, float(i / 256) / 256.0f});
    }
    // Each four consecutive vertices form two triangles, so 60000 vertices give 90000 indices; one
    // to three left over at the end would get none.
    for (uint32_t q = 0; q + 4 <= count; q += 4)
        indices.insert(indices.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
    Mesh& mesh = MakeMesh();
    mesh.SetVertices(positions.data(), count);
    mesh.SetNormals(normals.data(), count);
    mesh.SetTangents(tangents.data(), count);
    mesh.SetColors32(colours.data(), count);
    mesh.SetUv(0, uvs.data(), 2, count);
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true);
    mesh.UnshareMeshData();
    // The weights sum to 1, split between bones 0 and 1.
    BoneInfluence influence{{0.75f, 0.25f, 0, 0}, {0, 1, 0, 0}};
    mesh.GetSharedMeshData().m_Skin.resize_initialized(count, influence, true);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
    transfer.SetCacheWriter(cacher);
    mesh.VirtualTransfer(transfer);
    // The writer has to finish before the array is returned as the complete mesh.
    transfer.FinishWriting();
    DestroySingleObject(&mesh);
    return bytes;
}

// Locals declared after it are destroyed before the registry is removed.
struct Engine
{
    Engine() { StartupInstallThrough(StartupStep::TypeRegistry); }
    ~Engine() { StartupRemoveAll(); }
};

void MeshRead(benchmark::State& state)
{
    Engine engine;
    const dynamic_array<uint8_t> stored = StoredMesh(uint32_t(state.range(0)));
    Mesh& mesh = MakeMesh();
    for (auto _ : state)
    {
        // The reader and transfer are rebuilt to start at offset 0 again, and their construction
        // is part of the measured time. The target mesh is reused, so later iterations read over
        // existing contents.
        MemoryCacheReader cacher(stored);
        BinaryReadTransfer transfer(kReadWriteFromSerializedFile | kLoadFromSerializedFile, kMemBaseObject);
        transfer.SetCacheReader(cacher, 0, stored.size());
        mesh.VirtualTransfer(transfer);
        benchmark::DoNotOptimize(mesh.GetVertexData().data);
    }
    // Checked once after the loop, so it adds nothing to the timing.
    if (mesh.GetVertexCount() != uint32_t(state.range(0)))
        state.SkipWithError("the mesh did not read back");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.size()));
    DestroySingleObject(&mesh);
}
BENCHMARK(MeshRead)->Arg(60000);

void MeshReadAnchor(benchmark::State& state)
{
    Engine engine;
    const dynamic_array<uint8_t> stored = StoredMesh(uint32_t(state.range(0)));
    std::vector<uint8_t> destination(stored.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), stored.data(), stored.size());
        benchmark::DoNotOptimize(destination.data());
        // Makes the copied bytes count as observed, so the compiler can't drop the repeated
        // memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.size()));
}
BENCHMARK(MeshReadAnchor)->Arg(60000);
}  // namespace
