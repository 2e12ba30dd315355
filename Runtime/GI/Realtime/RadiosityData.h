#pragma once
// The loaded precomputed data of one GI system (RadiosityData) and of one
// probe set (ProbeSetData), as the GI data registry holds them.
//
// Contract:
// - A new RadiosityData holds nothing (every pointer null); the registry
//   fills the kinds it loads and keeps an entry when a kind is loaded again.
// - CreateBuffers makes the albedo and emission working buffers of the
//   system: it needs the radiosity core, the material data and the input
//   workspace (false without any of them) and answers whether all five
//   buffers exist afterwards. Buffers made by an earlier call are freed
//   first.
// - Release frees everything, ReleaseBuffers only the working buffers; both
//   leave the pointers they freed null.
// - Everything is kit memory (GIKitServices route it to the label "GI");
//   the texel map is engine memory under "GI". Main thread, and never while
//   the kit may still read the data (the runtime flushes it first).

#include <cstdint>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/GIKit/EnlightenMaterial.h"
#include "Platform/GIKit/GeoRGBXTexture.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/GISystemTextures.h"

struct RadiosityData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;                    // "iws"
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;         // "vis"
    Enlighten::RadSystemCore* radiosityCore = nullptr;                      // "rsc"; its first 16 bytes are the kit id
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;  // "caw"
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;                             // "rgb": the directional normals
    TexelMap* texelMap = nullptr;                                           // "ecm"
    uint8_t* albedoTextureData = nullptr;                                   // width x height RGBA8, as rendered
    uint8_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    bool CreateBuffers();
    void Release();
    void ReleaseBuffers();
};
static_assert(sizeof(RadiosityData) == 88);

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* core = nullptr;  // "rpc"
    ProbeSetPositions* positions = nullptr;      // "pos"

    void Release();
};
