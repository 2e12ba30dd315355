// The reflection probe system. Sections: the culling data and the default
// record; probes and scheduling; processing the requests; rendering,
// filtering and finishing a refresh; the per-renderer blend.
#include "Runtime/Cameras/Probes/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Probes/CubemapFilters.h"
#include "Runtime/Cameras/Probes/ReflectionProbe.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/TextureSettings.h"

namespace
{
// Null before CreateReflectionProbes and after DestroyReflectionProbes, so users of
// GetReflectionProbes have to test the result.
ReflectionProbes* s_ReflectionProbes = nullptr;

// Floor for overlap and renderer volumes: a flat renderer, say 2 x 0 x 2, would otherwise have
// volume 0 and BlendWeight would divide by it. ReflectionProbeLess also uses it as the tolerance
// for a squared volume difference.
constexpr float kMinVolume = 0.00001f;

// Gives null for id 0, for an id that finds no object and for an object that is not a texture, so
// callers need a single null test before falling back.
Texture* ResolveTexture(std::int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

// Fallback where a probe or the default record has no texture. It is an id of 0 when the builtin
// black cube itself is missing.
TextureID BlackCubeTextureID()
{
    const Cubemap* blackCube = GetBuiltinTextures().blackCube;
    return blackCube != nullptr ? blackCube->GetTextureID() : TextureID(0);
}

// The decode values of a reflection texture at an intensity; the default
// values without a texture.
Vector4f ReflectionDecodeValues(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return kDefaultTextureDecodeValues;
    const int colorSpace = GetActiveColorSpace();
    // The texture's own colour space matters for decoding in linear rendering alone; otherwise 0
    // is passed.
    const int linearSet = colorSpace == kLinearColorSpace ? texture->GetActiveTextureColorSpace() : 0;
    const TextureDecodeValues decode =
        GetTextureDecodeValuesWithIntensity(texture->GetLightmapFormat(), linearSet, colorSpace, intensity);
    return Vector4f(decode.x, decode.y, decode.z, decode.w);
}

float Volume(const AABB& box)
{
    const Vector3f size = box.GetSize();
    return size.x * size.y * size.z;
}

// Touching boxes count as intersecting, since the test rejects only low > high. Boxes spanning x
// 0..2 and 2..4 give an overlap of zero width, whose volume the caller raises to kMinVolume. On
// false, the output box is left untouched.
bool Intersect(const AABB& a, const AABB& b, AABB& intersection)
{
    const Vector3f aMin = a.GetMin(), aMax = a.GetMax(), bMin = b.GetMin(), bMax = b.GetMax();
    const Vector3f low(std::max(aMin.x, bMin.x), std::max(aMin.y, bMin.y), std::max(aMin.z, bMin.z));
    const Vector3f high(std::min(aMax.x, bMax.x), std::min(aMax.y, bMax.y), std::min(aMax.z, bMax.z));
    if (low.x > high.x || low.y > high.y || low.z > high.z)
        return false;
    intersection = AABB::FromMinMax(low, high);
    return true;
}

// Shared faces count as inside, so two equal boxes contain each other; BlendWeight's order of
// tests decides which case they fall into.
bool Contains(const AABB& outer, const AABB& inner)
{
    const Vector3f oMin = outer.GetMin(), oMax = outer.GetMax(), iMin = inner.GetMin(), iMax = inner.GetMax();
    return iMin.x >= oMin.x && iMin.y >= oMin.y && iMin.z >= oMin.z && iMax.x <= oMax.x && iMax.y <= oMax.y &&
           iMax.z <= oMax.z;
}

AABB Encapsulate(const AABB& box, const Vector3f& point)
{
    const Vector3f bMin = box.GetMin(), bMax = box.GetMax();
    return AABB::FromMinMax(Vector3f(std::min(bMin.x, point.x), std::min(bMin.y, point.y), std::min(bMin.z, point.z)),
                            Vector3f(std::max(bMax.x, point.x), std::max(bMax.y, point.y), std::max(bMax.z, point.z)));
}

// One probe that may light a renderer: its index into the parallel bounds and data arrays, its
// overlap volume with the renderer, and its importance.
struct BlendCandidate
{
    int index;
    float volume;
    int importance;
};
}  // namespace

// --- the culling data and the default record ----------------------------------------------------

ReflectionProbesCullingData::ReflectionProbesCullingData() : bounds(kMemRenderer), data(kMemRenderer) {}

// Copies elements into the destination's own arrays, so a later rebuild of the source does not
// disturb a copy already taken.
void ReflectionProbesCullingData::CopyFrom(const ReflectionProbesCullingData& other)
{
    bounds.assign(other.bounds.begin(), other.bounds.end());
    data.assign(other.data.begin(), other.data.end());
    defaultBlend = other.defaultBlend;
}

// Fills the default record at once, so blends have a usable fallback before the first
// RebuildCullingData.
ReflectionProbes::ReflectionProbes() : m_Probes(kMemDynamicArray), m_RenderDataCache(kMemRenderer)
{
    FillDefaultBlend();
}

// Builds the record used where no probe applies. Both slots are identical, so the weight between
// them makes no difference, and the infinite box with projection off sets no spatial limit.
// Without a default texture the black cube and the default decode values are used.
void ReflectionProbes::FillDefaultBlend()
{
    const float infinity = std::numeric_limits<float>::infinity();
    const Texture* texture = ResolveTexture(m_DefaultTexture);
    ReflectionProbeBlendSlot slot;
    slot.boxCenter = Vector3f(0.0f, 0.0f, 0.0f);
    slot.boxExtent = Vector3f(infinity, infinity, infinity);
    slot.textureID = texture != nullptr ? std::int32_t(texture->GetTextureID()) : std::int32_t(BlackCubeTextureID());
    slot.hdrDecode = ReflectionDecodeValues(texture, m_DefaultIntensity);
    slot.probePosition = Vector3f(0.0f, 0.0f, 0.0f);
    slot.boxProjection = 0.0f;
    ReflectionProbeBlend& blend = m_CullingData.defaultBlend;
    blend.slots[0] = slot;
    blend.slots[1] = slot;
    blend.weight = 0.0f;
}

// Recreates both culling arrays from the probe list. bounds[i] and data[i] describe the same
// probe, and that probe's m_DataIndex is i, so indices taken before a rebuild may name another
// probe afterwards. For the list cube, card, cube the two cubes get indices 0 and 1, and the
// arrays end with two entries.
void ReflectionProbes::RebuildCullingData()
{
    m_CullingData.bounds.clear();
    m_CullingData.data.clear();
    m_CullingData.bounds.reserve(m_Probes.size());
    m_CullingData.data.reserve(m_Probes.size());
    FillDefaultBlend();
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->m_Type == ReflectionProbe::kTypeCube)
        {
            const int index = static_cast<int>(m_CullingData.bounds.size());
            // The blank entries come first because UpdateProbeData writes in place and returns
            // early when the index is not below the array size.
            m_CullingData.bounds.push_back(AABB());
            m_CullingData.data.push_back(ReflectionProbeData());
            UpdateProbeData(*probe, index);
        }
        else
        {
            // A probe that is not a cube gets no array entry: UpdateProbeData records the index
            // and returns before touching the arrays.
            UpdateProbeData(*probe, 0);
        }
    }
}

