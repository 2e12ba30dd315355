#pragma once
// Shadow-map rendering: takes a light's ShadowMapJobHeader, fetches a
// temporary render texture of the header's size and format and draws every
// caster into it: all cascades of a directional light into one atlas (a
// tile per cascade), the six faces of a point light's cube map, or the one
// view of a spot light.
//
// Contract:
// - Main thread. RenderShadowMap syncs the header's job fence before it
//   reads the header; the caster draws are cut into scratches (one per
//   range of caster groups and split) that the device runs one after
//   another (GfxDevice::ExecuteScratchArray): every part writes the
//   device's one block of built-in values, so parts never run at once.
// - The returned texture is the caller's: a temporary of the pool to give
//   back (or store in the camera's shadow-map cache) after the light is
//   drawn. Null when the pool has none or its surfaces cannot be made; the
//   texture then went back to the pool already.
// - An invalid cascade (no caster within reach) draws nothing: its tile
//   keeps the clear depth 1. A header without caster groups gets a cleared
//   map only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

class RenderTexture;
class ShadowMapJobHeader;
struct CachedShadowMap;

// Casters of at least this many groups make a job of their own.
inline constexpr int kMinShadowCasterGroupsPerJob = 128;

// One draw part of a shadow map: a range of the header's caster groups for
// one cascade (directional), cube face (point) or the spot view.
class ShadowMapJobHeaderScratch final : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit ShadowMapJobHeaderScratch(const ShaderPassState& source);

    ShaderPassState passContext;  // a private copy
    std::uint32_t firstGroup = 0;
    std::uint32_t endGroup = 0;
    bool allowDynamicBatching = false;
    int splitIndex = 0;
};

// The scratches' split of G caster groups: jobs per split = min(the
// device's draw jobs for G, ceil(G / 128)), each a contiguous range of
// floor(G / jobs) groups, the last taking the rest.
int ShadowCasterJobsPerSplit(int groupCount, int deviceJobs);

// Renders the header's map (see the contract); activeFlags go with every
// activation of the map (RenderTexture::SetActive), with the don't-care
// bits added.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassState& passContext, int activeFlags);

// The body of one caster part (GfxDevice::ExecuteScratchArray).
void ExecuteShadowCasterScratch(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* header);

// Gives a temporary texture back to the pool and clears the pointer;
// nothing for null.
void ReleaseTemporaryShadowTexture(RenderTexture*& texture);

// The matrices, split distances and spheres and the cascade count of a
// rendered header, as the camera's shadow-map cache keeps them.
void CopyShadowMapData(const ShadowMapJobHeader& header, CachedShadowMap& data);
