// The internal calls of OmbraEngine.Camera: its settings, the pixel
// rectangle, the target texture, the ray through a screen point, the
// enumeration of every registered camera, the scripted render and the
// picking raycasts through the physics modules. Value types arrive by
// address.

#include <bit>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/PhysicsRaycastInterfaces.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// Adapts managed calls to the native Camera: instance calls turn the managed receiver into a
// Camera reference through Self, convert their arguments and forward them. No state is kept here;
// settings live in the Camera, the camera list in the CameraRegistry, and picking is answered by
// the physics modules. The two raycasts share RaycastThroughModule, and the two calls that hand
// out cameras share FillCameraArray, so their rules are kept in one place. RegisterCameraBindings
// ties managed names to these functions and has to run before managed code can reach them.
constexpr const char* kCameraArrayTooSmallMessage =
    "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to "
    "get the needed size.";

// Instance calls all resolve their receiver here, so a change to how a managed object maps to its
// Camera needs no edit in the single bindings.
Camera& Self(ManagedObject self)
{
    return ScriptingReceiver<Camera>(self);
}

float Camera_get_nearClipPlane(ManagedObject self)
{
    return Self(self).GetNear();
}
float Camera_get_farClipPlane(ManagedObject self)
{
    return Self(self).GetFar();
}
void Camera_set_nearClipPlane(ManagedObject self, float value)
{
    Self(self).SetNear(value);
}
void Camera_set_farClipPlane(ManagedObject self, float value)
{
    Self(self).SetFar(value);
}
void Camera_set_orthographicSize(ManagedObject self, float value)
{
    Self(self).SetOrthographicSize(value);
}
void Camera_set_orthographic(ManagedObject self, ScriptingBool value)
{
    Self(self).SetOrthographic(ScriptingBoolToNative(value));
}
void Camera_set_depth(ManagedObject self, float value)
{
    Self(self).SetDepth(value);
}
// The managed side holds the mask as a signed int, the camera as unsigned. The casts keep all 32
// bits, so a mask with every layer set reads as -1 and writes back as 0xFFFFFFFF.
std::int32_t Camera_get_cullingMask(ManagedObject self)
{
    return std::int32_t(Self(self).GetCullingMask());
}
void Camera_set_cullingMask(ManagedObject self, std::int32_t value)
{
    Self(self).SetCullingMask(std::uint32_t(value));
}
std::int32_t Camera_get_eventMask(ManagedObject self)
{
    return std::int32_t(Self(self).GetEventMask());
}
void Camera_INTERNAL_get_backgroundColor(ManagedObject self, OmbraEngine::Color* value)
{
    *value = std::bit_cast<OmbraEngine::Color>(Self(self).GetBackgroundColor());
}
void Camera_INTERNAL_set_backgroundColor(ManagedObject self, OmbraEngine::Color* value)
{
    // The bit_cast compiles only while both colour types have the same size and are trivially
    // copyable. It does not check the order of the fields, so reordering one type without the
    // other would swap channels unnoticed.
    Self(self).SetBackgroundColor(std::bit_cast<ColorRGBAf>(*value));
}
void Camera_INTERNAL_set_rect(ManagedObject self, OmbraEngine::Rect* value)
{
    Self(self).SetNormalizedViewportRect(std::bit_cast<Rectf>(*value));
}
void Camera_INTERNAL_get_pixelRect(ManagedObject self, OmbraEngine::Rect* value)
{
    // The native rectangle holds integers and the managed one floats, so each field is converted
    // by value; copying the bits, as the other value types here do, would give meaningless floats.
    const RectInt pixels = Self(self).GetPixelRect();
    *value = OmbraEngine::Rect(float(pixels.x), float(pixels.y), float(pixels.width), float(pixels.height));
}
ManagedObject Camera_get_targetTexture(ManagedObject self)
{
    return ScriptingReturnObject(Self(self).GetTargetTexture());
}
// The managed reference is turned into a native RenderTexture pointer before the camera sees it,
// the reverse of what the getter does.
void Camera_set_targetTexture(ManagedObject self, ManagedObject texture)
{
    Self(self).SetTargetTexture(ScriptingObjectParameter<RenderTexture>(texture));
}
std::int32_t Camera_get_clearFlags(ManagedObject self)
{
    return std::int32_t(Self(self).GetClearFlags());
}
void Camera_set_clearFlags(ManagedObject self, std::int32_t value)
{
    Self(self).SetClearFlags(std::uint32_t(value));
}
void Camera_set_useOcclusionCulling(ManagedObject self, ScriptingBool value)
{
    Self(self).SetOcclusionCulling(ScriptingBoolToNative(value));
}
// Only x and y of the position are used; its z has no effect on the ray.
void Camera_INTERNAL_CALL_ScreenPointToRay(ManagedObject self, OmbraEngine::Vector3* position, OmbraEngine::Ray* value)
{
    // The native ray goes out as raw bits, so origin and direction must stand in the same order in
    // both ray types.
    const Ray ray = Self(self).ScreenPointToRay(position->x, position->y);
    *value = std::bit_cast<OmbraEngine::Ray>(ray);
}
void Camera_Render(ManagedObject self)
{
    Self(self).RenderStandalone(kRenderFlagSetViewport, nullptr, "", Camera::DefaultPerformRenderFunction::Instance());
}