// Refreshes one probe's culling entry in place. Besides the rebuild, FinishRefresh calls it with
// the probe's current index, so a new texture shows without rebuilding the whole list.
void ReflectionProbes::UpdateProbeData(ReflectionProbe& probe, int index)
{
    // An index of -1 marks a probe that has no entry yet, for example one added since the last
    // rebuild; the next rebuild picks it up.
    if (index == -1)
        return;
    probe.m_DataIndex = index;
    if (probe.m_Type != ReflectionProbe::kTypeCube || index >= static_cast<int>(m_CullingData.data.size()))
        return;
    const Transform& transform = probe.GetTransform();
    const Vector3f size = probe.m_BoxSize * 0.5f;
    // The box stays aligned to the world axes: the offset is added without the probe's rotation.
    // At position (0, 2, 0) with offset (0, 1, 0) and size 10, the centre is (0, 3, 0) and the
    // extent 5, so y runs from -2 to 8. The absolute value keeps a negative size from turning the
    // box inside out.
    m_CullingData.bounds[index] = AABB(transform.GetPosition() + probe.m_BoxOffset,
                                       Vector3f(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)));
    const Texture* texture = GetProbeTexture(probe);
    ReflectionProbeData& data = m_CullingData.data[index];
    data.textureID = texture != nullptr ? std::int32_t(texture->GetTextureID()) : std::int32_t(BlackCubeTextureID());
    data.hdrDecode = ReflectionDecodeValues(texture, probe.m_Intensity);
    data.boxOffset = probe.m_BoxOffset;
    data.blendDistance = probe.m_BlendDistance;
    data.localToWorld = transform.GetLocalToWorldMatrix();
    data.importance = probe.m_Importance;
    data.textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
    data.boxProjection = probe.m_BoxProjection;
    data.probeInstanceID = probe.GetInstanceID();
}

// Hands out a snapshot. RenderProbeFaces may temporarily blank the live textures, and a copy taken
// in that time holds the blanked ones.
void ReflectionProbes::CopyCullingData(ReflectionProbesCullingData& destination) const
{
    destination.CopyFrom(m_CullingData);
}

ReflectionProbes* GetReflectionProbes()
{
    return s_ReflectionProbes;
}

// A second call keeps the existing system and its probe list.
void CreateReflectionProbes()
{
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = OMBRA_NEW(ReflectionProbes, kMemRenderer)();
}

void DestroyReflectionProbes()
{
    // Clearing the pointer afterwards makes GetReflectionProbes return null, which SetEnabled and
    // GetRendererProbeAnchor check, so probes may still be disabled or destroyed later.
    OMBRA_DELETE(s_ReflectionProbes, kMemRenderer);
    s_ReflectionProbes = nullptr;
}

// --- the per-renderer blend ----------------------------------------------------------------------

