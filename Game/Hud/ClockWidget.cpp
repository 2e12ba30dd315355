/*
 * Draws a clock face from game time and runs three speed buttons that fold out of it. Update
 * recolours and turns the face, brings the widget in when its hour comes, counts down the
 * automatic fold and lastly matches the selected button to the game's speed. Presses end in
 * OnSpeedButton, which raises SpeedSelected; the game's state comes back through Update's
 * arguments. SetExpanded only starts the fold tweens, and SyncSpeed takes the buttons off once
 * they rest at y 0, so Update must keep running after a fold-in. Touches are offered to unfolded
 * buttons before the clock itself.
 */
#include "Game/Hud/ClockWidget.h"

#include <algorithm>
#include <cmath>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Foundation/NormalisedEase.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Hud/HudGameHooks.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

void ClockWidget::QuarnDescribe(quarn::ClassBuilder<ClockWidget>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_STATIC_FIELD(RingMesh, FieldFlags::Private);
    QUARN_STATIC_FIELD(TicksMesh, FieldFlags::Private);
    QUARN_STATIC_FIELD(HandMesh, FieldFlags::Private);
    QUARN_FIELD(SpeedSelected, FieldFlags::Private);
    QUARN_FIELD(Controller, FieldFlags::Private);
    QUARN_FIELD(IsDarkTheme, FieldFlags::Private);
    QUARN_FIELD(DayIndex, FieldFlags::Private);
    QUARN_FIELD(DayLabel, FieldFlags::Private);
    QUARN_FIELD(RingNode, FieldFlags::Private);
    QUARN_FIELD(TicksNode, FieldFlags::Private);
    QUARN_FIELD(HandNode, FieldFlags::Private);
    QUARN_FIELD(MobileLayout, FieldFlags::Private);
    QUARN_FIELD(IsExpanded, FieldFlags::Private);
    QUARN_FIELD(SelectedSpeed, FieldFlags::Private);
    QUARN_FIELD(SpeedButtons, FieldFlags::Private);
    QUARN_FIELD(CapturedButton, FieldFlags::Private);
    QUARN_FIELD(CapturedTouch, FieldFlags::Private);
    QUARN_FIELD(PauseTint, FieldFlags::Private);
    QUARN_FIELD(TintTween, FieldFlags::Private);
    QUARN_FIELD(AutoFoldTimer, FieldFlags::Private);
    QUARN_FIELD(MarginX, FieldFlags::Private);
    QUARN_FIELD(MarginY, FieldFlags::Private);
    QUARN_FIELD(OccupiedWidth, FieldFlags::Private);
    QUARN_FIELD(HiddenByScript, FieldFlags::Private);
    QUARN_METHOD(Daylight);
    QUARN_METHOD(HandDegrees);
    QUARN_METHOD(UpdateFace);
    QUARN_METHOD(Update);
    QUARN_METHOD(Show);
    QUARN_METHOD(Hide);
    QUARN_METHOD(Reset);
    QUARN_METHOD(SetExpanded);
    QUARN_METHOD(SelectSpeed);
    QUARN_METHOD(SyncSpeed);
    QUARN_METHOD(OnSpeedButton);
    QUARN_METHOD(OnPauseKey);
    QUARN_METHOD(OnFasterKey);
    QUARN_METHOD(OnSlowerKey);
    QUARN_METHOD(AnyButtonHovered);
    QUARN_METHOD(RefreshLanguage);
    QUARN_METHOD(GetLabelX);
    QUARN_METHOD(get_IsExpanded);
    QUARN_METHOD(get_SelectedSpeed);
    QUARN_METHOD(get_OccupiedWidth);
    QUARN_METHOD(set_OccupiedWidth);
    QUARN_METHOD(get_HiddenByScript);
    QUARN_METHOD(set_HiddenByScript);
    QUARN_METHOD(get_IsDarkTheme);
    QUARN_METHOD(set_IsDarkTheme);
    QUARN_METHOD(get_PauseTint);
    QUARN_METHOD(set_PauseTint);
    QUARN_METHOD(GetSpeedButton);
    QUARN_METHOD(add_SpeedSelected);
    QUARN_METHOD(remove_SpeedSelected);
    QUARN_METHOD(GetRingMesh);
    QUARN_METHOD(GetTicksMesh);
    QUARN_METHOD(GetHandMesh);
}

