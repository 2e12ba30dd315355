#pragma once
// The lines' tests' map: a network scope whose world has stations A (0, 0),
// B (200, 0), C (400, 0) and D (200, -200) (ids 1-4), the log of the line
// events posted while the test runs, and a time step of no time (trains
// stand still).

#include <gtest/gtest.h>

#include "Game/Foundation/TimeStep.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests
{

class LineTestMap : public ::testing::Test
{
public:
    NetworkScope net;
    LineEventLog events;
    quarn::Ref<Game::Station> a = net.AddStation(0, 0);
    quarn::Ref<Game::Station> b = net.AddStation(200, 0);
    quarn::Ref<Game::Station> c = net.AddStation(400, 0);
    quarn::Ref<Game::Station> d = net.AddStation(200, -200);
    quarn::Handle<Game::TimeStep> step{quarn::New<Game::TimeStep>()};
};

}  // namespace GameTests
