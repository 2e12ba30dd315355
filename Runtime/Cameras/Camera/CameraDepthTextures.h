#pragma once
// Camera depth textures: before its render loop runs, a camera decides
// whether this frame needs the scene's depth ("Camera DepthTexture") or depth
// and view-space normals ("Camera DepthNormalsTexture") in a texture, renders
// them with the render loop's depth and replacement passes, and publishes
// them to shaders; it also switches "SOFTPARTICLES_ON".
//
// Contract:
// - Main thread only, inside the camera's render.
// - The textures are temporaries of the TempRenderTexturePool, held by the
//   camera from PrepareDepthTextures until ReleaseDepthTextures (the
//   camera's clean-up after its render); a second render of the camera gives
//   the old ones back first. A failed temporary leaves the camera's texture
//   null and the render goes on.

class Camera;
class SharedRendererScene;
struct CullResults;

void PrepareDepthTextures(Camera& camera, const CullResults& results, SharedRendererScene& scene);
// Gives the camera's depth textures back to the pool.
void ReleaseDepthTextures(Camera& camera);
