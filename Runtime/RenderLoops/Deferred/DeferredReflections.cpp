// Deferred reflections, in the order they run: the probe order and the
// target format; the probe values; the default reflection; the probes; the
// copy into the lighting target.

#include "Runtime/RenderLoops/Deferred/DeferredReflections.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/RenderLoops/Batching/DynamicPropertySheet.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Deferred/DeferredLights.h"
#include "Runtime/RenderLoops/Deferred/DeferredShading.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture.h"

// --- The probe order and the target format -------------------------------------------------------

namespace
{
// The squared length of the box's half-extents is enough to order sizes, so no square root is
// taken. A missing probe or missing data counts as size 0 and so ranks as the smallest box.
float ExtentLengthSquared(const DeferredReflectionProbe* probe)
{
    if (probe == nullptr || probe->data == nullptr)
        return 0.0f;
    const Vector3f& e = probe->box.m_Extent;
    return e.x * e.x + e.y * e.y + e.z * e.z;
}

// A probe without data ranks as importance 1, so the comparison stays defined for null entries.
int ImportanceOf(const DeferredReflectionProbe* probe)
{
    return probe != nullptr && probe->data != nullptr ? probe->data->importance : 1;
}
}  // namespace

// Sorts ascending by importance, because the probes are alpha-blended over one another and the
// last one drawn dominates where boxes overlap.
bool CompareReflectionProbes(const DeferredReflectionProbe* a, const DeferredReflectionProbe* b)
{
    const int importanceA = ImportanceOf(a);
    const int importanceB = ImportanceOf(b);
    if (importanceA != importanceB)
        return importanceA < importanceB;
    // At equal importance the larger box goes first, so a small probe inside it is drawn on top:
    // half-extents (10, 10, 10) give 300 and come before (1, 1, 1) with 3. The strict comparison
    // returns false both ways for equal probes, which std::sort requires; their relative order is
    // then unspecified.
    return ExtentLengthSquared(a) > ExtentLengthSquared(b);
}

// Falls through from the best format to the plainest. Missing graphics settings count as a tier
// without HDR, and a failed HDR choice still tries the 10-bit format before the default one.
int ChooseReflectionTargetFormat(bool hdr)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const TierGraphicsSettings* tier = settings != nullptr ? &settings->GetTierSettings(caps.graphicsTier) : nullptr;
    GfxDevice* device = GetUncheckedGfxDevice();
    const bool es2 = device != nullptr && device->GetRenderer() == kGfxRendererOpenGLES20;
    if (hdr && tier != nullptr && tier->useHDR && !es2)
    {
        const int packed = int(RenderTextureFormat::RG11B10Float);
        const int half = int(RenderTextureFormat::RGBAHalf);
        // Mode 1 prefers the packed float format. If the device lacks it, the half format is tried
        // next, the same as for the other modes.
        if (tier->hdrMode == 1 && caps.SupportsRenderTextureFormat(packed))
            return packed;
        if (caps.SupportsRenderTextureFormat(half))
            return half;
    }
    const int wide = int(RenderTextureFormat::RGB10A2);
    return caps.SupportsRenderTextureFormat(wide) ? wide : int(RenderTextureFormat::Default);
}

// --- The probe values ------------------------------------------------------------------------------

