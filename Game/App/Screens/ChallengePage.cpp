/*
 * Shows the current remote challenge on a menu page and starts a game from it. RemoteFetch holds
 * the state: the page subscribes to its change event, and Refresh maps the state number, together
 * with the platform's sign-in state, to which button, message, panel or spinner is visible. Update
 * only animates the spinner and renews the time left at intervals. OnPlay turns the fetched entry
 * into a seeded world and hands the game to the menu. Detach ends the subscription.
 */
#include "Game/App/Screens/ChallengePage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameController.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Leaderboard.h"
#include "Game/Services/Platform.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using L = ChallengePageLayout;
using quarn::New;
using quarn::Ref;

namespace
{
// Label alignments (LabelNode): 0 centred, 1 left, 2 right.
constexpr std::int32_t kChallengeCentred = 0;
constexpr std::int32_t kChallengeLeft = 1;
constexpr std::int32_t kChallengeRight = 2;
constexpr std::int32_t kChallengeInkEntry = 2;
constexpr std::int32_t kChallengeLightEntry = 0;
constexpr std::int32_t kChallengeAccentEntry = 4;
constexpr std::int32_t kChallengeSpinnerEntry = 6;
// Captions are right-aligned at -20 and values left-aligned at -2, so the two columns face each
// other across a gap of 18 units.
constexpr float kChallengeCaptionX = -20.0f;
constexpr float kChallengeValueX = -2.0f;
constexpr float kChallengeRowTop = -12.0f;
// The same -1 that ModeTextId returns for an unknown mode, so such a mode ends up as a label
// without a text key.
constexpr TextId kNoText = TextId{-1};

Ref<RemoteFetch> Fetch()
{
    return RemoteFetch::GetInstance();
}

// Without a platform the result is 0, so callers compare numbers and need no null test of their
// own.
std::int32_t PlatformStateNow()
{
    Ref<Platform> platform = Platform::GetCurrent();
    return platform ? static_cast<std::int32_t>(platform->get_State()) : 0;
}

// The platform's yes/no question of this page: its overlay is up.
bool PlatformSaysBusy()
{
    Ref<Platform> platform = Platform::GetCurrent();
    return platform && platform->IsOverlayActive();
}

// Never returns 0, because PlaceButtonPanel divides by the result; a missing AppMain or a zero
// scale counts as 1.
float UiScale()
{
    Ref<AppMain> app = AppMain::GetInstance();
    const float scale = app ? app->GetUiScale() : 1.0f;
    return scale != 0.0f ? scale : 1.0f;
}

Ref<TextLabel> NewLabel(const Ref<MapTheme>& theme, TextId id, std::int32_t font, std::int32_t alignment)
{
    auto label =
        New<TextLabel>(theme, StringKey::FromTextId(id), FontSlots::Get(font), UiPalette::Get(kChallengeInkEntry),
                       false, ShapeLibrary::Layers()->GetLayer25Index(), 0, TextLabel::kNoWrap, nullptr);
    label->set_Alignment(alignment);
    return label;
}

// Messages wrap at kMessageWidth and start hidden; Refresh and OnPlay decide when one shows.
Ref<TextLabel> NewMessage(const Ref<MapTheme>& theme, TextId id)
{
    auto label = New<TextLabel>(theme, StringKey::FromTextId(id), FontSlots::Get(L::kMessageFont),
                                UiPalette::Get(kChallengeInkEntry), true, ShapeLibrary::Layers()->GetLayer25Index(), 0,
                                L::kMessageWidth, nullptr);
    label->set_Alignment(kChallengeCentred);
    label->set_IsVisible(false);
    return label;
}
}  // namespace

void ChallengePage::QuarnDescribe(quarn::ClassBuilder<ChallengePage>& quarnBuilder)
{
    QUARN_FIELD(ButtonPanel);
    QUARN_FIELD(PlayButton);
    QUARN_FIELD(MapValue);
    QUARN_FIELD(ModeValue);
    QUARN_FIELD(TimeValue);
    QUARN_FIELD(LeaderboardButton);
    QUARN_FIELD(ErrorMessage);
    QUARN_FIELD(MissingMapMessage);
    QUARN_FIELD(PlatformPanel);
    QUARN_FIELD(Spinner);
    QUARN_FIELD(SpinnerTime);
    QUARN_FIELD(CountdownTimer);
    QUARN_FIELD(LeaderboardAllowed);
    QUARN_FIELD(StateHandler);
    QUARN_METHOD(Detach);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(RefreshCountdown);
    QUARN_METHOD(RedrawSpinner);
    QUARN_METHOD(UpdateLeaderboardButton);
    QUARN_METHOD(ShowPlatformPanel);
    QUARN_METHOD(PlaceButtonPanel);
    QUARN_METHOD(GetLeaderboardAllowed);
    QUARN_METHOD(SetLeaderboardAllowed);
    QUARN_METHOD(OnPlay);
    QUARN_METHOD(OnLeaderboard);
    QUARN_METHOD(OnStateChanged);
}

