// Transform's managed face over its internal calls, and the native-backed
// curve classes' constructors and finalisers.

#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace OmbraEngine
{

using ManagedObject = quarn::Object*;

Vector3 Transform::get_position()
{
    // The managed name of an instance method lists just its declared parameters, while the C++
    // signature also needs the object itself, as the first argument.
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*),
                        "OmbraEngine.Transform::INTERNAL_get_position(OmbraEngine.Vector3&)");
    // The helper supplies the Vector3 that the engine fills and returns it by value, so changing
    // the result does not move the transform; it has to be written back with set_position. The
    // cast gives `this` the pointer type declared in the signature.
    return GetValueByReference<Vector3>(call, static_cast<ManagedObject>(this));
}

void Transform::set_position(Vector3 value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*),
                        "OmbraEngine.Transform::INTERNAL_set_position(OmbraEngine.Vector3&)");
    // The setter mirrors the getter: value is already a copy, and the engine receives it by
    // address through the helper.
    SetValueByReference(call, value, static_cast<ManagedObject>(this));
}

Vector3 Transform::get_localPosition()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*),
                        "OmbraEngine.Transform::INTERNAL_get_localPosition(OmbraEngine.Vector3&)");
    return GetValueByReference<Vector3>(call, static_cast<ManagedObject>(this));
}

void Transform::set_localPosition(Vector3 value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*),
                        "OmbraEngine.Transform::INTERNAL_set_localPosition(OmbraEngine.Vector3&)");
    SetValueByReference(call, value, static_cast<ManagedObject>(this));
}

Quaternion Transform::get_rotation()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Quaternion*),
                        "OmbraEngine.Transform::INTERNAL_get_rotation(OmbraEngine.Quaternion&)");
    return GetValueByReference<Quaternion>(call, static_cast<ManagedObject>(this));
}

void Transform::set_rotation(Quaternion value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Quaternion*),
                        "OmbraEngine.Transform::INTERNAL_set_rotation(OmbraEngine.Quaternion&)");
    SetValueByReference(call, value, static_cast<ManagedObject>(this));
}

Quaternion Transform::get_localRotation()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Quaternion*),
                        "OmbraEngine.Transform::INTERNAL_get_localRotation(OmbraEngine.Quaternion&)");
    return GetValueByReference<Quaternion>(call, static_cast<ManagedObject>(this));
}

void Transform::set_localRotation(Quaternion value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Quaternion*),
                        "OmbraEngine.Transform::INTERNAL_set_localRotation(OmbraEngine.Quaternion&)");
    SetValueByReference(call, value, static_cast<ManagedObject>(this));
}

Vector3 Transform::get_eulerAngles()
{
    // Nothing is stored as angles: they are derived from the quaternion at every read, in degrees
    // and wrapped. An angle set as -90 can therefore read back as 270.
    return get_rotation().get_eulerAngles();
}

void Transform::set_eulerAngles(Vector3 value)
{
    // This literal rounds to the same single as Mathf::Deg2Rad, so the angles convert exactly as
    // in Quaternion::Euler: 90 becomes about 1.5708.
    const float toRadians = 0.017453292f;
    // All three angles are replaced together. To change one, read the vector, alter that component
    // and set the whole again.
    set_rotation(Quaternion::Internal_FromEulerRad(value * toRadians));
}

Vector3 Transform::get_localEulerAngles()
{
    return get_localRotation().get_eulerAngles();
}

void Transform::set_localEulerAngles(Vector3 value)
{
    const float toRadians = 0.017453292f;
    // The same conversion as in set_eulerAngles, but written through the local rotation, so it
    // pairs with get_localEulerAngles.
    set_localRotation(Quaternion::Internal_FromEulerRad(value * toRadians));
}

Vector3 Transform::get_localScale()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*),
                        "OmbraEngine.Transform::INTERNAL_get_localScale(OmbraEngine.Vector3&)");
    return GetValueByReference<Vector3>(call, static_cast<ManagedObject>(this));
}

void Transform::set_localScale(Vector3 value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*),
                        "OmbraEngine.Transform::INTERNAL_set_localScale(OmbraEngine.Vector3&)");
    SetValueByReference(call, value, static_cast<ManagedObject>(this));
}

