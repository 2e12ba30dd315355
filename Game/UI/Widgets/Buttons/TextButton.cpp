/*
 * Lays out a button around one main node, either a caption label or an icon, with an optional side
 * icon, badge and coloured background. The constructors hand that node to AttachCaption, which
 * records its starting position and runs the first Layout; later changes to text, font, width,
 * anchor or badge go through Relayout, which measures again and calls Layout. Bounds is what
 * Layout leaves behind for placing the badge. Colours take a separate path: ApplyColours and
 * SetTheme choose pairs by IsEnabled, and ApplyCaptionColour derives the label's final colour from
 * CaptionRgb, Alpha and the background.
 */
#include "Game/UI/Widgets/Buttons/TextButton.h"

#include <algorithm>
#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Screens/GameMath.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

// Sections: construction and style - layout - badge and state - colours.

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;
using Style = TextButtonStyle;

void TextButton::QuarnDescribe(quarn::ClassBuilder<TextButton>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_IMPLEMENTS(LocaleChangeListener);
    QUARN_FIELD(Caption, FieldFlags::Private);
    QUARN_FIELD(AnchorX, FieldFlags::Private);
    QUARN_FIELD(AnchorY, FieldFlags::Private);
    QUARN_FIELD(CaptionNode, FieldFlags::Private);
    QUARN_FIELD(CaptionBase, FieldFlags::Private);
    QUARN_FIELD(Offset, FieldFlags::Private);
    QUARN_FIELD(Font, FieldFlags::Private);
    QUARN_FIELD(CaptionLabel, FieldFlags::Private);
    QUARN_FIELD(MainIcon, FieldFlags::Private);
    QUARN_FIELD(Badge, FieldFlags::Private);
    QUARN_FIELD(Background, FieldFlags::Private);
    QUARN_FIELD(SideIcon, FieldFlags::Private);
    QUARN_FIELD(SideIconColour, FieldFlags::Private);
    QUARN_FIELD(Depth, FieldFlags::Private);
    QUARN_FIELD(Theme, FieldFlags::Private);
    QUARN_FIELD(BackColour, FieldFlags::Private);
    QUARN_FIELD(TextColour, FieldFlags::Private);
    QUARN_FIELD(CaptionRgb, FieldFlags::Private);
    QUARN_FIELD(BackTween, FieldFlags::Private);
    QUARN_FIELD(Bounds, FieldFlags::Private);
    QUARN_FIELD(MinWidth, FieldFlags::Private);
    QUARN_FIELD(Scale, FieldFlags::Private);
    QUARN_FIELD(Alpha, FieldFlags::Private);
    QUARN_METHOD(RefreshBackground, MethodFlags::Virtual);
    QUARN_METHOD(SetBackgroundPair, MethodFlags::Virtual);
    QUARN_METHOD(GetExtraWidth, MethodFlags::Virtual);
    QUARN_METHOD(OnLocaleChanged, MethodFlags::Virtual);
    QUARN_METHOD(GetStyle);
    QUARN_METHOD(BadgeOffset);
    QUARN_METHOD(AttachCaption);
    QUARN_METHOD(CaptionInset);
    QUARN_METHOD(Relayout);
    QUARN_METHOD(Layout);
    QUARN_METHOD(GetCaption);
    QUARN_METHOD(SetCaption);
    QUARN_METHOD(GetFont);
    QUARN_METHOD(SetFont);
    QUARN_METHOD(GetMinWidth);
    QUARN_METHOD(SetMinWidth);
    QUARN_METHOD(GetAnchorX);
    QUARN_METHOD(SetAnchorX);
    QUARN_METHOD(GetOffset);
    QUARN_METHOD(SetOffset);
    QUARN_METHOD(SetBadge);
    QUARN_METHOD(GetAlpha);
    QUARN_METHOD(SetAlpha);
    QUARN_METHOD(GetBounds);
    QUARN_METHOD(ScaleValue);
    QUARN_METHOD(ApplyColours);
    QUARN_METHOD(get_BackColour);
    QUARN_METHOD(set_BackColour);
    QUARN_METHOD(GetCaptionRgb);
    QUARN_METHOD(SetCaptionRgb);
    QUARN_METHOD(GetBackgroundColour);
    QUARN_METHOD(SetBackgroundColour);
    QUARN_METHOD(get_SideIconVisible);
    QUARN_METHOD(set_SideIconVisible);
    QUARN_METHOD(get_MainIconVisible);
    QUARN_METHOD(set_MainIconVisible);
    QUARN_METHOD(get_BadgeVisible);
    QUARN_METHOD(get_CaptionLabel);
    QUARN_METHOD(get_MainIcon);
    QUARN_METHOD(get_SideIcon);
    QUARN_METHOD(get_Badge);
    QUARN_METHOD(get_Background);
    QUARN_METHOD(get_BackTween);
}

