/*
 * Keeps the list of scenes and takes each one from request to unloading on the main thread. A
 * request creates the scene, enters it in m_Scenes and m_Loading and queues a load operation; when
 * that operation integrates, IntegrateLoadedScene awakes the objects, marks the scene loaded and
 * makes it active if no other scene is. A single-mode load removes the earlier scenes only at that
 * point, not when it is requested. m_Scenes, m_Loading and the operation each own a reference to
 * the scene.
 */
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageData.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Player/Scenes/LoadOperations.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Scripting/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Player/Unloading/UnloadPreviousScene.h"
#include "Runtime/Player/Unloading/UnusedAssetCollector.h"

// Optional: the uses in this code test the slot for null first.
InstalledSlot<SceneLoadHooks> g_SceneLoadHooks;

// Index: construction and callbacks, requests, the scene list, unloading,
// integration, level managers, the global manager.

namespace
{
RuntimeSceneManager* s_SceneManager = nullptr;

// The roots of a scene's list, copied (callers change the list).
std::vector<Transform*> RootsOf(OmbraScene& scene)
{
    // Destroying a root or moving it to another scene unlinks it from the list, which would break
    // a walk over the list itself.
    std::vector<Transform*> roots;
    scene.GetRoots().ForEach([&](Transform* root) { roots.push_back(root); });
    return roots;
}

// Visits the root's own game object and all those below it. An explicit stack replaces recursion,
// so a deep hierarchy does not use up the call stack.
template <class Visit>
void ForEachGameObjectBelow(Transform& root, Visit visit)
{
    std::vector<Transform*> stack{&root};
    while (!stack.empty())
    {
        Transform* transform = stack.back();
        stack.pop_back();
        if (GameObject* gameObject = transform->GetGameObjectPtr())
            visit(*gameObject);
        for (int k = 0; k < transform->GetChildrenCount(); ++k)
            stack.push_back(&transform->GetChild(k));
    }
}

// Lets the unloading code call back into this manager. IntegrateLoadedScene keeps one on its stack
// for the length of the unload, so the reference inside must not be held longer.
class UnloadHooks final : public UnloadPreviousSceneHooks
{
public:
    explicit UnloadHooks(RuntimeSceneManager& manager) : m_Manager(manager) {}
    void WaitForPendingGraphicsWork() override
    {
        if (SceneLoadHooks* hooks = g_SceneLoadHooks.Get())
            hooks->WaitForPendingGraphicsWork();
    }
    void UnloadAllLoadedScenes() override { m_Manager.UnloadAllLoadedScenes(); }

private:
    RuntimeSceneManager& m_Manager;
};
}  // namespace

// --- construction and callbacks ----------------------------------------------------------------

RuntimeSceneManager::RuntimeSceneManager()
    : m_IntegrationStack(kMemDynamicArray),
      m_DontDestroyOnLoad(new OmbraScene(kMemSceneManager, "DontDestroyOnLoad", core::string(), StoredGUID(), -1))
{
    // This scene is loaded from the start but never enters m_Scenes. That keeps it out of the
    // loaded count and stops SetActiveScene and UnloadScene from accepting it.
    m_DontDestroyOnLoad->SetState(OmbraScene::kLoaded);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.collectUnusedAssetRoots.Register(&MarkLevelManagers, this);
    callbacks.didUnloadScene.Register(&NotifySceneUnloaded);
    callbacks.activeSceneChangedNotify.Register(&NotifyActiveSceneChanged);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Must name the same function and user pointer as the registration, and must happen before the
    // scenes go, since MarkLevelManagers walks m_Scenes.
    callbacks.collectUnusedAssetRoots.Unregister(&MarkLevelManagers, this);
    callbacks.didUnloadScene.Unregister(&NotifySceneUnloaded);
    callbacks.activeSceneChangedNotify.Unregister(&NotifyActiveSceneChanged);
    for (OmbraScene* scene : m_Loading)
        scene->Release();
    for (OmbraScene* scene : m_Scenes)
        scene->Release();
    m_DontDestroyOnLoad->Release();
}

