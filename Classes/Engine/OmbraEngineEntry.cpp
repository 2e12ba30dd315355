#include "Classes/Engine/OmbraEngineEntry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Classes/Engine/SendMessageQueue.h"
#include "Classes/Engine/ShellEngineServices.h"
#include "Classes/GameCenter/GameCenterBridge.h"
#include "Classes/Keyboard.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/OmbraWWWConnectionDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/Sensors.h"
#include "Classes/ShellFlags.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/GLContext.h"
#include "Platform/System/ApplicationBundle.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupTimings.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/Drawing/SplashScreen.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectMessages.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/OnlineServices/WebRequest/AssetBundleStreamFeed.h"
#include "Runtime/Player/GlobalManagers/GlobalManagersLoading.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyCodes.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Platform/AssetCatalogFileSystemHandler.h"
#include "Runtime/Player/Platform/CaptureAuthorization.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Player/Platform/TouchStore.h"
#include "Runtime/Player/Preload/AsyncOperation.h"
#include "Runtime/Player/Scenes/LoadOperations.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Startup/PlayerEngineSteps.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"

// Index:
//   state              the life-cycle state of this unit
//   start and stop     OmbraStartEngineNoGraphics, OmbraStartGraphics, OmbraLoadFirstScene, OmbraShutdown
//   per frame          OmbraRunFrame, OmbraUpdateInput, the platform layer's loop step
//   life cycle         pause, focus, low memory
//   rendering set-up   API list, extensions, settings
//   screen, displays, input forwarders

namespace
{
// --- state ---------------------------------------------------------------------------------------

std::unique_ptr<AssetCatalogFileSystemHandler> s_AssetCatalogHandler;
bool s_SkipNextPauseMessage = false;
bool s_PauseMessagePending = false;
bool s_ResumeMessagePending = false;
bool s_DisplaysUpdatedPending = false;
bool s_InputStarted = false;
bool s_KeyboardShowRequested = false;
bool s_EngineStarted = false;
bool s_ShutDown = false;
int64_t s_FramesRun = 0;
// The first scene's load while the splash screen runs (the shell holds one
// reference until the load is done).
LoadSceneOperation* s_FirstSceneLoad = nullptr;
bool s_FirstSceneRequested = false;
// Set on the main thread, read from any (OmbraIsFirstSceneShown).
std::atomic<bool> s_FirstSceneShown{false};
// The frame after which the first scene was shown (0 before): the next one
// is the scene's own first frame, its scripts started, for the start-up
// timings.
int64_t s_FirstSceneShownAfterFrame = 0;
// The data folder the engine started on.
core::string s_DataFolder;

DisplayEntry s_Displays[kMaxDisplays];
bool s_DisplayFetched[kMaxDisplays] = {};
int s_DisplayCount = 0;

// The shell's platform services for the player loop: the screen manager's
// size and mouse-inside flag, the target frame rate for the display link
// (mapped as at the display link's creation: 30 for 0 or below, at most 60),
// the sweep of the downloads' asset-bundle stream feeds and the Game Center
// back end's queued answers.
// Displays keep the loop's defaults: only the main display (0) renders, as no
// other display can be activated here.
class ShellPlatformHooks final : public PlayerPlatformHooks
{
public:
    void GetScreenSize(int& width, int& height) override
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        width = screen != nullptr ? screen->GetWidth() : 0;
        height = screen != nullptr ? screen->GetHeight() : 0;
    }
    void SetMouseInsideScreen(bool inside) override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetPointerInWindow(inside);
    }
    bool ApplyPendingResolution() override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && screen->ApplyResolutionRequest();
    }
    void TargetFrameRateChanged(int rate) override { OmbraFramerateChanged(GetDisplayLinkFrameRate(rate)); }
    // A handle is only compared with the table's screens before it is used:
    // managed code may hold one of a display that is gone.
    bool GetDisplayExtents(const void* handle, bool rendering, int& width, int& height) override
    {
        const host::Screen* screen = handle == nullptr && s_DisplayCount > 0 ? s_Displays[0].screen : nullptr;
        for (int i = 0; i < s_DisplayCount && screen == nullptr; ++i)
            if (s_Displays[i].screen != nullptr && s_Displays[i].screen == handle)
                screen = s_Displays[i].screen;
        if (screen == nullptr)
            return false;
        int32_t w = 0;
        int32_t h = 0;
        if (rendering)
            OmbraGetDisplayRenderingSize(screen, &w, &h);
        else
            OmbraGetDisplaySystemSize(screen, &w, &h);
        width = w;
        height = h;
        return true;
    }
    void ReleaseFinishedDownloadStreams() override { SweepStreamFeeds(); }
    void DeliverGameServiceCallback() override { GameCenterDrainOne(); }
};
ShellPlatformHooks s_PlatformHooks;

