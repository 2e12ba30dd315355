#pragma once
// AppMain: the game's application controller, the script component of the
// first scene from which the game side hangs. Other code reaches it through
// AppMain::GetInstance.
//
// Start-up (the component's Start, so that the scene framework on the same
// scene has woken first): Initialise sets the asset folder and the layout
// mode (2 phone-like, 4 tablet-like: on the phone platform and in the editor
// by the screen's aspect, above 1.35 phone-like; elsewhere by the diagonal in
// inches, above 6 tablet-like, phone-like without a dpi), stores the
// instance, asks the engine for 60 frames a second, makes the platform
// object (ChoosePlatform: "-gameservice=offline" the OfflinePlatform,
// "-gameservice=none" the base Platform, which plays without a game service,
// any other choice the GameCenterPlatform while the local game service is
// there, else the base Platform),
// starts it (Init) with the menu's status text (SetPresence), reads the
// data path and runs StartUp, whose steps kStartUpSteps lists in their
// order (each uses what the earlier ones built; a test observer,
// g_AppStartUpTrace, hears each step's name before it runs):
// - StartEvents: two analytics events, when the tracker exists;
// - Locales: the locale tables (LocalisationManager.h), so that the fonts
//   below know the locale fonts they prepare faces for;
// - Fonts: the font registry (FontRegistry.h: its font specs, nothing
//   loaded yet);
// - SceneFramework: the framework starts with the game's record: landscape
//   left and right, auto-rotation, levels up to 1024 pixels at scale 1 and
//   up to 2048 at scale 2 with their atlas suffixes, a white background, the
//   origin at the screen's centre;
// - ScreenChanges: OnScreenChanged follows the screen manager's change
//   event, and the layout figures are taken once (OnScreenResized): aspect =
//   stage width / height; UI scale = (pixel height / 768 above the 4:3
//   reference aspect, else pixel width / 1024) x points per pixel; circle
//   segments = 32 x max(1, pixels per point), truncated; the font registry
//   loads the fonts of the resolution level (again only when the level
//   changed);
// - SoundDirector: the director starts (with the audio clock when it runs);
// - Atlases: the game's first atlas (kFirstAtlas and the level's suffix:
//   its PNG page decoded into a 32-bit texture, AtlasRegistry::LoadAtlasPage
//   mode kFirstAtlasMode), then each of kSingleImageAtlases as a single
//   image. An atlas whose content is missing or damaged raises
//   FrameworkException (AtlasRegistry.h);
// - StageLayers: the stage layer registry (both stages and their layers);
// - Catalogues: the map themes (ThemeCatalogue.h), then the maps
//   (MapCatalog.h; build switch A picks the alternative of the catalogue's
//   second map; a map that cannot be read raises the reader's IOException),
//   then the scripted sequences (ScriptSequence.h: a faulty sequence is
//   reported and left out);
// - Profile: the preferences, then the profile and its saved game;
// - PlatformUpdate: the platform object's first Update;
// - WeeklyChallenge: the weekly challenge's first fetch (RemoteFetch.h;
//   without an address it fails at once, nothing waits);
// - Notices: the notice feed's first download (NoticeFeed.h);
// - FrameworkFrames: OnFrameworkUpdate and OnFrameworkLateUpdate follow the
//   framework's update and late-update signals;
// - ScreenOverlay: the screen overlay on its overlay stage;
// - FirstScreen: when no screen is current, the game the development
//   options name (StartOptions.h: "-game-map=<id>" with "-game-mode",
//   "-game-script", "-game-seed", "-game-checks", "-game-record",
//   "-game-replay", "-game-trace"; a bad option is one error line and the
//   usual start): a new world on the map (drawing from the
//   seed's source when one is given) in a game screen, driven by the
//   named sequence with "-game-script", its rules checked
//   after every frame with "-game-checks". Without a game option, the
//   profile store's saved game is resumed into a game screen through the
//   store's hand-over (ProfileStore::MarkResuming, then EndResume): the
//   file is moved aside before the attempt, so a run that dies in it never
//   tries it again; a record that does not become a game is one warning
//   and its file is kept aside, and the start goes on to the main menu.
// A missing scene framework raises NullReferenceException.
//
// FontPathPrefix, set when the controller is made, is the first part of
// every font page name and font description path (FontFormat.h).
//
// Build switches: BuildSwitchA to BuildSwitchH and IsMobileBuild give managed
// code the constant predicates of Foundation/BuildSwitches.h, their only
// statement.
//
// Screens: the current screen (an AppScreen, AppScreen.h) receives the
// forwarded events; with no current screen every forwarding does nothing.
// ShowGame and ShowNewGame close the current screen first (CloseScreen),
// build the new one and only then make it current.
//
// RefreshScreen (the appearance changed): the current screen applies it
// (AppScreen::ApplyAppearance); the profile store asks, through
// g_ScreenRefreshHook, when the palette or the theme override changes.
// OnProfileChanged: the current screen's AppScreen::OnProfileChanged.
//
// RequestDisplayMode (the player picked a screen mode): the black cover of
// the screen overlay hides the screen and a DisplaySettings request starts
// (a new one replaces one under way). Each Update advances it; once it is
// complete the preferences hold the size obtained and windowed = not full
// screen (written at once), a changed size goes through Resize (an
// unchanged one still follows a window resized while the request ran), the
// request is dropped and the cover taken off.
//
// A window resized by the person (the screen manager's change event for a
// size alone) is a display change too: once per new size it goes through
// Resize with the screen manager's pixel size; a size the layout was made
// for already, or one raised while a display request is under way, changes
// nothing.
//
// Resize (width, height): the framework's screen manager follows the size,
// then the layout figures and the overlay (OnScreenResized), the shape
// library's circle outline for the new circle detail, then the current
// screen's Resize: each once, in this order.
//
// Update (the engine's per-frame message), in this order: a backdrop effect
// on trial (installed in an earlier frame, which was drawn without a crash)
// is confirmed; the sound director advances by the frame's delta time; the
// weekly challenge (its end-of-day check); the display request advances; the current screen's Update; the Control-key
// hint (while left or right Control is held and the platform's overlay is
// not up, a ring at the mouse grows from scale 1 to 128 while fading from
// alpha 155 to 0 over kKeyHintSeconds; the next starts on the first frame
// after one ended); the notice feed, then the notifications; every 60 s the
// framework's two layer pools and the sample bank's cache are trimmed;
// every 300 s the framework is asked for a garbage collection at the end
// of its next update; last, the keyboard shortcuts handled in the frame are
// forgotten, so each key can activate one button again next frame.
//
// OnApplicationPause (paused): the current screen pauses (a game screen
// saves its game then) or resumes; the saved game is kept on resume: it
// stays until a newer save replaces it or its game is left, so a crash or
// a kill in the foreground does not lose the game. Then the platform object
// hears whether the application is active.
//
// OnApplicationQuit: a game on screen saves its game, as when the
// application goes to the background: a desktop window that is closed
// never goes there first.

