/*
 * Samples the scene's light probes on a regular 3D grid around a set of renderers and stores the
 * result in float 3D textures, one record per volume. The manager drives it: UpdateAllVolumes
 * walks the registered volumes, and for each one bounds are computed first, then the resolution
 * from those bounds, then textures of that size, then the samples, then the upload. A dirty flag
 * on the volume decides whether the sampling half runs. Each volume has two textures and switches
 * between them at every recomputation. Volumes and manager find each other through one static
 * manager pointer, which may be null.
 */
#include "Runtime/Cameras/Probes/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"
#include "Runtime/Textures/Texture2DArray.h"

namespace
{
constexpr int kCoefficientFormat = kTexFormatARGBFloat;  // four 32-bit floats per texel
constexpr int kHiddenGeneratedFlags = 61;
constexpr int kProxyVolumeUsage = 2;
const char* const kCoefficientTextureName = "LPPV_SHCoefficients";

LightProbeProxyVolumeManager* s_ProxyVolumeManager = nullptr;

bool IsCustomSizeSet(const Vector3f& size)
{
    // Infinity on all three axes is the "not set yet" mark the constructor leaves; a single finite
    // axis already counts as a set size.
    const float inf = std::numeric_limits<float>::infinity();
    return !(size.x == inf && size.y == inf && size.z == inf);
}

bool HasProxyBounds(const AABB& box)
{
    // The limit is on the squared length of the half size, 2^-23, so a length of about 0.00035. A
    // flat box still passes as long as one axis is large enough.
    return SqrMagnitude(box.m_Extent) > 1.0f / float(1 << 23);
}

// Appends the qualifying renderers depth first, parents before children. An inactive object
// contributes none of its own renderers, but the walk still goes on to its children, which are
// judged by their own active state.
void CollectInHierarchy(const Transform& transform, dynamic_array<Renderer*>& out)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Ombra::Component& component = gameObject->GetComponentAtIndex(i);
            if (!component.Is<Renderer>())
                continue;
            Renderer& renderer = static_cast<Renderer&>(component);
            if (renderer.GetLightProbeUsage() == kProxyVolumeUsage &&
                HasProxyBounds(renderer.GetTransformInfo().localAABB))
                out.push_back(&renderer);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectInHierarchy(transform.GetChild(i), out);
}

// The texel of a sample's channel, in the order the device reads.
void WriteCoefficients(float* texel, const float* s, bool argbLayout)
{
    // Only five of a channel's nine coefficients are used: three linear ones and a constant, from
    // which s[6] is subtracted. The two layouts differ by a rotation of one place, the constant
    // being last in one and first in the other. The occlusion texel in RunSampleJob must rotate
    // the same way.
    const float a = s[0] - s[6];
    if (argbLayout)
    {
        texel[0] = s[3], texel[1] = s[1], texel[2] = s[2], texel[3] = a;
    }
    else
    {
        texel[0] = a, texel[1] = s[3], texel[2] = s[1], texel[3] = s[2];
    }
}

// One job record: a run of at most 64 samples.
struct SampleJob
{
    const LightProbes* probes = nullptr;
    int occlusionProbe = -1;
    float* destination = nullptr;  // the texture's texels, four floats each
    uint32_t first = 0;            // the first sample's index in x-fastest order
    uint32_t count = 0;
    int resolution[3] = {1, 1, 1};
    AABB box;
    Matrix4x4f transform;
    bool hasTransform = false;
    bool argbLayout = true;
};