// The shell's part of a scene load when no other subsystem took the hooks:
// the on-screen keyboard goes before the previous scene is unloaded.
class ShellSceneLoadHooks final : public SceneLoadHooks
{
public:
    void BeforeUnloadPreviousScene() override { OmbraKeyboardHide(); }
};
ShellSceneLoadHooks s_SceneLoadHooks;

// The engine's splash runs on the host's clock: virtual when headless, so a
// headless run shows it for a fixed number of frames.
double HostClock()
{
    return host::RunLoop::Main().Now();
}

void ReleaseFirstSceneLoad()
{
    if (s_FirstSceneLoad == nullptr)
        return;
    s_FirstSceneLoad->Release();
    s_FirstSceneLoad = nullptr;
}

[[noreturn]] void FailStart(const char* text, const core::string* dataFolder = nullptr);

// Without its first scene the player has nothing to show: the load reported
// why; the player names the file and ends like a failed start.
[[noreturn]] void FailFirstScene()
{
    const core::string level = AppendPathName(s_DataFolder, core::string(kFirstLevelFile));
    FailStart(("first scene load failed: " + std::string(level.c_str()) + " is missing, empty or damaged").c_str(),
              &s_DataFolder);
}

// While the splash shows, the first scene loads without activating; once the
// splash has shown its logos the scene may activate, and the splash's
// fade-out waits (its clock held) until the load is done.
void ActivateFirstSceneAfterSplash()
{
    if (s_FirstSceneLoad == nullptr)
        return;
    // A level file that could not be read ends the player as soon as the
    // load knows it, splash or not.
    if (s_FirstSceneLoad->GetResult() != 0)
    {
        ReleaseFirstSceneLoad();
        FailFirstScene();
    }
    if (!GetSplashScreenEnabledSetting() || !Ombra::SplashScreen::IsFadingOrFinished())
        return;
    if (s_FirstSceneLoad->IsDone())
    {
        ReleaseFirstSceneLoad();
        Ombra::SplashScreen::SetPaused(false);
    }
    else if (!s_FirstSceneLoad->GetAllowSceneActivation())
    {
        s_FirstSceneLoad->SetAllowSceneActivation(true);
        Ombra::SplashScreen::BeginFadeOut();
        Ombra::SplashScreen::SetPaused(true);
    }
}

// The data folder the command line or the environment chose (empty: the
// bundle's "Data").
std::string s_DataFolderOverride;

