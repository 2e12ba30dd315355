/*
 * Runs two things side by side each frame: the passengers, and the wait that ends in either the
 * root page or a play button. MainMenu::Open shows the page when it is given no game, Enter
 * restarts the wait and Update drives everything after that. Passengers and button pulses follow
 * the preview world's clock while the wait counts real time. Sentinels carry the state between
 * frames: -1 in Timer means the wait is over, a negative PulseTime means no pulse is planned, and
 * a null Spawns means the passengers are not planned yet.
 */
#include "Game/App/Menu/IntroPage.h"

#include <cmath>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MainMenuHooks.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Core/IconWidget.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

void IntroPage::QuarnDescribe(quarn::ClassBuilder<IntroPage>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(TitleImage, FieldFlags::Private);
    QUARN_FIELD(Timer, FieldFlags::Private);
    QUARN_FIELD(ButtonPanel, FieldFlags::Private);
    QUARN_FIELD(PlayButton, FieldFlags::Private);
    QUARN_FIELD(ButtonShown, FieldFlags::Private);
    QUARN_FIELD(NextBeat, FieldFlags::Private);
    QUARN_FIELD(PulseTime, FieldFlags::Private);
    QUARN_FIELD(PassengerOrigin, FieldFlags::Private);
    QUARN_FIELD(PassengerStep, FieldFlags::Private);
    QUARN_FIELD(MarkerScale, FieldFlags::Private);
    QUARN_FIELD(Spawns, FieldFlags::Private);
    QUARN_FIELD(Markers, FieldFlags::Private);
    QUARN_FIELD(Seats, FieldFlags::Private);
    QUARN_METHOD(Enter, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Update, quarn::MethodFlags::Virtual);
    QUARN_METHOD(ApplyTheme, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnPlay);
    QUARN_METHOD(GetTimer);
    QUARN_METHOD(GetPlayButton);
    QUARN_METHOD(IsButtonShown);
    QUARN_METHOD(GetPulseTime);
    QUARN_METHOD(GetNextBeat);
    QUARN_METHOD(GetSpawns);
    QUARN_METHOD(GetMarkers);
    QUARN_METHOD(GetPassengerOrigin);
    QUARN_METHOD(GetPassengerStep);
}

IntroPage::IntroPage(Ref<MainMenu> menu, float x, float y, float scale) : MenuPage(menu)
{
    const float uiScale = g_ApplicationHooks.GetUiScale();
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    // A build whose atlas lacks the title shows the page without it.
    if (Ref<AtlasRegion> region = SceneFramework::Atlases->FindRegion(quarn::Str(kTitleImage)))
    {
        TitleImage = quarn::New<SpriteNode>(region, ShapeLibrary::Layers()->GetLayer20Index(), 0);
        TitleImage->set_Color(TitleColour(Theme));
        // The guard keeps an image without a width from dividing by zero; it then stays at its own
        // scale. With a screen 1000 wide, an image 500 wide and a UI scale of 2 the factor is 1000
        // / 500 / 2 x 0.74 = 0.74.
        const float width = region->sourceSize.x;
        if (width > 0.0f)
            TitleImage->set_Scale(screen->width / width / uiScale * kTitleWidthShare);
        Front->AddChild(TitleImage);
    }
    // The origin shrinks with the title's width share so that the passengers keep their place
    // relative to the title: at UI scale 1 it is (389.98, 37).
    PassengerOrigin = Vector2(kPassengerX, kPassengerY) * (kTitleWidthShare / uiScale);
    PassengerStep = Vector2(kPassengerStep / uiScale, 0.0f);
    MarkerScale = kMarkerScale / uiScale;
    // The slots start null and fill as passengers appear, so readers of Markers have to test each
    // one.
    Markers = PeepArray::New(kPassengerCount);
    Seats = quarn::New<PeepQueue>(kPassengerCount, kPassengerCount, true, 0, PassengerStep.x, 0.0f);
    Seats->SetIndicatorLayer(DrawLayers::IndexOf(DrawLayers::kPassengerQueueLayerName));
    Seats->ShowIndicator();
    Seats->SetPosition(PassengerOrigin.x, PassengerOrigin.y);
    Front->AddChild(Seats);
    // The divisor is negative, so the page stands to the left of the point it is given: with x = y
    // = 0, scale 1 and a screen width of 1000 it lands at about x = -2977.
    const Vector2 at = Vector2(x, y) * 2.0f + Vector2(scale / kPlaceDivisor * 2.0f * screen->width, 0.0f);
    SetPosition(at.x, at.y);
    SetScale(scale);
}

