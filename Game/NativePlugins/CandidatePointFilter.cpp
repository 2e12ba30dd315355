/*
 * Filters in one pass that copies passing candidates to the output, and makes a second pass only
 * when the first accepted none and the fallback is on. The caller owns all the arrays; a position
 * is two consecutive floats, so number i starts at float 2 * i. The fallback flag does two jobs:
 * it switches off the excluded rectangles and allows the second pass.
 */
#include "Game/NativePlugins/CandidatePointFilter.h"

#include "Game/NativePlugins/PluginReport.h"

namespace
{

// As the edges count as inside, a box of zero size still contains its corner: four zeros match the
// point (0, 0). A width of -1 at x = 0 matches nothing.
struct Box
{
    float x, y, width, height;

    bool Contains(float px, float py) const { return x <= px && px <= x + width && y <= py && py <= y + height; }
};

float SquaredDistance(const float* a, const float* b)
{
    float dx = a[0] - b[0];
    float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

// The comparison is strict, so a candidate exactly at the minimum distance passes: with a distance
// of 5, an offset of (3, 4) gives 25, which is not below 25. Without occupied positions every
// candidate passes.
bool FarFromAll(const float* candidate, const float* occupied, std::int32_t occupiedCount, float minDistanceSq)
{
    for (std::int32_t j = 0; j < occupiedCount; ++j)
        if (SquaredDistance(candidate, occupied + 2 * j) < minDistanceSq)
            return false;
    return true;
}

// The smallest squared distance to an occupied position; -1 with none.
float NearestSquared(const float* candidate, const float* occupied, std::int32_t occupiedCount)
{
    float nearest = -1.0f;
    for (std::int32_t j = 0; j < occupiedCount; ++j)
    {
        float distance = SquaredDistance(candidate, occupied + 2 * j);
        // The test for j == 0 is needed because the starting value of -1 is below any squared
        // distance and would never be replaced.
        if (j == 0 || distance < nearest)
            nearest = distance;
    }
    return nearest;
}

}  // namespace

extern "C" void CullPointsToRects(float* accepted, std::int32_t* acceptedCount, std::int32_t* bestIndex,
                                  float* bestDistanceSq, const float* candidates, std::int32_t candidateCount,
                                  const float* occupied, std::int32_t occupiedCount, float minDistance, float boundsX,
                                  float boundsY, float boundsWidth, float boundsHeight, float excludedX,
                                  float excludedY, float excludedWidth, bool fallback, float excludedHeight,
                                  float secondExcludedX, float secondExcludedY, float secondExcludedWidth,
                                  float secondExcludedHeight, std::int32_t acceptedCapacity)
{
    // At most one pair is written per candidate, so this single check bounds the writes in the
    // loop below. A refusal also leaves acceptedCount and bestIndex as they were, so a caller can
    // recognise it only by values set beforehand.
    if (candidateCount > acceptedCapacity)
    {
        NativePlugins::PluginReport("CullPointsToRects: %d candidates do not fit an output of %d points; refused",
                                    candidateCount, acceptedCapacity);
        return;
    }
    const Box bounds{boundsX, boundsY, boundsWidth, boundsHeight};
    const Box excluded{excludedX, excludedY, excludedWidth, excludedHeight};
    const Box secondExcluded{secondExcludedX, secondExcludedY, secondExcludedWidth, secondExcludedHeight};
    const float minDistanceSq = minDistance * minDistance;

    std::int32_t count = 0;
    for (std::int32_t i = 0; i < candidateCount; ++i)
    {
        const float* candidate = candidates + 2 * i;
        if (!bounds.Contains(candidate[0], candidate[1]))
            continue;
        if (!fallback &&
            (excluded.Contains(candidate[0], candidate[1]) || secondExcluded.Contains(candidate[0], candidate[1])))
            continue;
        if (!FarFromAll(candidate, occupied, occupiedCount, minDistanceSq))
            continue;
        // count never runs ahead of i, so the accepted pairs are packed without gaps.
        accepted[2 * count] = candidate[0];
        accepted[2 * count + 1] = candidate[1];
        ++count;
    }
    *acceptedCount = count;
    *bestIndex = -1;
    if (count != 0 || !fallback || candidateCount < 1)
        return;

    // Maximise the distance to the nearest occupied position; candidate 0
    // seeds the search when it is inside the bounds.
    float best = 0.0f;
    // Candidates inside the bounds have all failed the distance test by now, so the distance
    // reported is below the squared minimum. Nearest distances of 4, 9 and 9 give index 1, since
    // an equal value does not replace the earlier one. If candidate 0 is outside, the search
    // starts from 0, and a candidate lying exactly on an occupied position is not taken.
    std::int32_t taken = -1;
    for (std::int32_t i = 0; i < candidateCount; ++i)
    {
        const float* candidate = candidates + 2 * i;
        if (!bounds.Contains(candidate[0], candidate[1]))
            continue;
        float nearest = NearestSquared(candidate, occupied, occupiedCount);
        if (i == 0 || best < nearest)
        {
            taken = i;
            best = nearest;
        }
    }
    if (taken >= 0)
    {
        *bestIndex = taken;
        *bestDistanceSq = best;
    }
}
