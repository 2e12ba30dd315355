/*
 * Runs the game from the engine's messages. Initialise fixes what other code reads through the
 * instance, then StartUp walks a table of steps, and afterwards Update, the framework's two
 * signals, pause and quit are passed on to the current screen. Static initialisers fill global
 * hooks with lambdas that look the instance up at call time, so code that knows just the hooks can
 * call up into the controller. The screen methods share currentScreen, which is empty while a new
 * screen is being built. Window resizes and finished display requests meet in Resize, and the
 * laid-out size tells whether a relayout is due.
 */
#include "Game/App/AppMain.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/GameInvariants.h"
#include "Game/App/Control/GameTrace.h"
#include "Game/App/Control/ReplayLog.h"
#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/App/Screens/GameOverPanel.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/App/StartOptions.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Scene2D/Atlas/AtlasFormat.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Services/GameCenterPlatform.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/OfflinePlatform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Platform/GameService/GameService.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/PlayerPrefs.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

namespace
{
// The engine's runtime-platform value of the phone platform.
constexpr std::int32_t kPhonePlatform = 8;
// Aspects above this lay out as a phone on the phone platform.
constexpr float kPhoneAspect = 1.35f;
// Diagonals above this many inches lay out as a tablet elsewhere.
constexpr float kTabletDiagonalInches = 6.0f;
// The UI's reference screen: 1024 x 768.
constexpr float kReferenceHeight = 768.0f;
// 1 / 1024, a power of two and so exact in a float: a width of 2048 pixels gives exactly 2.
constexpr float kReferenceWidthInverse = 0.0009765625f;
// The circle detail at one pixel per point; OnScreenResized scales it up and never goes below it.
constexpr std::int32_t kBaseCircleSegments = 32;
// The start-up's analytics: the category of both events, the first's action
// (followed by the operating system), the second's action.
constexpr const char* kStartCategory = "Start";
// The trailing space matters: the operating system's name is joined on directly.
constexpr const char* kStartSystemAction = "System ";
constexpr const char* kStartAction = "Launch";

// The floors below reach the controller through ApplicationHooks; installed
// while the library is loaded (see ApplicationHooks.h).
[[maybe_unused]] const bool s_AppMainHooksInstalled = [] {
    // The entries are positional, so their order must match the members of the hooks record. The
    // first one passes the instance on as it is, even when null; the others call through it and so
    // must not be used before Initialise has stored it.
    g_ApplicationHooks = {
        []() -> Ref<OmbraEngine::Object> { return AppMain::GetInstance(); },
        [] { return AppMain::GetInstance()->GetStageLayers(); },
        [] { return AppMain::GetInstance()->GetLayoutMode(); },
        [] { return AppMain::GetInstance()->GetUiScale(); },
        [] { return AppMain::GetInstance()->GetAspectRatio(); },
        [] { return AppMain::GetInstance()->FontPathPrefix; },
    };
    // Unlike the query hooks above, the notification hooks accept a missing instance and then do
    // nothing.
    g_ScreenRefreshHook = [] {
        if (Ref<AppMain> app = AppMain::GetInstance())
            app->RefreshScreen();
    };
    g_CloudMergedHook = [] {
        if (Ref<AppMain> app = AppMain::GetInstance())
            app->OnProfileChanged();
    };
    return true;
}();

// A game left from its game-over panel goes on to the main menu, which
// takes the left game (its map stays on show).
[[maybe_unused]] const bool s_GameOverMenuInstalled = [] {
    // ShowMainMenu closes the current screen before it builds the menu, so code that runs after
    // this hook must not count on the game screen still being current.
    GameOverPanel::ShowMainMenuHook = [](Ref<GameController> game) {
        if (Ref<AppMain> app = AppMain::GetInstance())
            app->ShowMainMenu(game);
    };
    return true;
}();
}  // namespace