// --- construction and style --------------------------------------------------------

Ref<PlatformValue<float>> TextButton::StyleValue(Style index)
{
    // The table is built on the first request and kept in s_Style, so later calls only index it.
    if (!s_Style)
    {
        auto values = quarn::Array<Ref<PlatformValue<float>>>::New(kTextButtonStyleCount);
        for (std::int32_t i = 0; i < kTextButtonStyleCount; ++i)
        {
            const std::array<float, 2>& row = kTextButtonStyle[static_cast<std::size_t>(i)];
            (*values)[i] = New<PlatformValue<float>>(quarn::Array<float>::From({row[0], row[1]}));
        }
        s_Style = values;
    }
    return (*s_Style)[static_cast<std::int32_t>(index)];
}

float TextButton::GetStyle(Style index)
{
    return StyleValue(index)->Get();
}

Vector2 TextButton::BadgeOffset()
{
    if (!s_BadgeOffset)
    {
        // The row's two numbers each serve as both x and y: a row of {3, 5} becomes the vectors
        // (3, 3) and (5, 5).
        const std::array<float, 2>& row = kTextButtonStyle[static_cast<std::size_t>(Style::BadgeOffset)];
        s_BadgeOffset = New<PlatformValue<Vector2>>(
            quarn::Array<Vector2>::From({Vector2(row[0], row[0]), Vector2(row[1], row[1])}));
    }
    return s_BadgeOffset->Get();
}

TextButton::TextButton(Ref<MapTheme> theme, StringKey caption, Ref<FontSpec> font, Ref<ColorPair> textColour,
                       Ref<ColorPair> backColour, Ref<IconWidget> sideIcon, Ref<FocusGroup> group, float anchorX,
                       float anchorY, std::int32_t depth)
    : PopButton(group)
{
    AudioTag = kAudioTag;
    Theme = theme;
    Caption = caption;
    Font = font;
    TextColour = textColour;
    BackColour = backColour;
    AnchorX = anchorX;
    AnchorY = anchorY;
    Depth = depth;
    // Without a font there is no label, no layout and no background, and the button isn't
    // registered for locale changes. Relayout then finds neither label nor icon and returns.
    if (!font)
        return;
    // The formatted text carries its locale, which chooses both the font and the reading direction
    // below; Relayout repeats the same pairing when the language changes.
    const LocalizedString text = LocalisationManager::GetInstance()->GetCurrentTable()->Format(Caption);
    CaptionLabel =
        New<LabelNode>(font->GetFont(text.locale), text.text, LabelNode::DefaultSpacing(),
                       text.locale->IsRightToLeft() ? 1 : 0, ShapeLibrary::Layers()->GetLayer25Index(), Depth, nullptr);
    CaptionLabel->set_Color(ColorPair::ResolveCurrent(TextColour));
    CaptionLabel->SetAnchor(0.0f, 1.0f);
    // Measured from the button's top left corner, with negative y going down; Layout later shifts
    // it to fit the anchors.
    CaptionLabel->SetPosition(GetStyle(Style::CaptionInset), -GetStyle(Style::SpaceAbove));
    const Rect box = CaptionLabel->GetTextRect();
    AttachCaption(CaptionLabel, sideIcon, box.height, box.width + CaptionInset() + GetStyle(Style::CaptionPadding),
                  box.height + GetStyle(Style::SpaceAbove) + GetStyle(Style::SpaceBelow));
    // Registered last, when the label and the layout that OnLocaleChanged works on exist.
    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
}

