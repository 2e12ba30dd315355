#include "Runtime/RenderLoops/Forward/ForwardPassEntries.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

// --- Usable passes ---------------------------------------------------------------------------

bool IsUsableForwardPass(const ForwardPassFilter& filter, int passFlags, int lightMode)
{
    if ((passFlags & ShaderLab::kPassFlagSoftVegetation) != 0 && !filter.softVegetation)
        return false;
    if (filter.vertexLit)
    {
        switch (lightMode)
        {
        case kLightModeAlways: break;
        case kLightModeVertex:
            if (filter.lightmapped)
                return false;
            break;
        case kLightModeVertexLM:
            if (!filter.lightmapped || filter.rgbm)
                return false;
            break;
        case kLightModeVertexLMRGBM:
            if (!filter.lightmapped || !filter.rgbm)
                return false;
            break;
        default: return false;
        }
    }
    else if (lightMode != kLightModeAlways && lightMode != kLightModeForwardBase &&
             !(lightMode == kLightModeForwardAdd && filter.hasAdditionalLights))
    {
        return false;
    }
    return filter.disabledPassTags == nullptr || !IsLightModeDisabled(*filter.disabledPassTags, lightMode);
}

bool AppendForwardPassEntries(const ShaderLab::SubShader& subShader, const ForwardPassFilter& filter,
                              std::uint32_t itemIndex, bool lightmappedOrProbes, RegisterGrabPassFunc registerGrab,
                              void* grabUserData, dynamic_array<ForwardPassEntry>& entries)
{
    const int passCount = subShader.GetPassCount();
    auto usable = [&](const ShaderLab::Pass& pass) {
        return IsUsableForwardPass(filter, pass.m_PassFlags, pass.m_State.m_LightMode);
    };
    // Whether the item draws more than once decides batching: counting stops at two.
    int usableCount = 0;
    for (int i = 0; i < passCount && usableCount < 2; ++i)
        usableCount += usable(*subShader.GetPass(i)) ? 1 : 0;

    bool grabbed = false;
    bool first = true;
    for (int i = 0; i < passCount; ++i)
    {
        ShaderLab::Pass* pass = subShader.GetPass(i);
        if (!usable(*pass))
            continue;
        std::uint32_t flags = std::uint32_t(i) & kForwardEntryPassIndexMask;
        flags |= (std::uint32_t(pass->m_State.m_LightMode) << kForwardEntryLightModeShift) & kForwardEntryLightModeMask;
        if (first)
            flags |= kForwardEntryFirstPass;
        if (usableCount >= 2)
            flags |= kForwardEntryMultiPass;
        if (lightmappedOrProbes)
            flags |= kForwardEntryLightmappedOrProbes;
        if (pass->m_Kind == ShaderLab::kPassKindGrab && registerGrab != nullptr && registerGrab(*pass, grabUserData))
        {
            flags |= kForwardEntryGrabPass;
            grabbed = true;
        }
        entries.push_back(ForwardPassEntry{pass, itemIndex, flags});
        first = false;
    }
    return grabbed;
}

// --- Orders ----------------------------------------------------------------------------------

namespace
{
// -1 when a comes first, 1 when b does, 0 when the key ties.
template <class T>
int Ascending(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::uint32_t DistanceBucket(float sortDistance)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &sortDistance, sizeof(bits));
    return bits >> 24;
}

// The id of the shader the item draws with (0 without one).
std::int32_t ShaderSourceID(const DrawItem& item)
{
    const SharedMaterialData* data = item.materialData;
    return data != nullptr && data->m_ResolvedShader != nullptr ? data->m_ResolvedShader->GetInstanceID() : 0;
}

bool InStaticBatch(const VisibleRenderer& renderer)
{
    return renderer.settings.subMeshCount != 0;
}