ChallengePage::ChallengePage(Ref<MainMenu> menu, float x, float y, float scale) : MenuPage(menu)
{
    SetCornerTarget(MainMenu::kRootPage, kCornerIcon, kEscapeKey);
    BuildButtonPanel();
    BuildInfoPanel();
    SetScale(scale);
    SetPosition(x + kPageOffsetX, y);
    // Refresh uses the labels, buttons and panels without null tests, so both Build calls must
    // precede it. It also gives the page its first state, since the handler added below only
    // reports later changes.
    Refresh();
    // The delegate is kept in a field so that Detach can remove the same one that was added.
    StateHandler = quarn::MakeDelegate(Ref<ChallengePage>(this), &ChallengePage::OnStateChanged);
    Fetch()->add_StateChanged(StateHandler);
}

void ChallengePage::BuildButtonPanel()
{
    ButtonPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    auto icon = New<IconWidget>(Theme, kPlayIcon, UiPalette::Get(kChallengeInkEntry), false, 0, 0.0f);
    PlayButton = ButtonPanel->AddButton(StringKey::FromTextId(TextId::Play), kPlayStyle, icon,
                                        quarn::MakeDelegate(Ref<ChallengePage>(this), &ChallengePage::OnPlay),
                                        kReturnKey, 1, 1.0f);
    PlayButton->set_BackColour(UiPalette::Get(kChallengeAccentEntry));
    // The same family as the map page's play button, for the sound patterns.
    PlayButton->set_AudioTag(kPlayAudioTag);
    // Stays disabled until Refresh finds a state in which a game may start.
    PlayButton->set_IsEnabled(false);
    ButtonPanel->UpdateContentPosition(0.5f, 0.5f);
    get_Root()->AddPanel(ButtonPanel);
    PlaceButtonPanel();
}

void ChallengePage::BuildInfoPanel()
{
    auto info = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    info->AddLabelAt(NewLabel(Theme, TextId::ChallengeTitle, L::kTitleFont, kChallengeCentred), 0.0f, 0.0f);
    const TextId captions[] = {TextId::ChallengeCity, TextId::GameMode, TextId::ChallengeTimeLeft};
    // Pointers to the member references, so the loop below stores each new value label in its
    // field while the captions stay local to the panel.
    Ref<TextLabel>* values[] = {&MapValue, &ModeValue, &TimeValue};
    for (std::int32_t row = 0; row < 3; ++row)
    {
        // The first row already lies one pitch below kChallengeRowTop, and each later row one
        // pitch further down.
        const float y = kChallengeRowTop - static_cast<float>(row + 1) * L::kRowPitch;
        info->AddLabelAt(NewLabel(Theme, captions[row], L::kCaptionFont, kChallengeRight), kChallengeCaptionX, y);
        *values[row] = NewLabel(Theme, kNoText, L::kValueFont, kChallengeLeft);
        (*values[row])->SetText(LocalisationManager::GetInstance()->GetCurrentTable(), quarn::String::Empty());
        info->AddLabelAt(*values[row], kChallengeValueX, y);
    }

    LeaderboardButton =
        New<IconCircleButton>(Theme, kLeaderboardIcon, UiPalette::Get(kChallengeLightEntry), info->Group);
    LeaderboardButton->set_Key(kUpKey);
    LeaderboardButton->set_Scale(L::kLeaderboardScale);
    LeaderboardButton->set_Colour(ColorPair::ResolveCurrent(UiPalette::Get(kChallengeInkEntry)));
    LeaderboardButton->add_Pressed(quarn::MakeDelegate(Ref<ChallengePage>(this), &ChallengePage::OnLeaderboard));
    info->AddItemAt(LeaderboardButton, L::kLeaderboardButton.x, L::kLeaderboardButton.y);

    ErrorMessage = NewMessage(Theme, TextId::ChallengeUnavailable);
    info->AddLabelAt(ErrorMessage, L::kMessages.x, L::kMessages.y);
    MissingMapMessage = NewMessage(Theme, TextId::ChallengeNeedsUpdate);
    // Both messages share one position, so no more than one may be visible; each place that shows
    // one hides the other.
    info->AddLabelAt(MissingMapMessage, L::kMessages.x, L::kMessages.y);

    PlatformPanel = New<ScrollPanel>(Theme, true, nullptr, 0.0f);
    get_Root()->AddPanelAt(PlatformPanel, L::kPlatformPanel.x, L::kPlatformPanel.y);
    PlatformPanel->set_IsVisible(false);
    get_Root()->AddPanelAt(info, L::kInfoPanel.x, L::kInfoPanel.y);
}

