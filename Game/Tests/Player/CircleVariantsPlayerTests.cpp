// The circle button's variants in the running player (a 1024 x 768 screen:
// one pixel a point, the origin at its centre), over the real tween engine
// at the player's fixed frame rate: the icon circle button, the multi-icon
// button, the sound toggle and the glyph button. Colours, visibility and
// tags are read back from the nodes; taps go through the engine's touches
// and the scene graph's touch manager, keys through the engine's input
// manager and a focus group, and every interface event posted to the sound
// director is traced.

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Widgets/Buttons/GlyphButton.h"
#include "Game/UI/Widgets/Buttons/IconCircleButton.h"
#include "Game/UI/Widgets/Buttons/MultiIconButton.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Switches/SoundToggle.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/Player/Input/InputManager.h"
#include "ScriptingApi/Math/Mathf.h"

namespace GameTests::shape_player::circle_variants_tests
{
namespace
{

using Game::Button;
using Game::ColorPair;
using Game::FocusGroup;
using Game::GlyphButton;
using Game::IconCircleButton;
using Game::IconWidget;
using Game::MapTheme;
using Game::MultiIconButton;
using Game::SoundToggle;
using Game::UiPalette;
using quarn::testing::Raises;
using Trace = std::vector<std::string>;
using NodeList = quarn::GcVector<Ref<Game::SceneNode>>;

Ref<MapTheme> ThemeOf(Color32 main)
{
    auto theme = New<MapTheme>();
    theme->mainColour = New<ColorPair>(main, main);
    return theme;
}
Ref<MapTheme> LightTheme()
{
    return ThemeOf(Color32(240, 238, 232, 255));
}
Ref<MapTheme> DarkTheme()
{
    return ThemeOf(Color32(36, 38, 44, 255));
}
Ref<MapTheme> ThemeFor(bool dark)
{
    return dark ? DarkTheme() : LightTheme();
}

Color32 Entry(std::int32_t entry, bool dark)
{
    return dark ? UiPalette::Get(entry)->get_Second() : UiPalette::Get(entry)->get_First();
}

Color32 ColourOf(const Ref<Game::SceneNode>& node)
{
    if (Ref<MeshObjectNode> object = quarn::As<MeshObjectNode>(node))
        return object->get_Color();
    return quarn::Cast<MeshNode>(node)->get_Color();
}

// The first part of an icon's shape.
Ref<Game::SceneNode> IconPart(const Ref<IconWidget>& icon, std::int32_t index = 0)
{
    return icon->get_Shape()->GetChildAt(index);
}

// The children of a container, in draw order.
NodeList Children(const Ref<Game::SceneContainer>& container)
{
    NodeList children;
    for (std::int32_t i = 0; i < container->get_ChildCount(); ++i)
        children.push_back(container->GetChildAt(i));
    return children;
}

// A channel of a colour tween `fraction` of the way (the tween's own
// truncation).
std::uint8_t Between(std::uint8_t from, std::uint8_t to, float fraction)
{
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(from + (to - from) * fraction));
}

// The shape library's player with a tween manager of its own, the sound
// director's interface events traced as "post<sub-type>" (with the source's
// audio tag when it is not a button of the test, "post<sub-type>@<tag>"),
// and one finger scripted in scene units.
class CircleVariantsInPlayer : public ShapeLibraryInPlayer
{
protected:
    void SetUp() override
    {
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
        // A new sound toggle starts from the switch without a profile (off):
        // the profile the application's start-up loaded is forgotten here.
        Game::ProfileStore::ResetInstance();
        s_Trace.clear();
        Game::EventPattern everything;
        everything.Init(~std::uint64_t{0});
        m_ListenerId = Game::SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable(
                [](Ref<Game::GameEvent> event) { s_Trace.push_back("post" + std::to_string(event->uiKind)); }),
            everything);
    }
    void TearDown() override
    {
        Game::SoundDirector::GetInstance()->RemoveEventListener(m_ListenerId);
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    // The button on the main stage, its Activated callback traced.
    template <typename T>
    static Ref<T> Place(Ref<T> button)
    {
        Layers()->GetMainStack()->AddChild(button);
        button->add_Activated(quarn::MakeDelegate<void(Ref<Button>, Ref<Game::SceneTouch>)>(
            [](Ref<Button>, Ref<Game::SceneTouch>) { s_Trace.push_back("Activated"); }));
        return button;
    }

    // One frame with the finger at (x, y).
    void Finger(std::int32_t phase, float x = 0, float y = 0) { Frame({ScriptedFinger(5, phase, x + 512, y + 384)}); }
    // One frame without a finger.
    void NoFinger() { Frame({}); }
    // A tap at (x, y): down in one frame, up in the next, then a frame
    // without the finger.
    void Tap(float x = 0, float y = 0)
    {
        Finger(TouchPhase::Began, x, y);
        Finger(TouchPhase::Ended, x, y);
        NoFinger();
    }
    // One frame in which the key goes down, dispatched by the group.
    void Key(std::int32_t key, const Ref<FocusGroup>& group)
    {
        NoFinger();
        GetInputManager().SetKeyState(key, true);
        group->UpdateFocus();
        GetInputManager().SetKeyState(key, false);
        FocusGroup::ResetHandledKeys();
    }

    static inline Trace s_Trace;

private:
    std::int32_t m_ListenerId = 0;
};

// ---- IconCircleButton ----

TEST_F(CircleVariantsInPlayer, IconCircleButtonHoldsItsIconInTheBody)
{
    Ref<IconCircleButton> button = Place(New<IconCircleButton>(LightTheme(), 12, UiPalette::Get(2), nullptr));
    ASSERT_TRUE(button->get_Disc());
    EXPECT_EQ(button->get_Disc()->get_GroupNumber(), Layers()->GetLayer20Index());
    EXPECT_EQ(button->get_Disc()->get_EngineLayer(), 1);
    EXPECT_EQ(button->get_Radius(), 20.0f) << "the regular set";
    Ref<IconWidget> icon = button->get_Icon();
    EXPECT_EQ(Children(button->get_Body()), (NodeList{button->get_Disc(), icon}));
    EXPECT_EQ(icon->get_Holder(), button->get_Body());
    EXPECT_EQ(icon->get_Layer(), Layers()->GetLayer25Index());
    EXPECT_EQ(icon->get_Size(), 2.2f);
    EXPECT_EQ(icon->get_Kind(), 12);
    EXPECT_EQ(quarn::Cast<MeshObjectNode>(IconPart(icon))->get_EngineLayer(), 1) << "depth 1";
    EXPECT_EQ(ColourOf(IconPart(icon)), Entry(2, false));
    EXPECT_EQ(button->AudioTag, 1);
    EXPECT_EQ(button->ToString()->ToUtf8(), "IconCircleButton 12");

    // Theme: stored and handed to the icon.
    for (bool dark : {true, false})
    {
        Ref<MapTheme> theme = ThemeFor(dark);
        button->SetTheme(theme);
        EXPECT_EQ(button->get_Theme(), theme);
        EXPECT_EQ(ColourOf(IconPart(icon)), Entry(2, dark)) << dark;
    }
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { button->SetTheme(nullptr); }));

    button->SetIconAlpha(100);
    button->SetDiscAlpha(50);
    EXPECT_EQ(button->GetIconAlpha(), 100);
    EXPECT_EQ(icon->get_Alpha(), 100);
    EXPECT_EQ(button->GetDiscAlpha(), 50);
    EXPECT_EQ(button->get_Disc()->get_Alpha(), 50);

    // It sounds its own hover: a tap posts the press and the activation only.
    RunFrames(1);
    Tap();
    EXPECT_EQ(s_Trace, (Trace{"post4", "Activated", "post16", "post8"}));
}

