// The deferred light pass, in the order it runs: the pure rules; meshes and
// drawing; one light (keywords and values, shadows, the draws); the list.

#include "Runtime/RenderLoops/Deferred/DeferredLights.h"

#include <algorithm>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Lighting/ShadowMapCache.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Deferred/DeferredBuiltins.h"
#include "Runtime/RenderLoops/Deferred/DeferredGBuffer.h"
#include "Runtime/RenderLoops/Deferred/DeferredShading.h"
#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"

// --- Pure rules --------------------------------------------------------------------------------

bool IsLightDrawnAsQuad(const VisibleLight& light)
{
    // A directional light has no bounded volume to draw. A light that reaches across both the near
    // and the far plane has its front and its back faces clipped, so neither side covers its
    // pixels. A point light crossing just one plane still gets its mesh.
    return light.type == kLightDirectional || (light.mayCrossNearPlane && light.mayCrossFarPlane);
}

// Marking counts the depth failures of front and back faces, so neither may be clipped. It is
// limited to mode 0, which draws a single pass: a marked pass clears the volume bit as it goes,
// and a second one would find nothing left.
bool IsLightVolumeMarked(const VisibleLight& light, int lightmapMode)
{
    return !light.mayCrossNearPlane && !light.mayCrossFarPlane && lightmapMode == 0 &&
           (light.type == kLightSpot || light.type == kLightPoint);
}

int ChooseLightGeometry(int lightType, bool asQuad, float screenRectHeight)
{
    if (asQuad)
        return kLightGeometryQuad;
    // The comparison is strict: a height of 0.3 takes the fine sphere, exactly 0.25 the coarse
    // one.
    if (lightType == kLightPoint)
        return screenRectHeight > 0.25f ? kLightGeometryFineSphere : kLightGeometryCoarseSphere;
    // Types other than point and spot end up as a quad here even when asQuad is false.
    return lightType == kLightSpot ? kLightGeometryPyramid : kLightGeometryQuad;
}

LightStencil MakeLightPassStencil(int lightmapMode, std::uint32_t excludedLayerBits, bool marked, int passIndex)
{
    using namespace device_state;
    LightStencil stencil;
    GfxStencilState& s = stencil.state;
    s.stencilEnable = 1;
    // Zero in mode 0, which takes the unlit bit out of both the read mask and the reference, so
    // lightmapped and unlit pixels are treated alike.
    const std::uint32_t unlitTest = lightmapMode != 0 ? kDeferredStencilNoLightmap : 0u;
    // The excluded layer bits are in the read mask but not in the reference. A pixel with one of
    // them set therefore fails the equality test, and the light leaves that layer alone.
    s.readMask =
        std::uint8_t(kDeferredStencilGeometry | unlitTest | excludedLayerBits | (marked ? kDeferredStencilVolume : 0u));
    s.writeMask = marked ? std::uint8_t(kDeferredStencilVolume) : std::uint8_t(0xFF);
    s.stencilFuncFront = s.stencilFuncBack = kEqual;
    // A marked light zeroes the volume bit whether the stencil or depth test passes or fails, so
    // the next light's marking starts from a clear bit. An unmarked light keeps the stencil as it
    // is, which makes its wide write mask irrelevant.
    const std::uint8_t op = marked ? kZero : kKeep;
    s.stencilPassOpFront = s.stencilFailOpFront = s.stencilZFailOpFront = op;
    s.stencilPassOpBack = s.stencilFailOpBack = s.stencilZFailOpBack = op;
    // Pass 0 asks for the unlit bit set; pass 1 leaves it out of the reference while the read mask
    // still tests it, so it asks for the bit clear. In mode 2 the two passes thus split the
    // geometry into unlit and lightmapped pixels, and no pixel is lit twice. Mode 1 has pass 0
    // alone and lights just the unlit ones.
    stencil.reference =
        int(kDeferredStencilGeometry | (passIndex == 0 ? unlitTest : 0u) | (marked ? kDeferredStencilVolume : 0u));
    return stencil;
}

