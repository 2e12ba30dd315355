/*
 * Makes and releases a camera's render context, and turns the visible renderers into draw items
 * with the keys the opaque order compares. BeginCameraRenderLoop points the context into the
 * shared visible list and holds a reference on it for as long as the context lives. BuildDrawItems
 * then makes one item per usable material slot, sorting key data included, and files it as opaque
 * or transparent by its queue. The sorting and replacement settings must be in the context by
 * then. The comparison functions look renderers up through each item's index, so they need the
 * same renderer array the items were built from.
 */
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"

#include <cmath>
#include <cstring>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Common/CameraRenderLoop.h"
#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

// --- The context ---------------------------------------------------------------------------------

RenderLoopContext::RenderLoopContext() : opaqueItems(kMemTempJobAlloc), transparentItems(kMemTempJobAlloc) {}

// Gives back the reference BeginCameraRenderLoop took. The null check covers a context destroyed
// before a list was attached.
RenderLoopContext::~RenderLoopContext()
{
    if (visibleList != nullptr)
        ReleaseSharedObject(visibleList, kMemTempJobAlloc);
}

RenderLoopContext* BeginCameraRenderLoop(Camera& camera, SharedRendererScene& visible, CameraRenderLoop& loop)
{
    // Ends a render still open on this loop first; overwriting the pointer would otherwise leak
    // its context.
    EndCameraRenderLoop(loop);
    RenderLoopContext* context = OMBRA_NEW(RenderLoopContext, kMemTempJobAlloc)();
    context->camera = &camera;
    context->owner = &loop;
    // The renderer and override pointers taken below point into this scene's storage, so the
    // reference must be held until the context is destroyed.
    visible.AddRef();
    context->visibleList = &visible;
    const RenderNodeQueue& nodes = visible.renderNodes;
    context->renderers = nodes.GetNodes();
    // Only the job nodes count as renderers; the rest are kept as a number. With 10 nodes of which
    // 8 are job nodes, BuildDrawItems walks 8 and the extra count is 2.
    context->rendererCount = nodes.GetJobNodeCount();
    context->extraNodeCount = nodes.GetNodeCount() - nodes.GetJobNodeCount();
    context->sortPointOverrides = visible.sortPointOverrides.data();
    context->sortPointOverrideCount = std::uint32_t(visible.sortPointOverrides.size());
    context->lightLists = GetRendererLightLists(visible);
    loop.m_Context = context;
    return context;
}

void EndCameraRenderLoop(CameraRenderLoop& loop)
{
    if (loop.m_Context == nullptr)
        return;
    ReleaseSharedObject(loop.m_Context, kMemTempJobAlloc);
    // Cleared so that a second call, such as the one from the destructor, finds nothing to
    // release.
    loop.m_Context = nullptr;
}

// --- Sort distance -------------------------------------------------------------------------------------

namespace
{
float SignOf(float value)
{
    return value < 0.0f ? -1.0f : (value > 0.0f ? 1.0f : 0.0f);
}

// d with the bias added to its square root, keeping the sign of the sum.
float BiasSquaredDistance(float root, float bias)
{
    // A distance of 3 with bias 1 becomes 16; with bias -4 the sum is -1 and the result -1, so a
    // strong negative bias still orders correctly past zero.
    const float s = root + bias;
    return s * s * SignOf(s);
}
}  // namespace

void ComputeSortDistance(const RenderLoopContext& context, const Vector3f& point, float& sortDistance, float& viewDepth,
                         float sortBias)
{
    const float* m = context.worldToCamera.GetPtr();
    // The view-space z of the point: the matrix is stored by columns, so elements 2, 6, 10 and 14
    // form its third row.
    const float depth = point.x * m[2] + point.y * m[6] + point.z * m[10] + m[14];
    switch (context.transparencySortMode)
    {
    case kTransparencySortPerspective: {
        const Vector3f d = point - context.cameraPosition;
        // Squared distance is enough for ordering; the root is taken only when a bias has to be
        // added in plain distance units.
        float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (sortBias != 0.0f)
            distance = BiasSquaredDistance(std::sqrt(distance), sortBias);
        // Negated so that farther points get smaller values: distances 2 and 5 give -4 and -25,
        // and ascending order is back to front.
        sortDistance = -distance;
        break;
    }
    case kTransparencySortOrthographic: sortDistance = depth - sortBias; break;
    case kTransparencySortCustomAxis: {
        const Vector3f& axis = context.transparencySortAxis;
        float distance = point.x * axis.x + point.y * axis.y + point.z * axis.z;
        if (sortBias != 0.0f)
        {
            const float s = SignOf(distance) * sortBias + std::sqrt(std::fabs(distance));
            distance = s * s * SignOf(s);
        }
        sortDistance = -distance;
        break;
    }
    // An unknown mode leaves both outputs untouched; AddItemsOf starts them at 0 for this reason.
    default: return;
    }
    viewDepth = depth;
}

