#pragma once
// LineEndLink: the end handle of an open line, a short Built link attached
// to the end station with one end and free with the other, drawn as a stub
// with a crossbar; the player drags it to extend the line. A line holds its
// two in its cap slots.
//
// What is here: the class with its fields and the base construction (a
// Built link in the line's zone, drawn at the depth of built links, or of
// preset links in a preset-mode world). The stub and crossbar geometry, the
// crossbar's node, the hit test, the visibility rule and the overrides of
// the link's virtual operations join with their own part.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Game/Network/Links/Link.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LineEndLink final : public Link
{
public:
    // The stub's length at length factor 1, in map units.
    static constexpr float kStubLength = 54.0f;

    // [0] the stub from the station end to the far end, [1] the crossbar;
    // the zero segment is unset.
    quarn::Ref<quarn::Array<Segment2D>> endSegments;
    bool updating = false;
    float lengthFactor = 1.0f;

    LineEndLink(quarn::Ref<TransitLine> owner, std::int32_t linkId, float stubLengthFactor);

    // Described in LineEndLink.cpp.
    QUARN_CLASS("Game", LineEndLink, Link);
};

}  // namespace Game
