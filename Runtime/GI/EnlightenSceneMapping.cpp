/*
 * Checks, searches, merges and splits the tables that link renderers, GI systems, atlases and
 * terrain chunks. The records refer to each other by array index, so an append adds the sizes held
 * beforehand to every incoming index, and a removal subtracts the removed counts from what
 * followed. AppendSceneMapping admits only a mapping that FindInvariantViolation passes, and
 * RemoveSceneRange depends on the resulting block order to find a scene's renderers from its first
 * and last system. The renderer lookup is derived from the renderer records, so both changes renew
 * it last, once those records are final.
 */
#include "Runtime/GI/EnlightenSceneMapping.h"

#include <algorithm>
#include <cstring>

#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"

namespace
{
// Appends `source` to `target`, each record re-based on the way; a full
// target grows to the larger of twice its capacity and the size it needs.
template <class Record, class Rebase>
void AppendRecords(dynamic_array<Record>& target, const dynamic_array<Record>& source, Rebase rebase)
{
    const size_t first = target.size();
    target.resize_uninitialized(first + source.size());
    // Taken after the resize, because growing may move the storage.
    Record* out = target.data() + first;
    for (const Record& record : source)
    {
        *out = record;
        rebase(*out++);
    }
}

template <class Record>
void EraseRecords(dynamic_array<Record>& records, size_t first, size_t last)
{
    records.erase(records.begin() + first, records.begin() + last);
}

bool InRange(int64_t index, size_t count)
{
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    // The 64-bit parameter lets callers pass sums of 32-bit values without wrapping.
    return index >= 0 && uint64_t(index) < count;
}
}  // namespace

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemDynamicArray), m_Systems(kMemDynamicArray), m_Probesets(kMemDynamicArray),
      m_SystemAtlases(kMemDynamicArray), m_TerrainChunks(kMemDynamicArray), m_SceneRanges(kMemDynamicArray),
      m_RendererLookup(kMemDynamicArray)
{
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_SceneRanges.clear();
    m_RendererLookup.clear();
}

const char* EnlightenSceneMapping::FindInvariantViolation() const
{
    const size_t systemCount = m_Systems.size();
    // Running end of the blocks seen so far, in 64 bits so that large rendererSize values cannot
    // wrap and slip under the bound. Blocks (0, 3) and (3, 2) need exactly 5 renderer records; a
    // second block starting at 4 is refused.
    uint64_t nextRenderer = 0;
    for (size_t s = 0; s < systemCount; ++s)
    {
        const EnlightenSystemInformation& system = m_Systems[s];
        if (system.rendererIndex != nextRenderer)
            return "a system's renderers do not follow the previous system's";
        nextRenderer += system.rendererSize;
        if (nextRenderer > m_Renderers.size())
            return "a system's renderers run past the renderer records";
        // The bound check above makes every r a valid index here.
        for (uint64_t r = system.rendererIndex; r < nextRenderer; ++r)
            if (m_Renderers[size_t(r)].systemId != int32_t(s))
                return "a renderer record names another system than the one holding it";
        if (!InRange(system.atlasIndex, m_SystemAtlases.size()))
            return "a system names an atlas that does not exist";
    }
    // Also catches renderer records in a mapping without systems, where the end is still 0.
    if (nextRenderer != m_Renderers.size())
        return "renderer records belong to no system";
    for (const EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
        if (!InRange(atlas.firstSystemId, systemCount))
            return "an atlas names a first system that does not exist";
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.numChunksInX < 1 || chunks.numChunksInY < 1)
            return "a terrain has no chunks";
        // Both counts are known to be positive here, and the product is taken in 64 bits, so it
        // cannot overflow before it is compared.
        const int64_t last = int64_t(chunks.firstSystemId) + int64_t(chunks.numChunksInX) * chunks.numChunksInY;
        if (chunks.firstSystemId < 0 || last > int64_t(systemCount))
            return "a terrain's chunks name systems that do not exist";
    }
    return nullptr;
}

