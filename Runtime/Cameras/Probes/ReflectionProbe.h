#pragma once
// ReflectionProbe: the settings and refresh state of one reflection probe, as
// the reflection probe system (ReflectionProbes.h) reads and writes them.
//
// Contract:
// - No probe component class is registered in this program: a probe is a
//   plain object over a game object's transform that only tests make, so in
//   the running program the system's probe list stays empty.
// - SetEnabled(true) adds the probe to the system's list, SetEnabled(false)
//   and destruction remove it (with its pending update requests).
// - Each probe has a process-unique id (never 0): update requests hold it
//   rather than the probe, and messages name it.
// - Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

class RenderTexture;
class Transform;

class ReflectionProbe
{
public:
    enum Type : std::int32_t
    {
        kTypeCube = 0,
        kTypeCard = 1,
    };
    enum Mode : std::int32_t
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2,
    };
    enum RefreshMode : std::int32_t
    {
        kRefreshOnAwake = 0,
        kRefreshEveryFrame = 1,
        kRefreshViaScripting = 2,
    };
    enum TimeSlicing : std::int32_t
    {
        kTimeSlicingAllFacesAtOnce = 0,
        kTimeSlicingIndividualFaces = 1,
        kTimeSlicingNone = 2,
    };

    ReflectionProbe(Transform& transform, const char* name);
    // Leaves the system's list and destroys its own render texture.
    ~ReflectionProbe();
    ReflectionProbe(const ReflectionProbe&) = delete;
    ReflectionProbe& operator=(const ReflectionProbe&) = delete;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_Enabled; }
    std::int32_t GetInstanceID() const { return m_InstanceID; }
    const char* GetName() const { return m_Name.c_str(); }
    Transform& GetTransform() const { return *m_Transform; }

    // --- settings ------------------------------------------------------------------------
    std::int32_t m_Type = kTypeCube;
    std::int32_t m_Mode = kModeBaked;
    std::int32_t m_RefreshMode = kRefreshOnAwake;
    std::int32_t m_TimeSlicingMode = kTimeSlicingAllFacesAtOnce;
    std::int32_t m_Resolution = 128;
    std::int16_t m_Importance = 1;
    Vector3f m_BoxSize{10.0f, 10.0f, 10.0f};
    Vector3f m_BoxOffset;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    std::uint32_t m_CullingMask = 0xFFFFFFFFu;
    std::uint32_t m_ClearFlags = 1;
    ColorRGBAf m_BackgroundColor{0.192157f, 0.301961f, 0.474510f, 0.0f};
    std::int32_t m_BakedTexture = 0;   // instance id of a texture, 0 none
    std::int32_t m_CustomTexture = 0;  // instance id of a texture, 0 none
    float m_Intensity = 1.0f;
    float m_BlendDistance = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_OcclusionCulling = true;

    // --- refresh state (written by the system) -----------------------------------------------
    bool m_RefreshInProgress = false;
    bool m_RefreshRequested = false;
    std::int32_t m_RefreshID = 0;
    std::int32_t m_LastRefreshFrame = -1;
    std::int32_t m_DataIndex = -1;
    void* m_RenderData = nullptr;                // the system's render-data entry in use
    std::int32_t m_TargetTexture = 0;            // instance id of the refresh target, 0 none
    bool m_TextureValid = false;                 // the probe's own texture holds a finished refresh
    RenderTexture* m_RealtimeTexture = nullptr;  // the probe's own texture, made on demand

private:
    Transform* m_Transform;
    core::string m_Name;
    std::int32_t m_InstanceID;
    bool m_Enabled = false;
};
