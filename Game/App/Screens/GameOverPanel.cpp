/*
 * Runs the end-of-game panel as a small state machine over the game's own map view. Enter builds
 * the card and the button row and starts a reveal; Update counts down the delay and advances the
 * reveal through StepReveal and SetReveal, and FinishReveal then carries out the requested end.
 * The single value reveal drives zoom, rotation, pan and fade together, so closing is the same
 * motion run back to 0. Inside Enter the rating decision must precede the button row, and the
 * framing values must be set before SetReveal first uses them.
 */
#include "Game/App/Screens/GameOverPanel.h"

#include <algorithm>
#include <cmath>

#include "Game/App/AppMain.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Platform.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/UI/Screens/ToolkitRecords.h"
#include "Game/UI/Widgets/Core/IconWidget.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace
{
// Turns v counter-clockwise (y up) for positive degrees. Turning by a and then by -a gives v back,
// which the framing code relies on: Enter undoes the view's rotation with this function and
// SetReveal applies it again.
OmbraEngine::Vector2 Rotated(OmbraEngine::Vector2 v, float degrees)
{
    const float r = degrees * 0.017453292f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    return OmbraEngine::Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

Ref<LocaleInfo> CurrentLocale()
{
    return LocalisationManager::GetInstance()->GetCurrentTable();
}

bool IsRightToLeft()
{
    Ref<LocaleInfo> locale = CurrentLocale();
    return locale && locale->IsRightToLeft();
}

// Null while there is no application object, so callers test the result before fading.
Ref<ScreenOverlay> PanelOverlay()
{
    Ref<AppMain> app = AppMain::GetInstance();
    return app ? app->GetScreenOverlay() : nullptr;
}

// The full stage width in unscaled interface units, the same units the button labels are measured
// in: a half width of 960 at UI scale 2 gives 960. Without a screen manager it is 0, and then a
// label of any positive width counts as too wide.
float StageWidth()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    Ref<AppMain> app = AppMain::GetInstance();
    const float scale = app ? app->GetUiScale() : 1.0f;
    return screen ? screen->halfWidth * 2.0f / scale : 0.0f;
}
}  // namespace

// Lists each Ref member of the class along with most of the plain state. The two framing vectors
// and the private values of a running reveal are not described here.
void GameOverPanel::QuarnDescribe(quarn::ClassBuilder<GameOverPanel>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(InteractionPanel);
    QUARN_FIELD(controller, FieldFlags::Private);
    QUARN_FIELD(endStation, FieldFlags::Private);
    QUARN_FIELD(rowItems, FieldFlags::Private);
    QUARN_FIELD(mainPanel, FieldFlags::Private);
    QUARN_FIELD(sidePanel, FieldFlags::Private);
    QUARN_FIELD(iconPanel, FieldFlags::Private);
    QUARN_FIELD(resultCard, FieldFlags::Private);
    QUARN_FIELD(rateButton, FieldFlags::Private);
    QUARN_FIELD(reveal, FieldFlags::Private);
    QUARN_FIELD(revealDelay, FieldFlags::Private);
    QUARN_FIELD(pingDone, FieldFlags::Private);
    QUARN_FIELD(continueRequested, FieldFlags::Private);
    QUARN_FIELD(continueReady, FieldFlags::Private);
    QUARN_FIELD(askSystemReview, FieldFlags::Private);
    QUARN_FIELD(offerRateButton, FieldFlags::Private);
    QUARN_FIELD(cardTilt, FieldFlags::Private);
    QUARN_FIELD(buttonStyle, FieldFlags::Private);
    QUARN_FIELD(continueLong, FieldFlags::Private);
    QUARN_FIELD(leaving, FieldFlags::Private);
    QUARN_FIELD(headerHeight, FieldFlags::Private);
    QUARN_METHOD(Enter);
    QUARN_METHOD(Leave);
    QUARN_METHOD(SetReveal);
    QUARN_METHOD(GetReveal);
    QUARN_METHOD(OnTransition);
    QUARN_METHOD(Rate);
    QUARN_METHOD(OpenLink);
    QUARN_METHOD(Continue);
    QUARN_METHOD(LeaveToMenu);
    QUARN_METHOD(PlayAgain);
    QUARN_METHOD(ShowHistory);
    QUARN_METHOD(get_SidePanel);
    QUARN_METHOD(get_MainPanel);
    QUARN_METHOD(get_ResultCard);
}

