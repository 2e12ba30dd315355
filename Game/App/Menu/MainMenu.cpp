/*
 * Owns the menu's pages and moves a camera, the preview's map view, between them. Open builds the
 * pages and shows the first one; page changes go through ShowPage, which either starts a flight
 * that OnArrived completes or places the camera at once. Each frame Update passes one shared
 * TimeStep through the clock gate, the due music steps, the slide, the pages and the preview, in
 * that order. Music steps arrive ahead of time through a callback and wait in two parallel lists
 * until they are heard. Close undoes what the constructor and Open set up, including that
 * callback.
 */
#include "Game/App/Menu/MainMenu.h"

#include <algorithm>
#include <cmath>

#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Menu/IntroPage.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Screens/MenuHooks.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

void MainMenu::QuarnDescribe(quarn::ClassBuilder<MainMenu>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(ClockGate, FieldFlags::Private);
    QUARN_FIELD(Step, FieldFlags::Private);
    QUARN_FIELD(Preview, FieldFlags::Private);
    QUARN_FIELD(Theme, FieldFlags::Private);
    QUARN_FIELD(Sliding, FieldFlags::Private);
    QUARN_FIELD(SlideTarget, FieldFlags::Private);
    QUARN_FIELD(SlideSpeed, FieldFlags::Private);
    QUARN_FIELD(CurrentPage, FieldFlags::Private);
    QUARN_FIELD(OverlayPage, FieldFlags::Private);
    QUARN_FIELD(Pages, FieldFlags::Private);
    QUARN_FIELD(MapPage, FieldFlags::Private);
    QUARN_FIELD(StepTimes, FieldFlags::Private);
    QUARN_FIELD(StepValues, FieldFlags::Private);
    QUARN_FIELD(StepCounter, FieldFlags::Private);
    QUARN_FIELD(InTransition, FieldFlags::Private);
    QUARN_FIELD(StepListener, FieldFlags::Private);
    QUARN_FIELD(ScoresMap, FieldFlags::Private);
    QUARN_METHOD(Open);
    QUARN_METHOD(Close);
    QUARN_METHOD(BuildPages);
    QUARN_METHOD(DisposePages);
    QUARN_METHOD(Update);
    QUARN_METHOD(LateUpdate);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(OnStepScheduled);
    QUARN_METHOD(OnArrived);
    QUARN_METHOD(SlideTo);
    QUARN_METHOD(SetOverlayPage);
    QUARN_METHOD(GetPreview);
    QUARN_METHOD(GetStationIcon);
    QUARN_METHOD(GetTheme);
    QUARN_METHOD(GetTimeStep);
    QUARN_METHOD(GetClockGate);
    QUARN_METHOD(GetStepCounter);
    QUARN_METHOD(SetPage);
    QUARN_METHOD(GetPage);
    QUARN_METHOD(GetFirstPage);
    QUARN_METHOD(GetCurrentPage);
    QUARN_METHOD(GetOverlayPage);
    QUARN_METHOD(GetMapPage);
    QUARN_METHOD(GetCurrentPageIndex);
    QUARN_METHOD(IsSliding);
    QUARN_METHOD(ShowPage);
    QUARN_METHOD(ShowPageAnimated);
    QUARN_METHOD(GoToPage);
    QUARN_METHOD(IsInTransition);
    QUARN_METHOD(SetInTransition);
    QUARN_METHOD(StartGame);
    QUARN_METHOD(GetModeColour);
    QUARN_METHOD(ShowScores);
    QUARN_METHOD(GetScoresMap);
    QUARN_METHOD(SkipsTransitions);
    QUARN_IMPLEMENTS(MenuSoundView);
}