namespace
{
const PerObjectPropertyIds& ProbeIds()
{
    return g_RenderLoopPropertyIds.perObject;
}

// The six values of one drawn probe (or of the default reflection).
struct ProbeValues
{
    std::int32_t texture = 0;
    Vector4f hdr{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f boxMin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4f boxMax{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4f blend{0.0f, 0.0f, 0.0f, 1.0f};  // ombra_SpecCube1_ProbePosition: w the blend distance
};

// Must run before the draw that uses the values. The sheet is emptied after the hand-over so that
// the next probe starts from nothing; anything a caller put in beforehand, such as the ambient
// vectors, goes out with this one call.
void ApplyProbeValues(GfxDevice& device, DynamicPropertySheet& sheet, const ProbeValues& values)
{
    const PerObjectPropertyIds& ids = ProbeIds();
    constexpr int kCubeDimension = 4;
    sheet.SetBuiltinTexture(ids.specCube0.index, values.texture, kCubeDimension);
    sheet.SetVectorValue(ids.specCube0HDR.index, values.hdr);
    sheet.SetVectorValue(ids.specCube0BoxMin.index, values.boxMin);
    sheet.SetVectorValue(ids.specCube0BoxMax.index, values.boxMax);
    sheet.SetVectorValue(ids.specCube0ProbePosition.index, values.position);
    sheet.SetVectorValue(ids.specCube1ProbePosition.index, values.blend);
    sheet.Finalize();
    device.SetShaderPropertiesCopied(sheet);
    sheet.Clear();
}

// The ambient probe as the seven vectors, into the block and the sheet.
void SetAmbientProbe(DynamicPropertySheet& sheet, const float* coefficients)
{
    // The coefficients are copied raw, so the pointer must reach at least sizeof(sh.sh) bytes laid
    // out like that array.
    SphericalHarmonicsL2 sh;
    std::memcpy(sh.sh, coefficients, sizeof(sh.sh));
    Vector4f vectors[SphericalHarmonicsL2::kShaderConstantCount];
    sh.GetShaderConstants(vectors);
    const PerObjectPropertyIds& ids = ProbeIds();
    // The order here must match the order in which GetShaderConstants writes its vectors, since
    // the loop pairs them by index. The list also needs kShaderConstantCount entries.
    const FastPropertyName* names[] = {&ids.shAr, &ids.shAg, &ids.shAb, &ids.shBr, &ids.shBg, &ids.shBb, &ids.shC};
    for (int i = 0; i < SphericalHarmonicsL2::kShaderConstantCount; ++i)
        sheet.SetVectorValue(names[i]->index, vectors[i]);
}

// One operation serves pass, stencil fail and depth fail on both faces. With Zero and write mask
// 0x10, a touched pixel loses its volume bit whatever the tests say, while the geometry bit stays.
// With Keep the write mask has no effect.
GfxStencilState GeometryOnlyStencil(std::uint8_t readMask, std::uint8_t writeMask, std::uint8_t op)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = readMask;
    state.writeMask = writeMask;
    // Equal compares after masking both sides. With read mask and reference 0x90, a stencil of
    // 0xD0 gives 0x90 and passes, while 0xC0 gives 0x80 and fails; the 0x40 bit plays no part.
    state.stencilFuncFront = state.stencilFuncBack = device_state::kEqual;
    state.stencilPassOpFront = state.stencilFailOpFront = state.stencilZFailOpFront = op;
    state.stencilPassOpBack = state.stencilFailOpBack = state.stencilZFailOpBack = op;
    return state;
}

// The device states of one call.
struct ReflectionStates
{
    const DeviceRasterState* cullFront = nullptr;
    const DeviceDepthState* depthGreater = nullptr;
    const DeviceDepthState* depthAlways = nullptr;
    const DeviceStencilState* stencilOff = nullptr;
    const DeviceStencilState* geometry = nullptr;  // drawn pixels: read 0x80, Equal, Keep
    const DeviceStencilState* marked = nullptr;    // drawn and marked pixels: read 0x90, clears 0x10
};

ReflectionStates CreateReflectionStates(GfxDevice& device)
{
    ReflectionStates states;
    GfxRasterState raster;
    raster.cullMode = device_state::kCullFront;
    states.cullFront = device.CreateRasterState(raster);
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = device_state::kGreater;
    states.depthGreater = device.CreateDepthState(depth);
    // Only the comparison changes in the reused description, so this state does not write depth
    // either.
    depth.depthFunc = device_state::kAlways;
    states.depthAlways = device.CreateDepthState(depth);
    states.stencilOff = device.CreateStencilState(GfxStencilState());
    states.geometry = device.CreateStencilState(GeometryOnlyStencil(0x80, 0xFF, device_state::kKeep));
    states.marked =
        device.CreateStencilState(GeometryOnlyStencil(std::uint8_t(kDeferredStencilGeometry | kDeferredStencilVolume),
                                                      std::uint8_t(kDeferredStencilVolume), device_state::kZero));
    return states;
}

// Can be null. Probes drawn as a quad still work then; those that need the cube draw nothing.
Mesh* GetProbeCube()
{
    static std::int32_t s_Cube = 0;
    return GetBuiltinMeshByInstanceID(s_Cube, "Cube.fbx");
}

// What the probes are drawn from.
struct ReflectionView
{
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float nearPlus = 0.3003f;
    Vector3f back{0.0f, 0.0f, 1.0f};  // the camera's backward axis, zero when degenerate
    Vector3f position{0.0f, 0.0f, 0.0f};
};

ReflectionView MakeReflectionView(const Camera& camera)
{
    ReflectionView view;
    view.nearClip = camera.GetNear();
    view.farClip = camera.GetFar();
    // The small margin keeps a quad placed at this distance from being cut by the near plane.
    view.nearPlus = view.nearClip * 1.001f;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f axis = cameraToWorld.GetAxisZ();
    const float length = std::sqrt(Dot(axis, axis));
    // The axis is normalised because the camera matrix may carry scale. A zero axis makes
    // ClassifyProbeVolume compute depth 0 for each box, which with a positive near distance yields
    // back faces or the quad, never the marked case.
    view.back = length > 1e-5f ? axis / length : Vector3f(0.0f, 0.0f, 0.0f);
    view.position = cameraToWorld.GetPosition();
    return view;
}

// Has to be set before the pass is drawn. The flag stays in the shared pass state, so each drawing
// step sets it again instead of relying on the previous one.
void SetLightAsQuad(ShaderPassState& state, bool asQuad)
{
    state.properties.SetFloat(g_RenderLoopPropertyIds.deferred.lightAsQuad.index, asQuad ? 1.0f : 0.0f);
}

// The factors stay in the material after the draw, so each phase sets its own before it applies a
// pass.
void SetBlend(Material& material, float source, float destination)
{
    const DeferredShadingPropertyIds& ids = g_RenderLoopPropertyIds.deferred;
    material.SetFloat(ids.srcBlend.index, source);
    material.SetFloat(ids.dstBlend.index, destination);
}

// --- The default reflection ------------------------------------------------------------------------------

bool HasOwnDefaultReflection()
{
    const ReflectionProbes* probes = GetReflectionProbes();
    return probes != nullptr && PPtr<Texture>(probes->GetDefaultTexture()).Resolve() != nullptr;
}

// Without a default texture that resolves, nothing is drawn and the cleared zeros remain as the
// background under the probes.
void DrawDefaultReflection(GfxDevice& device, const Camera& camera, const ReflectionView& view,
                           const ReflectionStates& states, Material& material)
{
    if (!HasOwnDefaultReflection())
        return;
    // Restores the view and projection when the scope ends, including on the early return below,
    // so the probe cubes are drawn with the camera's own matrices.
    const SavedViewProjectionMatrices saved(device);
    SetFullScreenOrthoProjection(device, 0.0f, view.farClip);
    const int channels = ApplyMaterialPass(material, 0, GetShaderPassState());
    if (channels < 0)
        return;
    // Set after the pass is applied so that they take the place of the pass's own states. Depth
    // always passes, which leaves the stencil alone to pick the pixels.
    device.SetDepthState(states.depthAlways);
    device.SetStencilState(states.geometry, int(kDeferredStencilGeometry));
    DrawViewportQuad(device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), view.nearPlus);
}

// The default reflection has no place in the world: its box is infinite, so it holds any point,
// and a position w of 0 means no box projection, as in ValuesOf.
ProbeValues DefaultReflectionValues(const ReflectionProbesCullingData& data)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const ReflectionProbeBlendSlot& slot = data.defaultBlend.slots[0];
    ProbeValues values;
    values.texture = slot.textureID;
    values.hdr = slot.hdrDecode;
    values.boxMin = Vector4f(-infinity, -infinity, -infinity, 1.0f);
    values.boxMax = Vector4f(infinity, infinity, infinity, 1.0f);
    values.position = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    values.blend = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    return values;
}

