#pragma once
// OmbraEngine.Camera: the managed face of the engine's camera component.
// Every member is a thin wrapper over the camera's internal calls, except the
// three callbacks the engine raises around the rendering of each camera.
//
// Contract:
// - Value types cross by address: getters hand a zeroed local to be filled,
//   setters the address of a copy.
// - onPreCull, onPreRender and onPostRender are multicast delegates that no
//   member of the class adds to; the engine calls FireOnPreCull,
//   FireOnPreRender and FireOnPostRender by name on the main thread while it
//   renders, and each calls its delegate only when one is set.
// - A null camera, or one whose native camera is gone, raises
//   NullReferenceException from the native side.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace OmbraEngine
{

// What a camera clears before drawing: 1 the skybox, 2 a solid colour, 3 depth
// only, 4 nothing.
enum class CameraClearFlags : std::int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};
QUARN_ENUM("OmbraEngine", CameraClearFlags);

struct CameraCallbackName
{
    static constexpr const char* kNamespace = "";
    static constexpr const char* kName = "CameraCallback";
    static constexpr bool kGeneric = false;
    static quarn::Class* DeclaringType();
};

class Camera final : public Behaviour
{
public:
    // Camera.CameraCallback: (the camera being rendered).
    using CameraCallback = quarn::Delegate<void(quarn::Ref<Camera>), CameraCallbackName>;

    float get_nearClipPlane();
    void set_nearClipPlane(float value);
    float get_farClipPlane();
    void set_farClipPlane(float value);
    void set_orthographicSize(float value);
    void set_orthographic(bool value);
    // Keeps the engine's camera list ordered by depth.
    void set_depth(float value);
    std::int32_t get_cullingMask();
    void set_cullingMask(std::int32_t value);
    std::int32_t get_eventMask();
    Color get_backgroundColor();
    void set_backgroundColor(Color value);
    // The normalised viewport rectangle.
    void set_rect(Rect value);
    // The viewport in pixels of the current target.
    Rect get_pixelRect();
    // Null: the camera draws to the screen.
    quarn::Ref<RenderTexture> get_targetTexture();
    void set_targetTexture(quarn::Ref<RenderTexture> value);
    CameraClearFlags get_clearFlags();
    void set_clearFlags(CameraClearFlags value);
    void set_useOcclusionCulling(bool value);
    // The ray through a screen point in pixels; only x and y are used.
    Ray ScreenPointToRay(Vector3 position);
    // Renders the camera once now, into its target.
    void Render();

    // The game object the picking ray hits through this camera, or null (no
    // physics module, a distance of 0, or no hit). The engine masks with the
    // camera's culling and event masks and never hits layer 2.
    quarn::Ref<GameObject> RaycastTry(Ray ray, float distance, std::int32_t layerMask);
    quarn::Ref<GameObject> RaycastTry2D(Ray ray, float distance, std::int32_t layerMask);

    // A new array of every camera, on-screen ones first.
    static quarn::Ref<quarn::Array<quarn::Ref<Camera>>> get_allCameras();
    static std::int32_t get_allCamerasCount();
    // Fills the array from index 0 and returns the number of cameras; an array
    // shorter than allCamerasCount raises ArgumentException.
    static std::int32_t GetAllCameras(quarn::Ref<quarn::Array<quarn::Ref<Camera>>> cameras);

    static void FireOnPreCull(quarn::Ref<Camera> camera);
    static void FireOnPreRender(quarn::Ref<Camera> camera);
    static void FireOnPostRender(quarn::Ref<Camera> camera);

    static inline quarn::Ref<CameraCallback> onPreCull;
    static inline quarn::Ref<CameraCallback> onPreRender;
    static inline quarn::Ref<CameraCallback> onPostRender;

    QUARN_CLASS("OmbraEngine", Camera, Behaviour)
    {
        QUARN_METHOD(get_nearClipPlane);
        QUARN_METHOD(set_nearClipPlane);
        QUARN_METHOD(get_farClipPlane);
        QUARN_METHOD(set_farClipPlane);
        QUARN_METHOD(set_orthographicSize);
        QUARN_METHOD(set_orthographic);
        QUARN_METHOD(set_depth);
        QUARN_METHOD(get_cullingMask);
        QUARN_METHOD(set_cullingMask);
        QUARN_METHOD(get_eventMask);
        QUARN_METHOD(get_backgroundColor);
        QUARN_METHOD(set_backgroundColor);
        QUARN_METHOD(set_rect);
        QUARN_METHOD(get_pixelRect);
        QUARN_METHOD(get_targetTexture);
        QUARN_METHOD(set_targetTexture);
        QUARN_METHOD(get_clearFlags);
        QUARN_METHOD(set_clearFlags);
        QUARN_METHOD(set_useOcclusionCulling);
        QUARN_METHOD(ScreenPointToRay);
        QUARN_METHOD(Render);
        QUARN_METHOD(RaycastTry);
        QUARN_METHOD(RaycastTry2D);
        QUARN_METHOD(get_allCameras);
        QUARN_METHOD(get_allCamerasCount);
        QUARN_METHOD(GetAllCameras);
        QUARN_METHOD(FireOnPreCull);
        QUARN_METHOD(FireOnPreRender);
        QUARN_METHOD(FireOnPostRender);
    }
};

}  // namespace OmbraEngine