// The order carries dependencies. Fonts precedes ScreenChanges because the first OnScreenResized
// loads the fonts and skips a missing registry; Atlases needs the suffix and registry of the
// started framework; FirstScreen comes last because a screen may use whatever the others made.
const AppMain::StartUpStep AppMain::kStartUpSteps[] = {
    {"StartEvents", &AppMain::LogStartEvents},
    {"Locales", &AppMain::LoadLocales},
    {"Fonts", &AppMain::CreateFontRegistry},
    {"SceneFramework", &AppMain::StartSceneFramework},
    {"ScreenChanges", &AppMain::FollowScreenChanges},
    {"SoundDirector", &AppMain::StartSoundDirector},
    {"Atlases", &AppMain::LoadStartAtlases},
    {"StageLayers", &AppMain::CreateStageLayers},
    {"Catalogues", &AppMain::LoadCatalogues},
    {"Profile", &AppMain::LoadProfile},
    {"PlatformUpdate", &AppMain::FirstPlatformUpdate},
    {"WeeklyChallenge", &AppMain::StartWeeklyChallenge},
    {"Notices", &AppMain::StartNotices},
    {"FrameworkFrames", &AppMain::FollowFrameworkFrames},
    {"ScreenOverlay", &AppMain::CreateScreenOverlay},
    {"FirstScreen", &AppMain::ChooseFirstScreen},
};
// Taken from the table itself, so adding or removing a step needs no second edit.
const std::size_t AppMain::kStartUpStepCount = std::size(AppMain::kStartUpSteps);

void AppMain::Initialise()
{
    assetFolder = quarn::Str(kAssetFolder);
    layoutMode = ChooseLayoutMode();
    // Stored after the layout mode, so the layout hook does not report the initial 0, and before
    // StartUp, whose steps install callbacks that go through the instance.
    instance = this;
    OmbraEngine::Application::set_targetFrameRate(kTargetFrameRate);
    // Must come before StartUp: FirstPlatformUpdate and OnFrameworkLateUpdate use the platform
    // without a null check.
    platform = ChoosePlatform(quarn::Environment::GetCommandLineArgs());
    platform->Init();
    platform->SetPresence(quarn::Str(kMenuStatusText));
    dataPath = OmbraEngine::Application::get_dataPath();
    StartUp();
}

Ref<Platform> AppMain::ChoosePlatform(const Ref<quarn::Array<Ref<quarn::String>>>& arguments)
{
    // The same option the shell's game-service bridge reads: "none" plays
    // without a service, "offline" with made-up boards, anything else with
    // the game service when it is there.
    const std::optional<std::string> choice = quarn::FindCommandLineOption(arguments, "gameservice");
    // An absent option compares unequal to both names, so a run without it takes the same path as
    // an unknown value.
    if (choice == "offline")
        return quarn::New<OfflinePlatform>();
    // With "none" the service is not even asked whether it is available.
    if (choice != "none" && gameservice::IsAvailable())
        return quarn::New<GameCenterPlatform>();
    return quarn::New<Platform>();
}

bool AppMain::IsSceneFrameworkGone()
{
    // Uses the engine's equality and not a plain null test, because the reference can still be
    // held after the engine object is gone.
    return OmbraEngine::Object::op_Equality(SceneFramework::instance, nullptr);
}

std::int32_t AppMain::ChooseLayoutMode()
{
    using OmbraEngine::Screen;
    const std::int32_t width = Screen::get_width();
    const std::int32_t height = Screen::get_height();
    if (OmbraEngine::Application::get_platform() == kPhonePlatform || OmbraEngine::Application::get_isEditor())
    {
        // Both sides are cast first, since an integer division would turn 1024 / 768 into 1. As
        // floats, 1024 x 768 gives 1.33 and the tablet layout, 1920 x 1080 gives 1.78 and the
        // phone layout.
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        return aspect > kPhoneAspect ? kPhoneLayout : kTabletLayout;
    }
    const float dpi = Screen::get_dpi();
    // Also guards the division below: a dpi of 0 would make the diagonal infinite and pick the
    // tablet layout.
    if (dpi <= 0.0f)
        return kPhoneLayout;
    // Pixels along the diagonal divided by pixels per inch: 1920 x 1080 is about 2203 pixels, so
    // 22.9 inches at 96 dpi (tablet) and 5.5 at 400 dpi (phone). The squares are summed as 32-bit
    // integers, which fits while both sides are below 32768.
    const float diagonal = std::sqrt(static_cast<float>(width * width + height * height)) / dpi;
    return diagonal > kTabletDiagonalInches ? kTabletLayout : kPhoneLayout;
}

