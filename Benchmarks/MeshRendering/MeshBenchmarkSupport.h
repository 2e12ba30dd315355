#pragma once
// What the mesh benchmarks share: the object unit started through its
// start-up rows, the vertex-format manager, the id generator and a null
// device published as the process-wide device, for the benchmark's life.

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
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
