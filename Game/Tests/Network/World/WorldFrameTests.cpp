// The world's frame and its life on the lines' test map: lines finishing
// in a frame, the hourly step, the world rebuilt from its stored record,
// a station appearing on a link, the colour of a new line, the music's
// beat grid, the opening event and the look step's phases, and the world
// destroyed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/LineWeightsHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/StoredWorld.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Stations/StationRecord.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/TrackTestSupport.h"

namespace GameTests::world_frame_tests
{
namespace
{

using Game::Link;
using Game::LinkKind;
using Game::Station;
using Game::StationRecord;
using Game::StoredWorld;
using Game::Train;
using Game::TransitLine;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// What a world asks of its game in the frame, answered by the test.
struct FrameGame
{
    // The hook lambdas below capture nothing, so their answers live in statics. These outlast a
    // test, which is why SetUp puts both back to false.
    static inline bool s_Over = false;
    static inline bool s_Paused = false;

    // Replaces these four entries and leaves the rest of the table as it was. The lambdas ignore
    // the object they are handed, so one pair of flags speaks for whichever game a world holds.
    static void Install(Game::GameControllerHooks& hooks)
    {
        hooks.IsGameOver = [](Ref<quarn::Object>) { return s_Over; };
        hooks.IsGamePaused = [](Ref<quarn::Object>) { return s_Paused; };
        hooks.IsSpawningOn = [](Ref<quarn::Object>) { return false; };
        hooks.IsSoundSuppressed = [](Ref<quarn::Object>) { return false; };
    }
};

// Adds to the lines' test map what a whole world needs in a frame: vehicle specs, preset stations
// on the map, and game hooks with known answers. The tests write the world's fields directly to
// set up a state, then drive it through its own calls.
class WorldFrameTest : public LineTestMap
{
public:
    void SetUp() override
    {
        FrameGame::s_Over = false;
        FrameGame::s_Paused = false;
        FrameGame::Install(Game::g_GameControllerHooks);
        // Finishing takes spec 0 of this set for its train, so the set must be in place before a
        // test calls it.
        net.world->GetMap()->vehicleSpecs = track_test_support::OneSpecSet(4, 2.0f, 1.0f, 1.0f);
        // The map places the test's stations itself, without their shapes
        // (a test without the running application draws none), so that a
        // rebuilt world restores them the same way.
        for (const Ref<Station>& station : *net.world->stations)
        {
            auto definition = New<Game::StationDefinition>();
            definition->SetPosition(station->GetPosition().x, station->GetPosition().y);
            definition->SetHideShape(true);
            net.world->GetMap()->presetStations->Add(definition);
        }
    }

    // A retiring line whose one train has finished: its next step answers
    // false.
    Ref<TransitLine> Finishing(std::int32_t slot)
    {
        // The train is listed and placed on the line's first track while the line is still in
        // service, and the line is retired after that. The locomotive's state is written last, so
        // whatever state the steps before leave in it, the next step finds kHeld.
        Ref<TransitLine> line = Build({a, b}, false, slot);
        auto train = New<Train>(0, net.world->GetMap()->GetVehicleSpecs()->GetSpec(0));
        line->trains->Add(train);
        train->Place(line->GetFirstLink()->GetFirstTrack(), 0.0f, 0, nullptr, 0.0f);
        line->Retire();
        train->GetLocomotive()->state = Train::kHeld;
        return line;
    }

