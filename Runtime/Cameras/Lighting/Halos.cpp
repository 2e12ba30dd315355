/*
 * Keeps a list of halo records and turns it into one batch of view-space triangle strips per draw.
 * Records arrive in world space through Add and Update; DrawHalos moves them to view space, drops
 * those behind, too near or on other layers, and copies the rest into chunks. Jobs expand the
 * chunks with BuildHaloGeometry, which takes the faded colour from GetHaloDrawColor. The chunks
 * sit in a HaloJobData that may outlive DrawHalos and is deleted when the jobs complete.
 */
#include "Runtime/Cameras/Lighting/Halos.h"

#include <cmath>

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"

// --- Records and the list ---------------------------------------------------

namespace
{
HaloList* s_HaloList = nullptr;
}  // namespace

void HaloList::Create()
{
    if (s_HaloList == nullptr)
        s_HaloList = OMBRA_NEW(HaloList, kMemDefault)();
}

void HaloList::Destroy()
{
    OMBRA_DELETE(s_HaloList, kMemDefault);
    s_HaloList = nullptr;
}

HaloList* GetHaloList()
{
    return s_HaloList;
}

// Records are only appended and Remove keeps their order, so handles rise along the list and the
// last one + 1 is free. From 1, 2, 3, removing 2 and adding gives 4. Light relies on 0 never being
// handed out.
std::int32_t HaloList::Add()
{
    Halo halo;
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloList::Update(std::int32_t handle, const Vector3f& position, ColorRGBA32 color, std::uint32_t layerMask,
                      float size)
{
    for (Halo& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.layerMask = layerMask;
        halo.size = size;
        return;
    }
}

void HaloList::Remove(std::int32_t handle)
{
    for (std::size_t i = 0; i < m_Halos.size(); ++i)
    {
        if (m_Halos[i].handle == handle)
        {
            // Shifting the later records down keeps the last handle the greatest. Moving the last
            // record into the hole would turn 1, 2, 3 into 3, 2 after removing 1, and the next Add
            // would return 3 again.
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
    }
}

// --- Geometry ---------------------------------------------------------------

ColorRGBA32 GetHaloDrawColor(const Halo& halo, bool linearColorSpace)
{
    ColorRGBA32 color = halo.color;
    const float z = halo.viewPosition.z;
    if (z > -2.0f * halo.size)
    {
        // Rounded to the nearest step, halves up: the fade reaches 0 exactly
        // at z = -size and is 129/256 half-way.
        const int step = int(std::floor(z * -255.0f / halo.size - 255.0f + 0.5f)) + 1;
        // For the depths DrawHalos lets through, step stays within 1 to 256. At z = -1.5 × size it
        // is 129, and a channel of 200 becomes 200 * 129 / 256 = 100; at z = -size it is 1, which
        // truncates each channel to 0. Much nearer depths would make it negative, so callers must
        // filter first.
        auto fade = [step](std::uint8_t channel) { return std::uint8_t(int(channel) * step / 256); };
        color = ColorRGBA32(fade(color.r), fade(color.g), fade(color.b), fade(color.a));
    }
    // The fade works on the stored gamma values, so the conversion has to come last.
    if (linearColorSpace)
        color = ColorRGBA32(GammaToLinearSpace(color.ToColorRGBAf()));
    return color;
}

namespace
{
// The rim points in strip order after the centre, and their texture
// coordinates: L, BL, B, BR, R, TR, T, TL, and L again to close the disc.
struct RimPoint
{
    float x, y;
    float u, v;
};
constexpr RimPoint kRim[] = {
    {-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0}, {1, -1, 1, 0},    {1, 0, 1, 0.5f},
    {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},    {-1, 0, 0, 0.5f},
};
}  // namespace

// Each halo fills its own slot of 21 vertices: one centre, nine pairs of centre and rim point, two
// closing centres. Eight triangles have area, one between neighbouring rim points; the others
// repeat a vertex and collapse. The closing pair also collapses the triangles that reach into the
// next slot, so one strip carries the whole chunk.
void BuildHaloGeometry(const HaloChunk& chunk, bool linearColorSpace, HaloVertex* output)
{
    for (int h = 0; h < chunk.count; ++h)
    {
        const Halo& halo = chunk.halos[h];
        const ColorRGBA32 color = GetHaloDrawColor(halo, linearColorSpace);
        const Vector3f p = halo.viewPosition;
        const float s = halo.size;
        const HaloVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * s), color, Vector2f(0.5f, 0.5f)};
        HaloVertex* v = output + h * kHaloVertexCount;
        *v++ = centre;
        for (const RimPoint& rim : kRim)
        {
            *v++ = centre;
            *v++ = HaloVertex{Vector3f(p.x + rim.x * s, p.y + rim.y * s, p.z), color, Vector2f(rim.u, rim.v)};
        }
        *v++ = centre;
        *v = centre;
    }
}

// --- Drawing ----------------------------------------------------------------

namespace
{
// The chunks and job descriptions of one draw: one block, freed by the
// geometry jobs' completion.
struct HaloJobData
{
    HaloJobData() : chunks(kMemTempJobAlloc), jobs(kMemTempJobAlloc) {}

