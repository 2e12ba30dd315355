/*
 * Plays a GameController on a small two-station world and checks how it keeps its clock in time
 * with the music, hands out rewards, opens panels, restarts and leaves. A frame steps the sound
 * director first and the game second, so the game sees the steps that have just sounded. Many
 * tests replace the music: they clear the recorded steps, add their own with OnAudioStep at chosen
 * times and call Update. The director and the profile are shared by the whole process, so tests
 * put back what they change there, and the fixture leaves its games at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace GameTests::game_controller_tests
{

using Game::GameController;
using Game::MusicSyncGate;
using Game::SoundDirector;
using Game::TimeScale;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// The game's frame rate in the tests, and the music's step at normal speed.
constexpr float kFrame = 1.0f / 60.0f;
// Equals 20 / 24. A day is 20 clock units, so at normal speed one music step lasts exactly one
// game hour, which is why the hour can be checked on each step.
constexpr double kStep = 0.8333333333333334;

class GameControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
    }

    // The network tests' map, its zoom schedule running from 1 to 0.5 over
    // days 1 to 3.
    static Ref<Game::MapDefinition> TestMap()
    {
        Ref<Game::MapDefinition> map = NetworkScope::TestMap();
        map->startZoom = 1.0f;
        map->endZoom = 0.5f;
        map->zoomStartDay = 1;
        map->zoomDays = 2;
        map->zoomCurveA = 1.0f;
        map->zoomCurveB = 2.0f;
        return map;
    }

    // A world with two stations (drawn without their shapes) that appeared
    // before the game began.
    static Ref<WorldController> NewWorld()
    {
        auto world = New<WorldController>(TestMap(), New<Game::SeededRandom>(5), 0, false);
        world->AddStation(1, 0, false, -1, true, Vector2(-100, 0));
        world->AddStation(2, 0, false, -1, true, Vector2(100, 0));
        return world;
    }

    // No script and, by default, no challenge, so the mode alone decides whether the game is
    // plain.
    Ref<GameController> NewGame(std::int32_t mode = 0, bool challenge = false)
    {
        Ref<GameController> game = New<GameController>(mode, nullptr, NewWorld(), nullptr, challenge, nullptr);
        m_Games.push_back(quarn::Handle<GameController>(game));
        return game;
    }

    // A game hears the director until it leaves, and the director outlives the test, so a game
    // still attached would go on recording steps during later tests. A game without a world has
    // left already.
    void TearDown() override
    {
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }

    static Ref<SoundDirector> Director() { return SoundDirector::GetInstance(); }

    // Steps the director by `seconds` and the game by one frame of it.
    static void Frame(const Ref<GameController>& game, float seconds = kFrame)
    {
        // The order matters: the director's update records the steps in the game, and the game's
        // update then reads them in the same frame.
        Director()->Update(seconds);
        game->Update(false, seconds);
    }

    WorldScope m_Scope;
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    std::vector<quarn::Handle<GameController>> m_Games;
};

TEST_F(GameControllerTest, TheModeValues)
{
    struct Row
    {
        std::int32_t mode;
        bool switchA;
        float previewTime;
        float modeRate;
        std::int32_t switchValue;
        bool switchOff;
    };
    // Mode 1 gives the switch value 2 whatever switch A says. In mode 0 switch A decides between
    // -1 and 0, and the station switch counts as off for each value here other than -1.
    const Row rows[] = {
        {0, true, 1.333f, 0.05f, -1, false}, {0, false, 1.333f, 0.05f, 0, true}, {1, true, 1.333f, 0.01f, 2, true},
        {1, false, 1.333f, 0.01f, 2, true},  {2, true, 20.0f, 0.05f, -1, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + (row.switchA ? " with" : " without") + " switch A");
        Ref<GameController> game = NewGame(row.mode);
        game->stationSwitchA = row.switchA;
        EXPECT_EQ(game->GetStationPreviewTime(), row.previewTime) << "exactly the float nearest the value";
        EXPECT_EQ(game->GetModeRate(), row.modeRate);
        EXPECT_EQ(game->GetStationSwitchValue(), row.switchValue);
        EXPECT_EQ(game->IsStationSwitchOff(), row.switchOff);
        EXPECT_EQ(game->IsPlainGame(), row.mode != 1);
    }
    // The preview time is 1.333 as written, not four thirds. The two are different floats, so the
    // exact comparison above notices if one replaces the other.
    EXPECT_NE(1.333f, 4.0f / 3.0f);
    const std::int32_t ids[][2] = {{0, 4011}, {1, 4012}, {2, 4013}, {3, -1}, {-1, -1}};
    for (const auto& [type, id] : ids)
        EXPECT_EQ(GameController::GetIdForType(type), id) << "type " << type;
}

TEST_F(GameControllerTest, ANewGameOnAPreparedWorld)
{
    Ref<WorldController> world = NewWorld();
    // Taken before the game is built, so the check below shows that the game adopts the world's
    // source and does not bring its own.
    Ref<Game::SeededRandom> worldSource = world->random;
    Ref<GameController> game = New<GameController>(2, nullptr, world, nullptr, false, nullptr);
    m_Games.push_back(quarn::Handle<GameController>(game));
    Ref<Game::GameClock> clock = world->GetClock();

    // The world is the game's and draws from the game's one source.
    EXPECT_EQ(world->GetGame(), Ref<quarn::Object>(game));
    EXPECT_EQ(game->GetRandom(), worldSource);
    EXPECT_EQ(world->GetView()->GetParent(), Ref<Game::SceneContainer>(game->GetWorldRoot()));
    EXPECT_EQ(game->GetGameMode(), 2);
    EXPECT_EQ(game->GetRestartGameMode(), 2);
    EXPECT_FALSE(game->IsChallenge());
    EXPECT_EQ(game->GetChallengeId(), -1);

    // Nine panel slots, none open or pending.
    ASSERT_EQ(game->GetPanels()->Count(), GameController::kPanelCount);
    EXPECT_EQ(game->GetActivePanel(), -1);
    EXPECT_FALSE(game->HasPendingPanel());
    game->BuildPanels();
    EXPECT_EQ(game->GetPanels()->Count(), GameController::kPanelCount) << "built again, not appended";

    // The clock marks, the hour the music expects and the zoom schedule.
    EXPECT_EQ(game->GetHourCounter(), static_cast<std::int32_t>(std::floor(clock->GetTotalHoursAt(0.0f))));
    // The clock starts at 5 / 24 * 20 = 4.17, which a float can't hold exactly. Rounding gives 5
    // either way, but the floor in the hour counter could fall on 4 or 5, so that check asks the
    // clock.
    EXPECT_EQ(game->GetExpectedHour(), 5) << "05:00 rounded";
    EXPECT_EQ(game->GetLastWeek(), 0);
    EXPECT_EQ(game->zoom->get_Min(), 1.0f);
    EXPECT_EQ(game->zoom->get_Value(), 1.0f);
    // The schedule counts from the clock's time at the start: day 1 is 20 units later, and two
    // days of zooming end at 20 + 40 = 60.
    EXPECT_FLOAT_EQ(game->zoomStartTime, clock->GetTime() + 20.0f);
    EXPECT_FLOAT_EQ(game->GetZoomEndTime(), clock->GetTime() + 60.0f);
    // Outside its span the schedule is held at its ends, 1 before the start and 0.5 after the end.
    EXPECT_EQ(game->GetScheduledZoom(0.0f), 1.0f);
    EXPECT_EQ(game->GetScheduledZoom(1000.0f), 0.5f);
    EXPECT_EQ(world->GetZoom(), 1.0f);

    // The records, thresholds, music lock and switches at their start.
    EXPECT_EQ(game->rewardThresholds->Count(), 21);
    // Minima start at the largest value and maxima at 0, so the first real record replaces either.
    EXPECT_EQ((*(*game->networkMinima)[6])[4], INT32_MAX);
    EXPECT_EQ((*(*game->networkMaxima)[0])[0], 0);
    EXPECT_EQ(game->GetClockStartGate()->GetState(), MusicSyncGate::kWaitingForStart);
    EXPECT_FALSE(game->IsClockStarted());
    EXPECT_EQ(game->GetTargetTimeScale(), TimeScale::get_Normal());
    EXPECT_EQ(game->GetSpeedMultiplier(), 1.0f);
    EXPECT_TRUE(game->IsSpawningOn());
    EXPECT_TRUE(game->GetStationSwitchB());
    EXPECT_TRUE(game->stationSwitchA);
    EXPECT_EQ(game->GetScoreCounter()->GetCount(), 0);

    // It hears the music's steps.
    const std::int32_t heard = game->audioStepTimes->Count();
    Director()->Update(static_cast<float>(kStep) + 0.01f);
    EXPECT_GT(game->audioStepTimes->Count(), heard);
}

TEST_F(GameControllerTest, AChallengeRestartsInTheProfilesMode)
{
    Ref<Game::ProfileStore> profile = Game::ProfileStore::GetInstance();
    // The profile is shared with other tests, so its mode is put back at the end. The game plays
    // in mode 2 while the profile says 1, which shows that only the restart takes the profile's
    // mode.
    const std::int32_t kept = profile->GetMode();
    profile->SetMode(1);
    Ref<GameController> game = NewGame(2, true);
    EXPECT_TRUE(game->IsChallenge());
    EXPECT_FALSE(game->IsPlainGame());
    EXPECT_EQ(game->GetGameMode(), 2);
    EXPECT_EQ(game->GetRestartGameMode(), 1);
    game->Restart();
    EXPECT_EQ(game->GetGameMode(), 1);
    profile->SetMode(kept);
}

TEST_F(GameControllerTest, ARestartWithoutARestartMapResetsTheSameWorld)
{
    Ref<GameController> game = NewGame();
    Ref<WorldController> world = game->GetWorld();
    // Each value is moved away from its start first; a field that already held its start value
    // would pass the checks below without being reset.
    game->GetKindTally()->Increment(1, true);
    game->SetRewardsAvailable(3);
    game->gameEnded = true;
    game->stationSwitchA = false;
    game->speedMultiplier = 1.4f;
    game->gameOverStation = world->GetVisibleStation(0);
    game->OnAudioStep(0, 7, 1.0);
    game->GetScoreCounter()->RecordDelivery();
    game->SetTargetTimeScale(TimeScale::get_Fast());
    (*(*game->networkMaxima)[2])[1] = 9;
    std::vector<std::uint64_t> posted;
    Game::EventPattern restarts;
    // The pattern lets only restart events through, so the list compared at the end shows that
    // exactly one was posted.
    restarts.Init(GameController::kRestartEventKind);
    const std::int32_t listener = Director()->AddEventListener(
        Game::GameEventCallback::FromCallable([&posted](Ref<Game::GameEvent> event) { posted.push_back(event->kind); }),
        restarts);

    game->Restart();
    // The callback holds a reference to the local `posted`, while the director lives on, so the
    // listener must be gone before the test returns.
    Director()->RemoveEventListener(listener);

    EXPECT_EQ(game->GetWorld(), world) << "the same world object";
    EXPECT_EQ(game->GetKindTally()->GetCount(1), 0);
    EXPECT_EQ(game->GetRewardsAvailable(), 0);
    EXPECT_FALSE(game->IsGameEnded());
    EXPECT_TRUE(game->stationSwitchA);
    EXPECT_EQ(game->GetSpeedMultiplier(), 1.0f);
    EXPECT_FALSE(game->GetGameOverStation());
    // Steps heard before the restart must not correct the new run's clock, so both lists are
    // emptied together.
    EXPECT_EQ(game->audioStepTimes->Count(), 0);
    EXPECT_EQ(game->audioStepValues->Count(), 0);
    EXPECT_EQ(game->GetScoreCounter()->GetCount(), 0);
    EXPECT_EQ(game->GetTargetTimeScale(), TimeScale::get_Normal());
    EXPECT_EQ(Director()->GetTimeScale(), TimeScale::get_Normal());
    EXPECT_EQ((*(*game->networkMaxima)[2])[1], 0);
    EXPECT_EQ(game->GetClockStartGate()->stateAfterStart, MusicSyncGate::kCatchingUp);
    // After a restart the expected hour is one past the rounded hour, 6 for a clock at 05:00,
    // where a newly built game expects 5.
    EXPECT_EQ(game->GetExpectedHour(), static_cast<std::int32_t>(std::lround(world->GetClock()->GetHourOfDay())) + 1);
    EXPECT_EQ(posted, std::vector<std::uint64_t>{GameController::kRestartEventKind});
}

TEST_F(GameControllerTest, EnteringModeOneStartsTheThresholdsAtTheWeek)
{
    Ref<GameController> game = NewGame();
    Ref<WorldController> world = game->GetWorld();
    // 300 / 20 is day 15, and 15 / 7 gives week 2, the index the thresholds should start at.
    world->GetClock()->SetTime(20.0f * 15.0f);  // day 15: week 2
    Ref<Game::Station> station = world->GetVisibleStation(0);
    station->SetControllerFlag(false);

    game->SetGameMode(1);
    EXPECT_TRUE(game->IsModeOne());
    EXPECT_EQ(game->rewardThresholdIndex, 2);
    EXPECT_TRUE(station->GetControllerFlag()) << "boarding again after a game over";

    // 5 differs from the week's 2, so setting the index again by mistake would show.
    game->rewardThresholdIndex = 5;
    game->SetGameMode(1);
    EXPECT_EQ(game->rewardThresholdIndex, 5) << "no change, nothing done";
    game->SetGameMode(2);
    EXPECT_EQ(game->rewardThresholdIndex, 5) << "only entering mode 1 sets it";
}

TEST_F(GameControllerTest, LeavingLetsGoOfTheWorldAndTheMusic)
{
    Ref<GameController> game = NewGame();
    Ref<WorldController> world = game->GetWorld();
    auto stage = New<Game::SceneContainer>();
    stage->AddChild(game->GetWorldRoot());
    // Cleared so that the one coroutine counted below is the one Leave starts.
    EngineDouble::s_Coroutines = nullptr;
    game->Leave();
    EXPECT_FALSE(game->GetWorld());
    EXPECT_FALSE(world->GetGame());

    // The root leaves its parent 0.45 s later, on the application.
    EXPECT_EQ(game->GetWorldRoot()->get_Container(), stage) << "the screen transition still shows it";
    ASSERT_TRUE(EngineDouble::s_Coroutines);
    ASSERT_EQ(EngineDouble::s_Coroutines->Count(), 1);
    Ref<quarn::Enumerator> detach = quarn::Cast<quarn::Enumerator>((*EngineDouble::s_Coroutines)[0]);
    // The test steps the coroutine by hand. The first MoveNext stops at the wait with the root
    // still on the stage; the second takes the root off and ends.
    ASSERT_TRUE(detach->MoveNext());
    EXPECT_TRUE(quarn::Is<OmbraEngine::WaitForSeconds>(detach->get_Current()));
    EXPECT_FALSE(detach->MoveNext());
    EXPECT_FALSE(game->GetWorldRoot()->get_Container());

    // Without the delay it leaves at once.
    stage->AddChild(game->GetWorldRoot());
    game->GetWorldRoot()->Detach(false);
    EXPECT_FALSE(game->GetWorldRoot()->get_Container());
    const std::int32_t heard = game->audioStepTimes->Count();
    Director()->Update(static_cast<float>(kStep) * 2.0f);
    EXPECT_EQ(game->audioStepTimes->Count(), heard);
}

// ---- The frame on the music's clock ----

TEST_F(GameControllerTest, TheHourFollowsTheMusicOnTheDayCircle)
{
    struct Row
    {
        const char* name;
        float hourOfDay;
        std::int32_t expectedBefore;
        std::int32_t reached;
        std::int32_t gateState;
        bool paused;
        bool syncStarted;
        std::int32_t expectedAfter;
        // 1.25, the value set before each frame, means the multiplier was left alone.
        float multiplier;
    };
    // The gap is the expected hour minus the clock's hour, and the multiplier is 1 plus the gap,
    // held between 0.67 and 1.5. With two steps from 4 the correction measures against 5, so 5 -
    // 5.3 = -0.3 gives 0.7, and 6 is expected next. A gap as small as 0.05 leaves the speed at 1.
    // Before syncing has started, a clock 0.8 behind keeps the expected hour, so the music waits
    // for the game.
    const Row rows[] = {
        {"on time", 5.05f, 5, 1, MusicSyncGate::kOpen, false, true, 6, 1.0f},
        {"half an hour behind across midnight", 23.5f, 24, 1, MusicSyncGate::kOpen, false, true, 25, 1.5f},
        {"an hour and a half ahead across midnight", 0.5f, 23, 1, MusicSyncGate::kOpen, false, true, 24, 0.67f},
        {"half an hour ahead: clamped", 5.5f, 5, 1, MusicSyncGate::kOpen, false, true, 6, 0.67f},
        {"two steps in one frame: one correction", 5.3f, 4, 2, MusicSyncGate::kOpen, false, true, 6, 0.7f},
        {"matching the speed still syncs", 5.05f, 5, 1, MusicSyncGate::kMatchingSpeed, false, true, 6, 1.0f},
        {"well behind right after a resume: the music waits", 5.2f, 6, 1, MusicSyncGate::kOpen, false, false, 6, 1.25f},
        {"well behind later on: the game speeds up", 5.2f, 6, 1, MusicSyncGate::kOpen, false, true, 7, 1.5f},
        {"paused", 5.2f, 6, 2, MusicSyncGate::kOpen, true, true, 6, 1.25f},
        {"before the gate opens", 5.2f, 6, 2, MusicSyncGate::kWaitingForStart, false, true, 6, 1.25f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<GameController> game = NewGame();
        Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
        // Puts the clock on day 1 at the row's hour: 23.5 becomes 20 + 19.58 = 39.58.
        clock->SetTime(20.0f + row.hourOfDay / 24.0f * 20.0f);
        game->hourCounter = 1000;  // no hours to process
        game->expectedHour = row.expectedBefore;
        game->hourSyncStarted = row.syncStarted;
        game->paused = row.paused;
        game->speedMultiplier = 1.25f;
        game->GetClockStartGate()->SetState(row.gateState);
        game->audioStepTimes->Clear();
        game->audioStepValues->Clear();
        const double now = Director()->GetDspTime();
        // The steps lie just in the past, oldest first: two of them come 0.02 and 0.01 s before
        // now, so both count as reached.
        for (std::int32_t i = 0; i < row.reached; ++i)
            game->OnAudioStep(0, 40 + i, now - 0.01 * (row.reached - i));
        // The next step is announced already: the music has not started
        // for a gate that waits for it.
        game->OnAudioStep(0, 50, now + 0.05);
        // With no time passing the clock stays at the row's hour. The step announced for 0.05 s
        // later must not count yet, or the expected hour would go one too far.
        game->Update(false, 0.0f);
        EXPECT_EQ(game->GetExpectedHour(), row.expectedAfter);
        EXPECT_NEAR(game->GetSpeedMultiplier(), row.multiplier, 1e-5f);
    }
}

TEST_F(GameControllerTest, TheHourDistanceIsTheShortestWayRoundTheDay)
{
    // 23 - 0.5 = 22.5 is more than half a day, so a day is taken off and -1.5 remains; 0 - 23.5
    // gains a day and becomes 0.5.
    const float rows[][3] = {{0, 23.5f, 0.5f}, {23, 0.5f, -1.5f}, {12, 12, 0}, {6, 5, 1}, {5, 6, -1}};
    for (const auto& [m, h, u] : rows)
        EXPECT_FLOAT_EQ(GameController::HourDistance(m, h), u) << m << " against " << h;
    EXPECT_EQ(GameController::MultiplierFor(-0.5f), 0.67f);
    EXPECT_EQ(GameController::MultiplierFor(0.8f), 1.5f);
    EXPECT_FLOAT_EQ(GameController::MultiplierFor(0.2f), 1.2f);
}

TEST_F(GameControllerTest, TheClockStartsOnTheFirstStepThatSounds)
{
    Ref<GameController> game = NewGame();
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    const float start = clock->GetTime();
    bool started = false;
    // 200 frames are 3.33 s, about four steps of music. The bound turns a gate that does not open
    // into a failed check instead of an endless loop.
    for (int frame = 0; frame < 200 && !started; ++frame)
    {
        Frame(game);
        started = game->IsClockStarted();
        if (!started)
        {
            EXPECT_EQ(clock->GetTime(), start) << "held until the music's step";
        }
    }
    ASSERT_TRUE(started);
    // Started and running are separate states: the clock may have started on its step while the
    // gate is not yet open, so the second is waited for on its own.
    for (int frame = 0; frame < 200 && !game->IsClockRunning(); ++frame)
        Frame(game);
    EXPECT_TRUE(game->IsClockRunning());
    const float before = clock->GetTime();
    Frame(game);
    EXPECT_GT(clock->GetTime(), before);
}

TEST_F(GameControllerTest, ASpeedChangeTakesEffectExactlyOnAStep)
{
    Ref<GameController> game = NewGame();
    game->GetClockStartGate()->SetState(MusicSyncGate::kOpen);
    // Far ahead of the clock's hour, so no hour is processed and only the speed is tested.
    game->hourCounter = 1000;
    game->SetTargetTimeScale(TimeScale::get_Fast());
    EXPECT_EQ(Director()->GetTimeScale(), TimeScale::get_Fast()) << "the music changes speed at once";

    // No step in this frame: the game keeps its speed.
    game->audioStepTimes->Clear();
    game->audioStepValues->Clear();
    game->Update(false, 0.1f);
    EXPECT_EQ(game->GetTimeStep()->GetSpeed(), TimeScale::get_Normal());

    // A step 0.04 s ago: 0.06 s at normal speed, 0.04 s fast.
    game->OnAudioStep(0, 3, Director()->GetDspTime() - 0.04);
    // Keeps the expected hour next to the clock's, so the step brings at most a small correction.
    // Whatever it is, the check below multiplies by it.
    game->expectedHour = static_cast<std::int32_t>(std::lround(game->GetWorld()->GetClock()->GetHourOfDay()));
    // The step splits the 0.1 s frame: 0.06 s at normal speed and 0.04 s at double speed give 0.06
    // + 0.08 = 0.14.
    game->Update(false, 0.1f);
    EXPECT_EQ(game->GetTimeStep()->GetSpeed(), TimeScale::get_Fast());
    EXPECT_NEAR(game->GetTimeStep()->GetScaledDelta(), (0.06f + 0.08f) * game->GetSpeedMultiplier(), 1e-5f);
    // The director keeps its speed after the game is gone, so it is set back for the tests that
    // follow.
    game->SetTargetTimeScale(TimeScale::get_Normal());
}

// ---- Hours ----

TEST_F(GameControllerTest, OneRewardAWeekUnlessTheMenuIsOpenOrInModeOne)
{
    // (An overflowing station's end of the game is played in the player's
    // tests: its countdown ring needs the renderer.)
    struct Row
    {
        const char* name;
        std::int32_t mode;
        bool menuOpen;
        std::int32_t firstHour;  // processed up to this hour
        std::int32_t pendingPanel;
        std::int32_t rewards;
    };
    // 168 and 336 are 7 and 14 days of 24 hours. With the menu open the reward is still counted,
    // but no panel is put in line for it.
    const Row rows[] = {
        {"an ordinary hour", 0, false, 100, -1, 0},
        {"the week's first hour offers a reward", 0, false, 168, GameController::kRewardPanel, 1},
        {"the second week's too", 0, false, 336, GameController::kRewardPanel, 1},
        {"with the menu open the reward waits", 0, true, 168, -1, 1},
        {"mode 1 has no weekly reward", 1, false, 168, -1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<GameController> game = NewGame(row.mode);
        Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
        // The extra 0.01 puts the clock just past the hour, so rounding can't leave it short. With
        // the counter one behind, exactly one hour is processed.
        clock->SetTime(static_cast<float>(row.firstHour) / 24.0f * 20.0f + 0.01f);
        game->hourCounter = row.firstHour - 1;
        game->menuOpen = row.menuOpen;
        game->ProcessHours(game->GetTimeStep());
        EXPECT_EQ(game->pendingPanel, row.pendingPanel);
        EXPECT_EQ(game->GetRewardsAvailable(), row.rewards);
        EXPECT_EQ(game->GetHourCounter(), row.firstHour);

        // Closing the menu: the hours already counted do not come again,
        // the offer comes with the next one.
        if (row.menuOpen)
        {
            game->menuOpen = false;
            // 20 / 24 units are one hour. The count stays at 1 because only the offer is made up
            // for, not the reward.
            clock->SetTime(clock->GetTime() + 20.0f / 24.0f);
            game->ProcessHours(game->GetTimeStep());
            EXPECT_EQ(game->GetHourCounter(), row.firstHour + 1);
            EXPECT_EQ(game->GetRewardsAvailable(), 1);
            EXPECT_EQ(game->pendingPanel, GameController::kRewardPanel) << "caught up after the menu";
        }
    }

    // A paused step processes nothing.
    Ref<GameController> game = NewGame();
    // The clock stands near hour 5, so there are hours waiting; only the pause keeps the counter
    // at 0.
    game->hourCounter = 0;
    game->GetTimeStep()->SetPaused(true);
    game->ProcessHours(game->GetTimeStep());
    EXPECT_EQ(game->GetHourCounter(), 0);
}

TEST_F(GameControllerTest, APendingPanelOpensOnlyOnAMusicStep)
{
    Ref<GameController> game = NewGame();
    game->GetClockStartGate()->SetState(MusicSyncGate::kOpen);
    game->hourCounter = 1000;
    game->pendingPanel = GameController::kSharePanel;
    game->audioStepTimes->Clear();
    game->audioStepValues->Clear();
    game->Update(false, kFrame);
    EXPECT_EQ(game->GetActivePanel(), -1) << "no panel is open, still it waits for a step";
    // A step at the present moment counts as reached, so the next update may open the panel.
    game->OnAudioStep(0, 1, Director()->GetDspTime());
    game->Update(false, kFrame);
    EXPECT_EQ(game->GetActivePanel(), GameController::kSharePanel) << "absent slots keep the indices";
    EXPECT_FALSE(game->HasPendingPanel());
}

TEST_F(GameControllerTest, ModeOneRewardsFollowTheDeliveryRate)
{
    Ref<GameController> game = NewGame(1);
    game->GetClockStartGate()->SetState(MusicSyncGate::kOpen);
    game->hourCounter = 1000;
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    // With no time passing in the updates below, the clock stays here and the rate depends on
    // deliveries alone.
    clock->SetTime(5.0f);  // day 0: the rate is the day's count
    const std::int32_t first = GameController::kRewardThresholds[0];
    for (std::int32_t i = 0; i < first - 1; ++i)
        game->OnPassengerDelivered();
    game->Update(true, 0.0f);
    EXPECT_EQ(game->GetRewardsAvailable(), 0);
    // The threshold itself counts: one delivery short gives nothing, this one makes the reward,
    // and the index moves on to the next threshold.
    game->OnPassengerDelivered();
    game->Update(true, 0.0f);
    EXPECT_EQ(game->GetRewardsAvailable(), 1);
    EXPECT_EQ(game->rewardThresholdIndex, 1);
}

}  // namespace GameTests::game_controller_tests