namespace
{
// Flattens one probe's bounds and data into a slot. The probe position comes from its matrix and
// is separate from the box centre, which also includes the box offset.
ReflectionProbeBlendSlot PackSlot(const ReflectionProbesCullingData& data, int index)
{
    const ReflectionProbeData& probe = data.data[index];
    ReflectionProbeBlendSlot slot;
    slot.boxCenter = data.bounds[index].m_Center;
    slot.boxExtent = data.bounds[index].m_Extent;
    slot.textureID = probe.textureID;
    slot.hdrDecode = probe.hdrDecode;
    slot.probePosition = probe.localToWorld.GetPosition();
    slot.boxProjection = probe.boxProjection ? 1.0f : 0.0f;
    return slot;
}

// Higher importance first; then the larger overlap; then the probe whose
// box centre is nearer to the renderer's.
bool ReflectionProbeLess(const ReflectionProbesCullingData& data, const Vector3f& center, const BlendCandidate& a,
                         const BlendCandidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    // Squaring drops the sign, so one comparison covers both directions. Volumes differing by
    // 0.003 give 0.000009 and count as equal, leaving distance to decide; a difference of 0.004
    // gives 0.000016, and the larger volume wins.
    const float difference = a.volume - b.volume;
    if (difference * difference > kMinVolume)
        return a.volume > b.volume;
    const Vector3f toA = data.bounds[a.index].m_Center - center;
    const Vector3f toB = data.bounds[b.index].m_Center - center;
    return Dot(toA, toA) < Dot(toB, toB);
}

// Gives the first candidate's share of the blend, with the rest left to the second slot. It
// expects at least one candidate, sorted by ReflectionProbeLess, and takes the original probe
// boxes rather than the ones enlarged for box projection.
float BlendWeight(const ReflectionProbesCullingData& data, const AABB& bounds, const BlendCandidate* candidates,
                  int count, int usage)
{
    if (usage == kReflectionProbesSimple)
        return 1.0f;
    const float rendererVolume = std::max(Volume(bounds), kMinVolume);
    const BlendCandidate& first = candidates[0];
    if (count > 1 && candidates[1].volume > 0.0f)
    {
        const BlendCandidate& second = candidates[1];
        // A more important first probe keeps what it covers, and the second fills the remainder:
        // an overlap of 6 in a renderer of volume 8 gives 0.75.
        if (second.importance < first.importance)
            return first.volume / rendererVolume;
        const AABB& box0 = data.bounds[first.index];
        const AABB& box1 = data.bounds[second.index];
        // From here on both importances are equal, because the sort puts the higher one first. A
        // first box nested in the second is weighted by its own coverage; equal boxes land here
        // too, since this test comes before the reverse one.
        if (Contains(box1, box0))
            return first.volume / rendererVolume;
        // Neither box holds the other, so the overlaps are weighed against each other: 6 and 2
        // give 6 / (6 + 2) = 0.75.
        if (!Contains(box0, box1))
            return first.volume / (first.volume + second.volume);
        // Here the second box lies within the first, so the second gets its coverage and the first
        // the rest: an overlap of 2 in a renderer of volume 8 gives 1 - 0.25 = 0.75.
        return 1.0f - second.volume / rendererVolume;
    }
    // With a single candidate the second slot holds the default record, so the part of the
    // renderer outside the probe's box fades to that record. Half coverage gives 0.5.
    if (usage == kReflectionProbesBlendWithSkybox)
        return std::clamp(first.volume / rendererVolume, 0.0f, 1.0f);
    return 1.0f;
}
}  // namespace

// Picks up to two probes for a box and packs them with their weight. An anchor index other than -1
// fixes the choice to that probe; with -1 the probes overlapping the box compete. No probes, no
// overlap or an anchor outside the array gives the default record.
void ComputeReflectionProbeBlend(const ReflectionProbesCullingData& data, const AABB& bounds, int anchor,
                                 int anchorImportance, int usage, ReflectionProbeBlend& out)
{
    const int probeCount = static_cast<int>(data.bounds.size());
    if (probeCount == 0)
    {
        out = data.defaultBlend;
        return;
    }
    dynamic_array<BlendCandidate> candidates(kMemTempAlloc);
    if (anchor != -1)
    {
        // The index was read from a probe earlier, while this data may be a copy from another
        // moment, so it is checked before it is used.
        if (anchor < 0 || anchor >= probeCount)
        {
            out = data.defaultBlend;
            return;
        }
        // The volume of 1 has no effect on the result: the usage set next makes BlendWeight return
        // 1 before it reads any volume.
        candidates.push_back(BlendCandidate{anchor, 1.0f, anchorImportance});
        usage = kReflectionProbesSimple;
    }
    else
    {
        for (int i = 0; i < probeCount; ++i)
        {
            AABB overlap;
            // The floor gives a probe that merely touches the box, or meets a flat renderer, a
            // small positive volume, so it remains a candidate and the sums in BlendWeight stay
            // above zero.
            if (Intersect(data.bounds[i], bounds, overlap))
                candidates.push_back(BlendCandidate{i, std::max(Volume(overlap), kMinVolume), data.data[i].importance});
        }
        std::sort(candidates.begin(), candidates.end(), [&](const BlendCandidate& a, const BlendCandidate& b) {
            return ReflectionProbeLess(data, bounds.m_Center, a, b);
        });
    }
    if (candidates.empty())
    {
        out = data.defaultBlend;
        return;
    }
    const int count = static_cast<int>(std::min<std::size_t>(candidates.size(), 2));
    // With a single candidate, slot 1 is taken from the default record, which is what the skybox
    // blend fades to.
    for (int slot = 0; slot < 2; ++slot)
        out.slots[slot] = slot < count ? PackSlot(data, candidates[slot].index) : data.defaultBlend.slots[slot];
    out.weight = BlendWeight(data, bounds, candidates.data(), count, usage);
    // A box-projected probe's box must hold the whole renderer.
    for (int slot = 0; slot < count; ++slot)
    {
        // A box spanning 0..10 on one axis and a renderer spanning 8..12 give a box of 0..12,
        // centre 6 and extent 6. Adding the two extreme corners is enough for an axis-aligned box.
        // The growth touches this renderer's slot alone, not the shared culling data, and comes
        // after the weight has been computed.
        if (out.slots[slot].boxProjection == 0.0f)
            continue;
        AABB box(out.slots[slot].boxCenter, out.slots[slot].boxExtent);
        box = Encapsulate(box, bounds.GetMin());
        box = Encapsulate(box, bounds.GetMax());
        out.slots[slot].boxCenter = box.m_Center;
        out.slots[slot].boxExtent = box.m_Extent;
    }
}

void GetRendererReflectionProbeBlend(const ReflectionProbesCullingData& data, const RenderNode& node,
                                     const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& out)
{
    // The usage is a two-bit field in the renderer's flags, so the mask keeps neighbouring flags
    // out of it.
    const int usage = int((node.settings.rendererFlags >> kReflectionProbeUsageShift) & 3);
    if (usage == kReflectionProbesOff)
    {
        // A renderer with probes off takes the record the caller passed in, which may differ from
        // the one inside the culling data.
        out = defaultBlend;
        return;
    }
    const RenderNodeProbes& probes = node.probes;
    ComputeReflectionProbeBlend(data, probes.reflectionProbeBounds, probes.reflectionProbeIndices[0],
                                probes.reflectionProbeIndices[1], usage, out);
}

