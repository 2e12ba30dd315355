// A game's HUD in the running player, in a map opened from the command
// line: made with the game on its map view's panel layer and taking
// touches, its clock coming in on the first afternoon, the time control's
// keys (1-3 pick a speed through the clock's buttons, Space toggles the
// pause, the arrows step the speed) reaching the game, the HUD reset by a
// restart and ended with its game.

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Hud/BackdropEffect.h"
#include "Game/Hud/NetworkDebugOverlay.h"
#include "Game/Hud/StationDebugOverlay.h"
#include "Game/Hud/ValueGraph.h"
#include "Game/Network/World/MapView.h"
#include "Game/Services/Presentation/CounterWidget.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Tests/Support/GameScreenPlayer.h"
#include "Game/UI/Screens/InGame/PauseOverlay.h"
#include "Game/UI/Widgets/Panels/CountdownBadge.h"
#include "Runtime/Player/Input/InputManager.h"

namespace GameTests::game_screen_player
{
namespace
{

using Game::GameController;
using Game::HudScreen;
using Game::TimeScale;

class GameHudInPlayer : public GameScreenInPlayer
{
protected:
    // The game of a map opened from the command line, past the first frames.
    Ref<GameController> OpenGame()
    {
        Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth", "-game-seed=1234"});
        Ref<Game::GameScreen> screen = quarn::As<Game::GameScreen>(app->GetCurrentScreenObject());
        EXPECT_TRUE(screen);
        return screen ? screen->GetController() : nullptr;
    }

    // A key pressed in one frame and let go in the next.
    void Press(std::int32_t key)
    {
        GetInputManager().SetKeyState(key, true);
        RunFrames(1);
        GetInputManager().SetKeyState(key, false);
        RunFrames(1);
    }
};

std::string SpeedName(const Ref<TimeScale>& scale)
{
    if (scale.Get() == TimeScale::get_Normal().Get())
        return "normal";
    if (scale.Get() == TimeScale::get_Fast().Get())
        return "fast";
    if (scale.Get() == TimeScale::get_NormalPaused().Get())
        return "normal paused";
    if (scale.Get() == TimeScale::get_FastPaused().Get())
        return "fast paused";
    return "other";
}

TEST_F(GameHudInPlayer, TheGameOpensWithItsHudOnTheMapAndItsClockComesInOnTheFirstAfternoon)
{
    ErrorLines errors;
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<HudScreen> hud = game->GetHud();
    ASSERT_TRUE(hud);
    Ref<Game::SceneContainer> panelLayer = game->GetWorld()->GetView()->GetPanelLayer();
    EXPECT_EQ(hud->Stack, panelLayer);
    EXPECT_EQ(hud->Front->get_Container(), panelLayer);
    EXPECT_FALSE(hud->Front->get_InputLocked());
    const Ref<quarn::Object> target = hud;
    EXPECT_TRUE(SceneFramework::Touches->captureTargets->Contains(target));

    // The clock is hidden in the morning and in by the afternoon of day 0.
    Ref<Game::ClockWidget> clock = hud->get_Clock();
    EXPECT_FALSE(clock->get_IsVisible());
    for (int frame = 0; frame < 300 && !clock->get_IsVisible(); ++frame)
        RunFrames(1);
    ASSERT_TRUE(clock->get_IsVisible());
    const float hour = std::fmod(game->GetWorld()->GetClock()->GetTime(), 20.0f) / 20.0f * 24.0f;
    EXPECT_GT(hour, 12.0f);
    EXPECT_LT(hour, 14.0f);
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
}

TEST_F(GameHudInPlayer, TheTimeControlKeysPauseAndSetTheGamesSpeed)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<Game::ClockWidget> clock = game->GetHud()->get_Clock();
    // The controller's keys wait for the clock to start with the music.
    for (int frame = 0; frame < 100 && !game->IsClockRunning(); ++frame)
        RunFrames(1);
    ASSERT_TRUE(game->IsClockRunning());

