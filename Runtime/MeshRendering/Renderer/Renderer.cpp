// Renderer (see Renderer.h): construction, the material list, settings,
// the scene registration, visibility, transforms and the class set-up with
// the identity transform. The stored form is RendererStoredForm.cpp.

#include "Runtime/MeshRendering/Renderer/Renderer.h"

#include <unordered_map>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/MeshRendering/Renderer/RendererAnimationBindings.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/ShadersMaterials/Material/Material.h"

// Keeps a renderer's node in the scene in step with its component state. Loading, enabling and
// deactivation lead to UpdateSceneRegistration, AddToScene or RemoveFromScene, which reach the
// scene through RendererHooks and hold the result as m_SceneHandle, with -1 for not in the scene.
// While a handle exists, changes to layer, messages and shadow mode are pushed to the node as flag
// bits. Adding and removing also switch the transform dispatchers' interest on and off, using a
// per-game-object count shared by its renderers. Material and static batch changes mark the bounds
// dirty, and the kind table recomputes matrices and bounds.
OMBRA_BIND_ABSTRACT_OBJECT_CLASS(Renderer, &Renderer::InitializeClass, &Renderer::PostInitializeClass,
                                 &Renderer::CleanupClass);

namespace
{
// Scene node flag bits the renderer writes.
constexpr uint32_t kNodeLODGroupMask = 0x0FFFFFFF;
// The node word holds the LOD group in bits 0 to 27, this flag in bit 28 and the shadow mode in
// bits 30 and 31. The masks don't overlap, so each can be rewritten without disturbing the others.
constexpr uint32_t kNodeWillRenderBit = 1u << 28;
constexpr int kNodeShadowCastingShift = 30;
constexpr uint32_t kNodeShadowCastingMask = 3u << kNodeShadowCastingShift;

// Hide flags of the identity transform's game object when made, and after a refresh.
constexpr int kIdentityTransformHideFlags = 125;
constexpr int kEngineTransformHideFlags = 61;

// Game object instance id → its renderers in the scene.
std::unordered_map<int32_t, int32_t> s_RenderersInScene;
// Stays -1 until InitializeClass registers with a dispatcher; SetHierarchyInterest does nothing
// while it is negative.
int s_RendererHierarchySystem = -1;
PPtr<Transform> s_IdentityTransform;

// The message id serves as a bit index into a 32-bit mask, so ids outside 0 to 31 are turned away
// before the shift, which would be undefined for them. A message without the script option also
// counts as not listened to.
bool ListensToWillRenderObject(const GameObject& gameObject)
{
    const int id = kOnWillRenderObject.messageId;
    if (id < 0 || id >= 32 || !kOnWillRenderObject.HasOption(kMessageScriptMask))
        return false;
    return (gameObject.GetSupportedMessages() & (1u << id)) != 0;
}

uint32_t WillRenderNodeBit(const GameObject& gameObject)
{
    return ListensToWillRenderObject(gameObject) ? kNodeWillRenderBit : 0;
}

// The cast to unsigned comes before the shift because the field reaches the top bit: mode 2 gives
// 0x80000000.
uint32_t ShadowCastingNodeBits(const BaseRenderer& renderer)
{
    return uint32_t(renderer.GetShadowCastingMode()) << kNodeShadowCastingShift;
}

// The entries of a structural change: renderers would resolve their sorting
// group again; this engine has no sorting-group component, so the
// interest only keeps the change reaching renderer game objects.
void OnRendererHierarchyChanged(const TransformEntryRef*, int) {}

// The cast holds because InitializeClass registers this callback for the Renderer type. A renderer
// outside the scene needs no update here, since AddToScene passes the current layer when it adds
// the node.
void OnLayersChanged(Object* receiver, int, MessageData*)
{
    auto* renderer = static_cast<Renderer*>(receiver);
    RendererHooks* hooks = g_RendererHooks.Get();
    if (renderer->IsInScene() && hooks != nullptr)
        hooks->SetNodeLayer(renderer->GetSceneHandle(), renderer->GetLayer());
}

void RefreshIdentityTransformHideFlags()
{
    if (Transform* transform = s_IdentityTransform.Resolve())
        transform->GetGameObject().SetHideFlags(kEngineTransformHideFlags);
}

void SetHierarchyInterest(Transform& transform, bool interested)
{
    TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch();
    if (dispatch == nullptr || s_RendererHierarchySystem < 0)
        return;
    // Interest is recorded per hierarchy and index, so the transform must have its hierarchy
    // before either is read.
    transform.EnsureHierarchy();
    if (transform.GetHierarchy() != nullptr)
        dispatch->SetSystemInterest(*transform.GetHierarchy(), transform.GetHierarchyIndex(), s_RendererHierarchySystem,
                                    interested);
}

// Switches the change tracking of the renderer's own kind, unlike SetHierarchyInterest, which is
// shared by all renderers of a game object. A kind whose table entry has system -1 has no tracking
// to switch.
void SetKindSystemInterest(const Renderer& renderer, Transform& transform, bool interested)
{
    const RendererKindTable::Entry& entry = GetRendererKindTable().GetEntry(renderer.GetRendererKind());
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    if (entry.system == -1 || dispatch == nullptr)
        return;
    transform.EnsureHierarchy();
    TransformHierarchy* hierarchy = transform.GetHierarchy();
    if (hierarchy == nullptr)
        return;
    dispatch->SetSystemInterest(*hierarchy, transform.GetHierarchyIndex(), entry.system, interested);
    // A transform that has not moved would report nothing, so a newly added renderer is marked
    // changed at once to get its matrices and bounds computed.
    if (interested)
        dispatch->MarkChanged(*hierarchy, transform.GetHierarchyIndex(), kTransformChangeKind3);
}
}  // namespace