// --- The probes ---------------------------------------------------------------------------------------------

ProbeValues ValuesOf(const DeferredReflectionProbe& probe)
{
    // The data pointer must not be null here; SortedProbes fills it for each entry it makes.
    const ReflectionProbeData& data = *probe.data;
    const Vector3f min = probe.box.GetMin();
    const Vector3f max = probe.box.GetMax();
    ProbeValues values;
    values.texture = data.textureInstanceID != 0 ? data.textureID : 0;
    values.hdr = data.hdrDecode;
    // These are the bounds without the blend distance, whereas DrawProbe widens the cube it draws
    // by that distance.
    values.boxMin = Vector4f(min.x, min.y, min.z, 1.0f);
    values.boxMax = Vector4f(max.x, max.y, max.z, 1.0f);
    const Vector3f position = data.localToWorld.GetPosition();
    values.position = Vector4f(position.x, position.y, position.z, data.boxProjection ? 1.0f : 0.0f);
    // The floor keeps the distance above zero: a probe with blend distance 0 sends 0.001.
    values.blend = Vector4f(0.0f, 0.0f, 0.0f, std::max(data.blendDistance, 0.001f));
    return values;
}

// Sends the probe's values, classifies its widened box against the clip planes, and draws it in
// one of four ways: full-screen quad, back faces, front faces, or marked volume in two draws. The
// front-face case keeps the raster and depth states of the material's pass.
void DrawProbe(GfxDevice& device, const Camera& camera, const ReflectionView& view, const ReflectionStates& states,
               const DeferredReflectionProbe& probe, Material& material, DynamicPropertySheet& sheet, Mesh* cube)
{
    ShaderPassState& state = GetShaderPassState();
    const float blend = probe.data->blendDistance;
    // The cube covers the blend zone too. A half-extent of 5 with a blend distance of 1 gives a
    // reach of 6, and the scale of 12 turns a cube of side one into that full width.
    const Vector3f reach = probe.box.m_Extent + Vector3f(blend, blend, blend);
    Matrix4x4f matrix;
    matrix.SetTranslate(probe.box.m_Center);
    Matrix4x4f scale;
    scale.SetScale(reach * 2.0f);
    matrix = matrix * scale;
    ApplyProbeValues(device, sheet, ValuesOf(probe));
    const SavedViewProjectionMatrices saved(device);

    const DeferredProbeVolume volume =
        ClassifyProbeVolume(probe.box, blend, view.position, view.back, view.nearPlus, view.farClip);
    const bool asQuad = volume == kProbeVolumeQuad;
    const bool marked = volume == kProbeVolumeMarked;
    const bool nearHit = volume == kProbeVolumeBackFaces;
    if (asQuad)
        SetFullScreenOrthoProjection(device, 0.0f, view.farClip);
    SetLightAsQuad(state, asQuad);
    // Each wall that lies behind the drawn surface inverts bit 0x10. A surface inside the box has
    // one such wall and goes from 0x80 to 0x90; one in front of the box has two and one beyond it
    // has none, so both end at 0x80. A wall lost to a clip plane would break this count, which is
    // why only boxes between the planes are marked.
    if (marked && cube != nullptr)
    {
        const int channels = BeginVolumeStencilMark(device, state, 0, int(kDeferredStencilGeometry));
        if (channels >= 0)
            DrawMeshNowWithMatrix(1, *cube, -1, matrix, std::uint32_t(channels));
        // Outside the channel check, so colour writes come back even when the marking pass could
        // not be applied.
        RestoreColorWrites(device);
    }
    // Applied after the marking, which used a different material and its own states.
    const int channels = ApplyMaterialPass(material, 0, state);
    if (channels < 0)
        return;
    if (asQuad)
    {
        // An inverted projection flips the quad's winding, so culling could drop it. The override
        // is ended with -1 right after the draw and does not reach later ones.
        const bool forceCullOff = device.GetInvertProjectionMatrix();
        if (forceCullOff)
            device.SetForceCullMode(device_state::kCullOff);
        DrawViewportQuad(device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), view.nearPlus);
        if (forceCullOff)
            device.SetForceCullMode(-1);
        return;
    }
    // The near plane may cut away the front walls, or the camera may be inside the box. The back
    // walls remain, and Greater keeps the pixels whose surface lies in front of them.
    if (nearHit)
    {
        device.SetRasterState(states.cullFront);
        device.SetDepthState(states.depthGreater);
    }
    // The reference needs both bits, matching the 0x90 read mask. This draw also clears the volume
    // bit, so an overlapping probe that follows starts its marking from a clean bit.
    if (marked)
        device.SetStencilState(states.marked, int(kDeferredStencilGeometry | kDeferredStencilVolume));
    else
        device.SetStencilState(states.geometry, int(kDeferredStencilGeometry));
    if (cube != nullptr)
        DrawMeshNowWithMatrix(1, *cube, -1, matrix, std::uint32_t(channels));
}

