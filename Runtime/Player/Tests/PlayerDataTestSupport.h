#pragma once
// What the player tests that load stored data share: the object unit with
// stand-ins for the asset classes other subsystems build (shader, texture,
// material, font, mesh, sprite, script asset), the message handler, a data
// folder as the current directory, the persistent manager and the object
// loader. Files are written with the engine's writer from objects whose ids
// the manager maps to (file, path id), as the data builder writes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

namespace player_data_test
{
// "awake <name>" for every asset stand-in awoken, in order (main thread).
inline std::vector<std::string> g_AssetAwakeLog;

// An asset answering the engine's record of `kType`.
template <BuiltinType kType>
class AssetStandIn : public NamedObject
{
public:
    OMBRA_STAND_IN_CLASS(kType, NamedObject)
    AssetStandIn(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeFromLoad(int) override { g_AssetAwakeLog.push_back(std::string("awake ") + GetName()); }
};

// An asset of the engine's record `kType` with one object reference (a
// material's texture, a prefab's root), stored as "m_Reference".
template <BuiltinType kType>
class ReferencingAsset : public AssetStandIn<kType>
{
public:
    using Super = AssetStandIn<kType>;
    ReferencingAsset(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode) {}
    OMBRA_DECLARE_TRANSFER_SLOTS(ReferencingAsset)
    PPtr<Object> m_Reference;
};

template <BuiltinType kType>
template <class TransferFunction>
void ReferencingAsset<kType>::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Reference);
}
using MaterialWithTexture = ReferencingAsset<BuiltinType::Material>;

// A component answering the engine's record of `kType` (camera, renderers,
// audio, GUI layer), with one object reference (a renderer's material).
template <BuiltinType kType>
class ComponentStandIn : public Ombra::Component
{
public:
    OMBRA_STAND_IN_CLASS(kType, Ombra::Component)
    ComponentStandIn(MemoryLabel label, ObjectCreationMode mode) : Ombra::Component(label, mode) {}
    OMBRA_DECLARE_TRANSFER_SLOTS(ComponentStandIn)
    PPtr<Object> m_Reference;
};

template <BuiltinType kType>
template <class TransferFunction>
void ComponentStandIn<kType>::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Reference);
}
using CameraStandIn = ComponentStandIn<BuiltinType::Camera>;
using GUILayerStandIn = ComponentStandIn<BuiltinType::GUILayer>;
using MeshRendererStandIn = ComponentStandIn<BuiltinType::MeshRenderer>;
using AudioSourceStandIn = ComponentStandIn<BuiltinType::AudioSource>;
using AudioListenerStandIn = ComponentStandIn<BuiltinType::AudioListener>;
using MeshFilterStandIn = ComponentStandIn<BuiltinType::MeshFilter>;

class PlayerDataTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The id the manager gives (path, path id); maps it when new.
    int32_t IdOf(const std::string& path, int64_t pathID);
    // An unregistered object of `type` under IdOf(path, pathID), for writing.
    Object* MakeStored(const TypeRecord* type, const std::string& path, int64_t pathID, const char* name = "");
    template <class T>
    T* MakeStored(const std::string& path, int64_t pathID, const char* name = "")
    {
        return static_cast<T*>(MakeStored(TypeOf<T>(), path, pathID, name));
    }
    // Writes the objects (with their path ids) to `path` in the data folder,
    // converting references, then deletes them.
    void WriteFile(const std::string& path, const std::vector<std::pair<int64_t, Object*>>& objects);
    // The registered object of an id; never loads.
    Object* Live(int32_t instanceID);
    const std::string& DataFolder() const { return m_Folder; }
    // A new run-time object of a registered class (a stand-in where the
    // class is built elsewhere).
    template <class T = Object>
    T* Create(BuiltinType type, const char* name = "")
    {
        Object* object = Object::Produce(GetBuiltinType(type), 0, kMemBaseObject, ObjectCreationMode::Register);
        object->Reset();
        object->SetName(name);
        return static_cast<T*>(object);
    }
    // An active game object with a transform, under `parent` when given.
    GameObject* CreateSceneObject(const char* name, GameObject* parent = nullptr);

    PersistentManager* pm = nullptr;
    PersistentObjectLoader* loader = nullptr;
    ReportCapture reports;

private:
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
    std::string m_Folder;
    core::string m_PreviousDirectory;
};
}  // namespace player_data_test