void RuntimeSceneManager::MarkLevelManagers(void* manager, GenericSlowGarbageCollector& collector)
{
    // Level managers are held by instance id only, so without these marks the collector would see
    // no use of them from the scene.
    for (OmbraScene* scene : static_cast<RuntimeSceneManager*>(manager)->m_Scenes)
        for (int32_t id : scene->GetLevelManagers())
            collector.MarkInstanceID(id);
}

void RuntimeSceneManager::NotifySceneUnloaded(OmbraScene* scene)
{
    // Handle 0 stands for no scene.
    if (PlayerManagedCalls* calls = g_PlayerManagedCalls.Get())
        calls->SceneUnloaded(scene != nullptr ? scene->GetHandle() : 0);
}

void RuntimeSceneManager::NotifyActiveSceneChanged(OmbraScene* previous, OmbraScene* next)
{
    if (PlayerManagedCalls* calls = g_PlayerManagedCalls.Get())
        calls->ActiveSceneChanged(previous != nullptr ? previous->GetHandle() : 0,
                                  next != nullptr ? next->GetHandle() : 0);
}

// --- requests --------------------------------------------------------------------------------

LoadSceneOperation* RuntimeSceneManager::LoadSceneByNameOrIndex(const core::string& name, int32_t buildIndex,
                                                                bool isAdditive, bool mustCompleteNextFrame)
{
    ASSERT_MAIN_THREAD();
    core::string path;
    core::string levelPath;
    core::string shared;
    // -1 asks for a lookup by name. With any other value the bundles are not searched and the name
    // appears in no lookup.
    int32_t index = buildIndex;
    if (index == -1)
    {
        // A scene of a loaded scene bundle first; its level file must be one
        // the persistent manager knows (attached by the bundle's load).
        AssetBundleManager* bundles = GetAssetBundleManager();
        core::string scenePath;
        core::string archivePath;
        // All conditions must hold before any of the three paths is set, so a bundle scene whose
        // file is not attached falls through to the build settings.
        if (bundles != nullptr && bundles->GetStreamedScenePath(name, scenePath, archivePath) &&
            GetPersistentManager() != nullptr && GetPersistentManager()->IsFileLoaded(archivePath))
        {
            path = scenePath;
            levelPath = archivePath;
            // For an archive path "X" the shared assets are "X.sharedAssets".
            shared = archivePath + ".sharedAssets";
        }
    }
    BuildSettings* build = GetBuildSettingsPtr();
    // Runs only if no bundle supplied the scene. A bundle scene therefore keeps -1 as its build
    // index.
    if (levelPath.empty() && index == -1 && build != nullptr)
        index = build->GetSceneIndex(name);
    // An index outside the build list leaves the paths empty and ends in the error below. Index 2
    // of 5 scenes, for example, uses "sharedassets2.assets".
    if (levelPath.empty() && build != nullptr && index >= 0 && index < build->GetSceneCount())
    {
        path = build->GetLevelPathName(index);
        levelPath = build->GetLevelFileName(index);
        shared = Format("sharedassets%d.assets", int(index));
    }
    if (path.empty() && levelPath.empty())
    {
        // The message follows the caller's buildIndex and not the looked-up index, so a failed
        // lookup by name is reported with the name.
        if (buildIndex >= 0)
            ErrorStringFormat("Scene with build index: %d couldn't be loaded because it has not been added to the "
                              "build settings.\nTo add a scene to the build settings use the menu File->Build "
                              "Settings...",
                              buildIndex);
        else if (!name.empty())
            ErrorStringFormat("Scene '%s' couldn't be loaded because it has not been added to the build settings or "
                              "the AssetBundle has not been loaded.\nTo add a scene to the build settings use the "
                              "menu File->Build Settings...",
                              name.c_str());
        else
            ErrorStringFormat("Cannot load scene: Invalid scene name (empty string) and invalid build index %d",
                              buildIndex);
        return nullptr;
    }
    return LoadScene(path, levelPath, shared, StoredGUID(), index, isAdditive ? 1 : 0, mustCompleteNextFrame);
}

