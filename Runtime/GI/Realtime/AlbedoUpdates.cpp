// The runtime's albedo and emission inputs: full meta-pass renders of the
// systems that asked for one, converted into the kit's albedo and emissive
// buffers. (Emission colour changes that need no render are
// SetRendererEmission's, in EnlightenRuntimeManager.cpp.)

#include <cstring>

#include "Platform/GIKit/EnlightenMaterial.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/MetaPass.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"

namespace
{
// SetRendererEmission keeps its own constant with the same value for the same argument. Both paths
// fill emissiveBuffer, so a change here has to be made there too, or the two would scale emission
// differently.
constexpr float kEmissiveFixedPoint = 97.0f;
// Goes with the factor 2 on the render size in RenderSystemAlbedo: a 64 x 32 output is rendered at
// 128 x 64 and halved once, which matches the 64 * 32 * 4 = 8192 bytes of the image. The step
// count and the factor have to change together.
constexpr int kMetaReductionSteps = 1;
constexpr int kMetaDilationPasses = 1;

// The meta-pass entries of one system's renderer records.
void BuildSystemRendererEntries(const EnlightenSceneMapping& mapping, const EnlightenSystemInformation& system,
                                dynamic_array<MetaPassRendererEntry>& entries)
{
    for (uint32_t i = 0; i < system.rendererSize; ++i)
    {
        const uint32_t index = system.rendererIndex + i;
        // A range that runs past the table is cut short: with 10 records, a first index of 8 and a
        // size of 4 give entries for records 8 and 9 only.
        if (index >= mapping.m_Renderers.size())
            break;
        const EnlightenRendererInformation& record = mapping.m_Renderers[index];
        MetaPassRendererEntry entry;
        entry.instanceID = record.renderer.GetInstanceID();
        const MeshRenderer* renderer = FindMeshRendererWithInstanceID(entry.instanceID);
        entry.lightmapST = EnlightenSceneMapping::GetDynamicLightmapST(renderer, record);
        // A terrain's chunk scale-offset would apply here; this engine has no
        // terrain module, so every entry keeps the identity.
        entries.push_back(entry);
    }
}

// The pointers are tested again after CreateBuffers, so a failed allocation shows up as false.
// Missing materialData does not trigger CreateBuffers, but it still makes the result false.
bool EnsureAlbedoBuffers(RadiosityData& data)
{
    if (data.albedoTextureData == nullptr || data.emissiveTextureData == nullptr || data.albedoBuffer == nullptr ||
        data.emissiveBuffer == nullptr || data.dynamicMaterialWorkspace == nullptr)
        data.CreateBuffers();
    return data.albedoTextureData != nullptr && data.emissiveTextureData != nullptr && data.albedoBuffer != nullptr &&
           data.emissiveBuffer != nullptr && data.dynamicMaterialWorkspace != nullptr && data.materialData != nullptr;
}

// The image of w x h RGBA8 texels under "TempAlloc", freed with the scope.
class TempImage
{
public:
    explicit TempImage(size_t bytes) : m_Pixels(static_cast<uint8_t*>(OMBRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16)))
    {
    }
    // The image has one owner. Copying is deleted because two copies would free the same block.
    ~TempImage() { OMBRA_FREE(kMemTempAlloc, m_Pixels); }
    TempImage(const TempImage&) = delete;
    TempImage& operator=(const TempImage&) = delete;
    uint8_t* Get() const { return m_Pixels; }

private:
    uint8_t* m_Pixels;
};
}  // namespace

// Turns render requests into update requests. Only an id whose render and buffer conversion both
// succeeded moves on to m_PendingAlbedoUpdates, which Update posts later in the same frame. A
// failed id is dropped with the rest and needs a new request.
void EnlightenRuntimeManager::ProcessPendingAlbedoRenders()
{
    const bool emission = GetGISettings().m_EnableRealtimeLightmaps;
    for (const Geo::GeoGuid& id : m_PendingAlbedoRenders)
        if (RenderSystemAlbedo(id, emission))
            m_PendingAlbedoUpdates.Insert(id);
    m_PendingAlbedoRenders.Clear();
}

bool EnlightenRuntimeManager::RenderSystemAlbedo(const Geo::GeoGuid& kitSystemId, bool renderEmission)
{
    const auto mapped = m_KitGuidToHash.find(kitSystemId);
    RadiosityData* data = mapped != m_KitGuidToHash.end() ? m_Data.FindSystemData(mapped->second) : nullptr;
    const LightmapSettings* settings = GetLightmapSettings();
    if (data == nullptr || settings == nullptr || !EnsureAlbedoBuffers(*data))
        return false;
    int32_t width = 0, height = 0;
    if (!Enlighten::GetTextureSize(data->radiosityCore, 1, width, height) || width <= 0 || height <= 0)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    TempImage image(bytes);
    if (image.Get() == nullptr)
        return false;

    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenSystemInformation* system = mapping.FindSystemInformation(ToHash128(kitSystemId));
    dynamic_array<MetaPassRendererEntry> entries(kMemTempAlloc);
    // For a system the mapping does not know, the list stays empty and the render is still called.
    if (system != nullptr)
        BuildSystemRendererEntries(mapping, *system, entries);

    if (!RenderGIAlbedo(2 * width, 2 * height, entries, image.Get(), kMetaReductionSteps, kMetaDilationPasses,
                        kMetaPassAlbedo, true, data->texelMap))
        return false;
    // Both renders use the same image, so the albedo has to be copied out before the emission
    // render overwrites it.
    std::memcpy(data->albedoTextureData, image.Get(), bytes);
    // The emissive texture is converted below in either case, so without an emission render it is
    // zeroed; otherwise texels of an earlier render would be converted again.
    if (renderEmission)
    {
        if (!RenderGIEmission(2 * width, 2 * height, entries, image.Get(), kMetaReductionSteps, kMetaDilationPasses,
                              kMetaPassRealtimeEmission, true, data->texelMap))
            return false;
        std::memcpy(data->emissiveTextureData, image.Get(), bytes);
    }
    else
        std::memset(data->emissiveTextureData, 0, bytes);

    // The descriptions point at the texture data and copy nothing; the row pitch is 4 bytes per
    // texel with no padding, as in the image.
    const Enlighten::TextureDescription albedo{data->albedoTextureData, width, height, width * 4};
    const Enlighten::TextureDescription emissive{data->emissiveTextureData, width, height, width * 4};
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, &albedo, 1,
                                                      data->albedoBuffer))
        return false;
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->dynamicMaterialWorkspace, data->materialData, &emissive,
                                                          1, data->emissiveBuffer, kEmissiveFixedPoint);
}
