/*
 * Chooses, for each render node, which lights are drawn per pixel, which per vertex and which are
 * folded into the ambient SH. BuildForwardLightBlock filters the candidates, SelectLights classes
 * them in scratch arrays and computes fades at the class boundaries, and WriteBlock appends
 * header, lights and weights to one byte buffer. Baked occlusion then adjusts the weights in
 * place. Candidates must come sorted by falling importance, and blocks are named by offset because
 * the buffer can move as it grows.
 */
#include "Runtime/Cameras/Lighting/ForwardLightBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/RenderNode.h"

namespace
{
constexpr int kMaxVertexLights = 4;
constexpr int kMaxVertexLitLightCount = 8;
constexpr float kFadeRangeLimit = 1000.0f;

// Tells where a light stands between its neighbours: importances 5, 3, 1 give about 0.5, and a
// light level with the one below gives 0. The 0.001 keeps the division valid when all three are
// equal.
float BoundaryFade(const ForwardLightCandidate* lights, int c)
{
    const float above = lights[c - 1].importance;
    const float below = lights[c + 1].importance;
    return std::clamp((lights[c].importance - below) / (above - below + 0.001f), 0.0f, 1.0f);
}

bool FadesAt(const ForwardLightCandidate* lights, int count, int c)
{
    // A light without a neighbour on both sides cannot fade, which also rejects a boundary of -1.
    // The limit matches the render mode bias: 1000.5 above and 0.3 below belong to different
    // modes, so there is no fade between them.
    return c > 0 && c < count - 1 && lights[c - 1].importance - lights[c + 1].importance < kFadeRangeLimit;
}
}  // namespace

float RenderModeImportanceBias(int renderMode)
{
    switch (renderMode)
    {
    // The bias puts Important lights ahead of automatic ones and NotImportant lights last, as long
    // as plain importances stay small beside 1000.
    case kLightRenderModeImportant: return 1000.0f;
    case kLightRenderModeNotImportant: return -1000.0f;
    default: return 0.0f;
    }
}

ForwardLightBlocks::ForwardLightBlocks(MemoryLabel label)
    : candidates(label), pixelLights(label), vertexLights(label), m_Bytes(label)
{
}

// Reserves header, light pointers and weights in one piece, rounded up to 16 bytes, so 100 becomes
// 112. Only the header is filled in; the caller must write the lights and weights.
std::size_t ForwardLightBlocks::Append(const ForwardLightBlock& header)
{
    const std::size_t lights = std::size_t(header.perPixelCount + header.vertexCount);
    std::size_t size = sizeof(ForwardLightBlock) + lights * (sizeof(const VisibleLight*) + sizeof(float));
    size = (size + 15) & ~std::size_t(15);
    const std::size_t offset = m_Bytes.size();
    // Growing can move the buffer, so references from Get do not survive the next Append, while
    // offsets do.
    m_Bytes.resize_uninitialized(offset + size);
    // The header is a plain record: copied as bytes, with no second pass
    // over its 27 SH floats.
    std::memcpy(m_Bytes.data() + offset, &header, sizeof(header));
    return offset;
}

void AddLightToAmbientSH(const AABB& bounds, const VisibleLight& light, SphericalHarmonicsL2& sh, float weight)
{
    const SharedLightData& data = *light.light;
    Vector3f direction;
    ColorRGBAf color = data.finalColor;
    if (light.type == kLightDirectional)
    {
        // The SH takes the direction towards the light, the opposite of the way it shines.
        direction = -data.GetForward();
    }
    else
    {
        const Vector3f v = light.positionAndRange.xyz() - bounds.m_Center;
        const float distanceSquared = Dot(v, v);
        // A light almost at the centre has no usable direction, and dividing by its distance would
        // blow up.
        direction = distanceSquared > 1e-5f ? v / std::sqrt(distanceSquared) : Vector3f(0, 0, 0);
        const float rangeSquared = light.positionAndRange.w * light.positionAndRange.w;
        // With range 10, distance 2 and a squared extent of 1, the attenuation below is 1 / (0.25
        // * 4 + 1) = 0.5.
        const float extentSquared = Dot(bounds.m_Extent, bounds.m_Extent);
        // Lights inside the object are taken at its surface.
        float attenuation = 1.0f / (25.0f / rangeSquared * std::max(distanceSquared, extentSquared) + 1.0f);
        // A light smaller than the object reaches only part of it: squared range 1 against squared
        // extent 4 keeps a quarter.
        if (rangeSquared < extentSquared)
            attenuation *= rangeSquared / extentSquared;
        color = color * attenuation;
    }
    sh.AddDirectionalLight(direction, color * weight);
}

