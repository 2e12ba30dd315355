// The motion-vector pass, in the order it runs: the loop and scratch
// objects; the checks and the camera's motion (main thread); the records;
// the sort job and the draw parts.

#include "Runtime/RenderLoops/Passes/MotionVectorRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"
#include "Runtime/RenderLoops/Common/EngineSort.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

namespace
{
// Lets shaders know how far each pixel of a camera moved since the previous frame. One record of
// defaults, holding the built-in shader's pass and the two view-projection matrices, is copied for
// each opaque item that needs a draw and then adjusted to that item. A job sorts the records in
// place, and draw parts then read disjoint ranges of them, so the sort fence must be passed before
// a part looks at a record. The loop object owns the item copy, the records and one material
// reference, and lives until its last holder lets go.
constexpr int kMotionVectorPassCount = 3;
// Both pass indices must stay below kMotionVectorPassCount: that count is what the pass checks
// before DrawCameraMotion selects one of them.
constexpr int kOwnDepthPass = 2;
constexpr int kTargetDepthPass = 1;
constexpr int kMinRecordsPerPart = 128;
// Compared with each matrix element on its own, so for the translation it is a distance in world
// units.
constexpr float kStaticTolerance = 1e-5f;
constexpr float kMotionVectorDepthBias = -0.001f;
constexpr int kDepthFormat24 = 2;

// The material of the graphics settings' motion-vector shader, kept for the
// process (by reference, so that a material destroyed with every object is
// made anew).
PPtr<Material> s_MotionVectorMaterial;

Material* GetMotionVectorMaterial(Shader* shader)
{
    Material* cached = s_MotionVectorMaterial.Resolve();
    Material* material = GetBuiltinShaderMaterial(PPtr<Shader>(shader), cached, kMotionVectorPassCount);
    // The local is written back after the call, so a material the helper put there is what the
    // next call resolves.
    s_MotionVectorMaterial = cached;
    return material;
}

const MotionVectorPropertyIds& MotionIds()
{
    return g_RenderLoopPropertyIds.motionVectors;
}

// Null stands for every reason not to draw: no settings, mode 0, or a shader that is unresolved or
// unsupported.
Shader* GetMotionVectorShader()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    if (setting.m_Mode == 0)
        return nullptr;
    Shader* shader = PPtr<Shader>(setting.m_Shader.instanceID).Resolve();
    // The error shader is a real object and would pass the null test, so it is ruled out by
    // identity.
    if (shader == nullptr || shader == GetErrorShader() || !shader->IsSupported())
        return nullptr;
    return shader;
}

// Gives 0 for a shader without a runtime form, which the caller's comparison with the needed pass
// count then rejects.
int ActivePassCount(const Shader& shader)
{
    const ShaderLab::RuntimeShader* runtime = shader.GetShaderLabShader();
    if (runtime == nullptr)
        return 0;
    return runtime->GetSubShader(shader.GetActiveSubShaderIndex()).GetPassCount();
}
}  // namespace

// --- The loop and scratch objects -----------------------------------------------------------------

MotionVectorRenderLoop::MotionVectorRenderLoop(RenderLoopContext& loopContext, SharedMaterialData* material)
    : context(&loopContext), items(kMemTempJobAlloc), records(kMemTempJobAlloc), materialData(material)
{
}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    // The sort job was given just the address of this object and works on its arrays, so it has to
    // end before they are freed.
    SyncFence(sortFence);
    if (materialData != nullptr)
        ReleaseSharedMaterialData(materialData);
}

MotionVectorRenderLoopScratch::MotionVectorRenderLoopScratch(MotionVectorRenderLoop& owner,
                                                             const ShaderPassState& source)
    : loop(&owner)
{
    CopyShaderPassState(passContext, source);
    // Paired with the release in Finish, so the loop outlives its creator's reference while a part
    // still needs it.
    loop->AddRef();
}

MotionVectorRenderLoopScratch::~MotionVectorRenderLoopScratch()
{
    Finish();
}

// Clearing the pointer lets this run twice without a double release, which matters because the
// destructor calls it as well.
void MotionVectorRenderLoopScratch::Finish()
{
    if (loop != nullptr)
        ReleaseSharedObject(loop, kMemTempJobAlloc);
    loop = nullptr;
}

