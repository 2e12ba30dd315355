#pragma once
// Hand-built track for tests of trains: straight pieces laid along the x
// axis on a link, and a train set with one specification.

#include <cstdint>
#include <vector>

#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/TrainSet.h"

namespace GameTests::track_test_support
{

// Pieces of the given lengths from (x, 0) along the x axis, chained one to
// the next, the link's ends on the first and last piece; the link becomes
// Built with their summed length.
inline void LayStraight(const quarn::Ref<Game::Link>& link, const std::vector<float>& pieces, float x)
{
    quarn::Ref<Game::Track> before;
    for (float piece : pieces)
    {
        auto track = quarn::New<Game::Track>(link, false, x, 0.0f, x + piece, 0.0f);
        link->tracks->Add(track);
        if (before)
        {
            before->SetNext(track);
            track->SetPrevious(before);
        }
        before = track;
        x += piece;
        link->length += piece;
    }
    link->GetFirstTrack()->SetStartLinkEnd(link->GetEnd0());
    link->GetLastTrack()->SetEndLinkEnd(link->GetEnd1());
    link->kind = Game::LinkKind::Built;
}

// A set of `seats` seats a vehicle with one specification (kind 2) of the
// given top speed, acceleration and deceleration.
inline quarn::Ref<Game::TrainSet> OneSpecSet(std::int32_t seats, float maxSpeed, float acceleration, float deceleration)
{
    auto set = quarn::New<Game::TrainSet>();
    set->SetSeatCount(seats);
    auto spec = quarn::New<Game::TrainSpec>();
    spec->set = set;
    spec->SetId(Game::TallyKind::Locomotive);
    spec->SetMaxSpeed(maxSpeed);
    spec->SetAcceleration(acceleration);
    spec->SetDeceleration(deceleration);
    set->specs->Add(spec);
    return set;
}

}  // namespace GameTests::track_test_support
