// The game controller's score, rewards, pause, menu and end of a game, and
// the achievement checks it runs over its network record: tables of
// thresholds, speeds and achievements on a small test world, with a fresh
// profile store in a temporary folder (the result of a game is saved there).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/App/Control/NetworkRecord.h"
#include "Game/App/Control/ReferenceNetwork.h"
#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Json/AchievementDataKeys.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Services/Leaderboard.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"

namespace GameTests::game_controller_score_tests
{

using Game::AchievementCatalogue;
using Game::AchievementCondition;
using Game::AchievementDef;
using Game::AchievementKind;
using Game::GameController;
using Game::GameEvent;
using Game::MusicSyncGate;
using Game::NetworkSubject;
using Game::NetworkVariant;
using Game::SoundDirector;
using Game::TimeScale;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;
using quarn::Str;

constexpr float kFrame = 1.0f / 60.0f;
// The length of a day in clock time. A test that sets the clock to 3.5 days sets it to 70 and
// expects day 3, half a day clear of either boundary.
constexpr float kDay = 20.0f;
// The challenge test's schedule text spells this id out again, so the two have to change together.
constexpr const char* kMapId = "testmap";

// The events of the given kinds the sound director hears while it lives.
class HeardEvents
{
public:
    // Listens from construction to destruction, and only for the kinds in the mask. Events sent
    // before it was built are not in the lists, which is why the tests create it after the game.
    explicit HeardEvents(std::uint64_t kindMask)
    {
        Game::EventPattern pattern;
        pattern.Init(kindMask);
        m_Listener = SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([this](Ref<GameEvent> event) {
                // Both lists grow by one for each event, so the same index in each belongs to the
                // same event.
                kinds.push_back(event->kind);
                paused.push_back(event->paused);
            }),
            pattern);
    }
    // The callback holds a pointer to this object, so the listener has to be gone before the
    // object is.
    ~HeardEvents() { SoundDirector::GetInstance()->RemoveEventListener(m_Listener); }
    // A copy would remove the same listener a second time, while the callback went on writing into
    // the first object.
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    std::vector<std::uint64_t> kinds;
    std::vector<bool> paused;

private:
    std::int32_t m_Listener = -1;
};

// Plays games on a two-station world above the services fixture, which supplies the profile store
// and its folder. The sound director is shared by the process, so its speed is put back after each
// test.
class GameScoreTest : public services::ServicesTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the store fetched below has to be the one that belongs to
        // this test's folder.
        services::ServicesTest::SetUp();
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
        m_Store = Game::ProfileStore::GetInstance();
    }
    void TearDown() override
    {
        // The games are left before anything else is put back, and the base is torn down last, so
        // that the services still stand while a game closes.
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        // Several tests leave the director at a fast or paused speed, and the next test would
        // start with it.
        SoundDirector::GetInstance()->SetTimeScale(TimeScale::get_Normal());
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
        services::ServicesTest::TearDown();
    }

    // A game on the test map (id kMapId) with two stations there from the
    // start.
    Ref<GameController> NewGame(std::int32_t mode = 0)
    {
        Ref<Game::MapDefinition> map = NetworkScope::TestMap();
        map->id = Str(kMapId);
        auto world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        // Both stations are placed before the game is built on the world, so the game finds them
        // there at its start.
        world->AddStation(1, 0, false, -1, true, Vector2(-100, 0));
        world->AddStation(2, 0, false, -1, true, Vector2(100, 0));
        // The fifth argument makes a game a challenge. It is false here, and the challenge test
        // builds its own games with true.
        Ref<GameController> game = New<GameController>(mode, nullptr, world, nullptr, false, nullptr);
        m_Games.push_back(quarn::Handle<GameController>(game));
        return game;
    }

    // Writes the target into the field that belongs to the kind: dayTarget for a day achievement,
    // scoreTarget for any other. The definition goes into the shared catalogue and is returned, so
    // that limits can be added to it.
    static Ref<AchievementDef> Add(const char* id, AchievementKind kind, const char* map, std::int32_t target)
    {
        auto definition = New<AchievementDef>(kind, Str(id));
        definition->mapId = Str(map);
        (kind == AchievementKind::Day ? definition->dayTarget : definition->scoreTarget) = target;
        AchievementCatalogue::GetInstance()->definitions->Add(definition);
        return definition;
    }
    // Adds one limit on the network record, where -1 leaves that side open: min -1 with max 1
    // means at most one, and min 1 with max -1 means at least one.
    static void Limit(const Ref<AchievementDef>& definition, NetworkSubject subject, NetworkVariant variant,
                      std::int32_t min, std::int32_t max)
    {
        auto condition = New<AchievementCondition>(subject);
        condition->variant = variant;
        condition->min = min;
        condition->max = max;
        definition->conditions->Add(condition);
    }
    bool Unlocked(const char* id) { return m_Store->IsAchievementComplete(Str(id), true); }

    // Frames of the running game, the music's clock first.
    static void Frames(const Ref<GameController>& game, std::int32_t count)
    {
        // Each step is a sixtieth of a second for both the director and the game, so 600 frames
        // are ten seconds of play.
        for (std::int32_t i = 0; i < count; ++i)
        {
            SoundDirector::GetInstance()->Update(kFrame);
            game->Update(false, kFrame);
        }
    }

    WorldScope m_Scope;
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    quarn::Handle<Game::ProfileStore> m_Store;
    std::vector<quarn::Handle<GameController>> m_Games;
};

// ---- Score and rewards ----

TEST_F(GameScoreTest, ADeliverySoundsAndCountsInModesZeroAndTwoAndOnlyCountsInModeOne)
{
    struct Row
    {
        std::int32_t mode;
        bool ended;
        std::int32_t score;
        std::size_t events;
    };
    // Mode 1 still counts the delivery but sends no event, and an ended game does neither.
    const Row rows[] = {{0, false, 1, 1}, {2, false, 1, 1}, {1, false, 1, 0}, {0, true, 0, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + (row.ended ? ", ended" : ""));
        Ref<GameController> game = NewGame(row.mode);
        // Set directly, so that the game counts as ended without its result being submitted.
        game->gameEnded = row.ended;
        // A new listener for each row, removed at the end of the pass, so events from one mode do
        // not add to the next.
        HeardEvents heard(GameController::kDeliveryEventKind);
        game->OnPassengerDelivered();
        EXPECT_EQ(game->GetScore(), row.score);
        EXPECT_EQ(heard.kinds.size(), row.events);
    }
}