MainMenu::MainMenu()
    : ClockGate(quarn::New<MusicSyncGate>()), Step(quarn::New<TimeStep>()), Pages(quarn::New<PageList>()),
      StepTimes(quarn::New<quarn::List<double>>()), StepValues(quarn::New<quarn::List<std::int32_t>>())
{
    // The preview is made first because the theme and the step counter are read from its world.
    Preview = quarn::New<MapPreview>(Ref<MainMenu>(this));
    Theme = Preview->GetWorld()->GetTheme();
    // The counter starts at the nearest whole hour, so the beats counted later line up with the
    // clock: 7.6 starts at 8.
    StepCounter = static_cast<std::int32_t>(std::nearbyint(Preview->GetWorld()->GetClock()->GetHourOfDay()));
    Ref<MainMenu> self(this);
    // The callback holds a reference to the menu, and the director holds the callback, so Close
    // has to remove it before the menu can go. It is kept in a field because removal needs the
    // same object.
    StepListener = StepCallback::FromCallable([self](std::int32_t stepInBar, std::int32_t step, double time) {
        self->OnStepScheduled(stepInBar, step, time);
    });
    SoundDirector::GetInstance()->add_Step(StepListener);
}

// Builds a menu around a given preview without listening to the sound director, so no music steps
// arrive by themselves. The theme of the preview's world, if there is one, wins over the one
// passed in.
MainMenu::MainMenu(Ref<MapPreview> preview, Ref<MapTheme> theme)
    : ClockGate(quarn::New<MusicSyncGate>()), Step(quarn::New<TimeStep>()), Preview(preview), Theme(theme),
      Pages(quarn::New<PageList>()), StepTimes(quarn::New<quarn::List<double>>()),
      StepValues(quarn::New<quarn::List<std::int32_t>>())
{
    if (preview && preview->GetWorld())
        Theme = preview->GetWorld()->GetTheme();
}

// Without the hook the transitions are played.
bool MainMenu::SkipsTransitions()
{
    return g_MainMenuHooks.SkipTransitions && g_MainMenuHooks.SkipTransitions();
}

// ---- Opening and closing ----

void MainMenu::Open(Ref<quarn::Object> game)
{
    // Opens on the page that suits the game being left, or on the intro page without one. Pages
    // have to be built before they can be shown, and BuildPages also resets CurrentPage, so the
    // first ShowPage here has no old page and places the camera directly.
    Ref<WorldController> gameWorld = game ? g_GameControllerHooks.GetWorld(game) : nullptr;
    Preview->BuildDemoNetwork();
    BuildPages();
    if (game)
    {
        if (gameWorld)
        {
            gameWorld->GetView()->SetStageTransform(false);
            // The left game's music goes quiet from its start.
            gameWorld->ResetLineWeights();
        }
        std::int32_t target = kMapPage;
        if (g_MainMenuHooks.IsChallenge && g_MainMenuHooks.IsChallenge(game))
        {
            // A challenge game returns to the weekly page for a signed-in player and to the
            // challenge page otherwise.
            target = MenuQueries::PlatformState() == kSignedInState ? kWeeklyPage : kChallengePage;
            // Arrive is held back because the flight out of the game may still follow; it is
            // called below if there is none.
            ShowPage(target, false, false);
        }
        else
        {
            ShowPage(kMapPage, false, false);
            if (g_MainMenuHooks.FocusLeftGame && GetPage(kMapPage))
                g_MainMenuHooks.FocusLeftGame(GetPage(kMapPage), game);
        }
        Ref<MenuPage> page = GetPage(target);
        // The setting is tested first so that no flight starts when transitions are skipped. A
        // flight that cannot start takes the same direct way as a skipped one.
        if (!SkipsTransitions() && Preview->FlyOutOfGame(quarn::Str(MapPreview::kLeaveMenuKey), game))
        {
            if (g_MainMenuHooks.OverlayLeaveGame)
                g_MainMenuHooks.OverlayLeaveGame(kLeaveGameSeconds);
            if (page)
            {
                // ShowPage has just unlocked the page, so it is locked again for the flight;
                // OnArrived unlocks it.
                page->get_Front()->set_InputLocked(true);
                page->get_Back()->set_InputLocked(true);
            }
        }
        else
        {
            if (page)
                page->Arrive();
            // With no flight the game is left at once, and the overlay gets a duration of 0 to
            // match.
            if (g_MainMenuHooks.LeaveGame)
                g_MainMenuHooks.LeaveGame(game);
            if (g_MainMenuHooks.OverlayLeaveGame)
                g_MainMenuHooks.OverlayLeaveGame(0.0f);
        }
    }
    else
    {
        ShowPage(kIntroPage, true, true);
    }
    if (g_MainMenuHooks.OverlayTheme)
        g_MainMenuHooks.OverlayTheme(Theme, true);
}

