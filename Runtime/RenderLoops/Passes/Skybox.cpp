// Skybox drawing, in order: the two vertex buffers (cube and tessellated
// sphere); the lighting the skybox passes read; drawing a face or the
// sphere; the whole skybox of a camera; releasing the buffers.

#include "Runtime/RenderLoops/Passes/Skybox.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Batching/DynamicPropertySheet.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

// --- The vertex buffers ---------------------------------------------------------------------------

namespace
{
// Draws a camera's background either as a cube, one material pass per face, or as a finely divided
// sphere, chosen by the material's pass count. RenderSkybox sets the matrices and the sun's values
// first, and the draw functions then fetch their geometry, apply a pass and submit triangles. The
// vertex buffers are built on first use and kept in shared slots tied to the device that made
// them. A change of device makes a slot stale, and its buffer waits in a retired list until its
// own device is current during a release.
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The field offsets must agree with SkyboxLayout: position at 0, colour at 12, coordinates at 16,
// 24 bytes in all.
struct CubeVertex
{
    float position[3];
    std::uint32_t color;
    float uv[2];
};
static_assert(sizeof(CubeVertex) == kSkyboxCubeVertexSize);

// Same start as the cube's vertex, but three floats at offset 16 carry the direction, which makes
// 28 bytes.
struct SphereVertex
{
    float position[3];
    std::uint32_t color;
    float direction[3];
};
static_assert(sizeof(SphereVertex) == kSkyboxSphereVertexSize);

// A buffer made on the device that was current then. The device is named
// by its address and its serial (never reused), so a device that went and
// another made at its address are never taken for each other.
struct SkyboxBuffer
{
    // May point to a device that no longer exists, so it is dereferenced only after
    // IsOnCurrentDevice has said yes.
    GfxDevice* device = nullptr;
    std::uint32_t deviceSerial = 0;
    GfxBuffer* buffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    std::uint32_t stride = 0;
    int vertexCount = 0;
};
SkyboxBuffer s_Cube;
SkyboxBuffer s_Sphere;
// Buffers of devices that were not current when their buffer was replaced or
// released: each is deleted on its own device, the next time a release finds
// that device current.
std::vector<SkyboxBuffer> s_Retired;

// An empty slot fails the first test, and IsGfxDevice is asked before GetGfxDevice is used.
bool IsOnCurrentDevice(const SkyboxBuffer& buffer)
{
    return buffer.buffer != nullptr && IsGfxDevice() && &GetGfxDevice() == buffer.device &&
           GetGfxDevice().GetSerial() == buffer.deviceSerial;
}

// Position (3 floats), colour (4 bytes), texture coordinate 0 of
// `uvDimension` floats, one stream.
VertexChannelsLayout SkyboxLayout(std::uint8_t uvDimension)
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    // The one difference between the two layouts: 2 floats for the cube's coordinates, 3 for the
    // sphere's direction.
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, uvDimension};
    return layout;
}

// On failure the slot is left as it was. GetBuffer has emptied it by then, so the next draw tries
// again.
bool MakeBuffer(SkyboxBuffer& out, const void* vertices, std::uint32_t stride, int count, std::uint8_t uvDimension)
{
    GfxDevice& device = GetGfxDevice();
    GfxBufferDesc desc;
    // Both factors are widened first, so the product is not formed in 32 bits.
    desc.size = std::uint64_t(stride) * std::uint64_t(count);
    desc.stride = stride;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = 0;  // static
    GfxBuffer* buffer = device.CreateBuffer(desc, vertices, 0);
    if (buffer == nullptr)
        return false;
    out.device = &device;
    out.deviceSerial = device.GetSerial();
    out.buffer = buffer;
    out.declaration = device.GetVertexDeclaration(SkyboxLayout(uvDimension));
    out.stride = stride;
    out.vertexCount = count;
    return true;
}

