// ScrollPanel's control rows on the grid face (TextWidgetTestSupport.h:
// letters 10 wide, lines 20 tall; every font slot a grid font spec of its
// own, whose face size is 0): the style flags to font slots and palette
// entries, button rows in with the gaps between them out, the control
// column of the check switch, icon switch, dot switch and stepper rows,
// the footer, the free items, rows on a closed panel, a missing flag font,
// and handlers reached by scripted touches through the scene graph's touch
// manager on the game's main stage. The switches sized by their caption's
// face are points here (the check switch's looks degenerate); their sizes
// are tested in the player (ScrollPanelRowsPlayerTests.cpp).

#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"
#include "Game/UI/Widgets/Panels/PlatformGatedContainer.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::scroll_panel_row_tests
{

using Game::Button;
using Game::FontSlots;
using Game::IconWidget;
using Game::ScrollPanel;
using Game::StringKey;
using Game::TextButton;
using Game::TextId;
using Game::TextLabel;
using Game::UiPalette;
using OmbraEngine::Color32;
using OmbraEngine::Rect;
using quarn::New;
using quarn::Ref;
using quarn::Str;

// RowScene gives both ids their captions. The footer test replaces the text of kSound with a
// longer one after its scene is built.
constexpr TextId kPlay{4101};
constexpr TextId kSound{4102};

// The grid scene with a fresh shape library and the tween engine, the
// captions "Play", "Sound" and the footer button's "Help". A local of each
// test: its references stay on the stack, where the collector looks.
class RowScene
{
public:
    // The members are complete before this body runs, so the texts go into a finished scene.
    // Clearing the shared trace and its filter keeps what an earlier test left behind out of this
    // one.
    RowScene()
    {
        Game::ShapeLibrary::ResetInstance();
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(kPlay), "Play");
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(kSound), "Sound");
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(ScrollPanel::kFooterButtonCaption), "Help");
        theme = text_widgets::Theme(Color32(250, 250, 250, 255));
        widgets::s_Trace.clear();
        widgets::s_Recorded.clear();
    }
    // Runs before the members are destroyed, so the shapes are dropped while the scene and the
    // tween engine still exist, and the next test does not inherit them.
    ~RowScene() { Game::ShapeLibrary::ResetInstance(); }
    RowScene(const RowScene&) = delete;
    RowScene& operator=(const RowScene&) = delete;

    // Width 0 means unsized: the panel takes its width from its rows. A width above 0 stays fixed
    // unless growToFit is set.
    Ref<ScrollPanel> Panel(float width = 300.0f, bool growToFit = false)
    {
        return New<ScrollPanel>(theme, growToFit, nullptr, width);
    }
    // A row 20 high. `before` competes with the gap left by the row above, and `after` becomes the
    // panel's LastGap: with gaps 0 and 3 on an empty panel the cursor ends at 20 + 3 = 23, the
    // starting point of several tests below.
    Ref<TextLabel> Text(const Ref<ScrollPanel>& panel, float before, float after)
    {
        return panel->AddLocalizedRow(Game::LocalizedString(scene.english, Str("ab")), scene.gridSpec,
                                      UiPalette::Get(2), ScrollPanel::kRowBlock, false, before, after);
    }
    // Defaults to flag 0x08, font slot 11 on both kinds of build, with key 0, depth 1 and no
    // handler.
    Ref<TextButton> PlayButton(const Ref<ScrollPanel>& panel, std::int32_t flags = 0x08, float anchorX = 0.0f)
    {
        return panel->AddButton(StringKey::FromTextId(kPlay), flags, nullptr, nullptr, 0, 1, anchorX);
    }

    // Declared first, so the tween engine is there before the scene is built and goes only after
    // it.
    tween::TweenScope tweens;
    text_widgets::TextWidgetScene scene;
    Ref<Game::MapTheme> theme;
};

// A handler that writes "<name>" into the shared trace.
Ref<Game::ButtonTouchHandler> Tapped(const char* name)
{
    // The lambda keeps the bare pointer, so `name` must outlive the delegate; the callers pass
    // string literals. It writes to the trace directly, so s_Recorded does not filter it.
    return quarn::MakeDelegate<void(Ref<Button>, Ref<Game::SceneTouch>)>(
        [name](Ref<Button>, Ref<Game::SceneTouch>) { widgets::s_Trace.push_back(name); });
}
// The sign is read when the handler runs, and the switch has changed by then: one that starts on
// reports "-" at its first activation. The name must outlive the delegate here too.
Ref<Game::SwitchHandler> Switched(const char* name)
{
    return quarn::MakeDelegate<void(Ref<Game::SwitchButton>)>([name](Ref<Game::SwitchButton> button) {
        widgets::s_Trace.push_back(std::string(name) + (button->get_IsOn() ? "+" : "-"));
    });
}

// ---- Style flags ----

