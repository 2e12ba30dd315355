#pragma once
// The managed classes of engine objects: the root OmbraEngine.Object, whose
// first field holds the address of its native object, and the classes the
// engine pairs with its native types by name.
//
// Contract:
// - m_NativeObjectAddress is the first field of every engine object's managed
//   twin (byte 16, right after the object header); the bridge writes it when
//   it links the twin and clears it when the native object is destroyed. A
//   twin whose address is null stands for a destroyed object.
// - Classes here only declare layout and the methods the engine calls by
//   name; behaviour comes with the managed API's own units.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

class Object : public quarn::Object
{
public:
    void* m_NativeObjectAddress = nullptr;

    QUARN_CLASS("OmbraEngine", Object, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(m_NativeObjectAddress, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
    }
};

class Component : public Object
{
public:
    QUARN_CLASS("OmbraEngine", Component, Object) {}
};

class Behaviour : public Component
{
public:
    QUARN_CLASS("OmbraEngine", Behaviour, Component) {}
};

// The base of script components.
class QuarnBehaviour : public Behaviour
{
public:
    QUARN_CLASS("OmbraEngine", QuarnBehaviour, Behaviour) {}
};

// The base of script objects that live without a game object.
class ScriptableObject : public Object
{
public:
    QUARN_CLASS("OmbraEngine", ScriptableObject, Object) {}
};

class GameObject final : public Object
{
public:
    QUARN_CLASS("OmbraEngine", GameObject, Object) {}
};

// The component that places a game object in the scene hierarchy: a thin
// face over internal calls, enumerable over its children.
class Transform : public Component
{
public:
    class Enumerator;

    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    // Degrees, through the rotation's Euler angles.
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    // Keeps the world position; null makes this a root. A RectTransform is
    // warned that its layout is not kept.
    void set_parent(quarn::Ref<Transform> parent);
    // Turns to face a live target (a destroyed or null one does nothing).
    void LookAt(quarn::Ref<Transform> target, Vector3 worldUp);
    void LookAtPoint(Vector3 worldPosition, Vector3 worldUp);
    std::int32_t get_childCount();
    // An index outside [0, childCount) raises OmbraException "Transform child out of bounds".
    quarn::Ref<Transform> GetChild(std::int32_t index);
    quarn::Ref<quarn::Object> GetEnumerator();

    QUARN_CLASS("OmbraEngine", Transform, Component)
    {
        QUARN_METHOD(get_position);
        QUARN_METHOD(set_position);
        QUARN_METHOD(get_localPosition);
        QUARN_METHOD(set_localPosition);
        QUARN_METHOD(get_rotation);
        QUARN_METHOD(set_rotation);
        QUARN_METHOD(get_localRotation);
        QUARN_METHOD(set_localRotation);
        QUARN_METHOD(get_eulerAngles);
        QUARN_METHOD(set_eulerAngles);
        QUARN_METHOD(get_localEulerAngles);
        QUARN_METHOD(set_localEulerAngles);
        QUARN_METHOD(get_localScale);
        QUARN_METHOD(set_localScale);
        QUARN_METHOD(set_parent);
        QUARN_METHOD(LookAt);
        QUARN_METHOD_AS("LookAt", &Transform::LookAtPoint);
        QUARN_METHOD(get_childCount);
        QUARN_METHOD(GetChild);
        QUARN_METHOD(GetEnumerator);
    }
};

// Steps over a transform's children; the count is read at every step, so
// children added meanwhile are seen.
class Transform::Enumerator final : public quarn::Object, public quarn::IEnumerator
{
public:
    Enumerator() = default;
    explicit Enumerator(quarn::Ref<Transform> transform) : outer(transform) {}

    quarn::Ref<quarn::Object> get_Current() override;
    bool MoveNext() override;
    void Reset() override { currentIndex = -1; }

    quarn::Ref<Transform> outer;
    std::int32_t currentIndex = -1;

    QUARN_NESTED_CLASS(Transform, Enumerator, quarn::Object)
    {
        QUARN_IMPLEMENTS(quarn::IEnumerator);
        QUARN_FIELD(outer, quarn::FieldFlags::Private);
        QUARN_FIELD(currentIndex, quarn::FieldFlags::Private);
    }
};

class RectTransform final : public Transform
{
public:
    // Called by the engine when a driven rect transform needs its driver to
    // apply its properties again.
    static void SendReapplyDrivenProperties(quarn::Ref<RectTransform> driven) {}

    QUARN_CLASS("OmbraEngine", RectTransform, Transform) { QUARN_METHOD(SendReapplyDrivenProperties); }
};

class Camera final : public Behaviour
{
public:
    // The engine's per-camera callbacks.
    static void FireOnPreCull(quarn::Ref<Camera> camera) {}
    static void FireOnPreRender(quarn::Ref<Camera> camera) {}
    static void FireOnPostRender(quarn::Ref<Camera> camera) {}

    QUARN_CLASS("OmbraEngine", Camera, Behaviour)
    {
        QUARN_METHOD(FireOnPreCull);
        QUARN_METHOD(FireOnPreRender);
        QUARN_METHOD(FireOnPostRender);
    }
};

class TextAsset : public Object
{
public:
    QUARN_CLASS("OmbraEngine", TextAsset, Object) {}
};

class Texture : public Object
{
public:
    QUARN_CLASS("OmbraEngine", Texture, Object) {}
};

class Texture2D : public Texture
{
public:
    QUARN_CLASS("OmbraEngine", Texture2D, Texture) {}
};

class RenderTexture : public Texture
{
public:
    QUARN_CLASS("OmbraEngine", RenderTexture, Texture) {}
};

}  // namespace OmbraEngine