TextButton::TextButton(Ref<MapTheme> theme, Ref<IconWidget> mainIcon, Ref<ColorPair> backColour,
                       Ref<IconWidget> secondIcon, Ref<FocusGroup> group, std::int32_t depth, float anchorX,
                       float anchorY)
    : PopButton(group)
{
    AudioTag = kAudioTag;
    Theme = theme;
    BackColour = backColour;
    AnchorX = anchorX;
    AnchorY = anchorY;
    Depth = depth;
    MainIcon = mainIcon;
    const float size = mainIcon->get_Size();
    const float padding = GetStyle(Style::IconPadding);
    // Puts the icon's centre in the middle of its padded square: a size of 40 with a padding of 5
    // gives (25, -25) in a 50 by 50 box.
    mainIcon->SetPosition(size / 2.0f + padding, -size / 2.0f - padding);
    AttachCaption(mainIcon, secondIcon, size, size + 2.0f * padding, size + 2.0f * padding);
}

Ref<quarn::String> TextButton::ToString()
{
    if (CaptionLabel)
        return quarn::Str("TextButton \"" + CaptionLabel->get_Text()->ToUtf8() + "\"");
    if (MainIcon)
        return quarn::Str("TextButton icon " + std::to_string(MainIcon->get_Kind()));
    return quarn::Str("TextButton");
}

// --- layout ------------------------------------------------------------------------

void TextButton::AttachCaption(Ref<SceneNode> node, Ref<IconWidget> sideIcon, float captionHeight, float width,
                               float height)
{
    CaptionNode = node;
    // Taken before Layout moves the node. Layout starts from this value every time, so repeated
    // layouts don't add up their shifts.
    CaptionBase = Vector2(node->get_X(), node->get_Y());
    AddChild(node);
    // Font size relative to the reference size: 30 against a reference of 20 gives 1.5. An icon
    // button has no font at this point, so Scale stays as initialised.
    if (Font)
        Scale = static_cast<float>(Font->get_Size()) / GetStyle(Style::ReferenceSize);
    SideIcon = sideIcon;
    if (SideIcon)
    {
        SideIcon->SetSize(captionHeight * kSideIconScale);
        // Remembered because a disabled button recolours the side icon, and ApplyColours needs the
        // original pair to put it back. It has to be set before Layout, whose first run calls
        // ApplyColours.
        SideIconColour = SideIcon->get_Colour();
        AddChild(SideIcon);
    }
    Layout(width, height);
}

float TextButton::CaptionInset()
{
    const float inset = GetStyle(Style::CaptionInset);
    if (!CaptionLabel || !CaptionLabel->get_Text() || CaptionLabel->get_Text()->Length() == 0)
        return inset;
    // Compared in lower case, so C, O and Q count too. A text starting with one of these round
    // letters gets one unit less inset: 8 becomes 7, and the width computed from it shrinks by the
    // same unit.
    const char16_t first = quarn::String::ToLower(CaptionLabel->get_Text()->View()[0]);
    return first == u'c' || first == u'o' || first == u'q' ? inset - 1.0f : inset;
}

void TextButton::Relayout()
{
    // A hidden badge takes no room. The width is handed to Layout as part of w, so a larger
    // MinWidth can absorb it.
    const float badge = get_BadgeVisible() ? GetStyle(Style::BadgeWidth) * Scale : 0.0f;
    if (CaptionLabel)
    {
        const LocalizedString text = LocalisationManager::GetInstance()->GetCurrentTable()->Format(Caption);
        CaptionLabel->set_Font(Font->GetFont(text.locale));
        CaptionLabel->set_Text(text.text, text.locale->IsRightToLeft() ? 1 : 0);
        const Rect caption = CaptionLabel->GetTextRect();
        Layout(caption.width + CaptionInset() + GetStyle(Style::CaptionPadding) + badge,
               caption.height + GetStyle(Style::SpaceAbove) + GetStyle(Style::SpaceBelow));
    }
    else if (MainIcon)
    {
        // An icon button keeps its icon's size: only the badge and the
        // reserved width can change it.
        const float side = MainIcon->get_Size() + 2.0f * GetStyle(Style::IconPadding);
        Layout(side + badge, side);
    }
    else
    {
        return;
    }
    // Done after Layout, because PlaceBadge works from the new Bounds.
    if (get_BadgeVisible())
        PlaceBadge();
}

