/*
 * Tests registered sets of bounding spheres on jobs during a camera's cull and reports changed
 * sphere states to managed code. CullCullingGroups drives it: ScheduleCullingGroupJobs turns the
 * registered groups into entries and blocks, and the jobs write each group's current state bytes.
 * Once the fence is synced, the groups that target the camera compare those bytes with their
 * previous states and send the differences. SetRegistered is the one place that edits the
 * registry's list, through s_Registry. Pin counts keep a disposed group's memory alive while
 * managed handlers run.
 */
#include "Runtime/RenderLoops/CullingGroups/CullingGroup.h"

#include <algorithm>

#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/NativePeers/CullingGroupPeers.h"

namespace
{
CullingGroupRegistry* s_Registry = nullptr;

// The render loops' side of managed disposal.
class RenderLoopCullingGroupPeers final : public CullingGroupPeers
{
public:
    void DestroyCullingGroup(void* group) override { CullingGroup::Dispose(static_cast<CullingGroup*>(group)); }
};
RenderLoopCullingGroupPeers s_Peers;

void CreateAtStart(void*)
{
    CreateCullingGroupRegistry();
}

void DestroyAtEnd(void*)
{
    DestroyCullingGroupRegistry();
}

StaticInitCleanupRegistration s_RegistryRegistration(&CreateAtStart, &DestroyAtEnd, 0);
}  // namespace

CullingGroupRegistry* GetCullingGroupRegistry()
{
    return s_Registry;
}

void CreateCullingGroupRegistry()
{
    // Both steps check first, so a second call changes nothing: an existing registry keeps its
    // groups, and peers that are already installed stay in place.
    if (s_Registry == nullptr)
        s_Registry = OMBRA_NEW(CullingGroupRegistry, kMemCulling)();
    if (!g_CullingGroupPeers.IsInstalled())
        g_CullingGroupPeers.Set(&s_Peers);
}

void DestroyCullingGroupRegistry()
{
    if (g_CullingGroupPeers.GetInstalled() == &s_Peers)
        g_CullingGroupPeers.Set(nullptr);
    // Groups still registered belong to managed twins that outlive the
    // registry: they are unregistered, not freed.
    if (s_Registry != nullptr)
    {
        // Each SetRegistered(false) shortens the list by one, which ends the loop. It has to run
        // while s_Registry is still set: without a registry SetRegistered returns early, and the
        // groups would keep a stale index and still count as registered.
        while (s_Registry->GetCount() != 0)
            s_Registry->Get(s_Registry->GetCount() - 1)->SetRegistered(false);
        OMBRA_DELETE(s_Registry, kMemCulling);
    }
    s_Registry = nullptr;
}

// --- The group ---------------------------------------------------------------------------------

CullingGroup::CullingGroup(ScriptingObjectPtr twin)
    : m_CurrentStates(kMemCulling), m_PreviousStates(kMemCulling), m_Bands(kMemCulling)
{
    m_Twin.Acquire(twin, kGCHandleWeak);
}

CullingGroup::~CullingGroup()
{
    // The registry holds raw pointers, so the group has to leave it before its memory goes.
    SetRegistered(false);
    m_Twin.ReleaseAndClear();
}

void CullingGroup::SetRegistered(bool registered)
{
    if (registered == IsRegistered() || s_Registry == nullptr)
        return;
    dynamic_array<CullingGroup*>& groups = s_Registry->m_Groups;
    if (registered)
    {
        m_RegistryIndex = int(groups.size());
        groups.push_back(this);
        return;
    }
    // The last group takes the freed slot.
    CullingGroup* last = groups.back();
    // With A, B, C in slots 0, 1, 2, removing A moves C to slot 0 and leaves C, B, so the order of
    // groups is not kept. If this group is itself the last one, these writes change nothing, and
    // the reset to -1 must come after them because `last` is then this group.
    groups[std::size_t(m_RegistryIndex)] = last;
    last->m_RegistryIndex = m_RegistryIndex;
    groups.pop_back();
    m_RegistryIndex = -1;
}

void CullingGroup::SetBoundingSpheres(const BoundingSphere* spheres, int count)
{
    // A null pointer counts as no spheres and a negative count as zero. m_SphereCount thus equals
    // the length of both state arrays, which the jobs and CollectChanges index without a check.
    count = spheres != nullptr ? std::max(count, 0) : 0;
    m_Spheres = spheres;
    m_SphereCount = count;
    // Emptying the arrays first makes every element new to the resize, so no old state survives. A
    // sphere that was visible before and still is will be reported as a change again.
    m_CurrentStates.clear();
    m_PreviousStates.clear();
    m_CurrentStates.resize_initialized(std::size_t(count), 0, true);
    m_PreviousStates.resize_initialized(std::size_t(count), 0, true);
}