// --- lookups ---------------------------------------------------------------------------------

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformationOfSystem(int systemIndex) const
{
    if (!InRange(systemIndex, m_Systems.size()))
        return nullptr;
    const uint32_t index = m_Systems[size_t(systemIndex)].rendererIndex;
    // Start of the system's block; GetRendererCountOfSystem gives its length. A last system
    // without renderers has rendererIndex equal to the record count and yields null instead of a
    // pointer past the end.
    return index < m_Renderers.size() ? &m_Renderers[index] : nullptr;
}

int EnlightenSceneMapping::GetRendererCountOfSystem(int systemIndex) const
{
    return InRange(systemIndex, m_Systems.size()) ? int(m_Systems[size_t(systemIndex)].rendererSize) : 0;
}

const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(int32_t rendererID) const
{
    // Needs the lookup sorted by id. The search stops at the first entry not below the id, which
    // may belong to another renderer, hence the equality test after it.
    const auto found =
        std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), rendererID,
                         [](const RendererLookupEntry& entry, int32_t id) { return entry.rendererID < id; });
    if (found == m_RendererLookup.end() || found->rendererID != rendererID ||
        !InRange(found->index, m_Renderers.size()))
        return nullptr;
    return &m_Renderers[size_t(found->index)];
}

Hash128 EnlightenSceneMapping::GetInputSystemHashOfRenderer(int32_t rendererID) const
{
    const EnlightenRendererInformation* record = FindRendererInformation(rendererID);
    if (record == nullptr || !InRange(record->systemId, m_Systems.size()))
        return Hash128();
    return m_Systems[size_t(record->systemId)].inputSystemHash;
}

void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& hashes) const
{
    hashes.resize_uninitialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        hashes[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::GetProbeSetHashes(dynamic_array<Hash128>& hashes) const
{
    hashes.assign(m_Probesets.begin(), m_Probesets.end());
}

int EnlightenSceneMapping::FindSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return int(i);
    return -1;
}

bool EnlightenSceneMapping::TerrainStartsWithRenderer(const EnlightenTerrainChunksInformation& chunks,
                                                      int32_t rendererID) const
{
    // Null for a first system outside the table, so such a terrain record matches no renderer.
    const EnlightenRendererInformation* first = GetRendererInformationOfSystem(chunks.firstSystemId);
    return first != nullptr && first->renderer.GetInstanceID() == rendererID;
}

bool EnlightenSceneMapping::FindTerrainChunks(int32_t rendererID, int& firstSystem, int* chunksInX,
                                              int* chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (!TerrainStartsWithRenderer(chunks, rendererID))
            continue;
        // The outputs are written only on a match; on false the caller's values stay as they were.
        firstSystem = chunks.firstSystemId;
        if (chunksInX != nullptr)
            *chunksInX = chunks.numChunksInX;
        if (chunksInY != nullptr)
            *chunksInY = chunks.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int& chunksInX, int& chunksInY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // The range test must come first, as it guards the array access after it.
        if (!InRange(chunks.firstSystemId, m_Systems.size()) ||
            m_Systems[size_t(chunks.firstSystemId)].inputSystemHash != inputSystemHash)
            continue;
        chunksInX = chunks.numChunksInX;
        chunksInY = chunks.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkLightmapST(int32_t rendererID, const Hash128& inputSystemHash,
                                                      Vector4f& scaleOffset) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // Counts below 1 are skipped before they can reach the divisions and the modulo below.
        if (chunks.numChunksInX < 1 || chunks.numChunksInY < 1 || !TerrainStartsWithRenderer(chunks, rendererID))
            continue;
        const int64_t count = int64_t(chunks.numChunksInX) * chunks.numChunksInY;
        // The walk stops at the end of the system table even if the record claims more chunks.
        // When no chunk has the hash, the search goes on with the renderer's next terrain record.
        for (int64_t j = 0; j < count && InRange(chunks.firstSystemId + j, m_Systems.size()); ++j)
        {
            if (m_Systems[size_t(chunks.firstSystemId + j)].inputSystemHash != inputSystemHash)
                continue;
            // Each chunk covers an equal cell of the terrain's 0 to 1 square. With 4 x 2 chunks,
            // chunk 6 is column 2, row 1: scale (0.25, 0.5), offset (0.5, 0.5).
            const float scaleX = 1.0f / float(chunks.numChunksInX);
            const float scaleY = 1.0f / float(chunks.numChunksInY);
            scaleOffset = Vector4f(scaleX, scaleY, scaleX * float(j % chunks.numChunksInX),
                                   scaleY * float(j / chunks.numChunksInX));
            return true;
        }
    }
    return false;
}

int EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    // Appended scenes may repeat a hash; the system of the lowest index wins.
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystemInformation(const Hash128& inputSystemHash) const
{
    const int index = FindSystemIndex(inputSystemHash);
    // Points into m_Systems, so it must not be kept across an append or a removal.
    return index >= 0 ? &m_Systems[size_t(index)] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(
    const EnlightenSystemInformation* system) const
{
    if (system == nullptr || !InRange(system->atlasIndex, m_SystemAtlases.size()))
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystemInformation(inputSystemHash));
}

Vector4f EnlightenSceneMapping::GetDynamicLightmapST(const BaseRenderer* renderer,
                                                     const EnlightenRendererInformation& record)
{
    const Vector4f& inSystem = record.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchMeshID() == 0)
        return inSystem;
    // The combined mesh's realtime UVs already carry the renderer's own
    // scale-offset; undo it. A renderer without a scale (zero) has nothing
    // to undo and keeps the record's value rather than infinities.
    const Vector4f& own = renderer->GetLightmapSTDynamic();
    if (own.x == 0.0f || own.y == 0.0f)
        return inSystem;
    // Solves for the transform that, applied after the renderer's own, gives inSystem. In x, with
    // own scale 0.5 and offset 0.25 and inSystem scale 0.25 and offset 0.5, the result is scale
    // 0.5 and offset 0.375: 0.5 * (0.5u + 0.25) + 0.375 = 0.25u + 0.5.
    return Vector4f((1.0f / own.x) * inSystem.x, (1.0f / own.y) * inSystem.y, inSystem.z - (own.z / own.x) * inSystem.x,
                    inSystem.w - (own.w / own.y) * inSystem.y);
}

// --- changes -----------------------------------------------------------------------------------

void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_RendererLookup.clear();
    m_RendererLookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_back(RendererLookupEntry{m_Renderers[i].renderer.GetInstanceID(), int32_t(i)});
    // Entries were added in record order and the stable sort keeps that order among equal ids; an
    // unstable one could put a later record first. Ids 7, 3, 7 sort to (3, 1), (7, 0), (7, 2), and
    // the last entry is then dropped.
    std::stable_sort(
        m_RendererLookup.begin(), m_RendererLookup.end(),
        [](const RendererLookupEntry& a, const RendererLookupEntry& b) { return a.rendererID < b.rendererID; });
    // Of equal ids the first (the lowest record index) stays.
    const auto last = std::unique(
        m_RendererLookup.begin(), m_RendererLookup.end(),
        [](const RendererLookupEntry& a, const RendererLookupEntry& b) { return a.rendererID == b.rendererID; });
    // std::unique only moves the kept entries forward; the leftover tail is cut here.
    m_RendererLookup.resize_uninitialized(size_t(last - m_RendererLookup.begin()));
}

void EnlightenSceneMapping::ResetSceneRanges(int32_t sceneHandle)
{
    m_SceneRanges.clear();
    if (HasSystems())
        m_SceneRanges.push_back(SceneRange{sceneHandle, 0, int32_t(m_Systems.size())});
}

