/*
 * Reads objects on the loading thread and brings them to life on the main thread. Perform has the
 * loader fill its pending table, then moves the results into chunks behind m_ChunkMutex;
 * IntegrateTimeSliced takes the chunks from the front, registers their objects and awakes them. A
 * scene load treats assets the same way but holds the scene's own objects back in m_AwakeQueue,
 * which goes to the scene manager only after the chunks are done. The unused-asset operation
 * follows the same split, with files closed in Perform and objects collected on the main thread.
 */
#include "Runtime/Player/Scenes/LoadOperations.h"

#include <chrono>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Player/Scenes/OmbraScene.h"
#include "Runtime/Player/Scenes/PreloadData.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Player/Unloading/UnusedAssetCollector.h"

namespace
{
// Progress of a scene load when Perform ends. The last tenth is reported by
// LoadSceneOperation::IntegrateMainThread, so 1.0 means the scene is integrated and not just read.
constexpr float kPerformProgress = 0.9f;

// Asset classes that never wait in a scene's awake queue.
bool IsSceneAssetClass(const TypeRecord* type)
{
    // A null type counts as no asset, so such an object waits in the scene's awake queue.
    if (type == nullptr)
        return false;
    // Derived classes count too, because the test is IsDerivedFrom and not equality.
    for (BuiltinType asset : {BuiltinType::Material, BuiltinType::Sprite, BuiltinType::Texture, BuiltinType::Mesh})
        if (IsDerivedFrom(*type, *GetBuiltinType(asset)))
            return true;
    return false;
}

bool IsGlobalManagerClass(const TypeRecord* type)
{
    // A null type is not a global manager, so the level load keeps the object.
    return type != nullptr && IsDerivedFrom(*type, *GetBuiltinType(BuiltinType::GlobalGameManager));
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    // Fractions are kept, so a slice of 1.6 ms is over a budget of 1 but still under a budget of
    // 2.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The generation side counts the loads that started.
void NotifyLoadStarted()
{
    if (PreloadIntegrationHooks* hooks = g_PreloadIntegrationHooks.Get())
        hooks->LoadOperationStarted();
}
}  // namespace

// --- LoadOperation ----------------------------------------------------------------------------

LoadOperation::LoadOperation(const char* name) : m_InstanceIDs(kMemSerialization), m_Name(name) {}

LoadOperation::~LoadOperation()
{
    // Chunks never integrated (an operation dropped by a stop) give their
    // objects back to the loader's pending table, which deletes them.
    for (AwakeFromLoadQueue* chunk : m_Chunks)
        delete chunk;
}

void LoadOperation::QueueObjects(PersistentObjectLoader& loader, const dynamic_array<int32_t>& ids)
{
    // Cuts the list into chunks of at most kChunkSize: 150 ids give chunks of 64, 64 and 22. An
    // empty list queues nothing.
    for (size_t first = 0; first < ids.size(); first += kChunkSize)
    {
        const size_t count = ids.size() - first < kChunkSize ? ids.size() - first : kChunkSize;
        auto* chunk = new AwakeFromLoadQueue(kMemSerialization);
        loader.ExtractPendingObjects(ids.data() + first, int(count), *chunk);
        // Taken only for the push, so the main thread can integrate earlier chunks while the next
        // one is being extracted.
        std::lock_guard lock(m_ChunkMutex);
        m_Chunks.push_back(chunk);
    }
}

void LoadOperation::QueuePendingObjects(PersistentObjectLoader& loader)
{
    // Awake order is fixed before the list is cut up. Chunks are appended at the back and
    // integrated from the front, so that order holds across chunk borders.
    dynamic_array<int32_t> order(kMemTempAlloc);
    loader.ListPendingInAwakeOrder(order);
    QueueObjects(loader, order);
}

void LoadOperation::Perform()
{
    ASSERT_LOADING_THREAD();
    NotifyLoadStarted();
    PersistentManager* manager = GetPersistentManager();
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    if (manager == nullptr || loader == nullptr)
    {
        // Nothing is queued here, so the integration that follows finds no chunks and the
        // operation ends with the error result.
        SetResult(1);
        SetProgress(1.0f);
        return;
    }
    // Held until Perform returns, so reading and emptying the pending table happen as one step for
    // others that take this lock.
    Mutex::AutoLock lock(manager->GetMainLock());
    LoadProgress progress;
    loader->LoadObjects(m_InstanceIDs.data(), int(m_InstanceIDs.size()), progress);
    QueuePendingObjects(*loader);
    m_InstanceIDs.clear();
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    ASSERT_MAIN_THREAD();
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        AwakeFromLoadQueue* chunk = nullptr;
        {
            // The lock covers only taking the chunk out. Registering and awaking run without it,
            // so the loading thread can keep adding chunks meanwhile. The break also leaves this
            // scope, which frees the mutex before it is locked again below the loop.
            std::lock_guard lock(m_ChunkMutex);
            if (m_Chunks.empty())
                break;
            chunk = m_Chunks.front();
            m_Chunks.pop_front();
        }
        if (loader != nullptr)
        {
            // Objects are registered before they awake, so that objects of one chunk can find each
            // other by instance id.
            loader->RegisterBucketObjects(*chunk);
            PersistentObjectLoader::AwakeBuckets(*chunk);
        }
        delete chunk;
        // Checked after a chunk and not before it, so even a budget of 0 makes progress by one
        // chunk. A slice can overrun its budget by the time of its last chunk.
        if (MillisecondsSince(start) >= double(budgetMs))
            break;
    }
    std::lock_guard lock(m_ChunkMutex);
    // The answer is true only when no chunk is left and no generation work is pending; a caller
    // that gets false has to call again.
    if (!m_Chunks.empty())
        return false;
    PreloadIntegrationHooks* hooks = g_PreloadIntegrationHooks.Get();
    return hooks == nullptr || !hooks->HasPendingGenerationWork();
}

