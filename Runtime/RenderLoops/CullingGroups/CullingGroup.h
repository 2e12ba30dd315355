#pragma once
// Culling groups: sets of world-space bounding spheres that managed code
// follows. For one target camera a group learns which spheres are visible
// and in which distance band from a reference point each lies, and its
// managed twin is told whenever a sphere's state changes.
//
// Contract:
// - Registration, culls, event dispatch and every setter run on the main
//   thread. A cull (CullCullingGroups) tests every registered group's spheres
//   on jobs in one batch and waits for them; only then are events collected,
//   so jobs and the main thread never touch a group at the same time. Each
//   job writes only the state bytes of its own blocks.
// - State byte: bit 7 visible, bits 0-6 the distance band. The previous
//   states are the last states reported to managed code.
// - The spheres belong to the caller and must stay valid (and as many as
//   given) while the group is registered.
// - Dispatch: the groups that target the camera are snapshotted and pinned
//   before the first managed call. A handler may register, unregister or
//   dispose groups: a group unregistered meanwhile gets no further events in
//   this cull, and a disposed group is freed only when the dispatch unpins
//   it. Groups registered meanwhile are culled from the next cull on.
// - At most kMaxCullingGroupBands distance bands (the band index must stay
//   below the visible bit); more are refused with a report.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"

struct CullingParameters;

inline constexpr std::uint8_t kCullingGroupVisibleBit = 0x80;
inline constexpr std::uint8_t kCullingGroupBandMask = 0x7F;
inline constexpr int kMaxCullingGroupBands = 127;
// Spheres a culling job takes at least.
inline constexpr int kMinSpheresPerCullingJob = 256;

// One change of one sphere as the managed side reads it.
struct CullingGroupStateChange
{
    std::int32_t index = 0;
    std::uint8_t previous = 0;
    std::uint8_t current = 0;
    std::uint16_t padding = 0;
};
static_assert(sizeof(CullingGroupStateChange) == 8);

class CullingGroup
{
public:
    // `twin` is the managed CullingGroup (may be null); the group holds it
    // weakly, so that a twin that is never disposed can still be finalised.
    explicit CullingGroup(ScriptingObjectPtr twin);
    // Unregisters and frees the state arrays and bands.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // Adds to or removes from the registry; nothing when already so.
    void SetRegistered(bool registered);
    bool IsRegistered() const { return m_RegistryIndex != -1; }
    int GetRegistryIndex() const { return m_RegistryIndex; }

    // The camera whose culls produce events (0: none).
    void SetTargetCamera(std::int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
    std::int32_t GetTargetCamera() const { return m_TargetCamera; }
    // New spheres: every current and previous state starts at 0.
    void SetBoundingSpheres(const BoundingSphere* spheres, int count);
    int GetSphereCount() const { return m_SphereCount; }
    const BoundingSphere* GetSpheres() const { return m_Spheres; }
    // Thresholds in ascending order, each compared with
    // |centre - reference|² - radius². False (reported, bands unchanged) for
    // more than kMaxCullingGroupBands or a negative count.
    bool SetDistanceBands(const float* thresholds, int count);
    int GetBandCount() const { return int(m_Bands.size()); }
    const Vector4f* GetBands() const { return m_Bands.data(); }
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = Vector4f(point.x, point.y, point.z, 0.0f); }
    // A live transform's world position overrides the reference point (0: none).
    void SetReferenceTransform(std::int32_t transformInstanceID) { m_ReferenceTransform = transformInstanceID; }
    Vector4f GetReferencePoint() const;
    // Off (the default): spheres beyond the last band are never visible.
    void SetVisibleBeyondLastBand(bool visible) { m_VisibleBeyondLastBand = visible; }
    bool IsVisibleBeyondLastBand() const { return m_VisibleBeyondLastBand; }

    std::uint8_t* GetCurrentStates() { return m_CurrentStates.data(); }
    const std::uint8_t* GetCurrentStates() const { return m_CurrentStates.data(); }
    const std::uint8_t* GetPreviousStates() const { return m_PreviousStates.data(); }

    // Reports the spheres that became visible (changed with bit 7 set) /
    // every sphere that changed, records them as reported and sends them.
    void CollectVisibleChanges();
    void CollectAllChanges();
    // Hands the records to the managed CullingGroup.SendEvents (with the twin,
    // null once collected); a managed exception is logged.
    void SendEvents(const CullingGroupStateChange* records, int count);

    ScriptingObjectPtr GetTwin() const { return m_Twin.Resolve(); }

    // Dispatch pinning: a group disposed while pinned is freed at the last Unpin.
    void Pin() { ++m_PinCount; }
    void Unpin();
    // Frees the group now, or at its last Unpin (unregistered at once).
    static void Dispose(CullingGroup* group);

private:
    template <bool kVisibleOnly>
    void CollectChanges();

    int m_RegistryIndex = -1;
    std::int32_t m_TargetCamera = 0;
    const BoundingSphere* m_Spheres = nullptr;
    int m_SphereCount = 0;
    dynamic_array<std::uint8_t> m_CurrentStates;
    dynamic_array<std::uint8_t> m_PreviousStates;
    Vector4f m_ReferencePoint{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t m_ReferenceTransform = 0;
    dynamic_array<Vector4f> m_Bands;
    bool m_VisibleBeyondLastBand = false;
    ScriptingGCHandle m_Twin;
    int m_PinCount = 0;
    bool m_DisposePending = false;
};

// The process-wide registry of culling groups, made by the engine's start-up
// registry and destroyed at shutdown (null outside).
class CullingGroupRegistry
{
public:
    int GetCount() const { return int(m_Groups.size()); }
    CullingGroup* Get(int index) const { return m_Groups[index]; }
    CullingGroup* const* GetGroups() const { return m_Groups.data(); }

private:
    friend class CullingGroup;
    dynamic_array<CullingGroup*> m_Groups{kMemCulling};
};

CullingGroupRegistry* GetCullingGroupRegistry();
// The start-up registry's set-up and clean-up (tests run them directly):
// the registry, and the render loops' side of the native culling-group
// peers that managed disposal calls.
void CreateCullingGroupRegistry();
void DestroyCullingGroupRegistry();

// One cull: every group's spheres tested on jobs after `dependsOn` (waited
// for), then the groups that target the camera send their events.
void CullCullingGroups(CullingGroupRegistry& registry, const CullingParameters& params, std::int32_t cameraInstanceID,
                       JobFence dependsOn);
// Schedules the jobs of one cull into `fence`; false when there is nothing
// to do (no groups, or no spheres).
bool ScheduleCullingGroupJobs(CullingGroupRegistry& registry, const CullingParameters& params,
                              std::int32_t cameraInstanceID, JobFence dependsOn, JobFence& fence);

// The tests a culling job runs on a range of spheres.
// Band index (the number of thresholds below |c - r|² - radius²), written
// over the state (clearing bit 7); four spheres per step.
void UpdateSphereDistanceBands(const BoundingSphere* spheres, int count, const Vector4f& reference,
                               const Vector4f* bands, int bandCount, std::uint8_t* states);
// Bit 7 set for the spheres that are not entirely behind any plane.
void CullSpheresByPlanes(const BoundingSphere* spheres, int count, const TransposedPlanes* planes, int planeCount,
                         std::uint8_t* states);
