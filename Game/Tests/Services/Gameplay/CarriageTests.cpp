// Vehicles of a train on a hand-built link: seat counts and the body's
// geometry, the half spans, the state changes with their colour tweens and
// event, press and drag. The seats with passengers are tested in the
// player (Tests/Player/TrainPlayerTests.cpp).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::carriage_tests
{
namespace
{

using Game::Carriage;
using Game::GameEvent;
using Game::Link;
using Game::Locomotive;
using Game::Peep;
using Game::PeepRecord;
using Game::SoundDirector;
using Game::Station;
using Game::TallyKind;
using Game::Train;
using Game::TrainSet;
using Game::TrainSpec;
using Game::TransitLine;
using Game::TweenManager;
using quarn::New;
using quarn::Ref;

// Every test starts from one built link, 200 units long, running straight from a at (0, 0) to b at
// (200, 0). Members are initialised in the order they are declared, so net has to stay first: a, b
// and line are all made from it. The link stays empty until SetUp, because finishing it needs both
// the line and b.
class CarriageTest : public ::testing::Test
{
protected:
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(200, 0);
    quarn::Handle<TransitLine> line = net.NewLine(a);
    quarn::Handle<Link> link;
    quarn::Handle<TrainSet> set{New<TrainSet>()};

    void SetUp() override
    {
        // A line made at a already has its first link, and this gives that link its far end at b.
        // The track, length and kind are then set by hand and have to agree: the track runs from x
        // 0 to x 200, so the length is 200.
        link = NetworkScope::Finish(line->GetLink(0), b);
        NetworkScope::AddTrack(link, 0, 0, 200, 0);
        link->length = 200.0f;
        link->kind = Game::LinkKind::Built;
        set->SetSeatCount(6);
        net.world->GetMap()->vehicleSpecs = set.Get();
    }

    // Returns a train standing halfway along the link, with the lead as vehicle 0 and the
    // carriages from vehicle 1 on. All trains share the fixture's one set, so a later call with
    // another seat count also changes the set that earlier trains' specs point to.
    Ref<Train> NewTrain(TallyKind kind, std::int32_t seats, std::int32_t carriages = 1)
    {
        // The count is set before the train and its carriages are made, so that all of them are
        // built with it.
        set->SetSeatCount(seats);
        auto spec = New<TrainSpec>();
        spec->set = set.Get();
        spec->SetId(kind);
        spec->SetMaxSpeed(1.0f);
        // The 3 is the train's number, which comes back in the vehicle ids checked below.
        auto train = New<Train>(3, spec);
        line->trains->Add(train);
        train->Place(link->GetFirstTrack(), 100.0f, 0, nullptr, -1.0f);
        for (std::int32_t i = 0; i < carriages; ++i)
            train->AddCarriage(nullptr, -1.0f);
        return train;
    }
};

TEST_F(CarriageTest, SeatCountsGiveColumnsLengthAndSpacing)
{
    struct Case
    {
        std::int32_t seats;
        float length;
        float spacing;
        float halfSpan;
    };
    // Length divided by spacing gives the columns: one for up to 2 seats, three for 5 or 6 (an odd
    // seat still takes a column), four for 8 (52 / 13). The half span runs from the middle to the
    // outermost column, (columns - 1) / 2 spacings: 0 for one column, one spacing for three, 1.5 *
    // 13 = 19.5 for four.
    const Case cases[] = {
        {0, 32.5f, 32.5f, 0.0f},          {1, 32.5f, 32.5f, 0.0f},          {2, 32.5f, 32.5f, 0.0f},
        {5, 45.5f, 45.5f / 3, 45.5f / 3}, {6, 45.5f, 45.5f / 3, 45.5f / 3}, {8, 52.0f, 13.0f, 19.5f},
    };
    for (const Case& row : cases)
    {
        Ref<Carriage> vehicle = NewTrain(TallyKind::Locomotive, row.seats)->GetVehicle(1);
        EXPECT_FLOAT_EQ(vehicle->GetLength(), row.length) << row.seats << " seats";
        EXPECT_FLOAT_EQ(vehicle->GetSeatSpacing(), row.spacing) << row.seats << " seats";
        EXPECT_FLOAT_EQ(vehicle->GetSeats()->get_Y(), row.halfSpan) << row.seats << " seats";
        EXPECT_EQ(vehicle->GetCapacity(), row.seats);
    }
}

TEST_F(CarriageTest, HalfSpansShortBodiesAndTheLongLead)
{
    Ref<Train> train = NewTrain(TallyKind::LongLocomotive, 6);
    Ref<Carriage> lead = train->GetVehicle(0);
    Ref<Carriage> carriage = train->GetVehicle(1);
    // A body of 45.5 reaches (45.5 - 26) / 2 = 9.75 beyond each end.
    EXPECT_FLOAT_EQ(carriage->GetNearExtent(), (45.5f - 26.0f) / 2);
    EXPECT_FLOAT_EQ(carriage->GetFarExtent(), (45.5f - 26.0f) / 2);
    // The factor 1.8 makes the lead's body 81.9, so its near extent is 27.95, while its far extent
    // keeps the plain 9.75.
    EXPECT_FLOAT_EQ(lead->GetNearExtent(), (45.5f * 1.8f - 26.0f) / 2) << "only the near span of a kind-3 lead";
    EXPECT_FLOAT_EQ(lead->GetFarExtent(), (45.5f - 26.0f) / 2);
    // The subtraction would give (20 - 26) / 2 = -3 here, so short bodies need the other rule: 20
    // / 4 = 5. Writing the field directly also shows that the extents follow the current length.
    carriage->length = 20.0f;
    EXPECT_FLOAT_EQ(carriage->GetNearExtent(), 5.0f) << "a body under 26 uses a quarter of its length";
    EXPECT_FLOAT_EQ(carriage->GetFarExtent(), 5.0f);
    EXPECT_EQ(lead->GetKind(), TallyKind::LongLocomotive);
    EXPECT_EQ(carriage->GetKind(), TallyKind::Carriage);
    // The train's 3 is multiplied by 256 and the vehicle's index added, which makes 769; the lead
    // would be 768.
    EXPECT_EQ(carriage->GetVehicleId(), 0 * 65536 + 3 * 256 + 1);
    EXPECT_FLOAT_EQ(lead->GetPosition().x, 100.0f);
    EXPECT_EQ(lead->GetNearLink(), link);
    EXPECT_EQ(link->GetVehicleCount(), 2) << "each vehicle once on the link under both its ends";
}

TEST_F(CarriageTest, StateChangesTweenTheColourAndRunningPostsOneEvent)
{
    Ref<Carriage> vehicle = NewTrain(TallyKind::Locomotive, 4)->GetVehicle(1);
    std::vector<std::uint64_t> kinds;
    Game::EventPattern pattern;
    pattern.Init(Carriage::kRunningEvent);
    // The callback holds a reference to the local list, so the listener must be removed before the
    // test returns. Only EXPECT checks follow, so the removal at the end is reached even when one
    // of them fails.
    const std::int32_t listener = SoundDirector::GetInstance()->AddEventListener(
        Game::GameEventCallback::FromCallable([&kinds](Ref<GameEvent> event) { kinds.push_back(event->get_Kind()); }),
        pattern);
    auto tweens = [&] { return TweenManager::TweensWithTarget(vehicle, false)->Count(); };
    // A new vehicle is already in state 0.
    vehicle->SetState(0);
    EXPECT_EQ(tweens(), 0) << "the same state starts nothing";
    EXPECT_TRUE(kinds.empty());
    vehicle->SetState(Train::kLeaving);
    EXPECT_EQ(tweens(), 1) << "leaving: towards the line's second colour";
    // Being held also ends the tween that leaving started: the count falls from 1 to 0 and the
    // colour is the final one straight away.
    vehicle->SetState(Train::kHeld);
    EXPECT_EQ(tweens(), 0) << "held: at once";
    EXPECT_EQ(vehicle->get_Color(), line->GetRetiredColor());
    vehicle->SetState(Train::kRunning);
    EXPECT_EQ(tweens(), 1);
    EXPECT_EQ(kinds.size(), 1u) << "exactly one event for running again";
    SoundDirector::GetInstance()->RemoveEventListener(listener);
}

TEST_F(CarriageTest, ADragStartsOnlyAfterThePressMoved)
{
    net.WithGame(0);
    // The drags the game was handed, by vehicle id.
    static std::vector<std::int32_t> s_Dragged;
    // The list is static so that the hook, a lambda without captures, can reach it. It therefore
    // outlives the test and has to be emptied before use.
    s_Dragged.clear();
    Game::GameControllerHooks hooks = Game::g_GameControllerHooks;
    Game::g_GameControllerHooks.GetGameMode = [](Ref<quarn::Object>) { return 0; };
    Game::g_GameControllerHooks.StartVehicleDrag = [](Ref<quarn::Object>, std::int32_t, std::int32_t,
                                                      Ref<Carriage> vehicle, float,
                                                      float) { s_Dragged.push_back(vehicle->GetVehicleId()); };
    // Two carriages make three vehicles, so vehicle 1 is neither the lead nor the last.
    Ref<Train> train = NewTrain(TallyKind::Locomotive, 4, 2);
    Ref<quarn::Object> game = net.world->GetGame();
    Ref<Carriage> middle = train->GetVehicle(1);
    middle->OnPress(game, 5, 5);
    middle->OnDrag(game, 5, 5);
    EXPECT_TRUE(middle->IsPressPending()) << "not moved yet";
    // One unit in x is enough to turn the pending press into a drag.
    middle->OnDrag(game, 6, 5);
    EXPECT_FALSE(middle->IsPressPending());
    ASSERT_EQ(s_Dragged.size(), 1u);
    // Vehicle 1 was pressed, with id 769, but the game is handed vehicle 2, with id 770.
    EXPECT_EQ(s_Dragged[0], train->GetVehicle(2)->GetVehicleId()) << "a carriage drag takes the last running carriage";
    // Holding the last vehicle blocks a drag that starts on another vehicle of the same train.
    train->GetVehicle(2)->SetState(Train::kHeld);
    middle->OnPress(game, 5, 5);
    middle->OnDrag(game, 7, 5);
    EXPECT_EQ(s_Dragged.size(), 1u) << "a train with a held vehicle keeps its vehicles";
    // In this mode the press itself is ignored, so there is nothing pending for a later move to
    // start.
    Game::g_GameControllerHooks.GetGameMode = [](Ref<quarn::Object>) { return 2; };
    middle->OnPress(game, 5, 5);
    EXPECT_FALSE(middle->IsPressPending()) << "no drags in mode 2";
    s_Dragged.clear();
    Game::g_GameControllerHooks = hooks;
}

}  // namespace
}  // namespace GameTests::carriage_tests