bool EnlightenSceneMapping::AppendSceneMapping(int32_t sceneHandle, const EnlightenSceneMapping& other)
{
    // All refusals come before the first change, which is what leaves the mapping untouched on
    // false. The validity check walks all of the other mapping's systems and renderer records.
    if (&other == this || !other.HasSystems() || !other.IsValid())
        return false;
    // The bases must be read before any array grows. With 5 systems and 2 atlases held, an
    // incoming firstSystemId 0 becomes 5 and an incoming atlasIndex 0 becomes 2.
    const uint32_t rendererBase = uint32_t(m_Renderers.size());
    const int32_t systemBase = int32_t(m_Systems.size());
    const int32_t atlasBase = int32_t(m_SystemAtlases.size());
    m_SceneRanges.push_back(SceneRange{sceneHandle, systemBase, int32_t(other.m_Systems.size())});

    AppendRecords(m_Renderers, other.m_Renderers,
                  [systemBase](EnlightenRendererInformation& record) { record.systemId += systemBase; });
    AppendRecords(m_Systems, other.m_Systems, [rendererBase, atlasBase](EnlightenSystemInformation& system) {
        system.rendererIndex += rendererBase;
        system.atlasIndex += atlasBase;
    });
    AppendRecords(m_SystemAtlases, other.m_SystemAtlases,
                  [systemBase](EnlightenSystemAtlasInformation& atlas) { atlas.firstSystemId += systemBase; });
    AppendRecords(m_TerrainChunks, other.m_TerrainChunks,
                  [systemBase](EnlightenTerrainChunksInformation& chunks) { chunks.firstSystemId += systemBase; });
    // Must follow the renderer append, because the merge may fall back to a rebuild that reads all
    // of m_Renderers.
    MergeRendererLookup(other.m_RendererLookup, rendererBase, other.m_Renderers.size());
    return true;
}

// Both lookups must be sorted by id with one entry per id. Incoming entries keep their id and have
// their index raised by rendererBase.
void EnlightenSceneMapping::MergeRendererLookup(const dynamic_array<RendererLookupEntry>& appended,
                                                uint32_t rendererBase, size_t appendedCount)
{
    // A lookup that does not match its records is not trusted: rebuild.
    for (const RendererLookupEntry& entry : appended)
        if (!InRange(entry.index, appendedCount))
            return RebuildRendererLookup();
    const size_t held = m_RendererLookup.size();
    const size_t total = held + appended.size();
    m_RendererLookup.resize_uninitialized(total);
    RendererLookupEntry* entries = m_RendererLookup.data();
    const int32_t base = int32_t(rendererBase);
    // A scene loaded later has the higher instance ids: its entries follow.
    if (held == 0 || appended.empty() || appended[0].rendererID > entries[held - 1].rendererID)
    {
        // Only a strictly greater first id comes this way; an equal one needs the merge to drop
        // the duplicate.
        for (size_t i = 0; i < appended.size(); ++i)
            entries[held + i] = RendererLookupEntry{appended[i].rendererID, base + appended[i].index};
        return;
    }
    // Otherwise both sorted lookups (one entry per id) merge in one pass into
    // what a rebuild would give, from the back inside the grown array. Of an
    // id in both, the held record has the lower index and stays; the places
    // such ids leave unused at the front are closed up at the end.
    size_t write = total;
    size_t fromHeld = held;
    size_t fromAppended = appended.size();
    // write stays at or above fromHeld + fromAppended, so no write lands on a held entry that is
    // still unread.
    while (fromHeld > 0 && fromAppended > 0)
    {
        const RendererLookupEntry heldEntry = entries[fromHeld - 1];
        const RendererLookupEntry next = appended[fromAppended - 1];
        const bool takeHeld = heldEntry.rendererID >= next.rendererID;
        const bool same = heldEntry.rendererID == next.rendererID;
        entries[--write] = takeHeld ? heldEntry : RendererLookupEntry{next.rendererID, base + next.index};
        fromHeld -= takeHeld ? 1 : 0;
        // An id in both lists is consumed from both but written once. Held ids 2, 5 and appended
        // ids 2, 3 fill the four places from the back with 5, 3, 2 and leave one unused at the
        // front.
        fromAppended -= !takeHeld || same ? 1 : 0;
    }
    // Runs only when the held entries are used up; what remains has ids below everything written.
    while (fromAppended > 0)
    {
        const RendererLookupEntry& next = appended[--fromAppended];
        entries[--write] = RendererLookupEntry{next.rendererID, base + next.index};
    }
    // The held entries left are in place unless ids were dropped.
    if (write != fromHeld)
    {
        // Joins the leftover held entries to the merged run, then slides the whole run to the
        // front; memmove, since source and target may overlap. Held ids 1, 2 and appended id 2
        // leave 1 in place 0 and 2 in place 2: the 1 moves to place 1, then both move down by one
        // and the size becomes 2.
        std::memmove(static_cast<void*>(entries + write - fromHeld), entries, fromHeld * sizeof(RendererLookupEntry));
        write -= fromHeld;
        std::memmove(static_cast<void*>(entries), entries + write, (total - write) * sizeof(RendererLookupEntry));
        m_RendererLookup.resize_uninitialized(total - write);
    }
}