// --- Checks and helpers ----------------------------------------------------------------------------

bool AreMotionVectorsSupported()
{
    return GetMotionVectorShader() != nullptr &&
           GetGraphicsCaps().supportsRenderTextureFormat[int(RenderTextureFormat::RGHalf)];
}

Matrix4x4f GetNonJitteredViewProjection(const Camera& camera)
{
    Matrix4x4f projection = camera.GetProjectionMatrix();
    // The projection is a local copy that is converted in place, so the camera's own matrix is
    // unchanged. Without a device it is used unconverted.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->CalculateDeviceProjectionMatrix(projection, true, device->GetInvertProjectionMatrix());
    return projection * camera.GetWorldToCameraMatrix();
}

// passIndex is written on success alone; otherwise the caller's value stays. An index outside the
// subshader range gives null, not an error.
ShaderLab::Pass* FindMotionVectorPass(const Shader& shader, int subShaderIndex, int& passIndex)
{
    const ShaderLab::RuntimeShader* runtime = shader.GetShaderLabShader();
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return nullptr;
    const ShaderLab::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    for (int i = 0; i < subShader.GetPassCount(); ++i)
    {
        ShaderLab::Pass* pass = subShader.GetPass(i);
        if (pass != nullptr && pass->m_State.m_LightMode == kLightModeMotionVectors)
        {
            passIndex = i;
            return pass;
        }
    }
    return nullptr;
}

bool NeedsMotionVectorRecord(const VisibleRenderer& renderer, bool shaderHasMotionPass)
{
    // The mode is two bits wide: flags of 0x800 give 2, and 0x600 give 1 with the own-data bit set
    // too. The value 3 has no name and is handled like per-object motion.
    const int mode = int((renderer.settings.rendererFlags >> kRendererMotionVectorsShift) & 3);
    if (mode == kMotionVectorsCameraOnly)
        return false;
    if ((renderer.settings.rendererFlags & kRendererOwnMotionDataBit) != 0 || shaderHasMotionPass)
        return true;
    const float* current = renderer.worldMatrix.GetPtr();
    const float* previous = renderer.prevWorldMatrix.GetPtr();
    // An absolute test per element: an object that went from x = 0 to 0.00002 has moved, one at
    // 0.000005 has not.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(current[i] - previous[i]) > kStaticTolerance)
            return true;
    // The camera quad has already written the camera's motion over the whole viewport, so even a
    // still renderer in this mode needs a draw to replace it.
    return mode == kMotionVectorsForceNoMotion;
}

int CalculateMotionVectorPartSize(int recordCount, int workerCount)
{
    const int parts = workerCount < 2 ? 1 : workerCount;
    // The + 1 keeps the number of parts from exceeding the workers: 1000 records on 4 workers give
    // 251 per part and 4 parts, the last with 247. With 300 records on 8 workers the minimum of
    // 128 wins, which makes 3 parts.
    return std::max(kMinRecordsPerPart, recordCount / parts + 1);
}

// --- The order of records -------------------------------------------------------------------------

bool CompareMotionVectorRecords(const MotionVectorRenderLoop& loop, const MotionVectorRecord& a,
                                const MotionVectorRecord& b)
{
    const DrawItem& x = loop.items[std::size_t(a.itemIndex)];
    const DrawItem& y = loop.items[std::size_t(b.itemIndex)];
    // Compared as unsigned, so a negative group such as -1 becomes 0xFFFFFFFF and sorts after all
    // non-negative ones.
    if (x.sortGroup != y.sortGroup)
        return std::uint32_t(x.sortGroup) < std::uint32_t(y.sortGroup);
    if (x.renderQueue != y.renderQueue)
        return x.renderQueue < y.renderQueue;
    std::uint32_t xBits = 0, yBits = 0;
    std::memcpy(&xBits, &x.sortDistance, sizeof xBits);
    std::memcpy(&yBits, &y.sortDistance, sizeof yBits);
    // The top byte of a float is its sign and the upper seven exponent bits, so this is a coarse
    // bucket. -1.0 has 0xBF and comes before -3.0 and -5.0, which share 0xC0; negative distances
    // follow positive ones.
    if ((xBits >> 24) != (yBits >> 24))
        return (xBits >> 24) < (yBits >> 24);
    // Ranks above the exact distance, so items with an equal word stay together within one bucket.
    if (x.staticBatchWord != y.staticBatchWord)
        return x.staticBatchWord > y.staticBatchWord;
    // Decides inside a bucket: of -3.0 and -5.0, the former draws first.
    if (x.sortDistance != y.sortDistance)
        return x.sortDistance > y.sortDistance;
    const VisibleRenderer* renderers = loop.context->GetRenderers();
    const std::uint16_t xTie = renderers[x.rendererIndex].tieValue;
    const std::uint16_t yTie = renderers[y.rendererIndex].tieValue;
    if (xTie != yTie)
        return xTie > yTie;
    // Each record has its own item index, so two different records never compare equal and the
    // result does not depend on whether the sort is stable.
    return a.itemIndex < b.itemIndex;
}