void ApplyBakedOcclusionWeights(ForwardLightBlock& block, const RenderNode& node, const ForwardLightSettings& settings,
                                int lightCount, float occlusionBias)
{
    // Weights come from one of two sources: the node's proxy volume if it uses one, otherwise the
    // probe callback. Lights without an occlusion channel keep a weight of 1.
    const int volume = node.probes.lightProbeProxyVolumeIndex;
    const bool usesVolume = node.probes.lightProbeUsage == 2 && volume >= 0;
    auto weightOf = [&](const VisibleLight& light) {
        const int channel = light.occlusionChannel;
        if (channel < 0)
            return 1.0f;
        if (usesVolume)
        {
            // Missing volume data counts as unoccluded.
            if (settings.proxyVolumeOcclusion == nullptr || volume >= settings.proxyVolumeCount)
                return 1.0f;
            // Each volume has nine floats: four channel numbers, then the four matching values. A
            // channel found in slot 1 takes its weight from entry 5; the ninth float is not read
            // here.
            const float* entry = settings.proxyVolumeOcclusion + std::size_t(volume) * 9;
            for (int slot = 0; slot < 4; ++slot)
                if (int(entry[slot]) == channel)
                    return entry[4 + slot];
            return 1.0f;
        }
        // Without a callback the occlusion counts as 0, so the weight is just the clamped bias.
        const float occlusion = settings.probeOcclusion != nullptr
                                    ? settings.probeOcclusion(node, channel, settings.probeOcclusionData)
                                    : 0.0f;
        return std::clamp(occlusion + occlusionBias, 0.0f, 1.0f);
    };
    // The main light sits in the header rather than the light list, so its weight is set
    // separately.
    if (block.mainLight != nullptr)
        block.mainLightWeight = weightOf(*block.mainLight);
    const VisibleLight* const* lights = block.GetLights();
    float* weights = block.GetWeights();
    for (int i = 0; i < lightCount; ++i)
        weights[i] = weightOf(*lights[i]);
}

