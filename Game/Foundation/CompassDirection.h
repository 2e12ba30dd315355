#pragma once
// CompassDirection: operations on compass direction indices, which are
// Direction8's (0 north, clockwise in steps of 45 degrees).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class CompassDirection final : public quarn::Object
{
public:
    // The direction pointing the other way: (index + 4) remainder 8.
    static std::int32_t Opposite(std::int32_t index) { return (index + 4) % 8; }

    QUARN_CLASS("Game", CompassDirection, quarn::Object) { QUARN_METHOD(Opposite); }
};

}  // namespace Game