namespace
{

Ref<SceneScreenManager> Screen()
{
    return SceneFramework::ScreenManager;
}

Ref<WorldController> WorldOf(const Ref<quarn::Object>& game)
{
    return g_GameControllerHooks.GetWorld(game);
}

// Float colours (each byte / 255) blended by t clamped to 0..1, converted
// back by clamping each channel to 0..1, times 255, rounded to the nearest
// byte: truncating would turn a byte's own float (195 / 255 × 255 =
// 194.99998) into the byte below, so even an unblended colour would come
// back one level darker.
Color32 Blend(Color32 from, Color32 to, float t)
{
    // The clamp keeps an ease or tween that runs outside 0..1 from pushing a colour past either
    // end.
    t = std::clamp(t, 0.0f, 1.0f);
    auto channel = [t](std::uint8_t a, std::uint8_t b) {
        const float fa = a / 255.0f;
        const float fb = b / 255.0f;
        const float value = std::clamp(fa + (fb - fa) * t, 0.0f, 1.0f);
        return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
    };
    return Color32(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a));
}

// The circular in-out curve of the disc.
float CircInOut(float d)
{
    // The two halves meet at d = 0.5, where both give 0.5. The curve is flat near the ends: d =
    // 0.25 gives u = 0.5 and a result of about 0.067.
    const float u = 2.0f * d;
    if (u < 1.0f)
        return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    const float v = u - 2.0f;
    return 0.5f * (std::sqrt(1.0f - v * v) + 1.0f);
}

Color32 First(std::int32_t entry)
{
    return UiPalette::Get(entry)->get_First();
}
Color32 Second(std::int32_t entry)
{
    return UiPalette::Get(entry)->get_Second();
}

// Returns the bare stroke, without Finish or Refresh, so that GetTicksMesh can append twelve of
// them and refresh once. A caller that uses a single segment finishes it itself, as GetHandMesh
// does.
Ref<MeshData> StrokeSegment(float x0, float y0, float x1, float y1, float width)
{
    auto path = New<PointPath>(false);
    path->AddPoint(x0, y0);
    path->AddPoint(x1, y1);
    return ShapeLibrary::Stroke(path, width, 2);
}

// The node's y driven to `y` by a new tween.
Ref<Tween> TweenY(const Ref<SceneNode>& node, float y, std::int32_t ease, float seconds, float delay)
{
    Ref<TweenConfig> config =
        New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kY), false, y)->SetEaseType(ease);
    // Without a positive delay the config is left untouched.
    if (delay > 0.0f)
        config->SetDelay(delay);
    return TweenManager::To(node, seconds, config);
}

}  // namespace

// ---- Shared meshes ----

Ref<MeshData> ClockWidget::GetRingMesh()
{
    if (!RingMesh)
    {
        auto path = New<PointPath>(true);
        path->AddCircle(0.0f, 0.0f, 1.0f, 1.0f);
        RingMesh = ShapeLibrary::Finish(ShapeLibrary::Stroke(path, kRingWidth, 0));
    }
    return RingMesh;
}