namespace
{
// Steps 5 and 6: the classes of the lights and the boundary fades, into the
// builder's scratch and the header.
void SelectLights(ForwardLightBlocks& blocks, const ForwardLightCandidate* lights, int count,
                  const VisibleLightList& visibleLights, const RenderNode& node, const ForwardLightSettings& settings,
                  ForwardLightBlock& header)
{
    const std::uint32_t flags = settings.flags;
    dynamic_array<const VisibleLight*>& pixel = blocks.pixelLights;
    dynamic_array<const VisibleLight*>& vertex = blocks.vertexLights;
    // Candidate index of the automatic light that took the last per-pixel place, or -1 if none
    // did.
    int boundary = -1;
    for (int k = 0; k < count; ++k)
    {
        const std::uint32_t index = lights[k].visibleLightIndex;
        const VisibleLight& light = visibleLights[index];
        const int mode = light.renderMode;
        const bool directional = light.type == kLightDirectional;
        // The caller has already made this light the main one. If it was turned down for its mask
        // or cookie, it goes on as an ordinary candidate.
        if (index == 0 && visibleLights.hasMainLight && header.mainLight != nullptr)
            continue;
        if (header.mainLight == nullptr && mode != kLightRenderModeNotImportant && directional && !light.hasCookie)
        {
            header.mainLight = &light;
        }
        else if ((mode == kLightRenderModeImportant ||
                  (mode != kLightRenderModeNotImportant && int(pixel.size()) < settings.perPixelLimit)) &&
                 (flags & kForwardNoPerPixelLights) == 0)
        {
            // Important lights ignore the limit but count towards it: with a limit of 2, three
            // Important lights are all drawn per pixel and no automatic one follows.
            pixel.push_back(&light);
            if (int(pixel.size()) == settings.perPixelLimit && mode != kLightRenderModeImportant)
                boundary = k;
        }
        else if ((flags & kForwardNoVertexOrAmbientLights) == 0)
        {
            // Directional lights always go to the SH here, and so do other lights once four vertex
            // places are taken.
            if (directional || int(vertex.size()) == kMaxVertexLights)
                AddLightToAmbientSH(node.worldAABB, light, header.ambientSH, 1.0f);
            else
                vertex.push_back(&light);
        }
    }

    // Counted before the boundary light is repeated, because the index of the last vertex light is
    // worked out from these numbers below.
    const int pixelBefore = int(pixel.size());
    const int vertexBefore = int(vertex.size());
    bool repeatedIntoFullList = false;
    if (FadesAt(lights, count, boundary))
    {
        const float fade = BoundaryFade(lights, boundary);
        header.pixelVertexFade = fade;
        if ((flags & kForwardNoVertexOrAmbientLights) == 0)
        {
            const VisibleLight& light = visibleLights[lights[boundary].visibleLightIndex];
            if (light.type == kLightDirectional)
            {
                // The per-pixel part is scaled by the fade, so the SH takes the rest: a fade of
                // 0.75 adds a quarter.
                AddLightToAmbientSH(node.worldAABB, light, header.ambientSH, 1.0f - fade);
            }
            else
            {
                // Drawn twice: as the last per-pixel light scaled by the fade
                // and as the first vertex light scaled by 1 - fade.
                repeatedIntoFullList = int(vertex.size()) == kMaxVertexLights;
                // The last vertex light gives up its place so that the list stays at four.
                if (repeatedIntoFullList)
                    vertex.pop_back();
                // The back of the pixel list is the boundary light because the importance bias
                // sorts Important lights ahead of the automatic ones.
                vertex.insert(vertex.begin(), pixel.back());
            }
        }
    }
    if (!vertex.empty())
    {
        // Two per-pixel and three vertex lights give index 4; one less if a full list just lost
        // its last light.
        const int v = pixelBefore + vertexBefore - 1 - (repeatedIntoFullList ? 1 : 0);
        if (FadesAt(lights, count, v))
            header.vertexAmbientFade = BoundaryFade(lights, v);
    }
}

// The header and the chosen lights into the buffer, with weights of 1.
std::size_t WriteBlock(ForwardLightBlocks& blocks, ForwardLightBlock& header)
{
    // Append sizes the block from these counts, so they must be set first.
    header.perPixelCount = int(blocks.pixelLights.size());
    header.vertexCount = int(blocks.vertexLights.size());
    const std::size_t offset = blocks.Append(header);
    ForwardLightBlock& block = blocks.Get(offset);
    const VisibleLight** lights = block.GetLights();
    std::copy(blocks.pixelLights.begin(), blocks.pixelLights.end(), lights);
    // Vertex lights follow the per-pixel ones, and weight i belongs to light i across both groups.
    std::copy(blocks.vertexLights.begin(), blocks.vertexLights.end(), lights + header.perPixelCount);
    std::fill_n(block.GetWeights(), header.perPixelCount + header.vertexCount, 1.0f);
    return offset;
}
}  // namespace