TEST(ScrollPanelRows, TheFlagsChooseTheFontSlotAndThePaletteEntries)
{
    struct Case
    {
        std::int32_t flags;
        std::int32_t mobileSlot;
        std::int32_t desktopSlot;
        std::int32_t caption;
        std::int32_t back;
    };
    // The mixed rows fix which flag wins. 0x40, 0x80, 0x100 and 0x200 go before 0x10 and 0x08, so
    // 0x40 | 0x08 gives slot 4 on mobile and 8 on desktop, not the 11 of 0x08 alone; 0x80 beats
    // 0x100, and 0x10 beats 0x08. For the colours 0x04 beats 0x02. Adding 0x01 or 0x20 changes
    // nothing in the rows that carry them.
    const Case cases[] = {
        {0x00, 6, 8, 1, 3},        {0x40 | 0x08, 4, 8, 1, 3},  {0x80, 3, 8, 1, 3},        {0x100, 2, 7, 1, 3},
        {0x200, 1, 7, 1, 3},       {0x10, 8, 8, 1, 3},         {0x08, 11, 11, 1, 3},      {0x200 | 0x10, 1, 7, 1, 3},
        {0x10 | 0x08, 8, 8, 1, 3}, {0x80 | 0x100, 3, 8, 1, 3}, {0x02, 6, 8, 1, 7},        {0x04, 6, 8, 7, 6},
        {0x06, 6, 8, 7, 6},        {0x11, 8, 8, 1, 3},         {0x20 | 0x01, 6, 8, 1, 3},
    };
    text_widgets::TextWidgetScene scene;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        EXPECT_EQ(ScrollPanel::ButtonFontSlot(c.flags, true), c.mobileSlot);
        EXPECT_EQ(ScrollPanel::ButtonFontSlot(c.flags, false), c.desktopSlot);
        // Compared by identity: as each slot has a spec of its own, the same pointer means the
        // same slot. The overload without a platform argument must agree with the mobile column
        // here.
        EXPECT_EQ(ScrollPanel::ButtonFont(c.flags).Get(), FontSlots::Get(c.mobileSlot).Get()) << "a mobile build";
        EXPECT_EQ(ScrollPanel::ButtonTextColour(c.flags).Get(), UiPalette::Get(c.caption).Get());
        EXPECT_EQ(ScrollPanel::ButtonBackColour(c.flags).Get(), UiPalette::Get(c.back).Get());
    }
}

// ---- Button rows ----

TEST(ScrollPanelRows, ButtonRowsTakeTheLargerGapOfTheirNeighbours)
{
    // Each row is a text row "ab" (20 high) with gaps before and after, or a
    // button (gap 8 before and after); out: the space between each row's
    // bottom and the next row's top.
    struct Step
    {
        // For a button the two gaps are not read; its 8 before and after come from the panel.
        bool button;
        float before = 0.0f;
        float after = 0.0f;
    };
    const Step button{true};
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        // One entry fewer than `steps`, as a gap lies between two rows; the gap after the last row
        // is lastGap.
        std::vector<float> gaps;
        float lastGap;
    };
    // Neighbouring gaps do not add up, the larger one counts: a text row with 20 after it and a
    // button with 8 before it stand 20 apart, not 28.
    const std::vector<Case> cases = {
        {"two buttons are 8 apart", {button, button}, {8}, 8},
        {"after a text row with gap after 3: 8", {{false, 0, 3}, button}, {8}, 8},
        {"after a text row with gap after 20: 20", {{false, 0, 20}, button}, {20}, 8},
        {"a text row with gap before 3 after a button: 8", {button, {false, 3, 5}}, {8}, 5},
        {"a text row with gap before 20 after a button: 20", {button, {false, 20, 0}}, {20}, 0},
        {"the first button of a panel starts at its top", {button}, {}, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowScene s;
        Ref<ScrollPanel> panel = s.Panel();
        std::vector<float> tops, bottoms;
        for (const Step& step : c.steps)
        {
            if (step.button)
            {
                Ref<TextButton> b = s.PlayButton(panel);
                // y grows upwards. The button's bounds are relative to its own position with y as
                // the lower edge, so the top needs the height added. A label's position is already
                // its top, so its bottom is found by taking the height away.
                const Rect bounds = b->GetBounds();
                ASSERT_GT(bounds.height, 0.0f);
                tops.push_back(b->get_Y() + bounds.y + bounds.height);
                bottoms.push_back(b->get_Y() + bounds.y);
                EXPECT_FLOAT_EQ(b->get_X(), 0.0f);
            }
            else
            {
                Ref<TextLabel> label = s.Text(panel, step.before, step.after);
                tops.push_back(label->get_Y());
                bottoms.push_back(label->get_Y() - label->GetTextRect().height);
            }
        }
        // The gap before the first row is dropped: a button that opens a panel starts at 0, not at
        // -8.
        EXPECT_FLOAT_EQ(tops.front(), 0.0f);
        std::vector<float> gaps;
        for (std::size_t i = 1; i < tops.size(); ++i)
            gaps.push_back(bottoms[i - 1] - tops[i]);
        EXPECT_EQ(gaps, c.gaps);
        EXPECT_FLOAT_EQ(panel->LastGap, c.lastGap);
        // The cursor counts downwards as a positive number and already includes the last row's
        // gap. The next row takes that gap back out before it puts in the larger one: from 23 with
        // LastGap 3, a button starts at 23 - 3 + 8 = 28.
        EXPECT_FLOAT_EQ(panel->GetCursor(), -bottoms.back() + c.lastGap);
    }
}