// Empties the slot: the buffer is deleted when the device that made it is
// current, else kept for its device's next release.
void ReleaseBuffer(SkyboxBuffer& buffer)
{
    if (IsOnCurrentDevice(buffer))
        buffer.device->DeleteBuffer(buffer.buffer, 0);
    else if (buffer.buffer != nullptr)
        s_Retired.push_back(buffer);
    // Comes after the copy into the retired list, which would otherwise store an empty entry.
    // Releasing an empty slot takes neither branch, so repeated calls do no harm.
    buffer = SkyboxBuffer();
}

// The buffer, (re)made when missing or made on another device.
template <class Build>
const SkyboxBuffer* GetBuffer(SkyboxBuffer& buffer, Build build)
{
    if (IsOnCurrentDevice(buffer))
        return &buffer;
    // A slot that is stale, not just empty, still holds a buffer; overwriting it without this step
    // would leak it.
    ReleaseBuffer(buffer);
    return build(buffer) ? &buffer : nullptr;
}

// Faces +z, -z, +x, -x, +y, -y; corners c0-c3 of each.
constexpr float kCubeCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
// In the order c0-c3. On the four side faces c0 and c1 are the upper corners, so v is 1 at the
// top.
constexpr float kCornerUVs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Two triangles (c0, c1, c2) and (c0, c2, c3).
constexpr int kFaceCorners[6] = {0, 1, 2, 0, 2, 3};

// Writes six vertices per face without an index buffer, so that a face is one continuous range.
// Face 2 with i = 4 fills vertex 16 from corner c2, which is (1, -1, -1) with coordinates (1, 0).
bool BuildCube(SkyboxBuffer& buffer)
{
    CubeVertex vertices[kSkyboxCubeVertexCount];
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i)
        {
            const int corner = kFaceCorners[i];
            CubeVertex& v = vertices[face * 6 + i];
            std::copy_n(kCubeCorners[face][corner], 3, v.position);
            v.color = kOpaqueWhite;
            std::copy_n(kCornerUVs[corner], 2, v.uv);
        }
    return MakeBuffer(buffer, vertices, sizeof(CubeVertex), kSkyboxCubeVertexCount, 2);
}

// Pushes the midpoint out to the unit sphere: (1, 0, 0) and (0, 1, 0) give about (0.707, 0.707,
// 0). The points must not be opposite, as their sum would have no direction.
Vector3f MidNormalized(const Vector3f& a, const Vector3f& b)
{
    return Normalize((a + b) * 0.5f);
}

// Turns each triangle into four, one at each corner and one in the middle. The two arrays must be
// different, because the output is cleared before the input is read.
void Subdivide(const dynamic_array<Vector3f>& in, dynamic_array<Vector3f>& out)
{
    out.clear();
    out.reserve(in.size() * 4);
    for (std::size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f a = in[t], b = in[t + 1], c = in[t + 2];
        const Vector3f ab = MidNormalized(a, b), bc = MidNormalized(b, c), ca = MidNormalized(c, a);
        // Each group of three runs in the same direction as a, b, c, which keeps the winding.
        const Vector3f triangles[12] = {a, ab, ca, ab, b, bc, bc, ca, ab, c, ca, bc};
        for (const Vector3f& v : triangles)
            out.push_back(v);
    }
}

