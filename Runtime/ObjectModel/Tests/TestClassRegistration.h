#pragma once
// Registers a test class beside the engine's, between the registration of
// the engine's classes and the numbering of the types; the fixtures of every
// subsystem that brings up the object unit share it.

#include <cstddef>
#include <cstdint>

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

namespace object_test_support
{
template<class T>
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
} // namespace object_test_support