// Works out what ComputeReflectionProbeBlend needs for a renderer with an optional anchor. No
// anchor leaves the renderer's box and index -1. An anchor carrying a cube probe names that probe
// directly. Any other anchor moves the box to its position, so probes are chosen by what surrounds
// the anchor.
void GetRendererProbeAnchor(const Transform* anchor, const AABB& rendererBounds, AABB& outBounds, int& outIndex,
                            int& outImportance)
{
    outBounds = rendererBounds;
    outIndex = -1;
    outImportance = -1;
    if (anchor == nullptr)
        return;
    if (const ReflectionProbes* system = GetReflectionProbes())
        if (const ReflectionProbe* probe = system->FindCubeProbeOn(*anchor))
        {
            outIndex = probe->m_DataIndex;
            outImportance = probe->m_Importance;
            return;
        }
    // The box keeps the renderer's extent, so overlap volumes remain comparable with the
    // renderer's volume.
    outBounds = AABB(anchor->GetPosition(), rendererBounds.m_Extent);
}

// --- probes and scheduling -------------------------------------------------------------------------

// A pair of textures a refresh renders and filters into, reused between
// refreshes of probes with the same key.
struct ReflectionProbes::RenderData
{
    // Hash built in AcquireRenderData from the settings that decide the textures' layout.
    std::uint64_t key[2] = {0, 0};
    // True while a probe's m_RenderData points here. Acquiring skips such entries and
    // ReleaseRenderData keeps them.
    bool inUse = false;
    RenderTexture* first = nullptr;   // the faces are rendered here
    RenderTexture* second = nullptr;  // the filter's scratch and output
    // Set when the textures were made for this entry; ReleaseRenderData destroys no textures
    // without it.
    bool ownsTextures = false;
};

ReflectionProbes::~ReflectionProbes()
{
    // Probes outlive the system only in tests; they forget it. The render
    // data goes without its textures, which are objects of their own.
    for (ReflectionProbe* probe : m_Probes)
    {
        probe->m_DataIndex = -1;
        // The entries are deleted below, so a pointer left in a surviving probe would dangle.
        probe->m_RenderData = nullptr;
    }
    for (RenderData* data : m_RenderDataCache)
        OMBRA_DELETE(data, kMemRenderer);
}

// The list holds each probe once, so enabling one twice does no harm. The probe affects renderers
// after the next RebuildCullingData, which gives it an index.
void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (!HasProbe(probe))
        m_Probes.push_back(&probe);
}

// Undoes what the system holds for a probe. The probe must still be alive here, which is why its
// destructor disables it first: the list stores plain pointers.
void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    auto found = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (found == m_Probes.end())
        return;
    m_Probes.erase(found);
    // The culling arrays are not compacted here, so the indices of the other probes still match
    // them until the next rebuild. The -1 keeps FindCubeProbeOn from returning this probe if it is
    // added again before then.
    probe.m_DataIndex = -1;
    // Its requests go with it: nothing may render a probe that left.
    const std::int32_t id = probe.GetInstanceID();
    auto matches = [id](const UpdateRequest& request) { return request.probeID == id; };
    m_BounceRequests.erase(std::remove_if(m_BounceRequests.begin(), m_BounceRequests.end(), matches),
                           m_BounceRequests.end());
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(), matches), m_Queue.end());
    // An interrupted refresh gives its entry back; left marked as in use, it could be neither
    // reused nor released.
    if (probe.m_RenderData != nullptr)
    {
        static_cast<RenderData*>(probe.m_RenderData)->inUse = false;
        probe.m_RenderData = nullptr;
    }
    probe.m_RefreshInProgress = false;
}

