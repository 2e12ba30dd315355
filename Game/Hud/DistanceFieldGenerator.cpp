/*
 * Turns the coverage in a texture's alpha into distances from the shape's edge. Generate fills one
 * DistanceField per requested side, and Solve runs gradients, sweeps and refinement on it in that
 * order, because each step reads what the earlier ones left in the field. The output array carries
 * the inside alpha into the outside pass, where the two are merged. All refusals come before the
 * first SetPixel, so a refused call changes no pixel.
 */
#include "Game/Hud/DistanceFieldGenerator.h"

#include <cmath>
#include <string>
#include <utility>

#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

using OmbraEngine::Color;
using OmbraEngine::Color32;
using OmbraEngine::Mathf;
using OmbraEngine::Texture2D;
using quarn::Ref;

namespace
{

void RefuseDistanceField(const std::string& reason)
{
    OmbraEngine::Debug::LogError(quarn::Str("DistanceFieldGenerator.Generate: " + reason + "; nothing written"));
}

std::string SizeText(std::int32_t width, std::int32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Gradients, distances and the optional refinement of one coverage.
void Solve(DistanceField& field, float postProcessDistance)
{
    DistanceFieldGenerator::ComputeEdgeGradients(field);
    DistanceFieldGenerator::ComputeDistances(field);
    if (postProcessDistance > 0.0f)
        DistanceFieldGenerator::PostProcess(field, postProcessDistance);
}

}  // namespace

DistanceField::DistanceField(std::int32_t fieldWidth, std::int32_t fieldHeight) : width(fieldWidth), height(fieldHeight)
{
    const auto count = static_cast<std::size_t>(fieldWidth) * static_cast<std::size_t>(fieldHeight);
    alpha.assign(count, 0.0f);
    distance.assign(count, 0.0f);
    gradientX.assign(count, 0.0f);
    gradientY.assign(count, 0.0f);
    offsetX.assign(count, 0);
    offsetY.assign(count, 0);
}

void DistanceFieldGenerator::Generate(Ref<Texture2D> source, Ref<Texture2D> destination, float maxInside,
                                      float maxOutside, float postProcessDistance, DistanceFillMode fillMode)
{
    if (!source)
        quarn::Throw<quarn::ArgumentNullException>("source");
    if (!destination)
        quarn::Throw<quarn::ArgumentNullException>("destination");
    const std::int32_t width = source->get_width(), height = source->get_height();
    if (destination->get_width() != width || destination->get_height() != height)
        return RefuseDistanceField("the source is " + SizeText(width, height) + ", the destination " +
                                   SizeText(destination->get_width(), destination->get_height()));
    if (width < 2 || height < 2)
        return RefuseDistanceField("a texture of " + SizeText(width, height) + " is under 2 x 2");
    Ref<quarn::Array<Color32>> sourcePixels = source->GetPixels32();
    Ref<quarn::Array<Color32>> destinationPixels = destination->GetPixels32();
    const std::int32_t count = width * height;
    if (!sourcePixels || !destinationPixels || sourcePixels->Length() < count || destinationPixels->Length() < count)
        return RefuseDistanceField("the pixels of the textures cannot be read");

    // The destination's own pixels stand where no range writes.
    std::vector<Color> output(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        output[i] = Color((*destinationPixels)[i]);
    // Black also serves Distance and Source, whose colours the later fill-mode loop replaces.
    const Color fill = fillMode == DistanceFillMode::White ? Color::get_white() : Color::get_black();

    DistanceField field(width, height);
    const bool inside = maxInside > 0.0f;
    if (inside)
    {
        // Coverage is inverted so that distances grow into the shape: a source alpha of 255
        // becomes 0 and gets a distance, while 0 becomes 1 and stays at distance 0.
        for (std::int32_t i = 0; i < count; ++i)
            field.alpha[i] = 1.0f - (*sourcePixels)[i].a / 255.0f;
        Solve(field, postProcessDistance);
        for (std::int32_t i = 0; i < count; ++i)
            output[i] = Color(fill.r, fill.g, fill.b, Mathf::Clamp01(field.distance[i] / maxInside));
    }
    if (maxOutside > 0.0f)
    {
        // The field can be reused because every alpha is rewritten here and Solve resets the
        // gradients, offsets and distances.
        for (std::int32_t i = 0; i < count; ++i)
            field.alpha[i] = (*sourcePixels)[i].a / 255.0f;
        Solve(field, postProcessDistance);
        for (std::int32_t i = 0; i < count; ++i)
        {
            const float outside = Mathf::Clamp01(field.distance[i] / maxOutside);
            // With both ranges the edge sits at 0.5: deep inside gives (1 - 0) * 0.5 + 0.5 = 1, on
            // the edge (0 - 0) * 0.5 + 0.5 = 0.5, and far outside (0 - 1) * 0.5 + 0.5 = 0.
            const float a = inside ? (output[i].a - outside) * 0.5f + 0.5f : Mathf::Clamp01(1.0f - outside);
            output[i] = Color(fill.r, fill.g, fill.b, a);
        }
    }
    // This loop runs even when neither range is above 0. Distance then spreads the destination's
    // own alpha over all four channels, while White and Black leave its pixels as they were.
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (fillMode == DistanceFillMode::Distance)
            output[i] = Color(output[i].a, output[i].a, output[i].a, output[i].a);
        else if (fillMode == DistanceFillMode::Source)
        {
            const Color32 from = (*sourcePixels)[i];
            output[i] = Color(from.r / 255.0f, from.g / 255.0f, from.b / 255.0f, output[i].a);
        }
    }
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            destination->SetPixel(x, y, output[field.Index(x, y)]);
}

void DistanceFieldGenerator::ComputeEdgeGradients(DistanceField& field)
{
    constexpr float kSqrt2 = 1.4142135f;
    std::fill(field.gradientX.begin(), field.gradientX.end(), 0.0f);
    std::fill(field.gradientY.begin(), field.gradientY.end(), 0.0f);
    auto a = [&field](std::int32_t x, std::int32_t y) { return field.alpha[field.Index(x, y)]; };
    // The outermost texels are left out because the 3 x 3 neighbourhood would reach past the
    // arrays. They keep a zero gradient, which EdgeDistance and PostProcess both handle
    // separately.
    for (std::int32_t y = 1; y < field.height - 1; ++y)
        for (std::int32_t x = 1; x < field.width - 1; ++x)
        {
            const float own = a(x, y);
            if (!(own > 0.0f && own < 1.0f))
                continue;
            const float d = -a(x - 1, y - 1) - a(x - 1, y + 1) + a(x + 1, y - 1) + a(x + 1, y + 1);
            OmbraEngine::Vector2 gradient(d + (a(x + 1, y) - a(x - 1, y)) * kSqrt2,
                                          d + (a(x, y + 1) - a(x, y - 1)) * kSqrt2);
            gradient.Normalize();
            field.gradientX[field.Index(x, y)] = gradient.x;
            field.gradientY[field.Index(x, y)] = gradient.y;
        }
}

// The result is signed: positive below half coverage, 0 at half and negative above it. It depends
// only on the gradient's direction, so callers may pass a vector of any length.
float DistanceFieldGenerator::EdgeDistance(float gx, float gy, float a)
{
    // For an edge along an axis the distance is linear in coverage: 0.25 gives 0.25 and 0.75 gives
    // -0.25. A zero gradient takes this path too, which also keeps the division below from meeting
    // a zero.
    if (gx == 0.0f || gy == 0.0f)
        return 0.5f - a;
    OmbraEngine::Vector2 gradient(gx, gy);
    gradient.Normalize();
    // By symmetry the sign and order of the components do not matter, so every direction is folded
    // into 0 < gy <= gx and one set of formulas serves them all.
    gx = std::fabs(gradient.x);
    gy = std::fabs(gradient.y);
    if (gx < gy)
        std::swap(gx, gy);
    // Coverage at which the edge line passes from cutting off a corner triangle to crossing two
    // opposite sides. For the direction (0.8, 0.6) it is 0.375, where the corner formula gives 0.7
    // - 0.6 = 0.1 and the linear one 0.125 * 0.8 = 0.1, so the pieces join without a step.
    const float a1 = 0.5f * gy / gx;
    if (a < a1)
        return 0.5f * (gx + gy) - std::sqrt(2.0f * gx * gy * a);
    if (a < 1.0f - a1)
        return (0.5f - a) * gx;
    // Mirror of the first case: here the uncovered part is the corner triangle, hence 1 - a and
    // the opposite sign.
    return -0.5f * (gx + gy) + std::sqrt(2.0f * gx * gy * (1.0f - a));
}

void DistanceFieldGenerator::UpdateDistance(DistanceField& field, std::int32_t x, std::int32_t y, std::int32_t ox,
                                            std::int32_t oy)
{
    const std::int32_t own = field.Index(x, y);
    const std::int32_t neighbour = field.Index(x + ox, y + oy);
    const std::int32_t nearX = field.offsetX[neighbour], nearY = field.offsetY[neighbour];
    // An offset is a texel minus its edge texel, so subtracting it from the neighbour's position
    // finds that edge texel. With x = 5, ox = -1 and nearX = 2 the edge is at 5 - 1 - 2 = 2, and
    // the texel's own offset becomes 2 - (-1) = 3.
    const std::int32_t edge = field.Index(x + ox - nearX, y + oy - nearY);
    // A neighbour that no sweep has reached still has offset (0, 0) and so names itself, with
    // coverage 0; it has no edge to pass on. An edge equal to this texel would add nothing either.
    if (edge == own || field.alpha[edge] == 0.0f)
        return;
    const auto dx = static_cast<float>(nearX - ox), dy = static_cast<float>(nearY - oy);
    // The direction to the edge texel stands in for its gradient. A fully covered texel one step
    // to the side gives 1 + (0.5 - 1) = 0.5, the border between the two texels.
    const float candidate = std::sqrt(dx * dx + dy * dy) + EdgeDistance(dx, dy, field.alpha[edge]);
    if (candidate < field.distance[own])
    {
        field.distance[own] = candidate;
        field.offsetX[own] = nearX - ox;
        field.offsetY[own] = nearY - oy;
    }
}

void DistanceFieldGenerator::ComputeDistances(DistanceField& field)
{
    const std::int32_t width = field.width, height = field.height;
    for (std::int32_t i = 0; i < width * height; ++i)
    {
        field.offsetX[i] = 0;
        field.offsetY[i] = 0;
        const float a = field.alpha[i];
        // An edge texel over half covered starts negative, so the sweeps leave it alone, and
        // Clamp01 in Generate later turns it into 0.
        field.distance[i] = a <= 0.0f  ? kFarDistance
                            : a < 1.0f ? EdgeDistance(field.gradientX[i], field.gradientY[i], a)
                                       : 0.0f;
    }
    // Each update runs only while the texel still lies off the edge.
    auto update = [&field](std::int32_t x, std::int32_t y, std::initializer_list<std::pair<int, int>> offsets) {
        for (const auto& [ox, oy] : offsets)
            if (field.distance[field.Index(x, y)] > 0.0f)
                UpdateDistance(field, x, y, ox, oy);
    };
    // The upward sweep reads the row below, which is already done, and so starts at row 1. Row 0
    // gets its values from the downward sweep.
    for (std::int32_t y = 1; y < height; ++y)
    {
        // The first and last texels of a row have their own offset lists because Index checks no
        // bounds: x - 1 at x = 0 would address the last texel of the row before.
        update(0, y, {{0, -1}, {1, -1}});
        for (std::int32_t x = 1; x < width - 1; ++x)
            update(x, y, {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}});
        update(width - 1, y, {{-1, 0}, {-1, -1}, {0, -1}});
        // The way back carries distances leftwards along the row, which the left-to-right pass
        // cannot do.
        for (std::int32_t x = width - 2; x >= 0; --x)
            update(x, y, {{1, 0}});
    }
    // The downward sweep mirrors the first and brings in edges that lie above. It starts one row
    // below the top because it reads y + 1.
    for (std::int32_t y = height - 2; y >= 0; --y)
    {
        update(width - 1, y, {{0, 1}, {-1, 1}});
        for (std::int32_t x = width - 2; x >= 1; --x)
            update(x, y, {{1, 0}, {1, 1}, {0, 1}, {-1, 1}});
        update(0, y, {{1, 0}, {1, 1}, {0, 1}});
        for (std::int32_t x = 1; x < width; ++x)
            update(x, y, {{-1, 0}});
    }
}

