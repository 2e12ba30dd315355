#pragma once
// EnlightenSceneMapping: the table that ties a scene's renderers to the
// realtime global-illumination systems, their atlases, probe sets and
// chunked terrains; and SceneRange, the block of one loaded scene inside the
// merged tables.
//
// Contract:
// - Five stored arrays (renderers, systems, probe-set hashes, system atlases,
//   terrain chunks) and two that are never stored: the scene ranges (one per
//   scene whose systems the mapping holds, filled when a scene finishes
//   loading) and the renderer lookup (instance id -> first record of that
//   renderer), rebuilt after every read, append and removal.
// - Invariants of a valid mapping (IsValid; readers and appends check them,
//   so every lookup and change below may rely on them):
//     the systems' renderer blocks [rendererIndex, rendererIndex +
//     rendererSize) follow each other from 0 and cover every renderer
//     record, and each record's systemId is the index of the system whose
//     block holds it; every atlasIndex names an atlas; every atlas's
//     firstSystemId names a system; every terrain-chunk record has at least
//     one chunk in X and in Y, and its X x Y systems from firstSystemId exist.
//   A scene's systems, renderers, atlases and terrain chunks form one block
//   each, and the blocks of the scenes follow each other in range order.
// - Lookups never change the mapping and never fail: what the mapping does
//   not hold gives null, -1, false, zero or an empty array. Renderer lookups
//   by id are binary searches; lookups by hash, scene and terrain renderer
//   are linear.
// - Main thread only (scene loading, unloading and active-scene changes);
//   the GI runtime and the meta pass read it there.
//
// Index: the records, the mapping (stored form, lookups, changes).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Serialize/Hash128Transfer.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class BaseRenderer;

// --- the records ------------------------------------------------------------------------

// One renderer's share of a GI system; a renderer may have several records.
struct EnlightenRendererInformation
{
    DECLARE_SERIALIZE(EnlightenRendererInformation)
    static constexpr size_t kMinimumStoredSize = 48;

    PPtr<Object> renderer;
    Vector4f dynamicLightmapSTInSystem;  // scale (x, y) and offset (z, w) of its UVs inside the system
    int32_t systemId = 0;                // index into m_Systems
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    DECLARE_SERIALIZE(EnlightenSystemInformation)
    static constexpr size_t kMinimumStoredSize = 52;

    uint32_t rendererIndex = 0;  // the system's first record in m_Renderers
    uint32_t rendererSize = 0;   // its consecutive records
    int32_t atlasIndex = 0;      // index into m_SystemAtlases
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;      // the system's precomputed input data; its id in the GI kit
    Hash128 radiositySystemHash;  // its runtime data
};

// One square realtime lightmap atlas.
struct EnlightenSystemAtlasInformation
{
    DECLARE_SERIALIZE(EnlightenSystemAtlasInformation)
    static constexpr size_t kMinimumStoredSize = 24;

    int32_t atlasSize = 0;  // edge length in texels
    Hash128 atlasHash;
    int32_t firstSystemId = 0;  // the atlas's first system
};

// A chunked terrain: numChunksInX x numChunksInY consecutive systems from
// firstSystemId in row order (chunk j: column j mod X, row j div X).
struct EnlightenTerrainChunksInformation
{
    DECLARE_SERIALIZE(EnlightenTerrainChunksInformation)
    static constexpr size_t kMinimumStoredSize = 12;
    static constexpr bool kStoredAsMemoryImage = true;

    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

// The block of one loaded scene (by its handle) inside merged lists: of
// systems in the mapping, of lightmap sets in the lightmap settings.
struct SceneRange
{
    int32_t sceneHandle = 0;
    int32_t firstIndex = 0;
    int32_t count = 0;

    bool operator==(const SceneRange&) const = default;
};

// What a removal shifted: indices at or beyond `first` move by `shift`
// (first -1 and shift 0: nothing moved).
struct SceneRangeRemoval
{
    int32_t first = -1;
    int32_t shift = 0;

    bool operator==(const SceneRangeRemoval&) const = default;
};

// --- the mapping ------------------------------------------------------------------------

class EnlightenSceneMapping
{
public:
    DECLARE_SERIALIZE(EnlightenSceneMapping)

    struct RendererLookupEntry
    {
        int32_t rendererID;
        int32_t index;  // into m_Renderers
    };

    EnlightenSceneMapping();

