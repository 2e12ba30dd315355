/*
 * Works out which shader properties vary per instance, then draws a mesh many times by feeding the
 * device arrays of those properties. BuildInstancingLayout comes first: it leaves a property list
 * sorted by id, flags for the built-in arrays and an instance limit, which the compatibility test,
 * CreateInstanceSheet and DrawMeshInstanced then read. DrawMeshInstanced cuts the caller's arrays
 * into draws within that limit and sets property sheets ahead of each draw. Beside that path stand
 * two pieces of shared state: an atomic support flag refreshed by a graphics callback, and two
 * renderer memory pools that exist between start-up and clean-up.
 */
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

const InstancingNames& GetInstancingNames()
{
    // The initialiser is positional, so its order must match the fields of InstancingNames. Those
    // fields share one type, so the compiler would not notice two swapped entries.
    static const InstancingNames names = {
        ShaderPropertyId("OmbraDrawCallInfo"),        ShaderPropertyId("ombra_BaseInstanceID"),
        ShaderPropertyId("ombra_ObjectToWorldArray"), ShaderPropertyId("ombra_WorldToObjectArray"),
        ShaderPropertyId("ombra_LODFadeArray"),       ShaderPropertyId("ombra_SpriteRendererColorArray"),
        ShaderPropertyId("ombra_SpriteFlipArray"),
    };
    return names;
}

namespace
{
// Bytes per element, indexed by InstancingKind: nothing for a property that is not per instance,
// then float, vector and matrix.
constexpr std::int32_t kKindBytes[4] = {0, 4, 16, 64};

// Sorts by id and keeps the first-listed entry of each id.
void SortUnique(std::vector<std::pair<std::int32_t, std::int32_t>>& entries)
{
    // Stability decides the outcome: unique keeps the first entry of each run of equal ids, and a
    // stable sort makes that the one listed earliest. (7, vector), (3, float), (7, not per
    // instance) becomes (3, float), (7, vector).
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.erase(
        std::unique(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        entries.end());
}

bool IsMatrix(const GpuProgramParameters::ValueParameter& value)
{
    return value.m_RowCount > 1;
}

// kInstancingNotPerInstance would give -1 here, so callers filter those entries out first.
int SheetKindOf(std::int32_t instancingKind)
{
    return instancingKind - 1;  // float 0, vector 1, matrix 2
}
}  // namespace

// Clears what a build derives but leaves m_FallbackSheet alone, so that pointer survives a
// rebuild.
void ResetInstancingLayout(InstancingLayout& layout)
{
    layout.m_MaxInstances = 0;
    layout.m_HasObjectToWorld = layout.m_HasWorldToObject = layout.m_HasLODFade = false;
    layout.m_HasSpriteFlip = layout.m_HasSpriteColor = false;
    layout.m_Properties.clear();
    layout.m_PropertyCount = 0;
    layout.m_BytesPerInstance = 0;
}

// Goes over the stages twice: first for the per-instance arrays and the instance limit, then for
// the values outside per-instance buffers. The count and byte size are settled in between, so they
// cover per-instance data alone.
void BuildInstancingLayout(InstancingLayout& layout, const GpuProgramParameters* const stages[kShaderStageCount])
{
    ResetInstancingLayout(layout);
    const InstancingNames& names = GetInstancingNames();
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stages[stage] == nullptr)
            continue;
        for (const auto& buffer : stages[stage]->m_ConstantBuffers)
        {
            if (buffer.m_Kind != kGpuConstantBufferPerInstance)
                continue;
            for (const auto& value : buffer.m_Values)
            {
                // A value with array size 0 neither becomes a per-instance property nor affects
                // the limit.
                if (value.m_ArraySize == 0)
                    continue;
                // The smallest array sets the limit, because an instance index has to be valid in
                // all of them: sizes 500, 250 and 500 give 250. Zero means that no array has been
                // seen yet.
                layout.m_MaxInstances =
                    layout.m_MaxInstances == 0 ? value.m_ArraySize : std::min(layout.m_MaxInstances, value.m_ArraySize);
                if (IsMatrix(value))
                {
                    if (value.m_NameID == names.objectToWorldArray)
                        layout.m_HasObjectToWorld = true;
                    else if (value.m_NameID == names.worldToObjectArray)
                        layout.m_HasWorldToObject = true;
                    else
                        layout.m_Properties.emplace_back(value.m_NameID, kInstancingMatrix);
                }
                else if (value.m_NameID == names.lodFadeArray)
                    layout.m_HasLODFade = true;
                else if (value.m_NameID == names.spriteFlipArray)
                    layout.m_HasSpriteFlip = true;
                else if (value.m_NameID == names.spriteColorArray)
                    layout.m_HasSpriteColor = true;
                else
                    layout.m_Properties.emplace_back(value.m_NameID,
                                                     value.m_ColCount == 1 ? kInstancingFloat : kInstancingVector);
            }
        }
    }
    if (layout.m_MaxInstances == 0)
    {
        layout.m_Properties.clear();
        return;
    }
    // Two stages may declare the same array, so duplicates go before the counting or their bytes
    // would be added twice. If the stages disagree on the kind, the earlier stage wins.
    SortUnique(layout.m_Properties);
    layout.m_PropertyCount = static_cast<std::int32_t>(layout.m_Properties.size());
    for (const auto& [id, kind] : layout.m_Properties)
        layout.m_BytesPerInstance += kKindBytes[kind];
    // The built-in arrays are tracked by flags instead of list entries, so their share is added
    // here. Both matrix arrays plus one vector property give a count of 3 and 64 + 64 + 16 = 144
    // bytes.
    const std::pair<bool, std::int32_t> builtins[] = {{layout.m_HasObjectToWorld, 64},
                                                      {layout.m_HasWorldToObject, 64},
                                                      {layout.m_HasLODFade, 4},
                                                      {layout.m_HasSpriteFlip, 16},
                                                      {layout.m_HasSpriteColor, 16}};
    for (const auto& [present, bytes] : builtins)
        if (present)
        {
            ++layout.m_PropertyCount;
            layout.m_BytesPerInstance += bytes;
        }
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stages[stage] == nullptr)
            continue;
        for (const auto& value : stages[stage]->m_Values)
            layout.m_Properties.emplace_back(value.m_NameID, kInstancingNotPerInstance);
        for (const auto& buffer : stages[stage]->m_ConstantBuffers)
            if (buffer.m_Kind != kGpuConstantBufferPerInstance)
                for (const auto& value : buffer.m_Values)
                    layout.m_Properties.emplace_back(value.m_NameID, kInstancingNotPerInstance);
    }
    // The per-instance entries already stand ahead of the new ones, so an id found in both groups
    // keeps its per-instance kind. This sort also restores the id order that the binary search in
    // IsSheetInstancingCompatible relies on.
    SortUnique(layout.m_Properties);
}

