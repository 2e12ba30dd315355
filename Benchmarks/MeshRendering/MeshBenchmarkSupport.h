#pragma once
// What the mesh benchmarks share: the object unit started through its
// start-up rows, the vertex-format manager, the id generator and a null
// device published as the process-wide device, for the benchmark's life.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"

struct MeshBenchmarkEngine
{
    MeshBenchmarkEngine()
    {
        StartupInstallThrough(StartupStep::TypeRegistry);
        MeshVertexFormatManager::StaticInitialize();
        UniqueIDGenerator::StaticInitialize();
        SetGfxDevice(&device);
    }
    ~MeshBenchmarkEngine()
    {
        SetGfxDevice(nullptr);
        UniqueIDGenerator::StaticDestroy();
        MeshVertexFormatManager::StaticDestroy();
        StartupRemoveAll();
    }
    MeshBenchmarkEngine(const MeshBenchmarkEngine&) = delete;
    MeshBenchmarkEngine& operator=(const MeshBenchmarkEngine&) = delete;

    NullGfxDevice device;
};

// An uploaded quad: every renderer of a benchmark gets a mesh of its own, as
// the game's objects do, so the nodes' counts are not all taken on one record.
inline Mesh& MakeQuadMesh()
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    const Vector3f quad[4] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(quad, 4);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, true);
    mesh->UploadMeshData(false);
    return *mesh;
}