// The frame's cube probes, in drawing order.
dynamic_array<DeferredReflectionProbe> SortedProbes(const ReflectionProbesCullingData& data)
{
    dynamic_array<DeferredReflectionProbe> probes(kMemTempJobAlloc);
    // The two arrays are parallel; if their lengths differ, the surplus entries are ignored.
    const std::size_t count = std::min(data.bounds.size(), data.data.size());
    // Each entry points into the culling data, so the result is valid only while that array lives
    // and is not resized.
    for (std::size_t i = 0; i < count; ++i)
        probes.push_back(DeferredReflectionProbe{&data.data[i], data.bounds[i]});
    std::sort(probes.begin(), probes.end(), [](const DeferredReflectionProbe& a, const DeferredReflectionProbe& b) {
        return CompareReflectionProbes(&a, &b);
    });
    return probes;
}
}  // namespace

// Tests the sphere around the widened box, not the box itself, so a box close to a plane may count
// as cut when it is not; that costs a less exact draw but never a wrong marking. The widening must
// match the cube in DrawProbe.
DeferredProbeVolume ClassifyProbeVolume(const AABB& box, float blendDistance, const Vector3f& eye, const Vector3f& back,
                                        float nearPlus, float farClip)
{
    const Vector3f reach = box.m_Extent + Vector3f(blendDistance, blendDistance, blendDistance);
    const float radius = std::sqrt(Dot(reach, reach));
    // Distance of the centre along the viewing direction, negative behind the eye.
    const float depth = Dot(box.m_Center - eye, -back);
    const bool farHit = farClip * 0.999f <= depth + radius;
    const bool nearHit = nearPlus >= depth - radius;
    if (farHit && nearHit)
        return kProbeVolumeQuad;
    // With half-extents (1, 2, 5) and blend 1 the reach is (2, 3, 6) and the radius 7. For planes
    // at 0.3003 and 1000, a centre at depth 50 spans 43 to 57 and is marked; depth 5 starts at -2
    // and takes back faces; depth 995 ends at 1002, past 999, and takes front faces.
    return nearHit ? kProbeVolumeBackFaces : farHit ? kProbeVolumeFrontFaces : kProbeVolumeMarked;
}