Ref<SceneParams> AppMain::MakeSceneParams()
{
    auto params = quarn::New<SceneParams>(true, true, false, false, true);
    params->AddResolutionLevel(quarn::Str(AtlasFormat::kLevelOneSuffix), 1024.0f, 1.0f, 1.0f);
    params->AddResolutionLevel(quarn::Str(AtlasFormat::kLevelTwoSuffix), 2048.0f, 2.0f, 2.0f);
    params->backgroundColor = OmbraEngine::Color::get_white();
    params->origin = OmbraEngine::Vector2(0.5f, 0.5f);
    return params;
}

void AppMain::StartUp()
{
    for (const StartUpStep& step : kStartUpSteps)
    {
        // The name goes out before the step runs, so when a step raises, the last name heard is
        // the failing one. The exception leaves the loop and the later steps do not run.
        if (g_AppStartUpTrace)
            g_AppStartUpTrace(step.name);
        (this->*step.run)();
    }
}

void AppMain::LogStartEvents()
{
    // Analytics are optional: without the tracker this step is skipped and start-up goes on.
    if (OmbraEngine::Object::op_Equality(AnalyticsLog::instance, nullptr))
        return;
    Ref<quarn::String> empty = quarn::Str("");
    AnalyticsLog::LogEvent(
        quarn::Str(kStartCategory),
        quarn::String::Concat(quarn::Str(kStartSystemAction), OmbraEngine::SystemInfo::get_operatingSystem()), empty,
        -1);
    AnalyticsLog::LogEvent(quarn::Str(kStartCategory), quarn::Str(kStartAction), empty, -1);
}

void AppMain::LoadLocales()
{
    LocalisationManager::GetInstance()->LoadLocales();
}

void AppMain::CreateFontRegistry()
{
    fontRegistry = quarn::New<FontRegistry>();
}

void AppMain::StartSceneFramework()
{
    SceneFramework::instance->Init(MakeSceneParams());
}

void AppMain::FollowScreenChanges()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    screen->add_resized(quarn::MakeDelegate(Ref<AppMain>(this), &AppMain::OnScreenChanged));
    // Noted here so that a later change event for the same size is ignored by FollowScreenSize.
    // OnScreenResized is called directly, not through Resize, because the screen manager already
    // has this size and no screen exists yet.
    laidOutWidth = static_cast<std::int32_t>(screen->pixelWidth);
    laidOutHeight = static_cast<std::int32_t>(screen->pixelHeight);
    OnScreenResized(laidOutWidth, laidOutHeight);
}

void AppMain::StartSoundDirector()
{
    // A clock still at exactly 0 is taken as not running.
    SoundDirector::GetInstance()->Start(OmbraEngine::AudioSettings::get_dspTime() > 0.0);
}

void AppMain::CreateStageLayers()
{
    // Has to be set before the query below is used, as the query reads the layers back through the
    // instance on each call.
    stageLayers = quarn::New<StageLayers>();
    // The model makes its nodes in these layers, reached through this query.
    g_DrawLayerIndexQuery = [](std::int32_t name) { return instance->GetStageLayers()->GetLayerIndex(name); };
}

void AppMain::LoadCatalogues()
{
    ThemeCatalogue::GetInstance()->Load();
    // The maps after the themes: their regions are read in their theme's
    // style.
    MapCatalog::GetInstance()->LoadAll();
    AchievementCatalogue::GetInstance()->Load();
    ScriptCatalog::GetInstance()->LoadAll();
}

void AppMain::LoadProfile()
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    store->LoadPreferences();
    store->LoadProfile();
}

void AppMain::FirstPlatformUpdate()
{
    // Gives the platform one update before the first screen is chosen; the later ones come from
    // OnFrameworkLateUpdate.
    platform->Update();
}

void AppMain::StartWeeklyChallenge()
{
    // Without a schedule address the fetch fails at once (state 3): start-up
    // never waits on the network.
    RemoteFetch::GetInstance()->Start();
}

void AppMain::StartNotices()
{
    NoticeFeed::GetInstance()->StartDownload();
}

void AppMain::FollowFrameworkFrames()
{
    Ref<SceneFramework> framework = SceneFramework::instance;
    // Connected before a screen is chosen: until then the handlers find no current screen, and the
    // late one just updates the platform.
    framework->add_updateSignal(quarn::MakeDelegate(Ref<AppMain>(this), &AppMain::OnFrameworkUpdate));
    framework->add_lateUpdateSignal(quarn::MakeDelegate(Ref<AppMain>(this), &AppMain::OnFrameworkLateUpdate));
}