Ref<MeshData> ClockWidget::GetTicksMesh()
{
    if (!TicksMesh)
    {
        Ref<MeshData> ticks;
        for (std::int32_t i = 0; i < 12; ++i)
        {
            // Ticks 0, 3, 6 and 9 are the long ones, at 0, 90, 180 and 270 degrees; the other
            // eight are short.
            const bool longTick = i % 3 == 0;
            const float degrees = static_cast<float>(i) / 12.0f * 360.0f;
            const OmbraEngine::Vector2 outer = VectorMath::RotateDegrees(0.0f, kTickOuter, degrees);
            const OmbraEngine::Vector2 inner =
                VectorMath::RotateDegrees(0.0f, longTick ? kLongTickInner : kShortTickInner, degrees);
            Ref<MeshData> tick =
                StrokeSegment(outer.x, outer.y, inner.x, inner.y, longTick ? kLongTickWidth : kShortTickWidth);
            // The first tick's mesh becomes the collector for the rest, so `ticks` is null only on
            // the first pass.
            if (!ticks)
                ticks = tick;
            else
                ticks->Append(tick);
        }
        ticks->Refresh();
        TicksMesh = ticks;
    }
    return TicksMesh;
}

// The segment runs along y from just behind the origin to the tip, so turning the node about its
// origin swings the hand around the centre of the face. Unrotated, it points at tick 0.
Ref<MeshData> ClockWidget::GetHandMesh()
{
    if (!HandMesh)
        HandMesh = ShapeLibrary::Finish(StrokeSegment(0.0f, kHandTail, 0.0f, kHandTip, kHandWidth));
    return HandMesh;
}

// ---- Construction ----

ClockWidget::ClockWidget(Ref<quarn::Object> game, Ref<FocusGroup> group, bool mobileLayout, float scale)
    : CircleButton(WorldOf(game)->GetTheme(), group, 0, -1, scale > 1.0f)
{
    Controller = game;
    MobileLayout = mobileLayout;
    AudioTag = kAudioTag;
    SpeedButtons = quarn::Array<Ref<GlyphButton>>::New(kSpeedCount);

    Ref<StageLayers> layers = ShapeLibrary::Layers();
    Ref<LocaleInfo> table = LocalisationManager::GetInstance()->GetCurrentTable();
    // Monday's name serves as a probe: if its text comes back with a locale of its own, the
    // label's font and reading direction follow that locale instead of the current table's.
    const LocalizedString firstDay = table->Format(StringKey::FromTextId(TextId::Monday));
    Ref<LocaleInfo> dayLocale = firstDay.locale ? firstDay.locale : table;
    // The font slot follows the application's layout mode, not the mobileLayout argument.
    const bool phoneLike = (g_ApplicationHooks.GetLayoutMode() & LayoutModes::kPhone) != 0;
    Ref<FontFace> face = FontSlots::Get(phoneLike ? kPhoneFontSlot : kOtherFontSlot)->GetFont(dayLocale);
    DayLabel =
        New<LabelNode>(face, quarn::Str(""), dayLocale->IsRightToLeft() ? 1 : 0, layers->GetLayer25Index(), 0, nullptr);
    DayLabel->set_PixelSnap(true);
    DayLabel->set_X(-kLabelOffset * scale);
    DayLabel->SetAnchor(1.0f, 0.0f);
    AddChild(DayLabel);

    RingNode = New<MeshObjectNode>(GetRingMesh(), layers->GetLayer20Index(), 0);
    Body->AddChild(RingNode);
    TicksNode = New<MeshObjectNode>(GetTicksMesh(), layers->GetLayer20Index(), 0);
    Body->AddChild(TicksNode);
    HandNode = New<MeshObjectNode>(GetHandMesh(), layers->GetLayer25Index(), 0);
    HandNode->set_Color(First(kNightEntry));
    Body->AddChild(HandNode);

    // Must be set before UpdateFace, which picks the ring colour by it. UpdateFace also needs the
    // label and the three nodes, so it can run only from here on.
    IsDarkTheme = Theme->IsDark();
    Ref<WorldController> world = WorldOf(game);
    Ref<GameClock> clock = world ? world->GetClock() : nullptr;
    if (clock)
        UpdateFace(clock);

    // Stage coordinates have their origin in the middle, so the right edge is halfWidth: with a
    // half width of 640 and the default margin of 37 the clock sits at x = 603.
    set_X(Screen()->halfWidth - MarginX);
    set_IsVisible(false);
    if (clock)
    {
        // Hourly events stay off until Update finds the clock past hour 11 or on a later day.
        clock->HourEventsEnabled = false;
        SetBadgeShown(true);
    }

    // The first argument is the button's kind, which OnSpeedButton reads back as the speed index,
    // so array position, kind and the kPause, kPlay and kFast values must stay equal.
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
    {
        auto button = New<GlyphButton>(i, false, Theme, group, 0, true, true, kSpeedButtonScale);
        button->set_Key(kSpeedKeys[static_cast<std::size_t>(i)]);
        button->set_AltKey(kSpeedAltKeys[static_cast<std::size_t>(i)]);
        SpeedButtons[i] = button;
    }
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
    {
        Ref<GlyphButton> button = SpeedButtons[i];
        AddChild(button);
        button->MoveToFront();
        // The clock passes touches on to its buttons itself, in OnTouchBegan and the handlers
        // after it.
        button->DisableTouch();
        button->add_Activated(quarn::MakeDelegate(Ref<ClockWidget>(this), &ClockWidget::OnSpeedButton));
        button->set_Alpha(0);
    }
    // Both calls walk the whole SpeedButtons array, so they have to come after the loops that fill
    // it. PauseTint is still 0 here, so selecting play starts no tint tween.
    SelectSpeed(kPlay);
    SetTheme(Theme);
    DisableTouch();
    // The base set the hit area before this class could widen it.
    SetHitRect(OmbraEngine::Rect(-Radius, -Radius, 2.0f * Radius, 2.0f * Radius));
}