    // Every line of the world destroyed, the stations' ends with them.
    void ClearLines()
    {
        // Takes the line at index 0 each time, since the list shrinks under the loop. An index
        // counting upwards would skip every other line.
        while (net.world->GetLineCount() > 0)
            net.world->RemoveLine(net.world->GetLine(0));
        LineEventLog::TakeCodes();
    }
};

// The slots come in the order of the world's list, so a comparison checks both which lines are
// left and that their order held.
std::vector<std::int32_t> Slots(const Ref<WorldController>& world)
{
    std::vector<std::int32_t> slots;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
        slots.push_back(world->GetLine(i)->GetColorSlot());
    return slots;
}

TEST_F(WorldFrameTest, ALineThatFinishesGoesInTheSameFrameAndTheNextStillSteps)
{
    struct Row
    {
        const char* name;
        std::vector<bool> finishing;  // of the lines in slots 0, 1, 2, 3
        std::vector<std::int32_t> left;
    };
    // The third row catches a loop that moves on after a removal: with slots 1 and 2 finishing,
    // the line in slot 2 slides into the place of slot 1, and skipping it would leave {0, 2, 3} in
    // place of {0, 3}.
    const std::vector<Row> rows = {
        {"none", {false, false, false, false}, {0, 1, 2, 3}},
        {"the first", {true, false, false, false}, {1, 2, 3}},
        {"two in a row: the one after a removed line steps too", {false, true, true, false}, {0, 3}},
        {"two apart", {true, false, true, false}, {1, 3}},
        {"the last", {false, false, false, true}, {0, 1, 2}},
    };
    net.world->SetGame(nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ClearLines();
        // The slot doubles as the line's name in this test: it equals the position in the list at
        // the start, and it stays with the line when others go.
        for (std::int32_t slot = 0; slot < 4; ++slot)
            row.finishing[static_cast<std::size_t>(slot)] ? Finishing(slot) : Build({c, d}, false, slot);
        // One call, not two. A line skipped in this frame would go in the following one, and a
        // second call would hide the miss.
        net.world->Update(step.Get(), true);
        EXPECT_EQ(Slots(net.world.Get()), row.left);
    }
}

TEST_F(WorldFrameTest, TheHourlyStepRunsWhenTheHourOfDayChanges)
{
    struct Row
    {
        const char* name;
        float time;
        float delta;
        std::int32_t lastHour;
        bool over;
        bool runs;
        std::int32_t hour;
    };
    // An hour lasts 0.8333333 of game time, so a day lasts 20. Time 19.9 is hour 23.88, and 0.2
    // more gives 20.1, hour 24.12, which wraps to 0. In the same way 9.99 is hour 11.99 and 10.01
    // is hour 12.01. The 05:00 row has no delta at all: the step runs because the remembered hour
    // 0 differs from 5.
    const std::vector<Row> rows = {
        {"from 23 to 0", 19.9f, 0.2f, 23, false, true, 0},
        {"within hour 23", 19.9f, 0.01f, 23, false, false, 23},
        {"the clock stands once the game is over", 19.9f, 0.2f, 23, true, false, 23},
        {"the first frame of a new world, at 05:00", 4.1666665f, 0.0f, 0, false, true, 5},
        {"from 11 to 12", 9.99f, 0.02f, 11, false, true, 12},
    };
    // No stations or lines: the step's peaks come from the delivered count.
    NetworkScope bare;
    // A game object is set so that there is a game to ask whether it is over. Any object serves,
    // as the hooks do not look at it.
    bare.world->SetGame(New<quarn::Object>());
    auto delta = New<Game::TimeStep>();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        FrameGame::s_Over = row.over;
        bare.world->GetClock()->SetTime(row.time);
        bare.world->lastHour = row.lastHour;
        // With the peak at 0 and five delivered, the peak tells whether the hourly step ran: it
        // becomes 5 if so and stays 0 if not.
        bare.world->peakPassengers = 0;
        bare.world->deliveredSinceReset = 5;
        delta->SetGameDelta(row.delta);
        bare.world->Update(delta, false);
        // The clock itself does not wrap at the end of a day. The first row expects about 20.1
        // here while the hour is back at 0.
        EXPECT_EQ(bare.world->GetClock()->GetTime(), row.over ? row.time : row.time + row.delta);
        EXPECT_EQ(bare.world->lastHour, row.hour);
        EXPECT_EQ(bare.world->GetPeakPassengers(), row.runs ? 5 : 0);
    }
}

TEST_F(WorldFrameTest, AWorldRebuiltFromItsRecordStoresTheSameRecordAndCountsOnPastEveryId)
{
    // Slots 1 and 3 differ from the list positions 0 and 1, so a rebuild that numbered the lines
    // by position would show.
    Build({a, b, c}, false, 1);
    Build({d, b}, false, 3);
    net.world->GetClock()->SetTime(12.5f);
    net.world->SetFocus(0.25f, 0.75f);
    net.world->deliveredTotal = 9;
    net.world->SetStationCentroid(Vector2(50.0f, -20.0f));
    Ref<StoredWorld> record = net.world->BuildStoredWorld();
    // The bytes are taken before the constructor is given the record, so a change made to the
    // record while rebuilding cannot slip into the expected side.
    const Bytes bytes = Written([&](auto w) { record->Write(w); });

    auto rebuilt = New<WorldController>(nullptr, record);
    // The flag belongs to the rebuilding alone and must be down when the constructor returns,
    // since a world with it up does not answer as live.
    EXPECT_FALSE(rebuilt->restoring);
    // The connections are left to be worked out again after a rebuild.
    EXPECT_TRUE(rebuilt->connectionsDirty);
    EXPECT_EQ(rebuilt->GetClock()->GetTime(), 12.5f);
    EXPECT_EQ(rebuilt->GetFocus(), Vector2(0.25f, 0.75f));
    EXPECT_EQ(rebuilt->GetZoom(), 0.0f) << "the game applies its zoom schedule";
    EXPECT_EQ(rebuilt->GetStationCentroid(), Vector2(0.0f, 0.0f)) << "the game sets the centroid";
    EXPECT_EQ(rebuilt->GetDeliveredTotal(), 9);
    // An ASSERT, because the loop below indexes four stations in the rebuilt world.
    ASSERT_EQ(rebuilt->stations->Count(), 4);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ((*rebuilt->stations)[i]->GetId(), (*net.world->stations)[i]->GetId());
        EXPECT_EQ((*rebuilt->stations)[i]->GetPosition(), (*net.world->stations)[i]->GetPosition());
    }
    EXPECT_EQ(Slots(rebuilt), (std::vector<std::int32_t>{1, 3}));
    // One past the highest stored id, which is 4 here.
    EXPECT_EQ(rebuilt->nextStationId, 5);
    // The highest id is searched for across all stored lines, as the order of the links says
    // nothing about their ids.
    std::int32_t highestLink = 0;
    for (std::int32_t i = 0; i < record->GetLineCount(); ++i)
        for (const Ref<Game::StoredLink>& link : *record->GetLine(i)->links)
            highestLink = std::max(highestLink, link->id);
    // An id at or below the highest could be handed to a new link while a stored one still carries
    // it.
    EXPECT_GT(rebuilt->nextLinkId, highestLink);
    // Links given fresh ids while rebuilding would lie above the highest stored id, so this bound
    // would catch them.
    for (std::int32_t i = 0; i < rebuilt->GetLineCount(); ++i)
        for (std::int32_t k = 0; k < rebuilt->GetLine(i)->GetLinkCount(); ++k)
            EXPECT_LE(rebuilt->GetLine(i)->GetLink(k)->GetId(), highestLink) << "the stored links keep their ids";

