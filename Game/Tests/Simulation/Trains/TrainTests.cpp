// Trains on a hand-built line: restoring from records (good and damaged),
// composition and its queries, held copies, the stock, the stored record's
// bytes, the journey-time estimates, and a layout that allocates nothing.
// What needs passengers (their figures need the running player) is in
// Tests/Player/TrainPlayerTests.cpp.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/TrackTestSupport.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Platform/Quarn/Collector/Collector.h"
#include "Platform/Quarn/IO/MemoryStream.h"

namespace GameTests::train_tests
{
namespace
{

using Game::Carriage;
using Game::Link;
using Game::Locomotive;
using Game::Peep;
using Game::PeepRecord;
using Game::Station;
using Game::Track;
using Game::Train;
using Game::TrainRecord;
using Game::TrainSet;
using Game::TrainSpec;
using Game::TransitLine;
using Game::VehicleRecord;
using quarn::New;
using quarn::Ref;

// A two-link line a - b - c along the x axis: link 0 of length 100 (pieces
// 40 and 60), link 1 of length 60, both Built, with a train set of one kind
// 2 spec (top speed 2, acceleration 1) and 4 seats a vehicle.
class TrainTest : public ::testing::Test
{
protected:
    // Members are made in the order they are declared, so the scope has to come before the
    // stations and the line that are built through it.
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(100, 0, 2);
    quarn::Handle<Station> c = net.AddStation(160, 0, 4);
    quarn::Handle<TransitLine> line = net.NewLine(a);
    quarn::Handle<Link> first;
    quarn::Handle<Link> second;
    quarn::Handle<TrainSpec> spec;

    void SetUp() override
    {
        // The new line already has a link 0 starting at a. It is finished at b first, because the
        // second link is extended from it and then finished at c.
        first = NetworkScope::Finish(line->GetLink(0), b);
        second = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
        // The last argument is the x where the first piece begins: 40 + 60 covers 0 to 100, and
        // the next link's 60 covers 100 to 160, matching the stations.
        Lay(first, {40, 60}, 0);
        Lay(second, {60}, 100);
        auto set = New<TrainSet>();
        set->SetSeatCount(4);
        Ref<TrainSpec> made = New<TrainSpec>();
        made->set = set;
        made->SetId(Game::TallyKind::Locomotive);
        made->SetMaxSpeed(2.0f);
        made->SetAcceleration(1.0f);
        set->specs->Add(made);
        spec = quarn::Handle<TrainSpec>(made);
        // Restoring looks a record's kind up in the map's set, so the set has to be on the map
        // before a test calls FromRecord.
        net.world->GetMap()->vehicleSpecs = set;
    }

    static void Lay(const Ref<Link>& link, std::vector<float> pieces, float x)
    {
        track_test_support::LayStraight(link, pieces, x);
    }

    // A record of train 7 on `link` with `vehicles` vehicles of no passengers.
    static Ref<TrainRecord> Record(const Ref<Link>& link, float offset, float speed, std::int32_t vehicles = 1)
    {
        auto record = New<TrainRecord>();
        record->index = 7;
        record->linkId = link->GetId();
        record->offset = offset;
        record->speed = speed;
        // Kind 2 is the one spec of the fixture's set, so the lookup succeeds unless a test
        // changes this id. The vehicles below get the indices 0 to vehicles - 1.
        record->specId = 2;
        for (std::int32_t i = 0; i < vehicles; ++i)
            record->vehicles->Add(New<VehicleRecord>(i));
        return record;
    }

