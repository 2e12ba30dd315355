#pragma once
// The lines' tests' map: a network scope whose world has stations A (0, 0),
// B (200, 0), C (400, 0) and D (200, -200) (ids 1-4), the log of the line
// events posted while the test runs, a time step of no time (trains
// stand still), and a line through given stations finished as an edit
// finishes it.

#include <gtest/gtest.h>

#include <initializer_list>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests
{

class LineTestMap : public ::testing::Test
{
public:
    NetworkScope net;
    LineEventLog events;
    quarn::Handle<Game::Station> a = net.AddStation(0, 0);
    quarn::Handle<Game::Station> b = net.AddStation(200, 0);
    quarn::Handle<Game::Station> c = net.AddStation(400, 0);
    quarn::Handle<Game::Station> d = net.AddStation(200, -200);
    quarn::Handle<Game::TimeStep> step{quarn::New<Game::TimeStep>()};

    // A line of colour slot `slot` through the stations, finished as an
    // edit finishes it (caps, links laid out), with a first train when
    // `placeTrain`; the events and stock calls it made are forgotten.
    quarn::Ref<Game::TransitLine> Build(std::initializer_list<quarn::Ref<Game::Station>> stops, bool placeTrain,
                                        std::int32_t slot = 0)
    {
        const quarn::Ref<Game::Station>* stop = stops.begin();
        quarn::Ref<Game::TransitLine> line = net.NewLine(stop[0], slot);
        quarn::Ref<Game::Link> link = NetworkScope::Finish(line->GetLink(0), stop[1]);
        for (std::size_t i = 2; i < stops.size(); ++i)
            link = NetworkScope::Finish(line->ExtendFrom(link, false, true), stop[i]);
        line->Commit(nullptr, nullptr);
        line->FinishEdit(false, nullptr, placeTrain, false);
        LineEventLog::TakeCodes();
        StockStandIn::s_LineCalls.clear();
        return line;
    }
};

}  // namespace GameTests