// Handles one record of the job array. Jobs cover separate sample ranges and each sample writes
// its own four texels, so they share the destination without locking.
void RunSampleJob(void* userData, uint32_t index)
{
    const SampleJob& job = static_cast<const SampleJob*>(userData)[index];
    const int rx = job.resolution[0], ry = job.resolution[1];
    const Vector3f cellSize(2.0f * job.box.m_Extent.x / float(rx), 2.0f * job.box.m_Extent.y / float(ry),
                            2.0f * job.box.m_Extent.z / float(job.resolution[2]));
    const Vector3f origin = job.box.m_Center - job.box.m_Extent;
    // The hint is local to the job and starts at -1, so no search depends on the progress of
    // another job.
    int hint = -1;
    for (uint32_t sample = job.first; sample < job.first + job.count; ++sample)
    {
        // Undoes the x-fastest numbering. With rx = 4 and ry = 2, sample 13 gives x = 1, y = 3 % 2
        // = 1 and z = 13 / 8 = 1.
        const int x = int(sample % uint32_t(rx));
        const int y = int(sample / uint32_t(rx) % uint32_t(ry));
        const int z = int(sample / uint32_t(rx * ry));
        // The half puts the sample at the centre of its cell, not on the cell's corner;
        // GetProbeGridBox relies on this when it enlarges the box.
        Vector3f position = origin + Vector3f(cellSize.x * (float(x) + 0.5f), cellSize.y * (float(y) + 0.5f),
                                              cellSize.z * (float(z) + 0.5f));
        if (job.hasTransform)
            position = job.transform.MultiplyPoint3(position);

        SphericalHarmonicsL2 sh;
        // Without probes, or when the interpolation fails, the texel is still written, with the
        // harmonics as constructed and an occlusion of one.
        Vector4f occlusion(1.0f, 1.0f, 1.0f, 1.0f);
        LightProbeInterpolation at;
        if (job.probes != nullptr && job.probes->Interpolate(position, hint, at))
        {
            hint = at.tetrahedron;  // the next sample starts where this one ended
            job.probes->GetInterpolatedSH(at, sh);
            occlusion = job.probes->GetOcclusion(at, job.occlusionProbe);
        }
        // A texture row holds four blocks of rx texels: one for each of the three colour channels,
        // then occlusion. With rx = 4 and ry = 2, the sample x = 1, y = 1, z = 0 has t = 1 + 16 =
        // 17, so its channels go to texels 17, 21 and 25 and its occlusion to 29.
        const size_t t = size_t(x) + 4u * size_t(rx) * (size_t(y) + size_t(ry) * size_t(z));
        for (int channel = 0; channel < 3; ++channel)
            WriteCoefficients(job.destination + 4 * (t + size_t(channel) * size_t(rx)), &sh.sh[channel * 9],
                              job.argbLayout);
        float* o = job.destination + 4 * (t + 3u * size_t(rx));
        if (job.argbLayout)
            o[0] = occlusion.x, o[1] = occlusion.y, o[2] = occlusion.z, o[3] = occlusion.w;
        else
            o[0] = occlusion.w, o[1] = occlusion.x, o[2] = occlusion.y, o[3] = occlusion.z;
    }
}

// The width passed in already counts the four blocks per row. The caller keeps just the instance
// ID and looks the texture up again on each use.
Texture3D* MakeCoefficientTexture(int width, int height, int depth)
{
    auto* texture =
        static_cast<Texture3D*>(Object::Produce(TypeOf<Texture3D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    texture->Reset();
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    texture->SetHideFlags(kHiddenGeneratedFlags);
    texture->SetName(kCoefficientTextureName);
    // Readable: its pixels are the destination of every recomputation, so
    // the upload must not free them.
    texture->SetReadable(true);
    texture->InitTexture(width, height, depth, kCoefficientFormat, false);
    TextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 1;
    settings.m_Aniso = 0;
    settings.m_WrapMode = 1;
    texture->ApplySettings();
    return texture;
}
}  // namespace

// --- resolution ------------------------------------------------------------------------------

int ClampProxyResolution(int value)
{
    // Zero, negative values and 1 all become 1, so a resolution can be used as a divisor without a
    // further check.
    return value < 2 ? 1 : std::min(value, LightProbeProxyVolume::kMaxResolution);
}

// Turns a world length and a density in samples per unit into the nearest power of two. Size 10 at
// density 0.5 gives n = 5; p stops at 8, and since 5 - 4 is less than 8 - 5 the result is 4. A tie
// goes up: n = 6 gives 8. For n = 0 the halved p is 0, which the clamp raises to 1.
int ComputeAutomaticProxyResolution(float worldSize, float density)
{
    const float d = std::clamp(density, 0.01f, 1.0f);
    const int n = int(worldSize * d + 0.5f);
    int p = 1;
    // The second condition ends the doubling for huge sizes before the shift could overflow; the
    // clamp then brings the result down to the maximum.
    while (p < n && p < (1 << 20))
        p <<= 1;
    return ClampProxyResolution(n - p / 2 < p - n ? p / 2 : p);
}

uint32_t GetProxyVolumeJobCount(uint32_t samples)
{
    // Rounds up, so a partly filled last run gets its own job: with runs of 64, 65 samples need
    // two jobs. Zero samples need none.
    return (samples + LightProbeProxyVolume::kSamplesPerJob - 1) / LightProbeProxyVolume::kSamplesPerJob;
}

// --- the volume ------------------------------------------------------------------------------

LightProbeProxyVolume::LightProbeProxyVolume(Transform& transform)
    : m_CustomSize(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()),
      m_CustomOrigin(0.0f, 0.0f, 0.0f), m_Transform(&transform), m_Bounds(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f))
{
}

