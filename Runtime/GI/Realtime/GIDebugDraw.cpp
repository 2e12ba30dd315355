// The GI debug overlay: a system texture in a border near the viewport's
// origin, a renderer's UV wireframe over it, and renderer bounds.

#include "Runtime/GI/Realtime/GIDebugDraw.h"

#include <algorithm>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/Platform/ScreenManager.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr int kHideFlagsEngineObject = 61;
constexpr int kOverlayInset = 5;

// One debug material, made again when it was destroyed.
class DebugMaterial
{
public:
    // Stores only the pointer to the name, so the string must outlive the object; the instances
    // below pass literals. No shader is looked up until the first Get.
    explicit DebugMaterial(const char* shaderName) : m_ShaderName(shaderName) {}
    Material* Get()
    {
        // Resolves to null before the first creation and after the material was destroyed; both
        // cases fall through to making one.
        if (Material* material = m_Material.Resolve())
            return material;
        const ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader(m_ShaderName) : nullptr;
        // The failure is not remembered, so the next call tries the lookup again.
        if (shader == nullptr)
            return nullptr;
        Material* material = Material::CreateMaterial(shader, kHideFlagsEngineObject);
        m_Material = PPtr<Material>(material);
        return material;
    }

private:
    const char* m_ShaderName;
    PPtr<Material> m_Material;
};

DebugMaterial s_TextureUVMaterial("Hidden/GIDebug/TextureUV");
DebugMaterial s_ColorMaterial("Unlit/Color");
DebugMaterial s_UVWireMaterial("Hidden/GIDebug/UV1sAsPositions");

// Not const: every engine start-up (several in one test process) interns
// the names again and writes their ids.
struct DebugPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName staticUV1{"_StaticUV1"};
    FastPropertyName decodeHDR{"_Decode_HDR"};
    FastPropertyName convertToLinear{"_ConvertToLinearSpace"};
    FastPropertyName color{"_Color"};
};
DebugPropertyNames s_DebugNames;