// A path as a POSIX shell reads it back: quoted unless it is plain.
std::string ShellQuoted(const std::string& path)
{
    const bool plain = !path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789/._-+=:,@%") == std::string::npos;
    if (plain)
        return path;
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command that builds a data folder at `dataFolder` with the tools of
// the build the program belongs to (the bundle is the build folder, the
// repository's Assets/ beside it): the data builder, then the managed
// runtime's metadata file, which the player checks against its code. Empty
// when the bundle holds no such tools (an installed player).
std::string DataBuildCommand(const std::string& dataFolder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path bundle = fs::absolute(GetBundlePath(), error).lexically_normal();
    const fs::path builder = bundle / "Tools/DataBuilder/ombra-databuild";
    const fs::path metadata = bundle / "Tools/QuarnMetadata/QuarnMetadata";
    const fs::path assets =
        (bundle.has_filename() ? bundle.parent_path() : bundle.parent_path().parent_path()) / "Assets";
    if (!fs::exists(builder, error) || !fs::exists(metadata, error) || !fs::exists(assets / "Build.json", error))
        return std::string();
    return ShellQuoted(builder.string()) + " --assets " + ShellQuoted(assets.string()) + " --generated " +
           ShellQuoted((bundle / "Generated").string()) + " --out " + ShellQuoted(dataFolder) + " && " +
           ShellQuoted(metadata.string()) + " --write " +
           ShellQuoted(dataFolder + "/Managed/Metadata/global-metadata.dat");
}

// Without its global managers the data folder was never built (or is not
// where the player looks): say how to make one, as a command that works as
// printed.
void HintAtDataFolder(const core::string& dataFolder)
{
    if (IsFileCreated(AppendPathName(dataFolder, core::string(kGlobalGameManagersPath))))
        return;
    const std::string command = DataBuildCommand(dataFolder.c_str());
    if (command.empty())
    {
        PrintConsoleError("   No player data in %s: build it from the assets with ./Tools/play.sh and start with "
                          "--data-folder <folder> (or OMBRA_DATA_FOLDER=<folder>)\n",
                          dataFolder.c_str());
        return;
    }
    PrintConsoleError("   No player data in %s. ./Tools/play.sh builds the player's own; to build this folder, run:\n"
                      "   %s\n",
                      dataFolder.c_str(), command.c_str());
}

// A start failure: the text after three spaces on the error stream (and in
// the log), then exit code 1.
[[noreturn]] void FailStart(const char* text, const core::string* dataFolder)
{
    PrintConsoleError("   %s\n", text);
    if (dataFolder != nullptr)
        HintAtDataFolder(*dataFolder);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(1);
}

void SendPauseMessage(bool paused)
{
    MessageData data(kOnApplicationPause.parameterType, paused);
    SendMessageToAllGameObjects(kOnApplicationPause, &data);
}

// Managed code hears of the displays only while the engine runs.
bool EngineRuns()
{
    return s_EngineStarted && !s_ShutDown;
}

// The managed display list (RecreateDisplayList of OmbraEngine.Display): one
// native screen handle per table entry, nulls included, in table order.
void RecreateManagedDisplayList()
{
    const ScriptingMethodPtr method = GetCoreScriptingClasses().display_RecreateDisplayList;
    const ScriptingClassPtr intPtr = GetCommonScriptingClasses().intptr;
    if (method == nullptr || intPtr == nullptr)
        return;
    ScriptingArrayPtr handles = ScriptingArrayNewOf(intPtr, size_t(s_DisplayCount));
    for (int i = 0; i < s_DisplayCount; ++i)
        *static_cast<const void**>(ScriptingArrayElementAt(handles, size_t(i), int(sizeof(void*)))) =
            s_Displays[i].screen;
    ManagedInvocation invocation(method);
    invocation.AddArray(handles);
    invocation.InvokeChecked();
}

}  // namespace

// --- start and stop --------------------------------------------------------------------------------

void OmbraSetDataFolder(const char* folder)
{
    s_DataFolderOverride = folder != nullptr ? folder : "";
    while (s_DataFolderOverride.size() > 1 && s_DataFolderOverride.back() == '/')
        s_DataFolderOverride.pop_back();
}

void OmbraStartEngineNoGraphics(const char* bundlePath)
{
    const core::string bundle(bundlePath != nullptr ? bundlePath : "");
    const core::string dataFolder = s_DataFolderOverride.empty() ? AppendPathName(bundle, core::string("Data"))
                                                                 : core::string(s_DataFolderOverride.c_str());
    const core::string managedFolder = AppendPathName(dataFolder, core::string("Managed"));
    s_DataFolder = dataFolder;
    s_ShutDown = false;
    // The player's aliases of the fallback font families, read by the first font query.
    SetSystemFontConfigFile(AppendPathName(dataFolder, core::string("Fonts/fonts.conf")));

    const char* const* arguments = GetCommandLineArguments();
    const char* program = GetCommandLineArgumentCount() > 0 && arguments != nullptr ? arguments[0] : nullptr;
    if (!StartManagedRuntime(managedFolder, program))
        FailStart("QUARN intialization failed", &dataFolder);

    if (s_AssetCatalogHandler == nullptr)
        s_AssetCatalogHandler = std::make_unique<AssetCatalogFileSystemHandler>("res:", GetAssetCatalogFolder());
    if (FileSystem* files = GetFileSystem(); files != nullptr && !files->IsPathMounted("res:"))
        files->Mount(s_AssetCatalogHandler.get());

    if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
        FailStart("engine intialization failed", &dataFolder);
    s_EngineStarted = true;

    InstallPlayerLoopStep(PlayerLoopSlot::ApplicationNotifications, PlayerLoopOwner::Player, &OmbraPlayerLoopIOSStep);
    InstallSendMessageDelivery();
    g_PlayerPlatformHooks.Set(&s_PlatformHooks);
    if (!g_SceneLoadHooks.IsInstalled())
        g_SceneLoadHooks.Set(&s_SceneLoadHooks);
    OmbraWWWInstallConnectionEntries();
}