// --- Picking raycasts --------------------------------------------------------

// Distances below the single epsilon hit nothing.
constexpr float kMinimumRaycastDistance = 1.1920929e-7f;
// Layer 2 ("Ignore Raycast") is never hit through a camera.
constexpr std::uint32_t kIgnoreRaycastLayerBit = 1u << 2;

// The layer-mask argument of the managed call is not used: the camera's
// culling mask and event mask decide what it can pick.
template <class Module>
ManagedObject RaycastThroughModule(Module* module, const Camera& camera, const OmbraEngine::Ray& ray, float distance)
{
    // A missing physics module counts as no hit, so the callers can pass on the interface pointer
    // unchecked.
    if (distance < kMinimumRaycastDistance || module == nullptr)
        return nullptr;
    const Vector3f direction(ray.direction.x, ray.direction.y, ray.direction.z);
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length is turned away too, along with a
    // direction too short to divide by.
    if (!(length > kVectorNormalizeEpsilon))
        return nullptr;
    const Vector3f origin(ray.origin.x, ray.origin.y, ray.origin.z);
    // A layer must be in both masks to be picked. With a culling mask of 0xFFFFFFFF and an event
    // mask of 0x0000000F the result is 0x0000000B: layers 0, 1 and 3, with layer 2 taken out.
    const std::uint32_t mask = camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit;
    // The direction is scaled to length one so that the distance does not depend on the length the
    // caller gave it: direction (0, 0, 2) with distance 10 is cast as (0, 0, 1) over 10 units.
    GameObject* hit = module->RaycastGameObject(origin, direction / length, distance, mask);
    return hit != nullptr ? ScriptingReturnObject(hit) : nullptr;
}

ManagedObject Camera_INTERNAL_CALL_RaycastTry(ManagedObject self, OmbraEngine::Ray* ray, float distance,
                                              std::int32_t /*layerMask*/)
{
    const Camera& camera = Self(self);
    return RaycastThroughModule(GetPhysicsRaycastInterface(), camera, *ray, distance);
}

// Differs from the call above only in the module asked; the distance, direction and mask rules are
// the same.
ManagedObject Camera_INTERNAL_CALL_RaycastTry2D(ManagedObject self, OmbraEngine::Ray* ray, float distance,
                                                std::int32_t /*layerMask*/)
{
    const Camera& camera = Self(self);
    return RaycastThroughModule(GetPhysics2DRaycastInterface(), camera, *ray, distance);
}

// --- Enumeration ------------------------------------------------------------

int RegisteredCameraCount()
{
    // Without a registry the count is zero, which lets the callers below go on to an empty array
    // instead of testing for it themselves.
    const CameraRegistry* registry = GetCameraRegistry();
    return registry != nullptr ? registry->GetCameraCount() : 0;
}