TEST_F(GameScoreTest, TheThresholdsAroundTheIndex)
{
    struct Row
    {
        std::int32_t index;
        std::int32_t next, previous, left;
    };
    const std::int32_t last = static_cast<std::int32_t>(GameController::kRewardThresholds.size());
    // The next threshold is the one at the index and the previous is the one before it. Index 1
    // gives 15 and 10. At the end there is no next (-1) and the previous stays at 225. The number
    // left is the size less the index, so it falls to -3 three places past the end, while index -1
    // gives 0 left and not one more than all.
    const Row rows[] = {
        {0, 10, 0, last},   {1, 15, 10, last - 1},   {last - 1, 225, 200, 1},
        {last, -1, 225, 0}, {last + 3, -1, 225, -3}, {-1, -1, 0, 0},
    };
    Ref<GameController> game = NewGame(1);
    for (const Row& row : rows)
    {
        SCOPED_TRACE("index " + std::to_string(row.index));
        // The index is set directly so that values outside the table can be tried, which play from
        // an empty score would not reach.
        game->rewardThresholdIndex = row.index;
        EXPECT_EQ(game->GetNextThreshold(), row.next);
        EXPECT_EQ(game->GetPreviousThreshold(), row.previous);
        EXPECT_EQ(game->GetThresholdsLeft(), row.left);
    }
}

TEST_F(GameScoreTest, ModeOnesRewardsAreTheThresholdsReachedLessTheVehiclesEarned)
{
    Ref<GameController> game = NewGame(1);
    game->SetRewardsAvailable(7);  // only modes 0 and 2 read the count
    game->GrantThresholdReward();
    game->GrantThresholdReward();
    game->GrantThresholdReward();
    // Each grant moves the index on by one. In mode 1 the index is what counts, so 3 rewards are
    // there and the 7 set above has no part in it.
    EXPECT_EQ(game->rewardThresholdIndex, 3);
    EXPECT_EQ(game->GetRewardsAvailable(), 3);
    Ref<Game::KindTally> tally = game->GetKindTally();
    tally->Increment(2, false);
    tally->Increment(4, false);
    tally->Increment(6, false);  // a carriage is no vehicle reward
    tally->Increment(3, true);   // one the map gave is not earned
    // 3 thresholds less the earned kinds 2 and 4 leave 1. The earned kind 6 and the given kind 3
    // take nothing off, as either would have brought this to 0.
    EXPECT_EQ(game->GetRewardsAvailable(), 1);

    game->SetGameMode(0);
    // The grants also raised the weekly count while mode 1 did not read it: 7 + 3 = 10.
    EXPECT_EQ(game->GetRewardsAvailable(), 10) << "the weekly count again";
}

TEST_F(GameScoreTest, TheOverflowRewardTakesTheRewardsAndGivesEveryStationGrace)
{
    Ref<GameController> game = NewGame();
    game->SetRewardsAvailable(2);
    game->ApplyOverflowGraceToAll();
    // Both rewards are gone, not just one: taking the overflow reward sets the count to 0 whatever
    // it was.
    EXPECT_EQ(game->GetRewardsAvailable(), 0);
    // (The countdowns it rewinds are played in the player's tests: their
    // rings need the renderer.)
}

// ---- Pause and menu ----