bool CullingGroup::SetDistanceBands(const float* thresholds, int count)
{
    // The check comes before the resize so that a refused call leaves the old bands alone. Null
    // thresholds are fine with a count of 0, which removes the bands. With 127 thresholds the band
    // index runs from 0 to 127 and just fills the seven band bits.
    if (count < 0 || count > kMaxCullingGroupBands || (count > 0 && thresholds == nullptr))
    {
        ErrorStringFormat("A culling group takes at most %d distance bands (%d given)", kMaxCullingGroupBands, count);
        return false;
    }
    m_Bands.resize_uninitialized(std::size_t(count));
    for (int i = 0; i < count; ++i)
        m_Bands[std::size_t(i)] = Vector4f(thresholds[i], thresholds[i], thresholds[i], thresholds[i]);
    return true;
}

Vector4f CullingGroup::GetReferencePoint() const
{
    // Resolved at each call, so a moving transform is followed and one that no longer resolves
    // falls back to the fixed point. MakeEntry stores the result, which keeps the transform lookup
    // out of the jobs.
    if (const Transform* transform = PPtr<Transform>(m_ReferenceTransform).Resolve())
        return Vector4f(transform->GetPosition(), 0.0f);
    return m_ReferencePoint;
}

// With kVisibleOnly, a sphere that changed but is now invisible is passed over and keeps its
// previous state, so the later CollectAllChanges still finds it. A sphere going from 0x81 to 0x02
// is skipped by the visible pass, then sent by the second one with both values.
template <bool kVisibleOnly>
void CullingGroup::CollectChanges()
{
    dynamic_array<CullingGroupStateChange> records(kMemTempAlloc);
    for (int i = 0; i < m_SphereCount; ++i)
    {
        const std::uint8_t current = m_CurrentStates[std::size_t(i)];
        std::uint8_t& previous = m_PreviousStates[std::size_t(i)];
        if (current == previous || (kVisibleOnly && (current & kCullingGroupVisibleBit) == 0))
            continue;
        records.push_back({i, previous, current, 0});
        previous = current;
    }
    // Sent only after the loop and as the last step: a handler may call SetBoundingSpheres, which
    // resizes the arrays that `previous` refers into.
    SendEvents(records.data(), int(records.size()));
}

void CullingGroup::CollectVisibleChanges()
{
    CollectChanges<true>();
}

void CullingGroup::CollectAllChanges()
{
    CollectChanges<false>();
}

void CullingGroup::SendEvents(const CullingGroupStateChange* records, int count)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().cullingGroup_SendEvents;
    if (method == nullptr || GetQuarnManagerPtr() == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.AddObject(static_cast<ScriptingManagedObject>(m_Twin.Resolve()));
    // The records lie in the caller's temporary array, so managed code can read them only during
    // this call.
    invocation.AddIntPtr(const_cast<CullingGroupStateChange*>(records));
    invocation.AddValue(count);
    invocation.Invoke();
}

void CullingGroup::Unpin()
{
    // This may delete the group, so a caller must not touch it after Unpin.
    if (--m_PinCount == 0 && m_DisposePending)
        OMBRA_DELETE(this, kMemCulling);
}

void CullingGroup::Dispose(CullingGroup* group)
{
    if (group == nullptr)
        return;
    if (group->m_PinCount > 0)
    {
        // A handler of this group's events disposed it: it leaves the
        // registry now and is freed when the dispatch lets it go.
        group->SetRegistered(false);
        group->m_DisposePending = true;
        return;
    }
    OMBRA_DELETE(group, kMemCulling);
}

// --- The sphere tests ---------------------------------------------------------------------------

void UpdateSphereDistanceBands(const BoundingSphere* spheres, int count, const Vector4f& reference,
                               const Vector4f* bands, int bandCount, std::uint8_t* states)
{
    for (int first = 0; first < count; first += 4)
    {
        // Four spheres per step; a last partial step is padded with zeros
        // and writes only its real spheres.
        float q[4] = {};
        const int lanes = std::min(4, count - first);
        for (int lane = 0; lane < lanes; ++lane)
        {
            const BoundingSphere& s = spheres[first + lane];
            const float dx = s.center.x - reference.x, dy = s.center.y - reference.y, dz = s.center.z - reference.z;
            // A sphere 10 away with radius 6 gives 100 - 36 = 64. Thresholds are compared with
            // this value, not with a plain distance.
            q[lane] = dx * dx + dy * dy + dz * dz - s.radius * s.radius;
        }
        int band[4] = {};
        // The band is the number of thresholds below q: with 25 and 100, a q of 64 gives band 1
        // and 101 gives band 2. A q equal to a threshold stays in the lower band.
        for (int b = 0; b < bandCount; ++b)
            for (int lane = 0; lane < 4; ++lane)
                band[lane] += q[lane] > bands[b][lane] ? 1 : 0;
        for (int lane = 0; lane < lanes; ++lane)
            states[first + lane] = std::uint8_t(band[lane]);
    }
}

