// The meta pass's renders: the albedo and emission of renderers drawn into a
// temporary target in the GI system's texel space and read back.

#include "Runtime/GI/Realtime/MetaPass.h"

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
constexpr float kMetaMaxOutputValue = 0.97f;
constexpr int kClearColorDepthStencil = 7;

// Static names are interned again at every engine start-up (several in one
// test process), so their ids stay right where a cached id would not.
FastPropertyName s_MetaVertexControl("ombra_MetaVertexControl");
FastPropertyName s_MetaFragmentControl("ombra_MetaFragmentControl");

// The built-in vectors that carry a renderer's lightmap scale and offset.
struct MetaLightmapVectors
{
    // An id of -1 marks a vector that was not found; DrawEntry writes only through ids of 0 and
    // above.
    int lightmapST = -1;
    int dynamicLightmapST = -1;

    MetaLightmapVectors()
    {
        FindBuiltinVector("ombra_LightmapST", &lightmapST);
        FindBuiltinVector("ombra_DynamicLightmapST", &dynamicLightmapST);
    }
};

const MetaLightmapVectors& LightmapVectors()
{
    // Looked up once, on the first call, so DrawEntry does no search by name for each renderer.
    static const MetaLightmapVectors s_Vectors;
    return s_Vectors;
}

// One material slot of a renderer. The material may be null, in which case DrawEntry falls back to
// the default material for that subset.
struct MaterialSubset
{
    Material* material;
    int subset;
};

void SetMetaControls(uint32_t flags, bool isEmission)
{
    ShaderPropertySheet& sheet = GetShaderPassState().properties;
    const bool staticUVs = (flags & kMetaPassStaticLightmapUVs) != 0;
    // Exactly one of x and y is 1, so the shader is told to use one UV set and never both.
    sheet.SetVector(s_MetaVertexControl.index, staticUVs ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0));
    // A render that is not for emission turns albedo on whatever the flags say: flags of 0 with
    // isEmission false give (1, 0). An emission render with only the realtime emission flag gives
    // (0, 1).
    const bool albedo = (flags & kMetaPassAlbedo) != 0 || !isEmission;
    const bool emission = (flags & (kMetaPassRealtimeEmission | kMetaPassBakedEmission)) != 0;
    sheet.SetVector(s_MetaFragmentControl.index, Vector4f(albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0, 0));
    const float boost = GetGISettings().m_AlbedoBoost;
    // A boost of 2 is passed as 0.5; a boost of 0 is passed as 0 to avoid the division.
    sheet.SetFloat(kGIOneOverOutputBoost.index, boost != 0.0f ? 1.0f / boost : 0.0f);
    sheet.SetFloat(kGIMaxOutputValue.index, kMetaMaxOutputValue);
    sheet.SetFloat(kGIUseLinearSpace.index, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
}

const char* NameOrNA(const Object* object)
{
    return object != nullptr ? object->GetName() : "N/A";
}

