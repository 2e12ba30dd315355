// The widget kit's drawn widgets in the running player, over the real tween
// engine at the player's fixed frame rate: circle buttons (style sets, hit
// areas, radius and colour tweens per frame), the icon widget's kinds and
// colours, and the pop icon button's palette colours.

#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Game/UI/Widgets/Buttons/PopIconButton.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::shape_player::widget_kit_tests
{
namespace
{

using Game::CircleButton;
using Game::ColorPair;
using Game::IconWidget;
using Game::MapTheme;
using Game::PopIconButton;
using Game::UiPalette;
using OmbraEngine::Rect;
using quarn::testing::Raises;

// The player's frames last 0.1 s.
constexpr float kFrame = 1.0f / GamePlayerTest::kFramesPerSecond;

// Both halves of the pair hold the same colour, so it comes out the same whichever half is picked.
// This colour is all that sets the two themes below apart, and the tests expect palette entries to
// give their first half under the light one and their second half under the dark one.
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

// Compares floats exactly, with no tolerance, so expected rectangles need values a float holds
// exactly, such as 25.5 or 60.
bool Same(Rect a, Rect b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Takes the half straight from the palette entry instead of resolving it for a theme, so an
// expected colour does not depend on the resolving that the widgets are tested for.
Color32 First(std::int32_t entry)
{
    return UiPalette::Get(entry)->get_First();
}
Color32 Second(std::int32_t entry)
{
    return UiPalette::Get(entry)->get_Second();
}

// Icon parts and discs may be of either mesh class. The As attempt comes first and gives an empty
// reference for the other class, which then goes through the Cast.
Color32 ColourOf(const Ref<Game::SceneNode>& node)
{
    if (Ref<MeshObjectNode> object = quarn::As<MeshObjectNode>(node))
        return object->get_Color();
    return quarn::Cast<MeshNode>(node)->get_Color();
}

// The shape library's player with a tween manager of its own.
class WidgetKitInPlayer : public ShapeLibraryInPlayer
{
protected:
    void SetUp() override
    {
        // The reset comes before the base fixture starts and, in TearDown, after it has ended, so
        // the two wrap the whole life of the scene. Keep them mirrored when adding steps.
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
    }
    void TearDown() override
    {
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    // Puts large first because it is what the tests vary most; the constructor takes it last. A
    // disc order of -1 gives a button without a disc, while -1 as the layer picks the default
    // layer. The button is on the main stage when it is returned.
    static Ref<CircleButton> Circle(bool large = false, std::int32_t discOrder = 1, std::int32_t layer = -1)
    {
        Ref<CircleButton> button = New<CircleButton>(LightTheme(), nullptr, discOrder, layer, large);
        Layers()->GetMainStack()->AddChild(button);
        return button;
    }
};

// ---- Circle buttons ----

TEST_F(WidgetKitInPlayer, CircleButtonsOfBothStyleSets)
{
    struct Row
    {
        const char* name;
        bool large;
        // Both sets share the selected radius of 36. In the large set the highlighted radius
        // equals the normal one, 27, so highlighting a large button does not change its size.
        float radii[4];  // normal, inactive, selected, highlighted
    };
    const Row rows[] = {
        {"regular", false, {20, 10, 36, 24}},
        {"large", true, {27, 12, 36, 27}},
    };
    for (const Row& row : rows)
    {
        // Disc order 3 differs from the helper's default of 1, so the engine layer check below
        // shows that the argument really reaches the disc.
        Ref<CircleButton> button = Circle(row.large, 3);
        EXPECT_EQ(button->get_Radius(), row.radii[0]) << row.name;
        EXPECT_EQ(button->get_RadiusInactive(), row.radii[1]) << row.name;
        EXPECT_EQ(button->get_RadiusSelected(), row.radii[2]) << row.name;
        EXPECT_EQ(button->get_RadiusHighlighted(), row.radii[3]) << row.name;
        const float r = row.radii[0];
        // The hit area is a square around the centre that reaches 10 units past the radius on each
        // side: radius 20 gives Rect(-30, -30, 60, 60), radius 27 gives Rect(-37, -37, 74, 74).
        EXPECT_TRUE(Same(button->get_HitRect(), Rect(-r - 10, -r - 10, 2 * r + 20, 2 * r + 20))) << row.name;
        ASSERT_TRUE(button->get_Disc()) << row.name;
        EXPECT_EQ(button->get_Disc()->get_Mesh(), Library()->GetUnitCircleMidDetail()) << row.name;
        EXPECT_EQ(button->get_Disc()->get_GroupNumber(), Layers()->GetLayer20Index()) << "layer -1: the widget layer";
        EXPECT_EQ(button->get_Disc()->get_EngineLayer(), 3) << "the disc order";
        EXPECT_FALSE(button->IsBadgeShown());
    }
    Ref<CircleButton> onLayer = Circle(false, 0, Layers()->GetLayer25Index());
    EXPECT_EQ(onLayer->get_Disc()->get_GroupNumber(), Layers()->GetLayer25Index());
    // The disc order -1 leaves get_Disc empty, so code that draws through the disc has to cope
    // with its absence; the colour set next must still be kept.
    Ref<CircleButton> noDisc = Circle(false, -1);
    EXPECT_FALSE(noDisc->get_Disc());
    noDisc->set_Colour(kRed);
    EXPECT_EQ(noDisc->get_Colour(), kRed) << "stored, nothing drawn";
    EXPECT_FALSE(noDisc->IsBadgeShown());
}

// One button goes through all the steps, so each step starts from the state and size the one
// before it left. Reordering the rows changes the expected radii.
TEST_F(WidgetKitInPlayer, CircleRadiusFollowsTheStateThroughItsTweens)
{
    Ref<CircleButton> button = Circle();
    EXPECT_EQ(button->RadiusTween->get_EaseType(), Game::EaseType::ElasticOut) << "grows in from scale 1";
    // Ends the opening tween, so the first step starts from a settled 20 and not from somewhere
    // along the elastic curve.
    button->SnapAll();
    EXPECT_EQ(button->GetBodyScale(), 20.0f);
    EXPECT_FALSE(button->RadiusTween);

    struct Step
    {
        const char* name;
        void (*act)(const Ref<CircleButton>& button);
        float radius;
        // The number of the ease the new tween must have; -1 marks a step that must not start a
        // tween, and its seconds are then unused.
        std::int32_t ease;
        float seconds;
    };
    // Growing steps expect ease 23 over 0.4 s and shrinking ones ease 26 over 0.2 s. Selection
    // outranks highlighting: highlighting a selected button leaves it at 36, and the 24 shows once
    // the selection is gone.
    const Step steps[] = {
        {"inactive shrinks", [](const Ref<CircleButton>& b) { b->SetInteractable(false); }, 10, 26, 0.2f},
        {"interactable grows", [](const Ref<CircleButton>& b) { b->SetInteractable(true); }, 20, 23, 0.4f},
        {"selected grows", [](const Ref<CircleButton>& b) { b->set_IsSelected(true); }, 36, 23, 0.4f},
        {"highlighted under the selection", [](const Ref<CircleButton>& b) { b->set_IsHighlighted(true); }, 36, -1, 0},
        {"deselected: highlighted", [](const Ref<CircleButton>& b) { b->set_IsSelected(false); }, 24, 26, 0.2f},
    };
    for (const Step& step : steps)
    {
        const float from = button->GetBodyScale();
        // Kept for the step without a tween: comparing with the earlier reference works whether
        // that was empty or not.
        Ref<Game::Tween> before = button->RadiusTween;
        step.act(button);
        EXPECT_EQ(button->get_Radius(), step.radius) << step.name;
        if (step.ease < 0)
        {
            EXPECT_EQ(button->RadiusTween, before) << step.name << ": no tween started";
            continue;
        }
        ASSERT_TRUE(button->RadiusTween) << step.name;
        EXPECT_EQ(button->RadiusTween->get_EaseType(), step.ease) << step.name;
        EXPECT_FLOAT_EQ(button->RadiusTween->GetDuration(), step.seconds) << step.name;
        EXPECT_EQ(button->RadiusTween->get_Target(), Ref<quarn::Object>(button->get_Body())) << step.name;
        // Checks the frames before the last one: a 0.2 s tween has frame 1 here, a 0.4 s tween
        // frames 1 to 3. The 1e-4 keeps float rounding from letting the final frame in, which is
        // run and checked after the loop.
        for (int frame = 1; frame * kFrame < step.seconds - 1e-4f; ++frame)
        {
            RunFrames(1);
            // The arguments are elapsed time, start value, change and duration. For the first step
            // that is a start of 20 and a change of -10, so shrinking passes a negative change.
            const float expected =
                Game::EaseFunctions::Get(step.ease)->Invoke(frame * kFrame, from, step.radius - from, step.seconds);
            EXPECT_NEAR(button->GetBodyScale(), expected, 1e-3f) << step.name << " frame " << frame;
        }
        RunFrames(1);
        EXPECT_FLOAT_EQ(button->GetBodyScale(), step.radius) << step.name;
        const float r = step.radius;
        EXPECT_TRUE(Same(button->get_HitRect(), Rect(-r - 10, -r - 10, 2 * r + 20, 2 * r + 20))) << step.name;
    }
    EXPECT_TRUE(button->get_IsEnabled());
    button->SetInteractable(false);
    EXPECT_FALSE(button->get_IsEnabled()) << "interactable is the enabled state";

    // The current radius again leaves the hit area alone.
    button->SetHitRect(Rect(1, 2, 3, 4));
    // SetHitRect has widened the given rectangle by the margin of 10 on each side: 1 - 10 = -9, 2
    // - 10 = -8, 3 + 20 = 23 and 4 + 20 = 24. Had SetRadius worked the area out again, it would be
    // centred on zero.
    button->SetRadius(button->get_Radius());
    EXPECT_TRUE(Same(button->get_HitRect(), Rect(-9, -8, 23, 24))) << "as the margin left it: not redone";
}

// The child added last is the top child, so the second button starts in front. Selecting the first
// reorders the row itself, and get_Radius gives the target of 36 before a single frame has run.
TEST_F(WidgetKitInPlayer, ASelectedCircleButtonMovesToTheFront)
{
    auto row = New<Game::SceneContainer>();
    Layers()->GetMainStack()->AddChild(row);
    Ref<CircleButton> first = New<CircleButton>(LightTheme(), nullptr, 1, -1, false);
    Ref<CircleButton> second = New<CircleButton>(LightTheme(), nullptr, 1, -1, false);
    row->AddChild(first);
    row->AddChild(second);
    EXPECT_EQ(row->topChild, Ref<Game::SceneNode>(second));
    first->set_IsSelected(true);
    EXPECT_EQ(row->topChild, Ref<Game::SceneNode>(first));
    EXPECT_EQ(first->get_Radius(), 36.0f);
}

TEST_F(WidgetKitInPlayer, CircleColourTweensAndSnaps)
{
    Ref<CircleButton> button = Circle();
    button->SnapAll();
    const Color32 start = button->get_Disc()->get_Color();
    button->set_Colour(kRed);
    ASSERT_TRUE(button->ColourTween);
    EXPECT_EQ(button->ColourTween->get_EaseType(), Game::EaseType::QuadInOut);
    EXPECT_FLOAT_EQ(button->ColourTween->GetDuration(), 0.2f);
    EXPECT_EQ(button->ColourTween->get_Target(), Ref<quarn::Object>(button->get_Disc()));
    RunFrames(1);
    const Color32 half = button->get_Disc()->get_Color();
    // After 0.1 s of 0.2 s the ease is at its midpoint, half the change. The subtraction is done
    // in int, so a falling channel gives a negative change, and the tolerance of 1 allows for
    // rounding to whole levels.
    EXPECT_NEAR(half.g, Game::EaseFunctions::QuadInOut(0.1f, start.g, kRed.g - start.g, 0.2f), 1.0f);
    RunFrames(1);
    EXPECT_EQ(button->get_Disc()->get_Color(), kRed);

    // The red channel alone is a change like any other.
    const Color32 redder(201, kRed.g, kRed.b, kRed.a);
    button->set_Colour(redder);
    EXPECT_EQ(button->get_Colour(), redder);
    EXPECT_TRUE(button->ColourTween);
    RunFrames(2);
    EXPECT_EQ(button->get_Disc()->get_Color(), redder);

    // Hidden: at once, no tween.
    button->set_IsVisible(false);
    button->set_Colour(kBlue);
    EXPECT_FALSE(button->ColourTween);
    EXPECT_EQ(button->get_Disc()->get_Color(), kBlue);
    // Needed for the next part: on a hidden button set_Colour starts no tween, and SnapAll would
    // have no colour tween to stop.
    button->set_IsVisible(true);

    // SnapAll: radius and colour at once, both tweens stopped.
    button->SetInteractable(false);
    button->set_Colour(kRed);
    // SnapAll clears the button's own reference, so the tween is held here to read its state
    // afterwards.
    Ref<Game::Tween> radiusTween = button->RadiusTween;
    button->SnapAll();
    EXPECT_EQ(button->GetBodyScale(), 10.0f);
    EXPECT_EQ(button->get_Disc()->get_Color(), kRed);
    EXPECT_FALSE(button->RadiusTween);
    EXPECT_FALSE(button->ColourTween);
    EXPECT_EQ(radiusTween->GetState(), Game::TweenState::Destroyed);
    RunFrames(3);
    EXPECT_EQ(button->GetBodyScale(), 10.0f) << "the stopped tween moves nothing";
}

// ---- The icon widget ----

TEST_F(WidgetKitInPlayer, EveryIconKindBuildsItsShape)
{
    struct Row
    {
        std::int32_t kind;
        std::int32_t parts;
        bool onLayer20;  // the camera's parts
    };
    const Row rows[] = {
        {0, 1, false},  {1, 1, false},  {2, 3, true},   {3, 2, false},  {4, 1, false},  {5, 1, false},
        {6, 1, false},  {7, 1, false},  {8, 1, false},  {9, 1, false},  {10, 1, false}, {11, 2, false},
        {12, 1, false}, {13, 1, false}, {14, 1, false}, {15, 1, false},
    };
    for (const Row& row : rows)
    {
        auto icon = New<IconWidget>(LightTheme(), row.kind, UiPalette::Get(2), false, 1, 40.0f);
        ASSERT_TRUE(icon->get_Shape()) << row.kind;
        // The icon has a single child, the shape container; the parts counted next are that
        // container's children.
        EXPECT_EQ(icon->get_ChildCount(), 1) << row.kind;
        EXPECT_EQ(icon->get_Shape()->get_ChildCount(), row.parts) << row.kind;
        const std::int32_t layer = row.onLayer20 ? Layers()->GetLayer20Index() : Layers()->GetLayer25Index();
        for (std::int32_t i = 0; i < row.parts; ++i)
        {
            Ref<MeshObjectNode> part = quarn::As<MeshObjectNode>(icon->get_Shape()->GetChildAt(i));
            ASSERT_TRUE(part) << row.kind;
            EXPECT_EQ(part->get_GroupNumber(), layer) << row.kind << " part " << i;
        }
    }
    // The values lie just below, just above and far above the range 0-15. The size is 40, so it is
    // the kind and not an empty size that leaves these icons without a shape.
    for (std::int32_t kind : {-1, 16, 100})
    {
        auto icon = New<IconWidget>(LightTheme(), kind, UiPalette::Get(2), false, 1, 40.0f);
        EXPECT_FALSE(icon->get_Shape()) << kind;
        EXPECT_EQ(icon->get_ChildCount(), 0) << kind;
    }
}

TEST_F(WidgetKitInPlayer, IconPlacementsFlipDirectionAndLayer)
{
    auto node = [](const Ref<IconWidget>& icon) {
        return quarn::Cast<MeshObjectNode>(icon->get_Shape()->GetChildAt(0));
    };
    auto right = New<IconWidget>(LightTheme(), 1, UiPalette::Get(2), false, 1, 40.0f);
    auto left = New<IconWidget>(LightTheme(), 1, UiPalette::Get(2), true, 1, 40.0f);
    EXPECT_EQ(node(right)->get_Mesh(), (*Library()->triangleIcons)[0]);
    EXPECT_EQ(node(left)->get_Mesh(), (*Library()->triangleIcons)[1]) << "Flip points left";
    EXPECT_EQ(node(left)->get_ScaleX(), 40.0f);

    // This constructor has no flip flag: its second argument is the arrow's direction, not a kind,
    // and the kind is 0. The expected rotation comes from an arrow the library builds for the same
    // direction.
    auto arrow = New<IconWidget>(LightTheme(), 6, UiPalette::Get(2), 1, 40.0f);
    EXPECT_EQ(arrow->get_Kind(), 0);
    EXPECT_EQ(node(arrow)->get_Rotation(), Library()->CreateArrowIcon(6, kRed, 0, 0, 1)->get_Rotation());
    EXPECT_EQ(node(arrow)->get_EngineLayer(), 1) << "the depth";

    auto padlock = New<IconWidget>(LightTheme(), 7, UiPalette::Get(2), false, 1, 40.0f);
    EXPECT_EQ(node(padlock)->get_Mesh(), (*Library()->padlockIcons)[1]) << "closed";
    EXPECT_EQ(node(padlock)->get_Y(), 0.08f);

    auto play = New<IconWidget>(LightTheme(), 15, UiPalette::Get(2), false, 1, 40.0f);
    EXPECT_EQ(node(play)->get_Mesh(), (*Library()->playbackIcons)[1]);
    // Unlike the triangle, whose scale is the icon size itself, this shape at size 40 is scaled to
    // 26 and moved 2 units left.
    EXPECT_FLOAT_EQ(node(play)->get_ScaleX(), 26.0f);
    EXPECT_FLOAT_EQ(node(play)->get_X(), -2.0f);

    // Kind 5 takes Layer, whose default lets the builder choose layer 25.
    auto bars = New<IconWidget>(LightTheme(), 5, UiPalette::Get(2), false, 1, 0.0f);
    // The icon was made with size 0 and so has no shape yet. The layer has to be set before
    // SetSize builds the parts on it.
    bars->set_Layer(Layers()->GetLayer20Index());
    bars->SetSize(40.0f);
    EXPECT_EQ(node(bars)->get_GroupNumber(), Layers()->GetLayer20Index());
}

TEST_F(WidgetKitInPlayer, IconSizeBuildsOnceEmptiesAndRebuilds)
{
    auto icon = New<IconWidget>(LightTheme(), 12, UiPalette::Get(2), false, 1, 0.0f);
    EXPECT_FALSE(icon->get_Shape()) << "size 0: not built";
    icon->SetSize(30.0f);
    // Holding the first container keeps it alive, so the comparison after the rebuild cannot be
    // fooled by a new one at the same address.
    Ref<Game::SceneContainer> built = icon->get_Shape();
    ASSERT_TRUE(built);
    icon->SetSize(30.0f);
    EXPECT_EQ(icon->get_Shape(), built) << "the same size builds once";
    icon->SetSize(0.0f);
    EXPECT_FALSE(icon->get_Shape());
    EXPECT_EQ(icon->get_ChildCount(), 0);
    icon->SetSize(30.0f);
    ASSERT_TRUE(icon->get_Shape());
    EXPECT_NE(icon->get_Shape(), built) << "rebuilt";
    EXPECT_EQ(icon->get_ChildCount(), 1);
    EXPECT_EQ(quarn::Cast<MeshObjectNode>(icon->get_Shape()->GetChildAt(0))->get_ScaleX(), 30.0f);
}

// For kind 3 the second pair depends on the main one: entries 0 and 1 go with 3, entries 2 and 5
// with 0. The icons have size 0, as the choice needs no shape, and the check is for the same pair
// object, not just equal colours.
TEST_F(WidgetKitInPlayer, SecondColoursOfTheTwoColourKinds)
{
    struct Row
    {
        std::int32_t kind;
        std::int32_t pair;
        std::int32_t second;
    };
    const Row rows[] = {
        {2, 2, 3}, {2, 0, 3}, {11, 0, 2}, {11, 5, 2}, {3, 0, 3}, {3, 1, 3}, {3, 2, 0}, {3, 5, 0}, {4, 2, 0}, {14, 3, 0},
    };
    for (const Row& row : rows)
    {
        auto icon = New<IconWidget>(LightTheme(), row.kind, UiPalette::Get(row.pair), false, 1, 0.0f);
        EXPECT_EQ(icon->GetSecondColour(), UiPalette::Get(row.second)) << row.kind << " with " << row.pair;
    }
}

TEST_F(WidgetKitInPlayer, IconThemesAndColours)
{
    // Built: the pairs resolved for the theme, the lens disc (the camera's
    // middle part) in the second pair.
    auto camera = New<IconWidget>(LightTheme(), 2, UiPalette::Get(2), false, 1, 40.0f);
    Ref<Game::SceneContainer> parts = camera->get_Shape();
    EXPECT_EQ(ColourOf(parts->GetChildAt(0)), First(2));
    EXPECT_EQ(ColourOf(parts->GetChildAt(1)), First(3));
    EXPECT_EQ(ColourOf(parts->GetChildAt(2)), First(2));

    auto keyhole = New<IconWidget>(LightTheme(), 3, UiPalette::Get(2), false, 1, 40.0f);
    keyhole->SetTheme(DarkTheme());
    EXPECT_EQ(ColourOf(keyhole->get_Shape()->GetChildAt(0)), Second(2));
    EXPECT_EQ(ColourOf(keyhole->get_Shape()->GetChildAt(1)), Second(0)) << "the keyhole: the second pair";
    // A later SetColour recolours every part with the main pair.
    keyhole->SetColour(UiPalette::Get(5));
    EXPECT_EQ(ColourOf(keyhole->get_Shape()->GetChildAt(0)), Second(5));
    EXPECT_EQ(ColourOf(keyhole->get_Shape()->GetChildAt(1)), Second(5));
    EXPECT_EQ(keyhole->get_Colour(), UiPalette::Get(5));

    auto muted = New<IconWidget>(LightTheme(), 11, UiPalette::Get(0), false, 1, 40.0f);
    muted->SetTheme(DarkTheme());
    EXPECT_EQ(ColourOf(muted->get_Shape()->GetChildAt(0)), Second(0));
    EXPECT_EQ(ColourOf(muted->get_Shape()->GetChildAt(1)), Second(2)) << "the slash";
    // A theme change must keep each part on its own pair, so the middle part stays on entry 3 and
    // changes to that entry's second half.
    camera->SetTheme(DarkTheme());
    EXPECT_EQ(ColourOf(camera->get_Shape()->GetChildAt(1)), Second(3));
    EXPECT_EQ(ColourOf(camera->get_Shape()->GetChildAt(2)), Second(2));

    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { camera->SetTheme(nullptr); }));
    auto noPair = New<IconWidget>(LightTheme(), 3, UiPalette::Get(2), false, 1, 40.0f);
    // Written to the field directly, as SetColour would also recolour the parts. SetTheme needs
    // the pair to resolve the new colours and raises without it.
    noPair->Colour = nullptr;
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { noPair->SetTheme(DarkTheme()); }));
    // Without a theme SetColour follows the profile's palette.
    auto plain = New<IconWidget>(LightTheme(), 12, UiPalette::Get(2), false, 1, 40.0f);
    plain->Theme = nullptr;
    plain->SetColour(UiPalette::Get(0));
    EXPECT_EQ(ColourOf(plain->get_Shape()->GetChildAt(0)), ColorPair::ResolveCurrent(UiPalette::Get(0)));
}