// ---- Construction ----

GameOverPanel::GameOverPanel(Ref<GameController> game) : TwinLayerPanel(game->GetWorld()->GetTheme()), controller(game)
{
    rowItems = New<LabelList>();
    AttachToGame(Ref<quarn::Object>(game), false);
    SetScale(1.0f / kFramingZoom);
    mainPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    // Between the card above and the icon panel below (on mobile builds).
    Front->AddPanelAt(mainPanel, 0.0f, AppMain::IsMobileBuild() ? kMobileButtonsY : kButtonsY);
    // With BuildSwitchB on, sidePanel stays null and headerHeight stays 0, so later uses of the
    // side panel test for null.
    if (!AppMain::BuildSwitchB())
        BuildSidePanel();
    // The panel starts hidden and transparent; Enter, or Update once the delay has run out, makes
    // it visible.
    Front->set_IsVisible(false);
    Front->set_Alpha(0);
}

void GameOverPanel::BuildSidePanel()
{
    Ref<AppMain> app = AppMain::GetInstance();
    const float scale = app ? app->GetUiScale() : 1.0f;
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float w = screen ? screen->halfWidth : 0.0f;
    const float h = screen ? screen->halfHeight : 0.0f;
    sidePanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto icon = New<IconWidget>(Theme, kHistoryIcon, UiPalette::Get(2), false, 0, 0.0f);
    sidePanel->AddIconButton(icon, quarn::MakeDelegate(Ref<GameOverPanel>(this), &GameOverPanel::ShowHistory), 0,
                             kSideButtonMargin);
    // Its lower-right corner on the screen's, a margin in.
    sidePanel->UpdateContentPosition(1.0f, 1.0f);
    // Screen sizes are divided by the UI scale to get panel coordinates: half width 960, margin 20
    // and scale 2 put the corner at x = 470. The y value is negative because the lower half of the
    // stage lies below 0.
    const float m = CornerMargin;
    Front->AddPanelAt(sidePanel, (w - m) / scale, -(h - m) / scale);
    // Converted back to screen units, the reverse of the division above: a panel 180 high at scale
    // 0.5 with a margin of 20 gives 90 + 40 = 130.
    headerHeight = sidePanel->get_Bounds().height * scale + 2.0f * m;
}

void GameOverPanel::BuildIconPanel()
{
    // Built with the first game end: a game that never ends draws no icon.
    if (iconPanel || !AppMain::IsMobileBuild())
        return;
    iconPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto icon = New<IconWidget>(Theme, kBackIcon, UiPalette::Get(2), false, 0, kIconSize);
    iconPanel->AddIconButton(icon, quarn::MakeDelegate(Ref<GameOverPanel>(this), &GameOverPanel::LeaveToMenu), 0,
                             15.0f);
    // Placed at the start of its slide; OnTransition moves it to its end position.
    Front->AddPanelAt(iconPanel, 0.0f, kIconPanelStartY);
}

// ---- Rating decisions ----

bool GameOverPanel::IsRatingEligible(Ref<Platform> platform, Ref<ProfileStore> store, std::int32_t week)
{
    // The platform test comes first because both decision functions below use the platform without
    // testing it; DecideRating reaches them only after this function has returned true.
    if (!platform || !platform->get_StoreUrl() || platform->get_StoreUrl()->Length() == 0)
        return false;
    // Rate stores a build stamp in the profile, so once that value is non-zero the player is no
    // longer asked. Week 2 is too early, week 3 qualifies.
    if (AppMain::BuildSwitchA() || store->GetRatedBuild() != 0 || week < kRatingWeek)
        return false;
    return platform->CanReachStore();
}

