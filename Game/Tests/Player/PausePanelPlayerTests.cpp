// The pause panel and its emblem figure in the running player, over a
// scripted game (HudScreenPlayer.h): the figure's mesh, layers and scale;
// what opening and closing the panel tell the game and the sound director,
// in order; the overlay's dimming and the emblem's way in and out over the
// frames (ten a second).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Hud/BackdropEffect.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/Presentation/EmblemFigure.h"
#include "Game/Services/Presentation/EmblemTable.h"
#include "Game/Services/Presentation/PausePanel.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Tests/Support/HudScreenPlayer.h"

namespace GameTests::hud_screen_player::pause_panel_tests
{
namespace
{

using Game::EmblemFigure;
using Game::PausePanel;
namespace EmblemTable = Game::EmblemTable;

using Trace = std::vector<std::string>;

// The tests build EmblemFigure and PausePanel objects directly and check them in two groups, the
// figure's geometry first and then the panel's behaviour. Panel tests follow one pattern: Open or
// Close, read the trace with Heard, then step RunFrames to points before and after the end of a
// movement. Heard empties the shared static records, so a test calls it once just to discard the
// steps it does not check. EmblemsOnStage and the emblem's container tell whether a figure is
// still on the overlay stage.
class PausePanelTest : public HudScreenPlayerTest
{
protected:
    static Ref<Game::BackdropEffect> Effect()
    {
        return Game::AppMain::GetInstance()->GetScreenOverlay()->GetImageEffect();
    }
    // The game's calls and the director's events, in one list.
    static Trace Heard()
    {
        // The game's calls are put before the director's events whatever their real order, so "ui
        // 1024/0" ends the opening trace without proving that it was raised last.
        Trace heard = s_Fake.calls;
        heard.insert(heard.end(), s_UiEvents.begin(), s_UiEvents.end());
        s_Fake.calls.clear();
        s_UiEvents.clear();
        return heard;
    }
    static Ref<Game::SceneContainer> OverlayStage() { return Layers()->GetOverlayStack(); }
    // The emblem figures on the overlay stage.
    static std::int32_t EmblemsOnStage()
    {
        std::int32_t count = 0;
        // The reference declared in the condition ends the loop at the first index without a
        // child. Only direct children of the stage are counted.
        for (std::int32_t i = 0; Ref<Game::SceneNode> child = OverlayStage()->GetChildAt(i); ++i)
            if (quarn::As<EmblemFigure>(child))
                ++count;
        return count;
    }
};

// ---- The emblem figure ----

TEST_F(PausePanelTest, EmblemMeshAddsEveryTriangleAsACB)
{
    auto emblem = New<EmblemFigure>();
    Ref<Game::MeshData> mesh = emblem->get_Figure()->meshData;
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetPrimitiveCount(), EmblemTable::kTriangleCount);
    auto positions = mesh->GetPositions();
    ASSERT_EQ(positions->Length(), EmblemTable::kTriangleCount * 3) << "one vertex a corner, none welded";
    ASSERT_EQ(mesh->GetIndices()->Length(), EmblemTable::kTriangleCount * 3);
    std::int32_t misplaced = 0;
    for (std::int32_t t = 0; t < EmblemTable::kTriangleCount; ++t)
    {
        // Six floats a triangle, x and y for each of three corners: triangle 1 starts at value 6.
        const float* stored = EmblemTable::kTriangles + t * 6;
        // Stored A, B, C; drawn A, C, B.
        const std::int32_t order[3] = {0, 2, 1};
        for (std::int32_t k = 0; k < 3; ++k)
        {
            // For k = 1, order gives 2, so this corner must match stored[4] and stored[5], the
            // stored C.
            const auto& p = (*positions)[t * 3 + k];
            const std::int32_t index = (*mesh->GetIndices())[t * 3 + k];
            // Compared exactly, since the values are to arrive unchanged. Each index must equal
            // its own position, 7 for t = 2 and k = 1. Counting the misses gives one failure at
            // the end instead of one for each corner.
            if (p.x != stored[order[k] * 2] || p.y != stored[order[k] * 2 + 1] || index != t * 3 + k)
                ++misplaced;
        }
    }
    EXPECT_EQ(misplaced, 0);
    // The first triangle, spelt out: its drawn winding is clockwise.
    const auto& a = (*positions)[0];
    // The second drawn vertex is the stored C, hence the names out of alphabetical order.
    const auto& c = (*positions)[1];
    const auto& b = (*positions)[2];
    // The cross product of A to C and A to B, negative for a clockwise turn with y upwards. With a
    // (0,0), c (0,1) and b (1,0) it is 0 * 0 - 1 * 1 = -1.
    EXPECT_LT((c.x - a.x) * (b.y - a.y) - (b.x - a.x) * (c.y - a.y), 0.0f);
    for (std::int32_t alpha : *mesh->GetAlphas())
        ASSERT_EQ(alpha, 255);
}

TEST_F(PausePanelTest, EmblemBackdropFigureLayersAndScale)
{
    auto emblem = New<EmblemFigure>();
    ASSERT_EQ(emblem->get_ChildCount(), 2);
    Ref<Game::MeshNode> backdrop = emblem->get_Backdrop();
    Ref<Game::MeshNode> figure = emblem->get_Figure();
    EXPECT_EQ(emblem->GetChildAt(0).Get(), static_cast<Game::SceneNode*>(backdrop.Get()));
    EXPECT_EQ(emblem->GetChildAt(1).Get(), static_cast<Game::SceneNode*>(figure.Get()));
    EXPECT_EQ(backdrop->get_RenderGroup(), Layers()->GetLayer20Index());
    EXPECT_EQ(figure->get_RenderGroup(), Layers()->GetLayer25Index());
    EXPECT_EQ(backdrop->get_Color(), OmbraEngine::Color32(255, 255, 255, 255));
    EXPECT_EQ(figure->get_Color(), OmbraEngine::Color32(0, 0, 0, 255));
    const OmbraEngine::Rect bounds = figure->meshData->GetBounds();
    EXPECT_NEAR(bounds.width, 500.0f, 0.01f);
    EXPECT_NEAR(bounds.height, 500.0f, 0.01f);
    // The unit square's side of 2 at 0.6 the size: 1.2 times the figure.
    EXPECT_FLOAT_EQ(backdrop->get_ScaleX(), 0.6f * bounds.width);
    // With bounds of 500 the scale is 300, and the square's side of 2 becomes 600.
    EXPECT_FLOAT_EQ(backdrop->get_ScaleY(), 0.6f * bounds.height);
    EXPECT_FLOAT_EQ(backdrop->get_X(), 0.0f);
    EXPECT_FLOAT_EQ(backdrop->get_Y(), 0.0f);
    // This scale is on the parent, so it shrinks backdrop and figure together: the 500 wide figure
    // measures 150 on the stage.
    EXPECT_FLOAT_EQ(emblem->get_ScaleX(), 0.3f);
    EXPECT_FLOAT_EQ(emblem->get_ScaleY(), 0.3f);
}

TEST_F(PausePanelTest, TwoEmblemsShareNoArrays)
{
    auto first = New<EmblemFigure>();
    auto second = New<EmblemFigure>();
    ASSERT_NE(first->get_Triangles().Get(), second->get_Triangles().Get());
    ASSERT_NE(first->get_Figure()->meshData.Get(), second->get_Figure()->meshData.Get());
    EXPECT_NE(first->get_Figure()->meshData->GetPositions().Get(),
              second->get_Figure()->meshData->GetPositions().Get());
    // A change to one figure's table is not the other's, nor the game's.
    (*first->get_Triangles())[0] = 12345.0f;
    // The value just written to the first table would turn up here if the two shared an array.
    EXPECT_EQ((*second->get_Triangles())[0], EmblemTable::kTriangles[0]);
    EXPECT_EQ(New<EmblemFigure>()->get_Triangles()->Length(), EmblemTable::kValueCount);
    EXPECT_EQ((*New<EmblemFigure>()->get_Triangles())[0], EmblemTable::kTriangles[0]);
}

// ---- The pause panel ----

TEST_F(PausePanelTest, StartsHiddenWithItsButtonInTheBottomRightCorner)
{
    auto panel = New<PausePanel>(GameInProgress());
    EXPECT_EQ(panel->Stack.Get(), static_cast<Game::SceneContainer*>(Layers()->GetOverlayStack().Get()));
    EXPECT_FALSE(panel->get_Front()->get_IsVisible());
    EXPECT_FALSE(panel->get_Emblem());
    Ref<Game::TextButton> button = panel->get_ContinueButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->get_Key(), 13);
    EXPECT_EQ(static_cast<std::int32_t>(button->GetCaption().key), 4089);
    // Half the panel and the edge margin in from the bottom-right corner.
    Ref<Game::ScrollPanel> sheet = panel->get_Sheet();
    const OmbraEngine::Rect bounds = sheet->get_Bounds();
    const float scale = Game::AppMain::GetInstance()->GetUiScale();
    Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
    // An empty sheet could still meet the two position checks below, so its width is checked
    // first.
    EXPECT_GT(bounds.width, 0.0f);
    // The sheet's right edge is its centre plus half its width. The screen's half size is divided
    // by the UI scale to bring it to the same units: a half width of 480 at scale 2 gives 240, and
    // the edge belongs at 225.
    EXPECT_NEAR(sheet->get_X() + bounds.width * 0.5f, screen->halfWidth / scale - 15.0f, 0.01f);
    // The bottom edge in the same way, with y upwards: a half height of 320 at scale 2 puts it at
    // 15 - 160 = -145.
    EXPECT_NEAR(sheet->get_Y() - bounds.height * 0.5f, 15.0f - screen->halfHeight / scale, 0.01f);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(PausePanelTest, OpenPausesDimsAndSlidesTheEmblemIn)
{
    auto panel = New<PausePanel>(GameInProgress());
    panel->Open();
    EXPECT_EQ(Heard(), (Trace{"panel paused 1", "menu 1", "ui 1024/0"}))
        << "the panel's own pause: not the HUD's, which brings the pause overlay";
    EXPECT_TRUE(panel->get_Front()->get_IsVisible());
    EXPECT_TRUE(panel->get_Front()->get_InputLocked()) << "shown, not interactive";
    Ref<EmblemFigure> emblem = panel->get_Emblem();
    ASSERT_TRUE(emblem);
    EXPECT_EQ(emblem->get_Container().Get(), OverlayStage().Get());
    const float below = PausePanel::EmblemOffStageY(emblem);
    EXPECT_LT(below, -Game::SceneFramework::ScreenManager->halfHeight / Game::AppMain::GetInstance()->GetUiScale());
    // Read before any frame has run, so this is the position Open itself gave.
    EXPECT_FLOAT_EQ(emblem->get_Y(), below) << "starts below the bottom edge";

    Ref<Game::BackdropEffect> effect = Effect();
    ASSERT_TRUE(effect);
    // 0.3 s at ten frames a second. Only the direction of the movement is checked here, not its
    // exact progress.
    RunFrames(3);
    EXPECT_GT(effect->Strength, 0.0f) << "half way through the 0.65 s dimming";
    EXPECT_LT(effect->Strength, 1.0f);
    EXPECT_GT(emblem->get_Y(), below);
    // 0.8 s in all, past the 0.65 s that both movements take.
    RunFrames(5);
    EXPECT_FLOAT_EQ(effect->Strength, 1.0f);
    EXPECT_FLOAT_EQ(emblem->get_X(), 0.0f);
    EXPECT_FLOAT_EQ(emblem->get_Y(), 0.0f) << "in the middle after 0.65 s";
}

TEST_F(PausePanelTest, CloseResumesAndSlidesTheEmblemOffTheStage)
{
    auto panel = New<PausePanel>(GameInProgress());
    panel->Open();
    // Lets the entry finish, so that Close starts with the emblem at rest in the middle.
    RunFrames(8);
    Heard();
    // Held by the test so that the leaving figure can still be followed after Close.
    Ref<EmblemFigure> emblem = panel->get_Emblem();
    panel->Close();
    EXPECT_EQ(Heard(), (Trace{"panel paused 0", "menu 0", "ui 2048/0"}));
    EXPECT_FALSE(s_Fake.paused);
    EXPECT_FALSE(panel->get_Front()->get_IsVisible());
    // The reverse of the pause overlay, whose front is unlocked while open and locked once closed.
    EXPECT_FALSE(panel->get_Front()->get_InputLocked());
    EXPECT_FALSE(panel->get_Back()->get_InputLocked());
    Ref<Game::BackdropEffect> effect = Effect();
    RunFrames(3);
    EXPECT_EQ(emblem->get_Container().Get(), OverlayStage().Get()) << "still on its way out";
    // 0.5 s since Close, just past the emblem's 0.45 s but only half of the overlay's 1 s.
    RunFrames(2);
    EXPECT_FALSE(emblem->get_Container()) << "off the stage after 0.45 s";
    EXPECT_EQ(EmblemsOnStage(), 0);
    EXPECT_GT(effect->Strength, 0.0f) << "the overlay takes 1 s to come back";
    // 1.1 s since Close, so the slower fade is over too.
    RunFrames(6);
    EXPECT_FLOAT_EQ(effect->Strength, 0.0f);
}

// Every opening makes a new emblem; one still leaving goes at once.
TEST_F(PausePanelTest, ReopeningWhileTheEmblemLeavesKeepsOneOnTheStage)
{
    auto panel = New<PausePanel>(GameInProgress());
    panel->Open();
    RunFrames(7);
    Ref<EmblemFigure> first = panel->get_Emblem();
    panel->Close();
    // 0.1 s into an exit of 0.45 s: the first emblem is still on the stage when the panel opens
    // again.
    RunFrames(1);
    panel->Open();
    Ref<EmblemFigure> second = panel->get_Emblem();
    EXPECT_NE(first.Get(), second.Get());
    // No frame runs between the second Open and this check, so Open itself has to take the old
    // emblem off.
    EXPECT_FALSE(first->get_Container());
    EXPECT_EQ(EmblemsOnStage(), 1);
    // Long enough for the second emblem's entry, and for whatever remained of the first one's exit
    // to disturb it if it were still running.
    RunFrames(7);
    EXPECT_FLOAT_EQ(second->get_Y(), 0.0f);
    EXPECT_EQ(EmblemsOnStage(), 1);
}

TEST_F(PausePanelTest, TheButtonAndLeaveModeLeaveTheInteractionMode)
{
    auto panel = New<PausePanel>(GameInProgress());
    // Called on a panel that was never opened: only the mode call is heard, with no pause or menu
    // change.
    panel->LeaveMode();
    EXPECT_EQ(Heard(), (Trace{"mode -1"}));
    panel->Open();
    // The button is then activated with the panel closed again, and must give the same single
    // call.
    panel->Close();
    Heard();
    panel->get_ContinueButton()->OnKeyActivated();
    EXPECT_EQ(Heard(), (Trace{"mode -1"}));
}

}  // namespace
}  // namespace GameTests::hud_screen_player::pause_panel_tests