// ---- MultiIconButton ----

TEST_F(CircleVariantsInPlayer, MultiIconButtonShowsTheIconAtItsIndex)
{
    Ref<MultiIconButton> button =
        Place(New<MultiIconButton>(LightTheme(), 10, UiPalette::Get(3), UiPalette::Get(0), nullptr));
    EXPECT_EQ(button->AudioTag, 4096);
    EXPECT_EQ(button->get_Index(), 0);
    EXPECT_EQ(button->get_Colour(), ColorPair::ResolveCurrent(UiPalette::Get(3))) << "the disc: the on colour";
    ASSERT_EQ(button->get_Icons()->get_Count(), 1);
    Ref<IconWidget> speaker = (*button->get_Icons())[0];
    EXPECT_EQ(speaker->get_Container(), button->get_Body());
    EXPECT_EQ(speaker->get_Holder(), button->get_Body());
    EXPECT_EQ(speaker->get_Layer(), Layers()->GetLayer25Index());
    EXPECT_EQ(speaker->get_Size(), 2.2f);
    EXPECT_EQ(ColourOf(IconPart(speaker)), Entry(0, false)) << "the icons: the off colour";

    // The current index again changes nothing.
    const NodeList before = Children(button->get_Body());
    button->SetIndex(0);
    EXPECT_EQ(Children(button->get_Body()), before);

    // Added icons wait for their index; SetIndex swaps the shown one.
    EXPECT_EQ(button->AddIcon(11), 1);
    Ref<IconWidget> muted = (*button->get_Icons())[1];
    EXPECT_FALSE(muted->get_Container());
    button->SetIndex(1);
    EXPECT_EQ(muted->get_Container(), button->get_Body());
    EXPECT_FALSE(speaker->get_Container());
    button->SetIndex(0);
    EXPECT_EQ(speaker->get_Container(), button->get_Body());
    EXPECT_FALSE(muted->get_Container());

    // Sizes and alphas apply to every icon; the getters read icon 0.
    button->SetIconsSize(1.5f);
    button->SetIconsAlpha(77);
    for (const Ref<IconWidget>& icon : *button->get_Icons())
    {
        EXPECT_EQ(icon->get_Size(), 1.5f);
        EXPECT_EQ(icon->get_Alpha(), 77);
    }
    EXPECT_EQ(button->GetIconsSize(), 1.5f);
    EXPECT_EQ(button->GetIconsAlpha(), 77);
    button->SetDiscAlpha(9);
    EXPECT_EQ(button->get_Disc()->get_Alpha(), 9);

    // Theme: the disc from the on colour, every icon themed.
    button->SetTheme(DarkTheme());
    EXPECT_EQ(button->get_Colour(), Entry(3, true));
    EXPECT_EQ(ColourOf(IconPart(speaker)), Entry(0, true));
    EXPECT_EQ(ColourOf(IconPart(muted)), Entry(0, true));
    EXPECT_EQ(ColourOf(IconPart(muted, 1)), Entry(2, true)) << "the muted speaker's slash: its second pair";

    // Hover is its own: a tap posts the press and the activation only.
    RunFrames(1);
    Tap();
    EXPECT_EQ(s_Trace, (Trace{"post4", "Activated", "post16", "post8"}));
}