TEST(ScrollPanelRows, AButtonRowWidensThePanelByItsRightEdge)
{
    struct Case
    {
        const char* name;
        float width;
        bool growToFit;
        float anchorX;
        float expected;  // in button widths; below 0: the panel's width
    };
    // The button is placed at x = 0 by its anchor, so its right edge is a whole width away when
    // left anchored and half a width when centred. That edge, not the button's full width, sets
    // the panel's width.
    const Case cases[] = {
        {"an unsized panel, left anchored", 0.0f, false, 0.0f, 1.0f},
        {"an unsized panel, centred", 0.0f, false, 0.5f, 0.5f},
        {"a fixed width stays", 20.0f, false, 0.0f, -1.0f},
        {"growing to fit", 20.0f, true, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowScene s;
        Ref<ScrollPanel> panel = s.Panel(c.width, c.growToFit);
        Ref<TextButton> b = s.PlayButton(panel, 0x08, c.anchorX);
        const float width = b->GetBounds().width;
        // The two panels of width 20 prove something only if the button is wider than they are.
        ASSERT_GT(width, 20.0f);
        EXPECT_FLOAT_EQ(panel->get_Width(), c.expected < 0.0f ? c.width : c.expected * width);
        EXPECT_FLOAT_EQ(b->GetAnchorX(), c.anchorX);
    }
}

TEST(ScrollPanelRows, EachButtonRowBuildsItsButtonInTheFlagsStyle)
{
    RowScene s;
    Ref<ScrollPanel> panel = s.Panel(0.0f);
    // Locked before any row is added, so the lock found on each button below was taken over when
    // its row went in.
    panel->set_InputLocked(true);
    auto side = New<IconWidget>(s.theme, IconWidget::kPlay, UiPalette::Get(2), false, 1, 12.0f);
    auto selected = New<Game::ColorPair>(Color32(1, 2, 3, 255), Color32(4, 5, 6, 255));

    // By the flag table 0x100 gives font slot 2, and 0x04 gives caption entry 7 on back entry 6.
    Ref<TextButton> plain = panel->AddButton(StringKey::FromTextId(kPlay), 0x100 | 0x04, side, nullptr, 13, 2, 0.5f);
    EXPECT_EQ(plain->GetFont().Get(), FontSlots::Get(2).Get());
    EXPECT_EQ(plain->TextColour.Get(), UiPalette::Get(7).Get());
    EXPECT_EQ(plain->get_BackColour().Get(), UiPalette::Get(6).Get());
    EXPECT_EQ(plain->get_SideIcon().Get(), side.Get());
    EXPECT_EQ(plain->get_Key(), 13);
    EXPECT_EQ(plain->Depth, 2);
    EXPECT_FLOAT_EQ(plain->AnchorY, 0.5f);

    // 0x02 carries no size flag, so the font is the default slot 6, and only the back entry
    // changes, to 7. The selected colour is the caller's own pair, kept by reference.
    Ref<Game::ToggleTextButton> toggle =
        panel->AddToggleButton(StringKey::FromTextId(kPlay), selected, 0x02, nullptr, 49, 1.0f);
    EXPECT_EQ(toggle->GetFont().Get(), FontSlots::Get(6).Get());
    EXPECT_EQ(toggle->get_BackColour().Get(), UiPalette::Get(7).Get());
    EXPECT_EQ(toggle->GetSelectedColour().Get(), selected.Get());
    EXPECT_EQ(toggle->get_Key(), 49);
    EXPECT_FLOAT_EQ(toggle->GetAnchorX(), 1.0f);

    // Built with size 40 so that the row's resizing shows; were the size left alone, 40 would come
    // back instead of 0.
    auto icon = New<IconWidget>(s.theme, IconWidget::kSun, UiPalette::Get(1), false, 1, 40.0f);
    Ref<TextButton> iconRow = panel->AddIconButtonRow(icon, 0x80, side, nullptr, 0.5f);
    EXPECT_EQ(iconRow->get_MainIcon().Get(), icon.Get());
    EXPECT_FLOAT_EQ(icon->get_Size(), 0.0f) << "sized to the flag font's face, 0 on the grid";
    EXPECT_EQ(iconRow->get_BackColour().Get(), UiPalette::Get(3).Get());

    // This row takes no icon from the caller and makes its own. The icon stays in palette entry 1
    // although 0x04 turns a caption to entry 7; only the back follows the flag.
    Ref<Game::PulseButton> pulse = panel->AddPulseButtonRow(0x04, nullptr, 0.5f);
    EXPECT_EQ(pulse->get_MainIcon()->get_Kind(), IconWidget::kVideoCamera);
    EXPECT_EQ(pulse->get_MainIcon()->get_Colour().Get(), UiPalette::Get(1).Get());
    EXPECT_EQ(pulse->get_BackColour().Get(), UiPalette::Get(6).Get());

    const quarn::GcVector<Ref<TextButton>> rows = {plain, toggle, iconRow, pulse};
    ASSERT_EQ(panel->Items->Count(), 4);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ((*panel->Items)[static_cast<std::int32_t>(i)].Get(), rows[i].Get()) << i;
        EXPECT_TRUE(rows[i]->get_InputLocked()) << i << ": the panel's lock";
        EXPECT_EQ(rows[i]->Theme.Get(), s.theme.Get()) << i;
        EXPECT_TRUE(panel->Group->get_Members()->Contains(rows[i])) << i;
        EXPECT_EQ(rows[i]->get_Container().Get(), panel->GetContent().Get()) << i;
    }
    // Nothing in this test sets a group, yet one exists once button rows are in, and the panel
    // counts as its owner.
    EXPECT_TRUE(panel->OwnsGroup);
}

