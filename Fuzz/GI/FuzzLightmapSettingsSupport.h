#pragma once
// What the lightmap settings fuzz target and its seed writer share: the
// engine started up to the persistent manager, settings objects, the reading
// an input's first byte chooses, and the uses a loaded settings object gets.

#include <cstdint>

#include "Fuzz/FuzzObjectSupport.h"
#include "Runtime/GI/LightmapSettings.h"

namespace fuzz_lightmap_settings
{
using namespace fuzz_object;

// Byte 0 of an input: bits 0-1 the reader.
inline Reader ReaderOfHead(uint8_t head)
{
    return Reader(head & 3);
}

inline void StartEngine()
{
    StartEngineQuietly(StartupStep::PersistentManager);
}

inline LightmapSettings& MakeSettings()
{
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    settings->Reset();
    return *settings;
}

// What loaded settings go through: publishing the lightmaps, every lookup
// over what the mapping holds, a merge of the mapping into `merged` and the
// removal of it again, the loaded-scene bookkeeping, and a write.
inline void Use(LightmapSettings& settings, LightmapSettings& merged)
{
    settings.AwakeFromLoad(kAwakeFromStoredFile);
    (void)settings.GetLightmapDecodeValues();
    EnlightenSceneMapping& mapping = settings.m_EnlightenSceneMapping;
    for (const EnlightenRendererInformation& record : mapping.m_Renderers)
    {
        const int32_t id = record.renderer.GetInstanceID();
        (void)mapping.FindRendererInformation(id);
        (void)mapping.GetInputSystemHashOfRenderer(id);
        int first = 0, x = 0, y = 0;
        (void)mapping.FindTerrainChunks(id, first, &x, &y);
        Vector4f scaleOffset;
        (void)EnlightenSceneMapping::GetDynamicLightmapST(nullptr, record);
        for (const EnlightenSystemInformation& system : mapping.m_Systems)
            (void)mapping.GetTerrainChunkLightmapST(id, system.inputSystemHash, scaleOffset);
    }
    for (int s = -1; s <= int(mapping.m_Systems.size()); ++s)
    {
        (void)mapping.GetRendererInformationOfSystem(s);
        (void)mapping.GetRendererCountOfSystem(s);
    }
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
    {
        (void)mapping.FindSystemAtlas(system.inputSystemHash);
        int x = 0, y = 0;
        (void)mapping.GetTerrainChunkCounts(system.inputSystemHash, x, y);
    }
    dynamic_array<Hash128> hashes(kMemTest);
    mapping.GetRadiositySystemHashes(hashes);
    mapping.GetProbeSetHashes(hashes);

    merged.AppendLightmaps(7, settings.m_Lightmaps);
    if (merged.m_EnlightenSceneMapping.AppendSceneMapping(7, mapping))
        merged.m_EnlightenSceneMapping.RemoveSceneRange(merged.m_EnlightenSceneMapping.FindSceneRange(7));
    merged.RemoveSceneLightmaps(7);
    settings.ResetAllSceneRanges(3);
    mapping.RemoveSceneRange(0);
    (void)WriteObject(settings);
}
}  // namespace fuzz_lightmap_settings
