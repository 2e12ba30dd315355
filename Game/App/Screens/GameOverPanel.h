#pragma once
// GameOverPanel: the interaction panel a game shows when it ends (slot 1 of
// the controller's panels). It frames the station that ended the game (the
// camera zooms to kFramingZoom and turns by the card's tilt while the card
// fades in), shows a card with the result (passengers carried, days) and a
// row of buttons, decides once per game end whether to ask for a store
// rating, and leaves to the main menu or, in a plain game, continues it in
// mode 1.
//
// Life cycle: built hidden with the controller's panels, on the panel layer
// of the game's map view (it follows the map; its scale is 1 / the framing
// zoom, so at the framed zoom it reads at its own size). Enter(null) after a
// game end runs the whole sequence; Enter(previous panel) comes back to it;
// Leave(next panel or null) reveals the game again. Update runs per frame
// while it is the active panel.
//
// Contract:
// - The reveal is a value 0 (game view) .. 1 (panel shown) animated over
//   kRevealDuration after a delay (kRevealDelay when entered after a game
//   end); SetReveal applies a value: zoom z + e (kFramingZoom - z) with
//   e = v (2 - v) and z the controller's zoom value, map rotation -(e tilt),
//   view centred between the framing target and the end station (the map
//   point turned with the view, so the framed station is centred at the
//   tilt).
// - The card tilts -kCardTilt when the framing point lies right of the end
//   station, +kCardTilt otherwise.
// - Rating: IsRatingEligible needs a store address, no rated build in the
//   profile, week kRatingWeek or later and a store the platform can reach;
//   then ShouldAskSystemReview (rating mode 1: from the fifth eligible end
//   on) and ShouldOfferRateButton (rating mode 0: the button counter 0
//   never, 1 half of the time, 2 always) each decide, writing the profile's
//   counters.
// - Buttons: style kButtonStyleStart, or 128 when the widest label is wider
//   than 0.7 of the stage width / UI scale, 32 beyond 0.82; the Continue
//   label is the long one only beyond 1.5 of it; a right-to-left locale
//   aligns the buttons with 1.
// - LeaveToMenu marks the game ended and opens the main menu through
//   ShowMainMenuHook (closing the game screen when none is installed).
// - The side panel (unless BuildSwitchB) holds one button in the screen's
//   lower-right corner that opens the history panel; the header height is
//   its height x UI scale + 2 margins. Coming back from the history panel
//   enters this panel again with it as the previous one.
// The platform calls go to the current Platform object. Main thread only.

#include <cstdint>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Platform;
class ProfileStore;

