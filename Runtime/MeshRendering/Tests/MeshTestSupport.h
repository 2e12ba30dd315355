#pragma once
// What the mesh tests share: the object unit started through its start-up
// rows, a recording device published as the process-wide device with the
// capabilities at their defaults, the vertex-format manager and the id
// generator, and meshes made the way scripts make them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"

namespace mesh_test_support
{

// Starts `last` and everything before it, plus the device and the managers
// the mesh code reaches, for each test.
class MeshFixtureBase : public testing::Test
{
protected:
    explicit MeshFixtureBase(StartupStep last) : m_Startup(last) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_Startup.Succeeded());
        ResetGraphicsCaps();
        m_PreviousDevice = SetGfxDevice(&m_Device);
        m_OwnsFormats = GetMeshVertexFormatManager() == nullptr;
        if (m_OwnsFormats)
            MeshVertexFormatManager::StaticInitialize();
        m_OwnsIDs = GetUniqueIDGenerator() == nullptr;
        if (m_OwnsIDs)
            UniqueIDGenerator::StaticInitialize();
    }

    void TearDown() override
    {
        object_test_support::DestroyEveryLiveObject();
        if (m_OwnsIDs)
            UniqueIDGenerator::StaticDestroy();
        if (m_OwnsFormats)
            MeshVertexFormatManager::StaticDestroy();
        SetGfxDevice(m_PreviousDevice);
        ResetGraphicsCaps();
    }

    // A mesh made as Internal_Create makes one: a run-time id, reset, awoken
    // as made from code.
    static Mesh& MakeMesh()
    {
        auto* mesh =
            static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        return *mesh;
    }

    // The device's log since the last call, with addresses numbered.
    std::vector<std::string> TakeTrace()
    {
        std::vector<std::string> trace = CanonicalizeGfxTrace(m_Device.GetLog());
        m_Device.ClearLog();
        return trace;
    }

    RecordingGfxDevice m_Device;

private:
    StartupScope m_Startup;
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_OwnsFormats = false;
    bool m_OwnsIDs = false;
};

// A managed array of the values, in order.
template <class T>
quarn::Ref<quarn::Array<T>> ArrayOf(std::initializer_list<T> values)
{
    quarn::Ref<quarn::Array<T>> array = quarn::Array<T>::New(std::int32_t(values.size()));
    std::int32_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

// The script manager of a bindings test: made and awoken with the engine's
// image open, as the global managers make it.
inline void AwakeEngineScriptManager()
{
    QuarnManager* manager = static_cast<QuarnManager*>(
        Object::Produce(TypeOf<QuarnManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    manager->GetAssemblyNames().push_back(core::string("OmbraEngine.dll"));
    manager->AwakeFromLoad(kAwakeFromStoredFile);
}

// The mesh fixture with the managed runtime started and the engine's script
// manager awake, so that engine objects get their managed twins.
class MeshScriptingFixture : public MeshFixtureBase
{
protected:
    MeshScriptingFixture() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        AwakeEngineScriptManager();
    }
    void TearDown() override
    {
        MeshFixtureBase::TearDown();
        ReleaseScriptingClassTables();
    }
};

class MeshTest : public MeshFixtureBase
{
protected:
    MeshTest() : MeshFixtureBase(StartupStep::TypeRegistry) {}
};

inline std::vector<Vector3f> Grid(uint32_t count)
{
    std::vector<Vector3f> positions;
    for (uint32_t i = 0; i < count; ++i)
        positions.push_back(Vector3f(float(i % 10), float(i / 10), 0.0f));
    return positions;
}

// Listens to a mesh's "changed" and "deleted" operations.
class CountingListener : public MeshListener
{
public:
    void OnMeshDeleted(Mesh&) override { ++deleted; }
    void OnMeshChanged(Mesh&) override { ++changed; }

    ListNode<MeshListener> node{this};
    int deleted = 0;
    int changed = 0;
};

}  // namespace mesh_test_support