bool GameOverPanel::ShouldAskSystemReview(Ref<Platform> platform, Ref<ProfileStore> store)
{
    if (platform->GetRatingPromptKind() != 1)
        return false;
    // The counter is compared before it is raised: starting from 0, four calls raise it to 4 and
    // return false, and the fifth finds 4 > 3 and returns true. It then stays at 4, so later
    // eligible game ends ask as well.
    if (store->GetRatingCounterA() > kReviewAskAfter)
        return true;
    store->SetRatingCounterA(store->GetRatingCounterA() + 1);
    return false;
}

// Cycles a counter in the profile so that the button does not appear at every game end. From 0 the
// first end offers nothing; the second offers it if draw is 1, and otherwise the third does. Each
// offer resets the counter to 0. A suppressed prompt or another prompt kind leaves the counter
// where it was.
bool GameOverPanel::ShouldOfferRateButton(Ref<Platform> platform, Ref<ProfileStore> store, bool suppressed,
                                          std::int32_t draw)
{
    if (platform->GetRatingPromptKind() != 0 || suppressed)
        return false;
    const std::int32_t counter = store->GetRatingCounterB();
    if (counter == 0)
    {
        store->SetRatingCounterB(1);
        return false;
    }
    if (counter == 1)
    {
        // Draw 1 offers now and restarts the cycle; draw 0 moves to 2, which guarantees the offer
        // at the next counted end.
        store->SetRatingCounterB(draw == 1 ? 0 : 2);
        return draw == 1;
    }
    store->SetRatingCounterB(0);
    return true;
}

void GameOverPanel::DecideRating()
{
    Ref<Platform> platform = Platform::GetCurrent();
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    // Cleared before the eligibility test, since the early return would otherwise leave the
    // answers of the previous game end in force.
    askSystemReview = false;
    offerRateButton = false;
    if (!IsRatingEligible(platform, store, controller->GetWorld()->GetClock()->GetWeek()))
        return;
    askSystemReview = ShouldAskSystemReview(platform, store);
    Ref<AppMain> app = AppMain::GetInstance();
    // The random draw is an argument, so it is taken at each eligible end, even when the counter
    // does not need it.
    offerRateButton =
        ShouldOfferRateButton(platform, store, app && app->IsPromptSuppressed(), controller->GetRandom()->Range(0, 2));
}

// ---- The button row ----

std::int32_t GameOverPanel::ChooseButtonStyle(float w, float s)
{
    // The larger limit is tested first because a label beyond 0.82 is also beyond 0.7. On a stage
    // of 1000, a label of 650 keeps style 512, 750 gives 128 and 850 gives 32.
    if (w > kNarrowestShare * s)
        return kButtonStyleNarrowest;
    if (w > kNarrowShare * s)
        return kButtonStyleNarrow;
    return kButtonStyleStart;
}

// Measures with the font of the starting style, before a style is chosen, using temporary labels
// that are not added to a panel. The conditions on the build and the game kind mirror those of the
// button row, except that the rating label counts on mobile builds even if that button is not
// offered this time.
float GameOverPanel::WidestLabel()
{
    Ref<FontSpec> font = ScrollPanel::ButtonFont(kButtonStyleStart);
    float widest = 0.0f;
    auto measure = [&](TextId id) {
        auto label =
            New<TextLabel>(Theme, StringKey::FromTextId(id), font, UiPalette::Get(1), false, 0, 1, 0.0f, nullptr);
        widest = std::max(widest, label->GetTextRect().width);
    };
    measure(TextId::PlayAgain);
    measure(TextId::Leave);
    if (AppMain::IsMobileBuild())
        measure(TextId::RateGame);
    if (controller->IsPlainGame() && !AppMain::BuildSwitchC())
        measure(TextId::ContinueShort);
    return widest;
}