// --- Draw items ----------------------------------------------------------------------------------------

namespace
{
// The queue of a slot that names none: the replacement sub-shader's, else
// the default queue of the material's shader.
int DefaultQueueOf(const SharedMaterialData& material, const RenderLoopContext& context, int subShader)
{
    if (context.replacementShader != nullptr)
    {
        const ShaderLab::RuntimeShader* replacement = context.replacementShader->GetShaderLabShader();
        return replacement != nullptr ? replacement->GetRenderQueue(subShader) : 2000;
    }
    const Shader* shader = material.m_ResolvedShader;
    const ShaderLab::RuntimeShader* form = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    return form != nullptr ? form->GetRenderQueue(form->m_ActiveSubShader) : 2000;
}

// The replacement sub-shader that draws the material, -1 when none matches.
int ReplacementSubShaderOf(const SharedMaterialData& material, const RenderLoopContext& context)
{
    // Dereferences the replacement shader directly, so callers must check that one is set.
    const ShaderLab::RuntimeShader* replacement = context.replacementShader->GetShaderLabShader();
    const Shader* shader = material.m_ResolvedShader;
    const ShaderLab::RuntimeShader* own = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    if (replacement == nullptr || own == nullptr)
        return -1;
    const std::int32_t tag = context.replacementTag;
    const std::int32_t value = tag > 0 ? material.GetTag(tag) : 0;
    return FindReplacementSubShader(*replacement, tag, value, *own);
}

void AddItemsOf(RenderLoopContext& context, std::uint32_t index)
{
    const VisibleRenderer& renderer = context.renderers[index];
    // Both bits of the mask must be set for the renderer to be skipped; one alone still draws.
    if ((renderer.settings.rendererFlags & kRendererShadowsOnlyBits) == kRendererShadowsOnlyBits)
        return;

    Vector3f sortPoint = renderer.worldAABB.m_Center;
    std::uint32_t sortGroup = renderer.settings.sortKey;
    const std::uint32_t overrideWord = renderer.settings.sortingGroup;
    const std::uint32_t overrideIndex = overrideWord >> kSortPointOverrideShift;
    // The range check also rejects indices beyond this scene's table; such a renderer keeps its
    // own centre and sort key.
    if (overrideIndex != kNoSortPointOverride && overrideIndex < context.sortPointOverrideCount)
    {
        sortPoint = context.sortPointOverrides[overrideIndex].bounds.m_Center;
        sortGroup = context.sortPointOverrides[overrideIndex].sortGroup;
    }
    float sortDistance = 0.0f;
    float viewDepth = 0.0f;
    ComputeSortDistance(context, sortPoint, sortDistance, viewDepth, renderer.sortBias);

    for (std::uint32_t slot = 0; slot < renderer.materialCount; ++slot)
    {
        const RenderNodeMaterial& entry = renderer.materials[slot];
        // Empty slots make no item, yet the slot number still advances, so later items keep their
        // own sub-mesh.
        if (entry.sharedMaterialData == nullptr)
            continue;
        const SharedMaterialData& material = *entry.sharedMaterialData;
        int subShader = -1;
        if (context.replacementShader != nullptr)
        {
            subShader = ReplacementSubShaderOf(material, context);
            if (subShader < 0)
                continue;
        }
        // A queue set on the material entry wins even under shader replacement; a negative one
        // means none was set.
        const int queue =
            entry.customRenderQueue >= 0 ? entry.customRenderQueue : DefaultQueueOf(material, context, subShader);

        DrawItem item;
        item.materialData = entry.sharedMaterialData;
        // State key in the upper 12 bits, batch value in the lower 20: state 0x7 and batch 0x12345
        // give 0x00712345. Sorting by the word therefore groups by state first.
        item.batchKey = (renderer.batchValue & 0xFFFFFu) | ((material.m_StateKey & 0xFFFu) << 20);
        item.rendererIndex = index;
        item.renderQueue = std::int16_t(queue);
        item.subMesh = std::uint16_t(GetSlotSubMesh(renderer, slot));
        item.subShaderIndex = std::int16_t(subShader);
        item.materialSlot = std::uint16_t(slot);
        item.sortDistance = sortDistance;
        item.viewDepth = -viewDepth;
        item.staticBatchWord = std::uint32_t(item.subMesh) | (std::uint32_t(renderer.staticBatchIndex) << 16);
        item.sortGroup = std::int32_t(sortGroup);
        item.overrideWord = overrideWord;
        if (queue <= kLastOpaqueRenderQueue)
            context.opaqueItems.push_back(item);
        else
            context.transparentItems.push_back(item);
    }
}
}  // namespace