// The static-batch keys of the draw item order: both in a static batch, the
// batch, its index and its first sub-mesh decide alone (`decided` set); one
// in a static batch goes first.
int CompareStaticBatch(const DrawItem& a, const VisibleRenderer& ra, const DrawItem& b, const VisibleRenderer& rb,
                       bool& decided)
{
    const bool sa = InStaticBatch(ra);
    const bool sb = InStaticBatch(rb);
    decided = sa || sb;
    if (sa && sb)
    {
        if (int c = Ascending(a.batchKey, b.batchKey))
            return c;
        if (int c = Ascending(ra.staticBatchIndex, rb.staticBatchIndex))
            return c;
        return Ascending(ra.settings.firstSubMesh, rb.settings.firstSubMesh);
    }
    return sa ? -1 : (sb ? 1 : 0);
}

// The batching keys after the static batches: distance bucket, lightmaps,
// shader, batch key, pass index.
int CompareBatchingKeys(const ForwardEntryOrderInput& input, const ForwardPassEntry& a, const DrawItem& ia,
                        const VisibleRenderer& ra, const ForwardPassEntry& b, const DrawItem& ib,
                        const VisibleRenderer& rb)
{
    if (input.distanceSort)
        if (int c = Ascending(DistanceBucket(ia.sortDistance), DistanceBucket(ib.sortDistance)))
            return c;
    if (int c = Ascending(LightmapIndexWord(ra), LightmapIndexWord(rb)))
        return c;
    if (int c = Ascending(ShaderSourceID(ia), ShaderSourceID(ib)))
        return c;
    if (int c = Ascending(ia.batchKey, ib.batchKey))
        return c;
    return Ascending(a.GetPassIndex(), b.GetPassIndex());
}

int FirstPassFirst(const ForwardPassEntry& a, const ForwardPassEntry& b)
{
    return Ascending((b.flags & kForwardEntryFirstPass) != 0, (a.flags & kForwardEntryFirstPass) != 0);
}

// A sort-point override index other than "none" (0xFFFFF in bits 12-31).
bool HasSortPointOverride(std::uint32_t overrideWord)
{
    return overrideWord <= 0xFFFFEFFFu;
}
}  // namespace

namespace
{
// The two entries of a comparison with their items and renderers.
struct EntryPair
{
    EntryPair(const ForwardEntryOrderInput& input, const ForwardPassEntry& first, const ForwardPassEntry& second)
        : a(first), b(second), ia(input.items[first.itemIndex]), ib(input.items[second.itemIndex]),
          ra(input.renderers[ia.rendererIndex]), rb(input.renderers[ib.rendererIndex])
    {
    }
    const ForwardPassEntry& a;
    const ForwardPassEntry& b;
    const DrawItem& ia;
    const DrawItem& ib;
    const VisibleRenderer& ra;
    const VisibleRenderer& rb;
};

// The first keys of both orders: sort group (unsigned), then render queue.
int CompareGroupAndQueue(const EntryPair& p)
{
    if (int c = Ascending(std::uint32_t(p.ia.sortGroup), std::uint32_t(p.ib.sortGroup)))
        return c;
    return Ascending(p.ia.renderQueue, p.ib.renderQueue);
}

// The keys both orders share after their own: first usable passes first,
// the static batches (which, when they decide, end the comparison:
// `decided`), then the batching keys.
int CompareBatching(const ForwardEntryOrderInput& input, const EntryPair& p, bool& decided)
{
    decided = false;
    if (int c = FirstPassFirst(p.a, p.b))
        return c;
    if (int c = CompareStaticBatch(p.ia, p.ra, p.ib, p.rb, decided); decided)
        return c;
    return CompareBatchingKeys(input, p.a, p.ia, p.ra, p.b, p.ib, p.rb);
}
}  // namespace

bool ForwardOpaqueEntryLess(const ForwardEntryOrderInput& input, const ForwardPassEntry& a, const ForwardPassEntry& b)
{
    const EntryPair p(input, a, b);
    if (int c = CompareGroupAndQueue(p))
        return c < 0;
    bool decided = false;
    if (int c = CompareBatching(input, p, decided); c != 0 || decided)
        return c < 0;
    if (int c = Ascending(p.ib.staticBatchWord, p.ia.staticBatchWord))  // larger first
        return c < 0;
    if (int c = Ascending(p.ib.sortDistance, p.ia.sortDistance))  // larger first
        return c < 0;
    if (int c = Ascending(p.rb.tieValue, p.ra.tieValue))  // larger first
        return c < 0;
    return a.itemIndex < b.itemIndex;
}

