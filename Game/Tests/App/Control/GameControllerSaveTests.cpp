// A game's start through its world (the map's presets and starting assets,
// the first statistics and history), its restart on another map, and its
// saved game: when it may be saved, what the record holds, and the game
// resumed from the record.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::game_controller_save_tests
{

using Game::GameController;
using Game::MusicSyncGate;
using Game::SavedGame;
using Game::WorldController;
using quarn::New;
using quarn::Ref;

// A reward-choice panel that has put assets into the tally the player has
// not confirmed yet.
class ChoicePanel final : public quarn::Object, public Game::UnconfirmedRewards
{
public:
    std::int32_t kind = 0;
    std::int32_t count = 0;
    // Answers for the one kind the panel was given and with 0 for the rest, so a save that asks
    // about each kind in turn loses assets of that kind alone. With kind 2 and count 1, asking
    // about 2 gives 1 and asking about 1 gives 0.
    std::int32_t CountUnconfirmed(std::int32_t asked) override { return asked == kind ? count : 0; }
    QUARN_CLASS("GameTests", ChoicePanel, quarn::Object) {}
};

// Builds games on small worlds and puts back the process-wide state they touch: the draw layer
// query and the map catalogue. A game that a test builds directly has to pass through Keep, or
// TearDown does not leave it.
class GameSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        // Answers with a fixed base plus the name, so two different names never share a layer
        // index.
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
        // The catalogue is shared by the whole process. A map added by an earlier test would
        // otherwise still be found here, and the rows that count on an unknown id would change
        // their meaning.
        Game::MapCatalog::ResetInstance();
    }
    void TearDown() override
    {
        // Games are left while the layer query and the catalogue are still the test's own. A game
        // without a world is skipped, as there is nothing to leave.
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        Game::MapCatalog::ResetInstance();
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }

    // The network tests' map with an id, two preset stations (one placed,
    // drawn without shapes: no shape library runs here), starting assets
    // (two lines and a locomotive) and a zoom schedule.
    static Ref<Game::MapDefinition> TestMap(const char* id)
    {
        Ref<Game::MapDefinition> map = NetworkScope::TestMap();
        map->id = quarn::Str(id);
        // The zoom runs from 1.0 to 0.5 over two days from day 1. The end value of 0.5 is what the
        // saved record is expected to carry and what a record without a usable end zoom falls back
        // to.
        map->startZoom = 1.0f;
        map->endZoom = 0.5f;
        map->zoomStartDay = 1;
        map->zoomDays = 2;
        map->zoomCurveA = 1.0f;
        map->zoomCurveB = 2.0f;
        map->presetStations = New<quarn::List<Ref<Game::StationDefinition>>>();
        // The shapes differ so that the order of placing can be checked, and the positions mirror
        // each other so that the centroid is exactly (0, 0).
        const std::pair<std::int32_t, OmbraEngine::Vector2> presets[] = {{1, {-100, 0}}, {2, {100, 0}}};
        for (const auto& [shape, at] : presets)
        {
            auto preset = New<Game::StationDefinition>();
            preset->SetShape(shape);
            preset->SetPosition(at.x, at.y);
            preset->hideShape = true;
            map->presetStations->Add(preset);
        }
        map->startingItems = New<Game::MapDefinition::IntList>();
        // Kind 1 is listed twice and kind 2 once, which gives the tally 2 and 1. Kind 3 is left
        // out so that a test can earn one that cannot be mistaken for the map's.
        for (std::int32_t kind : {1, 1, 2})
            map->startingItems->Add(kind);
        return map;
    }

    // Notes the game for TearDown and hands it straight back, so it can wrap a construction in
    // place.
    Ref<GameController> Keep(Ref<GameController> game)
    {
        m_Games.push_back(quarn::Handle<GameController>(game));
        return game;
    }

    // The default argument is evaluated at each call, so every game started without a map gets the
    // result of its own TestMap call.
    Ref<GameController> NewGame(Ref<Game::MapDefinition> map = TestMap("test-a"))
    {
        // The seed is fixed, so that two games on equal maps start from the same random sequence.
        auto world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        return Keep(New<GameController>(0, nullptr, world, nullptr, false, nullptr));
    }

    // A game some way in: a second day, a delivery, a reward waiting, a
    // record cell and an earned asset.
    Ref<GameController> PlayedGame()
    {
        Ref<GameController> game = NewGame();
        Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
        // A day is 20 long on this clock, so adding 25 passes at least one day boundary whatever
        // time the game starts at.
        clock->SetTime(clock->GetTime() + 25.0f);
        // The false marks the asset as earned rather than given by the map. The resumed game has
        // to keep that difference.
        game->GetKindTally()->Increment(3, false);
        game->OnPassengerDelivered();
        game->SetRewardsAvailable(2);
        // The index and the two cells are set by hand to values that differ from each other and
        // from a new game's, so a field that is dropped or swapped on its way through the record
        // shows up.
        game->rewardThresholdIndex = 4;
        (*(*game->networkMaxima)[3])[2] = 17;
        (*(*game->networkMinima)[6])[4] = 3;
        // No frame is run here, so the jump of the clock alone does not move the statistics on.
        // They are advanced by hand, and the snapshot then follows on the new day.
        game->GetDailyStats()->AdvanceDay();
        game->SnapshotDailyStats();
        return game;
    }

    // Compares worlds by what they store: the world is turned into its stored form and written
    // out, so a difference in any written field makes the bytes differ.
    static Bytes WorldBytes(const Ref<WorldController>& world)
    {
        return Written([&](auto w) { world->BuildStoredWorld()->Write(w); });
    }
    static Bytes RecordBytes(const Ref<SavedGame>& record)
    {
        return Written([&](auto w) { record->Write(w); });
    }

    // A member is built before SetUp and destroyed after TearDown, so the scope still stands while
    // the games are being left.
    WorldScope m_Scope;
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    std::vector<quarn::Handle<GameController>> m_Games;
};