    // Makes train 1 standing on the first link. The locomotive comes with Place, so the train has
    // carriages + 1 vehicles: NewTrain(5) has 6. The null train and the -1 mean nothing is copied
    // and no vehicle is held.
    Ref<Train> NewTrain(std::int32_t carriages, float at = 10.0f)
    {
        auto train = New<Train>(1, spec.Get());
        line->trains->Add(train);
        train->Place(first->GetFirstTrack(), at, 0, nullptr, -1.0f);
        for (std::int32_t i = 0; i < carriages; ++i)
            train->AddCarriage(nullptr, -1.0f);
        return train;
    }
};

// ---- Restoring ----

TEST_F(TrainTest, RecordsRestoreRunningOrStoppedAtAnEnd)
{
    struct Case
    {
        const char* name;
        float offset;
        float speed;
        float restoredOffset;
        bool stopped;
        bool atFinish;
    };
    // A record stands at an end when its speed is 0 and its offset, once clamped to the link's
    // length of 100, is at that end. So 102.5 becomes 100 and counts as the finish, while 100 at
    // speed 0.5 stays running.
    const Case cases[] = {
        {"standing at the finish end", 100.0f, 0.0f, 100.0f, true, true},
        {"moving: no target", 100.0f, 0.5f, 100.0f, false, false},
        {"standing at the start end", 0.0f, 0.0f, 0.0f, true, false},
        {"at rest between the ends: left running", 30.0f, 0.0f, 30.0f, false, false},
        {"off the link: clamped, then standing at the finish", 102.5f, 0.0f, 100.0f, true, true},
    };
    for (const Case& row : cases)
    {
        Ref<Train> train = Train::FromRecord(line, Record(first, row.offset, row.speed));
        ASSERT_TRUE(train) << row.name;
        EXPECT_FLOAT_EQ(train->GetOffset(), row.restoredOffset) << row.name;
        EXPECT_EQ(train->stopped, row.stopped) << row.name;
        EXPECT_EQ(train->GetLocomotive()->GetSpeed(), row.speed) << row.name;
        if (row.stopped)
        {
            EXPECT_EQ(train->targetEnd, row.atFinish ? first->GetEnd1() : first->GetEnd0()) << row.name;
            // A restored train at an end starts with alighting, unlike a newly placed one, which
            // starts with boarding.
            EXPECT_EQ(train->stopState, Train::kAlighting) << row.name;
        }
        else
        {
            EXPECT_FALSE(train->targetEnd) << row.name;
        }
        // Takes the train off the link before the next row restores train 7 on the same link.
        train->RemoveVehicles(false);
    }
}

TEST_F(TrainTest, DamagedRecordsAreRefusedWholeWithTheTrainNamed)
{
    // One way to spoil a record. The damage is a plain function pointer, so its lambdas cannot
    // capture and have to work on the record they are given.
    struct Case
    {
        const char* name;
        void (*damage)(TrainRecord&);
        const char* reason;
    };
    const Case cases[] = {
        {"a NaN place", [](TrainRecord& r) { r.offset = std::nanf(""); }, "not a number"},
        {"an infinite speed", [](TrainRecord& r) { r.speed = std::numeric_limits<float>::infinity(); }, "speed"},
        {"a negative speed", [](TrainRecord& r) { r.speed = -1.0f; }, "speed"},
        {"a direction of 2", [](TrainRecord& r) { r.direction = 2; }, "direction"},
        {"no vehicles", [](TrainRecord& r) { r.vehicles->Clear(); }, "no vehicles"},
        {"more vehicles than ids hold",
         [](TrainRecord& r) {
             // Indices 2 to 299 join the two vehicles already there, 300 in all. Some indices are
             // also above 255, but the one message expected is about the count.
             for (std::int32_t i = 2; i < 300; ++i)
                 r.vehicles->Add(New<VehicleRecord>(i));
         },
         "more than a train"},
        {"two vehicles of one index", [](TrainRecord& r) { (*r.vehicles)[1]->SetIndex(0); }, "two vehicles"},
        {"a vehicle index out of range", [](TrainRecord& r) { (*r.vehicles)[1]->SetIndex(256); }, "outside 0-255"},
        {"a passenger of no station kind",
         [](TrainRecord& r) { (*r.vehicles)[1]->AddPassenger(New<PeepRecord>(4, 3, 0, 1.0f)); }, "passenger"},
        {"a train number out of range", [](TrainRecord& r) { r.index = 300; }, "outside 0-255"},
    };
    for (const Case& row : cases)
    {
        // Two sound vehicles, with indices 0 and 1, so that a row can damage the second while the
        // first stays good.
        Ref<TrainRecord> record = Record(first, 10.0f, 0.0f, 2);
        row.damage(*record);
        LogCapture log;
        EXPECT_FALSE(Train::FromRecord(line, record)) << row.name;
        ASSERT_EQ(log.Texts().size(), 1u) << row.name;
        // The number is read after the damage, so the last row expects "train 300" and the others
        // "train 7".
        EXPECT_NE(log.Texts()[0].find("train " + std::to_string(record->index)), std::string::npos) << row.name;
        EXPECT_NE(log.Texts()[0].find(row.reason), std::string::npos) << row.name << ": " << log.Texts()[0];
        // A refusal must come before anything is put on the link. Otherwise a record with a bad
        // second vehicle would leave the first one counted there.
        EXPECT_EQ(first->GetTrainCount(), 0) << row.name << ": nothing half placed";
        EXPECT_EQ(first->GetVehicleCount(), 0) << row.name;
    }
    // A line without links has nowhere to put a train.
    Ref<TransitLine> bare = net.NewLine(net.AddStation(500, 500));
    // A new line comes with a link, so the list is emptied by hand to get a line without one.
    bare->links->Clear();
    LogCapture log;
    EXPECT_FALSE(Train::FromRecord(bare, Record(first, 0, 0)));
    EXPECT_NE(log.Texts().at(0).find("no link"), std::string::npos);
}

TEST_F(TrainTest, AGoneLinkOrAnUnknownKindFallsBackWithAWarning)
{
    Ref<TrainRecord> record = Record(first, 50.0f, 1.0f);
    // Neither id exists here. The two faults are handled apart, so the train is still made and
    // there are two warnings, one for the link and one for the kind.
    record->linkId = 999;
    record->specId = 9;
    LogCapture log;
    Ref<Train> train = Train::FromRecord(line, record);
    ASSERT_TRUE(train);
    EXPECT_EQ(train->GetSpec(), spec.Get()) << "the set's first kind";
    EXPECT_EQ(train->GetDirectedLink().link, line->GetHeadLink());
    // The recorded 50 was a place on the lost link, so it is dropped and the train begins at the
    // start of the head link.
    EXPECT_EQ(train->GetOffset(), 0.0f);
    EXPECT_EQ(log.Texts().size(), 2u);
}

TEST_F(TrainTest, TheStoredRecordRoundTripsAndRefusesTruncatedBytes)
{
    Ref<Train> train = NewTrain(2);
    // Held vehicles are left out of the record, so the three vehicles become two.
    train->GetVehicle(1)->SetState(Train::kHeld);
    train->GetLocomotive()->SetSpeed(1.5f);
    Ref<TrainRecord> record = train->ToRecord();
    ASSERT_EQ(record->vehicles->Count(), 2) << "the held carriage is left out";
    EXPECT_EQ(record->specId, 2);

    auto stream = New<quarn::MemoryStream>();
    record->Write(New<quarn::BinaryWriter>(stream));
    // 7 int32/floats, then two vehicles of 2 int32 each, no passengers.
    EXPECT_EQ(stream->get_Length(), 7 * 4 + 2 * 8);
    // Writing left the position at the end, so it goes back to 0 before reading.
    stream->set_Position(0);
    Ref<TrainRecord> read = TrainRecord::Read(New<quarn::BinaryReader>(stream));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->index, 1);
    EXPECT_EQ(read->linkId, first->GetId());
    EXPECT_FLOAT_EQ(read->offset, 10.0f);
    EXPECT_FLOAT_EQ(read->speed, 1.5f);
    EXPECT_EQ(read->vehicles->Count(), 2);

