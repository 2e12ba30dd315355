/*
 * Assembles one game's HUD on a front layer and keeps it in place while the map view beneath it
 * pans and zooms. Each frame Update refreshes focus, cancels the view's transform and passes game
 * state to the panels and the clock. Reveal, Conceal and SlideInFromEdge move the whole front
 * layer between RestPosition and a place above the screen, and Resize redirects such moves when
 * the screen changes. Touches are held by the part that accepted them, through Touched, and the
 * clock's speed choices come back through OnSpeedSelected.
 */
#include "Game/UI/Screens/InGame/HudScreen.h"

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Hud/HudGameHooks.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/UI/Tween/FloatPropertyTween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void HudScreen::QuarnDescribe(quarn::ClassBuilder<HudScreen>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(SingleTouchTarget);
    QUARN_FIELD(Controller, FieldFlags::Private);
    QUARN_FIELD(Focus, FieldFlags::Private);
    QUARN_FIELD(Panels, FieldFlags::Private);
    QUARN_FIELD(ExtraLayer, FieldFlags::Private);
    QUARN_FIELD(Clock, FieldFlags::Private);
    QUARN_FIELD(Counter, FieldFlags::Private);
    QUARN_FIELD(Badge, FieldFlags::Private);
    QUARN_FIELD(Touched, FieldFlags::Private);
    QUARN_FIELD(RestPosition, FieldFlags::Private);
    QUARN_FIELD(FollowsView, FieldFlags::Private);
    QUARN_FIELD(Pinned, FieldFlags::Private);
    QUARN_FIELD(FocusFrozen, FieldFlags::Private);
    QUARN_FIELD(Scale, FieldFlags::Private);
    QUARN_FIELD(CounterScale, FieldFlags::Private);
    QUARN_FIELD(MobileLayout, FieldFlags::Private);
    QUARN_FIELD(LaidOutHalfHeight, FieldFlags::Private);
    QUARN_METHOD(get_Panels);
    QUARN_METHOD(get_Clock);
    QUARN_METHOD(get_Counter);
    QUARN_METHOD(get_Badge);
    QUARN_METHOD(get_ExtraLayer);
    QUARN_METHOD(get_MobileLayout);
    QUARN_METHOD(get_FollowsView);
    QUARN_METHOD(get_Pinned);
    QUARN_METHOD(set_Pinned);
    QUARN_METHOD(get_FocusFrozen);
    QUARN_METHOD(set_FocusFrozen);
    QUARN_METHOD(set_FollowsView);
    QUARN_METHOD(ApplyViewCorrection);
    QUARN_METHOD(Reset);
    QUARN_METHOD(ShowClockAndPanels);
    QUARN_METHOD(Resize);
    QUARN_METHOD(Reveal);
    QUARN_METHOD(Conceal);
    QUARN_METHOD(SlideInFromEdge);
    QUARN_METHOD(EnsureCounter);
    QUARN_METHOD(SetCounterValue);
    QUARN_METHOD(SetBadge);
    QUARN_METHOD(OnSpeedSelected);
    QUARN_METHOD(OnLanguageChanged);
    QUARN_METHOD(FollowSlide);
    QUARN_METHOD(CancelLineSelectors);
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

}  // namespace

// The base is constructed before Controller is set, so the theme has to be looked up through the
// parameter.
HudScreen::HudScreen(Ref<quarn::Object> game) : TwinLayerPanel(WorldOf(game)->GetTheme()), Controller(game)
{
    AttachToGame(game, false);
    SetActive(true);
    Focus = New<FocusGroup>();
    Panels = New<PanelGroup>(Front, game);
    ExtraLayer = New<SceneContainer>();
    Front->AddChild(ExtraLayer);
    // The layout and scales must be settled before the clock is made, since it takes them as
    // constructor arguments.
    if (BuildSwitches::kIsMobileBuild)
    {
        Scale = kMobileScale;
        CounterScale = kMobileCounterScale;
        MobileLayout = true;
    }
    Clock = New<ClockWidget>(game, Focus, MobileLayout, Scale);
    Clock->add_SpeedSelected(quarn::MakeDelegate(Ref<HudScreen>(this), &HudScreen::OnSpeedSelected));
    Front->AddChild(Clock);

    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    Ref<FontSpec> cornerFont = FontSlots::Get(kCornerFontSlot);
    // The corner's line height depends on the current language: the face size for that locale
    // times its font's line height factor.
    const float lineHeight = cornerFont->GetFaceSize(locale) * cornerFont->GetFont(locale)->get_LineHeightFactor();
    BuildCorner(kCornerIcon, kCornerKey, 0, lineHeight);

    // Resize measures its shift from this value, so it has to hold the height the widgets were
    // first placed for.
    LaidOutHalfHeight = Screen()->halfHeight;
    RestPosition = GetPosition();
    if (MobileLayout)
    {
        // The origin is the screen's centre, so a half size of 480 by 320 gives a rest position of
        // (-443, 283), 37 in from the top-left corner.
        RestPosition = OmbraEngine::Vector2(kRestMargin - Screen()->halfWidth, Screen()->halfHeight - kRestMargin);
        SetFrontPosition(RestPosition.x, RestPosition.y);
    }
    // Registration comes last, when the panels and the clock that TouchBegan asks already exist.
    SceneFramework::Touches->AddSingleTouchTarget(Ref<HudScreen>(this));
}

