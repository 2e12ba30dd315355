#pragma once
// RenderLoopHooks: what the cameras call of the render loops, which link
// above them. The render loops install one implementation at start-up; the
// engine's start-up test checks that it is installed in the real program.
//
// Contract:
// - Install and remove on the main thread while no camera renders.
// - While nothing is installed every entry does nothing: no render loop is
//   made or run, nothing is culled or drawn, no shadow data is prepared and
//   realtime shadows count as off. Callers need no null checks.
// - Each entry runs on the thread its caller runs on (the main thread, or
//   the light-culling completion job for ScheduleShadowCasterCulling).

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class Camera;
class CameraRenderLoop;
class GUILayer;
class Material;
class Shader;
class ShaderPropertySheet;
class ShadowMapCache;
class SharedRendererScene;
class Texture;
struct CullingParameters;
struct CullResults;
struct ShadowCullData;
struct SharedLightData;

class RenderLoopHooks
{
public:
    virtual ~RenderLoopHooks() = default;

    // --- the camera's render loop ------------------------------------------------------
    virtual CameraRenderLoop* CreateRenderLoop(Camera& camera) { return nullptr; }
    virtual void DestroyRenderLoop(CameraRenderLoop* loop) {}
    // Runs the passes of the rendering path over the culling results.
    virtual void RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results,
                                     ShadowMapCache* shadowMaps, bool afterOpaqueEffects)
    {
    }
    virtual void FinishRenderLoop(CameraRenderLoop& loop, bool afterOpaqueEffects) {}
    virtual void CleanupRenderLoop(CameraRenderLoop& loop) {}

    // --- culling -----------------------------------------------------------------------
    // Once per cull, after the scene culling is scheduled.
    virtual void CullCullingGroups(const CullingParameters& params, std::int32_t cameraInstanceID) {}
    // The per-renderer light lists of the frame's scene data.
    virtual void ScheduleRendererLightCulling(SharedRendererScene& scene, int renderingPath) {}
    // Condenses the camera into the shadow culling record of the results.
    virtual void PrepareShadowCullData(Camera& camera, CullResults& results, bool sphereFade, float shadowDistance,
                                       ShadowCullData& output)
    {
    }
    // Shadow-caster culling of the shadowed lights [firstLight, endLight).
    virtual void ScheduleShadowCasterCulling(int firstLight, int endLight, CullResults& results) {}
    virtual bool AreRealtimeShadowsEnabled(bool requireShadowDistance) { return false; }

    // --- passes the camera runs itself -------------------------------------------------
    virtual void DrawSkybox(Material* skybox, Camera& camera) {}
    virtual void DepthPass(SharedRendererScene& scene, Shader* replacement, bool depthNormals,
                           ShaderPropertySheet* properties)
    {
    }
    virtual void ReplacementPass(SharedRendererScene& scene, Shader* shader, const char* tag,
                                 ShaderPropertySheet* properties)
    {
    }
    // The GUI layer's elements, last in the camera's render.
    virtual void RenderGUILayerElements(GUILayer& layer, std::uint32_t cullingMask, ShaderPropertySheet* properties,
                                        const Rectf& pixelRect)
    {
    }

    // --- immediate drawing -------------------------------------------------------------
    // The renderers' GUI texture drawing (RendererHooks::DrawGUITexture),
    // which the cameras hand on: borders are left, right, top, bottom.
    virtual void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source,
                                const std::int32_t borders[4], ColorRGBA32 color, Material* material, std::int32_t pass)
    {
    }

    // --- lights --------------------------------------------------------------------------
    // The values a light refresh derives for rendering (final colour, spot
    // terms, area range); answers the area range. Nothing installed: the
    // record keeps what it holds.
    virtual float PrecalcLightValues(SharedLightData& light);
    // The light's bake flags word (bake type in bits 0-2); nothing
    // installed: the stored word.
    virtual std::uint32_t GetLightBakeFlags(const SharedLightData& light);
};

extern InstalledSlot<RenderLoopHooks> g_RenderLoopHooks;
