#pragma once
// Registration of the engine's classes into a TypeRegistry.
//
// The class tree itself (ids, names, bases, flags) lives in ClassTable.h. What
// only a class's own unit knows -- its factory, its instance size and its
// class callbacks -- that unit binds from a static object:
//
//     OMBRA_BIND_CLASS(Camera, &ProduceObject<Camera>, sizeof(Camera),
//                      &Camera::InitializeClass, nullptr, &Camera::CleanupClass);
//
// Bindings must be made during static initialisation (before
// RegisterAllClasses runs); a class without a binding is registered with no
// factory, size 0 and no callbacks.
//
// In a class: OMBRA_BUILTIN_CLASS(Camera) gives it GetTypeStatic(), which
// TypeOf<Camera>() returns, and kBuiltinType, its row.

#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

struct ClassBinding
{
    TypeRecord::Factory factory;
    uint32_t size;
    ClassCallback initializeClass;
    ClassCallback postInitializeClass;
    ClassCallback cleanupClass;
};

// Records the binding of one class of ClassTable.h (not of a pseudo type).
void BindBuiltinClass(BuiltinType type, const ClassBinding& binding);
const ClassBinding& GetBuiltinClassBinding(BuiltinType type);

struct ClassBindingRegistration
{
    ClassBindingRegistration(BuiltinType type, const ClassBinding& binding) { BindBuiltinClass(type, binding); }
};

#define OMBRA_BIND_CLASS(Name, factory, size, initializeClass, postInitializeClass, cleanupClass) \
    static ClassBindingRegistration s_ClassBinding_##Name(                                        \
        BuiltinType::Name, ClassBinding{factory, uint32_t(size), initializeClass, postInitializeClass, cleanupClass})

#define OMBRA_BUILTIN_CLASS(Name)                                  \
    static constexpr BuiltinType kBuiltinType = BuiltinType::Name; \
    static TypeRecord* GetTypeStatic()                             \
    {                                                              \
        return GetBuiltinType(BuiltinType::Name);                  \
    }

template <class T>
const TypeRecord* TypeOf()
{
    return T::GetTypeStatic();
}

// Registers `Object` (class id 0, abstract, no base); CreateTypeRegistry does
// this for the process-wide registry.
void RegisterObjectType(TypeRegistry& registry);
// Registers the 12 pseudo types ("int", "bool", ...).
void RegisterNonObjectTypes(TypeRegistry& registry);
// RegisterNonObjectTypes, then the 56 classes of ClassTable.h in table order.
void RegisterAllClasses(TypeRegistry& registry);
void RegisterAllClasses();
