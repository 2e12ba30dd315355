/*
 * Reduces a system's albedo and emission images to one value per cluster and lets chosen clusters
 * take a set emission instead. The buffers and the workspace are placed in memory the caller
 * provides: a Calc function gives the size, the matching Create function clears that memory and
 * writes the header, and the per-cluster values lie directly behind it. Both texture initialisers
 * share AverageClusters and differ in how they decode a texel. For dynamic emission the order is
 * mark, set colour, then write to the buffer, because a colour is accepted only by clusters
 * already marked. The cluster counts of buffer, workspace and material data must agree, since one
 * index runs through all of them.
 */
#include "Platform/GIKit/EnlightenMaterial.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Enlighten
{
namespace
{
bool IsAllOnes(const Geo::GeoGuid& id)
{
    return id.A == ~0ull && id.B == ~0ull;
}

// The instance has to match exactly; the wildcard applies to the material asked for, not to an
// all-ones id stored with a cluster.
bool MaterialMatches(const ClusterMaterial& cluster, const Geo::GeoGuid& instanceId, const Geo::GeoGuid& materialId)
{
    return cluster.instanceId == instanceId && (IsAllOnes(materialId) || cluster.materialId == materialId);
}

// Only the first description is looked at, whatever the count. The exact size match keeps y *
// width + x inside the albedo cluster map, and the row length may exceed width * 4 to allow padded
// rows.
bool TextureFits(const ClusterAlbedoWorkspaceMaterialData* materialData, const TextureDescription* textures,
                 int32_t count)
{
    return materialData != nullptr && textures != nullptr && count >= 1 && textures[0].pixels != nullptr &&
           textures[0].width == int32_t(materialData->m_AlbedoWidth) &&
           textures[0].height == int32_t(materialData->m_AlbedoHeight) && textures[0].rowBytes >= textures[0].width * 4;
}

// Sums the texels of each cluster; `decode` turns one RGBA8 texel into four floats.
template <class Decode>
void AverageClusters(const ClusterAlbedoWorkspaceMaterialData& materialData, const TextureDescription& texture,
                     std::vector<double>& sums, Decode decode)
{
    const uint32_t clusters = materialData.m_ClusterCount;
    // Five doubles per cluster: four channel sums and, in the fifth, the number of texels. Cluster
    // 2 thus occupies elements 10 to 14.
    sums.assign(size_t(clusters) * 5, 0.0);
    const uint32_t* map = materialData.GetAlbedoTexelClusters();
    for (int32_t y = 0; y < texture.height; ++y)
    {
        // Rows are stepped by rowBytes, while the cluster map below is packed and stepped by
        // width.
        const uint8_t* row = texture.pixels + size_t(y) * size_t(texture.rowBytes);
        for (int32_t x = 0; x < texture.width; ++x)
        {
            const uint32_t cluster = map[size_t(y) * size_t(texture.width) + size_t(x)];
            // Uncovered texels count neither in the sums nor in the divisor, so they do not darken
            // a cluster at the border of a chart. The range test also keeps a bad index from
            // writing outside the sums.
            if (cluster == kNoCluster || cluster >= clusters)
                continue;
            float value[4];
            decode(row + size_t(x) * 4, value);
            double* sum = &sums[size_t(cluster) * 5];
            for (int c = 0; c < 4; ++c)
                sum[c] += value[c];
            sum[4] += 1.0;
        }
    }
    for (uint32_t cluster = 0; cluster < clusters; ++cluster)
    {
        double* sum = &sums[size_t(cluster) * 5];
        // A cluster without texels keeps its zeros instead of being divided by zero.
        if (sum[4] > 0)
            for (int c = 0; c < 4; ++c)
                sum[c] /= sum[4];
    }
}

// Maps 0..maximum to 0..65535, rounding to the nearest step: 0.25 with a maximum of 1 gives
// 16383.75 and is stored as 16384.
uint16_t ToFixedPoint(float value, float maximum)
{
    // Written as a negated comparison so that NaN ends here as 0 too, along with zero and negative
    // values.
    if (!(value > 0.0f))
        return 0;
    // Cutting before the conversion keeps the result within 16 bits; a larger quotient would wrap
    // in the cast.
    if (value >= maximum)
        return 65535;
    return uint16_t(std::lround(double(value) / double(maximum) * 65535.0));
}

void StoreEmission(EmissiveBuffer& buffer, uint32_t cluster, const float* colour)
{
    // Uses the maximum held by the buffer, so m_FixedPointMaximum must be set before the first
    // value is stored. Changing it later rescales every value already there.
    uint16_t* values = buffer.GetValues() + size_t(cluster) * 4;
    for (int c = 0; c < 3; ++c)
        values[c] = ToFixedPoint(colour[c], buffer.m_FixedPointMaximum);
    values[3] = 0;
}

// The clusters of the instance's material, into the lookup workspace.
uint32_t FindClusters(const ClusterAlbedoWorkspaceMaterialData& materialData, const Geo::GeoGuid& instanceId,
                      const Geo::GeoGuid& materialId, uint32_t* lookup)
{
    // Writes at most one index per cluster, in ascending order, so the lookup memory needs room
    // for m_ClusterCount entries.
    uint32_t found = 0;
    const ClusterMaterial* materials = materialData.GetClusterMaterials();
    for (uint32_t cluster = 0; cluster < materialData.m_ClusterCount; ++cluster)
        if (MaterialMatches(materials[cluster], instanceId, materialId))
            lookup[found++] = cluster;
    return found;
}
}  // namespace

void EmissiveBuffer::GetColour(uint32_t cluster, float (&colour)[3]) const
{
    // Reverses ToFixedPoint: 65535 gives back the maximum itself. The cluster index is not checked
    // here; the caller has to keep it below m_ClusterCount.
    const uint16_t* values = GetValues() + size_t(cluster) * 4;
    for (int c = 0; c < 3; ++c)
        colour[c] = float(double(values[c]) / 65535.0 * double(m_FixedPointMaximum));
}

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    return materialData != nullptr ? sizeof(DynamicMaterialWorkspace) +
                                         size_t(materialData->m_ClusterCount) * sizeof(DynamicMaterialWorkspace::Entry)
                                   : 0;
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData,
                                                         void* memory)
{
    if (materialData == nullptr || memory == nullptr)
        return nullptr;
    // Clearing leaves every cluster not dynamic with a black colour. The memory must hold at least
    // the size the Calc function returns for the same material data.
    std::memset(memory, 0, CalcDynamicMaterialWorkspaceSize(materialData));
    auto* workspace = static_cast<DynamicMaterialWorkspace*>(memory);
    workspace->m_ClusterCount = materialData->m_ClusterCount;
    return workspace;
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    // 16 bytes per cluster are the four floats of its average colour.
    return workspace != nullptr ? sizeof(AlbedoBuffer) + size_t(workspace->m_ClusterCount) * 16 : 0;
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    std::memset(memory, 0, CalcAlbedoBufferSize(workspace));
    auto* buffer = static_cast<AlbedoBuffer*>(memory);
    buffer->m_ClusterCount = workspace->m_ClusterCount;
    return buffer;
}