TEST_F(GameSaveTest, ANewGameStartsThroughItsWorld)
{
    Ref<GameController> game = NewGame();
    Ref<WorldController> world = game->GetWorld();

    // The presets are placed and the map's assets are the tally's, as the
    // map's.
    ASSERT_EQ(world->CountVisibleStations(), 2);
    // Index 1 is the second preset, so its shape 2 shows that the presets were placed in the order
    // of the list.
    EXPECT_EQ(world->GetVisibleStation(1)->GetShape(), 2);
    EXPECT_EQ(world->GetStationCentroid(), OmbraEngine::Vector2(0, 0));
    Ref<Game::KindTally> tally = game->GetKindTally();
    EXPECT_EQ(tally->GetCount(1), 2);
    EXPECT_EQ(tally->GetAvailable(2), 1);
    EXPECT_EQ(tally->GetEarnedCount(1), 0);

    // Day 0's statistics and the history's first snapshot.
    EXPECT_EQ(game->GetDailyStats()->Get(4, 0), 2.0f) << "two stations have appeared";
    ASSERT_TRUE(game->GetNetworkHistory());
    EXPECT_EQ(game->GetNetworkHistory()->GetCount(), 1);

    // A map without presets: no station, no snapshot.
    Ref<Game::MapDefinition> bare = TestMap("test-bare");
    // The list is emptied rather than removed, so the game meets a list with nothing in it. Its
    // history then stays at 0 snapshots, where the game above took one.
    bare->presetStations->Clear();
    Ref<GameController> empty = NewGame(bare);
    EXPECT_EQ(empty->GetWorld()->CountVisibleStations(), 0);
    EXPECT_EQ(empty->GetNetworkHistory()->GetCount(), 0);
}

