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

class Transform : public Component
{
public:
    QUARN_CLASS("OmbraEngine", Transform, Component) {}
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
