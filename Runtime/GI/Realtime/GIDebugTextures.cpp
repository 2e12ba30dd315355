// The GI runtime's debug textures (one kind of one system's data as a
// Texture2D) and the debug state that picks, cycles and draws them.

#include <cmath>
#include <cstring>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/GI/GIOutputFormats.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIDebugDraw.h"
#include "Runtime/GI/Realtime/GIDebugState.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/MetaPass.h"
#include "Runtime/GI/Realtime/UpdateManagerCommands.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Kinds arrive as plain integers, so a value without an enumerator, such as 5, can get here;
// GetDebugTextureSize answers false for it and no texture is built.
enum GIDebugKind : int
{
    kDebugAlbedo = 1,
    kDebugEmission = 2,
    kDebugIrradiance = 3,
    kDebugDirectionality = 4,
    kDebugInputWorkspace = 7,
};

// Kind 0 stands for irradiance. The lookups below normalise first, while GetDebugTextureHash tests
// for 0 itself, so 0 and 3 give the same picture under different hashes.
int NormalisedKind(int kind)
{
    return kind == 0 ? kDebugIrradiance : kind;
}

bool IsOutputFormatRGB9e5()
{
    return gGIOutputFormat == kTexFormatRGB9e5Float;
}

// The pointer is borrowed from the lightmap settings, so callers fetch it per call instead of
// keeping it; null when there are no settings.
const EnlightenSceneMapping* CurrentMapping()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

// The terrain-chunk record whose first system is the system, or null.
const EnlightenTerrainChunksInformation* FindChunksOfFirstSystem(const EnlightenSceneMapping& mapping, int systemIndex)
{
    // A system that is a later chunk of a terrain matches no record here and is then handled as a
    // system of its own.
    for (const EnlightenTerrainChunksInformation& chunks : mapping.m_TerrainChunks)
        if (chunks.firstSystemId == systemIndex)
            return &chunks;
    return nullptr;
}

// The pixels must be width * height packed ColorRGBA32 values, without row padding.
Texture2D* FinishDebugTexture(int width, int height, int kind, const uint8_t* pixels)
{
    Texture2D* texture = BuildSystemTexture(width, height, uint32_t(kind));
    if (texture == nullptr)
        return nullptr;
    texture->SetPixels32(0, reinterpret_cast<const ColorRGBA32*>(pixels), width * height);
    texture->Apply(false, false);
    return texture;
}
}  // namespace

// --- the runtime's debug textures ------------------------------------------------------------

bool GetInputLightingDebugTextureSize(int32_t points, int& width, int& height)
{
    if (points <= 0)
        return false;
    // The width is the truncated root and the added 1 makes room for the remainder: 10 points give
    // 3 x 4 = 12 texels. A full square gets a spare row, so 9 points also give 3 x 4.
    width = std::max(1, int(std::sqrt(float(points))));
    height = int(float(points) / float(width) + 1.0f);
    return true;
}

bool EnlightenRuntimeManager::GetDebugTextureSize(const Geo::GeoGuid& kitSystemId, int kind, int& width, int& height)
{
    kind = NormalisedKind(kind);
    const auto mapped = m_KitGuidToHash.find(kitSystemId);
    // The kit id leads to a hash and the hash to the data; if either step fails, the sizes are
    // left untouched.
    RadiosityData* data = mapped != m_KitGuidToHash.end() ? m_Data.FindSystemData(mapped->second) : nullptr;
    if (data == nullptr)
        return false;
    switch (kind)
    {
    case kDebugAlbedo:
    case kDebugEmission: {
        // The pixel pointer is tested together with the size, so that GetSystemDebugPixels can
        // copy from it after a successful call without testing it again.
        const uint8_t* pixels = kind == kDebugAlbedo ? data->albedoTextureData : data->emissiveTextureData;
        return data->radiosityCore != nullptr && pixels != nullptr &&
               Enlighten::GetTextureSize(data->radiosityCore, 1, width, height);
    }
    // Outputs are measured with selector 0 and the inputs above with 1, so one system may have two
    // different sizes.
    case kDebugIrradiance:
    case kDebugDirectionality:
        return data->radiosityCore != nullptr && Enlighten::GetTextureSize(data->radiosityCore, 0, width, height);
    // The workspace is a list of points, not an image, so its size is a grid made up from the
    // point count.
    case kDebugInputWorkspace:
        return data->inputWorkspace != nullptr &&
               GetInputLightingDebugTextureSize(Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace),
                                                width, height);
    default: return false;
    }
}

