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
// - The members are thin wrappers over internal calls (ObjectApi.cpp); the
//   generic members, templates, are defined in EngineObjectsGeneric.h.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/YieldInstructions.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

// The bits of an object's visibility and saving; the engine keeps seven.
enum class HideFlags : std::int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};
QUARN_ENUM("OmbraEngine", HideFlags);

// Whether a message without a receiver is an error; passed through, no effect.
enum class SendMessageOptions : std::int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};
QUARN_ENUM("OmbraEngine", SendMessageOptions);

class Transform;
class GameObject;

// The managed twin of an engine object. A twin whose native object is gone
// (m_NativeObjectAddress null) compares equal to null and is false, though
// the reference itself is not null.
class Object : public quarn::Object
{
public:
    void* m_NativeObjectAddress = nullptr;

    // Null semantics: both null, or one null and the other without a native
    // object, are equal; two references otherwise only when identical.
    static bool CompareEngineObjects(quarn::Ref<Object> a, quarn::Ref<Object> b);
    static bool HasNativeObject(const Object* object) { return object->m_NativeObjectAddress != nullptr; }
    static bool op_Equality(quarn::Ref<Object> a, quarn::Ref<Object> b) { return CompareEngineObjects(a, b); }
    static bool op_Inequality(quarn::Ref<Object> a, quarn::Ref<Object> b) { return !CompareEngineObjects(a, b); }
    // The boolean conversion: false for null and for a twin whose object is gone.
    static bool op_Implicit(quarn::Ref<Object> object) { return !CompareEngineObjects(object, nullptr); }
    bool Equals(quarn::Object* other) override;

