/*
 * Connects renderers and the player loop with the process-wide renderer scene. One set of hooks
 * carries calls from renderers into the scene (add, remove, change node data), the scene client
 * carries the scene's calls back to renderers, and the player hooks run the scene's, probes' and
 * overlays' steps of a frame. Each is a single static object placed in a global slot by the
 * install functions and taken out by the matching remove functions. Hooks that need the scene look
 * it up on every call and do nothing, or return -1 or null, while it does not exist.
 */
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"

#include <typeinfo>

#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Probes/LightProbeProxyVolume.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/Cameras/Probes/RenderNodeProbes.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/MeshRendering/Drawing/CustomRenderTextureManager.h"
#include "Runtime/MeshRendering/Drawing/SplashScreen.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"

namespace
{
CamerasPlayerRenderingHooks s_CamerasPlayerHooks;
// What the slot held before the cameras' hooks, kept so that removal can put it back.
PlayerRenderingHooks* s_PreviousPlayerHooks = nullptr;
}  // namespace

void CamerasPlayerRenderingHooks::ApplyRendererSceneChanges()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingChanges();
}

void CamerasPlayerRenderingHooks::RendererSceneEndOfFrame()
{
    // This also applies the additions and removals deferred during the frame, as
    // NotifyBecameInvisible ends with ApplyPendingChanges.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->NotifyBecameInvisible();
}

void CamerasPlayerRenderingHooks::UpdateReflectionProbes()
{
    ReflectionProbes* probes = GetReflectionProbes();
    if (probes == nullptr)
        return;
    probes->ScheduleEveryFrameProbes();
    probes->RebuildCullingData();
    probes->ProcessUpdates();
}

void CamerasPlayerRenderingHooks::UpdateCustomRenderTextures()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->Update(false);
}

void CamerasPlayerRenderingHooks::DrawOverlays()
{
    DrawFrameOverlay();
}

CamerasPlayerRenderingHooks& GetCamerasPlayerRenderingHooks()
{
    return s_CamerasPlayerHooks;
}

void InstallCamerasPlayerRenderingHooks()
{
    // The cameras' hooks take the place of the textures' own (they keep
    // their work); hooks that anything else installed (a program's or a
    // test's) stay.
    PlayerRenderingHooks* installed = g_PlayerRenderingHooks.GetInstalled();
    // The comparison is on the exact dynamic type, so even a class derived from the textures'
    // hooks counts as foreign and stays. A repeated install stops here too, which keeps
    // s_PreviousPlayerHooks from being overwritten with the cameras' own hooks. The null test
    // comes first because typeid on a dereferenced null pointer throws.
    if (installed != nullptr && typeid(*installed) != typeid(TexturePlayerRenderingHooks))
        return;
    s_PreviousPlayerHooks = g_PlayerRenderingHooks.Set(&s_CamerasPlayerHooks);
}

void RemoveCamerasPlayerRenderingHooks()
{
    // The earlier hooks return only if the cameras' are still in the slot; anything installed over
    // them since is left in place.
    if (g_PlayerRenderingHooks.GetInstalled() == &s_CamerasPlayerHooks)
        g_PlayerRenderingHooks.Set(s_PreviousPlayerHooks);
    s_PreviousPlayerHooks = nullptr;
}

// --- The renderers' hooks ---------------------------------------------------

namespace
{
CamerasRendererHooks s_CamerasRendererHooks;
CamerasRendererSceneClient s_CamerasSceneClient;
// These two flags record which slots InstallCamerasRendererHooks filled itself, so removal leaves
// alone what was there before.
bool s_RendererHooksInstalled = false;
bool s_SceneClientInstalled = false;

// The node of a handle, or null (reported) when the handle is not one.
RendererSceneNode* SceneNode(int handle)
{
    // A missing scene gives null silently, while a bad handle, including the -1 of a renderer
    // without a node, is reported.
    RendererScene* scene = GetRendererScenePtr();
    if (scene == nullptr)
        return nullptr;
    if (handle < 0 || handle >= scene->GetRendererCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    // The pointer leads into the node array and is good only until nodes are added or removed, so
    // callers use it at once and do not keep it.
    return &scene->GetNodes()[handle];
}

Renderer& AsRenderer(BaseRenderer& renderer)
{
    // The cast is unchecked: it relies on the scene holding only Renderer objects, which is what
    // CamerasRendererHooks::AddRenderer accepts.
    return static_cast<Renderer&>(renderer);
}

const Renderer& AsRenderer(const BaseRenderer& renderer)
{
    return static_cast<const Renderer&>(renderer);
}
}  // namespace

int CamerasRendererHooks::AddRenderer(Renderer& renderer, int32_t layer)
{
    RendererScene* scene = GetRendererScenePtr();
    // The caller gets -1 both when there is no scene and when the scene deferred the addition.
    return scene != nullptr ? scene->AddRenderer(&renderer, layer) : -1;
}

void CamerasRendererHooks::RemoveRenderer(int handle)
{
    // While the scene is iterated the node stays in the array, flagged, until the pending changes
    // are applied.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->RemoveRenderer(handle);
}

void CamerasRendererHooks::CancelPendingAdd(Renderer& renderer)
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->RemovePendingRenderer(&renderer);
}

void CamerasRendererHooks::SetNodeLayer(int handle, int32_t layer)
{
    if (RendererSceneNode* node = SceneNode(handle))
        node->layer = layer;
}

