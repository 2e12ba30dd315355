// Trains that carry passengers, in the running player (a passenger's figure
// needs the application's shape library): seats across the vehicles, the
// vehicles' pending lists and stored records, the riders' colour on the
// body, a restored train's riders, reservations, and the estimates that
// count the passengers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Game/App/Data/ColorPair.h"
#include "Game/Audio/Modules/PeepAudioData.h"
#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/PassengerPlayer.h"

namespace GameTests::train_player_tests
{
namespace
{

using Game::Carriage;
using Game::Link;
using Game::LinkKind;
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
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// A line a - b - c along the x axis (links of 100 and 60) in a world of the
// fixture's theme; trains of kind 2 (top speed 2, acceleration 1) with 4
// seats a vehicle.
class TrainsInPlayer : public passenger_player::PassengersInPlayer
{
protected:
    // The base fixture runs first because it makes the theme that is filled in here. After that
    // each step needs the one before: the map takes the theme and the vehicle specs, the world
    // takes the map, stations come from the world, and the line starts at station a. The line
    // brings its first link with it, and the second is extended from that one. Track is laid last,
    // once both links have their end stations.
    void SetUp() override
    {
        PassengersInPlayer::SetUp();
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(2);
        (*theme->lineColours)[0] = New<Game::ColorPair>(OmbraEngine::Color32(200, 0, 0, 255), false);
        (*theme->lineColours)[1] = New<Game::ColorPair>(OmbraEngine::Color32(0, 0, 200, 255), false);
        auto map = New<Game::MapDefinition>();
        map->SetTheme(theme);
        map->lineColourCount = 2;
        auto set = New<TrainSet>();
        set->SetSeatCount(4);
        auto made = New<TrainSpec>();
        made->set = set;
        made->SetId(Game::TallyKind::Locomotive);
        made->SetMaxSpeed(2.0f);
        made->SetAcceleration(1.0f);
        set->specs->Add(made);
        map->vehicleSpecs = set;
        Ref<WorldController> made_world = New<WorldController>(map, New<Game::SeededRandom>(1), 0, false);
        world = quarn::Handle<WorldController>(made_world);
        a = Add(0);
        b = Add(100);
        c = Add(160);
        Ref<TransitLine> made_line = New<TransitLine>(made_world, 0, a, true);
        line = quarn::Handle<TransitLine>(made_line);
        first = made_line->GetLink(0);
        first->GetEnd1()->SetStation(b);
        second = made_line->ExtendFrom(first, false, true);
        second->GetEnd1()->SetStation(c);
        Lay(first, {40, 60}, 0);
        Lay(second, {60}, 100);
    }
    // Undoes SetUp in reverse: vehicles leave the trains while line and world still exist, then
    // the line goes, then the world, then the base fixture's own state. The test of the line
    // covers a SetUp that stopped before making one.
    void TearDown() override
    {
        if (line)
            for (Ref<Train> train : *line->trains)
                train->RemoveVehicles(false);
        line.Reset();
        world.Reset();
        PassengersInPlayer::TearDown();
    }

    // The height stays 0, so the distance between two stations is the difference of their x: 100
    // from a to b and 60 from b to c.
    Ref<Station> Add(float x) { return world->AddStation(1, 0, false, -1, true, Vector2(x, 0.0f)); }

    // Lays the pieces end to end from x and adds each one to the link's length, so a second call
    // on the same link would lengthen it further. For {40, 60} from 0 the tracks run 0 to 40 and
    // 40 to 100, and the length grows by 100.
    static void Lay(const Ref<Link>& link, std::vector<float> pieces, float x)
    {
        Ref<Track> before;
        for (float piece : pieces)
        {
            auto track = New<Track>(link, false, x, 0, x + piece, 0);
            link->tracks->Add(track);
            // The first piece has nothing before it; later ones are joined in both directions, so
            // the track can be followed either way.
            if (before)
            {
                before->SetNext(track);
                track->SetPrevious(before);
            }
            before = track;
            x += piece;
            link->length += piece;
        }
        link->kind = LinkKind::Built;
    }

