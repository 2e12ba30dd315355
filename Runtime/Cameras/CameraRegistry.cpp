/*
 * Keeps the cameras in two lists ordered by depth, one for those that draw to the screen and one
 * for those with a target texture. The lists hold instance IDs that are resolved at each use, so a
 * destroyed camera shows up as null instead of a dangling pointer. While a render is in progress,
 * additions and removals only go to pending lists, and ApplyPendingChanges carries them out
 * afterwards. The single registry is created and destroyed through hooks that a static object
 * registers at start-up.
 */
#include "Runtime/Cameras/CameraRegistry.h"

#include <algorithm>
#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraServices.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/ScriptCache/QuarnScriptCache.h"

namespace
{
CameraRegistry* s_Registry = nullptr;

std::int32_t IDOf(const Camera* camera)
{
    return camera != nullptr ? camera->GetInstanceID() : 0;
}

Camera* Resolve(std::int32_t id)
{
    return PPtr<Camera>(id).Resolve();
}

void InvokeScriptRenderObject(Behaviour& behaviour)
{
    if (!behaviour.Is<QuarnBehaviour>())
        return;
    QuarnBehaviour& script = static_cast<QuarnBehaviour&>(behaviour);
    if (ScriptingMethodPtr method = script.GetMethod(kSlotOnRenderObject))
        script.CallMethod(method);
}

RenderObjectInvoker s_RenderObjectInvoker = &InvokeScriptRenderObject;

// The graphics settings' class hooks create and destroy the registry.
struct RegistryLifetimeInstaller
{
    RegistryLifetimeInstaller() { SetCameraRegistryLifetime({&CreateCameraRegistry, &DestroyCameraRegistry}); }
} s_RegistryLifetimeInstaller;
}  // namespace

CameraRegistry* GetCameraRegistry()
{
    return s_Registry;
}

void CreateCameraRegistry()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = new CameraRegistry();
    // The services are installed once the registry exists and removed before it is deleted, so
    // they are never in place without it.
    InstallCameraServices();
}

void DestroyCameraRegistry()
{
    if (s_Registry == nullptr)
        return;
    RemoveCameraServices();
    delete s_Registry;
    s_Registry = nullptr;
}

RenderObjectInvoker SetRenderObjectInvoker(RenderObjectInvoker invoker)
{
    RenderObjectInvoker previous = s_RenderObjectInvoker;
    // Null brings back the default invoker, so the pointer can be called without a test. The
    // previous one is returned for the caller to restore.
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
    if (m_InsideRender)
    {
        // The later request wins: an addition cancels a pending removal of the same camera, and
        // RemoveCamera cancels a pending addition.
        RemoveAll(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    // Taking the ID out of every list first keeps it from appearing twice, and lets a second call
    // move a camera whose depth or target has changed.
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    RemoveAll(m_OnscreenCameras, id);
    RemoveAll(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;

    CameraIDs& list = camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_OnscreenCameras;
    const float depth = camera->GetDepth();
    // Finds the first camera with a greater depth, so equal depths keep the order in which they
    // were added: depth 1 added to 0, 1, 2 goes between 1 and 2. IDs that no longer resolve are
    // passed over.
    auto position = std::find_if(list.begin(), list.end(), [depth](std::int32_t other) {
        const Camera* listed = Resolve(other);
        return listed != nullptr && listed->GetDepth() > depth;
    });
    list.insert(position, id);
}

void CameraRegistry::RemoveCamera(Camera* camera)
{
    const std::int32_t id = IDOf(camera);
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    if (m_InsideRender)
    {
        m_PendingRemovals.push_back(id);
        return;
    }
    RemoveAll(m_OnscreenCameras, id);
    RemoveAll(m_OffscreenCameras, id);
    // A removed current camera is replaced by the on-screen camera of lowest depth, or by none.
    // This has to follow the removal above, or the same camera could be picked again.
    if (m_CurrentCamera != 0 && Resolve(m_CurrentCamera) == camera)
        m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras.front();
}

void CameraRegistry::ApplyPendingChanges()
{
    // RemoveCamera and AddCamera edit the pending lists themselves, so the loops run over lists
    // moved into locals. The render must have ended, since otherwise both calls would just queue
    // the changes again.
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

// The stack is kept as a plain pointer, so it must stay alive until another call replaces it.
void CameraRegistry::SetCurrentCamera(Camera* camera, CameraStackState* stack)
{
    m_CurrentCamera = IDOf(camera);
    m_CurrentCameraStack = stack;
}

// --- Per-frame work ---------------------------------------------------------

void CameraRegistry::ResetImplicitAspects()
{
    for (std::int32_t id : m_OnscreenCameras)
        if (Camera* camera = Resolve(id); camera != nullptr && camera->IsImplicitAspect())
            camera->ResetAspect();
}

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
    return int(m_OnscreenCameras.size() + m_OffscreenCameras.size());
}

// Writes on-screen cameras first, then off-screen ones, and fills the rest with null. Entries can
// be null within the count too, where an ID no longer resolves. An output that is too small is
// left untouched.
bool CameraRegistry::GetAllCameras(Camera** output, int outputSize) const
{
    const int count = GetCameraCount();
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
    BehaviourList pending;
    // The nodes move to a local list and each goes back before its call, so a behaviour may remove
    // itself while it runs, and one added meanwhile waits for the next round instead of extending
    // this one.
    pending.splice_back(m_RenderObjectBehaviours);
    while (BehaviourListNode* node = pending.first())
    {
        m_RenderObjectBehaviours.push_back(*node);
        if (Behaviour* behaviour = node->GetOwner())
            s_RenderObjectInvoker(*behaviour);
    }
}
