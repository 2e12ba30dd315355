#include "Game/App/AppMain.h"

#include <algorithm>
#include <cmath>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Scene2D/Atlas/AtlasFormat.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/ProfileStore.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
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
constexpr float kReferenceWidthInverse = 0.0009765625f;
constexpr std::int32_t kBaseCircleSegments = 32;

// The floors below reach the controller through ApplicationHooks; installed
// while the library is loaded (see ApplicationHooks.h).
[[maybe_unused]] const bool s_AppMainHooksInstalled = [] {
    g_ApplicationHooks = {
        []() -> Ref<OmbraEngine::Object> { return AppMain::GetInstance(); },
        [] { return AppMain::GetInstance()->GetStageLayers(); },
        [] { return AppMain::GetInstance()->GetLayoutMode(); },
        [] { return AppMain::GetInstance()->GetUiScale(); },
        [] { return AppMain::GetInstance()->GetAspectRatio(); },
        [] { return AppMain::GetInstance()->FontPathPrefix; },
    };
    g_ScreenRefreshHook = [] {
        if (Ref<AppMain> app = AppMain::GetInstance())
            app->RefreshScreen();
    };
    return true;
}();
}  // namespace

void AppMain::Initialise()
{
    assetFolder = quarn::Str(kAssetFolder);
    layoutMode = ChooseLayoutMode();
    instance = this;
    StartUp();
}

std::int32_t AppMain::ChooseLayoutMode()
{
    using OmbraEngine::Screen;
    const std::int32_t width = Screen::get_width();
    const std::int32_t height = Screen::get_height();
    if (OmbraEngine::Application::get_platform() == kPhonePlatform || OmbraEngine::Application::get_isEditor())
    {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        return aspect > kPhoneAspect ? kPhoneLayout : kTabletLayout;
    }
    const float dpi = Screen::get_dpi();
    if (dpi <= 0.0f)
        return kPhoneLayout;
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
    LocalisationManager::GetInstance()->LoadLocales();
    fontRegistry = quarn::New<FontRegistry>();
    SceneFramework::instance->Init(MakeSceneParams());
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    screen->add_resized(quarn::MakeDelegate(Ref<AppMain>(this), &AppMain::OnScreenChanged));
    OnScreenResized(static_cast<std::int32_t>(screen->pixelWidth), static_cast<std::int32_t>(screen->pixelHeight));
    SoundDirector::GetInstance()->Start(OmbraEngine::AudioSettings::get_dspTime() > 0.0);
    LoadAtlases();
    stageLayers = quarn::New<StageLayers>();
    // The model makes its nodes in these layers, reached through this query.
    g_DrawLayerIndexQuery = [](std::int32_t name) { return instance->GetStageLayers()->GetLayerIndex(name); };
    screenOverlay = quarn::New<ScreenOverlay>();
    ThemeCatalogue::GetInstance()->Load();
    // The maps after the themes: their regions are read in their theme's style.
    MapCatalog::GetInstance()->LoadAll();
}

void AppMain::LoadAtlases()
{
    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    Ref<quarn::String> first = quarn::String::Concat(quarn::Str(kFirstAtlas), SceneFramework::assetSuffix);
    // Only a run-length page can be missing without an error: a PNG page that
    // is not there is looked for as a texture resource, which raises.
    if (!atlases->LoadAtlasPage(first, kFirstAtlasMode))
        quarn::Throw<FrameworkException>("The first atlas " + first->ToUtf8() + " could not be loaded");
    for (const char* name : kSingleImageAtlases)
        atlases->LoadSingleImage(quarn::Str(name));
}

void AppMain::OnScreenChanged(bool /*orientationChanged*/) {}

void AppMain::OnScreenResized(std::int32_t width, std::int32_t height)
{
    const SceneScreenManager& screen = *SceneFramework::ScreenManager;
    if (screenOverlay)
        screenOverlay->OnResize(width, height);
    aspectRatio = screen.width / screen.height;
    const float base = aspectRatio > kReferenceAspect ? screen.pixelHeight / kReferenceHeight
                                                      : screen.pixelWidth * kReferenceWidthInverse;
    uiScale = base * SceneFramework::pointsPerPixel;
    GameTuning::CircleSegments = static_cast<std::int32_t>(static_cast<float>(kBaseCircleSegments) *
                                                           std::max(1.0f, SceneFramework::pixelsPerPoint));
    // Before start-up made the registry there are no fonts to follow.
    if (fontRegistry)
        fontRegistry->LoadFonts();
}

void AppMain::Update()
{
    float deltaTime = OmbraEngine::Time::get_deltaTime();
    SoundDirector::GetInstance()->Update(deltaTime);
    UpdateDisplayRequest();
    // This frame came: the frames drawn with the effect on trial did not
    // crash the run. (The effect's trial made the store.)
    if (ProfileStore::HasInstance() && ProfileStore::GetInstance()->GetEffectState() == ImageEffectState::Testing)
        ProfileStore::GetInstance()->SetEffectState(ImageEffectState::Passed);
    NotificationManager::GetInstance()->Update(deltaTime);
    cacheReportTimer += deltaTime;
    if (cacheReportTimer >= kCacheReportPeriod)
    {
        cacheReportTimer = 0.0f;
        SampleBank::CacheReport();
    }
    // Last: the frame's touches and keys have reached every focus group.
    FocusGroup::ResetHandledKeys();
}

void AppMain::RequestDisplayMode(std::int32_t width, std::int32_t height, bool fullScreen)
{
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
    displayRequest = nullptr;
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    store->LoadPreferences();
    store->SetWindowWidth(done->GetWidth());
    store->SetWindowHeight(done->GetHeight());
    store->SetWindowed(!done->GetFullScreen());
    store->SavePreferences();
    if (done->HasChanged())
        OnScreenResized(done->GetWidth(), done->GetHeight());
    screenOverlay->SetCoverShown(false);
}

}  // namespace Game

QUARN_DEFINE(Game::AppMain);