// Compares addresses and so doubles as the test for an enabled probe, because SetEnabled is what
// adds and removes them.
bool ReflectionProbes::HasProbe(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

ReflectionProbe* ReflectionProbes::FindProbe(std::int32_t probeID) const
{
    for (ReflectionProbe* probe : m_Probes)
        if (probe->GetInstanceID() == probeID)
            return probe;
    return nullptr;
}

// A probe without a culling index is skipped, since the caller passes that index on to the blend.
// If several cube probes share the transform, the first in the list wins.
const ReflectionProbe* ReflectionProbes::FindCubeProbeOn(const Transform& transform) const
{
    for (const ReflectionProbe* probe : m_Probes)
        if (&probe->GetTransform() == &transform && probe->m_Type == ReflectionProbe::kTypeCube &&
            probe->m_DataIndex != -1)
            return probe;
    return nullptr;
}

// Asks without force, so a probe whose refresh is spread over several steps ignores the request
// until that refresh has finished, and its steps do not pile up in the queue.
void ReflectionProbes::ScheduleEveryFrameProbes()
{
    // RenderProbe never changes the list, so the walk may use it directly.
    for (ReflectionProbe* probe : m_Probes)
        if (probe->m_Mode == ReflectionProbe::kModeRealtime &&
            probe->m_RefreshMode == ReflectionProbe::kRefreshEveryFrame)
            RenderProbe(*probe, probe->m_TimeSlicingMode, 0, false);
}

// Starts a refresh by scheduling requests; the rendering itself happens later in ProcessUpdates.
// The result is the frame count at the start, or the id of the previous refresh when the request
// is ignored, so two refreshes started in one frame share an id.
int ReflectionProbes::RenderProbe(ReflectionProbe& probe, int timeSlicing, std::int32_t targetTextureID, bool force)
{
    if (!HasProbe(probe))
    {
        WarningStringObject("Attempting to update a disabled Reflection Probe. Action will be ignored.",
                            probe.GetInstanceID());
        return probe.m_RefreshID;
    }
    if (probe.m_RefreshInProgress && !force)
        return probe.m_RefreshID;

    probe.m_RefreshInProgress = false;
    // A forced restart drops the entry of the refresh it interrupts. The new target may have
    // another size, and the entry is chosen by size.
    if (probe.m_RenderData != nullptr)
    {
        static_cast<RenderData*>(probe.m_RenderData)->inUse = false;
        probe.m_RenderData = nullptr;
    }
    // Set before any request runs, because acquiring the entry and finishing the refresh both read
    // it. An id of 0 sends the result to the probe's own texture.
    probe.m_TargetTexture = targetTextureID;
    probe.m_RefreshRequested = true;
    // Without slicing, one request does the whole refresh within a single ProcessUpdates call.
    // ScheduleUpdate marks the probe as in progress itself in this case.
    if (timeSlicing == ReflectionProbe::kTimeSlicingNone)
    {
        ScheduleUpdate(kProbeUpdateFullRefresh, probe, kAllFaces);
    }
    else
    {
        // ProcessUpdates takes one queued step per call, so individual faces need 6 + 2 = 8 calls
        // and all faces at once 1 + 2 = 3. The masks run 1, 2, 4, 8, 16, 32, one bit per face. The
        // filter steps are queued last because they read the rendered faces.
        if (timeSlicing == ReflectionProbe::kTimeSlicingIndividualFaces)
            for (int face = 0; face < 6; ++face)
                ScheduleUpdate(kProbeUpdateRenderFaces, probe, 1u << face);
        else
            ScheduleUpdate(kProbeUpdateRenderFaces, probe, kAllFaces);
        ScheduleUpdate(kProbeUpdateFilterStep1, probe, kAllFaces);
        ScheduleUpdate(kProbeUpdateFilterStep2AndFinish, probe, kAllFaces);
        // A refused schedule leaves no refresh running: marked in progress,
        // the probe would ignore every later request that is not forced.
        probe.m_RefreshInProgress = m_CanSchedule;
    }
    const TimeManager* time = GetTimeManagerPtr();
    probe.m_RefreshID = time != nullptr ? time->GetFrameCount() : 0;
    return probe.m_RefreshID;
}

// Routes a request by kind: full refreshes go to a list that ProcessUpdates empties in one call,
// the sliced steps to a queue whose order has to be kept. It stores the probe's id, not its
// address, so a request cannot reach a destroyed probe.
void ReflectionProbes::ScheduleUpdate(int kind, ReflectionProbe& probe, std::uint32_t faceMask)
{
    if (!HasProbe(probe))
        return;
    if (!m_CanSchedule)
    {
        WarningStringFormat("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has "
                            "been detected.",
                            probe.GetName());
        return;
    }
    const UpdateRequest request{probe.GetInstanceID(), faceMask, kind};
    if (kind != kProbeUpdateFullRefresh)
    {
        m_Queue.push_back(request);
        return;
    }
    // One pending full refresh per probe is enough, because it reads the probe's settings when it
    // runs, not when it was requested.
    for (const UpdateRequest& pending : m_BounceRequests)
        if (pending.probeID == request.probeID && pending.kind == kProbeUpdateFullRefresh)
            return;
    probe.m_RefreshInProgress = true;
    m_BounceRequests.push_back(request);
}

// --- processing the requests -------------------------------------------------------------------------

bool ReflectionProbes::ProcessUpdates()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    m_RealtimeProbesAllowed = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    // With realtime probes switched off, or no quality settings, requests stay pending and run
    // once they are allowed again.
    if (m_RealtimeProbesAllowed == 0)
        return false;

    // Closes scheduling while requests run: rendering a probe can lead to further refresh
    // requests, which ScheduleUpdate then refuses instead of letting them feed themselves.
    m_CanSchedule = false;
    bool finished = false;
    // Requests of probes refreshed on awake wait for the global illumination,
    // which this engine never has pending: every request runs.
    dynamic_array<UpdateRequest> bounces(kMemTempAlloc);
    // The swap empties the member list and leaves a local one to walk, so removing a probe during
    // a render cannot invalidate this loop.
    bounces.swap(m_BounceRequests);
    for (const UpdateRequest& request : bounces)
        ExecuteRequest(request);
    if (!m_Queue.empty())
    {
        // Copied before the pop, since a reference to the front element would dangle, and popped
        // before running, so changes to the queue during the render cannot affect the step.
        const UpdateRequest request = m_Queue.front();
        m_Queue.pop_front();
        finished = request.kind == kProbeUpdateFilterStep2AndFinish;
        ExecuteRequest(request);
    }
    m_CanSchedule = true;
    return finished;
}

void ReflectionProbes::ExecuteRequest(const UpdateRequest& request)
{
    // A probe that left the list took its requests along; looking it up by
    // id still guards against a request that outlived it.
    ReflectionProbe* probe = FindProbe(request.probeID);
    if (probe == nullptr)
        return;
    switch (request.kind)
    {
    case kProbeUpdateRenderFaces: RenderProbeFaces(*probe, request.faceMask); break;
    case kProbeUpdateFilterStep1: FilterProbe(*probe, 1); break;
    case kProbeUpdateFilterStep2AndFinish:
        FilterProbe(*probe, 2);
        FinishRefresh(*probe);
        break;
    case kProbeUpdateFullRefresh: {
        const RenderSettings* settings = GetRenderSettingsPtr();
        // Missing settings or a count below 1 still give one pass.
        const int bounces = settings != nullptr ? std::max(settings->m_ReflectionBounces, 1) : 1;
        // Each pass goes through to FinishRefresh, so the culling entry carries its result before
        // the next pass starts. The list is searched again each time because a render may have
        // removed the probe, and going on would use one that has left.
        for (int bounce = 0; bounce < bounces && FindProbe(request.probeID) == probe; ++bounce)
        {
            RenderProbeFaces(*probe, kAllFaces);
            FilterProbe(*probe, 1);
            FilterProbe(*probe, 2);
            FinishRefresh(*probe);
        }
        break;
    }
    default: break;
    }
}

// --- rendering, filtering and finishing a refresh ----------------------------------------------------

