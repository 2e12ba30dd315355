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

    quarn::Ref<SpriteNode> TitleImage;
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

    QUARN_CLASS("Game", IntroPage, MenuPage);

private:
    void AddPlayButton();
    void Pulse();
    float ClockHours();
    static OmbraEngine::Color32 TitleColour(quarn::Ref<MapTheme> theme);
};

}  // namespace Game
