#pragma once
// MainMenu: the screen of pages the player sees outside a game, laid out at
// their own places, angles and zooms over the live map preview. It owns the
// page slots, the current and the overlay page, the preview, its own
// TimeStep driven by a MusicSyncGate and the music steps the sound director
// announces, and the map's slide.
//
// - MainMenu(): the menu itself: the gate, the time record, the preview on
//   the menu map (which builds its world); stepCounter from the preview
//   clock's hour (nearest, halves to even); subscribed to the director's
//   steps. MainMenu(preview, theme) is a menu over a prepared preview (or a
//   theme alone) for pages shown without the whole menu; it hears no steps.
// - Open (game or null): the demo network and the pages; without a game
//   slot 9 (the intro); after a game slot 2 focused on the game's map (5 or
//   6 after a challenge), flying out of the game unless flights are off or
//   no path exists, when the game is left at once. Close: the preview
//   stops, the pages are disposed, the steps unsubscribed.
// - BuildPages: slots 0-9 (slot 9 the intro page; the others from
//   MainMenuHooks::NewPage, null where no page exists yet; every loop
//   skips null slots).
// - ShowPage (index, animate, arrive): nothing for the current index or a
//   null slot; the old page's Leave (with the next page) and the next
//   page's Enter (with the old one); with an old page, flights on and
//   animate, a flight along the page pair's path (reversed toward a lower
//   index) when the menu map has one, OnArrived finishing the change;
//   otherwise the preview goes to the page at once, both layers unlock,
//   the old page drops its focus groups and gets SetPeerState (0), and
//   with arrive the next page's Arrive.
// - Update: the gate fills the time step; the steps due on the audio clock
//   are taken (stations stepped once; in the gate's open state stepCounter
//   grows by their number and the beat reference takes the last one); the
//   slide (accelerating at 1500, braking when |d| <= v^2 / 3500, landing
//   exactly on the target); the pages, the overlay page and the preview.
// - StartGame (game): a flight into the game unless flights are off or no
//   path exists, else the application's game screen at once.
// Main thread only.

#include <cstdint>

#include "Game/App/Audio/PatternCueModules.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Menu/MainMenuHooks.h"
#include "Game/App/Menu/MapPreview.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/Audio/MusicSyncGate.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MainMenu final : public quarn::Object, public MenuSoundView
{
public:
    using PageList = quarn::List<quarn::Ref<MenuPage>>;
    using Vector2 = OmbraEngine::Vector2;

    static constexpr std::int32_t kPageCount = 10;
    static constexpr std::int32_t kRootPage = 0;
    static constexpr std::int32_t kRebuiltPage = 1;
    static constexpr std::int32_t kMapPage = 2;
    static constexpr std::int32_t kModePage = 3;
    static constexpr std::int32_t kScoresPage = 4;
    static constexpr std::int32_t kChallengePage = 5;
    static constexpr std::int32_t kWeeklyPage = 6;
    static constexpr std::int32_t kCreditsPage = 7;
    static constexpr std::int32_t kIntroPage = 9;
    // The platform state in which a challenge returns to the weekly page.
    static constexpr std::int32_t kSignedInState = 5;
    // The slide: acceleration, and the braking figure (2 x the braking).
    static constexpr float kSlideAcceleration = 1500.0f;
    static constexpr float kSlideBraking = 3500.0f;
    static constexpr float kHourLength = 0.8333333f;
    static constexpr float kThemeSeconds = 0.2f;
    static constexpr float kLeaveGameSeconds = 4.0f;

    quarn::Ref<MusicSyncGate> ClockGate;
    quarn::Ref<TimeStep> Step;
    quarn::Ref<MapPreview> Preview;
    quarn::Ref<MapTheme> Theme;
    bool Sliding = false;
    Vector2 SlideTarget;
    float SlideSpeed = 0.0f;
    std::int32_t CurrentPage = -1;
    quarn::Ref<MenuPage> OverlayPage;
    quarn::Ref<PageList> Pages;
    quarn::Ref<MenuPage> MapPage;
    quarn::Ref<quarn::List<double>> StepTimes;
    quarn::Ref<quarn::List<std::int32_t>> StepValues;
    std::int32_t StepCounter = -1;
    bool InTransition = false;
    quarn::Ref<StepCallback> StepListener;
    // The map the scores page shows.
    quarn::Ref<MapDefinition> ScoresMap;

    MainMenu();
    MainMenu(quarn::Ref<MapPreview> preview, quarn::Ref<MapTheme> theme);

    void Open(quarn::Ref<quarn::Object> game);
    void Close();
    void BuildPages();
    void DisposePages();
    void Update(float frameTime);
    void LateUpdate(float frameTime);
    void ApplyTheme();
    void OnStepScheduled(std::int32_t stepInBar, std::int32_t step, double time);
    void OnArrived();
    void SlideTo(bool animate, float x, float y);
    void SetOverlayPage(quarn::Ref<MenuPage> page);

    quarn::Ref<MapPreview> GetPreview() { return Preview; }
    quarn::Ref<MapTheme> GetTheme() { return Theme; }
    quarn::Ref<TimeStep> GetTimeStep() { return Step; }
    quarn::Ref<MusicSyncGate> GetClockGate() { return ClockGate; }
    std::int32_t GetStepCounter() { return StepCounter; }
    // Puts the page in its slot (the list grows with null slots up to it).
    void SetPage(std::int32_t index, quarn::Ref<MenuPage> page);
    quarn::Ref<MenuPage> GetPage(std::int32_t index);
    quarn::Ref<MenuPage> GetFirstPage() { return GetPage(0); }
    quarn::Ref<MenuPage> GetCurrentPage();
    quarn::Ref<MenuPage> GetOverlayPage() { return OverlayPage; }
    quarn::Ref<MenuPage> GetMapPage() { return MapPage; }
    std::int32_t GetCurrentPageIndex() { return CurrentPage; }
    bool IsSliding() { return Sliding; }
    void ShowPage(std::int32_t index, bool animate, bool arrive);
    void ShowPageAnimated(std::int32_t index) { ShowPage(index, true, true); }
    void GoToPage(std::int32_t index) { ShowPage(index, true, true); }
    bool IsInTransition() { return InTransition; }
    void SetInTransition(bool value) { InTransition = value; }
    void StartGame(quarn::Ref<quarn::Object> game);
    quarn::Ref<ColorPair> GetModeColour(std::int32_t mode);
    void ShowScores(quarn::Ref<MapDefinition> map);
    quarn::Ref<MapDefinition> GetScoresMap() { return ScoresMap; }

    static bool SkipsTransitions();

    // Where the menu's music sounds from: a point of a page slot in map
    // coordinates (the page's position plus the point turned by minus its
    // rotation, times its x scale; the point itself for a slot without a
    // page), its place across the preview's screen and its audibility in
    // the preview world (0.5 and 1 without a preview world).
    // A new node of the station symbol with that index (the shape of
    // MapDataKeys::kShapeNames' entry) in the preview world's theme (the
    // menu's without a preview world); null for an index outside the names.
    quarn::Ref<SceneContainer> GetStationIcon(std::int32_t symbol);
    Vector2 GetPagePoint(std::int32_t slot, float x, float y) override;
    float GetScreenPan(Vector2 point) override;
    float GetAudibility(Vector2 point, float nearRadius, float farRange) override;

    QUARN_CLASS("Game", MainMenu, quarn::Object);

private:
    void TakeDueSteps();
    void UpdateSlide();
    void PlaceAtPage(quarn::Ref<MenuPage> page);
    void MoveCurrentPage(Vector2 at);
};

}  // namespace Game