TEST_F(GameSaveTest, ARestartOnAnotherMapReplacesTheWorld)
{
    // Only "test-b" is put in the catalogue. The games run on "test-a", which is not there, so the
    // first two rows also show that a restart on the same map needs no catalogue entry.
    Game::MapCatalog::GetInstance()->Add(TestMap("test-b"));
    struct Row
    {
        const char* name;
        const char* restartMap;
        bool replaced;
    };
    const Row rows[] = {
        {"no restart map", nullptr, false},
        {"a map the catalogue does not know", "nowhere", false},
        {"a known map", "test-b", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<GameController> game = NewGame();
        // This reference keeps the old world object within reach after the restart, so it can
        // still be asked whether it was destroyed.
        Ref<WorldController> old = game->GetWorld();
        game->restartMapId = row.restartMap ? quarn::Str(row.restartMap) : nullptr;
        // Switched off beforehand, so that finding it on afterwards is the work of Restart and not
        // a leftover of the new game.
        game->stationSwitchA = false;
        game->Restart();
        Ref<WorldController> world = game->GetWorld();
        // World and destruction go together: a replaced world must be destroyed, and a world that
        // is kept must not be.
        EXPECT_EQ(world != old, row.replaced);
        EXPECT_EQ(old->IsDestroyed(), row.replaced);
        EXPECT_EQ(world->GetMap()->GetId()->ToUtf8(), row.replaced ? "test-b" : "test-a");
        EXPECT_EQ(world->GetGame(), Ref<quarn::Object>(game));
        EXPECT_EQ(world->random, game->GetRandom()) << "one source per game";
        EXPECT_EQ(world->GetView()->GetParent(), Ref<Game::SceneContainer>(game->GetWorldRoot()));
        // Started again: its presets, its assets, day 0 and one snapshot.
        EXPECT_EQ(world->CountVisibleStations(), 2);
        EXPECT_EQ(game->GetKindTally()->GetCount(1), 2);
        EXPECT_EQ(game->GetNetworkHistory()->GetCount(), 1);
        EXPECT_EQ(game->GetDailyStats()->GetDay(), 0);
        EXPECT_TRUE(game->stationSwitchA);
    }
}

TEST_F(GameSaveTest, AnEndedGameCannotBeSaved)
{
    Ref<GameController> game = NewGame();
    EXPECT_TRUE(game->CanSave());
    EXPECT_TRUE(game->CreateSavedGame());
    // The flag is set directly. Going through SetGameEnded would also submit the game's result to
    // the player's profile, which this test does not want.
    game->gameEnded = true;
    EXPECT_FALSE(game->CanSave());
}

TEST_F(GameSaveTest, TheRecordHoldsTheGame)
{
    Ref<GameController> game = PlayedGame();
    Ref<SavedGame> record = game->CreateSavedGame();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetGameMode(), 0);
    // -1 stands for no challenge. 0 would not do, as it is a valid challenge id.
    EXPECT_EQ(record->GetChallengeId(), -1);
    EXPECT_EQ(Written([&](auto w) { record->GetWorld()->Write(w); }), WorldBytes(game->GetWorld()));
    EXPECT_EQ(record->GetNetworkHistory()->GetCount(), 1);
    // PlayedGame makes one delivery, which gives a score of 1 and a single delivery time.
    EXPECT_EQ(record->GetScore(), 1);
    ASSERT_EQ(record->GetDeliveryTimes()->Count(), 1);
    EXPECT_EQ(record->GetRewardThresholdIndex(), 4);
    EXPECT_EQ(record->GetRewardsAvailable(), 2);
    ASSERT_TRUE(record->GetRestartMapId());
    EXPECT_EQ(record->GetRestartMapId()->ToUtf8(), "") << "no restart map: the empty text";
    EXPECT_EQ(record->GetZoomEnd(), 0.5f);
    EXPECT_EQ(record->GetZoomEndTime(), game->GetZoomEndTime());
    std::vector<std::int32_t> counts;
    for (std::int32_t count : *record->GetKindCounts())
        counts.push_back(count);
    // The index is the kind and the numbers are totals: kind 1 twice and kind 2 once from the map,
    // and kind 3 once because it was earned.
    EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 2, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record->GetDailyStats()->day, 1);
    EXPECT_EQ((*(*record->GetNetworkMaxima())[3])[2], 17);
    EXPECT_EQ((*(*record->GetNetworkMinima())[6])[4], 3);
    // The rows themselves are compared, not their numbers. If the record shared a row with the
    // game, play after the save would change what was saved.
    const Ref<SavedGame::Row> savedRow = (*record->GetNetworkMaxima())[3];
    const Ref<SavedGame::Row> ownRow = (*game->networkMaxima)[3];
    EXPECT_NE(savedRow, ownRow) << "a copy of each row";
}