Transform* GetIdentityTransform()
{
    return s_IdentityTransform.Resolve();
}

int GetRenderersInSceneCount(int32_t gameObjectID)
{
    // Uses find rather than operator[], so that asking about a game object without renderers does
    // not leave a zero entry in the map.
    auto found = s_RenderersInScene.find(gameObjectID);
    return found != s_RenderersInScene.end() ? found->second : 0;
}

Renderer::Renderer(int rendererKind, MemoryLabel label, ObjectCreationMode mode)
    : Ombra::Component(label, mode), BaseRenderer(rendererKind), m_Materials(label)
{
    // Both probe usage fields are two bits wide and start at 1; the first argument selects the
    // bits to replace, the second gives their new value.
    SetRendererFlagBits(3u << kReflectionProbeUsageShift, 1u << kReflectionProbeUsageShift);
    SetRendererFlagBits(3u << kLightProbeUsageShift, 1u << kLightProbeUsageShift);
}

Renderer::~Renderer() = default;

// --- slots --------------------------------------------------------------------------------

void Renderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Loading can change the enabled flag, sorting fields and shadow bits of a renderer already in
    // the scene, so more than the registration itself is refreshed.
    RefreshSceneRegistration();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Only lowers the count: with 3 materials a stored 5 becomes 3, while a stored 2 stays. The
    // narrowing cast cannot lose bits because count is below a 16-bit value here.
    const int count = GetMaterialCount();
    if (m_Settings.subMeshCount > count)
        m_Settings.subMeshCount = uint16_t(count);
}

void Renderer::SmartReset()
{
    Super::SmartReset();
    SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(uint32_t /*mask*/)
{
    // The mask argument is ignored; the game object is asked again for its messages. Only the
    // will-render bit is replaced, so the shadow and LOD bits of the node survive.
    RendererHooks* hooks = g_RendererHooks.Get();
    if (IsInScene() && hooks != nullptr)
        hooks->SetNodeFlags(m_SceneHandle, kNodeWillRenderBit, WillRenderNodeBit(GetGameObject()));
}

void Renderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Handle -1 can also mean that an addition is still queued, so that request has to be
    // withdrawn when there is no node to remove.
    if (IsInScene())
        RemoveFromScene();
    else if (RendererHooks* hooks = g_RendererHooks.Get())
        hooks->CancelPendingAdd(*this);
}

