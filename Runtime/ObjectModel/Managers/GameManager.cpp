/*
 * Keeps one static table that pairs each manager index with the object in use and the class
 * expected there, and fills it from stored files. The types must be looked up before any load,
 * because a loaded object is checked against its entry's type and refused while that type is null.
 * Loading has two steps: a short fixed list that stops at the first failure, then a masked pass
 * over the global entries followed by the preloaded assets. Activating a scene touches the level
 * entries alone.
 */
#include "Runtime/ObjectModel/Managers/GameManager.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"

OMBRA_BIND_ABSTRACT_OBJECT_CLASS(GameManager, nullptr, nullptr, nullptr);
OMBRA_BIND_ABSTRACT_OBJECT_CLASS(GlobalGameManager, nullptr, nullptr, nullptr);
OMBRA_BIND_ABSTRACT_OBJECT_CLASS(LevelGameManager, nullptr, nullptr, nullptr);

namespace
{
// Constant-initialised: null before any constructor runs.
GameManagerTable s_GameManagerTable = {};
InstalledFunctionSlot<PreloadAssetListFunction> s_PreloadAssetList;

// Built from the same macro list as the index enum, so name and index cannot drift apart. These
// strings are also the keys of the type lookup, so each must match a registered class name
// exactly.
constexpr const char* kManagerClassNames[ManagerIndex::Count] = {
#define OMBRA_MANAGER_NAME(name) #name,
    OMBRA_GAME_MANAGER_TABLE(OMBRA_MANAGER_NAME)
#undef OMBRA_MANAGER_NAME
};

// The managers the player needs before graphics, in loading order.
constexpr int kManagersWithoutGraphics[] = {
    ManagerIndex::PlayerSettings,   ManagerIndex::InputManager,    ManagerIndex::BuildSettings,
    ManagerIndex::GraphicsSettings, ManagerIndex::QualitySettings, ManagerIndex::RuntimeInitializeOnLoadManager,
};

// Global managers fill the table from 0, so the first level index, 25, is also their count.
constexpr int kGlobalManagerCount = ManagerIndex::FirstLevelManager;
constexpr int64_t kPreloadDataFileID = 1;

const char* const kFailedToLoadManager =
    "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\n"
    "editor and platform support versions.";
const char* const kPreloadDataMissing = "PreloadData is missing. It should always be there.";
const char* const kManagerAssetsFailed = "PlayerInitEngineGraphics: Loading game manager assets failed";

bool IsValidIndex(int index)
{
    return index >= 0 && index < ManagerIndex::Count;
}

// A manager's local file id in "globalgamemanagers" is its index plus 1.
int32_t StoredInstanceID(const core::string& path, int64_t localFileID)
{
    // Without a store the result is 0, the id that names no object, and the caller sees a manager
    // that was not found.
    PersistentObjectStore* store = GetPersistentObjectStore();
    return store != nullptr ? store->GetInstanceIDFromPathAndFileID(path, localFileID) : 0;
}

// The object as the manager of `index`, or null (reported) when it is of
// another class: a mistyped manager would be called through the wrong class.
GameManager* AsManagerOfEntry(int index, Object* object)
{
    if (object == nullptr)
        return nullptr;
    // The index is not range-checked here; callers pass one that lies within the table.
    const TypeRecord* expected = s_GameManagerTable.types[index];
    if (expected != nullptr && object->IsDerivedFrom(*expected))
        return static_cast<GameManager*>(object);
    ReportFormat(kModeError, 0, "The stored manager of internal index #%i is a %s, not a %s; it is not used.", index,
                 object->GetType()->className, kManagerClassNames[index]);
    return nullptr;
}

GameManager* LoadStoredManager(const core::string& path, int index)
{
    // Index 7, TimeManager, is looked up under local file id 8.
    Object* object = InstanceIDToObject(StoredInstanceID(path, index + 1));
    return AsManagerOfEntry(index, object);
}

bool IsPreloadData(const Object* object)
{
    return object != nullptr && object->IsDerivedFrom(*GetBuiltinType(BuiltinType::PreloadData));
}
}  // namespace

// --- GameManager ---------------------------------------------------------------------