// ---- The view ----

void HudScreen::set_FollowsView(bool follows)
{
    if (follows == FollowsView)
        return;
    FollowsView = follows;
    // Only the switch away from following moves the layers to the overlay; switching back just
    // computes the correction again.
    if (!follows)
        AttachToOverlay(false);
    ApplyViewCorrection();
}

void HudScreen::ApplyViewCorrection()
{
    if (!FollowsView)
    {
        SetPosition(0.0f, 0.0f);
        SetScale(1.0f);
        return;
    }
    Ref<MapView> view = WorldOf(Controller)->GetView();
    const float zoom = view->GetZoom();
    const OmbraEngine::Vector2 offset = view->GetPosition();
    // The view's transform is inverted: at zoom 2 and offset (100, 40) the HUD sits at (-50, -20)
    // with scale 0.5, so a HUD point p ends at 100 + 2 * (-50 + 0.5 * p) = p horizontally.
    SetPosition(-offset.x / zoom, -offset.y / zoom);
    SetScale(1.0f / zoom);
}

// ---- Per frame ----

void HudScreen::Update(Ref<TimeStep> step)
{
    TwinLayerPanel::Update(step);
    if (!FocusFrozen)
        Focus->UpdateFocus();
    // While pinned, the HUD keeps the position and scale it last had, even if the view moves.
    if (!Pinned)
        ApplyViewCorrection();
    Panels->Update(step, g_HudGameHooks.GetEndState(Controller) == kSelectorSuspendedState);
    Clock->Update(step, WorldOf(Controller)->GetClock(), g_GameControllerHooks.IsGamePaused(Controller),
                  g_HudGameHooks.GetTargetSpeed(Controller));
    // In the phone layout the counter or badge comes in only while the clock is visible. The check
    // runs every frame, so one made later by EnsureCounter is brought in too.
    if (!MobileLayout || !Clock->get_IsVisible())
        return;
    if (Counter && !Counter->get_IsVisible())
        Counter->SlideIn();
    if (Badge && !Badge->get_IsVisible())
        Badge->Show();
}

// ---- Showing and hiding ----

void HudScreen::TweenFrontY(float y, std::int32_t ease, float seconds)
{
    // Older tweens go first, or two of them would drive the same Y towards different ends.
    TweenManager::KillTweensOf(Front);
    Ref<TweenConfig> config =
        New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kY), false, y)->SetEaseType(ease);
    TweenManager::To(Front, seconds, config);
}

void HudScreen::Reveal(bool animated)
{
    // The two paths work on different state: without animation only the layer's visibility
    // changes, with it the layer's Y moves and that flag is not set here. A Conceal is therefore
    // undone by a Reveal with the same argument.
    if (!animated)
    {
        Front->set_IsVisible(true);
        return;
    }
    Panels->Show(false);
    TweenFrontY(RestPosition.y, EaseType::QuadOut, kRevealSeconds);
    if (!Clock->get_IsVisible())
        Clock->Show();
    Focus->ClearFocus(false);
}

void HudScreen::Conceal(bool animated)
{
    if (!animated)
    {
        Front->set_IsVisible(false);
        return;
    }
    Panels->Hide();
    Clock->Hide();
    if (Counter)
        Counter->SlideOut();
    if (Badge)
        Badge->SlideOut();
    // The screen's top edge is at half its height, so a target of the full height leaves the layer
    // well above it: 640 against an edge at 320.
    TweenFrontY(Screen()->height, EaseType::QuadIn, kConcealSeconds);
}

void HudScreen::SlideInFromEdge()
{
    // The layer starts where an animated Conceal ends, so the slide begins off the screen wherever
    // the layer was before.
    Front->set_Y(Screen()->height);
    TweenFrontY(RestPosition.y, EaseType::BackInOut, kRevealSeconds);
}

void HudScreen::Reset(Ref<GameClock> clock)
{
    // Visibility and the rest position are both restored, which covers a HUD hidden by either form
    // of Conceal.
    Front->set_IsVisible(true);
    Front->set_Alpha(255);
    Panels->Reset();
    Clock->Reset(clock);
    if (Counter)
        Counter->Reset();
    if (Badge)
        Badge->Hide();
    SetFrontPosition(RestPosition.x, RestPosition.y);
    Focus->ClearFocus(false);
}