// Splits the triangles near the horizon (no vertex above `threshold` in |y|)
// into three, along the edge whose ends differ least in height.
void Refine(const dynamic_array<Vector3f>& in, dynamic_array<Vector3f>& out, float threshold)
{
    out.clear();
    out.reserve(in.size() * 3);
    const auto emit = [&out](const Vector3f& p, const Vector3f& q, const Vector3f& r) {
        out.push_back(p);
        out.push_back(q);
        out.push_back(r);
    };
    for (std::size_t t = 0; t + 2 < in.size(); t += 3)
    {
        const Vector3f a = in[t], b = in[t + 1], c = in[t + 2];
        // One vertex above the threshold is enough to leave the triangle whole.
        if (std::max({std::fabs(a.y), std::fabs(b.y), std::fabs(c.y)}) > threshold)
        {
            emit(a, b, c);
            continue;
        }
        const float dab = std::fabs(a.y - b.y), dbc = std::fabs(b.y - c.y), dca = std::fabs(c.y - a.y);
        // With heights 0, 0 and 0.2 for a, b and c, edge (a, b) is flattest and c becomes the
        // apex. In all three cases apex, r, s is a rotation of a, b, c, so the winding survives.
        Vector3f r = c, s = a, apex = b;  // edge (C, A) unless another is strictly flatter
        if (dab < dbc && dab < dca)
        {
            r = a;
            s = b;
            apex = c;
        }
        else if (dbc < dab && dbc < dca)
        {
            r = b;
            s = c;
            apex = a;
        }
        // The two steeper edges are cut and the flattest stays whole, which adds a row in height.
        const Vector3f mr = MidNormalized(apex, r), ms = MidNormalized(apex, s);
        emit(apex, mr, ms);
        // What remains below the apex triangle is a four-sided piece; it is cut along the shorter
        // diagonal, and along ms to r when both are equal.
        if (Magnitude(ms - r) > Magnitude(mr - s))
        {
            emit(mr, r, s);
            emit(ms, mr, s);
        }
        else
        {
            emit(ms, mr, r);
            emit(ms, r, s);
        }
    }
}

bool BuildSphere(SkyboxBuffer& buffer)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    BuildSkyboxSpherePositions(positions);
    dynamic_array<SphereVertex> vertices(kMemTempAlloc);
    // The elements start without values, so the loop must fill every one.
    vertices.resize_uninitialized(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        const Vector3f& p = positions[i];
        // The sphere is centred on the origin with radius 1, so a position is also its view
        // direction.
        vertices[i] = SphereVertex{{p.x, p.y, p.z}, kOpaqueWhite, {p.x, p.y, p.z}};
    }
    return MakeBuffer(buffer, vertices.data(), sizeof(SphereVertex), int(vertices.size()), 3);
}

// Draws without indices on the device stored in the buffer; callers get the buffer from GetBuffer,
// so that device is the current one.
void DrawVertices(const SkyboxBuffer& buffer, int first, int count, int channels)
{
    const VertexStreamSource stream{buffer.buffer, buffer.stride, 0};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = std::uint32_t(first);
    range.vertexCount = std::uint32_t(count);
    buffer.device->DrawBuffers(nullptr, &stream, 1, &range, 1, buffer.declaration, channels);
}

void ReleaseAtPlayerQuit()
{
    ReleaseSkyboxBuffers();
}

void RegisterRelease(void*)
{
    GetGlobalCallbacks().playerQuit.Register(&ReleaseAtPlayerQuit);
}

// The release may follow one made at player quit; the slots are then empty and it does nothing
// more for them.
void UnregisterRelease(void*)
{
    GetGlobalCallbacks().playerQuit.Unregister(&ReleaseAtPlayerQuit);
    ReleaseSkyboxBuffers();
}

StaticInitCleanupRegistration s_SkyboxBuffersRegistration(&RegisterRelease, &UnregisterRelease, 0);
}  // namespace

void BuildSkyboxSpherePositions(dynamic_array<Vector3f>& positions)
{
    // The eight triangles of an octahedron. Three subdivisions make 8 * 64 = 512 triangles, or
    // 1536 vertices, before the horizon is refined.
    const Vector3f px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    const Vector3f octahedron[24] = {py, nz, px, py, px, pz, py, pz, nx, py, nx, nz,
                                     ny, px, nz, ny, pz, px, ny, nx, pz, ny, nz, nx};
    dynamic_array<Vector3f> a(kMemTempAlloc), b(kMemTempAlloc);
    a.assign(octahedron, octahedron + 24);
    for (int i = 0; i < 3; ++i)
    {
        Subdivide(a, b);
        // Makes the new result the next input, so the finished mesh is in a when the loop ends.
        std::swap(a, b);
    }
    Refine(a, b, 0.5f);
    // A narrower band than the step before, so triangles close to the horizon are split a second
    // time.
    Refine(b, a, 0.25f);
    positions.assign(a.begin(), a.end());
}