    // 0 for a twin without a native object.
    std::int32_t GetInstanceID();
    quarn::Ref<quarn::String> get_name();
    void set_name(quarn::Ref<quarn::String> value);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);
    // "name (Class)", or "null" without a native object.
    quarn::Ref<quarn::String> ToString() override;

    static void DontDestroyOnLoad(quarn::Ref<Object> target);
    static bool DoesObjectWithInstanceIDExist(std::int32_t instanceID);
    static void EnsureRunningOnMainThread();

    static void Destroy(quarn::Ref<Object> object, float delay);
    static void Destroy(quarn::Ref<Object> object) { Destroy(object, 0.0f); }
    static void DestroyObject(quarn::Ref<Object> object, float delay);
    static void DestroyObject(quarn::Ref<Object> object) { DestroyObject(object, 0.0f); }
    static void DestroyImmediate(quarn::Ref<Object> object, bool allowDestroyingAssets);
    static void DestroyImmediate(quarn::Ref<Object> object) { DestroyImmediate(object, false); }

    static quarn::Ref<quarn::Array<quarn::Ref<Object>>> FindObjectsOfType(quarn::Ref<quarn::SystemType> type);
    static quarn::Ref<quarn::Array<quarn::Ref<Object>>> FindSceneObjectsOfType(quarn::Ref<quarn::SystemType> type);
    static quarn::Ref<quarn::Array<quarn::Ref<Object>>> FindObjectsOfTypeIncludingAssets(
        quarn::Ref<quarn::SystemType> type);
    // The first object FindObjectsOfType finds, or null.
    static quarn::Ref<Object> FindObjectOfType(quarn::Ref<quarn::SystemType> type);

    // Clones; a null source raises ArgumentException (see each form).
    static quarn::Ref<Object> Instantiate(quarn::Ref<Object> original);
    static quarn::Ref<Object> Instantiate(quarn::Ref<Object> original, quarn::Ref<Transform> parent);
    static quarn::Ref<Object> Instantiate(quarn::Ref<Object> original, quarn::Ref<Transform> parent,
                                          bool instantiateInWorldSpace);
    static quarn::Ref<Object> Instantiate(quarn::Ref<Object> original, Vector3 position, Quaternion rotation);
    static quarn::Ref<Object> Instantiate(quarn::Ref<Object> original, Vector3 position, Quaternion rotation,
                                          quarn::Ref<Transform> parent);

    // Generic forms: the non-generic call with T's type, cast explicitly to T.
    template <class T>
    static quarn::Ref<T> FindObjectOfType();
    template <class T>
    static quarn::Ref<quarn::Array<quarn::Ref<T>>> FindObjectsOfType();
    template <class T>
    static quarn::Ref<quarn::Array<quarn::Ref<T>>> CastObjectArray(quarn::Ref<quarn::Array<quarn::Ref<Object>>> array);
    template <class T, class... Args>
    static quarn::Ref<T> Instantiate(quarn::Ref<T> original, Args... args);

    QUARN_CLASS("OmbraEngine", Object, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(m_NativeObjectAddress, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
        QUARN_METHOD(CompareEngineObjects, quarn::MethodFlags::Private);
        QUARN_METHOD(op_Equality);
        QUARN_METHOD(op_Inequality);
        QUARN_METHOD(op_Implicit);
        QUARN_METHOD(GetInstanceID);
        QUARN_METHOD(get_name);
        QUARN_METHOD(set_name);
        QUARN_METHOD(get_hideFlags);
        QUARN_METHOD(set_hideFlags);
        QUARN_METHOD(DontDestroyOnLoad);
        QUARN_METHOD(DoesObjectWithInstanceIDExist);
        QUARN_METHOD(EnsureRunningOnMainThread);
        QUARN_METHOD_AS("Destroy", static_cast<void (*)(quarn::Ref<Object>, float)>(&Object::Destroy));
        QUARN_METHOD_AS("Destroy", static_cast<void (*)(quarn::Ref<Object>)>(&Object::Destroy));
        QUARN_METHOD_AS("DestroyImmediate", static_cast<void (*)(quarn::Ref<Object>, bool)>(&Object::DestroyImmediate));
        QUARN_METHOD_AS("DestroyImmediate", static_cast<void (*)(quarn::Ref<Object>)>(&Object::DestroyImmediate));
        QUARN_METHOD_AS("FindObjectsOfType",
                        static_cast<quarn::Ref<quarn::Array<quarn::Ref<Object>>> (*)(quarn::Ref<quarn::SystemType>)>(
                            &Object::FindObjectsOfType));
        QUARN_METHOD(FindSceneObjectsOfType);
        QUARN_METHOD(FindObjectsOfTypeIncludingAssets);
        QUARN_METHOD_AS("FindObjectOfType",
                        static_cast<quarn::Ref<Object> (*)(quarn::Ref<quarn::SystemType>)>(&Object::FindObjectOfType));
        QUARN_METHOD_AS("Instantiate", static_cast<quarn::Ref<Object> (*)(quarn::Ref<Object>)>(&Object::Instantiate));
    }

private:
    // The byte offset of the instance id in a native object, asked once.
    static inline std::int32_t s_InstanceIDOffset = -1;
};

