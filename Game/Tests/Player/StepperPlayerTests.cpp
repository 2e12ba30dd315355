// The stepper control in the running player: its arrows and bounds, the
// wrap-around stepping, selection and its Changed events, items added
// without selection, the enabled state and the theme read back from the
// item labels and the arrows, taps on the arrows through the touch manager
// and the control's own focus group, and the pop look an arrow plays.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Widgets/Controls/StepperControl.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace GameTests::widget_kit_player::stepper_tests
{
namespace
{

using Game::StepperControl;
using Game::StepperItem;
using Trace = std::vector<std::string>;

// Shared by every stepper the helper makes, so a test with several steppers collects their changes
// in one list.
std::vector<std::string> s_Changes;

// Builds steppers with a known set of items and records their Changed events as text, so a test
// can compare a whole run of selections at once. Input events are recorded apart from these, in
// s_Events.
class StepperInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        // The list outlives a single test, so it is emptied here or the previous test's changes
        // would be compared too.
        s_Changes.clear();
    }

    // A stepper 200 wide between its arrows on the main stage, its changes
    // traced as the selected index.
    static Ref<StepperControl> Stepper(std::int32_t items, bool dark = false)
    {
        auto stepper = New<StepperControl>(ThemeFor(dark), 1, 200.0f);
        // Item i carries the boxed value i * 10, and only item 0 asks to be selected. With no
        // items the loop does nothing and the selection stays at -1.
        for (std::int32_t i = 0; i < items; ++i)
            stepper->AddItem(Locale(), quarn::Str("Choice " + std::to_string(i)), quarn::Box(i * 10), i == 0);
        // The lambda captures nothing and reads the index from the stepper it is handed, so the
        // trace shows the state at the moment the event is raised.
        stepper->add_Changed(Game::StepperHandler::FromCallable(
            [](Ref<StepperControl> s) { s_Changes.push_back(std::to_string(s->get_SelectedIndex())); }));
        Stage()->AddChild(stepper);
        return stepper;
    }
    static Ref<Game::LocaleInfo> Locale() { return Game::LocalisationManager::GetInstance()->GetCurrentTable(); }

    // Which items show, as a string of 0 and 1.
    static std::string Shown(const Ref<StepperControl>& stepper)
    {
        // One character per item in list order: "010" means only the second of three shows, and
        // "000" that the selection points at no item.
        std::string shown;
        for (const Ref<StepperItem>& item : *stepper->get_Items())
            shown += item->get_IsVisible() ? '1' : '0';
        return shown;
    }
    static Color32 ArrowColour(const Ref<Game::IconButton>& arrow)
    {
        // Reads the colour off the first child of the icon's shape, so it relies on that child
        // being a mesh node.
        return quarn::Cast<MeshObjectNode>(arrow->get_Icon()->get_Shape()->GetChildAt(0))->get_Color();
    }
};

