#pragma once
// What the fixtures of every subsystem that brings up the object unit share:
// the declarations of test classes and stand-ins, the object unit started by
// its row of the start-up order with a test's classes registered beside the
// engine's, and destroying whatever a test left alive.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Startup/ObjectModelStartup.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

// In a test class: its own type record, filled by RegisterTestClass.
#define OMBRA_TEST_CLASS(Parent)               \
    static inline TypeRecord s_Type;           \
    static TypeRecord* GetTypeStatic()         \
    {                                          \
        return &s_Type;                        \
    }                                          \
    using Super = Parent;                      \
    const TypeRecord* GetType() const override \
    {                                          \
        return &s_Type;                        \
    }

// In a test stand-in for an engine class: answers the engine's record of that
// class (a BuiltinType).
#define OMBRA_STAND_IN_CLASS(Type, Parent)     \
    static TypeRecord* GetTypeStatic()         \
    {                                          \
        return GetBuiltinType(Type);           \
    }                                          \
    using Super = Parent;                      \
    const TypeRecord* GetType() const override \
    {                                          \
        return GetTypeStatic();                \
    }

namespace object_test_support
{
// The object unit as the player starts it, for the object's lifetime: the
// rows named (by default the main thread's and the type registry's, the rows a
// binary that links no file system can install) in table order, with
// `registerClasses` registering the test's own classes where the type
// registry's row allows (after the engine's, before numbering). Destroy what
// the test made before it ends.
class ObjectUnitStartup
{
public:
    static constexpr StartupStep kObjectUnitRows[] = {StartupStep::MainThread, StartupStep::TypeRegistry};

    explicit ObjectUnitStartup(AdditionalClassesScope::RegisterClassesFunction registerClasses = nullptr,
                               std::span<const StartupStep> rows = kObjectUnitRows)
        : m_Classes(registerClasses), m_Rows(StartupScope::Only(rows))
    {
    }

    bool Succeeded() const { return m_Rows.Succeeded(); }

private:
    AdditionalClassesScope m_Classes;
    StartupScope m_Rows;
};

// Registers a test class under `base`; call it from the function given to
// ObjectUnitStartup (or an AdditionalClassesScope).
template <class T>
void RegisterTestClass(const char* name, int32_t classId, BuiltinType base)
{
    TypeRegistration registration;
    registration.contents.base = GetBuiltinType(base);
    registration.contents.factory = &ProduceObject<T>;
    registration.contents.className = name;
    registration.contents.classId = classId;
    registration.contents.size = uint32_t(sizeof(T));
    registration.record = &T::s_Type;
    GetTypeRegistry()->RegisterType(registration);
}

// A raw sweep in table order. Destroying one object may destroy others (a
// delayed-call manager runs its pending destroys when it goes), so each is
// looked up again by id before it is destroyed. A game object may outlive
// its components here, so pending delayed destroys must not take the
// high-level destroy through half-swept hierarchies: it is removed first
// (fixtures that installed it remove it at the end anyway).
inline void DestroyEveryLiveObject()
{
    SetHighLevelDestroyFunction(nullptr);
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Object>(), live, false);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (Object* object : live)
        ids.push_back(object->GetInstanceID());
    for (int32_t id : ids)
    {
        // Never a load: the live object, if it is still there.
        Object* object = InstanceIDToObjectThreadSafe(id, 1);
        if (object != nullptr && object->GetInstanceID() == id)
            DestroyObjectNoUnpersist(object);
    }
}
}  // namespace object_test_support