void GameOverPanel::BuildButtons()
{
    mainPanel->Clear();
    // The cleared row no longer holds the old button, so the reference is dropped; it stays null
    // unless a rating button is added below.
    rateButton = nullptr;
    buttonStyle = kButtonStyleStart;
    continueLong = false;
    if (kButtonStyleStart == 512)
    {
        const float w = WidestLabel();
        const float s = StageWidth();
        buttonStyle = ChooseButtonStyle(w, s);
        continueLong = IsLongContinue(w, s);
    }
    // The buttons hang from their side of the row: the right one in a
    // right-to-left locale.
    const float align = IsRightToLeft() ? 1.0f : 0.0f;
    Ref<GameOverPanel> self(this);
    // Reads buttonStyle and align by reference, so both must be final before the first button is
    // added.
    auto add = [&](TextId id, std::int32_t icon, void (GameOverPanel::*action)(Ref<Button>, Ref<SceneTouch>)) {
        auto side = New<IconWidget>(Theme, icon, ScrollPanel::ButtonTextColour(buttonStyle), false, 0, 0.0f);
        return mainPanel->AddButton(StringKey::FromTextId(id), buttonStyle, side, quarn::MakeDelegate(self, action), 0,
                                    1, align);
    };
    Ref<TextButton> again = add(TextId::PlayAgain, kPlayAgainIcon, &GameOverPanel::PlayAgain);
    // The button stays in the row but is disabled; PlayAgain repeats the check for itself.
    if (controller->IsChallenge())
        again->set_IsEnabled(false);
    if (AppMain::BuildSwitchB())
    {
        add(TextId::BackToMenu, kBackIcon, &GameOverPanel::LeaveToMenu);
    }
    else if (controller->IsPlainGame() && !AppMain::BuildSwitchC())
    {
        add(continueLong ? TextId::ContinueLong : TextId::ContinueShort, kContinueIcon, &GameOverPanel::Continue);
        add(TextId::Leave, kLeaveIcon, &GameOverPanel::LeaveToMenu);
    }
    else
    {
        // Without Continue the player still needs a way out.
        add(TextId::Leave, kLeaveIcon, &GameOverPanel::LeaveToMenu);
    }
    // This flag survives a visit to another panel, because only a fresh game end runs
    // DecideRating. The rebuilt row therefore offers the same choice without moving the profile's
    // counters.
    if (offerRateButton)
        rateButton = add(TextId::RateGame, kRateIcon, &GameOverPanel::Rate);
    mainPanel->UpdateContentPosition(0.5f, 0.5f);
    // Adds half the panel's width to the position for right-aligned buttons: a width of 300 shifts
    // the panel by 150.
    if (align == 1.0f)
        mainPanel->set_X(mainPanel->get_X() + mainPanel->get_Width() * 0.5f);
}

// ---- The result card ----

