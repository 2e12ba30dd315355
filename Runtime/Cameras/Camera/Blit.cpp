/*
 * Draws full-screen quads with a material pass, for plain copies and for material effects alike.
 * BlitTexture picks a cached copy material and calls BlitWithMaterial, which holds the material's
 * shared data for the length of the call and passes it to BlitMaterialPasses. That function checks
 * shader and pass first, then saves the device state in a scope object, sets the target, and draws
 * one quad per pass. The copy materials sit in process-wide slots that are filled on demand. The
 * last functions work on a target's surfaces without drawing.
 */
#include "Runtime/Cameras/Camera/Blit.h"

#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/GfxDevice/BlitQuad.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/RenderTextureCameraServices.h"

namespace
{
constexpr int kBlitMaterialHideFlags = 61;
// m_LightmapFormat of a texture whose image fills only part of the GPU
// texture.
constexpr int kPaddedTextureLightmapFormat = 6;
// These are the dimensions for which SetBlitTarget passes depthSlice on; a target of another
// dimension gets slice 0. The 2D array value also selects the array copy shader in BlitTexture.
constexpr int kDimensionTexture3D = 3;
constexpr int kDimensionTexture2DArray = 5;
constexpr int kDimensionCubeArray = 6;
// The store mode that keeps a multisampled surface's contents.
constexpr std::uint8_t kStoreModeKeep = 4;

const char* const kBlitShaderMissingMessage = "Unable to use Blit. Shader is not yet initialized!";
const char* const kArrayBlitShaderMissingMessage =
    "Unable to use Blit from Texture Array. Shader is not yet initialized!";

// One slot for each built-in copy shader. Null means not made yet, or that the shader was missing
// at the last try.
struct BlitMaterials
{
    Material* copy = nullptr;
    Material* arrayCopy = nullptr;
    Material* depthCopy = nullptr;
};
BlitMaterials s_BlitMaterials;

// The slots hold raw pointers, so they are cleared at clean-up. A blit after that finds them empty
// and makes new materials.
StaticInitCleanupRegistration s_BlitMaterialsCleanup(nullptr, &ResetBlitMaterials, 0);

// Puts the device state a blit changes back on every exit.
class BlitStateScope
{
public:
    // The snapshots are taken here, so the scope must be built before the first change to the
    // device or to the keywords.
    BlitStateScope(GfxDevice& device, ShaderPassState& state)
        : m_Matrices(device), m_Device(device), m_State(state), m_Wireframe(device.GetWireframe()),
          m_Keywords(state.keywords)
    {
    }
    ~BlitStateScope()
    {
        // BlitMaterialPasses adds the material's keywords to the shared pass state; without this
        // line they would leak into whatever is drawn next.
        m_State.keywords = m_Keywords;
        m_Device.SetWireframe(m_Wireframe);
    }
    // A copy would write the saved state back a second time, possibly over later changes.
    BlitStateScope(const BlitStateScope&) = delete;
    BlitStateScope& operator=(const BlitStateScope&) = delete;

private:
    // Destroyed last: the matrices are restored after the other state.
    SavedDeviceMatrices m_Matrices;
    GfxDevice& m_Device;
    ShaderPassState& m_State;
    bool m_Wireframe;
    // Held by value, not by reference, because state.keywords itself is changed while the scope
    // lives.
    ShaderKeywordSet m_Keywords;
};

// The texture-coordinate rectangle of the source: the part of the GPU
// texture its image fills.
Rectf GetSourceTexCoords(const Texture* source)
{
    Rectf rect(0.0f, 0.0f, 1.0f, 1.0f);
    if (source != nullptr && source->GetLightmapFormat() == kPaddedTextureLightmapFormat && source->GetGPUWidth() > 0 &&
        source->GetGPUHeight() > 0)
    {
        // An image of 96 by 48 in a GPU texture of 128 by 64 gives 0.75 by 0.75, so the quad does
        // not sample the padding. The size tests above keep both divisions away from zero.
        rect.width = static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGPUWidth());
        rect.height = static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGPUHeight());
    }
    return rect;
}

// A negative texel height marks a texture stored upside down. The result reaches DrawBlitQuad as
// its flip argument; a null source counts as upright.
bool IsStoredUpsideDown(const Texture* source)
{
    if (source == nullptr)
        return false;
    float texelWidth = 0.0f, texelHeight = 0.0f;
    source->GetTexelSize(texelWidth, texelHeight);
    return texelHeight < 0.0f;
}