    // The five stored arrays, the ranges and the lookup emptied.
    void Clear();
    bool HasSystems() const { return !m_Systems.empty(); }

    // Null when the invariants of the contract hold, else the first broken one.
    const char* FindInvariantViolation() const;
    bool IsValid() const { return FindInvariantViolation() == nullptr; }

    // --- lookups -----------------------------------------------------------------------
    const EnlightenRendererInformation* GetRendererInformationOfSystem(int systemIndex) const;
    int GetRendererCountOfSystem(int systemIndex) const;
    // The renderer's record of the lowest index, or null.
    const EnlightenRendererInformation* FindRendererInformation(int32_t rendererID) const;
    // The input system hash of the renderer's system, or the zero hash.
    Hash128 GetInputSystemHashOfRenderer(int32_t rendererID) const;
    // Each system's radiositySystemHash, in system order.
    void GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const;
    void GetProbeSetHashes(dynamic_array<Hash128>& hashes) const;
    int FindSceneRange(int32_t sceneHandle) const;
    // The first terrain-chunk record whose first system's first renderer is
    // the renderer: its first system and chunk counts (the counts may be null).
    bool FindTerrainChunks(int32_t rendererID, int& firstSystem, int* chunksInX, int* chunksInY) const;
    // The counts of the first terrain-chunk record whose first system has the hash.
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int& chunksInX, int& chunksInY) const;
    // The scale-offset of the chunk with that system hash inside its terrain
    // (the renderer's first terrain record that holds it).
    bool GetTerrainChunkLightmapST(int32_t rendererID, const Hash128& inputSystemHash, Vector4f& scaleOffset) const;
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystemInformation(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    // The record's scale-offset, corrected for a statically batched renderer
    // whose own dynamic scale-offset is applied on top of it.
    static Vector4f GetDynamicLightmapST(const BaseRenderer* renderer, const EnlightenRendererInformation& record);

    // --- changes -------------------------------------------------------------------------
    void RebuildRendererLookup();
    // The ranges become the one range of the scene (none without systems).
    void ResetSceneRanges(int32_t sceneHandle);
    // Appends the systems, renderers, atlases and terrain chunks of `other`
    // (not its ranges or probe sets) as the scene's range, re-based onto the
    // records already held; the lookup becomes what a rebuild would give,
    // merged from `other`'s (kept current like every lookup). False (nothing
    // changed) when `other` has no systems, is not valid or is this mapping;
    // the caller reports.
    bool AppendSceneMapping(int32_t sceneHandle, const EnlightenSceneMapping& other);
    // Removes the scene of range `index`: its renderers, systems, atlases and
    // terrain chunks, re-basing what followed. The result names how the
    // realtime lightmap (atlas) indices after the removed block move.
    SceneRangeRemoval RemoveSceneRange(int index);

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    dynamic_array<SceneRange> m_SceneRanges;              // not stored
    dynamic_array<RendererLookupEntry> m_RendererLookup;  // not stored; sorted by id, one entry per id

private:
    // Adds the lookup of records appended at `rendererBase` to this one.
    void MergeRendererLookup(const dynamic_array<RendererLookupEntry>& appended, uint32_t rendererBase,
                             size_t appendedCount);
    // The terrain record's first system's first renderer is the id.
    bool TerrainStartsWithRenderer(const EnlightenTerrainChunksInformation& chunks, int32_t rendererID) const;
};

// --- stored forms ------------------------------------------------------------------------

template <class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    TRANSFER(renderer);
    TRANSFER(dynamicLightmapSTInSystem);
    TRANSFER(systemId);
    TRANSFER(instanceHash);
}

template <class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    TRANSFER(rendererIndex);
    TRANSFER(rendererSize);
    TRANSFER(atlasIndex);
    TRANSFER(atlasOffsetX);
    TRANSFER(atlasOffsetY);
    TRANSFER(inputSystemHash);
    TRANSFER(radiositySystemHash);
}

template <class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    TRANSFER(atlasSize);
    TRANSFER(atlasHash);
    TRANSFER(firstSystemId);
}

template <class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    TRANSFER(firstSystemId);
    TRANSFER(numChunksInX);
    TRANSFER(numChunksInY);
}

template <class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Renderers);
    TRANSFER(m_Systems);
    TRANSFER(m_Probesets);
    TRANSFER(m_SystemAtlases);
    TRANSFER(m_TerrainChunks);
}
