#pragma once
// NativeHelpers: the managed declarations of the game's native plug-in
// entries (Game/NativePlugins). Each passes the addresses of managed arrays
// (which never move) and of its out parameters, which start at 0, so an
// output the plug-in leaves unwritten reads 0.
//
// Contract:
// - An input array shorter than the count given for it raises
//   ArgumentOutOfRangeException before the plug-in is called (a null array
//   counts as empty); the plug-in is told how many points the output array
//   holds and refuses, with a report, a call that would not fit.
// - The plug-ins' reports go to the runtime's log (quarn::Report, as errors).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class NativeHelpers final : public quarn::Object
{
public:
    using FloatArray = quarn::Ref<quarn::Array<float>>;

    // Positions are (x, y) pairs in the arrays; see CandidatePointFilter.h.
    static void CullPointsToRects(FloatArray accepted, std::int32_t& acceptedCount, std::int32_t& bestIndex,
                                  float& bestDistanceSq, FloatArray candidates, std::int32_t candidateCount,
                                  FloatArray occupied, std::int32_t occupiedCount, float minDistance, float boundsX,
                                  float boundsY, float boundsWidth, float boundsHeight, float excludedX,
                                  float excludedY, float excludedWidth, bool fallback, float excludedHeight,
                                  float secondExcludedX, float secondExcludedY, float secondExcludedWidth,
                                  float secondExcludedHeight);

    QUARN_CLASS("Game", NativeHelpers, quarn::Object) { QUARN_METHOD(CullPointsToRects); }
};

}  // namespace Game
