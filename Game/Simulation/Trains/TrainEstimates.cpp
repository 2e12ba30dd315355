// Train: the journey-time estimates the passengers' route planner compares
// trains by. Braking before a stop is not counted.

#include <algorithm>
#include <cmath>
#include <limits>

#include "Game/Network/Links/Link.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

Ref<Station> StartStation(const DirectedLink& link)
{
    return link.GetStartEnd()->GetStation();
}

Ref<Station> FinishStation(const DirectedLink& link)
{
    return link.GetFinishEnd()->GetStation();
}

bool Runs(const DirectedLink& link, const Ref<Station>& from, const Ref<Station>& to)
{
    return StartStation(link) == from && FinishStation(link) == to;
}

}  // namespace

float Train::GetSpeed()
{
    return locomotive ? locomotive->GetSpeed() : 0.0f;
}

float Train::EstimateDriveTime(float distance)
{
    // A train a rounding error past its link's end has nothing left to
    // drive (the root below would be of a negative number: no estimate).
    distance = std::max(distance, 0.0f);
    const float v = GetSpeed();
    const float m = spec ? spec->GetMaxSpeed() : 0.0f;
    const float a = spec ? spec->GetAcceleration() : 0.0f;
    if (m <= 0.0f)
        return distance > 0.0f ? std::numeric_limits<float>::infinity() : 0.0f;
    if (v >= m)
        return distance / m;
    if (a <= 0.0f)
        return v > 0.0f ? distance / v : std::numeric_limits<float>::infinity();
    const float t = (m - v) / a;
    const float d = v * t + a * t * t / 2.0f;
    if (distance >= d)
        return t + (distance - d) / m;
    return (std::sqrt(v * v + 2.0f * a * distance) - v) / a;
}

float Train::EstimateDwellTime(Ref<Station> station, std::int32_t stopIndex)
{
    if (stopIndex > 2)
        return kDwellTime;
    const std::int32_t n = (station ? station->GetWaitingCount() : 0) + GetPassengerCount();
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return kDwellTime * 0.25f;
    if (n <= 3)
        return kDwellTime * 0.5f;
    return kDwellTime;
}

float Train::EstimateHopTime(Ref<Station> from, Ref<Station> to, bool onBoard, bool skipFirstVisit, bool endsThere,
                             float& movingTime, std::int32_t& linkCount, float elapsed)
{
    linkCount = 0;
    movingTime = 0.0f;
    // A train that cannot move makes no hop.
    if (directedLink.IsEmpty() || !spec || spec->GetMaxSpeed() <= 0.0f)
        return -1.0f;
    // 1. The rest of the current link and the stop at its end.
    DirectedLink r = directedLink;
    float e = EstimateDriveTime(r.GetLength() - offset);
    const float f = e > 0.0f ? EstimateDwellTime(FinishStation(r), 0) : 0.0f;
    // 2-3. Whether the passenger is aboard, or can step in now.
    bool departing = true;
    bool boarded = onBoard;
    if (stopped && offset == 0.0f)
    {
        departing = departureTime >= 0.0f && stopState == 0;
        if (!departing && !onBoard)
            boarded = elapsed <= 0.0f && StartStation(r) == from;
    }
    bool aboard = boarded && !(skipFirstVisit && !onBoard);
    bool skip = skipFirstVisit && !boarded && !onBoard;
    // 4-5. Link by link along the line.
    float result = e + f - elapsed;
    for (std::int32_t i = 0;;)
    {
        if (aboard && !departing && result >= 0.0f && Runs(r, from, to))
            return endsThere ? result : result + EstimateDwellTime(to, i);
        const float dwell = i >= 1 ? EstimateDwellTime(FinishStation(r), i) : 0.0f;
        const float earliest = kVisitLead * static_cast<float>(std::min(i, kVisitLeadLinks));
        if (!aboard && FinishStation(r) == from && result >= earliest)
        {
            aboard = !skip;
            skip = false;
        }
        if (Runs(r, from, to) && r.GetKind() == LinkKind::Retired)
            return -1.0f;
        if (++i > kMaxEstimateLinks)
        {
            OmbraEngine::Debug::LogError(quarn::Str("Train.EstimateHopTime: train " + std::to_string(index) +
                                                    " walked 1024 links without making the hop; none estimated"));
            return -1.0f;
        }
        linkCount += 1;
        movingTime += e;
        const DirectedLink next = r.GetNext();
        if (next.IsEmpty() || !FinishStation(next))
            r.Reverse();
        else
            r = next;
        e = r.GetLength() / spec->GetMaxSpeed();
        departing = false;
        result += e + dwell;
    }
}

}  // namespace Game