// An index with no icon yet shows nothing; the icon added there shows at
// once.
TEST_F(CircleVariantsInPlayer, AnIconAddedAtTheCurrentIndexShowsAtOnce)
{
    Ref<MultiIconButton> button =
        Place(New<MultiIconButton>(LightTheme(), 10, UiPalette::Get(3), UiPalette::Get(0), nullptr));
    Ref<IconWidget> first = (*button->get_Icons())[0];
    button->SetIndex(1);
    EXPECT_EQ(button->get_Index(), 1);
    EXPECT_FALSE(first->get_Container());
    EXPECT_EQ(Children(button->get_Body()), (NodeList{button->get_Disc()}));
    EXPECT_EQ(button->AddIcon(13), 1);
    EXPECT_EQ((*button->get_Icons())[1]->get_Container(), button->get_Body());
    button->SetIndex(-1);
    EXPECT_FALSE((*button->get_Icons())[1]->get_Container());
    EXPECT_EQ(Children(button->get_Body()), (NodeList{button->get_Disc()}));
}

// ---- SoundToggle ----

TEST_F(CircleVariantsInPlayer, SoundToggleStatesThemesAndLooks)
{
    Ref<SoundToggle> toggle = Place(New<SoundToggle>(LightTheme(), nullptr));
    EXPECT_FALSE(toggle->get_Disc());
    EXPECT_EQ(toggle->AudioTag, 0x10000);
    EXPECT_TRUE(toggle->get_KeyWhenDisabled());
    EXPECT_EQ(toggle->get_Body()->get_Alpha(), 0) << "the content starts faded out";
    EXPECT_EQ(toggle->get_Radius(), 19.0f);
    for (const Ref<MeshObjectNode>& shape : {toggle->OffShape, toggle->OnShape})
    {
        EXPECT_EQ(shape->get_GroupNumber(), Layers()->GetLayer25Index());
        EXPECT_EQ(shape->get_EngineLayer(), 1);
        EXPECT_FLOAT_EQ(shape->get_ScaleX(), 1.8181818f);
    }
    EXPECT_EQ(toggle->OffShape->get_Mesh(), (*Library()->padlockIcons)[0]);
    EXPECT_EQ(toggle->OnShape->get_Mesh(), (*Library()->padlockIcons)[1]);

    // (state, theme, enabled) -> the shape shown, its colour, the shortcut.
    struct Row
    {
        bool on;
        bool dark;
        bool enabled;
    };
    const Row rows[] = {
        {false, false, true}, {true, false, true},  {true, true, true},
        {false, true, true},  {false, true, false}, {true, false, false},
    };
    for (const Row& row : rows)
    {
        toggle->SetInteractable(row.enabled);
        toggle->SetTheme(ThemeFor(row.dark));
        toggle->SetState(row.on);
        const std::string name = std::to_string(row.on) + std::to_string(row.dark) + std::to_string(row.enabled);
        const Ref<MeshObjectNode> shown = row.on ? toggle->OnShape : toggle->OffShape;
        EXPECT_EQ(Children(toggle->get_Body()), (NodeList{shown})) << name;
        EXPECT_EQ(toggle->get_IsOn(), row.on) << name;
        EXPECT_EQ(toggle->OffShape->get_Color(), Entry(6, row.dark)) << name;
        EXPECT_EQ(toggle->OnShape->get_Color(), Entry(6, row.dark)) << name;
        EXPECT_EQ(toggle->get_Key(), row.on ? 0 : 273) << name;
        EXPECT_EQ(toggle->get_Radius(), row.enabled ? 19.0f : 0.0f) << name;
        EXPECT_EQ(toggle->get_IsEnabled(), row.enabled) << name;
    }
    EXPECT_TRUE(s_Trace.empty()) << "SetState posts nothing";
}