// Every scale-and-offset value a blit's shaders may read gets the blit's.
void SetBlitTextureScaleOffset(ShaderPropertySheet& sheet, const ShaderPropertySheet& materialSheet,
                               bool setMainTexture, const Vector2f& scale, const Vector2f& offset)
{
    // Scale goes into x and y, offset into z and w, so a default blit writes (1, 1, 0, 0).
    const Vector4f value(scale.x, scale.y, offset.x, offset.y);
    if (setMainTexture)
        sheet.SetTextureScaleOffset(g_CameraModuleNames.blitMainTex.index, scale, offset);
    // Walks the material's texture properties only to find their scale-and-offset companions; a
    // negative index means there is none. The values go into the per-draw sheet, and the
    // material's own sheet stays unchanged.
    for (int entry = materialSheet.GetKindBegin(kShaderPropertyTexture);
         entry < materialSheet.GetKindEnd(kShaderPropertyTexture); ++entry)
    {
        const int companion = materialSheet.GetTextureCompanionIndex(entry, kTextureCompanionScaleOffset);
        if (companion >= 0)
            sheet.SetVector(materialSheet.GetNameID(companion), value);
    }
    // The camera depth textures need not be among the material's own properties, so the loop above
    // could miss them. They are written for every blit.
    for (const FastPropertyName* name :
         {&g_CameraModuleNames.cameraDepthTextureST, &g_CameraModuleNames.cameraDepthNormalsTextureST,
          &g_CameraModuleNames.lastCameraDepthTextureST, &g_CameraModuleNames.lastCameraDepthNormalsTextureST})
        sheet.SetVector(name->index, value);
}

// The surfaces of the texture, or of the back buffer for null.
void GetTargetSurfaces(GfxDevice& device, RenderTexture* texture, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    // Only reads the surfaces. SetBlitTarget and DiscardRenderTargetContents call Create on the
    // texture beforehand; SetTargetStoreMode does not, and tests the colour surface for null
    // instead.
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
        return;
    }
    color = device.GetBackBufferColorSurface().object;
    depth = device.GetBackBufferDepthSurface().object;
}

// The current picture's rectangle: the current camera's, else the whole
// destination.
RectInt GetGrabRect(const RenderTexture& destination)
{
    CurrentCameraInfo camera;
    RenderTextureCameraServices* cameras = g_RenderTextureCameraServices.Get();
    // Both a missing camera service and the lack of a current camera lead to the whole-destination
    // rectangle below.
    if (cameras != nullptr && cameras->GetCurrentCamera(camera))
        return RoundRectToPixels(Rectf(static_cast<float>(camera.pixelRect.x), static_cast<float>(camera.pixelRect.y),
                                       static_cast<float>(camera.pixelRect.width),
                                       static_cast<float>(camera.pixelRect.height)));
    return RoundRectToPixels(Rectf(0.0f, 0.0f, static_cast<float>(destination.GetDataWidth()),
                                   static_cast<float>(destination.GetDataHeight())));
}
}  // namespace

// --- built-in materials -------------------------------------------------------------------

Material* GetCachedBuiltinMaterial(Material*& slot, const char* shaderName, const char* missingMessage)
{
    // A filled slot is returned without looking at shaderName, so a slot must always be used with
    // the same shader name.
    if (slot != nullptr)
        return slot;
    const ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        if (missingMessage != nullptr)
            ErrorString(missingMessage);
        return nullptr;
    }
    slot = Material::CreateMaterial(shader, kBlitMaterialHideFlags);
    return slot;
}

// Array copies have their own slot and message, so a missing array shader does not stop copies
// from ordinary textures.
Material* GetBlitCopyMaterial(bool fromTextureArray)
{
    if (fromTextureArray)
        return GetCachedBuiltinMaterial(s_BlitMaterials.arrayCopy, "Hidden/VR/BlitCopyFromTexArray",
                                        kArrayBlitShaderMissingMessage);
    return GetCachedBuiltinMaterial(s_BlitMaterials.copy, "Hidden/BlitCopy", kBlitShaderMissingMessage);
}