void Transform::set_parent(quarn::Ref<Transform> parent)
{
    // The class must be exactly RectTransform; a class derived from it gets no warning. The
    // message does not stop the operation, and the parent is still set below.
    if (GetClass() == quarn::ClassOf<RectTransform>())
        Debug::LogWarningWithContext(
            quarn::Str("The parent of a RectTransform is being set through the parent property, which keeps its world "
                       "position, rotation and scale; its layout may come out scaled."),
            this);
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedObject),
                        "OmbraEngine.Transform::set_parentInternal(OmbraEngine.Transform)");
    // An empty parent is not filtered out here; the engine receives whatever pointer the reference
    // holds.
    call(this, parent.Get());
}

void Transform::LookAt(quarn::Ref<Transform> target, Vector3 worldUp)
{
    // Only a live target: a twin whose native object is gone counts as none.
    if (!target || target->m_NativeObjectAddress == nullptr)
        return;
    // The target's position is read once, so the transform does not follow a target that moves
    // later. With no live target the early return leaves the rotation untouched.
    LookAtPoint(target->get_position(), worldUp);
}

void Transform::LookAtPoint(Vector3 worldPosition, Vector3 worldUp)
{
    // Here the managed name lists the Transform itself, because the engine function is static; the
    // signature still passes it first.
    OMBRA_INTERNAL_CALL(void(ManagedObject, Vector3*, Vector3*),
                        "OmbraEngine.Transform::INTERNAL_CALL_LookAt(OmbraEngine.Transform,OmbraEngine.Vector3&,"
                        "OmbraEngine.Vector3&)");
    call(this, &worldPosition, &worldUp);
}

std::int32_t Transform::get_childCount()
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.Transform::get_childCount()");
    return call(this);
}

quarn::Ref<Transform> Transform::GetChild(std::int32_t index)
{
    OMBRA_INTERNAL_CALL(ManagedObject(ManagedObject, std::int32_t), "OmbraEngine.Transform::GetChild(System.Int32)");
    // The index is not checked on this side. The raw pointer is wrapped in a reference before the
    // cast to Transform.
    return quarn::Cast<Transform>(quarn::Ref<quarn::Object>(call(this, index)));
}

quarn::Ref<quarn::Object> Transform::GetEnumerator()
{
    // The enumerator keeps a reference to this transform and takes no snapshot of the children.
    return quarn::New<Enumerator>(quarn::Ref<Transform>(this));
}

quarn::Ref<quarn::Object> Transform::Enumerator::get_Current()
{
    // The child is looked up again at each read, by index. Before the first MoveNext, or after one
    // that returned false, the index points at no child.
    return outer->GetChild(currentIndex);
}

bool Transform::Enumerator::MoveNext()
{
    std::int32_t count = outer->get_childCount();
    // The increment comes before the test, so currentIndex has to start at -1 for the first call
    // to reach child 0. With three children, indices 0, 1 and 2 return true and 3 returns false.
    // The count is fetched anew on each call, so children added or removed during a loop move its
    // end.
    return ++currentIndex < count;
}

// ---- Curves --------------------------------------------------------------------------------

void AnimationCurve::Init(quarn::Ref<quarn::Array<Keyframe>> keys)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, quarn::ArrayBase*),
                        "OmbraEngine.AnimationCurve::Init(OmbraEngine.Keyframe[])");
    call(this, keys.Get());
}

void AnimationCurve::Cleanup()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.AnimationCurve::Cleanup()");
    call(this);
}

// Destructors are noexcept by default, and an exception leaving one would end the program;
// noexcept(false) lets an error raised in Cleanup propagate.
AnimationCurve::~AnimationCurve() noexcept(false)
{
    // Cleanup does not test m_Ptr itself, so the check belongs here: an object without a native
    // curve has nothing to release.
    if (m_Ptr != nullptr)
        Cleanup();
}

void Gradient::Init()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Gradient::Init()");
    call(this);
}

void Gradient::Cleanup()
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.Gradient::Cleanup()");
    call(this);
}

Gradient::~Gradient() noexcept(false)
{
    // The same rule as for AnimationCurve: the engine is called only when a native gradient is
    // held.
    if (m_Ptr != nullptr)
        Cleanup();
}

}  // namespace OmbraEngine