void OmbraStartGraphics(bool resetThreadingMode)
{
    if (!CreateGraphicsDevice(OmbraGetRenderingApi()))
        FailStart("gfx device intialization failed");
    StartupTimingMark("graphics device creation (context, device, display surfaces)");
    if (!PlayerInitEngineGraphics())
        FailStart("gfx intialization failed");
    StartMotionSensors();
    OmbraResetInput();
    if (GetSplashScreenEnabledSetting())
    {
        Ombra::SplashScreen::SetClock(&HostClock);
        Ombra::SplashScreen::Begin();
    }
}

void OmbraLoadFirstScene()
{
    s_FirstSceneRequested = true;
    // Without a splash screen the first scene loads at once; with one it
    // loads behind the splash and activates when the splash has shown it.
    if (!GetSplashScreenEnabledSetting())
    {
        bool failed = false;
        PlayerLoadFirstScene(false, &failed);
        if (failed)
            FailFirstScene();
        return;
    }
    ReleaseFirstSceneLoad();
    s_FirstSceneLoad = PlayerLoadFirstScene(true);
    if (s_FirstSceneLoad != nullptr)
        s_FirstSceneLoad->SetAllowSceneActivation(false);
}

void OmbraShutdown()
{
    if (s_ShutDown)
        return;
    s_ShutDown = true;
    RemoveSendMessageDelivery();
    ReleaseFirstSceneLoad();
    if (g_PlayerPlatformHooks.GetInstalled() == &s_PlatformHooks)
        g_PlayerPlatformHooks.Set(nullptr);
    if (g_SceneLoadHooks.GetInstalled() == &s_SceneLoadHooks)
        g_SceneLoadHooks.Set(nullptr);
    OmbraWWWRemoveConnectionEntries();
    if (GetPlayerLoopCallbacks().steps[PlayerLoopSlot::ApplicationNotifications] == &OmbraPlayerLoopIOSStep)
        InstallPlayerLoopStep(PlayerLoopSlot::ApplicationNotifications, PlayerLoopOwner::Player, nullptr);
    StartupTimingMark("shutdown: shell services");
    // The display surfaces the shell made on the graphics device go first:
    // the engine's cleanup already removes the device (its start-up row), and
    // a surface record can only be given back while its device exists.
    OmbraReleaseDisplaySurfaces();
    StartupTimingMark("shutdown: display surfaces released");
    if (s_EngineStarted)
    {
        PlayerCleanup(true);
        PrefsSave();
        StartupTimingMark("shutdown: player preferences saved");
    }
    OmbraInputCleanup();
    StartupTimingMark("shutdown: input released");
    DestroyGraphicsDevice();
    StartupTimingMark("shutdown: graphics device destroyed");
    Ombra::SplashScreen::Reset();
    Ombra::SplashScreen::SetClock(nullptr);
    RuntimeCleanup();
    // Last: the engine's clean-up closed every file opened through "res:"
    // (serialized files, cached reads), which still call the handler.
    if (s_AssetCatalogHandler != nullptr)
    {
        if (FileSystem* files = GetFileSystem())
            files->Unmount(s_AssetCatalogHandler.get());
        s_AssetCatalogHandler.reset();
    }
    s_EngineStarted = false;
    s_InputStarted = false;
    s_FirstSceneRequested = false;
    s_FirstSceneShown.store(false, std::memory_order_relaxed);
    s_FirstSceneShownAfterFrame = 0;
    s_KeyboardShowRequested = false;
    s_SkipNextPauseMessage = s_PauseMessagePending = s_ResumeMessagePending = s_DisplaysUpdatedPending = false;
    ResetDisplayTable();
    // The engine is gone. A quit handler may keep the application running:
    // from here on its ticks, life-cycle callbacks and surface re-creations
    // must not reach the engine.
    ShellFlags& flags = GetShellFlags();
    flags.engineReady = false;
    flags.graphicsInitialised = false;
}