    const struct
    {
        std::int32_t key;
        bool paused;
        const char* target;    // the setting the game runs at or returns to
        const char* director;  // what the sound director plays at
    } rows[] = {
        {51, false, "fast", "fast"},             // 3: fast
        {51, false, "fast", "fast"},             // its button is disabled: nothing
        {50, false, "normal", "normal"},         // 2: play
        {49, true, "normal", "normal paused"},   // 1: pause
        {32, false, "normal", "normal"},         // Space: back to the speed it ran at
        {275, false, "fast", "fast"},            // right: faster
        {275, false, "fast", "fast"},            // nothing past the fastest
        {32, true, "fast", "fast paused"},       // Space: pause
        {32, false, "fast", "fast"},             // Space: fast again
        {276, false, "normal", "normal"},        // left: slower
        {276, true, "normal", "normal paused"},  // left: pause
        {276, true, "normal", "normal paused"},  // nothing past the pause
        {275, false, "normal", "normal"},        // right: play
    };
    for (const auto& row : rows)
    {
        Press(row.key);
        const std::string label = "key " + std::to_string(row.key);
        EXPECT_EQ(game->IsPaused(), row.paused) << label;
        EXPECT_EQ(SpeedName(game->GetTargetTimeScale()), row.target) << label;
        EXPECT_EQ(SpeedName(Game::SoundDirector::GetInstance()->GetTimeScale()), row.director) << label;
    }

    // A pause from the clock tints its face: the tint goes to 1, and back to
    // 0 when the game runs again.
    Press(49);
    RunFrames(5);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 1.0f);
    EXPECT_EQ(clock->get_SelectedSpeed(), Game::ClockWidget::kPause);
    // The pause overlay is up and locks the speed buttons: Space plays.
    Press(32);
    RunFrames(5);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 0.0f);
}

TEST_F(GameHudInPlayer, ARestartPutsTheClockBackAtPlayAndHidden)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<Game::ClockWidget> clock = game->GetHud()->get_Clock();
    for (int frame = 0; frame < 300 && !game->IsClockRunning(); ++frame)
        RunFrames(1);
    Press(49);
    RunFrames(5);
    ASSERT_EQ(clock->get_SelectedSpeed(), Game::ClockWidget::kPause);
    game->Restart();
    EXPECT_FALSE(clock->get_IsVisible());
    EXPECT_EQ(clock->get_SelectedSpeed(), Game::ClockWidget::kPlay);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 0.0f);
}

TEST_F(GameHudInPlayer, APauseShowsThePauseOverlayAndAResumeTakesItAway)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<HudScreen> hud = game->GetHud();
    Ref<Game::PauseOverlay> overlay = game->GetPauseOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->Stack.Get(),
              static_cast<Game::SceneContainer*>(AppMain::GetInstance()->GetStageLayers()->GetOverlayStack().Get()));
    EXPECT_FALSE(overlay->get_Front()->get_IsVisible());
    for (int frame = 0; frame < 100 && !game->IsClockRunning(); ++frame)
        RunFrames(1);
    ASSERT_TRUE(game->IsClockRunning());

    // How the game, its overlay and its HUD stand, as one line.
    auto state = [&] {
        std::string line = game->IsPaused() ? "paused" : "running";
        line += overlay->get_Front()->get_IsVisible() ? ", overlay" : ", no overlay";
        line += game->IsMenuOpen() ? ", menu open" : "";
        line += hud->Front->get_InputLocked() ? ", hud locked" : "";
        line += hud->get_Clock()->get_InputLocked() ? ", clock locked" : "";
        return line;
    };
    const std::string paused = "paused, overlay, menu open, hud locked, clock locked";
    const struct
    {
        std::int32_t key;
        const char* what;
        std::string expected;
    } rows[] = {
        {32, "Space pauses", paused},
        {50, "the locked play button takes no key", paused},
        {13, "Return presses the overlay's resume button", "running, no overlay"},
        {49, "the clock's pause button", paused},
        {32, "Space resumes", "running, no overlay"},
        {276, "left pauses from play", paused},
        {275, "right plays", "running, no overlay"},
    };
    for (const auto& row : rows)
    {
        Press(row.key);
        EXPECT_EQ(state(), row.expected) << row.what;
    }
    // The sheet is built once for every opening.
    EXPECT_TRUE(overlay->get_Sheet());

    // A pause the game takes for its menu shows no pause overlay.
    game->PauseForMenu();
    RunFrames(1);
    EXPECT_EQ(state(), "paused, no overlay");
    game->ResumeAfterMenu();
    RunFrames(1);
    EXPECT_EQ(state(), "running, no overlay");
}