size_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    // 8 bytes per cluster are four 16-bit values, so 100 clusters need 800 bytes behind the
    // header.
    return workspace != nullptr ? sizeof(EmissiveBuffer) + size_t(workspace->m_ClusterCount) * 8 : 0;
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    std::memset(memory, 0, CalcEmissiveBufferSize(workspace));
    auto* buffer = static_cast<EmissiveBuffer*>(memory);
    buffer->m_ClusterCount = workspace->m_ClusterCount;
    // A non-zero starting maximum; InitialiseEmissiveBufferFromTexture replaces it with the
    // caller's.
    buffer->m_FixedPointMaximum = 1.0f;
    return buffer;
}

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const TextureDescription* textures, int32_t textureCount,
                                       AlbedoBuffer* albedoBuffer)
{
    // The workspace only has to be present; nothing in it is read for albedo.
    if (workspace == nullptr || albedoBuffer == nullptr || !TextureFits(materialData, textures, textureCount) ||
        albedoBuffer->m_ClusterCount != materialData->m_ClusterCount)
        return false;
    std::vector<double> sums;
    // Bytes are scaled linearly to 0..1 and alpha is averaged like the colour channels.
    AverageClusters(*materialData, textures[0], sums, [](const uint8_t* texel, float(&value)[4]) {
        for (int c = 0; c < 4; ++c)
            value[c] = float(texel[c]) / 255.0f;
    });
    float* colours = albedoBuffer->GetColours();
    for (uint32_t cluster = 0; cluster < albedoBuffer->m_ClusterCount; ++cluster)
        for (int c = 0; c < 4; ++c)
            colours[size_t(cluster) * 4 + size_t(c)] = float(sums[size_t(cluster) * 5 + size_t(c)]);
    return true;
}

bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const TextureDescription* textures, int32_t textureCount,
                                         EmissiveBuffer* emissiveBuffer, float fixedPointMaximum)
{
    // The negated test refuses a NaN maximum as well as zero and negative ones, any of which would
    // break the division in ToFixedPoint.
    if (workspace == nullptr || emissiveBuffer == nullptr || !(fixedPointMaximum > 0.0f) ||
        !TextureFits(materialData, textures, textureCount) ||
        emissiveBuffer->m_ClusterCount != materialData->m_ClusterCount ||
        workspace->m_ClusterCount != materialData->m_ClusterCount)
        return false;
    std::vector<double> sums;
    // Each texel is decoded to linear emission before averaging, because RGBM bytes with different
    // multipliers cannot be averaged directly. A red byte of 255 with alpha 51 gives 1 * 0.2 * 8 =
    // 1.6.
    AverageClusters(*materialData, textures[0], sums, [](const uint8_t* texel, float(&value)[4]) {
        const float scale = float(texel[3]) / 255.0f * kEmissiveRgbmRange;
        for (int c = 0; c < 3; ++c)
            value[c] = float(texel[c]) / 255.0f * scale;
        value[3] = 0.0f;
    });
    // Must precede the loop, since StoreEmission scales by it. All clusters are rewritten below,
    // so no value scaled by an earlier maximum remains.
    emissiveBuffer->m_FixedPointMaximum = fixedPointMaximum;
    const DynamicMaterialWorkspace::Entry* entries = workspace->GetEntries();
    for (uint32_t cluster = 0; cluster < emissiveBuffer->m_ClusterCount; ++cluster)
    {
        float colour[3];
        // A cluster marked dynamic but not yet given a colour is stored as black, even where its
        // texels emit light.
        for (int c = 0; c < 3; ++c)
            colour[c] =
                entries[cluster].isDynamic ? entries[cluster].colour[c] : float(sums[size_t(cluster) * 5 + size_t(c)]);
        StoreEmission(*emissiveBuffer, cluster, colour);
    }
    return true;
}

bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                        AlbedoBuffer* albedoBuffer)
{
    // Albedo has no dynamic overrides: the rendered averages stand.
    return workspace != nullptr && materialData != nullptr && albedoBuffer != nullptr &&
           albedoBuffer->m_ClusterCount == materialData->m_ClusterCount;
}

bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                          EmissiveBuffer* emissiveBuffer)
{
    if (workspace == nullptr || materialData == nullptr || emissiveBuffer == nullptr ||
        emissiveBuffer->m_ClusterCount != materialData->m_ClusterCount ||
        workspace->m_ClusterCount != materialData->m_ClusterCount)
        return false;
    const DynamicMaterialWorkspace::Entry* entries = workspace->GetEntries();
    // Only dynamic clusters are written, at the maximum the buffer already has; the others keep
    // the averages taken from the texture.
    for (uint32_t cluster = 0; cluster < emissiveBuffer->m_ClusterCount; ++cluster)
        if (entries[cluster].isDynamic)
            StoreEmission(*emissiveBuffer, cluster, entries[cluster].colour);
    return true;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    // One 32-bit index per cluster covers the case that all clusters match; the extra 16 bytes
    // keep the size above zero for a system without clusters.
    return materialData != nullptr ? size_t(materialData->m_ClusterCount) * 4 + 16 : 0;
}

bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         const Geo::GeoGuid& instanceId, const Geo::GeoGuid& materialId,
                                         const Geo::GeoGuid&, void* lookupWorkspace)
{
    if (workspace == nullptr || materialData == nullptr || lookupWorkspace == nullptr ||
        workspace->m_ClusterCount != materialData->m_ClusterCount)
        return false;
    auto* lookup = static_cast<uint32_t*>(lookupWorkspace);
    const uint32_t found = FindClusters(*materialData, instanceId, materialId, lookup);
    // Sets the flag alone. A colour set earlier stays, and marking the same material twice does no
    // harm.
    for (uint32_t i = 0; i < found; ++i)
        workspace->GetEntries()[lookup[i]].isDynamic = 1;
    return found != 0;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace,
                               const ClusterAlbedoWorkspaceMaterialData* materialData, const Geo::GeoGuid& instanceId,
                               const Geo::GeoGuid& materialId, const Geo::GeoGuid&, const float (&colour)[4])
{
    if (workspace == nullptr || materialData == nullptr || workspace->m_ClusterCount != materialData->m_ClusterCount)
        return false;
    bool any = false;
    const ClusterMaterial* materials = materialData->GetClusterMaterials();
    for (uint32_t cluster = 0; cluster < materialData->m_ClusterCount; ++cluster)
    {
        DynamicMaterialWorkspace::Entry& entry = workspace->GetEntries()[cluster];
        // Clusters that match but were never marked are passed over, so a call before
        // InitialiseMaterialEmissiveAsDynamic returns false.
        if (entry.isDynamic && MaterialMatches(materials[cluster], instanceId, materialId))
        {
            // Changes the workspace only; UpdateEmissiveBuffer carries the colour into the
            // emissive buffer.
            std::memcpy(entry.colour, colour, sizeof(entry.colour));
            any = true;
        }
    }
    return any;
}
}  // namespace Enlighten