// Slots past the last sub-mesh repeat it: with first 4 and count 3, slot 1 gives 5 and slot 5
// gives 6. A count of 0 means no limit, and the slot is simply added.
std::uint32_t GetSlotSubMesh(const VisibleRenderer& renderer, std::uint32_t slot)
{
    const std::uint32_t first = renderer.settings.firstSubMesh;
    const std::uint32_t count = renderer.settings.subMeshCount;
    return first + ((count == 0 || slot < count) ? slot : count - 1);
}

void BuildDrawItems(RenderLoopContext& context)
{
    context.opaqueItems.clear();
    context.transparentItems.clear();
    // Room for one opaque item per renderer; renderers with several materials can make the list
    // grow beyond it.
    context.opaqueItems.reserve(context.rendererCount);
    for (std::uint32_t i = 0; i < context.rendererCount; ++i)
        AddItemsOf(context, i);
}

// --- The opaque order ---------------------------------------------------------------------------------

namespace
{
// -1 when a comes first, 1 when b does, 0 when the key is equal.
template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::uint32_t BitsOf(float value)
{
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::uint32_t LightmapWordOf(const VisibleRenderer& renderer)
{
    return std::uint32_t(renderer.settings.lightmapIndex) |
           (std::uint32_t(renderer.settings.lightmapIndexDynamic) << 16);
}

}  // namespace

int CompareOpaqueDrawItemKeys(const DrawItem& a, const DrawItem& b, const VisibleRenderer* renderers, bool distanceSort)
{
    // Compared as unsigned, undoing the cast to signed made when the item was built.
    if (int order = Order(std::uint32_t(a.sortGroup), std::uint32_t(b.sortGroup)))
        return order;
    if (int order = Order(a.renderQueue, b.renderQueue))
        return order;
    const VisibleRenderer& ra = renderers[a.rendererIndex];
    const VisibleRenderer& rb = renderers[b.rendererIndex];
    // A nonzero sub-mesh count marks the renderer as statically batched here. Two such items are
    // decided by batch data alone, and distance never enters.
    const bool staticA = ra.settings.subMeshCount != 0;
    const bool staticB = rb.settings.subMeshCount != 0;
    if (staticA && staticB)
    {
        if (int order = Order(a.batchKey, b.batchKey))
            return order;
        if (int order = Order(ra.staticBatchIndex, rb.staticBatchIndex))
            return order;
        return Order(std::uint32_t(ra.settings.firstSubMesh), std::uint32_t(rb.settings.firstSubMesh));
    }
    if (staticA != staticB)
        return staticA ? -1 : 1;
    // The top 8 bits hold the sign and most of the exponent, giving coarse distance bands that
    // leave room for batching inside each. In perspective mode, squared distances from 2 up to 8
    // all give 0xC0 and 1 gives 0xBF, so nearer bands come first.
    if (distanceSort)
        if (int order = Order(BitsOf(a.sortDistance) >> 24, BitsOf(b.sortDistance) >> 24))
            return order;
    if (int order = Order(LightmapWordOf(ra), LightmapWordOf(rb)))
        return order;
    if (int order = Order(a.batchKey, b.batchKey))
        return order;
    if (int order = Order(b.staticBatchWord, a.staticBatchWord))
        return order;
    // Operands are swapped so the larger value comes first; as perspective distances are negated,
    // that is the nearer item.
    return Order(b.sortDistance, a.sortDistance);
}

bool CompareOpaqueDrawItems(const DrawItem& a, const DrawItem& b, const VisibleRenderer* renderers, bool distanceSort)
{
    // Strictly less: items with equal keys answer false both ways round, which a sort predicate
    // has to guarantee.
    return CompareOpaqueDrawItemKeys(a, b, renderers, distanceSort) < 0;
}