    // Vehicle 0 is the locomotive, so a train of n carriages has n + 1 vehicles and 4 * (n + 1)
    // seats. The train joins the line's list, which is how TearDown finds it. Its index is fixed
    // at 1, which suits tests that make one train each.
    Ref<Train> NewTrain(std::int32_t carriages)
    {
        auto train = New<Train>(1, world->GetMap()->GetVehicleSpecs()->GetSpec(0));
        line->trains->Add(train);
        // Starts 10 along the 40-long first piece; a test that needs another offset sets it
        // afterwards.
        train->Place(first->GetFirstTrack(), 10.0f, 0, nullptr, -1.0f);
        for (std::int32_t i = 0; i < carriages; ++i)
            train->AddCarriage(nullptr, -1.0f);
        return train;
    }

    // Riders share shape 1 and differ by id; a test that needs different shapes calls Make itself.
    static Ref<Peep> Rider(std::int32_t id) { return Make(1, id); }

    quarn::Handle<WorldController> world;
    quarn::Handle<TransitLine> line;
    quarn::Handle<Station> a, b, c;
    quarn::Handle<Link> first, second;
};

TEST_F(TrainsInPlayer, PassengersAreFoundSeatBySeatAcrossTheVehicles)
{
    // Leaves the middle vehicle empty, so that a lookup by passenger has to step over a vehicle
    // without ending there.
    Ref<Train> train = NewTrain(2);
    // Vehicles 0, 1 and 2 hold 2, 0 and 3 passengers.
    quarn::Handle<quarn::List<Ref<Peep>>> kept{New<quarn::List<Ref<Peep>>>()};
    for (std::int32_t i = 0; i < 5; ++i)
        kept->Add(Rider(20 + i));
    quarn::List<Ref<Peep>>& riders = *kept.Get();
    train->GetVehicle(0)->PlacePassenger(riders[0], 0);
    train->GetVehicle(0)->PlacePassenger(riders[1], 1);
    for (std::int32_t i = 2; i < 5; ++i)
        train->GetVehicle(2)->PlacePassenger(riders[i], i - 2);
    // The index counts passengers, not seats: vehicle 0 holds numbers 0 and 1, vehicle 1 none, so
    // number 2 is the first in vehicle 2.
    EXPECT_EQ(train->GetPeepAt(2), riders[2]) << "the first of the third vehicle";
    // With five aboard the last index is 4; one past it gives null rather than a failure.
    EXPECT_FALSE(train->GetPeepAt(5));
    EXPECT_EQ(train->GetPeepCount(), 5);
    // Free seats by vehicle: 4 - 2, 4 - 0 and 4 - 3, in all 7.
    EXPECT_EQ(train->GetFreeSeats(), 2 + 4 + 1);
    EXPECT_TRUE(train->Carries(riders[4]));
    EXPECT_EQ(train->CountPeepsWithShape(1), 5);
}

// Riders are drawn on the body, which has the line's colour: they take the
// theme's passenger colour of the palette in force instead, when seated and
// again when the train is recoloured (a palette or line colour change).
TEST_F(TrainsInPlayer, RidersStandOutOnTheBodyInEitherPalette)
{
    Ref<Train> train = NewTrain(1);
    quarn::Handle<quarn::List<Ref<Peep>>> kept{New<quarn::List<Ref<Peep>>>()};
    for (std::int32_t i = 0; i < 2; ++i)
    {
        kept->Add(Rider(30 + i));
        // A passenger off another queue holds some other colour.
        (*kept)[i]->SetColour(OmbraEngine::Color32(9, 9, 9, 255));
        // One rider goes into the locomotive and one into the carriage, so both kinds of vehicle
        // are covered. They are seated under the palette query already in force, and the first row
        // below relies on that being the light palette.
        train->GetVehicle(i)->PlacePassenger((*kept)[i], -1);
    }
    // The query is a global, put back after the loop. The checks between are EXPECTs, which do not
    // leave the test, so a failed row still reaches the restore.
    const Game::AlternatePaletteQuery before = Game::g_AlternatePaletteQuery;
    struct Case
    {
        const char* palette;
        Game::AlternatePaletteQuery query;
        OmbraEngine::Color32 rider;
    };
    const Case cases[] = {{"as seated, light", [] { return false; }, passenger_player::kPassengerInk},
                          {"recoloured, alternate", [] { return true; }, passenger_player::kPassengerInkDark},
                          {"recoloured, light again", [] { return false; }, passenger_player::kPassengerInk}};
    // The first row must see the colour given by seating alone, so recolouring starts with the
    // second.
    bool recolour = false;
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.palette);
        Game::g_AlternatePaletteQuery = row.query;
        if (recolour)
            train->Recolour(0.0f);
        recolour = true;
        for (std::int32_t i = 0; i < 2; ++i)
        {
            Ref<Carriage> vehicle = train->GetVehicle(i);
            // The body keeps the line's colour in every row; only the riders change with the
            // palette.
            EXPECT_EQ(vehicle->get_Color(), line->GetColor()) << "vehicle " << i << ": the body has the line's colour";
            EXPECT_EQ((*kept)[i]->GetColour(), row.rider) << "vehicle " << i;
        }
    }
    Game::g_AlternatePaletteQuery = before;
}