void TextButton::Layout(float w, float h)
{
    // Virtual, but while this class's constructor runs it reaches TextButton's own version; a
    // subclass that reserves room has to call Relayout from its own constructor.
    const float extra = GetExtraWidth(w, h);
    const float natural = w + extra;
    const float width = std::max(natural, MinWidth);
    // With w = 100, h = 40, no extra, a MinWidth of 120 and both anchors 0.5, the width becomes
    // 120 and Bounds runs from (-60, -20) to (60, 20).
    Bounds = Rect(-(AnchorX * width), -(h * AnchorY), width, h);
    if (CaptionNode)
    {
        float x = CaptionBase.x + extra + Bounds.x;
        // CaptionBase.y counts down from the top edge, which lies at h * (1 - AnchorY): 20 for a
        // height of 40 and an anchor of 0.5.
        const float y = CaptionBase.y + h * (1.0f - AnchorY);
        if (IsRightToLeft())
        {
            x += extra + GetStyle(Style::CaptionPadding) - GetStyle(Style::CaptionInset);
            // Room added by MinWidth pushes a right-to-left caption over by the whole surplus; in
            // the other branch the surplus stays to the right of the caption.
            if (width > natural)
                x += width - natural;
            if (get_BadgeVisible())
                x += GetStyle(Style::BadgeWidth) * Scale;
        }
        else
        {
            // CaptionBase.x already holds the plain inset, so only the difference is added: 0, or
            // -1 for a round first letter. For an icon button it is 0.
            x += CaptionInset() - GetStyle(Style::CaptionInset);
        }
        CaptionNode->SetPosition(x, y);
    }
    // Made by the first layout and only moved and scaled after that. ApplyColours comes after the
    // assignment, because SetBackgroundPair does nothing while Background is null.
    if (!Background)
    {
        Background = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitSquare(),
                                         ShapeLibrary::Layers()->GetLayer20Index(), Depth);
        AddChild(Background);
        ApplyColours();
    }
    Background->SetPosition(Bounds.x + width / 2.0f, Bounds.y + h / 2.0f);
    // Half the width, because the position is the centre and the mesh is taken to reach one unit
    // to each side of it.
    Background->set_ScaleX(width / 2.0f);
    Background->set_ScaleY(h / 2.0f);
    if (SideIcon)
    {
        SideIcon->set_X(Bounds.x - h / 2.0f);
        // Bounds grows to the left only after the background has been placed, so the hit area
        // covers the side icon while the background doesn't. Bounds is rebuilt at the top of
        // Layout, so the growth doesn't pile up.
        Bounds.x -= SideIcon->get_Size();
        Bounds.width += SideIcon->get_Size();
    }
    SetHitRect(GameUtil::InflateRect(Bounds, kHitMargin));
}

void TextButton::OnLocaleChanged(Ref<LocaleInfo>)
{
    // Relayout formats Caption against the current table again and takes the font and direction
    // from the result, so the argument isn't needed.
    Relayout();
}

// --- badge and state ---------------------------------------------------------------