// Appends one opaque colour per workspace point, in point order, and leaves existing entries in
// place.
bool EnlightenRuntimeManager::GetInputLightingDebugColours(const Geo::GeoGuid& kitSystemId,
                                                           dynamic_array<ColorRGBAf>& colours)
{
    const auto mapped = m_KitGuidToHash.find(kitSystemId);
    RadiosityData* data = mapped != m_KitGuidToHash.end() ? m_Data.FindSystemData(mapped->second) : nullptr;
    if (data == nullptr || data->inputWorkspace == nullptr || m_UpdateManager == nullptr)
        return false;
    void* copy = CopyInputLightingBuffer(*m_UpdateManager, kitSystemId);
    const int32_t n = Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
    for (int32_t i = 0; i < n; ++i)
    {
        // Without a copy the point keeps its zero initialisation and is added as black, so the
        // number of colours still matches the workspace.
        Enlighten::InputWorkspaceLitDebugPoint lit{};
        if (copy != nullptr)
            Enlighten::GetInputWorkspaceLitDebugPoint(data->inputWorkspace, &lit, i, copy);
        colours.push_back(ColorRGBAf(lit.colour[0], lit.colour[1], lit.colour[2], 1.0f));
    }
    FreeInputLightingCopy(copy);
    return true;
}

// Fills packed RGBA bytes from CPU-side data; pixelCount is the capacity in pixels, not bytes.
// Irradiance and directionality are refused because GetDebugTexture reads those from the output
// textures.
bool EnlightenRuntimeManager::GetSystemDebugPixels(const Geo::GeoGuid& kitSystemId, int kind, uint8_t* destination,
                                                   int pixelCount)
{
    kind = NormalisedKind(kind);
    if (destination == nullptr || pixelCount <= 0)
        return false;
    if (kind == kDebugInputWorkspace)
    {
        dynamic_array<ColorRGBAf> colours(kMemTempAlloc);
        if (!GetInputLightingDebugColours(kitSystemId, colours))
            return false;
        // The grid can have more texels than points, so it is cleared first: with 10 points in 3 x
        // 4, the last two pixels stay transparent black.
        std::memset(destination, 0, size_t(pixelCount) * 4);
        for (size_t i = 0; i < colours.size() && i < size_t(pixelCount); ++i)
        {
            const ColorRGBA32 c(colours[i]);
            std::memcpy(destination + i * 4, &c, 4);
        }
        return true;
    }
    if (kind != kDebugAlbedo && kind != kDebugEmission)
        return false;
    int width = 0, height = 0;
    // Checks the capacity before copying; a system larger than the caller's buffer is refused
    // rather than cut off.
    if (!GetDebugTextureSize(kitSystemId, kind, width, height) || width * height > pixelCount)
        return false;
    // The unchecked lookup relies on GetDebugTextureSize having just succeeded, which proves that
    // the mapping entry, the data and the pixel pointer exist. Keep the two together.
    RadiosityData* data = m_Data.FindSystemData(m_KitGuidToHash.find(kitSystemId)->second);
    std::memcpy(destination, kind == kDebugAlbedo ? data->albedoTextureData : data->emissiveTextureData,
                size_t(width) * size_t(height) * 4);
    return true;
}

