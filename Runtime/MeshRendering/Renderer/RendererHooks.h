#pragma once
// RendererHooks: what the renderers call of the cameras and render loops,
// which link above them. Cameras (the renderer scene, the camera registry,
// the probe lookups) and the render loops (GUI texture drawing) install one
// implementation at start-up; the engine's start-up test checks that every
// hook of it is installed in the real program.
//
// Contract:
// - Install and remove on the main thread while no camera renders.
// - Scene operations run on the main thread. FillRenderNodeProbes runs on
//   the job that prepares the node (it writes only that node and the
//   renderer's light-probe search hint).
// - While nothing is installed Get() answers null and the renderers skip the
//   scene (they stay unregistered, handle -1) and draw no GUI textures.

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class BaseRenderer;
class Camera;
class Material;
class RenderTexture;
class Renderer;
class Shader;
class SharedMaterialData;
class Texture;
struct AABB;
struct PageBlock;
struct RenderNode;
struct ShaderPassState;

class RendererHooks
{
public:
    virtual ~RendererHooks() = default;

    // --- the renderer scene -------------------------------------------------------------
    // Adds the renderer with its layer; answers its scene handle, or -1 when
    // the scene is iterating (it then queues the renderer and calls
    // Renderer::RefreshSceneRegistration later).
    virtual int AddRenderer(Renderer& renderer, int32_t layer) = 0;
    // Removes the node of a handle ("Invalid SceneHandle" for one out of range).
    virtual void RemoveRenderer(int handle) = 0;
    // Forgets a renderer queued by AddRenderer.
    virtual void CancelPendingAdd(Renderer& renderer) = 0;
    virtual void SetNodeLayer(int handle, int32_t layer) = 0;
    // Replaces the bits of `mask` in the node's flags word with `bits`.
    virtual void SetNodeFlags(int handle, uint32_t mask, uint32_t bits) = 0;
    // The node's LOD mask; the node's second LOD byte is reset to 0.
    virtual void SetNodeLODMask(int handle, uint8_t lodMask) = 0;
    // The scene's world-bounds array, indexed by scene handle. Valid until
    // the next addition or removal.
    virtual AABB* GetSceneBounds() = 0;
    // Copies the world matrix into the previous one of every scene renderer
    // whose last transform-update frame is `frame`.
    virtual void ResetPreviousMatrices(int32_t frame) = 0;

    // --- render nodes -------------------------------------------------------------------
    // The node's lightmap context, reflection probes, proxy volume and light
    // probes for its renderer (the probe fields of the node). Values the node
    // points at (its interpolated light probes) go into `nodeMemory`, the
    // build job's node memory, which lives as long as the node.
    virtual void FillRenderNodeProbes(BaseRenderer& renderer, RenderNode& node, PageBlock& nodeMemory) = 0;

    // --- cameras ------------------------------------------------------------------------
    // The camera being rendered, or null.
    virtual Camera* GetCurrentCamera() = 0;
    virtual Matrix4x4f GetWorldToCameraMatrix(Camera& camera) = 0;
    virtual Matrix4x4f GetProjectionMatrix(Camera& camera) = 0;
    // The layers the camera draws.
    virtual uint32_t GetCullingMask(Camera& camera) = 0;

    // A camera's built-in render texture of a command buffer's target type
    // (2-19: 2 its target texture, 3 its depth texture, 4 its depth-normals
    // texture, the others as the render loops provide them), or null.
    virtual RenderTexture* GetBuiltinRenderTexture(Camera& camera, int32_t type) = 0;
    // Recomputes the shaders' camera clip planes from the device's current
    // view and projection matrices.
    virtual void UpdateDeviceClipPlanes() = 0;

    // --- GUI textures -------------------------------------------------------------------
    // Draws the part `source` (0..1 texture space) of a texture over a pixel
    // rectangle of the current target, nine-sliced by the borders (left,
    // right, top, bottom; pixels, border scale 1), tinted by the colour, with
    // a material pass (null material: the GUI default; pass -1: all).
    virtual void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, const int32_t borders[4],
                                ColorRGBA32 color, Material* material, int32_t pass) = 0;

    // --- blits (command buffers) --------------------------------------------------------
    // Copies the source into the destination render texture (null: the back
    // buffer); a null source copies the current picture.
    virtual void BlitTexture(ShaderPassState& state, Texture* source, RenderTexture* destination,
                             int32_t depthSlice) = 0;
    // Draws a material's pass (-1: every pass) over the destination with the
    // material's shared data and shader; `flags` bit 0 makes the destination
    // the render target, bit 1 binds the source to _MainTex.
    virtual void BlitMaterialPasses(ShaderPassState& state, Texture* source, RenderTexture* destination,
                                    int32_t depthSlice, const SharedMaterialData& material, Shader* shader,
                                    int32_t pass, uint32_t flags, int32_t cubeFace) = 0;
};

extern InstalledSlot<RendererHooks> g_RendererHooks;