LoadSceneOperation* RuntimeSceneManager::LoadScene(const core::string& path, const core::string& levelPath,
                                                   const core::string& sharedAssetsPath, const StoredGUID& guid,
                                                   int32_t buildIndex, int32_t mode, bool mustCompleteNextFrame,
                                                   OmbraScene** outScene)
{
    ASSERT_MAIN_THREAD();
    auto* scene = new OmbraScene(kMemSceneLoad, path, sharedAssetsPath, guid, buildIndex);
    // The list takes over the reference the scene was created with.
    m_Scenes.push_back(scene);
    auto* operation = new LoadSceneOperation(*scene, levelPath, mode, mustCompleteNextFrame);
    scene->SetState(OmbraScene::kLoading);
    // This extra reference belongs to m_Loading; RemoveFromLoading gives it back.
    scene->AddRef();
    m_Loading.push_back(scene);
    GetPreloadManager().AddToQueue(operation);
    // Queued behind the load, so that it can collect what the replaced scenes leave unused. Nobody
    // here follows that operation, so its reference is dropped at once.
    if (mode == LoadSceneOperation::kSingle)
        UnloadUnusedAssets(true)->Release();
    if (outScene != nullptr)
        *outScene = scene;
    // The caller owns a reference to the operation and must release it. The pointer in outScene
    // carries none; it lives by the scene list's reference.
    return operation;
}

OmbraScene* RuntimeSceneManager::LoadSceneSync(const core::string& path, const core::string& levelPath,
                                               const core::string& sharedAssetsPath, const StoredGUID& guid,
                                               int32_t buildIndex, int32_t mode)
{
    OmbraScene* scene = nullptr;
    LoadSceneOperation* operation = LoadScene(path, levelPath, sharedAssetsPath, guid, buildIndex, mode, true, &scene);
    // Waits for the whole queue, so operations requested earlier are finished as well.
    GetPreloadManager().WaitForAllOperations();
    operation->Release();
    return scene;
}

OmbraScene* RuntimeSceneManager::CreateEmptyScene()
{
    ASSERT_MAIN_THREAD();
    auto* scene = new OmbraScene(kMemSceneManager, core::string(), core::string(), StoredGUID(), -1);
    m_Scenes.push_back(scene);
    // With no loaded objects to search, CreateLevelManagers makes each manager from its class
    // factory.
    AwakeFromLoadQueue empty(kMemTempAlloc);
    CreateLevelManagers(*scene, empty);
    scene->SetState(OmbraScene::kLoaded);
    return scene;
}

// --- the scene list ---------------------------------------------------------------------------