SceneRangeRemoval EnlightenSceneMapping::RemoveSceneRange(int index)
{
    if (!InRange(index, m_SceneRanges.size()))
        return SceneRangeRemoval();
    const SceneRange range = m_SceneRanges[size_t(index)];
    // Ranges are made for scenes with systems, inside the system array; a
    // range that is not is only dropped.
    if (range.count < 1 || range.firstIndex < 0 || int64_t(range.firstIndex) + range.count > int64_t(m_Systems.size()))
    {
        m_SceneRanges.erase(m_SceneRanges.begin() + index);
        return SceneRangeRemoval();
    }
    // Read before the range is erased, as the comparison needs the old size.
    const bool wasLast = size_t(index) + 1 == m_SceneRanges.size();
    const size_t s0 = size_t(range.firstIndex);
    const size_t s1 = s0 + size_t(range.count);
    const int32_t n = range.count;

    // The blocks of consecutive systems adjoin, so the first system's start and the last one's end
    // enclose all the scene's renderer records.
    const uint32_t r0 = m_Systems[s0].rendererIndex;
    const uint32_t r1 = m_Systems[s1 - 1].rendererIndex + m_Systems[s1 - 1].rendererSize;
    // [f, e) grows to span every atlas the scene's systems name. Systems need not name atlases in
    // ascending order, so all of them are scanned.
    int32_t f = m_Systems[s0].atlasIndex;
    int32_t e = f + 1;
    for (size_t s = s0; s < s1; ++s)
    {
        f = std::min(f, m_Systems[s].atlasIndex);
        e = std::max(e, m_Systems[s].atlasIndex + 1);
    }
    const uint32_t h = r1 - r0;

    // All bounds were read from the systems above, before this erases them. Afterwards r0, s0,
    // index and f are the places of the first records that followed the block, which is where the
    // re-basing loops start.
    EraseRecords(m_Renderers, r0, r1);
    EraseRecords(m_Systems, s0, s1);
    m_SceneRanges.erase(m_SceneRanges.begin() + index);
    EraseRecords(m_SystemAtlases, size_t(f), size_t(e));

    for (size_t i = r0; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= n;
    for (size_t i = s0; i < m_Systems.size(); ++i)
    {
        // For scenes of 2, 3 and 4 systems, removing the middle one gives n = 3, and the third
        // scene's firstIndex goes from 5 to 2. Renderer and atlas indices drop by their own
        // counts, h and e - f.
        m_Systems[i].rendererIndex -= h;
        m_Systems[i].atlasIndex -= e - f;
    }
    for (size_t i = size_t(index); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].firstIndex -= n;
    for (size_t i = size_t(f); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= n;

    // Compacts in place: kept never passes the record being read, so no unread record is
    // overwritten. Records are chosen by their first system, not by their position in the array.
    size_t kept = 0;
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId >= int32_t(s0) && chunks.firstSystemId < int32_t(s1))
            continue;
        EnlightenTerrainChunksInformation moved = chunks;
        // s1 is the old end of the block, and firstSystemId still has its old value here.
        if (moved.firstSystemId >= int32_t(s1))
            moved.firstSystemId -= n;
        m_TerrainChunks[kept++] = moved;
    }
    m_TerrainChunks.resize_uninitialized(kept);

    // Record indices have shifted, and a renderer whose first record was removed may still have
    // one in another scene, so the lookup is made anew.
    RebuildRendererLookup();
    // first is in the numbering before the removal. Removing atlases 2 and 3 returns {4, -2}, so
    // index 5 becomes 3. After the last range nothing moves, hence the default result.
    return wasLast ? SceneRangeRemoval() : SceneRangeRemoval{e, f - e};
}
