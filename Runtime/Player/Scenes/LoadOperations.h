#pragma once
// The queued load operations of the preload manager:
// - LoadOperation: reads a list of objects on the preload thread and
//   integrates them on the main thread in budgeted slices;
// - LoadSceneOperation: a scene's shared assets and level file (the scene
//   manager integrates the scene, RuntimeSceneManager.h);
// - UnloadUnusedAssetsOperation: closes unused serialized files on the
//   preload thread, then runs the unused-asset collector on the main thread.
//
// Contract:
// - Perform runs on the preload thread under the persistent manager's main
//   lock; everything else on the main thread.
// - Objects read by Perform wait in chunks (AwakeFromLoadQueue) handed over
//   under a mutex; a slice registers and awakes whole chunks while its
//   budget lasts.
// - A load whose file cannot be opened reports the persistent manager's
//   error text and goes on: the operation ends with an error result
//   (GetResult), a scene integrates empty.

#include <cstdint>
#include <deque>
#include <mutex>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/Player/Preload/PreloadManagerOperation.h"

class OmbraScene;
class PersistentObjectLoader;

class LoadOperation : public PreloadManagerOperation
{
public:
    static constexpr size_t kChunkSize = 64;

    explicit LoadOperation(const char* name);
    ~LoadOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;
    const char* GetDebugName() override { return m_Name.c_str(); }

    dynamic_array<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }
    // 0 when every file opened; 1 when a file could not be read.
    int GetResult() const { return m_Result.load(std::memory_order_acquire); }

protected:
    // Hands every object pending in the loader (in awake order) to the
    // integration chunks. Preload thread, main lock held.
    void QueuePendingObjects(PersistentObjectLoader& loader);
    void QueueObjects(PersistentObjectLoader& loader, const dynamic_array<int32_t>& ids);
    // Integrates every chunk left, whatever the budget (main thread).
    void IntegrateAllChunks();
    void SetResult(int result) { m_Result.store(result, std::memory_order_release); }

    dynamic_array<int32_t> m_InstanceIDs;
    core::string m_Name;

private:
    std::mutex m_ChunkMutex;
    std::deque<AwakeFromLoadQueue*> m_Chunks;
    std::atomic<int> m_Result{0};
};

class LoadSceneOperation final : public LoadOperation
{
public:
    // The modes of a scene load.
    enum Mode : int32_t
    {
        kSingle = 0,
        kAdditive = 1,
        kFirstScene = 2,
    };

    LoadSceneOperation(OmbraScene& scene, const core::string& levelPath, int32_t mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    void Perform() override;
    void IntegrateMainThread() override;
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override
    {
        m_AllowSceneActivation.store(allow, std::memory_order_release);
    }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    OmbraScene& GetScene() const { return *m_Scene; }
    int32_t GetMode() const { return m_Mode; }
    const core::string& GetLevelPath() const { return m_LevelPath; }
    // The scene objects, in 16 awake groups; filled by Perform.
    AwakeFromLoadQueue& GetAwakeQueue() { return m_AwakeQueue; }

private:
    void PreloadSharedAssets(PersistentObjectLoader& loader, dynamic_array<int32_t>& preload);

    OmbraScene* m_Scene;
    core::string m_LevelPath;
    AwakeFromLoadQueue m_AwakeQueue;
    int32_t m_Mode;
    std::atomic<bool> m_AllowSceneActivation{true};
    bool m_MustCompleteNextFrame;
};

class UnloadUnusedAssetsOperation final : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool collectionFlag) : m_CollectionFlag(collectionFlag) {}

    void Perform() override;
    void IntegrateMainThread() override;
    bool CanRunNextBeforeIntegration() override { return false; }
    const char* GetDebugName() override { return "UnloadUnusedAssets"; }

private:
    bool m_CollectionFlag;
};

// Queues an unloading of unused assets; the caller owns one reference.
UnloadUnusedAssetsOperation* UnloadUnusedAssets(bool collectionFlag);