// A layout without per-instance arrays has an empty property list, so a sheet of single numeric
// values passes against it. A true answer therefore does not replace a test of m_MaxInstances.
bool IsSheetInstancingCompatible(const InstancingLayout& layout, const ShaderPropertySheet& sheet)
{
    if (sheet.GetKindEnd(kShaderPropertyMatrix) != sheet.GetPropertyCount())
        return false;  // textures or buffers
    for (int entry = 0; entry < sheet.GetPropertyCount(); ++entry)
    {
        // A renderer contributes one element per instance, so a property that is itself an array
        // has no place in the per-instance arrays.
        if (ShaderPropertySheet::GetArraySize(sheet.GetDescriptor(entry)) != 1)
            return false;
        const std::int32_t id = sheet.GetNameID(entry);
        const auto found =
            std::lower_bound(layout.m_Properties.begin(), layout.m_Properties.end(), id,
                             [](const auto& property, std::int32_t key) { return property.first < key; });
        if (found == layout.m_Properties.end() || found->first != id)
            continue;  // the shader does not use it
        // Entries are grouped by kind, so the position tells the kind: with two floats and one
        // vector the ends are 2 and 3, and entry 2 is a vector.
        const int kind = entry < sheet.GetKindEnd(kShaderPropertyFloat)    ? kInstancingFloat
                         : entry < sheet.GetKindEnd(kShaderPropertyVector) ? kInstancingVector
                                                                           : kInstancingMatrix;
        // A value read from outside the per-instance buffers is shared by the whole draw, so a
        // renderer with its own value for it cannot join. A different kind would not match the
        // element size of the array.
        if (found->second == kInstancingNotPerInstance || found->second != kind)
            return false;
    }
    return true;
}

float QuantizeLODFade(float fade)
{
    if (fade <= 0.0f)
        return -fade;
    // The cap keeps a full fade below 1: 1.0 gives 16, is cut to 15 and ends as 0.9375. 0.5 gives
    // 8 and stays 0.5, and fades under 1/16 become 0.
    return std::min(std::floor(16.0f * fade), 15.0f) * 0.0625f;
}