void CamerasRendererHooks::SetNodeFlags(int handle, uint32_t mask, uint32_t bits)
{
    // Only bits inside the mask change: flags 1011 with mask 0110 and bits 0100 become 1101
    // (binary). Bits outside the mask are ignored.
    if (RendererSceneNode* node = SceneNode(handle))
        node->flags = (node->flags & ~mask) | (bits & mask);
}

void CamerasRendererHooks::SetNodeLODMask(int handle, uint8_t lodMask)
{
    if (RendererSceneNode* node = SceneNode(handle))
    {
        node->lodMask = lodMask;
        // The data set index restarts at 0 with every new mask, so the mask is not paired with an
        // index from an earlier assignment.
        node->lodDataSet = 0;
    }
}

AABB* CamerasRendererHooks::GetSceneBounds()
{
    RendererScene* scene = GetRendererScenePtr();
    // The array is indexed by scene handle. Adding a renderer may reallocate it and removing one
    // may move boxes, so the pointer should be fetched again after either.
    return scene != nullptr ? scene->GetBounds() : nullptr;
}

void CamerasRendererHooks::ResetPreviousMatrices(int32_t frame)
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->StorePreviousMatrices(frame);
}

void CamerasRendererHooks::DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source,
                                          const int32_t borders[4], ColorRGBA32 color, Material* material, int32_t pass)
{
    g_RenderLoopHooks->DrawGUITexture(screen, texture, source, borders, color, material, pass);
}

void CamerasRendererSceneClient::SetSceneHandle(BaseRenderer& renderer, int handle)
{
    AsRenderer(renderer).SetSceneHandle(handle);
}

int CamerasRendererSceneClient::GetSceneHandle(const BaseRenderer& renderer)
{
    return AsRenderer(renderer).GetSceneHandle();
}

void CamerasRendererSceneClient::BecameVisible(BaseRenderer& renderer)
{
    // The scene calls this while it is iterating, so renderers added or removed in response are
    // deferred rather than moving the arrays.
    renderer.RendererBecameVisible();
}

void CamerasRendererSceneClient::BecameInvisible(BaseRenderer& renderer)
{
    renderer.RendererBecameInvisible();
}

int CamerasRendererSceneClient::GetRendererType(const BaseRenderer& renderer)
{
    return renderer.GetRendererKind();
}

void CamerasRendererSceneClient::AddToScene(BaseRenderer& renderer)
{
    // ReaddPending calls this with the iteration depth at 0, so an addition made from here gets
    // its node at once instead of being deferred again.
    AsRenderer(renderer).RefreshSceneRegistration();
}

void CamerasRendererSceneClient::StorePreviousMatrix(BaseRenderer& renderer, std::int32_t frame)
{
    // For frame 120, a renderer whose transform was last updated in frame 120 is remembered, and
    // one last updated in frame 118 is skipped.
    if (renderer.GetTransformInfoRaw().transformUpdateFrame == frame)
        renderer.RememberTransform();
}

bool CamerasRendererSceneClient::WantsWillRenderObject(const BaseRenderer& renderer)
{
    return AsRenderer(renderer).WantsWillRenderObject();
}

void CamerasRendererSceneClient::SendWillRenderObject(BaseRenderer& renderer)
{
    AsRenderer(renderer).SendWillRenderObject();
}

void CamerasRendererSceneClient::UpdateRenderersBeforeCulling()
{
    // Transforms have to be updated first, since the volumes read the results.
    GetRendererKindTable().UpdateAllTransforms();
    // The proxy volumes follow their renderers' new bounds.
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        volumes->UpdateAllVolumes();
}

CamerasRendererHooks& GetCamerasRendererHooks()
{
    return s_CamerasRendererHooks;
}

CamerasRendererSceneClient& GetCamerasRendererSceneClient()
{
    return s_CamerasSceneClient;
}

void InstallCamerasRendererHooks()
{
    // The two slots are handled separately: a test that installed only its own scene client keeps
    // it and still gets the cameras' renderer hooks.
    if (!g_RendererHooks.IsInstalled())
    {
        g_RendererHooks.Set(&s_CamerasRendererHooks);
        s_RendererHooksInstalled = true;
    }
    if (!g_RendererSceneClient.IsInstalled())
    {
        g_RendererSceneClient.Set(&s_CamerasSceneClient);
        s_SceneClientInstalled = true;
    }
}

void RemoveCamerasRendererHooks()
{
    // Both conditions matter: the flag says the slot was filled by the install function, the
    // pointer that nobody has replaced the hooks since.
    if (s_RendererHooksInstalled && g_RendererHooks.GetInstalled() == &s_CamerasRendererHooks)
        g_RendererHooks.Set(nullptr);
    if (s_SceneClientInstalled && g_RendererSceneClient.GetInstalled() == &s_CamerasSceneClient)
        g_RendererSceneClient.Set(nullptr);
    // The flags are reset even when a slot was left alone, so a later install starts afresh.
    s_RendererHooksInstalled = false;
    s_SceneClientInstalled = false;
}

void CamerasRendererHooks::FillRenderNodeProbes(BaseRenderer& renderer, RenderNode& node, PageBlock& nodeMemory)
{
    // Works from the renderer and node passed in, without looking up the scene here.
    FillRendererNodeProbes(renderer, node, nodeMemory);
}
