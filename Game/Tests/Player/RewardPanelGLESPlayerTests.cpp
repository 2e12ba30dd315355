// The reward choice drawn by the running player on OpenGL ES (llvmpipe): a
// week's title, the caption of a choice and its two item buttons (a
// locomotive and a carriage, the carriage new to the player), lifted off
// the overlay stack onto the stage, without the screen overlay.
//
// The picture is Data/RewardPanel-two-items.png, compared within one level
// per channel. To draw it anew (after a deliberate change of what the
// panel draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='RewardPanelOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <string>

#include "Game/App/AppMain.h"
#include "Game/App/Data/MapRule.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Screens/RewardPanel.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/HudPlayer.h"
#include "Game/Tests/Support/ScreenOverlayOff.h"

namespace GameTests::hud_player::reward_panel_gles_tests
{
namespace
{

using Game::RewardPanel;

// On the panels' half-scale screen.
class RewardPanelOnGLES : public HalfScaleGLESTest<HudPlayerTest>
{
protected:
    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        if (IsSkipped())
            return;
        Game::ProfileStore::ResetInstance();
        Game::ProfileStore::GetInstance()->MarkUpgradeKindSeen(Game::TallyKind::Locomotive);
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        UseSmallEngineFontSlots(24);
        (*Game::FontSlots::specs)[RewardPanel::kTitleFontSlot] = EngineFace("Title", 1, 48);
    }
    void TearDown() override
    {
        Game::ProfileStore::ResetInstance();
        GLESPlayerTest::TearDown();
    }
};

TEST_F(RewardPanelOnGLES, AChoiceOfTwoItems)
{
    Ref<GameController> game = MakeGame(false, 1);
    Ref<Game::MapDefinition> map = game->GetWorld()->GetMap();
    map->lineColourCount = 3;
    map->GetRewardList(0)->Add(New<Game::MapRule>(Game::TallyKind::Locomotive, 1, 0, 0, 1.0f));
    map->GetRewardList(0)->Add(New<Game::MapRule>(Game::TallyKind::Carriage, 1, 0, 0, 1.0f));
    map->GetRewardList(1)->Add(New<Game::MapRule>(Game::TallyKind::Interchange, 1, 0, 0, 1.0f));
    game->random = New<Game::SeededRandom>(7);
    game->SetRewardsAvailable(1);
    game->SetActiveMode(GameController::kRewardPanel);
    auto panel = quarn::Cast<RewardPanel>((*game->GetPanels())[GameController::kRewardPanel]);
    ASSERT_EQ(panel->GetRow()->GetButtons()->Count(), 2);
    // The panel alone, without the screen overlay.
    const ScreenOverlayOff overlayOff;

    Ref<MapTheme> theme = game->GetWorld()->GetTheme();
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
    backdrop->set_ScaleX(512.0f);
    backdrop->set_ScaleY(384.0f);
    backdrop->set_Color(theme->GetColour()->Resolve(theme));
    Stage()->AddChild(backdrop);
    auto camera = New<Game::SceneContainer>();
    camera->set_Scale(0.8f);
    camera->AddChild(panel->get_Back());
    camera->AddChild(panel->get_Front());
    Stage()->AddChild(camera);
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/RewardPanel-two-items.png");
    Stage()->RemoveChild(backdrop);
    Stage()->RemoveChild(camera);
}

}  // namespace
}  // namespace GameTests::hud_player::reward_panel_gles_tests
