// Passenger events in the running player, where passengers can be drawn:
// the passenger form's route fields, flag and placement, its text piece,
// and the pattern criteria that read the passenger.

#include <string>

#include "Game/Audio/GameEvent.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/PassengerPlayer.h"

namespace GameTests::passenger_player::game_event_tests
{
namespace
{

using Game::EventPattern;
using Game::GameEvent;
using Game::Station;
using Game::WorldController;

// Both tests share one world with a single station, rebuilt for each test. The clock is set by
// hand, so the day an event records doesn't depend on how many frames have run.
class GameEventPassengers : public PassengersInPlayer
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the map below takes its theme from what that sets
        // up.
        PassengersInPlayer::SetUp();
        auto map = New<Game::MapDefinition>();
        map->SetTheme(theme);
        world = New<WorldController>(map, New<Game::SeededRandom>(1), 0, false);
        // The leading 2 is the station's shape, which the first test reads back as the effective
        // shape and as "triangle" in the text.
        station = world->AddStation(2, 0, false, -1, true, OmbraEngine::Vector2(50.0f, 0.0f));
        // A day lasts 20 units, so time 241 lies 1 unit into day 241 / 20 = 12, and 12 % 7 gives
        // weekday 5.
        world->GetClock()->time = 20.0f * 12 + 1.0f;  // day 12: weekday 5
    }
    void TearDown() override
    {
        // Let go in the reverse of the order they were made, and before the base fixture ends.
        station.Reset();
        world.Reset();
        PassengersInPlayer::TearDown();
    }

    quarn::Handle<WorldController> world;
    quarn::Handle<Station> station;
};

TEST_F(GameEventPassengers, ThePassengerFormCarriesTheRouteAndTheFlagAndIsPlacedByTheStation)
{
    Ref<Peep> passenger = Make(4, 17);
    // The route's 3 and 1 and the 2 stops left expected below all differ, so a mixed-up field
    // shows.
    passenger->SetRoute({3, 1});
    Ref<GameEvent> event =
        GameEvent::CreateForPassenger(0x100, world.Get(), passenger, station.Get(), nullptr, nullptr, true, 2.0);
    EXPECT_EQ(event->kind, 0x100u);
    // The time is the 2.0 passed in, while the day comes from the world's clock at 241.
    EXPECT_EQ(event->time, 2.0);
    EXPECT_EQ(event->day, 12);
    EXPECT_EQ(event->passenger, passenger);
    EXPECT_EQ(event->station, Ref<Station>(station.Get()));
    EXPECT_EQ(event->passengerRoute.Steps, 3);
    EXPECT_EQ(event->passengerRoute.StopsOnFirstTrain, 1);
    EXPECT_EQ(event->passengerStopsLeft, 2);
    EXPECT_TRUE(event->passengerFlag);
    EXPECT_EQ(event->pan, station->GetScreenPan());
    EXPECT_EQ(event->volume, station->GetAudibility());
    EXPECT_EQ(event->line, nullptr);
    EXPECT_EQ(event->GetPassengerId(), 17);
    EXPECT_EQ(event->GetPassengerShape(), 4);
    // Passenger shape 4 and station shape 2 differ on purpose: with a station present, its shape
    // wins.
    EXPECT_EQ(event->GetEffectiveShape(), 2) << "the station's";

    const std::string text = event->ToString()->ToUtf8();
    EXPECT_NE(text.find(" stopsLeft 2 extra 0 0 flag true"), std::string::npos) << text;
    EXPECT_NE(text.find(" shape triangle overcrowded false interchange false"), std::string::npos) << text;

    // Away from a station the passenger's own place on the map pans it.
    Ref<GameEvent> away =
        GameEvent::CreateForPassenger(0x40, world.Get(), passenger, nullptr, nullptr, nullptr, false, 0.0);
    EXPECT_EQ(away->station, nullptr);
    // Only the range is checked here, since there is no station whose pan could be compared.
    EXPECT_GE(away->pan, 0.0f);
    EXPECT_LE(away->pan, 1.0f);
    EXPECT_FALSE(away->passengerFlag);
}

TEST_F(GameEventPassengers, PatternsReadThePassengersShapeAndFlag)
{
    Ref<Peep> square = Make(4, 1);
    Ref<Peep> circle = Make(1, 2);
    Ref<GameEvent> added =
        GameEvent::CreateForPassenger(0x40, world.Get(), square, station.Get(), nullptr, nullptr, false, 0.0);
    // This event and the next share passenger, station and flag, so only the kind bit, 0x80 or
    // 0x100, tells them apart.
    Ref<GameEvent> alights =
        GameEvent::CreateForPassenger(0x80, world.Get(), circle, station.Get(), nullptr, nullptr, true, 0.0);
    Ref<GameEvent> boards =
        GameEvent::CreateForPassenger(0x100, world.Get(), circle, station.Get(), nullptr, nullptr, true, 0.0);
    struct Row
    {
        const char* name;
        void (*pattern)(EventPattern&);
        // One digit per event, '1' for a match: "011" means all but the first.
        const char* matches;  // added, alights, boards
    };
    // A mask of all ones admits every kind, leaving the row's other criterion to decide. The
    // weekday minimum is inclusive: on weekday 5, 5 matches and 6 doesn't.
    const Row rows[] = {
        {"added or alights", [](EventPattern& p) { p.Init(0x40 | 0x80); }, "110"},
        {"square passengers", [](EventPattern& p) { p.Init(~std::uint64_t(0)), p.passengerShapes = 4 | 8; }, "100"},
        {"circle passengers", [](EventPattern& p) { p.Init(~std::uint64_t(0)), p.passengerShapes = 1; }, "011"},
        {"flagged", [](EventPattern& p) { p.Init(~std::uint64_t(0)), p.requirePassengerFlag = true; }, "011"},
        {"flagged alights", [](EventPattern& p) { p.Init(0x80), p.requirePassengerFlag = true; }, "010"},
        {"weekday 5 on day 12", [](EventPattern& p) { p.Init(~std::uint64_t(0)), p.minWeekday = 5; }, "111"},
        {"weekday 6 on day 12", [](EventPattern& p) { p.Init(~std::uint64_t(0)), p.minWeekday = 6; }, "000"},
    };
    for (const Row& row : rows)
    {
        // A new pattern per row keeps one row's criteria out of the next.
        EventPattern pattern;
        row.pattern(pattern);
        std::string got;
        for (const Ref<GameEvent>& event : {added, alights, boards})
            got += pattern.Matches(event) ? '1' : '0';
        EXPECT_EQ(got, row.matches) << row.name;
    }
}

}  // namespace
}  // namespace GameTests::passenger_player::game_event_tests