// Outputs are read back from the system's output texture at its atlas offset, while the input
// kinds are copied from CPU data. For the first system of a chunked terrain, both routes produce
// the whole terrain. The caller takes charge of the result, as GIDebugState does by destroying it.
Texture2D* EnlightenRuntimeManager::GetDebugTexture(const Geo::GeoGuid& kitSystemId, int kind)
{
    kind = NormalisedKind(kind);
    int w = 0, h = 0;
    const EnlightenSceneMapping* mapping = CurrentMapping();
    if (mapping == nullptr || !GetDebugTextureSize(kitSystemId, kind, w, h) || w <= 0 || h <= 0)
        return nullptr;
    const int systemIndex = mapping->FindSystemIndex(ToHash128(kitSystemId));
    if (systemIndex < 0)
        return nullptr;
    const EnlightenSystemInformation& system = mapping->m_Systems[size_t(systemIndex)];
    const EnlightenTerrainChunksInformation* chunks = FindChunksOfFirstSystem(*mapping, systemIndex);

    if (kind == kDebugIrradiance || kind == kDebugDirectionality)
    {
        Texture2D* output = GetSystemOutputTexture(system.radiositySystemHash, kind == kDebugIrradiance ? 0 : 1);
        if (output == nullptr)
            return nullptr;
        // Four chunks of 33 texels read 4 * 32 + 1 = 129 texels, as one rectangle from the first
        // system's atlas offset.
        if (chunks != nullptr)
        {
            // Neighbouring chunks share their edge texels.
            w = chunks->numChunksInX * (w - 1) + 1;
            h = chunks->numChunksInY * (h - 1) + 1;
        }
        const size_t count = size_t(w) * size_t(h);
        if (kind == kDebugIrradiance && IsOutputFormatRGB9e5())
        {
            // Floats keep the shared-exponent texture's range.
            dynamic_array<ColorRGBAf> colours(kMemTempAlloc);
            colours.resize_initialized(count);
            if (!output->GetPixels(system.atlasOffsetX, system.atlasOffsetY, w, h, 0, 0, colours.data()))
                return nullptr;
            Texture2D* texture = BuildSystemTexture(w, h, uint32_t(kind));
            texture->SetPixels(0, 0, w, h, int(count), colours.data(), 0, 0);
            texture->Apply(false, false);
            return texture;
        }
        dynamic_array<ColorRGBA32> pixels(kMemTempAlloc);
        pixels.resize_initialized(count);
        if (!output->GetPixels32(system.atlasOffsetX, system.atlasOffsetY, w, h, 0, 0, pixels.data()))
            return nullptr;
        return FinishDebugTexture(w, h, kind, reinterpret_cast<const uint8_t*>(pixels.data()));
    }

    if (chunks == nullptr)
    {
        dynamic_array<uint8_t> pixels(kMemTempAlloc);
        pixels.resize_initialized(size_t(w) * size_t(h) * 4);
        if (!GetSystemDebugPixels(kitSystemId, kind, pixels.data(), w * h))
            return nullptr;
        return FinishDebugTexture(w, h, kind, pixels.data());
    }
    // Input chunks are tiled without sharing edges, unlike the outputs: four chunks of 32 texels
    // make 128.
    const int width = w * chunks->numChunksInX;
    const int height = h * chunks->numChunksInY;
    dynamic_array<uint8_t> result(kMemTempAlloc);
    result.resize_initialized(size_t(width) * size_t(height) * 4);
    dynamic_array<uint8_t> chunk(kMemTempAlloc);
    chunk.resize_initialized(size_t(w) * size_t(h) * 4);
    const int firstRenderer = mapping->GetRendererInformationOfSystem(systemIndex) != nullptr
                                  ? mapping->GetRendererInformationOfSystem(systemIndex)->renderer.GetInstanceID()
                                  : 0;
    // The chunks' systems are consecutive from firstSystemId. One chunk that can't be read or
    // placed drops the whole texture, so a partly filled terrain is not shown.
    for (int i = 0; i < chunks->numChunksInX * chunks->numChunksInY; ++i)
    {
        const size_t chunkSystem = size_t(chunks->firstSystemId + i);
        if (chunkSystem >= mapping->m_Systems.size())
            return nullptr;
        const Hash128& chunkHash = mapping->m_Systems[chunkSystem].inputSystemHash;
        Vector4f st;
        // The zero tests on the scale protect the divisions below.
        if (!GetSystemDebugPixels(ToGeoGuid(chunkHash), kind, chunk.data(), w * h) ||
            !mapping->GetTerrainChunkLightmapST(firstRenderer, chunkHash, st) || st.x == 0.0f || st.y == 0.0f)
            return nullptr;
        // Offset divided by scale is the chunk's position in chunks, and adding 0.5 before the
        // floor absorbs float error. Scale 0.25 and offset 0.5 give 2, so with w = 32 the chunk
        // starts at column 64.
        const int column = int(std::floor(st.z / st.x + 0.5f)) * w;
        const int row = int(std::floor(st.w / st.y + 0.5f)) * h;
        // The position comes from scene data, so it is checked before the row copies write into
        // the result.
        if (column < 0 || row < 0 || column + w > width || row + h > height)
            return nullptr;
        for (int y = 0; y < h; ++y)
            std::memcpy(&result[(size_t(row + y) * size_t(width) + size_t(column)) * 4], &chunk[size_t(y * w) * 4],
                        size_t(w) * 4);
    }
    return FinishDebugTexture(width, height, kind, result.data());
}

// Mixes in the counter that moves when the kind's data is updated, which is how RefreshTexture
// notices stale pixels. Kinds outside both groups depend on system and kind alone.
Hash128 EnlightenRuntimeManager::GetDebugTextureHash(const Geo::GeoGuid& kitSystemId, int kind) const
{
    Hash128 hash = ToHash128(kitSystemId);
    const int32_t k = kind;
    HashValue(k, hash);
    if (kind == kDebugAlbedo || kind == kDebugEmission)
        HashValue(m_AlbedoUpdateCount, hash);
    else if (kind == kDebugIrradiance || kind == kDebugDirectionality || kind == kDebugInputWorkspace || kind == 0)
        HashValue(m_OutputUpdateCount, hash);
    return hash;
}