LightProbeProxyVolume::~LightProbeProxyVolume()
{
    // A volume that goes leaves the manager's list with it.
    if (s_ProxyVolumeManager != nullptr)
        s_ProxyVolumeManager->RemoveVolume(*this);
    // Going through the instance ID skips a texture that no longer exists, where a stored pointer
    // would dangle.
    for (int32_t id : m_Textures)
        if (Texture3D* texture = InstanceIDToObjectOfType<Texture3D>(id))
            DestroySingleObject(texture);
}

Texture3D* LightProbeProxyVolume::GetCurrentTexture() const
{
    return InstanceIDToObjectOfType<Texture3D>(m_Textures[m_CurrentTexture]);
}

void LightProbeProxyVolume::CollectRenderers(dynamic_array<Renderer*>& out) const
{
    CollectInHierarchy(*m_Transform, out);
}

AABB LightProbeProxyVolume::LocalRendererBounds(const dynamic_array<Renderer*>& renderers) const
{
    // With no renderers the result is a unit cube around the local origin, so the bounds never
    // stay at the inverted empty box.
    if (renderers.empty())
        return AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
    const Matrix4x4f worldToLocal = m_Transform->GetWorldToLocalMatrix();
    AABB result = AABB::empty;
    for (Renderer* renderer : renderers)
    {
        const TransformInfo& info = renderer->GetTransformInfo();
        AABB box;
        // Each renderer's local box goes through its world matrix straight into the volume's local
        // space. Starting from the world box instead would give a looser fit for rotated objects.
        TransformAABBByCorners(info.localAABB, worldToLocal * info.worldMatrix, box);
        result.Encapsulate(box.GetMin());
        result.Encapsulate(box.GetMax());
    }
    return result;
}

// Leaves m_Bounds in a space that depends on the mode: world space in automatic world mode, the
// transform's space in automatic local mode, and a box centred on zero in custom mode, where
// GetVolumeTransform adds the origin.
void LightProbeProxyVolume::UpdateVolumeBounds()
{
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    CollectRenderers(renderers);
    if (m_BoundingBoxMode == kCustom)
    {
        // An unset custom box is filled once from the current renderers and then kept, so later
        // renderer movement no longer changes it.
        if (!IsCustomSizeSet(m_CustomSize))
        {
            const AABB local = LocalRendererBounds(renderers);
            m_CustomSize = local.GetSize();
            m_CustomOrigin = local.m_Center;
        }
        m_Bounds = AABB(Vector3f::zero, m_CustomSize * 0.5f);
    }
    else if (m_BoundingBoxMode == kAutomaticLocal)
        m_Bounds = LocalRendererBounds(renderers);
    else
    {
        AABB world = AABB::empty;
        for (Renderer* renderer : renderers)
        {
            const AABB& box = renderer->GetTransformInfo().worldAABB;
            world.Encapsulate(box.GetMin());
            world.Encapsulate(box.GetMax());
        }
        m_Bounds = renderers.empty() ? AABB(m_Transform->GetPosition(), Vector3f(0.5f, 0.5f, 0.5f)) : world;
    }

    // The comparison is made in world space so that moving the transform also counts as a change,
    // even when the local box stays the same.
    AABB worldBox = m_Bounds;
    Matrix4x4f transform;
    if (GetVolumeTransform(transform))
        TransformAABBByCorners(m_Bounds, transform, worldBox);
    const float now[6] = {worldBox.m_Center.x, worldBox.m_Center.y, worldBox.m_Center.z,
                          worldBox.m_Extent.x, worldBox.m_Extent.y, worldBox.m_Extent.z};
    if (m_RefreshMode == kRefreshAutomatic && !std::equal(now, now + 6, m_LastWorldBounds))
        m_Dirty = true;
    // Stored in every refresh mode, so a volume switched to automatic is compared with its latest
    // box and not with an old one.
    std::copy(now, now + 6, m_LastWorldBounds);
}