void ChallengePage::PlaceButtonPanel()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float margin = TwinLayerPanel::CornerMargin;
    const float scale = UiScale();
    const OmbraEngine::Rect bounds = ButtonPanel->get_Bounds();
    // The panel is placed by its centre, so half its size and the margin come off the half screen,
    // and the result is divided by the UI scale. With a half width of 960, a panel 200 wide, a
    // margin of 20 and a scale of 2, x is (960 - 100 - 20) / 2 = 420. The bounds are read here, so
    // the button must already be in the panel.
    ButtonPanel->SetPosition((screen->halfWidth - 0.5f * bounds.width - margin) / scale,
                             -(screen->halfHeight - 0.5f * bounds.height - margin) / scale);
}

std::int32_t ChallengePage::ModeTextId(std::int32_t mode)
{
    switch (mode)
    {
    case 0: return static_cast<std::int32_t>(TextId::ModeClassic);
    case 1: return static_cast<std::int32_t>(TextId::ModeEndless);
    case 2: return static_cast<std::int32_t>(TextId::ModeExpert);
    default: return -1;
    }
}

// Whole minutes, rounded down but never below 1: 21600 seconds give 360, 119 give 1, and 30 or 0
// also give 1.
ChallengePage::Countdown ChallengePage::CountdownFor(std::int64_t seconds)
{
    // Counted in minutes with the minutes text: the locales' two duration
    // texts are seconds and minutes, and there is no text for hours (the
    // seconds text counted by minutes and the minutes text by hours showed
    // "6 minutes" for six hours).
    const std::int64_t minutes = std::max<std::int64_t>(1, seconds / 60);
    // Capped before the narrowing cast, as a huge 64-bit count would not fit the 32-bit one.
    const std::int32_t clamped = static_cast<std::int32_t>(std::min<std::int64_t>(minutes, INT32_MAX));
    return {static_cast<std::int32_t>(TextId::DurationMinutes), clamped};
}

// Drops characters below 0x20, the range 0x7F to 0x9F and the line and paragraph separators, so a
// fetched title cannot break its one-line label. Nothing is put in their place: "A", newline, "B"
// becomes "AB". Surrogate halves lie outside these ranges, so paired characters survive.
std::u16string ChallengePage::WithoutControlCharacters(std::u16string_view text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (const char16_t c : text)
        if (c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0x2028 && c != 0x2029)
            kept.push_back(c);
    return kept;
}

// Joins version and day into one number that OnPlay uses as the random seed, so the same entry
// gives the same seed on each attempt. Numbers of different versions do not overlap as long as the
// day stays within 0 to kDays - 1.
std::int32_t ChallengePage::ChallengeNumber(Ref<RemoteFetch> fetch)
{
    return fetch->GetVersion() * RemoteFetch::kDays + fetch->GetDay();
}

void ChallengePage::SetValue(const Ref<TextLabel>& label, TextId key)
{
    label->SetKey(StringKey::FromTextId(key));
}

// Puts the fetched title in the map row in place of a map name. The label's text key is cleared
// before the literal text is set, and a null title becomes an empty text.
void ChallengePage::ShowDescription()
{
    SetValue(MapValue, kNoText);
    const LocalizedString title = Fetch()->GetTitle();
    const std::u16string shown = WithoutControlCharacters(title.text ? title.text->View() : std::u16string_view());
    MapValue->SetText(title.locale, quarn::String::FromUtf16(shown));
}