TEST_F(GameHudInPlayer, TheHudsCounterShowsTheScore)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<Game::CounterWidget> counter = game->GetHud()->get_Counter();
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->get_Value(), 0);
    for (int delivered = 1; delivered <= 3; ++delivered)
    {
        game->OnPassengerDelivered();
        EXPECT_EQ(counter->get_Value(), delivered);
        EXPECT_EQ(counter->get_Value(), game->GetScore());
    }
    if (!counter->get_Fixed())
    {
        EXPECT_TRUE(counter->get_IsVisible()) << "a score above 0 slides the edge counter in";
    }
    EXPECT_EQ(counter->get_Label()->get_Text()->ToUtf8(), "3");
    // The game resumed from its record shows the score it had.
    {
        auto resumed = New<GameController>(game->CreateSavedGame());
        ASSERT_TRUE(resumed->GetHud());
        ASSERT_TRUE(resumed->GetHud()->get_Counter());
        EXPECT_EQ(resumed->GetHud()->get_Counter()->get_Value(), 3);
        resumed->Leave();
    }
    // A restart starts the counter again.
    game->Restart();
    EXPECT_EQ(game->GetScore(), 0);
    game->OnPassengerDelivered();
    EXPECT_EQ(counter->get_Value(), 1);
}

TEST_F(GameHudInPlayer, ModeOneShowsItsRateOnTheBadgeAndTheOtherModesTheScore)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<HudScreen> hud = game->GetHud();
    game->OnPassengerDelivered();
    game->OnPassengerDelivered();

    game->SetGameMode(GameController::kModeRate);
    EXPECT_FALSE(hud->get_Counter());
    Ref<Game::CountdownBadge> badge = hud->get_Badge();
    ASSERT_TRUE(badge);
    // The frame's score step puts today's rate on the badge: on day 0 the
    // deliveries so far.
    game->OnPassengerDelivered();
    RunFrames(1);
    const std::string shown = badge->Label->get_Text()->ToUtf8();
    EXPECT_NE(shown.find('3'), std::string::npos) << shown;

    game->SetGameMode(GameController::kModeNormal);
    EXPECT_FALSE(hud->get_Badge());
    ASSERT_TRUE(hud->get_Counter());
    EXPECT_EQ(hud->get_Counter()->get_Value(), 3) << "the new counter shows the score at once";
}

TEST_F(GameHudInPlayer, AnOpenMenuLocksTheHudAndEndsAnAssetDrag)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<HudScreen> hud = game->GetHud();
    Ref<Game::ClockWidget> clock = hud->get_Clock();
    for (int frame = 0; frame < 300 && !(game->IsClockRunning() && clock->get_IsVisible()); ++frame)
        RunFrames(1);
    ASSERT_TRUE(clock->get_IsVisible());
    RunFrames(60);

    // An asset on its way from the HUD to the map goes back as the menu
    // opens.
    game->GetKindTally()->Increment(2, false);
    Ref<Game::AssetDragController> drag = game->GetAssetDragController();
    ASSERT_TRUE(drag->StartDrag(2, 0, nullptr, 0.0f, 0.0f));

    ASSERT_FALSE(clock->get_IsDarkTheme()) << "the map's light theme";
    game->SetMenuOpen(true);
    EXPECT_FALSE(drag->IsDragging());
    EXPECT_TRUE(hud->Front->get_InputLocked());
    EXPECT_TRUE(clock->get_InputLocked());
    // Over the menu the clock's face takes its dark colours.
    EXPECT_TRUE(clock->get_IsDarkTheme());
    RunFrames(1);
    auto ringOnTheme = [&](bool dark) {
        const float t = game->GetWorld()->GetClock()->GetTime();
        const float hour = std::fmod(t, Game::ClockWidget::kDayLength) / Game::ClockWidget::kDayLength * 24.0f;
        return Game::ClockWidget::FaceColours(hour, dark, clock->get_PauseTint()).ring;
    };
    EXPECT_EQ(clock->get_RingNode()->get_Color(), ringOnTheme(true));
    EXPECT_NE(ringOnTheme(true), ringOnTheme(false));
    // Neither the speed keys nor the time keys reach the clock, nor does a
    // touch on it reach the HUD.
    for (const std::int32_t key : {49, 32, 276})
    {
        Press(key);
        EXPECT_FALSE(game->IsPaused()) << key;
    }
    // A tap on the clock folds its speed buttons out only while unlocked.
    const OmbraEngine::Vector2 onClock = clock->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f));
    auto tapClock = [&] {
        Frame({FingerAtGlobal(0, onClock, TouchPhase::Began)});
        Frame({FingerAtGlobal(0, onClock, TouchPhase::Ended)});
        RunFrames(2);
    };
    tapClock();
    EXPECT_FALSE(clock->get_IsExpanded());

    game->SetMenuOpen(false);
    EXPECT_FALSE(hud->Front->get_InputLocked());
    EXPECT_FALSE(clock->get_InputLocked());
    EXPECT_FALSE(clock->get_IsDarkTheme()) << "back to the map's own";
    RunFrames(1);
    EXPECT_EQ(clock->get_RingNode()->get_Color(), ringOnTheme(false));
    tapClock();
    EXPECT_TRUE(clock->get_IsExpanded()) << "the clock takes the tap again";
    Press(49);
    EXPECT_TRUE(game->IsPaused());
}

