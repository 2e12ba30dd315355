#pragma once
// DebugSelectableMarker: what the network debug overlay needs of a marker it
// highlights: its id, its current colour, and a way to give it a colour.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class DebugSelectableMarker
{
public:
    virtual std::int32_t GetId() = 0;
    virtual OmbraEngine::Color GetColour() = 0;
    virtual void ApplyStyle(OmbraEngine::Color colour) = 0;

    QUARN_INTERFACE("Game", DebugSelectableMarker)
    {
        QUARN_METHOD(GetId);
        QUARN_METHOD(GetColour);
        QUARN_METHOD(ApplyStyle);
    }

protected:
    ~DebugSelectableMarker() = default;
};

}  // namespace Game
