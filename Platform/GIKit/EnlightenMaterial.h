#pragma once
// Surface albedo and emission of a GI system, per cluster.
//
// - The albedo buffer holds, per cluster of the input workspace, the average
//   RGBA (0..1) of the albedo texels the cluster covers (the cluster map of
//   the material data); a cluster without texels is black.
// - The emissive buffer holds, per cluster, the average emission in linear
//   space as 16-bit fixed point over [0, maximum]: a texel is RGBM (rgb x a x
//   kEmissiveRgbmRange, each byte / 255); values above the maximum are cut.
// - The dynamic material workspace holds the emission of clusters made
//   dynamic (InitialiseMaterialEmissiveAsDynamic): the emissive buffer takes
//   their set colour instead of their texels, and UpdateEmissiveBuffer
//   writes the set colours again after a change.
// - An instance is named by its GeoGuid; a material id of all ones stands
//   for every material of the instance.
// - Texture descriptions are RGBA8 images of the system's albedo size.
// - Every function answers false (or 0, or null) for a missing argument or
//   sizes that disagree, and then changes nothing.

#include <cstddef>
#include <cstdint>

#include "Platform/GIKit/EnlightenData.h"

namespace Enlighten
{
constexpr float kEmissiveRgbmRange = 8.0f;

struct AlbedoBuffer
{
    uint32_t m_ClusterCount;
    uint32_t m_Reserved[3];
    // m_ClusterCount x 4 floats follow.
    float* GetColours() { return reinterpret_cast<float*>(this + 1); }
    const float* GetColours() const { return reinterpret_cast<const float*>(this + 1); }
};

struct EmissiveBuffer
{
    uint32_t m_ClusterCount;
    float m_FixedPointMaximum;
    uint32_t m_Reserved[2];
    // m_ClusterCount x 4 uint16 (R, G, B, unused) follow.
    uint16_t* GetValues() { return reinterpret_cast<uint16_t*>(this + 1); }
    const uint16_t* GetValues() const { return reinterpret_cast<const uint16_t*>(this + 1); }
    // The linear emission of a cluster.
    void GetColour(uint32_t cluster, float (&colour)[3]) const;
};

struct DynamicMaterialWorkspace
{
    struct Entry
    {
        float colour[4];
        uint32_t isDynamic;
        uint32_t reserved[3];
    };
    uint32_t m_ClusterCount;
    uint32_t m_Reserved[3];
    Entry* GetEntries() { return reinterpret_cast<Entry*>(this + 1); }
    const Entry* GetEntries() const { return reinterpret_cast<const Entry*>(this + 1); }
};

struct TextureDescription
{
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
};

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData,
                                                         void* memory);
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const TextureDescription* textures, int32_t textureCount,
                                       AlbedoBuffer* albedoBuffer);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const TextureDescription* textures, int32_t textureCount,
                                         EmissiveBuffer* emissiveBuffer, float fixedPointMaximum);
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                        AlbedoBuffer* albedoBuffer);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                          EmissiveBuffer* emissiveBuffer);

// The scratch memory the two material-id calls below need.
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
// Marks the clusters of the instance's material as dynamic; false when no
// cluster matches.
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const Geo::GeoGuid& instanceId, const Geo::GeoGuid& materialId,
                                         const Geo::GeoGuid& lookupMaterialId, void* lookupWorkspace);
// Sets the linear emission of the instance's dynamic clusters; false when
// none of them is dynamic.
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace,
                               const ClusterAlbedoWorkspaceMaterialData* materialData, const Geo::GeoGuid& instanceId,
                               const Geo::GeoGuid& materialId, const Geo::GeoGuid& lookupMaterialId,
                               const float (&colour)[4]);
}  // namespace Enlighten
