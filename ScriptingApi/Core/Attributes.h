#pragma once
// Attribute classes of the engine library that the engine tests for on
// managed classes, fields and methods: serialization markers, menu and
// execution-order attributes and the job-system container markers.

#include <cstdint>
#include <iterator>
#include <string>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace OmbraEngine
{

// A private field that is serialized all the same.
class SerializeField final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", SerializeField, quarn::Attribute) {}
};

// Every private field of the class is serialized.
class SerializePrivateVariables final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", SerializePrivateVariables, quarn::Attribute) {}
};

// A scriptable object class whose assets are stored in binary form.
class PreferBinarySerialization final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", PreferBinarySerialization, quarn::Attribute) {}
};

// Marks an assembly as editor-only.
class AssemblyIsEditorAssembly final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", AssemblyIsEditorAssembly, quarn::Attribute) {}
};

// A field not shown for editing.
class HideInInspector final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", HideInInspector, quarn::Attribute) {}
};

// The execution order of a script class without an order of its own.
class DefaultExecutionOrder final : public quarn::Attribute
{
public:
    DefaultExecutionOrder() = default;
    explicit DefaultExecutionOrder(std::int32_t order) : m_Order(order) {}
    std::int32_t get_order() const { return m_Order; }

    QUARN_CLASS("OmbraEngine", DefaultExecutionOrder, quarn::Attribute)
    {
        QUARN_FIELD(m_Order, quarn::FieldFlags::Private);
        QUARN_METHOD(get_order);
    }

private:
    std::int32_t m_Order = 0;
};

// A method offered in the component's context menu.
class ContextMenu final : public quarn::Attribute
{
public:
    static constexpr std::int32_t kDefaultPriority = 1000000;

    ContextMenu() = default;
    explicit ContextMenu(quarn::Ref<quarn::String> itemName, bool isValidateFunction = false,
                         std::int32_t itemPriority = kDefaultPriority)
        : menuItem(itemName), validate(isValidateFunction), priority(itemPriority)
    {
    }

    quarn::Ref<quarn::String> menuItem;
    bool validate = false;
    std::int32_t priority = kDefaultPriority;

    QUARN_CLASS("OmbraEngine", ContextMenu, quarn::Attribute)
    {
        QUARN_FIELD(menuItem);
        QUARN_FIELD(validate);
        QUARN_FIELD(priority);
    }
};

// The default value of a parameter, as text.
class ParameterDefaultAttribute final : public quarn::Attribute
{
public:
    ParameterDefaultAttribute() = default;
    explicit ParameterDefaultAttribute(quarn::Ref<quarn::String> value) : m_Value(value) {}
    quarn::Ref<quarn::String> get_Value() const { return m_Value; }
    // Equal to another such attribute with an equal value (two null values are equal).
    bool Equals(quarn::Object* other) override
    {
        auto* that =
            other != nullptr ? quarn::As<ParameterDefaultAttribute>(quarn::Ref<quarn::Object>(other)).Get() : nullptr;
        if (that == nullptr)
            return false;
        if (m_Value == nullptr)
            return that->m_Value == nullptr;
        return m_Value->Equals(that->m_Value.Get());
    }
    std::int32_t GetHashCode() override
    {
        return m_Value == nullptr ? quarn::Attribute::GetHashCode() : m_Value->GetHashCode();
    }

    QUARN_CLASS("OmbraEngine", ParameterDefaultAttribute, quarn::Attribute)
    {
        QUARN_FIELD(m_Value, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Value);
    }

private:
    quarn::Ref<quarn::String> m_Value;
};

class DocsExclusionAttribute final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", DocsExclusionAttribute, quarn::Attribute) {}
};

class NativeClassNameAttribute final : public quarn::Attribute
{
public:
    NativeClassNameAttribute() = default;
    explicit NativeClassNameAttribute(quarn::Ref<quarn::String> name) : m_QualifiedNativeName(name) {}
    void set_QualifiedNativeName(quarn::Ref<quarn::String> name) { m_QualifiedNativeName = name; }