std::int32_t Camera_get_allCamerasCount()
{
    return RegisteredCameraCount();
}

// The registered cameras into the managed array from index 0; the entries
// behind them are set to null.
void FillCameraArray(ManagedArray array, int length)
{
    // The cameras are gathered in a native buffer first and converted to managed objects one by
    // one. The length must not exceed that of the managed array, since each index below it is
    // written.
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    // The null fill is what clears the tail: with a length of 5 and 3 cameras, entries 3 and 4
    // stay null here and overwrite whatever the managed array held there.
    cameras.resize_initialized(size_t(length), nullptr);
    if (const CameraRegistry* registry = GetCameraRegistry())
        registry->GetAllCameras(cameras.data(), length);
    for (int i = 0; i < length; ++i)
        ScriptingArraySetObject(array, size_t(i), ScriptingReturnObject(cameras[size_t(i)]));
}

ManagedArray Camera_get_allCameras()
{
    const int count = RegisteredCameraCount();
    // The array is sized to the count just taken, so no null entries trail the cameras as long as
    // the registry does not change before the fill.
    ManagedArray array = ScriptingArrayNewOf(GetCoreScriptingClasses().camera, size_t(count));
    FillCameraArray(array, count);
    return array;
}

// Lets a script reuse one array between calls. A larger array is accepted and a smaller one raises
// an exception before anything is written.
std::int32_t Camera_GetAllCameras(ManagedArray cameras)
{
    if (cameras == nullptr)
        RaiseNullReferenceException("(null)");
    const int count = RegisteredCameraCount();
    const int length = int(ScriptingArrayCount(cameras));
    if (length < count)
        RaiseArgumentException("%s", kCameraArrayTooSmallMessage);
    // The whole array length is passed, not the count, so that cameras left from an earlier call
    // are cleared; the count returned tells the script where the valid entries end.
    FillCameraArray(cameras, length);
    return count;
}

// Each name must match the managed declaration letter for letter, including the INTERNAL_ and
// INTERNAL_CALL_ parts. A new binding needs both its function above and an entry here.
void RegisterCameraBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.Camera::get_nearClipPlane", &Camera_get_nearClipPlane);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_farClipPlane", &Camera_get_farClipPlane);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_nearClipPlane", &Camera_set_nearClipPlane);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_farClipPlane", &Camera_set_farClipPlane);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_orthographicSize", &Camera_set_orthographicSize);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_orthographic", &Camera_set_orthographic);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_depth", &Camera_set_depth);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_cullingMask", &Camera_get_cullingMask);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_cullingMask", &Camera_set_cullingMask);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_eventMask", &Camera_get_eventMask);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_get_backgroundColor", &Camera_INTERNAL_get_backgroundColor);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_set_backgroundColor", &Camera_INTERNAL_set_backgroundColor);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_set_rect", &Camera_INTERNAL_set_rect);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_get_pixelRect", &Camera_INTERNAL_get_pixelRect);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_targetTexture", &Camera_get_targetTexture);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_targetTexture", &Camera_set_targetTexture);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_clearFlags", &Camera_get_clearFlags);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_clearFlags", &Camera_set_clearFlags);
    ScriptingAddInternalCall("OmbraEngine.Camera::set_useOcclusionCulling", &Camera_set_useOcclusionCulling);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
                             &Camera_INTERNAL_CALL_ScreenPointToRay);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_allCameras", &Camera_get_allCameras);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_allCamerasCount", &Camera_get_allCamerasCount);
    ScriptingAddInternalCall("OmbraEngine.Camera::GetAllCameras", &Camera_GetAllCameras);
    ScriptingAddInternalCall("OmbraEngine.Camera::Render", &Camera_Render);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_CALL_RaycastTry", &Camera_INTERNAL_CALL_RaycastTry);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_CALL_RaycastTry2D", &Camera_INTERNAL_CALL_RaycastTry2D);
}
}  // namespace

// The registration function has internal linkage, so handing out its address here is what lets
// code outside this file run it.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterCameraBindings);