// Falls back to a palette colour when the theme is null or has no line colours, so the title can
// be coloured before a theme is known.
OmbraEngine::Color32 IntroPage::TitleColour(Ref<MapTheme> theme)
{
    // The theme's first line colour: the title is drawn as a line of the map.
    if (theme && theme->GetLineColourCount() > 0)
        return (*theme->lineColours)[0]->Resolve(theme);
    return UiPalette::Get(2)->Resolve(theme);
}

void IntroPage::Enter(Ref<MenuPage>)
{
    Activate();
    Timer = 0.0f;
}

void IntroPage::ApplyTheme(Ref<MapTheme> theme)
{
    // The title comes before the null test because TitleColour copes with a null theme, while the
    // passengers' colour has to be read from one.
    if (TitleImage)
        TitleImage->set_Color(TitleColour(theme));
    if (!theme)
        return;
    // Reaches just the passengers that have appeared; one still seated unseen gets its colour in
    // UpdatePassengers when its time comes.
    for (std::int32_t i = 0; i < kPassengerCount; ++i)
        if (const Ref<Peep>& marker = (*Markers)[i])
            marker->SetColour(ColorPair::ResolveCurrent(theme->GetPassengerColour()));
}

// Takes each plan through two stages on separate frames: seated and announced to the sound
// director, then shown. Without a preview world there is no clock, so nothing moves.
void IntroPage::UpdatePassengers(Ref<TimeStep> step)
{
    Ref<MapPreview> preview = Menu->GetPreview();
    Ref<WorldController> world = preview ? preview->GetWorld() : nullptr;
    if (!world)
        return;
    const float now = world->GetClock()->GetTime();
    if (!Spawns && step->GetGameDelta() > 0.0f)
    {
        // Both for the hour after the clock's next one.
        const std::int32_t stamp = static_cast<std::int32_t>(std::ceil(now / kHourLength)) + 1;
        Spawns = PlanArray::New(kPassengerCount);
        for (std::int32_t i = 0; i < kPassengerCount; ++i)
            (*Spawns)[i] = quarn::New<PlannedPeep>(world, kPassengerShapes[i], stamp);
    }
    if (Spawns)
    {
        Ref<SoundDirector> director = SoundDirector::GetInstance();
        // The director's lead is converted to game time because it is compared with the world
        // clock, which runs at the step's speed.
        const float lead = step->GetSpeed()->ToGameTime(director->GetLeadTime());
        for (std::int32_t i = 0; i < kPassengerCount; ++i)
        {
            Ref<PlannedPeep> plan = (*Spawns)[i];
            if (!plan)
                continue;
            // This flag is set when the passenger is seated, not when it becomes visible. It keeps
            // the seating and the sound event from happening twice and sends later frames to the
            // other branch.
            if (!plan->GetAppeared())
            {
                if (plan->GetHourTime() >= now + lead)
                    continue;
                // Heard ahead, seen on the hour: seated unseen until due.
                Ref<Peep> passenger = plan->GetOrCreatePeep(world);
                passenger->ResetFigure();
                // Scale 0 has to be set before the passenger is seated, or its symbol would show
                // before the hour.
                passenger->GetSymbolNode()->set_Scale(0.0f);
                Seats->Add(passenger, i);
                director->PostEvent(GameEvent::CreateForPassenger(kSpawnEvent, world, passenger, nullptr, nullptr,
                                                                  nullptr, false, director->GetDspTime()));
                plan->SetAppeared(true);
            }
            else if (plan->GetDueTime() <= now)
            {
                Ref<Peep> passenger = plan->GetOrCreatePeep(world);
                // The colour is taken now because ApplyTheme does not reach a passenger until it
                // is in Markers, and the theme may have changed since it was seated.
                passenger->SetColour(ColorPair::ResolveCurrent(Theme->GetPassengerColour()));
                passenger->StartAppear();
                // Takes the first free slot, so Markers is in order of appearance, which need not
                // be the order of the seats. The plan's slot is then emptied while Spawns itself
                // stays, which keeps the planning step from running again.
                for (std::int32_t slot = 0; slot < kPassengerCount; ++slot)
                {
                    if ((*Markers)[slot])
                        continue;
                    (*Markers)[slot] = passenger;
                    break;
                }
                (*Spawns)[i] = nullptr;
            }
        }
    }
    // Runs on after both plans are used up, since the figures still need their animation.
    for (std::int32_t i = 0; i < kPassengerCount; ++i)
        if (const Ref<Peep>& marker = (*Markers)[i])
            marker->Update(step, MarkerScale);
}

// The preview clock in hours, fractions included: 1.25 s is hour 1.5. It stays at 0 without a
// world, so a planned pulse does not come due then.
float IntroPage::ClockHours()
{
    Ref<MapPreview> preview = Menu->GetPreview();
    Ref<WorldController> world = preview ? preview->GetWorld() : nullptr;
    return world ? world->GetClock()->GetTime() / kHourLength : 0.0f;
}