void GameManager::CleanupBeforeDestroy()
{
    // A manager does not know its own index, so the whole table is searched, and the loop goes on
    // after a match in case it sits in several entries. This comes before the base class cleanup,
    // so the table no longer leads to the object by then.
    for (GameManager*& entry : s_GameManagerTable.managers)
    {
        if (entry == this)
            entry = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

// --- the table -------------------------------------------------------------------------

GameManagerTable& GetGameManagerTable()
{
    return s_GameManagerTable;
}

GameManager* GetGameManager(int index)
{
    AssertMsg(IsValidIndex(index), "GetGameManager: the manager index must lie in 0-28 (see ManagerIndex).");
    // The range is tested again after the assertion, so a bad index gives null instead of a read
    // outside the array even if execution continues.
    return IsValidIndex(index) ? s_GameManagerTable.managers[index] : nullptr;
}

GameManager* GetGameManagerPtr(int index)
{
    return GetGameManager(index);
}

bool HasGameManager(int index)
{
    return GetGameManager(index) != nullptr;
}

// Stores the pointer without the class check that loading makes, so the caller must pass a manager
// of the entry's class. Null empties the entry; the manager that was there is not destroyed.
void SetGameManager(int index, GameManager* manager)
{
    ASSERT_MAIN_THREAD();
    AssertMsg(IsValidIndex(index), "SetGameManager: the manager index must lie in 0-28 (see ManagerIndex).");
    if (IsValidIndex(index))
        s_GameManagerTable.managers[index] = manager;
}

const char* GetGameManagerClassName(int index)
{
    return IsValidIndex(index) ? kManagerClassNames[index] : "";
}

void ClearGameManagerTable()
{
    // The types go too, so InitializeGameManagerTypes has to run again before anything can be
    // loaded.
    s_GameManagerTable = {};
}

void InitializeGameManagerTypes()
{
    for (int index = 0; index < ManagerIndex::Count; ++index)
        s_GameManagerTable.types[index] = FindTypeByName(kManagerClassNames[index]);
}

// --- loading ---------------------------------------------------------------------------------

core::string LoadGlobalManagersWithoutGraphics(const core::string& path)
{
    ASSERT_MAIN_THREAD();
    for (int index : kManagersWithoutGraphics)
    {
        GameManager* manager = LoadStoredManager(path, index);
        // Stored before the test, so a failed load leaves null in the entry. If index 10 fails,
        // entries 0 and 1 stay filled, while 6, 11 and 19 are not tried.
        s_GameManagerTable.managers[index] = manager;
        if (manager == nullptr)
            return Format(kFailedToLoadManager, kManagerClassNames[index], index);
    }
    return core::string();
}

core::string LoadGlobalManagersWithGraphics(const core::string& path, const core::string& assetsPath, int32_t mask)
{
    ASSERT_MAIN_THREAD();
    for (int index = 0; index < kGlobalManagerCount; ++index)
    {
        // The cast turns a mask of -1 into all bits set, and 25 indices fit in its 32 bits. A mask
        // of 129 (bits 0 and 7) selects PlayerSettings and TimeManager; a skipped entry keeps what
        // it held.
        if ((uint32_t(mask) & (1u << index)) == 0 || s_GameManagerTable.types[index] == nullptr)
            continue;
        // Entries filled by the first step are not exempt: with their bit set they are looked up
        // again and overwritten. A null result does not end the pass.
        s_GameManagerTable.managers[index] = LoadStoredManager(path, index);
    }

    // The failures from here on return a text but leave the managers loaded above in the table.
    Object* preload = InstanceIDToObject(StoredInstanceID(assetsPath, kPreloadDataFileID));
    if (!IsPreloadData(preload))
        return core::string(kPreloadDataMissing);

    dynamic_array<int32_t> assets(kMemTempAlloc);
    // With no function installed the list stays empty, and the whole assets file is still loaded
    // below.
    if (PreloadAssetListFunction listAssets = s_PreloadAssetList.Get())
        listAssets(*preload, assets);
    // A preload object was found, so a store is installed.
    PersistentObjectStore* store = GetPersistentObjectStore();
    if (store == nullptr)
        return core::string(kManagerAssetsFailed);
    // The listed assets are requested first, ahead of the rest of the file.
    store->LoadObjects(assets.data(), int(assets.size()));
    if (store->LoadFileCompletely(assetsPath) != 0)
        return core::string(kManagerAssetsFailed);
    return core::string();
}

void ActivateLevelGameManagers(const int32_t (&instanceIDs)[ManagerIndex::LevelManagerCount])
{
    ASSERT_MAIN_THREAD();
    for (int slot = 0; slot < ManagerIndex::LevelManagerCount; ++slot)
    {
        // Slots count from the first level manager: slot 0 is entry 25, OcclusionCullingSettings,
        // and slot 3 is entry 28, NavMeshSettings.
        const int index = ManagerIndex::FirstLevelManager + slot;
        Object* object = InstanceIDToObject(instanceIDs[slot]);
        // Written only on success, unlike the global loads, so a reference of 0 or of the wrong
        // class does not empty the entry.
        if (GameManager* manager = AsManagerOfEntry(index, object))
            s_GameManagerTable.managers[index] = manager;
    }
}

void SetPreloadAssetListFunction(PreloadAssetListFunction function)
{
    s_PreloadAssetList.Set(function);
}
