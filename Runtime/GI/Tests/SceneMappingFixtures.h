#pragma once
// Scene mappings made to measure, for the tests of the lightmap settings,
// their benchmarks and the seeds of their fuzz target: valid mappings of
// any size (systems with their renderers, packed into atlases, optionally a
// chunked terrain and probe sets), with ids and hashes that tell the records
// apart.

#include <cstdint>

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/LightmapSettings.h"

namespace scene_mapping_fixtures
{
struct MappingShape
{
    int systems = 2;
    int renderersPerSystem = 1;
    int systemsPerAtlas = 1;
    int32_t firstRendererID = 1000;  // renderer k of the mapping has id firstRendererID + 2 k (the terrain's first)
    uint64_t seed = 1;               // goes into every hash, so two mappings' hashes differ
    int probeSets = 0;
    // A terrain of chunksInX x chunksInY systems at the start (0: none).
    int chunksInX = 0;
    int chunksInY = 0;
};

inline Hash128 SystemHash(uint64_t seed, int system)
{
    return Hash128(seed, 0x100 + uint64_t(system));
}
inline Hash128 RadiosityHash(uint64_t seed, int system)
{
    return Hash128(seed, 0x200 + uint64_t(system));
}
inline Hash128 AtlasHash(uint64_t seed, int atlas)
{
    return Hash128(seed, 0x300 + uint64_t(atlas));
}
inline Hash128 ProbeSetHash(uint64_t seed, int set)
{
    return Hash128(seed, 0x400 + uint64_t(set));
}

// Systems in order, each with its renderers; system s sits in atlas
// s / systemsPerAtlas at offset (8 (s mod systemsPerAtlas), 0). A terrain's
// systems share one renderer (the terrain's), which has a record per chunk.
inline EnlightenSceneMapping MakeMapping(const MappingShape& shape)
{
    EnlightenSceneMapping mapping;
    const int terrainSystems = shape.chunksInX * shape.chunksInY;
    int32_t nextRenderer = shape.firstRendererID + (terrainSystems > 0 ? 2 : 0);
    for (int s = 0; s < shape.systems; ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = uint32_t(mapping.m_Renderers.size());
        system.rendererSize = uint32_t(shape.renderersPerSystem);
        system.atlasIndex = s / shape.systemsPerAtlas;
        system.atlasOffsetX = 8 * (s % shape.systemsPerAtlas);
        system.inputSystemHash = SystemHash(shape.seed, s);
        system.radiositySystemHash = RadiosityHash(shape.seed, s);
        for (int r = 0; r < shape.renderersPerSystem; ++r)
        {
            EnlightenRendererInformation record;
            const bool terrain = s < terrainSystems;
            record.renderer = PPtr<Object>(terrain ? shape.firstRendererID : nextRenderer);
            if (!terrain)
                nextRenderer += 2;
            record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f * float(r), 0.0f);
            record.systemId = s;
            record.instanceHash = Hash128(shape.seed, 0x500 + uint64_t(mapping.m_Renderers.size()));
            mapping.m_Renderers.push_back(record);
        }
        mapping.m_Systems.push_back(system);
    }
    for (int a = 0; a * shape.systemsPerAtlas < shape.systems; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.atlasHash = AtlasHash(shape.seed, a);
        atlas.firstSystemId = a * shape.systemsPerAtlas;
        mapping.m_SystemAtlases.push_back(atlas);
    }
    if (terrainSystems > 0)
        mapping.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, shape.chunksInX, shape.chunksInY});
    for (int p = 0; p < shape.probeSets; ++p)
        mapping.m_Probesets.push_back(ProbeSetHash(shape.seed, p));
    mapping.RebuildRendererLookup();
    return mapping;
}

// A lightmap set whose three textures are the ids base, base + 2, base + 4.
inline LightmapData MakeLightmapData(int32_t base)
{
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(base);
    data.m_DirLightmap = PPtr<Texture2D>(base + 2);
    data.m_ShadowMask = PPtr<Texture2D>(base + 4);
    return data;
}
}  // namespace scene_mapping_fixtures