    QUARN_CLASS("OmbraEngine", NativeClassNameAttribute, quarn::Attribute)
    {
        QUARN_FIELD(m_QualifiedNativeName, quarn::FieldFlags::Private);
        QUARN_METHOD(set_QualifiedNativeName);
    }

private:
    quarn::Ref<quarn::String> m_QualifiedNativeName;
};

class StructAlignAttribute final : public quarn::Attribute
{
public:
    std::int32_t Align = 1;
    QUARN_CLASS("OmbraEngine", StructAlignAttribute, quarn::Attribute) { QUARN_FIELD(Align); }
};

// The base of the inspector attributes.
class InspectorAttribute : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", InspectorAttribute, quarn::Attribute) {}
};

class ValueRangeAttribute final : public InspectorAttribute
{
public:
    ValueRangeAttribute() = default;
    ValueRangeAttribute(float minimum, float maximum) : min(minimum), max(maximum) {}
    float min = 0.0f;
    float max = 0.0f;
    QUARN_CLASS("OmbraEngine", ValueRangeAttribute, InspectorAttribute)
    {
        QUARN_FIELD(min);
        QUARN_FIELD(max);
    }
};

class RequiredComponentAttribute final : public quarn::Attribute
{
public:
    RequiredComponentAttribute() = default;
    explicit RequiredComponentAttribute(quarn::Ref<quarn::SystemType> type) : m_Type(type) {}
    quarn::Ref<quarn::SystemType> get_Type() const { return m_Type; }
    QUARN_CLASS("OmbraEngine", RequiredComponentAttribute, quarn::Attribute)
    {
        QUARN_FIELD(m_Type, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Type);
    }

private:
    quarn::Ref<quarn::SystemType> m_Type;
};

// The class may occur only once on a game object.
class DisallowMultipleInclusionAttribute final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", DisallowMultipleInclusionAttribute, quarn::Attribute) {}
};

// Up to three component types that must be present with the class.
class RequiredComponentsAttribute final : public quarn::Attribute
{
public:
    RequiredComponentsAttribute() = default;
    // Classes, as registrations pass plain values: Attr<RequiredComponentsAttribute>(ClassOf<T>()).
    explicit RequiredComponentsAttribute(quarn::Class* first, quarn::Class* second = nullptr,
                                         quarn::Class* third = nullptr)
        : m_Type0(TypeOfClass(first)), m_Type1(TypeOfClass(second)), m_Type2(TypeOfClass(third))
    {
    }

    quarn::Ref<quarn::SystemType> m_Type0;
    quarn::Ref<quarn::SystemType> m_Type1;
    quarn::Ref<quarn::SystemType> m_Type2;

    QUARN_CLASS("OmbraEngine", RequiredComponentsAttribute, quarn::Attribute)
    {
        QUARN_FIELD(m_Type0);
        QUARN_FIELD(m_Type1);
        QUARN_FIELD(m_Type2);
    }

private:
    static quarn::Ref<quarn::SystemType> TypeOfClass(quarn::Class* klass)
    {
        if (klass == nullptr)
            return nullptr;
        return static_cast<quarn::SystemType*>(quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(klass)));
    }
};

// The class runs in edit mode.
class EditorScriptAttribute final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", EditorScriptAttribute, quarn::Attribute) {}
};

// Markers: on every internal-call method of the library, and on further
// library members.
class ThreadAndSerializationSafeAttribute final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", ThreadAndSerializationSafeAttribute, quarn::Attribute) {}
};

class WritableAttribute final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", WritableAttribute, quarn::Attribute) {}
};

class NativeCallAttribute final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine", NativeCallAttribute, quarn::Attribute) {}
};

// How a tool infers what a method returns from its arguments.
enum class TypeInferenceRules : std::int32_t
{
    TypeReferencedByFirstArgument = 0,
    TypeReferencedBySecondArgument = 1,
    ArrayOfTypeReferencedByFirstArgument = 2,
    TypeOfFirstArgument = 3,
};
QUARN_ENUM("OmbraEngine", TypeInferenceRules);