ShaderPropertySheet* CreateInstanceSheet(const InstancingLayout& layout, int count)
{
    auto* sheet = OMBRA_NEW(ShaderPropertySheet, kMemTempJobAlloc)(kMemTempJobAlloc);
    // Both reservations use totals from BuildInstancingLayout, which counted the same arrays that
    // are added below: one for each per-instance property and one for each flag that is set. A new
    // built-in array has to be added in both places.
    sheet->ReserveProperties(layout.m_PropertyCount);
    sheet->ReserveValueBytes(static_cast<std::size_t>(count) * static_cast<std::size_t>(layout.m_BytesPerInstance));
    for (const auto& [id, kind] : layout.m_Properties)
        if (kind != kInstancingNotPerInstance)
            sheet->AddArrayPropertyUninitialized(id, SheetKindOf(kind), count);
    const InstancingNames& names = GetInstancingNames();
    if (layout.m_HasLODFade)
        sheet->AddArrayPropertyUninitialized(names.lodFadeArray, kShaderPropertyFloat, count);
    if (layout.m_HasObjectToWorld)
        sheet->AddArrayPropertyUninitialized(names.objectToWorldArray, kShaderPropertyMatrix, count);
    if (layout.m_HasWorldToObject)
        sheet->AddArrayPropertyUninitialized(names.worldToObjectArray, kShaderPropertyMatrix, count);
    if (layout.m_HasSpriteFlip)
        sheet->AddArrayPropertyUninitialized(names.spriteFlipArray, kShaderPropertyVector, count);
    if (layout.m_HasSpriteColor)
        sheet->AddArrayPropertyUninitialized(names.spriteColorArray, kShaderPropertyVector, count);
    return sheet;
}

namespace
{
// Fills `count` elements of the sheet's array `id` of `kind` with elements
// `first`.. of the source array (when the source holds them) and the fallback
// value (or zero) beyond.
void FillElements(ShaderPropertySheet& target, std::int32_t id, int sheetKind, const ShaderPropertySheet* source,
                  int first, int count, const ShaderPropertySheet* fallback)
{
    const int entry = target.FindPropertyIndex(id, sheetKind);
    if (entry < 0)
        return;
    const std::size_t element = static_cast<std::size_t>(kShaderPropertyElementBytes[sheetKind]);
    auto* out = static_cast<std::uint8_t*>(target.GetValueAtIndex(entry));
    int held = 0;
    const std::uint8_t* sourceData = nullptr;
    if (source != nullptr)
    {
        const int sourceEntry = source->FindPropertyIndex(id, sheetKind);
        if (sourceEntry >= 0)
        {
            held = ShaderPropertySheet::GetArraySize(source->GetDescriptor(sourceEntry));
            sourceData = static_cast<const std::uint8_t*>(source->GetValueAtIndex(sourceEntry));
        }
    }
    // 64 bytes hold the largest element, a matrix. The zeros stay when the fallback sheet is null
    // or lacks the property.
    std::uint8_t defaultValue[64] = {};
    if (fallback != nullptr)
    {
        const int fallbackEntry = fallback->FindPropertyIndex(id, sheetKind);
        if (fallbackEntry >= 0)
            std::memcpy(defaultValue, fallback->GetValueAtIndex(fallbackEntry), element);
    }
    for (int i = 0; i < count; ++i)
    {
        const int index = first + i;
        // With 10 held elements, first 8 and count 4, indices 8 and 9 are copied while 10 and 11
        // take the default. Without a source, held is 0 and sourceData is not read.
        const void* value = index < held ? sourceData + static_cast<std::size_t>(index) * element : defaultValue;
        std::memcpy(out + static_cast<std::size_t>(i) * element, value, element);
    }
}

void FillInverses(ShaderPropertySheet& target, const Matrix4x4f* matrices, int count)
{
    const int entry = target.FindPropertyIndex(GetInstancingNames().worldToObjectArray, kShaderPropertyMatrix);
    if (entry < 0)
        return;
    auto* out = static_cast<Matrix4x4f*>(target.GetValueAtIndex(entry));
    for (int i = 0; i < count; ++i)
    {
        Matrix4x4f inverse;
        // A matrix that cannot be inverted, such as one with zero scale, gets an all-zero inverse,
        // so the array never receives a half-written result.
        if (!InvertAffineMatrix4x4(matrices[i], inverse))
            std::memset(static_cast<void*>(&inverse), 0, sizeof(inverse));
        std::memcpy(static_cast<void*>(&out[i]), &inverse, sizeof(inverse));
    }
}
}  // namespace