bool RuntimeSceneManager::SetActiveScene(OmbraScene* scene)
{
    ASSERT_MAIN_THREAD();
    // Asking for the scene that is already active returns false and fires no callbacks.
    if (scene == nullptr || !scene->IsLoaded() || scene == m_Active)
        return false;
    if (std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
        return false;
    OmbraScene* previous = m_Active;
    m_Active = scene;
    // Installed before the callbacks, so listeners already work with the new scene's managers.
    InstallLevelManagers(*scene);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.activeSceneChanged.Invoke(previous, scene);
    callbacks.activeSceneChangedNotify.Invoke(previous, scene);
    return true;
}

OmbraScene* RuntimeSceneManager::GetActiveScene()
{
    if (m_Active != nullptr)
        return m_Active;
    // While the first scene integrates nothing is active yet, and code that runs in its awake pass
    // gets the scene being integrated.
    return GetLoadingScene();
}

OmbraScene* RuntimeSceneManager::GetLoadingScene()
{
    // The innermost integration, should one load run inside another.
    return m_IntegrationStack.empty() ? nullptr : m_IntegrationStack.back();
}

OmbraScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle)
{
    // Tested separately because m_Scenes does not contain this scene.
    if (handle == m_DontDestroyOnLoad->GetHandle())
        return m_DontDestroyOnLoad;
    for (OmbraScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    return nullptr;
}

int RuntimeSceneManager::GetLoadedSceneCount() const
{
    int count = 0;
    for (OmbraScene* scene : m_Scenes)
        count += scene->IsLoaded() ? 1 : 0;
    return count;
}

// --- unloading ----------------------------------------------------------------------------------

bool RuntimeSceneManager::CanUnloadScene(OmbraScene* scene)
{
    // Membership is tested before the state is read, so a pointer that is not in the list is not
    // followed.
    if (scene == nullptr || std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
        return false;
    switch (scene->GetState())
    {
    case OmbraScene::kLoading:
    case OmbraScene::kUnloading: return false;
    case OmbraScene::kUnloaded: return true;
    case OmbraScene::kLoaded:
        // Scenes still loading do not count: with one loaded and one loading scene the count is 1
        // and the unload is refused.
        if (GetLoadedSceneCount() == 1)
        {
            ReportFormat(kModeWarning, 0,
                         "Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                         "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                         scene->GetPath().c_str(), int(scene->GetBuildIndex()));
            return false;
        }
        return true;
    }
    return false;
}

void RuntimeSceneManager::UnloadSceneSteps(OmbraScene& scene)
{
    // Set first, so that callbacks run below no longer see the scene as loaded and cannot start a
    // second unload of it.
    scene.SetState(OmbraScene::kUnloading);
    if (m_Active == &scene)
    {
        // The first other loaded scene in list order becomes active. If there is none the active
        // scene becomes null and no managers are installed.
        OmbraScene* next = nullptr;
        for (OmbraScene* other : m_Scenes)
            if (other != &scene && other->IsLoaded())
            {
                next = other;
                break;
            }
        OmbraScene* previous = m_Active;
        m_Active = next;
        if (next != nullptr)
            InstallLevelManagers(*next);
        GetGlobalCallbacks().activeSceneChanged.Invoke(previous, next);
        GetGlobalCallbacks().activeSceneChangedNotify.Invoke(previous, next);
    }
    for (Transform* root : RootsOf(scene))
        DestroyObjectHighLevel(root->GetGameObjectPtr());
    // Listeners run after the root objects were destroyed but while the scene still has its level
    // managers and its place in m_Scenes.
    GetGlobalCallbacks().didUnloadScene.Invoke(&scene);
    DestroyLevelManagers(scene);
    scene.SetState(OmbraScene::kUnloaded);
}

bool RuntimeSceneManager::UnloadScene(OmbraScene* scene)
{
    ASSERT_MAIN_THREAD();
    if (!CanUnloadScene(scene))
        return false;
    // A scene in the unloaded state has nothing to take down and only leaves the list.
    if (scene->IsLoaded())
        UnloadSceneSteps(*scene);
    // Searched here and not before the steps above, because their callbacks may change the list
    // and invalidate an earlier iterator.
    m_Scenes.erase(std::find(m_Scenes.begin(), m_Scenes.end(), scene));
    // May delete the scene, so the pointer must not be used after this.
    scene->Release();
    return true;
}

void RuntimeSceneManager::UnloadAllLoadedScenes()
{
    // A separate pass, so each listener runs while all the scenes are still listed and keep their
    // managers.
    for (OmbraScene* scene : m_Scenes)
        if (scene->IsLoaded())
            GetGlobalCallbacks().didUnloadScene.Invoke(scene);
    std::vector<OmbraScene*> kept;
    for (OmbraScene* scene : m_Scenes)
    {
        // The scene being integrated is still in this state, so it survives the removal of the
        // scenes it replaces.
        if (scene->GetState() == OmbraScene::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->IsLoaded())
        {
            DestroyLevelManagers(*scene);
            // The roots are only detached; destroying their objects is not done here.
            scene->GetRoots().ForEach([](Transform* root) { root->LeaveSceneRootList(); });
            scene->SetState(OmbraScene::kUnloaded);
        }
        scene->Release();
    }
    m_Scenes = kept;
    // No change callback is sent for this. The null lets IntegrateLoadedScene make the new scene
    // active at its end.
    m_Active = nullptr;
}

void RuntimeSceneManager::UnloadAllScenes()
{
    ASSERT_MAIN_THREAD();
    std::vector<OmbraScene*> loading;
    loading.swap(m_Loading);
    for (OmbraScene* scene : loading)
    {
        scene->Release();
        if (scene->IsLoaded())
            UnloadSceneSteps(*scene);
        auto found = std::find(m_Scenes.begin(), m_Scenes.end(), scene);
        if (found != m_Scenes.end())
        {
            m_Scenes.erase(found);
            scene->Release();
        }
    }
}

bool RuntimeSceneManager::MergeScenes(OmbraScene* source, OmbraScene* destination)
{
    ASSERT_MAIN_THREAD();
    if (source == nullptr || destination == nullptr || source == destination || !source->IsLoaded() ||
        !destination->IsLoaded())
        return false;
    for (Transform* root : RootsOf(*source))
    {
        // Every root has left the source by the time UnloadScene runs, so that call destroys the
        // source's level managers but none of the moved objects.
        root->LeaveSceneRootList();
        root->JoinSceneRootList(*destination);
    }
    // Sent while both scenes are still loaded and listed.
    GetGlobalCallbacks().scenesMerged.Invoke(source, destination);
    UnloadScene(source);
    return true;
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    ASSERT_MAIN_THREAD();
    GameObject* gameObject = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        gameObject = static_cast<GameObject*>(object);
    else if (object != nullptr && object->Is<Ombra::Component>())
        gameObject = static_cast<Ombra::Component*>(object)->GetGameObjectPtr();
    // An object that is neither a game object nor a component ends up with a null transform, as
    // does a null argument, and gets the warning below.
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    // A repeated call on a kept object changes nothing and still returns true.
    if (transform->GetScene() != m_DontDestroyOnLoad)
    {
        // Out of its scene, then at the head of the DontDestroyOnLoad roots.
        transform->LeaveSceneRootList();
        transform->JoinSceneRootList(*m_DontDestroyOnLoad);
        m_DontDestroyOnLoad->GetRoots().push_front(transform->GetRootListNode());
    }
    return true;
}

void RuntimeSceneManager::CollectUnloadableObjects(dynamic_array<int32_t>& instanceIDs)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<GameObject>(), gameObjects, false);
    // Leaves out persistent objects and those carrying the kept flag, so MarkKept(true) has to run
    // before this list is built.
    for (Object* object : gameObjects)
        if (!object->IsPersistent() && (object->GetHideFlags() & kKeptHideFlag) == 0)
            instanceIDs.push_back(object->GetInstanceID());
}

