#include "Runtime/Player/Startup/PlayerStartup.h"

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Modules/ModuleCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Startup/StartupTimings.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectMessages.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/GlobalManagers/GlobalManagersLoading.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Startup/PlayerEngineSteps.h"
#include "Runtime/Player/Startup/PlayerScreenHooks.h"
#include "Runtime/Player/Time/TimeManager.h"

// Index:
//   state              the once-flags and the focus
//   start              RuntimeInitialize, PlayerInitEngineNoGraphics, ...Graphics, PlayerLoadFirstScene
//   life cycle         pause, focus, low memory
//   stop               PlayerCleanup, RuntimeCleanup

namespace
{
PlayerScreenHooks s_NullScreenHooks;
}
InstalledSlot<PlayerScreenHooks> g_PlayerScreenHooks{&s_NullScreenHooks};

namespace
{
bool s_RuntimeInitialized = false;
bool s_EngineStarted = false;    // PlayerInitEngineNoGraphics succeeded
bool s_GraphicsStarted = false;  // PlayerInitEngineGraphics succeeded
bool s_Focused = false;

constexpr const char* kPlayerDataArchive = "data.ombra3d";

constexpr int kStartupManagers[] = {
    ManagerIndex::PlayerSettings,   ManagerIndex::InputManager,    ManagerIndex::BuildSettings,
    ManagerIndex::GraphicsSettings, ManagerIndex::QualitySettings, ManagerIndex::RuntimeInitializeOnLoadManager,
};

// Whether the program has a class (with a factory) for manager entry `index`.
bool ProgramHasManagerClass(int index)
{
    const TypeRecord* type = GetGameManagerTable().types[index];
    return type != nullptr && type->factory != nullptr;
}

// The stored manager of entry `index` when it is of the entry's class.
GameManager* StoredManager(int index)
{
    const int32_t id = GetPersistentManager()->GetInstanceIDFromPathAndFileID(core::string(kGlobalGameManagersPath),
                                                                              int64_t(index) + 1);
    Object* object = InstanceIDToObject(id);
    const TypeRecord* type = GetGameManagerTable().types[index];
    return object != nullptr && type != nullptr && object->IsDerivedFrom(*type) ? static_cast<GameManager*>(object)
                                                                                : nullptr;
}

// The start-up managers. Managers whose classes the program does not have yet
// (their subsystems are not part of it) cannot be in its data and are left
// out; every other one must be there, as the full check demands.
bool LoadStartupManagers()
{
    bool allClasses = true;
    for (int index : kStartupManagers)
        allClasses &= ProgramHasManagerClass(index);
    if (allClasses || !IsFileCreated(core::string(kGlobalGameManagersPath)))
        return PlayerLoadGlobalManagersWithoutGraphics();
    GetPersistentObjectLoader()->LoadWholeFileAndAwake(core::string(kGlobalGameManagersPath));
    for (int index : kStartupManagers)
    {
        if (!ProgramHasManagerClass(index))
            continue;
        GameManager* manager = StoredManager(index);
        SetGameManager(index, manager);
        if (manager == nullptr)
        {
            PrintConsoleError("PlayerInitEngineNoGraphics settings: Failed to load %s (internal index #%i).\r\nMost "
                              "likely data file is corrupted, or built with mismatching\r\neditor and platform "
                              "support versions.\n",
                              GetGameManagerClassName(index), index);
            return false;
        }
    }
    return true;
}

// Every stored global manager, and the preload data of the assets file when
// the program has its class (without it the assets file cannot hold one).
bool LoadGraphicsManagers()
{
    if (GetBuiltinType(BuiltinType::PreloadData)->factory != nullptr)
        return PlayerLoadGlobalManagersWithGraphics();
    for (int index = 0; index < ManagerIndex::FirstLevelManager; ++index)
        if (ProgramHasManagerClass(index))
            SetGameManager(index, StoredManager(index));
    return true;
}

// The start-up managers are loaded: the player runs (the build settings are
// among them; pause and focus wait for them).
bool StartupManagersLoaded()
{
    return s_EngineStarted && GetGameManagerPtr(ManagerIndex::BuildSettings) != nullptr;
}
}  // namespace

// --- start -------------------------------------------------------------------------------------