Material* GetBlitCopyDepthMaterial()
{
    return GetCachedBuiltinMaterial(s_BlitMaterials.depthCopy, "Hidden/BlitCopyDepth", kBlitShaderMissingMessage);
}

// The unused pointer parameter gives the function the shape the clean-up registration takes.
void ResetBlitMaterials(void*)
{
    s_BlitMaterials = BlitMaterials();
}

// --- blits ------------------------------------------------------------------------------------

void BlitTexture(ShaderPassState& state, Texture* source, RenderTexture* destination, int depthSlice)
{
    if (source == nullptr && destination != nullptr)
    {
        const RectInt rect = GetGrabRect(*destination);
        destination->GrabPixels(rect.x, rect.y, rect.width, rect.height);
        return;
    }
    // This also catches a null source with a null destination, which the test above lets through.
    // From here on source is not null and may be dereferenced.
    if (source == destination)
        return;
    Material* material = nullptr;
    // Depth is tested before the dimension, so a depth texture that is also an array gets the
    // depth material.
    if (source->IsDepthTexture())
        material = GetBlitCopyDepthMaterial();
    else
        material = GetBlitCopyMaterial(source->GetDimension() == kDimensionTexture2DArray);
    if (material == nullptr)
        return;
    // The main-texture flag is left out on purpose of the call: BlitWithMaterial adds it when the
    // material has the property. Pass -1 draws every pass of the copy shader.
    BlitWithMaterial(state, source, destination, depthSlice, *material, -1, kBlitSetRenderTarget, -1);
}

void BlitWithMaterial(ShaderPassState& state, Texture* source, RenderTexture* destination, int depthSlice,
                      Material& material, int pass, std::uint32_t flags, int cubeFace, const Vector2f& scale,
                      const Vector2f& offset)
{
    // A reference of our own to up-to-date shared data: the material builds
    // and hashes first when its data is stale.
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    // Nothing was acquired in this case, so there is nothing to release either.
    if (data == nullptr)
        return;
    Shader* shader = material.GetShader();
    if ((flags & kBlitSetMainTexture) == 0 && material.HasProperty(g_CameraModuleNames.blitMainTex.index))
        flags |= kBlitSetMainTexture;
    BlitMaterialPasses(state, source, destination, depthSlice, *data, material.GetName(), shader, pass, flags, cubeFace,
                       scale, offset);
    // The draws read the shared data through a plain reference, so the release has to come after
    // them. Any early return added between the acquire and this line must release too.
    ReleaseSharedMaterialData(data);
}