void AppMain::CreateScreenOverlay()
{
    // Made after the first OnScreenResized, which therefore passed it over; later size changes
    // reach it through the null-checked field.
    screenOverlay = quarn::New<ScreenOverlay>();
}

void AppMain::ChooseFirstScreen()
{
    // A screen that is already current wins: neither the options nor the saved game is looked at.
    if (currentScreen)
        return;
    Ref<StartOptions> options = StartOptions::Read(quarn::Environment::GetCommandLineArgs());
    if (!options->IsGameRequested())
    {
        if (Ref<GameController> resumed = ResumeSavedGame())
        {
            // The checks work on a resumed game too, but do not replace ones the controller
            // already has.
            if (options->checks && !resumed->invariants)
                resumed->invariants = quarn::New<GameInvariants>();
            // The trace after the screen: its station lines hold the points
            // the world's view shows them at.
            ShowGame(resumed);
            AttachTrace(resumed, options, true);
        }
        else
        {
            ShowMainMenu(nullptr);
        }
        return;
    }
    // This path does not call ResumeSavedGame, so starting a requested game does not use up the
    // saved one.
    Ref<GameController> game = StartRequestedGame(options);
    ShowGame(game);
    AttachTrace(game, options, false);
}

// Builds the parts in the order they need each other: seed, random source, script, world, log,
// controller. It may write a drawn seed back into the options, so the random source and the log's
// seed note agree.
Ref<GameController> AppMain::StartRequestedGame(const Ref<StartOptions>& options)
{
    // A recorded game needs its seed in the log: one is drawn when none is
    // given.
    if (options->recordPath && !options->hasSeed)
    {
        // The 32 random bits are reinterpreted as signed, so the seed may be negative: 4294967295
        // becomes -1.
        options->seed = static_cast<std::int32_t>(std::random_device()());
        options->hasSeed = true;
    }
    // Null when no seed was given, in which case the world gets no repeatable source. A recorded
    // game has a seed by this point.
    Ref<SeededRandom> source = options->hasSeed ? quarn::New<SeededRandom>(options->seed) : nullptr;
    // A replay runs no script: the script's effects are among its records.
    Ref<ScriptRunner> script =
        options->script && !options->replay ? quarn::New<ScriptRunner>(options->script) : nullptr;
    // The world comes before the log, which is tied to it, and the log before the controller,
    // whose constructor takes both.
    auto world = quarn::New<WorldController>(options->map, source, 0, false);
    Ref<ReplayLog> log = options->replay;
    if (log)
        log->Attach(world);
    else if (options->recordPath)
        log = ReplayLog::Create(world, options->recordPath->ToUtf8());
    auto game = quarn::New<GameController>(options->mode, script, world, nullptr, false, log);
    // The note's text is the prefix directly followed by the decimal seed, such as the prefix and
    // then 42, so the log itself tells which seed the world drew from.
    if (options->recordPath)
        game->RecordEvent(
            ActionRecord::ForNote(quarn::Str(std::string(ReplayLog::kSeedNote) + std::to_string(options->seed))));
    if (options->checks && !game->invariants)
        game->invariants = quarn::New<GameInvariants>();
    return game;
}

void AppMain::AttachTrace(const Ref<GameController>& game, const Ref<StartOptions>& options, bool resumed)
{
    if (!options->tracePath)
        return;
    game->trace = GameTrace::Open(options->tracePath->ToUtf8());
    Ref<WorldController> world = game->GetWorld();
    // A resumed game may be well past time zero, so its clock time is written ahead of the station
    // lines that follow.
    if (resumed)
        game->trace->Resumed(world->GetClock()->GetTime());
    // The stations that are there from the start.
    for (const Ref<Station>& station : *world->stations)
        if (station->HasAppeared())
            game->trace->StationAppeared(world, station);
}

Ref<GameController> AppMain::ResumeSavedGame()
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<SavedGame> record = store->GetSavedGame();
    if (!record)
        return nullptr;
    // Has to come before the controller is built, since building it is the attempt the store
    // guards against.
    store->MarkResuming();
    try
    {
        // If the constructor raises a managed exception, EndResume(true) is skipped and the
        // handler reports the failure to the store. The null it returns sends ChooseFirstScreen on
        // to the main menu.
        Ref<GameController> game = quarn::New<GameController>(record);
        store->EndResume(true);
        return game;
    }
    catch (const quarn::ManagedException& failure)
    {
        OmbraEngine::Debug::LogWarning(
            quarn::Str(std::string("The saved game could not be resumed; it is kept aside: ") + failure.what()));
        store->EndResume(false);
        return nullptr;
    }
}