void Renderer::SetEnabled(bool enabled)
{
    ASSERT_MAIN_THREAD();
    // The flag is stored first because UpdateSceneRegistration reads it. If an addition is queued
    // when the renderer is disabled, the later RefreshSceneRegistration tests the flag again and
    // does not add it.
    m_Enabled = enabled;
    UpdateSceneRegistration();
}

// --- the render side's questions ------------------------------------------------------------------

int32_t Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? int32_t(gameObject->GetLayer()) : 0;
}

void Renderer::InvokeVisibilityCallbacks()
{
    RendererHooks* hooks = g_RendererHooks.Get();
    Camera* camera = hooks != nullptr ? hooks->GetCurrentCamera() : nullptr;
    const int kind = GetRendererKind();
    if (camera == nullptr || kind >= kRendererTypeCount)
        return;  // the lists take a camera; kinds above the table have no list
    // The callback list takes an array of renderers and a count, so the address of this local
    // pointer serves as an array of one.
    Renderer* self = this;
    const Matrix4x4f worldToCamera = hooks->GetWorldToCameraMatrix(*camera);
    GetGlobalCallbacks().rendererTypeVisibility[kind].Invoke(&self, 1, *camera, worldToCamera);
}

bool Renderer::WantsWillRenderObject() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && ListensToWillRenderObject(*gameObject);
}

void Renderer::SendWillRenderObject()
{
    SendMessageToGameObject(kOnWillRenderObject);
}

void Renderer::RendererBecameVisible()
{
    // The bit is set before the message goes out, so a handler that asks already sees the new
    // state. RemoveFromScene relies on the same bit to decide whether an invisible message is due.
    SetRendererFlagBits(kRendererVisibleBit, kRendererVisibleBit);
    SendMessageToGameObject(kOnBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    SetRendererFlagBits(kRendererVisibleBit, 0);
    SendMessageToGameObject(kOnBecameInvisible);
}

// --- materials --------------------------------------------------------------------------------------

void Renderer::SetMaterialCount(int count)
{
    // A negative or unchanged count leaves everything alone, including the bounds.
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(size_t(count), 0);
    // Shrinking to 2 slots cuts a static batch count of 4 to 2; growing again does not restore it.
    // The bounds may depend on that range, hence the dirty mark below.
    if (m_Settings.subMeshCount > count)
        m_Settings.subMeshCount = uint16_t(count);
    MarkBoundsDirty();
}

Material* Renderer::GetMaterial(int index) const
{
    if (index < 0 || index >= GetMaterialCount())
        return nullptr;
    return InstanceIDToObjectOfType<Material>(m_Materials[size_t(index)]);
}

void Renderer::SetSharedMaterial(int32_t materialID)
{
    // SetMaterialAt does not check its index, so slot 0 must exist first.
    if (GetMaterialCount() == 0)
        SetMaterialCount(1);
    SetMaterialAt(0, materialID);
}

Material* Renderer::GetInstancedMaterial(int index, bool quiet)
{
    if (index < 0)
        return nullptr;
    // Past the end of the list there is no source material, so the copy is made from the standard
    // default.
    Material* source = index < GetMaterialCount() ? GetMaterial(index) : GetStandardDefaultMaterial();
    Material* instance = Material::GetInstantiatedMaterial(source, *this, quiet);
    // Getting the source back means there is no new copy to store; null means none could be made.
    // Both leave the list untouched, which is why it grows only after this test.
    if (instance == nullptr || instance == source)
        return instance;
    // With one material and index 3 the list grows to 4: slots 1 and 2 hold 0 and slot 3 receives
    // the copy.
    if (index >= GetMaterialCount())
        SetMaterialCount(index + 1);
    SetMaterialAt(index, instance->GetInstanceID());
    return instance;
}

// --- settings ----------------------------------------------------------------------------------------

void Renderer::SetShadowCastingMode(int mode)
{
    // Only the low two bits of the mode are kept, so 5 is stored as 1. The flags word is written
    // before the node because ShadowCastingNodeBits reads the mode back from it.
    SetRendererFlagBits(3u << kCastShadowsShift, uint32_t(mode & 3) << kCastShadowsShift);
    RendererHooks* hooks = g_RendererHooks.Get();
    if (IsInScene() && hooks != nullptr)
        hooks->SetNodeFlags(m_SceneHandle, kNodeShadowCastingMask, ShadowCastingNodeBits(*this));
}

void Renderer::SetSortingLayer(int16_t layer, int32_t layerID)
{
    m_SortingLayer = layer;
    m_SortingLayerID = layerID;
    UpdateSortKey();
}

void Renderer::SetSortingOrder(int16_t order)
{
    m_SortingOrder = order;
    UpdateSortKey();
}

void Renderer::UpdateSortKey()
{
    // Flipping the top bit moves signed values into unsigned order. Layer -1 becomes 0x7FFF and
    // layer 0 becomes 0x8000; with order 2 (0x8002) layer -1 gives key 0x7FFF8002, below
    // 0x80008000 for layer 0, order 0.
    const uint32_t layer = uint32_t(uint16_t(m_SortingLayer)) ^ 0x8000u;
    const uint32_t order = uint32_t(int32_t(m_SortingOrder) + 0x8000);
    m_Settings.sortKey = (layer << 16) | order;
}

void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    // The range is stored as given; SetMaterialCount and CheckConsistency are what limit the count
    // to the materials.
    m_Settings.firstSubMesh = firstSubMesh;
    m_Settings.subMeshCount = subMeshCount;
    MarkBoundsDirty();
}