void MainMenu::Close()
{
    if (Preview)
        Preview->Stop();
    DisposePages();
    if (StepListener)
        SoundDirector::GetInstance()->remove_Step(StepListener);
    // Clearing the field keeps a second Close from removing the listener again.
    StepListener = nullptr;
}

// Fills the slots in ascending order, which matters: the intro, challenge and credits pages read
// the place and scale of pages in lower slots.
void MainMenu::BuildPages()
{
    DisposePages();
    for (std::int32_t slot = 0; slot < kPageCount; ++slot)
    {
        Ref<MenuPage> page;
        if (slot == kIntroPage)
        {
            Ref<MenuPage> first = GetPage(0);
            const Vector2 at = first ? first->GetPosition() : Vector2(0.0f, 0.0f);
            page = quarn::New<IntroPage>(Ref<MainMenu>(this), at.x, at.y, first ? first->GetScaleX() : 1.0f);
        }
        else if (g_MainMenuHooks.NewPage)
        {
            page = g_MainMenuHooks.NewPage(slot, Ref<MainMenu>(this));
        }
        // The pages live in the preview's map view, where they follow the
        // camera.
        if (page && Preview && Preview->GetWorld())
        {
            page->Stack = Preview->GetView()->GetPanelLayer();
            page->SetShown(true);
        }
        // A null page is added too, because a page's position in the list is its slot number.
        Pages->Add(page);
    }
    MapPage = GetPage(kScoresPage);
}

void MainMenu::DisposePages()
{
    for (const Ref<MenuPage>& page : *Pages)
        if (page)
            page->Dispose();
    Pages->Clear();
    // With no current page, the next ShowPage neither calls Leave on a disposed page nor takes its
    // index for the one already shown.
    CurrentPage = -1;
}

// ---- Pages ----

void MainMenu::SetPage(std::int32_t index, Ref<MenuPage> page)
{
    // Pads the list with empty slots up to the index: setting slot 3 of an empty list makes it
    // four long with the first three null.
    while (Pages->Count() <= index)
        Pages->Add(nullptr);
    (*Pages)[index] = page;
}

// The index has to lie within the list; the result may be null for an empty slot.
Ref<MenuPage> MainMenu::GetPage(std::int32_t index)
{
    return (*Pages)[index];
}

Ref<SceneContainer> MainMenu::GetStationIcon(std::int32_t symbol)
{
    if (symbol < 0 || symbol >= static_cast<std::int32_t>(MapDataKeys::kShapeNames.size()))
        return nullptr;
    Ref<WorldController> world = Preview ? Preview->GetWorld() : nullptr;
    // The preview world's theme comes first, and the menu's own serves when there is no world.
    Ref<MapTheme> theme = world ? world->GetTheme() : Theme;
    return ShapeLibrary::GetInstance()->CreateThemedStationSymbol(theme, MapDataKeys::kShapeNames[symbol].value, 0,
                                                                  false);
}