LightStencil MakeVolumeMarkStencil(std::uint32_t excludedLayerBits, int reference)
{
    using namespace device_state;
    LightStencil stencil;
    GfxStencilState& s = stencil.state;
    s.stencilEnable = 1;
    s.readMask = 0xFF;
    s.writeMask = std::uint8_t(kDeferredStencilVolume);
    // With layers excluded, a pixel whose whole stencil value equals the reference fails here and
    // stays unmarked. The light pass tests the excluded bits again by itself, so the exclusion
    // does not rest on this test.
    s.stencilFuncFront = s.stencilFuncBack = excludedLayerBits != 0 ? kNotEqual : kAlways;
    s.stencilPassOpFront = s.stencilPassOpBack = kKeep;
    s.stencilFailOpFront = s.stencilFailOpBack = kKeep;
    // Both faces are drawn and each depth failure flips the volume bit. A surface in front of the
    // volume hides both faces: two flips, unmarked. A surface inside hides the back face alone:
    // one flip, marked. A surface behind hides neither: no flip. This works only if the bit is
    // clear beforehand.
    s.stencilZFailOpFront = s.stencilZFailOpBack = kInvert;
    stencil.reference = reference | int(excludedLayerBits);
    return stencil;
}

// Returns false and leaves the matrix untouched for types without a mapping; the caller then keeps
// the device's present value.
bool ComputeDeferredWorldToLight(const SharedLightData& light, Matrix4x4f& matrix)
{
    Matrix4x4f toCookie;
    // Moves coordinates centred on the light's axis, -0.5 to 0.5, into the 0 to 1 range of a
    // texture.
    toCookie.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    switch (light.type)
    {
    case kLightPoint: matrix = light.worldToLocal; return true;
    case kLightDirectional: {
        // One cookie spans cookieSize units: with size 10, a point 5 units off the axis maps to
        // 0.5 + 0.5 = 1. Size 0 gives scale 0, so every point reads the centre of the cookie
        // instead of dividing by zero.
        const float s = light.cookieSize != 0.0f ? 1.0f / light.cookieSize : 0.0f;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(s, s, 0.0f));
        matrix = toCookie * scale * light.worldToLocal;
        return true;
    }
    case kLightSpot: {
        // A perspective of x and y scale cot(angle / 2) with its near plane at
        // 0 (the far plane drops out): clip w is -z in front of the light.
        Matrix4x4f projection;
        projection.Get(0, 0) = light.spotCotangent;
        projection.Get(1, 1) = light.spotCotangent;
        projection.Get(2, 2) = -1.0f;
        projection.Get(3, 2) = -1.0f;
        projection.Get(3, 3) = 0.0f;
        // The negative half scale cancels the negative w at the divide and halves the range. With
        // cotangent 1, a point at x = 2, z = 4 in light space gives x = -1, w = -4; the offset
        // adds 0.5 * w = -2, and -3 / -4 = 0.75. The cone's edge lands on 0 and 1.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        matrix = toCookie * projection * flip * light.worldToLocal;
        return true;
    }
    default: return false;
    }
}

// --- Meshes and drawing ----------------------------------------------------------------------------

Mesh* GetBuiltinMeshByInstanceID(std::int32_t& instanceID, const char* name)
{
    // The remembered id holds while the built-in resources still give it to
    // the name (they may have been made again since).
    const std::int32_t current = GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Mesh>(), name);
    if (current != 0 && current == instanceID)
        if (Mesh* mesh = PPtr<Mesh>(instanceID).Resolve())
            return mesh;
    // Reached on the first call, after the resources were remade, or when the remembered id no
    // longer resolves. A missing resource or one of another type stores id 0, which forces a new
    // lookup next time.
    Object* object = GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), name);
    Mesh* mesh = object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
    instanceID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    return mesh;
}

LightVolumeMeshes GetLightVolumeMeshes()
{
    // Instance ids outlive the call, not pointers, so a mesh that was destroyed and made again is
    // looked up anew rather than reached through a stale pointer.
    static std::int32_t s_Coarse = 0;
    static std::int32_t s_Fine = 0;
    static std::int32_t s_Pyramid = 0;
    LightVolumeMeshes meshes;
    meshes.coarseSphere = GetBuiltinMeshByInstanceID(s_Coarse, "icosahedron.fbx");
    meshes.fineSphere = GetBuiltinMeshByInstanceID(s_Fine, "icosphere.fbx");
    meshes.pyramid = GetBuiltinMeshByInstanceID(s_Pyramid, "pyramid.fbx");
    return meshes;
}