// Returns the target without releasing it. On null neither camera event has run and nothing was
// drawn.
RenderTexture* RenderDeferredReflections(DeferredRenderLoop& loop, const DeferredCameraTarget& cameraTarget,
                                         Material& material, bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    const RenderLoopContext& context = *loop.context;
    const Camera& camera = *context.camera;
    RenderTexture* target =
        GetDeferredTemporary(kBuiltinDeferredReflections, cameraTarget.width, cameraTarget.height, 0,
                             ChooseReflectionTargetFormat(hdr), kRTReadWriteDefault, "Deferred Reflections");
    if (target == nullptr)
        return nullptr;
    RenderSurfaceBase* color = target->GetColorSurface();
    // The camera's depth surface is bound because the stencil tests need the G-buffer's bits. The
    // old colour may be discarded since the clear follows at once.
    SetDeferredTargets(1, &color, cameraTarget.depth, target, kActivateKeepViewport | kActivateColorDontCare);
    // Clears colour alone; clearing depth or stencil as well would destroy what the probes are
    // tested against.
    device.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetOddNegativeScale(false);
    RunDeferredCameraEvent(context.camera, kCameraEventBeforeReflections);

    const ReflectionView view = MakeReflectionView(camera);
    const ReflectionStates states = CreateReflectionStates(device);
    device.SetStencilState(states.stencilOff, 0);
    Mesh* cube = GetProbeCube();

    // Without a visible list, an empty set is used: no probes are drawn, and the default values
    // come from its untouched slot.
    static const ReflectionProbesCullingData s_NoProbes;
    const ReflectionProbesCullingData& probes =
        context.visibleList != nullptr ? context.visibleList->reflectionProbes : s_NoProbes;
    DynamicPropertySheet sheet(&device.GetBuiltinParamValues());
    sheet.ReserveProperties(6);
    SetLightAsQuad(state, true);
    SetBlend(material, device_state::kBlendOne, device_state::kBlendZero);
    // Must come before the first ApplyProbeValues, which sends these vectors along with the
    // default reflection and then empties the sheet.
    SetAmbientProbe(sheet, loop.lightingEnvironment.ambientSH);
    ApplyProbeValues(device, sheet, DefaultReflectionValues(probes));
    DrawDefaultReflection(device, camera, view, states, material);

    // The default reflection overwrote the target; probes mix by their alpha instead. A probe
    // value of 0.8 with alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
    SetBlend(material, device_state::kBlendSrcAlpha, device_state::kBlendOneMinusSrcAlpha);
    for (const DeferredReflectionProbe& probe : SortedProbes(probes))
        DrawProbe(device, camera, view, states, probe, material, sheet, cube);

    // The probe draws leave their own stencil state set, so it is switched off before the event's
    // commands run.
    device.SetStencilState(states.stencilOff, 0);
    RunDeferredCameraEvent(context.camera, kCameraEventAfterReflections);
    return target;
}