    dynamic_array<HaloChunk> chunks;
    dynamic_array<DynamicGeometryJobDescription> jobs;
    bool linearColorSpace = false;
};

// One index picks both the description and the chunk, so DrawHalos has to fill the two arrays in
// the same order. Without vertex memory the job writes nothing.
void HaloGeometryJob(void* userData, std::uint32_t index)
{
    const HaloJobData& data = *static_cast<const HaloJobData*>(userData);
    const DynamicGeometryJobDescription& job = data.jobs[index];
    if (job.vertexData != nullptr)
        BuildHaloGeometry(data.chunks[index], data.linearColorSpace, static_cast<HaloVertex*>(job.vertexData));
}

void FreeHaloJobData(void* userData)
{
    OMBRA_DELETE(static_cast<HaloJobData*>(userData), kMemTempJobAlloc);
}

std::uint32_t GetCurrentCullingMask()
{
    const CameraRegistry* registry = GetCameraRegistry();
    const Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetCullingMask() : 0xFFFFFFFFu;
}
}  // namespace

void DrawHalos(HaloList& halos, const CullResults& results, ShaderPassState& state, const Matrix4x4f& worldToCamera)
{
    if (halos.empty() || results.replacementShader != nullptr)
        return;
    Material* material = GetBuiltinShaderSettingsMaterial(kBuiltinShaderLightHalo);
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return;
    const int subShader = shader->GetActiveSubShaderIndex();

    HaloJobData* data = OMBRA_NEW(HaloJobData, kMemTempJobAlloc)();
    data->linearColorSpace = GetActiveColorSpace() == kLinearColorSpace;
    data->chunks.reserve((halos.size() + kMaxHalosPerChunk - 1) / kMaxHalosPerChunk);
    const std::uint32_t cullingMask = GetCurrentCullingMask();
    Matrix4x4f cameraToWorld;
    InvertAffineMatrix4x4(worldToCamera, cameraToWorld);
    for (std::size_t i = 0; i < halos.size(); ++i)
    {
        Halo& halo = halos[i];
        // Written before the record is copied into a chunk, because the jobs see only the copy and
        // take position and fade from it.
        halo.viewPosition = worldToCamera.MultiplyPoint3(halo.position);
        // Behind the camera or too near it, or not in its layers.
        if (halo.viewPosition.z > -halo.size || (halo.layerMask & cullingMask) == 0)
            continue;
        // Chunks are opened only for a visible halo, so none is ever empty and no chunks means
        // nothing to draw.
        if (data->chunks.empty() || data->chunks.back().count == kMaxHalosPerChunk)
        {
            data->chunks.push_back(HaloChunk());
            data->chunks.back().cameraPosition = cameraToWorld.GetPosition();
        }
        HaloChunk& chunk = data->chunks.back();
        chunk.halos[chunk.count++] = halo;
    }
    if (data->chunks.empty())
    {
        // No job will be scheduled, so the completion callback that otherwise frees the data will
        // not run.
        FreeHaloJobData(data);
        return;
    }

    // One draw range per chunk, laid out one after another in the buffer.
    const int chunkCount = int(data->chunks.size());
    dynamic_array<DynamicVBODrawParams> ranges(kMemTempAlloc);
    std::uint32_t firstVertex = 0;
    for (const HaloChunk& chunk : data->chunks)
    {
        DynamicGeometryJobDescription job;
        job.vertexCount = std::uint32_t(chunk.count * kHaloVertexCount);
        job.vertexStride = sizeof(HaloVertex);
        data->jobs.push_back(job);
        DynamicVBODrawParams range;
        range.stride = sizeof(HaloVertex);
        // With 70 visible halos the first range holds 64 * 21 = 1344 vertices, and the second
        // starts at byte 1344 * 24 = 32256.
        range.vertexByteOffset = firstVertex * std::uint32_t(sizeof(HaloVertex));
        range.vertexCount = job.vertexCount;
        ranges.push_back(range);
        firstVertex += job.vertexCount;
    }

    GfxDevice& device = GetGfxDevice();
    DynamicVBOChunk vertices;
    // From here the data belongs to the jobs: FreeHaloJobData may delete it at any moment, so the
    // code below uses only the local ranges and chunkCount.
    device.ScheduleDynamicGeometryJobs(&HaloGeometryJob, &FreeHaloJobData, nullptr, data, data->jobs.data(), chunkCount,
                                       kPrimitiveTriangleStrip, &vertices);

    // The geometry is in view space.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    const int channels = material->SetPass(0, state, subShader);
    // A result of -1 or missing vertex memory skips only the draw; the matrices are restored below
    // either way.
    if (channels != -1 && vertices.vertexData != nullptr)
    {
        const std::uint32_t available = GetHaloVertexFormat().GetChannelMask();
        VertexDeclaration* declaration = nullptr;
        if (StaticVertexFormatDeclarationFunction declare = g_StaticVertexFormatDeclaration.Get())
            declaration = declare(GetHaloVertexFormat(), std::uint32_t(channels));
        device.GetDynamicVBO().DrawChunk(vertices, std::uint32_t(channels), available, declaration, ranges.data(),
                                         chunkCount);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