// Follows one carriage through its seats, its two pending lists, its record and the clearing of
// the lists. Passenger p is seated and about to leave; q is only on its way in.
TEST_F(TrainsInPlayer, PendingListsAndTheVehicleRecord)
{
    Ref<Carriage> vehicle = NewTrain(1)->GetVehicle(1);
    Ref<Peep> p = Rider(1);
    Ref<Peep> q = Rider(2);
    vehicle->PlacePassenger(p, 3);
    vehicle->AddOutgoing(p);
    // Added twice on purpose: the list must hold p once. Counted twice, the projected free seats
    // below would be 4 and the projected count 0.
    vehicle->AddOutgoing(p);
    vehicle->AddIncoming(q);
    EXPECT_EQ(vehicle->GetFreeSeats(), 3);
    // Projected free is the free seats plus those leaving minus those arriving: 3 + 1 - 1 = 3. The
    // projected count goes the other way: 1 - 1 + 1 = 1.
    EXPECT_EQ(vehicle->GetProjectedFree(), 3);
    EXPECT_EQ(vehicle->GetProjectedCount(), 1);
    // A capacity of -1 stands for no limit, and the free seats then read -1 instead of a count.
    // The projection still adds and subtracts from that -1. The capacity goes back to 4 before the
    // record is taken.
    vehicle->GetSeats()->capacity = -1;
    EXPECT_EQ(vehicle->GetFreeSeats(), -1) << "no capacity limit";
    EXPECT_EQ(vehicle->GetProjectedFree(), -1 + 1 - 1);
    vehicle->GetSeats()->capacity = 4;
    Ref<VehicleRecord> record = vehicle->ToRecord();
    EXPECT_EQ(record->GetIndex(), 1);
    // The record holds who is seated now: p is in it although it is due to leave, and q is not.
    // Its seat is the slot 3, not its position 0 in the record.
    ASSERT_EQ(record->GetCount(), 1);
    EXPECT_EQ(record->GetPassenger(0)->seat, 3);
    // Gives q a boarding target, so that ClearPending has something to undo on the passenger as
    // well as in the vehicle's lists.
    q->SetBoarding(vehicle, 2.0f);
    vehicle->ClearPending();
    EXPECT_EQ(vehicle->GetIncomingCount() + vehicle->GetOutgoingCount(), 0);
    EXPECT_FALSE(q->HasBoarding()) << "the boarding passenger lost its target";
}

// Builds a saved train by hand and restores it on the line: vehicle records 0 and 1, with one
// passenger in seat 2 of the second. The link is named by its id and the spec by the fixture's
// kind 2.
TEST_F(TrainsInPlayer, ARestoredTrainSeatsItsRiders)
{
    auto record = New<TrainRecord>();
    record->index = 4;
    record->linkId = first->GetId();
    record->offset = 20.0f;
    record->speed = 1.0f;
    record->specId = 2;
    record->vehicles->Add(New<VehicleRecord>(0));
    record->vehicles->Add(New<VehicleRecord>(1));
    (*record->vehicles)[1]->AddPassenger(New<PeepRecord>(8, 1, 2, 30.0f));
    Ref<Train> train = Train::FromRecord(line.Get(), record);
    ASSERT_TRUE(train);
    // The test puts the restored train on the line's list itself, so that TearDown removes its
    // vehicles.
    line->trains->Add(train);
    ASSERT_EQ(train->GetVehicleCount(), 2);
    EXPECT_EQ(train->GetVehicle(1)->GetPeepCount(), 1);
    // Seat 2 survives even though seats 0 and 1 are empty; a restore that filled from the front
    // would give 0.
    EXPECT_EQ(train->GetVehicle(1)->ToRecord()->GetPassenger(0)->seat, 2);
    EXPECT_EQ(train->GetVehicle(1)->GetVehicleId(), 0 * 65536 + 4 * 256 + 1);
}

