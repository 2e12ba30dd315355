// AppMain in the running player: its start-up on the first frame (the font
// registry, the scene framework started with the game's record, the layout
// figures and the fonts of the level, the locale tables, the atlases, the
// stage layer registry, the map themes), and its frame update (the sound director's clock follows
// the engine's frame time, and the keys handled in a frame are forgotten at
// its end).

#include <cmath>

#include "Game/App/AppMain.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Tests/Support/FontPlayerContent.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Player/Screen.h"

namespace GameTests
{
namespace
{

using Game::AppMain;
using Game::SceneFramework;
using quarn::Ref;

class AppMainInPlayer : public ScenePlayerTest
{
public:
    // What the application controller's start-up reads; no bitmap font pages.
    static void SetUpTestSuite() { BuildSuiteData(AppStartUpContent()); }

protected:
    // The scene's controller object: the framework, then the controller.
    static Ref<AppMain> AddApp()
    {
        Wake();
        return s_Holder->AddComponent<AppMain>();
    }
};

std::vector<std::int32_t> GroupNumbers(const Ref<Game::Stage>& stage)
{
    std::vector<std::int32_t> numbers;
    for (const Ref<Game::RenderGroup>& group : *stage->GetRenderer()->groups)
        numbers.push_back(group->number);
    return numbers;
}

TEST_F(AppMainInPlayer, StartUpStartsTheFrameworkTakesTheLayoutAndRegistersTheLayers)
{
    Ref<AppMain> app = AddApp();
    EXPECT_FALSE(AppMain::GetInstance());  // nothing before the first frame
    RunFrames(1);
    ASSERT_EQ(AppMain::GetInstance(), app);
    EXPECT_EQ(app->GetAssetFolder()->ToUtf8(), "Fonts");

    // The layout mode from the engine's platform and screen.
    const bool phoneRule = OmbraEngine::Application::get_platform() == 8 || OmbraEngine::Application::get_isEditor();
    const float dpi = OmbraEngine::Screen::get_dpi();
    const std::int32_t expectedMode = phoneRule ? (1334.0f / 750.0f > 1.35f ? 2 : 4)
                                      : dpi > 0 ? (std::sqrt(1334.0f * 1334.0f + 750.0f * 750.0f) / dpi > 6 ? 4 : 2)
                                                : 2;
    EXPECT_EQ(app->GetLayoutMode(), expectedMode);

    // The framework runs the game's record on this 1334 x 750 screen.
    ASSERT_TRUE(SceneFramework::ScreenManager);
    EXPECT_TRUE(SceneFramework::instance->get_enabled());
    EXPECT_EQ(SceneFramework::ScreenManager->level->maxLength, 1024.0f);
    EXPECT_EQ(NativeCamera(0).GetBackgroundColor().g, 1.0f);
    EXPECT_FLOAT_EQ(app->GetAspectRatio(), 1334.0f / 750.0f);
    EXPECT_FLOAT_EQ(app->GetUiScale(), (750.0f / 768.0f) * (1024.0f / 1334.0f));
    EXPECT_EQ(Game::GameTuning::CircleSegments, 41);  // 32 x 1334 / 1024, truncated

    // The fonts of the level: every font spec, no page in this data (so
    // no bitmap face), the engine font's face.
    EXPECT_EQ(app->FontPathPrefix->ToUtf8(), "Fonts/");
    ASSERT_TRUE(app->fontRegistry);
    EXPECT_EQ(app->fontRegistry->specs->Count(), 31);
    EXPECT_EQ(app->fontRegistry->loadedSuffix->ToUtf8(), "@1x");
    EXPECT_EQ(app->fontRegistry->pageNames->Count(), 0);
    ASSERT_EQ(SceneFramework::Atlases->fonts->Count(), 1);
    EXPECT_TRUE(quarn::Is<Game::EngineFontFace>(
        SceneFramework::Atlases->FindFont(quarn::Str(Game::FontFormat::kFixedFontName))));

    // The locale tables, then the atlases: the first atlas of the level from
    // its PNG page, the marker texture as a single image.
    EXPECT_TRUE(Game::LocalisationManager::GetInstance()->FindLocale(quarn::Str("ar")));
    Ref<Game::Atlas> first = SceneFramework::Atlases->FindAtlas(quarn::Str("Atlases/Sprites@1x"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isSingleImage);
    EXPECT_TRUE(SceneFramework::Atlases->FindRegion(quarn::Str("pin")));
    Ref<Game::Atlas> markers = SceneFramework::Atlases->FindAtlas(quarn::Str("Scene2D/InstancedMarkers"));
    ASSERT_TRUE(markers);
    EXPECT_TRUE(markers->isSingleImage);

    // Both stages with their layers, in the framework's stage list.
    Ref<Game::StageLayers> layers = app->GetStageLayers();
    ASSERT_TRUE(layers);
    EXPECT_EQ(SceneFramework::instance->get_StageCount(), 2);
    EXPECT_EQ(SceneFramework::instance->GetStageAt(0), layers->GetMainStack());
    EXPECT_EQ(SceneFramework::instance->GetStageAt(1), layers->GetOverlayStack());
    EXPECT_EQ(GroupNumbers(layers->GetMainStack()).size(), 29u);
    EXPECT_EQ(GroupNumbers(layers->GetOverlayStack()),
              (std::vector<std::int32_t>{17, 18, 19, 20, 21, 25, 26, 27, 28, 29, 30}));
    EXPECT_EQ(layers->GetLayer28Index(), 27);

    // The map themes, after the layers.
    Ref<Game::ThemeCatalogue> themes = Game::ThemeCatalogue::GetInstance();
    ASSERT_TRUE(themes->GetDefaultTheme());
    EXPECT_EQ(themes->GetDefaultTheme()->GetId()->ToUtf8(), "default");
    EXPECT_TRUE(themes->GetOverrideTheme());
    RunFrames(2);  // the stages draw with the framework
    EXPECT_EQ(layers->GetOverlayStack()->get_Depth(), 10000);

    // The controller's handler stays on the screen manager through a size change.
    Ref<Game::SceneScreenManager> screen = SceneFramework::ScreenManager;
    ASSERT_TRUE(screen->resized);
    EXPECT_EQ(screen->resized->InvocationCount(), 1);
    SetScreen(2048, 1536);
    SceneFramework::instance->HandleScreenSizeChange(2048, 1536);
    EXPECT_EQ(SceneFramework::ScreenManager, screen);
    EXPECT_EQ(screen->resized->InvocationCount(), 1);
}

TEST_F(AppMainInPlayer, UpdateAdvancesTheSoundDirectorAndForgetsHandledKeys)
{
    Ref<AppMain> app = AddApp();
    ASSERT_TRUE(OmbraEngine::Object::op_Implicit(app));
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    double start = director->GetDspTime();
    Game::FocusGroup::GetHandledKeys()->Add(49);

    RunFrames(3);
    // Ten frames a second: three frames are 0.3 s of audio clock.
    EXPECT_NEAR(director->GetDspTime() - start, 0.3, 1e-6);
    EXPECT_EQ(Game::FocusGroup::GetHandledKeys()->Count(), 0);
}

}  // namespace
}  // namespace GameTests