    // Stored again before it runs on, the record is byte for byte the same
    // but for the centroid, which the rebuilt world has not taken back.
    rebuilt->SetStationCentroid(Vector2(50.0f, -20.0f));
    // Comparing the written bytes also covers the stored fields that have no check of their own
    // above.
    EXPECT_EQ(Written([&](auto w) { rebuilt->BuildStoredWorld()->Write(w); }), bytes);
}

TEST_F(WorldFrameTest, StoredStationsThreeAndSevenLeaveEightAsTheNextId)
{
    auto record = New<StoredWorld>(net.world->GetMap());
    // The ids have a gap on purpose. Counting the stations would give 3 as the next id, which is
    // already in use; one past the highest gives 8.
    for (auto [id, at] : {std::pair{3, Vector2(0, 0)}, std::pair{7, Vector2(200, 0)}})
    {
        auto station = New<StationRecord>();
        station->SetId(id);
        station->SetShape(1);
        station->SetPosition(at);
        station->SetPendingShapeTime(-1.0f);
        record->AddStation(station);
    }
    auto rebuilt = New<WorldController>(nullptr, record);
    EXPECT_EQ(rebuilt->nextStationId, 8);
    // Adding a station shows that the counter checked above is the one new ids are drawn from.
    EXPECT_EQ(rebuilt->AddStation(1, 0, false, -1, true, Vector2(400, 0))->GetId(), 8);
    // The record holds no lines, so the ids of links and peeps start from 1.
    EXPECT_EQ(rebuilt->nextLinkId, 1);
    EXPECT_EQ(rebuilt->nextPeepId, 1);
}

TEST_F(WorldFrameTest, ARecordWithoutItsMapBuildsNoWorld)
{
    auto record = New<StoredWorld>(nullptr);
    // One ordinary station is in the record, so the map is what it lacks.
    record->AddStation(a->ToRecord());
    // The exception arrives as a ManagedException whose managed type is asked for with Is, so the
    // test catches it by hand to look at both type and message. ADD_FAILURE throws nothing, so it
    // reports the case where the constructor simply returns.
    try
    {
        New<WorldController>(nullptr, record);
        ADD_FAILURE() << "a world without its map";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::InvalidOperationException>()) << e.what();
        // Matches a fragment, so the rest of the message may be reworded.
        EXPECT_NE(std::string(e.what()).find("cannot be resumed"), std::string::npos) << e.what();
    }
}