void AppMain::LoadAtlases()
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    // The suffix belongs to the resolution level in use, so the framework must have been started
    // first.
    Ref<quarn::String> first = quarn::String::Concat(quarn::Str(kFirstAtlas), SceneFramework::assetSuffix);
    // Only a run-length page can be missing without an error: a PNG page that
    // is not there is looked for as a texture resource, which raises.
    if (!atlases->LoadAtlasPage(first, kFirstAtlasMode))
        quarn::Throw<FrameworkException>("The first atlas " + first->ToUtf8() + " could not be loaded");
    // These names take no suffix: the same resource serves all resolution levels.
    for (const char* name : kSingleImageAtlases)
        atlases->LoadSingleImage(quarn::Str(name));
}

void AppMain::OnScreenChanged(bool orientationChanged)
{
    if (!orientationChanged)
    {
        // A display request under way applies its own size when it ends.
        if (!displayRequest)
            FollowScreenSize();
        return;
    }
    if (AppScreen* screen = GetCurrentScreen())
        screen->OnOrientationChanged();
    const SceneScreenManager& manager = *SceneFramework::ScreenManager;
    // The change event is followed from an earlier start-up step than the one that makes the
    // overlay, so it may still be missing here.
    if (screenOverlay)
        screenOverlay->OnResize(static_cast<std::int32_t>(manager.pixelWidth),
                                static_cast<std::int32_t>(manager.pixelHeight));
}

void AppMain::FollowScreenSize()
{
    const SceneScreenManager& manager = *SceneFramework::ScreenManager;
    const auto width = static_cast<std::int32_t>(manager.pixelWidth);
    const auto height = static_cast<std::int32_t>(manager.pixelHeight);
    // Both sizes were cut to whole pixels by the same cast, so a fractional difference does not
    // cause a relayout.
    if (width != laidOutWidth || height != laidOutHeight)
        Resize(width, height);
}

void AppMain::Resize(std::int32_t width, std::int32_t height)
{
    // Stored before the calls below: should one of them raise the change event for this size,
    // FollowScreenSize finds it already laid out and does not come back here.
    laidOutWidth = width;
    laidOutHeight = height;
    // Must precede OnScreenResized, which takes its figures from the screen manager and not from
    // its arguments.
    SceneFramework::instance->HandleScreenSizeChange(width, height);
    OnScreenResized(width, height);
    // Must follow OnScreenResized, which sets the circle segment count that the outline depends
    // on.
    ShapeLibrary::GetInstance()->OnScreenResize();
    if (AppScreen* screen = GetCurrentScreen())
        screen->Resize(width, height);
}

void AppMain::OnScreenResized(std::int32_t width, std::int32_t height)
{
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    if (screenOverlay)
        screenOverlay->OnResize(width, height);
    aspectRatio = screen.width / screen.height;
    // Picks the smaller of the two ratios, so the 1024 x 768 reference area fits on the screen.
    // For 1920 x 1080 the height gives 1.41 while the width would give 1.88 and overflow the
    // height; for 2048 x 1536, exactly at the reference aspect, the width gives 2.
    const float base = aspectRatio > kReferenceAspect ? screen.pixelHeight / kReferenceHeight
                                                      : screen.pixelWidth * kReferenceWidthInverse;
    uiScale = base * SceneFramework::pointsPerPixel;
    // 1.5 pixels per point gives 48 segments; 0.5 is raised to 1 and gives 32.
    GameTuning::CircleSegments = static_cast<std::int32_t>(static_cast<float>(kBaseCircleSegments) *
                                                           std::max(1.0f, SceneFramework::pixelsPerPoint));
    // Before start-up made the registry there are no fonts to follow.
    if (fontRegistry)
        fontRegistry->LoadFonts();
}