void DrawEntry(const MetaPassRendererEntry& entry, uint32_t flags, bool isEmission, Material* defaultMaterial,
               int defaultPass, dynamic_array<MaterialSubset>& materials)
{
    // The caller lends this list so that its storage serves all entries; it must be emptied first
    // or the previous renderer's subsets would be drawn again.
    materials.clear();
    MeshRenderer* renderer = FindMeshRendererWithInstanceID(entry.instanceID);
    Mesh* mesh = nullptr;
    if (renderer != nullptr)
    {
        for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            materials.push_back(MaterialSubset{renderer->GetMaterial(slot), renderer->GetSubsetIndex(slot)});
        mesh = renderer->GetCachedMesh();
    }
    // Terrains draw through the optional terrain module, which this engine
    // does not have: a terrain's entry draws nothing.
    if (mesh == nullptr || materials.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    const MetaLightmapVectors& ids = LightmapVectors();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // Both vectors receive the same scale and offset, so the renderer lands on its own texels
    // whichever UV set the vertex control selects. They hold for all subsets of the entry and are
    // therefore set once, before the loop.
    if (ids.lightmapST >= 0)
        builtins.GetVector(ids.lightmapST) = entry.lightmapST;
    if (ids.dynamicLightmapST >= 0)
        builtins.GetVector(ids.dynamicLightmapST) = entry.lightmapST;

    for (const MaterialSubset& pair : materials)
    {
        Material* material = pair.material;
        ShaderLab::Pass* pass = nullptr;
        int passIndex = -1;
        if (material != nullptr)
            FindMetaPass(material, pass, passIndex);
        // A null material and a material without a meta pass end up here alike, and the subset is
        // drawn with the default material, so it still leaves something in its texels.
        if (passIndex < 0)
        {
            material = defaultMaterial;
            passIndex = defaultPass;
        }
        if (material == nullptr || passIndex < 0)
        {
            // The message names pair.material, because the local variable has already been
            // replaced by the default material. Only this subset is skipped.
            PrintConsole(kGIMissingMetaPass, NameOrNA(pair.material), NameOrNA(renderer));
            continue;
        }
        // Tested after the fallback, so the lightmap flags that count are those of the material
        // actually drawn, not of the one it replaces.
        if (isEmission && !MetaPassDrawsEmission(flags, material->GetLightmapFlags()))
            continue;
        const Shader* shader = material->GetShader();
        const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
        const int channels = material->SetPass(passIndex, GetShaderPassState(), subShader);
        // This must be tested before the cast below: as an unsigned channel mask, -1 would have
        // every bit set.
        if (channels == -1)
        {
            ErrorStringObject(FormatTemp(kGIMaterialSetupFailed, material->GetName(), NameOrNA(renderer)),
                              renderer != nullptr ? renderer->GetInstanceID() : 0);
            continue;
        }
        // Renderers here carry no property block of their own, and their
        // additional vertex streams are stored but drawn by no path of the
        // engine: the mesh's own streams are what the meta pass draws.
        DrawMeshNow(1, *mesh, pair.subset, uint32_t(channels));
    }
}
}  // namespace

// Each kind of emission needs both the caller's request and the material's consent. Masking with
// two bits and comparing with one demands that the emissive bit is set and the black bit is clear:
// a material with kMaterialRealtimeEmissive and kMaterialEmissiveIsBlack both set is refused. When
// the caller requests both kinds, one match is enough.
bool MetaPassDrawsEmission(uint32_t flags, uint32_t materialLightmapFlags)
{
    const bool realtime =
        (flags & kMetaPassRealtimeEmission) != 0 &&
        (materialLightmapFlags & (kMaterialRealtimeEmissive | kMaterialEmissiveIsBlack)) == kMaterialRealtimeEmissive;
    const bool baked =
        (flags & kMetaPassBakedEmission) != 0 &&
        (materialLightmapFlags & (kMaterialBakedEmissive | kMaterialEmissiveIsBlack)) == kMaterialBakedEmissive;
    return realtime || baked;
}

// --- object lookups ------------------------------------------------------------------------

Object* FindObjectWithInstanceID(int32_t instanceID)
{
    // An ID of 0 means no object. The lookup is limited to loaded objects, so callers must expect
    // null for an ID they stored earlier.
    return instanceID != 0 ? InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly) : nullptr;
}

MeshRenderer* FindMeshRendererWithInstanceID(int32_t instanceID)
{
    Object* object = FindObjectWithInstanceID(instanceID);
    // The type must match exactly, which makes the static_cast valid; an object of a class derived
    // from MeshRenderer would be answered with null.
    return object != nullptr && object->GetType() == TypeOf<MeshRenderer>() ? static_cast<MeshRenderer*>(object)
                                                                            : nullptr;
}