TEST(ScrollPanelRows, AMissingFlagFontRaisesNullReferenceAndAddsNothing)
{
    RowScene s;
    (*FontSlots::specs)[4] = nullptr;
    Ref<ScrollPanel> panel = s.Panel();
    auto icon = New<IconWidget>(s.theme, IconWidget::kSun, UiPalette::Get(1), false, 1, 40.0f);
    // Flag 0x40 picks slot 4 on a mobile build, the slot emptied above, with or without 0x08. Both
    // row kinds need the font's face for the size of their icon.
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>(
        [&] { panel->AddIconButtonRow(icon, 0x40 | 0x08, nullptr, nullptr, 0.5f); }));
    EXPECT_TRUE(
        quarn::testing::Raises<quarn::NullReferenceException>([&] { panel->AddPulseButtonRow(0x40, nullptr, 0.5f); }));
    // The exception must come before the row is entered anywhere: a half-added row would show up
    // as an item, as a child of the content or as a moved cursor.
    EXPECT_EQ(panel->Items->Count(), 0);
    EXPECT_EQ(panel->GetContent()->get_ChildCount(), 0);
    EXPECT_FLOAT_EQ(panel->GetCursor(), 0.0f);
}

// ---- Control column ----

TEST(ScrollPanelRows, AnIconSwitchRowIsCentredHalfItsWidthRightOfTheColumn)
{
    RowScene s;
    Ref<ScrollPanel> panel = s.Panel(0.0f, true);
    auto icon = New<IconWidget>(s.theme, IconWidget::kSpeaker, UiPalette::Get(8), false, 1, 40.0f);
    // Leaves the cursor at 23 with LastGap 3. The switch's gap of 12 is larger, so its row starts
    // at 23 - 3 + 12 = 32.
    s.Text(panel, 0.0f, 3.0f);
    Ref<Game::IconSwitch> toggle = panel->AddIconSwitchRow(icon, false, nullptr, false);
    // The control column begins at x = 40, and the switch is placed by its centre: 40 / 2 + 40 =
    // 60.
    EXPECT_FLOAT_EQ(toggle->get_X(), 60.0f) << "half of 40 and 40";
    EXPECT_FLOAT_EQ(toggle->get_Y(), -32.0f) << "its centre at the cursor";
    // Although the switch hangs on its centre, the cursor moves on by its full 40 and then by the
    // gap of 12, to 84.
    EXPECT_FLOAT_EQ(panel->GetCursor(), 32.0f + 40.0f + 12.0f);
    EXPECT_FLOAT_EQ(panel->LastGap, 12.0f);
    EXPECT_FALSE(toggle->get_IsEnabled());
    EXPECT_FLOAT_EQ(panel->get_Width(), 40.0f) << "the panel grows to the switch's width";
}