class GameOverPanel : public TwinLayerPanel, public InteractionPanel
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using LabelList = quarn::List<quarn::Ref<TextLabel>>;
    using ShowMenuHook = void (*)(quarn::Ref<GameController>);

    // The layout of this (mobile) build.
    static constexpr float kFramingZoom = 3.25f;
    static constexpr float kFramingOffsetX = 0.0f;
    static constexpr float kFramingOffsetY = -12.5f;
    static constexpr float kTitleMinWidth = 575.0f;
    static constexpr float kCardMinWidth = 650.0f;
    static constexpr float kWidthFactor = 1.2f;
    static constexpr std::int32_t kButtonStyleStart = 512;
    static constexpr std::int32_t kButtonStyleNarrow = 128;
    static constexpr std::int32_t kButtonStyleNarrowest = 32;
    static constexpr float kNarrowShare = 0.7f;
    static constexpr float kNarrowestShare = 0.82f;
    static constexpr float kLongContinueShare = 1.5f;
    static constexpr std::int32_t kTitleFontSlot = 1;
    static constexpr float kCardY = 240.0f;
    static constexpr float kButtonsY = -115.0f;
    static constexpr float kMobileButtonsY = -10.0f;
    static constexpr std::int32_t kBodyFontSlot = 17;
    static constexpr float kCardPanelWidth = 400.0f;
    static constexpr float kMobileCardGrowth = 220.0f;
    static constexpr std::int32_t kRatingWeek = 3;
    static constexpr float kRevealDuration = 2.0f;
    static constexpr float kRevealDelay = 0.6f;
    static constexpr float kIconPanelStartY = -280.0f;
    static constexpr float kIconPanelEndY = -170.0f;
    static constexpr float kCardTilt = 22.5f;
    static constexpr float kIconSize = 150.0f;
    static constexpr std::int32_t kReviewAskAfter = 3;
    // Interface events (sub-types of the director's UI events).
    static constexpr std::int32_t kOpenedEvent = 1024;
    static constexpr std::int32_t kClosedEvent = 2048;
    static constexpr std::int32_t kFlightEvent = 512;
    static constexpr std::uint64_t kContinueEventKind = 268435456;
    // Icon styles of the buttons.
    static constexpr std::int32_t kPlayAgainIcon = 7;
    static constexpr std::int32_t kBackIcon = 4;
    static constexpr std::int32_t kContinueIcon = 2;
    static constexpr std::int32_t kLeaveIcon = 6;
    static constexpr std::int32_t kRateIcon = 1;
    // The side panel's button: the history's play icon.
    static constexpr std::int32_t kHistoryIcon = 1;
    static constexpr float kSideButtonMargin = 15.0f;
    // The page OpenLink shows.
    static constexpr const char* kLinkAddress = "https://ombra-metro.example/about";

    // Opens the main menu for a left game (the application controller
    // installs AppMain::ShowMainMenu while the library loads); null: the
    // game screen is only closed.
    static inline ShowMenuHook ShowMainMenuHook = nullptr;

    quarn::Ref<GameController> controller;
    quarn::Ref<Station> endStation;
    quarn::Ref<LabelList> rowItems;
    quarn::Ref<ScrollPanel> mainPanel;
    quarn::Ref<ScrollPanel> sidePanel;
    quarn::Ref<ScrollPanel> iconPanel;
    quarn::Ref<ScrollPanel> resultCard;
    quarn::Ref<TextButton> rateButton;
    Vector2 frameTarget;
    Vector2 cardOffset;
    float reveal = 0.0f;
    float revealDelay = -1.0f;
    bool pingDone = false;
    bool continueRequested = false;
    bool continueReady = false;
    bool askSystemReview = false;
    bool offerRateButton = false;
    // The card's tilt in degrees (0 until a game end framed a station).
    float cardTilt = 0.0f;
    // The button row's style and whether Continue shows its long label.
    std::int32_t buttonStyle = kButtonStyleStart;
    bool continueLong = false;
    bool leaving = false;
    // The side panel's height on the screen with a margin above and below.
    float headerHeight = 0.0f;

    explicit GameOverPanel(quarn::Ref<GameController> game);

    // ---- Entering and leaving ----
    // The controller's SetActiveMode enters and leaves the panel.
    void Enter(quarn::Ref<quarn::Object> previous) override;
    void Leave(quarn::Ref<quarn::Object> next) override;
    // The card and buttons are built anew on every entry: nothing to redo.
    void OnProfileChanged() override {}
    void Update(quarn::Ref<TimeStep> step) override;
    void SetReveal(float value);
    float GetReveal() { return reveal; }
    bool IsRevealRunning() { return revealRunning; }
    // The transition step at progress p: the icon panel's place, the parts
    // removed at the ends, the review prompt at 1.
    void OnTransition(float p);

    // ---- Buttons ----
    void Rate(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OpenLink(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void Continue(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void LeaveToMenu(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void PlayAgain(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void ShowHistory(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);

    // ---- Decisions (read and write the profile's rating record) ----
    static bool IsRatingEligible(quarn::Ref<Platform> platform, quarn::Ref<ProfileStore> store, std::int32_t week);
    static bool ShouldAskSystemReview(quarn::Ref<Platform> platform, quarn::Ref<ProfileStore> store);
    // `draw` is the random draw in [0, 2) used at counter 1.
    static bool ShouldOfferRateButton(quarn::Ref<Platform> platform, quarn::Ref<ProfileStore> store, bool suppressed,
                                      std::int32_t draw);
    // The button style for the widest label w on a stage s units wide.
    static std::int32_t ChooseButtonStyle(float w, float s);
    static bool IsLongContinue(float w, float s) { return w > kLongContinueShare * s; }
    // The card's tilt for a framing point and the end station's x.
    static float TiltFor(float frameX, float stationX) { return frameX > stationX ? -kCardTilt : kCardTilt; }

    quarn::Ref<ScrollPanel> get_MainPanel() { return mainPanel; }
    quarn::Ref<ScrollPanel> get_SidePanel() { return sidePanel; }
    quarn::Ref<ScrollPanel> get_ResultCard() { return resultCard; }

    QUARN_CLASS("Game", GameOverPanel, TwinLayerPanel);

private:
    // What ends a running reveal.
    enum class RevealEnd : std::int32_t
    {
        Shown,
        Hidden,
        ContinueReady,
    };

    void BuildIconPanel();
    void BuildSidePanel();
    void DecideRating();
    void BuildButtons();
    void BuildResultCard();
    float WidestLabel();
    void StartReveal(float from, float to, float delay, RevealEnd end);
    void StepReveal(float seconds);
    void FinishReveal(RevealEnd end);
    void OnShown();
    void OnHidden();
    void RunContinue();
    void SetRowsVisible(bool visible);
    void LockPanels(bool locked);
    static void PostUiEvent(std::int32_t kind, bool flag, float amount);

    bool revealRunning = false;
    float revealFrom = 0.0f;
    float revealTo = 0.0f;
    float revealElapsed = 0.0f;
    float revealWait = 0.0f;
    RevealEnd revealEnd = RevealEnd::Shown;
};

}  // namespace Game
