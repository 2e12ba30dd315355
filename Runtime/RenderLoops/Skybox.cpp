/*
 * Both functions have empty bodies: calling them draws nothing and releases nothing.
 */
#include "Runtime/RenderLoops/Skybox.h"

void RenderSkybox(Material* material, Camera& camera)
{
    (void)material;
    (void)camera;
}

void ReleaseSkyboxBuffers() {}