// Converts a point on a page to the map view by turning, scaling and then moving it. On an
// unturned page at (100, 50) with scale 2, the point (10, 5) becomes (120, 60). A point of an
// empty or invalid slot comes back unchanged.
Vector2 MainMenu::GetPagePoint(std::int32_t slot, float x, float y)
{
    Ref<MenuPage> page = slot >= 0 && slot < Pages->Count() ? (*Pages)[slot] : nullptr;
    if (!page)
        return Vector2(x, y);
    const Vector2 turned = VectorMath::RotateDegrees(x, y, -page->GetRotation());
    const Vector2 at = page->GetPosition();
    const float scale = page->GetScaleX();
    return Vector2(at.x + turned.x * scale, at.y + turned.y * scale);
}

float MainMenu::GetScreenPan(Vector2 point)
{
    Ref<WorldController> world = Preview ? Preview->GetWorld() : nullptr;
    // Without a world the answer is the middle of the screen, so a sound is not panned to a side.
    return world ? world->ScreenFractionX(point.x, point.y) : 0.5f;
}

float MainMenu::GetAudibility(Vector2 point, float nearRadius, float farRange)
{
    Ref<WorldController> world = Preview ? Preview->GetWorld() : nullptr;
    // Without a world nothing is faded by distance.
    return world ? world->ProximityFactor(point.x, point.y, nearRadius, farRange) : 1.0f;
}

Ref<MenuPage> MainMenu::GetCurrentPage()
{
    return CurrentPage >= 0 && CurrentPage < Pages->Count() ? (*Pages)[CurrentPage] : nullptr;
}

// Gives the camera the inverse of the page's turn and scale, so the page appears upright and at
// normal size: a page at scale 0.5 turned by 30 needs zoom 2 and rotation -30. The page's scale
// must not be 0.
void MainMenu::PlaceAtPage(Ref<MenuPage> page)
{
    const Vector2 at = page->GetPosition();
    Preview->SetOffset(at.x, at.y);
    Preview->SetRotation(-page->GetRotation());
    Preview->SetZoom(1.0f / page->GetScaleX());
}

// Ignores the current page, an index out of range and an empty slot. Otherwise the old page leaves
// before the next one enters, and each is told of the other.
void MainMenu::ShowPage(std::int32_t index, bool animate, bool arrive)
{
    if (index == CurrentPage || index < 0 || index >= Pages->Count() || !(*Pages)[index])
        return;
    Ref<MenuPage> old = GetCurrentPage();
    Ref<MenuPage> next = (*Pages)[index];
    if (old)
        old->Leave(next);
    next->Enter(old);
    if (old && animate && !SkipsTransitions() && Preview)
    {
        const Vector2 at = next->GetPosition();
        // CurrentPage still has to be the old index here, as the path is looked up by the pair of
        // pages. If no flight starts, the code below makes the change directly.
        if (Preview->FlyPath(MapPreview::PagePairKey(CurrentPage, index), index < CurrentPage, at.x, at.y,
                             -next->GetRotation(), 1.0f / next->GetScaleX()))
        {
            // A slide left running would pull the new current page to the old target, since
            // UpdateSlide moves whichever page is current. Unlocking, peer states and Arrive are
            // left to OnArrived, and the arrive argument has no effect on this path.
            Sliding = false;
            CurrentPage = index;
            return;
        }
    }
    if (Preview)
        PlaceAtPage(next);
    next->get_Front()->set_InputLocked(false);
    next->get_Back()->set_InputLocked(false);
    if (old)
    {
        old->get_Front()->ClearToggleGroups(false);
        old->SetPeerState(0);
    }
    if (arrive)
        next->Arrive();
    Sliding = false;
    CurrentPage = index;
}

// Completes a flight. Input is opened and the other pages get the state the current page assigns
// to their slots before Arrive runs, so that call finds the menu settled.
void MainMenu::OnArrived()
{
    Ref<MenuPage> current = GetCurrentPage();
    if (!current)
        return;
    current->get_Front()->set_InputLocked(false);
    current->get_Back()->set_InputLocked(false);
    for (std::int32_t i = 0; i < Pages->Count(); ++i)
        if (i != CurrentPage && (*Pages)[i])
            (*Pages)[i]->SetPeerState(current->GetPeerState(i));
    current->Arrive();
}