// Follows one cursor through three rows, so each position depends on the gap left by the row
// above. The text row ends at 23, the dot row at 68 and the stepper row at 120.
TEST(ScrollPanelRows, TheDotSwitchAndTheStepperStandInTheControlColumn)
{
    RowScene s;
    Ref<ScrollPanel> panel = s.Panel();
    s.Text(panel, 0.0f, 3.0f);
    Ref<Game::DotSwitch> dot = panel->AddDotSwitchRow(kSound, true, nullptr);
    // Label 0 is the text row; captions of control rows go into the same list, in the order the
    // rows are added.
    Ref<TextLabel> dotCaption = (*panel->Labels)[1];
    EXPECT_EQ(dotCaption->GetFont().Get(), FontSlots::Get(21).Get());
    EXPECT_EQ(dotCaption->get_Container().Get(), dot->get_Content().Get());
    EXPECT_FLOAT_EQ(dotCaption->get_X(), -25.0f) << "right-aligned 25 left of the dot";
    EXPECT_FLOAT_EQ(dot->get_X(), 40.0f) << "half the dot's own width (0 on the grid) and 40";
    // The row starts at 23 - 3 + 4 = 24, and the dot stands half a caption line, 10, below that.
    EXPECT_FLOAT_EQ(dot->get_Y(), -24.0f - 10.0f) << "gap 4 after the text row's 3";
    EXPECT_FLOAT_EQ(panel->GetCursor(), 24.0f + 40.0f + 4.0f);
    EXPECT_FLOAT_EQ(panel->LastGap, 4.0f);

    Ref<Game::StepperControl> stepper = panel->AddStepperRow(kPlay, nullptr, false, 3);
    Ref<TextLabel> stepCaption = (*panel->Labels)[2];
    EXPECT_EQ(stepCaption->GetFont().Get(), FontSlots::Get(17).Get());
    EXPECT_EQ(stepCaption->TextColour.Get(), UiPalette::Get(7).Get());
    EXPECT_FLOAT_EQ(stepCaption->get_AnchorX(), 1.0f);
    // Anchored by its right edge at x = 0, the caption grows to the left, away from the control
    // column that starts at 40.
    EXPECT_FLOAT_EQ(stepCaption->get_X(), 0.0f);
    EXPECT_FLOAT_EQ(stepCaption->get_Y(), -72.0f) << "gap 8 after the dot row's 4";
    EXPECT_FLOAT_EQ(stepper->get_Bounds().width, 230.0f) << "no arrows on a face of size 0";
    // The stepper is placed by its centre as well: half of 230 is 115, plus the column's 40, so
    // its left edge is at 40.
    EXPECT_FLOAT_EQ(stepper->get_X(), 115.0f + 40.0f);
    EXPECT_FLOAT_EQ(stepper->get_Y(), -72.0f - 10.0f);
    EXPECT_FALSE(stepper->get_IsEnabled());
    // The row started at 68 - 4 + 8 = 72; its 40 and the gap of 8 after it bring the cursor to
    // 120.
    EXPECT_FLOAT_EQ(panel->GetCursor(), 72.0f + 40.0f + 8.0f);
    EXPECT_FLOAT_EQ(panel->LastGap, 8.0f);
    // Only the two controls are items; their captions are kept in Labels.
    EXPECT_EQ(panel->Items->Count(), 2);
}

TEST(ScrollPanelRows, ASwitchRowPutsItsCaptionBeforeTheSwitchOrBesideIt)
{
    // "Sound" is 50 x 20 on the grid; the switch, sized by the caption's
    // face (0 here), is a point whose bounds are the caption's.
    struct Case
    {
        const char* name;
        bool beside;
        // -1 leaves the choice to the row: 1 (right-aligned) for a caption before the switch, 0
        // (left-aligned) for one beside it. Other values are used as given.
        float anchorArg;
        bool textFirst;  // a gap of 3 first: the row starts 12 down
        float anchorX;   // the caption's
        float captionX;
        float captionY;
        float switchX;
        float switchY;
        Rect bounds;  // the switch's
        float panelWidth;
        float cursor;
    };
    // A caption before the switch makes a row 40 high, one beside it a row 20 high: the cursor
    // ends at 40 + 12 = 52 or 20 + 12 = 32, and 12 further down with the gap first. Beside, the
    // caption covers x 35 to 85 in the switch's own space, so the bounds are 0 to 85; a
    // right-aligned caption mirrors this to -85 to 0.
    const Case cases[] = {
        {"anchor -1, before: the caption ends at x = 0", false, -1.0f, false, 1.0f, 0, 0, 40, -10, {0, 0, 0, 0}, 0, 52},
        {"an anchor given is kept", false, 0.5f, true, 0.5f, 0, -12, 40, -22, {0, 0, 0, 0}, 0, 64},
        {"anchor -1, beside: the caption starts 10 right of the switch",
         true,
         -1.0f,
         false,
         0.0f,
         35,
         10,
         25,
         -9,
         {0, 0, 85, 0},
         50,
         32},
        {"a right-aligned caption beside", true, 1.0f, true, 1.0f, -35, 10, -25, -21, {-85, 0, 85, 0}, 50, 44},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowScene s;
        Ref<ScrollPanel> panel = s.Panel(0.0f, true);
        // The gap of 3 is replaced by the row's larger 12, not added to it. Without it the row is
        // the first one and starts at 0.
        if (c.textFirst)
            panel->AddGap(3.0f);
        // Enabled is tied to the placement, so the captions before the switch are tested enabled
        // and those beside it disabled. The colour expected below depends on that pairing.
        Ref<Game::CheckSwitch> check = panel->AddSwitchRow(kSound, c.beside, true, nullptr, !c.beside, 1, c.anchorArg);
        ASSERT_EQ(panel->Labels->Count(), 1);
        Ref<TextLabel> caption = (*panel->Labels)[0];
        EXPECT_EQ(caption->GetFont().Get(), FontSlots::Get(c.beside ? 8 : 16).Get());
        EXPECT_EQ(caption->TextColour.Get(), UiPalette::Get(c.beside ? 7 : 2).Get()) << "greyed when not enabled";
        EXPECT_EQ(check->get_IsEnabled(), !c.beside);
        // A caption beside the switch is a child of the switch's content, so its x and y are
        // measured from the switch and it widens the switch's bounds. One before the switch lies
        // in the panel's content and leaves those bounds alone.
        EXPECT_EQ(caption->get_Container().Get(), c.beside ? check->get_Content().Get() : panel->GetContent().Get());
        EXPECT_FLOAT_EQ(caption->get_AnchorX(), c.anchorX);
        EXPECT_FLOAT_EQ(caption->get_X(), c.captionX);
        EXPECT_FLOAT_EQ(caption->get_Y(), c.captionY);
        EXPECT_FLOAT_EQ(check->get_X(), c.switchX);
        EXPECT_FLOAT_EQ(check->get_Y(), c.switchY);
        const Rect bounds = check->get_Bounds();
        EXPECT_FLOAT_EQ(bounds.x, c.bounds.x);
        EXPECT_FLOAT_EQ(bounds.width, c.bounds.width);
        EXPECT_FLOAT_EQ(panel->get_Width(), c.panelWidth) << "the width the switch was placed by";
        EXPECT_FLOAT_EQ(panel->GetCursor(), c.cursor);
        EXPECT_FLOAT_EQ(panel->LastGap, 12.0f);
        if (c.beside)
        {
            // Both ends of the caption, where it stands in the switch, are
            // inside the switch's hit area.
            const Rect text = caption->GetTextRect();
            // text.x carries the anchor's shift: right-aligned, the text starts 50 left of the
            // label's x, so `left` is -35 - 50 = -85 and the points tried are -84 and -36.
            // Left-aligned, they are 36 and 84.
            const float left = caption->get_X() + text.x;
            for (float x : {left + 1.0f, left + text.width - 1.0f})
                EXPECT_TRUE(check->HitTest(OmbraEngine::Vector2(x, 0.0f))) << "x " << x;
        }
    }
}

