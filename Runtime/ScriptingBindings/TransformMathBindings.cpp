// The internal calls of OmbraEngine.Transform and of the math classes whose
// heavy work stays native: Vector3, Quaternion, Mathf, Random,
// AnimationCurve and Gradient. Value types arrive by address.

#include <algorithm>
#include <bit>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Curves/AnimationCurve.h"
#include "Runtime/CoreServices/Math/Curves/Gradient.h"
#include "Runtime/CoreServices/Math/Random.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/TransformMathBindings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace
{
using ManagedObject = quarn::Object*;

using ManagedVector3 = OmbraEngine::Vector3;
using ManagedQuaternion = OmbraEngine::Quaternion;

// The managed value types have the engine types' layout; the calls take the
// managed types so that their signatures match the wrappers'.
Vector3f Native(const ManagedVector3& v)
{
    return std::bit_cast<Vector3f>(v);
}
Quaternionf Native(const ManagedQuaternion& q)
{
    return std::bit_cast<Quaternionf>(q);
}
ManagedVector3 Managed(const Vector3f& v)
{
    return std::bit_cast<ManagedVector3>(v);
}
ManagedQuaternion Managed(const Quaternionf& q)
{
    return std::bit_cast<ManagedQuaternion>(q);
}

// ---- Transform ---------------------------------------------------------------------------

void Transform_INTERNAL_get_position(ManagedObject self, ManagedVector3* value)
{
    *value = Managed(ScriptingReceiver<Transform>(self).GetPosition());
}
void Transform_INTERNAL_set_position(ManagedObject self, ManagedVector3* value)
{
    ScriptingReceiver<Transform>(self).SetPosition(Native(*value));
}
void Transform_INTERNAL_get_localPosition(ManagedObject self, ManagedVector3* value)
{
    *value = Managed(ScriptingReceiver<Transform>(self).GetLocalPosition());
}
void Transform_INTERNAL_set_localPosition(ManagedObject self, ManagedVector3* value)
{
    ScriptingReceiver<Transform>(self).SetLocalPosition(Native(*value));
}
void Transform_INTERNAL_get_rotation(ManagedObject self, ManagedQuaternion* value)
{
    *value = Managed(ScriptingReceiver<Transform>(self).GetRotation());
}
void Transform_INTERNAL_set_rotation(ManagedObject self, ManagedQuaternion* value)
{
    ScriptingReceiver<Transform>(self).SetRotation(Native(*value));
}
void Transform_INTERNAL_get_localRotation(ManagedObject self, ManagedQuaternion* value)
{
    *value = Managed(ScriptingReceiver<Transform>(self).GetLocalRotation());
}
void Transform_INTERNAL_set_localRotation(ManagedObject self, ManagedQuaternion* value)
{
    ScriptingReceiver<Transform>(self).SetLocalRotation(Native(*value));
}
void Transform_INTERNAL_get_localScale(ManagedObject self, ManagedVector3* value)
{
    *value = Managed(ScriptingReceiver<Transform>(self).GetLocalScale());
}
void Transform_INTERNAL_set_localScale(ManagedObject self, ManagedVector3* value)
{
    ScriptingReceiver<Transform>(self).SetLocalScale(Native(*value));
}

void Transform_set_parentInternal(ManagedObject self, ManagedObject parent)
{
    Transform& transform = ScriptingReceiver<Transform>(self);
    transform.SetParent(ScriptingObjectParameter<Transform>(parent), true);
}

void Transform_INTERNAL_CALL_LookAt(ManagedObject self, ManagedVector3* worldPosition, ManagedVector3* worldUp)
{
    Transform& transform = ScriptingReceiver<Transform>(self);
    Quaternionf rotation;
    if (LookAtRotation(Native(*worldPosition) - transform.GetPosition(), Native(*worldUp), rotation))
        transform.SetRotation(rotation);
}

int32_t Transform_get_childCount(ManagedObject self)
{
    return ScriptingReceiver<Transform>(self).GetChildrenCount();
}

ManagedObject Transform_GetChild(ManagedObject self, int32_t index)
{
    Transform& transform = ScriptingReceiver<Transform>(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return ScriptingReturnObject(&transform.GetChild(index));
}

// ---- Vector3, Quaternion ------------------------------------------------------------------

void Vector3_INTERNAL_CALL_Slerp(ManagedVector3* a, ManagedVector3* b, float t, ManagedVector3* result)
{
    *result = Managed(Vector3Slerp(Native(*a), Native(*b), Clamp01(t)));
}

void Quaternion_INTERNAL_CALL_AngleAxis(float angle, ManagedVector3* axis, ManagedQuaternion* result)
{
    *result = Managed(AngleAxisQuaternion(angle, Native(*axis)));
}

void Quaternion_INTERNAL_CALL_LookRotation(ManagedVector3* forward, ManagedVector3* up, ManagedQuaternion* result)
{
    Quaternionf rotation = Quaternionf::identity;
    *result = Managed(rotation);
    if (!(Magnitude(Native(*forward)) > 1e-5f))
    {
        ReportFormat(kModeLog, 0, "Look rotation viewing vector is zero");
        return;
    }
    if (LookAtRotation(Native(*forward), Native(*up), rotation))
        *result = Managed(rotation);
}

void Quaternion_INTERNAL_CALL_Slerp(ManagedQuaternion* a, ManagedQuaternion* b, float t, ManagedQuaternion* result)
{
    *result = Managed(QuaternionSlerp(Native(*a), Native(*b), Clamp01(t)));
}

void Quaternion_INTERNAL_CALL_Lerp(ManagedQuaternion* a, ManagedQuaternion* b, float t, ManagedQuaternion* result)
{
    *result = Managed(QuaternionLerp(Native(*a), Native(*b), t));
}

void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(ManagedQuaternion* rotation, ManagedVector3* result)
{
    *result = Managed(QuaternionToEulerRadians(Native(*rotation)));
}

void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(ManagedVector3* euler, ManagedQuaternion* result)
{
    *result = Managed(EulerToQuaternion(Native(*euler), kOrderZXY));
}

// ---- Mathf, Random ------------------------------------------------------------------------

int32_t Mathf_NextPowerOfTwo(int32_t value)
{
    return NextPowerOfTwo(value);
}

float Random_Range(float min, float max)
{
    return RandomRangeFloat(GetGlobalRandom(), min, max);
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    return RandomRangeInt(GetGlobalRandom(), min, max);
}

float Random_get_value()
{
    return RandomValue(GetGlobalRandom());
}

// ---- AnimationCurve, Gradient ---------------------------------------------------------------

void AnimationCurve_Init(ManagedObject self, quarn::ArrayBase* keys)
{
    ScriptingNullCheck(self);
    AnimationCurve* curve = OMBRA_NEW(AnimationCurve, kMemAnimation)();
    ScriptingObjectSetNativeAddress(self, curve);
    if (keys == nullptr)
        return;
    auto* array = static_cast<quarn::Array<OmbraEngine::Keyframe>*>(keys);
    dynamic_array<Keyframe> copied(kMemTempAlloc);
    copied.reserve(array->Length());
    for (int32_t i = 0; i < array->Length(); ++i)
    {
        const OmbraEngine::Keyframe& key = (*array)[i];
        copied.push_back(Keyframe(key.m_Time, key.m_Value, key.m_InTangent, key.m_OutTangent));
    }
    curve->Assign(copied.begin(), copied.end());
}

void AnimationCurve_Cleanup(ManagedObject self)
{
    ScriptingNullCheck(self);
    auto* curve = static_cast<AnimationCurve*>(ScriptingObjectGetNativeAddress(self));
    ScriptingObjectSetNativeAddress(self, nullptr);
    OMBRA_DELETE(curve, kMemAnimation);
}

void Gradient_Init(ManagedObject self)
{
    ScriptingNullCheck(self);
    ScriptingObjectSetNativeAddress(self, OMBRA_NEW(Gradient, kMemScriptingNativeRuntime)());
}

void Gradient_Cleanup(ManagedObject self)
{
    ScriptingNullCheck(self);
    auto* gradient = static_cast<Gradient*>(ScriptingObjectGetNativeAddress(self));
    if (gradient == nullptr)
        return;
    ScriptingObjectSetNativeAddress(self, nullptr);
    OMBRA_DELETE(gradient, kMemScriptingNativeRuntime);
}

void RegisterTransformMathBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_get_position", &Transform_INTERNAL_get_position);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_position", &Transform_INTERNAL_set_position);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_get_localPosition",
                                    &Transform_INTERNAL_get_localPosition);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_localPosition",
                                    &Transform_INTERNAL_set_localPosition);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_get_rotation", &Transform_INTERNAL_get_rotation);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_rotation", &Transform_INTERNAL_set_rotation);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_get_localRotation",
                                    &Transform_INTERNAL_get_localRotation);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_localRotation",
                                    &Transform_INTERNAL_set_localRotation);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_get_localScale",
                                    &Transform_INTERNAL_get_localScale);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_localScale",
                                    &Transform_INTERNAL_set_localScale);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::set_parentInternal", &Transform_set_parentInternal);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_CALL_LookAt", &Transform_INTERNAL_CALL_LookAt);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::get_childCount", &Transform_get_childCount);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::GetChild", &Transform_GetChild);
    quarn::ScriptingAddInternalCall("OmbraEngine.Vector3::INTERNAL_CALL_Slerp", &Vector3_INTERNAL_CALL_Slerp);
    quarn::ScriptingAddInternalCall("OmbraEngine.Quaternion::INTERNAL_CALL_AngleAxis",
                                    &Quaternion_INTERNAL_CALL_AngleAxis);
    quarn::ScriptingAddInternalCall("OmbraEngine.Quaternion::INTERNAL_CALL_LookRotation",
                                    &Quaternion_INTERNAL_CALL_LookRotation);
    quarn::ScriptingAddInternalCall("OmbraEngine.Quaternion::INTERNAL_CALL_Slerp", &Quaternion_INTERNAL_CALL_Slerp);
    quarn::ScriptingAddInternalCall("OmbraEngine.Quaternion::INTERNAL_CALL_Lerp", &Quaternion_INTERNAL_CALL_Lerp);
    quarn::ScriptingAddInternalCall("OmbraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
                                    &Quaternion_INTERNAL_CALL_Internal_ToEulerRad);
    quarn::ScriptingAddInternalCall("OmbraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                                    &Quaternion_INTERNAL_CALL_Internal_FromEulerRad);
    quarn::ScriptingAddInternalCall("OmbraEngine.Mathf::NextPowerOfTwo", &Mathf_NextPowerOfTwo);
    quarn::ScriptingAddInternalCall("OmbraEngine.Random::Range", &Random_Range);
    quarn::ScriptingAddInternalCall("OmbraEngine.Random::RandomRangeInt", &Random_RandomRangeInt);
    quarn::ScriptingAddInternalCall("OmbraEngine.Random::get_value", &Random_get_value);
    quarn::ScriptingAddInternalCall("OmbraEngine.AnimationCurve::Init", &AnimationCurve_Init);
    quarn::ScriptingAddInternalCall("OmbraEngine.AnimationCurve::Cleanup", &AnimationCurve_Cleanup);
    quarn::ScriptingAddInternalCall("OmbraEngine.Gradient::Init", &Gradient_Init);
    quarn::ScriptingAddInternalCall("OmbraEngine.Gradient::Cleanup", &Gradient_Cleanup);
}
}  // namespace