void MainMenu::SetOverlayPage(Ref<MenuPage> page)
{
    Ref<MenuPage> current = GetCurrentPage();
    // The old overlay leaves before the new one enters. Passing null just takes the overlay off,
    // and the current page below gets its input back.
    if (OverlayPage)
        OverlayPage->Leave(current);
    OverlayPage = page;
    if (OverlayPage)
        OverlayPage->Enter(current);
    if (current)
    {
        current->get_Front()->set_InputLocked(bool(page));
        current->get_Back()->set_InputLocked(bool(page));
    }
}

// Tries the flight into the game first. Once that has started, the page is locked and left and the
// call ends; ShowGame is used here just when no flight starts.
void MainMenu::StartGame(Ref<quarn::Object> game)
{
    if (!game)
        return;
    if (!SkipsTransitions() && Preview && Preview->FlyIntoGame(CurrentPage, game))
    {
        if (Ref<MenuPage> page = GetCurrentPage())
        {
            page->get_Front()->set_InputLocked(true);
            page->get_Back()->set_InputLocked(true);
            page->Leave(nullptr);
        }
        return;
    }
    if (g_MainMenuHooks.ShowGame)
        g_MainMenuHooks.ShowGame(game);
}

// ---- The slide ----

void MainMenu::SlideTo(bool animate, float x, float y)
{
    Sliding = animate;
    if (animate)
    {
        // Stores the target and leaves the movement to UpdateSlide. SlideSpeed is kept, so a new
        // target given during a slide carries on at the current speed.
        SlideTarget = Vector2(x, y);
        return;
    }
    Preview->SetOffset(x, y);
    MoveCurrentPage(Vector2(x, y));
}

// The page is moved along with the camera offset, which keeps it in place on the screen while the
// map passes beneath it.
void MainMenu::MoveCurrentPage(Vector2 at)
{
    if (Ref<MenuPage> page = GetCurrentPage())
        page->SetPosition(at.x, at.y);
}

void MainMenu::UpdateSlide()
{
    if (!Sliding)
        return;
    const Vector2 offset = Preview->GetOffset();
    const Vector2 d = SlideTarget - offset;
    const float distance = d.get_magnitude();
    // Already there: stopping here also avoids dividing by a zero distance below.
    if (distance == 0.0f)
    {
        Sliding = false;
        SlideSpeed = 0.0f;
        return;
    }
    const Vector2 direction = d / distance;
    const float delta = Step->GetGameDelta();
    const float braking = SlideSpeed * SlideSpeed;
    // Speeds up until the remaining distance is within the braking range, then slows at v x v / (2
    // x distance), the rate that reaches zero speed right at the target. At speed 10 with 20 to go
    // that is -100 / 40 = -2.5.
    const float a = distance <= braking / kSlideBraking ? braking / (-2.0f * distance) : kSlideAcceleration;
    SlideSpeed += delta * a;
    Vector2 next = offset + direction * (SlideSpeed * delta);
    const Vector2 rest = SlideTarget - next;
    // Frame steps rarely end exactly on the target. A speed used up, or a remaining way that no
    // longer points forward, ends the slide there: with the target at 100 and the next position at
    // 103, the rest is -3 and the position is set to 100.
    if (SlideSpeed <= 0.0f || direction.x * rest.x + direction.y * rest.y <= 0.0f)
    {
        next = SlideTarget;
        SlideSpeed = 0.0f;
        Sliding = false;
    }
    Preview->SetOffset(next.x, next.y);
    MoveCurrentPage(next);
}

// ---- Frames ----

void MainMenu::OnStepScheduled(std::int32_t, std::int32_t step, double time)
{
    // The step is announced before it sounds, so it is just queued here. Both lists are added to
    // and removed from together, and one index names one step in both.
    StepTimes->Add(time);
    StepValues->Add(step);
}