void AppMain::Update()
{
    // This frame came: the frames drawn with the effect on trial did not
    // crash the run. (The effect's trial made the store.)
    if (ProfileStore::HasInstance() && ProfileStore::GetInstance()->GetEffectState() == ImageEffectState::Testing)
        ProfileStore::GetInstance()->SetEffectState(ImageEffectState::Passed);
    const float deltaTime = OmbraEngine::Time::get_deltaTime();
    SoundDirector::GetInstance()->Update(deltaTime);
    RemoteFetch::GetInstance()->Update(deltaTime);
    // Runs before the screen's update, so a size obtained in this frame is laid out before the
    // screen works with it.
    UpdateDisplayRequest();
    if (AppScreen* screen = GetCurrentScreen())
        screen->Update(OmbraEngine::Time::get_deltaTime());
    UpdateKeyHint();
    NoticeFeed::GetInstance()->Update(deltaTime);
    NotificationManager::GetInstance()->Update(deltaTime);
    UpdateTimers(deltaTime);
    // Last: the frame's touches and keys have reached every focus group.
    FocusGroup::ResetHandledKeys();
}

// Shows one ring at a time and reuses its node. Because it tests for a held key and not a fresh
// press, holding Control repeats the ring about every 0.8 seconds.
void AppMain::UpdateKeyHint()
{
    using OmbraEngine::Input;
    if (!Input::GetKey(kLeftControlKey) && !Input::GetKey(kRightControlKey))
        return;
    // While the platform's overlay is up, no new ring is started; one already running is left to
    // finish.
    if (platform && platform->IsOverlayActive())
        return;
    // A finished flow stays in the field, so its state decides, not just its presence.
    if (keyHintFlow && keyHintFlow->GetState() != TweenState::Complete &&
        keyHintFlow->GetState() != TweenState::Destroyed)
        return;
    // Made on first use, when the stage layers and shape library are ready, and kept for later
    // rings.
    if (!keyHintNode)
    {
        keyHintNode =
            quarn::New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircle(), stageLayers->GetLayer30Index(), 0);
        keyHintNode->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(kKeyHintColour)));
        stageLayers->GetOverlayStack()->AddChild(keyHintNode);
    }
    // The previous run left the node at scale 128 and alpha 0, so both start values must be
    // restored before the tweens begin.
    keyHintNode->set_Scale(1.0f);
    keyHintNode->set_Alpha(kKeyHintAlpha);
    const OmbraEngine::Vector3 mouse = Input::get_mousePosition();
    keyHintNode->SetPositionVector(TouchManager::ScreenToGlobal(true, mouse.x, mouse.y));
    // Mind the argument order: the float property takes its flag before the end value, the integer
    // property below takes it after.
    Ref<TweenConfig> grow =
        quarn::New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, kKeyHintScale);
    Ref<TweenConfig> fade = quarn::New<TweenConfig>()->AddIntProperty(quarn::Str(NodeTweens::kAlpha), 0, false);
    keyHintFlow = quarn::New<TweenFlow>();
    // Both tweens start at 0 and last equally long, so the ring reaches full size just as it
    // vanishes.
    keyHintFlow->Insert(0.0f, quarn::New<Tween>(keyHintNode, kKeyHintSeconds, grow))
        ->Insert(0.0f, quarn::New<Tween>(keyHintNode, kKeyHintSeconds, fade));
    keyHintFlow->Play();
}

void AppMain::UpdateTimers(float deltaTime)
{
    cacheTrimTimer -= deltaTime;
    if (cacheTrimTimer <= 0.0f)
    {
        // Set to the full period and not increased by it, so one very long frame of 150 seconds
        // causes one trim, not two.
        cacheTrimTimer = kCacheTrimPeriod;
        QuadRenderLayer::TrimPool();
        TriangleRenderLayer::TrimPool();
        SampleBank::CacheReport();
    }
    collectTimer -= deltaTime;
    // The timer is restarted inside RequestCollect, so a request made from elsewhere also puts the
    // next timed one off by a full period.
    if (collectTimer <= 0.0f)
        RequestCollect();
}

void AppMain::RequestCollect()
{
    SceneFramework::instance->RequestGarbageCollection();
    collectTimer = kCollectPeriod;
}

void AppMain::OnFrameworkUpdate()
{
    if (AppScreen* screen = GetCurrentScreen())
        screen->FrameworkUpdate(OmbraEngine::Time::get_deltaTime());
}

