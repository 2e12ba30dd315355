// ScrollPanel's control rows in the running player, where every font slot
// is an engine-font face of the slot's size (slot 2 is 90, 6 is 60, 8 is 45,
// 11 is 30, 16 is 45): icons sized by the flags' font, switches sized by
// their caption's face and centred half their width right of the control
// column, and taps through the engine's touches reaching the rows' handlers
// (a text button, check switches, a dot switch and a stepper's arrows).

#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Simulation/Map/PieCountdown.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"

namespace GameTests::widget_kit_player::scroll_panel_rows_tests
{
namespace
{

using Game::IconWidget;
using Game::ScrollPanel;
using Game::TextId;
using Trace = std::vector<std::string>;

// The one text id used for the captions here. SetUp gives it the single form "Sound" in the
// current locale's table, so each captioned row shows the same word and its width differs only by
// face.
constexpr TextId kCaption{4101};

// What the handlers of the tap test were called with, in order of the calls. It outlives a single
// test, so SetUp clears it; entries left from before would break the comparison of the whole
// trace.
Trace s_Handled;

class ScrollPanelRowsInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        s_Handled.clear();
        Ref<Game::LocaleInfo> locale = Game::LocalisationManager::GetInstance()->GetCurrentTable();
        // A fatal failure in SetUp keeps the test body from running, so no case goes on without a
        // table to put the caption into.
        ASSERT_TRUE(locale);
        auto forms = New<Game::LocaleInfo::TextForms>();
        forms->Add(quarn::Str("Sound"));
        locale->texts->Set(static_cast<std::int32_t>(kCaption), forms);
    }

    // Makes a panel 400 wide and puts it on the stage. The caller takes it off again with
    // RemoveFromContainer; the looping tests do so after each case, so that panels do not pile up
    // on the stage.
    static Ref<ScrollPanel> Panel()
    {
        auto panel = New<ScrollPanel>(ThemeFor(false), false, nullptr, 400.0f);
        Stage()->AddChild(panel);
        return panel;
    }
    static Ref<IconWidget> Icon()
    {
        return New<IconWidget>(ThemeFor(false), IconWidget::kSun, UiPalette::Get(1), false, 1, 0);
    }
};

