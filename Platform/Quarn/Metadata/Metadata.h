#pragma once
// Names of the runtime's metadata: images, classes, fields, methods, types.
//
// Metadata objects are created by the registration macros (Registration.h) and
// live until the process ends; pointers to them never dangle and may be
// cached anywhere. They are read through the operations of ScriptingRuntime.h.
// The numeric codes and flag bits below are those of the common managed
// metadata format, so that code reading them (the serialization walk, the
// script cache) can test the usual bits.

#include <cstdint>

namespace quarn
{

class Class;
class FieldInfo;
class MethodInfo;
class Image;
class Assembly;
class Domain;
class Thread;
class Object;

// Element type of a type: the primitive codes, or the kind of class.
enum class TypeKind : std::uint8_t
{
    Void = 0x01,
    Boolean = 0x02,
    Char = 0x03,
    I1 = 0x04,
    U1 = 0x05,
    I2 = 0x06,
    U2 = 0x07,
    I4 = 0x08,
    U4 = 0x09,
    I8 = 0x0a,
    U8 = 0x0b,
    R4 = 0x0c,
    R8 = 0x0d,
    String = 0x0e,
    ValueType = 0x11,
    Class = 0x12,
    GenericInst = 0x15,
    I = 0x18,
    U = 0x19,
    Object = 0x1c,
    SzArray = 0x1d,
};

// The type of a field, parameter or return value: a kind, the class, and
// whether it is passed by reference (out and ref parameters).
struct TypeInfo
{
    TypeKind kind;
    bool byRef;
    Class* klass;
};

// Field attribute bits.
enum class FieldFlags : std::uint32_t
{
    None = 0,
    Private = 0x1,
    FamilyAndAssembly = 0x2,
    Assembly = 0x3,
    Family = 0x4,
    FamilyOrAssembly = 0x5,
    Public = 0x6,
    AccessMask = 0x7,
    Static = 0x10,
    InitOnly = 0x20,
    Literal = 0x40,
    NotSerialized = 0x80,
};

// Class (type) attribute bits.
enum class ClassFlags : std::uint32_t
{
    None = 0,
    Public = 0x1,
    NestedPublic = 0x2,
    VisibilityMask = 0x7,
    Interface = 0x20,
    Abstract = 0x80,
    Sealed = 0x100,
    Serializable = 0x2000,
};

// Method attribute bits.
enum class MethodFlags : std::uint32_t
{
    None = 0,
    Private = 0x1,
    Public = 0x6,
    AccessMask = 0x7,
    Static = 0x10,
    Virtual = 0x40,
    Abstract = 0x400,
};

#define QUARN_FLAG_OPERATORS(E)                                                               \
    constexpr E operator|(E a, E b)                                                           \
    {                                                                                         \
        return static_cast<E>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b)); \
    }                                                                                         \
    constexpr E operator&(E a, E b)                                                           \
    {                                                                                         \
        return static_cast<E>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b)); \
    }                                                                                         \
    constexpr bool Any(E a)                                                                   \
    {                                                                                         \
        return static_cast<std::uint32_t>(a) != 0;                                            \
    }
QUARN_FLAG_OPERATORS(FieldFlags)
QUARN_FLAG_OPERATORS(ClassFlags)
QUARN_FLAG_OPERATORS(MethodFlags)
#undef QUARN_FLAG_OPERATORS

// Calls a registered method: target is the object for instance methods of
// reference types, the address of the value for instance methods of value
// types, ignored for static methods; args holds one pointer per parameter (the
// reference itself for reference types, the address of the value otherwise).
// Returns the result as an object (value types boxed) or null; managed
// exceptions leave as quarn::ManagedException.
using MethodInvoker = Object* (*)(const MethodInfo* method, void* target, void** args);

}  // namespace quarn
