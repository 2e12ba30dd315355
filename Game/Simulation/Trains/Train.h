#pragma once
// Train: a locomotive and its carriages running on one transit line. The
// train's place on the line is a directed link and an offset: the distance
// of the lead position from the directed link's start end, measured in the
// travel direction.
//
// What is here: the specification, the place on the line, the stop it is
// heading to and whether it stands there, the links' two calls
// (MirrorOffset when a link swaps its ends, MarkRouteDirty after a link
// redrew) and the relocation request MarkRouteDirty raises. The
// composition, motion, stops and stored record join with their own parts.
// Main thread only.

#include "Game/Network/Links/DirectedLink.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Station;
class TrainSpec;

class Train final : public quarn::Object
{
public:
    quarn::Ref<TrainSpec> spec;
    DirectedLink directedLink;
    float offset = 0.0f;
    // The link end (a station) where the train will stop or stands.
    quarn::Ref<LinkEnd> targetEnd;
    bool stopped = false;
    // Snap onto the line at the next approach check: the link under the
    // train was laid out again.
    bool relocateRequested = false;

    Train() = default;

    quarn::Ref<TrainSpec> GetSpec() { return spec; }
    DirectedLink GetDirectedLink() { return directedLink; }
    // The train stands at the station of its target end.
    bool IsCallingAt(quarn::Ref<Station> station);
    std::int32_t GetDirection() { return directedLink.direction; }
    float GetOffset() { return offset; }
    // The link swapped its ends: the offset is counted from the other end.
    void MirrorOffset();
    void MarkRouteDirty() { relocateRequested = true; }

    // Described in Train.cpp.
    QUARN_CLASS("Game", Train, quarn::Object);
};

}  // namespace Game