void GameOverPanel::BuildResultCard()
{
    // The card of an earlier game end is taken off the layer first, or the new one would be added
    // on top of it.
    if (resultCard)
        Front->RemovePanel(resultCard, false);
    // Drops the old card's labels, so that SetRowsVisible acts on the new card's rows alone.
    rowItems->Clear();
    resultCard = New<ScrollPanel>(Theme, true, nullptr, kCardPanelWidth);
    Ref<TextLabel> title = resultCard->AddText(StringKey::FromTextId(TextId::GameOverTitle),
                                               FontSlots::Get(kTitleFontSlot), 1, 10.0f, 10.0f);
    // The title sets the width, with a floor: a title 500 wide counts as 575 and gives 690, one
    // 600 wide gives 720. The card is created at a provisional width because the title has to
    // exist before it can be measured.
    const float width = std::max(std::max(title->GetTextRect().width, kTitleMinWidth) * kWidthFactor, kCardMinWidth);
    resultCard->SetWidth(width);
    title->set_X((width - title->GetTextRect().width) * 0.5f);

    Ref<LocaleInfo> locale = CurrentLocale();
    Ref<StringKey::Parameters> passengers = StringKey::NewParameters();
    passengers->set_Item(TextParam::Passengers, quarn::Str(std::to_string(controller->GetScoreCounter()->GetCount())));
    Ref<StringKey::Parameters> days = StringKey::NewParameters();
    days->set_Item(TextParam::Days, quarn::Str(std::to_string(controller->GetWorld()->GetClock()->GetDay())));
    Ref<StringKey::Parameters> result = StringKey::NewParameters();
    // Formats the passenger and day phrases on their own first, then passes them as parameters to
    // the full sentence. Without a locale table the sentence gets no parameters.
    if (locale)
    {
        result->set_Item(TextParam::Result, locale->Format(StringKey(TextId::GameOverPassengers, passengers)).text);
        result->set_Item(TextParam::Days, locale->Format(StringKey(TextId::GameOverDays, days)).text);
    }
    Ref<FontSpec> body = FontSlots::Get(kBodyFontSlot);
    Ref<TextLabel> reason = resultCard->AddTextRow(StringKey::FromTextId(TextId::GameOverReason), body,
                                                   UiPalette::Get(2), 3, true, false, 10.0f, 4.0f);
    Ref<TextLabel> sentence = resultCard->AddTextRow(StringKey(TextId::GameOverResult, result), body, UiPalette::Get(2),
                                                     3, true, false, 4.0f, 4.0f);
    for (const Ref<TextLabel>& line : {reason, sentence})
    {
        line->set_X((width - line->GetTextRect().width) * 0.5f);
        // Only these two rows are recorded; the title is not, so it stays visible when the rows
        // are hidden during a closing reveal.
        rowItems->Add(line);
    }
    Front->AddPanelAt(resultCard, 0.0f, kCardY);
}

// ---- Entering and leaving ----

void GameOverPanel::PostUiEvent(std::int32_t kind, bool flag, float amount)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (director)
        director->PostEvent(GameEvent::CreateUiEvent(kind, nullptr, nullptr, 0, flag, amount));
}

// Has two paths. With a previous panel it rebuilds the buttons and reveals again, keeping the
// card, end station, tilt and framing point of the last game end. With null it treats the call as
// a new game end: it decides on rating, builds the card, logs the score and works out the framing.
void GameOverPanel::Enter(Ref<quarn::Object> previous)
{
    leaving = false;
    BuildIconPanel();
    SetShown(true);
    Activate();
    if (previous)
    {
        BuildButtons();
        const bool instant = ProfileStore::GetInstance()->GetSkipTransitions();
        Front->set_IsVisible(true);
        if (instant)
        {
            SetReveal(1.0f);
            FinishReveal(RevealEnd::Shown);
        }
        else
        {
            StartReveal(0.0f, 1.0f, 0.0f, RevealEnd::Shown);
        }
        // StartReveal does not apply its first value, so alpha is set to 0 here; otherwise the
        // panel could show at its old alpha until the next step.
        Front->set_Alpha(instant ? 255 : 0);
        return;
    }
    continueRequested = false;
    DecideRating();
    BuildButtons();
    PostUiEvent(kOpenedEvent, false, -1.0f);
    pingDone = false;
    endStation = controller->GetGameOverStation();
    BuildResultCard();
    if (AnalyticsLog::instance)
        AnalyticsLog::LogEvent(quarn::Str("Game"), quarn::Str("Game over"), quarn::Str(""),
                               controller->GetScoreCounter()->GetCount());
    // The result is recorded once: a game already marked ended (a panel
    // entered again) submits nothing more.
    controller->SetGameEnded(true);
    // The view's position is the map's offset scaled by the zoom, so the centre is its negative
    // divided by the zoom: position (-100, 40) at zoom 2 gives (50, -20). A zoom of 0 falls back
    // to the origin instead of dividing.
    Ref<MapView> view = controller->GetWorld()->GetView();
    const float scale = view->GetZoom();
    const OmbraEngine::Vector2 centre =
        scale != 0.0f ? view->GetPosition() * (-1.0f / scale) : OmbraEngine::Vector2(0.0f, 0.0f);
    // The map point at the screen's centre: the view's position undone
    // through its rotation (the inverse of SetReveal's centring).
    frameTarget = Rotated(centre, view->GetRotation());
    // Two countdowns start from this value: revealDelay, after which Update shows the front layer
    // and plays the ping, and the reveal's own wait. Both lose the same time per frame, so the
    // fade starts as the layer appears.
    revealDelay = kRevealDelay;
    cardTilt = 0.0f;
    cardOffset = OmbraEngine::Vector2(kFramingOffsetX, kFramingOffsetY);
    if (endStation)
    {
        cardTilt = TiltFor(frameTarget.x, endStation->GetPosition().x);
        SetRotation(cardTilt);
        // Turned against the tilt so that the offset points straight down again once SetReveal has
        // turned the view. For a tilt of 22.5, (0, -12.5) becomes about (-4.78, -11.55), and
        // turning by +22.5 restores it.
        cardOffset = Rotated(OmbraEngine::Vector2(kFramingOffsetX, kFramingOffsetY), -cardTilt);
        SetPosition(endStation->GetPosition().x, endStation->GetPosition().y);
    }
    Front->set_IsVisible(false);
    Front->set_Alpha(0);
    // Skips the animation but not the delay: the front layer was hidden above and stays so until
    // Update has counted revealDelay down.
    if (ProfileStore::GetInstance()->GetSkipTransitions())
    {
        SetReveal(1.0f);
        FinishReveal(RevealEnd::Shown);
        return;
    }
    StartReveal(0.0f, 1.0f, revealDelay, RevealEnd::Shown);
    if (Ref<ScreenOverlay> overlay = PanelOverlay())
        overlay->FadeTo(2, 0.0f, 1.0f, kRevealDuration, revealDelay);
}