namespace
{
float LightRange(const SharedLightData& light)
{
    // Area lights keep their reach in a field of their own; the attenuation value and the mesh
    // scale both take it from here.
    return light.type == kLightArea ? light.areaRange : light.range;
}
}  // namespace

void DrawLightGeometry(GfxDevice& device, const Camera& camera, const VisibleLight& light, bool asQuad, int channels)
{
    const SharedLightData& data = *light.light;
    const int geometry = ChooseLightGeometry(light.type, asQuad, light.screenRects[0].height);
    if (geometry == kLightGeometryQuad)
    {
        // Placed a little beyond the near plane so that rounding does not clip it: a near distance
        // of 0.3 gives 0.3003.
        DrawViewportQuad(device, camera, channels, light.screenRects[0], camera.GetNear() * 1.001f);
        return;
    }
    const LightVolumeMeshes meshes = GetLightVolumeMeshes();
    const float range = LightRange(data);
    Matrix4x4f matrix;
    Mesh* mesh = nullptr;
    if (geometry == kLightGeometryPyramid)
    {
        mesh = meshes.pyramid;
        // The cotangent is that of half the spot angle, so range / cotangent is the cone's half
        // width at its far end: range 10 with cotangent 2 gives 5. A cotangent of 0 falls back to
        // the range to avoid the division.
        const float side = data.spotCotangent != 0.0f ? range / data.spotCotangent : range;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(side, side, range));
        matrix = data.localToWorld * scale;
    }
    else
    {
        mesh = geometry == kLightGeometryFineSphere ? meshes.fineSphere : meshes.coarseSphere;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(range, range, range));
        // A sphere needs no orientation, so only the light's position is used, and rotation or
        // scale in localToWorld has no effect.
        matrix.SetTranslate(data.GetPosition());
        matrix = matrix * scale;
    }
    if (mesh != nullptr)
        DrawMeshNowWithMatrix(1, *mesh, -1, matrix, std::uint32_t(channels));
}

// The result is the channel mask for the draw that follows. A negative value means that the pass
// could not be applied, and callers must then skip their draw.
int ApplyMaterialPass(Material& material, int pass, ShaderPassState& passContext)
{
    const Shader* shader = material.GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    return material.SetPass(pass, passContext, runtime->m_ActiveSubShader);
}

namespace
{
void SetRasterAndDepth(GfxDevice& device, std::int32_t cullMode, std::uint8_t depthFunc)
{
    GfxRasterState raster;
    raster.cullMode = cullMode;
    device.SetRasterState(device.CreateRasterState(raster));
    // Light geometry is tested against the scene's depth but must not write it, as later lights
    // and passes still read that depth.
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = depthFunc;
    device.SetDepthState(device.CreateDepthState(depth));
}

void SetStencil(GfxDevice& device, const LightStencil& stencil)
{
    device.SetStencilState(device.CreateStencilState(stencil.state), stencil.reference);
}
}  // namespace

int BeginVolumeStencilMark(GfxDevice& device, ShaderPassState& passContext, std::uint32_t excludedLayerBits,
                           int reference)
{
    Material* material = GetStencilWriteMaterial();
    // The material pass is applied first because it brings render states of its own; the blend,
    // raster, depth and stencil states below have to replace them.
    const int channels = material != nullptr ? ApplyMaterialPass(*material, 0, passContext) : -1;
    GfxBlendState blend;
    // No colour is written while marking; the mesh is there for its effect on the stencil alone.
    blend.renderTarget[0].writeMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    // Culling is off because the flip count in MakeVolumeMarkStencil needs front and back faces in
    // the same draw.
    SetRasterAndDepth(device, device_state::kCullOff, device_state::kLessEqual);
    SetStencil(device, MakeVolumeMarkStencil(excludedLayerBits, reference));
    return channels;
}