// --- The sort job and the draw parts ------------------------------------------------------------

namespace
{
// Reorders the records in place and reads the items, so neither array may be changed between
// scheduling and the fence.
void SortMotionVectorRecordsJob(void* userData)
{
    auto& loop = *static_cast<MotionVectorRenderLoop*>(userData);
    SortWithEngineSort(loop.records.begin(), loop.records.end(),
                       [&loop](const MotionVectorRecord& a, const MotionVectorRecord& b) {
                           return CompareMotionVectorRecords(loop, a, b);
                       });
}

// Reduces a fade amount to its direction: 0.3 becomes 1, -0.3 becomes -1, and zero stays 0.
float FadeSign(float value)
{
    if (value == 0.0f)
        return 0.0f;
    return value < 0.0f ? -1.0f : 1.0f;
}

// Draws one part. The casts rely on ExecuteMotionVectorScratches passing exactly these two types.
void MotionVectorDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* loopArg)
{
    auto& scratch = *static_cast<MotionVectorRenderLoopScratch*>(scratchArg);
    auto& loop = *static_cast<MotionVectorRenderLoop*>(loopArg);
    GfxDevice& device = *scratch.device;
    const VisibleRenderer* renderers = loop.context->GetRenderers();
    ObjectBatcher batcher(device, renderers, false, false);
    LODFadeState lodFade(batcher);
    DynamicPropertySheet& sheet = batcher.GetSheet();
    const MotionVectorPropertyIds& ids = MotionIds();
    for (std::uint32_t r = scratch.firstRecord; r < scratch.endRecord; ++r)
    {
        const MotionVectorRecord& record = loop.records[r];
        const DrawItem& item = loop.items[std::size_t(record.itemIndex)];
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        // Flushed before the fade, the mirroring and the sheet change, so that pending work is
        // drawn with the state of its own record.
        batcher.Flush();
        lodFade.Apply(FadeSign(renderer.lodFade));
        ObjectBatcher::SetMirrored(device, (renderer.transformType & 4) != 0);
        const bool ownData = (renderer.settings.rendererFlags & kRendererOwnMotionDataBit) != 0;
        const int mode = int((renderer.settings.rendererFlags >> kRendererMotionVectorsShift) & 3);
        // All six values are written for each record, zeros included, so no draw depends on what
        // the one before left in the sheet.
        sheet.SetVectorValue(ids.hasLastPositionData.index, Vector4f(ownData ? 1.0f : 0.0f, 0, 0, 0));
        sheet.SetVectorValue(ids.forceNoMotion.index,
                             Vector4f(mode == kMotionVectorsForceNoMotion ? 1.0f : 0.0f, 0, 0, 0));
        sheet.SetVectorValue(ids.motionVectorDepthBias.index, Vector4f(kMotionVectorDepthBias, 0, 0, 0));
        sheet.SetMatrixValue(ids.nonJitteredVP.index, record.nonJitteredVP);
        sheet.SetMatrixValue(ids.previousVP.index, record.previousVP);
        sheet.SetMatrixValue(ids.previousM.index, record.previousWorld);
        // The values were written directly into the batcher's sheet, so the batcher has to be told
        // before it draws.
        batcher.MarkSheetDirty();
        batcher.DrawImmediate(scratch.passContext, *record.materialData, record.shader, *record.pass, record.passIndex,
                              item.rendererIndex, item.subMesh);
    }
    batcher.Flush();
}

