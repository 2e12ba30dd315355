/*
 * Bridges managed arrays to the native plug-ins, turning each array into a raw pointer and a
 * length or capacity. The small helpers at the top map a null array to a null pointer and a length
 * of 0, so the length checks need no separate null case. Most entries first check their input
 * counts, then call the global function of the same name, handing over the output capacity for the
 * plug-in to judge. Plug-in messages come back through a handler installed once during static
 * initialisation.
 */
#include "Game/Foundation/NativeHelpers.h"

#include <algorithm>
#include <string>

#include "Game/NativePlugins/CandidatePointFilter.h"
#include "Game/NativePlugins/FlacSampleDecoder.h"
#include "Game/NativePlugins/FrameQuantiser.h"
#include "Game/NativePlugins/NeuQuant.h"
#include "Game/NativePlugins/PluginReport.h"
#include "Game/NativePlugins/RleDecoder.h"
#include "Game/NativePlugins/ThickPolyline.h"
#include "Game/NativePlugins/TransformedFill.h"

namespace Game
{

namespace
{

void ReportToRuntime(const char* message)
{
    // The message goes in as an argument to "%s", so a percent sign inside it is not read as a
    // format.
    quarn::Report(quarn::LogSeverity::Error, "%s", message);
}

// The constant exists for its initialiser, which runs the installation before any code here needs
// it to be called by hand.
const bool kPluginReportsInstalled = [] {
    NativePlugins::SetPluginReportHandler(&ReportToRuntime);
    return true;
}();

// The number of (x, y) pairs the array holds; 0 for null.
std::int32_t PairsIn(const NativeHelpers::FloatArray& array)
{
    // Integer division drops an odd trailing float: 7 floats hold 3 pairs.
    return array ? array->Length() / 2 : 0;
}

template <class T>
T* DataOf(const quarn::Ref<quarn::Array<T>>& array)
{
    return array ? array->Data() : nullptr;
}

template <class T>
std::int32_t LengthOf(const quarn::Ref<quarn::Array<T>>& array)
{
    return array ? array->Length() : 0;
}

// Gives the address of the first x, from which the plug-in walks the elements as one flat run of
// floats; the size assertion guarantees there is no padding between them.
float* FloatsOf(const NativeHelpers::Vector2Array& array)
{
    static_assert(sizeof(OmbraEngine::Vector2) == 2 * sizeof(float), "a Vector2 is an (x, y) float pair");
    return array ? &array->Data()->x : nullptr;
}

// With an array of 7 floats a count of 3 passes and a count of 4 raises, naming the argument given
// in what.
void CheckPairs(const NativeHelpers::FloatArray& array, std::int32_t count, const char* what)
{
    if (count > PairsIn(array))
        quarn::Throw<quarn::ArgumentOutOfRangeException>(what);
}

float* TriplesOf(const NativeHelpers::Vector3Array& array)
{
    static_assert(sizeof(OmbraEngine::Vector3) == 3 * sizeof(float), "a Vector3 is an (x, y, z) float triple");
    return array ? &array->Data()->x : nullptr;
}

std::uint8_t* BytesOf(const NativeHelpers::Color32Array& array)
{
    static_assert(sizeof(OmbraEngine::Color32) == 4, "a Color32 is four bytes r, g, b, a");
    return array ? &array->Data()->r : nullptr;
}

}  // namespace

void NativeHelpers::CullPointsToRects(FloatArray accepted, std::int32_t& acceptedCount, std::int32_t& bestIndex,
                                      float& bestDistanceSq, FloatArray candidates, std::int32_t candidateCount,
                                      FloatArray occupied, std::int32_t occupiedCount, float minDistance, float boundsX,
                                      float boundsY, float boundsWidth, float boundsHeight, float excludedX,
                                      float excludedY, float excludedWidth, bool fallback, float excludedHeight,
                                      float secondExcludedX, float secondExcludedY, float secondExcludedWidth,
                                      float secondExcludedHeight)
{
    // The outputs are cleared before the checks, so they read 0 even when a check raises.
    acceptedCount = 0;
    bestIndex = 0;
    bestDistanceSq = 0.0f;
    // Only the two inputs are checked here; the room in accepted travels as the last argument,
    // counted in pairs rather than floats.
    CheckPairs(candidates, candidateCount, "candidateCount");
    CheckPairs(occupied, occupiedCount, "occupiedCount");
    ::CullPointsToRects(DataOf(accepted), &acceptedCount, &bestIndex, &bestDistanceSq, DataOf(candidates),
                        candidateCount, DataOf(occupied), occupiedCount, minDistance, boundsX, boundsY, boundsWidth,
                        boundsHeight, excludedX, excludedY, excludedWidth, fallback, excludedHeight, secondExcludedX,
                        secondExcludedY, secondExcludedWidth, secondExcludedHeight, PairsIn(accepted));
}

void NativeHelpers::BuildThickPolyline(Vector2Array positions, Vector2Array normals, IntArray alphas,
                                       std::int32_t& vertexCount, IntArray indices, std::int32_t& indexCount,
                                       Vector2Array points, std::int32_t pointCount, bool closed, bool inheritAlpha)
{
    if (pointCount > LengthOf(points))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("pointCount");
    // A vertex takes one entry in each of the three arrays, so the shortest sets the limit:
    // lengths 100, 100 and 80 give 80. A null array makes it 0.
    const std::int32_t vertexCapacity = std::min({LengthOf(positions), LengthOf(normals), LengthOf(alphas)});
    ::BuildThickPolyline(FloatsOf(positions), FloatsOf(normals), DataOf(alphas), &vertexCount, DataOf(indices),
                         &indexCount, FloatsOf(points), pointCount, closed ? 1 : 0, inheritAlpha ? 1 : 0,
                         vertexCapacity, LengthOf(indices));
}

void NativeHelpers::FillVerticesTransformed(Vector3Array positions, Vector3Array normals, Color32Array colours,
                                            std::int32_t startVertex, Vector2Array points, Vector2Array offsets,
                                            IntArray alphas, std::int32_t pointCount, float a, float b, float c,
                                            float d, float tx, float ty, float offsetScale, IntArray indices,
                                            std::int32_t indexCount, OmbraEngine::Color32 colour)
{
    // Points, offsets and alphas run in parallel, so pointCount has to fit the shortest of them.
    if (pointCount < 0 || pointCount > std::min({LengthOf(points), LengthOf(offsets), LengthOf(alphas)}))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("pointCount");
    if (indexCount < 0 || indexCount > LengthOf(indices))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("indexCount");
    // Capacity is counted in vertices, although the pointers passed below address single floats
    // and bytes.
    const std::int32_t capacity = std::min({LengthOf(positions), LengthOf(normals), LengthOf(colours)});
    ::FillVerticesTransformed(TriplesOf(positions), TriplesOf(normals), BytesOf(colours), startVertex, FloatsOf(points),
                              FloatsOf(offsets), DataOf(alphas), pointCount, a, b, c, d, tx, ty, offsetScale,
                              DataOf(indices), indexCount, colour.r, colour.g, colour.b, colour.a, capacity);
}

void NativeHelpers::FillVertexColours(Color32Array colours, std::int32_t startVertex, IntArray alphas,
                                      std::int32_t alphaCount, IntArray indices, std::int32_t indexCount,
                                      OmbraEngine::Color32 colour)
{
    // Alphas and indices are checked separately because they have different lengths: one alpha can
    // serve several indices.
    if (alphaCount < 0 || alphaCount > LengthOf(alphas))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("alphaCount");
    if (indexCount < 0 || indexCount > LengthOf(indices))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("indexCount");
    ::FillVertexColours(BytesOf(colours), startVertex, DataOf(alphas), alphaCount, DataOf(indices), indexCount,
                        colour.r, colour.g, colour.b, colour.a, LengthOf(colours));
}

void* NativeHelpers::DecodeRleFromMemory(std::int32_t& width, std::int32_t& height,
                                         quarn::Ref<quarn::Array<std::uint8_t>> data, std::int32_t /*reserved*/)
{
    // Cleared first, so a failed decode can't leave the caller with sizes from an earlier image.
    width = 0;
    height = 0;
    return ::DecodeRleFromMemory(&width, &height, DataOf(data), LengthOf(data));
}

void* NativeHelpers::DecodeRleFromFile(std::int32_t& width, std::int32_t& height, quarn::Ref<quarn::String> path)
{
    width = 0;
    height = 0;
    // A null path returns null with both sizes at 0 and never reaches the plug-in.
    if (!path)
        return nullptr;
    // The named string keeps the UTF-8 bytes alive until the call returns; c_str() points into it.
    const std::string utf8 = path->ToUtf8();
    return ::DecodeRleFromFile(&width, &height, utf8.c_str());
}

// The leading :: selects the plug-in's global function. Without it the name would resolve to this
// member, which would call itself endlessly; the other entries that share a plug-in function's
// name need it too.
void NativeHelpers::FreeRleBuffer()
{
    ::FreeRleBuffer();
}

void NativeHelpers::QuantiseFrameNeuQuant(quarn::Ref<quarn::Array<std::uint8_t>> indices,
                                          quarn::Ref<quarn::Array<std::uint8_t>> palette,
                                          quarn::Ref<quarn::Array<OmbraEngine::Color32>> frame, std::int32_t width,
                                          std::int32_t height, bool fullFrame)
{
    static_assert(sizeof(OmbraEngine::Color32) == 4, "a Color32 is four bytes R, G, B, A");
    // The product is taken in 64 bits: 65536 x 65536 would overflow an int32, but here it stays
    // 4294967296 and fails the length check. A zero or negative side counts as no pixels.
    const std::int64_t pixels = width > 0 && height > 0 ? std::int64_t{width} * height : 0;
    if (pixels > LengthOf(frame))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("frame");
    if (pixels > LengthOf(indices))
        quarn::Throw<quarn::ArgumentOutOfRangeException>("indices");
    // The palette has a fixed size whatever the frame's, so a short one raises even when there are
    // no pixels.
    if (LengthOf(palette) < NativePlugins::kNeuQuantPaletteBytes)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("palette");
    ::QuantiseFrameNeuQuant(DataOf(indices), DataOf(palette), reinterpret_cast<const std::uint8_t*>(DataOf(frame)),
                            width, height, fullFrame);
}

// Both buffers arrive as bare addresses without a length to check here, so every argument is
// forwarded unchanged, and reserved1 and reserved2 must carry the real byte lengths.
bool NativeHelpers::decompressAudioSampleFLAC(void* destination, std::int32_t destinationOffset,
                                              std::int32_t frameCount, std::int32_t outputSamples,
                                              std::int32_t reserved1, void* source, std::int32_t sourceOffset,
                                              std::int32_t reserved2)
{
    return ::decompressAudioSampleFLAC(static_cast<std::uint8_t*>(destination), destinationOffset, frameCount,
                                       outputSamples, reserved1, static_cast<const std::uint8_t*>(source), sourceOffset,
                                       reserved2);
}

}  // namespace Game

QUARN_DEFINE(Game::NativeHelpers);
