// The HUD's panel group in the running player: the panels each layout mode
// makes and how they join the HUD's front layer, the operations it hands to
// every panel and the queries its panels answer in order.

#include <gtest/gtest.h>

#include <string>

#include "Game/App/AppMain.h"
#include "Game/Hud/DragHandleButton.h"
#include "Game/Hud/KindButton.h"
#include "Game/Hud/PanelGroup.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Tests/Support/HudPanelPlayer.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::hud_panel_player::panel_group_tests
{
namespace
{

using Game::AppMain;
using Game::ItemListLayer;
using Game::PanelGroup;

// Positions are compared as text, so they count as equal when they agree to the six decimals
// std::to_string prints, and a failure shows both points.
std::string Text(OmbraEngine::Vector2 v)
{
    return std::to_string(v.x) + ", " + std::to_string(v.y);
}

// Each test builds its group directly for a chosen layout mode and drives it by calls, without
// running a frame.
class PanelGroupTest : public HudPanelPlayerTest
{
protected:
    // The mode has to be set before the group is made, because it decides which panels the group
    // creates. Each call also makes a new front layer, so panels from an earlier call are not
    // found in it.
    Ref<PanelGroup> MakeGroup(std::int32_t layoutMode)
    {
        AppMain::GetInstance()->layoutMode = layoutMode;
        m_Layer = New<ItemListLayer>();
        return New<PanelGroup>(m_Layer.Get(), GameInProgress());
    }
    Ref<ItemListLayer> Layer() { return m_Layer.Get(); }
    // The layer of the latest MakeGroup, kept so that a test can look at what the group's panels
    // were added to.
    quarn::Handle<ItemListLayer> m_Layer;
};

// Modes 2, 4 and 6 give two side panels, kinds first and lines second; 0, 1 and 8 give a single
// bottom panel with both roles.
TEST_F(PanelGroupTest, TheLayoutModeChoosesThePanels)
{
    struct Case
    {
        std::int32_t mode;
        const char* panels;  // roles/edge of each, in order
    };
    const Case cases[] = {
        {2, "1/6 2/2 "}, {4, "1/6 2/2 "}, {6, "1/6 2/2 "}, {0, "3/4 "}, {1, "3/4 "}, {8, "3/4 "},
    };
    for (const Case& c : cases)
    {
        Ref<PanelGroup> group = MakeGroup(c.mode);
        std::string panels;
        for (const Ref<HudPanel>& panel : *group->get_Panels())
        {
            // The edge is worked out from the panel's behaviour: 4 for a horizontal panel, 6 for
            // one that moves in towards positive x, 2 for the opposite side. "1/6 2/2 " therefore
            // reads as role 1 at one side, then role 2 at the other.
            const bool bottom = panel->IsHorizontal();
            panels += std::to_string(panel->get_Roles()) + "/" +
                      std::to_string(bottom                     ? 4
                                     : panel->get_InwardX() > 0 ? 6
                                                                : 2) +
                      " ";
            EXPECT_TRUE(Layer()->get_Panels()->Contains(panel)) << "mode " << c.mode;
            // The cast brings the layer to the container's type, so that the two pointers compare
            // as the same base object.
            EXPECT_EQ(panel->get_Container().Get(), static_cast<Game::SceneContainer*>(Layer().Get()))
                << "mode " << c.mode;
            // A new panel starts at its hidden position and stays there until the group is shown.
            EXPECT_EQ(Text(panel->GetPosition()), Text(panel->HiddenPosition)) << "mode " << c.mode << ": in place";
        }
        EXPECT_EQ(panels, c.panels) << "mode " << c.mode;
    }
}

// Roles are bits, 1 for kinds and 2 for lines, and a search matches a panel that holds all the
// bits asked for. Here the two are on separate panels, so asking for 3 finds nothing.
TEST_F(PanelGroupTest, TheSplitLayoutsQueries)
{
    Ref<PanelGroup> group = MakeGroup(AppMain::kTabletLayout);
    Ref<HudPanel> kinds = (*group->get_Panels())[0];
    Ref<HudPanel> lines = (*group->get_Panels())[1];
    EXPECT_EQ(group->FindPanelWithRoles(1).Get(), kinds.Get());
    EXPECT_EQ(group->FindPanelWithRoles(2).Get(), lines.Get());
    EXPECT_FALSE(group->FindPanelWithRoles(3)) << "no panel holds both";
    // Without a line selector the two queries have fixed answers: visible is true and the toggle
    // is off.
    EXPECT_TRUE(group->IsLineSelectorVisible()) << "no selector";
    EXPECT_FALSE(group->IsSelectorToggleOn()) << "no selector";
    EXPECT_EQ(group->FindKindButton(5).Get(), kinds->FindKindButton(5).Get());
    EXPECT_EQ(group->FindLineButton(3).Get(), lines->FindLineButton(3).Get());
    EXPECT_FALSE(group->FindLineButton(4));
    EXPECT_FALSE(group->FindKindButton(1));
    EXPECT_TRUE(group->GetLinesShown());
    EXPECT_TRUE(group->GetLineSlotsShown());
    EXPECT_TRUE(group->IsKindVisibleAnywhere(4));
    // The group passes this to both panels, but only the kinds panel acts on it. The lines panel
    // goes on answering true for kind 4, and one such answer is enough for the group's query.
    group->SetKindShown(4, false, false);
    EXPECT_TRUE(group->IsKindVisibleAnywhere(4)) << "the lines panel hides no kind";
    EXPECT_FALSE(kinds->IsKindVisible(4));
    EXPECT_TRUE(lines->IsKindVisible(4));
    EXPECT_FALSE(group->AnyBusy());
    EXPECT_FALSE(group->AnyExpanded());
    // Both panels are still at their hidden positions, so a touch at the origin meets none of
    // them.
    auto touch = New<Game::SceneTouch>();
    touch->position = OmbraEngine::Vector2(0.0f, 0.0f);
    EXPECT_FALSE(group->FindTouchTarget(touch));
}

// Each operation is called once on the group and then read back from the panels themselves. The
// steps build on one another: the pin and the queued action have to be in place before Reset can
// be seen to clear them.
TEST_F(PanelGroupTest, OperationsReachEveryPanel)
{
    Ref<PanelGroup> group = MakeGroup(AppMain::kPhoneLayout);
    Ref<HudPanel> kinds = (*group->get_Panels())[0];
    Ref<HudPanel> lines = (*group->get_Panels())[1];
    group->SetExpanded(true);
    EXPECT_TRUE(kinds->get_IsExpanded());
    EXPECT_TRUE(lines->get_IsExpanded());
    EXPECT_TRUE(group->AnyExpanded());
    group->SetPinned(true);
    EXPECT_TRUE(group->AnyBusy());
    group->SetLinesShown(false);
    EXPECT_FALSE(group->GetLinesShown());
    EXPECT_FALSE(lines->get_ButtonContainer()->get_IsVisible()) << "the lines-only panel hides its buttons";
    group->SetLineSlotsShown(false);
    EXPECT_FALSE(lines->get_LineSlotsShown());
    group->SetPinOnNextReveal();
    EXPECT_TRUE(kinds->PinOnNextReveal);
    EXPECT_TRUE(lines->PinOnNextReveal);
    // The pin flag set just above matters here: without it the queue would also hold a reveal.
    group->OnLineChanged(2, true);
    EXPECT_EQ(lines->get_ActionQueue()->Count(), 1) << "the line's action; the pin took the reveal's place";
    // Unpins the panels and empties the action queue, which is why the group is no longer busy.
    group->Reset();
    EXPECT_FALSE(group->AnyBusy());
    EXPECT_EQ(lines->get_ActionQueue()->Count(), 0);
    // The positions are compared right after the call with no frame run, so this form of Show has
    // to place the panels at once.
    group->Show(true);
    EXPECT_EQ(Text(kinds->GetPosition()), Text(kinds->ShownPosition));
    EXPECT_EQ(Text(lines->GetPosition()), Text(lines->ShownPosition));
    group->CancelLineSelectors(nullptr);
}

// A drag from the HUD finishes what its panels were animating: the hide
// lands (its completion detaches the content), the slide reaches its end,
// and nothing of it is left for the tween engine to run.
TEST_F(PanelGroupTest, FinishingTheAnimationsLandsEveryPanelAtOnce)
{
    Ref<PanelGroup> group = MakeGroup(AppMain::kPhoneLayout);
    // Puts the panels in place first, so that the hide below has a distance to cover and starts a
    // real tween.
    group->Show(true);
    group->SetExpanded(true);
    group->Hide();
    for (const Ref<HudPanel>& panel : *group->get_Panels())
    {
        // Both tweens must be running beforehand; otherwise the checks after FinishAnimations
        // would pass without it having done anything.
        ASSERT_TRUE(Game::TweenManager::IsTweening(panel, false));
        ASSERT_TRUE(Game::TweenManager::IsTweening(panel->get_SlideContainer(), false));
    }
    group->FinishAnimations();
    for (const Ref<HudPanel>& panel : *group->get_Panels())
    {
        SCOPED_TRACE(Text(panel->HiddenPosition));
        EXPECT_EQ(Text(panel->GetPosition()), Text(panel->HiddenPosition));
        EXPECT_FALSE(panel->GetContent()->get_Container()) << "the hide's end detached the content";
        // The group was expanded, so the slide's end is the slid-in position, although the panel
        // itself is hidden.
        EXPECT_EQ(panel->get_SlideContainer()->get_Y(), panel->get_SlideInY());
        EXPECT_FALSE(Game::TweenManager::IsTweening(panel, false));
        EXPECT_FALSE(Game::TweenManager::IsTweening(panel->get_SlideContainer(), false));
    }
    // Nothing running: nothing changes.
    group->FinishAnimations();
    EXPECT_EQ(Text((*group->get_Panels())[0]->GetPosition()), Text((*group->get_Panels())[0]->HiddenPosition));
}

// One panel holds both roles, 1 + 2 = 3, and carries the line selector. The queries that have
// fixed answers in the split layout now report the selector's own state.
TEST_F(PanelGroupTest, TheSingleLayoutsSelectorAnswers)
{
    Ref<PanelGroup> group = MakeGroup(0);
    Ref<HudPanel> bottom = (*group->get_Panels())[0];
    EXPECT_EQ(group->FindPanelWithRoles(3).Get(), bottom.Get());
    ASSERT_TRUE(bottom->get_LineSelector());
    group->SetSelectorToggle(true);
    EXPECT_TRUE(group->IsSelectorToggleOn());
    group->SetSelectorToggle(false);
    EXPECT_FALSE(group->IsSelectorToggleOn());
    group->SetLineSelectorVisible(false);
    EXPECT_FALSE(group->IsLineSelectorVisible());
    // Hiding the selector also disables it; the panel keeps the object.
    EXPECT_FALSE(bottom->get_LineSelector()->get_IsEnabled());
}

}  // namespace
}  // namespace GameTests::hud_panel_player::panel_group_tests