// --- Precomputed keys of the opaque order ----------------------------------------------------

namespace
{
// The distinct values one key takes among the entries, in order: a value's
// rank is its place among them, and `bits` hold every rank.
template <class T>
struct KeyRanks
{
    std::vector<T> values;
    int bits = 0;

    // Collects a value; a repeat of the one before is skipped (most keys
    // take few values, which then sort in no time however many entries).
    void Add(T value)
    {
        if (values.empty() || values.back() != value)
            values.push_back(value);
    }
    void Build()
    {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        bits = values.size() <= 1 ? 0 : 64 - __builtin_clzll(std::uint64_t(values.size() - 1));
    }
    std::uint64_t Of(T value) const
    {
        return bits == 0 ? 0 : std::uint64_t(std::lower_bound(values.begin(), values.end(), value) - values.begin());
    }
};

// Fills a key from its top bit down. The first field that no longer fits
// ends the key: what follows is left to the full comparison, so the word
// stays a prefix of the order.
struct KeyPacker
{
    std::uint64_t word = 0;
    int room = 64;
    bool full = false;

    void Put(std::uint64_t value, int bits)
    {
        if (full || bits == 0)
            return;
        if (bits > room)
        {
            full = true;
            return;
        }
        room -= bits;
        word |= value << room;
    }
};

// A float's order as an unsigned word (both zeros alike); NaN has none.
std::uint32_t OrderedFloatBits(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}
}  // namespace

void ComputeForwardOpaqueSortKeys(const ForwardEntryOrderInput& input, ForwardPassEntry* entries, std::size_t count)
{
    // The ranks of every key the order compares, in its order.
    KeyRanks<std::uint32_t> groups, lightmaps, batchKeys, staticBatchWords;
    KeyRanks<std::int32_t> queues, shaders, staticBatches;
    KeyRanks<std::uint16_t> firstSubMeshes;
    KeyRanks<int> passes;
    bool distancesOrdered = true;
    for (std::size_t i = 0; i < count; ++i)
    {
        const DrawItem& item = input.items[entries[i].itemIndex];
        const VisibleRenderer& renderer = input.renderers[item.rendererIndex];
        groups.Add(std::uint32_t(item.sortGroup));
        queues.Add(item.renderQueue);
        batchKeys.Add(item.batchKey);
        if (InStaticBatch(renderer))
        {
            staticBatches.Add(renderer.staticBatchIndex);
            firstSubMeshes.Add(renderer.settings.firstSubMesh);
            continue;
        }
        lightmaps.Add(LightmapIndexWord(renderer));
        shaders.Add(ShaderSourceID(item));
        passes.Add(entries[i].GetPassIndex());
        staticBatchWords.Add(item.staticBatchWord);
        distancesOrdered = distancesOrdered && item.sortDistance == item.sortDistance;
    }
    for (auto* ranks : {&groups, &lightmaps, &batchKeys, &staticBatchWords})
        ranks->Build();
    for (auto* ranks : {&queues, &shaders, &staticBatches})
        ranks->Build();
    firstSubMeshes.Build();
    passes.Build();

    for (std::size_t i = 0; i < count; ++i)
    {
        ForwardPassEntry& entry = entries[i];
        const DrawItem& item = input.items[entry.itemIndex];
        const VisibleRenderer& renderer = input.renderers[item.rendererIndex];
        const bool inStaticBatch = InStaticBatch(renderer);
        KeyPacker key;
        key.Put(groups.Of(std::uint32_t(item.sortGroup)), groups.bits);
        key.Put(queues.Of(item.renderQueue), queues.bits);
        key.Put((entry.flags & kForwardEntryFirstPass) == 0 ? 1 : 0, 1);  // first passes first
        key.Put(inStaticBatch ? 0 : 1, 1);                                // static batches first
        if (inStaticBatch)
        {
            // Their batch keys decide alone.
            key.Put(batchKeys.Of(item.batchKey), batchKeys.bits);
            key.Put(staticBatches.Of(renderer.staticBatchIndex), staticBatches.bits);
            key.Put(firstSubMeshes.Of(renderer.settings.firstSubMesh), firstSubMeshes.bits);
        }
        else
        {
            if (input.distanceSort)
                key.Put(DistanceBucket(item.sortDistance), 8);
            key.Put(lightmaps.Of(LightmapIndexWord(renderer)), lightmaps.bits);
            key.Put(shaders.Of(ShaderSourceID(item)), shaders.bits);
            key.Put(batchKeys.Of(item.batchKey), batchKeys.bits);
            key.Put(passes.Of(entry.GetPassIndex()), passes.bits);
            // Then larger static-batch words and distances first.
            const std::uint64_t words = staticBatchWords.values.size();
            key.Put(staticBatchWords.bits == 0 ? 0 : words - 1 - staticBatchWords.Of(item.staticBatchWord),
                    staticBatchWords.bits);
            if (distancesOrdered)
                key.Put(~OrderedFloatBits(item.sortDistance), 32);
        }
        entry.sortKey = key.word;
    }
}