// ---- The face ----

float ClockWidget::Daylight(float hour)
{
    // Every test relies on the ones above having returned. Hour 6 gives (6 - 5) x 0.5 = 0.5 on the
    // way up, and hour 18 gives 1 - (18 - 17) x 0.5 = 0.5 on the way down.
    if (hour <= 5.0f)
        return 0.0f;
    if (hour < 7.0f)
        return (hour - 5.0f) * 0.5f;
    if (hour < 17.0f)
        return 1.0f;
    if (hour < 19.0f)
        return 1.0f - (hour - 17.0f) * 0.5f;
    return 0.0f;
}

float ClockWidget::HandDegrees(float hour)
{
    // The dial covers twelve hours, so 3 and 15 both give 90 degrees. Hour 12 itself is not
    // reduced and gives 360, the same position as 0.
    return (hour > 12.0f ? hour - 12.0f : hour) / 12.0f * 360.0f;
}

ClockFace ClockWidget::FaceColours(float hour, bool darkTheme, float pauseTint)
{
    const float daylight = Daylight(hour);
    ClockFace face;
    // Disc and ticks share one daylight value but ease it differently. At hour 5.5 daylight is
    // 0.25, and the disc has moved only about 7 percent from night to day.
    face.disc = Blend(First(kNightEntry), First(kDayEntry), CircInOut(daylight));
    face.ticks = Blend(First(kTickEntry), Second(kTickEntry), NormalisedEase::ExpoInOut(daylight));
    face.ring = darkTheme ? Second(kNightEntry) : First(kNightEntry);
    // The tint is laid over the finished daylight colours, so at 1 the hour no longer shows: disc
    // and ring take the pause colour and the ticks their night colour. In between, the face still
    // follows the time of day.
    if (pauseTint > 0.0f)
    {
        face.disc = Blend(face.disc, First(kPauseEntry), pauseTint);
        face.ring = Blend(face.ring, First(kPauseEntry), pauseTint);
        face.ticks = Blend(face.ticks, First(kTickEntry), pauseTint);
    }
    return face;
}

void ClockWidget::ShowDay(Ref<LocaleInfo> table)
{
    // `table` only chooses which day name key belongs to DayIndex; the text itself is formatted by
    // the current table. A result without a locale falls back to the current one, and null text
    // becomes an empty string.
    Ref<LocaleInfo> current = LocalisationManager::GetInstance()->GetCurrentTable();
    const LocalizedString text = current->Format(StringKey::FromTextId(table->GetDayNameKey(DayIndex)));
    DayLabel->SetLocalizedText(text.locale ? text.locale : current, text.text ? text.text : quarn::Str(""));
}

