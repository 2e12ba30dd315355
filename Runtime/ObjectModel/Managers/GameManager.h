#pragma once
// Game managers: the engine's settings and process-wide services, each reached
// by its fixed index in one table of 29 entries.
//
// Contract:
// - Global managers (indices 0-24, GlobalGameManager) live in the player's
//   "globalgamemanagers" file, at local file id index + 1, and live for the
//   whole run; level managers (25-28, LevelGameManager) belong to the active
//   scene.
// - An entry is null until its manager is loaded, constructed or installed,
//   and becomes null again when the manager is destroyed, so every user checks
//   the entry (GetGameManagerPtr) before calling it.
// - The type half of the table is filled by InitializeGameManagerTypes after
//   class registration and numbering; an entry whose class this program does
//   not register keeps a null type and is never loaded.
// - A stored object that is not of its entry's class is refused with a report:
//   the entry stays null.
// - Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// X(Name): the table's entries in index order (class names as registered).
#define OMBRA_GAME_MANAGER_TABLE(X)   \
    X(PlayerSettings)                 \
    X(InputManager)                   \
    X(TagManager)                     \
    X(AudioManager)                   \
    X(ScriptMapper)                   \
    X(QuarnManager)                   \
    X(GraphicsSettings)               \
    X(TimeManager)                    \
    X(DelayedCallManager)             \
    X(PhysicsManager)                 \
    X(BuildSettings)                  \
    X(QualitySettings)                \
    X(ResourceManager)                \
    X(NetworkManager)                 \
    X(MasterServerInterface)          \
    X(NavMeshProjectSettings)         \
    X(Physics2DSettings)              \
    X(OmbraAdsManager)                \
    X(ClusterInputManager)            \
    X(RuntimeInitializeOnLoadManager) \
    X(CloudWebServicesManager)        \
    X(OmbraAnalyticsManager)          \
    X(OmbraConnectSettings)           \
    X(CrashReportManager)             \
    X(PerformanceReportingManager)    \
    X(OcclusionCullingSettings)       \
    X(RenderSettings)                 \
    X(LightmapSettings)               \
    X(NavMeshSettings)

namespace ManagerIndex
{
enum : int
{
#define OMBRA_MANAGER_INDEX(name) name,
    OMBRA_GAME_MANAGER_TABLE(OMBRA_MANAGER_INDEX)
#undef OMBRA_MANAGER_INDEX
    Count,
    FirstLevelManager = OcclusionCullingSettings,
    LevelManagerCount = Count - FirstLevelManager,
};
}  // namespace ManagerIndex
static_assert(ManagerIndex::Count == 29 && ManagerIndex::FirstLevelManager == 25);

class GameManager : public Object
{
public:
    OMBRA_OBJECT_CLASS(GameManager, Object)

    GameManager(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}

    // Clears every table entry that holds this manager. Overrides call it.
    void CleanupBeforeDestroy() override;

    // Every manager answers true.
    virtual bool IsGameManager() const { return true; }
    // The player calls these of entries 13 and 14 when it quits and in its
    // networking steps.
    virtual void NetworkShutdown() {}
    virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager
{
public:
    OMBRA_OBJECT_CLASS(GlobalGameManager, GameManager)

    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // The class name, e.g. "TimeManager".
    const char* GetName() const override { return GetType()->className; }
};

class LevelGameManager : public GameManager
{
public:
    OMBRA_OBJECT_CLASS(LevelGameManager, GameManager)

    LevelGameManager(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    const char* GetName() const override { return GetType()->className; }
};

// --- the manager table -----------------------------------------------------------

struct GameManagerTable
{
    GameManager* managers[ManagerIndex::Count];
    const TypeRecord* types[ManagerIndex::Count];
};

GameManagerTable& GetGameManagerTable();
// Both give the entry, possibly null; an index outside 0-28 gives null.
GameManager* GetGameManager(int index);
GameManager* GetGameManagerPtr(int index);
bool HasGameManager(int index);
void SetGameManager(int index, GameManager* manager);
// The class name expected at an index ("" outside 0-28).
const char* GetGameManagerClassName(int index);

// Nulls both halves (start-up of the object unit).
void ClearGameManagerTable();
// Entry i's type: its class looked up by exact name, or null.
void InitializeGameManagerTypes();

// Loads PlayerSettings, InputManager, BuildSettings, GraphicsSettings,
// QualitySettings and RuntimeInitializeOnLoadManager (indices 0, 1, 10, 6,
// 11, 19, in this order) from `path`. Empty on success, else the failure text
// naming the first manager that is missing or of the wrong class; the
// managers after it are not loaded.
core::string LoadGlobalManagersWithoutGraphics(const core::string& path);

// Loads every manager 0-24 whose mask bit is set and whose class is
// registered (a missing one leaves a null entry), then the PreloadData at
// local file id 1 of `assetsPath` with its asset list, then the whole assets
// file. Empty on success, else the failure text. The player passes mask -1.
core::string LoadGlobalManagersWithGraphics(const core::string& path, const core::string& assetsPath, int32_t mask);

// The scene that became active: each of its level-manager references (indices
// 25-28, 0 for none) that resolves to a manager of the entry's class replaces
// the entry; an unresolved one leaves it as it was.
void ActivateLevelGameManagers(const int32_t (&instanceIDs)[ManagerIndex::LevelManagerCount]);

// The asset list of a PreloadData object; the unit of that class installs it.
// Without it a preload object lists no assets.
using PreloadAssetListFunction = void (*)(Object& preloadData, dynamic_array<int32_t>& instanceIDs);
void SetPreloadAssetListFunction(PreloadAssetListFunction function);