void IntroPage::Update(Ref<TimeStep> step)
{
    UpdatePassengers(step);
    if (Timer != -1.0f)
    {
        Timer += step->GetRealDelta();
        // A missing hook counts as ready, so a menu without platform services does not sit out the
        // long wait.
        const bool ready = !g_MainMenuHooks.IsPlatformReady || g_MainMenuHooks.IsPlatformReady();
        if (Timer >= kWaitSeconds || ready)
        {
            // Both delays count from Enter, not from the moment the platform is ready: if that
            // takes 3 s, either branch acts at once.
            if (g_MainMenuHooks.HasPlayedIntro && g_MainMenuHooks.HasPlayedIntro())
            {
                if (Timer >= kLeaveSeconds)
                {
                    // Stopping the timer makes the page change a single request; otherwise it
                    // would be repeated on every frame the page is still updated.
                    Timer = -1.0f;
                    Menu->ShowPageAnimated(MainMenu::kRootPage);
                }
            }
            else if (Timer >= kButtonSeconds)
            {
                AddPlayButton();
                Timer = -1.0f;
            }
        }
    }
    if (!PlayButton)
        return;
    const float clock = ClockHours();
    if (PulseTime < 0.0f)
    {
        // The first beat comes from the clock, later ones from the beat before, so a late frame
        // does not shift the rhythm. At hour 2.4 the first is 3 + 1 = 4, due at about 3.33 s,
        // followed by 7 and 10.
        NextBeat = NextBeat < 0 ? static_cast<std::int32_t>(std::ceil(clock)) + 1 : NextBeat + kBeatsPerPulse;
        PulseTime = static_cast<float>(NextBeat) * kHourLength;
    }
    if (clock * kHourLength >= PulseTime)
    {
        Pulse();
        // Clearing the time makes the next frame plan the following pulse.
        PulseTime = -1.0f;
    }
}

void IntroPage::AddPlayButton()
{
    const float uiScale = g_ApplicationHooks.GetUiScale();
    ButtonPanel = quarn::New<ScrollPanel>(Theme, false, nullptr, -1.0f);
    auto icon = quarn::New<IconWidget>(Theme, kPlayIcon, UiPalette::Get(2), false, 0, 0.0f);
    PlayButton = ButtonPanel->AddIconButtonRow(icon, 0, nullptr,
                                               quarn::MakeDelegate(Ref<IntroPage>(this), &IntroPage::OnPlay), 0.5f);
    ButtonPanel->UpdateContentPosition(0.5f, 0.5f);
    Front->AddPanelAt(ButtonPanel, 0.0f, kButtonY / uiScale);
    // The panel starts at scale 0 and ButtonShown at false, which makes the first Pulse the one
    // that reveals it, on a beat.
    ButtonPanel->set_Scale(0.0f);
    ButtonShown = false;
    Front->set_InputLocked(false);
    Back->set_InputLocked(false);
}

void IntroPage::Pulse()
{
    const Ref<quarn::String> scale = quarn::Str(NodeTweens::kScale);
    const float full = 1.0f;
    // The first pulse is a plain reveal to full size; the swell and return below would make no
    // sense on a hidden panel.
    if (!ButtonShown)
    {
        ButtonShown = true;
        TweenManager::To(ButtonPanel, kRevealSeconds,
                         quarn::New<TweenConfig>()->AddFloatProperty(scale, false, full)->SetEaseType(kPulseDownEase));
        return;
    }
    Ref<Tween> up = TweenManager::To(
        ButtonPanel, kPulseUpSeconds,
        quarn::New<TweenConfig>()->AddFloatProperty(scale, false, full * kPulseScale)->SetEaseType(kPulseUpEase));
    // Both tweens drive the same scale and are started together, so the second is delayed by the
    // length of the first. Together they last 0.96 s, well inside the 2.5 s of clock time between
    // pulses.
    Ref<TweenConfig> down = quarn::New<TweenConfig>()
                                ->AddFloatProperty(scale, false, full)
                                ->SetEaseType(kPulseDownEase)
                                ->SetDelay(kPulseUpSeconds);
    TweenManager::To(ButtonPanel, kPulseDownSeconds, down);
    (void)up;
}

// Does nothing when the hook is missing or gives no game, as when the catalogue lacks the intro
// map; the page and its button then stay as they are.
void IntroPage::OnPlay(Ref<Button>, Ref<SceneTouch>)
{
    if (!g_MainMenuHooks.NewIntroGame)
        return;
    if (Ref<quarn::Object> game = g_MainMenuHooks.NewIntroGame())
        Menu->StartGame(game);
}

}  // namespace Game

QUARN_DEFINE(Game::IntroPage);