void ClockWidget::UpdateFace(Ref<GameClock> clock)
{
    const float t = clock->GetTime();
    // At t = 53 the day is floor(2.65) = 2, and the hour further down is 13 / 20 x 24 = 15.6,
    // which turns the hand to 108 degrees. Day 7 wraps to 0.
    const std::int32_t day = static_cast<std::int32_t>(std::floor(t / kDayLength)) % 7;
    // The label is rewritten only when the day changes. DayIndex starts at -1, so the first update
    // writes it too.
    if (day != DayIndex)
    {
        DayIndex = day;
        ShowDay(LocalisationManager::GetInstance()->GetCurrentTable());
    }
    const float hour = std::fmod(t, kDayLength) / kDayLength * 24.0f;
    HandNode->set_Rotation(HandDegrees(hour));
    const ClockFace face = FaceColours(hour, IsDarkTheme, PauseTint);
    // The disc is inherited from the base and may be null; the other nodes are made by the
    // constructor.
    if (Disc)
        Disc->set_Color(face.disc);
    TicksNode->set_Color(face.ticks);
    HandNode->set_Color(face.ticks);
    RingNode->set_Color(face.ring);
}

// ---- Per frame and life cycle ----

void ClockWidget::Update(Ref<TimeStep> step, Ref<GameClock> clock, bool paused, Ref<TimeScale> target)
{
    // Runs for a hidden clock as well, so the face is already right when Show brings it in.
    UpdateFace(clock);
    // While HiddenByScript is set, neither the hourly events nor the clock is switched on here.
    if (!get_IsVisible() && !HiddenByScript)
    {
        const float t = clock->GetTime();
        const float hour = std::fmod(t, kDayLength) / kDayLength * 24.0f;
        const float days = std::floor(t / kDayLength);
        // On the first day the events start before the clock appears: t = 9.5 is hour 11.4 and
        // only enables them, t = 10.5 is hour 12.6 and also shows the clock. On a later day both
        // tests pass at once, whatever the hour.
        if (hour > 11.0f || days > 0.0f)
            clock->HourEventsEnabled = true;
        if (hour > 12.0f || days > 0.0f)
            Show();
    }
    // The fold counts down only at normal, unpaused speed, with no speed button hovered and while
    // the game has scripted actions. Speeds are compared by object identity, not by value.
    const bool autoFolds = IsExpanded && step->GetSpeed().Get() == TimeScale::get_Normal().Get() && !step->IsPaused() &&
                           !AnyButtonHovered() && g_HudGameHooks.HasScriptedActions(Controller);
    if (!autoFolds)
    {
        // A negative timer means no countdown is running. Any broken condition discards the
        // progress, so hovering a button with 3 left starts again from the full 8 afterwards.
        AutoFoldTimer = -1.0f;
        SyncSpeed(paused, target);
        return;
    }
    if (AutoFoldTimer < 0.0f)
        AutoFoldTimer = kAutoFoldDelay;
    // Counted in game delta, and the frame that starts the countdown already takes its share.
    AutoFoldTimer -= step->GetGameDelta();
    if (AutoFoldTimer <= 0.0f)
    {
        AutoFoldTimer = -1.0f;
        SetExpanded(false);
    }
    SyncSpeed(paused, target);
}

Ref<Tween> ClockWidget::Show()
{
    // Becoming visible is also what stops Update from calling Show again on the next frame.
    set_IsVisible(true);
    const float restY = Screen()->halfHeight - MarginY;
    // Starts 250 above the resting place and drops in: with a half height of 360 it moves from 573
    // to 323.
    set_Y(restY + kClockShowOffset);
    return TweenY(this, restY, EaseType::BackInOut, kShowSeconds, 0.0f);
}