void RuntimeSceneManager::MarkKept(bool kept)
{
    // The flag goes on every game object of the hierarchy and not just on the root, because
    // CollectUnloadableObjects tests each object by itself.
    for (Transform* root : RootsOf(*m_DontDestroyOnLoad))
        ForEachGameObjectBelow(*root, [kept](GameObject& gameObject) {
            const int flags = gameObject.GetHideFlags();
            gameObject.SetHideFlags(kept ? (flags | kKeptHideFlag) : (flags & ~kKeptHideFlag));
        });
}

void RuntimeSceneManager::RemoveFromLoading(OmbraScene& scene)
{
    auto found = std::find(m_Loading.begin(), m_Loading.end(), &scene);
    // Not being listed means the loading list's reference was already given back. A second Release
    // would take a reference that belongs to someone else.
    if (found == m_Loading.end())
        return;
    m_Loading.erase(found);
    scene.Release();
}

// --- integration -----------------------------------------------------------------------------

void RuntimeSceneManager::IntegrateLoadedScene(LoadSceneOperation& operation)
{
    ASSERT_MAIN_THREAD();
    OmbraScene& scene = operation.GetScene();
    const int32_t mode = operation.GetMode();
    AwakeFromLoadQueue& queue = operation.GetAwakeQueue();
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // From here until the pop GetLoadingScene returns this scene.
    m_IntegrationStack.push_back(&scene);

    // Shared by both kinds of load; the order matters. Objects are registered first so that ids
    // resolve, then the level managers are picked from the queue or created, and only then do the
    // objects awake. With install set, the scene's managers are in place before that; an additive
    // load leaves the installed ones alone.
    auto registerAndAwake = [&](bool install) {
        if (loader != nullptr)
            loader->RegisterBucketObjects(queue);
        else
            queue.RegisterObjects();
        CreateLevelManagers(scene, queue);
        if (install)
            InstallLevelManagers(scene);
        callbacks.beforeSceneAwake.Invoke(&scene, queue, mode);
        // Checked: a damaged scene is repaired (and reported) before it wakes.
        queue.AwakeFromLoad(kAwakeFromStoredFile, true);
        callbacks.afterSceneAwake.Invoke(&scene, queue, mode);
    };

    // The first scene takes this path too, so it also gets its managers installed here.
    if (mode == LoadSceneOperation::kSingle || mode == LoadSceneOperation::kFirstScene)
    {
        SceneLoadHooks* hooks = g_SceneLoadHooks.Get();
        if (hooks != nullptr)
            hooks->BeforeUnloadPreviousScene();
        // Marks the DontDestroyOnLoad hierarchies just for the unload. The flag must come off
        // again afterwards, or it would stay on objects that may later leave that scene's
        // protection.
        MarkKept(true);
        UnloadHooks unloadHooks(*this);
        UnloadPreviousSceneObjects(&unloadHooks);
        MarkKept(false);

        registerAndAwake(true);

        callbacks.afterSceneLoad.Invoke();
        if (hooks != nullptr)
            hooks->AfterSceneLoad();
        ClearReportErrorOnceMessages();
        // Runs after the previous scene's objects are gone, so their managed side can be
        // collected.
        if (PlayerManagedCalls* calls = g_PlayerManagedCalls.Get())
            calls->CollectGarbage();
        PlayerLoopDelayedCallsAfterSceneLoad();
        // The first scene sends no level message, since no level change took place.
        if (mode == LoadSceneOperation::kSingle)
            BroadcastLevelWasLoaded(scene.GetBuildIndex());
        callbacks.sceneLoadFinished.Invoke();
        if (TimeManager* time = GetTimeManagerPtr())
            time->NotifyLevelLoaded();
    }
    else
    {
        registerAndAwake(false);
    }

    // Must precede SetActiveScene, which refuses a scene that is not loaded.
    m_IntegrationStack.back()->SetState(OmbraScene::kLoaded);
    // The scene stays valid after this release, because the operation holds its own reference.
    RemoveFromLoading(scene);
    m_IntegrationStack.pop_back();
    // True after the earlier scenes were cleared out; an additive load normally finds an active
    // scene and leaves it.
    if (m_Active == nullptr)
        SetActiveScene(&scene);
    // Managed code is told last, when the scene is loaded and the active scene is settled.
    if (PlayerManagedCalls* calls = g_PlayerManagedCalls.Get())
        calls->SceneLoaded(scene.GetHandle(), mode);
    ExecuteAfterSceneLoadInitializeOnLoad(mode);
}

