#pragma once
// TextButton: the game's standard push button, a localised caption on a
// rectangular background, optionally with a side icon left of it and a small
// badge disc, in theme colours that follow the enabled state. The icon form
// shows an IconWidget in place of the caption.
//
//   auto play = quarn::New<TextButton>(theme, StringKey::FromTextId(id), FontSlots::Get(8), UiPalette::Get(1),
//                                      UiPalette::Get(3), nullptr, group, 0.5f, 0.5f, 1);
//
// Layout (Layout): the caption's size plus the style spaces (kTextButtonStyle,
// read through PlatformValue: this build takes the mobile column) make the
// button's width w and height h; GetExtraWidth (0 here) reserves room left of
// the caption; the width is at least MinWidth. Bounds is the rectangle
// (-AnchorX·width, -AnchorY·h, width, h) in the button's coordinates, grown
// to the left by the side icon; the background square covers it without the
// side icon; the hit rectangle is Bounds grown by 4 on every side.
// - Left to right the caption starts CaptionInset right of the bounds' left
//   edge (the inset is one unit smaller for captions starting with c, o or q,
//   whose round left side looks further in); right to left it ends the inset
//   left of the right edge, also when MinWidth widened the button.
// - SetBadge(true) makes (once) and shows the badge disc and widens the
//   button by style 6 × Scale; the badge sits at the caption's far end.
//
// Colours: while enabled the background shows BackColour (resolved for
// Theme) and the caption TextColour; disabled, UiPalette entries 6 and 7.
// Below Alpha 255 the caption is the caption colour mixed into the
// background's current colour, opaque, so a faded button never shows its
// background through the text. Background changes run as one tween of the
// background's colour (ease 3, 0.2 s) when asked to animate.
//
// Contract:
// - A text button resolves its caption in the LocalisationManager's current
//   table and registers with the manager (weakly): a language change lays it
//   out again (Relayout). Without a font a text button has no caption and no
//   background.
// - The setters of the caption key, font, minimum width and x anchor lay the
//   button out again only for a changed value (keys compare as StringKey).
// - Colour operations on a button without background or without BackColour
//   change nothing drawn.
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <array>
#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Foundation/PlatformValue.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "Game/UI/Widgets/Core/PopButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

// The style values by index: (desktop, mobile). Index 7 is a vector whose
// two components are equal.
enum class TextButtonStyle : std::int32_t
{
    IconPadding = 0,     // space around an icon button's icon
    SpaceAbove = 1,      // above the caption
    SpaceBelow = 2,      // below the caption
    CaptionInset = 3,    // the caption's left inset
    CaptionPadding = 4,  // added to the caption's width
    BadgeScale = 5,      // the badge disc's radius at Scale 1
    BadgeWidth = 6,      // extra width while the badge shows
    BadgeOffset = 7,     // the badge's offset from the button's edge
    ReferenceSize = 8,   // the caption font size at which Scale is 1
};
QUARN_ENUM("Game", TextButtonStyle);

inline constexpr std::int32_t kTextButtonStyleCount = 9;
// clang-format off
inline constexpr std::array<std::array<float, 2>, kTextButtonStyleCount> kTextButtonStyle = {{
    {2.0f, 4.0f},      // 0 icon padding
    {1.0f, 2.0f},      // 1 space above
    {3.0f, 6.0f},      // 2 space below
    {4.0f, 8.0f},      // 3 caption inset
    {12.0f, 24.0f},    // 4 caption padding
    {7.0f, 14.0f},     // 5 badge scale
    {20.0f, 30.0f},    // 6 badge width
    {-14.0f, -24.0f},  // 7 badge offset (x and y)
    {55.0f, 90.0f},    // 8 reference font size
}};
// clang-format on

class TextButton : public PopButton, public LocaleChangeListener
{
public:
    static constexpr std::int32_t kAudioTag = 0x8000;
    // The UiPalette entries of the disabled state.
    static constexpr std::int32_t kDisabledCaptionEntry = 7;
    static constexpr std::int32_t kDisabledBackgroundEntry = 6;
    static constexpr std::int32_t kDisabledSideIconEntry = 6;
    static constexpr float kHitMargin = 4.0f;
    static constexpr float kSideIconScale = 0.9f;
    static constexpr float kBackgroundSeconds = 0.2f;
    static constexpr std::int32_t kBadgeDepth = 1;
    static constexpr std::int32_t kBadgeAlpha = 128;
    static constexpr const char* kColourProperty = "Color";

    StringKey Caption;
    float AnchorX = 0.0f;
    float AnchorY = 0.0f;
    quarn::Ref<SceneNode> CaptionNode;
    OmbraEngine::Vector2 CaptionBase;
    OmbraEngine::Vector2 Offset;
    quarn::Ref<FontSpec> Font;
    quarn::Ref<LabelNode> CaptionLabel;
    quarn::Ref<IconWidget> MainIcon;
    quarn::Ref<MeshObjectNode> Badge;
    quarn::Ref<MeshObjectNode> Background;
    quarn::Ref<IconWidget> SideIcon;
    quarn::Ref<ColorPair> SideIconColour;
    std::int32_t Depth = 0;
    quarn::Ref<MapTheme> Theme;
    quarn::Ref<ColorPair> BackColour;
    quarn::Ref<ColorPair> TextColour;
    OmbraEngine::Color32 CaptionRgb;
    quarn::Ref<Tween> BackTween;
    OmbraEngine::Rect Bounds;
    float MinWidth = 0.0f;
    float Scale = 1.0f;
    std::int32_t Alpha = 255;

