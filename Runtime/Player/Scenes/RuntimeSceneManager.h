#pragma once
// RuntimeSceneManager: the list of scenes, the active one, the
// DontDestroyOnLoad scene whose roots survive single loads, and the loading,
// integration, unloading and merging of scenes.
//
// Contract:
// - Main thread only; the load's reading runs on the preload thread inside
//   its LoadSceneOperation.
// - One manager, created on first use (the start-up row installs it as the
//   transforms' scene-roots provider) and destroyed by the row's removal.
// - Scenes hold one reference in the scene list and one while loading; a
//   load operation holds its own. Scene handles come from the run-time
//   instance-id counter; the managed side knows scenes only by handle.
// - Load modes: 0 single (replaces the loaded scenes), 1 additive, 2 the
//   first scene (single; no "OnLevelWasLoaded"; the after-load
//   initialise-on-load methods run).
// - Managed code hears of loads, unloads and active-scene changes through
//   PlayerManagedCalls (Internal_SceneLoaded and its kin).

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Transform/SceneRoots.h"
#include "Runtime/Player/Scenes/OmbraScene.h"

class AwakeFromLoadQueue;
class LoadSceneOperation;
class Object;
class GenericSlowGarbageCollector;

// The graphics- and audio-side steps of a single load's integration. The
// subsystems that own them install an implementation; without one the steps
// are skipped.
class SceneLoadHooks
{
public:
    virtual ~SceneLoadHooks() = default;
    // Before the previous scene is unloaded: hide the on-screen keyboard,
    // tell audio that the scene changes.
    virtual void BeforeUnloadPreviousScene() {}
    // The graphics device completes its pending asynchronous work.
    virtual void WaitForPendingGraphicsWork() {}
    // After the awake pass: drop unused temporary render textures, let the
    // device drop cached state, refresh reflection probes, re-apply quality.
    virtual void AfterSceneLoad() {}
};
extern InstalledSlot<SceneLoadHooks> g_SceneLoadHooks;

class RuntimeSceneManager final : public SceneRootsProvider
{
public:
    RuntimeSceneManager();
    ~RuntimeSceneManager() override;
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // --- requests ------------------------------------------------------------------
    // By name (index -1) or build index; null after a reported resolution error.
    LoadSceneOperation* LoadSceneByNameOrIndex(const core::string& name, int32_t buildIndex, bool isAdditive,
                                               bool mustCompleteNextFrame);
    LoadSceneOperation* LoadScene(const core::string& path, const core::string& levelPath,
                                  const core::string& sharedAssetsPath, const StoredGUID& guid, int32_t buildIndex,
                                  int32_t mode, bool mustCompleteNextFrame, OmbraScene** outScene = nullptr);
    // Loads and waits until the preload manager has nothing left.
    OmbraScene* LoadSceneSync(const core::string& path, const core::string& levelPath,
                              const core::string& sharedAssetsPath, const StoredGUID& guid, int32_t buildIndex,
                              int32_t mode);
    OmbraScene* CreateEmptyScene();

    // --- the scene list ---------------------------------------------------------------
    bool SetActiveScene(OmbraScene* scene);
    // The active scene, else the scene being integrated, else null.
    OmbraScene* GetActiveScene() override;
    OmbraScene* GetLoadingScene() override;
    SceneRootList& GetRootList(OmbraScene& scene) override { return scene.GetRoots(); }
    OmbraScene* GetSceneByHandle(int32_t handle);
    OmbraScene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoad; }
    int GetSceneCount() const { return int(m_Scenes.size()); }
    OmbraScene* GetSceneAt(int index) const { return m_Scenes[size_t(index)]; }
    int GetLoadedSceneCount() const;

    bool CanUnloadScene(OmbraScene* scene);
    bool UnloadScene(OmbraScene* scene);
    bool MergeScenes(OmbraScene* source, OmbraScene* destination);
    bool DontDestroyOnLoad(Object* object);
    // At quit: every scene of the loading list is unloaded.
    void UnloadAllScenes();
    // While a single load integrates: every loaded scene loses its roots
    // (detached, not destroyed) and level managers; only loading scenes stay.
    void UnloadAllLoadedScenes();
    // The id of every live game object that is neither persistent nor kept.
    void CollectUnloadableObjects(dynamic_array<int32_t>& instanceIDs);

    // The main-thread integration of a performed scene load.
    void IntegrateLoadedScene(LoadSceneOperation& operation);

private:
    void CreateLevelManagers(OmbraScene& scene, AwakeFromLoadQueue& queue);
    void InstallLevelManagers(OmbraScene& scene);
    void DestroyLevelManagers(OmbraScene& scene);
    void UnloadSceneSteps(OmbraScene& scene);
    void RemoveFromLoading(OmbraScene& scene);
    void MarkKept(bool kept);
    static void MarkLevelManagers(void* manager, GenericSlowGarbageCollector& collector);
    static void NotifySceneUnloaded(OmbraScene* scene);
    static void NotifyActiveSceneChanged(OmbraScene* previous, OmbraScene* next);

    std::vector<OmbraScene*> m_Scenes;
    std::vector<OmbraScene*> m_Loading;
    dynamic_array<OmbraScene*> m_IntegrationStack;
    OmbraScene* m_Active = nullptr;
    OmbraScene* m_DontDestroyOnLoad;
};

// The manager (created on first use) and the plain accessor.
RuntimeSceneManager& GetSceneManager();
RuntimeSceneManager* GetSceneManagerPtr();
void DestroySceneManager();

// Sends `message` with an int to every active game object.
void BroadcastLevelWasLoaded(int32_t buildIndex);
