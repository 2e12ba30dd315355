// The HUD's line buttons and their corner badge in the running player: the
// badge's look and fading, the line button's tint by selection while held
// or suspended, its state changes and what they do to the badge, the badge
// press, its events and the line it finds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Network/Hud/LineButton.h"
#include "Game/Tests/Support/HudPanelPlayer.h"
#include "Game/UI/Widgets/Buttons/BadgeButton.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace GameTests::hud_panel_player::line_button_tests
{
namespace
{

using Game::BadgeButton;
using Game::Button;
using Game::LineButton;
using Game::SceneTouch;

// Checks the HUD's line button and its corner badge by driving them directly and reading back
// their colours, flags and events. A test builds a button, changes its selection, press,
// suspension, state or theme, and runs frames where the badge's fade has to move on. Events are
// collected as short strings in one list, so that both what was raised and its order can be
// compared. That list outlives a single button, so it has to be emptied before a new recording
// starts.
class LineButtonTest : public HudPanelPlayerTest
{
protected:
    // The button is not put on the stage here. Tests that depend on its update call it themselves,
    // and the tap test builds and places its own.
    Ref<LineButton> MakeButton(bool badgeAlways, std::int32_t slot = 1)
    {
        Ref<HudPanel> panel = SidePanel();
        return New<LineButton>(panel, GameInProgress(), slot, badgeAlways, panel->Group);
    }

    // Every state change and badge press the button raises, in order.
    void Listen(const Ref<LineButton>& button)
    {
        // The list is static and keeps what an earlier test or case recorded, so it is emptied
        // before the handlers are attached.
        m_Raised.clear();
        button->add_stateChanged(quarn::MakeDelegate<void(Ref<LineButton>, bool)>(
            [](Ref<LineButton>, bool state) { s_Raised.push_back(state ? "state on" : "state off"); }));
        button->add_badgePressed(
            quarn::MakeDelegate<void(Ref<LineButton>)>([](Ref<LineButton>) { s_Raised.push_back("badge"); }));
    }
    // The handlers capture nothing and can only reach a static list; m_Raised is another name for
    // the same list, not a copy.
    static inline std::vector<std::string> s_Raised;
    std::vector<std::string>& m_Raised = s_Raised;
};

// ---- The badge ------------------------------------------------------------------------------

TEST_F(LineButtonTest, TheBadgeIsARoundInkDiscWithTheLineIconInTheFirstPaletteColour)
{
    for (bool dark : {false, true})
    {
        // The game is replaced before the badge is built, so each pass checks a new badge against
        // the palette of its own theme.
        m_Game = MakeLinesGame(dark);
        auto badge = New<BadgeButton>(GameInProgress());
        const std::string name = dark ? "dark theme" : "light theme";
        EXPECT_EQ(badge->get_Disc()->get_Color(), Entry(BadgeButton::kDiscEntry, dark)) << name;
        EXPECT_FLOAT_EQ(badge->get_Disc()->get_ScaleX(), 9.5f) << name << ": 19 across";
        Ref<Game::SceneContainer> icon = badge->get_Icon();
        // Without a child the loop below would check nothing and still pass, and the later look at
        // child 0 would have nothing to read.
        ASSERT_GT(icon->get_ChildCount(), 0) << name;
        for (std::int32_t i = 0; i < icon->get_ChildCount(); ++i)
            EXPECT_EQ(quarn::Cast<MeshObjectNode>(icon->GetChildAt(i))->get_Color(), Entry(0, dark))
                << name << ", part " << i;
        // The touch area reaches 11 units from the centre and the disc 9.5, so a tap up to 1.5
        // units outside the disc along either axis still counts.
        EXPECT_EQ(Text(badge->get_HitRect()), "(-11, -11, 22, 22)") << name;
        EXPECT_TRUE(badge->get_Interactable()) << name;
        EXPECT_TRUE(badge->get_IsEnabled()) << name;

        // Disabling repaints with the pop icon button's own colours first;
        // the badge keeps its ink.
        badge->SetInteractable(false);
        EXPECT_EQ(quarn::Cast<MeshObjectNode>(icon->GetChildAt(0))->get_Color(), Entry(0, dark)) << name;
    }
}

TEST_F(LineButtonTest, TheBadgeFadesItsFaceAsItsInteractabilityChanges)
{
    auto badge = New<BadgeButton>(GameInProgress());
    EXPECT_EQ(badge->get_FaceAlpha(), 255);
    badge->SetInteractable(false);
    // The enabled flag drops at once, before a frame has run; only the face lags behind.
    EXPECT_FALSE(badge->get_IsEnabled());
    // One frame is shorter than the fade and three cover it, so the alpha here must lie strictly
    // between the two ends.
    RunFrames(1);
    const std::int32_t halfway = badge->get_FaceAlpha();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 255);
    RunFrames(2);
    EXPECT_EQ(badge->get_FaceAlpha(), 0) << "0.2 s";

    badge->SetInteractable(true);
    // The fade in is left unfinished on purpose. If it kept running beside the new fade out, the
    // two would pull the same alpha in opposite directions.
    RunFrames(1);
    badge->SetInteractable(false);
    RunFrames(3);
    EXPECT_EQ(badge->get_FaceAlpha(), 0) << "the fade back in was stopped";
    // The tween itself is compared, because the alpha is 0 either way and could not tell a
    // restarted fade from none.
    Ref<Game::Tween> last = badge->Fade;
    badge->SetInteractable(false);
    EXPECT_EQ(badge->Fade.Get(), last.Get()) << "an equal value starts nothing";
}

// ---- The line button ------------------------------------------------------------------------

TEST_F(LineButtonTest, ALineButtonStartsNeutralOutOfPlayWithItsBadgeOnItsRim)
{
    Ref<LineButton> button = MakeButton(true, 2);
    EXPECT_EQ(button->get_Colour(), Entry(LineButton::kNeutralEntry, false));
    EXPECT_EQ(button->get_TintColor(), button->get_Colour());
    EXPECT_FALSE(button->get_Interactable());
    EXPECT_FALSE(button->get_IsEnabled());
    EXPECT_EQ(button->get_ThemeValue(), 1);
    EXPECT_EQ(button->GetSlotIndex(), 2);
    EXPECT_EQ(button->get_AudioTag(), 128);
    EXPECT_FALSE(button->IsSlotSelected());
    EXPECT_TRUE(button->get_IsToggle());
    EXPECT_EQ(button->get_RadiusNormal(), 15.0f);
    EXPECT_EQ(button->get_RadiusSelected(), 15.0f);
    EXPECT_EQ(button->get_RadiusHighlighted(), 15.0f);
    EXPECT_EQ(button->GetDescription()->ToUtf8(), "LineButton slot 2");

    Ref<BadgeButton> badge = button->GetBadge();
    EXPECT_EQ(badge->get_Container().Get(), static_cast<Game::SceneContainer*>(button.Get()));
    // The badge sits on the diagonal: 0.707 * 15 = 10.605 along each axis, which is about 15 from
    // the centre and so on the rim.
    EXPECT_FLOAT_EQ(badge->get_X(), -0.707f * 15.0f);
    EXPECT_FLOAT_EQ(badge->get_Y(), 0.707f * 15.0f) << "width and height are equal";
    EXPECT_FALSE(badge->get_Interactable());

    // Once faded out, the badge leaves the button.
    RunFrames(3);
    // The frames finish the fade, but it is the button's own update that takes the badge out, so
    // the order matters.
    button->Update(Step(0.1f));
    EXPECT_FALSE(badge->get_Container());
}

TEST_F(LineButtonTest, SelectionTintsWithTheSlotColourOrRemembersItWhileHeldOrSuspended)
{
    struct Case
    {
        const char* name;
        bool pressed;
        bool suspended;
    };
    const Case cases[] = {
        {"free", false, false},
        {"held down", true, false},
        {"suspended", false, true},
    };
    const Color32 neutral = Entry(LineButton::kNeutralEntry, false);
    for (const Case& c : cases)
    {
        Ref<LineButton> button = MakeButton(true, 1);
        button->SnapAll();
        if (c.pressed)
            button->SetPressed(true);
        button->set_IsSuspended(c.suspended);
        button->SetSelected(true);
        EXPECT_TRUE(button->IsSlotSelected()) << c.name;
        // The remembered tint takes the slot's colour at once in all three cases; only the colour
        // on show is held back.
        EXPECT_EQ(button->get_TintColor(), LineColour(1)) << c.name;
        const bool held = c.pressed || c.suspended;
        // For "held down" the button still shows neutral here while its tint is already the colour
        // of slot 1; for "free" both are that colour.
        EXPECT_EQ(button->get_Colour(), held ? neutral : LineColour(1)) << c.name;

        // The release, or the end of the suspension, brings the tint back.
        button->SetPressed(false);
        // Both holds are ended in every case, so for "free" these calls must leave the colour as
        // it is.
        button->set_IsSuspended(false);
        EXPECT_EQ(button->get_Colour(), LineColour(1)) << c.name << ": after";

        button->SetSelected(false);
        EXPECT_EQ(button->get_Colour(), neutral) << c.name << ": deselected";
        EXPECT_EQ(button->get_TintColor(), neutral) << c.name << ": deselected";
    }
}

TEST_F(LineButtonTest, AReleaseAfterAColourSetMeanwhileReturnsToTheRememberedTint)
{
    Ref<LineButton> button = MakeButton(true, 0);
    // Here the selection comes before the press, the reverse of the test above, so the tint was
    // already showing when the hold began.
    button->SetSelected(true);
    button->SetPressed(true);
    // This colour replaces only what is shown. The release must bring back the slot's tint, not
    // keep the colour it finds.
    button->set_Colour(Color32(1, 2, 3, 255));
    button->SetPressed(false);
    EXPECT_EQ(button->get_Colour(), LineColour(0));
}

TEST_F(LineButtonTest, AThemeChangeRetakesTheTint)
{
    Ref<LineButton> button = MakeButton(true, 3);
    Ref<GameController> dark = MakeLinesGame(true);
    // The same button is handed the theme of a second, dark game, so its neutral colour has to be
    // looked up again rather than kept from construction.
    button->SetTheme(dark->GetWorld()->GetTheme());
    EXPECT_EQ(button->get_Colour(), Entry(LineButton::kNeutralEntry, true));
    button->SetSelected(true);
    EXPECT_EQ(button->get_Colour(), LineColour(3));
}

TEST_F(LineButtonTest, StateChangesRaiseTheEventAndSetTheBadgeUnlessTheFlagIsClearForStateOne)
{
    struct Case
    {
        const char* name;
        bool badgeAlways;
        std::int32_t state;
        bool badgeInteractable;
        const char* raised;
    };
    // The event depends on the state alone: 0 raises "state off", 1 and 2 raise "state on". The
    // badge follows the state too, except with the flag clear and state 1, where the event is
    // still raised but the badge stays as it was, here out of play.
    const Case cases[] = {
        {"flag set, state 1", true, 1, true, "state on"},
        {"flag set, state 2", true, 2, true, "state on"},
        {"flag set, state 0", true, 0, false, "state off"},
        {"flag clear, state 1: badge untouched", false, 1, false, "state on"},
        {"flag clear, state 2", false, 2, true, "state on"},
        {"flag clear, state 0", false, 0, false, "state off"},
    };
    for (const Case& c : cases)
    {
        Ref<LineButton> button = MakeButton(c.badgeAlways);
        // A badge that has left the button comes back for a shown state.
        RunFrames(3);
        button->Update(Step(0.1f));
        // The badge must be gone first, or finding it in the button afterwards would not show that
        // the state change put it back.
        ASSERT_FALSE(button->GetBadge()->get_Container()) << c.name;
        Listen(button);
        button->SetState(c.state);
        EXPECT_EQ(m_Raised, std::vector<std::string>{c.raised}) << c.name;
        EXPECT_EQ(button->GetBadge()->get_Interactable(), c.badgeInteractable) << c.name;
        // No frame runs between the state change and this check, so the badge has to be back in
        // the button by the time SetState returns.
        EXPECT_EQ(bool(button->GetBadge()->get_Container()), c.badgeInteractable) << c.name << ": laid out";
    }
}

TEST_F(LineButtonTest, TogglingTheSelectionIsTheStateAndTheBadgeDeselects)
{
    Ref<LineButton> button = MakeButton(true);
    button->SetInteractable(true);
    Listen(button);
    button->set_IsSelected(true);
    EXPECT_TRUE(button->GetBadge()->get_Interactable());
    // The badge event is raised before the deselection's "state off", and handlers may rely on
    // that order.
    button->OnBadgeActivated();
    EXPECT_FALSE(button->get_IsSelected());
    EXPECT_FALSE(button->GetBadge()->get_Interactable());
    EXPECT_EQ(m_Raised, (std::vector<std::string>{"state on", "badge", "state off"}));
}

TEST_F(LineButtonTest, ATapOnTheShownBadgeRaisesTheBadgePress)
{
    Ref<HudPanel> panel = SidePanel();
    auto button = New<LineButton>(panel, GameInProgress(), 0, true, panel->Group);
    // The tap goes through the touch handling, so unlike in the other tests the button has to be
    // on the stage.
    Stage()->AddChild(button);
    button->SetPosition(100.0f, 50.0f);
    button->SetInteractable(true);
    button->set_IsSelected(true);
    RunFrames(3);
    // The badge's touch area overlaps the button's face, so it needs the higher priority to get
    // the tap.
    EXPECT_EQ(button->GetBadge()->get_TouchPriority(), button->get_TouchPriority() + 1);
    // Listening starts after the selection, which keeps its "state on" out of the record.
    Listen(button);
    // The tap lands on the badge's centre, at about (89.4, 60.6). A tap taken by the button as
    // well would add a further state event.
    Tap(100.0f - 0.707f * 15.0f, 50.0f + 0.707f * 15.0f);
    EXPECT_EQ(m_Raised, (std::vector<std::string>{"badge", "state off"}));
}

TEST_F(LineButtonTest, EventsRunInOrderAndAnEqualHandlerIsRemoved)
{
    Ref<LineButton> button = MakeButton(true);
    std::vector<std::string>& raised = m_Raised;
    raised.clear();
    auto first = quarn::MakeDelegate<void(Ref<LineButton>)>([](Ref<LineButton>) { s_Raised.push_back("first"); });
    auto second = quarn::MakeDelegate<void(Ref<LineButton>)>([](Ref<LineButton>) { s_Raised.push_back("second"); });
    button->add_badgePressed(first);
    button->add_badgePressed(second);
    // The button was never selected, so the press event does not depend on the selection.
    button->OnBadgeActivated();
    EXPECT_EQ(raised, (std::vector<std::string>{"first", "second"}));
    raised.clear();
    button->remove_badgePressed(first);
    button->OnBadgeActivated();
    EXPECT_EQ(raised, (std::vector<std::string>{"second"}));
}

TEST_F(LineButtonTest, GetLineFindsTheWorldsLineOfItsSlot)
{
    Ref<LineButton> button = MakeButton(true, 2);
    EXPECT_FALSE(button->GetLine());
    // A line of another slot is added first, so a lookup that simply took the world's first line
    // would fail.
    AddLine(1);
    Ref<TransitLine> line = AddLine(2);
    EXPECT_EQ(button->GetLine().Get(), line.Get());
}

TEST_F(LineButtonTest, ResetBringsBackTheNeutralOutOfPlayButton)
{
    Ref<LineButton> button = MakeButton(true);
    // The button is moved away from its starting state first, so that the reset has something to
    // undo.
    button->SetInteractable(true);
    button->SetSelected(true);
    button->Reset();
    EXPECT_FALSE(button->IsSlotSelected());
    EXPECT_FALSE(button->get_Interactable());
    EXPECT_FALSE(button->get_IsEnabled());
    EXPECT_EQ(button->get_Colour(), Entry(LineButton::kNeutralEntry, false));
    EXPECT_EQ(button->get_TintColor(), button->get_Colour());
}

TEST_F(LineButtonTest, ToggleThemeEndsTheToggledLook)
{
    for (bool toggled : {false, true})
    {
        Ref<LineButton> button = MakeButton(true);
        button->SetInteractable(true);
        button->set_IsSelected(toggled);
        button->ToggleTheme();
        const std::string name = toggled ? "toggled" : "not toggled";
        // A toggled button ends at theme value 0 and enabled. One that was not toggled keeps its
        // starting value 1 and ends disabled, although it was put in play above. Both end
        // deselected with the badge out of play.
        EXPECT_EQ(button->get_ThemeValue(), toggled ? 0 : 1) << name;
        EXPECT_EQ(button->get_IsEnabled(), toggled) << name;
        EXPECT_FALSE(button->get_IsSelected()) << name;
        EXPECT_FALSE(button->GetBadge()->get_Interactable()) << name;
    }
}

}  // namespace
}  // namespace GameTests::hud_panel_player::line_button_tests
