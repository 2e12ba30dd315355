#pragma once
// RouteHint: the map hint that points from a station where passengers wait
// to a station of a shape they want to reach, so that a new player sees
// which stations to connect. The hint controller asks TryCreate for one when
// its hint timer runs out, and keys the profile's shown-hint record by
// GetElementType.
//
// TryCreate walks the world's visible stations in order, skipping those
// with nobody waiting; at each, the shapes its queue wants in bit order
// (PeepQueue::GetSymbols); the first shape with an appeared station gives
// the hint, to that shape's first station in the world's order. Null when
// no station qualifies. Main thread only.

#include "Game/Simulation/Hints/MapElement.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station;
class WorldController;

class RouteHint final : public MapElement
{
public:
    // Shown half-way between the two stations' map positions.
    RouteHint(quarn::Ref<quarn::Object> hintOwner, quarn::Ref<Station> from, quarn::Ref<Station> to);

    static quarn::Ref<quarn::SystemType> GetElementType();
    static quarn::Ref<RouteHint> TryCreate(quarn::Ref<quarn::Object> hintOwner, quarn::Ref<WorldController> world);

    // Described in RouteHint.cpp.
    QUARN_CLASS("Game", RouteHint, MapElement);
};

}  // namespace Game