// Reads m_Bounds, so UpdateVolumeBounds has to run first.
void LightProbeProxyVolume::UpdateVolumeResolution()
{
    Vector3f size = m_Bounds.GetSize();
    // Density is per world unit, so a local box is scaled first: a local size of 4 under a scale
    // of 2 counts as 8. The absolute value keeps mirrored axes positive. World bounds already
    // include the scale.
    if (m_BoundingBoxMode != kAutomaticWorld)
        size = Scale(size, Abs(m_Transform->GetWorldScale()));
    int resolution[3];
    for (int axis = 0; axis < 3; ++axis)
        resolution[axis] = m_ResolutionMode == kResolutionAutomatic
                               ? ComputeAutomaticProxyResolution(size[axis], m_ProbeDensity)
                               : ClampProxyResolution(m_CustomResolution[axis]);
    if (m_RefreshMode == kRefreshAutomatic && !std::equal(resolution, resolution + 3, m_Resolution))
        m_Dirty = true;
    std::copy(resolution, resolution + 3, m_Resolution);
}

// Gives the matrix from the space of m_Bounds to world space. It returns false, with the identity,
// when the bounds are already in world space, which lets callers skip the multiplication.
bool LightProbeProxyVolume::GetVolumeTransform(Matrix4x4f& transform) const
{
    if (m_BoundingBoxMode == kAutomaticWorld)
    {
        transform = Matrix4x4f::identity;
        return false;
    }
    transform = m_Transform->GetLocalToWorldMatrix();
    if (m_BoundingBoxMode == kCustom)
    {
        Matrix4x4f origin;
        origin.SetTranslate(m_CustomOrigin);
        // The origin is on the right, so it is applied first, as an offset in local space that
        // then rotates and scales with the transform.
        transform = transform * origin;
    }
    return true;
}

Matrix4x4f LightProbeProxyVolume::GetWorldToVolume() const
{
    Matrix4x4f worldToLocal = m_Transform->GetWorldToLocalMatrix();
    if (m_BoundingBoxMode != kCustom)
        return worldToLocal;
    Matrix4x4f origin;
    origin.SetTranslate(-m_CustomOrigin);
    // The inverse of the custom case in GetVolumeTransform: first into local space, then back by
    // the origin. The two must change together.
    return origin * worldToLocal;
}

AABB LightProbeProxyVolume::GetProbeGridBox() const
{
    AABB box = m_Bounds;
    if (m_ProbePositionMode == 0)
        for (int axis = 0; axis < 3; ++axis)
        {
            const int r = m_Resolution[axis];
            // Enlarges the box so that the outermost cell centres fall on the original bounds.
            // With r = 4 and a half size of 3, the half size becomes 4 and the cells 2 wide, so
            // the first sample lies at -4 + 1 = -3. A single sample stays at the centre, and the
            // test avoids dividing by zero.
            box.m_Extent[axis] *= r > 1 ? float(r) / float(r - 1) : 1.0f;
        }
    return box;
}