// --- level managers ------------------------------------------------------------------------------

void RuntimeSceneManager::CreateLevelManagers(OmbraScene& scene, AwakeFromLoadQueue& queue)
{
    int32_t(&managers)[ManagerIndex::LevelManagerCount] = scene.GetLevelManagers();
    for (int k = 0; k < ManagerIndex::LevelManagerCount; ++k)
    {
        // Slot k belongs to table entry FirstLevelManager + k, so slots 0 to 3 stand for entries
        // 25 to 28.
        const TypeRecord* type = GetGameManagerTable().types[ManagerIndex::FirstLevelManager + k];
        if (type == nullptr)
            continue;
        for (int group = 0; group < kAwakeGroupCount; ++group)
            for (const AwakeFromLoadQueue::Item& item : queue.GetGroup(group))
            {
                if (item.object == nullptr || !item.object->IsDerivedFrom(*type))
                    continue;
                // The first manager found keeps the slot. With ids 40, 40 and 52 the slot holds
                // 40, the repeat passes silently and 52 is reported but not used.
                if (managers[k] == 0)
                    managers[k] = item.instanceID;
                else if (managers[k] != item.instanceID)
                    ErrorStringFormat("Multiple managers are loaded of type: %s", type->className);
            }
        // Only an empty slot gets a new manager, and a class without a factory leaves its slot at
        // 0.
        if (managers[k] != 0 || type->factory == nullptr)
            continue;
        Object* manager = Object::Produce(type, 0, kMemBaseObject, ObjectCreationMode::Register);
        if (manager == nullptr)
            continue;
        // Nothing was read from a file for this object, so it takes its default values before it
        // awakes.
        manager->Reset();
        manager->AwakeFromLoad(kAwakeCreatedFromCode);
        manager->SetName(type->className);
        managers[k] = manager->GetInstanceID();
    }
}

