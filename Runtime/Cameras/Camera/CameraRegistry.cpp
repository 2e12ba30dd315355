/*
 * Keeps the on-screen and off-screen cameras in depth order and renders them, stack by stack, for
 * the player's frame. Cameras are stored by instance id and looked up again before use, because
 * callbacks during a render may destroy them. While a list is rendering, additions and removals
 * are only noted in pending lists, which are applied once the pass has ended. The one registry is
 * created and destroyed through the graphics settings' class hooks, and it installs the camera
 * services and the script hook with it. The hook classes at the end connect it to the player loop
 * and the renderers.
 */
#include "Runtime/Cameras/Camera/CameraRegistry.h"

#include <algorithm>
#include <new>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraServices.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"
#include "Runtime/MeshRendering/Renderer/SortingGroupRegistry.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Components/ScriptRenderObjectHooks.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

namespace
{
// Owned by this file: null before CreateCameraRegistry and again after DestroyCameraRegistry.
CameraRegistry* s_Registry = nullptr;

// The id 0 stands for no camera throughout the registry.
std::int32_t IDOf(const Camera* camera)
{
    return camera != nullptr ? camera->GetInstanceID() : 0;
}

// The answer is null when the camera no longer exists, so callers test it every time and do not
// keep the pointer across callbacks.
Camera* Resolve(std::int32_t id)
{
    return PPtr<Camera>(id).Resolve();
}

void InvokeScriptRenderObject(Behaviour& behaviour)
{
    // The type test guards the cast; behaviours of other types in the list are passed over.
    if (behaviour.Is<QuarnBehaviour>())
        static_cast<QuarnBehaviour&>(behaviour).CallOnRenderObject();
}

// Where script components with "OnRenderObject" join (their AddToManager).
void AddScriptRenderObjectBehaviour(BehaviourListNode& node)
{
    if (s_Registry != nullptr)
        s_Registry->AddRenderObjectBehaviour(node);
}

// Never null, so InvokeRenderObjectBehaviours calls it without a test.
RenderObjectInvoker s_RenderObjectInvoker = &InvokeScriptRenderObject;

// The player's drop of every intermediate renderer: the renderer scene's
// (cameras hold none of their own in this engine).
void ClearAllIntermediateRenderers()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
}

// The graphics settings' class hooks create and destroy the registry.
struct RegistryLifetimeInstaller
{
    // Runs during static initialisation and only hands over the two functions; the registry itself
    // is made later, when the hook is called.
    RegistryLifetimeInstaller() { SetCameraRegistryLifetime({&CreateCameraRegistry, &DestroyCameraRegistry}); }
} s_RegistryLifetimeInstaller;
}  // namespace

CameraRegistry* GetCameraRegistry()
{
    return s_Registry;
}

void CreateCameraRegistry()
{
    // A second call changes nothing, so the callback below is not registered twice.
    if (s_Registry != nullptr)
        return;
    s_Registry = new CameraRegistry();
    GetGlobalCallbacks().dropIntermediateRenderers.Register(&ClearAllIntermediateRenderers);
    InstallCameraServices();
    if (!g_AddRenderObjectBehaviour.IsInstalled())
        g_AddRenderObjectBehaviour.Set(&AddScriptRenderObjectBehaviour);
}

void DestroyCameraRegistry()
{
    if (s_Registry == nullptr)
        return;
    // Undoes the creation in reverse order and deletes the registry last, so code that runs during
    // the removal can still reach it.
    if (g_AddRenderObjectBehaviour.GetInstalled() == &AddScriptRenderObjectBehaviour)
        g_AddRenderObjectBehaviour.Set(nullptr);
    RemoveCameraServices();
    GetGlobalCallbacks().dropIntermediateRenderers.Unregister(&ClearAllIntermediateRenderers);
    delete s_Registry;
    s_Registry = nullptr;
}

RenderObjectInvoker SetRenderObjectInvoker(RenderObjectInvoker invoker)
{
    // The previous invoker is returned so that a caller can put it back later; passing null
    // restores the default.
    RenderObjectInvoker previous = s_RenderObjectInvoker;
    s_RenderObjectInvoker = invoker != nullptr ? invoker : &InvokeScriptRenderObject;
    return previous;
}