// Brings both textures to the current resolution, not just the one in use, because the next
// ComputeVolumeSH switches to the other. A texture of the right size is kept.
void LightProbeProxyVolume::EnsureVolumeTextures()
{
    const int width = 4 * m_Resolution[0], height = m_Resolution[1], depth = m_Resolution[2];
    for (int32_t& id : m_Textures)
    {
        Texture3D* texture = InstanceIDToObjectOfType<Texture3D>(id);
        if (texture != nullptr &&
            (texture->GetDataWidth() != width || texture->GetDataHeight() != height || texture->GetDepth() != depth))
        {
            DestroySingleObject(texture);
            texture = nullptr;
        }
        if (texture == nullptr)
            id = MakeCoefficientTexture(width, height, depth)->GetInstanceID();
    }
}

void LightProbeProxyVolume::ComputeVolumeSH()
{
    ASSERT_MAIN_THREAD();
    // The switch comes before the writing, so the samples go into the texture that was not
    // current, and the upload and the record that follow pick up the new one through
    // GetCurrentTexture.
    m_CurrentTexture = 1 - m_CurrentTexture;
    Texture3D* texture = GetCurrentTexture();
    if (texture == nullptr || texture->GetPixelData() == nullptr)
        return;

    const uint32_t samples = uint32_t(m_Resolution[0] * m_Resolution[1] * m_Resolution[2]);
    const uint32_t jobCount = GetProxyVolumeJobCount(samples);
    dynamic_array<SampleJob> jobs(jobCount, SampleJob(), kMemTempJobAlloc);
    SampleJob shared;
    shared.probes = GetLightProbes();
    // The volume's occlusion probe would come from its first proxy-volume
    // renderer; renderers carry none here (nothing bakes one), so the
    // occlusion is blended over the probes around each sample.
    shared.occlusionProbe = -1;
    shared.destination = reinterpret_cast<float*>(texture->GetPixelData());
    std::copy(m_Resolution, m_Resolution + 3, shared.resolution);
    shared.box = GetProbeGridBox();
    shared.hasTransform = GetVolumeTransform(shared.transform);
    // Chosen once for all jobs, so the whole texture has one channel order.
    shared.argbLayout = GetGraphicsCaps().supportsTextureFormat[kCoefficientFormat];
    for (uint32_t i = 0; i < jobCount; ++i)
    {
        jobs[i] = shared;
        jobs[i].first = i * kSamplesPerJob;
        // The last job takes what remains: with runs of 64, 100 samples give counts of 64 and 36.
        jobs[i].count = std::min<uint32_t>(kSamplesPerJob, samples - jobs[i].first);
    }
    if (GetJobQueue() != nullptr)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &RunSampleJob, jobs.data(), jobCount, nullptr);
        // The wait is required: the jobs read the local array and write the texture's pixels, and
        // the caller uploads those pixels right after this returns.
        SyncFence(fence);
    }
    else
        for (uint32_t i = 0; i < jobCount; ++i)
            RunSampleJob(jobs.data(), i);
}

LightProbeProxyVolumeRecord LightProbeProxyVolume::MakeRecord() const
{
    LightProbeProxyVolumeRecord record;
    Texture3D* texture = GetCurrentTexture();
    // The record keeps its defaults when there is no texture yet, and UpdateAllVolumes still
    // stores it.
    if (texture == nullptr)
        return record;
    record.textureID = int32_t(texture->GetTextureID());
    record.textureInstanceID = texture->GetInstanceID();
    // The same enlarged box the samples were laid out in, not m_Bounds, so that positions map to
    // the matching texels.
    record.box = GetProbeGridBox();
    record.worldToVolume = GetWorldToVolume();
    record.localSpace = m_BoundingBoxMode == kAutomaticLocal || m_BoundingBoxMode == kCustom;
    return record;
}

// --- the manager -----------------------------------------------------------------------------

namespace
{
void MarkAutomaticVolumesDirtyCallback()
{
    // Registration happens in the manager's constructor, before the static pointer is assigned, so
    // a null pointer has to be tolerated here.
    if (s_ProxyVolumeManager != nullptr)
        s_ProxyVolumeManager->MarkAutomaticVolumesDirty();
}
}  // namespace