TEST_F(ScrollPanelRowsInPlayer, IconRowsTakeTheFaceSizeOfTheFlagsFont)
{
    struct Case
    {
        std::int32_t flags;
        float size;
    };
    // The first four cases give the size of one slot's face: 90, 60, 45 and 30. The last combines
    // two flags and expects 72, although 0x08 alone gives 30, so a combination has a size of its
    // own.
    const Case cases[] = {{0x100, 90.0f}, {0x00, 60.0f}, {0x10, 45.0f}, {0x08, 30.0f}, {0x40 | 0x08, 72.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        Ref<ScrollPanel> panel = Panel();
        Ref<IconWidget> icon = Icon();
        // Icon() builds the same icon for each case, so a size that changes with the flags can
        // only come from the row that takes it in. The pulse button makes its own icon and has to
        // reach the same size.
        panel->AddIconButtonRow(icon, c.flags, nullptr, nullptr, 0.5f);
        EXPECT_EQ(icon->get_Size(), c.size);
        Ref<Game::PulseButton> pulse = panel->AddPulseButtonRow(c.flags, nullptr, 0.5f);
        EXPECT_EQ(pulse->get_MainIcon()->get_Size(), c.size);
        panel->RemoveFromContainer();
    }
}

// The row layouts themselves are pinned on the grid face
// (ScrollPanelRowTests.cpp), where the switch is a point.
TEST_F(ScrollPanelRowsInPlayer, ASwitchRowSizesItsSwitchByItsCaptionsFace)
{
    // Slot 16's face (caption before) and slot 8's (beside) are both 45.
    struct Case
    {
        bool beside;
        float size;  // the caption's face times 1.2 or 0.65
    };
    // Both captions have a face of 45: before the switch it gives 45 * 1.2 = 54, beside it 45 *
    // 0.65 = 29.25.
    for (const Case& c : {Case{false, 54.0f}, Case{true, 29.25f}})
    {
        SCOPED_TRACE(c.beside ? "beside" : "before");
        Ref<ScrollPanel> panel = Panel();
        Ref<Game::CheckSwitch> check = panel->AddSwitchRow(kCaption, c.beside, true, nullptr, true, 1, -1.0f);
        Ref<Game::TextLabel> caption = (*panel->Labels)[0];
        const Rect text = caption->GetTextRect();
        // A precondition of the case beside: the badge reaches 0.85 * 29.25 = 24.86 to each side
        // of its centre, and the caption starts at that centre. Only a wider text makes the
        // caption's end, not the badge's edge, the right end of the bounds checked below.
        ASSERT_GT(text.width, 0.85f * c.size);
        const Rect bounds = check->get_Bounds();
        if (!c.beside)
        {
            // The badge is 1.7 * 54 = 91.8 wide. With the control column at 40, its centre lands
            // at 45.9 + 40 = 85.9.
            EXPECT_NEAR(bounds.width, 1.7f * c.size, 1e-3f);
            EXPECT_NEAR(check->get_X(), bounds.width / 2.0f + 40.0f, 1e-3f);
        }
        else
        {
            // Placed by the badge's left half and the caption at x = 0.
            EXPECT_NEAR(check->get_X(), 0.5f * (0.85f * c.size + text.width), 1e-3f);
            // The bounds run from the badge's left edge at -24.86 to the end of the text, and x is
            // half of that whole width. For a text 100 wide, x would be 0.5 * (24.86 + 100) =
            // 62.43.
            EXPECT_NEAR(bounds.x, -0.85f * c.size, 1e-3f);
            EXPECT_NEAR(bounds.x + bounds.width, caption->get_X() + text.x + text.width, 1e-3f)
                << "the bounds reach the caption's end";
        }
        panel->RemoveFromContainer();
    }
}

TEST_F(ScrollPanelRowsInPlayer, ADotSwitchIsSizedByItsCaptionsFace)
{
    Ref<ScrollPanel> panel = Panel();
    Ref<Game::DotSwitch> dot = panel->AddDotSwitchRow(kCaption, false, nullptr);
    // Slot 21's face is 18: a dot of size 21.6, its own bounds 1.5 times that.
    EXPECT_NEAR(dot->get_X(), 0.75f * 21.6f + 40.0f, 1e-3f);
    // The dot is 18 * 1.2 = 21.6 and its own bounds are 32.4 wide, so half of them is 16.2 and x
    // is 56.2. On the right the bounds end with the dot itself.
    EXPECT_NEAR(dot->get_Bounds().x + dot->get_Bounds().width, 0.75f * 21.6f, 1e-3f);
    // Only a limit is checked, as the caption's width depends on the font: the left edge must lie
    // beyond -16.2 - 25 = -41.2.
    EXPECT_LT(dot->get_Bounds().x, -0.75f * 21.6f - 25.0f) << "the bounds reach over the caption";
    panel->RemoveFromContainer();
}

TEST_F(ScrollPanelRowsInPlayer, TapsReachTheButtonSwitchAndStepperHandlers)
{
    // Builds a handler that writes its name and the state it finds when called. The trace expects
    // "check+" for the first tap, so a switch has to change its state before it calls the handler.
    const auto record = [](const char* name) {
        return Game::SwitchHandler::FromCallable([name](Ref<Game::SwitchButton> b) {
            s_Handled.push_back(std::string(name) + (b->get_IsOn() ? "+" : "-"));
        });
    };
    Ref<ScrollPanel> panel = Panel();
    Ref<Game::TextButton> button =
        panel->AddButton(Game::StringKey::FromTextId(kCaption), 0x10, nullptr,
                         Game::ButtonTouchHandler::FromCallable(
                             [](Ref<Game::Button>, Ref<Game::SceneTouch>) { s_Handled.push_back("activated"); }),
                         0, 1, 0.0f);
    Ref<Game::CheckSwitch> check = panel->AddSwitchRow(kCaption, false, false, record("check"), true, 1, -1.0f);
    panel->AddSwitchRow(kCaption, true, false, record("beside"), true, 1, -1.0f);
    // Index 1 is the caption of the second switch row; the first switch row has index 0, and the
    // button added before them takes no index.
    Ref<Game::TextLabel> besideCaption = (*panel->Labels)[1];
    Ref<Game::DotSwitch> dot = panel->AddDotSwitchRow(kCaption, false, record("dot"));
    Ref<Game::StepperControl> stepper =
        panel->AddStepperRow(kCaption, Game::StepperHandler::FromCallable([](Ref<Game::StepperControl> control) {
                                 s_Handled.push_back("step" + std::to_string(control->get_SelectedIndex()));
                             }),
                             true, 1);
    Ref<Game::LocaleInfo> locale = Game::LocalisationManager::GetInstance()->GetCurrentTable();
    // Only the first item is added as selected, since the count is still 0 then. The handler is
    // already attached, yet the trace has no step entry before the taps, so this selection must
    // not call it.
    for (const char* item : {"one", "two", "three"})
        stepper->AddItem(locale, quarn::Str(item), nullptr, stepper->get_Items()->Count() == 0);

    const Rect captionText = besideCaption->GetTextRect();
    // The hit rectangle is in the target's own coordinates, so its centre is converted to the
    // global ones that Tap takes.
    const auto centreOf = [](const Ref<Game::HitAreaButton>& target) {
        const Rect hit = target->get_HitRect();
        return target->LocalToGlobal(OmbraEngine::Vector2(hit.x + hit.width / 2.0f, hit.y + hit.height / 2.0f));
    };
    // All points are worked out before the first tap. The one on the caption lies 3 units inside
    // its far end, away from the badge, so it reaches the switch only if the caption belongs to
    // the hit area.
    const OmbraEngine::Vector2 taps[] = {
        centreOf(button),
        check->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f)),
        check->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f)),
        // The far end of the caption beside its switch.
        besideCaption->LocalToGlobal(
            OmbraEngine::Vector2(captionText.x + captionText.width - 3.0f, captionText.y + captionText.height / 2.0f)),
        dot->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f)),
        centreOf(stepper->get_NextButton()),
        centreOf(stepper->get_PrevButton()),
        centreOf(stepper->get_PrevButton()),
    };
    for (const OmbraEngine::Vector2& at : taps)
        Tap(at.x, at.y);
    // The stepper starts at index 0: next gives 1, previous gives 0, and previous once more wraps
    // round to 2, the last of three items.
    EXPECT_EQ(s_Handled, (Trace{"activated", "check+", "check-", "beside+", "dot+", "step1", "step0", "step2"}));
    panel->RemoveFromContainer();
}

