#pragma once
// ChallengePage: the main menu's page of today's challenge (slot 5). It
// mirrors the weekly challenge service (RemoteFetch): the challenge's map,
// its game mode and the time left, a spinner while the schedule or today's
// board loads, the platform's own controls when its board could not load,
// an error or missing-map message, a play button that starts the challenge
// game and a leaderboard button that opens the weekly page (slot 6).
//
// Contract:
// - Built (menu, x, y, scale) at (x + 700, y) with the scale; corner button
//   to page 0 (icon 6, Escape). Right after construction the page shows what
//   the service's state says (Refresh) and follows its StateChanged event
//   until Detach (Dispose detaches too).
// - Refresh by the service's state S and the platform's state P (0 without
//   a platform), with Q the platform's IsOverlayActive:
//     play enabled: S 6; S 5 only with P 4 and not Q; S 2 unless Q.
//     0, 1 (or any other value): spinner, no messages, no platform panel.
//     2: the platform panel (cleared and filled by the platform's
//        AddSignInPanelButton). 3: the error message. 4: the missing-map
//        message and the description as the map value. 5, 6: leaderboards
//        allowed; the platform panel only for P 1 or 2.
//   The leaderboard button shows when leaderboards are allowed and P is 5;
//   showing it hides the platform panel.
// - Values: with a schedule, the map's name (or, for a map the catalogue
//   lacks, the challenge's description as plain text with its control
//   characters removed) and the mode's name (4011-4013, none for other
//   modes); without one, both empty.
// - Countdown: with S not 0 and a known end, minutes = max(1, seconds / 60);
//   the minutes text (4045) counted by them, the count in the locale's
//   number style. Otherwise empty.
//   Update rewrites it once more than 60 s of game time have passed (the
//   time step's game delta, never real time) and advances the spinner,
//   which turns once every 5 s.
// - Enter (the menu's entry to the page) activates the layers; a service in
//   state 3 starts its fetch again, one in state 4 shows the description
//   again; then the leaderboard button is tinted, unpressed and updated.
// - OnPlay looks the challenge map up first: without it nothing is recorded
//   and the missing-map message shows. Otherwise the attempt is recorded
//   (score 0 on today's board), and a challenge game on the map, with the
//   challenge's mode and seeded by the challenge number, is started by the
//   menu.
// Needs AppMain's instance (UI scale, stage layers), the scene framework's
// screen manager and the shape library. Main thread only.

#include <cstdint>
#include <string>

#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/UI/Widgets/Buttons/IconCircleButton.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MeshNode;

// The page's layout constants, by entry.
struct ChallengePageLayout
{
    struct Point
    {
        float x;
        float y;
    };

    static constexpr std::int32_t kTitleFont = 7;
    static constexpr std::int32_t kCaptionFont = 8;
    static constexpr std::int32_t kValueFont = 16;
    static constexpr std::int32_t kMessageFont = 17;
    static constexpr float kRowPitch = 52.0f;
    static constexpr Point kInfoPanel{0.0f, 150.0f};
    static constexpr float kLeaderboardScale = 3.5f;
    static constexpr Point kLeaderboardButton{0.0f, -290.0f};
    static constexpr float kSpinnerRadius = 70.0f;
    static constexpr Point kSpinner{0.0f, -140.0f};
    static constexpr Point kMessages{0.0f, -285.0f};
    static constexpr Point kPlatformPanel{0.0f, -115.0f};
    static constexpr float kMessageWidth = 560.0f;
};

class ChallengePage final : public MenuPage
{
public:
    static constexpr float kPageOffsetX = 700.0f;
    static constexpr float kSpinnerCycle = 5.0f;
    static constexpr float kCountdownInterval = 60.0f;
    static constexpr std::int32_t kPlayStyle = 128;
    static constexpr std::int32_t kPlayAudioTag = 0x20000;
    static constexpr std::int32_t kPlayIcon = 2;
    static constexpr std::int32_t kLeaderboardIcon = 5;
    static constexpr std::int32_t kCornerIcon = 6;
    static constexpr std::int32_t kReturnKey = 13;
    static constexpr std::int32_t kEscapeKey = 27;
    static constexpr std::int32_t kUpKey = 273;

    quarn::Ref<ScrollPanel> ButtonPanel;
    quarn::Ref<TextButton> PlayButton;
    quarn::Ref<TextLabel> MapValue;
    quarn::Ref<TextLabel> ModeValue;
    quarn::Ref<TextLabel> TimeValue;
    quarn::Ref<IconCircleButton> LeaderboardButton;
    quarn::Ref<TextLabel> ErrorMessage;
    quarn::Ref<TextLabel> MissingMapMessage;
    quarn::Ref<ScrollPanel> PlatformPanel;
    quarn::Ref<MeshNode> Spinner;
    float SpinnerTime = 0.0f;
    float CountdownTimer = 0.0f;
    bool LeaderboardAllowed = false;
    quarn::Ref<RemoteFetchHandler> StateHandler;

    ChallengePage(quarn::Ref<MainMenu> menu, float x, float y, float scale);

    void Update(quarn::Ref<TimeStep> step) override;
    void Enter(quarn::Ref<MenuPage> previous) override;
    void Dispose() override { Detach(); }
    void Detach();
    void Refresh();
    void RefreshCountdown();
    void RedrawSpinner();
    void RemoveSpinner();
    void UpdateLeaderboardButton();
    void ShowPlatformPanel();
    void PlaceButtonPanel();
    bool GetLeaderboardAllowed() { return LeaderboardAllowed; }
    void SetLeaderboardAllowed(bool allowed);

    void OnPlay(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnLeaderboard(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnStateChanged(quarn::Ref<RemoteFetch> fetch);

    // The number the challenge game is seeded with: one per day of one
    // schedule version.
    static std::int32_t ChallengeNumber(quarn::Ref<RemoteFetch> fetch);
    // The text id of a game mode's name, -1 for none.
    static std::int32_t ModeTextId(std::int32_t mode);
    // The countdown's text id and count for the seconds left.
    struct Countdown
    {
        std::int32_t textId;
        std::int32_t count;
    };
    static Countdown CountdownFor(std::int64_t seconds);
    // A downloaded text made safe to show: every control character removed.
    static std::u16string WithoutControlCharacters(std::u16string_view text);

    QUARN_CLASS("Game", ChallengePage, MenuPage);

private:
    void BuildButtonPanel();
    void BuildInfoPanel();
    void ShowDescription();
    void SetValue(const quarn::Ref<TextLabel>& label, TextId key);
};

}  // namespace Game