Light* FindLightWithInstanceID(int32_t instanceID)
{
    Object* object = FindObjectWithInstanceID(instanceID);
    return object != nullptr && object->GetType() == TypeOf<Light>() ? static_cast<Light*>(object) : nullptr;
}

// --- renders ----------------------------------------------------------------------------------

Shader* FindMetaPass(const Material* material, ShaderLab::Pass*& pass, int& passIndex)
{
    // The outputs are reset first, so every way out without a match leaves null and -1, which is
    // what callers test instead of the returned shader.
    pass = nullptr;
    passIndex = -1;
    // A null material is looked up in the error shader. Callers that do not want its pass have to
    // test the material themselves, as DrawEntry and DrawRenderersMetaPass do.
    Shader* shader = material != nullptr ? material->GetShader() : GetErrorShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return shader;
    const int active = shader->GetActiveSubShaderIndex();
    // An active index outside the range falls back to sub-shader 0, which exists because a count
    // of 0 has already returned.
    const ShaderLab::SubShader& subShader =
        runtime->GetSubShader(active >= 0 && active < runtime->GetSubShaderCount() ? active : 0);
    // The search runs backwards, so the last meta pass wins: with meta passes at 1 and 3, the
    // answer is 3.
    for (int i = subShader.GetPassCount() - 1; i >= 0; --i)
    {
        ShaderLab::Pass* candidate = subShader.GetPass(i);
        if (candidate != nullptr && candidate->m_State.m_LightMode == kLightModeMeta)
        {
            pass = candidate;
            passIndex = i;
            break;
        }
    }
    return shader;
}

void DrawRenderersMetaPass(uint32_t flags, const dynamic_array<MetaPassRendererEntry>& renderers, bool isEmission)
{
    Material* defaultMaterial = GetStandardDefaultMaterial();
    ShaderLab::Pass* defaultPass = nullptr;
    int defaultPassIndex = -1;
    // Without this test a null default material would yield the error shader's pass. The index
    // stays -1 instead, and DrawEntry reports the subsets it cannot draw.
    if (defaultMaterial != nullptr)
        FindMetaPass(defaultMaterial, defaultPass, defaultPassIndex);
    // The controls are the same for the whole batch and have to be in the shared property sheet
    // before the first material's SetPass.
    SetMetaControls(flags, isEmission);
    dynamic_array<MaterialSubset> materials(kMemTempAlloc);
    for (const MetaPassRendererEntry& entry : renderers)
        DrawEntry(entry, flags, isEmission, defaultMaterial, defaultPassIndex, materials);
    ShaderPropertySheet& sheet = GetShaderPassState().properties;
    // The sheet belongs to the global pass state, so the controls are zeroed to keep later draws
    // from inheriting this selection.
    sheet.SetVector(s_MetaVertexControl.index, Vector4f(0, 0, 0, 0));
    sheet.SetVector(s_MetaFragmentControl.index, Vector4f(0, 0, 0, 0));
}