TEST_F(WorldFrameTest, AStationAppearingOnALinkSplitsIt)
{
    struct Row
    {
        const char* name;
        Vector2 at;
        bool editing;
        bool splits;
    };
    // The limit is strict: a station 0.99 from the link is taken in, one at exactly 1 is not. The
    // last row has the same position as the first, so the editing alone makes the difference.
    const std::vector<Row> rows = {
        {"on the straight link", Vector2(100.0f, 0.0f), false, true},
        {"just under 1 away", Vector2(100.0f, 0.99f), false, true},
        {"1 away", Vector2(100.0f, 1.0f), false, false},
        {"far off", Vector2(100.0f, 60.0f), false, false},
        {"on the link of a line being drawn", Vector2(100.0f, 0.0f), true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ClearLines();
        Ref<TransitLine> line = Build({a, c}, false, 0);
        Ref<Link> through = line->GetLink(0);
        if (row.editing)
            line->ExtendFrom(through, false, true);
        // Counted after ExtendFrom, which may change the number of links itself. The later
        // comparison is then about the insertion and nothing else.
        const std::int32_t links = line->GetLinkCount();
        // The station is made directly and not through the world's AddStation, so the split can be
        // put down to the insertion call below.
        auto station = New<Station>(net.world.Get(), 2, 50, 0, false, true);
        station->SetPosition(row.at.x, row.at.y);
        EXPECT_EQ(net.world->CanInsertStation(station), !row.editing);
        // The answer says whether the insertion could be carried out, not whether a link was
        // split. The rows at 1 away and far off get true although their line stays as it was;
        // false comes back for the line being drawn.
        EXPECT_EQ(net.world->InsertStationIntoLines(station), !row.editing);
        EXPECT_EQ(line->ServesStation(station), row.splits);
        if (!row.splits)
        {
            EXPECT_EQ(line->GetLinkCount(), links) << "nothing changes";
            EXPECT_EQ(through->GetKind(), LinkKind::Built);
            EXPECT_FALSE(through->IsReplaced());
            continue;
        }
        EXPECT_EQ(through->GetKind(), LinkKind::Retired) << "the old link is replaced";
        // Links are counted by kind, because the line's list may still hold the retired one. Two
        // built links are expected, one on each side of the new station, and each must have it at
        // one end.
        std::int32_t built = 0;
        for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
            if (line->GetLink(i)->GetKind() == LinkKind::Built)
            {
                ++built;
                Ref<Link> link = line->GetLink(i);
                EXPECT_TRUE(link->GetEnd0()->GetStation() == station || link->GetEnd1()->GetStation() == station);
            }
        EXPECT_EQ(built, 2);
        // The new links must join up with the rest of the line as one chain again.
        EXPECT_TRUE(line->IsChainValid());
    }
}

TEST_F(WorldFrameTest, ANewLineTakesThePreferredColourWhileItIsFree)
{
    struct Row
    {
        const char* name;
        std::vector<std::int32_t> taken;
        std::int32_t preferred;
        std::int32_t expected;
    };
    // The first free slot is the lowest: with 0 and 2 taken, it is 1. A preference of -1 means
    // none, so with 0 taken the answer is 1 again.
    const std::vector<Row> rows = {
        {"preferred free", {0, 1}, 2, 2},
        {"preferred taken: the first free", {0, 2}, 2, 1},
        {"all taken: the preferred", {0, 1, 2, 3, 4}, 2, 2},
        {"none preferred: the first free", {0}, -1, 1},
    };
    net.world->SetGame(nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ClearLines();
        // All these lines run between the same two stations, since the slot is what matters for
        // the choice.
        for (std::int32_t slot : row.taken)
            Build({a, b}, false, slot);
        EXPECT_EQ(net.world->PickLineColour(row.preferred), row.expected);
    }
    // A game without a line in its stock keeps the preferred slot.
    ClearLines();
    // Slot 2 is taken so that the two answers differ. With no line in stock the preferred 2 comes
    // back although it is in use; with one in stock the first free slot, 0, is chosen.
    Build({a, b}, false, 2);
    net.WithGame(0);
    StockStandIn::s_Stock[TransitLine::kLineItem] = 0;
    EXPECT_EQ(net.world->PickLineColour(2), 2);
    StockStandIn::s_Stock[TransitLine::kLineItem] = 1;
    EXPECT_EQ(net.world->PickLineColour(2), 0);
}

TEST_F(WorldFrameTest, TheBeatGridWithoutLineWeights)
{
    struct Row
    {
        const char* name;
        std::int32_t beat;
        std::int32_t mode;
        std::uint64_t flags;
        float expected;
    };
    // Beat reference: beat 3 at time 10.
    const std::vector<Row> rows = {
        {"mode 1 at the reference", 6, 1, 0, 10.0f},
        {"mode 1 two beats on: one hour", 8, 1, 0, 10.0f + 0.8333333f},
        {"mode 1 appearance: no lead", 8, 1, 1, 10.0f + 0.8333333f},
        {"an hour stamp", 4, 0, 0, 4.0f * 0.8333333f},
        {"an appearance sounds early", 4, 0, 1, 4.0f * 0.8333333f - 0.0314f},
        {"a shape change sounds early", 4, 2, 0x8000, 4.0f * 0.8333333f - 0.0314f},
        {"another kind on time", 4, 0, 2, 4.0f * 0.8333333f},
    };
    net.world->SetBeatReference(3, 10.0f);
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(net.world->TimeOfBeat(row.beat, row.mode, row.flags, 0, 0), row.expected) << row.name;
    // Half-hour beats counted from the reference's beat 3 (grid beat 6).
    net.world->GetClock()->SetTime(10.0f);
    // The argument is an offset from the clock's time, which stands on the reference. A beat lasts
    // 0.4167, so 0.42 is just past one beat and 0.84 just past two.
    EXPECT_EQ(net.world->BeatAtTime(0.0f), 6);
    EXPECT_EQ(net.world->BeatAtTime(0.42f), 7);
    EXPECT_EQ(net.world->BeatAtTime(0.84f), 8);
    // The count rounds down, not towards zero: -0.1 is about -0.24 of a beat and belongs to beat
    // 5, where cutting off the fraction would give 6.
    EXPECT_EQ(net.world->BeatAtTime(-0.1f), 5);
}

// Line weights whose music has beats of 0.25 hours, 4 to a bar, bars in
// groups of 2, and a swing of a tenth of an hour on every beat it is asked
// about with the key 7.
struct SwingingWeights
{
    // Each question put to GetTrackTime is noted as text, so a test can check the arguments and
    // their order in one comparison.
    static inline std::vector<std::string> s_Asked;

    // Starts from a copy of the current table, so the entries not replaced here keep working as
    // before.
    static Game::LineWeightsHooks Hooks()
    {
        Game::LineWeightsHooks hooks = Game::g_LineWeightsHooks;
        hooks.GetBeatLength = [](Ref<quarn::Object>) { return 0.25f; };
        hooks.GetBeatsPerBar = [](Ref<quarn::Object>) { return std::int32_t(4); };
        hooks.GetBarsPerGroup = [](Ref<quarn::Object>) { return std::int32_t(2); };
        hooks.GetTrackTime = [](Ref<quarn::Object>, std::int32_t a, std::uint64_t mask, std::int32_t filter,
                                bool flag) {
            s_Asked.push_back(std::to_string(a) + " " + std::to_string(mask) + " " + std::to_string(filter) + " " +
                              (flag ? "flag" : "no flag"));
            return filter == 7 ? 0.1f : 0.0f;
        };
        return hooks;
    }
};

TEST_F(WorldFrameTest, TheBeatGridOfTheLineWeightsWithTheirSwing)
{
    // The table is global, so the old one is kept and put back at the end for the tests that
    // follow.
    const Game::LineWeightsHooks kept = Game::g_LineWeightsHooks;
    Game::g_LineWeightsHooks = SwingingWeights::Hooks();
    // The list is static and the first entry is checked below, so entries from an earlier run have
    // to go.
    SwingingWeights::s_Asked.clear();
    net.world->SetLineWeights(New<quarn::Object>());
    net.world->SetBeatReference(3, 10.0f);
    struct Row
    {
        const char* name;
        std::int32_t beat;
        std::int32_t mode;
        std::uint64_t flags;
        std::int32_t key;
        float expected;
    };
    // The reference's 3 hours are 12 beats of 0.25. Beat 16 is four beats later, one hour, at
    // 10.8333. The swing is given in hours and scaled like them: 0.1 adds 0.0833. In the last row
    // swing and lead both apply: 3.3333 + 0.0833 - 0.0314 = 3.3853.
    const std::vector<Row> rows = {
        {"mode 1: four beats an hour from the reference's beat 12", 16, 1, 0, 0, 10.0f + 0.8333333f},
        {"mode 1 with the swing", 16, 1, 0, 7, 10.0f + 0.8333333f + 0.8333333f * 0.1f},
        {"an hour stamp with the swing", 4, 0, 0, 7, 4.0f * 0.8333333f + 0.8333333f * 0.1f},
        {"an early appearance with the swing", 4, 0, 1, 7, 4.0f * 0.8333333f + 0.8333333f * 0.1f - 0.0314f},
    };
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(net.world->TimeOfBeat(row.beat, row.mode, row.flags, row.key, 1), row.expected) << row.name;
    // Looks at the first question alone, so the number of times the world asks is left open. The
    // last argument of TimeOfBeat, 1, arrives as true.
    EXPECT_EQ(SwingingWeights::s_Asked.front(), "16 0 0 flag") << "the beat, the kinds, the key and the flag";

    // Beats of 0.25 hours in groups of 2 from the reference (12 beats in,
    // an even count): grid beats 12, 14, ... each 0.2083 game time apart.
    net.world->GetClock()->SetTime(10.0f);
    EXPECT_EQ(net.world->BeatAtTime(0.0f), 12);
    // 0.21 is just past one step of 0.2083 and 0.43 just past two, 0.4167.
    EXPECT_EQ(net.world->BeatAtTime(0.21f), 14);
    EXPECT_EQ(net.world->BeatAtTime(0.43f), 16);
    // The weights leave the world before the hooks that answer for them are replaced.
    net.world->SetLineWeights(nullptr);
    Game::g_LineWeightsHooks = kept;
}

TEST_F(WorldFrameTest, TheOpeningEventOnceAndTheLookStepsPhases)
{
    // The hook's lambda captures nothing, so it can write to statics but not to ordinary locals.
    // They are emptied first because they keep their contents if the test is repeated.
    static std::vector<std::uint64_t> s_Kinds;
    static std::vector<float> s_Pans;
    s_Kinds.clear();
    s_Pans.clear();
    Game::SoundHooks kept = Game::g_SoundHooks;
    Game::g_SoundHooks.PostLinkEvent = [](std::uint64_t kind, Ref<Game::GameClock>, Ref<TransitLine>, double, float pan,
                                          float) {
        s_Kinds.push_back(kind);
        s_Pans.push_back(pan);
    };
    net.world->SetGame(nullptr);
    // Called twice, so that an event posted on each call would leave two entries in the lists.
    net.world->UpdateSounds(0.1f);
    net.world->UpdateSounds(0.1f);
    Game::g_SoundHooks = kept;
    EXPECT_EQ(s_Kinds, std::vector<std::uint64_t>{WorldController::kOpeningEvent});
    EXPECT_EQ(s_Pans, std::vector<float>{0.5f});

    // The phase counts 0-3 while the game runs and stands while it is
    // paused.
    net.world->SetGame(New<quarn::Object>());
    std::vector<std::int32_t> phases;
    for (bool paused : {false, false, true, false, false, false, true})
    {
        FrameGame::s_Paused = paused;
        net.world->UpdateStationLooks(step.Get());
        phases.push_back(net.world->stationStepPhase);
    }
    // From 0 the phase goes to 1 and 2, stays at 2 for the paused call, goes on to 3, wraps to 0,
    // then 1, and stays at 1 for the last pause.
    EXPECT_EQ(phases, (std::vector<std::int32_t>{1, 2, 2, 3, 0, 1, 1}));
}

TEST_F(WorldFrameTest, StationsOfATypeComeInAListOfTheirOwn)
{
    Ref<WorldController::StationList> first = net.world->GetStationsOfType(1);
    // The four stations of the test map are all of type 1.
    ASSERT_EQ(first->Count(), 4);
    net.AddStation(50.0f, 90.0f, 2);
    Ref<WorldController::StationList> second = net.world->GetStationsOfType(2);
    EXPECT_EQ(second->Count(), 1);
    // If both calls filled one shared list, the first caller would now see a single station of
    // type 2.
    EXPECT_EQ(first->Count(), 4) << "the first caller's list is still whole";
}

TEST_F(WorldFrameTest, AResetWorldStartsAgainFromItsFirstIds)
{
    Build({a, b, c}, false, 0);
    net.world->SetGame(nullptr);
    // The clock and the fields below get values that differ from those of a new world, so a field
    // the reset passed over would show.
    net.world->GetClock()->SetTime(33.0f);
    net.world->deliveredTotal = 12;
    net.world->deliveryCount = 4;
    net.world->lastHour = 7;
    net.world->openingEventPosted = true;
    net.world->panOffset = Vector2(5.0f, 6.0f);
    net.world->Reset();
    EXPECT_EQ(net.world->GetLineCount(), 0);
    EXPECT_EQ(net.world->stations->Count(), 0);
    // The clock goes back to the start time of a world, which has a constant of its own.
    EXPECT_EQ(net.world->GetClock()->GetTime(), Game::GameClock::kWorldStartTime);
    EXPECT_EQ(net.world->GetDeliveredTotal(), 0);
    EXPECT_EQ(net.world->GetDeliveryCount(), 0);
    EXPECT_EQ(net.world->lastHour, 0);
    EXPECT_FALSE(net.world->openingEventPosted);
    EXPECT_EQ(net.world->panOffset, Vector2(0.0f, 0.0f));
    // Stations and links had used up ids before the reset, so 1 shows that the counters went back
    // too. It also shows that the world can be built on again.
    EXPECT_EQ(net.world->AddStation(1, 0, false, -1, true, Vector2(0, 0))->GetId(), 1);
    EXPECT_EQ(net.world->TakeLinkId(), 1);
}

TEST_F(WorldFrameTest, TheSwitchesShowAndHideTheirLayers)
{
    using Game::MapView;
    Ref<Game::MapView> view = net.world->GetView();
    // Reads the layer afresh at each call, so the one lambda serves before and after a switch.
    auto visible = [&](std::int32_t layer) { return view->GetLayer(layer)->get_IsVisible(); };
    Build({a, b}, false, 0);
    net.world->SetShowNetwork(false);
    for (std::int32_t layer : {MapView::kCapLayer, MapView::kVehicleLayer, MapView::kLineMeshLayer, MapView::kHaloLayer,
                               MapView::kStationLayer})
        EXPECT_FALSE(visible(layer)) << "layer " << layer;
    EXPECT_TRUE(visible(MapView::kLinkLayer)) << "the links themselves stay";
    EXPECT_FALSE(a->IsShown());
    net.world->SetShowNetwork(true);
    EXPECT_TRUE(visible(MapView::kStationLayer));
    EXPECT_TRUE(a->IsShown());

    struct Row
    {
        std::int32_t asked;
        std::vector<std::int32_t> switched;
    };
    // The line meshes and their halos are switched as a pair, whichever of the two is asked for.
    // Asking for the station layer changes nothing here; that layer follows SetShowNetwork.
    const std::vector<Row> rows = {
        {MapView::kMarkerLayer, {MapView::kMarkerLayer}},
        {MapView::kLineMeshLayer, {MapView::kLineMeshLayer, MapView::kHaloLayer}},
        {MapView::kHaloLayer, {MapView::kLineMeshLayer, MapView::kHaloLayer}},
        {MapView::kRegionLayer, {MapView::kRegionLayer}},
        {MapView::kStationLayer, {}},
    };
    for (const Row& row : rows)
    {
        net.world->SetLayerVisible(row.asked, false);
        // Goes through all layers, not just the one asked for, so a layer switched by mistake is
        // caught as well.
        for (std::int32_t layer = 0; layer < MapView::kLayerCount; ++layer)
        {
            const bool switched = std::find(row.switched.begin(), row.switched.end(), layer) != row.switched.end();
            EXPECT_EQ(visible(layer), !switched) << "asked " << row.asked << ", layer " << layer;
        }
        // Shows the layer again, because the next row expects every layer visible except its own.
        net.world->SetLayerVisible(row.asked, true);
    }
}

TEST_F(WorldFrameTest, StationsNotYetThereAreTakenOffTheEnd)
{
    net.world->SetGame(nullptr);
    Ref<Station> soon = net.world->AddStation(1, 40, false, -1, true, Vector2(-200, 100));
    Ref<Station> later = net.world->AddStation(2, 60, false, -1, true, Vector2(-300, 100));
    // Had it appeared already, its removal below would prove nothing about stations still to come.
    ASSERT_FALSE(soon->HasAppeared());
    ASSERT_EQ(net.world->stations->Count(), 6);
    net.world->RemoveUnappearedStations(-1);
    ASSERT_EQ(net.world->stations->Count(), 4) << "the four there from the start stay";
    // The fourth place still holds d, so the removal took the two added stations and left the
    // earlier ones in order.
    EXPECT_EQ((*net.world->stations)[3], d);
    EXPECT_FALSE(net.world->GetStationById(later->GetId()));
}

TEST_F(WorldFrameTest, TheStatisticsResetKeepsTheDeliveredTotal)
{
    // The two deliveries add up to 2 + 1 = 3 transfers, 3.5 + 1.5 = 5 of journey time and 6 + 2 =
    // 8 of age. These numbers are exact as floats, so plain equality will do.
    net.world->RecordDelivery(2, 3.5f, 6.0f);
    net.world->RecordDelivery(1, 1.5f, 2.0f);
    net.world->RecordSpawn();
    EXPECT_EQ(net.world->GetDeliveredSinceReset(), 2);
    EXPECT_EQ(net.world->GetTransferSum(), 3);
    EXPECT_EQ(net.world->GetJourneyTimeSum(), 5.0f);
    EXPECT_EQ(net.world->GetAgeSum(), 8.0f);
    EXPECT_EQ(net.world->GetTotalPassengerAge(), 8.0f) << "nobody waiting or aboard";
    // The peaks are written by hand, as no hourly step runs in this test to raise them.
    net.world->peakCapacity = 9;
    net.world->peakNetworkLength = 400.0f;
    net.world->ResetStatistics();
    // The one figure that survives: the total still counts both deliveries while the count since
    // the reset returns to 0.
    EXPECT_EQ(net.world->GetDeliveredTotal(), 2);
    EXPECT_EQ(net.world->GetDeliveredSinceReset(), 0);
    EXPECT_EQ(net.world->GetSpawnedPassengers(), 0);
    EXPECT_EQ(net.world->GetTransferSum(), 0);
    EXPECT_EQ(net.world->GetAgeSum(), 0.0f);
    EXPECT_EQ(net.world->GetPeakCapacity(), 0);
    EXPECT_EQ(net.world->GetPeakNetworkLength(), 0.0f);
}

// The tally of the game stand-in: every grant counted in its total and
// added to the stock; those from the map counted apart.
struct GrantingGame
{
    static inline std::array<std::int32_t, 10> s_Totals{};
    static inline std::int32_t s_FromMap = 0;

    // Clears the tally but not the stock, which belongs to StockStandIn. A test that starts over
    // has to empty that itself.
    static void Install(Game::GameControllerHooks& hooks)
    {
        s_Totals = {};
        s_FromMap = 0;
        hooks.GrantItem = [](Ref<quarn::Object>, std::int32_t kind, bool fromMap) {
            // at() throws for a kind outside the ten, where a plain index would write past the
            // array.
            ++s_Totals.at(static_cast<std::size_t>(kind));
            ++StockStandIn::s_Stock.at(static_cast<std::size_t>(kind));
            s_FromMap += fromMap ? 1 : 0;
        };
        // Gives the world its view of what has been granted so far, from which it can tell how
        // many are still due.
        hooks.GetTallyTotal = [](Ref<quarn::Object>, std::int32_t kind) {
            return s_Totals.at(static_cast<std::size_t>(kind));
        };
    }
};

TEST_F(WorldFrameTest, TheInventoryIsGrantedThenClaimedByTheNetwork)
{
    GrantingGame::Install(Game::g_GameControllerHooks);
    net.world->GetMap()->startingItems->Add(TransitLine::kLineItem);
    net.world->GetMap()->startingItems->Add(TransitLine::kLineItem);
    Build({a, b}, false, 0);
    Build({c, d}, false, 1);
    net.WithGame(0);
    auto stored = quarn::Array<std::int32_t>::New(WorldController::kTallyKinds);
    (*stored)[TransitLine::kLineItem] = 3;
    (*stored)[6] = 2;
    // Traced for the line item: the map gives 2, one more brings the tally to the stored 3, and
    // the two lines claim 2, which leaves 1 in stock. Kind 6 is not among the starting items, so
    // both of its grants come from the stored tally, and no line claims them.
    EXPECT_TRUE(net.world->RestoreInventory(stored));
    EXPECT_EQ(GrantingGame::s_FromMap, 2) << "the map's starting items";
    EXPECT_EQ(GrantingGame::s_Totals[TransitLine::kLineItem], 3) << "granted up to the stored count, not past it";
    EXPECT_EQ(GrantingGame::s_Totals[6], 2);
    EXPECT_EQ(StockStandIn::s_Stock[TransitLine::kLineItem], 1) << "the two lines took theirs";
    EXPECT_EQ(StockStandIn::s_Stock[6], 2);

    // A network that needs more than the tally holds: the claim fails.
    GrantingGame::Install(Game::g_GameControllerHooks);
    // Without this, what the first half left in the stock could pay for the lines again.
    StockStandIn::s_Stock = {};
    net.world->GetMap()->startingItems->Clear();
    // One line item for two lines, and no stored tally to add more: the second line finds nothing
    // to claim.
    net.world->GetMap()->startingItems->Add(TransitLine::kLineItem);
    EXPECT_FALSE(net.world->RestoreInventory(nullptr));
    // Without a game there is nothing to grant or claim.
    net.world->SetGame(nullptr);
    // Nothing to do counts as success, though the same network failed its claim just above.
    EXPECT_TRUE(net.world->RestoreInventory(nullptr));
}

TEST_F(WorldFrameTest, ADestroyedWorldIsEmptyAndStaysSo)
{
    Build({a, b, c}, false, 0);
    net.world->SetGame(nullptr);
    net.world->Destroy();
    EXPECT_TRUE(net.world->IsDestroyed());
    EXPECT_EQ(net.world->GetLineCount(), 0);
    EXPECT_EQ(net.world->stations->Count(), 0);
    EXPECT_FALSE(net.world->GetSpawner()->world) << "the spawner is detached";
    // Read after the destruction, so the comparison at the end covers the calls that follow and
    // not Destroy itself.
    const float time = net.world->GetClock()->GetTime();
    // A second Destroy must pass without harm, as the world is already empty.
    net.world->Destroy();
    // The step needs a real length: with a delta of 0 the clock would stand still even in a
    // running world.
    step->SetGameDelta(1.0f);
    net.world->Update(step.Get(), false);
    net.world->UpdateSounds(0.1f);
    net.world->UpdateStationLooks(step.Get());
    EXPECT_EQ(net.world->GetClock()->GetTime(), time) << "a destroyed world has no frame";
}

// The game's state as the world forwards it to its stations.
TEST_F(WorldFrameTest, TheGameStateQueriesForwardTheGamesFlags)
{
    struct Row
    {
        const char* name;
        bool game;
        bool restoring;
        std::int32_t mode;
        bool switchOff;
        std::int32_t switchValue;
        bool live;
        std::int32_t extra;
        bool plain;
        bool modeOne;
    };
    // The rows come down to four rules. The game is live when the world is not being rebuilt and
    // there is either no game or the first station switch is off. The extra is the switch value,
    // or 0 without a game. With a game, mode 1 is mode one and any other mode listed here is
    // plain. Without a game both are false, even where the hook would answer 1.
    const std::vector<Row> rows = {
        {"without a game", false, false, 1, false, 2, true, 0, false, false},
        {"without a game, rebuilding", false, true, 0, true, -1, false, 0, false, false},
        {"mode 0, the first station switch set", true, false, 0, false, -1, false, -1, true, false},
        {"mode 0, the first station switch cleared", true, false, 0, true, 0, true, 0, true, false},
        {"mode 1", true, false, 1, true, 2, true, 2, false, true},
        {"mode 1 while rebuilding", true, true, 1, true, 2, false, 2, false, true},
        {"mode 2", true, false, 2, false, -1, false, -1, true, false},
    };
    // Statics again, for lambdas without captures. Each row sets all three before it asks, so
    // nothing carries over from the row before.
    static std::int32_t s_Mode = 0;
    static bool s_SwitchOff = false;
    static std::int32_t s_SwitchValue = 0;
    Game::g_GameControllerHooks.GetGameMode = [](Ref<quarn::Object>) { return s_Mode; };
    Game::g_GameControllerHooks.IsStationSwitchOff = [](Ref<quarn::Object>) { return s_SwitchOff; };
    Game::g_GameControllerHooks.GetStationSwitchValue = [](Ref<quarn::Object>) { return s_SwitchValue; };
    Ref<WorldController> world = net.world.Get();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        s_Mode = row.mode;
        s_SwitchOff = row.switchOff;
        s_SwitchValue = row.switchValue;
        world->SetGame(row.game ? New<quarn::Object>() : nullptr);
        world->restoring = row.restoring;
        EXPECT_EQ(world->IsGameLive(), row.live);
        EXPECT_EQ(world->GetGameExtra(), row.extra);
        EXPECT_EQ(world->IsPlainMode(), row.plain);
        EXPECT_EQ(world->IsModeOne(), row.modeOne);
        // The spawn rate has a query of its own, which must agree with the general one in every
        // row.
        EXPECT_EQ(world->IsModeOneForSpawnRate(), row.modeOne);
    }
    // The last row already leaves this false. Setting it here keeps that so if the rows are
    // reordered or more are added.
    world->restoring = false;
    world->SetGame(nullptr);
}

}  // namespace
}  // namespace GameTests::world_frame_tests