TEST_F(GameScoreTest, PausingHoldsTheGameAndResumingReturnsTheMusicToItsRunningSpeed)
{
    struct Row
    {
        const char* name;
        Ref<TimeScale> whilePaused;
        Ref<TimeScale> resumed;
    };
    const Row rows[] = {
        {"normal speed, paused", TimeScale::get_NormalPaused(), TimeScale::get_Normal()},
        {"fast speed, paused", TimeScale::get_FastPaused(), TimeScale::get_Fast()},
        {"normal speed", TimeScale::get_Normal(), TimeScale::get_Normal()},
        {"fast speed", TimeScale::get_Fast(), TimeScale::get_Fast()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<GameController> game = NewGame();
        // The gate is opened by hand, so that the game stands as it would in play and the change
        // back to aligning after the resume can be seen.
        game->GetClockStartGate()->SetState(MusicSyncGate::kOpen);
        game->hourSyncStarted = true;
        HeardEvents heard(GameEvent::kPauseKind);

        game->SetPaused(true);
        EXPECT_TRUE(game->IsPaused());
        EXPECT_TRUE(game->GetTimeStep()->IsPaused());
        // Pausing leaves the gate as it was. It is the resume that sends it back to waiting for
        // the music.
        EXPECT_EQ(game->GetClockStartGate()->GetState(), MusicSyncGate::kOpen);
        game->SetPaused(true);
        // The speed is set during the pause, so the resume meets the row's state exactly. It turns
        // a paused speed into its running form and leaves a running speed alone, so fast play
        // comes back fast.
        SoundDirector::GetInstance()->SetTimeScale(row.whilePaused);

        game->SetPaused(false);
        EXPECT_FALSE(game->IsPaused());
        EXPECT_EQ(game->GetClockStartGate()->GetState(), MusicSyncGate::kAligningPhase);
        // The game is no longer paused, yet its time step still is, because the gate now holds the
        // clock. The two states have to be kept apart by anything that asks whether time moves.
        EXPECT_TRUE(game->GetTimeStep()->IsPaused()) << "the gate lets the clock go on a music step";
        EXPECT_FALSE(game->hourSyncStarted);
        EXPECT_EQ(SoundDirector::GetInstance()->GetTimeScale(), row.resumed);
        EXPECT_EQ(heard.paused, (std::vector<bool>{true, false})) << "one event each way, none for no change";
    }
}

TEST_F(GameScoreTest, AResumedGameWaitsForTheMusicBeforeItsClockMovesAgain)
{
    Ref<GameController> game = NewGame();
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    // Runs one frame at a time until the clock goes, with a limit of 600 so that a gate that never
    // opens fails the check below instead of hanging the test.
    for (std::int32_t frame = 0; frame < 600 && !game->IsClockRunning(); ++frame)
        Frames(game, 1);
    ASSERT_TRUE(game->IsClockRunning());
    Frames(game, 20);

    game->SetPaused(true);
    const float pausedAt = clock->GetTime();
    // The director is still updated in these frames, so the music plays on for 25/60 of a second
    // while the game clock has to stay exactly where it was.
    Frames(game, 25);
    EXPECT_EQ(clock->GetTime(), pausedAt) << "no game time while paused";

    game->SetPaused(false);
    std::int32_t held = 0;
    // The state is read before each frame, so the clock is compared for as long as the gate is
    // still holding it. The frame that opens the gate ends the loop before another comparison is
    // made.
    while (game->GetClockStartGate()->GetState() == MusicSyncGate::kAligningPhase && held < 600)
    {
        EXPECT_EQ(clock->GetTime(), pausedAt) << "frame " << held << " after the resume";
        Frames(game, 1);
        ++held;
    }
    // No held frame would mean that the clock started at once, out of step with the music. 600
    // held frames would mean that the gate never opened.
    EXPECT_GT(held, 0) << "the music had moved on while the game stood";
    EXPECT_LT(held, 600) << "the gate opened";
    Frames(game, 10);
    EXPECT_GT(clock->GetTime(), pausedAt);
}

TEST_F(GameScoreTest, TheMenuPausesOnlyAGameThatRanAndResumesOnlyThat)
{
    struct Row
    {
        bool pausedBefore;
        bool pausedAfterResume;
    };
    // The menu remembers whether it was the one that paused the game. When the game was paused
    // already it notes nothing to undo, so closing the menu leaves the player's own pause in
    // place.
    for (const Row row : {Row{false, false}, Row{true, true}})
    {
        SCOPED_TRACE(row.pausedBefore ? "paused before the menu" : "running before the menu");
        Ref<GameController> game = NewGame();
        game->SetPaused(row.pausedBefore);
        game->PauseForMenu();
        EXPECT_TRUE(game->IsPaused());
        EXPECT_EQ(game->IsResumeAfterMenu(), !row.pausedBefore);
        game->ResumeAfterMenu();
        EXPECT_EQ(game->IsPaused(), row.pausedAfterResume);
    }
}

TEST_F(GameScoreTest, OpeningTheMenuEndsTheLineBeingDrawn)
{
    Ref<GameController> game = NewGame();
    Ref<Game::Station> start = game->GetWorld()->GetVisibleStation(0);
    // Puts a line into the tally for the editor to draw with.
    game->GetKindTally()->Increment(1, true);
    game->GetLineEditor()->BeginAtStation(start, 0.0f, 0.0f);
    // Checked first, because the test would prove nothing about the menu if no line had been
    // begun.
    ASSERT_TRUE(game->GetLineEditor()->HasLine());

    game->SetMenuOpen(true);
    EXPECT_TRUE(game->IsMenuOpen());
    EXPECT_FALSE(game->GetLineEditor()->HasLine());
    // Opening an open menu changes nothing: the call sets a state and does not toggle it.
    game->SetMenuOpen(true);
    EXPECT_TRUE(game->IsMenuOpen());
    game->SetMenuOpen(false);
    EXPECT_FALSE(game->IsMenuOpen());
}

TEST_F(GameScoreTest, ThePauseOverlaysShowOneAtATimeAndAResumeHidesTheFirst)
{
    Ref<GameController> game = NewGame();
    game->SetOverlayA(true);
    EXPECT_TRUE(game->IsOverlayAShown());
    // Showing one overlay hides the other, and this holds both ways, so at most one is up and the
    // resume further down finds overlay A showing.
    game->SetOverlayB(true);
    EXPECT_TRUE(game->IsOverlayBShown());
    EXPECT_FALSE(game->IsOverlayAShown());
    game->SetOverlayA(true);
    EXPECT_FALSE(game->IsOverlayBShown());

    game->SetPaused(true);
    game->SetPaused(false);
    EXPECT_FALSE(game->IsOverlayAShown());
    EXPECT_FALSE(game->IsOverlayBShown());
}

// A panel of a slot that writes down the pauses and the game ends it hears.
class PausePanelProbe final : public quarn::Object, public Game::InteractionPanel
{
public:
    // One entry for each call, so a list of {true, false} proves the order of the calls as well as
    // that neither was repeated.
    std::vector<bool> heard;
    std::int32_t gameOvers = 0;

    // The other calls of the panel interface are left empty, as the tests read nothing but the
    // pauses and the game ends.
    void Enter(Ref<quarn::Object>) override {}
    void Leave(Ref<quarn::Object>) override {}
    void OnProfileChanged() override {}
    void OnPause(bool paused) override { heard.push_back(paused); }
    void OnGameOver() override { ++gameOvers; }

    QUARN_CLASS("GameTests", PausePanelProbe, quarn::Object) { QUARN_IMPLEMENTS(Game::InteractionPanel); }
};

TEST_F(GameScoreTest, EveryPanelHearsOfAPauseAndOfTheResumeOnce)
{
    Ref<GameController> game = NewGame();
    auto first = New<PausePanelProbe>();
    auto last = New<PausePanelProbe>();
    (*game->GetPanels())[GameController::kRewardPanel] = first;
    (*game->GetPanels())[GameController::kEffectPanel] = last;
    game->SetPaused(true);
    // A call that does not change the state must not reach the panels. Four calls are made here
    // and two are heard.
    game->SetPaused(true);
    game->SetPaused(false);
    game->SetPaused(false);
    for (const Ref<PausePanelProbe>& panel : {first, last})
        EXPECT_EQ(panel->heard, (std::vector<bool>{true, false}));
}

// Back to play from a menu: the fingers and the press from before it are
// forgotten and the director runs at the running form of its speed.
TEST_F(GameScoreTest, RestoringPlayForgetsTheTouchesAndRunsTheDirectorsSpeed)
{
    struct Row
    {
        const char* name;
        Ref<Game::TimeScale> before;
        Ref<Game::TimeScale> after;
    };
    const Row rows[] = {
        {"normal, paused", Game::TimeScale::get_NormalPaused(), Game::TimeScale::get_Normal()},
        {"fast, paused", Game::TimeScale::get_FastPaused(), Game::TimeScale::get_Fast()},
        {"normal", Game::TimeScale::get_Normal(), Game::TimeScale::get_Normal()},
        {"fast", Game::TimeScale::get_Fast(), Game::TimeScale::get_Fast()},
    };
    // One game serves all the rows, so each pass first puts back the touch, the press and the
    // speed that the pass before has cleared.
    Ref<GameController> game = NewGame();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        game->GetActiveTouches()->Add(3);
        // A press on a station that had not yet been acted on. If it were kept, play would go on
        // with a gesture that ended in the menu.
        game->pendingPress = game->GetWorld()->GetVisibleStation(0);
        SoundDirector::GetInstance()->SetTimeScale(row.before);
        game->RestorePlayState();
        EXPECT_EQ(game->GetActiveTouches()->Count(), 0);
        EXPECT_FALSE(game->pendingPress);
        EXPECT_EQ(SoundDirector::GetInstance()->GetTimeScale(), row.after);
    }
    SoundDirector::GetInstance()->SetTimeScale(Game::TimeScale::get_Normal());
}