bool OmbraIsShutDown()
{
    return s_ShutDown;
}

// --- per frame -------------------------------------------------------------------------------------

void OmbraRunFrame()
{
    SetBatchMode(false);
    SetRenderingEnabled(true);
    PlayerLoop();
    ++s_FramesRun;
    if (s_FramesRun == 1)
        StartupTimingMark("first frame");
    if (s_FirstSceneShownAfterFrame != 0 && s_FramesRun == s_FirstSceneShownAfterFrame + 1)
        StartupTimingMark("first frame of the first scene");
    ActivateFirstSceneAfterSplash();
    // The scene is shown once its load is done and the splash has finished
    // (the splash's fade-out waits for the load).
    if (!s_FirstSceneShown.load(std::memory_order_relaxed) && s_FirstSceneRequested && s_FirstSceneLoad == nullptr &&
        Ombra::SplashScreen::IsFinished())
    {
        s_FirstSceneShown.store(true, std::memory_order_release);
        s_FirstSceneShownAfterFrame = s_FramesRun;
    }

    const InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->GetShouldQuit())
    {
        OmbraShutdown();
        OmbraRequestQuit();
    }
    else if (input != nullptr && input->GetShouldStopPlayer())
    {
        OmbraShutdown();
        OmbraDestroyDisplayLink();
    }
}

void OmbraUpdateInput()
{
    // Input starts when the splash has finished.
    if (GetPlayerPause() != 0 || !Ombra::SplashScreen::IsFinished())
        return;
    if (!s_InputStarted)
    {
        OmbraResetInput();
        s_InputStarted = true;
    }
    SampleMotionSensors();
    // The touch hand-over, ended by the game controllers' poll.
    OmbraEndTouchFrame();
    PollGameControllers();
}

void OmbraRepaintHook()
{
    if (!s_KeyboardShowRequested)
        return;
    s_KeyboardShowRequested = false;
    OmbraKeyboardShow();
}

void OmbraRequestDeferredKeyboardShow()
{
    s_KeyboardShowRequested = true;
}

int64_t OmbraGetFramesRun()
{
    return s_FramesRun;
}

bool OmbraIsFirstSceneShown()
{
    return s_FirstSceneShown.load(std::memory_order_acquire);
}

void OmbraPlayerLoopIOSStep()
{
    if (s_DisplaysUpdatedPending)
    {
        s_DisplaysUpdatedPending = false;
        if (PlayerManagedCalls* managed = g_PlayerManagedCalls.Get())
            managed->FireDisplaysUpdated();
    }
    if (s_PauseMessagePending)
    {
        s_PauseMessagePending = false;
        SendPauseMessage(true);
    }
    if (s_ResumeMessagePending)
    {
        s_ResumeMessagePending = false;
        SendPauseMessage(false);
    }
    // The platform answered a camera or microphone request.
    if (TakeCaptureAuthorizationAnswer())
        CompleteCaptureAuthorization();
}

// --- life cycle ----------------------------------------------------------------------------------------

void OmbraWarnIfNotMainThread()
{
    if (!CurrentThread::IsMainThread())
    {
        std::fputs("Warning: Calling OmbraPause functions should be done on the main thread!", stdout);
        std::fflush(stdout);
    }
}

void OmbraPause(int paused)
{
    OmbraWarnIfNotMainThread();
    if (!s_SkipNextPauseMessage)
        SendPauseMessage(paused == 1);
    s_SkipNextPauseMessage = false;
    SetPlayerPause(paused != 0 ? kPlayerPaused : 0, true);
    PrefsSave();
}

bool OmbraIsPaused()
{
    return GetPlayerPause() == kPlayerPaused;
}

void OmbraQueuePauseMessage()
{
    OmbraWarnIfNotMainThread();
    if (OmbraIsPaused() || s_ResumeMessagePending)
        return;
    s_SkipNextPauseMessage = true;
    s_PauseMessagePending = true;
}

