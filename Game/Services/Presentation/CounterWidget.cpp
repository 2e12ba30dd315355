/*
 * Puts a label, and in the edge form an icon, into one container and tweens that container, so
 * both travel together. SetValue and SetMaximum store their number and end in Refresh, which may
 * start SlideIn before it writes the text. Visibility doubles as the slide state: SlideIn and
 * SlideOut test it, and in this code only Reset clears it, so a widget that has slid out needs
 * Reset before it can slide in again. Positions come from the screen manager's sizes at the moment
 * of the call and are not updated afterwards.
 */
#include "Game/Services/Presentation/CounterWidget.h"

#include <charconv>
#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void CounterWidget::QuarnDescribe(quarn::ClassBuilder<CounterWidget>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(Icon, FieldFlags::Private);
    QUARN_FIELD(Label, FieldFlags::Private);
    QUARN_FIELD(Value, FieldFlags::Private);
    QUARN_FIELD(Maximum, FieldFlags::Private);
    QUARN_FIELD(EdgeOffset, FieldFlags::Private);
    QUARN_FIELD(Fixed, FieldFlags::Private);
    QUARN_FIELD(LabelX, FieldFlags::Private);
    QUARN_METHOD(SetValue);
    QUARN_METHOD(SetMaximum);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(Reset);
    QUARN_METHOD(SlideIn);
    QUARN_METHOD(SlideOut);
    QUARN_METHOD(ShowAtEdge);
    QUARN_METHOD(SetEdgeOffset);
    QUARN_METHOD(SetLabelX);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(TextFor);
    QUARN_METHOD(get_Value);
    QUARN_METHOD(get_Maximum);
    QUARN_METHOD(get_Fixed);
}

namespace
{

// Asked anew on each use, so no screen manager is kept here. The edge form needs it as early as
// the constructor, through Reset.
Ref<SceneScreenManager> Screen()
{
    return SceneFramework::ScreenManager;
}

std::string Decimal(std::int32_t number)
{
    // The longest int32, -2147483648, takes 11 characters, so the conversion always fits. No
    // terminator is written, hence the string is cut at result.ptr.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return std::string(digits, result.ptr);
}

void TweenValue(const Ref<CounterWidget>& widget, const char* property, float value, std::int32_t ease, float seconds)
{
    Ref<TweenConfig> config =
        New<TweenConfig>()->AddFloatProperty(quarn::Str(property), false, value)->SetEaseType(ease);
    TweenManager::To(widget, seconds, config);
}

}  // namespace

CounterWidget::CounterWidget(Ref<MapTheme> theme, bool fixed, float edgeOffset, float iconScale)
{
    Fixed = fixed;
    EdgeOffset = fixed ? 0.0f : edgeOffset;
    const std::int32_t layout = g_ApplicationHooks.GetLayoutMode();
    // A bit test, whereas the font slot below asks for exactly the phone layout: any other value
    // gets the other slot.
    LabelX = (layout & LayoutModes::kTablet) != 0 ? kTabletLabelX : kPhoneLabelX;

    Ref<StageLayers> layers = g_ApplicationHooks.GetStageLayers();
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    const std::int32_t slot = layout == LayoutModes::kPhone ? kPhoneFontSlot : kOtherFontSlot;
    Label = New<LabelNode>(FontSlots::Get(slot)->GetFont(locale), quarn::Str(""), locale->IsRightToLeft() ? 1 : 0,
                           layers->GetLayer25Index(), 0, nullptr);
    Label->set_PixelSnap(true);
    Label->set_Alignment(2);
    Label->set_X(fixed ? 0.0f : LabelX);
    // Anchored at its right end, the label grows leftwards as digits are added and never runs into
    // the icon.
    Label->SetAnchor(1.0f, fixed ? 1.0f : 0.5f);
    AddChild(Label);
    if (!fixed)
    {
        Icon = ShapeLibrary::GetInstance()->CreateWalkerIcon(theme, kIconSize * iconScale);
        AddChild(Icon);
    }
    // Needs the label to exist, as it colours it without a test.
    ApplyTheme(theme);
    Reset();
}

// 3 and 12 give "3 / 12"; 3 and 0 give "3".
Ref<quarn::String> CounterWidget::TextFor(std::int32_t value, std::int32_t maximum)
{
    std::string text = Decimal(value);
    if (maximum > 0)
        text += kSeparator + Decimal(maximum);
    return quarn::Str(text);
}

void CounterWidget::SetValue(std::int32_t value)
{
    Value = value;
    Refresh();
}

void CounterWidget::SetMaximum(std::int32_t maximum)
{
    Maximum = maximum;
    Refresh();
}

void CounterWidget::Refresh()
{
    // Testing visibility here keeps further value changes from restarting the slide.
    if (!get_IsVisible() && !Fixed && Value > 0)
        SlideIn();
    Label->set_Text(TextFor(Value, Maximum), 0);
}

// Value and Maximum keep their numbers, so a Refresh after this with a positive Value brings an
// edge widget back with the same text.
void CounterWidget::Reset()
{
    set_IsVisible(false);
    if (!Fixed)
        set_X(Screen()->halfWidth - EdgeOffset);
    Label->set_Text(quarn::Str(""), 0);
}

void CounterWidget::SlideIn()
{
    if (get_IsVisible())
        return;
    set_IsVisible(true);
    const float restY = Screen()->halfHeight - kRowHeight;
    // The tween is given only its end, so the start must be set first. With a half height of 384
    // the rest is 345.8 and the start 595.8.
    set_Y(restY + kShowOffset);
    TweenValue(this, NodeTweens::kY, restY, EaseType::BackInOut, kShowSeconds);
}

void CounterWidget::SlideOut()
{
    if (!get_IsVisible())
        return;
    // A slide-in may still be running; without this, two tweens would drive y at once.
    TweenManager::KillTweensOf(this);
    TweenValue(this, NodeTweens::kY, Screen()->height + kSlideOutBeyond, EaseType::QuadIn, kHideSeconds);
}

// Leaves y as it is and moves along x from wherever the widget stands, so the caller places it
// beforehand if the move is to be seen.
void CounterWidget::ShowAtEdge()
{
    set_IsVisible(true);
    if (!Fixed)
        TweenValue(this, NodeTweens::kX, Screen()->halfWidth - EdgeOffset, EaseType::BackInOut, kShowSeconds);
}

void CounterWidget::SetEdgeOffset(float offset)
{
    if (Fixed)
        return;
    EdgeOffset = offset;
    set_X(Screen()->halfWidth - offset);
}

// LabelX and EdgeOffset stay unchanged, so a later Reset moves an edge widget back to its edge
// position.
void CounterWidget::SetLabelX(float widgetX, float labelX)
{
    set_X(widgetX);
    Label->set_X(labelX);
}

void CounterWidget::ApplyTheme(Ref<MapTheme> theme)
{
    const OmbraEngine::Color32 ink = UiPalette::Get(kInkEntry)->Resolve(theme);
    Label->set_Color(ink);
    // The fixed form has no icon, so the pointer is null there.
    if (Icon)
        Icon->set_Color(ink);
}

}  // namespace Game

QUARN_DEFINE(Game::CounterWidget);