// The 200 wide middle runs from -100 to 100 and an arrow of 30 is added at each end, which makes
// the bounds 260 wide from -130. The arrows' centres lie half an arrow further out than the
// middle, at 100 + 15 = 115 on either side.
TEST_F(StepperInPlayer, ArrowsSitAtTheEndsOfItsBounds)
{
    Ref<StepperControl> stepper = Stepper(0);
    // d = 30, the face size of slot 11.
    EXPECT_EQ(Text(stepper->get_Bounds()), Text(Rect(-130, -15, 260, 30)));
    struct Arrow
    {
        const char* name;
        Ref<Game::IconButton> button;
        float x;
        // The audio tag also identifies the arrow in the input trace: 8192 for prev, and 0x4000,
        // written there as 16384, for next.
        std::int32_t tag;
        bool flipped;
    };
    for (const Arrow& arrow : {Arrow{"prev", stepper->get_PrevButton(), -115, 8192, true},
                               Arrow{"next", stepper->get_NextButton(), 115, 0x4000, false}})
    {
        EXPECT_EQ(arrow.button->get_X(), arrow.x) << arrow.name;
        EXPECT_EQ(arrow.button->get_AudioTag(), arrow.tag) << arrow.name;
        Ref<Game::IconWidget> icon = arrow.button->get_Icon();
        EXPECT_EQ(icon->get_Kind(), Game::IconWidget::kTriangle) << arrow.name;
        EXPECT_EQ(icon->Flip, arrow.flipped) << arrow.name << ": the left one points left";
        EXPECT_EQ(icon->get_Size(), 30.0f) << arrow.name;
        EXPECT_EQ(icon->Depth, 1) << arrow.name;
        EXPECT_EQ(ArrowColour(arrow.button), Entry(2, false)) << arrow.name;
        EXPECT_EQ(arrow.button->Group, stepper->get_Group()) << arrow.name << ": the control's own group";
        EXPECT_EQ(arrow.button->get_Container(), Ref<Game::SceneNode>(stepper)) << arrow.name;
    }
    EXPECT_EQ(stepper->get_Group()->get_Members()->get_Count(), 2);
    EXPECT_EQ(stepper->get_SelectedIndex(), -1);
    EXPECT_TRUE(stepper->get_IsEnabled());
    EXPECT_EQ(stepper->get_AudioTag(), 1);
}

TEST_F(StepperInPlayer, SteppingWrapsAroundAtBothEnds)
{
    struct Step
    {
        const char* name;
        // A member pointer lets one table mix both directions; the loop calls it on the same
        // stepper, so each row starts where the row before ended.
        void (StepperControl::*step)();
        std::int32_t index;
        const char* shown;
    };
    Ref<StepperControl> stepper = Stepper(3);
    EXPECT_EQ(Shown(stepper), "100");
    EXPECT_TRUE(s_Changes.empty()) << "AddItem raises nothing";
    const Step steps[] = {
        {"prev from 0", &StepperControl::Prev, 2, "001"},
        {"next from 2", &StepperControl::Next, 0, "100"},
        {"next", &StepperControl::Next, 1, "010"},
        {"prev", &StepperControl::Prev, 0, "100"},
    };
    Trace changes;
    for (const Step& step : steps)
    {
        (stepper.Get()->*step.step)();
        EXPECT_EQ(stepper->get_SelectedIndex(), step.index) << step.name;
        EXPECT_EQ(Shown(stepper), step.shown) << step.name;
        changes.push_back(std::to_string(step.index));
    }
    // Comparing whole lists proves one event per step, in order, with no extra event for hiding
    // the old item.
    EXPECT_EQ(s_Changes, changes);
    // The last step ended on item 0, whose value is 0 * 10.
    EXPECT_EQ(quarn::Unbox<std::int32_t>(stepper->get_SelectedItem()->get_UserValue()), 0);

    s_Changes.clear();
    stepper->Select(0);
    EXPECT_TRUE(s_Changes.empty()) << "the current index again";
    stepper->Select(2);
    EXPECT_EQ(stepper->get_SelectedItem()->get_Index(), 2);
    // Select does not clamp or wrap as the arrows do: 7 is kept as the index and raises Changed,
    // while the selected item becomes null.
    stepper->Select(7);
    EXPECT_EQ(Shown(stepper), "000") << "an index without an item shows nothing";
    EXPECT_FALSE(stepper->get_SelectedItem());
    EXPECT_EQ(s_Changes, (Trace{"2", "7"}));

    // Clearing moves the index from 7 to -1, which is a change like any other and so raises one
    // event.
    stepper->Clear();
    EXPECT_EQ(stepper->get_Items()->get_Count(), 0);
    // The items were children of the control as well, so this shows they left the scene and not
    // just the list.
    EXPECT_EQ(stepper->get_ChildCount(), 2) << "only the arrows are left";
    EXPECT_EQ(stepper->get_SelectedIndex(), -1);
    EXPECT_EQ(s_Changes, (Trace{"2", "7", "-1"}));
}

