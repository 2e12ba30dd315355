#pragma once
// NativeHelpers: the managed declarations of the game's native plug-in
// entries (Game/NativePlugins). Each passes the addresses of managed arrays
// (which never move, so their storage stays put while the call holds the
// references) and of its out parameters; pure out parameters start at 0, so
// an output the plug-in leaves unwritten reads 0, in/out counts keep theirs.
//
// Contract:
// - An input array shorter than the count given for it raises
//   ArgumentOutOfRangeException before the plug-in is called (a null array
//   counts as empty); the plug-in is told how many points the output array
//   holds and refuses, with a report, a call that would not fit.
// - The plug-ins' reports go to the runtime's log (quarn::Report, as errors).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class NativeHelpers final : public quarn::Object
{
public:
    using FloatArray = quarn::Ref<quarn::Array<float>>;
    using Vector2Array = quarn::Ref<quarn::Array<OmbraEngine::Vector2>>;
    using IntArray = quarn::Ref<quarn::Array<std::int32_t>>;
    using Vector3Array = quarn::Ref<quarn::Array<OmbraEngine::Vector3>>;
    using Color32Array = quarn::Ref<quarn::Array<OmbraEngine::Color32>>;

    // Positions are (x, y) pairs in the arrays; see CandidatePointFilter.h.
    static void CullPointsToRects(FloatArray accepted, std::int32_t& acceptedCount, std::int32_t& bestIndex,
                                  float& bestDistanceSq, FloatArray candidates, std::int32_t candidateCount,
                                  FloatArray occupied, std::int32_t occupiedCount, float minDistance, float boundsX,
                                  float boundsY, float boundsWidth, float boundsHeight, float excludedX,
                                  float excludedY, float excludedWidth, bool fallback, float excludedHeight,
                                  float secondExcludedX, float secondExcludedY, float secondExcludedWidth,
                                  float secondExcludedHeight);

    // Appends the fringe band along the first pointCount points to the
    // vertex and index arrays and advances both counts; see ThickPolyline.h.
    // The plug-in is told how many entries the arrays hold (the shortest of
    // the three vertex arrays) and refuses a call that might not fit.
    static void BuildThickPolyline(Vector2Array positions, Vector2Array normals, IntArray alphas,
                                   std::int32_t& vertexCount, IntArray indices, std::int32_t& indexCount,
                                   Vector2Array points, std::int32_t pointCount, bool closed, bool inheritAlpha);

    // Expands the first indexCount indices of a shape into the output arrays
    // from startVertex on, one vertex per index (TransformedFill.h). The
    // plug-in is told how many vertices the shortest output array holds and
    // refuses a call that would not fit or whose indices pass the points.
    static void FillVerticesTransformed(Vector3Array positions, Vector3Array normals, Color32Array colours,
                                        std::int32_t startVertex, Vector2Array points, Vector2Array offsets,
                                        IntArray alphas, std::int32_t pointCount, float a, float b, float c, float d,
                                        float tx, float ty, float offsetScale, IntArray indices,
                                        std::int32_t indexCount, OmbraEngine::Color32 colour);
    // Rewrites only the colours of such a run.
    static void FillVertexColours(Color32Array colours, std::int32_t startVertex, IntArray alphas,
                                  std::int32_t alphaCount, IntArray indices, std::int32_t indexCount,
                                  OmbraEngine::Color32 colour);

    // Run-length decoding of one-byte-per-pixel images into the plug-in's
    // shared decode buffer (RleDecoder.h): its address, valid until
    // FreeRleBuffer and overwritten by the next decode, or null. The sizes
    // start at 0. The memory decoder reads no further than the array (the
    // last argument is not used); the path is passed as UTF-8.
    static void* DecodeRleFromMemory(std::int32_t& width, std::int32_t& height,
                                     quarn::Ref<quarn::Array<std::uint8_t>> data, std::int32_t reserved);
    static void* DecodeRleFromFile(std::int32_t& width, std::int32_t& height, quarn::Ref<quarn::String> path);
    static void FreeRleBuffer();

    // One RGBA frame (bottom row first) to width x height palette indices
    // (top row first) and a 765-byte palette; see FrameQuantiser.h. Arrays
    // shorter than the frame needs raise ArgumentOutOfRangeException.
    static void QuantiseFrameNeuQuant(quarn::Ref<quarn::Array<std::uint8_t>> indices,
                                      quarn::Ref<quarn::Array<std::uint8_t>> palette,
                                      quarn::Ref<quarn::Array<OmbraEngine::Color32>> frame, std::int32_t width,
                                      std::int32_t height, bool fullFrame);

    // Decodes the sample-bank slice record at source + sourceOffset (an int32
    // length, then a FLAC stream of one 16-bit channel) into outputSamples
    // 16-bit samples from destination + destinationOffset: frameCount of
    // them, or each twice when outputSamples is 2 x frameCount
    // (FlacSampleDecoder.h). reserved1 and reserved2 are the byte lengths of
    // the destination and the source: the plug-in refuses a record or an
    // output that does not fit them.
    static bool decompressAudioSampleFLAC(void* destination, std::int32_t destinationOffset, std::int32_t frameCount,
                                          std::int32_t outputSamples, std::int32_t reserved1, void* source,
                                          std::int32_t sourceOffset, std::int32_t reserved2);

    QUARN_CLASS("Game", NativeHelpers, quarn::Object)
    {
        QUARN_METHOD(CullPointsToRects);
        QUARN_METHOD(BuildThickPolyline);
        QUARN_METHOD(FillVerticesTransformed);
        QUARN_METHOD(FillVertexColours);
        QUARN_METHOD(DecodeRleFromMemory);
        QUARN_METHOD(DecodeRleFromFile);
        QUARN_METHOD(FreeRleBuffer);
        QUARN_METHOD(QuantiseFrameNeuQuant);
        QUARN_METHOD(decompressAudioSampleFLAC);
    }
};

}  // namespace Game