// A reservation has two sides, the train's list and the passenger's claim. ClaimTrain sets both,
// while AddReservation on its own fills only the list.
TEST_F(TrainsInPlayer, ReservationsAreReleasedThroughThePassengers)
{
    Ref<Train> train = NewTrain(0);
    Ref<Peep> p = Rider(1);
    Ref<Peep> q = Rider(2);
    p->ClaimTrain(train);
    train->AddReservation(q);  // listed without a claim of its own
    // Both p and q are listed; leaving p out of the count leaves q.
    EXPECT_EQ(train->GetReservationCountExcluding(p), 1);
    EXPECT_FALSE(p->CheckClaim(train)) << "its claim is this train";
    // Must empty the list and drop p's claim together, and cope with q, which has no claim to
    // drop.
    train->ReleaseReservations();
    EXPECT_EQ(train->GetReservationCount(), 0);
    EXPECT_FALSE(p->HasClaim());
    // The state is set on the locomotive, yet it decides for the whole train whether a claim is
    // accepted.
    train->GetLocomotive()->SetState(Train::kLeaving);
    p->ClaimTrain(train);
    EXPECT_FALSE(p->HasClaim()) << "a leaving train takes no reservation";
}

// Sets the train rolling at its top speed of 2 from the start of the first link, so that no time
// for speeding up enters the sum. Then 100 / 2 = 50 to b, 3.5 * 0.5 = 1.75 there and 60 / 2 = 30
// to c make 81.75.
TEST_F(TrainsInPlayer, EstimatesCountThePassengers)
{
    Ref<Train> train = NewTrain(1);
    train->stopped = false;
    train->targetEnd = nullptr;
    // Replaces the offset of 10 from NewTrain, which would shorten the way to b to 90.
    train->offset = 0.0f;
    train->GetLocomotive()->SetSpeed(2.0f);
    for (std::int32_t i = 0; i < 3; ++i)
        b->GetQueue()->Add(Rider(40 + i), -1);
    float moving = 0.0f;
    std::int32_t links = 0;
    EXPECT_FLOAT_EQ(train->EstimateHopTime(b, c, false, false, true, moving, links, 0.0f), 81.75f)
        << "50 to b, 3.5 x 0.5 for the three waiting there, 30 on to c";

    for (std::int32_t i = 0; i < 5; ++i)
        train->GetVehicle(1)->PlacePassenger(Rider(60 + i), -1);
    // The dwells are 3.5 times 1, 0.5, 0.25 or 0. The last two rows both have nobody aboard and
    // differ only in the stop, 0 against 3, so the stop can bring a dwell without any riders.
    struct Case
    {
        std::int32_t riders;
        std::int32_t stop;
        float dwell;
    };
    // Riders leave from row to row.
    const Case cases[] = {{5, 0, 3.5f},   {4, 0, 3.5f}, {3, 2, 1.75f}, {2, 1, 1.75f},
                          {1, 0, 0.875f}, {0, 0, 0.0f}, {0, 3, 3.5f}};
    for (const Case& row : cases)
    {
        // Only ever takes riders away, so the rows must not go up in riders. The locomotive is
        // empty, so passenger 0 of the train is always in vehicle 1.
        while (train->GetPeepCount() > row.riders)
            train->GetVehicle(1)->RemovePassenger(train->GetPeepAt(0));
        EXPECT_FLOAT_EQ(train->EstimateDwellTime(c, row.stop), row.dwell) << row.riders << " at stop " << row.stop;
    }
}