void RestoreColorWrites(GfxDevice& device)
{
    // Undoes the zero colour mask of BeginVolumeStencilMark, which sets it even when its material
    // could not be applied. DrawLight therefore calls this whether or not a mesh was marked.
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
}

void SetLightCookie(const SharedLightData& light, Material& material)
{
    // Without a cookie of its own a light takes the scene's spot cookie,
    // which a newly loaded scene may change.
    Texture* cookie = PPtr<Texture>(light.cookie).Resolve();
    if (cookie == nullptr)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            cookie = settings->GetSpotCookie();
    // Set even when null: the lights of a list share the material, and the previous light's cookie
    // would otherwise stay on it.
    material.SetTexture(g_RenderLoopPropertyIds.deferred.lightTexture0.index, cookie);
}

// --- One light ----------------------------------------------------------------------------------------

namespace
{
BuiltinShaderParamValues& Builtins()
{
    return GetGfxDevice().GetBuiltinParamValues();
}

// Step 1-4: keywords and the light's values.
void SetLightValues(const DeferredLightPassInput& input, const VisibleLight& light, Material& material, bool asQuad)
{
    // Keywords, properties and material are shared between lights, so these values are written
    // again for each one, and before DrawLight applies the pass that uses them.
    const SharedLightData& data = *light.light;
    ShaderPassState& state = GetShaderPassState();
    SetLightTypeKeywords(data, state.keywords);
    SetLightOcclusionMaskSelector(false, GetLightOcclusionInfo(data), state.keywords);
    Matrix4x4f worldToLight;
    if (ComputeDeferredWorldToLight(data, worldToLight))
        Builtins().GetMatrix(GetDeferredBuiltins().worldToLight) = worldToLight;
    SetLightCookie(data, material);

    const DeferredShadingPropertyIds& ids = g_RenderLoopPropertyIds.deferred;
    state.properties.SetFloat(ids.lightAsQuad.index, asQuad ? 1.0f : 0.0f);
    const float range = LightRange(data);
    const Vector3f position = data.GetPosition();
    const Vector3f direction = data.GetForward();
    // w holds 1 / range², so squared distance times w runs from 0 at the light to 1 at its range.
    // Range 10 gives 0.01, and a point 5 units away gives 0.25. A range of 0 stores 0.
    material.SetSheetVector(ids.lightPos.index, Vector4f(position.x, position.y, position.z,
                                                         range != 0.0f ? 1.0f / (range * range) : 0.0f));
    material.SetSheetVector(ids.lightDir.index, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    const ColorRGBAf& color = data.shaderRecord.color;
    material.SetSheetVector(ids.lightColor.index, Vector4f(color.r, color.g, color.b, color.a));
    material.SetTexture(g_RenderLoopPropertyIds.lightTextures.lightTextureB0.index, GetBuiltinTextures().attenuation);
    (void)input;
}

// The light's shadows (step 5). `shadowTexture` is what the light samples;
// `release` the temporaries to give back once it is drawn.
struct LightShadows
{
    RenderTexture* shadowTexture = nullptr;
    // A map that lives in the shadow cache is not listed here, since the cache owns it. A
    // directional light's collected mask is listed even when its map went to the cache.
    RenderTexture* release[2] = {};
};

void SetReceiverValues(const SharedLightData& light, const CachedShadowMap& data, RenderTexture& texture,
                       ShaderKeywordSet& keywords)
{
    BuiltinShaderParamValues& values = Builtins();
    const DeferredBuiltinIndices& b = GetDeferredBuiltins();
    // x is the light left in full shadow: strength 0.8 gives 0.2. SetPassShadowValues writes this
    // vector again for each pass, so the value here serves the work done before the light is
    // drawn.
    values.GetVector(b.lightShadowData) = Vector4f(1.0f - light.shadows.strength, 0.0f, 0.0f, 0.0f);
    // Point lights get no matrix; they rely on the light's position and inverse range instead.
    if (light.type == kLightSpot || light.type == kLightDirectional)
        values.GetMatrix(b.worldToShadow0) = data.worldToShadow[0];
    if (light.type == kLightDirectional)
    {
        Vector4f spheres[kMaxShadowCascades];
        for (int i = 0; i < kMaxShadowCascades; ++i)
            spheres[i] = Vector4f(data.splitSpheres[i][0], data.splitSpheres[i][1], data.splitSpheres[i][2],
                                  data.splitSpheres[i][3]);
        SetCascadeShaderGlobals(values, data.worldToShadow, data.setupValue0, data.splitDistances, spheres, keywords);
    }
    (void)texture;
}

void SetShadowTextureValues(RenderTexture& texture, Material& material)
{
    // Half a texel in texture coordinates, about 0.00049 for a width of 1024. The four offsets
    // point to the corners around a sample, and the lower limit of 1 prevents a division by zero.
    const float u = 0.5f / float(std::max(1, texture.GetDataWidth()));
    const float v = 0.5f / float(std::max(1, texture.GetDataHeight()));
    const Vector4f offsets[4] = {Vector4f(-u, -v, 0, 0), Vector4f(u, -v, 0, 0), Vector4f(-u, v, 0, 0),
                                 Vector4f(u, v, 0, 0)};
    // Relies on the four shadow offset parameters having consecutive indices.
    for (int i = 0; i < 4; ++i)
        Builtins().GetVector(GetDeferredBuiltins().shadowOffsets0 + i) = offsets[i];
    material.SetTexture(g_RenderLoopPropertyIds.deferred.shadowMapTexture.index, &texture);
}

LightShadows RenderLightShadows(const DeferredLightPassInput& input, const DeferredLightEntry& entry,
                                Material& material)
{
    LightShadows result;
    const VisibleLight& light = *entry.light;
    const SharedLightData& data = *light.light;
    ShaderPassState& state = GetShaderPassState();
    GfxDevice& device = GetGfxDevice();
    const bool wanted = input.shadows != 0 && (entry.job != nullptr || entry.cached != nullptr);
    if (!wanted)
    {
        // Keywords persist in the shared state, so an unshadowed light has to remove those of the
        // light before it.
        ClearShadowKeywords(state.keywords);
        return result;
    }
    RenderLoopContext& context = *input.context;
    // Drawing shadow maps and the screen-space mask changes the device's matrices; the camera's
    // are kept here and put back at the end for the light's own geometry.
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    // The quality setting can lower the light's shadow type but not raise it: type 2 under setting
    // 1 becomes 1, while type 1 under setting 2 stays 1.
    const int shadowType = data.shadows.type == 2 && input.shadows == 1 ? 1 : data.shadows.type;
    SetShadowKeywords(state.keywords, data.type, shadowType, input.shadowProjection, false, true);
    device.SetViewMatrix(context.worldToCamera);

    CachedShadowMap shadowData;
    const bool fromCache = entry.cached != nullptr;
    if (fromCache)
    {
        shadowData = *entry.cached;
        if (data.type == kLightPoint)
        {
            // RenderShadowMap is not run for a cached map, so the position and inverse range are
            // set here. This w is 1 / range, 0.1 for range 10, unlike the squared form in the
            // light position vector.
            const Vector3f p = data.GetPosition();
            Builtins().GetVector(GetDeferredBuiltins().lightPositionRange) =
                Vector4f(p.x, p.y, p.z, data.range != 0.0f ? 1.0f / data.range : 0.0f);
        }
    }
    else
    {
        shadowData.shadowMap = RenderShadowMap(*entry.job, state, 0);  // tells the device shadows start
        CopyShadowMapData(*entry.job, shadowData);
    }
    RenderTexture* map = shadowData.shadowMap;
    // A map rendered here stays for the forward objects that receive its
    // shadows, in the camera's cache, which then owns it.
    ShadowMapCache* cache = context.shadowMapCache;
    // A directional map is kept only where the graphics tier uses cascaded shadow maps; a map that
    // came from the cache is not inserted again.
    const bool store = !fromCache && map != nullptr && cache != nullptr && input.forwardReceiversInRange &&
                       !(data.type == kLightDirectional && !TierUsesCascadedShadowMaps());
    if (map != nullptr)
    {
        // Must come before the collection below, which needs this light's matrices and cascade
        // values.
        SetReceiverValues(data, shadowData, *map, state.keywords);
        result.shadowTexture = map;
        if (data.type == kLightDirectional && !fromCache)
        {
            const DeferredCameraTarget& target = *input.cameraTarget;
            // The map is not put in release on this path; the !store argument tells the collection
            // whether the map is free or still wanted by the cache.
            RenderTexture* mask = CollectScreenSpaceShadows(context, target.width, target.height, map, !store,
                                                            shadowType, input.shadowProjection, state, 0);
            result.shadowTexture = mask;
            result.release[0] = mask;
        }
        else if (!fromCache && !store)
            result.release[0] = map;
        if (store)
            cache->Insert(shadowData, std::uint32_t(data.ownerInstanceID));
    }
    // Also covers a map or mask that could not be made: the shadow keywords set earlier are
    // removed again, so the shader does not sample a texture that is absent and the light is drawn
    // unshadowed.
    if (result.shadowTexture != nullptr)
        SetShadowTextureValues(*result.shadowTexture, material);
    else
        ClearShadowKeywords(state.keywords);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetOddNegativeScale(false);
    return result;
}

// Step 6: the lighting target (made first by the light pre-pass's first
// light) and the camera's depth current.
void ActivateLightTarget(const DeferredLightPassInput& input, DeferredLightTarget& target)
{
    GfxDevice& device = GetGfxDevice();
    const DeferredCameraTarget& camera = *input.cameraTarget;
    // Only the first light gets here with no texture. If the allocation fails the texture stays
    // null, RenderDeferredLight skips the draw, and the next light tries again.
    if (target.texture == nullptr && target.legacy)
    {
        const int format = target.hdr ? device.GetDefaultHDRRenderTextureFormat() : int(RenderTextureFormat::RGBA8);
        target.texture = GetDeferredTemporary(kBuiltinLightBuffer, camera.width, camera.height, 0, format,
                                              kRTReadWriteLinear, "Light Buffer");
        if (target.texture == nullptr)
            return;
        RenderSurfaceBase* color = target.texture->GetColorSurface();
        // The old contents may be dropped because the clear follows at once.
        SetDeferredTargets(1, &color, camera.depth, target.texture, kActivateKeepViewport | kActivateColorDontCare);
        // The start value is neutral for how lights accumulate: 0 where they are added, 1 where
        // they are multiplied.
        const float clear = target.hdr ? 0.0f : 1.0f;
        device.Clear(kGfxClearColor, ColorRGBAf(clear, clear, clear, clear), 1.0f, 0);
        return;
    }
    if (target.texture == nullptr)
        return;
    RenderSurfaceBase* color = target.color != nullptr ? target.color : target.texture->GetColorSurface();
    // Lights without a new shadow map leave the targets bound, which spares a switch. With
    // parallel rendering the targets are set every time.
    if (device.GetActiveRenderColorSurface(0) == color && device.GetActiveRenderDepthSurface() == camera.depth &&
        !GetShaderPassState().parallelRendering)
        return;
    // No don't-care flag here, as the target already holds the light of earlier draws.
    SetDeferredTargets(1, &color, camera.depth, target.texture, kActivateKeepViewport);
}

// Step 10's values of pass i.
void SetPassShadowValues(const Vector4f& shadowData, float strength, int lightmapMode, int passIndex)
{
    BuiltinShaderParamValues& values = Builtins();
    const DeferredBuiltinIndices& b = GetDeferredBuiltins();
    const Vector4f& d = shadowData;
    // The else branch is reached only by the second pass of mode 2, the one for lightmapped
    // pixels. There the full fade vector goes to lightmapFade and the shadow data's z and w become
    // 0; in the other cases it is the fade vector that has them zeroed.
    if (passIndex == 0 || lightmapMode == 0)
    {
        values.GetVector(b.lightmapFade) = Vector4f(d.x, d.y, 0.0f, 0.0f);
        values.GetVector(b.lightShadowData) = Vector4f(1.0f - strength, d.y, d.z, d.w);
    }
    else
    {
        values.GetVector(b.lightmapFade) = d;
        values.GetVector(b.lightShadowData) = Vector4f(1.0f - strength, d.y, 0.0f, 0.0f);
    }
}

// Steps 7-10: the marking and the light's passes.
void DrawLight(const DeferredLightPassInput& input, const DeferredLightEntry& entry, DeferredLightTarget& target,
               bool asQuad)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    const VisibleLight& light = *entry.light;
    const Camera& camera = *input.context->camera;
    Material& material = *target.material;
    const int mode = entry.lightmapMode;
    const int passCount = mode == 2 ? 2 : 1;
    const bool marked = IsLightVolumeMarked(light, mode);
    const std::uint32_t excluded = GetExcludedLayerStencilMask(*input.layerStencilMap, light.cullingMask);
    // An inverted projection reverses the winding of the quad, and the back-face culling set below
    // would discard it. The value -1 after the loop lifts the override.
    const bool forceCullOff = asQuad && device.GetInvertProjectionMatrix() && !target.legacy;
    if (forceCullOff)
        device.SetForceCullMode(device_state::kCullOff);
    // Lives until the function returns, so the orthographic projection set for a quad lasts
    // through the light's passes and no further.
    const SavedViewProjectionMatrices saved(device);
    if (asQuad)
        SetFullScreenOrthoProjection(device, 0.0f, camera.GetFar());

    // A marked light is never a quad: marking needs both planes uncrossed, while a quad needs a
    // directional light or both crossed. Hence the false passed to DrawLightGeometry.
    if (marked)
    {
        const int channels =
            BeginVolumeStencilMark(device, state, excluded, int(kDeferredStencilGeometry | kDeferredStencilNoLightmap));
        if (channels >= 0)
            DrawLightGeometry(device, camera, light, false, channels);
        RestoreColorWrites(device);
    }
    const DeferredShadingPropertyIds& ids = g_RenderLoopPropertyIds.deferred;
    for (int i = 0; i < passCount; ++i)
    {
        SetPassShadowValues(input.shadowData, light.light->shadows.strength, mode, i);
        if (!target.legacy)
        {
            // One and One add the light to the target. DstColor and Zero multiply instead: 0.5
            // already there and 0.5 drawn leave 0.25. The factors are material properties, so they
            // must be set before the pass is applied.
            material.SetFloat(ids.srcBlend.index, target.hdr ? device_state::kBlendOne : device_state::kBlendDstColor);
            material.SetFloat(ids.dstBlend.index, target.hdr ? device_state::kBlendOne : device_state::kBlendZero);
        }
        const int channels = ApplyMaterialPass(material, target.pass, state);
        if (channels < 0)
            continue;
        // Stencil, raster and depth states follow the material pass, since applying it would
        // replace them.
        SetStencil(device, MakeLightPassStencil(mode, excluded, marked, i));
        // When the near plane may cut the volume, its front faces can be missing, so the back
        // faces are drawn and light the surfaces in front of them. Otherwise the front faces are
        // drawn and light the surfaces behind them; a crossed far plane does not harm those.
        const bool insideNearOnly = (light.type == kLightSpot || light.type == kLightPoint) &&
                                    light.mayCrossNearPlane && !light.mayCrossFarPlane;
        if (insideNearOnly)
            SetRasterAndDepth(device, device_state::kCullFront, device_state::kGreater);
        else
            SetRasterAndDepth(device, device_state::kCullBack, device_state::kLessEqual);
        DrawLightGeometry(device, camera, light, asQuad, channels);
    }
    if (forceCullOff)
        device.SetForceCullMode(-1);
}
}  // namespace