class Component : public Object
{
public:
    quarn::Ref<Transform> get_transform();
    quarn::Ref<GameObject> get_gameObject();
    quarn::Ref<Component> GetComponent(quarn::Ref<quarn::SystemType> type);
    quarn::Ref<Component> GetComponentByName(quarn::Ref<quarn::String> type);
    quarn::Ref<Component> GetComponentInChildren(quarn::Ref<quarn::SystemType> type, bool includeInactive = false);
    quarn::Ref<quarn::Array<quarn::Ref<Component>>> GetComponentsInChildren(quarn::Ref<quarn::SystemType> type,
                                                                            bool includeInactive = false);
    quarn::Ref<Component> GetComponentInParent(quarn::Ref<quarn::SystemType> type);
    quarn::Ref<quarn::Array<quarn::Ref<Component>>> GetComponentsInParent(quarn::Ref<quarn::SystemType> type,
                                                                          bool includeInactive = false);
    quarn::Ref<quarn::Array<quarn::Ref<Component>>> GetComponents(quarn::Ref<quarn::SystemType> type);
    void GetComponentsIntoList(quarn::Ref<quarn::SystemType> type, quarn::Ref<quarn::Object> results);
    quarn::Ref<quarn::String> get_tag();
    void set_tag(quarn::Ref<quarn::String> value);
    bool CompareTag(quarn::Ref<quarn::String> tag);
    void SendMessage(quarn::Ref<quarn::String> methodName, quarn::Ref<quarn::Object> value = nullptr,
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void SendMessageUpwards(quarn::Ref<quarn::String> methodName, quarn::Ref<quarn::Object> value = nullptr,
                            SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void BroadcastMessage(quarn::Ref<quarn::String> methodName, quarn::Ref<quarn::Object> value = nullptr,
                          SendMessageOptions options = SendMessageOptions::RequireReceiver);

    // Generic forms (T a component class or an interface).
    template <class T>
    quarn::Ref<T> GetComponent();
    template <class T>
    quarn::Ref<T> GetComponentInChildren(bool includeInactive = false);
    template <class T>
    quarn::Ref<T> GetComponentInParent();
    template <class T>
    quarn::Ref<quarn::Array<quarn::Ref<T>>> GetComponents();
    template <class T>
    void GetComponents(quarn::Ref<quarn::List<quarn::Ref<T>>> results);
    template <class T>
    quarn::Ref<quarn::Array<quarn::Ref<T>>> GetComponentsInChildren(bool includeInactive = false);
    template <class T>
    void GetComponentsInChildren(bool includeInactive, quarn::Ref<quarn::List<quarn::Ref<T>>> results);
    template <class T>
    quarn::Ref<quarn::Array<quarn::Ref<T>>> GetComponentsInParent(bool includeInactive = false);
    template <class T>
    void GetComponentsInParent(bool includeInactive, quarn::Ref<quarn::List<quarn::Ref<T>>> results);

    QUARN_CLASS("OmbraEngine", Component, Object)
    {
        QUARN_METHOD(get_transform);
        QUARN_METHOD(get_gameObject);
        QUARN_METHOD_AS(
            "GetComponent",
            static_cast<quarn::Ref<Component> (Component::*)(quarn::Ref<quarn::SystemType>)>(&Component::GetComponent));
        QUARN_METHOD_AS("GetComponent", &Component::GetComponentByName);
        QUARN_METHOD_AS("GetComponentInChildren",
                        static_cast<quarn::Ref<Component> (Component::*)(quarn::Ref<quarn::SystemType>, bool)>(
                            &Component::GetComponentInChildren));
        QUARN_METHOD_AS("GetComponentsInChildren",
                        static_cast<quarn::Ref<quarn::Array<quarn::Ref<Component>>> (Component::*)(
                            quarn::Ref<quarn::SystemType>, bool)>(&Component::GetComponentsInChildren));
        QUARN_METHOD_AS("GetComponentInParent",
                        static_cast<quarn::Ref<Component> (Component::*)(quarn::Ref<quarn::SystemType>)>(
                            &Component::GetComponentInParent));
        QUARN_METHOD_AS("GetComponentsInParent",
                        static_cast<quarn::Ref<quarn::Array<quarn::Ref<Component>>> (Component::*)(
                            quarn::Ref<quarn::SystemType>, bool)>(&Component::GetComponentsInParent));
        QUARN_METHOD_AS(
            "GetComponents",
            static_cast<quarn::Ref<quarn::Array<quarn::Ref<Component>>> (Component::*)(quarn::Ref<quarn::SystemType>)>(
                &Component::GetComponents));
        QUARN_METHOD_AS("GetComponents", &Component::GetComponentsIntoList);
        QUARN_METHOD(get_tag);
        QUARN_METHOD(set_tag);
        QUARN_METHOD(CompareTag);
        QUARN_METHOD(SendMessage);
        QUARN_METHOD(SendMessageUpwards);
        QUARN_METHOD(BroadcastMessage);
    }
};

class Behaviour : public Component
{
public:
    bool get_enabled();
    void set_enabled(bool value);

    QUARN_CLASS("OmbraEngine", Behaviour, Component)
    {
        QUARN_METHOD(get_enabled);
        QUARN_METHOD(set_enabled);
    }
};

// The base of script components: delayed and repeated calls, coroutines and
// the print shortcut, all over the script-component internal calls.
class QuarnBehaviour : public Behaviour
{
public:
    void Invoke(quarn::Ref<quarn::String> methodName, float time);
    void InvokeRepeating(quarn::Ref<quarn::String> methodName, float time, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(quarn::Ref<quarn::String> methodName);
    bool IsInvoking();
    bool IsInvoking(quarn::Ref<quarn::String> methodName);
    // The running coroutine, or null when none was started (an inactive game
    // object, for one). A null enumerator raises NullReferenceException.
    quarn::Ref<Coroutine> StartCoroutine(quarn::Ref<quarn::Object> routine);
    quarn::Ref<Coroutine> StartCoroutine_Auto(quarn::Ref<quarn::Object> routine) { return StartCoroutine(routine); }
    quarn::Ref<Coroutine> StartCoroutine(quarn::Ref<quarn::String> methodName,
                                         quarn::Ref<quarn::Object> value = nullptr);
    void StopCoroutine(quarn::Ref<quarn::String> methodName);
    void StopCoroutine(quarn::Ref<quarn::Object> routine);
    void StopCoroutine(quarn::Ref<Coroutine> routine);
    void StopAllCoroutines();
    bool get_useGUILayout();
    void set_useGUILayout(bool value);
    static void print(quarn::Ref<quarn::Object> message);

    QUARN_CLASS("OmbraEngine", QuarnBehaviour, Behaviour)
    {
        QUARN_METHOD(Invoke);
        QUARN_METHOD(InvokeRepeating);
        QUARN_METHOD_AS("CancelInvoke", static_cast<void (QuarnBehaviour::*)()>(&QuarnBehaviour::CancelInvoke));
        QUARN_METHOD_AS("CancelInvoke", static_cast<void (QuarnBehaviour::*)(quarn::Ref<quarn::String>)>(
                                            &QuarnBehaviour::CancelInvoke));
        QUARN_METHOD_AS("IsInvoking", static_cast<bool (QuarnBehaviour::*)()>(&QuarnBehaviour::IsInvoking));
        QUARN_METHOD_AS("IsInvoking",
                        static_cast<bool (QuarnBehaviour::*)(quarn::Ref<quarn::String>)>(&QuarnBehaviour::IsInvoking));
        QUARN_METHOD_AS("StartCoroutine",
                        static_cast<quarn::Ref<Coroutine> (QuarnBehaviour::*)(quarn::Ref<quarn::Object>)>(
                            &QuarnBehaviour::StartCoroutine));
        QUARN_METHOD(StartCoroutine_Auto);
        QUARN_METHOD_AS("StopCoroutine", static_cast<void (QuarnBehaviour::*)(quarn::Ref<quarn::String>)>(
                                             &QuarnBehaviour::StopCoroutine));
        QUARN_METHOD(StopAllCoroutines);
        QUARN_METHOD(get_useGUILayout);
        QUARN_METHOD(set_useGUILayout);
        QUARN_METHOD(print);
    }
};

// The base of script objects that live without a game object.
// Script objects that live without a game object. Made through
// CreateInstance; a C++ `New` of a subclass is the managed `new`, which the
// engine warns about when the object reaches it.
class ScriptableObject : public Object
{
public:
    // Null (after an error) for a name the script manager does not list.
    static quarn::Ref<ScriptableObject> CreateInstance(quarn::Ref<quarn::String> className);
    static quarn::Ref<ScriptableObject> CreateInstance(quarn::Ref<quarn::SystemType> type);
    template <class T>
    static quarn::Ref<T> CreateInstance();
    static void Internal_CreateScriptableObject(quarn::Ref<ScriptableObject> self);

    QUARN_CLASS("OmbraEngine", ScriptableObject, Object)
    {
        QUARN_METHOD_AS("CreateInstance", static_cast<quarn::Ref<ScriptableObject> (*)(quarn::Ref<quarn::String>)>(
                                              &ScriptableObject::CreateInstance));
        QUARN_METHOD_AS("CreateInstance", static_cast<quarn::Ref<ScriptableObject> (*)(quarn::Ref<quarn::SystemType>)>(
                                              &ScriptableObject::CreateInstance));
        QUARN_METHOD(Internal_CreateScriptableObject, quarn::MethodFlags::Private);
    }
};

// A named node of the scene holding components, its Transform first.
class GameObject final : public Object
{
public:
    GameObject() = default;
    // The managed constructors create the native game object with a Transform
    // ("New Game Object" for a null name) and link this twin to it.
    explicit GameObject(quarn::Ref<quarn::String> name) { Internal_CreateGameObject(this, name); }
    void Construct()
    {
        if (m_NativeObjectAddress == nullptr)
            Internal_CreateGameObject(this, nullptr);
    }

    quarn::Ref<Transform> get_transform();
    std::int32_t get_layer();
    void set_layer(std::int32_t value);
    void SetActive(bool value);
    quarn::Ref<quarn::String> get_tag();
    void set_tag(quarn::Ref<quarn::String> value);
    void SendMessage(quarn::Ref<quarn::String> methodName, quarn::Ref<quarn::Object> value = nullptr,
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    quarn::Ref<Component> GetComponent(quarn::Ref<quarn::SystemType> type);
    quarn::Ref<Component> GetComponentInChildren(quarn::Ref<quarn::SystemType> type, bool includeInactive = false);
    quarn::Ref<Component> GetComponentInParent(quarn::Ref<quarn::SystemType> type);
    quarn::Ref<quarn::Array<quarn::Ref<Component>>> GetComponents(quarn::Ref<quarn::SystemType> type);
    quarn::Ref<quarn::Array<quarn::Ref<Component>>> GetComponentsInChildren(quarn::Ref<quarn::SystemType> type,
                                                                            bool includeInactive = false);
    quarn::Ref<quarn::Array<quarn::Ref<Component>>> GetComponentsInParent(quarn::Ref<quarn::SystemType> type,
                                                                          bool includeInactive = false);
    // The new component's twin, or null (reported by the engine).
    quarn::Ref<Component> AddComponent(quarn::Ref<quarn::SystemType> type);

    // The one native search behind every multi-result lookup.
    quarn::Ref<quarn::Object> GetComponentsInternal(quarn::Ref<quarn::SystemType> type, bool typedResult,
                                                    bool recursive, bool includeInactive, bool towardsParents,
                                                    quarn::Ref<quarn::Object> resultList);
    static void Internal_CreateGameObject(quarn::Ref<GameObject> self, quarn::Ref<quarn::String> name);

    template <class T>
    quarn::Ref<T> GetComponent();
    template <class T>
    quarn::Ref<quarn::Array<quarn::Ref<T>>> GetComponents();
    template <class T>
    quarn::Ref<quarn::Array<quarn::Ref<T>>> GetComponentsInChildren(bool includeInactive = false);
    template <class T>
    void GetComponentsInChildren(bool includeInactive, quarn::Ref<quarn::List<quarn::Ref<T>>> results);
    template <class T>
    quarn::Ref<quarn::Array<quarn::Ref<T>>> GetComponentsInParent(bool includeInactive = false);
    template <class T>
    void GetComponentsInParent(bool includeInactive, quarn::Ref<quarn::List<quarn::Ref<T>>> results);
    // Null (never an exception) when the add fails or gives something else.
    template <class T>
    quarn::Ref<T> AddComponent();

    QUARN_CLASS("OmbraEngine", GameObject, Object)
    {
        QUARN_CONSTRUCTOR(Construct);
        QUARN_METHOD(get_transform);
        QUARN_METHOD(get_layer);
        QUARN_METHOD(set_layer);
        QUARN_METHOD(SetActive);
        QUARN_METHOD(get_tag);
        QUARN_METHOD(set_tag);
        QUARN_METHOD(SendMessage);
        QUARN_METHOD_AS("GetComponent",
                        static_cast<quarn::Ref<Component> (GameObject::*)(quarn::Ref<quarn::SystemType>)>(
                            &GameObject::GetComponent));
        QUARN_METHOD(GetComponentInChildren);
        QUARN_METHOD(GetComponentInParent);
        QUARN_METHOD_AS(
            "GetComponents",
            static_cast<quarn::Ref<quarn::Array<quarn::Ref<Component>>> (GameObject::*)(quarn::Ref<quarn::SystemType>)>(
                &GameObject::GetComponents));
        QUARN_METHOD_AS("GetComponentsInChildren",
                        static_cast<quarn::Ref<quarn::Array<quarn::Ref<Component>>> (GameObject::*)(
                            quarn::Ref<quarn::SystemType>, bool)>(&GameObject::GetComponentsInChildren));
        QUARN_METHOD_AS("GetComponentsInParent",
                        static_cast<quarn::Ref<quarn::Array<quarn::Ref<Component>>> (GameObject::*)(
                            quarn::Ref<quarn::SystemType>, bool)>(&GameObject::GetComponentsInParent));
        QUARN_METHOD_AS("AddComponent",
                        static_cast<quarn::Ref<Component> (GameObject::*)(quarn::Ref<quarn::SystemType>)>(
                            &GameObject::AddComponent));
        QUARN_METHOD(GetComponentsInternal, quarn::MethodFlags::Private);
        QUARN_METHOD(Internal_CreateGameObject, quarn::MethodFlags::Private);
    }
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

class RectTransform;

// RectTransform.DrivenPropertiesHandler: (the driven rect transform).
struct DrivenPropertiesHandlerName
{
    static constexpr const char* kNamespace = "";
    static constexpr const char* kName = "DrivenPropertiesHandler";
    static constexpr bool kGeneric = false;
    static quarn::Class* DeclaringType();
};

class RectTransform final : public Transform
{
public:
    using DrivenPropertiesHandler = quarn::Delegate<void(quarn::Ref<RectTransform>), DrivenPropertiesHandlerName>;

    // Called by the engine when a driven rect transform needs its driver to
    // apply its properties again: the handler, when one is set, gets it.
    static void SendReapplyDrivenProperties(quarn::Ref<RectTransform> driven)
    {
        if (quarn::Ref<DrivenPropertiesHandler> handler = drivenPropertiesHandler)
            handler->Invoke(driven);
    }

    // No managed operation sets it; native code may. A plain pointer in
    // static storage, which the collector scans.
    static inline DrivenPropertiesHandler* drivenPropertiesHandler = nullptr;

    QUARN_CLASS("OmbraEngine", RectTransform, Transform) { QUARN_METHOD(SendReapplyDrivenProperties); }
};

inline quarn::Class* DrivenPropertiesHandlerName::DeclaringType()
{
    return quarn::ClassOf<RectTransform>();
}

// A text or binary file of the project, kept as its bytes.
class TextAsset : public Object
{
public:
    // The bytes read as UTF-8 text, up to the first zero byte.
    quarn::Ref<quarn::String> get_text();
    // A copy of all the stored bytes.
    quarn::Ref<quarn::Array<std::uint8_t>> get_bytes();

    QUARN_CLASS("OmbraEngine", TextAsset, Object)
    {
        QUARN_METHOD(get_text);
        QUARN_METHOD(get_bytes);
    }
};

}  // namespace OmbraEngine