// ---- The end of a game ----

// The station's overflow ends the game: the line being drawn ends where it
// stands, the station's passengers stop boarding, every panel hears of it
// once and the game-over panel is what opens next.
TEST_F(GameScoreTest, AnOverflowEndsTheLineBeingDrawnAndTellsEveryPanel)
{
    Ref<GameController> game = NewGame();
    auto first = New<PausePanelProbe>();
    auto last = New<PausePanelProbe>();
    (*game->GetPanels())[GameController::kRewardPanel] = first;
    (*game->GetPanels())[GameController::kEffectPanel] = last;
    Ref<Game::Station> start = game->GetWorld()->GetVisibleStation(0);
    game->GetKindTally()->Increment(1, true);
    game->GetLineEditor()->BeginAtStation(start, 0.0f, 0.0f);
    // Makes sure that a line is being drawn, so that its absence after the end is the work of
    // EndGameAt.
    ASSERT_TRUE(game->GetLineEditor()->HasLine());

    Ref<Game::Station> crowded = game->GetWorld()->GetVisibleStation(1);
    // Another station than the one the line began at, so the station noted as the cause cannot be
    // confused with the line's start.
    game->EndGameAt(crowded);
    EXPECT_FALSE(game->GetLineEditor()->HasLine()) << "a half-drawn line ends";
    EXPECT_EQ(game->GetGameOverStation(), crowded);
    EXPECT_TRUE(game->HasPendingPanel());
    EXPECT_TRUE(game->IsBlockedByPanel()) << "the game-over panel is pending";
    for (const Ref<PausePanelProbe>& panel : {first, last})
    {
        // The end of the game reaches the panels by a call of its own. The list of pauses has to
        // stay empty, as a panel that took the end for a pause would wait for a resume.
        EXPECT_EQ(panel->gameOvers, 1);
        EXPECT_TRUE(panel->heard.empty()) << "no pause is heard";
    }
}

TEST_F(GameScoreTest, TheEndOfAGameSubmitsItsResultOnce)
{
    Ref<GameController> game = NewGame();
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    // 3.5 days of 20 put the clock at 70, well inside day 3.
    clock->SetTime(3.5f * kDay);
    for (std::int32_t i = 0; i < 12; ++i)
        game->OnPassengerDelivered();
    // The rate is made 9 so that it differs from the score of 12: the record keeps the two in
    // separate fields, and a mix-up would show.
    game->GetScoreCounter()->SetBestRate(9);
    // The half second is there to show the rounding: 75.5 is recorded as 75 whole seconds.
    game->playTime = 75.5f;
    game->gameOverStation = game->GetWorld()->GetVisibleStation(1);

    // Called twice on purpose. The totals add up over games, so a second submission would make
    // TotalScore 24 instead of 12, while the best score would not show it.
    game->SetGameEnded(true);
    game->SetGameEnded(true);
    EXPECT_TRUE(game->IsGameEnded());
    // The record is fetched once and read again at the end, where the second submission shows in
    // the same object.
    Ref<Game::ModeRecord> record = m_Store->GetOrCreateEntry(Str(kMapId))->GetRecord(0);
    EXPECT_EQ(record->BestScore, 12);
    EXPECT_EQ(record->BestScoreDay, clock->GetDay());
    EXPECT_EQ(record->BestAltScore, 9);
    EXPECT_EQ(record->TotalScore, 12) << "submitted once";
    EXPECT_EQ(record->TotalDays, clock->GetDay());
    EXPECT_EQ(record->TotalSeconds, 75);
    EXPECT_TRUE(std::filesystem::exists(File("profile.json"))) << "the profile is saved with the result";
    EXPECT_EQ(game->GetGameOverStation(), game->GetWorld()->GetVisibleStation(1));

    // The end has to stop the count as well as submit it, or the score shown and the score
    // submitted would drift apart.
    game->OnPassengerDelivered();
    EXPECT_EQ(game->GetScore(), 12) << "an ended game counts no delivery";

    // A restart path turns the flag off: the station is forgotten and the
    // next end submits again.
    game->SetGameEnded(false);
    EXPECT_FALSE(game->GetGameOverStation());
    game->SetGameEnded(true);
    // The same score is submitted again after the flag was off: 12 + 12 = 24. The guard against a
    // double submission works within one end of a game, not for the lifetime of the game object.
    EXPECT_EQ(record->TotalScore, 24);
}

