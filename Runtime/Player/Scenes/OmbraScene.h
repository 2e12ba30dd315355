#pragma once
// OmbraScene: one loaded (or loading) scene -- its identity, state, level
// managers and root transforms. Shared by the scene manager and the scene's
// load operation through a reference count.
//
// Contract: main thread only (the count is atomic so that a load operation
// released on the preload thread may drop its reference).

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Transform/SceneRoots.h"
#include "Runtime/Player/Settings/StoredGUID.h"

class OmbraScene
{
public:
    enum State : int32_t
    {
        kUnloaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };

    OmbraScene(MemoryLabel label, const core::string& path, const core::string& sharedAssetsPath,
               const StoredGUID& guid, int32_t buildIndex);
    virtual ~OmbraScene();
    OmbraScene(const OmbraScene&) = delete;
    OmbraScene& operator=(const OmbraScene&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // The last release deletes the scene.
    virtual void Release();

    int32_t GetHandle() const { return m_Handle; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const StoredGUID& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    State GetState() const { return m_State; }
    void SetState(State state) { m_State = state; }
    bool IsLoaded() const { return m_State == kLoaded; }

    // Instance ids for the manager table entries 25-28 (0: none).
    int32_t (&GetLevelManagers())[ManagerIndex::LevelManagerCount] { return m_LevelManagers; }
    SceneRootList& GetRoots() { return m_Roots; }
    int GetRootCount() const;

private:
    std::atomic<int32_t> m_RefCount{1};
    int32_t m_Handle;
    MemoryLabel m_Label;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    StoredGUID m_GUID;
    int32_t m_BuildIndex;
    State m_State = kUnloaded;
    int32_t m_LevelManagers[ManagerIndex::LevelManagerCount] = {0, 0, 0, 0};
    SceneRootList m_Roots;
};
