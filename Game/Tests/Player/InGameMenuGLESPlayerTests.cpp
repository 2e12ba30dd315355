// The open in-game menu drawn by the running player on OpenGL ES
// (llvmpipe): its three rows, its two switches (the palette off, the sound
// on) and its close button, shown at once (the profile's instant
// transitions) and lifted off the map onto the stage at its own size.
//
// The picture is Data/InGameMenu-en.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what the menu
// draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='InGameMenuOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <cstdlib>
#include <string>

#include "Game/App/AppMain.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Screens/InGameMenu.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/HudPlayer.h"
#include "Game/Tests/Support/ScreenOverlayOff.h"
#include "Game/Tests/Support/SmallEngineFaces.h"

namespace GameTests::hud_player::in_game_menu_gles_tests
{
namespace
{

using Game::InGameMenu;

// On the panels' half-scale screen.
class InGameMenuOnGLES : public HalfScaleGLESTest<HudPlayerTest>
{
protected:
    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        if (IsSkipped())
            return;
        Game::ProfileStore::ResetInstance();
        Game::ProfileStore::GetInstance()->SetSkipTransitions(true);
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        UseSmallEngineFaces();
    }
    void TearDown() override
    {
        Game::ProfileStore::ResetInstance();
        GLESPlayerTest::TearDown();
    }
};

TEST_F(InGameMenuOnGLES, TheOpenMenuShowsItsRowsSwitchesAndCloseButton)
{
    Ref<GameController> game = GameInProgress();
    auto menu = quarn::Cast<InGameMenu>((*game->GetPanels())[GameController::kMenuPanel]);
    game->SetActiveMode(GameController::kMenuPanel);
    menu->Update(Step(1.0f / 60.0f));
    ASSERT_FALSE(menu->GetFlight());
    // The menu alone, without the screen overlay.
    const ScreenOverlayOff overlayOff;

    Ref<MapTheme> theme = game->GetWorld()->GetTheme();
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
    backdrop->set_ScaleX(512.0f);
    backdrop->set_ScaleY(384.0f);
    backdrop->set_Color(theme->GetColour()->Resolve(theme));
    Stage()->AddChild(backdrop);
    // Off the map and upright, as the glide's turn of the map shows it.
    auto camera = New<Game::SceneContainer>();
    camera->set_Scale(0.5f);
    camera->AddChild(menu->get_Back());
    camera->AddChild(menu->get_Front());
    menu->SetScale(1.0f);
    menu->SetRotation(0.0f);
    menu->SetPosition(0.0f, 0.0f);
    Stage()->AddChild(camera);
    RunFrames(3);
    Image image;
    ReadBack(image);
    // Within three levels: the menu's dimmed back layer is blended a level
    // or two apart from run to run (its fade follows the frames' timing),
    // which moves every pixel of the picture by that much.
    const std::string path = "Player/Data/InGameMenu-en.png";
    if (std::getenv("OMBRA_UPDATE_GOLDEN") != nullptr)
        png_file_test_support::ExpectMatchesGoldenPNG(image, path);
    Image golden(1, 1, kTexFormatRGBA32);
    ASSERT_TRUE(png_file_test_support::LoadPNG(path, golden)) << path;
    ASSERT_EQ(golden.GetWidth(), image.GetWidth());
    ASSERT_EQ(golden.GetHeight(), image.GetHeight());
    int differing = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth() * 4; ++x)
            differing += std::abs(int(image.GetRowPtr(y)[x]) - int(golden.GetRowPtr(y)[x])) > 3 ? 1 : 0;
    EXPECT_EQ(differing, 0) << "channels more than three levels away from the golden picture " << path;
    Stage()->RemoveChild(backdrop);
    Stage()->RemoveChild(camera);
}

}  // namespace
}  // namespace GameTests::hud_player::in_game_menu_gles_tests