namespace
{
constexpr int kProbeHideFlags = 61;
constexpr int kGLES2Renderer = 8;
constexpr int kStandaloneRenderFlags = 4;

// Swaps the quality level's shadow distance for the probe's while it renders.
class ProbeShadowDistance
{
public:
    explicit ProbeShadowDistance(float distance) : m_Quality(GetQualitySettingsPtr())
    {
        if (m_Quality == nullptr)
            return;
        // Read before it is overwritten. The destructor puts it back when the scope in
        // RenderProbeFaces ends, for both probe types, so the probe's distance does not leak into
        // normal cameras.
        m_Saved = m_Quality->GetCurrentShadowDistance();
        m_Quality->SetCurrentShadowDistance(distance);
    }
    ~ProbeShadowDistance()
    {
        if (m_Quality != nullptr)
            m_Quality->SetCurrentShadowDistance(m_Saved);
    }
    // A copy would restore the saved distance a second time, possibly over a newer value.
    ProbeShadowDistance(const ProbeShadowDistance&) = delete;
    ProbeShadowDistance& operator=(const ProbeShadowDistance&) = delete;

private:
    QualitySettings* m_Quality;
    float m_Saved = 0.0f;
};

// The probe's background as the camera clears with it: through 8 bits per
// channel, opaque.
ColorRGBAf ProbeBackground(const ColorRGBAf& color)
{
    // The default background (0.192157, 0.301961, 0.474510) corresponds to bytes 49, 77 and 121,
    // so it comes back practically unchanged, while its alpha of 0 becomes 1.
    ColorRGBA32 bytes(color);
    bytes.a = 255;
    return bytes.ToColorRGBAf();
}

// One camera serves the probes in turn, so these settings have to be written before each render or
// those of the previous probe would remain. Projection and aspect depend on the probe's type and
// are set by the caller.
void SetUpProbeCamera(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetNear(probe.m_NearClip);
    camera.SetFar(probe.m_FarClip);
    camera.SetClearFlags(probe.m_ClearFlags);
    camera.SetBackgroundColor(ProbeBackground(probe.m_BackgroundColor));
    camera.SetCullingMask(probe.m_CullingMask);
    camera.SetOcclusionCulling(probe.m_OcclusionCulling);
}

// Decides whether probe textures get mip levels. Without them FilterProbe does nothing, and the
// refresh delivers the faces as rendered.
bool UseMipChain()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && int(device->GetRenderer()) == kGLES2Renderer)
        return caps.gles.hasShaderTextureLOD && caps.hasRenderToMipLevels;
    return caps.shaderCaps > 20;
}

RenderTexture* ResolveRenderTexture(std::int32_t instanceID)
{
    Texture* texture = ResolveTexture(instanceID);
    return texture != nullptr && texture->Is<RenderTexture>() ? static_cast<RenderTexture*>(texture) : nullptr;
}

// Takes the pointer by reference and clears it, so the owner holds no dead texture and a repeated
// call has no effect.
void DestroyTexture(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    DestroySingleObject(texture);
    texture = nullptr;
}
}  // namespace

// Chooses the texture a probe shows at present. A realtime probe prefers its target, then its own
// texture once a refresh has finished, then the baked one, so it has something to show before its
// first refresh. Callers replace a null result with the black cube.
Texture* ReflectionProbes::GetProbeTexture(const ReflectionProbe& probe) const
{
    switch (probe.m_Mode)
    {
    case ReflectionProbe::kModeCustom: return ResolveTexture(probe.m_CustomTexture);
    case ReflectionProbe::kModeRealtime:
        if (Texture* target = ResolveTexture(probe.m_TargetTexture))
            return target;
        if (probe.m_RealtimeTexture != nullptr && probe.m_TextureValid)
            return probe.m_RealtimeTexture;
        return ResolveTexture(probe.m_BakedTexture);
    case ReflectionProbe::kModeBaked: return ResolveTexture(probe.m_BakedTexture);
    default: ErrorStringFormat("Unknown probe mode: %d", probe.m_Mode); return nullptr;
    }
}

Camera* ReflectionProbes::GetProbeCamera()
{
    // The camera is remembered by instance id, so when it has been destroyed the lookup fails and
    // a new one is made.
    if (Camera* camera = PPtr<Camera>(m_ProbeCamera).Resolve())
        return camera;
    static const char* const kComponents[] = {"Camera", nullptr};
    GameObject* gameObject =
        CreateGameObjectWithHideFlags(kReflectionProbesCameraName, true, kProbeHideFlags, kComponents);
    Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    m_ProbeCamera = camera->GetInstanceID();
    // Disabled, so that it never enters the camera registry.
    camera->SetEnabled(false);
    return camera;
}

// Overwrites the live culling entries and keeps no backup, so it has to be paired with the
// RebuildCullingData at the end of RenderProbeFaces. Bounds and indices stay valid meanwhile.
void ReflectionProbes::ClearProbeTexturesForFirstBounce()
{
    const TextureID blackCube = BlackCubeTextureID();
    for (ReflectionProbeData& data : m_CullingData.data)
    {
        data.textureID = std::int32_t(blackCube);
        data.hdrDecode = kDefaultTextureDecodeValues;
    }
}