// A caption face of size 0 leaves the switch without any extent. Both looks must still be built,
// with empty meshes, and activation must still swap them and call the handler.
TEST(ScrollPanelRows, ASwitchOfSizeZeroIsBuiltEmptyAndStillSwitches)
{
    RowScene s;
    Ref<ScrollPanel> panel = s.Panel();
    Ref<Game::CheckSwitch> check = panel->AddSwitchRow(kSound, false, true, Switched("check"), true, 1, -1.0f);
    Ref<Game::TickButton> tick = panel->AddTickButton(1, Tapped("tick"), 0.0f);
    // Asserted, not merely expected, because the loop below fetches children 0 and 1.
    ASSERT_EQ(check->get_OnLook()->get_ChildCount(), 2);
    ASSERT_EQ(check->get_OffLook()->get_ChildCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<Game::MeshNode> part = quarn::Cast<Game::MeshNode>(check->get_OnLook()->GetChildAt(i));
        const Rect extent = part->meshData->GetBounds();
        EXPECT_FLOAT_EQ(extent.width, 0.0f) << i;
        EXPECT_FLOAT_EQ(extent.height, 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(check->get_HitRect().width, 10.0f) << "the bounds' padding of 5 on each side";
    EXPECT_TRUE(check->get_OnLook()->get_IsVisible());
    widgets::s_Trace.clear();
    check->Activate();
    tick->Activate();
    EXPECT_FALSE(check->get_OnLook()->get_IsVisible());
    EXPECT_TRUE(check->get_OffLook()->get_IsVisible());
    // The switch started on and reports its new state; the tick button has no state to report, so
    // its handler writes the bare name.
    EXPECT_EQ(widgets::s_Trace, (std::vector<std::string>{"check-", "tick"}));
}

// ---- Footer and free items ----

TEST(ScrollPanelRows, TheFooterLeavesTheCursorSoALaterRowOverlapsIt)
{
    struct Case
    {
        const char* name;
        bool handler;
        std::int32_t items;
    };
    // Without a handler the footer is a label alone and adds no item; with one it also gets the
    // button in its platform gate.
    const Case cases[] = {{"text only", false, 0}, {"text and the gated button", true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowScene s;
        // Must come after RowScene, whose constructor sets this id to "Sound".
        text_widgets::SetText(s.scene.english, static_cast<std::int32_t>(kSound), "ab cd ef gh");
        Ref<ScrollPanel> panel = s.Panel(1000.0f);
        s.Text(panel, 0.0f, 3.0f);
        Ref<TextLabel> footer =
            panel->AddFooter(StringKey::FromTextId(kSound), s.scene.gridSpec, c.handler ? Tapped("help") : nullptr);
        EXPECT_FLOAT_EQ(footer->WrapWidth, 620.0f);
        EXPECT_FLOAT_EQ(footer->get_AnchorX(), 0.5f);
        EXPECT_FLOAT_EQ(footer->get_AnchorY(), 1.0f);
        EXPECT_FLOAT_EQ(footer->get_X(), 500.0f);
        // The text row's 20 and its gap of 3 put the cursor at 23, and the footer's top goes there
        // without a larger gap of its own.
        EXPECT_FLOAT_EQ(footer->get_Y(), -23.0f);
        EXPECT_EQ(footer->TextColour.Get(), UiPalette::Get(2).Get());
        EXPECT_TRUE(panel->Labels->Contains(footer));
        EXPECT_FLOAT_EQ(panel->GetCursor(), 23.0f) << "the cursor does not move";
        ASSERT_EQ(panel->Items->Count(), c.items);
        Ref<TextLabel> later = s.Text(panel, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(later->get_Y(), footer->get_Y()) << "a later row overlaps the footer";
        if (!c.handler)
            continue;
        // The item in the panel's list is the gate; the button is only the gate's child, yet it is
        // a member of the panel's group, as checked below.
        Ref<Game::PlatformGatedContainer> gate = quarn::Cast<Game::PlatformGatedContainer>((*panel->Items)[0]);
        EXPECT_FLOAT_EQ(gate->get_X(), 500.0f);
        // The gate hangs 14 below the footer's text. With a text of one line, 20 high, that is -23
        // - 20 - 14 = -57.
        EXPECT_FLOAT_EQ(gate->get_Y(), -23.0f - footer->GetTextRect().height - 14.0f);
        EXPECT_FALSE(gate->get_IsVisible()) << "until the platform services are in state 2";
        Ref<TextButton> button = quarn::Cast<TextButton>(gate->get_Child());
        EXPECT_EQ(Utf8(button->get_CaptionLabel()->get_Text()), "Help");
        EXPECT_EQ(button->GetFont().Get(), FontSlots::Get(8).Get());
        EXPECT_EQ(button->TextColour.Get(), UiPalette::Get(1).Get());
        EXPECT_EQ(button->get_BackColour().Get(), UiPalette::Get(3).Get());
        EXPECT_FLOAT_EQ(button->AnchorX, 0.5f);
        EXPECT_FLOAT_EQ(button->AnchorY, 1.0f);
        EXPECT_TRUE(panel->Group->get_Members()->Contains(button));
        widgets::s_Trace.clear();
        // Activate calls the handler directly, so it gets through although the gate is still
        // hidden.
        button->Activate();
        EXPECT_EQ(widgets::s_Trace, (std::vector<std::string>{"help"}));
        panel->set_InputLocked(true);
        EXPECT_TRUE(button->get_InputLocked()) << "the gate hands the lock down";
    }
}

// Free items belong to the panel like rows do, in Items, in the content and, for buttons, in the
// group, but they take no room. They all sit at (0, 0), and the next row would start where it
// would have without them.
TEST(ScrollPanelRows, FreeItemsKeepTheirPlaceAndTheCursor)
{
    RowScene s;
    Ref<ScrollPanel> panel = s.Panel();
    s.Text(panel, 0.0f, 3.0f);
    widgets::s_Trace.clear();
    Ref<Game::EmblemButton> emblem = panel->AddEmblemButton(Tapped("emblem"));
    Ref<Game::TickButton> tick = panel->AddTickButton(2, Tapped("tick"), 30.0f);
    Ref<Game::PopIconButton> pop = panel->AddPopIconButton(1, Tapped("pop"), 30.0f);
    Ref<Game::SnapScroller> scroller = panel->AddSnapScroller(0.0f, 0.0f, 0.0f, -400.0f);
    EXPECT_FLOAT_EQ(panel->GetCursor(), 23.0f);
    EXPECT_FLOAT_EQ(panel->LastGap, 3.0f);
    const quarn::GcVector<Ref<Game::Widget>> items = {emblem, tick, pop, scroller};
    ASSERT_EQ(panel->Items->Count(), 4);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ((*panel->Items)[static_cast<std::int32_t>(i)].Get(), items[i].Get()) << i;
        EXPECT_FLOAT_EQ(items[i]->get_X(), 0.0f) << i;
        EXPECT_FLOAT_EQ(items[i]->get_Y(), 0.0f) << i;
        EXPECT_EQ(items[i]->get_Container().Get(), panel->GetContent().Get()) << i;
    }
    // Of the four numbers passed only the last differs from 0, and the scroller comes out vertical
    // and at the start of its way.
    EXPECT_TRUE(scroller->Vertical);
    EXPECT_FLOAT_EQ(scroller->get_Fraction(), 0.0f);
    // The scroller is left out here: only the three buttons are expected in the group and have a
    // handler to run.
    for (const Ref<Button>& button : quarn::GcVector<Ref<Button>>{emblem, tick, pop})
    {
        EXPECT_TRUE(panel->Group->get_Members()->Contains(button));
        button->Activate();
    }
    EXPECT_EQ(widgets::s_Trace, (std::vector<std::string>{"emblem", "tick", "pop"}));
    scroller->Release();
}

// Closing a panel does not stop rows from being added: the layout goes on from the same cursor,
// and the panel stays closed. The log is captured from before the scene is built, so a message
// from any later step would be seen.
TEST(ScrollPanelRows, RowsOnAClosedPanelAreAddedAtTheCursorAllTheSame)
{
    LogCapture log;
    RowScene s;
    Ref<ScrollPanel> panel = s.Panel();
    s.Text(panel, 0.0f, 3.0f);
    panel->UpdateContentPosition(0.0f, 0.0f);
    Ref<TextButton> late = s.PlayButton(panel);
    // The button's top edge, by the same sum as on an open panel: 23 - 3 + 8 = 28 down.
    EXPECT_FLOAT_EQ(late->get_Y() + late->GetBounds().y + late->GetBounds().height, -28.0f);
    panel->AddDotSwitchRow(kSound, false, nullptr);
    panel->AddFooter(StringKey::FromTextId(kSound), s.scene.gridSpec, nullptr);
    panel->AddTickButton(1, nullptr, 10.0f);
    // The items are the button, the dot switch and the tick button, as a footer without a handler
    // adds none. The labels are the text row, the dot's caption and the footer.
    EXPECT_EQ(panel->Items->Count(), 3);
    EXPECT_EQ(panel->Labels->Count(), 3);
    EXPECT_FALSE(panel->IsOpen);
    EXPECT_TRUE(log.Texts().empty()) << "the failed assertion is silent";
}

// ---- Handlers ----

TEST(ScrollPanelRows, TheRowsHandlersReachActivatedSwitchedAndChanged)
{
    RowScene s;
    Ref<ScrollPanel> panel = s.Panel();
    Ref<TextButton> play = panel->AddButton(StringKey::FromTextId(kPlay), 0x08, nullptr, Tapped("play"), 0, 1, 0.5f);
    Ref<Game::ToggleTextButton> toggle =
        panel->AddToggleButton(StringKey::FromTextId(kPlay), UiPalette::Get(4), 0x08, Tapped("toggle"), 0, 0.5f);
    auto icon = New<IconWidget>(s.theme, IconWidget::kSpeaker, UiPalette::Get(8), false, 1, 40.0f);
    Ref<Game::IconSwitch> speaker = panel->AddIconSwitchRow(icon, true, Switched("speaker"), true);
    Ref<Game::DotSwitch> dot = panel->AddDotSwitchRow(kSound, true, Switched("dot"));
    // The handler reads the index when it is called, so the trace shows the selection after the
    // step.
    Ref<Game::StepperControl> stepper = panel->AddStepperRow(
        kPlay, quarn::MakeDelegate<void(Ref<Game::StepperControl>)>([](Ref<Game::StepperControl> control) {
            widgets::s_Trace.push_back("step" + std::to_string(control->get_SelectedIndex()));
        }),
        true, 1);
    stepper->AddItem(s.scene.english, Str("one"), nullptr, true);
    stepper->AddItem(s.scene.english, Str("two"), nullptr, false);
    // Cleared only after the stepper has its two entries, so whatever the set-up may have written
    // is gone.
    widgets::s_Trace.clear();
    play->Activate();
    toggle->Activate();
    speaker->Activate();
    dot->Activate();
    stepper->Next();
    // Both switches start on, so their first activation reports "-". The stepper goes from "one",
    // index 0, to "two", index 1. The toggle button has a plain touch handler and writes no sign.
    EXPECT_EQ(widgets::s_Trace, (std::vector<std::string>{"play", "toggle", "speaker-", "dot-", "step1"}));
}

// A dot switch row on the game's main stage: taps go through the touch
// manager to the switch, on the dot and on its caption alike. (The grid's
// faces have size 0, so the stepper's arrows have no area to tap, and a text
// button draws its background with an engine mesh, which this binary has no
// engine for: both are tapped in the player.)
TEST(ScrollPanelRows, TapsOnTheDotOrItsCaptionReachTheDotSwitch)
{
    RowScene s;
    Ref<ScrollPanel> panel = s.Panel();
    // The panel has to be on the stage before the points are taken, since LocalToGlobal needs the
    // containers above it and the touches are looked up through the stage.
    s.scene.AddToStage(panel);
    Ref<Game::DotSwitch> dot = panel->AddDotSwitchRow(kSound, true, Switched("dot"));
    Ref<TextLabel> caption = (*panel->Labels)[0];
    // Places the content for good; a later move would leave the global points below beside their
    // targets.
    panel->UpdateContentPosition(0.0f, 0.0f);
    const Rect text = caption->GetTextRect();
    // The dot's centre, then a point 2 inside each end of the caption at half its height. The ends
    // show that the whole length of the text takes the tap, not only the part near the dot.
    const OmbraEngine::Vector2 points[] = {
        dot->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f)),
        caption->LocalToGlobal(OmbraEngine::Vector2(text.x + 2.0f, text.y + text.height / 2.0f)),
        caption->LocalToGlobal(OmbraEngine::Vector2(text.x + text.width - 2.0f, text.y + text.height / 2.0f)),
    };
    widgets::s_Trace.clear();
    widgets::s_Recorded.clear();
    // Began and Ended at the same place make one tap, and the frame without input after them
    // separates it from the next.
    for (const OmbraEngine::Vector2& at : points)
        s.scene.widgets.Run({widgets::Finger(OmbraEngine::TouchPhase::Began, at.x, at.y),
                             widgets::Finger(OmbraEngine::TouchPhase::Ended, at.x, at.y), widgets::NoInput()},
                            {panel->Group});
    // The switch starts on and each tap flips it, so off, on, off means that each of the three
    // points reached it exactly once.
    EXPECT_EQ(widgets::s_Trace, (std::vector<std::string>{"dot-", "dot+", "dot-"}));
    // Takes the panel off the game's main stage again, so it does not stay there to catch touches
    // after this test.
    panel->RemoveFromContainer();
}

}  // namespace GameTests::scroll_panel_row_tests