void GameOverPanel::Leave(Ref<quarn::Object> next)
{
    PostUiEvent(kClosedEvent, static_cast<bool>(next), -1.0f);
    if (!next)
    {
        // Cancels a pending appearance; a delay still at 0 or more would make Update show the
        // front layer again after it was hidden.
        revealDelay = -1.0f;
        revealRunning = false;
        OnHidden();
        return;
    }
    if (ProfileStore::GetInstance()->GetSkipTransitions())
    {
        SetReveal(0.0f);
        OnHidden();
        return;
    }
    SetRowsVisible(false);
    LockPanels(true);
    // Starts from the current value, not from 1, so leaving in the middle of a reveal does not
    // jump. The closing still takes the full duration: from 0.5 to 0 in 2 seconds.
    StartReveal(reveal, 0.0f, std::max(revealDelay, 0.0f), RevealEnd::Hidden);
}

// ---- The reveal ----

void GameOverPanel::SetReveal(float value)
{
    reveal = value;
    // Eases out: half way through, e is already 0.75. With a controller zoom of 1 the map is then
    // at 1 + 0.75 * 2.25 = 2.6875, while alpha follows the plain value and is 127.
    const float e = value * (2.0f - value);
    Ref<WorldController> world = controller->GetWorld();
    // The base is the controller's zoom, not the view's, because the view's zoom is what this
    // method changes; reading it back would compound from frame to frame.
    const float z = controller->zoom->get_Value();
    world->SetZoom(z + e * (kFramingZoom - z));
    Ref<MapView> view = world->GetView();
    view->SetRotation(-(e * cardTilt));
    // Without an end station there is nothing to pan to: the map zooms and the panel fades, but
    // the centre is not moved from here.
    if (endStation)
    {
        const OmbraEngine::Vector2 focus = endStation->GetPosition() + cardOffset;
        const OmbraEngine::Vector2 centre = frameTarget + (focus - frameTarget) * e;
        // The view's position applies after its rotation: the point to
        // centre is turned with the map first, or a turned map would put the
        // end station (and the card on it) off the screen's centre.
        const OmbraEngine::Vector2 turned = Rotated(centre, -view->GetRotation());
        world->CentreViewOn(turned.x, turned.y, true);
    }
    Front->set_Alpha(static_cast<std::int32_t>(value * 255.0f));
}

