#pragma once
// LODGroupManager: the selection records of every LOD group and, per camera,
// which levels of each group are visible and with which fade value. A
// camera's culling set-up asks it for the camera's LOD arrays; a renderer's
// fade factor comes from its group's state (CalculateLODFade).
//
// Contract:
// - One process-wide manager, made by the start-up registry (label
//   "Renderer") and destroyed by its clean-up; it takes index 0 of the
//   registry of LOD systems. The quality settings set its bias and maximum
//   level whenever a level is applied (g_QualityLODTargets).
// - Group entry 0 exists from the start, is all zeros and is never selected.
//   No LOD group component is part of this engine: groups are added through
//   AddGroup by whoever models them.
// - A group's state is a level mask: bit i shows level i, bit (level count)
//   is the fade-out of the last level to "culled". With up to eight levels
//   that bit is bit 8, so states are 16 bits wide.
// - A camera's state appears on its first culling, is recomputed at most
//   every millisecond of the clock (GetTimeSinceStartup unless SetClock
//   installed another), grows with the group list, and is dropped after the
//   cross-fade duration (0.5 s) without use or when its camera is removed.
// - Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Camera;

inline constexpr int kMaximumLODLevels = 8;

// Fade settings of a level: a positive float is a fade width; otherwise one
// of the tags below (kept as their bit patterns).
inline constexpr uint32_t kLODFadeWithinRange = 0x80000000u;  // negative zero
inline constexpr uint32_t kLODAnimatedCrossFade = 0x80000001u;
inline constexpr uint32_t kLODCrossFadeBackBit = 0x2u;  // with the animated tag: fade back to the previous level

// The fade setting of a fade width.
uint32_t LODFadeWidth(float width);

struct LODGroupData
{
    Vector3f referencePoint{0.0f, 0.0f, 0.0f};
    float rangeStart = 0.0f;     // lower bound of level 0 for a fade within its range
    float cullThreshold = 0.0f;  // a relative value at or above it shows no level
    int32_t levelCount = 0;
    float thresholds[kMaximumLODLevels] = {};       // level i: values below thresholds[i]
    uint32_t fadeSettings[kMaximumLODLevels] = {};  // LODFadeWidth or a tag
    uint32_t reserved[2] = {};
    int32_t forcedLevels = 0;  // when not 0: the group's state, without selection
    uint32_t reserved2 = 0;
};

// What a camera's culling passes for its LOD selection.
struct LODCameraParameters
{
    bool orthographic = false;
    Vector3f position{0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;  // vertical, degrees
    float orthographicSize = 5.0f;
};

// A camera's LOD arrays, as culling reads them (valid until the next call
// for that camera, or until the camera's state is dropped).
struct CameraLODData
{
    const uint16_t* states = nullptr;
    const float* fades = nullptr;
    int32_t count = 0;
};

struct LODGroupCameraState
{
    const Camera* camera = nullptr;
    double lastUpdate = 0.0;
    dynamic_array<uint16_t> states;
    dynamic_array<float> fades;
};

// The relative value a group is selected with: 2 tan(fov / 2) / bias times
// the distance for a perspective camera, 2 size / bias for an orthographic one.
float ComputeLODRelativeScale(const LODCameraParameters& camera, float lodBias);

// Selects one group's state and fade for relative value `value`, starting at
// level `startLevel` (mask `startMask`), with cross-fades advancing by
// `fadeStep`; `state` and `fade` hold the previous frame's values on entry.
void SelectLODGroupLevel(const LODGroupData& group, float value, int startLevel, uint32_t startMask, float fadeStep,
                         uint16_t& state, float& fade);

// The fade factor of a renderer whose levels are `rendererMask` in a group
// whose state and fade are given: negative while a single level fades, in
// (0, 1) while two adjacent levels cross-fade, 0 otherwise.
float CalculateLODFade(uint32_t rendererMask, uint32_t state, float fade);

class LODGroupManager
{
public:
    using Clock = double (*)();
    static constexpr float kDefaultCrossFadeDuration = 0.5f;
    // A camera state is recomputed when more than this much time passed.
    static constexpr double kRefreshInterval = 0.001;

    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    int32_t GetSystemIndex() const { return m_SystemIndex; }

    // --- groups ------------------------------------------------------------------------------------
    // Appends a group; answers its index (1 and up).
    int AddGroup(const LODGroupData& group);
    LODGroupData& GetGroup(int index) { return m_Groups[size_t(index)]; }
    int GetGroupCount() const { return int(m_Groups.size()); }

    // --- settings ----------------------------------------------------------------------------------
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }
    float GetCrossFadeDuration() const { return m_CrossFadeDuration; }

    // --- cameras -----------------------------------------------------------------------------------
    CameraLODData GetCameraLODData(const LODCameraParameters& parameters, const Camera* camera, float deltaTime);
    // Drops the states not refreshed within the cross-fade duration.
    void GarbageCollectCameraStates();
    void RemoveCamera(const Camera* camera);
    size_t GetCameraStateCount() const { return m_CameraStates.size(); }

    // Installs the clock (null: GetTimeSinceStartup); returns the previous.
    Clock SetClock(Clock clock);

private:
    double Now() const;
    LODGroupCameraState& FindOrAddState(const Camera* camera);
    void Recompute(LODGroupCameraState& state, const LODCameraParameters& parameters, float deltaTime);

    int32_t m_SystemIndex = -1;
    dynamic_array<LODGroupData> m_Groups;
    float m_LODBias = 1.0f;
    int32_t m_MaximumLODLevel = 0;
    float m_CrossFadeDuration = kDefaultCrossFadeDuration;
    dynamic_array<LODGroupCameraState*> m_CameraStates;
    Clock m_Clock = nullptr;
};

// The process-wide manager; null before start-up and after shutdown.
LODGroupManager* GetLODGroupManager();
// The start-up registry's routines (tests call them to get a manager).
void CreateLODGroupManager(void* = nullptr);
void DestroyLODGroupManager(void* = nullptr);

// The LOD systems of a camera, one entry per index of the registry of LOD
// systems (null where a system is absent): the manager at entry 0; with
// flags bit 0 clear the optional terrain module would add its own.
void CollectLODSystems(const Camera* camera, dynamic_array<LODGroupManager*>& systems, uint32_t flags);
// The number of indices the registry of LOD systems hands out.
int GetLODSystemCount();
