#include "Runtime/Cameras/RendererSceneHooks.h"

#include <typeinfo>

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
    // The cameras' hooks take the place of the textures' own (they keep
    // their work); hooks that anything else installed (a program's or a
    // test's) stay.
    PlayerRenderingHooks* installed = g_PlayerRenderingHooks.GetInstalled();
    if (installed != nullptr && typeid(*installed) != typeid(TexturePlayerRenderingHooks))
        return;
    s_PreviousPlayerHooks = g_PlayerRenderingHooks.Set(&s_CamerasPlayerHooks);
}

void RemoveCamerasPlayerRenderingHooks()
{
    if (g_PlayerRenderingHooks.GetInstalled() == &s_CamerasPlayerHooks)
        g_PlayerRenderingHooks.Set(s_PreviousPlayerHooks);
    s_PreviousPlayerHooks = nullptr;
}