void DistanceFieldGenerator::PostProcess(DistanceField& field, float range)
{
    for (std::int32_t y = 0; y < field.height; ++y)
        for (std::int32_t x = 0; x < field.width; ++x)
        {
            const std::int32_t own = field.Index(x, y);
            const std::int32_t offX = field.offsetX[own], offY = field.offsetY[own];
            // A zero offset means that the texel is its own reference or was never reached, so
            // there is no other edge texel to measure against.
            if ((offX == 0 && offY == 0) || !(field.distance[own] < range))
                continue;
            const std::int32_t edge = field.Index(x - offX, y - offY);
            const float gx = field.gradientX[edge], gy = field.gradientY[edge];
            // Fully covered texels and those on the texture's border have no gradient, so no edge
            // line can be drawn through them; the swept distance stays.
            if (gx == 0.0f && gy == 0.0f)
                continue;
            const float df = EdgeDistance(gx, gy, field.alpha[edge]);
            // t is the offset's component along the edge line, and (-u, -v) is the point of that
            // line nearest to this texel, relative to the edge texel's centre.
            const float t = static_cast<float>(offY) * gx - static_cast<float>(offX) * gy;
            const float u = gy * t - gx * df;
            const float v = -gy * df - gx * t;
            // The line describes the edge only within its own texel, so a nearest point more than
            // half a texel from the centre on either axis is not used.
            if (std::fabs(u) <= 0.5f && std::fabs(v) <= 0.5f)
            {
                // For gradient (0.8, 0.6), coverage 0.5 and offset (-3, -2): df = 0, t = 0.2, u =
                // 0.12 and v = -0.16. The vector is (-2.88, -2.16) and the distance 3.6, where the
                // sweep had about 3.606.
                const float px = static_cast<float>(offX) + u, py = static_cast<float>(offY) + v;
                field.distance[own] = std::sqrt(px * px + py * py);
            }
        }
}

}  // namespace Game

QUARN_DEFINE(Game::DistanceFieldGenerator);
