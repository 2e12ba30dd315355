/*
 * Runs the engine through its start and stop steps, which PlayerStartup.cpp calls in a fixed
 * order: the engine without graphics, the graphics start, the GPU check, then the first scene. On
 * the way down FinishPlayerQuit comes before CleanupPlayerEngine, so the preload thread has
 * stopped and loading scenes are gone when the object sweep begins. The one piece of state kept
 * here is the graphics flag, which pairs InitializeEngineGraphics with CleanupEngineGraphics.
 */
#include "Runtime/Player/Startup/PlayerEngineSteps.h"

#include <cstdlib>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Modules/ModuleCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Startup/StartupTimings.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/Capture/ScreenCapture.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Player/Scenes/LoadOperations.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Startup/PlayerShutdown.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
bool s_EngineGraphicsInitialized = false;

// The graphics settings' always-included shaders are loaded with the graphics
// start, before any scene: a shader the project reaches only by name
// (Shader.Find) is then in memory like every shader a scene references.
void LoadAlwaysIncludedShaders()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    // The returned pointers are dropped: looking up an instance id is what brings the shader into
    // memory.
    for (const ShaderReference& shader : settings->m_AlwaysIncludedShaders)
        InstanceIDToObject(shader.instanceID);
}
}  // namespace

bool InitializePlayerEngine()
{
    ASSERT_MAIN_THREAD();
    // Count is the end marker and not a row, so the last real step is one below it: with a Count
    // of 5 the value passed would be 4.
    if (!StartupInstallThrough(StartupStep(int(StartupStep::Count) - 1)))
        return false;
    InitPersistentObjectLoader();
    RegisterModules();
    InvokeModuleInitializeCallbacks();
    // Classes and messages are known: modules finish what needs them (the
    // mesh code resolves its static vertex formats).
    GetGlobalCallbacks().initializedEngineNoGraphics.Invoke();
    StartupTimingMark("object loader, modules registered and initialised");
    return true;
}

void CleanupPlayerEngine()
{
    ASSERT_MAIN_THREAD();
    // The sweep finds its objects by type, so it needs the type registry's row. When the start
    // failed and its rows were already removed, the sweep is skipped and the steps after it still
    // run.
    if (IsStartupStepInstalled(StartupStep::TypeRegistry))
    {
        // The device finishes its work first, while the objects that work may use still exist.
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->FinishRendering();
        StartupTimingMark("shutdown: rendering finished");
        DestroyAllObjects();
        StartupTimingMark("shutdown: every object destroyed");
    }
    // A screenshot still being encoded is finished before the process goes.
    WaitForScreenCaptureWriter();
    InvokeModuleCleanupCallbacks();
    CleanupEngineGraphics();
    // The loader was created on top of the start-up rows, so it goes before they do.
    CleanupPersistentObjectLoader();
    StartupTimingMark("shutdown: modules, engine graphics, object loader");
    StartupRemoveAll();
}

void InitializeEngineGraphics()
{
    ASSERT_MAIN_THREAD();
    if (s_EngineGraphicsInitialized)
        return;
    // Class post-initialisers may register message callbacks too; the
    // support table is built after them, and messages are delivered from here on.
    GetTypeRegistry()->PostInitializeAllClasses();
    GetMessageHandler().ResolveCallbacks();
    GetBuiltinResourceManager().InitializeBuiltinResources();
    LoadAlwaysIncludedShaders();
    // Set before the callbacks run, so a callback that asks IsEngineGraphicsInitialized gets true
    // and a nested call to this function returns at once.
    s_EngineGraphicsInitialized = true;
    GetGlobalCallbacks().afterEngineGraphicsInitialized.Invoke();
}

void CleanupEngineGraphics()
{
    ASSERT_MAIN_THREAD();
    if (!s_EngineGraphicsInitialized)
        return;
    GetBuiltinResourceManager().DestroyAllResources();
    // With the flag cleared, a later InitializeEngineGraphics does the whole start again.
    s_EngineGraphicsInitialized = false;
}

bool IsEngineGraphicsInitialized()
{
    return s_EngineGraphicsInitialized;
}