LightProbeProxyVolumeManager::LightProbeProxyVolumeManager() : m_Volumes(kMemRenderer), m_Records(kMemRenderer)
{
    GetGlobalCallbacks().lightProbesChanged.Register(&MarkAutomaticVolumesDirtyCallback);
}

LightProbeProxyVolumeManager::~LightProbeProxyVolumeManager()
{
    GetGlobalCallbacks().lightProbesChanged.Unregister(&MarkAutomaticVolumesDirtyCallback);
}

void LightProbeProxyVolumeManager::AddVolume(LightProbeProxyVolume& volume)
{
    // Stores a plain pointer without taking ownership; the volume's destructor takes it out again.
    // There is no check for duplicates, and RemoveVolume erases every matching entry.
    m_Volumes.push_back(&volume);
}

void LightProbeProxyVolumeManager::RemoveVolume(LightProbeProxyVolume& volume)
{
    m_Volumes.erase(std::remove(m_Volumes.begin(), m_Volumes.end(), &volume), m_Volumes.end());
}

void LightProbeProxyVolumeManager::UpdateAllVolumes()
{
    if (m_Volumes.empty())
        return;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool tierAllows = settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().graphicsTier).enableLPPV;
    // All three conditions must hold: the graphics tier permits it, the scene has probes, and the
    // device can hold the textures. Missing settings count as not permitted.
    m_Enabled = tierAllows && GetLightProbeCount(GetLightProbes()) > 0 && IsLightProbeProxyVolumeSupported();
    m_Records.clear();
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        UpdateVolume(*m_Volumes[i], int(i));
        // Pushed for every volume, even one not recomputed, so that a record's position equals the
        // volume's m_Index. It follows the update because that may switch the current texture.
        m_Records.push_back(m_Volumes[i]->MakeRecord());
    }
}

void LightProbeProxyVolumeManager::UpdateVolume(LightProbeProxyVolume& volume, int index)
{
    volume.m_Index = int16_t(index);
    volume.UpdateVolumeBounds();
    volume.UpdateVolumeResolution();
    // Bounds and resolution are kept up to date even when sampling is skipped. While disabled,
    // m_Dirty is left set, so the pending refresh happens once the feature is enabled.
    if (!m_Enabled || (volume.m_RefreshMode != LightProbeProxyVolume::kRefreshEveryFrame && !volume.m_Dirty))
        return;
    volume.EnsureVolumeTextures();
    volume.ComputeVolumeSH();
    if (Texture3D* texture = volume.GetCurrentTexture())
        texture->UploadTexture();
    volume.m_Dirty = false;
}

void LightProbeProxyVolumeManager::MarkAutomaticVolumesDirty()
{
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (volume->m_RefreshMode == LightProbeProxyVolume::kRefreshAutomatic)
            volume->m_Dirty = true;
}

bool IsLightProbeProxyVolumeSupported()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return false;
    switch (int(device->GetRenderer()))
    {
    case 2:
    case 13:
    case 14:
    case 16:
    case 17:
    case 18:
    case 21: break;
    default: return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Either float format is enough, because ComputeVolumeSH picks the channel order from whether
    // the ARGB one is supported.
    return caps.has3DTextures &&
           (caps.supportsTextureFormat[kTexFormatARGBFloat] || caps.supportsTextureFormat[kTexFormatRGBAFloat]);
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return s_ProxyVolumeManager;
}

void CreateLightProbeProxyVolumeManager()
{
    if (s_ProxyVolumeManager == nullptr)
        s_ProxyVolumeManager = OMBRA_NEW(LightProbeProxyVolumeManager, kMemRenderer)();
}

void DestroyLightProbeProxyVolumeManager()
{
    OMBRA_DELETE(s_ProxyVolumeManager, kMemRenderer);
    // Cleared so that volumes destroyed later skip their removal and the manager can be created
    // again.
    s_ProxyVolumeManager = nullptr;
}
