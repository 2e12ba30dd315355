// The members of OmbraEngine.Camera: internal-call wrappers and the three
// engine-raised callbacks.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Rendering/Camera.h"

namespace OmbraEngine
{
namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// Shared by the three FireOn functions. An unset delegate is a normal state and is skipped
// quietly: with nothing on onPreCull, FireOnPreCull returns having called nothing.
void Fire(const quarn::Ref<Camera::CameraCallback>& callback, quarn::Ref<Camera> camera)
{
    if (callback)
        callback->Invoke(camera);
}
}  // namespace

// Gives Camera as the type that CameraCallback is nested in, which is why kNamespace is empty: a
// nested type takes its namespace from the outer one. The body sits here because the header
// declares the struct before Camera exists.
quarn::Class* CameraCallbackName::DeclaringType()
{
    return quarn::ClassOf<Camera>();
}

float Camera::get_nearClipPlane()
{
    // The instance travels as an ordinary first argument, so the signature starts with
    // ManagedObject although the managed name lists no parameter. Static members such as
    // get_allCamerasCount have no such slot.
    OMBRA_INTERNAL_CALL(float(ManagedObject), "OmbraEngine.Camera::get_nearClipPlane()");
    return call(this);
}

void Camera::set_nearClipPlane(float value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, float), "OmbraEngine.Camera::set_nearClipPlane(System.Single)");
    call(this, value);
}

float Camera::get_farClipPlane()
{
    OMBRA_INTERNAL_CALL(float(ManagedObject), "OmbraEngine.Camera::get_farClipPlane()");
    return call(this);
}

void Camera::set_farClipPlane(float value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, float), "OmbraEngine.Camera::set_farClipPlane(System.Single)");
    call(this, value);
}

void Camera::set_orthographicSize(float value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, float), "OmbraEngine.Camera::set_orthographicSize(System.Single)");
    call(this, value);
}

void Camera::set_orthographic(bool value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool), "OmbraEngine.Camera::set_orthographic(System.Boolean)");
    // The flag crosses as a ScriptingBool, so it is turned into an explicit 1 or 0.
    call(this, value ? 1 : 0);
}

void Camera::set_depth(float value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, float), "OmbraEngine.Camera::set_depth(System.Single)");
    call(this, value);
}

std::int32_t Camera::get_cullingMask()
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.Camera::get_cullingMask()");
    return call(this);
}

void Camera::set_cullingMask(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t), "OmbraEngine.Camera::set_cullingMask(System.Int32)");
    call(this, value);
}

std::int32_t Camera::get_eventMask()
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.Camera::get_eventMask()");
    return call(this);
}

Color Camera::get_backgroundColor()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Color*),
                        "OmbraEngine.Camera::INTERNAL_get_backgroundColor(OmbraEngine.Color&)");
    // The internal call returns void and writes through its Color pointer; the helper supplies
    // that Color and returns it. The cast makes the argument exactly the ManagedObject of the
    // signature rather than a Camera pointer.
    return GetValueByReference<Color>(call, static_cast<ManagedObject>(this));
}

void Camera::set_backgroundColor(Color value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Color*),
                        "OmbraEngine.Camera::INTERNAL_set_backgroundColor(OmbraEngine.Color&)");
    // The helper takes the value before the camera, while the internal call takes the camera first
    // and the address last.
    SetValueByReference(call, value, static_cast<ManagedObject>(this));
}

void Camera::set_rect(Rect value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Rect*), "OmbraEngine.Camera::INTERNAL_set_rect(OmbraEngine.Rect&)");
    SetValueByReference(call, value, static_cast<ManagedObject>(this));
}

Rect Camera::get_pixelRect()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Rect*), "OmbraEngine.Camera::INTERNAL_get_pixelRect(OmbraEngine.Rect&)");
    return GetValueByReference<Rect>(call, static_cast<ManagedObject>(this));
}

quarn::Ref<RenderTexture> Camera::get_targetTexture()
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject), "OmbraEngine.Camera::get_targetTexture()");
    // The engine hands back a plain object pointer, which is wrapped in a Ref before it is
    // narrowed to RenderTexture. A null result is an ordinary answer, meaning the camera has no
    // target texture.
    return quarn::Cast<RenderTexture>(quarn::Ref<quarn::Object>(call(this)));
}

