#pragma once
// IntroPage: the page the menu opens on without a game: the game's title
// over the live map and, for a player new to the game, a play button that
// starts the introductory scenario on its map.
//
// - Construction (menu, x, y, scale): the title image (the atlas image
//   kTitleImage, in the theme's first line colour, 74 % of the screen's
//   width)
//   on the front layer; the page at 2 (x, y) + (scale / -0.67185 x 2 x
//   screen width, 0), scaled by scale (the menu passes its first page's
//   position and scale).
// - Enter: activated, timer 0.
// - Two passengers (destinations 4 and 2) are planned on the first frame
//   with game time, both for the hour after the preview clock's next one.
//   Once a plan's hour is within the sound director's lead, its passenger
//   sits at kPassengerX/Y x 0.74 / UI scale (the second 36 / UI scale to
//   its right) on the front layer, at scale 0, and a spawn event (64) is
//   posted; when its due time comes it appears and is animated every frame
//   at the marker scale 2 / UI scale.
// - Update: the timer runs on the real delta; nothing happens for 4 s
//   unless the platform is ready; then a profile that played the intro
//   leaves for page 0 at 1.4 s, and a new one gets the play button at
//   0.8 s (at (0, -140 / UI scale), hidden at first).
//   The button pulses on every third beat of the preview clock: a hidden
//   one scales in over 0.72 s, a shown one to 1.2 over 0.12 s and back to
//   1 over 0.84 s.
// - The play handler: the introductory game (MainMenuHooks::NewIntroGame)
//   started through the menu.
// Main thread only.

#include <cstdint>

#include "Game/App/Menu/MenuPage.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Core/Button.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class IntroPage final : public MenuPage
{
public:
    // The title image: the atlas image, drawn in the theme's first line
    // colour.
    static constexpr const char* kTitleImage = "title";
    static constexpr float kTitleWidthShare = 0.74f;
    static constexpr float kPlaceDivisor = -0.67185f;
    static constexpr float kWaitSeconds = 4.0f;
    static constexpr float kLeaveSeconds = 1.4f;
    static constexpr float kButtonSeconds = 0.8f;
    static constexpr float kButtonY = -140.0f;
    static constexpr std::int32_t kBeatsPerPulse = 3;
    static constexpr float kHourLength = 0.8333333f;
    static constexpr float kPulseScale = 1.2f;
    static constexpr float kPulseUpSeconds = 0.12f;
    static constexpr float kPulseDownSeconds = 0.84f;
    static constexpr float kRevealSeconds = 0.72f;
    static constexpr std::int32_t kPulseUpEase = 0;
    static constexpr std::int32_t kPulseDownEase = 23;
    static constexpr std::int32_t kPlayIcon = 15;

    // The two passengers: their place under the title, the step between
    // them, their destinations and the figures' scale, before the UI scale.
    static constexpr float kPassengerX = 527.0f;
    static constexpr float kPassengerY = 50.0f;
    static constexpr float kPassengerStep = 36.0f;
    static constexpr float kMarkerScale = 2.0f;
    static constexpr std::int32_t kPassengerCount = 2;
    static constexpr std::int32_t kPassengerShapes[kPassengerCount] = {4, 2};
    static constexpr std::uint64_t kSpawnEvent = 64;

    using PlanArray = quarn::Array<quarn::Ref<PlannedPeep>>;
    using PeepArray = quarn::Array<quarn::Ref<Peep>>;

    quarn::Ref<SpriteNode> TitleImage;
    OmbraEngine::Vector2 PassengerOrigin;
    OmbraEngine::Vector2 PassengerStep;
    float MarkerScale = 1.0f;
    // Null until the first frame with game time; a slot empties once its
    // passenger appeared.
    quarn::Ref<PlanArray> Spawns;
    quarn::Ref<PeepArray> Markers;
    // Seats the two figures (and draws their symbols).
    quarn::Ref<PeepQueue> Seats;
    float Timer = 0.0f;
    quarn::Ref<ScrollPanel> ButtonPanel;
    quarn::Ref<TextButton> PlayButton;
    bool ButtonShown = false;
    std::int32_t NextBeat = -1;
    float PulseTime = -1.0f;

    IntroPage(quarn::Ref<MainMenu> menu, float x, float y, float scale);

    void Enter(quarn::Ref<MenuPage> previous) override;
    void Update(quarn::Ref<TimeStep> step) override;
    void ApplyTheme(quarn::Ref<MapTheme> theme) override;
    void OnPlay(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);

    float GetTimer() { return Timer; }
    quarn::Ref<TextButton> GetPlayButton() { return PlayButton; }
    bool IsButtonShown() { return ButtonShown; }
    float GetPulseTime() { return PulseTime; }
    std::int32_t GetNextBeat() { return NextBeat; }
    quarn::Ref<PlanArray> GetSpawns() { return Spawns; }
    quarn::Ref<PeepArray> GetMarkers() { return Markers; }
    OmbraEngine::Vector2 GetPassengerOrigin() { return PassengerOrigin; }
    OmbraEngine::Vector2 GetPassengerStep() { return PassengerStep; }

    QUARN_CLASS("Game", IntroPage, MenuPage);

private:
    void AddPlayButton();
    void UpdatePassengers(quarn::Ref<TimeStep> step);
    void Pulse();
    float ClockHours();
    static OmbraEngine::Color32 TitleColour(quarn::Ref<MapTheme> theme);
};

}  // namespace Game