// Overlay B, the station view: it labels the game's stations on the stage
// while shown, gives way to the pause overlay (and the reverse), and goes
// with its game.
TEST_F(GameHudInPlayer, OverlayBLabelsTheStationsAndGivesWayToThePauseOverlay)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    RunFrames(30);
    const std::int32_t appeared = game->GetWorld()->CountVisibleStations();
    ASSERT_GT(appeared, 0);

    game->SetOverlayB(true);
    Ref<Game::StationDebugOverlay> overlay = Game::StationDebugOverlay::instance;
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(game->IsOverlayBShown());
    EXPECT_EQ(overlay->GetWorld(), game->GetWorld());
    EXPECT_EQ(overlay->legendIds->Count(), 3);
    EXPECT_EQ(overlay->stationLabelIds->Count(), appeared);
    game->SetOverlayB(true);
    EXPECT_EQ(overlay->stationLabelIds->Count(), appeared) << "shown once";

    // The pause overlay takes its place, and B takes the pause overlay's.
    game->GetHud()->OnSpeedSelected(Game::ClockWidget::kPause);
    EXPECT_TRUE(game->IsOverlayAShown());
    EXPECT_FALSE(game->IsOverlayBShown());
    EXPECT_EQ(overlay->legendIds->Count(), 0);
    EXPECT_EQ(overlay->stationLabelIds->Count(), 0);
    game->SetOverlayB(true);
    EXPECT_FALSE(game->IsOverlayAShown());
    EXPECT_FALSE(game->GetPauseOverlay()->get_Front()->get_IsVisible());
    EXPECT_EQ(overlay->stationLabelIds->Count(), appeared);

    AppMain::GetInstance()->CloseScreen();
    game->Leave();
    EXPECT_FALSE(game->IsOverlayBShown());
    EXPECT_EQ(overlay->legendIds->Count(), 0);
    EXPECT_EQ(overlay->stationLabelIds->Count(), 0) << "no labels left over the next screen";
    EXPECT_FALSE(overlay->GetWorld());
    Game::StationDebugOverlay::instance = nullptr;
}