void HudScreen::ShowClockAndPanels()
{
    Clock->Show();
    Panels->RefreshLines();
}

void HudScreen::Resize()
{
    Panels->Resize();
    OnResize();
    // The old edge is kept before LaidOutHalfHeight is overwritten, because the maps below tell
    // shown from hidden places by it.
    const float oldTop = LaidOutHalfHeight;
    const float shift = Screen()->halfHeight - oldTop;
    LaidOutHalfHeight = Screen()->halfHeight;
    // The counter and the badge may be null here, as EnsureCounter makes at most one of them and
    // may not have run yet.
    for (const Ref<SceneNode>& widget : {Ref<SceneNode>(Clock), Ref<SceneNode>(Counter), Ref<SceneNode>(Badge)})
        if (widget)
            FollowTopEdge(widget, oldTop, shift);
    // The phone layout rests its front layer at the screen's top-left
    // corner; a reveal or a conceal under way goes on to the new rest or
    // past the new top.
    const float oldRestY = RestPosition.y;
    if (MobileLayout)
        RestPosition = OmbraEngine::Vector2(kRestMargin - Screen()->halfWidth, Screen()->halfHeight - kRestMargin);
    // This is zero in the desktop layout, whose rest position does not change, so there only
    // places past the old top are moved.
    const float restShift = RestPosition.y - oldRestY;
    // Places past the top are measured from the full height, which grows by twice the shift. When
    // the half height goes from 320 to 360 in the phone layout, a target of 640 becomes 720 and a
    // rest of 283 becomes 323.
    const auto front = [&](float y) { return y > oldTop ? y + 2.0f * shift : y + restShift; };
    CarryYTweens(Front, front, front);
}

void HudScreen::FollowTopEdge(const Ref<SceneNode>& widget, float oldTop, float shift)
{
    // Shown, a widget rests a distance below the screen's top; hidden, a
    // distance above the screen's height (where its hide takes it, past the
    // top). A move under way starts from a place measured from the top (its
    // rest, or the rise its show comes down from) and ends at one of the
    // two.
    const auto place = [&](float y) { return y > oldTop ? y + 2.0f * shift : y + shift; };
    const auto fromTop = [&](float y) { return y + shift; };
    // A moving widget can be above the old top without being hidden, so its current y follows the
    // top edge alone. With a shift of 40 and an old top of 320, a widget passing 400 goes to 440,
    // while one parked at 640 goes to 720.
    if (CarryYTweens(widget, fromTop, place))
        widget->set_Y(fromTop(widget->get_Y()));
    else
        widget->set_Y(place(widget->get_Y()));
}

template <typename Start, typename End>
bool HudScreen::CarryYTweens(const Ref<SceneNode>& node, Start start, End end)
{
    bool carried = false;
    for (const Ref<Tween>& tween : *TweenManager::TweensWithTarget(node, false))
        for (const Ref<TweenProperty>& property : *tween->AllProperties())
        {
            // The cast gives null for other kinds of property, and the name check leaves float
            // tweens of anything but Y untouched.
            Ref<FloatPropertyTween> y = quarn::As<FloatPropertyTween>(property);
            if (!y || y->GetPropertyName()->ToUtf8() != NodeTweens::kY)
                continue;
            // Start and end have separate maps because a widget's move starts from a place tied to
            // the top edge but may end at a hidden one.
            y->Carry(start, end);
            carried = true;
        }
    return carried;
}

// ---- The counter ----

void HudScreen::EnsureCounter()
{
    Ref<MapTheme> theme = WorldOf(Controller)->GetTheme();
    // Calling this again in the same mode keeps the existing widget. After a mode change the other
    // kind is made, and the old one is taken off the front layer before its reference is dropped,
    // or the layer would go on holding it.
    if (g_GameControllerHooks.GetGameMode(Controller) == kBadgeMode)
    {
        if (!Badge)
        {
            // The badge is sized from the clock's occupied width and, on the phone layout, placed
            // from its label, so the clock must exist first.
            Badge = New<CountdownBadge>(theme, MobileLayout, Clock->get_OccupiedWidth(), Scale);
            Front->AddChild(Badge);
            if (MobileLayout)
                Badge->SetX(Clock->get_X(), Clock->GetLabelX());
        }
        if (Counter)
            Counter->RemoveFromContainer();
        Counter = nullptr;
        return;
    }
    if (!Counter)
    {
        Counter = New<CounterWidget>(theme, MobileLayout, Clock->get_OccupiedWidth(), CounterScale);
        Front->AddChild(Counter);
        if (MobileLayout)
            Counter->SetLabelX(Clock->get_X(), Clock->GetLabelX());
    }
    if (Badge)
        Badge->RemoveFromContainer();
    Badge = nullptr;
}