TEST_F(GameScoreTest, TheEndOfAGameSubmitsTheScoreAndDayToTheMapsBoardOfItsMode)
{
    auto platform = New<services::RecordingPlatform>();
    struct Row
    {
        const char* name;
        const char* baseName;  // nullptr: the map names no boards
        std::int32_t mode;
        std::vector<std::string> submissions;
    };
    // An expected entry reads board, score, day. "Test Map" becomes test_map, mode 2 adds _expert,
    // and 7 deliveries on day 3 give test_map:7:3. Mode 1 has no board, whatever the map is
    // called.
    const std::vector<Row> rows = {
        {"classic", "Test Map", 0, {"test_map:7:3"}},
        {"expert", "Test Map", 2, {"test_map_expert:7:3"}},
        {"endless: no board", "Test Map", 1, {}},
        {"a map without boards", nullptr, 0, {}},
    };
    for (const Row& row : rows)
    {
        // The platform is shared by all the rows, so what the row before submitted is cleared
        // first.
        platform->submissions.clear();
        Ref<GameController> game = NewGame(row.mode);
        Ref<Game::MapDefinition> map = game->GetWorld()->GetMap();
        map->leaderboardName = row.baseName ? Str(row.baseName) : nullptr;
        // Comes after the name is set and before the game ends, so that the map is complete with
        // its board name when the result is sent.
        map->FinishLoading();
        game->GetWorld()->GetClock()->SetTime(3.5f * kDay);
        for (std::int32_t i = 0; i < 7; ++i)
            game->OnPassengerDelivered();
        game->SetGameEnded(true);
        game->SetGameEnded(true);
        EXPECT_EQ(platform->submissions, row.submissions) << row.name << ": once, with the score and the day";
    }
}

TEST_F(GameScoreTest, AChallengeSendsItsResultToTheDayItWasPlayedOn)
{
    // The settings are replaced before the old instance is dropped, so that the instance created
    // below starts with the test's settings.
    Game::RemoteFetch::SetSettingsOverride(Game::RemoteFetchSettings{});
    Game::RemoteFetch::ResetInstance();
    auto platform = New<services::RecordingPlatform>();
    // The platform is signed in before the fetch begins.
    platform->set_State(Game::PlatformState::SignedIn);
    Ref<Game::RemoteFetch> fetch = Game::RemoteFetch::GetInstance();
    fetch->BeginFetch();
    // The reply is handed over as text, so no server is needed. Its day 2 picks the board "d2",
    // and its end time is the number a new challenge takes as its id.
    fetch->ApplyReply(Str(R"({"day": 2, "version": 4, "gameMode": 0, "ends": 1900000000,
        "map": {"id": "testmap", "displayName": {}},
        "leaderboards": ["d0", "d1", "d2", "d3", "d4", "d5", "d6"],
        "names": ["n0", "n1", "n2", "n3", "n4", "n5", "n6"]})"));
    ASSERT_TRUE(fetch->HasSchedule());

    struct Case
    {
        const char* name;
        bool resumed;
        std::int32_t challengeId;
        std::vector<std::string> submissions;
    };
    // The clock is still in day 0, so the result reads d2:7:0. A resumed game is matched by its
    // id: 1900000000 is the schedule's end and finds the board, while 1800000000 belongs to
    // another day and sends nothing.
    const std::vector<Case> cases = {
        {"a new challenge", false, 0, {"d2:7:0"}},
        {"resumed on the same day", true, 1900000000, {"d2:7:0"}},
        {"resumed on another day", true, 1800000000, {}},
    };
    for (const Case& test : cases)
    {
        platform->submissions.clear();
        Ref<Game::MapDefinition> map = NetworkScope::TestMap();
        map->id = Str(kMapId);
        auto world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        Ref<GameController> game = New<GameController>(0, nullptr, world, nullptr, true, nullptr);
        m_Games.push_back(quarn::Handle<GameController>(game));
        if (test.resumed)
        {
            // A resumed game has the id and no schedule entry. Dropping the entry from a new game
            // puts it in that state, so the end of the game has to find the entry again by the id.
            game->challengeEntry = nullptr;
            game->challengeId = test.challengeId;
        }
        else
        {
            EXPECT_EQ(game->challengeId, 1900000000) << test.name;
        }
        for (std::int32_t i = 0; i < 7; ++i)
            game->OnPassengerDelivered();
        game->SetGameEnded(true);
        EXPECT_EQ(platform->submissions, test.submissions) << test.name;
    }

    // A plain game sends nothing to the challenge.
    platform->submissions.clear();
    // The schedule is still loaded here, so it is the missing challenge flag that keeps the result
    // from being sent.
    NewGame()->SetGameEnded(true);
    EXPECT_TRUE(platform->submissions.empty());
    // The same order as at the start: the instance with the test's schedule goes first, then the
    // settings return to their usual source.
    Game::RemoteFetch::ResetInstance();
    Game::RemoteFetch::SetSettingsOverride(std::nullopt);
}

// ---- Achievements over the network record ----