void OmbraQueueResumeMessage()
{
    OmbraWarnIfNotMainThread();
    if (!OmbraIsPaused() || s_PauseMessagePending)
        return;
    s_SkipNextPauseMessage = true;
    s_ResumeMessagePending = true;
}

void OmbraSetFocus(bool focused)
{
    SetPlayerFocus(focused);
}

void OmbraHandleLowMemory()
{
    PlayerHandleLowMemory();
}

// --- rendering set-up ------------------------------------------------------------------------------------

int RenderingApiListFromDeviceNumbers(std::span<const int> deviceNumbers, int maxCount, int* apis)
{
    int count = 0;
    const int considered = std::min<int>(maxCount, int(deviceNumbers.size()));
    for (int i = 0; i < considered; ++i)
    {
        const int device = deviceNumbers[size_t(i)];
        const int api = device == 16 ? apiMetal : device == 11 ? apiOpenGLES3 : device == 8 ? apiOpenGLES2 : 0;
        if (api != 0)
            apis[count++] = api;
    }
    if (count > 0)
        return count;
    if (maxCount < 1)
        return 0;
    apis[0] = apiOpenGLES2;
    return 1;
}

int OmbraGetRenderingApiList(int maxCount, int* apis)
{
    const std::vector<int> devices = GetGraphicsDeviceNumbers();
    return RenderingApiListFromDeviceNumbers(devices, maxCount, apis);
}

int OmbraGetRenderingApi()
{
    return OmbraSelectedRenderingAPI();
}

bool ExtensionListHas(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || *name == '\0')
        return false;
    const size_t length = std::strlen(name);
    for (const char* found = std::strstr(list, name); found != nullptr; found = std::strstr(found + 1, name))
    {
        const bool startsWord = found == list || found[-1] == ' ';
        const char after = found[length];
        if (startsWord && (after == ' ' || after == '\0'))
            return true;
    }
    return false;
}