// The debug views' toggle key ("=" 61 or "-" 45) steps from none to the
// network view, to the station view and back; a resume, an open menu and
// leaving the game keep the network view off. With the station view shown
// a shift-tap selects a station and a second one drops it.
TEST_F(GameHudInPlayer, TheDebugViewKeysStepThroughTheViewsAndShiftSelectsAStation)
{
    Game::NetworkDebugOverlay::instance = nullptr;
    Game::StationDebugOverlay::instance = nullptr;
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    RunFrames(30);
    ASSERT_GT(game->GetWorld()->CountVisibleStations(), 0);

    struct Step
    {
        std::int32_t key;
        bool network;
        bool station;
    };
    const Step steps[] = {{61, true, false}, {45, false, true}, {61, false, false}, {45, true, false}};
    for (const Step& step : steps)
    {
        // A station may appear in the frames of the press, after the view
        // drew its labels.
        const std::int32_t before = game->GetWorld()->CountVisibleStations();
        Press(step.key);
        const std::int32_t after = game->GetWorld()->CountVisibleStations();
        EXPECT_EQ(game->IsNetworkViewShown(), step.network) << step.key;
        EXPECT_EQ(game->IsOverlayBShown(), step.station) << step.key;
        Ref<Game::NetworkDebugOverlay> network = Game::NetworkDebugOverlay::instance;
        ASSERT_TRUE(network);
        EXPECT_EQ(network->GetWorld(), game->GetWorld());
        const std::int32_t labels = network->GetStationLabelIds()->Count();
        if (step.network)
        {
            EXPECT_GE(labels, before) << step.key;
            EXPECT_LE(labels, after) << step.key;
        }
        else
            EXPECT_EQ(labels, 0) << step.key;
        EXPECT_EQ(network->GetLegendIds()->Count(), step.network ? 3 : 0) << step.key;
    }
    Ref<Game::NetworkDebugOverlay> network = Game::NetworkDebugOverlay::instance;

    game->SetPaused(true);
    EXPECT_TRUE(game->IsNetworkViewShown()) << "a pause keeps it";
    game->SetPaused(false);
    EXPECT_FALSE(game->IsNetworkViewShown()) << "a resume takes it away";
    EXPECT_EQ(network->GetStationLabelIds()->Count(), 0);

    game->SetMenuOpen(true);
    Press(61);
    EXPECT_FALSE(game->IsNetworkViewShown()) << "keys wait while a menu is open";
    game->SetMenuOpen(false);

    game->SetOverlayB(true);
    Ref<Game::StationDebugOverlay> view = Game::StationDebugOverlay::instance;
    ASSERT_TRUE(view);
    Ref<Game::Station> first = game->GetWorld()->GetVisibleStation(0);
    ASSERT_TRUE(view->GetGraph()->get_Container());
    first->OnSelect(game);
    EXPECT_FALSE(view->GetSelected()) << "no shift, no selection";
    for (std::int32_t shift : {Game::Station::kLeftShiftKey, Game::Station::kRightShiftKey})
    {
        GetInputManager().SetKeyState(shift, true);
        RunFrames(1);
        first->OnSelect(nullptr);
        EXPECT_FALSE(view->GetSelected()) << "without a game nothing happens";
        const bool graphShown = bool(view->GetGraph()->get_Container());
        first->OnSelect(game);
        EXPECT_EQ(view->GetSelected(), first) << shift;
        EXPECT_EQ(bool(view->GetGraph()->get_Container()), graphShown) << "a selection keeps the graph as it was";
        first->OnSelect(game);
        EXPECT_FALSE(view->GetSelected()) << shift << ": selected again, dropped";
        EXPECT_FALSE(view->GetGraph()->get_Container()) << "no selection, no graph";
        GetInputManager().SetKeyState(shift, false);
        RunFrames(1);
    }
    // The game's press on the station with a shift key held, while the view
    // is shown.
    GetInputManager().SetKeyState(Game::Station::kLeftShiftKey, true);
    RunFrames(1);
    const OmbraEngine::Vector2 onScreen =
        game->GetWorld()->GetView()->MapToScreen(first->GetPosition().x, first->GetPosition().y);
    game->PressMap(onScreen.x, onScreen.y);
    game->CancelPress();
    EXPECT_EQ(view->GetSelected(), first) << "pressed with shift";
    GetInputManager().SetKeyState(Game::Station::kLeftShiftKey, false);
    RunFrames(1);
    game->PressMap(onScreen.x, onScreen.y);
    game->CancelPress();
    EXPECT_EQ(view->GetSelected(), first) << "pressed without shift: kept";

    Press(61);
    EXPECT_FALSE(game->IsOverlayBShown()) << "from the station view to none";
    EXPECT_FALSE(game->IsNetworkViewShown());
    Press(61);
    ASSERT_TRUE(game->IsNetworkViewShown());
    AppMain::GetInstance()->CloseScreen();
    game->Leave();
    EXPECT_FALSE(game->IsNetworkViewShown());
    EXPECT_EQ(network->GetStationLabelIds()->Count(), 0) << "no marks left over the next screen";
    EXPECT_FALSE(network->GetWorld());
    Game::NetworkDebugOverlay::instance = nullptr;
    Game::StationDebugOverlay::instance = nullptr;
}

TEST_F(GameHudInPlayer, TheHudEndsWithItsGame)
{
    Ref<GameController> game = OpenGame();
    ASSERT_TRUE(game);
    Ref<HudScreen> hud = game->GetHud();
    ASSERT_TRUE(hud);
    // Left while paused from the HUD: the pause overlay goes with it, and
    // the screen it dimmed clears.
    Ref<Game::PauseOverlay> overlay = game->GetPauseOverlay();
    ASSERT_TRUE(overlay);
    hud->OnSpeedSelected(Game::ClockWidget::kPause);
    ASSERT_TRUE(overlay->get_Front()->get_IsVisible());
    AppMain::GetInstance()->CloseScreen();
    game->Leave();
    EXPECT_FALSE(game->GetPauseOverlay());
    EXPECT_FALSE(game->IsOverlayAShown());
    EXPECT_FALSE(overlay->Front->get_Container());
    EXPECT_FALSE(overlay->Back->get_Container());
    Ref<Game::BackdropEffect> effect = AppMain::GetInstance()->GetScreenOverlay()->GetImageEffect();
    ASSERT_TRUE(effect);
    RunFrames(12);
    EXPECT_FLOAT_EQ(effect->Strength, 0.0f);
    EXPECT_FALSE(game->GetHud());
    const Ref<quarn::Object> target = hud;
    EXPECT_FALSE(SceneFramework::Touches->captureTargets->Contains(target));
    EXPECT_FALSE(hud->Front->get_Container());
    EXPECT_FALSE(hud->Back->get_Container());
}

}  // namespace
}  // namespace GameTests::game_screen_player