TEST_F(GameScoreTest, AchievementsUnlockOnTheirMapTriggerAndTarget)
{
    Add("score-3", AchievementKind::Score, kMapId, 3);
    Add("score-3-elsewhere", AchievementKind::Score, "other", 3);
    Add("day-2", AchievementKind::Day, kMapId, 2);
    Ref<AchievementDef> fewLines = Add("score-2-few-lines", AchievementKind::Score, kMapId, 2);
    // At most one line is allowed. The second limit, below, asks for at least one, so the same
    // record breaks the first and meets the second.
    Limit(fewLines, NetworkSubject::LinkKinds, NetworkVariant::All, -1, 1);
    Ref<AchievementDef> someLines = Add("score-2-some-lines", AchievementKind::Score, kMapId, 2);
    Limit(someLines, NetworkSubject::LinkKinds, NetworkVariant::All, 1, -1);

    Ref<GameController> game = NewGame();
    // The two updates leave 1 as the smallest and 2 as the largest value of the cell. They come
    // before the deliveries, so each score check finds the limit broken already.
    game->UpdateNetworkRecord(3, 0, 1);
    game->UpdateNetworkRecord(3, 0, 2);
    game->OnPassengerDelivered();
    EXPECT_FALSE(Unlocked("score-2-few-lines")) << "below the target";
    game->OnPassengerDelivered();
    // The target of 2 is reached by this delivery, so it is the limit alone that holds the unlock
    // back. The definition is then marked as failed for the rest of this game.
    EXPECT_FALSE(Unlocked("score-2-few-lines")) << "two lines broke its limit";
    EXPECT_TRUE(fewLines->IsFailed());
    EXPECT_TRUE(Unlocked("score-2-some-lines"));
    EXPECT_TRUE(std::filesystem::exists(File("profile.json"))) << "an unlock is saved at once";
    game->OnPassengerDelivered();
    EXPECT_TRUE(Unlocked("score-3"));
    EXPECT_FALSE(Unlocked("score-3-elsewhere")) << "another map's";
    EXPECT_FALSE(Unlocked("day-2")) << "a day achievement waits for a new day";
    game->OnPassengerDelivered();
    EXPECT_TRUE(Unlocked("score-3")) << "unlocked again harmlessly";

    // A new day in the frame checks the day achievements.
    game->GetWorld()->GetClock()->SetTime(2.1f * kDay);
    // A frame of length 0 moves no time. It is enough for the game to notice that the clock stands
    // on a new day and to check the day achievements.
    game->Update(false, 0.0f);
    EXPECT_TRUE(Unlocked("day-2"));

    // A restart clears the game's failures.
    game->Restart();
    EXPECT_FALSE(fewLines->IsFailed());
}

TEST_F(GameScoreTest, ModeOneUnlocksNoAchievement)
{
    // Both targets are within reach at once, a score of 1 after one delivery and day 0 from the
    // start, so nothing but the mode can keep them locked.
    Add("score-1", AchievementKind::Score, kMapId, 1);
    Add("day-0", AchievementKind::Day, kMapId, 0);
    Ref<GameController> game = NewGame(1);
    game->OnPassengerDelivered();
    // The day check is called directly, as no new day begins in this test to set it off.
    game->CheckAchievements(static_cast<std::int32_t>(AchievementKind::Day));
    EXPECT_FALSE(Unlocked("score-1"));
    EXPECT_FALSE(Unlocked("day-0"));
    // An unlock saves the profile at once, so a missing file is a second proof that nothing was
    // unlocked.
    EXPECT_FALSE(std::filesystem::exists(File("profile.json")));
}

TEST_F(GameScoreTest, ANewGameClearsTheFailuresOfTheLast)
{
    Ref<AchievementDef> definition = Add("failed", AchievementKind::Score, kMapId, 1);
    // The catalogue outlives a game, and the failed mark is kept in its definitions. Without the
    // clearing at a game's start, one broken limit would lock the achievement for later games too.
    definition->SetFailed(true);
    NewGame();
    EXPECT_FALSE(definition->IsFailed());
}

TEST_F(GameScoreTest, NoRecordsAreTakenWhilePausedAndAllOnResume)
{
    Ref<GameController> game = NewGame();
    Ref<WorldController> world = game->GetWorld();
    game->GetKindTally()->Increment(1, true);
    Ref<Game::TransitLine> line = world->CreateLine(world->GetVisibleStation(0), -1, true);
    // The link's far end is set on the second station before the commit, which gives one line of
    // one link between the two stations.
    line->GetLink(0)->GetEnd1()->SetStation(world->GetVisibleStation(1));
    line->Commit(nullptr, nullptr);
    line->FinishEdit(false, nullptr, false, false);
    // The record from nothing again, whatever building the line took.
    auto fresh = New<Game::NetworkRecord>();
    // Both tables are replaced, so that whatever was recorded while the line was built cannot pass
    // for a record taken by the resume.
    game->networkMinima = fresh->minima;
    game->networkMaxima = fresh->maxima;

    game->SetPaused(true);
    game->RecordAllNetworkStats();
    game->RecordNetworkStat(GameController::kRecordCarriageKind);
    game->RecordNetworkStat(GameController::kRecordLocomotiveKind);
    for (std::int32_t subject = 0; subject < GameController::kRecordRows; ++subject)
        EXPECT_EQ((*(*game->networkMaxima)[subject])[0], 0) << "subject " << subject;
    // A minimum that was never recorded holds this marker and not 0, because 0 is a real value
    // that the resume writes for the subjects without trains.
    EXPECT_EQ((*(*game->networkMinima)[0])[0], Game::NetworkRecord::kNoMinimum);

    // No record is asked for after this call: the resume takes them all by itself.
    game->SetPaused(false);
    // One open line of one link between the two stations, no train.
    const std::int32_t expected[GameController::kRecordRows][2] = {
        {0, 0}, {0, 0}, {2, 2}, {1, 1}, {0, 0}, {0, 0}, {2, 2},
    };
    // Names the column read for each subject. Subject 6 is read in column 1, the others in column
    // 0.
    const std::int32_t cell[GameController::kRecordRows] = {0, 0, 0, 0, 0, 0, 1};
    for (std::int32_t subject = 0; subject < GameController::kRecordRows; ++subject)
    {
        SCOPED_TRACE("subject " + std::to_string(subject));
        EXPECT_EQ((*(*game->networkMinima)[subject])[cell[subject]], expected[subject][0]);
        EXPECT_EQ((*(*game->networkMaxima)[subject])[cell[subject]], expected[subject][1]);
    }
}