bool ForwardTransparentEntryLess(const ForwardEntryOrderInput& input, const ForwardPassEntry& a,
                                 const ForwardPassEntry& b)
{
    const EntryPair p(input, a, b);
    if (int c = CompareGroupAndQueue(p))
        return c < 0;
    if (int c = Ascending(p.ia.sortDistance, p.ib.sortDistance))
        return c < 0;
    if (HasSortPointOverride(p.ia.overrideWord) || HasSortPointOverride(p.ib.overrideWord))
        if (int c = Ascending(p.ia.overrideWord, p.ib.overrideWord))
            return c < 0;
    if (int c = Ascending(p.ra.tieValue, p.rb.tieValue))
        return c < 0;
    if (p.ia.rendererIndex == p.ib.rendererIndex && p.ia.batchKey != p.ib.batchKey)
        if (int c = Ascending(p.ia.materialSlot, p.ib.materialSlot))
            return c < 0;
    bool decided = false;
    if (int c = CompareBatching(input, p, decided); c != 0 || decided)
        return c < 0;
    return a.itemIndex < b.itemIndex;
}

// --- Parts -----------------------------------------------------------------------------------

ForwardPartSplit SplitForwardEntries(int entryCount, int drawJobCount, bool singlePart, int minEntriesPerPart)
{
    ForwardPartSplit split;
    split.partCount = singlePart ? 1 : std::max(drawJobCount, 1);
    split.entriesPerPart = std::max(minEntriesPerPart, entryCount / split.partCount + 1);
    return split;
}

void FindPartStarts(const ForwardPartStartInput& input, ForwardPartStart* starts, int partCount)
{
    std::uint32_t extra = 0;
    int queue = input.firstQueue;
    int nextPart = 0;
    const int perPart = std::max(input.entriesPerPart, 1);
    for (std::uint32_t j = 0; j < input.entryCount; ++j)
    {
        const int part = int(j / std::uint32_t(perPart));
        while (nextPart <= part && nextPart < partCount)
            starts[nextPart++] = ForwardPartStart{extra, queue};
        const int entryQueue = input.items[input.entries[j].itemIndex].renderQueue;
        if (entryQueue <= queue)
            continue;
        if (!input.skipCallbackNodes)
        {
            // The extra nodes' queues are written by the main thread before
            // the job is scheduled, which orders them before this read.
            while (extra < input.extraNodeCount && input.extraNodes[extra].renderQueue <= entryQueue)
                ++extra;
        }
        queue = entryQueue;
    }
    while (nextPart < partCount)
        starts[nextPart++] = ForwardPartStart{extra, queue};
}