void ReflectionProbes::RenderProbeFaces(ReflectionProbe& probe, std::uint32_t faceMask)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool firstBounceOnly = settings == nullptr || settings->m_ReflectionBounces == 1;
    // With one bounce the probes must not see each other's reflections.
    if (firstBounceOnly)
        ClearProbeTexturesForFirstBounce();

    // The faces of a sliced refresh arrive in separate calls and must land in the same texture, so
    // the first call acquires the entry and later ones find it in m_RenderData.
    RenderData& data =
        probe.m_RenderData != nullptr ? *static_cast<RenderData*>(probe.m_RenderData) : AcquireRenderData(probe);
    Camera* camera = GetProbeCamera();
    if (camera != nullptr && data.first != nullptr)
    {
        ProbeShadowDistance shadowDistance(probe.m_ShadowDistance);
        const Transform& transform = probe.GetTransform();
        GameObject* cameraObject = camera->GetGameObjectPtr();
        Transform* cameraTransform = cameraObject != nullptr ? cameraObject->QueryTransform() : nullptr;
        if (probe.m_Type == ReflectionProbe::kTypeCube)
        {
            if (cameraTransform != nullptr)
            {
                cameraTransform->SetPosition(transform.GetPosition());
                // Cube faces follow the world axes, so the probe's own rotation is left out.
                cameraTransform->SetRotation(Quaternionf::identity);
            }
            camera->SetOrthographic(false);
            const auto format = RenderTextureFormat(data.first->GetColorFormat());
            // Rendering in HDR is tied to the format the texture actually has, and depth formats,
            // which the first test also accepts, are excluded.
            camera->SetHDR(IsHDROrDepthRenderTextureFormat(format) && !IsDepthRenderTextureFormat(format));
            SetUpProbeCamera(*camera, probe);
            camera->SetAspect(1.0f);
            camera->RenderToCubemap(data.first, int(faceMask));
        }
        else if (probe.m_Type == ReflectionProbe::kTypeCard)
        {
            const Matrix4x4f matrix = transform.GetLocalToWorldMatrix();
            const Vector3f forward = matrix.GetAxisZ();
            const Vector3f scale = transform.GetWorldScale();
            Quaternionf rotation;
            // A card looks backwards along its own Z axis, with its Y axis flipped as the up
            // direction.
            LookRotationToQuaternion(-forward, -matrix.GetAxisY(), rotation);
            if (cameraTransform != nullptr)
            {
                // Moving the camera forward by the near distance while it looks backwards puts the
                // near plane on the card itself. For an unscaled probe at z = 0 with a near clip
                // of 0.3, the camera sits at z = 0.3 and clipping begins at z = 0.
                cameraTransform->SetPosition(matrix.GetPosition() + forward * probe.m_NearClip);
                cameraTransform->SetRotation(rotation);
            }
            SetUpProbeCamera(*camera, probe);
            camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
            camera->SetOrthographic(true);
            // The floor of 0.01 keeps a card scaled to zero from dividing by zero in the aspect
            // below. A world scale of 4 by 2 gives size 2 and aspect 2.
            const float height = std::max(scale.y, 0.01f);
            camera->SetOrthographicSize(height);
            camera->SetAspect(std::max(scale.x, 0.01f) / height);
            camera->SetTargetTexture(data.first);
            camera->RenderStandalone(kStandaloneRenderFlags, nullptr, "",
                                     Camera::DefaultPerformRenderFunction::Instance());
        }
    }
    // Restores the textures blanked at the start. It stands outside the camera test, so a refresh
    // that could not render still leaves the other probes intact.
    if (firstBounceOnly)
        RebuildCullingData();
}

// Splits the mip filtering into two parts, so a sliced refresh can spread it over two
// ProcessUpdates calls. Step 1 has to run before step 2. The entry is looked up and not acquired,
// because a newly acquired one would not hold this refresh's faces.
void ReflectionProbes::FilterProbe(ReflectionProbe& probe, int step)
{
    RenderData* data = static_cast<RenderData*>(probe.m_RenderData);
    if (data == nullptr || data->first == nullptr || (data->first->GetFlags() & kRTFlagMipMap) == 0)
        return;
    if (step == 1)
        CubemapConvolve(data->first, data->second, 1, kAllFaces, 1, 1, false);
    else
        CubemapConvolve(data->first, data->second, 1, kAllFaces, 2, -1, true);
}

// Copies the result out of the shared entry, publishes it to the culling data and frees the entry
// for other probes.
void ReflectionProbes::FinishRefresh(ReflectionProbe& probe)
{
    RenderData& data =
        probe.m_RenderData != nullptr ? *static_cast<RenderData*>(probe.m_RenderData) : AcquireRenderData(probe);
    if (RenderTexture* target = ResolveRenderTexture(probe.m_TargetTexture))
    {
        // Both sources are the same texture, so the blend amounts to a copy whatever the weight.
        CubemapBlend(data.first, data.first, target, 1.0f);
        // With a target the probe's own texture is no longer needed; a later refresh without a
        // target makes a new one.
        DestroyTexture(probe.m_RealtimeTexture);
    }
    else
    {
        if (probe.m_RealtimeTexture == nullptr)
            probe.m_RealtimeTexture = CreateProbeTexture(probe, UseMipChain());
        CubemapBlend(data.first, data.first, probe.m_RealtimeTexture, 1.0f);
    }
    // Has to come before UpdateProbeData: GetProbeTexture ignores the probe's own texture until
    // this is set, and the culling entry would be written with the baked one instead.
    probe.m_TextureValid = true;
    probe.m_RefreshInProgress = false;
    const TimeManager* time = GetTimeManagerPtr();
    probe.m_LastRefreshFrame = time != nullptr ? time->GetFrameCount() : 0;
    UpdateProbeData(probe, probe.m_DataIndex);
    probe.m_RefreshRequested = false;
    // The entry stays in the cache with its textures, so the next refresh with the same key avoids
    // creating them again.
    data.inUse = false;
    probe.m_RenderData = nullptr;
}