// The result is the channel mask the callers hand to the draw calls; they take -1 to mean that
// nothing may be drawn.
int ApplyPass0(Material& material)
{
    const Shader* shader = material.GetShader();
    return material.SetPass(0, GetShaderPassState(), shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
}

// Viewport and matrices, restored when the scope closes.
class SavedDeviceViewState
{
public:
    explicit SavedDeviceViewState(GfxDevice& device)
        : m_Device(device), m_Viewport(device.GetViewport()), m_Matrices(device)
    {
    }
    // The body puts the viewport back, then the matrices member is destroyed and restores its
    // part.
    ~SavedDeviceViewState() { m_Device.SetViewport(m_Viewport); }
    // Not copyable, since a second owner would restore the same state twice.
    SavedDeviceViewState(const SavedDeviceViewState&) = delete;
    SavedDeviceViewState& operator=(const SavedDeviceViewState&) = delete;

private:
    GfxDevice& m_Device;
    RectInt m_Viewport;
    SavedDeviceMatrices m_Matrices;
};

// Positions and texture coordinates both run from 0 to 1, so the place and size on screen come
// from the viewport alone. That needs the projection and identity matrices DrawGITextureOverlay
// sets. The viewport stays changed afterwards.
void DrawUnitQuad(GfxDevice& device, int channels, const RectInt& viewport)
{
    device.SetViewport(viewport);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

ColorRGBAf ToFloat(const ColorRGBA32& c)
{
    return ColorRGBAf(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
}

void DrawMeshRendererUVWireframe(const MeshRenderer& renderer, int uvSet)
{
    // Scale 1 and offset 0 leave the UVs as they are. Only UV set 1 looks for a renderer record,
    // and a renderer without one keeps this value.
    Vector4f scaleOffset(1, 1, 0, 0);
    if (uvSet == 1)
    {
        if (const LightmapSettings* settings = GetLightmapSettings())
            if (const EnlightenRendererInformation* record =
                    settings->GetEnlightenSceneMapping().FindRendererInformation(renderer.GetInstanceID()))
                scaleOffset = EnlightenSceneMapping::GetDynamicLightmapST(&renderer, *record);
    }
    const int channels = SetupUVWireMaterial(ToFloat(kGIDebugWireColor), scaleOffset, uvSet);
    Mesh* mesh = renderer.GetCachedMesh();
    // Returns before wireframe mode is switched on, so leaving early cannot leave it on.
    if (channels == -1 || mesh == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWireframe(true);
    // One draw per material slot, each with the mesh subset the renderer assigns to it. The
    // viewport is still that of the texture quad, which puts the wires over the texture.
    for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        DrawMeshNow(1, *mesh, renderer.GetSubsetIndex(slot), uint32_t(channels));
    device.SetWireframe(false);
}
}  // namespace

// Fits the texture into the scaled screen area and keeps its aspect ratio. A 512x256 texture on a
// 1920x1080 screen at scale 0.5 has 955x535 available; the aspect is 0.5, so the height is
// min(535, 477) = 477 and the width 477 / 0.5 = 954. A square texture there is limited by height
// instead and becomes 535x535.
GIOverlaySize ComputeGIOverlaySize(int textureWidth, int textureHeight, int screenWidth, int screenHeight, float scale)
{
    // Written as a negated test so that a NaN scale also gives the native size. The width test
    // keeps the aspect division away from zero.
    if (!(scale > 0.0f) || textureWidth <= 0)
        return {textureWidth, textureHeight};
    // The 10 pixels taken off equal kOverlayInset on both sides.
    const int sw = int((float(screenWidth - 10) + 0.5f) * scale);
    const int sh = int((float(screenHeight - 10) + 0.5f) * scale);
    const float aspect = float(textureHeight) / float(textureWidth);
    const int height = std::min(sh, int(aspect * float(sw)));
    return {int(float(height) / aspect), height};
}

// The value goes to _StaticUV1 for the texture quad. A kind that is not listed gets 0.
float GetGIDebugStaticUV1(int kind)
{
    switch (kind)
    {
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12: return 1.0f;
    default: return 0.0f;
    }
}

// Only kind 5 uses the caller's decode values. Kind 3 depends on whether the device supports the
// RGB9e5 format, so its result can differ between devices.
Vector4f GetGIDebugDecode(int kind, const Vector4f& lightmapDecode)
{
    switch (kind)
    {
    case 2:
    case 10: return Vector4f(97, 1, 0, 0);
    case 3:
        return GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] ? Vector4f(-1, 1, 0, 0)
                                                                              : Vector4f(5, 1, 0, 0);
    case 5: return lightmapDecode;
    default: return Vector4f(-1, 1, 0, 0);
    }
}

// Both vectors get the same value, so a shader reading either one sees this transform. An index
// still at -1 after the lookup is skipped, as it would address no vector. The values belong to the
// device, not to a material, so both UV setups write them before applying their pass.
void SetObjectLightmapST(const Vector4f& scaleOffset)
{
    int lightmapST = -1;
    int dynamicLightmapST = -1;
    FindBuiltinVector("ombra_LightmapST", &lightmapST);
    FindBuiltinVector("ombra_DynamicLightmapST", &dynamicLightmapST);
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    if (lightmapST >= 0)
        values.GetVector(lightmapST) = scaleOffset;
    if (dynamicLightmapST >= 0)
        values.GetVector(dynamicLightmapST) = scaleOffset;
}

int SetupTextureUVMaterial(Texture* texture, int kind, const Vector4f& scaleOffset, const Vector4f& decode)
{
    Material* material = s_TextureUVMaterial.Get();
    if (material == nullptr)
        return -1;
    const DebugPropertyNames& ids = s_DebugNames;
    material->SetTexture(ids.mainTex.index, texture);
    material->SetFloat(ids.staticUV1.index, GetGIDebugStaticUV1(kind));
    const Vector4f d = GetGIDebugDecode(kind, decode);
    // The four decode components travel as a colour, x to w in r to a.
    material->SetColor(ids.decodeHDR.index, ColorRGBAf(d.x, d.y, d.z, d.w));
    // Only these three kinds are converted, and only in gamma space: kind 10 gives 1 in gamma and
    // 0 in linear, while kind 5 gives 0 in both.
    const bool convert = (kind == 2 || kind == 3 || kind == 10) && GetActiveColorSpace() == kGammaColorSpace;
    material->SetFloat(ids.convertToLinear.index, convert ? 1.0f : 0.0f);
    SetObjectLightmapST(scaleOffset);
    return ApplyPass0(*material);
}

int SetupColorMaterial(const ColorRGBAf& color)
{
    Material* material = s_ColorMaterial.Get();
    if (material == nullptr)
        return -1;
    material->SetColor(s_DebugNames.color.index, color);
    return ApplyPass0(*material);
}

int SetupUVWireMaterial(const ColorRGBAf& color, const Vector4f& scaleOffset, int uvSet)
{
    // With -1 there is no UV set to show, so this returns before a material is made or changed.
    if (uvSet == -1)
        return -1;
    Material* material = s_UVWireMaterial.Get();
    if (material == nullptr)
        return -1;
    material->SetColor(s_DebugNames.color.index, color);
    // UV set 0 selects 1 here; any other set that gets this far selects 0.
    material->SetFloat(s_DebugNames.staticUV1.index, uvSet == 0 ? 1.0f : 0.0f);
    SetObjectLightmapST(scaleOffset);
    return ApplyPass0(*material);
}

// Draws back to front: border quad, texture quad, then the wireframe. The wireframe needs a mesh
// renderer, a positive scale and both quads drawn; at native size it is left out.
void DrawGITextureOverlay(Texture* texture, int uvSet, const BaseRenderer* renderer, int kind, float scale)
{
    if (texture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Must come before the first matrix or viewport change below, as it captures the state to put
    // back on return.
    const SavedDeviceViewState saved(device);
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the current viewport stands in for the screen; it is read here,
    // before the quads replace it.
    const int screenWidth = screen != nullptr ? screen->GetWidth() : device.GetViewport().width;
    const int screenHeight = screen != nullptr ? screen->GetHeight() : device.GetViewport().height;
    const GIOverlaySize size =
        ComputeGIOverlaySize(texture->GetDataWidth(), texture->GetDataHeight(), screenWidth, screenHeight, scale);

    Matrix4x4f ortho;
    // Maps the 0..1 square to the whole viewport, matching the corners DrawUnitQuad emits.
    ortho.SetOrtho(0, 1, 1, 0, -1, 1);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    const bool scaled = scale > 0.0f;
    const int border = SetupColorMaterial(ToFloat(scaled ? kGIDebugScaledBorderColor : kGIDebugNativeBorderColor));
    // One pixel larger on each side than the texture: a 954x477 overlay gets a 956x479 quad at (4,
    // 4), and the texture drawn at (5, 5) covers all but the rim.
    if (border != -1)
        DrawUnitQuad(device, border, RectInt{kOverlayInset - 1, kOverlayInset - 1, size.width + 2, size.height + 2});
    const LightmapSettings* settings = GetLightmapSettings();
    const Vector4f decode = settings != nullptr ? settings->GetLightmapDecodeValues() : Vector4f(1, 1, 0, 0);
    const int drawn = SetupTextureUVMaterial(texture, kind, Vector4f(1, 1, 0, 0), decode);
    if (drawn != -1)
        DrawUnitQuad(device, drawn, RectInt{kOverlayInset, kOverlayInset, size.width, size.height});
    // Terrains would draw their own wireframe through the terrain module,
    // which this engine does not have.
    if (renderer != nullptr && scaled && border != -1 && drawn != -1)
        if (const MeshRenderer* meshRenderer = dynamic_cast<const MeshRenderer*>(renderer))
            DrawMeshRendererUVWireframe(*meshRenderer, uvSet);
}

// View and projection are left as the caller set them, so they must already be those of the scene.
void DrawRendererBounds(const AABB& bounds)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    // The corners are used as world positions, so a leftover object transform would displace the
    // box.
    device.SetWorldMatrix(Matrix4x4f::identity);
    const int channels = SetupColorMaterial(ToFloat(kGIDebugWireColor));
    if (channels != -1)
    {
        const Vector3f c = bounds.m_Center;
        const Vector3f e = bounds.m_Extent * kGIDebugBoundsScale;
        // Corners 0-3 the lower face, 4-7 the upper, in the same order.
        const Vector3f corners[8] = {{c.x - e.x, c.y - e.y, c.z - e.z}, {c.x + e.x, c.y - e.y, c.z - e.z},
                                     {c.x + e.x, c.y - e.y, c.z + e.z}, {c.x - e.x, c.y - e.y, c.z + e.z},
                                     {c.x - e.x, c.y + e.y, c.z - e.z}, {c.x + e.x, c.y + e.y, c.z - e.z},
                                     {c.x + e.x, c.y + e.y, c.z + e.z}, {c.x - e.x, c.y + e.y, c.z + e.z}};
        device.ImmediateBegin(kPrimitiveLines, channels);
        // Each call adds two vertices, which make one separate line; the three loops below give 12
        // edges.
        const auto edge = [&](int a, int b) {
            device.ImmediateVertex(corners[a].x, corners[a].y, corners[a].z);
            device.ImmediateVertex(corners[b].x, corners[b].y, corners[b].z);
        };
        // The modulo closes the loop: for i = 3 the edge runs from corner 3 back to 0.
        for (int i = 0; i < 4; ++i)
            edge(i, (i + 1) % 4);
        // The same loop shifted by 4; its last edge joins corners 7 and 4.
        for (int i = 0; i < 4; ++i)
            edge(4 + i, 4 + (i + 1) % 4);
        // Upright edges: corner i and corner 4 + i differ only in y, which relies on both faces
        // being listed in the same order.
        for (int i = 0; i < 4; ++i)
            edge(i, 4 + i);
        device.ImmediateEnd();
    }
    // Stands outside the test so that the caller's matrix comes back even when the material could
    // not be set up.
    device.SetWorldMatrix(world);
}