void TextButton::SetBadge(bool show)
{
    if (show)
    {
        if (!Badge)
        {
            Badge = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircle(),
                                        ShapeLibrary::Layers()->GetLayer25Index(), kBadgeDepth);
            // An icon button has no caption colour: its badge takes the icon's.
            Badge->set_Color(ColorPair::ResolveCurrent(TextColour ? TextColour : MainIcon->get_Colour()));
            Badge->set_Alpha(kBadgeAlpha);
            Badge->set_Scale(GetStyle(Style::BadgeScale) * Scale);
            AddChild(Badge);
        }
        Badge->set_IsVisible(true);
    }
    else
    {
        // A badge that was never created took no room, so there is nothing to lay out again.
        if (!Badge)
            return;
        Badge->set_IsVisible(false);
    }
    // Showing or hiding changes the width by the badge's share, and Relayout also places a visible
    // badge.
    Relayout();
}

void TextButton::PlaceBadge()
{
    const Vector2 offset = BadgeOffset();
    const float y = Scale * offset.y + Bounds.height / 2.0f;
    if (IsRightToLeft())
    {
        // Bounds already includes the side icon on its left, so its size is added back to start
        // from the background's left edge.
        const float sideIcon = SideIcon ? SideIcon->get_Size() : 0.0f;
        Badge->SetPosition(Bounds.x + sideIcon - Scale * offset.x, y);
    }
    else
    {
        Badge->SetPosition(Bounds.x + Bounds.width + Scale * offset.x, y);
    }
}

void TextButton::SetCaption(StringKey key)
{
    if (StringKey::IsEqual(key, Caption))
        return;
    Caption = key;
    Relayout();
}

void TextButton::SetFont(Ref<FontSpec> font)
{
    if (font == Font)
        return;
    Font = font;
    // Updated before Relayout, which uses it for the badge's width and offset.
    if (Font)
        Scale = static_cast<float>(Font->get_Size()) / GetStyle(Style::ReferenceSize);
    Relayout();
}

void TextButton::SetMinWidth(float width)
{
    if (width == MinWidth)
        return;
    MinWidth = width;
    Relayout();
}

void TextButton::SetAnchorX(float anchorX)
{
    if (anchorX == AnchorX)
        return;
    AnchorX = anchorX;
    Relayout();
}

void TextButton::SetOffset(float x, float y)
{
    if (x == Offset.x && y == Offset.y)
        return;
    const float dx = x - Offset.x;
    const float dy = y - Offset.y;
    Offset = Vector2(x, y);
    // The base moves along with the node, so the next Layout keeps the offset. Going from an
    // offset of 2 to 5 shifts both by 3; Bounds and the hit area stay where they are.
    CaptionBase = Vector2(CaptionBase.x + dx, CaptionBase.y + dy);
    if (CaptionNode)
        CaptionNode->SetPosition(CaptionNode->get_X() + dx, CaptionNode->get_Y() + dy);
}

void TextButton::SetAlpha(std::int32_t alpha)
{
    if (alpha == Alpha)
        return;
    Alpha = alpha;
    if (Background)
        Background->set_Alpha(alpha);
    ApplyCaptionColour();
    // A label gets its fade from the colour mix in ApplyCaptionColour instead of an alpha; an icon
    // used as the caption node is faded directly.
    if (CaptionNode && CaptionNode != Ref<SceneNode>(CaptionLabel))
        CaptionNode->set_Alpha(alpha);
    if (SideIcon)
        SideIcon->set_Alpha(alpha);
}

void TextButton::set_SideIconVisible(bool visible)
{
    if (SideIcon)
        SideIcon->set_IsVisible(visible);
}

void TextButton::set_MainIconVisible(bool visible)
{
    if (MainIcon)
        MainIcon->set_IsVisible(visible);
}

// --- colours -----------------------------------------------------------------------

void TextButton::ApplyColours()
{
    // Through the virtual refresh, so a selected toggle keeps its selected
    // background when its enabled state changes.
    RefreshBackground(false);
    // A button built around an icon has no TextColour, so its CaptionRgb is left alone.
    if (TextColour)
    {
        CaptionRgb = ColorPair::ResolveCurrent(IsEnabled ? TextColour : UiPalette::Get(kDisabledCaptionEntry));
        ApplyCaptionColour();
    }
    if (SideIcon)
        SideIcon->SetColour(IsEnabled ? SideIconColour : UiPalette::Get(kDisabledSideIconEntry));
}