void HudScreen::SetCounterValue(std::int32_t value)
{
    // In badge mode there is no counter and the value is dropped; SetBadge does the same when
    // there is no badge.
    if (Counter)
        Counter->SetValue(value);
}

void HudScreen::SetBadge(std::int32_t total, std::int32_t start, float value)
{
    if (Badge)
        Badge->Update(total, start, value);
}

// ---- Speed and mode ----

void HudScreen::OnSpeedSelected(std::int32_t index)
{
    switch (index)
    {
    case ClockWidget::kFast:
        g_HudGameHooks.SetPaused(Controller, false);
        g_HudGameHooks.SetTimeScale(Controller, TimeScale::get_Fast());
        return;
    case ClockWidget::kPlay:
        g_HudGameHooks.SetPaused(Controller, false);
        g_HudGameHooks.SetTimeScale(Controller, TimeScale::get_Normal());
        return;
    case ClockWidget::kPause: {
        g_HudGameHooks.SetPaused(Controller, true);
        Ref<SoundDirector> director = SoundDirector::GetInstance();
        Ref<TimeScale> running = director->GetTimeScale();
        // Settings are compared by identity, not by value. A director already on a paused setting
        // matches neither branch, so a second pause changes nothing there.
        if (running.Get() == TimeScale::get_Normal().Get())
            director->SetTimeScale(TimeScale::get_NormalPaused());
        else if (running.Get() == TimeScale::get_Fast().Get())
            director->SetTimeScale(TimeScale::get_FastPaused());
        return;
    }
    default: return;
    }
}

void HudScreen::OnCornerPressed()
{
    // The corner button acts only while the active mode is -1, so pressing it cannot replace
    // another mode.
    if (g_HudGameHooks.GetActiveMode(Controller) != -1)
        return;
    g_HudGameHooks.SetActiveMode(Controller, 0);
}

void HudScreen::OnLanguageChanged(Ref<LocaleInfo> table)
{
    Clock->RefreshLanguage(table);
}

void HudScreen::FollowSlide()
{
    Panels->FollowSlide();
}

void HudScreen::CancelLineSelectors(Ref<quarn::Object> argument)
{
    Panels->CancelLineSelectors(argument);
}

void HudScreen::SetTheme(Ref<MapTheme> theme)
{
    TwinLayerPanel::SetTheme(theme);
    Clock->SetTheme(theme);
    // A counter or badge made later needs no call here, since EnsureCounter gives it the world's
    // theme of that moment.
    if (Counter)
        Counter->ApplyTheme(theme);
    if (Badge)
        Badge->ApplyTheme(theme);
}

// ---- Touches ----

bool HudScreen::TouchBegan(Ref<SceneTouch> touch)
{
    // The lock is checked only for new touches; one that a part already holds still gets its later
    // phases.
    if (Front->get_InputLocked())
        return false;
    if (Ref<HudPanel> panel = Panels->FindTouchTarget(touch))
    {
        // The part is remembered only after it has accepted the touch, so a refused touch leaves
        // Touched as it was.
        Touched = panel;
        return true;
    }
    if (Clock->OnTouchBegan(touch))
    {
        Touched = Clock;
        return true;
    }
    return false;
}

void HudScreen::TouchMoved(Ref<SceneTouch> touch)
{
    // TouchBegan stores either a panel or the clock, so whatever is not a HudPanel must be the
    // clock. A third kind of touch target would need its own branch here and in the two methods
    // below.
    if (Ref<HudPanel> panel = quarn::As<HudPanel>(Touched))
        panel->OnTouchMoved(touch);
    else if (Touched)
        Clock->OnTouchMoved(touch);
}

void HudScreen::TouchEnded(Ref<SceneTouch> touch)
{
    Ref<SceneNode> touched = Touched;
    // Touched is cleared before the part is told, so code run by the handler already finds the HUD
    // without a held touch; the local reference keeps the part alive until the call returns.
    Touched = nullptr;
    if (Ref<HudPanel> panel = quarn::As<HudPanel>(touched))
        panel->OnTouchEnded(touch);
    else if (touched)
        Clock->OnTouchEnded(touch);
}

void HudScreen::TouchCanceled(Ref<SceneTouch> touch)
{
    Ref<SceneNode> touched = Touched;
    // The order is the same as in TouchEnded, but the part hears a cancel and can tell it from a
    // finished press.
    Touched = nullptr;
    if (Ref<HudPanel> panel = quarn::As<HudPanel>(touched))
        panel->OnTouchCanceled(touch);
    else if (touched)
        Clock->OnTouchCanceled(touch);
}

}  // namespace Game

QUARN_DEFINE(Game::HudScreen);