// ---- The pure parts, shared with the tests ----------------------------------------------------

bool LookAtRotation(const Vector3f& direction, const Vector3f& up, Quaternionf& rotation)
{
    Quaternionf result = Quaternionf::identity;
    if (!LookRotationToQuaternion(direction, up, result))
    {
        float length = Magnitude(direction);
        if (!(length > 1e-5f))
            return false;
        Matrix3x3f fromTo;
        fromTo.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
        MatrixToQuaternion(fromTo, result);
    }
    rotation = result;
    return true;
}

Quaternionf AngleAxisQuaternion(float angleDegrees, const Vector3f& axis)
{
    float length = Magnitude(axis);
    if (!(length > 1e-6f))
        return Quaternionf::identity;
    float half = angleDegrees / 360.0f * 2.0f * 3.1415927f * 0.5f;
    float s = std::sin(half) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    t = Clamp01(t);
    Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    Quaternionf result = a + (target - a) * t;
    return result / Magnitude(result);
}

Vector3f QuaternionToEulerRadians(const Quaternionf& rotation)
{
    float length = Magnitude(rotation);
    Quaternionf unit = length < 1e-5f ? Quaternionf::identity : rotation / length;
    return QuaternionToEuler(unit, kOrderZXY);
}

int32_t NextPowerOfTwo(int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value) - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return static_cast<int32_t>(v + 1u);
}

namespace
{
uint32_t Step(RandomState& s)
{
    uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}
}  // namespace

float RandomValue(RandomState& state)
{
    const float scale = 1.0f / 8388607.0f;
    return static_cast<float>(Step(state) & 0x7FFFFFu) * scale;
}

float RandomRangeFloat(RandomState& state, float min, float max)
{
    float f = RandomValue(state);
    return f * min + (1.0f - f) * max;
}

int32_t RandomRangeInt(RandomState& state, int32_t min, int32_t max)
{
    // Differences and sums in 32-bit unsigned arithmetic: no overflow at the
    // ends of the int range.
    if (min == max)
        return min;
    uint32_t w = Step(state);
    if (min < max)
        return static_cast<int32_t>(static_cast<uint32_t>(min) +
                                    w % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    return static_cast<int32_t>(static_cast<uint32_t>(min) -
                                w % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
}

OMBRA_INTERNAL_CALL_FAMILY(&RegisterTransformMathBindings);