bool OmbraGLESHasExtension(const char* name)
{
    if (HasCommandLineArgument("no-extensions") || host::GLContext::GetCurrent() == nullptr)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    using GetStringi = const unsigned char* (*)(unsigned int, unsigned int);
    using GetIntegerv = void (*)(unsigned int, int*);
    constexpr unsigned int kExtensions = 0x1F03, kNumExtensions = 0x821D;
    if (host::GLContext::GetCurrent()->GetApiLevel() < 3)
    {
        auto getString = reinterpret_cast<GetString>(host::GLContext::GetProcAddress("glGetString"));
        return getString != nullptr && ExtensionListHas(reinterpret_cast<const char*>(getString(kExtensions)), name);
    }
    auto getStringi = reinterpret_cast<GetStringi>(host::GLContext::GetProcAddress("glGetStringi"));
    auto getIntegerv = reinterpret_cast<GetIntegerv>(host::GLContext::GetProcAddress("glGetIntegerv"));
    if (getStringi == nullptr || getIntegerv == nullptr)
        return false;
    int count = 0;
    getIntegerv(kNumExtensions, &count);
    for (int i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(getStringi(kExtensions, unsigned(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

void OmbraGLESBindFramebuffer(int target, uint32_t framebuffer, const void* context)
{
    if (auto* device = dynamic_cast<GfxDeviceGLES*>(GetUncheckedRealGfxDevice()))
        device->BindShellFramebuffer(uint32_t(target), framebuffer, const_cast<void*>(context));
}

bool OmbraGLESSetCurrentContext(const void* context)
{
    return reinterpret_cast<uintptr_t>(context) != uintptr_t(0xDEADDEADDEADDEADull);
}

void OmbraFinishRendering()
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->FinishRendering();
}

bool OmbraGetUseOSAutorotation()
{
    return GetUseOSAutorotationSetting();
}

int OmbraGetAccelerometerFrequency()
{
    return GetAccelerometerFrequencySetting();
}

int OmbraGetBackgroundBehavior()
{
    return GetBackgroundBehaviorSetting();
}

int OmbraGetTargetFrameRate()
{
    return GetDisplayLinkFrameRate(GetTargetFrameRate());
}

// --- screen and orientation ----------------------------------------------------------------------------------

void OmbraGetRequestedRenderingSize(int* width, int* height)
{
    const ScreenManagerIPhone& screen = GetScreenManagerIPhone();
    const bool requested = screen.GetFittedRequestWidth() > 0 && screen.GetFittedRequestHeight() > 0;
    *width = requested ? screen.GetFittedRequestWidth() : screen.GetWidth();
    *height = requested ? screen.GetFittedRequestHeight() : screen.GetHeight();
}

bool OmbraIsOrientationAllowed(int orientation)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsOrientationEnabled(orientation);
}

bool OmbraIsOrientationRequestPending()
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen != nullptr && screen->IsOrientationRequestPending();
}

int OmbraGetRequestedOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetRequestedOrientation() : 0;
}

bool OmbraIsAutorotationRequested()
{
    const ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen != nullptr && screen->IsAutorotationRequested();
}

void OmbraClearOrientationRequest()
{
    if (ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr())
        screen->ClearOrientationRequest();
}

int OmbraUpdateScreenSize(int width, int height, int orientation)
{
    ScreenManagerIPhone* screen = GetScreenManagerIPhonePtr();
    return screen != nullptr ? screen->UpdateScreenSize(width, height, orientation) : orientation;
}

// --- displays ------------------------------------------------------------------------------------------------

void ResetDisplayTable()
{
    for (int i = 0; i < kMaxDisplays; ++i)
    {
        s_Displays[i] = DisplayEntry();
        s_DisplayFetched[i] = false;
    }
    s_DisplayCount = 0;
}

int OmbraGetDisplayTableCount()
{
    return s_DisplayCount;
}

void OmbraUpdateDisplayList(const host::Screen* const* screens, int count)
{
    s_DisplaysUpdatedPending = true;
    const std::span<const host::Screen* const> given(screens, size_t(std::max(0, count)));
    for (int i = 0; i < s_DisplayCount; ++i)
        if (std::find(given.begin(), given.end(), s_Displays[i].screen) == given.end())
            s_Displays[i].screen = nullptr;
    for (const host::Screen* screen : given)
    {
        if (screen == nullptr)
            continue;
        const auto known = std::find_if(s_Displays, s_Displays + s_DisplayCount,
                                        [screen](const DisplayEntry& entry) { return entry.screen == screen; });
        if (known != s_Displays + s_DisplayCount)
            continue;
        auto free = std::find_if(s_Displays, s_Displays + s_DisplayCount,
                                 [](const DisplayEntry& entry) { return entry.screen == nullptr; });
        if (free == s_Displays + s_DisplayCount)
        {
            if (s_DisplayCount == kMaxDisplays)
                continue;
            free = &s_Displays[s_DisplayCount++];
        }
        *free = DisplayEntry{screen, 0, 0};
    }
    for (bool& fetched : s_DisplayFetched)
        fetched = false;
    if (EngineRuns())
        RecreateManagedDisplayList();
}

const DisplayEntry* OmbraGetDisplay(int index)
{
    if (index < 0 || index >= s_DisplayCount || s_Displays[index].screen == nullptr)
        return nullptr;
    if (!s_DisplayFetched[index])
    {
        OmbraGetDisplayRenderingSize(s_Displays[index].screen, &s_Displays[index].renderingWidth,
                                     &s_Displays[index].renderingHeight);
        s_DisplayFetched[index] = true;
    }
    return &s_Displays[index];
}

void OmbraInvalidateDisplaySize(const host::Screen* screen)
{
    for (int i = 0; i < s_DisplayCount; ++i)
        if (screen != nullptr && s_Displays[i].screen == screen)
            s_DisplayFetched[i] = false;
}

bool OmbraIsMainDisplay(int displayIndex)
{
    return displayIndex == 0;
}

// --- input forwarders ----------------------------------------------------------------------------------------

int OmbraKeyCodeFromName(const char* name)
{
    return name != nullptr && *name != '\0' ? StringToKey(name) : 0;
}

void OmbraSetKeyState(int keyCode, bool pressed)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(keyCode, pressed);
}

void OmbraSetJoystickAxis(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(joystick, axis, value);
}

bool OmbraIsGyroAvailable()
{
    return HasGyroscope();
}
