/*
 * Keeps the registered custom render textures up to date by drawing into them once per frame.
 * Textures register themselves in lists of plain pointers; Update turns each texture's own frame
 * step into requests, runs the initialisations and then the updates. Both kinds of work go from
 * list to texture to slice, with the slice made the active target before its drawing step. An
 * update ends in zone batches, whose values are set as material arrays and drawn as procedural
 * triangles. The start-up registry creates and destroys the single manager, and a scene load makes
 * it prepare its textures again.
 */
#include "Runtime/MeshRendering/Drawing/CustomRenderTextureManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

// Index:
//   names and helpers   property ids, list edits, slices
//   registration        Register, Unregister, requests
//   per frame           Update, PrepareAll, set-up
//   initialisation      lists, textures, slices
//   updates             lists, textures, slices, zone batches
//   process-wide        the manager of the start-up registry

namespace
{
// --- names and helpers -----------------------------------------------------------------------------

constexpr int kBlitMaterialHideFlags = 61;
// Depth writes off, compare always: updates draw over whatever the target holds.
constexpr GfxDepthState kUpdateDepthState{0, 8};
constexpr int kCubeFaceCount = 6;
// Two triangles make up the rectangle of one zone.
constexpr int kVerticesPerZone = 6;

struct CustomTextureManagerNames
{
    FastPropertyName centers{"CustomRenderTextureCenters"};
    FastPropertyName sizesAndRotations{"CustomRenderTextureSizesAndRotations"};
    FastPropertyName primitiveIDs{"CustomRenderTexturePrimitiveIDs"};
    FastPropertyName parameters{"CustomRenderTextureParameters"};
    FastPropertyName info{"_CustomRenderTextureInfo"};
    FastPropertyName self2D{"_SelfTexture2D"};
    FastPropertyName self3D{"_SelfTexture3D"};
    FastPropertyName selfCube{"_SelfTextureCube"};
    FastPropertyName color{"_Color"};
    FastPropertyName mainTex{"_MainTex"};
};

// The names are made on the first call, not during static initialisation, so the property name
// system need not be ready before main.
const CustomTextureManagerNames& CustomTextureNames()
{
    static const CustomTextureManagerNames s_Names;
    return s_Names;
}

CustomRenderTextureManager* s_CustomRenderTextureManager = nullptr;
StaticInitCleanupRegistration s_CustomRenderTextureManagerRegistration(&CreateCustomRenderTextureManager,
                                                                       &DestroyCustomRenderTextureManager, 0);

bool Contains(const dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    return std::find(list.begin(), list.end(), texture) != list.end();
}

void AddOnce(dynamic_array<CustomRenderTexture*>& list, CustomRenderTexture* texture)
{
    if (!Contains(list, texture))
        list.push_back(texture);
}

// Keeps the order of the remaining entries, which matters for lists already sorted for updating. A
// texture that is not in the list changes nothing.
void Remove(dynamic_array<CustomRenderTexture*>& list, const CustomRenderTexture* texture)
{
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

// Textures hold their materials by instance id, so the lookup is repeated at each use and its
// result has to be tested for null.
Material* ResolveMaterial(int32_t instanceID)
{
    return PPtr<Material>(instanceID).Resolve();
}

bool IsCube(const CustomRenderTexture& texture)
{
    return texture.GetDimension() == kTexDimCUBE;
}

bool Is3D(const CustomRenderTexture& texture)
{
    return texture.GetDimension() == kTexDim3D;
}

// Bit n of the mask stands for face n: a mask of 5 (binary 101) selects faces 0 and 2.
bool HasFace(const CustomRenderTexture& texture, int face)
{
    return (texture.m_CubemapFaceMask & (1u << face)) != 0;
}

// Activates the buffer a slice is drawn into at mip 0.
void ActivateSlice(RenderTexture* target, const CustomRenderTexture& texture, int slice)
{
    // The slice number goes in as the face for a cube and as the depth slice for a 3D texture. The
    // other argument gets its neutral value: -1 for no face, 0 for the first slice.
    RenderTexture::SetActive(target, 0, IsCube(texture) ? slice : -1, Is3D(texture) ? slice : 0, 0);
}

// The per-slice values every material of the texture reads.
void SetSliceParameters(Material& material, const CustomRenderTexture& texture, int slice)
{
    // The second parameter is the slice's relative depth: slice 2 of 8 gives 0.25. A depth of zero
    // gives 0 instead of a division by zero. These values change per slice, so they have to be set
    // again before each draw.
    const float depth = float(texture.GetDepth());
    const Vector4f parameters(texture.m_UpdateZoneSpace == kCustomRenderTextureZoneSpacePixel ? 1.0f : 0.0f,
                              depth > 0.0f ? float(slice) / depth : 0.0f, Is3D(texture) ? 1.0f : 0.0f, 0.0f);
    material.SetSheetVector(CustomTextureNames().parameters.index, parameters);
    material.SetSheetVector(CustomTextureNames().info.index,
                            Vector4f(float(texture.GetWidth()), float(texture.GetHeight()), depth, float(slice)));
}

// A full-target blit with the material's first pass into the active target.
void BlitIntoActiveTarget(Material& material, RenderTexture* target, const CustomRenderTexture& texture, int slice)
{
    RendererHooks* hooks = g_RendererHooks.Get();
    Shader* shader = material.GetShader();
    if (hooks == nullptr || shader == nullptr)
        return;
    // The reference taken here is held across the blit and given back right after it; the returns
    // above and below leave before there is one to release.
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    if (data == nullptr)
        return;
    hooks->BlitMaterialPasses(GetShaderPassState(), nullptr, target, Is3D(texture) ? slice : 0, *data, shader, 0, 0,
                              IsCube(texture) ? slice : -1);
    ReleaseSharedMaterialData(data);
}
}  // namespace

// Finds the half-open range of slices an update has to draw. Cubes answer their six faces, which
// the caller then filters by the face mask, and flat textures answer one slice. Only 3D textures
// narrow the range by their zones, to the smallest span that covers them; slices between two
// separate zones are included.
CustomRenderTextureSliceRange GetCustomRenderTextureUpdateSlices(const CustomRenderTexture& texture)
{
    if (IsCube(texture))
        return {0, kCubeFaceCount};
    if (!Is3D(texture))
        return {0, 1};
    const int depth = texture.GetDepth();
    if (texture.m_ZoneBoxes.empty())
        return {0, std::max(depth, 0)};
    // Normalised zones are measured in slices first.
    const float scale = texture.m_UpdateZoneSpace == kCustomRenderTextureZoneSpaceNormalized ? float(depth) : 1.0f;
    // The range starts inverted so that the first box sets both ends.
    int first = depth;
    int end = 0;
    for (const CustomRenderTextureZoneBox& box : texture.m_ZoneBoxes)
    {
        // Normalised example: depth 16, centre 0.5 and size 0.25 give start int(0.375 * 16) = 6
        // and end 6 + 4 = 10, so slices 6 to 9 are drawn.
        const int start = int((box.center.z - box.size.z * 0.5f) * scale);
        first = std::min(first, start);
        end = std::max(end, start + int(box.size.z * scale));
    }
    // Boxes may reach outside the texture: a start of -4 becomes 0, an end of 20 at depth 16
    // becomes 16. The first slice is clamped before the end because it serves as the lower bound
    // there, so the end is never below the first and a range wholly outside comes out empty.
    first = std::clamp(first, 0, std::max(depth, 0));
    end = std::clamp(end, first, std::max(depth, 0));
    return {first, end};
}

// --- registration ----------------------------------------------------------------------------------

CustomRenderTextureManager::CustomRenderTextureManager()
    : m_Textures(kMemDynamicArray), m_InitializationRequests(kMemDynamicArray),
      m_PendingInitializations(kMemDynamicArray), m_KeptUpdates(kMemDynamicArray), m_UpdateRequests(kMemDynamicArray),
      m_DoubleBufferReleases(kMemDynamicArray)
{
    // The registry installed before is remembered so that the destructor can put it back.
    m_PreviousRegistry = g_CustomRenderTextureRegistry.Set(this);
}

CustomRenderTextureManager::~CustomRenderTextureManager()
{
    // Restored only while this manager is still the installed one; otherwise a registry set later
    // would be overwritten.
    if (g_CustomRenderTextureRegistry.GetInstalled() == this)
        g_CustomRenderTextureRegistry.Set(m_PreviousRegistry);
    // The depth state belongs to its device, which releases it with itself.
}

// Registering twice leaves one entry per list. Periodic textures also join m_KeptUpdates, which
// Update goes through each time without emptying it, and a new arrival there calls for a fresh
// sort.
void CustomRenderTextureManager::Register(CustomRenderTexture& texture)
{
    ASSERT_MAIN_THREAD();
    AddOnce(m_Textures, &texture);
    if (texture.m_UpdateMode == kCustomRenderTextureUpdatePeriodic)
    {
        AddOnce(m_KeptUpdates, &texture);
        m_SortKeptUpdates = true;
    }
}

// The lists hold plain pointers without ownership, so a texture has to be taken out of every one
// of them before it is destroyed. One left behind would be followed in the next Update.
void CustomRenderTextureManager::Unregister(CustomRenderTexture& texture)
{
    ASSERT_MAIN_THREAD();
    for (dynamic_array<CustomRenderTexture*>* list : {&m_Textures, &m_InitializationRequests, &m_PendingInitializations,
                                                      &m_KeptUpdates, &m_UpdateRequests, &m_DoubleBufferReleases})
        Remove(*list, &texture);
}

// This and the two requests below only queue the texture; the work is done in Update. Repeated
// requests before then collapse into one.
void CustomRenderTextureManager::RequestInitialization(CustomRenderTexture& texture)
{
    AddOnce(m_InitializationRequests, &texture);
}

void CustomRenderTextureManager::RequestUpdate(CustomRenderTexture& texture)
{
    AddOnce(m_UpdateRequests, &texture);
}

void CustomRenderTextureManager::RequestDoubleBufferRelease(CustomRenderTexture& texture)
{
    AddOnce(m_DoubleBufferReleases, &texture);
}

// Can be null, in which case InitializeSlice clears to the colour instead of blitting the texture.
Material* CustomRenderTextureManager::GetBlitMaterial() const
{
    return m_BlitMaterial.Resolve();
}

// --- per frame -------------------------------------------------------------------------------------

void CustomRenderTextureManager::Update(bool force)
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the frame counts as 0 with no time passed, so repeated unforced calls
    // do nothing after the first.
    Update(force, time != nullptr ? time->GetFrameCount() : 0, time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void CustomRenderTextureManager::Update(bool force, int32_t frame, float deltaTime)
{
    ASSERT_MAIN_THREAD();
    // Several callers may ask within one frame, but only the first advances the textures. A forced
    // call runs regardless and advances their time by deltaTime once more.
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    SetUp();

    // Releases come before the textures are stepped and drawn, so a second buffer given up is not
    // copied into during this update.
    for (CustomRenderTexture* texture : m_DoubleBufferReleases)
        texture->ReleaseDoubleBuffer();
    m_DoubleBufferReleases.clear();

    for (CustomRenderTexture* texture : m_Textures)
    {
        const Material* material = ResolveMaterial(texture->m_UpdateMaterial);
        // The content hash lets the texture notice a change in its material's values; without a
        // material it is 0. Requests go into other lists than the one being walked, so the loop's
        // iteration is not disturbed.
        const CustomRenderTextureRequests requests =
            texture->AdvanceFrame(deltaTime, material != nullptr ? material->ComputeContentHash() : 0u);
        if (requests.initialize)
            RequestInitialization(*texture);
        if (requests.update)
            RequestUpdate(*texture);
    }

    // Initialisation comes before updates, so that an update draws over the initial content and is
    // not wiped by it. A texture that fails in the first call is moved to the pending list and so
    // tried once more by the second.
    InitializeList(m_InitializationRequests, false);
    InitializeList(m_PendingInitializations, true);
    UpdateList(m_UpdateRequests, true);
    // Kept updates are sorted only after a periodic texture has registered; otherwise the order
    // from the last sort is used again. Requested updates are a new list each time and are always
    // sorted.
    UpdateList(m_KeptUpdates, m_SortKeptUpdates);
    // Only the request lists are emptied. Periodic textures stay in m_KeptUpdates, and textures
    // that could not be created stay pending for the next Update.
    m_UpdateRequests.clear();
    m_InitializationRequests.clear();
    m_SortKeptUpdates = false;
}

// Puts the registered textures back at their start: zone arrays of the update materials are zeroed
// over their full length and an initialisation is queued. Nothing is drawn here; the next Update
// that runs does that.
void CustomRenderTextureManager::PrepareAll()
{
    ASSERT_MAIN_THREAD();
    SetUp();
    const dynamic_array<Vector4f> zeroVectors(kMaxCustomRenderTextureZones, Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                                              kMemTempAlloc);
    const dynamic_array<float> zeroFloats(kMaxCustomRenderTextureZones, 0.0f, kMemTempAlloc);
    for (CustomRenderTexture* texture : m_Textures)
    {
        if (Material* material = ResolveMaterial(texture->m_UpdateMaterial))
        {
            material->SetVectorArray(CustomTextureNames().centers.index, zeroVectors.data(),
                                     kMaxCustomRenderTextureZones);
            material->SetVectorArray(CustomTextureNames().sizesAndRotations.index, zeroVectors.data(),
                                     kMaxCustomRenderTextureZones);
            material->SetFloatArray(CustomTextureNames().primitiveIDs.index, zeroFloats.data(),
                                    kMaxCustomRenderTextureZones);
        }
        RequestInitialization(*texture);
        // Periodic textures get no request because m_KeptUpdates already carries them.
        if (texture->m_UpdateMode != kCustomRenderTextureUpdatePeriodic)
            RequestUpdate(*texture);
    }
}

void CustomRenderTextureManager::SetUp()
{
    // A depth state lives as long as its device; a new device gets its own.
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && device->GetSerial() != m_DepthStateDevice)
    {
        // Keyed by the device's serial, not its address, since a new device could be placed where
        // the old one was. DrawZoneBatches compares the same serial before it uses the state.
        m_DepthState = device->CreateDepthState(kUpdateDepthState);
        m_DepthStateDevice = device->GetSerial();
    }
    if (m_SetUp)
        return;
    // Unlike the depth state above, the blit material is made once for the manager's life and does
    // not depend on the device.
    m_SetUp = true;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    m_BlitMaterial = Material::CreateMaterial(shader, kBlitMaterialHideFlags);
}

// --- initialisation ----------------------------------------------------------------------------------

void CustomRenderTextureManager::InitializeList(dynamic_array<CustomRenderTexture*>& textures, bool pendingList)
{
    if (textures.empty())
        return;
    // Initialising changes the active target, so the caller's is remembered and set again after
    // the loop.
    RenderTexture* previous = RenderTexture::GetActive(0);
    // Failures are gathered apart because the list being walked may itself be the pending one,
    // which is rewritten only after the loop.
    dynamic_array<CustomRenderTexture*> waiting(kMemTempAlloc);
    for (CustomRenderTexture* texture : textures)
        if (!InitializeTexture(*texture))
            waiting.push_back(texture);
    RenderTexture::SetActive(previous, 0, -1, 0, 0);
    // What could not be made waits in the second list; what was, leaves it.
    if (pendingList)
        textures.assign(waiting.begin(), waiting.end());
    else
        for (CustomRenderTexture* texture : waiting)
            AddOnce(m_PendingInitializations, texture);
}

// Fills the whole texture, and its second buffer when it is double buffered, so that the first
// update already reads initial content as the previous state. Answers false before drawing
// anything if either buffer cannot be created, and the caller then keeps the texture waiting.
bool CustomRenderTextureManager::InitializeTexture(CustomRenderTexture& texture)
{
    if (!texture.GetTexture().Create())
        return false;
    RenderTexture* second = texture.m_DoubleBuffered ? texture.EnsureSecondBuffer() : nullptr;
    if (texture.m_DoubleBuffered && (second == nullptr || !second->Create()))
        return false;
    // Initialisation covers the full depth, where an update may be limited to the slices its zones
    // touch.
    const int slices = IsCube(texture) ? kCubeFaceCount : (Is3D(texture) ? texture.GetDepth() : 1);
    for (int slice = 0; slice < slices; ++slice)
    {
        if (IsCube(texture) && !HasFace(texture, slice))
            continue;
        // Both buffers get the same slice in turn. InitializeSlice draws into whichever target is
        // active, so each activation has to come directly before its call.
        ActivateSlice(second != nullptr ? second : &texture.GetTexture(), texture, slice);
        InitializeSlice(texture, slice);
        if (second != nullptr)
        {
            ActivateSlice(&texture.GetTexture(), texture, slice);
            InitializeSlice(texture, slice);
        }
    }
    return true;
}

// Chooses the source of the content in order: the initialisation material if the mode asks for it
// and it resolves, then the texture multiplied through the blit material's colour, and last a
// plain clear. A missing material in material mode therefore falls back to the texture or colour.
void CustomRenderTextureManager::InitializeSlice(CustomRenderTexture& texture, int slice)
{
    RenderTexture* target = RenderTexture::GetActive(0);
    Material* initMaterial = ResolveMaterial(texture.m_InitializationMaterial);
    if (texture.m_InitializationMode == kCustomRenderTextureInitializeWithMaterial && initMaterial != nullptr)
    {
        SetSliceParameters(*initMaterial, texture, slice);
        BlitIntoActiveTarget(*initMaterial, target, texture, slice);
        return;
    }
    Texture* source = PPtr<Texture>(texture.m_InitializationTexture).Resolve();
    Material* blit = GetBlitMaterial();
    if (source == nullptr || blit == nullptr)
    {
        GetGfxDevice().Clear(kGfxClearColor, texture.m_InitializationColor, 1.0f, 0);
        return;
    }
    blit->SetColor(CustomTextureNames().color.index, texture.m_InitializationColor);
    blit->SetTexture(CustomTextureNames().mainTex.index, source);
    BlitIntoActiveTarget(*blit, target, texture, slice);
}

// --- updates -----------------------------------------------------------------------------------------

void CustomRenderTextureManager::SortForUpdate(dynamic_array<CustomRenderTexture*>& textures) const
{
    // A texture reads another when one of its materials binds the other's
    // texture (or its second buffer).
    const auto reads = [](const CustomRenderTexture& reader, const CustomRenderTexture& source) {
        // A missing second buffer is entered as 0. The comparison below skips that value;
        // otherwise an empty texture slot, whose id is 0, would count as a read.
        const int32_t sourceIDs[] = {source.GetTexture().GetInstanceID(),
                                     source.GetSecondBuffer() != nullptr ? source.GetSecondBuffer()->GetInstanceID()
                                                                         : 0};
        // The initialisation material counts as well as the update material, so either one binding
        // the source makes the reader depend on it.
        for (int32_t materialID : {reader.m_UpdateMaterial, reader.m_InitializationMaterial})
        {
            const Material* material = ResolveMaterial(materialID);
            if (material == nullptr)
                continue;
            for (const auto& [name, environment] : material->GetSavedProperties().m_TexEnvs)
                for (int32_t id : sourceIDs)
                    if (id != 0 && environment.m_Texture.GetInstanceID() == id)
                        return true;
        }
        return false;
    };
    SortCustomRenderTexturesForUpdate(textures, reads);
}

void CustomRenderTextureManager::UpdateList(dynamic_array<CustomRenderTexture*>& textures, bool sort)
{
    if (textures.empty())
        return;
    // The sort changes the list itself, which is how the order of the kept list carries over to
    // later frames.
    if (sort)
        SortForUpdate(textures);
    RenderTexture* previous = RenderTexture::GetActive(0);
    for (CustomRenderTexture* texture : textures)
        UpdateTexture(*texture);
    RenderTexture::SetActive(previous, 0, -1, 0, 0);
}

// Brings one texture up to date. A periodic texture is skipped until its time has come; for the
// other modes being in the list is reason enough.
void CustomRenderTextureManager::UpdateTexture(CustomRenderTexture& texture)
{
    if (texture.m_UpdateMode == kCustomRenderTextureUpdatePeriodic && !texture.IsUpdateDue())
        return;
    texture.ResetAccumulatedTime();
    if (!texture.GetTexture().Create())
        return;
    // The copy has to precede the drawing: shaders read the previous content from the second
    // buffer while the main one is the target. Within one update, slices drawn later therefore
    // still see the old state of earlier ones.
    if (texture.m_DoubleBuffered && texture.GetSecondBuffer() != nullptr)
        texture.CopyToSecondBuffer();
    const CustomRenderTextureSliceRange slices = GetCustomRenderTextureUpdateSlices(texture);
    for (int slice = slices.first; slice < slices.end; ++slice)
    {
        if (IsCube(texture) && !HasFace(texture, slice))
            continue;
        ActivateSlice(&texture.GetTexture(), texture, slice);
        UpdateSlice(texture, slice);
    }
}

void CustomRenderTextureManager::UpdateSlice(CustomRenderTexture& texture, int slice)
{
    Material* material = ResolveMaterial(texture.m_UpdateMaterial);
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Zones are placed relative to the whole texture, so the viewport spans its full width and
    // height even when a zone covers only a part.
    device.SetViewport(RectInt{0, 0, texture.GetWidth(), texture.GetHeight()});
    SetSliceParameters(*material, texture, slice);
    // The previous content, where the texture keeps one.
    Texture* self = texture.m_DoubleBuffered ? texture.GetSecondBuffer() : nullptr;
    const int dimension = texture.GetDimension();
    // All three names are set each time, two of them to null. The same material can serve textures
    // of different dimensions, and a cube update must not leave a binding from an earlier 2D one
    // in place.
    material->SetTexture(CustomTextureNames().self2D.index, dimension == kTexDim2D ? self : nullptr);
    material->SetTexture(CustomTextureNames().self3D.index, dimension == kTexDim3D ? self : nullptr);
    material->SetTexture(CustomTextureNames().selfCube.index, dimension == kTexDimCUBE ? self : nullptr);
    DrawZoneBatches(texture, *material);
}

// Draws the zones of the active slice batch by batch. The zone arrays are laid end to end, and
// offset marks where the current batch starts: with zone counts 3 and 2, the first batch draws
// zones 0 to 2 with 18 vertices and the second zones 3 and 4 with 12.
void CustomRenderTextureManager::DrawZoneBatches(CustomRenderTexture& texture, Material& material)
{
    // Without zones the texture is one zone: the whole of it.
    const bool pixels = texture.m_UpdateZoneSpace == kCustomRenderTextureZoneSpacePixel;
    const Vector4f extent =
        pixels ? Vector4f(float(texture.GetWidth()), float(texture.GetHeight()), float(texture.GetDepth()), 0.0f)
               : Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    // In pixel space a 256 by 128 texture gets its centre at (128, 64); in normalised space the
    // centre is 0.5 on each axis.
    const Vector4f wholeCenter(extent.x * 0.5f, extent.y * 0.5f, extent.z * 0.5f, 0.0f);
    const float wholePrimitive = 0.0f;
    // One zone, no swap, and a pass index of -1, which selects the texture's own shader pass
    // below.
    const CustomRenderTextureZoneBatch wholeBatch{-1, 1, false};
    const bool whole = texture.m_ZoneBatches.empty();

    // The shortest array sets the limit, so that no index runs past any of the three, and the
    // total over all batches stays within kMaxCustomRenderTextureZones.
    const size_t available = whole
                                 ? 1
                                 : std::min({texture.m_ZoneCenters.size(), texture.m_ZoneSizesAndRotations.size(),
                                             texture.m_ZonePrimitiveIDs.size(), size_t(kMaxCustomRenderTextureZones)});
    const size_t batchCount = whole ? 1 : texture.m_ZoneBatches.size();
    size_t offset = 0;
    for (size_t index = 0; index < batchCount && offset < available; ++index)
    {
        const CustomRenderTextureZoneBatch& batch = whole ? wholeBatch : texture.m_ZoneBatches[index];
        // Makes the result of the earlier batches readable to this one. The first batch needs no
        // copy here, as UpdateTexture made one before the slices.
        if (index > 0 && batch.swapFirst && texture.m_DoubleBuffered)
            texture.CopyToSecondBuffer();
        // A negative zone count is taken as 0, and a batch that asks for more zones than remain
        // gets the rest: with 5 available and offset 3, a count of 4 becomes 2.
        const size_t count = std::min(size_t(std::max(batch.zoneCount, 0)), available - offset);
        if (count == 0)
            continue;
        material.SetVectorArray(CustomTextureNames().centers.index,
                                whole ? &wholeCenter : &texture.m_ZoneCenters[offset], int(count));
        material.SetVectorArray(CustomTextureNames().sizesAndRotations.index,
                                whole ? &extent : &texture.m_ZoneSizesAndRotations[offset], int(count));
        material.SetFloatArray(CustomTextureNames().primitiveIDs.index,
                               whole ? &wholePrimitive : &texture.m_ZonePrimitiveIDs[offset], int(count));
        const int pass = batch.passIndex == -1 ? texture.m_ShaderPass : batch.passIndex;
        // A negative result means the pass was not set, so the draw is left out. The arrays are
        // set before this call so that the pass picks up this batch's values.
        if (material.SetPass(pass, GetShaderPassState(), 0) >= 0)
        {
            // After the pass, whose own depth state it replaces: zones draw
            // over whatever the target's depth holds.
            if (m_DepthState != nullptr && m_DepthStateDevice == GetGfxDevice().GetSerial())
                GetGfxDevice().SetDepthState(m_DepthState);
            DrawProcedural(kPrimitiveTriangles, kVerticesPerZone * int(count), 1);
        }
        // Advances even when the pass could not be set, so that the following batches still read
        // their own zones.
        offset += count;
    }
}

// --- process-wide -----------------------------------------------------------------------------------

CustomRenderTextureManager* GetCustomRenderTextureManager()
{
    // Null before the start-up registry has created the manager and again after it has destroyed
    // it.
    return s_CustomRenderTextureManager;
}

namespace
{
// After a scene load every registered texture starts anew.
void PrepareCustomRenderTexturesAfterLoad()
{
    if (s_CustomRenderTextureManager != nullptr)
        s_CustomRenderTextureManager->PrepareAll();
}
}  // namespace

void CreateCustomRenderTextureManager(void*)
{
    // A second call keeps the existing manager, so the load callback is registered only once.
    if (s_CustomRenderTextureManager != nullptr)
        return;
    s_CustomRenderTextureManager = OMBRA_NEW(CustomRenderTextureManager, kMemRenderer)();
    GetGlobalCallbacks().afterSceneLoad.Register(&PrepareCustomRenderTexturesAfterLoad);
}

void DestroyCustomRenderTextureManager(void*)
{
    // The callback goes first, so no scene load can reach the manager while it is being destroyed.
    GetGlobalCallbacks().afterSceneLoad.Unregister(&PrepareCustomRenderTexturesAfterLoad);
    OMBRA_DELETE(s_CustomRenderTextureManager, kMemRenderer);
    // The null lets a later create call build a new manager, and tells callers of the getter that
    // there is none.
    s_CustomRenderTextureManager = nullptr;
}