void RenderDeferredLight(const DeferredLightPassInput& input, const DeferredLightEntry& entry,
                         DeferredLightTarget& target)
{
    if (entry.light == nullptr || entry.light->light == nullptr || target.material == nullptr ||
        input.context == nullptr || input.context->camera == nullptr)
        return;
    const VisibleLight& light = *entry.light;
    const bool asQuad = IsLightDrawnAsQuad(light);
    SetLightValues(input, light, *target.material, asQuad);
    if (target.legacy)
        ActivateLightTarget(input, target);  // the light buffer exists before the first shadow map
    const LightShadows shadows = RenderLightShadows(input, entry, *target.material);
    // Rendering shadows switches render targets, so the light target is bound again before the
    // draw, also when the legacy path has already made it.
    ActivateLightTarget(input, target);
    if (target.texture != nullptr)
        DrawLight(input, entry, target, asQuad);
    // Released only after the draw, which samples them.
    for (RenderTexture* texture : shadows.release)
    {
        RenderTexture* released = texture;
        ReleaseTemporaryShadowTexture(released);
    }
    // The material keeps no texture of the pool past its light.
    if (shadows.shadowTexture != nullptr)
        target.material->SetTexture(g_RenderLoopPropertyIds.deferred.shadowMapTexture.index, nullptr);
}