void MainMenu::TakeDueSteps()
{
    const double now = SoundDirector::GetInstance()->GetDspTime();
    std::int32_t taken = 0;
    std::int32_t last = 0;
    // Takes steps from the front and stops at the first one still to come, which relies on them
    // being queued in order of time.
    while (StepTimes->Count() > 0 && now >= (*StepTimes)[0])
    {
        last = (*StepValues)[0];
        StepTimes->RemoveAt(0);
        StepValues->RemoveAt(0);
        ++taken;
    }
    if (taken == 0)
        return;
    // Called once however many steps came due, so a slow frame does not move the stations several
    // times over.
    Preview->StepStations(Step);
    if (ClockGate->GetState() == MusicSyncGate::kOpen)
    {
        // The reference belongs to the last step taken, so the counter first skips the ones before
        // it. With the counter at 8 and three steps taken, the last is number 10, the reference is
        // set at 10 hours and the counter ends at 11. While the gate is not open, steps are used
        // up uncounted.
        StepCounter += taken - 1;
        Preview->GetWorld()->SetBeatReference(last, static_cast<float>(StepCounter) * kHourLength);
        ++StepCounter;
    }
}

void MainMenu::Update(float frameTime)
{
    // Read before TakeDueSteps shortens the queue; -1 tells the gate that nothing is queued.
    const double newest = StepTimes->Count() > 0 ? (*StepTimes)[StepTimes->Count() - 1] : -1.0;
    if (Preview && Preview->GetWorld())
    {
        // The gate gets Step first because the slide, the pages and the preview all read it
        // afterwards.
        ClockGate->Advance(Preview->GetWorld()->GetClock(), Step, frameTime, newest);
        TakeDueSteps();
    }
    if (Preview)
        UpdateSlide();
    if (Ref<MenuPage> page = GetCurrentPage())
        page->Update(Step);
    if (OverlayPage)
        OverlayPage->Update(Step);
    // The preview comes last so that it sees the offset the slide has set in this frame.
    if (Preview)
        Preview->Update(Step);
}

void MainMenu::LateUpdate(float frameTime)
{
    // Replaces the game delta left by Update with the plain frame time, so late updates go by that
    // whatever the clock gate did.
    Step->SetGameDelta(frameTime);
    if (Ref<MenuPage> page = GetCurrentPage())
        page->LateUpdate(Step);
    if (OverlayPage)
        OverlayPage->LateUpdate(Step);
}

void MainMenu::ApplyTheme()
{
    (*SceneFramework::instance->cameras)[0]->set_backgroundColor(ColorPair::ResolveCurrent(Theme->GetColour()));
    if (Preview)
        Preview->ApplyTheme();
    for (const Ref<MenuPage>& page : *Pages)
        if (page)
            page->ApplyTheme(Theme);
    if (OverlayPage)
        OverlayPage->ApplyTheme(Theme);
    if (g_MainMenuHooks.OverlayTheme)
        g_MainMenuHooks.OverlayTheme(Theme, true);
}

// ---- What the pages ask ----

Ref<ColorPair> MainMenu::GetModeColour(std::int32_t mode)
{
    const std::int32_t count = Theme->GetLineColourCount();
    // A mode beyond the list gets the nearest end: with five colours, mode 7 takes index 4 and
    // mode -1 takes index 0. The theme needs at least one line colour, or the range would be
    // empty.
    return (*Theme->lineColours)[std::clamp(mode, 0, count - 1)];
}

void MainMenu::ShowScores(Ref<MapDefinition> map)
{
    // The map is stored before the page change, so a page that asks GetScoresMap while entering
    // gets the new one.
    ScoresMap = map;
    GoToPage(kScoresPage);
}

}  // namespace Game

QUARN_DEFINE(Game::MainMenu);