void ClockWidget::Hide()
{
    if (!get_IsVisible())
        return;
    // A Show tween still under way would drive the same y. The clock stays visible after sliding
    // out to the full screen height, above the top edge at half height, so Update does not bring
    // it back; Reset clears the visibility.
    TweenManager::KillTweensOf(this);
    TweenY(this, Screen()->height, EaseType::QuadIn, kHideSeconds, 0.0f);
}

void ClockWidget::Reset(Ref<GameClock> clock)
{
    set_IsVisible(false);
    if (clock)
        clock->HourEventsEnabled = false;
    // If the buttons were out, this starts their fold-in tweens; the zero alpha set next hides
    // them while they travel.
    SetExpanded(false);
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
        SpeedButtons[i]->set_Alpha(0);
    // Zeroed before SelectSpeed, which would otherwise see a tint above 0 and start a fade.
    // HiddenByScript is left as it is.
    PauseTint = 0.0f;
    Stop(TintTween);
    SelectSpeed(kPlay);
}

// ---- Speed ----

void ClockWidget::SetExpanded(bool expand)
{
    if (expand == IsExpanded)
        return;
    // Buttons fold out to negative y, so a y below 0 here means an earlier fold-in is still moving
    // or waiting for its delay. The request is dropped, not queued.
    if (expand)
    {
        for (std::int32_t i = 0; i < kSpeedCount; ++i)
            if (SpeedButtons[i]->get_Y() < 0.0f)
                return;
    }
    // Set before the buttons are placed: SyncSpeed removes buttons resting at y 0 only while this
    // is false, and the first button starts its way out at 0.
    IsExpanded = expand;
    if (!expand)
    {
        for (std::int32_t i = 0; i < kSpeedCount; ++i)
        {
            Ref<GlyphButton> button = SpeedButtons[i];
            TweenManager::KillTweensOf(button);
            // The starts are staggered by 0.25 s, so the last button arrives after 0.5 + 0.45 =
            // 0.95 s. The buttons remain children until SyncSpeed finds them at rest.
            TweenY(button, 0.0f, EaseType::BackOut, kFoldInSeconds, kFoldInDelayStep * static_cast<float>(i));
        }
        return;
    }
    float previous = 0.0f;
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
    {
        Ref<GlyphButton> button = SpeedButtons[i];
        TweenManager::KillTweensOf(button);
        button->set_Alpha(0);
        // Each button starts at the resting place of the one above it, so the row appears to grow
        // downwards link by link.
        button->set_Y(previous);
        // With the figures of the header, 2.75 x 19.2 + 5 = 57.8, so the buttons come to rest at
        // -57.8, -109.8 and -161.8.
        const float target =
            -(kSpeedButtonSpacing * kSpacingUnit + kSpeedButtonGap + static_cast<float>(i) * kSpeedButtonStep);
        const float index = static_cast<float>(i);
        Ref<TweenConfig> config = New<TweenConfig>()
                                      ->AddFloatProperty(quarn::Str(NodeTweens::kY), false, target)
                                      ->AddIntProperty(quarn::Str(NodeTweens::kAlpha), 255, false)
                                      ->SetEaseType(EaseType::ElasticOut);
        if (i > 0)
            config->SetDelay(kFoldOutDelayStep * index);
        // Later buttons start later and also take longer: durations of 1.1, 1.4 and 1.7 s after
        // delays of 0, 0.3 and 0.6 s, so the last one settles after 2.3 s.
        TweenManager::To(button, kFoldOutDelayStep * index + kFoldOutBaseSeconds, config);
        // SyncSpeed takes resting buttons off the folded clock, so they have to be added again.
        AddChild(button);
        button->MoveToFront();
        previous = target;
    }
}