void ExecuteMotionVectorScratches(MotionVectorRenderLoop& loop, GfxDevice& device)
{
    // The sort may still be running here. Reading the count is fine because sorting does not
    // change it, but the records themselves must not be read yet.
    const int recordCount = int(loop.records.size());
    const int perPart = CalculateMotionVectorPartSize(recordCount, GetJobQueueWorkerCount());
    // With no records the division gives 0, and the maximum turns that into one part with an empty
    // range.
    const int parts = std::max(1, (recordCount + perPart - 1) / perPart);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(std::size_t(parts));
    const ShaderPassState& passState = GetShaderPassState();
    for (int p = 0; p < parts; ++p)
    {
        auto* scratch = OMBRA_NEW(MotionVectorRenderLoopScratch, kMemTempJobAlloc)(loop, passState);
        scratch->firstRecord = std::uint32_t(std::min(recordCount, p * perPart));
        // The last part ends at the record count itself, so the ranges cover every record once:
        // 300 records at 128 per part give 0-128, 128-256 and 256-300.
        scratch->endRecord =
            p == parts - 1 ? std::uint32_t(recordCount) : std::uint32_t(std::min(recordCount, (p + 1) * perPart));
        scratches.push_back(scratch);
    }
    // The fence goes along with the parts because they index the records in sorted order.
    device.ExecuteScratchArray(parts, &MotionVectorDrawJob, scratches.data(), &loop, loop.sortFence);
    // Gives up the creator's reference to each scratch; when the last one goes, the destructor
    // calls Finish, which drops the loop reference.
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        ReleaseSharedObject(scratch, kMemTempJobAlloc);
}

// The camera's own motion: one viewport quad at the near plane.
void DrawCameraMotion(Camera& camera, Material& material, bool ownDepth, const Matrix4x4f& previousVP,
                      const Matrix4x4f& nonJitteredVP)
{
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices saved(device);
    SetFullScreenOrthoProjection(device, 0.0f, camera.GetFar());
    // Both matrices must be on the material before SetPass applies it.
    material.SetMatrix(MotionIds().previousVP.index, previousVP);
    material.SetMatrix(MotionIds().nonJitteredVP.index, nonJitteredVP);
    Shader* shader = material.GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    const int channels = material.SetPass(ownDepth ? kOwnDepthPass : kTargetDepthPass, GetShaderPassState(), subShader);
    // A result of -1 means the pass could not be set, so the texture gets no camera motion but the
    // caller still goes on to the objects.
    if (channels == -1)
        return;
    // The full-screen projection spans 0..1: the quad covers the viewport.
    DrawViewportQuad(device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNear());
}

// A record for every opaque item that needs one (see NeedsMotionVectorRecord).
void BuildMotionVectorRecords(MotionVectorRenderLoop& loop, const MotionVectorRecord& defaults)
{
    const VisibleRenderer* renderers = loop.context->GetRenderers();
    // Sized for the case that every item gets a record, so the loop below does not reallocate.
    loop.records.reserve(loop.items.size());
    for (std::size_t i = 0; i < loop.items.size(); ++i)
    {
        const DrawItem& item = loop.items[i];
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        // Starts with the shared matrices and the built-in pass; an item whose shader has its own
        // motion pass replaces just the material, shader and pass fields.
        MotionVectorRecord record = defaults;
        Shader* own = item.materialData != nullptr ? item.materialData->m_ResolvedShader : nullptr;
        int ownIndex = 0;
        ShaderLab::Pass* ownPass =
            own != nullptr ? FindMotionVectorPass(*own, own->GetActiveSubShaderIndex(), ownIndex) : nullptr;
        if (!NeedsMotionVectorRecord(renderer, ownPass != nullptr))
            continue;
        if (ownPass != nullptr)
        {
            record.materialData = item.materialData;
            record.shader = own;
            record.pass = ownPass;
            record.passIndex = ownIndex;
        }
        // This indexes the items, not the records: if item 1 of three is skipped, records 0 and 1
        // hold 0 and 2.
        record.itemIndex = std::int32_t(i);
        record.previousWorld = renderer.prevWorldMatrix;
        loop.records.push_back(record);
    }
}
}  // namespace

