#pragma once
// ShapeSpacing: how much closer two neighbouring passenger shapes are drawn
// in a station's queue row, so that outlines that leave visual gaps beside
// each other (a triangle next to a circle) do not look set apart. The queue
// layout adds GetPairOffset of each passenger and the one before it, times
// 15 and in the row's direction, to its running x position.
//
// GetPairOffset (a, b) is symmetric and reads kPairs, the one statement of
// the pairs (smaller shape first); every other pair, equal shapes and values
// that are no shape included, gives 0. Stateless; any thread.

#include <algorithm>
#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct ShapePairOffset
{
    std::int32_t lower;
    std::int32_t higher;
    float offset;
};

class ShapeSpacing final : public quarn::Object
{
public:
    // clang-format off
    static constexpr ShapePairOffset kPairs[] = {
        {1, 2, -0.1f},
        {1, 8, -0.05f},
        {2, 8, -0.1f},
        {2, 16, -0.12f},
        {2, 128, -0.15f},
        {2, 256, -0.15f},
        {2, 512, -0.1f},
        {4, 8, -0.05f},
    };
    // clang-format on

    static constexpr float GetPairOffset(std::int32_t a, std::int32_t b)
    {
        const std::int32_t lower = std::min(a, b);
        const std::int32_t higher = std::max(a, b);
        for (const ShapePairOffset& pair : kPairs)
            if (pair.lower == lower && pair.higher == higher)
                return pair.offset;
        return 0.0f;
    }

    QUARN_CLASS("Game", ShapeSpacing, quarn::Object) { QUARN_METHOD(GetPairOffset); }
};

}  // namespace Game
