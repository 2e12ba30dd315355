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
// instance and runs StartUp:
// - the locale tables are loaded (LocalisationManager.h), so that the fonts
//   below know the locale fonts they prepare faces for;
// - the font registry is made (FontRegistry.h: its font specs, nothing
//   loaded yet);
// - the scene framework starts with the game's record: landscape left and
//   right, auto-rotation, levels up to 1024 pixels at scale 1 and up to 2048
//   at scale 2 with their atlas suffixes, a white background, the origin at
//   the screen's centre;
// - OnScreenChanged follows the screen manager's change event, and the
//   layout figures are taken once (OnScreenResized): aspect = stage width /
//   height; UI scale = (pixel height / 768 above the 4:3 reference aspect,
//   else pixel width / 1024) x points per pixel; circle segments =
//   32 x max(1, pixels per point), truncated; the font registry loads the
//   fonts of the resolution level (again only when the level changed);
// - the atlases are loaded into the framework's registry: the game's first
//   atlas (kFirstAtlas and the level's suffix: its PNG page decoded into a
//   32-bit texture, AtlasRegistry::LoadAtlasPage mode kFirstAtlasMode), then
//   each of kSingleImageAtlases as a single image. An atlas whose content is
//   missing or damaged raises FrameworkException (AtlasRegistry.h);
// - the stage layer registry is made (both stages and their draw layers),
//   then the screen overlay on its overlay stage (with the backdrop effect);
// - the map themes are loaded (ThemeCatalogue.h);
// - the maps are loaded (MapCatalog.h; build switch A picks the alternative
//   of the catalogue's second map). A map that cannot be read raises the
//   reader's IOException.
// A missing scene framework raises NullReferenceException.
//
// FontPathPrefix, set when the controller is made, is the first part of
// every font page name and font description path (FontFormat.h).
//
// Build switches: BuildSwitchA to BuildSwitchH and IsMobileBuild give managed
// code the constant predicates of Foundation/BuildSwitches.h, their only
// statement.
//
// RefreshScreen: asks the current screen, when one is open, to rebuild what
// shows the profile's display options (the profile store asks, through
// g_ScreenRefreshHook, when the palette or the theme override changes). No
// screen is ever current in this build, so nothing is rebuilt.
//
// RequestDisplayMode (the player picked a screen mode): the black cover of
// the screen overlay hides the screen and a DisplaySettings request starts
// (a new one replaces one under way). Each Update advances it; once it is
// complete the preferences hold the size obtained and windowed = not full
// screen (written at once), a changed size goes through OnScreenResized,
// the request is dropped and the cover taken off.
//
// Update (the engine's per-frame message): the sound director advances by the
// frame's delta time; the display request advances; a backdrop effect on trial (installed in an earlier
// frame, which was drawn without a crash) is confirmed; the notifications
// advance by the frame's delta time; last, the keyboard shortcuts handled in
// the frame are forgotten, so each key can activate one button again next
// frame.

#include <cstdint>

#include "Game/Foundation/BuildSwitches.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneParams.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Presentation/DisplaySettings.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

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
    // How often the sample bank's cache reports (and drops an oversized
    // pool), seconds.
    static constexpr float kCacheReportPeriod = 60.0f;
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
    quarn::Ref<DisplaySettings> displayRequest;
    quarn::Ref<FontRegistry> fontRegistry;
    quarn::Ref<quarn::String> FontPathPrefix = quarn::Str(FontFormat::kFontPathPrefix);
    float aspectRatio = 0.0f;
    float uiScale = 0.0f;
    // Seconds of frames since the sample bank's cache last reported.
    float cacheReportTimer = 0.0f;

    static inline quarn::Ref<AppMain> instance;

    static quarn::Ref<AppMain> GetInstance() { return instance; }

    void Start() { Initialise(); }
    void Initialise();
    void StartUp();
    void Update();
    void RefreshScreen() {}
    void RequestDisplayMode(std::int32_t width, std::int32_t height, bool fullScreen);
    void UpdateDisplayRequest();

    // The screen manager's change event: true after an orientation change,
    // false after a size change. Only an orientation change concerns the
    // application (the screens and the overlay follow it); sizes are
    // applied through a resize. No screen exists yet, so nothing follows.
    void OnScreenChanged(bool orientationChanged);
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

    QUARN_CLASS("Game", AppMain, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(assetFolder, quarn::FieldFlags::Private);
        QUARN_FIELD(layoutMode, quarn::FieldFlags::Private);
        QUARN_FIELD(stageLayers, quarn::FieldFlags::Private);
        QUARN_FIELD(screenOverlay, quarn::FieldFlags::Private);
        QUARN_FIELD(displayRequest, quarn::FieldFlags::Private);
        QUARN_FIELD(fontRegistry, quarn::FieldFlags::Private);
        QUARN_FIELD(FontPathPrefix, quarn::FieldFlags::Private);
        QUARN_FIELD(aspectRatio, quarn::FieldFlags::Private);
        QUARN_FIELD(uiScale, quarn::FieldFlags::Private);
        QUARN_FIELD(cacheReportTimer, quarn::FieldFlags::Private);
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
        QUARN_METHOD(RefreshScreen);
        QUARN_METHOD(RequestDisplayMode);
        QUARN_METHOD(UpdateDisplayRequest);
        QUARN_METHOD(OnScreenChanged);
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
    }
};

}  // namespace Game
