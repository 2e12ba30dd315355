// The HUD buttons' golden picture, drawn by the running player on OpenGL ES
// (llvmpipe) and read back: the bottom panel's counted kind buttons of kinds
// 2-9 at counts 0, 1 and 12 (muted at 0 and for kinds 7 and 9), the count-12
// button of kind 2 wearing its marker, on a light theme's backdrop above and
// a dark theme's below.
//
// The picture is Data/HudButtons.png, compared within one level per channel.
// To draw it anew (after a deliberate change of what the buttons draw), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='HudButtonsOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include "Game/Hud/CountedKindButton.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/HudPlayer.h"

namespace GameTests::hud_player::hud_buttons_gles_tests
{
namespace
{

using Game::CountedKindButton;

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class HudButtonsOnGLES : public GLESPlayerTest<HudPlayerTest>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    HudButtonsOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    // One half: the theme's backdrop and three rows of the eight kinds.
    void DrawHalf(bool dark, float top)
    {
        Ref<GameController> game = MakeGame(dark, 1);
        auto panel = New<HudPanel>(game, HudPanel::kRoleKinds | HudPanel::kRoleLines, HudPanel::kEdgeBottom, false);
        Ref<MapTheme> theme = game->GetWorld()->GetTheme();
        Ref<Game::Stage> stage = Layers()->GetMainStack();
        auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
        backdrop->set_ScaleX(512.0f);
        backdrop->set_ScaleY(192.0f);
        backdrop->SetPosition(0.0f, top - 192.0f);
        backdrop->set_Color(theme->GetColour()->Resolve(theme));
        stage->AddChild(backdrop);
        const std::int32_t counts[] = {0, 1, 12};
        for (std::int32_t row = 0; row < 3; ++row)
            for (std::int32_t kind = 2; kind <= 9; ++kind)
            {
                auto button = New<CountedKindButton>(panel, nullptr, kind, panel->Group);
                button->SetCount(counts[row]);
                button->RefreshCount();
                button->SetPosition(-400.0f + 110.0f * static_cast<float>(kind - 2), top - 80.0f - 110.0f * row);
                stage->AddChild(button);
                if (kind == 2 && counts[row] == 12)
                    button->SetBadgeShown(true);
                button->SnapAll();
            }
    }
};

TEST_F(HudButtonsOnGLES, KindButtonsAtThreeCountsAndAMarkerInLightAndDarkThemes)
{
    DrawHalf(false, 384.0f);
    DrawHalf(true, 0.0f);
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/HudButtons.png");
}

}  // namespace
}  // namespace GameTests::hud_player::hud_buttons_gles_tests