// Replaces any reveal in progress, including its end action. The layers stay locked until a reveal
// ends as Shown, the one end that unlocks them.
void GameOverPanel::StartReveal(float from, float to, float delay, RevealEnd end)
{
    revealRunning = true;
    revealFrom = from;
    revealTo = to;
    revealElapsed = 0.0f;
    revealWait = delay;
    revealEnd = end;
    LockPanels(true);
    Front->ClearToggleGroups(false);
}

void GameOverPanel::StepReveal(float seconds)
{
    if (!revealRunning)
        return;
    if (revealWait > 0.0f)
    {
        // Time left over from the wait goes into the animation: 0.1 s of waiting and a 0.25 s
        // frame leave 0.15 s of progress.
        const float used = std::min(revealWait, seconds);
        revealWait -= used;
        seconds -= used;
        if (revealWait > 0.0f)
            return;
    }
    revealElapsed += seconds;
    // Capped at 1, so a long frame lands exactly on the target value and does not overshoot.
    const float t = std::min(revealElapsed / kRevealDuration, 1.0f);
    SetReveal(revealFrom + (revealTo - revealFrom) * t);
    if (t >= 1.0f)
    {
        // Cleared before the end action, so code run from there sees the reveal as finished.
        revealRunning = false;
        FinishReveal(revealEnd);
    }
}

void GameOverPanel::FinishReveal(RevealEnd end)
{
    switch (end)
    {
    case RevealEnd::Shown:
        SetRowsVisible(true);
        LockPanels(false);
        OnShown();
        break;
    case RevealEnd::Hidden: OnHidden(); break;
    // Only raises a flag; Update sees it after StepReveal returns and runs the mode change in the
    // same frame.
    case RevealEnd::ContinueReady: continueReady = true; break;
    }
}

void GameOverPanel::OnShown()
{
    // The framing's far end for a later reveal: where the game's view stands
    // at its current zoom.
    Ref<MapView> view = controller->GetWorld()->GetView();
    if (!endStation)
        frameTarget = view->GetPosition() * (view->GetZoom() != 0.0f ? -1.0f / view->GetZoom() : 0.0f);
    // Unlocked separately from the two layers that FinishReveal has just unlocked.
    if (iconPanel)
        iconPanel->set_InputLocked(false);
    OnTransition(1.0f);
}

void GameOverPanel::OnHidden()
{
    Front->set_IsVisible(false);
    SetShown(false);
    mainPanel->UpdateContentPosition(0.5f, 0.5f);
    if (sidePanel)
        sidePanel->UpdateContentPosition(1.0f, 1.0f);
}

void GameOverPanel::OnTransition(float p)
{
    // Linear from -280 to -170: p = 0.5 gives -225.
    if (iconPanel)
        iconPanel->set_Y(kIconPanelStartY * (1.0f - p) + kIconPanelEndY * p);
    if (p >= 1.0f && askSystemReview)
    {
        // Cleared before the request, so one game end leads to at most one prompt, even if the
        // player visits the history and comes back.
        askSystemReview = false;
        if (Ref<Platform> platform = Platform::GetCurrent())
            platform->RequestReview();
    }
}

void GameOverPanel::SetRowsVisible(bool visible)
{
    for (const Ref<TextLabel>& line : *rowItems)
        line->set_IsVisible(visible);
}

void GameOverPanel::LockPanels(bool locked)
{
    Front->set_InputLocked(locked);
    Back->set_InputLocked(locked);
}

// ---- The frame ----

void GameOverPanel::Update(Ref<TimeStep> step)
{
    TwinLayerPanel::Update(step);
    const float seconds = step->GetRealDelta();
    // A negative value means no appearance is pending. This block runs before StepReveal so that
    // the layer is already visible when its fade begins.
    if (revealDelay >= 0.0f)
    {
        revealDelay -= seconds;
        if (revealDelay <= 0.0f)
        {
            // Enter resets pingDone for a new game end, so the station pings once per end.
            if (endStation && !pingDone)
            {
                pingDone = true;
                endStation->PlayPing();
            }
            Front->set_IsVisible(true);
            revealDelay = -1.0f;
        }
    }
    StepReveal(seconds);
    if (continueRequested && continueReady)
    {
        continueRequested = false;
        RunContinue();
    }
}

