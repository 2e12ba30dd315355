#pragma once
// What an animation module asks of the classes whose properties it drives:
// bindings that turn a curve's attribute path into a bound attribute and then
// read and write the bound property, and the module interface the classes
// register them with (reached through GetAnimationInterface, which answers
// null while no animation module is part of the program: then nothing
// registers and no binding is ever called).
//
// Contract:
// - Main thread. Bindings are registered from their class's set-up and
//   unregistered in its clean-up; the registering class owns the binding.
// - A bound curve names its target object and the 32-bit attribute the
//   binding generated; the binding casts the target to its class.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

class Object;
struct TypeRecord;

enum AnimationValueType : int32_t
{
    kAnimationValueNone = 0,
    kAnimationValueFloat = 1,
    kAnimationValueReference = 2,  // an object reference (instance id)
};

struct BoundCurve
{
    uint32_t attribute = 0;
    Object* target = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetReferenceValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetReferenceValue(const BoundCurve& bound) const = 0;
    // The bound attribute of an attribute path; false when the binding does
    // not drive that path (or not with curves of that kind).
    virtual bool GenerateBinding(const core::string& attribute, bool referenceCurve,
                                 uint32_t& boundAttribute) const = 0;
    // The attribute a bound attribute stands for and its value type.
    virtual AnimationValueType GetBoundType(uint32_t boundAttribute, uint32_t& attribute) const = 0;
    virtual core::string GetSerializedPropertyPath(uint32_t /*attribute*/) const { return core::string(); }
    virtual core::string GetAttributeDisplayName(uint32_t /*attribute*/) const { return core::string(); }
};

// Float properties of a class, each with a path and a getter and setter.
class GenericPropertyBinding final : public IAnimationBinding
{
public:
    using Getter = float (*)(Object& target);
    using Setter = void (*)(Object& target, float value);

    void Register(const char* path, Getter getter, Setter setter);
    size_t GetPropertyCount() const { return m_Properties.size(); }
    const char* GetPath(size_t index) const { return m_Properties[index].path; }

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetReferenceValue(const BoundCurve&) const override { return 0; }
    // Float curves of a registered path; the attribute is the property's index.
    bool GenerateBinding(const core::string& attribute, bool referenceCurve, uint32_t& boundAttribute) const override;
    AnimationValueType GetBoundType(uint32_t boundAttribute, uint32_t& attribute) const override;

private:
    struct Property
    {
        const char* path;
        Getter getter;
        Setter setter;
    };
    dynamic_array<Property> m_Properties{kMemAnimation};
};

// The animation module as the bound classes see it.
class AnimationInterface
{
public:
    virtual ~AnimationInterface() = default;
    // The binding serves curves of `bindingKind` on objects of `type`.
    virtual void RegisterIAnimationBinding(const TypeRecord& type, int32_t bindingKind, IAnimationBinding* binding) = 0;
    virtual void UnregisterIAnimationBinding(const TypeRecord& type, int32_t bindingKind,
                                             IAnimationBinding* binding) = 0;
};