// A tap toggles: the new state's sub-type (128 on, 256 off) is posted with
// the button as its source before the button's own activation; hover is
// its own, and the radius grows to 21 under the finger.
TEST_F(CircleVariantsInPlayer, TappingTheSoundTogglePostsItsState)
{
    Ref<SoundToggle> toggle = Place(New<SoundToggle>(LightTheme(), nullptr));
    std::int32_t posted = 0;
    std::int32_t fromToggle = 0;
    Game::EventPattern everything;
    everything.Init(~std::uint64_t{0});
    const std::int32_t id = Game::SoundDirector::GetInstance()->AddEventListener(
        Game::GameEventCallback::FromCallable([toggle, &posted, &fromToggle](Ref<Game::GameEvent> event) {
            ++posted;
            fromToggle += event->widget == Ref<quarn::Object>(toggle) ? 1 : 0;
        }),
        everything);
    RunFrames(1);

    Finger(TouchPhase::Began);
    EXPECT_TRUE(toggle->get_IsHovered());
    EXPECT_EQ(toggle->get_Radius(), 21.0f);
    Finger(TouchPhase::Ended);
    EXPECT_EQ(s_Trace, (Trace{"post4", "post128", "Activated", "post16", "post8"}));
    EXPECT_TRUE(toggle->get_IsOn());
    EXPECT_EQ(Children(toggle->get_Body()), (NodeList{toggle->OnShape}));
    EXPECT_EQ(toggle->get_Body()->get_Alpha(), 255);
    NoFinger();
    EXPECT_EQ(toggle->get_Radius(), 19.0f) << "no finger: not hovered";

    s_Trace.clear();
    Tap();
    EXPECT_EQ(s_Trace, (Trace{"post4", "post256", "Activated", "post16", "post8"}));
    EXPECT_FALSE(toggle->get_IsOn());
    EXPECT_EQ(Children(toggle->get_Body()), (NodeList{toggle->OffShape}));
    EXPECT_EQ(toggle->get_Key(), 273);
    EXPECT_EQ(posted, 8);
    EXPECT_EQ(fromToggle, 8) << "every event has the toggle as its source";
    Game::SoundDirector::GetInstance()->RemoveEventListener(id);
}