std::size_t BuildForwardLightBlock(ForwardLightBlocks& blocks, const ForwardLightCandidate* lights, int count,
                                   const VisibleLightList& visibleLights, const RenderNode& node, bool excludeOffScreen,
                                   const ForwardLightSettings& settings, float occlusionBias)
{
    const std::uint32_t flags = settings.flags;
    const bool vertexLit = (flags & kForwardVertexLit) != 0;
    const bool probePath = (flags & kForwardProbeLighting) != 0;
    // Vertex-lit blocks keep off-screen lights. The filtered list lives in the shared scratch, so
    // it lasts only until the next build.
    if (excludeOffScreen && !vertexLit)
    {
        blocks.candidates.clear();
        for (int k = 0; k < count; ++k)
            if (!visibleLights[lights[k].visibleLightIndex].offScreen)
                blocks.candidates.push_back(lights[k]);
        lights = blocks.candidates.data();
        count = int(blocks.candidates.size());
    }
    blocks.pixelLights.clear();
    blocks.vertexLights.clear();
    ForwardLightBlock header;

    if (vertexLit)
    {
        // The first eight candidates all become vertex lights, with no main light, fades or
        // ambient term.
        for (int k = 0; k < std::min(count, kMaxVertexLitLightCount); ++k)
            blocks.vertexLights.push_back(&visibleLights[lights[k].visibleLightIndex]);
        const std::size_t offset = WriteBlock(blocks, header);
        if (probePath)
        {
            ForwardLightBlock& block = blocks.Get(offset);
            ApplyBakedOcclusionWeights(block, node, settings, block.GetLightCount(), occlusionBias);
        }
        return offset;
    }

    if (visibleLights.hasMainLight)
    {
        const VisibleLight& main = visibleLights[0];
        // The main light counts only if its mask includes the node's layer: layer 5 tests bit
        // value 32. The & 31 keeps the shift in range.
        if ((main.cullingMask & (1u << (node.layer & 31))) != 0 && !main.hasCookie)
            header.mainLight = &main;
    }
    // On the probe path the ambient term comes from the node's own probe, added after the block is
    // written.
    if (!probePath)
        header.ambientSH = settings.ambient;
    if ((flags & kForwardOnlyMainLight) == 0)
        SelectLights(blocks, lights, count, visibleLights, node, settings, header);

    const std::size_t offset = WriteBlock(blocks, header);
    if (probePath)
    {
        // The header is already copied into the buffer, so changes must go to the block from here
        // on.
        ForwardLightBlock& block = blocks.Get(offset);
        const float* probeSH = node.probes.lightProbeCoefficients;
        if (node.probes.lightProbeUsage == 1 && probeSH != nullptr)
        {
            SphericalHarmonicsL2 probes;
            // The node's coefficients must provide all 27 floats in the layout of the SH record.
            std::memcpy(probes.sh, probeSH, sizeof(probes.sh));
            block.ambientSH.Add(probes);
        }
        ApplyBakedOcclusionWeights(block, node, settings, block.GetLightCount(), occlusionBias);
    }
    return offset;
}

// Compares lights by address and in order, with weights and fades equal to within 1e-6. The
// ambient SH is not compared, so blocks that differ only there are equal.
bool LightSetupEquals(const ForwardLightBlock& a, const ForwardLightBlock& b)
{
    constexpr float kEpsilon = 1e-6f;
    auto close = [](float x, float y) { return std::fabs(x - y) <= kEpsilon; };
    if (a.mainLight != b.mainLight || a.perPixelCount != b.perPixelCount || a.vertexCount != b.vertexCount ||
        !close(a.mainLightWeight, b.mainLightWeight) || !close(a.pixelVertexFade, b.pixelVertexFade) ||
        !close(a.vertexAmbientFade, b.vertexAmbientFade))
        return false;
    // Both counts are known to match by now, so one count bounds the arrays of both blocks.
    const int count = a.GetLightCount();
    for (int i = 0; i < count; ++i)
        if (a.GetLights()[i] != b.GetLights()[i] || !close(a.GetWeights()[i], b.GetWeights()[i]))
            return false;
    return true;
}