void CopyReflectionsToLightTarget(DeferredRenderLoop& loop, RenderTexture* reflectionTarget, RenderTexture* lightTarget,
                                  const DeferredCameraTarget& cameraTarget, Material& material, bool hdr)
{
    const Shader* shader = material.GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The copy is the second pass of the first sub-shader. A shader without it leaves the light
    // target as it was, and the order of the checks keeps GetSubShader(0) from being called on an
    // empty shader.
    if (reflectionTarget == nullptr || lightTarget == nullptr || runtime == nullptr ||
        runtime->GetSubShaderCount() == 0 || runtime->GetSubShader(0).GetPassCount() <= 1)
        return;
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    const Camera& camera = *loop.context->camera;
    // In HDR the reflections are added to the target. Otherwise the target is multiplied by the
    // pass's output: 0.5 in the target and 0.25 from the pass leave 0.125, and an output of 1
    // changes nothing.
    if (hdr)
        SetBlend(material, device_state::kBlendOne, device_state::kBlendOne);
    else
        SetBlend(material, device_state::kBlendDstColor, device_state::kBlendZero);
    const TextureBindingSource binding = MakeTextureBindingSource(*reflectionTarget);
    state.properties.SetTexture(g_RenderLoopPropertyIds.deferred.cameraReflectionsTexture.index, &binding);
    // The last probe may have left the flag at 0.
    SetLightAsQuad(state, true);
    // The camera target's colour surface can differ from its texture's own, so it is taken from
    // the camera target when that is where the light goes.
    RenderSurfaceBase* color =
        lightTarget == cameraTarget.texture ? cameraTarget.color : lightTarget->GetColorSurface();
    // The old colour is kept here, unlike in RenderDeferredReflections, because both blends read
    // it.
    SetDeferredTargets(1, &color, cameraTarget.depth, lightTarget, kActivateKeepViewport);
    const SavedViewProjectionMatrices saved(device);
    SetFullScreenOrthoProjection(device, 0.0f, camera.GetFar());
    const int channels = ApplyMaterialPass(material, 1, state);
    if (channels >= 0)
        DrawViewportQuad(device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNear() * 1.001f);
}
