/*
 * Holds the static description of the builtin types and turns it into registrations for a
 * TypeRegistry. Each class combines a constant table row with a binding supplied at run time
 * through BindBuiltinClass. Bindings are read when a registration is made, so they must be in
 * place before the Register functions run. Object has its own registration call, and
 * RegisterAllClasses does not include it.
 */
#include "Runtime/ObjectModel/Types/ClassRegistration.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

TypeRecord g_BuiltinTypeRecords[kBuiltinTypeCount];

namespace
{
constexpr uint8_t kNoFlags = kClassConcrete;

// Rows are looked up by int(type), so their order must match the BuiltinType values: Object,
// classes, pseudo types, then unregistered classes. A row naming itself as base has no real base.
constexpr BuiltinTypeInfo kBuiltinTypeInfo[kBuiltinTypeCount] = {
    {BuiltinType::Object, "Object", "", 0, BuiltinType::Object, kClassAbstract},
#define OMBRA_CLASS_INFO(id, ns, classId, base, flags) {BuiltinType::id, #id, ns, classId, BuiltinType::base, flags},
    OMBRA_CLASS_TABLE(OMBRA_CLASS_INFO)
#undef OMBRA_CLASS_INFO
#define OMBRA_PSEUDO_INFO(id, name, classId) {BuiltinType::id, name, "", classId, BuiltinType::id, kNoFlags},
        OMBRA_PSEUDO_TYPE_TABLE(OMBRA_PSEUDO_INFO)
#undef OMBRA_PSEUDO_INFO
#define OMBRA_UNREGISTERED_INFO(id) \
    {BuiltinType::id, #id, "", TypeRecord::kPlaceholderClassId, BuiltinType::id, kNoFlags},
            OMBRA_UNREGISTERED_CLASS_TABLE(OMBRA_UNREGISTERED_INFO)
#undef OMBRA_UNREGISTERED_INFO
};

// Constant-initialised, so bindings made from any static constructor land.
ClassBinding s_ClassBindings[kBuiltinClassCount] = {};

bool IsClass(BuiltinType type)
{
    // A plain range test works because Object and the table's classes come before the other types.
    return int(type) < kBuiltinClassCount;
}

TypeRegistration MakeClassRegistration(BuiltinType type)
{
    const BuiltinTypeInfo& info = GetBuiltinTypeInfo(type);
    const ClassBinding& binding = GetBuiltinClassBinding(type);

    TypeRegistration registration;
    TypeRecord& contents = registration.contents;
    // Object's row names Object as its own base; turning that into null ends the base chain
    // instead of looping.
    contents.base = type == BuiltinType::Object ? nullptr : GetBuiltinType(info.base);
    contents.factory = binding.factory;
    contents.className = info.name;
    contents.classNamespace = info.classNamespace;
    contents.classId = info.classId;
    contents.size = binding.size;
    contents.isAbstract = (info.flags & kClassAbstract) ? 1 : 0;
    contents.isFinal = (info.flags & kClassFinal) ? 1 : 0;
    registration.record = GetBuiltinType(type);
    registration.initializeClass = binding.initializeClass;
    registration.postInitializeClass = binding.postInitializeClass;
    registration.cleanupClass = binding.cleanupClass;
    return registration;
}
}  // namespace

const BuiltinTypeInfo& GetBuiltinTypeInfo(BuiltinType type)
{
    return kBuiltinTypeInfo[int(type)];
}

void BindBuiltinClass(BuiltinType type, const ClassBinding& binding)
{
    if (!IsClass(type))
    {
        ErrorString("BindBuiltinClass: only classes of the class table take a binding, not pseudo types or "
                    "unregistered classes.");
        return;
    }
    // A second binding for the same type replaces the first, and registrations already made keep
    // the values they copied.
    s_ClassBindings[int(type)] = binding;
}

const ClassBinding& GetBuiltinClassBinding(BuiltinType type)
{
    // Types outside the class range share this empty binding, which avoids indexing past
    // s_ClassBindings and keeps the returned reference valid.
    static constexpr ClassBinding kNoBinding = {};
    return IsClass(type) ? s_ClassBindings[int(type)] : kNoBinding;
}

void RegisterObjectType(TypeRegistry& registry)
{
    registry.RegisterType(MakeClassRegistration(BuiltinType::Object));
}

void RegisterNonObjectTypes(TypeRegistry& registry)
{
    for (int i = kFirstPseudoType; i < kFirstPseudoType + kPseudoTypeCount; ++i)
    {
        const BuiltinTypeInfo& info = kBuiltinTypeInfo[i];
        registry.RegisterNonObjectType(info.classId, GetBuiltinType(info.type), info.name, info.classNamespace);
    }
}

void RegisterAllClasses(TypeRegistry& registry)
{
    RegisterNonObjectTypes(registry);
    // Starts after Object, which RegisterObjectType handles. Rows of unregistered classes are
    // reached by neither this loop nor the pseudo type loop.
    for (int i = int(BuiltinType::Object) + 1; i < kBuiltinClassCount; ++i)
        registry.RegisterType(MakeClassRegistration(BuiltinType(i)));
}

void RegisterAllClasses()
{
    AssertMsg(GetTypeRegistry() != nullptr, "RegisterAllClasses needs the registry: call CreateTypeRegistry first.");
    // Tested again so that a build in which the assertion does not stop execution registers
    // nothing instead of dereferencing null.
    if (GetTypeRegistry() != nullptr)
        RegisterAllClasses(*GetTypeRegistry());
}
