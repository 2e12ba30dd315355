#pragma once
// Passengers and their queues in the running player, for their tests: the
// application controller started (its atlases hold the flip-book's marker
// frames, its textures the instanced marker pictures), a theme with a
// passenger colour of its own, a time step the test advances, and the
// passengers' class-wide tracks forgotten before and after each test.

#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/ShapePlayer.h"

namespace GameTests::passenger_player
{

using Game::ColorPair;
using Game::MapTheme;
using Game::MeshObjectNode;
using Game::Peep;
using Game::PeepQueue;
using Game::TimeStep;
using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;
using shape_player::ShapeLibraryInPlayer;

inline const Color32 kBackdrop(244, 242, 236, 255);
inline const Color32 kPassengerInk(52, 54, 64, 255);
inline const Color32 kPassengerInkDark(214, 214, 220, 255);

class PassengersInPlayer : public ShapeLibraryInPlayer
{
protected:
    void SetUp() override
    {
        Peep::ResetTracks();
        ShapeLibraryInPlayer::SetUp();
        theme = New<MapTheme>();
        theme->mainColour = New<ColorPair>(kBackdrop, kBackdrop);
        theme->passengerColour = New<ColorPair>(kPassengerInk, kPassengerInkDark);
        step = New<TimeStep>();
    }
    void TearDown() override
    {
        theme = nullptr;
        step = nullptr;
        ShapeLibraryInPlayer::TearDown();
        Peep::ResetTracks();
    }

    static Ref<Peep> Make(std::int32_t symbol, std::int32_t id = 1) { return New<Peep>(theme, symbol, id); }

    // A station that passengers can visit: one of its own world on a map of
    // the fixture's theme, there from the start, no shape drawn.
    static Ref<Game::Station> VisitedStation()
    {
        auto map = New<Game::MapDefinition>();
        map->SetTheme(theme);
        auto world = New<Game::WorldController>(map, New<Game::SeededRandom>(1), 0, false);
        return world->AddStation(1, 0, false, -1, true, OmbraEngine::Vector2(0.0f, 0.0f));
    }

    // One update of the passenger by `seconds` of game time at normal speed.
    static void Advance(const Ref<Peep>& peep, float seconds, float layoutScale = 1.0f)
    {
        step->SetGameDelta(seconds);
        peep->Update(step, layoutScale);
    }

    // A free queue as a station makes it: no capacity, five per row, 25 apart.
    static Ref<PeepQueue> FreeQueue() { return New<PeepQueue>(-1, 5, false, 0, 25.0f, 25.0f); }
    // A seat grid as a vehicle makes it: two per row.
    static Ref<PeepQueue> SeatQueue(std::int32_t seats, float spacingX = 13.0f, float spacingY = 20.0f)
    {
        return New<PeepQueue>(seats, 2, true, 4, spacingX, spacingY);
    }

    static inline Ref<MapTheme> theme;
    static inline Ref<TimeStep> step;
};

}  // namespace GameTests::passenger_player
