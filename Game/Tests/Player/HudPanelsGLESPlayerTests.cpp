// The HUD's two side panels' golden pictures, drawn by the running player on
// OpenGL ES (llvmpipe) and read back at frames 0, 30 and 120 of a story: the
// left kinds panel holds kinds 2, 3 and 8 and gains kind 4, the right lines
// panel owns two of its four lines and is told of a second line added, on a
// light theme's backdrop.
//
// The pictures are Data/HudPanels-<frame>.png, compared within one level per
// channel. To draw them anew (after a deliberate change of what the panels
// draw), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='HudPanelsOnGLES.*'
// in Game/Tests, then look at the pictures before committing them.

#include <string>

#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/HudPanelPlayer.h"

namespace GameTests::hud_panel_player::hud_panels_gles_tests
{
namespace
{

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class HudPanelsOnGLES : public GLESPlayerTest<HudPanelPlayerTest>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    HudPanelsOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
};

TEST_F(HudPanelsOnGLES, BothSidePanelsAtThreeMomentsOfAStory)
{
    Ref<MapTheme> theme = World()->GetTheme();
    Ref<Game::Stage> stage = Layers()->GetMainStack();
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer19Index(), 0);
    backdrop->set_ScaleX(512.0f);
    backdrop->set_ScaleY(384.0f);
    backdrop->set_Color(theme->GetColour()->Resolve(theme));
    stage->AddChild(backdrop);

    Grant(2, 3);
    Grant(3, 1);
    Grant(8, 2);
    Grant(1, 2);
    AddLine(0);
    Ref<HudPanel> panels[] = {KindsPanel(), LinesPanel()};
    for (const Ref<HudPanel>& panel : panels)
    {
        stage->AddChild(panel);
        panel->Reset();
        panel->Show(true);
    }
    // The story: a second line and a new kind.
    AddLine(1);
    panels[1]->OnLineChanged(1, true);
    Grant(4, 1);
    panels[0]->OnTallyChanged(4);
    panels[0]->OnKindAvailability(4, true);

    auto frame = [&] {
        for (const Ref<HudPanel>& panel : panels)
        {
            panel->FirePulses();
            panel->Update(Step(0.1f), false);
        }
        RunFrames(1);
    };
    int played = 0;
    for (int at : {0, 30, 120})
    {
        for (; played <= at; ++played)
            frame();
        Image image;
        ReadBack(image);
        png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/HudPanels-" + std::to_string(at) + ".png");
    }
}

}  // namespace
}  // namespace GameTests::hud_panel_player::hud_panels_gles_tests
