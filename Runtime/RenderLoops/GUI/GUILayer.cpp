/*
 * Keeps one process-wide list of instance ids and uses it to draw screen-space elements and to
 * find the one under a point. Additions and removals wait in a queue; the draw applies it first,
 * then resolves the ids, sorts the elements by depth and draws those the mask shows. The hit test
 * walks the same list but leaves the queue alone, so it can miss an element added since the last
 * draw. InitializeClass must come before the first registration, because requests made without a
 * registry are dropped.
 */
#include "Runtime/RenderLoops/GUI/GUILayer.h"

#include <algorithm>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Platform/ScreenManager.h"

OMBRA_BIND_OBJECT_CLASS(GUILayer, &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass);
OMBRA_INSTANTIATE_TRANSFER(GUILayer);

namespace
{
// Layer 2's elements are drawn but never picked.
constexpr std::uint32_t kIgnoreHitLayerBit = 1u << 2;
constexpr int kPoolBlockSize = 32;
constexpr int kPoolBubbleSize = 0x8000;

// The registry: an ascending list of ids whose nodes come from one pool, and
// the operations queued for the next render.
struct ElementNode
{
    std::int32_t instanceID;
    ElementNode* next;
};
// The pool hands out fixed-size blocks, so a node must fit in one; an id and a pointer take 16
// bytes on a 64-bit build.
static_assert(sizeof(ElementNode) <= kPoolBlockSize);

struct ElementOperation
{
    bool add;
    std::int32_t instanceID;
};

struct LayerElementRegistry
{
    MemoryPool* pool = nullptr;
    ElementNode* first = nullptr;
    int count = 0;
    dynamic_array<ElementOperation> pending{kMemRenderer};

    ~LayerElementRegistry()
    {
        if (pool != nullptr)
            OMBRA_DELETE(pool, kMemPoolAlloc);
    }

    // The link that points at the first node not below the id.
    ElementNode** Find(std::int32_t instanceID)
    {
        // Returning the link instead of the node lets head, middle and end be edited alike. With
        // ids 3 and 7, Find(5) gives the address of node 3's next, which points at 7; Find(9)
        // gives the last link, which holds null.
        ElementNode** link = &first;
        while (*link != nullptr && (*link)->instanceID < instanceID)
            link = &(*link)->next;
        return link;
    }

    void Insert(std::int32_t instanceID)
    {
        ElementNode** link = Find(instanceID);
        // A second add of the same id changes nothing, so one removal is enough to take it out.
        if (*link != nullptr && (*link)->instanceID == instanceID)
            return;
        if (pool == nullptr)
            pool = OMBRA_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, "mempoolalloc", kPoolBlockSize, kPoolBubbleSize,
                                                        16);
        auto* node = static_cast<ElementNode*>(pool->Allocate());
        if (node == nullptr)
            return;
        *node = {instanceID, *link};
        *link = node;
        ++count;
    }

    void Erase(std::int32_t instanceID)
    {
        ElementNode** link = Find(instanceID);
        ElementNode* node = *link;
        if (node == nullptr || node->instanceID != instanceID)
            return;
        *link = node->next;
        // A found node proves that an insert ran, so the pool exists here.
        pool->Deallocate(node);
        --count;
    }
};

LayerElementRegistry* s_Elements = nullptr;

struct ResolvedElement
{
    LayerElement* element;
    float depth;
};
}  // namespace

void GUILayer::InitializeClass()
{
    if (s_Elements == nullptr)
        s_Elements = OMBRA_NEW(LayerElementRegistry, kMemRenderer)();
}

void GUILayer::CleanupClass()
{
    if (s_Elements != nullptr)
        OMBRA_DELETE(s_Elements, kMemRenderer);
    s_Elements = nullptr;
}

void GUILayer::AddLayerElement(std::int32_t instanceID)
{
    if (s_Elements != nullptr)
        s_Elements->pending.push_back({true, instanceID});
}

void GUILayer::RemoveLayerElement(std::int32_t instanceID)
{
    if (s_Elements != nullptr)
        s_Elements->pending.push_back({false, instanceID});
}