void LoadOperation::IntegrateAllChunks()
{
    // False can mean that chunks are left or that only generation work is. The loop repeats for
    // the first case alone; for the second it would spin without doing anything, so it leaves and
    // blocks in the hook below.
    while (!IntegrateTimeSliced(PreloadManager::kUnlimitedBudgetMs))
    {
        std::lock_guard lock(m_ChunkMutex);
        if (m_Chunks.empty())
            break;  // only generation work is left: waited for below
    }
    // The loaded objects' generation work finishes before the load counts as done.
    if (PreloadIntegrationHooks* hooks = g_PreloadIntegrationHooks.Get())
        hooks->WaitForGenerationWork();
}

void LoadOperation::IntegrateMainThread()
{
    IntegrateAllChunks();
}

// --- LoadSceneOperation ----------------------------------------------------------------------------

LoadSceneOperation::LoadSceneOperation(OmbraScene& scene, const core::string& levelPath, int32_t mode,
                                       bool mustCompleteNextFrame)
    : LoadOperation(levelPath.c_str()), m_Scene(&scene), m_LevelPath(levelPath), m_AwakeQueue(kMemSerialization),
      m_Mode(mode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    // The operation's own reference keeps the scene valid until the destructor, even if the scene
    // manager drops the scene while the load is still queued.
    m_Scene->AddRef();
}

LoadSceneOperation::~LoadSceneOperation()
{
    m_Scene->Release();
}

void LoadSceneOperation::PreloadSharedAssets(PersistentObjectLoader& loader, dynamic_array<int32_t>& preload)
{
    const core::string& shared = m_Scene->GetSharedAssetsPath();
    if (shared.empty())
        return;
    // PreloadData is read on its own first, because its lists decide what has to be loaded ahead
    // of the rest of the file.
    const int64_t preloadDataPathID = 1;
    LoadProgress progress;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    loader.LoadWholeFile(shared, &preloadDataPathID, 1, &ids, false, progress);
    const int32_t id = loader.GetManager().GetInstanceIDFromPathAndFileID(shared, preloadDataPathID);
    // An object just read is still in the pending table. If an earlier load already registered it,
    // it is found among the live objects instead.
    Object* object = loader.FindPendingObject(id);
    if (object == nullptr)
        object = InstanceIDToObjectThreadSafe(id, 1);
    // The class is checked before the cast. Without a PreloadData the preload list stays empty and
    // the scene load simply goes on.
    if (object == nullptr || !object->Is<PreloadData>())
        return;
    const PreloadData& data = *static_cast<PreloadData*>(object);
    for (const PPtr<Object>& asset : data.m_Assets)
        preload.push_back(asset.GetInstanceID());

    // The scene of an asset bundle names the bundles its assets come from:
    // their preload tables add what each of those assets needs, so the
    // dependency bundles' objects are loaded with the assets, before the
    // scene's own objects.
    AssetBundleManager* bundles = GetAssetBundleManager();
    if (data.m_Dependencies.empty() || bundles == nullptr)
        return;
    std::vector<PooledString> names;
    names.reserve(data.m_Dependencies.size());
    for (const core::string& name : data.m_Dependencies)
        names.emplace_back(name.c_str(), kMemString);
    // Appends to the ids already in preload, so the scene's direct assets come first in the list.
    bundles->CollectPreloadObjects(nullptr, names, preload, false, false);
}