// Finds an idle entry with matching settings or makes one, and ties it to the probe until the
// refresh finishes or is dropped. Probes refreshed one after another with equal settings share a
// single entry; overlapping refreshes each get their own.
ReflectionProbes::RenderData& ReflectionProbes::AcquireRenderData(ReflectionProbe& probe)
{
    const GfxDevice* device = GetUncheckedGfxDevice();
    const RenderTexture* target = ResolveRenderTexture(probe.m_TargetTexture);
    const int colorSpace = GetActiveColorSpace();
    // The key fields in order: the device, the probe's type, resolution and
    // HDR flag, the colour space, and whether sRGB textures are used.
    std::uint8_t bytes[8 + 4 + 4 + 1 + 4 + 1] = {};
    const std::uint64_t deviceValue = device != nullptr ? std::uint64_t(device->GetRenderer()) : 0;
    const std::int32_t type = probe.m_Type;
    // A render texture as target dictates the size, as it does in CreateProbeTexture, so the key
    // and the textures made for it agree.
    const std::int32_t resolution = target != nullptr ? target->GetDataWidth() : probe.m_Resolution;
    const std::uint8_t hdr = probe.m_HDR ? 1 : 0;
    // The same condition CreateProbeTexture uses for its sRGB flag; the two have to change
    // together, or entries would be reused with the wrong encoding.
    const std::uint8_t linearLDR = colorSpace == kLinearColorSpace && !probe.m_HDR ? 1 : 0;
    // Fields are packed at fixed offsets 0, 8, 12, 16, 17 and 21, 22 bytes in all. Hashing a
    // struct instead could take in padding bytes, and equal settings might then give different
    // keys.
    std::memcpy(bytes, &deviceValue, 8);
    std::memcpy(bytes + 8, &type, 4);
    std::memcpy(bytes + 12, &resolution, 4);
    bytes[16] = hdr;
    std::memcpy(bytes + 17, &colorSpace, 4);
    bytes[21] = linearLDR;
    const Hash128 key = ComputeHash128(bytes, sizeof(bytes));

    for (RenderData* data : m_RenderDataCache)
        if (!data->inUse && data->key[0] == key.u64[0] && data->key[1] == key.u64[1])
        {
            data->inUse = true;
            probe.m_RenderData = data;
            return *data;
        }
    RenderData* data = OMBRA_NEW(RenderData, kMemRenderer)();
    data->key[0] = key.u64[0];
    data->key[1] = key.u64[1];
    const bool mips = UseMipChain();
    // Creation can fail and leave null here, which RenderProbeFaces and FilterProbe check for on
    // the first texture.
    data->first = CreateProbeTexture(probe, mips);
    data->second = CreateProbeTexture(probe, mips);
    data->inUse = true;
    data->ownsTextures = true;
    m_RenderDataCache.push_back(data);
    probe.m_RenderData = data;
    return *data;
}

// Makes a render texture laid out for the probe, or returns null when the object cannot be
// produced. The caller owns it: it belongs either to a cache entry or to the probe, and is
// destroyed through DestroySingleObject.
RenderTexture* ReflectionProbes::CreateProbeTexture(ReflectionProbe& probe, bool mips)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    const int format = device == nullptr ? 0
                       : probe.m_HDR     ? device->GetDefaultHDRRenderTextureFormat()
                                         : device->GetDefaultRenderTextureFormat();
    // HDR formats store linear values, so the sRGB conversion is limited to LDR probes in linear
    // rendering.
    const bool sRGB = GetActiveColorSpace() == kLinearColorSpace && !probe.m_HDR;
    int resolution = probe.m_Resolution;
    if (const RenderTexture* target = ResolveRenderTexture(probe.m_TargetTexture))
    {
        resolution = target->GetDataWidth();
        // A target without mip levels has nowhere to take filtered ones, so the working textures
        // go without them too.
        mips = mips && (target->GetFlags() & kRTFlagMipMap) != 0;
    }
    resolution = ClampProbeResolution(resolution, probe.GetName());

    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kProbeHideFlags);
    texture->SetName(probe.GetName());
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(int(DepthBufferFormat::None));
    texture->SetDimension(probe.m_Type == ReflectionProbe::kTypeCube ? kTexDimCUBE : kTexDim2D);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetMipMap(mips);
    // The mip levels are written by the filter steps; automatic generation would replace them with
    // plain downsampled copies.
    texture->SetGenerateMips(false);
    // Trilinear filtering blends between neighbouring levels, so reflections change smoothly where
    // the sampled level changes.
    if (mips)
        texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetAnisoLevel(0);
    // Size, format, dimension and mip settings have to be in place by now, because this call
    // builds the texture from them.
    texture->Create();
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    return texture;
}

// Both limits are allowed values. A resolution between them is returned as it is, without rounding
// to a power of two, and one outside draws a warning that names the probe.
int ClampProbeResolution(int resolution, const char* probeName)
{
    if (resolution < ReflectionProbes::kMinResolution)
    {
        WarningStringFormat("The minimum cubemap resolution is %d. The reflection probe '%s' will use this "
                            "resolution instead when baking the cubemap.",
                            ReflectionProbes::kMinResolution, probeName);
        return ReflectionProbes::kMinResolution;
    }
    if (resolution > ReflectionProbes::kMaxResolution)
    {
        WarningStringFormat("The maximum cubemap resolution is %d. The reflection probe '%s' will use this "
                            "resolution instead when baking the cubemap.",
                            ReflectionProbes::kMaxResolution, probeName);
        return ReflectionProbes::kMaxResolution;
    }
    return resolution;
}

// Empties the cache of idle entries. With destroy false their textures are left alive as objects
// of their own, and just the bookkeeping goes.
void ReflectionProbes::ReleaseRenderData(bool destroy)
{
    dynamic_array<RenderData*> kept(kMemRenderer);
    for (RenderData* data : m_RenderDataCache)
    {
        // A probe in the middle of a refresh still points at this entry, so deleting it would
        // leave m_RenderData dangling.
        if (data->inUse)
        {
            kept.push_back(data);
            continue;
        }
        if (destroy && data->ownsTextures)
        {
            DestroyTexture(data->first);
            DestroyTexture(data->second);
        }
        OMBRA_DELETE(data, kMemRenderer);
    }
    m_RenderDataCache.swap(kept);
}
