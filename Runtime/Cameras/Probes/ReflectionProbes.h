#pragma once
// ReflectionProbes: the process-wide system that gives every renderer its
// environment reflection: up to two reflection cubemaps with their boxes,
// positions and HDR decode values, and a blend weight between them. Its
// inputs are the scene's default reflection (set by RenderSettings) and the
// enabled reflection probes. Real-time probes are re-rendered through a
// hidden camera ("Reflection Probes Camera"), spread over several frames when
// the probe asks for time slicing, and with as many bounces as the render
// settings ask for.
//
// Contract:
// - Main thread only. The system is made and destroyed with the render
//   settings class (its class hooks); GetReflectionProbes may answer null
//   outside them. Once per frame, after the off-screen cameras, the player's
//   reflection-probe step runs ScheduleEveryFrameProbes, RebuildCullingData
//   and ProcessUpdates, in that order.
// - No reflection probe exists in this program (the component is never
//   registered), so every renderer gets the default record: the default
//   reflection with an infinite box and weight 0. The probe steps are the
//   per-frame contract a probe component plugs into (tests make probes).
// - A probe is in the list while it is enabled. Update requests hold the
//   probe's id, not the probe, and a probe leaving the list takes its
//   requests with it, so a disabled or destroyed probe is never rendered.
// - Scheduling from inside ProcessUpdates (a probe's render asking for
//   another refresh) is refused with a warning.
// - A camera's culling copies the culling data (CopyCullingData) into its
//   frame's shared scene; the render loops read that copy for each drawn
//   renderer through GetRendererReflectionProbeBlend.

#include <cstdint>
#include <deque>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;
class Transform;
struct RenderNode;

// One slot of a renderer's reflection: fifteen 4-byte values.
struct ReflectionProbeBlendSlot
{
    Vector3f boxCenter;
    Vector3f boxExtent;
    std::int32_t textureID = 0;  // the GPU texture id, in a float's place
    Vector4f hdrDecode;
    Vector3f probePosition;
    float boxProjection = 0.0f;  // 1 or 0
};
static_assert(sizeof(ReflectionProbeBlendSlot) == 15 * 4, "a slot is fifteen 4-byte values");

// What the render loops turn into a renderer's reflection shader values.
struct ReflectionProbeBlend
{
    ReflectionProbeBlendSlot slots[2];
    float weight = 0.0f;  // of slot 0; slot 1 takes the rest
};

// One cube probe's culling record.
struct ReflectionProbeData
{
    std::int32_t textureID = 0;  // GPU texture id, the black cube's without a texture
    Vector4f hdrDecode;
    Vector3f boxOffset;
    float blendDistance = 0.0f;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    std::int32_t importance = 0;
    std::int32_t textureInstanceID = 0;  // 0 without a texture
    bool boxProjection = false;
    std::int32_t probeInstanceID = 0;
};

// The probes as a camera's frame sees them: the bounds and data of every
// cube probe (same index) and the record of renderers no probe covers.
struct ReflectionProbesCullingData
{
    ReflectionProbesCullingData();
    void CopyFrom(const ReflectionProbesCullingData& other);

    dynamic_array<AABB> bounds;
    dynamic_array<ReflectionProbeData> data;
    ReflectionProbeBlend defaultBlend;
};

// A renderer's reflection-probe usage (two bits of its flags).
enum ReflectionProbeUsage : int
{
    kReflectionProbesOff = 0,
    kReflectionProbesBlend = 1,
    kReflectionProbesBlendWithSkybox = 2,
    kReflectionProbesSimple = 3,
};

// Kinds of update requests.
enum ReflectionProbeUpdateKind : int
{
    kProbeUpdateRenderFaces = 0,
    kProbeUpdateFilterStep1 = 1,
    kProbeUpdateFilterStep2AndFinish = 2,
    kProbeUpdateFullRefresh = 3,  // all steps, once per bounce
};

// The hidden camera's name.
inline constexpr const char* kReflectionProbesCameraName = "Reflection Probes Camera";

class ReflectionProbes
{
public:
    static constexpr int kMinResolution = 16;
    static constexpr int kMaxResolution = 2048;
    static constexpr std::uint32_t kAllFaces = 63;

    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // --- the default reflection (RenderSettings) --------------------------------------
    void SetDefaultTexture(std::int32_t textureInstanceID) { m_DefaultTexture = textureInstanceID; }
    std::int32_t GetDefaultTexture() const { return m_DefaultTexture; }
    void SetDefaultIntensity(float intensity) { m_DefaultIntensity = intensity; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }

    // --- probes ------------------------------------------------------------------------
    // A probe joins the list when enabled and leaves it when disabled or
    // destroyed; leaving drops its pending requests.
    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool HasProbe(const ReflectionProbe& probe) const;
    // The cube probe with culling data on the transform, or null.
    const ReflectionProbe* FindCubeProbeOn(const Transform& transform) const;
    int GetProbeCount() const { return static_cast<int>(m_Probes.size()); }

    // --- per frame -----------------------------------------------------------------------
    void ScheduleEveryFrameProbes();
    void RebuildCullingData();
    // Runs the bounce requests and one queued request; whether a refresh
    // finished (a filter-and-finish request ran).
    bool ProcessUpdates();
    void CopyCullingData(ReflectionProbesCullingData& destination) const;
    const ReflectionProbesCullingData& GetCullingData() const { return m_CullingData; }

    // --- refreshes -----------------------------------------------------------------------
    // Requests a refresh with the time-slicing mode (0 all faces at once, 1
    // one face per frame, 2 none) into the probe's texture, or into the
    // texture of `targetTextureID` when it resolves; answers the refresh id
    // (the frame count when it was requested).
    int RenderProbe(ReflectionProbe& probe, int timeSlicing, std::int32_t targetTextureID, bool force);
    void ScheduleUpdate(int kind, ReflectionProbe& probe, std::uint32_t faceMask);
    int GetQueuedRequestCount() const { return static_cast<int>(m_Queue.size()); }
    int GetBounceRequestCount() const { return static_cast<int>(m_BounceRequests.size()); }

    // The texture the probe shows now (by its mode); null without one.
    Texture* GetProbeTexture(const ReflectionProbe& probe) const;
    // The hidden camera probes render through, made on first use.
    Camera* GetProbeCamera();
    // Frees the free render-data entries (their textures too when `destroy`).
    void ReleaseRenderData(bool destroy);

private:
    struct UpdateRequest
    {
        std::int32_t probeID;
        std::uint32_t faceMask;
        int kind;
    };
    struct RenderData;

    ReflectionProbe* FindProbe(std::int32_t probeID) const;
    void ExecuteRequest(const UpdateRequest& request);
    void RenderProbeFaces(ReflectionProbe& probe, std::uint32_t faceMask);
    void FilterProbe(ReflectionProbe& probe, int step);
    void FinishRefresh(ReflectionProbe& probe);
    void UpdateProbeData(ReflectionProbe& probe, int index);
    void ClearProbeTexturesForFirstBounce();
    RenderData& AcquireRenderData(ReflectionProbe& probe);
    RenderTexture* CreateProbeTexture(ReflectionProbe& probe, bool mips);
    void FillDefaultBlend();

    std::int32_t m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    std::int32_t m_ProbeCamera = 0;
    dynamic_array<ReflectionProbe*> m_Probes;
    int m_RealtimeProbesAllowed = -1;
    bool m_CanSchedule = true;
    dynamic_array<RenderData*> m_RenderDataCache;
    dynamic_array<UpdateRequest> m_BounceRequests;
    std::deque<UpdateRequest> m_Queue;
    ReflectionProbesCullingData m_CullingData;
};

// The system, or null outside the render settings class's life.
ReflectionProbes* GetReflectionProbes();
void CreateReflectionProbes();
void DestroyReflectionProbes();

// A renderer's reflection from the frame's culling data: the default record
// for usage 0 or where no probe covers it, else the blend of the one or two
// probes that matter most.
void GetRendererReflectionProbeBlend(const ReflectionProbesCullingData& data, const RenderNode& node,
                                     const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& out);
// The blend for bounds: `anchor` the probe index a probe anchor selects (-1
// none; then usage counts as 3), `anchorImportance` its importance.
void ComputeReflectionProbeBlend(const ReflectionProbesCullingData& data, const AABB& bounds, int anchor,
                                 int anchorImportance, int usage, ReflectionProbeBlend& out);
// A probe texture's resolution within [16, 2048]; a value outside is
// replaced with a warning that names the probe.
int ClampProbeResolution(int resolution, const char* probeName);

// The bounds, probe index and importance a renderer's probe anchor gives.
void GetRendererProbeAnchor(const Transform* anchor, const AABB& rendererBounds, AABB& outBounds, int& outIndex,
                            int& outImportance);
