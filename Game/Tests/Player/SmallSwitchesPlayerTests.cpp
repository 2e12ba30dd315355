// The widget kit's small controls in the running player: the icon button,
// the icon, check and dot switches, the tick and emblem buttons and the
// platform-gated container. Colours, visibility, bounds and tags are read
// back from the nodes for each (state, theme, enabled) row; taps go through
// the engine's touches and the scene graph's touch manager, with the
// interface events the sound director receives.

#include <string>
#include <vector>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Widgets/Buttons/EmblemButton.h"
#include "Game/UI/Widgets/Buttons/IconButton.h"
#include "Game/UI/Widgets/Buttons/TickButton.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "Game/UI/Widgets/Panels/PlatformGatedContainer.h"
#include "Game/UI/Widgets/Switches/CheckSwitch.h"
#include "Game/UI/Widgets/Switches/DotSwitch.h"
#include "Game/UI/Widgets/Switches/IconSwitch.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::widget_kit_player::small_switches_tests
{
namespace
{

using Game::CheckSwitch;
using Game::DotSwitch;
using Game::EmblemButton;
using Game::IconButton;
using Game::IconSwitch;
using Game::IconWidget;
using Game::SceneContainer;
using Game::SceneNode;
using Game::TickButton;
using Trace = std::vector<std::string>;

// The colour a dot switch shows while on when no other custom colour has been set.
const Color32 kCustomRed(255, 0, 0, 255);

Color32 ColourOf(const Ref<SceneNode>& node)
{
    // The test for MeshObjectNode may fail and give null; anything else is then taken to be a
    // MeshNode, so only nodes of these two kinds may be passed in.
    if (Ref<MeshObjectNode> object = quarn::As<MeshObjectNode>(node))
        return object->get_Color();
    return quarn::Cast<MeshNode>(node)->get_Color();
}

Color32 ChildColour(const Ref<SceneContainer>& container, std::int32_t index)
{
    // The index is the part's place in its look, for instance 0 for the ring and 1 for the tick,
    // so the tests depend on the order in which a control adds its parts.
    return ColourOf(container->GetChildAt(index));
}

class SmallSwitchesInPlayer : public WidgetKitPlayerTest
{
protected:
    static Ref<Game::LabelNode> Caption(const char* text)
    {
        Ref<Game::FontFace> face = Game::FontSlots::Get(21)->GetFont(nullptr);
        return New<Game::LabelNode>(face, quarn::Str(text), 0, Layers()->GetLayer25Index(), 1, nullptr);
    }
    // A size of 0 leaves the choice to the control that receives the icon, which takes it from a
    // font slot; any size given here, such as 30, is kept.
    static Ref<IconWidget> Icon(std::int32_t kind, float size = 0)
    {
        // The icon starts in the light theme with palette entry 2. A control that wants another
        // entry has to recolour it, as the icon switch does with entry 8.
        return New<IconWidget>(ThemeFor(false), kind, UiPalette::Get(2), false, 1, size);
    }
};

// ---- Colours by state, theme and enabled ----

TEST_F(SmallSwitchesInPlayer, CheckSwitchShowsOneLookInItsStateColours)
{
    for (bool on : {false, true})
        for (bool dark : {false, true})
            for (bool enabled : {true, false})
            {
                const std::string row =
                    std::string(on ? "on" : "off") + (dark ? " dark" : " light") + (enabled ? " enabled" : " disabled");
                // Built in the opposite theme and the opposite state, so that the calls below are
                // real changes and cannot pass merely because the constructor already had the
                // right values.
                Ref<CheckSwitch> check = New<CheckSwitch>(ThemeFor(!dark), !on, nullptr, 1, 20.0f);
                Stage()->AddChild(check);
                check->set_IsOn(on);  // the state change shows the look
                check->SetTheme(ThemeFor(dark));
                check->set_IsEnabled(enabled);
                // Entry 2 is the ink of an enabled control and entry 7 that of a disabled one,
                // each looked up in the row's theme.
                const Color32 ink = Entry(enabled ? 2 : 7, dark);
                EXPECT_EQ(check->get_OnLook()->get_IsVisible(), on) << row;
                EXPECT_EQ(check->get_OffLook()->get_IsVisible(), !on) << row;
                // Both looks are checked in each row, the hidden one too: it must already have the
                // right colours when a later state change reveals it.
                EXPECT_EQ(ChildColour(check->get_OnLook(), 0), ink) << row << ": the ring";
                EXPECT_EQ(ChildColour(check->get_OnLook(), 1), ink) << row << ": the tick";
                EXPECT_EQ(ChildColour(check->get_OffLook(), 0), ink) << row << ": the disc";
                // The cross is drawn in the background entry 0 over the disc, and it keeps that
                // entry when the switch is disabled.
                EXPECT_EQ(ChildColour(check->get_OffLook(), 1), Entry(0, dark)) << row << ": the cross, background";
                EXPECT_EQ(check->get_AudioTag(), 4096) << row;
                check->RemoveFromContainer();
            }
}

TEST_F(SmallSwitchesInPlayer, CheckSwitchLeavesPartsOfOtherKindsAlone)
{
    Ref<CheckSwitch> check = New<CheckSwitch>(ThemeFor(false), false, nullptr, 1, 20.0f);
    // The cross replaced by a container, the tick gone.
    Ref<SceneContainer> off = check->get_OffLook();
    // The cross has to go first, so that the container added next takes its place at index 1,
    // where the theme change looks for a coloured part.
    off->GetChildAt(1)->RemoveFromContainer();
    auto foreign = New<SceneContainer>();
    off->AddChild(foreign);
    check->get_OnLook()->GetChildAt(1)->RemoveFromContainer();
    // The theme change now meets a child of an unexpected kind in one look and a missing child in
    // the other. It must pass over both and still recolour the part at index 0.
    check->SetTheme(ThemeFor(true));
    EXPECT_EQ(ChildColour(off, 0), Entry(2, true));
    EXPECT_EQ(ChildColour(check->get_OnLook(), 0), Entry(2, true));
    EXPECT_EQ(off->GetChildAt(1), Ref<SceneNode>(foreign));
    EXPECT_EQ(check->get_OnLook()->get_ChildCount(), 1);
}

TEST_F(SmallSwitchesInPlayer, CheckSwitchBoundsAndCaption)
{
    Ref<CheckSwitch> check = New<CheckSwitch>(ThemeFor(false), true, nullptr, 1, 20.0f);
    EXPECT_EQ(Text(check->get_Bounds()), Text(Rect(-17, -17, 34, 34)));
    // The touch area is the bounds grown on both sides: 17 + 5 = 22 from the centre, and 34 + 10 =
    // 44 across.
    EXPECT_EQ(Text(check->get_HitRect()), Text(Rect(-22, -22, 44, 44))) << "5 more on every side";
    Ref<Game::LabelNode> caption = Caption("Sound");
    // Anchored at its left edge and vertically centred, the text starts at its X position. This
    // switch leaves the placing of the caption to the caller.
    caption->SetAnchor(0.0f, 0.5f);
    caption->set_X(30.0f);
    check->AttachCaption(caption);
    // The caption's right edge in the switch's coordinates. The bounds begin at -17, so their
    // width is this edge plus 17: an edge at 90 gives 107.
    const float right = 30.0f + caption->GetTextRect().x + caption->GetTextRect().width;
    EXPECT_EQ(caption->get_Container(), Ref<SceneNode>(check->get_Content()));
    EXPECT_EQ(Text(check->get_Bounds()), Text(Rect(-17, -17, right + 17, 34))) << "widened to the caption";
}

TEST_F(SmallSwitchesInPlayer, DotSwitchKeepsItsCustomColourWhileOn)
{
    struct Row
    {
        bool on;
        bool dark;
        Color32 dot;
    };
    // The custom colour ignores the theme while on; while off the dot follows palette entry 6 of
    // the current theme.
    const Row rows[] = {
        {true, false, kCustomRed},
        {true, true, kCustomRed},
        {false, false, Entry(6, false)},
        {false, true, Entry(6, true)},
    };
    for (const Row& row : rows)
    {
        const std::string name = std::string(row.on ? "on" : "off") + (row.dark ? " dark" : " light");
        Ref<DotSwitch> dot = New<DotSwitch>(ThemeFor(row.dark), row.on, nullptr, 20.0f);
        EXPECT_EQ(dot->get_Dot()->get_Color(), row.dot) << name << ": built in its state";
        // Away and back again, so the colour is worked out anew instead of being left over from
        // the constructor. The state is flipped twice below for the same reason.
        dot->SetTheme(ThemeFor(!row.dark));
        dot->SetTheme(ThemeFor(row.dark));
        EXPECT_EQ(dot->get_Dot()->get_Color(), row.dot) << name << ": after a theme change";
        dot->set_IsOn(!row.on);
        dot->set_IsOn(row.on);
        EXPECT_EQ(dot->get_Dot()->get_Color(), row.dot) << name << ": after a state change";
    }

    Ref<DotSwitch> dot = New<DotSwitch>(ThemeFor(false), false, nullptr, 20.0f);
    const Color32 green(20, 200, 40, 255);
    // Given while the switch is off, the colour must not show yet; it appears only at the next
    // change to on.
    dot->SetCustomColour(green);
    EXPECT_EQ(dot->get_Dot()->get_Color(), Entry(6, false)) << "stored; off shows entry 6";
    dot->set_IsOn(true);
    EXPECT_EQ(dot->get_Dot()->get_Color(), green);
    // 0x40000 is 262144, the tag that appears in the event trace of the tap test.
    EXPECT_EQ(dot->get_AudioTag(), 0x40000);
    EXPECT_EQ(dot->get_Dot()->get_ScaleX(), 10.0f) << "radius size / 2";
    EXPECT_EQ(dot->get_Dot()->get_RenderGroup(), Layers()->GetLayer20Index());
    EXPECT_EQ(Text(dot->get_Bounds()), Text(Rect(-15, -15, 30, 30)));
}

TEST_F(SmallSwitchesInPlayer, DotSwitchCaptionSitsRightAlignedLeftOfTheDot)
{
    Ref<DotSwitch> dot = New<DotSwitch>(ThemeFor(false), false, nullptr, 20.0f);
    Ref<Game::LabelNode> caption = Caption("Day and night");
    const float width = caption->GetTextRect().width;
    // With a caption of no width, the bounds check below could not tell whether the width is
    // counted at all.
    ASSERT_GT(width, 0.0f);
    dot->AttachCaption(caption);
    // The test sets neither anchor nor position, so these values come from AttachCaption: the text
    // ends 25 left of the dot's centre.
    EXPECT_EQ(caption->get_AnchorX(), 1.0f);
    EXPECT_EQ(caption->get_AnchorY(), 0.5f);
    EXPECT_EQ(caption->get_X(), -25.0f);
    EXPECT_EQ(caption->get_Y(), 0.0f);
    // For a caption 100 wide the left edge goes from -15 to -140 and the width from 30 to 155, so
    // the right edge stays at 15.
    EXPECT_EQ(Text(dot->get_Bounds()), Text(Rect(-15 - width - 25, -15, 30 + width + 25, 30)))
        << "the left edge moved by the caption's width + 25";
}

TEST_F(SmallSwitchesInPlayer, TickButtonGreysWhenDisabled)
{
    for (bool dark : {false, true})
        for (bool enabled : {true, false})
        {
            const std::string row = std::string(dark ? "dark" : "light") + (enabled ? " enabled" : " disabled");
            Ref<TickButton> tick = New<TickButton>(ThemeFor(!dark), 1, nullptr, 20.0f);
            tick->SetTheme(ThemeFor(dark));
            tick->set_IsEnabled(enabled);
            const Color32 ink = Entry(enabled ? 2 : 7, dark);
            EXPECT_EQ(ChildColour(tick->get_Shape(), 0), ink) << row << ": the ring";
            EXPECT_EQ(ChildColour(tick->get_Shape(), 1), ink) << row << ": the tick";
            // The touch area is the same in each row: disabling the button changes its colour, not
            // its size.
            EXPECT_EQ(Text(tick->get_HitRect()), Text(Rect(-17, -17, 34, 34))) << row;
            EXPECT_EQ(tick->get_AudioTag(), 1) << row << ": the base's tag";
        }
}

TEST_F(SmallSwitchesInPlayer, EmblemButtonIsLargeAndThemed)
{
    for (bool dark : {false, true})
    {
        Ref<EmblemButton> emblem = New<EmblemButton>(ThemeFor(dark), nullptr);
        EXPECT_EQ(emblem->get_Emblem()->get_Color(), Entry(5, dark)) << dark;
        emblem->SetTheme(ThemeFor(!dark));
        EXPECT_EQ(emblem->get_Emblem()->get_Color(), Entry(5, !dark)) << dark;
        EXPECT_EQ(Text(emblem->get_HitRect()), Text(Rect(-150, -150, 300, 300)));
        EXPECT_EQ(emblem->get_AudioTag(), 0x20000);
        // The emblem hangs directly on the button, unlike the icon button's icon, which sits in
        // the content node.
        EXPECT_EQ(emblem->get_Emblem()->get_Container(), Ref<SceneNode>(emblem));
        // The emblem's size is checked through its mesh: its right extent must equal that of a
        // fresh emblem made at 250.
        EXPECT_EQ(BoxOf(emblem->get_Emblem()->meshData).xMax, BoxOf(Library()->CreateEmblem(250)->meshData).xMax)
            << "the emblem at size 250";
    }
    struct Bits
    {
        std::int32_t value;
        bool set;
    };
    // True when either of the two lowest bits is set: 4 (100) and 12 (1100) have neither, 3 has
    // both, and -1 has every bit set.
    for (const Bits& bits :
         {Bits{0, false}, Bits{1, true}, Bits{2, true}, Bits{3, true}, Bits{4, false}, Bits{12, false}, Bits{-1, true}})
        EXPECT_EQ(EmblemButton::HasLowBits(bits.value), bits.set) << bits.value;
}

TEST_F(SmallSwitchesInPlayer, IconSwitchIsHalfOpaqueWhileOff)
{
    for (bool dark : {false, true})
    {
        Ref<IconSwitch> icon = New<IconSwitch>(ThemeFor(dark), Icon(IconWidget::kSpeaker), true, nullptr);
        EXPECT_EQ(icon->get_Icon()->get_Size(), 45.0f) << "the face size of slot 8";
        EXPECT_EQ(Text(icon->get_Bounds()), Text(Rect(-22.5f, -22.5f, 45, 45)));
        EXPECT_EQ(icon->get_Icon()->get_Alpha(), 255);
        // The icon was made with entry 2, so finding entry 8 shows that the switch recolours the
        // icon it is given.
        EXPECT_EQ(ChildColour(icon->get_Icon()->get_Shape(), 0), Entry(8, dark)) << dark;
        EXPECT_EQ(icon->get_AudioTag(), 4096);
        icon->set_IsOn(false);
        EXPECT_EQ(icon->get_Icon()->get_Alpha(), 128);
        // The theme is changed while the switch is off, since the dimmed icon has to follow it as
        // well.
        icon->SetTheme(ThemeFor(!dark));
        EXPECT_EQ(ChildColour(icon->get_Icon()->get_Shape(), 0), Entry(8, !dark)) << dark;
    }
    // Built in the off state, so the half opacity has to come from the constructor and not from a
    // state change.
    Ref<IconSwitch> sized = New<IconSwitch>(ThemeFor(false), Icon(IconWidget::kSun, 30), false, nullptr);
    EXPECT_EQ(sized->get_Icon()->get_Size(), 30.0f) << "a sized icon keeps its size";
    EXPECT_EQ(sized->get_Icon()->get_Alpha(), 128);
    Ref<Game::LabelNode> caption = Caption("Music");
    caption->set_X(20.0f);
    sized->AttachCaption(caption);
    // The left edge stays at -15 and the right one moves to the caption's end, 20 plus its width:
    // a caption 50 wide gives 15 + 20 + 50 = 85. The height stays 30.
    EXPECT_EQ(Text(sized->get_Bounds()), Text(Rect(-15, -15, 15 + 20 + caption->GetTextRect().width, 30)));
    Ref<Game::LabelNode> inside = Caption("");
    sized->AttachCaption(inside);
    // The expected width still uses the first caption, so attaching another one must not pull the
    // bounds in.
    EXPECT_EQ(sized->get_Bounds().width, 15 + 20 + caption->GetTextRect().width) << "never narrower";
}

TEST_F(SmallSwitchesInPlayer, IconButtonTakesItsSizeFromTheFont)
{
    Ref<IconButton> button = New<IconButton>(Icon(IconWidget::kShare), nullptr, 10.0f);
    EXPECT_EQ(button->get_Icon()->get_Size(), 90.0f) << "the face size of slot 2";
    EXPECT_EQ(button->get_Icon()->get_Container(), Ref<SceneNode>(button->get_Content()));
    EXPECT_EQ(Text(button->GetBounds()), Text(Rect(-45, -45, 90, 90)));
    // The margin of 10 passed to the constructor counts for touches only: 45 + 10 = 55 from the
    // centre, while the bounds above stay at 45.
    EXPECT_EQ(Text(button->get_HitRect()), Text(Rect(-55, -55, 110, 110))) << "grown by the touch margin";
    // The active look is a matter of palette entries, 7 for inactive and 2 for active, and the
    // chosen entry is looked up again when the theme changes.
    button->SetActiveLook(false);
    EXPECT_EQ(ChildColour(button->get_Icon()->get_Shape(), 0), Entry(7, false));
    button->SetActiveLook(true);
    EXPECT_EQ(ChildColour(button->get_Icon()->get_Shape(), 0), Entry(2, false));
    button->SetTheme(ThemeFor(true));
    EXPECT_EQ(ChildColour(button->get_Icon()->get_Shape(), 0), Entry(2, true));
    button->SetIconScale(0.5f);
    EXPECT_EQ(button->GetIconScale(), 0.5f);
    EXPECT_EQ(button->get_AudioTag(), 1);
    EXPECT_EQ(button->ToString()->ToUtf8(), "IconButton 9");
}

// ---- Taps through the touch manager ----

TEST_F(SmallSwitchesInPlayer, TappingSwitchesPostsTheirFamilyEvents)
{
    Ref<CheckSwitch> check = New<CheckSwitch>(ThemeFor(false), false, nullptr, 1, 20.0f);
    Ref<DotSwitch> dot = New<DotSwitch>(ThemeFor(false), false, nullptr, 20.0f);
    // Moved well clear of the check switch, whose touch area reaches only 22 from the origin, so
    // that each tap has one possible target.
    dot->set_X(200.0f);
    Stage()->AddChild(check);
    Stage()->AddChild(dot);
    std::vector<std::string> switched;
    // One handler serves both switches and tells them apart by audio tag. It reads the state from
    // the switch itself, so the trace also shows that the event comes after the state has changed.
    for (const Ref<Game::SwitchButton>& button : {Ref<Game::SwitchButton>(check), Ref<Game::SwitchButton>(dot)})
        button->add_Switched(Game::SwitchHandler::FromCallable([&switched](Ref<Game::SwitchButton> b) {
            switched.push_back(std::to_string(b->get_AudioTag()) + (b->get_IsOn() ? " on" : " off"));
        }));
    // The new nodes get a frame on the stage before the first tap, and the events recorded so far
    // are dropped so that the trace begins with that tap.
    RunFrames(1);
    s_Events.clear();

    Tap(0, 0);
    EXPECT_TRUE(check->get_IsOn());
    EXPECT_TRUE(check->get_OnLook()->get_IsVisible());
    EXPECT_FALSE(check->get_OffLook()->get_IsVisible());
    Tap(200, 0);
    EXPECT_TRUE(dot->get_IsOn());
    EXPECT_EQ(dot->get_Dot()->get_Color(), kCustomRed);
    Tap(200, 0);
    EXPECT_FALSE(dot->get_IsOn());
    EXPECT_EQ(dot->get_Dot()->get_Color(), Entry(6, false));
    EXPECT_EQ(switched, (Trace{"4096 on", "262144 on", "262144 off"}));
    // Press 4, switched on 32 or off 64, activated 16, press ended 8, around
    // the hover of each tap.
    EXPECT_EQ(s_Events, (Trace{"4096:1", "4096:4", "4096:32", "4096:16", "4096:8", "4096:2",              //
                               "262144:1", "262144:4", "262144:32", "262144:16", "262144:8", "262144:2",  //
                               "262144:1", "262144:4", "262144:64", "262144:16", "262144:8", "262144:2"}));

    // A disabled tick button swallows the tap and posts nothing.
    Ref<TickButton> tick = New<TickButton>(ThemeFor(false), 1, nullptr, 20.0f);
    // Placed on the free side of the stage, away from both switches, which are still there.
    tick->set_X(-200.0f);
    tick->set_IsEnabled(false);
    Stage()->AddChild(tick);
    std::int32_t activations = 0;
    tick->add_Activated(Game::ButtonTouchHandler::FromCallable(
        [&activations](Ref<Game::Button>, Ref<Game::SceneTouch>) { ++activations; }));
    // Again a frame for the new node, then an empty trace, so that a single stray event from the
    // disabled button would be noticed.
    RunFrames(1);
    s_Events.clear();
    Tap(-200, 0);
    EXPECT_EQ(activations, 0);
    EXPECT_TRUE(s_Events.empty());
    // The same button is tapped again once enabled, which shows that the silence before came from
    // the disabled state and not from a tap that missed.
    tick->set_IsEnabled(true);
    EXPECT_EQ(ChildColour(tick->get_Shape(), 0), Entry(2, false));
    Tap(-200, 0);
    EXPECT_EQ(activations, 1);
    // A plain button has no state to switch, so its trace has five entries, with neither 32 nor 64
    // between the press and the activation.
    EXPECT_EQ(s_Events, (Trace{"1:1", "1:4", "1:16", "1:8", "1:2"}));
}

// ---- The platform-gated container ----

TEST_F(SmallSwitchesInPlayer, PlatformGatedContainerShowsOnlyInStateTwo)
{
    auto child = New<Game::Widget>();
    auto gated = New<Game::PlatformGatedContainer>(child);
    EXPECT_FALSE(gated->get_IsVisible()) << "no platform services: state 0";
    EXPECT_EQ(child->get_Container(), Ref<SceneNode>(gated));
    EXPECT_EQ(gated->get_AudioTag(), 1);
    // State 2 comes up twice, so the container has to reappear after being hidden, and the closing
    // 0 has to hide it again.
    for (std::int32_t state : {1, 2, 3, 4, 5, 2, 0})
    {
        gated->OnPlatformStateChanged(state);
        EXPECT_EQ(gated->get_IsVisible(), state == 2) << state;
    }
    // The lock is passed on to the child in both directions, even though the container is hidden
    // at this point.
    gated->set_InputLocked(true);
    EXPECT_TRUE(child->get_InputLocked());
    gated->set_InputLocked(false);
    EXPECT_FALSE(child->get_InputLocked());
}

}  // namespace
}  // namespace GameTests::widget_kit_player::small_switches_tests
