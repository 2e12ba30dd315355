#pragma once
// Attribute classes of the engine library that the engine tests for on
// managed classes, fields and methods: serialization markers, menu and
// execution-order attributes and the job-system container markers.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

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
    ContextMenu() = default;
    explicit ContextMenu(const char* itemName) : menuItem(quarn::Str(itemName)) {}

    quarn::Ref<quarn::String> menuItem;
    bool validate = false;
    std::int32_t priority = 0;

    QUARN_CLASS("OmbraEngine", ContextMenu, quarn::Attribute)
    {
        QUARN_FIELD(menuItem);
        QUARN_FIELD(validate);
        QUARN_FIELD(priority);
    }
};

}  // namespace OmbraEngine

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
