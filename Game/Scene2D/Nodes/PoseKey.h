#pragma once
// PoseKey: one key of a node animation that the passengers play: an offset
// added to the animated node's base position, a rotation in degrees, and a
// value the animation hands back to its caller (a factor of the drawing).
// The track that plays the keys blends two neighbouring keys linearly, each
// of the three parts on its own. A plain record; main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class PoseKey final : public quarn::Object
{
public:
    float OffsetX;
    float OffsetY;
    float Rotation;
    float Value;

    PoseKey(float offsetX, float offsetY, float rotation, float value)
        : OffsetX(offsetX), OffsetY(offsetY), Rotation(rotation), Value(value)
    {
    }

    QUARN_CLASS("Game", PoseKey, quarn::Object)
    {
        QUARN_FIELD(OffsetX);
        QUARN_FIELD(OffsetY);
        QUARN_FIELD(Rotation);
        QUARN_FIELD(Value);
    }
};

}  // namespace Game