// --- the debug state -------------------------------------------------------------------------

void CollectDebugSystems(dynamic_array<GIDebugSystemEntry>& systems)
{
    const EnlightenSceneMapping* mapping = CurrentMapping();
    if (mapping == nullptr)
        return;
    for (const EnlightenRendererInformation& record : mapping->m_Renderers)
    {
        // Records without a valid system would index outside m_Systems.
        if (record.systemId < 0 || size_t(record.systemId) >= mapping->m_Systems.size())
            continue;
        const int32_t renderer = record.renderer.GetInstanceID();
        // A chunked terrain is listed with its first system only.
        int firstSystem = -1;
        if (mapping->FindTerrainChunks(renderer, firstSystem, nullptr, nullptr) && firstSystem != record.systemId)
            continue;
        systems.push_back(
            GIDebugSystemEntry{renderer, ToGeoGuid(mapping->m_Systems[size_t(record.systemId)].inputSystemHash)});
    }
}

void GIDebugState::SelectSystem(int step)
{
    dynamic_array<GIDebugSystemEntry> systems(kMemTempAlloc);
    CollectDebugSystems(systems);
    const int n = int(systems.size());
    if (n <= 0)
        return;
    // The remainder lies between -n and n, so one correction either way is enough: with n = 5,
    // index 4 and step 1 give 5, then 0; index 0 and step -1 give -1, then 4.
    int index = step % n + m_SystemIndex;
    if (index >= n)
        index -= n;
    if (index < 0)
        index += n;
    // The list is collected afresh and may have shrunk: a stored index of 4 with n = 2 and step 1
    // gives 5, then 3, and is clamped to 1.
    index = std::clamp(index, 0, n - 1);
    // The index advances even if the renderer is gone, so the next call moves past that entry
    // instead of sticking to it.
    m_SystemIndex = index;
    if (FindObjectWithInstanceID(systems[size_t(index)].renderer) != nullptr)
    {
        m_Renderer = systems[size_t(index)].renderer;
        m_SystemId = systems[size_t(index)].systemId;
    }
}

void GIDebugState::RefreshTexture()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return;
    const Hash128 hash = manager->GetDebugTextureHash(m_SystemId, m_Kind);
    if (hash == m_TextureHash)
        return;
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
    m_Texture = manager->GetDebugTexture(m_SystemId, m_Kind);
    // The hash is stored even when the build returned null, so a failed build is not repeated each
    // frame but waits for the next change of hash.
    m_TextureHash = hash;
}

void GIDebugState::Draw()
{
    if (!IsWorldPlaying() || GetEnlightenRuntimeManager() == nullptr)
        return;
    // Cycling needs a nonzero low byte and a zero high byte: 0x0001 cycles, 0x0101 is paused.
    if ((m_Cycle & 0xFF) != 0 && (m_Cycle >> 8) == 0)
    {
        const double now = GetTimeSinceStartup();
        if (now > m_NextSwitchTime)
        {
            // The next switch counts from now, so a long gap between draws causes one step, not a
            // burst.
            m_NextSwitchTime = now + double(m_CycleInterval);
            SelectSystem(1);
        }
    }
    // Looked up after the switch, because SelectSystem may have changed m_Renderer.
    Object* renderer = FindObjectWithInstanceID(m_Renderer);
    if (renderer == nullptr)
        return;
    RefreshTexture();
    if (m_Texture == nullptr)
        return;
    // The filter mode is changed for this draw and then put back, so the texture itself keeps its
    // own setting.
    const int previous = m_Texture->GetFilterMode();
    m_Texture->SetFilterMode(m_FilterMode);
    DrawGITextureOverlay(m_Texture, 1, dynamic_cast<BaseRenderer*>(renderer), m_Kind, 1.0f);
    m_Texture->SetFilterMode(previous);
}

void SetGIDebugView(int32_t rendererInstanceID, int32_t kind, bool cycle, int32_t filterMode)
{
    GIDebugState* state = GetGIDebugState();
    if (state == nullptr)
        return;
    state->m_Renderer = rendererInstanceID;
    state->m_Kind = kind;
    // Writing the whole value also clears the paused byte.
    state->m_Cycle = uint16_t(cycle ? 1 : 0);
    state->m_FilterMode = filterMode;
    // Without lightmap settings the previous system id stays. The texture follows at the next
    // Draw, through the changed hash.
    if (const LightmapSettings* settings = GetLightmapSettings())
        state->m_SystemId =
            ToGeoGuid(settings->GetEnlightenSceneMapping().GetInputSystemHashOfRenderer(rendererInstanceID));
}