core::string CheckGPUSupport()
{
    const GfxDevice* device = GetUncheckedRealGfxDevice();
    const int renderer = device != nullptr ? int(device->GetRenderer()) : int(kGfxRendererNull);
    return GetGraphicsCaps().CheckRequirements(renderer, GetActiveColorSpace());
}

void FinishPlayerQuit()
{
    for (int index : {int(ManagerIndex::NetworkManager), int(ManagerIndex::MasterServerInterface)})
        if (GameManager* network = GetGameManagerPtr(index))
            network->NetworkShutdown();
    // The thread stops before the scenes are unloaded, so no background load is still working on a
    // scene that is being taken away.
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->StopPreloadThread();
    if (RuntimeSceneManager* scenes = GetSceneManagerPtr())
        scenes->UnloadAllScenes();
}

LoadSceneOperation* StartFirstSceneLoad(bool asynchronous, bool* failed)
{
    if (failed != nullptr)
        *failed = false;
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    AssertMsg(scenes != nullptr, "StartFirstSceneLoad before the scene manager's start-up row");
    if (scenes == nullptr)
        return nullptr;
    // The empty scene is made active before the callbacks, so they already have an active scene to
    // work in.
    scenes->SetActiveScene(scenes->CreateEmptyScene());
    GetGlobalCallbacks().beforeFirstSceneLoad.Invoke();
    scenes->GetDontDestroyOnLoadScene().GetRoots().clear();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);

    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings, or with an empty scene list, the path is empty; the level and shared
    // assets names stay the same in either case.
    const core::string path = build != nullptr && build->GetSceneCount() > 0 ? build->GetScenes()[0] : core::string();
    const core::string level(kFirstLevelFile);
    const core::string sharedAssets(kFirstSharedAssetsFile);
    if (!asynchronous)
    {
        LoadSceneOperation* operation =
            scenes->LoadScene(path, level, sharedAssets, StoredGUID(), 0, LoadSceneOperation::kFirstScene, true);
        // Waits for everything in the preload queue, not just this load, so the result read below
        // is final.
        GetPreloadManager().WaitForAllOperations();
        if (failed != nullptr)
            *failed = operation->GetResult() != 0;
        // The operation is released only after its result was read; the caller gets null and has
        // nothing to give back.
        operation->Release();
        return nullptr;
    }
    // The operation is handed over unreleased. `*failed` stays false here, because the outcome is
    // not known yet.
    return scenes->LoadScene(path, level, sharedAssets, StoredGUID(), 0, LoadSceneOperation::kFirstScene, false);
}

void SetDefaultResourcePaths(const core::string& dataFolder)
{
    PersistentManager* persistent = GetPersistentManager();
    if (persistent == nullptr)
        return;
    persistent->SetPathRemap(core::string(kDefaultResourcesName),
                             AppendPathName(dataFolder, core::string(kDefaultResourcesFile)));
    core::string lowered(kExtraResourcesName);
    // Only capital letters change: 'R' is 82, and 82 - 65 + 97 gives 114, 'r', so
    // "Resources/ombra_builtin_extra" is remapped under "resources/ombra_builtin_extra".
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    persistent->SetPathRemap(lowered, core::string(kExtraResourcesName));
}

bool CheckDataFolderLength(const core::string& dataFolder)
{
    // Strictly less, which leaves one byte for the terminating zero: with a capacity of 1024, a
    // folder of 1023 bytes would fit and one of 1024 would be refused. The report therefore names
    // the capacity minus one.
    if (dataFolder.size() < kDataFolderCapacity)
        return true;
    ErrorString(Format("PlayerInitEngineNoGraphics: the data folder path is longer than %d bytes: %s\n",
                       int(kDataFolderCapacity) - 1, dataFolder.c_str()));
    return false;
}

bool GiveChanceToAttachDebugger()
{
    // Presence alone decides; the variable's value is not looked at.
    static const bool requested = std::getenv("OMBRA_GIVE_CHANCE_TO_ATTACH_DEBUGGER") != nullptr;
    return requested;
}