void Renderer::ClearStaticBatchInfo()
{
    m_Settings.firstSubMesh = 0;
    m_Settings.subMeshCount = 0;
    MarkBoundsDirty();
}

// --- the scene ---------------------------------------------------------------------------------------

void Renderer::UpdateSceneRegistration()
{
    // Compares the wanted state with the handle and acts only on a difference, so repeated calls
    // are harmless. A disabled renderer, or one without a game object, is wanted out of the scene
    // whatever the active state.
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_Enabled && gameObject != nullptr)
    {
        const bool active = gameObject->IsActiveInHierarchy();
        if (active && !IsInScene())
            AddToScene();
        else if (!active && IsInScene())
            RemoveFromScene();
        return;
    }
    if (IsInScene())
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    RendererHooks* hooks = g_RendererHooks.Get();
    GameObject* gameObject = GetGameObjectPtr();
    if (hooks == nullptr || gameObject == nullptr)
        return;
    m_SceneHandle = hooks->AddRenderer(*this, GetLayer());
    if (m_SceneHandle == -1)
        return;  // the scene iterates: it calls RefreshSceneRegistration later
    // The LOD group bits are in the mask but not in the value, so they are cleared to 0 for the
    // new node.
    hooks->SetNodeFlags(m_SceneHandle, kNodeWillRenderBit | kNodeShadowCastingMask | kNodeLODGroupMask,
                        WillRenderNodeBit(*gameObject) | ShadowCastingNodeBits(*this));
    hooks->SetNodeLODMask(m_SceneHandle, 0);
    m_TransformInfo.transformUpdateFrame = -1;

    Transform* transform = gameObject->QueryTransform();
    if (transform != nullptr)
        SetKindSystemInterest(*this, *transform, true);
    // A missing entry starts at 0, so only the first renderer of a game object turns the interest
    // on; a second merely raises the count to 2. A queued addition has returned earlier and is not
    // counted until it really enters.
    int32_t& count = s_RenderersInScene[gameObject->GetInstanceID()];
    if (count++ == 0 && transform != nullptr)
        SetHierarchyInterest(*transform, true);
    OnAddedToScene();
}