// With no items the last index, count - 1, is -1. Prev therefore lands on -1, where it already
// was, and Next wraps to 0. The index becomes 0 with no item behind it, and code reading the
// selected item must expect null.
TEST_F(StepperInPlayer, WithoutItemsNextSelectsNothingShown)
{
    Ref<StepperControl> stepper = Stepper(0);
    stepper->Prev();
    EXPECT_EQ(stepper->get_SelectedIndex(), -1);
    EXPECT_TRUE(s_Changes.empty()) << "-1 again: no change, no event";
    stepper->Next();
    EXPECT_EQ(stepper->get_SelectedIndex(), 0);
    EXPECT_FALSE(stepper->get_SelectedItem());
    EXPECT_EQ(s_Changes, (Trace{"0"}));
    stepper->Next();
    EXPECT_EQ(s_Changes, (Trace{"0"})) << "0 again";

    // Added without selection: hidden, the selection kept, nothing raised.
    Ref<StepperItem> item = stepper->AddItem(Locale(), quarn::Str("Late"), nullptr, false);
    EXPECT_FALSE(item->get_IsVisible());
    EXPECT_EQ(stepper->get_SelectedIndex(), 0);
    // The new item takes index 0, which is already the selected index, yet it stays hidden:
    // visibility follows the last argument of AddItem and not a match of the indices.
    EXPECT_EQ(item->get_Index(), 0);
    EXPECT_EQ(s_Changes, (Trace{"0"}));
    EXPECT_EQ(item->get_Label()->get_AnchorX(), 0.5f);
    EXPECT_EQ(item->get_Label()->get_Text()->ToUtf8(), "Late");
    EXPECT_EQ(item->get_Label()->group, Layers()->GetLayer25Index());
    // Added with selection: shown, the old one hidden, still nothing raised.
    EXPECT_EQ(stepper->AddItem(Locale(), quarn::Str("Later"), nullptr, true)->get_Index(), 1);
    EXPECT_EQ(stepper->get_SelectedIndex(), 1);
    EXPECT_EQ(Shown(stepper), "01");
    EXPECT_EQ(s_Changes, (Trace{"0"}));
}

TEST_F(StepperInPlayer, DisablingGreysTheItemsAndTheArrows)
{
    struct Row
    {
        bool dark;
        bool enabled;
        // The theme entry expected for the labels: 2 while enabled, 7 while disabled.
        std::int32_t entry;
    };
    const Row rows[] = {{false, true, 2}, {false, false, 7}, {true, true, 2}, {true, false, 7}};
    for (const Row& row : rows)
    {
        const std::string name = std::string(row.dark ? "dark" : "light") + (row.enabled ? " enabled" : " disabled");
        Ref<StepperControl> stepper = Stepper(2);
        stepper->SetTheme(ThemeFor(row.dark));
        stepper->set_IsEnabled(row.enabled);
        // Added after the control was switched, so its highlight must come from the control's
        // present state. It also missed the SetTheme call above, and is given the theme directly.
        Ref<StepperItem> late = stepper->AddItem(Locale(), quarn::Str("Late"), nullptr, false);
        late->ApplyTheme(ThemeFor(row.dark));
        for (const Ref<StepperItem>& item : *stepper->get_Items())
        {
            EXPECT_EQ(item->get_Highlighted(), row.enabled) << name;
            EXPECT_EQ(item->get_Label()->get_Color(), Entry(row.entry, row.dark))
                << name << " item " << item->get_Index();
        }
        EXPECT_EQ(stepper->get_PrevButton()->get_IsEnabled(), row.enabled) << name;
        EXPECT_EQ(stepper->get_NextButton()->get_IsEnabled(), row.enabled) << name;
        // Disabling changes the arrows' enabled flag but not their colour, so entry 2 is expected
        // in all four rows.
        EXPECT_EQ(ArrowColour(stepper->get_NextButton()), Entry(2, row.dark)) << name << ": the arrows keep their ink";
        stepper->set_IsEnabled(true);
        for (const Ref<StepperItem>& item : *stepper->get_Items())
            EXPECT_EQ(item->get_Label()->get_Color(), Entry(2, row.dark)) << name << ": enabled again";
        // Takes the stepper off the stage, so the next row's stepper does not overlap it.
        stepper->RemoveFromContainer();
    }
}