    Ref<quarn::Array<std::uint8_t>> bytes = stream->ToArray();
    // The whole record is 44 bytes, with the vehicles starting at 28. The cuts fall inside the
    // first field (3), one byte short of the vehicles (27), inside the first vehicle (30) and
    // inside the second (40).
    for (std::int32_t cut : {3, 27, 30, 40})
    {
        auto shorter = New<quarn::MemoryStream>(quarn::Array<std::uint8_t>::New(cut), true);
        Ref<quarn::Array<std::uint8_t>> head = quarn::Array<std::uint8_t>::New(cut);
        for (std::int32_t i = 0; i < cut; ++i)
            (*head)[i] = (*bytes)[i];
        shorter = New<quarn::MemoryStream>(head, false);
        LogCapture log;
        // A record cut short gives null and a log line, not a partly filled record.
        EXPECT_FALSE(TrainRecord::Read(New<quarn::BinaryReader>(shorter))) << cut << " bytes";
        EXPECT_FALSE(log.Texts().empty()) << cut << " bytes";
    }
}

// A line's record holds its trains' records, less those whose locomotive is
// a held copy, and none when asked for none.
TEST_F(TrainTest, ALineRecordsItsTrainsButNotHeldCopies)
{
    Ref<Train> running = NewTrain(1);
    auto copy = New<Train>(2, spec.Get());
    line->trains->Add(copy);
    // Passing a train to copy and a delay makes the new train's vehicles held, and a held
    // locomotive is what keeps the train out of the line's record.
    copy->Place(second->GetFirstTrack(), 5.0f, 0, running, 1.0f);
    ASSERT_EQ(copy->GetLocomotive()->GetState(), Train::kHeld);

    Ref<Game::StoredLine> stored = line->ToStored(false, true);
    ASSERT_EQ(stored->trains->Count(), 1);
    EXPECT_EQ((*stored->trains)[0]->index, running->index);
    EXPECT_EQ((*stored->trains)[0]->vehicles->Count(), 2);
    // The second flag asks for the trains. Without it the list is there but empty.
    EXPECT_EQ(line->ToStored(false, false)->trains->Count(), 0);
    copy->RemoveVehicles(false);
}

// ---- Composition ----

TEST_F(TrainTest, PlacedTrainsStandBoardingAndShapelessEndsStartAtTheOtherEnd)
{
    Ref<Train> train = NewTrain(0, 10.0f);
    EXPECT_TRUE(train->stopped);
    // Although placed 10 along the link, the train counts as standing at the link's start, with
    // boarding under way.
    EXPECT_EQ(train->stopState, Train::kBoarding);
    EXPECT_EQ(train->targetEnd, first->GetEnd0());
    EXPECT_FLOAT_EQ(train->GetOffset(), 10.0f);
    EXPECT_EQ(first->GetTrainCount(), 1);

    a->hideShape = true;
    auto other = New<Train>(2, spec.Get());
    line->trains->Add(other);
    // Asked for offset 0 at a station whose shape is hidden, the train goes to the far end: 40 +
    // 60 = 100, which is also x = 100.
    other->Place(first->GetFirstTrack(), 0.0f, 0, nullptr, -1.0f);
    EXPECT_FLOAT_EQ(other->GetOffset(), 100.0f) << "from the end of the link's last piece";
    EXPECT_EQ(other->position, OmbraEngine::Vector2(100, 0));
}

TEST_F(TrainTest, CopyingATrainAddsHeldCopiesOfItsUnpartneredCarriages)
{
    Ref<Train> old = NewTrain(3);
    // Gives carriage 2 a partner, so it is not copied. Of the four old vehicles, the locomotive
    // and carriages 1 and 3 remain.
    old->GetVehicle(2)->SetPartner(old->GetVehicle(1));
    auto copy = New<Train>(2, spec.Get());
    line->trains->Add(copy);
    copy->Place(second->GetFirstTrack(), 5.0f, 0, old, 1.0f);
    ASSERT_EQ(copy->GetVehicleCount(), 3);
    EXPECT_EQ(copy->GetLocomotive()->GetPartner(), old->GetLocomotive());
    EXPECT_EQ(old->GetLocomotive()->GetPartner(), copy->GetLocomotive());
    // The delays fit 1 + 0.2 times the vehicle's index in the old train: 0, 1 and 3 give 1.0, 1.2
    // and 1.6. The missing 1.4 belongs to the carriage that was not copied.
    const float delays[] = {1.0f, 1.2f, 1.6f};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(copy->GetVehicle(i)->GetState(), Train::kHeld) << i;
        Ref<Game::TweenManager::TargetTweenList> tweens =
            Game::TweenManager::TweensWithTarget(copy->GetVehicle(i), false);
        ASSERT_EQ(tweens->Count(), 1) << i;
        EXPECT_FLOAT_EQ((*tweens)[0]->delay, delays[i]) << i;
    }
    EXPECT_FALSE(copy->GetVehicle(1)->GetPartner()) << "only the locomotives are partners";
    EXPECT_EQ(copy->ToRecord()->vehicles->Count(), 0) << "held copies are not stored";
    copy->RemoveVehicles(false);
    // The partner link runs both ways, so removing the copy must also clear it on the old
    // locomotive, which would otherwise point at a vehicle that is gone.
    EXPECT_EQ(old->GetLocomotive()->GetPartner(), nullptr);
}