void AppMain::OnFrameworkLateUpdate()
{
    // The platform goes first, so the screen's late update sees its state for this frame.
    platform->Update();
    if (AppScreen* screen = GetCurrentScreen())
        screen->FrameworkLateUpdate(OmbraEngine::Time::get_deltaTime());
}

void AppMain::OnApplicationPause(bool paused)
{
    if (AppScreen* screen = GetCurrentScreen())
    {
        if (paused)
            screen->Pause();
        else
            screen->Resume();
    }
    // The flag is inverted: pausing reports the application as inactive. With no current platform
    // there is nobody to tell.
    if (Ref<Platform> current = Platform::GetCurrent())
        current->SetAppActive(!paused);
}

void AppMain::OnApplicationQuit()
{
    // The cast yields null both for no screen and for a screen of another kind such as the menu,
    // and then nothing is saved.
    if (auto* game = dynamic_cast<GameScreen*>(GetCurrentScreen()))
        game->SaveGame();
}

void AppMain::RefreshScreen()
{
    if (AppScreen* screen = GetCurrentScreen())
        screen->ApplyAppearance();
}

void AppMain::OnProfileChanged()
{
    if (AppScreen* screen = GetCurrentScreen())
        screen->OnProfileChanged();
}

void AppMain::CloseScreen()
{
    if (AppScreen* screen = GetCurrentScreen())
    {
        screen->Close();
        // Cleared after Close has returned, because the raw pointer in use was taken from this
        // reference.
        currentScreen = nullptr;
    }
}

void AppMain::ShowNewGame(std::int32_t mode, Ref<quarn::Object> script, Ref<MapDefinition> map)
{
    CloseScreen();
    // While the constructor runs no screen is current, so notifications that arrive meanwhile are
    // dropped; if it raises, none becomes current.
    Ref<GameScreen> screen = quarn::New<GameScreen>(mode, script, map);
    currentScreen = screen;
}

void AppMain::ShowGame(Ref<GameController> controller)
{
    CloseScreen();
    Ref<GameScreen> screen = quarn::New<GameScreen>(controller);
    currentScreen = screen;
}

void AppMain::ShowMainMenu(Ref<GameController> game)
{
    // The old screen is closed before the catalogue is examined, so the early returns below leave
    // no screen at all, not the previous one.
    CloseScreen();
    Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
    // A content without maps (a demo's) has no game to offer: no menu, and
    // nothing wrong. Maps without the menu's own are a broken content.
    if (catalogue->GetMapCount() == 0)
        return;
    if (!catalogue->FindById(quarn::Str(MapDataKeys::kMenuMapId)))
    {
        OmbraEngine::Debug::LogError(quarn::Str("AppMain: the map catalogue has no menu map \"" +
                                                std::string(MapDataKeys::kMenuMapId) + "\"; no menu is shown."));
        return;
    }
    Ref<MainMenuScreen> screen = quarn::New<MainMenuScreen>(game);
    currentScreen = screen;
}

void AppMain::RequestDisplayMode(std::int32_t width, std::int32_t height, bool fullScreen)
{
    // The overlay must already exist. When a second request replaces a running one the cover
    // simply stays up, and the end of the last request takes it off.
    screenOverlay->SetCoverShown(true);
    displayRequest = quarn::New<DisplaySettings>(width, height, fullScreen, 0);
}

void AppMain::UpdateDisplayRequest()
{
    if (!displayRequest)
        return;
    displayRequest->Update();
    if (!displayRequest->IsComplete())
        return;
    Ref<DisplaySettings> done = displayRequest;
    // Dropped before the resizing below, so OnScreenChanged stops ignoring size events and the
    // next Update does not finish the request again.
    displayRequest = nullptr;
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    // Loading comes before the setters, since loading after them could overwrite the new values.
    // What is stored is the size obtained, not the one asked for.
    store->LoadPreferences();
    store->SetWindowWidth(done->GetWidth());
    store->SetWindowHeight(done->GetHeight());
    store->SetWindowed(!done->GetFullScreen());
    store->SavePreferences();
    if (done->HasChanged())
        Resize(done->GetWidth(), done->GetHeight());
    else
        // A window resized while the request ran.
        FollowScreenSize();
    // Taken off last, so the new layout is in place before the screen shows again.
    screenOverlay->SetCoverShown(false);
}

}  // namespace Game

QUARN_DEFINE(Game::AppMain);