#include <cstdint>

#include "Game/App/Control/GameController.h"
#include "Game/App/Screens/AppScreen.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneParams.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Platform.h"
#include "Game/Services/Presentation/DisplaySettings.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/UI/Tween/TweenFlow.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class StartOptions;

// Hears the name of each start-up step before it runs (tests only; null:
// nothing hears).
using AppStartUpTrace = void (*)(const char* step);
inline AppStartUpTrace g_AppStartUpTrace = nullptr;

class AppMain : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr bool BuildSwitchA() { return BuildSwitches::kA; }
    static constexpr bool BuildSwitchB() { return BuildSwitches::kB; }
    static constexpr bool BuildSwitchC() { return BuildSwitches::kC; }
    static constexpr bool BuildSwitchD() { return BuildSwitches::kD; }
    static constexpr bool BuildSwitchE() { return BuildSwitches::kE; }
    static constexpr bool BuildSwitchF() { return BuildSwitches::kF; }
    static constexpr bool BuildSwitchG() { return BuildSwitches::kG; }
    static constexpr bool BuildSwitchH() { return BuildSwitches::kH; }
    static constexpr bool IsMobileBuild() { return BuildSwitches::kIsMobileBuild; }

    static constexpr const char* kAssetFolder = "Fonts";
    static constexpr std::int32_t kPhoneLayout = LayoutModes::kPhone;
    static constexpr std::int32_t kTabletLayout = LayoutModes::kTablet;
    static constexpr float kReferenceAspect = 1.3333334f;
    // 1970-01-01 in the runtime's ticks (100 ns since the year 1).
    static constexpr std::int64_t kUnixEpochTicks = 621355968000000000;
    // Seconds between two trims of the caches, and between two collection
    // requests.
    static constexpr float kCacheTrimPeriod = 60.0f;
    static constexpr float kCollectPeriod = 300.0f;
    static constexpr std::int32_t kTargetFrameRate = 60;
    // The platform's status text while the menu is up (the menu sets it too).
    static constexpr const char* kMenuStatusText = "Choosing a map";
    // The Control-key hint: left and right Control, the ring's start alpha,
    // end scale and duration, and its colour (an interface palette entry).
    static constexpr std::int32_t kLeftControlKey = 306;
    static constexpr std::int32_t kRightControlKey = 305;
    static constexpr std::int32_t kKeyHintAlpha = 155;
    static constexpr float kKeyHintScale = 128.0f;
    static constexpr float kKeyHintSeconds = 0.8f;
    static constexpr std::int32_t kKeyHintColour = 0;
    // The atlases of start-up: the first by its page (the resource name
    // before the level's suffix) in this texture format (ARGB32), then the
    // single images by resource name.
    static constexpr const char* kFirstAtlas = "Atlases/Sprites";
    static constexpr std::int32_t kFirstAtlasMode = 5;
    static constexpr const char* kSingleImageAtlases[] = {"Scene2D/InstancedMarkers"};

    quarn::Ref<quarn::String> assetFolder;
    std::int32_t layoutMode = 0;
    quarn::Ref<StageLayers> stageLayers;
    quarn::Ref<ScreenOverlay> screenOverlay;
    // The current screen (an AppScreen), or null.
    quarn::Ref<quarn::Object> currentScreen;
    quarn::Ref<Platform> platform;
    quarn::Ref<FontRegistry> fontRegistry;
    quarn::Ref<quarn::String> FontPathPrefix = quarn::Str(FontFormat::kFontPathPrefix);
    float aspectRatio = 0.0f;
    float uiScale = 0.0f;
    quarn::Ref<DisplaySettings> displayRequest;
    // The pixel size the layout was last made for (start-up or Resize): a
    // window resize that ends at this size changes nothing.
    std::int32_t laidOutWidth = 0;
    std::int32_t laidOutHeight = 0;
    quarn::Ref<MeshObjectNode> keyHintNode;
    quarn::Ref<TweenFlow> keyHintFlow;
    quarn::Ref<quarn::String> dataPath;
    float cacheTrimTimer = kCacheTrimPeriod;
    float collectTimer = kCollectPeriod;
    bool promptSuppressed = false;

    static inline quarn::Ref<AppMain> instance;

    static quarn::Ref<AppMain> GetInstance() { return instance; }

    void Start() { Initialise(); }
    void Initialise();
    void StartUp();
    void Update();
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();
    // A parameterless notification of the shell's: the game-over panel asks
    // no rating question afterwards.
    void SuppressPrompts() { promptSuppressed = true; }
    bool IsPromptSuppressed() { return promptSuppressed; }
    void RefreshScreen();
    void OnProfileChanged();
    void RequestDisplayMode(std::int32_t width, std::int32_t height, bool fullScreen);
    void UpdateDisplayRequest();
    void Resize(std::int32_t width, std::int32_t height);

    // ---- Screens ----
    // The current screen as the interface, null when none is current.
    AppScreen* GetCurrentScreen() { return quarn::AsInterface<AppScreen>(currentScreen); }
    quarn::Ref<quarn::Object> GetCurrentScreenObject() { return currentScreen; }
    void CloseScreen();
    // A game screen that builds a new game (mode 0-2, a catalogue script or
    // null, the map).
    void ShowNewGame(std::int32_t mode, quarn::Ref<quarn::Object> script, quarn::Ref<MapDefinition> map);
    // A game screen on a prepared controller.
    void ShowGame(quarn::Ref<GameController> controller);
    // The main menu, flying out of the game just left (null: none). With no
    // map in the catalogue it shows nothing; with maps but not the menu map
    // it reports the fault and shows nothing.
    void ShowMainMenu(quarn::Ref<GameController> game);
    // The scene framework's two frame signals.
    void OnFrameworkUpdate();
    void OnFrameworkLateUpdate();
    // Asks the scene framework for a collection at the end of its next
    // update, and restarts the collection timer.
    void RequestCollect();

    // The platform object a run's "-gameservice" option chooses.
    static quarn::Ref<Platform> ChoosePlatform(const quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>>& arguments);
    // True once the scene framework's behaviour no longer exists.
    static bool IsSceneFrameworkGone();

    // The screen manager's change event: true after an orientation change,
    // false after a size change. An orientation change: the current screen
    // hears of it, then the overlay takes the screen manager's pixel size.
    // A size change (the window resized by the person) is a display change:
    // it goes through Resize once, unless a display request is under way
    // (its end applies the size it obtained).
    void OnScreenChanged(bool orientationChanged);
    // Resize with the screen manager's pixel size when the layout was made
    // for another one.
    void FollowScreenSize();
    // The screen's new size in pixels: the overlay fills it; the layout
    // figures for the screen manager's current sizes, and the fonts of its
    // resolution level.
    void OnScreenResized(std::int32_t width, std::int32_t height);

    // The game's scene framework record.
    static quarn::Ref<SceneParams> MakeSceneParams();
    static std::int32_t ChooseLayoutMode();
    // Start-up's atlases (see the contract).
    static void LoadAtlases();

    std::int32_t GetLayoutMode() { return layoutMode; }
    float GetUiScale() { return uiScale; }
    float GetAspectRatio() { return aspectRatio; }
    static float GetReferenceAspect() { return kReferenceAspect; }
    // Whole seconds of universal time since 1970-01-01.
    static std::int64_t GetUnixTime()
    {
        return (quarn::DateTime::get_UtcNow().get_Ticks() - kUnixEpochTicks) / quarn::DateTime::kTicksPerSecond;
    }
    quarn::Ref<quarn::String> GetAssetFolder() { return assetFolder; }
    quarn::Ref<StageLayers> GetStageLayers() { return stageLayers; }
    quarn::Ref<ScreenOverlay> GetScreenOverlay() { return screenOverlay; }
    quarn::Ref<Platform> GetPlatform() { return platform; }
    quarn::Ref<quarn::String> GetDataPath() { return dataPath; }

    QUARN_CLASS("Game", AppMain, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(assetFolder, quarn::FieldFlags::Private);
        QUARN_FIELD(layoutMode, quarn::FieldFlags::Private);
        QUARN_FIELD(stageLayers, quarn::FieldFlags::Private);
        QUARN_FIELD(screenOverlay, quarn::FieldFlags::Private);
        QUARN_FIELD(currentScreen, quarn::FieldFlags::Private);
        QUARN_FIELD(platform, quarn::FieldFlags::Private);
        QUARN_FIELD(fontRegistry, quarn::FieldFlags::Private);
        QUARN_FIELD(FontPathPrefix, quarn::FieldFlags::Private);
        QUARN_FIELD(aspectRatio, quarn::FieldFlags::Private);
        QUARN_FIELD(uiScale, quarn::FieldFlags::Private);
        QUARN_FIELD(displayRequest, quarn::FieldFlags::Private);
        QUARN_FIELD(laidOutWidth, quarn::FieldFlags::Private);
        QUARN_FIELD(laidOutHeight, quarn::FieldFlags::Private);
        QUARN_FIELD(keyHintNode, quarn::FieldFlags::Private);
        QUARN_FIELD(keyHintFlow, quarn::FieldFlags::Private);
        QUARN_FIELD(dataPath, quarn::FieldFlags::Private);
        QUARN_FIELD(cacheTrimTimer, quarn::FieldFlags::Private);
        QUARN_FIELD(collectTimer, quarn::FieldFlags::Private);
        QUARN_FIELD(promptSuppressed, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(instance);
        QUARN_METHOD(BuildSwitchA);
        QUARN_METHOD(BuildSwitchB);
        QUARN_METHOD(BuildSwitchC);
        QUARN_METHOD(BuildSwitchD);
        QUARN_METHOD(BuildSwitchE);
        QUARN_METHOD(BuildSwitchF);
        QUARN_METHOD(BuildSwitchG);
        QUARN_METHOD(BuildSwitchH);
        QUARN_METHOD(IsMobileBuild);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(Start);
        QUARN_METHOD(Initialise);
        QUARN_METHOD(StartUp);
        QUARN_METHOD(Update);
        QUARN_METHOD(OnApplicationPause);
        QUARN_METHOD(OnApplicationQuit);
        QUARN_METHOD(SuppressPrompts);
        QUARN_METHOD(IsPromptSuppressed);
        QUARN_METHOD(RefreshScreen);
        QUARN_METHOD(OnProfileChanged);
        QUARN_METHOD(RequestDisplayMode);
        QUARN_METHOD(UpdateDisplayRequest);
        QUARN_METHOD(Resize);
        QUARN_METHOD(GetCurrentScreenObject);
        QUARN_METHOD(CloseScreen);
        QUARN_METHOD(ShowNewGame);
        QUARN_METHOD(ShowGame);
        QUARN_METHOD(ShowMainMenu);
        QUARN_METHOD(OnFrameworkUpdate);
        QUARN_METHOD(OnFrameworkLateUpdate);
        QUARN_METHOD(RequestCollect);
        QUARN_METHOD(ChoosePlatform);
        QUARN_METHOD(IsSceneFrameworkGone);
        QUARN_METHOD(OnScreenChanged);
        QUARN_METHOD(FollowScreenSize);
        QUARN_METHOD(OnScreenResized);
        QUARN_METHOD(MakeSceneParams);
        QUARN_METHOD(ChooseLayoutMode);
        QUARN_METHOD(LoadAtlases);
        QUARN_METHOD(GetLayoutMode);
        QUARN_METHOD(GetUiScale);
        QUARN_METHOD(GetAspectRatio);
        QUARN_METHOD(GetReferenceAspect);
        QUARN_METHOD(GetUnixTime);
        QUARN_METHOD(GetAssetFolder);
        QUARN_METHOD(GetStageLayers);
        QUARN_METHOD(GetScreenOverlay);
        QUARN_METHOD(GetPlatform);
        QUARN_METHOD(GetDataPath);
    }

    // The start-up steps in their order (the only statement of it).
    struct StartUpStep
    {
        const char* name;
        void (AppMain::*run)();
    };
    static const StartUpStep kStartUpSteps[];
    static const std::size_t kStartUpStepCount;

private:
    void LogStartEvents();
    void LoadLocales();
    void CreateFontRegistry();
    void StartSceneFramework();
    void FollowScreenChanges();
    void StartSoundDirector();
    void LoadStartAtlases() { LoadAtlases(); }
    void CreateStageLayers();
    void LoadCatalogues();
    void LoadProfile();
    void FirstPlatformUpdate();
    void StartWeeklyChallenge();
    void StartNotices();
    void FollowFrameworkFrames();
    void CreateScreenOverlay();
    void ChooseFirstScreen();
    // The held saved game as a game (null without one, or when it fails).
    quarn::Ref<GameController> ResumeSavedGame();
    // The game the start options ask for: recorded into its log, or
    // replaying one, with its trace.
    quarn::Ref<GameController> StartRequestedGame(const quarn::Ref<StartOptions>& options);
    void AttachTrace(const quarn::Ref<GameController>& game, const quarn::Ref<StartOptions>& options, bool resumed);
    void UpdateKeyHint();
    void UpdateTimers(float deltaTime);
};

}  // namespace Game