void Renderer::RemoveFromScene()
{
    RendererHooks* hooks = g_RendererHooks.Get();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform != nullptr)
        SetKindSystemInterest(*this, *transform, false);
    // The node is removed while the handle is still known. The handle is then reset before the
    // invisible message, so its handlers already find the renderer out of the scene.
    if (hooks != nullptr)
        hooks->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (IsVisibleInScene())
        RendererBecameInvisible();
    if (gameObject != nullptr)
    {
        // Mirrors the counting in AddToScene: going from 2 to 1 keeps the hierarchy interest,
        // going from 1 to 0 drops it and erases the entry.
        auto found = s_RenderersInScene.find(gameObject->GetInstanceID());
        if (found != s_RenderersInScene.end() && --found->second <= 0)
        {
            if (transform != nullptr)
                SetHierarchyInterest(*transform, false);
            s_RenderersInScene.erase(found);
        }
    }
    OnRemovedFromScene();
}

void Renderer::RefreshSceneRegistration()
{
    // Registration comes first, so a renderer that has just entered or left is judged by its new
    // handle below. The shadow bits are sent again because a renderer that was already in the
    // scene does not pass through AddToScene.
    UpdateSceneRegistration();
    UpdateSortKey();
    RendererHooks* hooks = g_RendererHooks.Get();
    if (IsInScene() && hooks != nullptr)
        hooks->SetNodeFlags(m_SceneHandle, kNodeShadowCastingMask, ShadowCastingNodeBits(*this));
}

void Renderer::MarkBoundsDirty()
{
    // Outside the scene nothing needs marking, as SetKindSystemInterest marks the transform
    // changed when the renderer is added.
    if (IsInScene())
        GetRendererKindTable().MarkTransformChanged(*this);
}

// --- transforms ---------------------------------------------------------------------------------------

Transform& Renderer::GetTransformForRendering() const
{
    // A batched renderer tries its root, then the identity transform, and falls back to its own
    // transform if neither resolves, as before PostInitializeClass has run. That last step
    // requires a game object.
    if (IsStaticBatched())
    {
        if (Transform* root = PPtr<Transform>(m_StaticBatchRoot).Resolve())
            return *root;
        if (Transform* identity = GetIdentityTransform())
            return *identity;
    }
    return GetGameObject().GetTransform();
}

void Renderer::UpdateTransformInfo()
{
    GetRendererKindTable().UpdateTransformInfo(*this);
}

const AABB& Renderer::GetWorldBounds()
{
    // The update runs before the member is handed out. The result is a reference to it, so a later
    // update changes what the caller sees; copy it to keep a value.
    UpdateTransformInfo();
    return m_TransformInfo.worldAABB;
}

const TransformInfo& Renderer::GetTransformInfo()
{
    UpdateTransformInfo();
    return m_TransformInfo;
}

// --- class set-up -----------------------------------------------------------------------------------

void Renderer::InitializeClass()
{
    if (kOnLayersChanged.messageId >= 0)
        GetMessageHandler().RegisterMessageCallback(*TypeOf<Renderer>(), kOnLayersChanged, &OnLayersChanged, nullptr);
    GetGlobalCallbacks().afterSceneLoad.Register(&RefreshIdentityTransformHideFlags);
    // Without a dispatcher the system id stays -1, and hierarchy interest is silently skipped from
    // then on.
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
        s_RendererHierarchySystem =
            dispatch->RegisterSystem(kHierarchyChangeReparentWithin, &OnRendererHierarchyChanged);
    RegisterRendererAnimationBindings(GetAnimationInterface());
}

void Renderer::PostInitializeClass()
{
    // The component name list ends with a null pointer instead of carrying a count.
    static const char* const kComponents[] = {"Transform", nullptr};
    GameObject* gameObject =
        CreateGameObjectWithHideFlags("InternalIdentityTransform", true, kIdentityTransformHideFlags, kComponents);
    s_IdentityTransform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

void Renderer::CleanupClass()
{
    UnregisterRendererAnimationBindings(GetAnimationInterface());
    // From here GetIdentityTransform returns null, and the resets below put the system id and the
    // renderer counts back to their initial state.
    s_IdentityTransform = PPtr<Transform>();
    GetGlobalCallbacks().afterSceneLoad.Unregister(&RefreshIdentityTransformHideFlags);
    s_RendererHierarchySystem = -1;
    s_RenderersInScene.clear();
    GetRendererKindTable().Reset();
}
