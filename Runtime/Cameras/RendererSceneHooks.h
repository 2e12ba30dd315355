#pragma once
// The renderer scene's place in the player loop: the cameras install the
// player's rendering hooks (deriving from the textures' so that the
// temporary render textures keep expiring) when the renderer scene is
// created during the engine's static initialisation, in place of the
// textures' own or where none are installed, and remove them with it. ApplyRendererSceneChanges applies the scene's deferred additions and
// removals; RendererSceneEndOfFrame sends the frame's became-invisible
// notifications and applies what they deferred.

#include "Runtime/Textures/TextureSubsystem.h"

class CamerasPlayerRenderingHooks : public TexturePlayerRenderingHooks
{
public:
    void ApplyRendererSceneChanges() override;
    void RendererSceneEndOfFrame() override;
};

// The instance the scene installs into g_PlayerRenderingHooks.
CamerasPlayerRenderingHooks& GetCamerasPlayerRenderingHooks();
void InstallCamerasPlayerRenderingHooks();
void RemoveCamerasPlayerRenderingHooks();