void CullSpheresByPlanes(const BoundingSphere* spheres, int count, const TransposedPlanes* planes, int planeCount,
                         std::uint8_t* states)
{
    for (int i = 0; i < count; ++i)
    {
        if (IntersectSpherePlanesSoA(spheres[i], planes, planeCount))
            states[i] |= kCullingGroupVisibleBit;
        else
            states[i] &= std::uint8_t(~kCullingGroupVisibleBit);
    }
}

// --- The jobs ------------------------------------------------------------------------------------

namespace
{
enum CullingGroupMode : int
{
    kCullingGroupModeVisibility = 1 << 0,
    kCullingGroupModeDistance = 1 << 1,
};

// What the jobs need from one group, gathered on the main thread. The pointers still lead into the
// group's own arrays, so those must not be resized or freed until the jobs are done.
struct CullingGroupEntry
{
    const BoundingSphere* spheres = nullptr;
    Vector4f referencePoint;
    const Vector4f* bands = nullptr;
    int bandCount = 0;
    int mode = 0;
    bool invisibleBeyondLastBand = false;
    std::uint8_t* states = nullptr;
};

// A run of one group's spheres inside one job.
struct CullingGroupBlock
{
    int group = 0;
    int start = 0;
    int count = 0;
};

struct CullingGroupJobData
{
    TransposedPlanes planes[kMaxTransposedPlaneGroups];
    int planeCount = 0;
    dynamic_array<CullingGroupEntry> entries{kMemTempJobAlloc};
    dynamic_array<CullingGroupBlock> blocks{kMemTempJobAlloc};
    int jobFirstBlock[kMaxJobsPerLoop] = {};
    int jobBlockCount[kMaxJobsPerLoop] = {};
};

void RunCullingGroupBlock(const CullingGroupJobData& data, const CullingGroupBlock& block)
{
    const CullingGroupEntry& entry = data.entries[std::size_t(block.group)];
    const BoundingSphere* spheres = entry.spheres + block.start;
    std::uint8_t* states = entry.states + block.start;
    // A group without bands that targets another camera gets no test, and its spheres count as
    // invisible.
    if (entry.mode == 0)
    {
        for (int i = 0; i < block.count; ++i)
            states[i] &= std::uint8_t(~kCullingGroupVisibleBit);
    }
    // Distance goes first because it overwrites the whole state byte; the plane test then changes
    // bit 7 alone. In the other order the visibility would be lost.
    if ((entry.mode & kCullingGroupModeDistance) != 0)
        UpdateSphereDistanceBands(spheres, block.count, entry.referencePoint, entry.bands, entry.bandCount, states);
    // No occlusion data exists in this engine: visibility is by planes only.
    if ((entry.mode & kCullingGroupModeVisibility) != 0)
        CullSpheresByPlanes(spheres, block.count, data.planes, data.planeCount, states);
    // Two thresholds give bands 0, 1 and 2, and band 2 lies beyond the last one. This runs after
    // the plane test, which may just have set the bit it clears.
    if (entry.invisibleBeyondLastBand)
    {
        for (int i = 0; i < block.count; ++i)
            if ((states[i] & kCullingGroupBandMask) >= entry.bandCount)
                states[i] &= std::uint8_t(~kCullingGroupVisibleBit);
    }
}

void CullingGroupJob(void* userData, std::uint32_t jobIndex)
{
    const auto& data = *static_cast<const CullingGroupJobData*>(userData);
    const int first = data.jobFirstBlock[jobIndex];
    for (int b = first; b < first + data.jobBlockCount[jobIndex]; ++b)
        RunCullingGroupBlock(data, data.blocks[std::size_t(b)]);
}

void CullingGroupJobCleanup(void* userData)
{
    OMBRA_DELETE(static_cast<CullingGroupJobData*>(userData), kMemTempJobAlloc);
}

CullingGroupEntry MakeEntry(const CullingGroup& group, std::int32_t cameraInstanceID)
{
    CullingGroupEntry entry;
    entry.spheres = group.GetSpheres();
    entry.states = const_cast<CullingGroup&>(group).GetCurrentStates();
    const bool hasBands = group.GetBandCount() > 0;
    if (group.GetTargetCamera() == cameraInstanceID)
        entry.mode |= kCullingGroupModeVisibility;
    if (hasBands)
    {
        entry.mode |= kCullingGroupModeDistance;
        entry.referencePoint = group.GetReferencePoint();
        entry.bands = group.GetBands();
        entry.bandCount = group.GetBandCount();
        // Set only for groups with bands: with a band count of 0, every sphere would pass the
        // "beyond the last band" test and be hidden.
        entry.invisibleBeyondLastBand = !group.IsVisibleBeyondLastBand();
    }
    return entry;
}

// Cuts every group's spheres into blocks that fill the jobs in order: a
// block never crosses a job boundary; a group may span several jobs.
void CutIntoBlocks(CullingGroupRegistry& registry, int jobCount, int perJob, CullingGroupJobData& data)
{
    int job = 0, filled = 0;
    for (int g = 0; g < registry.GetCount(); ++g)
    {
        int start = 0;
        int left = registry.Get(g)->GetSphereCount();
        while (left > 0)
        {
            if (filled == perJob && job + 1 < jobCount)
            {
                ++job;
                filled = 0;
            }
            // The last job takes whatever is left. Groups of 300 and 500 spheres in three jobs of
            // 267 are cut into 267 for job 0, 33 and 234 for job 1, and 266 for job 2.
            const int count = job + 1 < jobCount ? std::min(left, perJob - filled) : left;
            if (data.jobBlockCount[job] == 0)
                data.jobFirstBlock[job] = int(data.blocks.size());
            data.blocks.push_back({g, start, count});
            ++data.jobBlockCount[job];
            start += count;
            left -= count;
            filled += count;
        }
    }
}
}  // namespace