void ChallengePage::Refresh()
{
    Ref<RemoteFetch> fetch = Fetch();
    const std::int32_t state = fetch->GetState();
    const std::int32_t platformState = PlatformStateNow();

    // State 6 is playable whatever the platform reports. State 5 is playable only when the
    // platform failed to start and its overlay is not up. State 2 is left false here and handled
    // in the switch below.
    bool playable = state == 6;
    if (state == 5)
        playable = platformState == static_cast<std::int32_t>(PlatformState::StartFailed) && !PlatformSaysBusy();
    PlayButton->set_IsEnabled(playable);

    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    if (fetch->HasSchedule())
    {
        // A schedule can name a map that GetMap does not return; the row then shows the fetched
        // title instead of a localised map name.
        if (Ref<MapDefinition> map = fetch->GetMap())
            SetValue(MapValue, static_cast<TextId>(map->GetNameTextId()));
        else
            ShowDescription();
        SetValue(ModeValue, static_cast<TextId>(ModeTextId(fetch->GetGameMode())));
    }
    else
    {
        SetValue(MapValue, kNoText);
        MapValue->SetText(locale, quarn::String::Empty());
        SetValue(ModeValue, kNoText);
        ModeValue->SetText(locale, quarn::String::Empty());
    }
    RefreshCountdown();

    switch (state)
    {
    case 2:
        RemoveSpinner();
        SetLeaderboardAllowed(false);
        ErrorMessage->set_IsVisible(false);
        MissingMapMessage->set_IsVisible(false);
        ShowPlatformPanel();
        // Overrides the false set above for state 2: the sign-in panel is offered, yet play is
        // open unless the platform's overlay is up.
        if (!PlatformSaysBusy())
            PlayButton->set_IsEnabled(true);
        break;
    case 3:
        RemoveSpinner();
        SetLeaderboardAllowed(false);
        ErrorMessage->set_IsVisible(true);
        MissingMapMessage->set_IsVisible(false);
        PlatformPanel->set_IsVisible(false);
        break;
    case 4:
        RemoveSpinner();
        SetLeaderboardAllowed(false);
        ErrorMessage->set_IsVisible(false);
        MissingMapMessage->set_IsVisible(true);
        PlatformPanel->set_IsVisible(false);
        break;
    case 5:
    case 6:
        RemoveSpinner();
        // Comes before the panel lines because it may hide the platform panel itself. The panel is
        // then hidden in any case and shown again only for the two signed-out states.
        SetLeaderboardAllowed(true);
        ErrorMessage->set_IsVisible(false);
        MissingMapMessage->set_IsVisible(false);
        PlatformPanel->set_IsVisible(false);
        if (platformState == static_cast<std::int32_t>(PlatformState::SignedOut) ||
            platformState == static_cast<std::int32_t>(PlatformState::SignInAvailable))
            PlatformPanel->set_IsVisible(true);
        break;
    default:
        // States 0, 1 and any unlisted number count as waiting. An existing spinner is left alone,
        // so repeated state changes do not throw its animation back to the start.
        if (!Spinner)
        {
            SpinnerTime = 0.0f;
            RedrawSpinner();
        }
        SetLeaderboardAllowed(false);
        ErrorMessage->set_IsVisible(false);
        MissingMapMessage->set_IsVisible(false);
        PlatformPanel->set_IsVisible(false);
        break;
    }
}

void ChallengePage::Update(Ref<TimeStep> step)
{
    // A null step counts as no time passed: the spinner is redrawn at the same phase and the
    // countdown timer stands still.
    const float delta = step ? step->GetGameDelta() : 0.0f;
    if (Spinner)
    {
        SpinnerTime += delta;
        RedrawSpinner();
    }
    CountdownTimer += delta;
    // The text shows whole minutes, so it is renewed only once per interval rather than every
    // frame. The reset to 0 drops the excess, which lets the interval drift by up to a frame.
    if (CountdownTimer > kCountdownInterval)
    {
        CountdownTimer = 0.0f;
        RefreshCountdown();
    }
}

void ChallengePage::RemoveSpinner()
{
    if (!Spinner)
        return;
    Spinner->RemoveFromContainer();
    // A non-null Spinner is also the sign that the page is waiting: Update animates only then, and
    // Refresh starts a new one only when it is null.
    Spinner = nullptr;
}

void ChallengePage::RedrawSpinner()
{
    // The disc is built anew for each phase, so the old one must leave the page first or the discs
    // would pile up.
    RemoveSpinner();
    // The phase runs from 0 up to, but not including, 1 and then wraps: a time of 2.25 cycles
    // gives 0.25.
    const float phase = std::fmod(SpinnerTime, kSpinnerCycle) / kSpinnerCycle;
    Spinner = ShapeLibrary::GetInstance()->CreateCycleDisc(ShapeLibrary::Layers()->GetLayer20Index(), 0,
                                                           L::kSpinnerRadius, phase);
    if (!Spinner)
        return;
    Spinner->set_Color(ColorPair::ResolveCurrent(UiPalette::Get(kChallengeSpinnerEntry)));
    Spinner->SetPosition(L::kSpinner.x, L::kSpinner.y);
    get_Root()->AddChild(Spinner);
}

