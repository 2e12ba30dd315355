#pragma once
// Light probe proxy volumes: a 3-D grid of sample points over a box, lit from
// the scene's light probes and stored as first-order spherical harmonics in a
// 3-D texture ("LPPV_SHCoefficients") that a large object's shader samples,
// so the probe lighting varies across it. The manager brings every volume's
// bounds, resolution and texture up to date once per frame and keeps one
// record per volume for the renderers.
//
// Contract:
// - No volume component class is registered in this program: a volume is a
//   plain object over a game object's transform that only tests make, so in
//   the running program the manager's list stays empty; the manager is
//   still created (with the render settings' class) and updated.
// - Main thread, except the sampling: ComputeVolumeSH hands the samples to
//   job records of at most 64 and waits for them before it uploads; each job
//   writes only its own samples' texels, so the texture is the same for any
//   worker count.
// - A volume owns its two coefficient textures: a new texture is written
//   while the previous one may still be bound, then becomes the current one.
//   Textures are made again only when the resolution changes.
// - A volume that is destroyed removes itself from the manager's list.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Renderer;
class Texture3D;
class Transform;
class LightProbes;

// The renderers' record of one volume.
struct LightProbeProxyVolumeRecord
{
    int32_t textureID = 0;
    int32_t textureInstanceID = 0;
    AABB box;  // the sampling box (GetProbeGridBox)
    Matrix4x4f worldToVolume = Matrix4x4f::identity;
    bool localSpace = false;  // bounding-box mode 0 or 2
};

class LightProbeProxyVolume
{
public:
    enum BoundingBoxMode : int32_t
    {
        kAutomaticLocal = 0,
        kAutomaticWorld = 1,
        kCustom = 2,
    };
    enum ResolutionMode : int32_t
    {
        kResolutionAutomatic = 0,
        kResolutionCustom = 1,
    };
    enum RefreshMode : int32_t
    {
        kRefreshAutomatic = 0,
        kRefreshEveryFrame = 1,
        kRefreshViaScripting = 2,
    };
    static constexpr int kSamplesPerJob = 64;
    static constexpr int kMaxResolution = 32;

    explicit LightProbeProxyVolume(Transform& transform);
    ~LightProbeProxyVolume();
    LightProbeProxyVolume(const LightProbeProxyVolume&) = delete;
    LightProbeProxyVolume& operator=(const LightProbeProxyVolume&) = delete;

    void UpdateVolumeBounds();
    void UpdateVolumeResolution();
    void EnsureVolumeTextures();
    void ComputeVolumeSH();
    // Mode 1: no transform (false); otherwise local-to-world, for mode 2
    // moved to the custom origin.
    bool GetVolumeTransform(Matrix4x4f& transform) const;
    Matrix4x4f GetWorldToVolume() const;
    // The sampling box: in corner mode (0) grown so that cell-centre samples
    // of the grown box fall on the corners of the real one.
    AABB GetProbeGridBox() const;
    LightProbeProxyVolumeRecord MakeRecord() const;

    Texture3D* GetCurrentTexture() const;
    const int* GetResolution() const { return m_Resolution; }
    const AABB& GetBounds() const { return m_Bounds; }
    Transform& GetTransform() const { return *m_Transform; }

    int32_t m_BoundingBoxMode = kAutomaticLocal;
    int32_t m_ResolutionMode = kResolutionAutomatic;
    int32_t m_RefreshMode = kRefreshAutomatic;
    int32_t m_CustomResolution[3] = {4, 4, 4};
    float m_ProbeDensity = 0.5f;
    Vector3f m_CustomSize;  // +infinity in all three: not set yet
    Vector3f m_CustomOrigin;
    int32_t m_ProbePositionMode = 0;  // 0 cell corners, other cell centres
    int16_t m_Index = -1;
    bool m_Dirty = true;

private:
    // The renderers of the hierarchy (depth first) that are active, have
    // bounds and use proxy volumes.
    void CollectRenderers(dynamic_array<Renderer*>& out) const;
    AABB LocalRendererBounds(const dynamic_array<Renderer*>& renderers) const;

    Transform* m_Transform;
    AABB m_Bounds;
    float m_LastWorldBounds[6] = {0, 0, 0, 0, 0, 0};
    int32_t m_Resolution[3] = {1, 1, 1};
    int32_t m_Textures[2] = {0, 0};  // instance ids of Texture3D objects
    int32_t m_CurrentTexture = 0;
};

// The resolution of one axis from its world size: automatic from the probe
// density (clamped to [0.01, 1]) to the nearer power of two, or the custom
// value; always within [1, 32].
int ComputeAutomaticProxyResolution(float worldSize, float density);
int ClampProxyResolution(int value);
// The job records a volume's samples are cut into: at most 64 samples each.
uint32_t GetProxyVolumeJobCount(uint32_t samples);

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();
    ~LightProbeProxyVolumeManager();

    void AddVolume(LightProbeProxyVolume& volume);
    void RemoveVolume(LightProbeProxyVolume& volume);

    // Once per frame before culling: with volumes, recomputes whether they
    // may be used, then updates every volume in list order and rebuilds the
    // records.
    void UpdateAllVolumes();
    void UpdateVolume(LightProbeProxyVolume& volume, int index);
    // Every volume of refresh mode 0 is recomputed at its next update.
    void MarkAutomaticVolumesDirty();

    bool IsEnabled() const { return m_Enabled; }
    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const dynamic_array<LightProbeProxyVolumeRecord>& GetRecords() const { return m_Records; }

private:
    dynamic_array<LightProbeProxyVolume*> m_Volumes;
    dynamic_array<LightProbeProxyVolumeRecord> m_Records;
    bool m_Enabled = false;
};

// The device's renderer kind is one that samples proxy volumes and it has
// 3-D textures in a four-float format.
bool IsLightProbeProxyVolumeSupported();

// The process-wide manager (null outside the render settings' class life).
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();
void CreateLightProbeProxyVolumeManager();
void DestroyLightProbeProxyVolumeManager();