void RuntimeInitialize()
{
    if (s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = true;
    InitMainThreadID();
    GetMemoryManager().EnsureMainThreadInitialized();
    StaticInitCleanupRegistry::ExecuteInitializations();
    StartupTimingMark("runtime initialise (main thread, memory manager, static start-up registry)");
}

bool IsRuntimeInitialized()
{
    return s_RuntimeInitialized;
}

bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder)
{
    ASSERT_MAIN_THREAD();
    if (s_EngineStarted)
        return true;
    AssertMsg(s_RuntimeInitialized, "PlayerInitEngineNoGraphics before RuntimeInitialize: call it at program entry");
    GiveChanceToAttachDebugger();
    if (!CheckDataFolderLength(dataFolder))
        return false;
    FileSystem::SetCurrentDirectory(dataFolder.c_str());
    // The application's data and streaming-assets paths follow the data
    // folder, wherever it was chosen.
    SetApplicationDataFolder(dataFolder);
    SetPlayerPauseState(0);
    if (!InitializePlayerEngine())
    {
        PrintConsoleError("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    SetDefaultResourcePaths(dataFolder);
    // The archive layer says when there is no archive or it cannot be
    // installed. A data folder of loose files (its global managers beside the
    // missing archive) expects none, so nothing is said then.
    const core::string archive = AppendPathName(dataFolder, core::string(kPlayerDataArchive));
    const bool looseData =
        !IsFileCreated(archive) && IsFileCreated(AppendPathName(dataFolder, core::string(kGlobalGameManagersPath)));
    if (!looseData)
        GetFileSystem()->MountDataArchive(dataFolder.c_str(), archive.c_str());
    StartupTimingMark("data archive mount");
    if (!LoadStartupManagers())
        return false;
    // A build made by an engine this player cannot read: the build settings
    // reported it ("Incompatible build settings.") when they were read.
    if (const BuildSettings* build = GetBuildSettingsPtr(); build != nullptr && !build->IsCompatible())
        return false;
    StartupTimingMark("start-up managers load");
    g_PlayerScreenHooks.Get()->StartWithoutGraphics();
    GetGlobalCallbacks().afterGlobalManagersLoaded.Invoke();
    StartupTimingMark("after-global-managers callbacks");
    s_EngineStarted = true;
    return true;
}

bool PlayerInitEngineGraphics()
{
    ASSERT_MAIN_THREAD();
    if (s_GraphicsStarted)
        return true;
    AssertMsg(s_EngineStarted, "PlayerInitEngineGraphics before PlayerInitEngineNoGraphics succeeded");
    if (!s_EngineStarted)
        return false;
    if (!IsEngineGraphicsInitialized())
    {
        PrintConsole("Initialize engine version: %s\n", kPlayerEngineVersion);
        InitializeEngineGraphics();
        StartupTimingMark("engine graphics (built-in resources, callbacks)");
    }
    const core::string unsupported = CheckGPUSupport();
    if (!unsupported.empty())
    {
        PrintConsoleError("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
        return false;
    }
    if (!LoadGraphicsManagers())
        return false;
    StartupTimingMark("global managers and preload data load");
    GetGlobalCallbacks().afterGraphicsManagersLoaded.Invoke();
    StartupTimingMark("after-graphics-managers callbacks");
    s_GraphicsStarted = true;
    return true;
}

LoadSceneOperation* PlayerLoadFirstScene(bool asynchronous, bool* failed)
{
    ASSERT_MAIN_THREAD();
    LoadSceneOperation* operation = StartFirstSceneLoad(asynchronous, failed);
    StartupTimingMark(asynchronous ? "first scene load queued" : "first scene load");
    return operation;
}

// --- life cycle --------------------------------------------------------------------------------

void SetPlayerPause(int state, bool notify)
{
    ASSERT_MAIN_THREAD();
    const int current = GetPlayerPauseState();
    if (state == current || (state == 1 && current == kPlayerPaused) || !StartupManagersLoaded())
        return;
    // The next time update advances by the first-frame step, not by the time
    // the pause lasted.
    if (TimeManager* time = GetTimeManagerPtr())
        time->NotifyPauseChanged();
    SetPlayerPauseState(state);
    if (IAudio* audio = GetAudioModule())
        audio->SetApplicationPause(state != 0);
    if (state == kPlayerPaused)
        g_PlayerScreenHooks.Get()->Paused();
    if (notify && (state == 0 || state == kPlayerPaused))
        GetGlobalCallbacks().playerPauseChanged.Invoke(state == kPlayerPaused);
}

int GetPlayerPause()
{
    return GetPlayerPauseState();
}

void SetPlayerFocus(bool focused)
{
    ASSERT_MAIN_THREAD();
    if (!StartupManagersLoaded())
        return;
    s_Focused = focused;
    if (!focused)
        g_PlayerScreenHooks.Get()->FocusLost();
    MessageData data(kOnApplicationFocus.parameterType, focused);
    SendMessageToAllGameObjects(kOnApplicationFocus, &data);
}

bool GetPlayerFocus()
{
    return s_Focused;
}

void PlayerHandleLowMemory()
{
    GetGlobalCallbacks().lowMemory.Invoke();
    if (PlayerManagedCalls* managed = g_PlayerManagedCalls.Get())
        managed->CallLowMemory();
    // What the callbacks released, and whatever the system heap kept free,
    // goes back to the kernel at once rather than at the next periodic trim.
    GetMemoryManager().TrimSystemHeap();
}

// --- stop --------------------------------------------------------------------------------------

bool PlayerCleanup(bool force)
{
    ASSERT_MAIN_THREAD();
    SetPlayerPauseState(kPlayerPaused);
    if (GetGameManagerPtr(ManagerIndex::PlayerSettings) != nullptr)
    {
        InputManager* input = GetInputManagerPtr();
        if (input != nullptr)
        {
            input->SetShouldQuit(true);
            input->SetShouldStopPlayer(true);
        }
        SendMessageToAllGameObjects(kOnApplicationQuit, nullptr);
        const bool stillQuitting = input == nullptr || input->GetShouldQuit() || input->GetShouldStopPlayer();
        if (!force && !stillQuitting)
        {
            SetPlayerPauseState(0);
            return false;
        }
    }
    StartupTimingMark("shutdown: quit messages");
    FinishPlayerQuit();
    if (IAudio* audio = GetAudioModule())
        audio->VideoPlayersShutdown();
    GetGlobalCallbacks().playerQuit.Invoke();
    StartupTimingMark("shutdown: network, preload thread, scenes unloaded");
    CleanupPlayerEngine();
    s_EngineStarted = false;
    s_GraphicsStarted = false;
    return true;
}

void RuntimeCleanup()
{
    if (!s_RuntimeInitialized)
        return;
    s_RuntimeInitialized = false;
    StaticInitCleanupRegistry::ExecuteCleanups();
    ResetModuleCallbacks();
    FileSystem::SetCurrentDirectory("");
    StartupTimingMark("shutdown: runtime clean-up");
}
