#pragma once
// MapElementTimedNode: a transient marker of a map element, carrying two
// objects its caller hands it. It is shown while its remaining time (the
// base's, 6 s of game time at the start) has not run out.
//
// Contract:
// - Tick (step) takes the step's game time (after the speed setting; 0
//   while paused) off the remaining time and answers whether it is still
//   >= 0: from 6 s in steps of 0.5 s the twelfth tick is true (0 left), the
//   thirteenth false; with no game time passing it never expires.
// Main thread only.

#include <utility>

#include "Game/Foundation/TimeStep.h"
#include "Game/Simulation/Hints/MapElementNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapElementTimedNode final : public MapElementNode
{
public:
    quarn::Ref<quarn::Object> payloadA;
    quarn::Ref<quarn::Object> payloadB;

    MapElementTimedNode(quarn::Ref<MapElement> owner, quarn::Ref<quarn::Object> a, quarn::Ref<quarn::Object> b)
        : MapElementNode(owner), payloadA(a), payloadB(b)
    {
    }

    bool Tick(quarn::Ref<TimeStep> step)
    {
        remaining -= step->GetScaledDelta();
        return remaining >= 0.0f;
    }
    std::pair<quarn::Ref<quarn::Object>, quarn::Ref<quarn::Object>> GetPayload() { return {payloadA, payloadB}; }

    QUARN_CLASS("Game", MapElementTimedNode, MapElementNode)
    {
        QUARN_FIELD(payloadA);
        QUARN_FIELD(payloadB);
        QUARN_METHOD(Tick);
    }
};

}  // namespace Game