// ---- The pop icon button ----

TEST_F(WidgetKitInPlayer, PopIconButtonColoursAndHitSquare)
{
    auto button = New<PopIconButton>(LightTheme(), 1, nullptr, 30.0f);
    Ref<Game::SceneContainer> icon = button->get_Icon();
    ASSERT_EQ(icon->get_ChildCount(), 2) << "asset icon kind 1: the outline and its second part";
    EXPECT_EQ(icon->get_Container(), Ref<Game::SceneContainer>(button));
    EXPECT_EQ(ColourOf(icon->GetChildAt(0)), First(2));
    EXPECT_EQ(ColourOf(icon->GetChildAt(1)), First(0));
    EXPECT_EQ(quarn::Cast<MeshObjectNode>(icon->GetChildAt(0))->get_GroupNumber(), Layers()->GetLayer25Index());
    // Size 30 gives a square of side 51 around the centre, reaching 25.5 each way.
    EXPECT_TRUE(Same(button->get_HitRect(), Rect(-25.5f, -25.5f, 51.0f, 51.0f)));

    button->set_IsEnabled(false);
    EXPECT_EQ(ColourOf(icon->GetChildAt(0)), First(7));
    // Changing the theme while disabled must keep the disabled look: the outline stays on entry 7
    // and takes its dark half. The second part uses entry 0 in either state.
    button->SetTheme(DarkTheme());
    EXPECT_TRUE(button->get_IsDarkTheme());
    EXPECT_EQ(ColourOf(icon->GetChildAt(0)), Second(7));
    EXPECT_EQ(ColourOf(icon->GetChildAt(1)), Second(0));
    button->set_IsEnabled(true);
    EXPECT_EQ(ColourOf(icon->GetChildAt(0)), Second(2));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { button->SetTheme(nullptr); }));

    // A kind the library has no shape for draws nothing and still works.
    auto empty = New<PopIconButton>(LightTheme(), 5, nullptr, 30.0f);
    // The icon container exists even when it has no parts, so recolouring and Activate can go
    // through it as usual.
    ASSERT_TRUE(empty->get_Icon());
    EXPECT_EQ(empty->get_Icon()->get_ChildCount(), 0);
    empty->Activate();
    EXPECT_EQ(empty->get_Look(), 6);
}

}  // namespace
}  // namespace GameTests::shape_player::widget_kit_tests