// --- The list -------------------------------------------------------------------------------------------

void RenderDeferredLightList(DeferredLightPassInput& input, const DeferredLightList& list, DeferredLightTarget& target)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    // The current quality level overrides the shadow fields of the caller's input for the whole
    // list; without quality settings they stay as passed.
    if (const QualitySettings* quality = GetQualitySettingsPtr())
    {
        input.shadows = quality->GetCurrent().shadows;
        input.shadowProjection = quality->GetCurrent().shadowProjection;
    }
    // The result is unused: the call looks up the meshes before any device state is changed.
    GetLightVolumeMeshes();
    const int renderMode = device.GetRenderModeFlag();
    device.SetRenderModeFlag(0);
    device.SetOddNegativeScale(false);
    input.stencilOff = device.CreateStencilState(GfxStencilState());
    {
        // The inner block bounds this object's life, so the matrices come back before the render
        // mode flag is restored.
        const SavedDeviceMatrices saved(device);
        device.SetWorldMatrix(Matrix4x4f::identity);
        RunDeferredCameraEvent(input.context->camera, kCameraEventBeforeLighting);
        for (const DeferredLightEntry& entry : list.entries)
            RenderDeferredLight(input, entry, target);
        // The main light is held apart from the entries and drawn after them; a null light means
        // there is none.
        if (list.mainLight.light != nullptr)
            RenderDeferredLight(input, list.mainLight, target);
        // Keeps the last light's shadow keywords and stencil test from leaking into whatever is
        // drawn next.
        ClearShadowKeywords(state.keywords);
        device.SetStencilState(input.stencilOff, 0);
    }
    device.SetRenderModeFlag(renderMode);
}