// --- The pass ----------------------------------------------------------------------------------------

void RenderMotionVectors(RenderLoopContext& context)
{
    Camera* camera = context.camera;
    if (camera == nullptr)
        return;
    const std::uint32_t modeBits = kCameraDepthTexture | kCameraMotionVectors;
    // Comparing with the full mask demands both bits; a plain non-zero test would accept a camera
    // that has just one of them.
    if ((camera->GetDepthTextureMode() & modeBits) != modeBits || !AreMotionVectorsSupported())
        return;
    Shader* shader = GetMotionVectorShader();
    if (shader == nullptr || ActivePassCount(*shader) < kMotionVectorPassCount)
        return;
    Material* material = GetMotionVectorMaterial(shader);
    if (material == nullptr)
        return;

    // This reference belongs to the function until the loop object takes it over, so each exit
    // before that point has to release it.
    SharedMaterialData* materialData = material->AcquireSharedMaterialData();
    const Matrix4x4f previousVP = camera->GetPreviousViewProjectionMatrix();
    const Matrix4x4f nonJitteredVP = GetNonJitteredViewProjection(*camera);
    MotionVectorRecord defaults;
    defaults.pass = FindMotionVectorPass(*shader, shader->GetActiveSubShaderIndex(), defaults.passIndex);
    if (defaults.pass == nullptr || materialData == nullptr)
    {
        if (materialData != nullptr)
            ReleaseSharedMaterialData(materialData);
        return;
    }
    defaults.materialData = materialData;
    defaults.shader = shader;
    defaults.previousVP = previousVP;
    defaults.nonJitteredVP = nonJitteredVP;

    // The depth to test against: a single-sampled target's own, else one
    // the pass's texture brings.
    RenderTexture* target = camera->GetCurrentTargetTexture();
    const bool ownDepth = target == nullptr || target->GetAntiAliasing() >= 2;
    const RectInt pixels = camera->GetPixelRect();
    // Colour and depth are bound together, so when the target's depth is used the texture takes
    // the target's size instead of the camera's pixel rectangle.
    const int width = ownDepth ? pixels.width : target->GetDataWidth();
    const int height = ownDepth ? pixels.height : target->GetDataHeight();
    CameraRegistry* registry = GetCameraRegistry();
    CameraStackState* stack = registry != nullptr ? registry->GetCurrentCameraStack() : nullptr;
    RenderTexture* texture = stack != nullptr ? GetTemporaryBuiltinTexture(*stack, kBuiltinMotionVectors, width, height,
                                                                           ownDepth ? kDepthFormat24 : 0,
                                                                           int(RenderTextureFormat::RGHalf), 0, 0, 1)
                                              : nullptr;
    if (texture == nullptr)
    {
        ReleaseSharedMaterialData(materialData);
        return;
    }
    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderSurfaceBase* depth = ownDepth ? texture->GetDepthSurface() : target->GetDepthSurface();
    RenderTexture::SetActiveSurfaces(1, &color, depth, texture, 0, -1, 0, 0);

    // Comes before the objects because it fills the whole viewport and would overwrite their
    // motion.
    DrawCameraMotion(*camera, *material, ownDepth, previousVP, nonJitteredVP);

    // From here the loop owns the material reference, and this function must not release it any
    // more.
    auto* loop = OMBRA_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(context, materialData);
    // The list is copied before the records are built, since they store positions in this copy.
    loop->items.assign(context.opaqueItems.begin(), context.opaqueItems.end());
    BuildMotionVectorRecords(*loop, defaults);
    ScheduleJob(loop->sortFence, &SortMotionVectorRecordsJob, loop);
    GfxDevice& device = GetGfxDevice();
    ExecuteMotionVectorScratches(*loop, device);
    // Drops the creator's reference; the loop must not be touched after this line.
    device.ReleaseAsyncArg(loop);

    RenderTexture::SetActive(target, 0, -1);
    ShaderPropertySheet& globals = GetShaderPassState().properties;
    const TextureBindingSource source = MakeTextureBindingSource(*texture);
    // Reached after a complete run alone: an early exit leaves whatever texture was bound to this
    // global before.
    globals.SetTexture(MotionIds().cameraMotionVectorsTexture.index, &source);
}