// All checks come before the scope object, so a rejected blit leaves target, matrices and keywords
// alone. After that the order matters: save, change state, set the target, add keywords, then
// apply and draw each pass.
void BlitMaterialPasses(ShaderPassState& state, Texture* source, RenderTexture* destination, int depthSlice,
                        const SharedMaterialData& material, const char* materialName, Shader* shader, int pass,
                        std::uint32_t flags, int cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    const ShaderLab::RuntimeShader* form = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (form == nullptr || form->GetSubShaderCount() == 0)
    {
        // Nothing to draw with; said once per shader rather than every frame.
        const core::string message = core::string("Graphics.Blit: shader \"") +
                                     (shader != nullptr ? shader->GetName() : "") + "\" of material \"" + materialName +
                                     "\" has no subshader to draw with";
        ReportErrorOnce(message.c_str(), kModeError, shader != nullptr ? shader->GetInstanceID() : 0);
        return;
    }
    const ShaderLab::SubShader& subShader = form->GetSubShader(0);
    const int count = subShader.GetPassCount();
    // With 3 passes, the values -1 to 2 are accepted and 3 is reported. The pass counts of other
    // subshaders play no part, since only subshader 0 is drawn.
    if (pass < -1 || pass >= count)
    {
        ReportFormat(kModeError, 0, "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                     materialName, count);
        return;
    }
    // The passes form a half-open range. With 3 passes, -1 gives 0 up to 3 and so three draws;
    // pass 1 gives 1 up to 2 and so one draw.
    const int firstPass = pass == -1 ? 0 : pass;
    const int endPass = pass == -1 ? count : pass + 1;

    GfxDevice& device = GetGfxDevice();
    BlitStateScope restore(device, state);
    device.SetWireframe(false);
    SetFullScreenOrthoProjection(device, kFullScreenNearPlane, kFullScreenFarPlane);
    SetBlitTarget(device, destination, depthSlice, flags, cubeFace);

    const bool flipped = IsStoredUpsideDown(source);
    const Rectf texCoords = GetSourceTexCoords(source);
    // Must come before ApplyPass, which is given this state. The keywords are added to those
    // already set, not put in their place.
    state.keywords |= material.m_KeywordSet;

    ShaderPropertySheet perDraw(kMemTempAlloc);
    const bool setMainTexture = (flags & kBlitSetMainTexture) != 0;
    // With a null source no texture is bound here, but the scale and offset values are still set
    // below.
    if (setMainTexture && source != nullptr)
    {
        const TextureBindingSource binding = MakeTextureBindingSource(*source);
        perDraw.SetTexture(g_CameraModuleNames.blitMainTex.index, &binding);
    }
    SetBlitTextureScaleOffset(perDraw, material.m_Properties, setMainTexture, scale, offset);

    for (int p = firstPass; p < endPass; ++p)
    {
        // ApplyPass runs before the per-draw sheet is handed over, so the blit's texture and scale
        // values follow the material's own. It has to run for each pass, as its result tells
        // DrawBlitQuad which vertex channels to supply.
        const int channels =
            subShader.GetPass(p)->ApplyPass(material.m_StateKey, &material.m_Properties, state, shader, p, nullptr);
        device.SetShaderPropertiesCopied(perDraw);
        DrawBlitQuad(device, static_cast<std::uint32_t>(channels), flipped, texCoords);
    }
}

// --- the destination ---------------------------------------------------------------------

void SetBlitTarget(GfxDevice& device, RenderTexture* destination, int depthSlice, std::uint32_t flags, int cubeFace)
{
    bool setTarget = (flags & kBlitSetRenderTarget) != 0;
    int surfaceFlags = 0;
    const RenderTexture* active = RenderTexture::GetActive(0);
    // Leaving a multisampled target forces a target change even if the caller did not ask for one,
    // and adds the resolve flag to it.
    if (active != nullptr && active->GetAntiAliasing() > 1)
    {
        setTarget = true;
        surfaceFlags = kActivateResolveAll;
    }
    if (!setTarget && !device.HasActiveRandomWriteTargets())
        return;

    // A destination whose surfaces cannot be made is replaced by the back
    // buffer, and then the back buffer is what is active: naming the
    // destination would make every later GetActive lie.
    RenderTexture* target = destination != nullptr && destination->Create() ? destination : nullptr;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    GetTargetSurfaces(device, target, color, depth);
    int slice = 0;
    if (target != nullptr)
    {
        // For other dimensions depthSlice is dropped, while cubeFace is passed on for every
        // target.
        const int dimension = target->GetDimension();
        if (dimension == kDimensionTexture3D || dimension == kDimensionTexture2DArray ||
            dimension == kDimensionCubeArray)
            slice = depthSlice;
    }
    RenderTexture::SetActiveSurfaces(1, &color, depth, target, 0, cubeFace, slice, surfaceFlags);
}

void DiscardRenderTargetContents(RenderTexture* texture)
{
    // A texture whose surfaces cannot be made is left alone. Null skips this test and goes on to
    // the back buffer's surfaces.
    if (texture != nullptr && !texture->Create())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    GetTargetSurfaces(device, texture, color, depth);
    // Only a colour surface that is not marked as a back buffer is discarded; for a marked or
    // missing one the call does nothing.
    if (color != nullptr && color->backBuffer == 0)
    {
        RenderSurfaceHandle handle(color);
        device.DiscardContents(handle);
    }
    // The depth surface's contents need no telling on our devices: both
    // back ends load and keep depth by the pass set-up alone.
}

void SetTargetStoreMode(RenderTexture* texture, bool on)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    GetTargetSurfaces(GetGfxDevice(), texture, color, depth);
    // The colour surface's sample count decides for both surfaces. With one sample, neither store
    // mode is touched.
    if (color == nullptr || color->samples <= 1)
        return;
    // The store mode travels with the surface to its next activation.
    const std::uint8_t mode = on ? kStoreModeKeep : 0;
    color->storeAction = mode;
    if (depth != nullptr)
        depth->storeAction = mode;
}