void ClockWidget::SelectSpeed(std::int32_t index)
{
    SelectedSpeed = index;
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
        SpeedButtons[i]->set_IsEnabled(i != index);
    // Pausing leaves the tint alone: OnSpeedButton has started its tween just before, and stopping
    // it here would cut it off. A pause that arrives through SyncSpeed therefore selects the
    // button without tinting the face.
    if (index == kPause)
        return;
    Stop(TintTween);
    // If the stopped tween had not yet moved the tint from 0, there is nothing to fade back.
    if (PauseTint > 0.0f)
        TweenTint(0.0f);
}

void ClockWidget::TweenTint(float tint)
{
    // Only one tween may drive PauseTint at a time. The property is passed by name, so renaming it
    // means changing kPauseTintProperty as well.
    Stop(TintTween);
    Ref<TweenConfig> config = New<TweenConfig>()
                                  ->AddFloatProperty(quarn::Str(kPauseTintProperty), false, tint)
                                  ->SetEaseType(EaseType::CircInOut);
    TintTween = TweenManager::To(this, kTintSeconds, config);
}

void ClockWidget::ReleaseCapture()
{
    Ref<GlyphButton> button = CapturedButton;
    Ref<SceneTouch> touch = CapturedTouch;
    // The capture is cleared before the button is told, so anything its handler calls back into
    // finds no capture; the local references keep both objects usable for the call.
    CapturedButton = nullptr;
    CapturedTouch = nullptr;
    if (button)
        button->OnTouchCanceled(touch);
}

void ClockWidget::SyncSpeed(bool paused, Ref<TimeScale> target)
{
    if (!IsExpanded)
    {
        for (std::int32_t i = 0; i < kSpeedCount; ++i)
        {
            Ref<GlyphButton> button = SpeedButtons[i];
            // An exact 0 is wanted, because the fold-in ease overshoots and swings back. Buttons
            // already taken off are skipped.
            if (button->get_Y() != 0.0f || !button->get_Container())
                continue;
            if (button.Get() == CapturedButton.Get())
                ReleaseCapture();
            button->RemoveFromContainer();
        }
    }
    // Pause wins over the target speed, and any target other than the fast one counts as play.
    const std::int32_t wanted = paused ? kPause : target.Get() == TimeScale::get_Fast().Get() ? kFast : kPlay;
    // Acts only on a difference, so the tint tween is not restarted every frame. SpeedSelected is
    // not raised, since this follows a change the game has already made.
    if (wanted != SelectedSpeed)
        SelectSpeed(wanted);
}

void ClockWidget::OnSpeedButton(Ref<Button> sender, Ref<SceneTouch> /*touch*/)
{
    Ref<GlyphButton> button = quarn::As<GlyphButton>(sender);
    if (!button)
        return;
    const std::int32_t index = button->get_Kind();
    if (index == kPause)
        TweenTint(1.0f);
    // Handlers run before the selection moves: going from play to fast they receive 2 while
    // SelectedSpeed is still 1. The delegate is null until a handler is added.
    if (SpeedSelected)
        SpeedSelected->Invoke(index);
    SelectSpeed(index);
}

void ClockWidget::OnPauseKey()
{
    if (SelectedSpeed != kPause)
    {
        SpeedButtons[kPause]->Activate();
        return;
    }
    // Leaving pause returns to the speed the game still holds as its target, so a game paused at
    // fast resumes at fast.
    const bool normal = g_HudGameHooks.GetTargetSpeed(Controller).Get() == TimeScale::get_Normal().Get();
    SpeedButtons[normal ? kPlay : kFast]->Activate();
}

// Moves one step along pause, play, fast and does nothing at fast. From pause it goes to play,
// even if the game was fast before.
void ClockWidget::OnFasterKey()
{
    if (SelectedSpeed == kPlay)
        SpeedButtons[kFast]->Activate();
    else if (SelectedSpeed == kPause)
        SpeedButtons[kPlay]->Activate();
}

void ClockWidget::OnSlowerKey()
{
    if (SelectedSpeed == kPlay)
        SpeedButtons[kPause]->Activate();
    else if (SelectedSpeed == kFast)
        SpeedButtons[kPlay]->Activate();
}