// The up arrow works while the toggle is disabled; turned on so, the body
// shows at 255 and fades out again over 0.2 s with ease 3. On, the toggle
// has no shortcut.
TEST_F(CircleVariantsInPlayer, TheSoundToggleShortcutWorksWhileDisabled)
{
    Ref<FocusGroup> group = New<FocusGroup>();
    Ref<SoundToggle> toggle = Place(New<SoundToggle>(LightTheme(), group));
    toggle->SetInteractable(false);
    Key(273, group);
    EXPECT_EQ(s_Trace, (Trace{"post16", "post128", "Activated"}));
    EXPECT_TRUE(toggle->get_IsOn());
    ASSERT_TRUE(toggle->Fade);
    EXPECT_EQ(toggle->Fade->get_EaseType(), Game::EaseType::QuadInOut);
    EXPECT_FLOAT_EQ(toggle->Fade->GetDuration(), 0.2f);
    EXPECT_EQ(toggle->Fade->get_Target(), Ref<quarn::Object>(toggle->get_Body()));
    EXPECT_EQ(toggle->get_Body()->get_Alpha(), 255);
    RunFrames(1);
    EXPECT_EQ(toggle->get_Body()->get_Alpha(),
              OmbraEngine::Mathf::RoundToInt(Game::EaseFunctions::QuadInOut(0.1f, 255.0f, -255.0f, 0.2f)));
    RunFrames(1);
    EXPECT_EQ(toggle->get_Body()->get_Alpha(), 0);

    s_Trace.clear();
    Key(273, group);
    EXPECT_TRUE(s_Trace.empty()) << "no shortcut while on";
    EXPECT_TRUE(toggle->get_IsOn());

    // FadeContent: back in over 0.2 s, the last request winning.
    toggle->FadeContent(false);
    toggle->FadeContent(true);
    RunFrames(1);
    EXPECT_EQ(toggle->get_Body()->get_Alpha(),
              OmbraEngine::Mathf::RoundToInt(Game::EaseFunctions::QuadInOut(0.1f, 0.0f, 255.0f, 0.2f)));
    RunFrames(1);
    EXPECT_EQ(toggle->get_Body()->get_Alpha(), 255);

    // Enabled and on, turning on again changes nothing and fades nothing.
    toggle->SetInteractable(true);
    Ref<Game::Tween> fade = toggle->Fade;
    toggle->SetState(true);
    EXPECT_EQ(toggle->Fade, fade);
    toggle->SetState(false);
    toggle->SetState(true);
    EXPECT_FALSE(toggle->Fade) << "enabled: the body stays shown";
    EXPECT_EQ(toggle->get_Body()->get_Alpha(), 255);
}

// ---- GlyphButton ----

TEST_F(CircleVariantsInPlayer, GlyphButtonsByKind)
{
    struct Row
    {
        std::int32_t kind;
        bool turned;
        bool tagByKind;
        std::int32_t tag;
    };
    const Row rows[] = {
        {0, false, true, 8}, {1, true, true, 16},  {2, false, true, 32}, {3, true, true, 1},
        {4, false, true, 1}, {1, false, false, 1}, {2, true, false, 1},
    };
    for (const Row& row : rows)
    {
        const std::string name = std::to_string(row.kind) + " " + std::to_string(row.turned);
        Ref<GlyphButton> button =
            Place(New<GlyphButton>(row.kind, row.turned, LightTheme(), nullptr, 2, row.tagByKind, false, 1.5f));
        EXPECT_EQ(button->get_Kind(), row.kind) << name;
        EXPECT_EQ(button->AudioTag, row.tag) << name;
        EXPECT_EQ(button->get_ScaleX(), 1.5f) << name;
        Ref<MeshObjectNode> glyph = button->get_Glyph();
        EXPECT_EQ(glyph->get_Mesh(), (*Library()->playbackIcons)[row.kind]) << name;
        EXPECT_EQ(glyph->get_Rotation(), row.turned ? 180.0f : 0.0f) << name;
        EXPECT_EQ(glyph->get_ScaleX(), 1.0f) << name;
        EXPECT_EQ(glyph->get_EngineLayer(), 2) << name << ": the disc order";
        EXPECT_EQ(glyph->get_GroupNumber(), Layers()->GetLayer19Index()) << name << ": the glyphs' default layer";
        EXPECT_EQ(Children(button->get_Body()), (NodeList{glyph})) << name;
        ASSERT_TRUE(button->get_Disc()) << name;
        EXPECT_FALSE(button->get_Disc()->get_Container()) << name << ": the disc gave way";
        EXPECT_EQ(button->ToString()->ToUtf8(), "GlyphButton " + std::to_string(row.kind));
    }
    auto noDisc = New<GlyphButton>(1, false, LightTheme(), nullptr, -1, true, false, 1.0f);
    EXPECT_FALSE(noDisc->get_Disc());
    EXPECT_EQ(Children(noDisc->get_Body()), (NodeList{noDisc->get_Glyph()}));
    EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>(
        [] { New<GlyphButton>(5, false, LightTheme(), nullptr, 1, true, false, 1.0f); }));
}

