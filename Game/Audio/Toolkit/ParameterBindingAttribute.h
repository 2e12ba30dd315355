#pragma once
// ParameterBindingAttribute: an attribute on a toolkit component type that
// names where one of its settings lives, as a dotted path of properties and
// fields (a property being a registered get_X method, with set_X when it can
// be written), optionally guarded by a bool field of the component that says
// whether the setting applies. Code reads and writes the setting on any
// instance of that type through the attribute.
//
// Contract:
// - Construction (path, type, guard name or null) resolves the path once:
//   each part is looked up on the type the previous part gives (the declared
//   type for the first), a property before a field, instance members of any
//   access, bases included. A part that names neither (an empty path gives
//   one empty part) raises ArgumentException out of the constructor; a
//   guard that names no field leaves the attribute unguarded.
// - ResolveParent walks every part but the last from the target; GetValue
//   returns the last member's value there (value types boxed), SetValue
//   writes it. Values travel boxed and must be of the member's type exactly
//   (InvalidCastException otherwise; a property without a setter raises
//   ArgumentException). A null object on the way raises
//   NullReferenceException.
// - Every object a member is read from or written to must be of the class
//   that member was found on, or derive from it: another object raises
//   InvalidCastException (the member's offset would mean nothing in it).
// - IsActive: true without a guard, else the guard field's value on the
//   target (a field that is not a bool raises InvalidCastException).
// - Immutable after construction; the runtime constructs it when the type's
//   attributes are first asked for. Nothing is caught here.
//
// The derived attributes say what kind of setting they bind;
// DoubleParameterAttribute takes a boxed float and writes it widened to a
// double.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/Attributes.h"

namespace quarn
{
class FieldInfo;
}

namespace Game
{

class ParameterBindingAttribute : public OmbraEngine::InspectorAttribute
{
public:
    ParameterBindingAttribute(quarn::Ref<quarn::String> path, quarn::Class* type, quarn::Ref<quarn::String> guardName);
    // The form a class attribute declaration uses (plain values only).
    ParameterBindingAttribute(const char* path, quarn::Class* (*type)(), const char* guardName);

    virtual void SetValue(quarn::Ref<quarn::Object> target, quarn::Ref<quarn::Object> value);
    quarn::Ref<quarn::Object> GetValue(quarn::Ref<quarn::Object> target);
    quarn::Ref<quarn::Object> ResolveParent(quarn::Ref<quarn::Object> target);
    bool IsActive(quarn::Ref<quarn::Object> target);

    std::int32_t get_PartCount() const { return parts->Length(); }
    bool IsFieldAt(std::int32_t part) const { return (*isField)[part]; }
    quarn::Ref<quarn::String> PartAt(std::int32_t part) const { return (*parts)[part]; }
    bool get_HasGuard() const { return guardField != nullptr; }

    // Per part: the field (isField) or the property's getter, its setter (or
    // 0), and the class the member was found on. Metadata lives as long as
    // the process: plain addresses.
    quarn::Ref<quarn::Array<std::intptr_t>> members;
    quarn::Ref<quarn::Array<std::intptr_t>> setters;
    quarn::Ref<quarn::Array<std::intptr_t>> owners;
    quarn::Ref<quarn::Array<bool>> isField;
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> parts;
    const quarn::FieldInfo* guardField = nullptr;
    quarn::Class* guardOwner = nullptr;

    QUARN_CLASS("Game", ParameterBindingAttribute, OmbraEngine::InspectorAttribute)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_FIELD(members, FieldFlags::Private);
        QUARN_FIELD(setters, FieldFlags::Private);
        QUARN_FIELD(owners, FieldFlags::Private);
        QUARN_FIELD(isField, FieldFlags::Private);
        QUARN_FIELD(parts, FieldFlags::Private);
        QUARN_METHOD(SetValue, MethodFlags::Virtual);
        QUARN_METHOD(GetValue);
        QUARN_METHOD(ResolveParent);
        QUARN_METHOD(IsActive);
    }

protected:
    // The last member set on the resolved parent, without a type change.
    void SetLast(quarn::Ref<quarn::Object> target, quarn::Ref<quarn::Object> value);

private:
    void Resolve(const quarn::Ref<quarn::String>& path, quarn::Class* type, const quarn::Ref<quarn::String>& guardName);
    quarn::Ref<quarn::Object> Read(std::int32_t part, const quarn::Ref<quarn::Object>& owner);
    void Write(std::int32_t part, const quarn::Ref<quarn::Object>& owner, const quarn::Ref<quarn::Object>& value);
};

// A float setting.
class FloatParameterAttribute final : public ParameterBindingAttribute
{
public:
    using ParameterBindingAttribute::ParameterBindingAttribute;
    QUARN_CLASS("Game", FloatParameterAttribute, ParameterBindingAttribute) {}
};

// A whole-number setting (a track, a slot, a count).
class IntParameterAttribute final : public ParameterBindingAttribute
{
public:
    using ParameterBindingAttribute::ParameterBindingAttribute;
    QUARN_CLASS("Game", IntParameterAttribute, ParameterBindingAttribute) {}
};

// A switch.
class BoolParameterAttribute final : public ParameterBindingAttribute
{
public:
    using ParameterBindingAttribute::ParameterBindingAttribute;
    QUARN_CLASS("Game", BoolParameterAttribute, ParameterBindingAttribute) {}
};

// A setting that holds an object (a sample, a curve).
class ObjectParameterAttribute final : public ParameterBindingAttribute
{
public:
    using ParameterBindingAttribute::ParameterBindingAttribute;
    QUARN_CLASS("Game", ObjectParameterAttribute, ParameterBindingAttribute) {}
};

// A double setting written from a float: the value must be a boxed float,
// which is widened and written as a double.
class DoubleParameterAttribute final : public ParameterBindingAttribute
{
public:
    using ParameterBindingAttribute::ParameterBindingAttribute;
    void SetValue(quarn::Ref<quarn::Object> target, quarn::Ref<quarn::Object> value) override;
    QUARN_CLASS("Game", DoubleParameterAttribute, ParameterBindingAttribute)
    {
        using quarn::MethodFlags;
        QUARN_METHOD(SetValue, MethodFlags::Virtual);
    }
};

}  // namespace Game
