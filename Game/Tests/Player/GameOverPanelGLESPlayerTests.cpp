// The game-over panel's card and buttons drawn by the running player on
// OpenGL ES (llvmpipe), in English and in Arabic (right to left: the
// buttons aligned the other way), shown at once (the profile's instant
// transitions) and lifted off the map onto the stage at its own size.
//
// The pictures are Data/GameOverPanel-en.png and -ar.png, compared within
// one level per channel. To draw them anew (after a deliberate change of
// what the panel draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='GameOverPanelOnGLES.*'
// in Game/Tests, then look at the pictures before committing them.

#include <string>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Screens/GameOverPanel.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/HudPlayer.h"

namespace GameTests::hud_player::game_over_panel_gles_tests
{
namespace
{

using Game::GameOverPanel;

// On the panels' half-scale screen.
class GameOverPanelOnGLES : public HalfScaleGLESTest<HudPlayerTest>
{
protected:
    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        if (IsSkipped())
            return;
        Game::ProfileStore::ResetInstance();
        Game::ProfileStore::GetInstance()->SetSkipTransitions(true);
        UseSmallEngineFontSlots(30);
        (*Game::FontSlots::specs)[GameOverPanel::kTitleFontSlot] = EngineFace("Title", 1, 48);
        (*Game::FontSlots::specs)[GameOverPanel::kBodyFontSlot] = EngineFace("Body", 0, 24);
    }
    void TearDown() override
    {
        Game::ProfileStore::ResetInstance();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        GLESPlayerTest::TearDown();
    }
};

TEST_F(GameOverPanelOnGLES, TheCardAndItsButtonsInBothDirections)
{
    for (const char* locale : {"en", "ar"})
    {
        SCOPED_TRACE(locale);
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str(locale));
        Ref<GameController> game = MakeGame(false, 1);
        // The profile keeps the result under the map's id.
        game->GetWorld()->GetMap()->id = quarn::Str("panel-test");
        Ref<Game::Station> station =
            game->GetWorld()->AddStation(1, 0, false, -1, true, OmbraEngine::Vector2(0.0f, 0.0f));
        game->gameOverStation = station;
        game->GetScoreCounter()->count = 1234;
        game->GetWorld()->GetClock()->SetTime(20.0f * 17.0f + 3.0f);
        auto panel = quarn::Cast<GameOverPanel>((*game->GetPanels())[GameController::kGameOverPanel]);
        panel->Enter(nullptr);
        panel->Update(Step(1.0f));

        Ref<MapTheme> theme = game->GetWorld()->GetTheme();
        auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
        backdrop->set_ScaleX(512.0f);
        backdrop->set_ScaleY(384.0f);
        backdrop->set_Color(theme->GetColour()->Resolve(theme));
        Stage()->AddChild(backdrop);
        // Off the map and upright, as the framing's turn of the map shows it.
        auto camera = New<Game::SceneContainer>();
        camera->set_Scale(0.8f);
        camera->set_Rotation(-panel->cardTilt);
        camera->AddChild(panel->get_Back());
        camera->AddChild(panel->get_Front());
        panel->SetScale(1.0f);
        panel->SetPosition(0.0f, 0.0f);
        Stage()->AddChild(camera);
        RunFrames(3);
        Image image;
        ReadBack(image);
        png_file_test_support::ExpectMatchesGoldenPNG(image,
                                                      "Player/Data/GameOverPanel-" + std::string(locale) + ".png");
        Stage()->RemoveChild(backdrop);
        Stage()->RemoveChild(camera);
    }
}

}  // namespace
}  // namespace GameTests::hud_player::game_over_panel_gles_tests