TEST_F(CircleVariantsInPlayer, GlyphColourFollowsTheEnabledStateAndTheTheme)
{
    // (enabled, dark) -> the glyph's colour: pair 2 enabled, pair 6 disabled.
    struct Row
    {
        bool enabled;
        bool dark;
        std::int32_t entry;
    };
    const Row rows[] = {{true, false, 2}, {true, true, 2}, {false, false, 6}, {false, true, 6}};
    Ref<GlyphButton> button = Place(New<GlyphButton>(1, false, LightTheme(), nullptr, 1, true, false, 1.0f));
    EXPECT_EQ(button->get_Glyph()->get_Color(), Entry(2, false));
    for (const Row& row : rows)
    {
        button->set_IsEnabled(row.enabled);
        button->ApplyTheme(ThemeFor(row.dark));
        EXPECT_EQ(button->get_Glyph()->get_Color(), Entry(row.entry, row.dark))
            << row.enabled << " " << row.dark << ": at once without AnimatesColour";
        EXPECT_FALSE(button->ColourTween);
    }
    // The widget's theme operation is the same.
    button->SetTheme(LightTheme());
    EXPECT_EQ(button->get_Glyph()->get_Color(), Entry(6, false));
}

// Disabled on a dark theme: the second colour of pair 6; enabled with
// AnimatesColour, a tween of 0.2 s with ease 3 to the second colour of
// pair 2, frame by frame.
TEST_F(CircleVariantsInPlayer, AnAnimatedGlyphTweensToItsColour)
{
    Ref<GlyphButton> button = Place(New<GlyphButton>(0, false, DarkTheme(), nullptr, 1, true, true, 1.0f));
    EXPECT_EQ(button->get_Glyph()->get_Color(), Entry(2, true)) << "built at once";
    EXPECT_FALSE(button->ColourTween);
    button->set_IsEnabled(false);
    RunFrames(2);
    const Color32 from = Entry(6, true);
    EXPECT_EQ(button->get_Glyph()->get_Color(), from);

    button->set_IsEnabled(true);
    ASSERT_TRUE(button->ColourTween);
    EXPECT_EQ(button->ColourTween->get_EaseType(), Game::EaseType::QuadInOut);
    EXPECT_FLOAT_EQ(button->ColourTween->GetDuration(), 0.2f);
    EXPECT_EQ(button->ColourTween->get_Target(), Ref<quarn::Object>(button->get_Glyph()));
    EXPECT_EQ(button->get_Glyph()->get_Color(), from) << "nothing moved before the frame";
    RunFrames(1);
    const Color32 to = Entry(2, true);
    const float half = Game::EaseFunctions::QuadInOut(0.1f, 0.0f, 1.0f, 0.2f);
    EXPECT_EQ(button->get_Glyph()->get_Color(),
              Color32(Between(from.r, to.r, half), Between(from.g, to.g, half), Between(from.b, to.b, half), 255));
    RunFrames(1);
    EXPECT_EQ(button->get_Glyph()->get_Color(), to);

    // A request while a tween runs replaces it: the last one wins.
    button->set_IsEnabled(false);
    Ref<Game::Tween> first = button->ColourTween;
    button->set_IsEnabled(true);
    EXPECT_EQ(first->GetState(), Game::TweenState::Destroyed);
    RunFrames(3);
    EXPECT_EQ(button->get_Glyph()->get_Color(), to);
}

TEST_F(CircleVariantsInPlayer, ConsumePendingReturnsTheFlagOnce)
{
    auto button = New<GlyphButton>(2, false, LightTheme(), nullptr, 1, false, false, 1.0f);
    EXPECT_FALSE(button->get_Pending());
    EXPECT_FALSE(button->ConsumePending());
    button->set_Pending(true);
    EXPECT_TRUE(button->get_Pending());
    EXPECT_TRUE(button->ConsumePending());
    EXPECT_FALSE(button->get_Pending());
    EXPECT_FALSE(button->ConsumePending());
}

}  // namespace
}  // namespace GameTests::shape_player::circle_variants_tests