void Camera::set_targetTexture(quarn::Ref<RenderTexture> value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject),
                        "OmbraEngine.Camera::set_targetTexture(OmbraEngine.RenderTexture)");
    // A null Ref yields a null pointer here, which is how a script sends the camera back to the
    // screen.
    call(this, value.Get());
}

CameraClearFlags Camera::get_clearFlags()
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.Camera::get_clearFlags()");
    // The number is cast without a range check: 2 becomes SolidColor, while a number outside 1 to
    // 4 would come out as an enum value with no name.
    return static_cast<CameraClearFlags>(call(this));
}

void Camera::set_clearFlags(CameraClearFlags value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t),
                        "OmbraEngine.Camera::set_clearFlags(OmbraEngine.CameraClearFlags)");
    call(this, static_cast<std::int32_t>(value));
}

void Camera::set_useOcclusionCulling(bool value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool),
                        "OmbraEngine.Camera::set_useOcclusionCulling(System.Boolean)");
    call(this, value ? 1 : 0);
}

Ray Camera::ScreenPointToRay(Vector3 position)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*, Ray*),
                        "OmbraEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OmbraEngine.Camera,OmbraEngine.Vector3&,"
                        "OmbraEngine.Ray&)");
    // The position parameter is this function's own copy, so its address holds for the whole call
    // and the caller's vector cannot change. The helper adds the address of the Ray last, giving
    // the order the signature needs: camera, position, result.
    return GetValueByReference<Ray>(call, static_cast<ManagedObject>(this), &position);
}

void Camera::Render()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Camera::Render()");
    call(this);
}

quarn::Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, std::int32_t layerMask)
{
    OMBRA_INTERNAL_CALL(
        ManagedObject(ManagedObject, Ray*, float, std::int32_t),
        "OmbraEngine.Camera::INTERNAL_CALL_RaycastTry(OmbraEngine.Camera,OmbraEngine.Ray&,System.Single,"
        "System.Int32)");
    // Only the ray goes by address; distance and mask go by value. A miss comes back as a null
    // object, so callers must test the result before using it.
    return quarn::Cast<GameObject>(quarn::Ref<quarn::Object>(call(this, &ray, distance, layerMask)));
}

quarn::Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, std::int32_t layerMask)
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, Ray*, float, std::int32_t),
                        "OmbraEngine.Camera::INTERNAL_CALL_RaycastTry2D(OmbraEngine.Camera,OmbraEngine.Ray&,"
                        "System.Single,System.Int32)");
    // Passes its arguments exactly as RaycastTry does and differs only in the internal call it
    // binds, so a change to the parameters of one has to be weighed for the other.
    return quarn::Cast<GameObject>(quarn::Ref<quarn::Object>(call(this, &ray, distance, layerMask)));
}

quarn::Ref<quarn::Array<quarn::Ref<Camera>>> Camera::get_allCameras()
{
    OMBRA_INTERNAL_CALL(ManagedArray(), "OmbraEngine.Camera::get_allCameras()");
    // The call is typed with the untyped array base, and the cast restores Camera as the element
    // type.
    return quarn::Cast<quarn::Array<quarn::Ref<Camera>>>(quarn::Ref<quarn::Object>(call()));
}

std::int32_t Camera::get_allCamerasCount()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Camera::get_allCamerasCount()");
    return call();
}

std::int32_t Camera::GetAllCameras(quarn::Ref<quarn::Array<quarn::Ref<Camera>>> cameras)
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedArray), "OmbraEngine.Camera::GetAllCameras(OmbraEngine.Camera[])");
    // The caller owns the array and should read only as far as the returned count. With 3 cameras
    // and an array of 5, the result is 3 and this call fills indexes 0 to 2. A null Ref is passed
    // on as a null pointer, without a test here.
    return call(cameras.Get());
}

void Camera::FireOnPreCull(quarn::Ref<Camera> camera)
{
    // The field is read at the time of the call, so a delegate set since the last frame is already
    // used. The camera is handed to the listeners untested.
    Fire(onPreCull, camera);
}

void Camera::FireOnPreRender(quarn::Ref<Camera> camera)
{
    Fire(onPreRender, camera);
}

void Camera::FireOnPostRender(quarn::Ref<Camera> camera)
{
    Fire(onPostRender, camera);
}

}  // namespace OmbraEngine