// The value's name; a value without one as its number.
inline quarn::Ref<quarn::String> ToString(TypeInferenceRules rule)
{
    static constexpr const char* kNames[] = {"TypeReferencedByFirstArgument", "TypeReferencedBySecondArgument",
                                             "ArrayOfTypeReferencedByFirstArgument", "TypeOfFirstArgument"};
    const auto value = static_cast<std::int32_t>(rule);
    if (value >= 0 && value < static_cast<std::int32_t>(std::size(kNames)))
        return quarn::Str(kNames[value]);
    return quarn::Str(std::to_string(value));
}

// Records a type-inference rule as text: the rule's name, or a text given.
class TypeInferenceRuleAttribute final : public quarn::Attribute
{
public:
    TypeInferenceRuleAttribute() = default;
    explicit TypeInferenceRuleAttribute(TypeInferenceRules rule) : m_Rule(OmbraEngine::ToString(rule)) {}
    explicit TypeInferenceRuleAttribute(quarn::Ref<quarn::String> rule) : m_Rule(rule) {}
    // The stored text.
    quarn::Ref<quarn::String> ToString() override { return m_Rule; }

    QUARN_CLASS("OmbraEngine", TypeInferenceRuleAttribute, quarn::Attribute)
    {
        QUARN_FIELD(m_Rule, quarn::FieldFlags::Private);
        QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
    }

private:
    quarn::Ref<quarn::String> m_Rule;
};

}  // namespace OmbraEngine

namespace OmbraEngine::Scripting
{

// Markers: a member native code calls by name, and a class native code
// needs whether or not managed code uses it.
class UsedByNativeCodeAttribute final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine.Scripting", UsedByNativeCodeAttribute, quarn::Attribute) {}
};

class RequiredByNativeCodeAttribute final : public quarn::Attribute
{
public:
    QUARN_CLASS("OmbraEngine.Scripting", RequiredByNativeCodeAttribute, quarn::Attribute) {}
};

}  // namespace OmbraEngine::Scripting

namespace OmbraEngine::Serialization
{

// A field that was stored under another name before.
class FormerlySerializedAsAttribute final : public quarn::Attribute
{
public:
    FormerlySerializedAsAttribute() = default;
    explicit FormerlySerializedAsAttribute(quarn::Ref<quarn::String> previousName) : m_oldName(previousName) {}
    quarn::Ref<quarn::String> get_previousName() const { return m_oldName; }

    QUARN_CLASS("OmbraEngine.Serialization", FormerlySerializedAsAttribute, quarn::Attribute)
    {
        QUARN_FIELD(m_oldName, quarn::FieldFlags::Private);
        QUARN_METHOD(get_previousName);
    }

private:
    quarn::Ref<quarn::String> m_oldName;
};

}  // namespace OmbraEngine::Serialization

namespace OmbraEngine::Collections
{

#define OMBRA_CONTAINER_MARKER(Name)                                      \
    class Name final : public quarn::Attribute                            \
    {                                                                     \
    public:                                                               \
        QUARN_CLASS("OmbraEngine.Collections", Name, quarn::Attribute) {} \
    }

OMBRA_CONTAINER_MARKER(DeallocateOnJobCompletionAttribute);
OMBRA_CONTAINER_MARKER(NativeContainerAttribute);
OMBRA_CONTAINER_MARKER(NativeContainerSupportsAtomicWriteAttribute);
OMBRA_CONTAINER_MARKER(NativeContainerSupportsMinMaxWriteRestrictionAttribute);
OMBRA_CONTAINER_MARKER(ReadOnlyAttribute);
OMBRA_CONTAINER_MARKER(ReadWriteAttribute);
OMBRA_CONTAINER_MARKER(WriteOnlyAttribute);

#undef OMBRA_CONTAINER_MARKER

}  // namespace OmbraEngine::Collections