// Without a current device nothing is deleted: filled slots move to the retired list and wait
// there. The slots can be used again afterwards, as the next draw rebuilds them.
void ReleaseSkyboxBuffers()
{
    ReleaseBuffer(s_Cube);
    ReleaseBuffer(s_Sphere);
    std::erase_if(s_Retired, [](const SkyboxBuffer& retired) {
        if (!IsOnCurrentDevice(retired))
            return false;
        retired.device->DeleteBuffer(retired.buffer, 0);
        return true;
    });
}

// --- Lighting ---------------------------------------------------------------------------------------

void SetupSkyboxLighting()
{
    GfxDevice& device = GetGfxDevice();
    // Used together with black when there is no sun, so the passes still read a defined direction.
    Vector4f direction(0.0f, 0.0f, -1.0f, 0.0f);
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (const Light* sun = settings != nullptr ? settings->GetSun() : nullptr)
    {
        const SharedLightData& light = sun->GetSharedData();
        // The light's local -z axis in world space; the w of 0 marks a direction, not a position.
        // An unrotated light gives the same (0, 0, -1) as the default.
        direction = Vector4f(light.localToWorld.MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f)), 0.0f);
        const ColorRGBAf& c = light.finalColor;
        color = Vector4f(c.r, c.g, c.b, c.a);
    }
    // Sets up an empty light list; the sun is handed over through the two values below.
    if (ShaderPassState* state = GetShaderPassStatePtr())
        SetupVertexLitLights(0, nullptr, device, state->keywords);

    const SkyboxPropertyIds& ids = g_RenderLoopPropertyIds.skybox;
    DynamicPropertySheet sheet(&device.GetBuiltinParamValues());
    sheet.ReserveProperties(7);
    sheet.SetVectorValue(ids.worldSpaceLightPos0.index, direction);
    sheet.SetVectorValue(ids.lightColor0.index, color);
    if (!sheet.HasEntries())
        return;
    sheet.Finalize();
    device.SetShaderPropertiesCopied(sheet);
    sheet.Clear();
}

// --- Drawing --------------------------------------------------------------------------------------

namespace
{
const ShaderLab::SubShader* ActiveSubShaderOf(const Material& material)
{
    const Shader* shader = material.GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    // The count must be checked before the clamp below, whose upper bound would be -1 for an empty
    // shader.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return nullptr;
    return &runtime->GetSubShader(std::clamp(runtime->m_ActiveSubShader, 0, runtime->GetSubShaderCount() - 1));
}

// A material without shared data has no disabled passes.
bool IsPassDisabled(const Material& material, const ShaderLab::Pass& pass)
{
    const SharedMaterialData* data = material.GetSharedMaterialData();
    return data != nullptr && IsLightModeDisabled(data->m_DisabledPassTags, pass.m_State.m_LightMode);
}

// The light modes a sphere pass may have: ALWAYS, VERTEX and FORWARDBASE.
bool IsSpherePassKind(int lightMode)
{
    return lightMode == kLightModeAlways || lightMode == kLightModeVertex || lightMode == kLightModeForwardBase;
}
}  // namespace

