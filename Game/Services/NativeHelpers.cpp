/*
 * Lets game code call the native point filter with runtime float arrays, and routes the plugins'
 * reports to the runtime's error log. The filter call checks its input counts against the arrays
 * before handing over raw pointers.
 */
#include "Game/Services/NativeHelpers.h"

#include "Game/NativePlugins/CandidatePointFilter.h"
#include "Game/NativePlugins/PluginReport.h"

namespace Game
{

namespace
{

void ReportToRuntime(const char* message)
{
    // Passed as an argument to "%s" so that a percent sign in the message is not read as a format.
    quarn::Report(quarn::LogSeverity::Error, "%s", message);
}

// The value is unimportant; its initialiser installs the handler during static initialisation.
const bool kPluginReportsInstalled = [] {
    NativePlugins::SetPluginReportHandler(&ReportToRuntime);
    return true;
}();

float* DataOf(const NativeHelpers::FloatArray& array)
{
    return array ? array->Data() : nullptr;
}

// The number of (x, y) pairs the array holds; 0 for null.
std::int32_t PairsIn(const NativeHelpers::FloatArray& array)
{
    return array ? array->Length() / 2 : 0;
}

// Counts are in pairs: an array of 7 floats holds 3, so a count of 4 throws. A null array admits
// no positive count.
void CheckPairs(const NativeHelpers::FloatArray& array, std::int32_t count, const char* what)
{
    if (count > PairsIn(array))
        quarn::Throw<quarn::ArgumentOutOfRangeException>(what);
}

}  // namespace

// The accepted array has no count to check; its capacity in pairs is passed as the last argument.
void NativeHelpers::CullPointsToRects(FloatArray accepted, std::int32_t& acceptedCount, std::int32_t& bestIndex,
                                      float& bestDistanceSq, FloatArray candidates, std::int32_t candidateCount,
                                      FloatArray occupied, std::int32_t occupiedCount, float minDistance, float boundsX,
                                      float boundsY, float boundsWidth, float boundsHeight, float excludedX,
                                      float excludedY, float excludedWidth, bool fallback, float excludedHeight,
                                      float secondExcludedX, float secondExcludedY, float secondExcludedWidth,
                                      float secondExcludedHeight)
{
    // Cleared before the checks, so a throw leaves zeros in the outputs and not the caller's old
    // values.
    acceptedCount = 0;
    bestIndex = 0;
    bestDistanceSq = 0.0f;
    CheckPairs(candidates, candidateCount, "candidateCount");
    CheckPairs(occupied, occupiedCount, "occupiedCount");
    ::CullPointsToRects(DataOf(accepted), &acceptedCount, &bestIndex, &bestDistanceSq, DataOf(candidates),
                        candidateCount, DataOf(occupied), occupiedCount, minDistance, boundsX, boundsY, boundsWidth,
                        boundsHeight, excludedX, excludedY, excludedWidth, fallback, excludedHeight, secondExcludedX,
                        secondExcludedY, secondExcludedWidth, secondExcludedHeight, PairsIn(accepted));
}

}  // namespace Game