bool ClockWidget::AnyButtonHovered()
{
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
        if (SpeedButtons[i]->get_IsHovered())
            return true;
    return false;
}

void ClockWidget::RefreshLanguage(Ref<LocaleInfo> table)
{
    // Needed because UpdateFace rewrites the label only on a new day. With DayIndex still -1 there
    // is no name to translate, and the first update will write it.
    if (DayIndex >= 0)
        ShowDay(table);
}

void ClockWidget::add_SpeedSelected(Ref<SpeedSelectedHandler> handler)
{
    quarn::InterlockedCombine(SpeedSelected, handler);
}

void ClockWidget::remove_SpeedSelected(Ref<SpeedSelectedHandler> handler)
{
    quarn::InterlockedRemove(SpeedSelected, handler);
}

// ---- Overrides ----

void ClockWidget::SetTheme(Ref<MapTheme> theme)
{
    CircleButton::SetTheme(theme);
    // Replaces whatever set_IsDarkTheme chose before; the ring shows it at the next UpdateFace.
    IsDarkTheme = theme->IsDark();
    DayLabel->set_Color(UiPalette::Get(kNightEntry)->Resolve(theme));
    // Walks the array, not the children, so buttons that are folded away and off the widget get
    // the theme too.
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
        SpeedButtons[i]->SetTheme(theme);
}

void ClockWidget::OnInputLockChanged()
{
    RefreshRadioLock();
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
        SpeedButtons[i]->set_InputLocked(InputLocked);
}

OmbraEngine::Rect ClockWidget::ApplyTouchMargin(OmbraEngine::Rect rect)
{
    // The label side of the clock is touchable too.
    rect.x -= kHitLeftExtra;
    // Widening by the same amount keeps the right edge in place: x -30 and width 60 become -70 and
    // 100, and the edge stays at 30.
    rect.width += kHitLeftExtra;
    return CircleButton::ApplyTouchMargin(rect);
}

bool ClockWidget::OnTouchBegan(Ref<SceneTouch> touch)
{
    if (!IsExpanded)
        return CircleButton::OnTouchBegan(touch);
    // The first button to accept the touch keeps it until it ends or is cancelled, or until
    // SyncSpeed removes that button. If none accepts, the clock handles the touch like any other
    // press.
    for (std::int32_t i = 0; i < kSpeedCount; ++i)
    {
        Ref<GlyphButton> button = SpeedButtons[i];
        if (button->OnTouchBegan(touch))
        {
            CapturedButton = button;
            CapturedTouch = touch;
            return true;
        }
    }
    return CircleButton::OnTouchBegan(touch);
}

void ClockWidget::OnTouchMoved(Ref<SceneTouch> touch)
{
    if (CapturedButton)
        CapturedButton->OnTouchMoved(touch);
    else
        CircleButton::OnTouchMoved(touch);
}

void ClockWidget::OnTouchEnded(Ref<SceneTouch> touch)
{
    if (!CapturedButton)
    {
        CircleButton::OnTouchEnded(touch);
        return;
    }
    Ref<GlyphButton> button = CapturedButton;
    // Dropped before the button reacts, so whatever its handler triggers, such as a speed change,
    // does not find a stale capture.
    CapturedButton = nullptr;
    CapturedTouch = nullptr;
    button->OnTouchEnded(touch);
}

void ClockWidget::OnTouchCanceled(Ref<SceneTouch> touch)
{
    if (!CapturedButton)
    {
        CircleButton::OnTouchCanceled(touch);
        return;
    }
    Ref<GlyphButton> button = CapturedButton;
    // Same order as in OnTouchEnded. The incoming touch is passed on; the stored one serves only
    // ReleaseCapture, which has no touch event of its own.
    CapturedButton = nullptr;
    CapturedTouch = nullptr;
    button->OnTouchCanceled(touch);
}

}  // namespace Game

QUARN_DEFINE(Game::ClockWidget);