bool ScheduleCullingGroupJobs(CullingGroupRegistry& registry, const CullingParameters& params,
                              std::int32_t cameraInstanceID, JobFence dependsOn, JobFence& fence)
{
    if (registry.GetCount() == 0)
        return false;
    int sphereCount = 0;
    for (int g = 0; g < registry.GetCount(); ++g)
        sphereCount += registry.Get(g)->GetSphereCount();
    if (sphereCount == 0)
        return false;

    auto* data = OMBRA_NEW(CullingGroupJobData, kMemTempJobAlloc)();
    data->planeCount =
        TransposePlanesSoA(params.cullingPlanes, std::min(params.cullingPlaneCount, kMaxCullingPlanes), data->planes);
    data->entries.reserve(std::size_t(registry.GetCount()));
    for (int g = 0; g < registry.GetCount(); ++g)
        data->entries.push_back(MakeEntry(*registry.Get(g), cameraInstanceID));
    const int jobCount = CalculateJobCount(sphereCount, kMinSpheresPerCullingJob);
    // Rounded up, so that 1000 spheres in three jobs give 334, 334 and 332.
    const int perJob = (sphereCount + jobCount - 1) / jobCount;
    CutIntoBlocks(registry, jobCount, perJob, *data);
    // The jobs take over `data` here and CullingGroupJobCleanup frees it, so it must not be used
    // after this call.
    ScheduleJobForEachDepends(fence, &CullingGroupJob, data, std::uint32_t(jobCount), dependsOn,
                              &CullingGroupJobCleanup);
    return true;
}

void CullCullingGroups(CullingGroupRegistry& registry, const CullingParameters& params, std::int32_t cameraInstanceID,
                       JobFence dependsOn)
{
    JobFence fence;
    if (ScheduleCullingGroupJobs(registry, params, cameraInstanceID, dependsOn, fence))
        SyncFence(fence);

    // Managed handlers may change the registry: walk a snapshot of the
    // groups that target the camera, pinned so that none is freed under us.
    dynamic_array<CullingGroup*> targeted(kMemTempAlloc);
    for (int g = 0; g < registry.GetCount(); ++g)
        if (registry.Get(g)->GetTargetCamera() == cameraInstanceID)
            targeted.push_back(registry.Get(g));
    if (targeted.empty())
        return;
    for (CullingGroup* group : targeted)
        group->Pin();
    for (CullingGroup* group : targeted)
    {
        // Checked before each send, because an earlier handler, even this group's own first one,
        // may have unregistered or disposed it. The pin keeps the object readable for this check.
        if (!group->IsRegistered())
            continue;
        group->CollectVisibleChanges();
        if (group->IsRegistered())
            group->CollectAllChanges();
    }
    // A loop of its own, since a handler of one group may dispose another: every pin has to last
    // until the final handler has returned.
    for (CullingGroup* group : targeted)
        group->Unpin();
}