void DrawSkyboxCubeFace(Material& material, int face)
{
    const ShaderLab::SubShader* subShader = ActiveSubShaderOf(material);
    // The face number is also the pass number. A non-null subshader implies a non-null shader,
    // which the SetPass call below relies on.
    if (subShader == nullptr || face < 0 || face >= 6 || face >= subShader->GetPassCount() ||
        IsPassDisabled(material, *subShader->GetPass(face)))
        return;
    const SkyboxBuffer* cube = GetBuffer(s_Cube, &BuildCube);
    if (cube == nullptr)
        return;
    const int channels = material.SetPass(face, GetShaderPassState(), material.GetShader()->GetActiveSubShaderIndex());
    if (channels == -1)
        return;
    // Matches the order BuildCube writes: face 2 is vertices 12 to 17.
    DrawVertices(*cube, 6 * face, 6, channels);
}

void DrawSkyboxSphere(Material& material)
{
    const ShaderLab::SubShader* subShader = ActiveSubShaderOf(material);
    if (subShader == nullptr)
        return;
    const SkyboxBuffer* sphere = GetBuffer(s_Sphere, &BuildSphere);
    if (sphere == nullptr)
        return;
    const int subShaderIndex = material.GetShader()->GetActiveSubShaderIndex();
    // Each accepted pass draws the whole sphere again, in pass order; one that cannot be set is
    // skipped and the later ones still run.
    for (int p = 0; p < subShader->GetPassCount(); ++p)
    {
        const ShaderLab::Pass& pass = *subShader->GetPass(p);
        if (!IsSpherePassKind(pass.m_State.m_LightMode) || IsPassDisabled(material, pass))
            continue;
        const int channels = material.SetPass(p, GetShaderPassState(), subShaderIndex);
        if (channels != -1)
            DrawVertices(*sphere, 0, sphere->vertexCount, channels);
    }
}

Matrix4x4f MakeSkyboxProjection(const Camera& camera, float epsilon)
{
    const float nearPlane = 0.01f * camera.GetNear();
    // An orthographic camera has no field of view to take over, so x and y keep a scale of 1,
    // while the -1 written below makes w depend on depth.
    Matrix4x4f projection =
        camera.GetOrthographic() ? Matrix4x4f::identity : camera.GetSkyboxProjectionMatrix(nearPlane);
    // An infinite far plane: depth terms of the limit far -> infinity, kept
    // off 1 by the device's epsilon.
    projection.Get(2, 2) = epsilon - 1.0f;
    // With n as the near distance and z = -n, clip z becomes (1 - epsilon)n + (epsilon - 2)n = -n,
    // and divided by a w of n that is -1. Far away the quotient approaches 1 - epsilon, just
    // inside the far limit.
    projection.Get(2, 3) = nearPlane * (epsilon - 2.0f);
    projection.Get(3, 2) = -1.0f;
    return projection;
}

void RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Keeps the device's matrices so that the changes below do not outlast this function.
    const SavedDeviceMatrices saved(device);
    // No VR device exists here: the skybox is never drawn for stereo eyes.
    const float epsilon = float(GetGraphicsCaps().projectionEpsilonMillionths) * 1e-6f;
    Matrix4x4f world;
    // Centred on the camera, so moving the camera does not bring the sky any closer.
    world.SetTranslate(camera.GetCameraToWorldMatrix().GetPosition());
    // A far distance of 1000 gives a scale of 10000. That lies beyond the camera's own far plane,
    // which is why the projection has an infinite one.
    world.Scale(Vector3f(1.0f, 1.0f, 1.0f) * (10.0f * camera.GetFar()));
    device.SetProjectionMatrix(MakeSkyboxProjection(camera, epsilon));
    device.UpdateViewProjectionMatrix();
    device.SetWorldMatrix(world);

    // Must come before the draws, whose passes read these values.
    SetupSkyboxLighting();
    // Exactly six passes select the cube; any other count goes to the sphere, which filters its
    // passes by light mode.
    if (material->GetPassCount() == 6)
    {
        for (int face = 0; face < 6; ++face)
            DrawSkyboxCubeFace(*material, face);
    }
    else
        DrawSkyboxSphere(*material);
}