void ChallengePage::RefreshCountdown()
{
    Ref<RemoteFetch> fetch = Fetch();
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    const std::int64_t seconds = fetch->GetSecondsLeft();
    // State 0 and a value of -1 both mean that there is no time to show, so the row is emptied
    // instead of reading "1 minute", which CountdownFor would make of -1.
    if (fetch->GetState() == 0 || seconds == -1 || !locale)
    {
        SetValue(TimeValue, kNoText);
        TimeValue->SetText(locale, quarn::String::Empty());
        return;
    }
    const Countdown countdown = CountdownFor(seconds);
    Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
    parameters->Set(TextParam::Number, locale->FormatNumber(countdown.count));
    // The count goes in twice: as a number that picks the counted form of the text, and as the
    // locale's formatted digits that fill its Number parameter.
    TimeValue->SetKey(StringKey::StringKeyCounted(static_cast<TextId>(countdown.textId), countdown.count, parameters));
}

void ChallengePage::SetLeaderboardAllowed(bool allowed)
{
    LeaderboardAllowed = allowed;
    UpdateLeaderboardButton();
}

void ChallengePage::UpdateLeaderboardButton()
{
    // Needs both the page's permission from Refresh and a signed-in platform. The permission is
    // kept in a field so that Enter can test again when only the platform's state has changed.
    const bool shown = LeaderboardAllowed && PlatformStateNow() == static_cast<std::int32_t>(PlatformState::SignedIn);
    LeaderboardButton->set_IsVisible(shown);
    if (shown)
        PlatformPanel->set_IsVisible(false);
}

void ChallengePage::ShowPlatformPanel()
{
    // Emptied first, because each Refresh in state 2 comes through here and would otherwise add
    // another sign-in button. With no platform the panel is shown empty.
    PlatformPanel->Clear();
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->AddSignInPanelButton(PlatformPanel);
    PlatformPanel->set_IsVisible(true);
}

void ChallengePage::OnPlay(Ref<Button> /*button*/, Ref<SceneTouch> /*touch*/)
{
    Ref<RemoteFetch> fetch = Fetch();
    // The map first: an attempt is only recorded for a game that starts.
    Ref<MapDefinition> map = fetch->GetMapId() ? MapCatalog::GetInstance()->FindById(fetch->GetMapId()) : nullptr;
    // Without the map nothing is submitted and no game is built; the player sees the missing-map
    // message in place of the error message.
    if (!map)
    {
        ErrorMessage->set_IsVisible(false);
        MissingMapMessage->set_IsVisible(true);
        return;
    }
    // World and game share this one generator, seeded by the challenge number, so both draw from a
    // single sequence.
    auto random = New<SeededRandom>(ChallengeNumber(fetch));
    fetch->SubmitResult(0, 0, fetch->GetTodayEntry());
    auto world = New<WorldController>(map, random, 0, false);
    auto game = New<GameController>(fetch->GetGameMode(), nullptr, world, random, true, nullptr);
    Menu->StartGame(game);
}

void ChallengePage::OnLeaderboard(Ref<Button> /*button*/, Ref<SceneTouch> /*touch*/)
{
    Menu->GoToPage(MainMenu::kWeeklyPage);
}

void ChallengePage::OnStateChanged(Ref<RemoteFetch> /*fetch*/)
{
    // The event's argument is not needed: Refresh reads the whole state again, so it can run any
    // number of times and in any order of events.
    Refresh();
}

void ChallengePage::Enter(Ref<MenuPage> /*previous*/)
{
    Activate();
    Ref<RemoteFetch> fetch = Fetch();
    // Entering the page in state 3, the one that shows the error message, starts the fetch again.
    // In state 4 the map row is set to the fetched title.
    if (fetch->GetState() == 3)
        fetch->Start();
    else if (fetch->GetState() == 4)
        ShowDescription();
    // The colour was resolved when the page was built, so it is resolved again here for the
    // appearance now in use. Visibility is tested again too, since the page listens to RemoteFetch
    // and not to the platform's sign-in changes.
    LeaderboardButton->set_Colour(ColorPair::ResolveCurrent(UiPalette::Get(kChallengeInkEntry)));
    UpdateLeaderboardButton();
    LeaderboardButton->SetPressed(false);
}

void ChallengePage::Detach()
{
    // Until this runs, RemoteFetch goes on calling Refresh on this page, even when another page is
    // showing.
    if (StateHandler)
        Fetch()->remove_StateChanged(StateHandler);
}

}  // namespace Game

QUARN_DEFINE(Game::ChallengePage);