void LoadSceneOperation::Perform()
{
    ASSERT_LOADING_THREAD();
    NotifyLoadStarted();
    PersistentManager* manager = GetPersistentManager();
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    if (manager == nullptr || loader == nullptr)
    {
        SetResult(1);
        SetProgress(kPerformProgress);
        return;
    }
    Mutex::AutoLock lock(manager->GetMainLock());

    dynamic_array<int32_t> preload(kMemTempAlloc);
    PreloadSharedAssets(*loader, preload);

    core::string error;
    // A missing level file does not end the load. The shared assets are still read, while the
    // level's id list stays empty and the level step below is skipped.
    if (manager->FindSerializedFile(m_LevelPath) == nullptr)
    {
        error = manager->GetLoadErrorMessage(m_LevelPath);
        // A file that is not there at all has no read error of its own.
        if (error.empty())
            error = Format("Unknown error occurred while loading '%s'.", m_LevelPath.c_str());
    }
    if (!error.empty())
    {
        ErrorString(error.c_str());
        SetResult(1);
    }

    // The level's objects, without the global managers; which of them wait
    // for the scene's awake pass.
    dynamic_array<int64_t> allPathIDs(kMemTempAlloc);
    // Parallel to allPathIDs: classes[i] is the class of allPathIDs[i]. In the same way
    // isSceneObject below must get one entry for each entry of pathIDs.
    dynamic_array<const TypeRecord*> classes(kMemTempAlloc);
    if (error.empty())
        manager->GetAllFileIDs(m_LevelPath, allPathIDs, classes);
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<bool> isSceneObject(kMemTempAlloc);
    for (size_t i = 0; i < allPathIDs.size(); ++i)
    {
        if (IsGlobalManagerClass(classes[i]))
            continue;
        pathIDs.push_back(allPathIDs[i]);
        isSceneObject.push_back(!IsSceneAssetClass(classes[i]));
    }

    const float total = float(preload.size() + pathIDs.size());
    LoadProgress progress;
    loader->LoadObjects(preload.data(), int(preload.size()), progress);
    // With 30 preload objects and 70 level objects this reports 0.9 * 30 / 100 = 0.27. The test on
    // total avoids a division by zero when there is nothing to load.
    SetProgress(total > 0.0f ? kPerformProgress * float(preload.size()) / total : 0.0f);

    if (!m_Scene->GetSharedAssetsPath().empty())
        loader->LoadWholeFile(m_Scene->GetSharedAssetsPath(), nullptr, -1, nullptr, false, progress);
    // Empties the pending table before the level is read, so these assets get earlier chunks than
    // anything the level brings in.
    QueuePendingObjects(*loader);

    if (!pathIDs.empty())
    {
        dynamic_array<int32_t> levelIDs(kMemTempAlloc);
        loader->LoadWholeFile(m_LevelPath, pathIDs.data(), int(pathIDs.size()), &levelIDs, true, progress);
        dynamic_array<int32_t> sceneIDs(kMemTempAlloc);
        dynamic_array<int32_t> assetIDs(kMemTempAlloc);
        // levelIDs[i] is matched with isSceneObject[i] by position, so zero ids are skipped here
        // and not removed from the list beforehand, which would shift the pairs.
        for (size_t i = 0; i < levelIDs.size() && i < isSceneObject.size(); ++i)
        {
            if (levelIDs[i] == 0)
                continue;
            (isSceneObject[i] ? sceneIDs : assetIDs).push_back(levelIDs[i]);
        }
        // Must come before QueuePendingObjects below, which takes everything still pending.
        // Otherwise the scene's objects would land in chunks and awake before the scene manager
        // has prepared the scene.
        loader->ExtractPendingObjects(sceneIDs.data(), int(sceneIDs.size()), m_AwakeQueue);
        QueueObjects(*loader, assetIDs);
        // What the level's references brought from other files.
        QueuePendingObjects(*loader);
    }
    SetProgress(kPerformProgress);
}

void LoadSceneOperation::IntegrateMainThread()
{
    if (IAudio* audio = GetAudioModule())
        audio->VideoPlayersSceneLoaded();
    // The assets are registered and awake before the scene's objects, which may use them as they
    // awake.
    IntegrateAllChunks();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->IntegrateLoadedScene(*this);
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
}

// --- UnloadUnusedAssetsOperation --------------------------------------------------------------

void UnloadUnusedAssetsOperation::Perform()
{
    ASSERT_LOADING_THREAD();
    // Closing files needs no main-thread work, so it is done here; the collector that touches live
    // objects waits for IntegrateMainThread.
    if (PersistentManager* manager = GetPersistentManager())
        manager->UnloadUnusedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedAssetsImmediate(m_CollectionFlag);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssets(bool collectionFlag)
{
    ASSERT_MAIN_THREAD();
    auto* operation = new UnloadUnusedAssetsOperation(collectionFlag);
    // The returned pointer still carries the caller's reference after queueing. A caller with no
    // interest in the operation releases it at once, as RuntimeSceneManager::LoadScene does.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