TEST_F(GameSaveTest, ASaveDuringTheRewardChoiceLeavesOutWhatIsNotConfirmed)
{
    Ref<GameController> game = NewGame();
    auto panel = New<ChoicePanel>();
    panel->kind = 2;
    panel->count = 1;
    // The map gives one of kind 2 and this adds a second, so the tally holds 2, of which the panel
    // reports 1 as unconfirmed.
    game->GetKindTally()->Increment(2, false);
    (*game->GetPanels())[GameController::kRewardPanel] = panel;
    struct Row
    {
        const char* name;
        std::int32_t activePanel;
        std::int32_t kindTwo;
    };
    const Row rows[] = {
        {"the choice on screen", GameController::kRewardPanel, 1},
        {"another panel", GameController::kMenuPanel, 2},
        {"no panel", -1, 2},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The panel stays in its slot for every row, so what is on screen decides alone: 2 - 1 = 1
        // with the choice active, and the full 2 otherwise.
        game->activePanel = row.activePanel;
        Ref<SavedGame> record = game->CreateSavedGame();
        EXPECT_EQ((*record->GetKindCounts())[2], row.kindTwo);
        EXPECT_EQ((*record->GetKindCounts())[1], 2) << "other kinds whole";
    }
    // Three saves have been made by now. Had one of them taken the unconfirmed asset out of the
    // tally itself, the count would have dropped below 2.
    EXPECT_EQ(game->GetKindTally()->GetCount(2), 2) << "the game's own tally is untouched";
}

TEST_F(GameSaveTest, AResumedGameIsTheSavedOne)
{
    // The catalogue gets its own definition under the saved game's map id before the bytes are
    // read, apart from the one the played game holds.
    Game::MapCatalog::GetInstance()->Add(TestMap("test-a"));
    Ref<GameController> game = PlayedGame();
    game->restartMapId = quarn::Str("test-b");
    // The record goes through bytes and back instead of being handed over as an object, so the
    // resumed game can share nothing with the played one and what was not written is missing.
    const Bytes saved = RecordBytes(game->CreateSavedGame());
    Ref<SavedGame> record = SavedGame::Read(ReaderOver(saved));
    ASSERT_TRUE(record);
    Ref<GameController> resumed = Keep(New<GameController>(record));

    Ref<WorldController> world = resumed->GetWorld();
    EXPECT_EQ(WorldBytes(world), WorldBytes(game->GetWorld())) << "the same world, stored again";
    EXPECT_EQ(RecordBytes(resumed->CreateSavedGame()), saved) << "saving again gives the same bytes";
    EXPECT_EQ(world->GetGame(), Ref<quarn::Object>(resumed));
    EXPECT_EQ(world->random, resumed->GetRandom());
    EXPECT_EQ(world->GetView()->GetParent(), Ref<Game::SceneContainer>(resumed->GetWorldRoot()));
    EXPECT_EQ(world->GetStationCentroid(), game->GetWorld()->GetStationCentroid());

    // The tally: the map's assets as the map's, the earned one earned.
    Ref<Game::KindTally> tally = resumed->GetKindTally();
    // The record's counts are totals. Kind 1 has 2, as many as the map's starting list, so none is
    // earned. Kind 3 has 1 and is not on that list, so it counts as earned.
    EXPECT_EQ(tally->GetCount(1), 2);
    EXPECT_EQ(tally->GetEarnedCount(1), 0);
    EXPECT_EQ(tally->GetEarnedCount(3), 1);

    // The records, the score, the statistics and the clock marks.
    EXPECT_EQ(resumed->GetScoreCounter()->GetCount(), 1);
    EXPECT_EQ(resumed->GetRewardsAvailable(), 2);
    EXPECT_EQ(resumed->rewardThresholdIndex, 4);
    EXPECT_EQ((*(*resumed->networkMaxima)[3])[2], 17);
    EXPECT_EQ(resumed->GetDailyStats()->GetDay(), 1);
    EXPECT_EQ(resumed->statsDay, world->GetClock()->GetDay());
    // Two roundings of the clock are at work. The hour counter takes the floor, the last hour
    // begun, and the expected hour below takes the ceiling, the next one due: at 5.25 hours they
    // would be 5 and 6.
    EXPECT_EQ(resumed->GetHourCounter(),
              static_cast<std::int32_t>(std::floor(world->GetClock()->GetTotalHoursAt(0.0f))));
    EXPECT_EQ(resumed->GetLastWeek(), game->GetLastWeek());
    EXPECT_EQ(resumed->GetNetworkHistory()->GetCount(), 1);
    ASSERT_TRUE(resumed->restartMapId);
    EXPECT_EQ(resumed->restartMapId->ToUtf8(), "test-b");

    // The zoom where the schedule stands, the clock waiting for the music.
    EXPECT_EQ(resumed->GetZoomEndTime(), game->GetZoomEndTime());
    // The expected value comes from the played game's schedule at the resumed clock's time, so the
    // zoom must be where the schedule stands and not back at its start.
    EXPECT_FLOAT_EQ(resumed->zoom->get_Value(), game->GetScheduledZoom(world->GetClock()->GetTime()));
    EXPECT_FLOAT_EQ(world->GetZoom(), resumed->zoom->get_Value());
    EXPECT_EQ(resumed->GetClockStartGate()->stateAfterStart, MusicSyncGate::kAligningPhase);
    EXPECT_EQ(resumed->GetExpectedHour(), static_cast<std::int32_t>(std::ceil(world->GetClock()->GetHourOfDay())));
    EXPECT_FALSE(resumed->IsChallenge());
    // Counted before the update, so that steps noted while the game was being built cannot pass
    // for hearing the music.
    const std::int32_t heard = resumed->audioStepTimes->Count();
    Game::SoundDirector::GetInstance()->Update(1.0f);
    EXPECT_GT(resumed->audioStepTimes->Count(), heard) << "it hears the music";
}