TEST_F(TrainTest, TakingTheStockTakesNothingUnlessEveryItemIsThere)
{
    net.WithGame(0);
    Ref<Train> train = NewTrain(2);
    auto& stock = StockStandIn::s_Stock;
    // Item 2 is the locomotive and item 6 a carriage. The train needs one and two of them, so a
    // single carriage is one short and the call must refuse before taking the locomotive.
    stock[2] = 1;
    stock[6] = 1;
    EXPECT_FALSE(train->TakeVehiclesFromStock());
    EXPECT_EQ(stock[2], 1) << "a refusal takes nothing";
    EXPECT_EQ(stock[6], 1);
    stock[6] = 2;
    EXPECT_TRUE(train->TakeVehiclesFromStock());
    EXPECT_EQ(stock[2], 0);
    EXPECT_EQ(stock[6], 0);
}

// ---- Estimates ----

TEST_F(TrainTest, HopEstimatesDriveDwellAndRideOn)
{
    Ref<Train> train = NewTrain(0);
    // NewTrain leaves the train boarding at offset 10. These lines turn it into one running from
    // the link's start at its top speed of 2, which keeps the figures below simple.
    train->stopped = false;
    train->targetEnd = nullptr;
    train->offset = 0.0f;
    train->GetLocomotive()->SetSpeed(2.0f);
    float moving = 0.0f;
    std::int32_t links = 0;
    // The first link takes 100 / 2 = 50 and the hop from b to c 60 / 2 = 30, so 80 in all. The 50
    // also comes back in moving, and links counts the one link driven before the hop.
    EXPECT_FLOAT_EQ(train->EstimateHopTime(b, c, false, false, true, moving, links, 0.0f), 80.0f);
    EXPECT_EQ(links, 1);
    EXPECT_FLOAT_EQ(moving, 50.0f);
    // Already past b on the retired hop itself: the train will not make it
    // again.
    second->kind = Game::LinkKind::Retired;
    // Puts the train 10 along the hop being asked about. As that link is retired the train will
    // not come round to it again, so the answer is -1, meaning no estimate.
    train->directedLink = Game::DirectedLink(second, 0);
    train->offset = 10.0f;
    EXPECT_EQ(train->EstimateHopTime(b, c, false, false, true, moving, links, 0.0f), -1.0f) << "a retired hop";
    second->kind = Game::LinkKind::Built;
    train->directedLink = Game::DirectedLink(first, 0);
    train->offset = 0.0f;
    // Made this late so that it holds just the message of the next call.
    LogCapture log;
    EXPECT_EQ(train->EstimateHopTime(c, a, false, false, true, moving, links, 0.0f), -1.0f) << "not adjacent";
    // No link joins c and a, so the search along the line would not end by itself. It stops at
    // 1024 links, logs once and returns -1.
    EXPECT_EQ(links, 1024);
    EXPECT_EQ(log.Texts().size(), 1u);
}

