#pragma once
// What the lightmap settings tests share: the engine up to the class
// registry (the settings' scene events registered), objects made and
// destroyed for the test, scenes with their own settings, the queue of a
// scene's loaded objects, a GI runtime that records what it is told, and the
// captured reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Modules/GIModuleInterface.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Tests/SceneMappingFixtures.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/Player/Scenes/OmbraScene.h"

namespace lightmap_settings_test
{
using namespace scene_mapping_fixtures;

// Records the calls the lightmap settings make, as "LoadSceneSystems(<scene
// handle>)" and "SyncWithSceneMapping(<folder>)".
class RecordingGIRuntime final : public IEnlighten
{
public:
    RecordingGIRuntime() : m_Previous(SetGIModuleInterface(this)) {}
    ~RecordingGIRuntime() override { SetGIModuleInterface(m_Previous); }

    bool SetRendererEmission(Renderer&, const ColorRGBAf&) override { return false; }
    bool RequestRendererAlbedoRender(int32_t) override { return false; }
    void LoadSceneSystems(OmbraScene& scene) override
    {
        calls.push_back("LoadSceneSystems(" + std::to_string(scene.GetHandle()) + ")");
    }
    void SyncWithSceneMapping(const core::string& folder) override
    {
        calls.push_back("SyncWithSceneMapping(" + std::string(folder.c_str()) + ")");
    }
    void RequestAllAlbedoRenders() override {}

    std::vector<std::string> calls;

private:
    IEnlighten* m_Previous;
};

class LightmapSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetGameManager(ManagerIndex::LightmapSettings, nullptr);
        // Objects a test destroyed itself are no longer named by their id.
        for (size_t i = 0; i < m_Made.size(); ++i)
            if (InstanceIDToObjectThreadSafe(m_IDs[i], kLookupLoadedOnly) == m_Made[i])
                DestroySingleObject(m_Made[i]);
        for (OmbraScene* scene : m_Scenes)
            scene->Release();
    }

    template <class T>
    T& Make()
    {
        auto* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        m_Made.push_back(object);
        m_IDs.push_back(object->GetInstanceID());
        return *object;
    }

    LightmapSettings& MakeSettings()
    {
        LightmapSettings& settings = Make<LightmapSettings>();
        settings.Reset();
        return settings;
    }

    // Settings that are the active scene's (manager entry 27).
    LightmapSettings& MakeActiveSettings()
    {
        LightmapSettings& settings = MakeSettings();
        SetGameManager(ManagerIndex::LightmapSettings, &settings);
        return settings;
    }

    // A scene whose own manager entry 27 is `settings` (none for null).
    OmbraScene& MakeScene(LightmapSettings* settings)
    {
        auto* scene =
            new OmbraScene(kMemSceneManager, core::string("Assets/Scene.ombra"), core::string(), StoredGUID(), -1);
        scene->GetLevelManagers()[ManagerIndex::LightmapSettings - ManagerIndex::FirstLevelManager] =
            settings != nullptr ? settings->GetInstanceID() : 0;
        m_Scenes.push_back(scene);
        return *scene;
    }

    // A mesh renderer with the lightmap indices (static, dynamic).
    MeshRenderer& MakeRenderer(uint16_t staticIndex, uint16_t dynamicIndex)
    {
        MeshRenderer& renderer = Make<MeshRenderer>();
        renderer.SetLightmapIndexWord(uint32_t(staticIndex) | (uint32_t(dynamicIndex) << 16));
        return renderer;
    }

    static uint16_t StaticIndex(const Renderer& renderer) { return uint16_t(renderer.GetLightmapIndexWord()); }
    static uint16_t DynamicIndex(const Renderer& renderer) { return uint16_t(renderer.GetLightmapIndexWord() >> 16); }

    static void AddLightmaps(LightmapSettings& settings, int count, int32_t firstTexture = 0)
    {
        for (int i = 0; i < count; ++i)
            settings.m_Lightmaps.push_back(firstTexture == 0 ? LightmapData() : MakeLightmapData(firstTexture + 6 * i));
    }

    StartupScope m_Startup{StartupStep::TypeRegistry};
    std::vector<Object*> m_Made;
    std::vector<int32_t> m_IDs;
    std::vector<OmbraScene*> m_Scenes;
};
}  // namespace lightmap_settings_test