TEST_F(GameScoreTest, AnEditThatEndsTakesTheNetworksRecord)
{
    Ref<GameController> game = NewGame();
    Ref<WorldController> world = game->GetWorld();
    game->GetKindTally()->Increment(1, true);
    Ref<Game::LineEditController> editor = game->GetLineEditor();
    // The line is drawn through the editor, as a player would do it, and nothing here asks for a
    // record. The end of the drag has to take it.
    editor->BeginAtStation(world->GetVisibleStation(0), 0.0f, 0.0f);
    editor->DragOverStation(world->GetVisibleStation(1));
    editor->EndDrag();
    ASSERT_EQ(world->GetLineCount(), 1);
    EXPECT_EQ(game->GetNetworkRecord()->GetMaximum(3, 0), 1) << "one line";
    EXPECT_EQ(game->GetNetworkRecord()->GetMaximum(6, 1), 2) << "of two stops";
    EXPECT_EQ(game->GetNetworkRecord()->GetMinimum(0, 0), Game::NetworkRecord::kNoMinimum)
        << "the trains' row waits for a vehicle placed or a resume";
}

// ---- The reference map and the achievement its network unlocks ----

std::string ReadShippedFile(const char* path)
{
    // Opened as binary so that the bytes arrive unchanged. A file that cannot be opened gives the
    // empty text and raises nothing, so the readers below have to notice it by the missing
    // content.
    std::ifstream file(std::filesystem::path(OMBRA_ASSETS_FOLDER) / path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

struct ReferenceStop
{
    // A label does not name one station, as twins carry the same one. Code that looks a station up
    // by its label has to keep track of those already used.
    std::string label;
    Vector2 position;
};

// The preset stations of the shipped reference map, from its source.
std::vector<ReferenceStop> ReferenceMapStops()
{
    std::vector<ReferenceStop> stops;
    Ref<Game::JsonDict> source =
        Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(Str(ReadShippedFile("Game/Maps/reference.map.json"))));
    // A file that cannot be read or parsed, or one without the list, gives no stops. The
    // comparison with the network's labels then fails, as that side holds 36.
    if (!source || !source->GetList(Str("presetStations")))
        return stops;
    Ref<Game::JsonList> stations = source->GetList(Str("presetStations"));
    for (std::int32_t i = 0; i < stations->Count(); ++i)
    {
        Ref<Game::JsonDict> station = stations->GetDict(i);
        Ref<Game::JsonList> at = station->GetList(Str("position"));
        stops.push_back({Utf8(station->GetString(Str("label"))), Vector2(at->GetFloat(0), at->GetFloat(1))});
    }
    return stops;
}

TEST(ReferenceMap, ItsStationsCarryExactlyTheLabelsOfTheReferenceNetwork)
{
    // Each group names its stations in its pairs; a pair of one name is two
    // twin stations next to each other.
    std::multiset<std::string> named;
    for (const Game::ReferenceNetwork::Group& group : Game::ReferenceNetwork::kGroups)
    {
        // A station in the middle of a line stands in two pairs. The set counts it once for its
        // group.
        std::set<std::string> own;
        for (std::int32_t p = 0; p < group.count; ++p)
        {
            const Game::ReferenceNetwork::LabelPair& pair = group.pairs[p];
            // Both names of the pair go in, and a pair of one name adds a single entry. The twin
            // is then made up for below: for ash-3 beside ash-3 the set gives one and the extra
            // insert gives the second.
            own.insert(std::string(pair.a));
            own.insert(std::string(pair.b));
            if (pair.a == pair.b)
                named.insert(std::string(pair.a));
        }
        named.insert(own.begin(), own.end());
    }
    std::multiset<std::string> onMap;
    for (const ReferenceStop& stop : ReferenceMapStops())
        onMap.insert(stop.label);
    // The lines have 6, 7 and 7 stations and the four loops have 4 each, 36 in all. Checked apart
    // from the comparison, so that two empty sides could not pass as equal.
    EXPECT_EQ(named.size(), 36u);
    EXPECT_EQ(onMap, named);
    EXPECT_EQ(std::string(Game::ReferenceNetwork::kMapId), Game::MapDataKeys::kReferenceMapId);
}

class ReferenceMapGameTest : public GameScoreTest
{
protected:
    // A game on a world with the reference map's id and its stations (with
    // `extra`, one more station "cedar-8" east of the cedar line), the
    // shipped achievements in the catalogue.
    Ref<GameController> NewReferenceGame(std::int32_t mode = 0, bool extra = false)
    {
        Ref<AchievementCatalogue> catalogue = AchievementCatalogue::GetInstance();
        std::vector<std::string> skipped, warnings;
        // The achievements are read into the catalogue before the game is built, as they would be
        // in play. Any skipped entry or warning counts as a failure, so an error in the shipped
        // file shows up here.
        EXPECT_TRUE(AchievementCatalogue::ReadDocument(
            Game::JsonAccess::TryParse(Str(ReadShippedFile("Game/Achievements/achievements.json"))),
            catalogue->definitions, skipped, warnings));
        EXPECT_TRUE(skipped.empty() && warnings.empty());
        Ref<Game::MapDefinition> map = NetworkScope::TestMap();
        map->id = Str(Game::MapDataKeys::kReferenceMapId);
        auto world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        // Stations are added in the order of the file, with their positions and labels. The map
        // definition itself is the small test map, and only its id is that of the reference map.
        for (const ReferenceStop& stop : ReferenceMapStops())
            world->AddStation(1, 0, false, -1, true, stop.position)->SetLabel(Str(stop.label));
        if (extra)
            world->AddStation(1, 0, false, -1, true, Vector2(900, -220))->SetLabel(Str("cedar-8"));
        Ref<GameController> game = New<GameController>(mode, nullptr, world, nullptr, false, nullptr);
        m_Games.push_back(quarn::Handle<GameController>(game));
        return game;
    }
    // The first station of the world with the label not yet taken.
    static Ref<Game::Station> Stop(const Ref<WorldController>& world, const std::string& label,
                                   std::set<Game::Station*>& taken)  // quarn-lint: allow (the world's stations)
    {
        for (std::int32_t i = 0; i < world->stations->Count(); ++i)
        {
            Ref<Game::Station> station = (*world->stations)[i];
            // Stations already handed out are passed over, which is what tells twins apart: the
            // first request for "ash-3" gets one of them, the second gets the other, and a third
            // would get null.
            if (!taken.count(station.Get()) && Utf8(quarn::As<quarn::String>(station->GetLabel())) == label)
            {
                taken.insert(station.Get());
                return station;
            }
        }
        return nullptr;
    }
    // The seven lines of the reference network, as a player builds them;
    // with `extra` the cedar line runs on to "cedar-8".
    static void BuildReferenceNetwork(const Ref<WorldController>& world, bool extra = false)
    {
        // A list that ends with its own first label is a loop. A label that stands twice in a row
        // is the pair of twin stations, and each of the two needs a station of its own.
        std::vector<std::vector<std::string>> lines = {
            {"ash-1", "ash-2", "ash-3", "ash-3", "ash-5", "ash-6"},
            {"birch-1", "birch-2", "birch-3", "birch-3", "birch-5", "birch-6", "birch-7"},
            {"cedar-1", "cedar-2", "cedar-3", "cedar-4", "cedar-5", "cedar-6", "cedar-7"},
            {"elm-1", "elm-2", "elm-3", "elm-4", "elm-1"},
            {"fir-1", "fir-2", "fir-3", "fir-4", "fir-1"},
            {"hazel-1", "hazel-2", "hazel-3", "hazel-4", "hazel-1"},
            {"oak-1", "oak-2", "oak-3", "oak-4", "oak-1"},
        };
        if (extra)
            lines[2].push_back("cedar-8");
        std::set<Game::Station*> taken;  // quarn-lint: allow (the world's stations)
        for (std::size_t n = 0; n < lines.size(); ++n)
        {
            std::vector<Ref<Game::Station>> chain;  // quarn-lint: allow (the world's stations)
            // The closing stop of a loop has to be the very station the line began at. Asking Stop
            // for it would find "elm-1" taken already and return null.
            for (std::size_t i = 0; i < lines[n].size(); ++i)
                chain.push_back(i > 0 && lines[n][i] == lines[n][0] ? chain.front() : Stop(world, lines[n][i], taken));
            // This assertion leaves the helper but not the test that called it. The test of the
            // whole network therefore checks the number of lines before it goes on.
            ASSERT_TRUE(std::ranges::all_of(chain, [](const Ref<Game::Station>& s) { return s.Get() != nullptr; }));
            Ref<Game::TransitLine> line = world->CreateLine(chain[0], static_cast<std::int32_t>(n % 5), true);
            Ref<Game::Link> link = line->GetLink(0);
            link->GetEnd1()->SetStation(chain[1]);
            for (std::size_t i = 2; i < chain.size(); ++i)
            {
                // Each new link is grown from the last one and then ended at the next station, so
                // the order of the chain is the order along the line. A chain of 7 stations gives
                // 6 links.
                link = line->ExtendFrom(link, false, true);
                link->GetEnd1()->SetStation(chain[i]);
            }
            // The line is committed after its last link has its station, and the edit is finished
            // after that. A link added later would not belong to the committed line.
            line->Commit(nullptr, nullptr);
            line->FinishEdit(false, nullptr, false, false);
        }
    }
};

TEST_F(ReferenceMapGameTest, TheReferenceNetworkUnlocksItsAchievementAndOpensTheShareScreen)
{
    const char* id = Game::AchievementDataKeys::kReferenceNetworkId.data();
    // The catalogue has to be empty first, so that the definition found below can come from
    // nowhere but the shipped file.
    ASSERT_TRUE(AchievementCatalogue::GetInstance()->GetCount() == 0);
    Ref<GameController> game = NewReferenceGame();
    ASSERT_TRUE(AchievementCatalogue::GetInstance()->FindById(Str(id)));
    EXPECT_EQ(AchievementCatalogue::GetInstance()->FindById(Str(id))->GetKind(), AchievementKind::Network);
    Ref<WorldController> world = game->GetWorld();
    BuildReferenceNetwork(world);
    ASSERT_EQ(world->GetLineCount(), 7);

    // Score and day checks pass a network achievement by.
    game->OnPassengerDelivered();
    // The network stands complete at this point, so the lock that is still on shows that neither a
    // score check nor a day check looks at it.
    game->CheckAchievements(static_cast<std::int32_t>(AchievementKind::Day));
    EXPECT_FALSE(Unlocked(id));

    game->CheckReferenceNetwork();
    EXPECT_TRUE(Unlocked(id));
    // Unlocking also opens the share panel directly, so the check has an effect on the screen as
    // well as on the profile.
    EXPECT_EQ(game->GetActivePanel(), GameController::kSharePanel);
    EXPECT_TRUE(std::filesystem::exists(File("profile.json"))) << "the unlock is saved at once";
}

TEST_F(ReferenceMapGameTest, OneLinkMoreThanTheReferenceNetworkUnlocksNothing)
{
    const char* id = Game::AchievementDataKeys::kReferenceNetworkId.data();
    Ref<GameController> game = NewReferenceGame(0, true);
    BuildReferenceNetwork(game->GetWorld(), true);
    ASSERT_EQ(game->GetWorld()->GetLine(2)->GetLinkCount(), 7);

    game->CheckReferenceNetwork();
    // The whole reference network is still there, with one link on top. The check asks for an
    // exact match, so containing the network is not enough.
    EXPECT_FALSE(Unlocked(id));
    EXPECT_NE(game->GetActivePanel(), GameController::kSharePanel);
}

TEST_F(ReferenceMapGameTest, InModeOneTheReferenceNetworkUnlocksNothing)
{
    const char* id = Game::AchievementDataKeys::kReferenceNetworkId.data();
    Ref<GameController> game = NewReferenceGame(1);
    // This is the same network that unlocks the achievement in mode 0, so the mode is the one
    // thing that differs.
    BuildReferenceNetwork(game->GetWorld());
    game->CheckReferenceNetwork();
    EXPECT_FALSE(Unlocked(id));
}

}  // namespace GameTests::game_controller_score_tests

QUARN_DEFINE(GameTests::game_controller_score_tests::PausePanelProbe);
