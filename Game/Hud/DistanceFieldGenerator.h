#pragma once
// DistanceFieldGenerator: turns the alpha channel of a texture into a
// distance field, with sub-pixel accuracy taken from the partly covered
// (anti-aliased) edge texels: the anti-aliased Euclidean distance transform
// (Gustavson and Strand). Edge texels get a distance from their coverage and
// coverage gradient; two raster sweeps carry to every texel the offset of
// its nearest edge texel.
//
// Contract:
// - Generate (source, destination, inside range, outside range, post-process
//   range, fill mode) reads the source's pixels in one call and writes every
//   destination pixel with SetPixel; it does not apply the destination.
//   Textures of different sizes, a texture under 2 x 2 texels (the sweeps
//   read the neighbouring row and column) or one whose pixels cannot be read
//   get an error report and leave the destination untouched.
// - Inside range > 0: the field of the uncovered part; alpha is
//   Clamp01(distance / inside). Outside range > 0: the field of the covered
//   part; alpha is Clamp01(1 - distance / outside), or, with an inside range
//   too, (inside alpha - Clamp01(distance / outside)) * 0.5 + 0.5.
// - Fill mode: White and Black keep that colour; Distance writes (a, a, a, a);
//   Source keeps the source's red, green and blue.
// - A texel with no coverage has distance 1000000 until a sweep reaches it
//   from an edge texel; a fully covered texel has distance 0.
// The working field lives in plain arrays for one call: the generator keeps
// no state between calls.

#include <cstdint>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

enum class DistanceFillMode : std::int32_t
{
    White = 0,
    Black = 1,
    Distance = 2,
    Source = 3,
};
QUARN_ENUM("Game", DistanceFillMode);

// One entry per texel, row by row from the bottom row (index y * width + x).
struct DistanceField
{
    DistanceField(std::int32_t fieldWidth, std::int32_t fieldHeight);

    std::int32_t Index(std::int32_t x, std::int32_t y) const { return y * width + x; }

    std::int32_t width;
    std::int32_t height;
    // Coverage of the shape, 0..1.
    std::vector<float> alpha;
    // Distance to the nearest edge, in texels.
    std::vector<float> distance;
    // Unit direction of the coverage gradient (edge texels only).
    std::vector<float> gradientX;
    std::vector<float> gradientY;
    // This texel minus its nearest edge texel.
    std::vector<std::int32_t> offsetX;
    std::vector<std::int32_t> offsetY;
};

class DistanceFieldGenerator final : public quarn::Object
{
public:
    static constexpr float kFarDistance = 1000000.0f;

    static void Generate(quarn::Ref<OmbraEngine::Texture2D> source, quarn::Ref<OmbraEngine::Texture2D> destination,
                         float maxInside, float maxOutside, float postProcessDistance, DistanceFillMode fillMode);

    // The gradient of every inner texel whose coverage is strictly between 0
    // and 1; every other texel keeps (0, 0).
    static void ComputeEdgeGradients(DistanceField& field);
    // The distance from a texel's centre to the edge through it, from its
    // coverage and gradient.
    static float EdgeDistance(float gx, float gy, float a);
    // Takes the nearest edge texel of the neighbour at (x + ox, y + oy) when
    // it lies nearer to (x, y) than the texel's own.
    static void UpdateDistance(DistanceField& field, std::int32_t x, std::int32_t y, std::int32_t ox, std::int32_t oy);
    static void ComputeDistances(DistanceField& field);
    // Refines the distances under `range` against the edge line through the
    // nearest edge texel.
    static void PostProcess(DistanceField& field, float range);

    QUARN_CLASS("Game", DistanceFieldGenerator, quarn::Object)
    {
        QUARN_METHOD(Generate);
        QUARN_METHOD(EdgeDistance);
    }
};

}  // namespace Game