TEST_F(StepperInPlayer, TappingTheArrowsStepsThroughTheOwnFocusGroup)
{
    Ref<StepperControl> stepper = Stepper(3);
    RunFrames(1);
    s_Events.clear();
    // Taps aim at the arrows' centres, x = -115 and 115. The three taps take the index from 0
    // round to 2, back to 0 and on to 1.
    Tap(-115, 0);
    EXPECT_EQ(stepper->get_SelectedIndex(), 2);
    Tap(115, 0);
    Tap(115, 0);
    EXPECT_EQ(stepper->get_SelectedIndex(), 1);
    EXPECT_EQ(s_Changes, (Trace{"2", "0", "1"}));
    // Hover, press, activation and release of each tap, from its arrow.
    EXPECT_EQ(s_Events, (Trace{"8192:1", "8192:4", "8192:16", "8192:8", "8192:2",       //
                               "16384:1", "16384:4", "16384:16", "16384:8", "16384:2",  //
                               "16384:1", "16384:4", "16384:16", "16384:8", "16384:2"}));

    // Locked, the control runs no focus update: the arrows take no tap.
    stepper->set_InputLocked(true);
    EXPECT_TRUE(stepper->get_PrevButton()->get_InputLocked());
    EXPECT_TRUE(stepper->get_NextButton()->get_InputLocked());
    // Drops the events of the earlier taps, so an empty list afterwards speaks for the locked tap
    // alone.
    s_Events.clear();
    Tap(115, 0);
    EXPECT_EQ(stepper->get_SelectedIndex(), 1);
    EXPECT_TRUE(s_Events.empty());
    // Unlocked before disabling, so the silence checked next is due to the disabled state and not
    // to the lock.
    stepper->set_InputLocked(false);

    // Disabled, the arrows swallow the tap silently.
    stepper->set_IsEnabled(false);
    Tap(115, 0);
    EXPECT_EQ(stepper->get_SelectedIndex(), 1);
    EXPECT_TRUE(s_Events.empty());
}

TEST_F(StepperInPlayer, AnActivatedArrowPlaysItsPopLook)
{
    Ref<StepperControl> stepper = Stepper(2);
    Ref<Game::IconButton> next = stepper->get_NextButton();
    RunFrames(1);
    // The activation jumps to scale 1.3 and tweens to 1.22 over 0.1 s
    // (ease 4, cubic in-out), one frame of the player; the arrow steps.
    next->Activate();
    EXPECT_EQ(stepper->get_SelectedIndex(), 1);
    EXPECT_EQ(next->get_Look(), Game::PopButton::kLookActivated);
    ASSERT_TRUE(next->get_Animation());
    // Read before a frame runs, while the scale is still at its starting jump.
    const float from = next->GetDisplayScale();
    EXPECT_FLOAT_EQ(from, 1.3f);
    RunFrames(1);
    // The arguments are elapsed time, start, change and duration. The change is negative, 1.22 -
    // 1.3 = -0.08, and with the elapsed time equal to the duration the result is the end value,
    // 1.22.
    const float expected = Game::EaseFunctions::Get(Game::EaseType::CubicInOut)->Invoke(0.1f, from, 1.22f - from, 0.1f);
    EXPECT_FLOAT_EQ(next->GetDisplayScale(), expected);
    // Pins the end value as a plain number, so the test does not rest on the ease function alone.
    EXPECT_FLOAT_EQ(next->GetDisplayScale(), 1.22f);
}

}  // namespace
}  // namespace GameTests::widget_kit_player::stepper_tests
