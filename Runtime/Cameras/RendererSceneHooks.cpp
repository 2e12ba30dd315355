#include "Runtime/Cameras/RendererSceneHooks.h"

#include "Runtime/Cameras/RendererScene.h"

namespace
{
CamerasPlayerRenderingHooks s_CamerasPlayerHooks;
PlayerRenderingHooks* s_PreviousPlayerHooks = nullptr;
}  // namespace

void CamerasPlayerRenderingHooks::ApplyRendererSceneChanges()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingChanges();
}

void CamerasPlayerRenderingHooks::RendererSceneEndOfFrame()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->NotifyBecameInvisible();
}

CamerasPlayerRenderingHooks& GetCamerasPlayerRenderingHooks()
{
    return s_CamerasPlayerHooks;
}

void InstallCamerasPlayerRenderingHooks()
{
    if (g_PlayerRenderingHooks.GetInstalled() == &s_CamerasPlayerHooks)
        return;
    s_PreviousPlayerHooks = g_PlayerRenderingHooks.Set(&s_CamerasPlayerHooks);
}

void RemoveCamerasPlayerRenderingHooks()
{
    if (g_PlayerRenderingHooks.GetInstalled() == &s_CamerasPlayerHooks)
        g_PlayerRenderingHooks.Set(s_PreviousPlayerHooks);
    s_PreviousPlayerHooks = nullptr;
}
