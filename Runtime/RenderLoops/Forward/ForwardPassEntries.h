#pragma once
// The forward loop's pass entries: one entry per draw item and usable shader
// pass, the test that decides which passes of a sub-shader an item draws
// with, the two entry orders the loop sorts by, and how the sorted entries
// are cut into draw parts.
//
// Contract:
// - Pure functions over the loop's arrays: they read the items, the visible
//   renderers and the passes and write only their outputs, so the sort and
//   FindPartStarts run on jobs while nobody changes those arrays.
// - The orders are strict weak orders over entries of one item list (the
//   item index is the last key of the opaque order; the transparent order
//   may leave equal entries unordered, and the engine's sort is not stable).
//
// Sections: entries; usable passes; orders; parts.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"

namespace ShaderLab
{
class Pass;
class SubShader;
}  // namespace ShaderLab
class SharedMaterialData;

// --- Entries ---------------------------------------------------------------------------------

enum ForwardPassEntryFlags : std::uint32_t
{
    kForwardEntryPassIndexMask = 0xFFu,
    kForwardEntryLightModeShift = 8,
    kForwardEntryLightModeMask = 0xFFu << kForwardEntryLightModeShift,
    kForwardEntryFirstPass = 1u << 24,            // the item's first usable pass
    kForwardEntryMultiPass = 1u << 25,            // the item has more than one usable pass
    kForwardEntryGrabPass = 1u << 26,             // the pass registered a grab texture
    kForwardEntryLightmappedOrProbes = 1u << 27,  // the item is lightmapped or lit by probes
};

struct ForwardPassEntry
{
    ShaderLab::Pass* pass = nullptr;
    std::uint32_t itemIndex = 0;
    std::uint32_t flags = 0;
    // The opaque order's leading keys packed into one word (see
    // ComputeForwardOpaqueSortKeys); 0 until they are computed.
    std::uint64_t sortKey = 0;

    int GetPassIndex() const { return int(flags & kForwardEntryPassIndexMask); }
    int GetLightMode() const { return int((flags & kForwardEntryLightModeMask) >> kForwardEntryLightModeShift); }
};

// Per-item flags of the forward loop; the low five bits are also the flags
// the item's light set-up takes (ForwardLightFlags).
enum ForwardItemFlags : std::uint32_t
{
    kForwardItemLightmapped = 1u << 0,
    kForwardItemVertexLit = 1u << 1,
    kForwardItemLightProbes = 1u << 2,
    kForwardItemNoAddPasses = 1u << 3,      // the sub-shader has no additive pass
    kForwardItemOnlyDirectional = 1u << 4,  // the sub-shader's base pass takes directional lights only
};

// --- Usable passes ---------------------------------------------------------------------------

// What decides whether an item draws with a pass, besides the pass.
struct ForwardPassFilter
{
    bool softVegetation = false;  // the quality level's setting
    bool rgbm = false;            // lightmaps are RGBM encoded on this device
    bool vertexLit = false;       // the item draws with its vertex-lit sub-shader
    bool lightmapped = false;
    bool hasAdditionalLights = false;  // the item has at least one additive per-pixel light
    // The material's disabled light modes (light-mode tag ids), or null.
    const dynamic_array<std::int32_t>* disabledPassTags = nullptr;
};

bool IsUsableForwardPass(const ForwardPassFilter& filter, int passFlags, int lightMode);

// Appends the item's entries: one per pass of the sub-shader that the filter
// accepts, in pass order. `registerGrab` (may be null) registers a grab
// pass's texture and answers whether it did; an entry whose grab pass was
// registered gets kForwardEntryGrabPass. Answers whether any grab pass was
// registered.
using RegisterGrabPassFunc = bool (*)(ShaderLab::Pass& pass, void* userData);
bool AppendForwardPassEntries(const ShaderLab::SubShader& subShader, const ForwardPassFilter& filter,
                              std::uint32_t itemIndex, bool lightmappedOrProbes, RegisterGrabPassFunc registerGrab,
                              void* grabUserData, dynamic_array<ForwardPassEntry>& entries);

// --- Orders ----------------------------------------------------------------------------------

// What the entry orders read besides the entries.
struct ForwardEntryOrderInput
{
    const DrawItem* items = nullptr;
    const VisibleRenderer* renderers = nullptr;
    bool distanceSort = false;  // opaque: coarse near-to-far buckets before the batching keys
};

// Whether entry a draws before entry b.
bool ForwardOpaqueEntryLess(const ForwardEntryOrderInput& input, const ForwardPassEntry& a, const ForwardPassEntry& b);

// The opaque order on precomputed keys: each entry's sortKey gets as many of
// the order's leading keys as fit in 64 bits (values replaced by their rank
// among the entries', so that few bits hold them), such that a smaller key
// always means "draws first". ForwardOpaqueKeyLess compares the words and,
// only where they are equal, the entries themselves: the same answers as
// ForwardOpaqueEntryLess, so the same sort, without reading the items and
// renderers of most pairs.
void ComputeForwardOpaqueSortKeys(const ForwardEntryOrderInput& input, ForwardPassEntry* entries, std::size_t count);
inline bool ForwardOpaqueKeyLess(const ForwardEntryOrderInput& input, const ForwardPassEntry& a,
                                 const ForwardPassEntry& b)
{
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return ForwardOpaqueEntryLess(input, a, b);
}
bool ForwardTransparentEntryLess(const ForwardEntryOrderInput& input, const ForwardPassEntry& a,
                                 const ForwardPassEntry& b);

// Both lightmap indices of a renderer as one word (the real-time one high).
inline std::uint32_t LightmapIndexWord(const VisibleRenderer& renderer)
{
    return std::uint32_t(renderer.settings.lightmapIndex) |
           (std::uint32_t(renderer.settings.lightmapIndexDynamic) << 16);
}

// --- Parts -----------------------------------------------------------------------------------

struct ForwardPartSplit
{
    int partCount = 1;
    int entriesPerPart = 0;
};

// One part when the loop must draw in one part (a grab pass), else
// `drawJobCount` parts; every part but the last holds
// max(minEntriesPerPart, entries / parts + 1) entries.
ForwardPartSplit SplitForwardEntries(int entryCount, int drawJobCount, bool singlePart, int minEntriesPerPart);

// Where a part starts among the extra nodes: the first extra node not yet
// called and the render queue reached.
struct ForwardPartStart
{
    std::uint32_t extraNode = 0;
    int queue = 0;
};

// What FindPartStarts reads.
struct ForwardPartStartInput
{
    const ForwardPassEntry* entries = nullptr;
    std::uint32_t entryCount = 0;
    const DrawItem* items = nullptr;
    const VisibleRenderer* extraNodes = nullptr;  // after the list's renderers
    std::uint32_t extraNodeCount = 0;
    int entriesPerPart = 1;
    int firstQueue = 0;  // the queue range's start
    bool skipCallbackNodes = false;
};

// Walks the sorted entries: the start of part p is the extra node and queue
// reached when its first entry is met; whenever an entry's queue rises,
// the extra nodes whose queue is at most the new queue are passed (unless
// callback nodes are skipped). `starts` has one element per part.
void FindPartStarts(const ForwardPartStartInput& input, ForwardPartStart* starts, int partCount);