TEST_F(ScrollPanelRowsInPlayer, AProgressPieJoinsTheContentButNotTheItems)
{
    Ref<ScrollPanel> panel = Panel();
    // Counted before the pie is added, so the test does not depend on how many items a new panel
    // holds.
    const std::int32_t items = panel->Items->Count();
    Ref<Game::ProgressPie> pie = panel->AddProgressPie(10.0f, -20.0f, 12.0f);
    EXPECT_EQ(pie->get_Container(), panel->GetContent());
    EXPECT_EQ(panel->Items->Count(), items);
    EXPECT_FLOAT_EQ(pie->get_X(), 10.0f);
    EXPECT_FLOAT_EQ(pie->get_Y(), -20.0f);
    EXPECT_EQ(pie->GetFraction(), 1.0f) << "a full disc";
    EXPECT_EQ(pie->GetPie()->get_Color(), Game::ColorPair::ResolveCurrent(UiPalette::Get(2)));
    pie->SetFraction(0.25f);
    // The inner pie is fetched again after the change from 1 to 0.25, so the shape that belongs to
    // the partial disc must itself be inside the widget.
    EXPECT_EQ(pie->GetPie()->get_Container(), pie);
    panel->RemoveFromContainer();
}

}  // namespace
}  // namespace GameTests::widget_kit_player::scroll_panel_rows_tests