// What the music reads of a seated passenger: its seat slot and its rank
// among the occupied seats, its vehicle's number and place, its numbers, and
// the record of a seat counted across the train.
TEST_F(TrainsInPlayer, TheAudioRecordOfASeatedPassenger)
{
    Ref<Train> train = NewTrain(2);
    quarn::Handle<quarn::List<Ref<Peep>>> kept{New<quarn::List<Ref<Peep>>>()};
    // The shapes are the bits 1, 2 and 4 and the ids 30, 31 and 32, so each rider can be told
    // apart by either number.
    for (std::int32_t i = 0; i < 3; ++i)
        kept->Add(Make(1 << i, 30 + i));
    quarn::List<Ref<Peep>>& riders = *kept.Get();
    train->GetVehicle(0)->PlacePassenger(riders[0], 0);
    train->GetVehicle(1)->PlacePassenger(riders[1], 1);
    train->GetVehicle(1)->PlacePassenger(riders[2], 2);
    // Two visited stations are read back as 1 below: the count is one less than the list.
    riders[2]->visited->Add(a);
    riders[2]->visited->Add(b);
    Game::RouteSummary route;
    route.Steps = 4;
    route.StopsOnFirstTrain = 2;
    riders[2]->SetRoute(route);

    Game::PeepAudioData record(riders[2], train->GetVehicle(1));
    EXPECT_EQ(record.GetPeepId(), 32);
    EXPECT_EQ(record.GetSymbol(), 4);
    EXPECT_EQ(record.GetSeatSlot(), 2);
    // Seats 1 and 2 of this vehicle are taken and seat 0 is empty, so the rider in slot 2 is
    // second among the occupied ones, rank 1 counted from 0.
    EXPECT_EQ(record.GetSeatRank(), 1) << "the empty first seat is not counted";
    EXPECT_EQ(record.GetStationsVisited(), 1);
    EXPECT_EQ(record.GetRouteRun(), 2);
    EXPECT_EQ(record.GetVehicleNumber(), train->GetVehicle(1)->GetIndex());
    EXPECT_EQ(record.GetVehicleIndex(), 1);
    // Rider 0 sits in vehicle 0, so a record made with vehicle 2 finds no seat and gives -1 for
    // both slot and rank.
    Game::PeepAudioData elsewhere(riders[0], train->GetVehicle(2));
    EXPECT_EQ(elsewhere.GetSeatSlot(), -1) << "not on that vehicle's seats";
    EXPECT_EQ(elsewhere.GetSeatRank(), -1);

    EXPECT_EQ(Game::PeepAudioData::ForTrainSeat(train, 0).GetVehicle(), train->GetVehicle(0));
    // The number runs over the occupied seats: vehicle 0 has one rider, so number 2 is the second
    // rider of vehicle 1. Counting empty seats too, it would still fall in vehicle 0.
    EXPECT_EQ(Game::PeepAudioData::ForTrainSeat(train, 2).GetPeep(), riders[2]);
    EXPECT_EQ(Game::PeepAudioData::ForTrainSeat(train, 2).GetVehicle(), train->GetVehicle(1));
    // Three riders give numbers 0 to 2. Number 3 yields an empty record with vehicle index -1,
    // which callers can test for.
    Game::PeepAudioData past = Game::PeepAudioData::ForTrainSeat(train, 3);
    EXPECT_FALSE(past.GetPeep());
    EXPECT_FALSE(past.GetVehicle());
    EXPECT_EQ(past.GetVehicleIndex(), -1);
}

// The music's load of a station one past its capacity on two lines: full,
// shared by the lines.
TEST_F(TrainsInPlayer, AStationOnePastItsCapacityOnTwoLinesLoadsHalf)
{
    world->GetMap()->stationCapacity = 3;
    // A second line starting at b makes the station count two lines, the divisor of the load
    // checked below.
    quarn::Handle<TransitLine> other{New<TransitLine>(world.Get(), 1, b, true)};
    ASSERT_EQ(b->CountLines(), 2);
    quarn::Handle<quarn::List<Ref<Peep>>> kept{New<quarn::List<Ref<Peep>>>()};
    // Four waiting against a capacity of 3 is one past it, which counts as a full load of 1;
    // shared by two lines that is 0.5.
    for (std::int32_t i = 0; i < 4; ++i)
    {
        kept->Add(Rider(40 + i));
        b->GetQueue()->Add((*kept.Get())[i], -1);
    }
    ASSERT_EQ(b->GetWaitingCount(), 4);
    auto module = New<Game::SoundModule>();
    module->set_Curve(quarn::Array<float>::From({0.0f, 1.0f}));
    // The curve's points are 0 and 1, yet 0.5 comes out as 0.25: the result does not lie on a
    // straight line between them.
    EXPECT_FLOAT_EQ(module->MapStationLoad(b), 0.25f) << "the curve of 0.5";
    // A capacity of 0 could not divide the waiting count; the load is then 0 even with four
    // passengers in the queue.
    world->GetMap()->stationCapacity = 0;
    EXPECT_EQ(module->MapStationLoad(b), 0.0f) << "no capacity, no load";
}

}  // namespace
}  // namespace GameTests::train_player_tests