void RuntimeSceneManager::InstallLevelManagers(OmbraScene& scene)
{
    ActivateLevelGameManagers(scene.GetLevelManagers());
}

void RuntimeSceneManager::DestroyLevelManagers(OmbraScene& scene)
{
    // Taken by reference, so that the 0 written below clears the scene's own table. An id whose
    // object is already gone is cleared as well.
    for (int32_t& id : scene.GetLevelManagers())
    {
        if (Object* manager = InstanceIDToObjectThreadSafe(id, 1))
            DestroySingleObject(manager);
        id = 0;
    }
}

// --- the global manager ------------------------------------------------------------------------

RuntimeSceneManager& GetSceneManager()
{
    // Created on first use. GetSceneManagerPtr never creates it, which suits callers that may run
    // before startup or after shutdown.
    if (s_SceneManager == nullptr)
        s_SceneManager = new RuntimeSceneManager();
    return *s_SceneManager;
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return s_SceneManager;
}

void DestroySceneManager()
{
    // The provider must not outlive the manager it points to. One set by someone else is left in
    // place.
    if (GetSceneRootsProvider() == s_SceneManager)
        SetSceneRootsProvider(nullptr);
    delete s_SceneManager;
    s_SceneManager = nullptr;
}

void BroadcastLevelWasLoaded(int32_t buildIndex)
{
    GameObjectManager* lists = GameObject::GetActiveLists();
    if (lists == nullptr)
        return;
    // Collects ids and not pointers, because a message handler may destroy objects or change the
    // active lists. Objects that become active during the broadcast are not in this copy and get
    // no message.
    std::vector<int32_t> ids;
    for (List<GameObject>* list : {&lists->taggedList, &lists->untaggedList})
        list->ForEach([&](GameObject* gameObject) { ids.push_back(gameObject->GetInstanceID()); });
    MessageData data(kOnLevelWasLoaded.parameterType, buildIndex);
    for (int32_t id : ids)
    {
        // Looked up again just before sending, so an object destroyed or deactivated by an earlier
        // handler is skipped.
        Object* object = InstanceIDToObjectThreadSafe(id, 1);
        if (object != nullptr && object->Is<GameObject>() && static_cast<GameObject*>(object)->IsActive())
            static_cast<GameObject*>(object)->SendObjectMessage(kOnLevelWasLoaded, &data);
    }
}

namespace
{
bool InstallSceneManager()
{
    // GetSceneManager creates the manager here, so this step also registers its callbacks.
    SetSceneRootsProvider(&GetSceneManager());
    return true;
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::SceneManager, &InstallSceneManager, &DestroySceneManager);