void TextButton::OnEnabledChanged(bool enabled)
{
    PopButton::OnEnabledChanged(enabled);
    // IsEnabled, not the argument, decides the colours, so it must already hold the new value
    // here.
    ApplyColours();
}

void TextButton::ApplyCaptionColour()
{
    if (!CaptionLabel)
        return;
    // At full alpha, or with no background behind the caption, there is nothing to mix.
    if (Alpha == 255 || !Background)
    {
        CaptionLabel->set_Color(CaptionRgb);
        return;
    }
    const Color32 back = Background->get_Color();
    const std::int32_t a = Alpha;
    // Weighted by alpha out of 255 in integer arithmetic: alpha 64, a caption channel of 200 and a
    // background channel of 100 give 31900 / 255 = 125. The label itself stays opaque.
    const auto mix = [a](std::uint8_t caption, std::uint8_t background) {
        return static_cast<std::uint8_t>(std::clamp((a * caption + (255 - a) * background) / 255, 0, 255));
    };
    CaptionLabel->set_Color(
        Color32(mix(CaptionRgb.r, back.r), mix(CaptionRgb.g, back.g), mix(CaptionRgb.b, back.b), 255));
}

void TextButton::StopBackTween()
{
    if (!BackTween)
        return;
    BackTween->Destroy();
    BackTween = nullptr;
}

void TextButton::SetBackgroundPair(Ref<ColorPair> pair, bool animate)
{
    // A null BackColour switches this colouring off altogether, even for the disabled pair.
    if (!Background || !BackColour || !pair)
        return;
    // A tween still running would go on writing over the colour set below.
    StopBackTween();
    const Color32 colour = pair->Resolve(Theme);
    if (animate)
    {
        Ref<TweenConfig> config = New<TweenConfig>()
                                      ->AddColor32Property(quarn::Str(kColourProperty), colour, false)
                                      ->SetEaseType(EaseType::QuadInOut);
        BackTween = TweenManager::To(Background, kBackgroundSeconds, config);
        return;
    }
    Background->set_Color(colour);
    ApplyCaptionColour();
}

void TextButton::RefreshBackground(bool animate)
{
    SetBackgroundPair(IsEnabled ? BackColour : UiPalette::Get(kDisabledBackgroundEntry), animate);
}

void TextButton::set_BackColour(Ref<ColorPair> pair)
{
    BackColour = pair;
    // While disabled the new pair is only stored; ApplyColours picks it up when the button is
    // enabled again.
    if (IsEnabled)
        RefreshBackground(true);
}

void TextButton::SetCaptionRgb(Color32 colour)
{
    // Holds until ApplyColours or SetTheme takes the caption colour from TextColour again.
    CaptionRgb = colour;
    ApplyCaptionColour();
}

Color32 TextButton::GetBackgroundColour()
{
    // Transparent black stands for a button without a background, such as one constructed without
    // a font.
    return Background ? Background->get_Color() : Color32(0, 0, 0, 0);
}

void TextButton::SetBackgroundColour(Color32 colour)
{
    if (!Background)
        return;
    Background->set_Color(colour);
    // The background is part of a faded caption's mix, so the caption has to follow it.
    ApplyCaptionColour();
}

void TextButton::SetTheme(Ref<MapTheme> theme)
{
    // Stored first, because SetBackgroundPair resolves its pair against Theme.
    Theme = theme;
    if (CaptionLabel && TextColour)
    {
        // Kept as the caption colour, so a faded button mixes it too.
        CaptionRgb = (IsEnabled ? TextColour : UiPalette::Get(kDisabledCaptionEntry))->Resolve(theme);
        ApplyCaptionColour();
    }
    // The mix above still used the old background. Without animation the new colour is in place at
    // once, and SetBackgroundPair then mixes the caption over it again.
    RefreshBackground(false);
    if (SideIcon)
        SideIcon->SetTheme(theme);
    if (MainIcon)
        MainIcon->SetTheme(theme);
}

}  // namespace Game

QUARN_DEFINE(Game::TextButton);
