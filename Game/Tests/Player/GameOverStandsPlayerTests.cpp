// An ended game stands still in the running application: from the hour a
// station's countdown ends the game (the game-over panel opens on a later
// music step) the clock, the trains, the countdowns and the passengers stay
// as they were, and the game's trace logs nothing after its game over; a
// Continue plays the same world on.

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Game/App/Screens/GameOverPanel.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/MapView.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/OverflowTimer.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GameScreenPlayer.h"

namespace GameTests::game_screen_player
{
namespace
{

using Game::GameController;
using Game::GameOverPanel;
using Game::Station;

// What of a game's rules can move from one frame to the next.
struct GameState
{
    float time = 0.0f;
    std::int32_t score = 0;
    std::int32_t spawned = 0;
    std::vector<std::int32_t> waiting;  // per station
    std::vector<float> countdowns;      // per station; -inf without one
    std::vector<OmbraEngine::Vector2> trains;

    static GameState Of(const Ref<GameController>& game)
    {
        Ref<Game::WorldController> world = game->GetWorld();
        GameState state;
        state.time = world->GetClock()->GetTime();
        state.score = game->GetScore();
        state.spawned = world->GetSpawnedPassengers();
        for (const Ref<Station>& station : *world->stations)
        {
            state.waiting.push_back(station->GetWaitingCount());
            Ref<Game::OverflowTimer> timer = station->GetOverflowTimer();
            state.countdowns.push_back(timer ? timer->GetRemaining() : -std::numeric_limits<float>::infinity());
        }
        for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
            for (std::int32_t t = 0; t < world->GetLine(i)->GetTrainCount(); ++t)
                state.trains.push_back(world->GetLine(i)->GetTrain(t)->position);
        return state;
    }
};

class GameOverStandsInPlayer : public GameScreenInPlayer
{
protected:
    std::string TracePath() const { return (m_Root / "trace.txt").string(); }

    // The trace's lines after its game over.
    std::vector<std::string> TracedAfterTheEnd() const
    {
        std::ifstream in(TracePath());
        std::vector<std::string> after;
        bool over = false;
        for (std::string line; std::getline(in, line);)
        {
            if (over)
                after.push_back(line);
            over = over || line.rfind("gameover ", 0) == 0;
        }
        return after;
    }
};

TEST_F(GameOverStandsInPlayer, NothingOfTheGameGoesOnAfterItsEndUntilAContinue)
{
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth", "-game-seed=11", "-game-trace=" + TracePath()});
    Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Rest(3);
    Ref<GameController> game = screen->GetController();
    Ref<Game::WorldController> world = game->GetWorld();
    ASSERT_TRUE(RunUntil([&] { return game->IsClockRunning(); }, 600));

    // A line with its train running between two stations of the test's.
    Ref<Station> west = world->AddStation(1, 0, false, -1, false, Vector2(-150.0f, 20.0f));
    Ref<Station> east = world->AddStation(2, 0, false, -1, false, Vector2(140.0f, -30.0f));
    Rest(2);
    Ref<Game::MapView> view = world->GetView();
    Drag(view->MapToScreen(west->GetPosition().x, west->GetPosition().y),
         view->MapToScreen(east->GetPosition().x, east->GetPosition().y), 12.0f);
    ASSERT_EQ(world->GetLineCount(), 1);
    ASSERT_GE(world->GetLine(0)->GetTrainCount(), 1);

    // A third station crowded until its countdown starts, and the countdown
    // moved to a breath before its end.
    Ref<Station> crowded = world->AddStation(1, 0, false, -1, false, Vector2(0.0f, 200.0f));
    Rest(2);
    ASSERT_TRUE(crowded->HasAppeared());
    for (std::int32_t i = 0; i <= crowded->GetCapacity() + 2; ++i)
        crowded->GetQueue()->Add(quarn::New<Game::Peep>(world->GetTheme(), 2, world->TakePeepId()), -1);
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(crowded->GetOverflowTimer()); }, 10));
    Ref<Game::OverflowTimer> timer = crowded->GetOverflowTimer();
    timer->Advance(0.05f - timer->GetGrace());

    // The end comes with the next game hour; the panel opens on a music
    // step after it and reveals itself over two seconds.
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(game->GetGameOverStation()); }, 240));
    EXPECT_EQ(game->GetGameOverStation(), crowded);
    const GameState atTheEnd = GameState::Of(game);
    ASSERT_TRUE(RunUntil([&] { return game->GetActivePanel() == GameController::kGameOverPanel; }, 240));
    Ref<GameOverPanel> panel = quarn::Cast<GameOverPanel>((*game->GetPanels())[GameController::kGameOverPanel]);
    ASSERT_TRUE(RunUntil([&] { return panel->GetReveal() >= 1.0f; }, 60 * 4));
    Rest(60);

    const GameState after = GameState::Of(game);
    EXPECT_EQ(after.time, atTheEnd.time) << "the clock stands";
    EXPECT_EQ(after.score, atTheEnd.score) << "no passenger is delivered";
    EXPECT_EQ(after.spawned, atTheEnd.spawned) << "no passenger comes";
    EXPECT_EQ(after.waiting, atTheEnd.waiting) << "no passenger boards, leaves or comes";
    EXPECT_EQ(after.countdowns, atTheEnd.countdowns) << "no countdown runs, starts or ends";
    ASSERT_EQ(after.trains.size(), atTheEnd.trains.size());
    for (std::size_t i = 0; i < after.trains.size(); ++i)
    {
        EXPECT_EQ(after.trains[i].x, atTheEnd.trains[i].x) << "train " << i << " stands";
        EXPECT_EQ(after.trains[i].y, atTheEnd.trains[i].y) << "train " << i << " stands";
    }
    EXPECT_EQ(TracedAfterTheEnd(), std::vector<std::string>{}) << "no overflow, station or delivery after the end";

    // Continue plays the same world on in mode 1: its clock and its train
    // move again.
    panel->Continue(nullptr, nullptr);
    ASSERT_TRUE(RunUntil([&] { return game->GetActivePanel() == -1; }, 60 * 4));
    Rest(120);
    const GameState playedOn = GameState::Of(game);
    EXPECT_GT(playedOn.time, atTheEnd.time);
    ASSERT_EQ(playedOn.trains.size(), atTheEnd.trains.size());
    EXPECT_NE(playedOn.trains[0].x, atTheEnd.trains[0].x) << "the train runs again";
}

}  // namespace
}  // namespace GameTests::game_screen_player