// ---- Buttons ----

void GameOverPanel::Rate(Ref<Button>, Ref<SceneTouch>)
{
    ProfileStore::GetInstance()->SetRatedBuild(BuildInfo::GetBuildStamp());
    Ref<Platform> platform = Platform::GetCurrent();
    if (platform && platform->get_StoreUrl())
        OmbraEngine::Application::OpenURL(platform->get_StoreUrl());
    // Null when the current row was built without a rating button.
    if (rateButton)
        rateButton->set_IsEnabled(false);
}

void GameOverPanel::OpenLink(Ref<Button>, Ref<SceneTouch>)
{
    OmbraEngine::Application::OpenURL(quarn::Str(kLinkAddress));
}

// Only begins the change: the view first travels back to the game, and RunContinue switches the
// mode when that reveal has finished.
void GameOverPanel::Continue(Ref<Button>, Ref<SceneTouch>)
{
    continueRequested = true;
    // Must be false before the reveal starts, or a value left from an earlier continue would let
    // Update switch modes at once.
    continueReady = false;
    SetRowsVisible(false);
    StartReveal(reveal, 0.0f, std::max(revealDelay, 0.0f), RevealEnd::ContinueReady);
    PostUiEvent(kFlightEvent, false, kRevealDuration);
    if (Ref<ScreenOverlay> overlay = PanelOverlay())
        overlay->FadeTo(1, 1.0f, 0.0f, kRevealDuration, 0.0f);
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (director)
        director->PostEvent(GameEvent::Create(kContinueEventKind, controller->GetWorld()->GetClock(), nullptr,
                                              director->GetDspTime(), 0.5f, 1.0f));
    if (AnalyticsLog::instance)
        AnalyticsLog::LogEvent(quarn::Str("Game"), quarn::Str("Continue"), quarn::Str(""), -1);
}

void GameOverPanel::RunContinue()
{
    controller->SetGameMode(GameController::kModeRate);
    // Forgets the end station too: mode 1 plays on without an end.
    controller->SetGameEnded(false);
    controller->SetPaused(false);
    controller->SetMenuOpen(false);
    // Sets the map level again and clears the pan offset, so play resumes without any of the
    // framing's turn.
    controller->GetWorld()->GetView()->SetRotation(0.0f);
    controller->GetWorld()->SetPanOffset(0.0f, 0.0f);
    OnHidden();
    controller->SetActiveMode(-1);
}

void GameOverPanel::PlayAgain(Ref<Button>, Ref<SceneTouch>)
{
    if (controller->IsChallenge())
        return;
    OnHidden();
    controller->SetActiveMode(-1);
    // No closing reveal runs on this path, so the rotation applied by SetReveal has to be undone
    // directly.
    controller->GetWorld()->GetView()->SetRotation(0.0f);
    controller->Restart();
}

void GameOverPanel::ShowHistory(Ref<Button>, Ref<SceneTouch>)
{
    // Refused during a reveal, since switching panels would interrupt the framing half way.
    if (leaving || revealRunning)
        return;
    controller->SetActiveMode(GameController::kHistoryPanel);
}

void GameOverPanel::LeaveToMenu(Ref<Button>, Ref<SceneTouch>)
{
    if (leaving)
        return;
    // Guards against a second tap, since both the button row and the icon panel lead here. It also
    // blocks ShowHistory, and stays set until the next Enter.
    leaving = true;
    LockPanels(true);
    controller->SetGameEnded(true);
    // The hook takes over the whole exit; the screen is closed directly only when no hook is
    // installed.
    if (ShowMainMenuHook)
    {
        ShowMainMenuHook(controller);
        return;
    }
    if (Ref<AppMain> app = AppMain::GetInstance())
        app->CloseScreen();
}

}  // namespace Game

QUARN_DEFINE(Game::GameOverPanel);