void GUILayer::ApplyLayerElementOperations()
{
    if (s_Elements == nullptr)
        return;
    // Order decides the result: add 5 then remove 5 leaves it out, while remove 5 then add 5
    // leaves it in.
    for (const ElementOperation& operation : s_Elements->pending)
    {
        if (operation.add)
            s_Elements->Insert(operation.instanceID);
        else
            s_Elements->Erase(operation.instanceID);
    }
    s_Elements->pending.clear();
}

int GUILayer::GetLayerElementCount()
{
    return s_Elements != nullptr ? s_Elements->count : 0;
}

const MemoryPool* GUILayer::GetLayerElementPool()
{
    return s_Elements != nullptr ? s_Elements->pool : nullptr;
}

LayerElement* ResolveLayerElement(std::int32_t instanceID)
{
    return dynamic_cast<LayerElement*>(InstanceIDToObject(instanceID));
}

void GUILayer::RenderElements(std::uint32_t cullingMask, ShaderPropertySheet* renderContext,
                              const Rectf& cameraScreenRect)
{
    ApplyLayerElementOperations();
    if (s_Elements == nullptr || s_Elements->first == nullptr)
        return;
    dynamic_array<ResolvedElement> elements(kMemTempAlloc);
    for (const ElementNode* node = s_Elements->first; node != nullptr; node = node->next)
        if (LayerElement* element = ResolveLayerElement(node->instanceID))
            elements.push_back({element, element->GetElementDepth()});
    // Stable: equal depths keep the ascending id order.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const ResolvedElement& a, const ResolvedElement& b) { return a.depth < b.depth; });

    GfxDevice& device = GetGfxDevice();
    // The setting belongs to the shared device, so it is read here and put back after the loop for
    // whatever draws next.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    for (const ResolvedElement& resolved : elements)
        if ((cullingMask & (1u << (resolved.element->GetElementLayer() & 31))) != 0)
            resolved.element->DrawElement(cameraScreenRect, renderContext);
    device.SetSRGBWrite(sRGBWrite);
}

Object* GUILayer::HitTest(const Vector2f& position) const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    if (camera == nullptr)
        return nullptr;
    const Rectf rect = camera->GetScreenViewportRect();
    // The position becomes a fraction of the viewport: with a rectangle that starts at 400 and is
    // 400 wide, 600 gives 0.5. On a screen 800 wide that becomes point.x = 400 below.
    const float x = (position.x - rect.x) / rect.width;
    const float y = (position.y - rect.y) / rect.height;
    const ScreenManager* screen = GetScreenManagerPtr();
    // The test is negated so that NaN, as from 0/0 with an empty viewport, is turned away too. The
    // upper edge counts as outside, so viewports side by side do not both claim it.
    if (!(x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f) || s_Elements == nullptr || screen == nullptr)
        return nullptr;
    const Vector2f point(x * float(screen->GetWidth()), y * float(screen->GetHeight()));
    const std::uint32_t mask = camera->GetCullingMask() & ~kIgnoreHitLayerBit;
    const RectInt pixels = camera->GetPixelRect();
    const Rectf pixelRect(float(pixels.x), float(pixels.y), float(pixels.width), float(pixels.height));

    LayerElement* best = nullptr;
    float bestDepth = 0.0f;
    for (const ElementNode* node = s_Elements->first; node != nullptr; node = node->next)
    {
        LayerElement* element = ResolveLayerElement(node->instanceID);
        if (element == nullptr || (mask & (1u << (element->GetElementLayer() & 31))) == 0)
            continue;
        const Rectf r = element->GetElementScreenRect(pixelRect);
        if (!(r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height))
            continue;
        const float depth = element->GetElementDepth();
        // The first hit is taken whatever its depth, so an element with a negative depth can win;
        // the strict comparison then keeps the lower id among equals.
        if (best == nullptr || depth > bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    // LayerElement does not derive from Object, so this is a run-time cross-cast; a null best
    // stays null.
    return dynamic_cast<Object*>(best);
}