// Sets the properties from general to specific: the base instance id, the defaults for missing
// properties, then the arrays of each draw. Answers 0 without drawing when the sheet has no matrix
// array or the layout is not instanced.
int DrawMeshInstanced(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& sheet,
                      const InstancedGeometry& geometry, const DrawBuffersRange& range, int flags)
{
    const InstancingNames& names = GetInstancingNames();
    const int matrixEntry = sheet.FindPropertyIndex(names.objectToWorldArray, kShaderPropertyMatrix);
    if (matrixEntry < 0 || layout.m_MaxInstances <= 0)
        return 0;
    const int total = ShaderPropertySheet::GetArraySize(sheet.GetDescriptor(matrixEntry));
    const auto* matrices = static_cast<const Matrix4x4f*>(sheet.GetValueAtIndex(matrixEntry));
    {
        // This sheet dies at the end of the block, so it goes through the copying call. The shared
        // call is for counted sheets that can outlive their creator's reference.
        ShaderPropertySheet base(kMemTempAlloc);
        base.SetFloat(names.baseInstanceID, 0.0f);
        device.SetShaderPropertiesCopied(base);
    }

    // The per-instance entries the caller holds, with their lengths, and the
    // ones it does not.
    std::vector<std::pair<std::int32_t, std::int32_t>> held, missing;
    int shortestHeld = total;
    for (const auto& property : layout.m_Properties)
    {
        if (property.second == kInstancingNotPerInstance)
            continue;
        const int entry = sheet.FindPropertyIndex(property.first, SheetKindOf(property.second));
        if (entry < 0)
        {
            missing.push_back(property);
            continue;
        }
        held.push_back(property);
        shortestHeld = std::min(shortestHeld, ShaderPropertySheet::GetArraySize(sheet.GetDescriptor(entry)));
    }
    // No draw below has more instances than this, so one sheet of defaults serves them all. The
    // defaults are equal for every instance and need no slicing, which is why they are set once,
    // before the loop.
    const int perDraw = std::min(total, layout.m_MaxInstances);
    if (!missing.empty())
    {
        auto* defaults = OMBRA_NEW(ShaderPropertySheet, kMemTempJobAlloc)(kMemTempJobAlloc);
        for (const auto& [id, kind] : missing)
        {
            defaults->AddArrayPropertyUninitialized(id, SheetKindOf(kind), perDraw);
            FillElements(*defaults, id, SheetKindOf(kind), nullptr, 0, perDraw, layout.m_FallbackSheet);
        }
        device.SetShaderPropertiesShared(*defaults);
        ReleaseSharedObject(defaults, kMemTempJobAlloc);
    }

    int draws = 0;
    // With 1000 matrices and a limit of 400, the draws hold 400, 400 and 200 instances and the
    // answer is 3.
    for (int first = 0; first < total; first += layout.m_MaxInstances)
    {
        const int count = std::min(total - first, layout.m_MaxInstances);
        // The first draw starts at element 0, so it can use the caller's sheet without a copy,
        // even if the arrays are longer than the draw. Later draws need their elements moved to
        // the front, and an array shorter than the draw needs padding, so both cases build a sheet
        // of their own.
        if (first == 0 && shortestHeld >= count)
        {
            device.SetShaderPropertiesShared(sheet);
            // The inverses are computed from the matrices in either branch, so the caller need not
            // supply them.
            if (layout.m_HasWorldToObject)
            {
                auto* inverses = OMBRA_NEW(ShaderPropertySheet, kMemTempJobAlloc)(kMemTempJobAlloc);
                inverses->AddArrayPropertyUninitialized(names.worldToObjectArray, kShaderPropertyMatrix, count);
                FillInverses(*inverses, matrices, count);
                device.SetShaderPropertiesShared(*inverses);
                ReleaseSharedObject(inverses, kMemTempJobAlloc);
            }
        }
        else
        {
            auto* part = OMBRA_NEW(ShaderPropertySheet, kMemTempJobAlloc)(kMemTempJobAlloc);
            for (const auto& [id, kind] : held)
            {
                part->AddArrayPropertyUninitialized(id, SheetKindOf(kind), count);
                FillElements(*part, id, SheetKindOf(kind), &sheet, first, count, layout.m_FallbackSheet);
            }
            if (layout.m_HasObjectToWorld)
            {
                part->AddArrayPropertyUninitialized(names.objectToWorldArray, kShaderPropertyMatrix, count);
                // No fallback is needed: first + count never exceeds total, which is the length of
                // this source array.
                FillElements(*part, names.objectToWorldArray, kShaderPropertyMatrix, &sheet, first, count, nullptr);
            }
            if (layout.m_HasWorldToObject)
            {
                part->AddArrayPropertyUninitialized(names.worldToObjectArray, kShaderPropertyMatrix, count);
                FillInverses(*part, matrices + first, count);
            }
            device.SetShaderPropertiesShared(*part);
            ReleaseSharedObject(part, kMemTempJobAlloc);
        }
        DrawBuffersRange drawRange = range;
        drawRange.instanceCount = static_cast<std::uint32_t>(count);
        device.DrawBuffers(geometry.indexBuffer, geometry.streams, geometry.streamCount, &drawRange, 1,
                           geometry.declaration, flags);
        ++draws;
    }
    return draws;
}

