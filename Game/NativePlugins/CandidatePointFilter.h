#pragma once
// CullPointsToRects: filters candidate map positions. A candidate is accepted
// when it lies inside the bounds rectangle, outside both excluded rectangles
// (unless `fallback` is set) and at least minDistance from every occupied
// position; the accepted ones are written to `accepted` as (x, y) pairs in
// input order. When none is accepted and `fallback` is set, bestIndex names
// the candidate inside the bounds that lies farthest from its nearest
// occupied position (the earliest among equals; candidate 0 is always taken
// when it is inside the bounds) and bestDistanceSq that squared distance.
//
// Contract:
// - Positions are float pairs; rectangles are (x, y, width, height) with
//   their edges inside. Distances are compared squared, no square roots.
// - `accepted` holds acceptedCapacity pairs. A call with more candidates than
//   that is refused: it is reported and nothing is written.
// - bestIndex is -1 when there is no fallback candidate; bestDistanceSq is
//   written only when bestIndex >= 0 (-1 when there are no occupied
//   positions). No state, no allocation; any thread.
// - The parameter order is the plug-in's: the fallback flag sits between the
//   first excluded rectangle's width and height.

#include <cstdint>

extern "C" void CullPointsToRects(float* accepted, std::int32_t* acceptedCount, std::int32_t* bestIndex,
                                  float* bestDistanceSq, const float* candidates, std::int32_t candidateCount,
                                  const float* occupied, std::int32_t occupiedCount, float minDistance, float boundsX,
                                  float boundsY, float boundsWidth, float boundsHeight, float excludedX,
                                  float excludedY, float excludedWidth, bool fallback, float excludedHeight,
                                  float secondExcludedX, float secondExcludedY, float secondExcludedWidth,
                                  float secondExcludedHeight, std::int32_t acceptedCapacity);