TEST_F(GameSaveTest, TheRecordsOddValuesResumeAsTheGameMeansThem)
{
    Ref<GameController> game = NewGame();
    struct Row
    {
        const char* name;
        float storedEndZoom;
        std::int32_t challengeId;
        const char* restartMap;
        float endZoom;
        bool challenge;
    };
    // The end zoom is used as stored when it is above 0, and otherwise the map's 0.5 takes its
    // place. 0.6 is stored because it differs from 0.5. A challenge id of 0 or more makes the game
    // a challenge, and -1 does not.
    const Row rows[] = {
        {"as saved", 0.6f, -1, "test-b", 0.6f, false},
        {"an end zoom of 0 takes the map's", 0.0f, -1, "", 0.5f, false},
        {"a negative end zoom takes the map's", -2.0f, 12, "", 0.5f, true},
        {"a challenge day 0", 0.6f, 0, "", 0.6f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new record is made for each row, as the setters below change it.
        Ref<SavedGame> record = game->CreateSavedGame();
        record->SetZoomEnd(row.storedEndZoom);
        record->SetChallengeId(row.challengeId);
        record->SetRestartMapId(quarn::Str(row.restartMap));
        Ref<GameController> resumed = Keep(New<GameController>(record));
        EXPECT_EQ(resumed->zoomEnd, row.endZoom);
        EXPECT_EQ(resumed->IsChallenge(), row.challenge);
        EXPECT_EQ(resumed->GetChallengeId(), row.challengeId);
        // The first character is tested: for the empty text it is the terminating 0, so no restart
        // map is expected. "test-b" is kept although the catalogue does not hold it.
        EXPECT_EQ(static_cast<bool>(resumed->restartMapId), *row.restartMap != 0) << "the empty text is no map";
    }
}

TEST_F(GameSaveTest, ARecordThatCannotBeResumedIsRefusedBeforeAnythingIsBuilt)
{
    Ref<GameController> game = NewGame();
    struct Row
    {
        const char* name;
        void (*damage)(const Ref<SavedGame>&);
    };
    // Each row spoils one part of a record that is otherwise good. The network tables are used up
    // to row 6 and cell 4 in PlayedGame, so 3 rows or 4 cells are too few.
    const Row rows[] = {
        {"no world", [](const Ref<SavedGame>& r) { r->SetWorld(nullptr); }},
        {"a world on a map this game lacks", [](const Ref<SavedGame>& r) { r->world->map = nullptr; }},
        {"a short record table", [](const Ref<SavedGame>& r) { r->SetNetworkMaxima(SavedGame::Table::New(3)); }},
        {"a short record row", [](const Ref<SavedGame>& r) { (*r->networkMinima)[2] = SavedGame::Row::New(4); }},
        {"a negative asset count", [](const Ref<SavedGame>& r) { (*r->kindCounts)[4] = -1; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<SavedGame> record = game->CreateSavedGame();
        row.damage(record);
        // The constructor throws, so no game comes into being and there is none to pass to Keep.
        EXPECT_TRUE(quarn::testing::Raises<quarn::InvalidOperationException>([&] { New<GameController>(record); }));
    }
}

}  // namespace GameTests::game_controller_save_tests

QUARN_DEFINE(GameTests::game_controller_save_tests::ChoicePanel);