// A train that went a rounding error past its link's end, from a stand: nothing is left of the link to drive, and the hop ahead is estimated
// (not lost to the root of a negative distance).
TEST_F(TrainTest, ATrainJustPastItsLinksEndStillEstimatesTheHopAhead)
{
    Ref<Train> train = NewTrain(0);
    train->stopped = false;
    train->targetEnd = nullptr;
    train->GetLocomotive()->SetSpeed(0.0f);
    // 100.001 on a link of 100, so the distance left is -0.001. With speed 0 the time has to come
    // from the acceleration, where that sign matters.
    train->offset = train->directedLink.GetLength() + 1e-3f;
    EXPECT_FLOAT_EQ(train->EstimateDriveTime(-1e-3f), 0.0f);
    float moving = 0.0f;
    std::int32_t links = 0;
    LogCapture log;
    const float estimate = train->EstimateHopTime(b, c, false, false, true, moving, links, 0.0f);
    EXPECT_TRUE(std::isfinite(estimate)) << estimate;
    // The test for a finite value catches a NaN, and this one catches -1, which is finite but
    // means no estimate.
    EXPECT_GT(estimate, 0.0f);
    EXPECT_EQ(links, 1);
    EXPECT_TRUE(log.Texts().empty());
}

// ---- Layout ----

TEST_F(TrainTest, VehiclesFollowTheLeadAndTheLayoutAllocatesNothing)
{
    Ref<Train> train = NewTrain(5, 95.0f);
    ASSERT_EQ(train->GetVehicleCount(), 6);
    // 45.5 from one vehicle to the next; the third turns round at the
    // line's start (x = 0) and the others follow it back.
    const float expected[] = {95.0f, 49.5f, 4.0f, 41.5f, 87.0f, 132.5f};
    for (std::int32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(train->GetVehicle(i)->GetPosition().x, expected[i], 1e-3f) << i;
    // Read after the train is built and laid out once, so the count covers just the repeated
    // layouts.
    const std::uint64_t before = quarn::ManagedAllocationCount();
    // The offset runs from 95 to 154 and starts over, so the layout is redone for changing places,
    // not for one fixed place.
    for (std::int32_t frame = 0; frame < 10000; ++frame)
        train->SetOffset(95.0f + static_cast<float>(frame % 60));
    EXPECT_EQ(quarn::ManagedAllocationCount(), before);
}

}  // namespace
}  // namespace GameTests::train_tests
