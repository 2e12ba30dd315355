// The HUD's edge panels in the running player: where each edge puts a
// panel, the spacing of its line buttons, the buttons and cells it builds,
// the delays of its actions, its queue, the line events it posts, the drag
// of its slide container, showing, hiding and resetting it, and the touches
// it hands its kind buttons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Foundation/EaseType.h"
#include "Game/Hud/DragHandleButton.h"
#include "Game/Hud/KindButton.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Tests/Support/HudPanelPlayer.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::hud_panel_player::hud_panel_tests
{
namespace
{

using Game::HudAction;
using Game::KindButton;
using Game::LineButton;
using OmbraEngine::Vector2;

// Vectors are compared as text, so a failing row prints both coordinates at once. %g keeps six
// significant digits, which hides tiny float errors but still tells 567.5 from 567.
std::string Text(Vector2 v)
{
    // Two floats printed with %g take at most about a dozen characters each, so 64 bytes hold both
    // with the brackets and the comma.
    char text[64];
    // -0 reads as 0.
    std::snprintf(text, sizeof text, "(%g, %g)", v.x + 0.0f, v.y + 0.0f);
    return text;
}

// The kinds of a panel's kind buttons and the slots' sizes, in order.
std::string KindsOf(const Ref<HudPanel>& panel)
{
    // A space follows every number, the last one too, so the expected strings end in a space and
    // an empty list gives an empty string.
    std::string text;
    for (const Ref<KindButton>& button : *panel->get_KindButtons())
        text += std::to_string(button->get_Kind()) + " ";
    return text;
}
// Writes the cells as one string: k and the kind for a kind button, l and the slot index for a
// line button, | for a spacer. The spacer is tested first, before the button is looked at; a
// button that is no kind button is taken to be a line button.
std::string SlotsOf(const Ref<HudPanel>& panel)
{
    std::string text;
    for (const Ref<HudSlot>& slot : *panel->get_Slots())
    {
        if (slot->IsSpacer())
            text += "| ";
        else if (Ref<KindButton> kind = quarn::As<KindButton>(slot->get_Button()))
            text += "k" + std::to_string(kind->get_Kind()) + " ";
        else
            text += "l" + std::to_string(quarn::Cast<LineButton>(slot->get_Button())->GetSlotIndex()) + " ";
    }
    return text;
}

using HudPanelTest = HudPanelPlayerTest;

// ---- Edges, spacing and buttons ----------------------------------------------------------------

TEST_F(HudPanelTest, EachEdgePlacesThePanelAndItsSlideOffsets)
{
    // The vectors are written as Text prints them. The two slide offsets lie 60 apart along the
    // inward direction: for edge 2, (60, 0) plus 60 times (-1, 0) gives (0, 0); for edge 4, -71
    // plus 60 gives -11. Edge 3 has no inward direction, and all its vectors stay zero.
    struct Case
    {
        std::int32_t edge;
        bool split;
        const char* inward;
        const char* shown;
        const char* hidden;
        const char* slideOut;
        const char* slideIn;
    };
    // The player's screen is 1024 x 768: W 512, H 384.
    const Case cases[] = {
        {2, true, "(-1, 0)", "(475, 0)", "(567.5, 0)", "(60, 0)", "(0, 0)"},
        {4, false, "(0, 1)", "(0, -334)", "(0, -434)", "(0, -71)", "(0, -11)"},
        {6, true, "(1, 0)", "(-475, 0)", "(-567.5, 0)", "(-60, 0)", "(0, 0)"},
        {3, true, "(0, 0)", "(0, 0)", "(0, 0)", "(0, 0)", "(0, 0)"},
    };
    for (const Case& c : cases)
    {
        // The panel is only constructed, neither added to the scene nor shown, so every value
        // below comes from the constructor.
        auto panel = New<HudPanel>(GameInProgress(), HudPanel::kRoleKinds, c.edge, c.split);
        const std::string name = "edge " + std::to_string(c.edge);
        EXPECT_EQ(Text(panel->InwardDirection), c.inward) << name;
        EXPECT_EQ(Text(panel->ShownPosition), c.shown) << name;
        EXPECT_EQ(Text(panel->HiddenPosition), c.hidden) << name;
        EXPECT_EQ(Text(panel->SlideOutOffset), c.slideOut) << name;
        EXPECT_EQ(Text(panel->SlideInOffset), c.slideIn) << name;
        // A new panel starts out of view in both ways: the panel itself at its hidden position and
        // the slide container inside it at the out offset.
        EXPECT_EQ(Text(panel->GetPosition()), c.hidden) << name << ": starts hidden";
        EXPECT_EQ(Text(panel->get_SlideContainer()->GetPosition()), c.slideOut) << name;
        EXPECT_FALSE(panel->Content->get_Container()) << name << ": the content waits for Show";
        EXPECT_FALSE(panel->get_ButtonContainer()->get_IsVisible()) << name;
        EXPECT_EQ(bool(panel->get_LineSelector()), !c.split) << name << ": only the single panel's selector";
    }
}

TEST_F(HudPanelTest, ALinesOnlySidePanelSpreadsSixLineButtonsOverTheHeight)
{
    Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
    // The screen object is shared by everything in the player, so its real height is kept here and
    // put back after each change.
    const float halfHeight = screen->halfHeight;
    struct Case
    {
        const char* name;
        std::int32_t roles;
        std::int32_t edge;
        float halfHeight;
        float spacing;
        // A negative value means the row doesn't compare the content's height; the bottom panel's
        // row uses -1 for that.
        float contentY;
    };
    const Case cases[] = {
        {"lines only, H 384", 2, 2, 384.0f, (384.0f - 25.0f) / 6.0f, 396.0f - 384.0f},
        {"lines only, H 250: at least 309", 2, 2, 250.0f, (309.0f - 25.0f) / 6.0f, 321.0f - 250.0f},
        {"kinds only", 1, 6, 384.0f, 52.0f, 0.0f},
        {"both in a side panel", 3, 6, 384.0f, 52.0f, 0.0f},
        {"the bottom panel", 3, 4, 384.0f, 52.0f, -1.0f},
    };
    // For the lines only panel the spacing is (height - 25) / 6 with a height of at least 309, and
    // the content stands at height + 12 - H. At H 384 that gives 59.83 and 12; at H 250 the height
    // is held at 309, giving 47.33 and 71. The other panels keep a spacing of 52 whatever the
    // height.
    for (const Case& c : cases)
    {
        // The changed height is in force only while the constructor reads it. It goes back before
        // the checks, so neither the next row nor another test sees it.
        screen->halfHeight = c.halfHeight;
        auto panel = New<HudPanel>(GameInProgress(), c.roles, c.edge, c.edge != 4);
        screen->halfHeight = halfHeight;
        EXPECT_FLOAT_EQ(panel->RowSpacing, c.spacing) << c.name;
        if (c.contentY >= 0.0f)
        {
            EXPECT_FLOAT_EQ(panel->Content->get_Y(), c.contentY) << c.name << ": content at B - H";
        }
    }
}

TEST_F(HudPanelTest, AResizedPanelMatchesOneBuiltAtTheNewSize)
{
    // Built at H 384, resized to H 250: the edge, the rows, the content's
    // height and every cell as a panel built at H 250 has them; the panel
    // stands (or slides on to) the new edge.
    Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
    const float halfHeight = screen->halfHeight;
    struct Case
    {
        const char* name;
        std::int32_t roles;
        std::int32_t edge;
        // Says how far showing has come when the resize arrives: never shown, already in place, or
        // still moving towards the position of the old height.
        const char* state;  // "hidden", "shown" or "sliding in"
    };
    const Case cases[] = {
        {"lines only, shown", 2, 2, "shown"},
        {"lines only, hidden", 2, 2, "hidden"},
        {"kinds, sliding in", 1, 6, "sliding in"},
        {"the bottom panel, shown", 3, 4, "shown"},
        {"the bottom panel, sliding in", 3, 4, "sliding in"},
    };
    for (const Case& c : cases)
    {
        const std::string state = c.state;
        // The reference panel is built at the small height and the one under test at the real
        // height, so they differ until Resize has run.
        screen->halfHeight = 250.0f;
        auto built = New<HudPanel>(GameInProgress(), c.roles, c.edge, c.edge != 4);
        screen->halfHeight = halfHeight;
        auto resized = New<HudPanel>(GameInProgress(), c.roles, c.edge, c.edge != 4);
        // The reference panel stays out of the scene, as only its computed values are read; this
        // one joins it because its slide has to run.
        Layers()->GetOverlayStack()->AddChild(resized);
        // Show(true) puts the panel in place at once, while Show(false) starts the slide, which
        // leaves the panel under way when Resize is called.
        if (state != "hidden")
            resized->Show(state == "shown");
        // Resize takes the new size from the screen, so the height has to be changed before the
        // call and may be put back straight after it.
        screen->halfHeight = 250.0f;
        resized->Resize();
        screen->halfHeight = halfHeight;
        // Lets a running slide end, so that the position read below is the one the panel comes to
        // rest at. The slide of Show lasts 0.65 s.
        RunFrames(8);

        EXPECT_FLOAT_EQ(resized->RowSpacing, built->RowSpacing) << c.name;
        EXPECT_FLOAT_EQ(resized->Content->get_Y(), built->Content->get_Y()) << c.name;
        EXPECT_EQ(Text(resized->ShownPosition), Text(built->ShownPosition)) << c.name;
        EXPECT_EQ(Text(resized->HiddenPosition), Text(built->HiddenPosition)) << c.name;
        EXPECT_FLOAT_EQ(resized->get_Width(), built->get_Width()) << c.name;
        // The loop indexes both panels by the same number, so a different number of cells has to
        // end the test here.
        ASSERT_EQ(resized->get_Slots()->Count(), built->get_Slots()->Count()) << c.name;
        for (std::int32_t i = 0; i < built->get_Slots()->Count(); ++i)
        {
            Ref<HudSlot> slot = built->GetSlot(i);
            EXPECT_FLOAT_EQ(resized->GetSlot(i)->get_Size(), slot->get_Size()) << c.name << ": cell " << i;
            // Spacers have a size but no button, so only the size can be compared for them.
            if (slot->get_Button())
            {
                EXPECT_EQ(Text(resized->GetSlot(i)->get_Button()->GetPosition()),
                          Text(slot->get_Button()->GetPosition()))
                    << c.name << ": cell " << i;
            }
        }
        // A resize must not bring a hidden panel into view: it moves to the new hidden position,
        // while the shown and the sliding one end at the new shown position.
        EXPECT_EQ(Text(resized->GetPosition()), Text(state == "hidden" ? built->HiddenPosition : built->ShownPosition))
            << c.name;
        // Takes the panel off the overlay stack so that the panels of earlier rows don't pile up
        // there.
        resized->RemoveFromContainer();
    }
}

TEST_F(HudPanelTest, TheButtonsAndCellsComeInTheirGroups)
{
    // Kind 8 comes before kind 7 in every panel with kind buttons. With both roles the lines stand
    // between 8 and 7, with a spacer on either side, so a cell's index is neither its kind nor its
    // line.
    struct Case
    {
        const char* name;
        std::int32_t roles;
        std::int32_t edge;
        const char* kinds;
        std::int32_t lines;
        const char* slots;
    };
    const Case cases[] = {
        {"kinds", 1, 6, "2 3 4 5 6 8 7 9 ", 0, "k2 k3 k4 k5 k6 k8 k7 k9 "},
        {"lines", 2, 2, "", 4, "l0 l1 l2 l3 "},
        {"both", 3, 4, "2 3 4 5 6 8 7 9 ", 4, "k2 k3 k4 k5 k6 k8 | l0 l1 l2 l3 | k7 k9 "},
    };
    for (const Case& c : cases)
    {
        auto panel = New<HudPanel>(GameInProgress(), c.roles, c.edge, c.edge != 4);
        EXPECT_EQ(KindsOf(panel), c.kinds) << c.name;
        EXPECT_EQ(panel->get_LineButtons()->Count(), c.lines) << c.name;
        EXPECT_EQ(SlotsOf(panel), c.slots) << c.name;
        for (std::int32_t i = 0; i < panel->get_Slots()->Count(); ++i)
            EXPECT_EQ(panel->GetSlot(i)->get_Index(), i) << c.name;
        // An index just outside either end gives null, so callers can test the result instead of
        // checking the range first.
        EXPECT_FALSE(panel->GetSlot(-1)) << c.name;
        EXPECT_FALSE(panel->GetSlot(panel->get_Slots()->Count())) << c.name;
        for (const Ref<KindButton>& button : *panel->get_KindButtons())
            EXPECT_TRUE(panel->Items->Contains(button)) << c.name << ": in the item list";
    }
}

TEST_F(HudPanelTest, CellsStackCentredOnEachOtherAndGrowDownASidePanel)
{
    // Kinds 2 and 5 held, the first two lines owned: the cells of the held
    // kinds and of the lines show (unowned lines too while their cells are
    // shown), the spacers weigh their neighbours.
    Grant(2, 3);
    Grant(5, 1);
    // All the stock is granted before the panel is built, and nothing refreshes the panel
    // afterwards, so the cells below are the ones it sets up from the stock by itself.
    Grant(1, 2);
    auto panel = New<HudPanel>(GameInProgress(), 3, HudPanel::kEdgeLeft, true);
    std::string shown;
    // One character for each of the 14 cells, in slot order: six kinds, a spacer, four lines, a
    // spacer, then kinds 7 and 9. The two plus signs in the first group are kinds 2 and 5.
    for (const Ref<HudSlot>& slot : *panel->get_Slots())
        shown += slot->IsSpacer() ? "|" : (slot->get_IsShown() ? "+" : "-");
    EXPECT_EQ(shown, "+--+--|++++|--");
    auto y = [&](std::int32_t slot) { return panel->GetSlot(slot)->get_Button()->get_Y(); };
    EXPECT_FLOAT_EQ(y(0), 0.0f) << "the first cell at 0";
    EXPECT_FLOAT_EQ(y(3), -68.0f) << "the next shown kind 68 further down";
    EXPECT_FLOAT_EQ(y(7), -68.0f - 34.0f - 26.0f - 26.0f) << "after a spacer between two shown cells";
    EXPECT_FLOAT_EQ(y(8), y(7) - 52.0f);
    // Selection of the slot follows the lines owned, not the cells shown: all four line cells
    // show, but only the two owned ones are selected.
    EXPECT_TRUE(panel->FindLineButton(0)->IsSlotSelected());
    EXPECT_TRUE(panel->FindLineButton(1)->IsSlotSelected());
    EXPECT_FALSE(panel->FindLineButton(2)->IsSlotSelected());
    // The map has four line buttons, so 4 is the first index past the end; it and -1 both give
    // null.
    EXPECT_FALSE(panel->FindLineButton(4));
    EXPECT_FALSE(panel->FindLineButton(-1));
}

TEST_F(HudPanelTest, TheBottomPanelCentresOnItsMiddleLinesOnlyWithFourOrMore)
{
    for (std::int32_t colours : {3, 4})
    {
        // Each row starts a new game, as the number of line colours has to be set before the panel
        // creates its line buttons.
        m_Game = MakeLinesGame(false);
        World()->GetMap()->lineColourCount = colours;
        Ref<HudPanel> panel = BottomPanel();
        const float centre =
            colours < 4 ? 0.0f : (panel->FindLineButton(2)->get_X() + panel->FindLineButton(3)->get_X()) / 2.0f;
        // The content moves by the opposite of the centre, which brings that point to x 0. With
        // three lines the expected value is -0, which compares equal to 0.
        EXPECT_FLOAT_EQ(panel->Content->get_X(), -centre) << colours << " lines";
        EXPECT_FLOAT_EQ(panel->get_LineSelector()->get_X(), centre) << colours << " lines: the handle";
    }
}

// ---- Actions and their delays ------------------------------------------------------------------

TEST_F(HudPanelTest, EveryActionReturnsItsDelay)
{
    // What the panel is doing when the action arrives. Expanded or dragged, its buttons are
    // already coming in, so a reveal has nothing to wait for.
    enum State
    {
        Idle,
        Expanded,
        Dragging,
    };
    // The delay is what PlayAction returns: the seconds the queue waits before its next action. A
    // negative delay lets the next action play in the same update.
    struct Case
    {
        const char* name;
        HudAction action;
        State state;
        float delay;
    };
    // The bottom panel: its hidden buttons wait at the out offset, so a
    // reveal runs its whole 0.75 s; the i-th line button 1/30 s later.
    const Case cases[] = {
        {"lines slowly", HudAction(0), Idle, 0.75f + 3.0f / 30.0f + 0.25f},
        {"lines quickly", HudAction(1), Idle, (0.75f + 3.0f / 30.0f) * 0.5f},
        {"lines slowly, expanded", HudAction(0), Expanded, -1.0f},
        {"lines quickly, dragging", HudAction(1), Dragging, -1.0f},
        {"kind slowly", HudAction::WithKind(2, 4), Idle, 0.75f + 0.25f},
        {"kind quickly", HudAction::WithKind(3, 4), Idle, 0.375f},
        {"kind slowly, expanded", HudAction::WithKind(2, 4), Expanded, 0.0f},
        {"kind quickly, dragging", HudAction::WithKind(3, 4), Dragging, 0.0f},
        {"kind without a button", HudAction::WithKind(2, 1), Idle, 0.0f},
        {"line available", HudAction::WithLine(4, 0), Idle, 0.75f},
        {"line available, no button", HudAction::WithLine(4, 4), Idle, 0.0f},
        {"line added", HudAction::WithLine(5, 1), Idle, 0.75f},
        {"line added, no line", HudAction::WithLine(5, -1), Idle, 0.0f},
        {"line removed", HudAction::WithLine(6, 2), Idle, 0.75f},
        {"pulse lines", HudAction(7), Idle, 0.75f},
        {"refresh a count", HudAction::WithKind(8, 2), Idle, 0.0f},
        {"pulse a kind", HudAction::WithKind(9, 3), Idle, 0.75f},
        {"pulse a kind without a button", HudAction::WithKind(9, 1), Idle, 0.0f},
        {"code 10", HudAction(10), Idle, 0.0f},
        {"code 42", HudAction(42), Dragging, 0.0f},
    };
    // Revealing the lines slowly waits for the last of the four buttons, which starts 3/30 s after
    // the first, and then 0.25 s more: 0.75 + 0.1 + 0.25 = 1.1 s. Quickly, it is half of 0.85 s
    // with nothing added, 0.425 s. A single kind has no stagger: 1 s slowly and 0.375 s quickly.
    for (const Case& c : cases)
    {
        // Every row gets a panel of its own, because an action leaves buttons revealed or pulsing
        // and that would change the delay of the next one.
        Ref<HudPanel> panel = BottomPanel();
        if (c.state == Expanded)
            panel->SetExpanded(true);
        if (c.state == Dragging)
            panel->BeginDrag();
        // The buttons are hidden on purpose just before the call, so the check after it shows that
        // PlayAction turned them on. That holds even for codes 10 and 42, which return 0.
        panel->get_ButtonContainer()->set_IsVisible(false);
        EXPECT_NEAR(panel->PlayAction(c.action), c.delay, 1e-5f) << c.name;
        EXPECT_TRUE(panel->get_ButtonContainer()->get_IsVisible()) << c.name << ": the buttons show first";
    }

    // Panels without the buttons an action needs.
    Ref<HudPanel> kinds = KindsPanel();
    // A reveal without line buttons returns 0 and not -1, which is kept for a panel whose lines
    // are already out.
    EXPECT_EQ(kinds->PlayAction(HudAction(0)), 0.0f) << "no line buttons";
    EXPECT_EQ(kinds->PlayAction(HudAction(7)), 0.0f) << "no line buttons";
    Ref<HudPanel> lines = LinesPanel();
    EXPECT_EQ(lines->PlayAction(HudAction::WithKind(9, 3)), 0.0f) << "no kind buttons";
}

TEST_F(HudPanelTest, ActionsChangeTheirButtons)
{
    Ref<HudPanel> panel = BottomPanel();
    // The stock changes after the panel is built, so the button can only show 2 because action 8
    // reads the stock again.
    Grant(6, 2);
    panel->PlayAction(HudAction::WithKind(8, 6));
    EXPECT_EQ(panel->FindKindButton(6)->get_Count(), 2) << "the stock's count";
    panel->PlayAction(HudAction::WithKind(9, 6));
    EXPECT_TRUE(panel->FindKindButton(6)->get_IsPulsing());
    panel->PlayAction(HudAction::WithLine(4, 3));
    EXPECT_TRUE(panel->FindLineButton(3)->IsSlotSelected());
    panel->PlayAction(HudAction(7));
    std::string pulsing;
    for (const Ref<LineButton>& button : *panel->get_LineButtons())
        pulsing += button->get_IsPulsing() ? "p" : "-";
    EXPECT_EQ(pulsing, "ppp-") << "the unavailable lines pulse";
    EXPECT_TRUE(panel->IsBusy());
}

TEST_F(HudPanelTest, LineEventsFollowTheWorldsLines)
{
    // Actions 5 and 6 compare the button with the world: a line is reported as added only if it is
    // there, and as removed only if it is gone while its button is still interactable.
    Ref<HudPanel> panel = LinesPanel();
    Ref<TransitLine> line = AddLine(1);
    panel->PlayAction(HudAction::WithLine(5, 1));
    EXPECT_TRUE(panel->FindLineButton(1)->get_Interactable());
    // Still in the world: the removal does nothing.
    panel->PlayAction(HudAction::WithLine(6, 1));
    EXPECT_TRUE(panel->FindLineButton(1)->get_Interactable());
    // The line is taken straight out of the world's list, so no notice reaches the panel and the
    // next action alone has to find it gone.
    World()->lines->Remove(line);
    panel->PlayAction(HudAction::WithLine(6, 1));
    EXPECT_FALSE(panel->FindLineButton(1)->get_Interactable());
    // Not interactable any more: nothing posted again.
    panel->PlayAction(HudAction::WithLine(6, 1));
    // Four actions leave two events: the removal played while the line existed and the one
    // repeated after it was gone posted nothing.
    EXPECT_EQ(s_HudEvents, (std::vector<std::string>{"added 1", "removed"}));
}

// ---- The queue ---------------------------------------------------------------------------------

TEST_F(HudPanelTest, TheQueuePlaysItsActionsOneAfterAnother)
{
    // The queue timer is -1 while the queue is idle, 0 when an action is due in the next update,
    // and otherwise the seconds still to wait.
    Ref<HudPanel> panel = LinesPanel();
    EXPECT_EQ(panel->get_QueueTimer(), -1.0f);
    panel->Enqueue(HudAction(7));
    panel->Enqueue(HudAction::WithLine(4, 0));
    EXPECT_EQ(panel->get_QueueTimer(), 0.0f) << "plays in the next update";
    EXPECT_EQ(panel->get_ActionQueue()->Count(), 2);

    // The first update plays the pulse, whose delay is 0.75 s, and takes its own 0.1 s off at
    // once, which leaves 0.65 s.
    panel->Update(Step(0.1f), false);
    EXPECT_EQ(panel->get_ActionQueue()->Count(), 1);
    EXPECT_NEAR(panel->get_QueueTimer(), 0.65f, 1e-5f) << "the delay less the frame";
    EXPECT_FLOAT_EQ(panel->get_RevealTimer(), 0.5f);
    // Six more steps bring the timer from 0.65 to about 0.05 s, so the second action is still
    // held; the step after them crosses zero and plays it.
    for (int i = 0; i < 6; ++i)
        panel->Update(Step(0.1f), false);
    EXPECT_EQ(panel->get_ActionQueue()->Count(), 1) << "held back for 0.75 s";
    panel->Update(Step(0.1f), false);
    EXPECT_EQ(panel->get_ActionQueue()->Count(), 0);
    EXPECT_TRUE(panel->FindLineButton(0)->IsSlotSelected());
    // The last action has a delay of its own, 0.75 s here, so the queue turns idle only after that
    // has run out and not when the list becomes empty.
    for (int i = 0; i < 8; ++i)
        panel->Update(Step(0.1f), false);
    EXPECT_EQ(panel->get_QueueTimer(), -1.0f) << "idle again";
}

TEST_F(HudPanelTest, ANegativeDelayPlaysTheNextActionInTheSameFrame)
{
    Ref<HudPanel> panel = BottomPanel();
    // Expanded, the panel answers the line reveal with -1. That is what lets one update play both
    // queued actions.
    panel->SetExpanded(true);
    panel->Enqueue(HudAction(0));
    panel->Enqueue(HudAction::WithKind(9, 3));
    panel->Update(Step(0.1f), false);
    EXPECT_EQ(panel->get_ActionQueue()->Count(), 0);
    EXPECT_TRUE(panel->FindKindButton(3)->get_IsPulsing());
}

TEST_F(HudPanelTest, ALineRevealIsDroppedWhileOneIsPending)
{
    Ref<HudPanel> panel = LinesPanel();
    // Codes 0 and 1 are both line reveals and count as the same request: once one waits in the
    // queue, neither kind of reveal is added.
    panel->Enqueue(HudAction(0));
    panel->Enqueue(HudAction(1));
    panel->Enqueue(HudAction(0));
    EXPECT_EQ(panel->get_ActionQueue()->Count(), 1) << "one queued";
    // Playing the reveal empties the queue, but the first line button is then revealed, and that
    // alone keeps the reveal pending and turns the next one away.
    panel->Update(Step(0.1f), false);
    EXPECT_TRUE(panel->FindLineButton(0)->get_IsRevealed());
    EXPECT_TRUE(panel->IsLineRevealPending()) << "the first line button is revealed";
    panel->Enqueue(HudAction(1));
    EXPECT_EQ(panel->get_ActionQueue()->Count(), 0);

    // An idle queue that still holds actions takes the new one all the same.
    Ref<HudPanel> other = KindsPanel();
    // Adds to the list directly, past Enqueue, which leaves the timer at -1 with an action
    // waiting. Enqueue must still append and set the timer to 0, or the queue would never start.
    other->get_ActionQueue()->Add(HudAction(7));
    other->Enqueue(HudAction::WithKind(9, 2));
    EXPECT_EQ(other->get_ActionQueue()->Count(), 2);
    EXPECT_EQ(other->get_QueueTimer(), 0.0f);
}

TEST_F(HudPanelTest, RemoveQueuedTakesEveryMatchingAction)
{
    Ref<HudPanel> panel = KindsPanel();
    for (const HudAction& action : {HudAction::WithKind(9, 2), HudAction::WithKind(9, 3), HudAction(7),
                                    HudAction::WithKind(9, 2), HudAction::WithKind(3, 2)})
        panel->Enqueue(action);
    // Both the code and the kind have to match. The two 9/2 actions go although others stand
    // between them, while 9/3 and 3/2 share only one of the values and stay in their order.
    panel->RemoveQueued(9, 2);
    std::string left;
    for (const HudAction& action : *panel->get_ActionQueue())
        left += std::to_string(action.Code) + "/" + std::to_string(action.Kind) + " ";
    EXPECT_EQ(left, "9/3 7/0 3/2 ");
}

TEST_F(HudPanelTest, RemovingALineWhileIdlePlaysAtOnceAndWhileExpandedQueues)
{
    for (bool expanded : {false, true})
    {
        // The events are collected in a list that outlives the panel, so it is cleared before each
        // row.
        s_HudEvents.clear();
        Ref<HudPanel> panel = BottomPanel();
        // A removal is reported only for an interactable button, and no line was added here, so
        // the button is switched on by hand.
        panel->FindLineButton(2)->SetInteractable(true);
        if (expanded)
            panel->SetExpanded(true);
        // Idle, the panel plays the removal inside this call, so the event is already there.
        // Expanded, it only queues the action, and since no update runs here, nothing is posted
        // yet.
        panel->OnLineChanged(2, false);
        const std::string name = expanded ? "expanded" : "idle";
        EXPECT_EQ(panel->get_ActionQueue()->Count(), expanded ? 1 : 0) << name;
        EXPECT_EQ(s_HudEvents, expanded ? std::vector<std::string>{} : std::vector<std::string>{"removed"}) << name;
    }
}

TEST_F(HudPanelTest, ALineAddedRevealsTheLinesOrPinsThePanel)
{
    // The reveal goes in ahead of the line's own action, so the buttons are out when the new
    // line's button changes. The -1 is the line number of an action that names no line.
    Ref<HudPanel> panel = BottomPanel();
    panel->OnLineChanged(0, true);
    std::string queued;
    for (const HudAction& action : *panel->get_ActionQueue())
        queued += std::to_string(action.Code) + "/" + std::to_string(action.Line) + " ";
    EXPECT_EQ(queued, "0/-1 5/0 ");

    Ref<HudPanel> pinned = BottomPanel();
    // The request is kept until something would reveal the buttons. The added line then pins and
    // expands the panel in place of queueing the reveal.
    pinned->SetPinOnNextReveal();
    pinned->OnLineChanged(1, true);
    EXPECT_TRUE(pinned->get_IsPinned());
    EXPECT_TRUE(pinned->get_IsExpanded());
    EXPECT_EQ(pinned->get_ActionQueue()->Count(), 1) << "only the line's own action";
}

TEST_F(HudPanelTest, ExtendTimersRaisesOnlyRunningTimers)
{
    // A timer at -1 is stopped, and extending must not start it. Once expanded, the collapse timer
    // runs from 8 s, so 9.5 raises it and 2 leaves it alone.
    Ref<HudPanel> panel = BottomPanel();
    panel->ExtendTimers(2.0f);
    EXPECT_EQ(panel->get_RevealTimer(), -1.0f);
    EXPECT_EQ(panel->get_CollapseTimer(), -1.0f);
    EXPECT_EQ(panel->GetRemainingTime(), -1.0f) << "not expanded";
    panel->SetExpanded(true);
    panel->ExtendTimers(9.5f);
    EXPECT_EQ(panel->get_CollapseTimer(), 9.5f);
    panel->ExtendTimers(2.0f);
    EXPECT_EQ(panel->get_CollapseTimer(), 9.5f) << "never lowered";
    EXPECT_EQ(panel->GetRemainingTime(), 9.5f);
}

// ---- Stock changes -----------------------------------------------------------------------------

TEST_F(HudPanelTest, KindAvailabilityQueuesARevealAndAPulseOrStopsThem)
{
    struct Case
    {
        const char* name;
        std::int32_t lines;  // lines owned
        std::int32_t kind;
        bool gained;
        const char* queued;
    };
    // A gained kind queues its quick reveal and then its pulse. Gained lines do the same with
    // codes 1 and 7, but only while some line is still unavailable; with all four owned there is
    // nothing to pulse.
    const Case cases[] = {
        {"a line gained, some unavailable", 1, 1, true, "1/1 7/0 "},
        {"a line gained, all available", 4, 1, true, ""},
        {"a kind gained", 0, 4, true, "3/4 9/4 "},
        {"a kind without a button", 0, 1, false, ""},
    };
    for (const Case& c : cases)
    {
        // The stock belongs to the game, so each row starts a new one; otherwise the lines granted
        // in one row would count in the next.
        m_Game = MakeLinesGame(false);
        Grant(1, c.lines);
        Ref<HudPanel> panel = BottomPanel();
        panel->OnKindAvailability(c.kind, c.gained);
        std::string queued;
        for (const HudAction& action : *panel->get_ActionQueue())
            queued += std::to_string(action.Code) + "/" + std::to_string(action.Kind) + " ";
        EXPECT_EQ(queued, c.queued) << c.name;
    }

    // Lost: the queued pulses go and the pulsing stops.
    Ref<HudPanel> panel = BottomPanel();
    // Gaining kind 4 queues 3/4 and 9/4. The pulse is also played directly, so the loss has two
    // things to undo: the action still queued and the button already pulsing.
    panel->OnKindAvailability(4, true);
    panel->PlayAction(HudAction::WithKind(9, 4));
    panel->OnKindAvailability(4, false);
    EXPECT_FALSE(panel->FindKindButton(4)->get_IsPulsing());
    EXPECT_EQ(panel->get_ActionQueue()->Count(), 1) << "only the reveal stays";
    // The same for the lines: the loss has to stop all the line buttons, since action 7 pulses
    // every unavailable one.
    panel->OnKindAvailability(1, true);
    panel->PlayAction(HudAction(7));
    panel->OnKindAvailability(1, false);
    for (const Ref<LineButton>& button : *panel->get_LineButtons())
        EXPECT_FALSE(button->get_IsPulsing());
}

TEST_F(HudPanelTest, TallyChangesMakeLinesAvailableAndRefreshCounts)
{
    Ref<HudPanel> panel = BottomPanel();
    // Granting alone doesn't tell this panel anything, so the notice is sent by hand. It makes the
    // first three line buttons available in one call.
    Grant(1, 3);
    panel->OnTallyChanged(1);
    std::string available;
    for (const Ref<LineButton>& button : *panel->get_LineButtons())
        available += button->IsSlotSelected() ? "+" : "-";
    EXPECT_EQ(available, "+++-");
    Grant(6, 2);
    panel->OnTallyChanged(6);
    EXPECT_EQ(panel->FindKindButton(6)->get_Count(), 2);
    EXPECT_EQ(panel->get_QueueTimer(), -1.0f) << "played at once, not queued";

    // A button beyond the out offset holds the running timers 0.25 s.
    panel->SetExpanded(true);
    // Plays the reveal of kind 6 and lets it run, so that its button has left the out offset when
    // the count is refreshed.
    panel->PlayAction(HudAction::WithKind(2, 6));
    RunFrames(8);
    // The timer is set below the 0.25 s that a refresh holds it, so a rise can be seen; from a
    // longer time the refresh would leave it unchanged.
    panel->CollapseTimer = 0.1f;
    panel->RefreshKind(6);
    EXPECT_FLOAT_EQ(panel->get_CollapseTimer(), 0.25f);
}

TEST_F(HudPanelTest, KindsAndLineCellsAreShownAndHidden)
{
    // Cells show only for kinds that are held, so kinds 3 and 5 are granted before the panel is
    // built.
    Grant(3, 1);
    Grant(5, 1);
    Ref<HudPanel> panel = KindsPanel();
    Ref<HudSlot> three = panel->FindKindButton(3)->get_Slot();
    ASSERT_TRUE(three->get_IsShown());
    panel->SetKindShown(3, false, true);
    EXPECT_FALSE(panel->IsKindVisible(3));
    EXPECT_FALSE(three->get_IsShown());
    // Hiding a kind twice must not list it twice.
    panel->SetKindShown(3, false, true);
    EXPECT_EQ(panel->HiddenKinds->Count(), 1) << "added once";
    // A pending pin is also used up by showing a kind, not only by an added line.
    panel->SetPinOnNextReveal();
    panel->SetKindShown(3, true, true);
    EXPECT_TRUE(panel->IsKindVisible(3));
    EXPECT_TRUE(three->get_IsShown());
    EXPECT_GT(three->Remaining, 0.0f) << "grows in";
    EXPECT_TRUE(panel->get_IsPinned()) << "the pending pin";

    panel->SetAllKindsShown(false);
    for (const Ref<HudSlot>& slot : *panel->get_Slots())
        EXPECT_FALSE(slot->get_IsShown());
    // Showing all kinds empties the list of hidden ones, so kinds that were hidden one by one come
    // back too.
    panel->SetAllKindsShown(true);
    EXPECT_EQ(panel->HiddenKinds->Count(), 0);

    // Only a panel with kind buttons keeps hidden kinds.
    Ref<HudPanel> lines = LinesPanel();
    lines->SetKindShown(3, false, false);
    EXPECT_TRUE(lines->IsKindVisible(3));

    // The unavailable line cells come back one after another, 1/3 s apart.
    Grant(1, 1);
    // A new panel is needed, as the one above was built before any line was owned.
    lines = LinesPanel();
    lines->SetLineSlotsShown(false);
    EXPECT_TRUE(lines->FindLineButton(0)->get_Slot()->get_IsShown()) << "an available line keeps its cell";
    EXPECT_FALSE(lines->FindLineButton(1)->get_Slot()->get_IsShown());
    lines->SetLineSlotsShown(true);
    for (std::int32_t i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(lines->FindLineButton(i)->get_Slot()->Delay, static_cast<float>(i) / 3.0f) << i;
}

// ---- Expanding and dragging --------------------------------------------------------------------

TEST_F(HudPanelTest, DraggingTheSlideContainerFollowsWithARubberBand)
{
    // The delta is the finger's whole way since the drag began, and y is where the slide container
    // then stands.
    struct Case
    {
        float delta;
        float y;
    };
    // From the out offset (-71) towards the in offset (-11).
    const Case cases[] = {
        {-30.0f, -71.0f},
        {0.0f, -71.0f},
        {25.0f, -46.0f},
        {60.0f, -11.0f},
        {100.0f, -11.0f + 40.0f / 2.0f},
        {1060.0f, -11.0f + 80.0f / 3.0f},
    };
    Ref<HudPanel> panel = BottomPanel();
    panel->BeginDrag();
    EXPECT_TRUE(panel->get_IsDragging());
    // Every call counts from the start of the drag and not from the last call: after -30 and 0, a
    // delta of 25 still gives -71 + 25 = -46. Beyond the in offset the container lags: at 100 the
    // finger is 40 past it and the container 20, and at 1060 it is 1000 past it and the container
    // only 26.67.
    for (const Case& c : cases)
    {
        panel->DragTo(c.delta);
        EXPECT_FLOAT_EQ(panel->get_SlideContainer()->get_Y(), c.y) << "delta " << c.delta;
        // However far the finger goes, the container stays within 80/3 of the in offset, with a
        // small margin for rounding.
        EXPECT_LT(panel->get_SlideContainer()->get_Y(), -11.0f + 80.0f / 3.0f + 1e-4f);
    }
}

TEST_F(HudPanelTest, ReleasingADragExpandsOnlyPastHalfWay)
{
    struct Case
    {
        float delta;
        bool expanded;
        float settles;  // the slide container's y once the slide ends
    };
    // The way from -71 to -11 is 60 long, so half of it is 30. Exactly 30 still falls back and
    // only more than that expands. At 90 the container has been pulled past the in offset and
    // settles back to it.
    const Case cases[] = {
        {-10.0f, false, -71.0f}, {29.0f, false, -71.0f}, {30.0f, false, -71.0f},
        {30.5f, true, -11.0f},   {60.0f, true, -11.0f},  {90.0f, true, -11.0f},
    };
    for (const Case& c : cases)
    {
        Ref<HudPanel> panel = BottomPanel();
        panel->BeginDrag();
        panel->DragTo(c.delta);
        panel->EndDrag();
        EXPECT_EQ(panel->get_IsExpanded(), c.expanded) << "delta " << c.delta;
        EXPECT_FALSE(panel->get_IsDragging());
        RunFrames(7);
        EXPECT_FLOAT_EQ(panel->get_SlideContainer()->get_Y(), c.settles) << "delta " << c.delta;
    }
}

TEST_F(HudPanelTest, ExpandingSlidesInAndStartsTheCollapseCountdown)
{
    Ref<HudPanel> panel = BottomPanel();
    panel->SetExpanded(true);
    // Expanding starts the countdown of 8 s that later folds the panel up again.
    EXPECT_EQ(panel->get_CollapseTimer(), 8.0f);
    Ref<Game::Tween> slide = panel->SlideTween;
    // The tween's members are read next, so the test ends here if there is none.
    ASSERT_TRUE(slide);
    EXPECT_FLOAT_EQ(slide->GetDuration(), 0.6f);
    EXPECT_EQ(slide->get_EaseType(), Game::EaseType::ElasticOut);
    // The selector and its toggle change their keys together: 274 and 273 while expanded, 273 and
    // 0 once collapsed.
    EXPECT_EQ(panel->get_LineSelector()->get_Key(), 274);
    EXPECT_EQ(panel->get_LineSelector()->GetToggle()->get_Key(), 273);
    RunFrames(7);
    EXPECT_FLOAT_EQ(panel->get_SlideContainer()->get_Y(), -11.0f);

    panel->SetExpanded(false);
    EXPECT_EQ(panel->get_CollapseTimer(), -1.0f);
    EXPECT_FLOAT_EQ(panel->SlideTween->GetDuration(), 0.25f);
    EXPECT_EQ(panel->SlideTween->get_EaseType(), Game::EaseType::BackOut);
    EXPECT_EQ(panel->get_LineSelector()->get_Key(), 273);
    EXPECT_EQ(panel->get_LineSelector()->GetToggle()->get_Key(), 0);

    // Pinning expands the panel by itself. Unpinning leaves it expanded but starts a countdown of
    // 11 s, longer than the 8 s of a plain expand.
    panel->SetPinned(true);
    EXPECT_TRUE(panel->get_IsExpanded());
    panel->SetPinned(false);
    EXPECT_EQ(panel->get_CollapseTimer(), 11.0f);

    s_HudEvents.clear();
    // The panel is still expanded after the unpinning, so the first toggle collapses it and the
    // second expands it. Each one posts its own event.
    panel->ToggleExpanded();
    panel->ToggleExpanded();
    EXPECT_EQ(s_HudEvents, (std::vector<std::string>{"ui 8192", "ui 4096"}));
}

TEST_F(HudPanelTest, TheBottomPanelCollapsesOnItsOwnAfterEightSeconds)
{
    Ref<HudPanel> panel = BottomPanel();
    panel->SetExpanded(true);
    // 79 steps make 7.9 s, just short of the 8 s countdown.
    for (int i = 0; i < 79; ++i)
        panel->Update(Step(0.1f), false);
    EXPECT_TRUE(panel->get_IsExpanded());
    // Two steps and not one, because 80 additions of 0.1 in floats may end slightly off 8 s.
    panel->Update(Step(0.1f), false);
    panel->Update(Step(0.1f), false);
    EXPECT_FALSE(panel->get_IsExpanded());
    EXPECT_EQ(panel->get_CollapseTimer(), -1.0f);

    // A side panel has no selector: nothing counts it down.
    Ref<HudPanel> side = KindsPanel();
    side->SetExpanded(true);
    // 10 s pass, well beyond the time after which the bottom panel folds up.
    for (int i = 0; i < 100; ++i)
        side->Update(Step(0.1f), false);
    EXPECT_TRUE(side->get_IsExpanded());
}

TEST_F(HudPanelTest, HoldingTheSelectorExpandsTheBottomPanelAndOpensItOnceIn)
{
    Ref<HudPanel> panel = BottomPanel();
    Ref<Game::DragHandleButton> selector = panel->get_LineSelector();
    selector->SetHovered(true);
    s_HudEvents.clear();
    std::string timers;
    // The hold lasts 0.5 s and its first step counts at once, so the timer reads 0.375 after one
    // update. Steps of 0.125 are exact in binary, so the digits can be compared as text. The
    // fourth step reaches zero, expands the panel and sets the timer to -1.
    for (int i = 0; i < 4; ++i)
    {
        panel->Update(Step(0.125f), false);
        timers += std::to_string(panel->get_HoldTimer()).substr(0, 5) + " ";
    }
    EXPECT_EQ(timers, "0.375 0.250 0.125 -1.00 ");
    EXPECT_TRUE(panel->get_IsExpanded());
    EXPECT_TRUE(panel->ExpandedByHold);
    EXPECT_EQ(s_HudEvents, std::vector<std::string>{"ui 4096"});
    EXPECT_FALSE(selector->IsOpen()) << "still sliding in";
    // The selector opens in an update that finds the slide finished, so the frames have to end the
    // slide before the extra update is made.
    RunFrames(7);
    panel->Update(Step(0.125f), false);
    EXPECT_TRUE(selector->IsOpen()) << "opened once fully in";

    // Suspended, nothing counts; not hovered, nothing starts.
    Ref<HudPanel> other = BottomPanel();
    // The second argument of Update suspends the panel: even with the selector hovered the hold
    // doesn't start.
    other->get_LineSelector()->SetHovered(true);
    other->Update(Step(0.125f), true);
    EXPECT_EQ(other->get_HoldTimer(), -1.0f);
    other->get_LineSelector()->SetHovered(false);
    other->Update(Step(0.125f), false);
    EXPECT_EQ(other->get_HoldTimer(), -1.0f);
}

// ---- Showing, hiding, resetting ----------------------------------------------------------------

TEST_F(HudPanelTest, ShowAndHideSlideThePanelWithTheirEases)
{
    Ref<HudPanel> panel = KindsPanel();
    Layers()->GetOverlayStack()->AddChild(panel);
    // Showing attaches the content to the panel, which until then has none, and starts the slide.
    panel->Show(false);
    EXPECT_EQ(panel->Content->get_Container().Get(), static_cast<Game::SceneContainer*>(panel.Get()));
    Ref<Game::TweenManager::TargetTweenList> tweens = Game::TweenManager::TweensWithTarget(panel, false);
    // Two tweens move the panel, and the list is indexed further down, so a different count ends
    // the test here.
    ASSERT_EQ(tweens->Count(), 2);
    for (const auto& tween : *tweens)
    {
        EXPECT_FLOAT_EQ(tween->GetDuration(), 0.65f);
        EXPECT_EQ(tween->get_EaseType(), Game::EaseType::ElasticOut);
    }
    RunFrames(8);
    EXPECT_EQ(Text(panel->GetPosition()), Text(panel->ShownPosition));

    panel->Hide();
    tweens = Game::TweenManager::TweensWithTarget(panel, false);
    ASSERT_EQ(tweens->Count(), 2);
    EXPECT_FLOAT_EQ((*tweens)[0]->GetDuration(), 0.45f);
    EXPECT_EQ((*tweens)[0]->get_EaseType(), Game::EaseType::BackOut);
    // Six frames cover the 0.45 s of hiding. The content has to stay attached until then, or the
    // panel would slide out empty.
    RunFrames(6);
    EXPECT_EQ(Text(panel->GetPosition()), Text(panel->HiddenPosition));
    EXPECT_FALSE(panel->Content->get_Container()) << "detached at the end of the slide";

    // No frames run after this call, so the position read next was set by Show itself.
    panel->Show(true);
    EXPECT_EQ(Text(panel->GetPosition()), Text(panel->ShownPosition)) << "at once";
}

TEST_F(HudPanelTest, ResetBringsThePanelBackToTheStartOfAGame)
{
    Grant(1, 2);
    AddLine(0);
    Ref<HudPanel> panel = LinesPanel();
    Ref<HudPanel> bottom = BottomPanel();
    for (const Ref<HudPanel>& p : {panel, bottom})
    {
        // Pinning, a queued action and showing move the panel away from its starting state, so
        // each value below has something to be reset from.
        p->SetPinned(true);
        p->Enqueue(HudAction(7));
        p->get_Slots();
        const std::int32_t generation = p->get_Generation();
        p->Show(true);
        p->Reset();
        // Every reset raises the generation by one.
        EXPECT_EQ(p->get_Generation(), generation + 1);
        EXPECT_EQ(p->get_ActionQueue()->Count(), 0);
        EXPECT_EQ(p->get_QueueTimer(), -1.0f);
        EXPECT_EQ(p->get_RevealTimer(), -1.0f);
        EXPECT_EQ(p->get_CollapseTimer(), -1.0f);
        EXPECT_FALSE(p->get_IsPinned());
        // Reset hides the panel and detaches its content at once, with no slide: no frame runs
        // between the call and this check.
        EXPECT_EQ(Text(p->GetPosition()), Text(p->HiddenPosition));
        EXPECT_FALSE(p->Content->get_Container());
        EXPECT_TRUE(p->FindLineButton(0)->get_Interactable()) << "the world has line 0";
        EXPECT_FALSE(p->FindLineButton(1)->get_Interactable());
        EXPECT_TRUE(p->FindLineButton(1)->IsSlotSelected()) << "two lines owned";
        EXPECT_FALSE(p->FindLineButton(2)->IsSlotSelected());
    }
    // Without a selector the slide container rests at its in offset with
    // the buttons shown; the bottom panel's closed selector collapses it.
    EXPECT_EQ(Text(panel->get_SlideContainer()->GetPosition()), Text(panel->SlideInOffset));
    EXPECT_TRUE(panel->get_ButtonContainer()->get_IsVisible());
    EXPECT_EQ(Text(bottom->get_SlideContainer()->GetPosition()), Text(bottom->SlideOutOffset));
    EXPECT_FALSE(bottom->get_ButtonContainer()->get_IsVisible());
    EXPECT_FALSE(bottom->get_IsExpanded());
}

// ---- Touches and handlers ----------------------------------------------------------------------

TEST_F(HudPanelTest, TheKindButtonsTakeTheirTouchesFromThePanel)
{
    Grant(3, 2);
    Ref<HudPanel> panel = KindsPanel();
    // The panel joins the stage, is shown at once and has its buttons turned on, so that its kind
    // buttons can be hit.
    Stage()->AddChild(panel);
    panel->Show(true);
    panel->get_ButtonContainer()->set_IsVisible(true);
    Ref<KindButton> button = panel->FindKindButton(3);
    // Slot 1 holds kind 3. Its cell must be shown, or the touch below would miss for a different
    // reason.
    ASSERT_TRUE(panel->GetSlot(1)->get_IsShown());
    // The button is brought to rest and one frame is run before its place on the screen is read,
    // because the touches are aimed at that point.
    button->SnapAll();
    RunFrames(1);
    const Vector2 at = button->LocalToGlobal(Vector2(0.0f, 0.0f));

    auto touch = New<Game::SceneTouch>();
    // The finger and the touch object are given the same point each time, so it doesn't matter
    // which of the two the panel reads.
    touch->position = Vector2(at.x + 400.0f, at.y);
    Finger(TouchPhase::Began, at.x + 400.0f, at.y);
    EXPECT_FALSE(panel->OnTouchBegan(touch)) << "far from every kind button";

    Finger(TouchPhase::Began, at.x, at.y);
    touch->position = at;
    EXPECT_TRUE(panel->OnTouchBegan(touch));
    // The panel remembers the button that took the touch, and forgets it when the touch ends.
    EXPECT_EQ(panel->TouchOwner.Get(), button.Get());
    EXPECT_TRUE(button->get_IsPressed());
    panel->OnTouchEnded(touch);
    EXPECT_FALSE(panel->TouchOwner);
    // With no owner left, a late move or cancel has no button to go to and must simply pass;
    // reaching the end of the test is the check.
    panel->OnTouchMoved(touch);
    panel->OnTouchCanceled(touch);
}

TEST_F(HudPanelTest, ALineButtonsBadgeGivesItsLineUp)
{
    Grant(1, 2);
    Ref<TransitLine> line = AddLine(1);
    Ref<HudPanel> panel = LinesPanel();
    // Reset matches the buttons to the world, which makes the button of the line added above
    // interactable.
    panel->Reset();
    Ref<LineButton> button = panel->FindLineButton(1);
    ASSERT_TRUE(button->get_Interactable());
    // Selecting the button only marks the line for removal, and deselecting takes the mark away
    // again; the line itself stays.
    button->set_IsSelected(true);
    EXPECT_TRUE(line->IsRemovalPending());
    panel->OnLineButtonActivated(button);
    EXPECT_TRUE(panel->get_IsExpanded());
    button->set_IsSelected(false);
    EXPECT_FALSE(line->IsRemovalPending());

    button->set_IsSelected(true);
    // The badge carries out what the selection announced: the line of colour 1 can no longer be
    // found in the world, and its mark is cleared as well.
    button->OnBadgeActivated();
    EXPECT_FALSE(World()->FindLineByColour(1)) << "the line left or retires";
    EXPECT_FALSE(line->IsRemovalPending());
}

}  // namespace
}  // namespace GameTests::hud_panel_player::hud_panel_tests