bool RenderMetaPassToImage(bool isEmission, const dynamic_array<MetaPassRendererEntry>& renderers, uint32_t flags,
                           Image& image, bool reorder)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    RenderTexture* target = GetTempRenderTexturePool()->GetTempBuffer(
        width, height, 0, int(RenderTextureFormat::RGBA8), 0, isEmission ? kRTReadWriteLinear : kRTReadWriteSRGB, 1);
    // Nothing has been changed yet at this point, neither the frame nor the device state, so there
    // is nothing to undo.
    if (target == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // A frame is ended below only if it was begun here; when called inside a running frame, the
    // function leaves that frame open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const bool sRGBWrite = device.GetSRGBWrite();
    // This has to agree with the target requested above: albedo is written with sRGB conversion
    // into an sRGB target, emission without it into a linear one.
    device.SetSRGBWrite(!isEmission);
    RenderTexture::SetActive(target, 0, -1, 0);
    device.Clear(kClearColorDepthStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);

    bool read = false;
    {
        // The block limits the lifetime of this object: its destructor runs before the target is
        // released and the frame ended.
        const SavedDeviceMatrices matrices(device);
        const bool invertProjection = device.GetInvertProjectionMatrix();
        Matrix4x4f ortho;
        // The unit square fills the target, and with identity view and world matrices the x and y
        // a vertex shader puts out in lightmap space map straight to texels. In a target 64 texels
        // wide, x = 0.25 falls at texel 16.
        ortho.SetOrtho(0, 1, 0, 1, -1, 1);
        device.SetInvertProjectionMatrix(false);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);

        DrawRenderersMetaPass(flags, renderers, isEmission);
        // Thin triangles that cover no texel centre still reach their texels
        // in wireframe; a device without wireframe draws them filled again.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(true);
        // The whole pass is repeated, not just the draws, because the first call ended by zeroing
        // the meta controls.
        DrawRenderersMetaPass(flags, renderers, isEmission);
        device.SetWireframe(wireframe);

        // The read has to come while the target is still active and the frame is open.
        read = device.ReadbackImage(0, 0, width, height, &image);
        // The engine's rows run bottom-up; a device that reads top-down is turned.
        if (read && GetGraphicsCaps().hasTopLeftTextureOrigin)
            image.FlipImageY();
        device.SetSRGBWrite(sRGBWrite);
        device.SetInvertProjectionMatrix(invertProjection);
    }
    GetTempRenderTexturePool()->ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    // Neither format nor row pitch is passed on, so reordering suits only tightly packed ARGB32
    // images such as the one RenderMetaImage creates.
    if (reorder)
        ReorderARGBToRGBA(image.GetImageData(), width, height);
    RenderTexture::SetActive(nullptr);
    // The result tells whether the readback worked, not whether anything was drawn: an empty
    // renderer list still succeeds, with the cleared image.
    return read;
}

namespace
{
bool RenderMetaImage(bool isEmission, int width, int height, const dynamic_array<MetaPassRendererEntry>& renderers,
                     uint8_t* output, int reductionSteps, int dilationPasses, uint32_t flags, bool process,
                     const TexelMap* chartMask)
{
    Image image(width, height, kTexFormatARGB32);
    // On failure the function returns before processing, so output is not written here. The image
    // is requested in RGBA order for ProcessMetaPassImage.
    if (!RenderMetaPassToImage(isEmission, renderers, flags, image, true))
        return false;
    ProcessMetaPassImage(image, output, reductionSteps, dilationPasses, process, chartMask);
    return true;
}
}  // namespace

bool RenderGIAlbedo(int width, int height, const dynamic_array<MetaPassRendererEntry>& renderers, uint8_t* output,
                    int reductionSteps, int dilationPasses, uint32_t flags, bool process, const TexelMap* chartMask)
{
    // IsGfxDevice is asked first because the unchecked getter is only meant for an existing
    // device. A null renderer is turned away as well, since it has no pixels to read back.
    const GfxDevice* device = IsGfxDevice() ? GetUncheckedGfxDevice() : nullptr;
    if (device == nullptr || device->GetRenderer() == kGfxRendererNull)
    {
        ErrorString(kGIAlbedoNeedsDevice);
        return false;
    }
    return RenderMetaImage(false, width, height, renderers, output, reductionSteps, dilationPasses, flags, process,
                           chartMask);
}

bool RenderGIEmission(int width, int height, const dynamic_array<MetaPassRendererEntry>& renderers, uint8_t* output,
                      int reductionSteps, int dilationPasses, uint32_t flags, bool process, const TexelMap* chartMask)
{
    // Passing true selects the linear target and limits the draws to materials that
    // MetaPassDrawsEmission accepts for these flags.
    return RenderMetaImage(true, width, height, renderers, output, reductionSteps, dilationPasses, flags, process,
                           chartMask);
}