void RenderDeferredLights(DeferredRenderLoop& loop, const DeferredLightList& list,
                          const DeferredCameraTarget& cameraTarget, RenderTexture* const gbuffer[],
                          const Vector4f& shadowData, DeferredLightTarget& target, bool forwardReceiversInRange)
{
    ShaderPassState& state = GetShaderPassState();
    // Index 2 is the normals target. It is bound under both property names, so shaders reading
    // either one see the same texture.
    if (RenderTexture* normals = gbuffer[2])
    {
        const DeferredShadingPropertyIds& ids = g_RenderLoopPropertyIds.deferred;
        const TextureBindingSource binding = MakeTextureBindingSource(*normals);
        state.properties.SetTexture(ids.cameraNormalsTexture.index, &binding);
        state.properties.SetTexture(ids.lastCameraNormalsTexture.index, &binding);
    }
    // The shadow quality fields and the disabled stencil state are not set here;
    // RenderDeferredLightList fills them in.
    DeferredLightPassInput input;
    input.context = loop.context;
    input.layerStencilMap = &loop.layerStencilMap;
    input.cameraTarget = &cameraTarget;
    input.shadowData = shadowData;
    input.forwardReceiversInRange = forwardReceiversInRange;
    RenderDeferredLightList(input, list, target);
    // Runs after the list has restored matrices and render mode, whereas the before-lighting event
    // runs inside that scope, with the world matrix at identity.
    RunDeferredCameraEvent(loop.context->camera, kCameraEventAfterLighting);
}