    // The text button: the caption resolved in the current table, in the
    // font's face for the caption's locale.
    TextButton(quarn::Ref<MapTheme> theme, StringKey caption, quarn::Ref<FontSpec> font,
               quarn::Ref<ColorPair> textColour, quarn::Ref<ColorPair> backColour, quarn::Ref<IconWidget> sideIcon,
               quarn::Ref<FocusGroup> group, float anchorX, float anchorY, std::int32_t depth);
    // The icon button: the icon in place of the caption, the second icon as
    // side icon (either may be null).
    TextButton(quarn::Ref<MapTheme> theme, quarn::Ref<IconWidget> mainIcon, quarn::Ref<ColorPair> backColour,
               quarn::Ref<IconWidget> secondIcon, quarn::Ref<FocusGroup> group, std::int32_t depth, float anchorX,
               float anchorY);

    // The style value of the index for this build, and the badge's offset.
    static float GetStyle(TextButtonStyle index);
    static OmbraEngine::Vector2 BadgeOffset();

    // ---- Virtual operations added after PopButton's, in slot order ----
    virtual void RefreshBackground(bool animate);
    virtual void SetBackgroundPair(quarn::Ref<ColorPair> pair, bool animate);
    // Room reserved left of the caption for a layout of w x h.
    virtual float GetExtraWidth(float /*w*/, float /*h*/) { return 0.0f; }

    // ---- Overrides ----
    quarn::Ref<quarn::String> ToString() override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;
    void OnEnabledChanged(bool enabled) override;
    void OnLocaleChanged(quarn::Ref<LocaleInfo> locale) override;

    // ---- Layout ----
    void AttachCaption(quarn::Ref<SceneNode> node, quarn::Ref<IconWidget> sideIcon, float captionHeight, float width,
                       float height);
    float CaptionInset();
    // Lays the button out again for its caption (the language changed), or
    // for its icon.
    void Relayout();
    void Layout(float w, float h);

    // ---- State ----
    StringKey GetCaption() { return Caption; }
    void SetCaption(StringKey key);
    quarn::Ref<FontSpec> GetFont() { return Font; }
    void SetFont(quarn::Ref<FontSpec> font);
    float GetMinWidth() { return MinWidth; }
    void SetMinWidth(float width);
    float GetAnchorX() { return AnchorX; }
    void SetAnchorX(float anchorX);
    OmbraEngine::Vector2 GetOffset() { return Offset; }
    void SetOffset(float x, float y);
    void SetBadge(bool show);
    std::int32_t GetAlpha() { return Alpha; }
    void SetAlpha(std::int32_t alpha);
    OmbraEngine::Rect GetBounds() { return Bounds; }
    float ScaleValue(float value) { return value * Scale; }

    // ---- Colours ----
    void ApplyColours();
    quarn::Ref<ColorPair> get_BackColour() { return BackColour; }
    void set_BackColour(quarn::Ref<ColorPair> pair);
    OmbraEngine::Color32 GetCaptionRgb() { return CaptionRgb; }
    void SetCaptionRgb(OmbraEngine::Color32 colour);
    // Transparent black without a background.
    OmbraEngine::Color32 GetBackgroundColour();
    void SetBackgroundColour(OmbraEngine::Color32 colour);

    // ---- Parts ----
    bool get_SideIconVisible() { return SideIcon && SideIcon->get_IsVisible(); }
    void set_SideIconVisible(bool visible);
    bool get_MainIconVisible() { return MainIcon && MainIcon->get_IsVisible(); }
    void set_MainIconVisible(bool visible);
    bool get_BadgeVisible() { return Badge && Badge->get_IsVisible(); }
    quarn::Ref<LabelNode> get_CaptionLabel() { return CaptionLabel; }
    quarn::Ref<IconWidget> get_MainIcon() { return MainIcon; }
    quarn::Ref<IconWidget> get_SideIcon() { return SideIcon; }
    quarn::Ref<MeshObjectNode> get_Badge() { return Badge; }
    quarn::Ref<MeshObjectNode> get_Background() { return Background; }
    quarn::Ref<Tween> get_BackTween() { return BackTween; }

    QUARN_CLASS("Game", TextButton, PopButton);

private:
    // The label's colour: CaptionRgb, or below Alpha 255 CaptionRgb mixed into
    // the background's colour, opaque.
    void ApplyCaptionColour();
    void PlaceBadge();
    void StopBackTween();
    bool IsRightToLeft() { return CaptionLabel && CaptionLabel->get_RightToLeft() != 0; }
    static quarn::Ref<PlatformValue<float>> StyleValue(TextButtonStyle index);

    static inline quarn::Ref<quarn::Array<quarn::Ref<PlatformValue<float>>>> s_Style;
    static inline quarn::Ref<PlatformValue<OmbraEngine::Vector2>> s_BadgeOffset;
};

}  // namespace Game