namespace
{
// Relaxed access is enough because the flag stands alone: no other data is published through it.
std::atomic<bool> s_InstancingSupported{false};

void RefreshInstancingSupport()
{
    s_InstancingSupported.store(GetGraphicsCaps().hasInstancing, std::memory_order_relaxed);
}
}  // namespace

bool IsInstancingSupported()
{
    return s_InstancingSupported.load(std::memory_order_relaxed);
}

void InstallInstancingSupport()
{
    // Refreshing before registering picks up capabilities that were initialised earlier, without
    // waiting for the next callback.
    RefreshInstancingSupport();
    GetGlobalCallbacks().graphicsCapsInitialized.Register(&RefreshInstancingSupport);
}

void RemoveInstancingSupport()
{
    // Unregistering comes first so that a later capability refresh cannot set the flag again once
    // it is cleared.
    GetGlobalCallbacks().graphicsCapsInitialized.Unregister(&RefreshInstancingSupport);
    s_InstancingSupported.store(false, std::memory_order_relaxed);
}

MemoryPool* CreateIntermediateRendererPool(const char* name, int blockSize)
{
    return OMBRA_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, name, blockSize, kIntermediateRendererBubbleSize, 16);
}

namespace
{
// The two pools, each behind its own lock: renderers are made on the main
// thread and released wherever the last frame that drew them ends.
struct IntermediateRendererPool
{
    std::mutex lock;
    MemoryPool* pool = nullptr;
};
IntermediateRendererPool s_IntermediateRendererPools[kIntermediateRendererKindCount];
constexpr const char* kIntermediateRendererPoolNames[kIntermediateRendererKindCount] = {
    "InstancedMeshIntermediateRenderer", "IndirectMeshIntermediateRenderer"};

void CreateIntermediateRendererPools(void*)
{
    // A pool that already exists is kept, so calling this again does not orphan blocks in use.
    for (int kind = 0; kind < kIntermediateRendererKindCount; ++kind)
        if (s_IntermediateRendererPools[kind].pool == nullptr)
            s_IntermediateRendererPools[kind].pool =
                CreateIntermediateRendererPool(kIntermediateRendererPoolNames[kind], kIntermediateRendererBlockSize);
}

void DestroyIntermediateRendererPools(void*)
{
    for (IntermediateRendererPool& entry : s_IntermediateRendererPools)
    {
        OMBRA_DELETE(entry.pool, kMemPoolAlloc);
        // The functions below test for null, so after clean-up an allocation answers null and a
        // late release does nothing.
        entry.pool = nullptr;
    }
}

// Made before the instancing names' users start (order -1 of the start-up
// registry) and destroyed after them.
StaticInitCleanupRegistration s_IntermediateRendererPoolsRegistration(&CreateIntermediateRendererPools,
                                                                      &DestroyIntermediateRendererPools, -1);
}  // namespace

bool HasIntermediateRendererPool(IntermediateRendererKind kind)
{
    return s_IntermediateRendererPools[kind].pool != nullptr;
}

// Hands out raw memory, not a constructed object. The block must go back with the same kind,
// because it belongs to that kind's pool.
void* AllocateIntermediateRenderer(IntermediateRendererKind kind)
{
    IntermediateRendererPool& entry = s_IntermediateRendererPools[kind];
    std::lock_guard<std::mutex> guard(entry.lock);
    return entry.pool != nullptr ? entry.pool->Allocate() : nullptr;
}

void FreeIntermediateRenderer(IntermediateRendererKind kind, void* renderer)
{
    if (renderer == nullptr)
        return;
    IntermediateRendererPool& entry = s_IntermediateRendererPools[kind];
    std::lock_guard<std::mutex> guard(entry.lock);
    if (entry.pool != nullptr)
        entry.pool->Deallocate(renderer);
}
