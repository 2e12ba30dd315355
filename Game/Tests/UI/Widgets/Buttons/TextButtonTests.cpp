// TextButton and its two variants on the grid face (letters 10 wide, spaces
// 5, lines 20 tall): the style values, the layout as tables of captions,
// anchors, minimum widths and directions (bounds, caption, background, hit
// rectangle), the optical inset, the side icon and the badge, the caption
// mixed into the background below full alpha, the colours by state and
// theme, the background tween stepped through the real tween engine, the
// setters that lay out only on a change, and the toggle's selected colour
// and the pulse button's marker flow.

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"
#include "Game/UI/Widgets/Buttons/PulseButton.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Buttons/ToggleTextButton.h"

namespace GameTests::text_button_tests
{

using Game::ColorPair;
using Game::IconWidget;
using Game::PulseButton;
using Game::StringKey;
using Game::TextButton;
using Game::TextButtonStyle;
using Game::TextId;
using Game::ToggleTextButton;
using Game::TweenManager;
using Game::UiPalette;
using OmbraEngine::Color32;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;
using quarn::Str;
using text_widgets::Theme;

// Texts for these two ids are put into the tables by ButtonScene and the tests themselves, so the
// widths worked out below depend on nothing but the captions written here.
constexpr TextId kCaption{4101};
constexpr TextId kOtherCaption{4102};

const Color32 kWhite(255, 255, 255, 255);
const Color32 kBlack(0, 0, 0, 255);
// The ink and back colours come in light and dark halves for a ColorPair. No two of the four share
// a channel value, so a check against one of them also catches a mixed-up half or a swapped
// channel.
const Color32 kInk(10, 20, 30, 255);
const Color32 kInkDark(200, 210, 220, 255);
const Color32 kBack(40, 50, 60, 255);
const Color32 kBackDark(90, 80, 70, 255);

// Rectangles and colours as text; -0 reads as 0 (an anchor of 0 gives -0).
std::string Describe(Rect r)
{
    // Adding 0.0f turns -0 into +0 and leaves other values alone. Without it std::to_string would
    // print "-0.000000", and two equal rectangles would differ as text.
    const auto text = [](float v) { return std::to_string(v + 0.0f); };
    return "(" + text(r.x) + ", " + text(r.y) + ", " + text(r.width) + ", " + text(r.height) + ")";
}

// Comparing colours as text makes a failed check print the four channels, alpha included.
std::string Describe(Color32 c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// Tests pass size 0 for a side icon, because the button gives that one its size, and 40 for a main
// icon, whose size decides the button's.
Ref<IconWidget> Icon(float size)
{
    return New<IconWidget>(nullptr, IconWidget::kSun, New<ColorPair>(kInk, kInkDark), false, 1, size);
}

// Frames of the tween engine at a fixed delta.
void Frames(std::int32_t count, float delta)
{
    // The engine moves on by count * delta in separate passes. The split matters where a flow
    // ends: a follow-up can start in one pass and advance in the next.
    for (std::int32_t i = 0; i < count; ++i)
        TweenManager::RunPass(Game::TweenPass::Frame, delta);
}

// The grid scene with a fresh shape library and the tween engine; the
// caption texts of both ids in both locales. A local of each test: its
// references stay on the stack, where the collector looks.
class ButtonScene
{
public:
    // Both members are fully built when this body runs, so the locale tables exist before texts go
    // into them. The shape library is reset first, so that no shapes from an earlier test are
    // reused.
    ButtonScene()
    {
        Game::ShapeLibrary::ResetInstance();
        spec90 = New<Game::FontSpec>(Str("Grid"), Str("unused"), 0, 90);
        spec45 = New<Game::FontSpec>(Str("Grid"), Str("unused"), 0, 45);
        SetCaption("Play");
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(kOtherCaption), "Back");
        // The right-to-left table gets a text for kCaption here and none for kOtherCaption, so the
        // tests that switch direction show kCaption.
        text_widgets::SetText(scene.rightToLeft, static_cast<std::int32_t>(kCaption), "ab");
    }
    // The destructor body runs before the members are destroyed, so the library lets go of its
    // shapes while the scene and the tween engine still exist.
    ~ButtonScene() { Game::ShapeLibrary::ResetInstance(); }
    ButtonScene(const ButtonScene&) = delete;
    ButtonScene& operator=(const ButtonScene&) = delete;

    // With no locale given, the text goes into the English table. A button already made keeps
    // showing its old text until something lays it out again, which the setter test makes use of.
    void SetCaption(const char* text, Ref<Game::LocaleInfo> locale = nullptr)
    {
        text_widgets::SetText(locale ? locale : scene.english, static_cast<std::int32_t>(kCaption), text);
    }
    // The caption is laid out during construction, so texts and the current table must be set
    // before this call. Leaving out the font gives size 90, hence scale 1, where style values
    // apply unchanged.
    Ref<TextButton> Make(float anchorX = 0.0f, float anchorY = 0.0f, Ref<IconWidget> sideIcon = nullptr,
                         Ref<Game::FontSpec> font = nullptr)
    {
        return New<TextButton>(nullptr, StringKey::FromTextId(kCaption), font ? font : spec90,
                               New<ColorPair>(kInk, kInkDark), New<ColorPair>(kBack, kBackDark), sideIcon, nullptr,
                               anchorX, anchorY, 3);
    }

    // Members are built in this order and destroyed in reverse, so the tween engine is there
    // before the scene and outlives it. Swapping the two would change that.
    tween::TweenScope tweens;
    text_widgets::TextWidgetScene scene;
    Ref<Game::FontSpec> spec90;
    Ref<Game::FontSpec> spec45;
};

TEST(TextButton, TheMobileStyleValuesAndTheStartingState)
{
    ButtonScene s;
    // The position in this array is the TextButtonStyle value, so a new or moved enumerator needs
    // the same change here.
    const float mobile[] = {4, 2, 6, 8, 24, 14, 30, -24, 90};
    for (std::int32_t i = 0; i < Game::kTextButtonStyleCount; ++i)
    {
        // The badge offset has two components and is read as a vector after the loop. Its slot
        // stays in the table so that the entries behind it keep their index.
        if (i == static_cast<std::int32_t>(TextButtonStyle::BadgeOffset))
            continue;
        EXPECT_EQ(TextButton::GetStyle(static_cast<TextButtonStyle>(i)), mobile[i]) << "style " << i;
    }
    EXPECT_EQ(TextButton::BadgeOffset(), Vector2(-24, -24));

    Ref<TextButton> button = s.Make();
    EXPECT_EQ(button->get_AudioTag(), 0x8000);
    EXPECT_EQ(button->GetOffset(), Vector2(0, 0));
    EXPECT_EQ(button->GetAlpha(), 255);
    EXPECT_EQ(button->GetMinWidth(), 0.0f);
    EXPECT_EQ(button->Scale, 1.0f) << "a 90 font is the reference size";
    // Scale is the font size over the reference size, here 45 / 90 = 0.5.
    EXPECT_EQ(s.Make(0, 0, nullptr, s.spec45)->Scale, 0.5f);
    EXPECT_EQ(button->ScaleValue(30.0f), 30.0f);
    EXPECT_EQ(Utf8(button->ToString()), "TextButton \"Play\"");

    auto icon = New<TextButton>(nullptr, Icon(40), New<ColorPair>(kBack, kBack), nullptr, nullptr, 1, 0.5f, 0.5f);
    EXPECT_EQ(icon->get_AudioTag(), 0x8000);
    EXPECT_EQ(Utf8(icon->ToString()), "TextButton icon 12");
    // The toggle and the pulse button are built through their own constructors, so the tag is
    // checked for them separately.
    auto toggle = New<ToggleTextButton>(nullptr, StringKey::FromTextId(kCaption), s.spec90, UiPalette::Get(1),
                                        UiPalette::Get(3), UiPalette::Get(4), nullptr, 0.0f, 0.0f);
    EXPECT_EQ(toggle->get_AudioTag(), 0x8000);
    EXPECT_EQ(New<PulseButton>(nullptr, Icon(40), UiPalette::Get(3), nullptr, 0.5f, 0.5f)->get_AudioTag(), 0x8000);
}

TEST(TextButton, TheLayoutByCaptionAnchorsMinimumWidthAndDirection)
{
    // With y pointing up and the anchor taken as a share of the size, the bounds start at -anchor
    // * size: for 72 wide and 0.5 that is -36, and the caption follows at -36 + 8 = -28. Right to
    // left the inset is measured from the other end, so "ab", 20 wide, starts at 52 - 8 - 20 = 24,
    // or at 200 - 8 - 20 = 172 with the minimum width. A round first letter takes one unit off
    // both the inset and the width: "cat" gives 30 + 7 + 24 = 61.
    ButtonScene s;
    struct Case
    {
        const char* name;
        const char* caption;
        bool rightToLeft;
        float anchorX;
        float anchorY;
        float minWidth;
        Rect bounds;
        Vector2 caption_at;
    };
    // "Play" is 40 x 20: w = 40 + 8 + 24 = 72, h = 20 + 2 + 6 = 28; the
    // caption hangs 2 below the top.
    const std::vector<Case> cases = {
        {"bottom-left anchor", "Play", false, 0, 0, 0, Rect(0, 0, 72, 28), Vector2(8, 26)},
        {"centred", "Play", false, 0.5f, 0.5f, 0, Rect(-36, -14, 72, 28), Vector2(-28, 12)},
        {"top-right anchor", "Play", false, 1, 1, 0, Rect(-72, -28, 72, 28), Vector2(-64, -2)},
        {"O is one unit further in", "Open", false, 0, 0, 0, Rect(0, 0, 71, 28), Vector2(7, 26)},
        {"so is lower-case o", "open", false, 0, 0, 0, Rect(0, 0, 71, 28), Vector2(7, 26)},
        {"c as C", "cat", false, 0, 0, 0, Rect(0, 0, 61, 28), Vector2(7, 26)},
        {"C", "Cat", false, 0, 0, 0, Rect(0, 0, 61, 28), Vector2(7, 26)},
        {"q", "quit", false, 0, 0, 0, Rect(0, 0, 71, 28), Vector2(7, 26)},
        {"d is not round", "dark", false, 0, 0, 0, Rect(0, 0, 72, 28), Vector2(8, 26)},
        {"minimum width: the caption stays left", "ab", false, 0, 0.5f, 200, Rect(0, -14, 200, 28), Vector2(8, 12)},
        {"a smaller minimum width changes nothing", "ab", false, 0, 0.5f, 30, Rect(0, -14, 52, 28), Vector2(8, 12)},
        {"right to left: the inset on the right", "ab", true, 0, 0.5f, 0, Rect(0, -14, 52, 28), Vector2(24, 12)},
        {"right to left with a minimum width: at the right end", "ab", true, 0, 0.5f, 200, Rect(0, -14, 200, 28),
         Vector2(172, 12)},
        {"right to left, centred", "ab", true, 0.5f, 0.5f, 200, Rect(-100, -14, 200, 28), Vector2(72, 12)},
    };
    for (const Case& c : cases)
    {
        Ref<Game::LocaleInfo> locale = c.rightToLeft ? s.scene.rightToLeft : s.scene.english;
        s.SetCaption(c.caption, locale);
        // The current table outlives a case, so each one sets it, and does so before Make, which
        // reads the text and the direction.
        Game::LocalisationManager::GetInstance()->SetCurrentTable(locale);
        Ref<TextButton> button = s.Make(c.anchorX, c.anchorY);
        // Most cases pass 0, the starting value, which leaves the layout from construction in
        // place. The others go through a second layout here.
        button->SetMinWidth(c.minWidth);
        const Rect b = button->GetBounds();
        EXPECT_EQ(Describe(b), Describe(c.bounds)) << c.name;
        EXPECT_EQ(button->get_CaptionLabel()->get_X(), c.caption_at.x) << c.name;
        EXPECT_EQ(button->get_CaptionLabel()->get_Y(), c.caption_at.y) << c.name;
        // The caption hangs from its top left corner in both directions, so the expected x is its
        // left edge even when the text is aligned to the right.
        EXPECT_EQ(button->get_CaptionLabel()->get_Anchor(), Vector2(0, 1)) << c.name;
        // The background square covers the bounds; the hit rectangle is 8
        // wider and 8 taller.
        Ref<Game::MeshObjectNode> back = button->get_Background();
        // The square is placed by its centre and scaled by half the size, since its mesh reaches
        // from -1 to 1. For 72 x 28 at the origin that means position (36, 14) and scale (36, 14).
        EXPECT_EQ(back->get_X(), b.x + b.width / 2) << c.name;
        EXPECT_EQ(back->get_Y(), b.y + b.height / 2) << c.name;
        EXPECT_EQ(back->get_ScaleX(), b.width / 2) << c.name;
        EXPECT_EQ(back->get_ScaleY(), b.height / 2) << c.name;
        EXPECT_EQ(Describe(button->get_HitRect()), Describe(Rect(b.x - 4, b.y - 4, b.width + 8, b.height + 8)))
            << c.name;
    }
}

TEST(TextButton, ACaptionStartingWithARoundLetterSitsOneUnitFurtherLeft)
{
    ButtonScene s;
    // Each call builds a new button, because changing the table does not touch an existing one.
    // The results are compared with each other, so this test holds for any inset, unlike the table
    // above.
    const auto captionX = [&s](const char* text) {
        s.SetCaption(text);
        return s.Make()->get_CaptionLabel()->get_X();
    };
    EXPECT_EQ(captionX("Open"), captionX("Park") - 1);
    EXPECT_EQ(captionX("cat"), captionX("Cat"));
    EXPECT_EQ(captionX("Quit"), captionX("quit"));
}

TEST(TextButton, TheSideIconStandsLeftOfTheBoundsAtNineTenthsOfTheCaptionHeight)
{
    ButtonScene s;
    Ref<IconWidget> icon = Icon(0);
    Ref<TextButton> button = s.Make(0, 0.5f, icon);
    // The caption is 20 tall and 0.9 * 20 = 18, which replaces the size 0 the icon was made with.
    EXPECT_EQ(icon->get_Size(), 18.0f);
    EXPECT_EQ(icon->get_Container(), Ref<Game::SceneContainer>(button));
    EXPECT_EQ(icon->get_X(), -14.0f) << "half the height left of the background";
    // The icon adds its 18 on the left: the left edge moves from 0 to -18 and the width grows from
    // 72 to 90, while the caption and background stay where they were.
    EXPECT_EQ(Describe(button->GetBounds()), Describe(Rect(-18, -14, 90, 28)));
    // The margin of 4 goes round the widened bounds, so a touch on the side icon counts as a touch
    // on the button: -18 - 4 = -22 and 90 + 8 = 98.
    EXPECT_EQ(Describe(button->get_HitRect()), Describe(Rect(-22, -18, 98, 36)));
    EXPECT_EQ(button->get_Background()->get_X(), 36.0f) << "the background leaves the icon out";
    EXPECT_TRUE(button->get_SideIconVisible());
    button->set_SideIconVisible(false);
    EXPECT_FALSE(button->get_SideIconVisible());
    EXPECT_FALSE(button->get_MainIconVisible()) << "no main icon";
    // Showing a main icon that does not exist has to be ignored without a crash, and the getter
    // goes on reporting false.
    button->set_MainIconVisible(true);
    EXPECT_FALSE(button->get_MainIconVisible());
}

TEST(TextButton, TheBadgeWidensTheButtonByThirtyTimesTheScaleAndGoesAgain)
{
    ButtonScene s;
    struct Case
    {
        const char* name;
        Ref<Game::FontSpec> font;
        bool rightToLeft;
        float widthWithout;
        float added;
        Vector2 badgeAt;
        float badgeScale;
    };
    // The badge sits at an offset from the top corner at the trailing end, and the top is 14 here
    // because the anchor is 0.5. The padding does not follow the scale, so the width is 72 for
    // both fonts, while the badge's own values do: at 0.5 the extra width is 15, the offset 12 and
    // the size 7.
    const std::vector<Case> cases = {
        // (0 + 102 - 24, -24 + 14)
        {"scale 1", s.spec90, false, 72, 30, Vector2(78, -10), 14},
        // The grid face is the same at 45: only the scale halves.
        {"scale 0.5", s.spec45, false, 72, 15, Vector2(87 - 12, -12 + 14), 7},
        // Right to left the badge is at the left end, the caption moved right.
        {"right to left", s.spec90, true, 52, 30, Vector2(24, -10), 14},
    };
    for (const Case& c : cases)
    {
        Game::LocalisationManager::GetInstance()->SetCurrentTable(c.rightToLeft ? s.scene.rightToLeft
                                                                                : s.scene.english);
        Ref<TextButton> button = s.Make(0, 0.5f, nullptr, c.font);
        // The caption position without a badge is the reference for the checks further down, both
        // with the badge shown and after it is hidden.
        const float captionX = button->get_CaptionLabel()->get_X();
        EXPECT_FALSE(button->get_BadgeVisible()) << c.name;
        button->SetBadge(false);
        EXPECT_FALSE(button->get_Badge()) << c.name << ": hiding makes none";
        button->SetBadge(true);
        // The node is kept in a local to show at the end that hiding does not throw it away: the
        // second SetBadge(true) must return this same object.
        Ref<Game::MeshObjectNode> badge = button->get_Badge();
        ASSERT_TRUE(badge) << c.name;
        EXPECT_TRUE(button->get_BadgeVisible()) << c.name;
        EXPECT_EQ(button->GetBounds().width, c.widthWithout + c.added) << c.name;
        EXPECT_EQ(badge->get_X(), c.badgeAt.x) << c.name;
        EXPECT_EQ(badge->get_Y(), c.badgeAt.y) << c.name;
        EXPECT_EQ(badge->get_ScaleX(), c.badgeScale) << c.name;
        EXPECT_EQ(badge->get_Alpha(), 128) << c.name;
        EXPECT_EQ(Describe(badge->get_Color()), Describe(kInk)) << c.name;
        // Left to right the room is added behind the caption, which stays put. Right to left it
        // opens at the left end, so the caption moves from 24 to 54.
        EXPECT_EQ(button->get_CaptionLabel()->get_X(), captionX + (c.rightToLeft ? c.added : 0.0f)) << c.name;
        button->SetBadge(false);
        EXPECT_FALSE(button->get_BadgeVisible()) << c.name;
        EXPECT_EQ(button->GetBounds().width, c.widthWithout) << c.name;
        EXPECT_EQ(button->get_CaptionLabel()->get_X(), captionX) << c.name;
        button->SetBadge(true);
        EXPECT_EQ(button->get_Badge(), badge) << c.name << ": made once";
    }
}

TEST(TextButton, BelowFullAlphaTheCaptionIsMixedIntoTheBackgroundAndOpaque)
{
    ButtonScene s;
    struct Case
    {
        const char* name;
        std::int32_t alpha;
        Color32 caption;
        Color32 background;
        Color32 shown;
    };
    // Each channel is (caption * alpha + background * (255 - alpha)) / 255, cut to a whole number.
    // The last case gives 200 * 128 / 255 = 100, (100 * 128 + 50 * 127) / 255 = 75 and (50 * 128 +
    // 250 * 127) / 255 = 149.6, so 149. At 255 the mix is skipped, which is why the caption's own
    // alpha of 200 survives there and is 255 in the other rows.
    const std::vector<Case> cases = {
        {"full alpha keeps the caption", 255, Color32(255, 255, 255, 200), kBlack, Color32(255, 255, 255, 200)},
        {"128 white over black: mid-grey", 128, kWhite, kBlack, Color32(128, 128, 128, 255)},
        {"0: the background", 0, kWhite, Color32(7, 8, 9, 255), Color32(7, 8, 9, 255)},
        {"per channel, integer division", 128, Color32(200, 100, 50, 255), Color32(0, 50, 250, 255),
         Color32(100, 75, 149, 255)},
    };
    for (const Case& c : cases)
    {
        Ref<IconWidget> icon = Icon(0);
        Ref<TextButton> button = s.Make(0, 0, icon);
        // The mix depends on all three values. Alpha comes last here, so the shown colour has to
        // be worked out from the background and caption set before it.
        button->SetBackgroundColour(c.background);
        button->SetCaptionRgb(c.caption);
        button->SetAlpha(c.alpha);
        EXPECT_EQ(Describe(button->get_CaptionLabel()->get_Color()), Describe(c.shown)) << c.name;
        EXPECT_EQ(button->get_CaptionLabel()->get_Alpha(), 255) << c.name << ": the label node stays opaque";
        // Background and side icon are really faded, while the caption gets its faded look through
        // its colour. If the label were faded as well, the alpha would count twice.
        EXPECT_EQ(button->get_Background()->get_Alpha(), c.alpha) << c.name;
        EXPECT_EQ(icon->get_Alpha(), c.alpha) << c.name;
        EXPECT_EQ(Describe(button->GetBackgroundColour()), Describe(c.background)) << c.name;
    }
    // An icon button fades its icon node instead.
    Ref<IconWidget> main = Icon(40);
    auto iconButton = New<TextButton>(nullptr, main, New<ColorPair>(kBack, kBack), nullptr, nullptr, 1, 0.5f, 0.5f);
    iconButton->SetAlpha(100);
    EXPECT_EQ(main->get_Alpha(), 100);
    EXPECT_EQ(iconButton->get_Background()->get_Alpha(), 100);
}

TEST(TextButton, TheColoursFollowTheEnabledStateAndTheTheme)
{
    ButtonScene s;
    struct Case
    {
        const char* name;
        bool enabled;
        Ref<Game::MapTheme> theme;  // given with SetTheme; null: none
        Color32 background;
        Color32 caption;
        Color32 sideIcon;
    };
    // The palette entries 6 and 7 are the pairs of the disabled state, and like the button's own
    // pairs they have a light and a dark half.
    const Ref<ColorPair> disabledBack = UiPalette::Get(6);
    const Ref<ColorPair> disabledCaption = UiPalette::Get(7);
    // The theme picks the half and the enabled state picks the pair. A disabled side icon takes
    // the disabled background colour, not the disabled caption colour, so it differs from the text
    // beside it.
    const std::vector<Case> cases = {
        {"enabled", true, nullptr, kBack, kInk, kInk},
        {"enabled, light theme", true, Theme(Color32(240, 240, 240, 255)), kBack, kInk, kInk},
        {"enabled, dark theme", true, Theme(Color32(20, 20, 20, 255)), kBackDark, kInkDark, kInkDark},
        {"disabled", false, nullptr, disabledBack->get_First(), disabledCaption->get_First(),
         disabledBack->get_First()},
        {"disabled, dark theme", false, Theme(Color32(20, 20, 20, 255)), disabledBack->get_Second(),
         disabledCaption->get_Second(), disabledBack->get_Second()},
    };
    for (const Case& c : cases)
    {
        Ref<IconWidget> icon = Icon(0);
        Ref<TextButton> button = s.Make(0, 0, icon);
        button->set_IsEnabled(c.enabled);
        // Without a theme the first half of a pair is used, the same as with a light one. The
        // theme comes after the enabled state, so SetTheme has to respect a state that is already
        // set.
        if (c.theme)
            button->SetTheme(c.theme);
        EXPECT_EQ(Describe(button->GetBackgroundColour()), Describe(c.background)) << c.name;
        EXPECT_EQ(Describe(button->get_CaptionLabel()->get_Color()), Describe(c.caption)) << c.name;
        // The icon's colour is read from the first node of its shape, which can be either of two
        // node types, so the type is tested before the cast.
        Ref<Game::SceneNode> part = icon->get_Shape()->GetChildAt(0);
        const Color32 drawn = quarn::Is<Game::MeshObjectNode>(part)
                                  ? quarn::Cast<Game::MeshObjectNode>(part)->get_Color()
                                  : quarn::Cast<Game::MeshNode>(part)->get_Color();
        EXPECT_EQ(Describe(drawn), Describe(c.sideIcon)) << c.name;
        EXPECT_FALSE(button->get_BackTween()) << c.name << ": state changes recolour at once";
    }
    // Enabled again: the pairs of the enabled state.
    Ref<TextButton> button = s.Make();
    // Going there and back shows that the disabled colours do not overwrite the button's own
    // pairs.
    button->set_IsEnabled(false);
    button->set_IsEnabled(true);
    EXPECT_EQ(Describe(button->GetBackgroundColour()), Describe(kBack));
    EXPECT_EQ(Describe(button->get_CaptionLabel()->get_Color()), Describe(kInk));
}

TEST(TextButton, ANewBackColourTweensTheBackgroundWithEaseThreeOverTwoTenths)
{
    ButtonScene s;
    Ref<TextButton> button = s.Make();
    const Color32 target(240, 100, 0, 255);
    button->set_BackColour(New<ColorPair>(target, target));
    Ref<Game::Tween> tween = button->get_BackTween();
    // The following lines read through the tween, so the test stops here if there is none.
    ASSERT_TRUE(tween);
    EXPECT_EQ(tween->duration, 0.2f);
    EXPECT_EQ(tween->easeType, Game::EaseType::QuadInOut);
    EXPECT_EQ(tween->target, Ref<quarn::Object>(button->get_Background()));
    // Half of the 0.2 has passed. The checks ask for a value strictly between the ends and not an
    // exact one, with red rising from 40 to 240 and blue falling from 60 to 0.
    Frames(1, 0.1f);
    const Color32 half = button->GetBackgroundColour();
    EXPECT_GT(half.r, kBack.r);
    EXPECT_LT(half.r, target.r);
    EXPECT_LT(half.b, kBack.b);
    // 0.1f + 0.1f is exactly 0.2f, so this frame ends the tween and the colour must be the target
    // itself.
    Frames(1, 0.1f);
    EXPECT_EQ(Describe(button->GetBackgroundColour()), Describe(target));

    // A second change stops the running tween.
    button->set_BackColour(New<ColorPair>(kBlack, kBlack));
    // This reference is held because the button replaces its tween with the next change, and the
    // old one's state could not be read through the button any more.
    Ref<Game::Tween> first = button->get_BackTween();
    button->set_BackColour(New<ColorPair>(kWhite, kWhite));
    // Left running, the first tween would go on writing black to the same background that the
    // second one is turning white.
    EXPECT_EQ(first->state, Game::TweenState::Destroyed);
    Frames(2, 0.1f);
    EXPECT_EQ(Describe(button->GetBackgroundColour()), Describe(kWhite));

    // Disabled: stored, the background keeps the disabled colour.
    button->set_IsEnabled(false);
    button->set_BackColour(New<ColorPair>(kBlack, kBlack));
    // No tween may run while disabled, since it would carry the background away from the disabled
    // colour. The new pair shows up once the button is enabled again.
    EXPECT_FALSE(button->get_BackTween());
    EXPECT_EQ(Describe(button->GetBackgroundColour()), Describe(UiPalette::Get(6)->get_First()));
    button->set_IsEnabled(true);
    EXPECT_EQ(Describe(button->GetBackgroundColour()), Describe(kBlack));

    // Without a back colour nothing is drawn differently.
    auto bare = New<TextButton>(nullptr, StringKey::FromTextId(kCaption), s.spec90, New<ColorPair>(kInk, kInk), nullptr,
                                nullptr, nullptr, 0.0f, 0.0f, 1);
    const Color32 before = bare->GetBackgroundColour();
    // A button built with a null background pair stays that way: giving it a pair, refreshing and
    // disabling it all leave the colour as it was.
    bare->SetBackgroundPair(New<ColorPair>(kBlack, kBlack), false);
    bare->RefreshBackground(true);
    bare->set_IsEnabled(false);
    EXPECT_EQ(Describe(bare->GetBackgroundColour()), Describe(before));
    EXPECT_FALSE(bare->get_BackTween());
}

TEST(TextButton, SettersLayOutAgainOnlyForAChangedValue)
{
    ButtonScene s;
    Ref<TextButton> button = s.Make(0, 0.5f);
    // The table changes under the button: only a relayout shows it.
    s.SetCaption("Quit game");
    const auto shown = [&button] { return Utf8(button->get_CaptionLabel()->get_Text()); };

    button->SetCaption(StringKey::FromTextId(kCaption));
    EXPECT_EQ(shown(), "Play") << "an equal key";
    button->SetMinWidth(0.0f);
    button->SetAnchorX(0.0f);
    button->SetFont(s.spec90);
    EXPECT_EQ(shown(), "Play") << "equal values";
    EXPECT_EQ(button->GetBounds().width, 72.0f);

    // A key with equal entries in another dictionary is another key.
    button->SetCaption(StringKey(kCaption, StringKey::NewParameters()));
    EXPECT_EQ(shown(), "Quit game");
    // Eight letters and a space make 85, the round Q has an inset of 7, and 24 follows: 116 in
    // all.
    EXPECT_EQ(button->GetBounds().width, 85 + 7 + 24.0f) << "Q is round";

    button->SetCaption(StringKey::FromTextId(kOtherCaption));
    EXPECT_EQ(shown(), "Back");
    EXPECT_EQ(button->GetCaption().key, kOtherCaption);
    // The same trick once more: "Done" can appear only if the change of minimum width below reads
    // the table. The caption needs 72, so the width becomes the full 150.
    text_widgets::SetText(s.scene.english, static_cast<std::int32_t>(kOtherCaption), "Done");
    button->SetMinWidth(150.0f);
    EXPECT_EQ(shown(), "Done");
    EXPECT_EQ(button->GetBounds().width, 150.0f);
    button->SetAnchorX(1.0f);
    EXPECT_EQ(button->GetBounds().x, -150.0f);
    button->SetFont(s.spec45);
    EXPECT_EQ(button->Scale, 0.5f);

    // The offset moves the caption by the change, also through a relayout.
    const float x = button->get_CaptionLabel()->get_X();
    const float y = button->get_CaptionLabel()->get_Y();
    button->SetOffset(5.0f, -3.0f);
    // The repeated call must not move the caption again. The offset is stored as a position
    // relative to the layout, so adding it a second time would give x + 10.
    button->SetOffset(5.0f, -3.0f);
    EXPECT_EQ(button->get_CaptionLabel()->get_X(), x + 5.0f);
    EXPECT_EQ(button->get_CaptionLabel()->get_Y(), y - 3.0f);
    // A layout places the caption afresh and has to add the stored offset, otherwise the caption
    // would jump back to x.
    button->Relayout();
    EXPECT_EQ(button->get_CaptionLabel()->get_X(), x + 5.0f);
    EXPECT_EQ(button->GetOffset(), Vector2(5, -3));
}

TEST(TextButton, ALanguageChangeLaysTheCaptionOutInTheNewLanguage)
{
    ButtonScene s;
    Ref<TextButton> button = s.Make(0, 0.5f);
    // The minimum width leaves free room, so the change of side is visible: "ab" goes to 200 - 8 -
    // 20 = 172 and "Play" returns to the inset of 8.
    button->SetMinWidth(200.0f);
    EXPECT_EQ(button->get_CaptionLabel()->get_X(), 8.0f);
    text_widgets::NotifyLocaleChanged(s.scene.rightToLeft);
    EXPECT_EQ(Utf8(button->get_CaptionLabel()->get_Text()), "ab");
    EXPECT_EQ(button->get_CaptionLabel()->get_RightToLeft(), 1);
    EXPECT_EQ(button->get_CaptionLabel()->get_X(), 172.0f) << "at the right end";
    text_widgets::NotifyLocaleChanged(s.scene.english);
    EXPECT_EQ(Utf8(button->get_CaptionLabel()->get_Text()), "Play");
    EXPECT_EQ(button->get_CaptionLabel()->get_X(), 8.0f);
}

TEST(TextButton, AnIconButtonCentresItsIconInItsPaddedSquare)
{
    ButtonScene s;
    Ref<IconWidget> icon = Icon(40);
    Ref<IconWidget> second = Icon(0);
    auto button = New<TextButton>(nullptr, icon, New<ColorPair>(kBack, kBack), second, nullptr, 1, 0.5f, 0.5f);
    EXPECT_FALSE(button->get_CaptionLabel());
    EXPECT_EQ(button->get_MainIcon(), icon);
    EXPECT_EQ(icon->get_X(), 0.0f);
    EXPECT_EQ(icon->get_Y(), 0.0f);
    // There is no caption to measure, so the side icon follows the main icon: 0.9 * 40 = 36.
    EXPECT_EQ(second->get_Size(), 36.0f) << "0.9 x the icon";
    // 40 + 2 x 4, and the side icon on the left.
    EXPECT_EQ(Describe(button->GetBounds()), Describe(Rect(-24 - 36, -24, 48 + 36, 48)));
    EXPECT_TRUE(button->get_MainIconVisible());
    button->set_MainIconVisible(false);
    EXPECT_FALSE(icon->get_IsVisible());
    // The badge takes the icon's colour (there is no caption colour).
    button->SetBadge(true);
    // The extra room for the badge adds to that of the side icon: 48 + 36 + 30 = 114.
    EXPECT_EQ(button->GetBounds().width, 48 + 36 + 30.0f);
    EXPECT_EQ(Describe(button->get_Badge()->get_Color()), Describe(kInk));
}

// ---- The toggle ----

TEST(TextButton, AToggleShowsItsSelectedColourWhileSelected)
{
    ButtonScene s;
    const Color32 selected(0, 200, 100, 255);
    auto toggle =
        New<ToggleTextButton>(nullptr, StringKey::FromTextId(kCaption), s.spec90, New<ColorPair>(kInk, kInk),
                              New<ColorPair>(kBack, kBack), New<ColorPair>(selected, selected), nullptr, 0.0f, 0.5f);
    EXPECT_TRUE(toggle->get_IsToggle());
    EXPECT_EQ(toggle->get_Background()->get_EngineLayer(), 1) << "depth 1";
    EXPECT_FALSE(toggle->get_SideIcon());
    EXPECT_EQ(Describe(toggle->GetBackgroundColour()), Describe(kBack));

    toggle->set_IsSelected(true);
    ASSERT_TRUE(toggle->get_BackTween()) << "a selection change animates";
    // Two frames of 0.1 cover the background tween of 0.2, so the colour has arrived when it is
    // read.
    Frames(2, 0.1f);
    EXPECT_EQ(Describe(toggle->GetBackgroundColour()), Describe(selected));

    // An enabled change keeps the selected colour of a selected toggle.
    toggle->set_IsEnabled(false);
    toggle->set_IsEnabled(true);
    EXPECT_EQ(Describe(toggle->GetBackgroundColour()), Describe(selected));

    // Replacing the colour of a selected toggle shows at once, unlike the selection change before
    // it, which is why no frames are run here.
    toggle->SetSelectedColour(New<ColorPair>(kWhite, kWhite));
    EXPECT_FALSE(toggle->get_BackTween()) << "at once";
    EXPECT_EQ(Describe(toggle->GetBackgroundColour()), Describe(kWhite));

    // White was stored as the selected colour only, so deselecting brings back the normal pair
    // given at construction.
    toggle->set_IsSelected(false);
    Frames(2, 0.1f);
    EXPECT_EQ(Describe(toggle->GetBackgroundColour()), Describe(kBack));
}

// ---- The pulse button ----

TEST(TextButton, APulseButtonReservesRoomForItsMarkerLeftOfTheIcon)
{
    ButtonScene s;
    Ref<IconWidget> icon = Icon(40);
    auto button = New<PulseButton>(nullptr, icon, UiPalette::Get(3), nullptr, 0.5f, 0.5f);
    // 48 x 48 and 0.6 x 48 = 28.8 more.
    EXPECT_FLOAT_EQ(button->GetBounds().width, 76.8f);
    EXPECT_FLOAT_EQ(button->GetBounds().x, -38.4f);
    EXPECT_FLOAT_EQ(icon->get_X(), 24.0f + 28.8f - 38.4f);
    EXPECT_EQ(icon->get_Y(), 0.0f);
    Ref<Game::MeshObjectNode> marker = button->get_Marker();
    // The marker lies 0.38 of the height in from the left edge: 18.24 - 38.4 = -20.16, left of the
    // icon at 14.4.
    EXPECT_FLOAT_EQ(marker->get_X(), 0.38f * 48.0f - 38.4f);
    EXPECT_EQ(marker->get_ScaleX(), 8.0f);
    EXPECT_EQ(marker->get_EngineLayer(), 1);
    EXPECT_EQ(Describe(marker->get_Color()), Describe(PulseButton::kIdleColour));
    // The extra width follows from the second argument alone: 0.6 * 10 = 6, whatever the 100 says.
    EXPECT_EQ(button->GetExtraWidth(100.0f, 10.0f), 6.0f);
}

TEST(TextButton, TheMarkerIsIdleAtTheEndsAndPulseColouredInTheMiddle)
{
    ButtonScene s;
    auto button = New<PulseButton>(nullptr, Icon(40), UiPalette::Get(3), nullptr, 0.5f, 0.5f);
    struct Case
    {
        float t;
        Color32 colour;
        std::int32_t tolerance;
    };
    const Color32 idle = PulseButton::kIdleColour;
    const Color32 pulse = PulseButton::kPulseColour;
    // The colour runs to the pulse colour at 0.5 and back again, so 0.25 and 0.75 must look alike.
    // One unit of tolerance covers the rounding of the mean, while the ends and the peak must
    // match exactly.
    const std::vector<Case> cases = {
        {0.0f, idle, 0},
        {0.5f, pulse, 0},
        {1.0f, idle, 0},
        // Half way up and half way down: the mean of the two.
        {0.25f, Color32(154, 68, 80, 255), 1},
        {0.75f, Color32(154, 68, 80, 255), 1},
    };
    for (const Case& c : cases)
    {
        button->SetPulse(c.t);
        const Color32 shown = button->get_Marker()->get_Color();
        EXPECT_NEAR(shown.r, c.colour.r, c.tolerance) << c.t;
        EXPECT_NEAR(shown.g, c.colour.g, c.tolerance) << c.t;
        EXPECT_NEAR(shown.b, c.colour.b, c.tolerance) << c.t;
        EXPECT_EQ(shown.a, 255) << c.t;
    }
}

TEST(TextButton, PulsingRunsOneFlowAfterAnotherUntilItIsTurnedOff)
{
    ButtonScene s;
    auto button = New<PulseButton>(nullptr, Icon(40), UiPalette::Get(3), nullptr, 0.5f, 0.5f);
    button->SetPulsing(true);
    Ref<Game::TweenFlow> flow = button->get_Flow();
    ASSERT_TRUE(flow);
    // The button wraps each pulse in a flow with a single tween, starting at 0. The tween's target
    // is the button itself, whose pulse value it drives.
    ASSERT_EQ(flow->GetItems()->Count(), 1);
    Ref<Game::TweenTimelineItem> item = (*flow->GetItems())[0];
    EXPECT_EQ(item->startTime, 0.0f);
    Ref<Game::Tween> pulse = quarn::Cast<Game::Tween>(item->tween);
    EXPECT_EQ(pulse->duration, 1.0f);
    EXPECT_EQ(pulse->easeType, Game::EaseType::Linear);
    EXPECT_EQ(pulse->target, Ref<quarn::Object>(button));

    std::vector<float> values;
    // Quarters are exact in float and four of them fill the duration of 1, so the values can be
    // compared for equality. The 1.0 of the last frame is not seen, because the follow-up flow has
    // already set the value to 0.
    for (std::int32_t i = 0; i < 4; ++i)
    {
        Frames(1, 0.25f);
        values.push_back(button->get_PulseValue());
    }
    // The fourth frame completes the flow; a new one starts from 0.
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
    // The first flow is finished and the button holds a new object, so the endless pulse is a
    // chain of single flows, each started when the one before completes.
    Ref<Game::TweenFlow> second = button->get_Flow();
    ASSERT_TRUE(second);
    EXPECT_NE(second, flow);
    EXPECT_TRUE(flow->didComplete);

    // Off: the running pulse finishes and no other follows.
    Frames(2, 0.25f);
    button->SetPulsing(false);
    button->SetPulsing(false);
    EXPECT_EQ(button->get_Flow(), second);
    Frames(2, 0.25f);
    EXPECT_FALSE(button->get_Flow());
    // A pulse that runs out stays at 1.0 and is not reset to 0. The marker is idle all the same,
    // since both ends of the pulse have the idle colour.
    EXPECT_EQ(button->get_PulseValue(), 1.0f);
    EXPECT_EQ(Describe(button->get_Marker()->get_Color()), Describe(PulseButton::kIdleColour));
    Frames(4, 0.25f);
    EXPECT_FALSE(button->get_Flow());
    // No tween may stay behind in the engine once the last flow has ended.
    EXPECT_EQ(s.tweens.Registered(), 0);
}

TEST(TextButton, StopPulseEndsAFlowOnlyOncePulsingIsOff)
{
    ButtonScene s;
    auto button = New<PulseButton>(nullptr, Icon(40), UiPalette::Get(3), nullptr, 0.5f, 0.5f);
    button->SetPulsing(true);
    // At 0.5 the marker has its full pulse colour, so the idle colour checked below can come only
    // from the reset.
    Frames(1, 0.5f);
    // StopPulse does nothing while pulsing is on, so SetPulsing(false) has to come first for the
    // flow to be cut short.
    button->StopPulse();
    ASSERT_TRUE(button->get_Flow()) << "still pulsing";
    Ref<Game::TweenFlow> flow = button->get_Flow();
    button->SetPulsing(false);
    button->StopPulse();
    EXPECT_FALSE(button->get_Flow());
    EXPECT_EQ(flow->state, Game::TweenState::Destroyed);
    // A flow that is cut short is destroyed without completing, and the value goes back to 0, in
    // contrast to the 1.0 left by a pulse that runs to its end.
    EXPECT_FALSE(flow->didComplete);
    EXPECT_EQ(button->get_PulseValue(), 0.0f);
    EXPECT_EQ(Describe(button->get_Marker()->get_Color()), Describe(PulseButton::kIdleColour));
    // On again starts a new pulse.
    button->SetPulsing(true);
    EXPECT_TRUE(button->get_Flow());
}

TEST(TextButton, APulseButtonTakenOutOfItsContainerStopsPulsing)
{
    ButtonScene s;
    auto holder = New<Game::SceneContainer>();
    auto button = New<PulseButton>(nullptr, Icon(40), UiPalette::Get(3), nullptr, 0.5f, 0.5f);
    holder->AddChild(button);
    button->SetPulsing(true);
    Frames(1, 0.25f);
    // The button drops its flow on removal, so this reference is needed to see what became of it.
    Ref<Game::TweenFlow> flow = button->get_Flow();
    // Removal has to turn pulsing off as well as end the flow. With the flag still on, the button
    // could go on starting pulses outside any container.
    holder->RemoveChild(button);
    EXPECT_FALSE(button->get_IsPulsing());
    EXPECT_FALSE(button->get_Flow());
    EXPECT_EQ(flow->state, Game::TweenState::Destroyed);
    EXPECT_EQ(button->get_PulseValue(), 0.0f);
    // Nothing restarts it.
    Frames(8, 0.25f);
    EXPECT_FALSE(button->get_Flow());
    EXPECT_EQ(s.tweens.Registered(), 0);

    // The same for a container emptied at once.
    holder->AddChild(button);
    button->SetPulsing(true);
    holder->RemoveAllChildren();
    EXPECT_FALSE(button->get_IsPulsing());
    EXPECT_FALSE(button->get_Flow());
}

}  // namespace GameTests::text_button_tests