CameraRegistry::CameraRegistry()
    : m_OnscreenCameras(kMemRenderer), m_OffscreenCameras(kMemRenderer), m_PendingAdditions(kMemRenderer),
      m_PendingRemovals(kMemRenderer)
{
}

CameraRegistry::~CameraRegistry() = default;

void CameraRegistry::RemoveAll(CameraIDs& ids, std::int32_t id)
{
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

// --- Membership -------------------------------------------------------------

void CameraRegistry::AddCamera(Camera* camera)
{
    const std::int32_t id = IDOf(camera);
    // The list being rendered must not change under the loop, so the request waits. It also
    // cancels a pending removal of the same camera. Adding a camera twice leaves two entries,
    // which does no harm, as applying the second one first takes out the listing made by the
    // first.
    if (m_InsideRender)
    {
        RemoveAll(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    // Every older entry goes first, so adding a listed camera again is also how it is sorted anew
    // after its depth or target texture changed, and it is never listed twice.
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    RemoveAll(m_OnscreenCameras, id);
    RemoveAll(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;

    CameraIDs& list = camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_OnscreenCameras;
    const float depth = camera->GetDepth();
    // Finds the first camera with a greater depth. With depths -1, 0, 0, 5 in the list, a new
    // camera at 0 goes just before the 5, so equal depths keep the order in which they were added.
    // Ids whose camera is gone are passed over.
    auto position = std::find_if(list.begin(), list.end(), [depth](std::int32_t other) {
        const Camera* listed = Resolve(other);
        return listed != nullptr && listed->GetDepth() > depth;
    });
    list.insert(position, id);
}

void CameraRegistry::RemoveCamera(Camera* camera)
{
    const std::int32_t id = IDOf(camera);
    // The latest request wins: a camera added and then removed during one render leaves only the
    // removal pending.
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    if (m_InsideRender)
    {
        m_PendingRemovals.push_back(id);
        return;
    }
    RemoveAll(m_OnscreenCameras, id);
    RemoveAll(m_OffscreenCameras, id);
    // Runs after the lists were cleaned, so the replacement, the on-screen camera drawn first,
    // cannot be the one being removed.
    if (m_CurrentCamera != 0 && Resolve(m_CurrentCamera) == camera)
        m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras.front();
}

void CameraRegistry::ApplyPendingChanges()
{
    // Both lists are moved out before they are walked, because RemoveCamera and AddCamera edit the
    // pending lists themselves. An id is never in both, as each request takes it out of the other
    // list.
    CameraIDs removals(std::move(m_PendingRemovals));
    m_PendingRemovals = CameraIDs(kMemRenderer);
    for (std::int32_t id : removals)
        RemoveCamera(Resolve(id));
    CameraIDs additions(std::move(m_PendingAdditions));
    m_PendingAdditions = CameraIDs(kMemRenderer);
    for (std::int32_t id : additions)
        AddCamera(Resolve(id));
}

// --- The current camera -----------------------------------------------------

Camera* CameraRegistry::GetCurrentCamera() const
{
    return Resolve(m_CurrentCamera);
}

void CameraRegistry::SetCurrentCamera(Camera* camera, CameraStackState* stack)
{
    // The camera is kept by id and may vanish; the stack is a plain pointer to a state that the
    // registry does not own.
    m_CurrentCamera = IDOf(camera);
    m_CurrentCameraStack = stack;
}

// --- Render passes ----------------------------------------------------------

namespace
{
bool IsActiveAndEnabled(const Camera& camera)
{
    return camera.IsActive() && camera.GetEnabled();
}

void ApplyRendererSceneChanges()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingChanges();
}

bool TargetsActiveDisplay(const Camera& camera, int displayIndex)
{
    return camera.GetTargetDisplay() == displayIndex && g_PlayerPlatformHooks->IsDisplayActive(displayIndex);
}
}  // namespace

void CameraRegistry::RenderOneCamera(Camera& camera, CameraStackState& stack)
{
    // Taken now because the reference may dangle once the cull's callbacks have run; from there on
    // the camera is found only through this id.
    const std::int32_t id = camera.GetInstanceID();
    // Pending renderer changes go in before the cull, so that it works on the current set of
    // renderers.
    ApplyRendererSceneChanges();
    // Both the stack and the registry must know the camera before Cull, whose callbacks may ask
    // for the current camera.
    stack.SetCurrentCamera(&camera);
    SetCurrentCamera(&camera, &stack);
    {
        // The inner scope destroys the cull results before the scene changes are applied below, so
        // they do not outlive the state they were made from.
        CullResults results;
        if (IsActiveAndEnabled(camera))
            camera.Cull(results);
        // The cull's callbacks may have destroyed or disabled the camera.
        if (Camera* again = FindCameraAgain(id); again != nullptr && IsActiveAndEnabled(*again))
        {
            again->UpdateVelocity();
            again->Render(results, GetShaderPassState(), nullptr, kRenderFlagSetViewport,
                          Camera::DefaultPerformRenderFunction::Instance());
        }
    }
    // Changes made by this camera's callbacks take effect before the next camera renders.
    ApplyRendererSceneChanges();
}

void CameraRegistry::RenderCameraList(const CameraIDs& ids, bool (*accept)(const Camera&, int), int displayIndex,
                                      AfterCameraFunction afterCamera, void* userData)
{
    CameraStackList stacks;
    // Each stack is a range in the shared cameraIDs array: firstCamera 2 with cameraCount 3 covers
    // the entries 2, 3 and 4.
    BuildCameraStacks(ids.data(), ids.size(), stacks);
    for (size_t s = 0; s < stacks.stacks.size(); ++s)
    {
        const CameraStack& stack = stacks.stacks[s];
        CameraStackState state;
        state.Reset();
        // The state lives only for this pass of the loop, so the member pointing at it is set back
        // to null at the end.
        m_CurrentCameraStack = &state;
        state.BeginStack(stack, stacks.cameraIDs.data(), s == 0);
        for (std::uint32_t i = 0; i < stack.cameraCount; ++i)
        {
            const std::int32_t id = stacks.cameraIDs[stack.firstCamera + i];
            Camera* camera = Resolve(id);
            // Tested right before each render, because a camera rendered earlier in the list may
            // have destroyed or disabled this one. A null accept takes every camera.
            if (camera == nullptr || !IsActiveAndEnabled(*camera) ||
                (accept != nullptr && !accept(*camera, displayIndex)))
                continue;
            // Stereo cameras draw only through a VR device's eye loop; this
            // program has none, so they never render.
            if (camera->IsStereoEnabled())
                continue;
            RenderOneCamera(*camera, state);
            // The camera may have been destroyed by its own render, so it is looked up once more
            // for the callback.
            if (afterCamera != nullptr)
                if (Camera* again = Resolve(id))
                    afterCamera(*again, userData);
        }
        state.EndStack();
        state.ReleaseTemporaries();
        m_CurrentCameraStack = nullptr;
    }
}

void CameraRegistry::RenderOffscreenCameras()
{
    m_InsideRender = true;
    // Off-screen cameras draw into textures, so no display filter applies to them.
    RenderCameraList(m_OffscreenCameras, nullptr, 0, nullptr, nullptr);
    // The flag has to drop before the pending changes are applied; while it is set, AddCamera and
    // RemoveCamera would only queue them again.
    m_InsideRender = false;
    ApplyPendingChanges();
}

void CameraRegistry::RenderCameras(int displayIndex, AfterCameraFunction afterCamera, void* userData)
{
    m_InsideRender = true;
    // The same list serves every display, and the filter picks the cameras that target this one
    // while it is active.
    RenderCameraList(m_OnscreenCameras, &TargetsActiveDisplay, displayIndex, afterCamera, userData);
    m_InsideRender = false;
    ApplyPendingChanges();
}

// --- Per-frame work ---------------------------------------------------------

void CameraRegistry::ResetImplicitAspects()
{
    // Only an aspect derived implicitly follows the screen; one that was set explicitly is kept.
    for (std::int32_t id : m_OnscreenCameras)
        if (Camera* camera = Resolve(id); camera != nullptr && camera->IsImplicitAspect())
            camera->ResetAspect();
}

// Inactive and disabled cameras do not count, even if their mode asks for motion vectors.
bool CameraRegistry::AnyCameraWantsMotionVectors() const
{
    for (const CameraIDs* list : {&m_OnscreenCameras, &m_OffscreenCameras})
        for (std::int32_t id : *list)
        {
            const Camera* camera = Resolve(id);
            if (camera != nullptr && camera->IsActive() && camera->GetEnabled() &&
                (camera->GetDepthTextureMode() & kCameraMotionVectors) != 0)
                return true;
        }
    return false;
}

// Updates disabled cameras too, unlike the query above.
void CameraRegistry::UpdatePreviousViewProjections()
{
    for (const CameraIDs* list : {&m_OnscreenCameras, &m_OffscreenCameras})
        for (std::int32_t id : *list)
            if (Camera* camera = Resolve(id))
                camera->UpdatePreviousViewProjection();
}

// --- Enumeration ------------------------------------------------------------

int CameraRegistry::GetCameraCount() const
{
    // Counts list entries without checking that each camera still exists; GetAllCameras writes
    // null for one that is gone.
    return int(m_OnscreenCameras.size() + m_OffscreenCameras.size());
}

bool CameraRegistry::GetAllCameras(Camera** output, int outputSize) const
{
    const int count = GetCameraCount();
    // All or nothing: with 3 cameras and room for 2 nothing is written and the answer is false.
    // With room for 5 the last two entries are set to null.
    if (outputSize < count)
        return false;
    int index = 0;
    for (const CameraIDs* list : {&m_OnscreenCameras, &m_OffscreenCameras})
        for (std::int32_t id : *list)
            output[index++] = Resolve(id);
    std::fill(output + index, output + outputSize, nullptr);
    return true;
}

// --- Render-object behaviours -----------------------------------------------

void CameraRegistry::InvokeRenderObjectBehaviours()
{
    if (m_RenderObjectBehaviours.empty())
        return;
    // The nodes move to a local list and return one by one, so a behaviour that joins during the
    // calls lands in the member list and waits for the next round.
    BehaviourList pending;
    pending.splice_back(m_RenderObjectBehaviours);
    while (BehaviourListNode* node = pending.first())
    {
        // Linking the node back also takes it out of the pending list, which is what moves the
        // loop on. It happens before the call, so the node is not touched after a callback that
        // may destroy its behaviour.
        m_RenderObjectBehaviours.push_back(*node);
        if (Behaviour* behaviour = node->GetOwner())
            s_RenderObjectInvoker(*behaviour);
    }
}

// --- The player's hooks and the renderers' current camera -------------------

void CamerasPlayerRenderingHooks::PrepareCameras()
{
    // The frame's sort points of the sorting groups, before any camera culls.
    if (SortingGroupRegistry* groups = GetSortingGroupRegistry())
        groups->Update();
    // Off-screen cameras render in this step, so that the textures they fill are ready for the
    // on-screen cameras.
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->RenderOffscreenCameras();
}

void CamerasPlayerRenderingHooks::RenderCamerasForDisplay(int display)
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->RenderCameras(display);
}

void CamerasPlayerRenderingHooks::ScreenSizeChanged()
{
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->ResetImplicitAspects();
}

void CamerasPlayerRenderingHooks::StorePreviousCameraMatrices()
{
    CameraRegistry* registry = GetCameraRegistry();
    // The renderers' and the cameras' previous-frame data advance together or not at all.
    if (registry == nullptr || !registry->AnyCameraWantsMotionVectors())
        return;
    GetRendererKindTable().AdvanceFrame();
    registry->UpdatePreviousViewProjections();
}

Camera* CamerasRendererHooks::GetCurrentCamera()
{
    CameraRegistry* registry = GetCameraRegistry();
    return registry != nullptr ? registry->GetCurrentCamera() : nullptr;
}

Matrix4x4f CamerasRendererHooks::GetWorldToCameraMatrix(Camera& camera)
{
    return camera.GetWorldToCameraMatrix();
}

Matrix4x4f CamerasRendererHooks::GetProjectionMatrix(Camera& camera)
{
    return camera.GetProjectionMatrix();
}

uint32_t CamerasRendererHooks::GetCullingMask(Camera& camera)
{
    return camera.GetCullingMask();
}

RenderTexture* CamerasRendererHooks::GetBuiltinRenderTexture(Camera& camera, int32_t type)
{
    // The depth textures exist only from PrepareDepthTextures to ReleaseDepthTextures, so types 3
    // and 4 give null outside the camera's render, as they do when the frame needed none.
    switch (type)
    {
    case 2: return camera.GetTargetTexture();
    case 3: return camera.GetDepthTexture();
    case 4: return camera.GetDepthNormalsTexture();
    default: return nullptr;
    }
}

void CamerasRendererHooks::UpdateDeviceClipPlanes()
{
    SetCameraWorldClipPlanes();
}
