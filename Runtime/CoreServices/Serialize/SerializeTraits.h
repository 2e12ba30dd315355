#pragma once
// SerializeTraits: how a value of type T takes part in a Transfer function --
// its stored type name and how its fields are transferred. Every transfer
// backend reaches a field's value through these traits only.
//
// How a class describes its stored form:
//
//     struct Waypoint
//     {
//         DECLARE_SERIALIZE(Waypoint)          // stored type name "Waypoint"
//         Vector3f position;
//         int32_t weight;
//     };
//     template<class TransferFunction>
//     void Waypoint::Transfer(TransferFunction& transfer)
//     {
//         TRANSFER(position);                  // "position", "Vector3f"
//         TRANSFER(weight);                    // "weight", "int"
//     }
//
// The one templated Transfer runs against every backend. What a Transfer
// function may call on `transfer` (every backend answers all of it):
//
//   Transfer(value, name, metaFlags = 0)        one field, any type with traits
//   TransferWithTypeString(value, name, type, metaFlags)
//   TransferSTLStyleArray(container, metaFlags) the "Array" node of a container
//   TransferTypeless(&byteCount, name, metaFlags) / TransferTypelessData(byteCount, data)
//   TransferObjectReference(instanceID)          the stored form of a reference
//   TransferStreamingInfo(info, name)
//   TransferBasicData(scalar)                    the stored bytes of a scalar (traits use it)
//   AddMetaFlag(flags)                           ORs flags into the type's own node
//   Align()                                      pad to 4 after the field just done
//   SetVersion(v), IsStoredVersionCurrent(), IsStoredVersion(v), IsStoredVersionAtMost(v)
//   IsReading(), IsWriting(), IsTypeTreeTransfer(), IsCheckedRead(), IsRemapPPtrTransfer()
//   ConvertEndianess(), NeedsInstanceIDRemapping(), GetFlags(), GetMemoryLabel()
//
// Types whose header is not ours to edit (the math value types) get their
// traits specialised in a header of this folder (MathTransfer.h): include it
// wherever such a field is transferred; without it the primary template fails
// to compile, never silently.
//
// Everything here is header-only and names no backend: the backends live with
// the serialization subsystem and are only needed where a Transfer function is
// instantiated (see TransferSlots.h).

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Serialize/SwapEndian.h"
#include "Runtime/CoreServices/Serialize/TransferFlags.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

// Declares the stored type name and the templated Transfer of a value class.
#define DECLARE_SERIALIZE(Name)        \
    static const char* GetTypeString() \
    {                                  \
        return #Name;                  \
    }                                  \
    template <class TransferFunction>  \
    void Transfer(TransferFunction& transfer);

// The same with a stored type name that is not the class name.
#define DECLARE_SERIALIZE_WITH_TYPE_NAME(TypeName) \
    static const char* GetTypeString()             \
    {                                              \
        return TypeName;                           \
    }                                              \
    template <class TransferFunction>              \
    void Transfer(TransferFunction& transfer);

// A member field stored under the member's own name.
#define TRANSFER(member) transfer.Transfer(member, #member)
#define TRANSFER_WITH_FLAGS(member, flags) transfer.Transfer(member, #member, flags)

// --- primary template: classes with DECLARE_SERIALIZE ---------------------------
// A class may state a lower bound of its stored bytes (`static constexpr
// size_t kMinimumStoredSize`) and that its stored bytes are its bytes in
// memory (`static constexpr bool kStoredAsMemoryImage`: 4-byte scalars with no
// padding and no alignment between them), which lets the same-order readers
// and writers move arrays of it as one block.
template <class T, class Enable = void>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    // Scalars and strings must match their stored type name in a checked
    // read; structured values are matched by field name alone.
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    // A lower bound of the stored bytes of one value, used to refuse corrupt
    // element counts before anything is allocated.
    static constexpr size_t kMinimumStoredSize = [] {
        if constexpr (requires { T::kMinimumStoredSize; })
            return size_t(T::kMinimumStoredSize);
        else
            return size_t(1);
    }();
    // Whether the value may hold object references: the reference remapping
    // skips values (and arrays of values) that cannot.
    static constexpr bool kMightContainPPtr = true;

    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// --- scalars -------------------------------------------------------------------
// X(C++ type, stored type name), one row per scalar the stored format knows.
#define OMBRA_SERIALIZE_BASIC_TYPES(X) \
    X(bool, "bool")                    \
    X(char, "char")                    \
    X(int8_t, "SInt8")                 \
    X(uint8_t, "UInt8")                \
    X(int16_t, "SInt16")               \
    X(uint16_t, "UInt16")              \
    X(int32_t, "int")                  \
    X(uint32_t, "unsigned int")        \
    X(int64_t, "SInt64")               \
    X(uint64_t, "UInt64")              \
    X(float, "float")                  \
    X(double, "double")

#define OMBRA_SERIALIZE_BASIC_TRAITS(Type, Name)                     \
    template <>                                                      \
    struct SerializeTraits<Type>                                     \
    {                                                                \
        static const char* GetTypeString() { return Name; }          \
        static constexpr bool kIsBasicType = true;                   \
        static constexpr bool kMatchTypeName = true;                 \
        static constexpr size_t kMinimumStoredSize = sizeof(Type);   \
        static constexpr bool kMightContainPPtr = false;             \
        template <class TransferFunction>                            \
        static void Transfer(Type& data, TransferFunction& transfer) \
        {                                                            \
            transfer.TransferBasicData(data);                        \
        }                                                            \
    };
OMBRA_SERIALIZE_BASIC_TYPES(OMBRA_SERIALIZE_BASIC_TRAITS)
#undef OMBRA_SERIALIZE_BASIC_TRAITS

// --- containers ----------------------------------------------------------------
// The container operations the array transfers use, one overload set per
// container kind: element type, count, contiguous data and exact resizing.
template <class T, size_t A>
inline size_t SerializeContainerSize(const dynamic_array<T, A>& c)
{
    return c.size();
}
template <class T, size_t A>
inline T* SerializeContainerData(dynamic_array<T, A>& c)
{
    return c.data();
}
// An array that never had storage takes the transfer's label before it is
// sized; new elements are value-initialised.
template <class T, size_t A>
inline void SerializeContainerResize(dynamic_array<T, A>& c, size_t count, MemoryLabel label)
{
    if (c.capacity() == 0 && c.owns_data())
        c.set_memory_label(label);
    c.resize_initialized(count, T(), true);
}

inline size_t SerializeContainerSize(const core::string& c)
{
    return c.size();
}
inline char* SerializeContainerData(core::string& c)
{
    return c.data();
}
inline void SerializeContainerResize(core::string& c, size_t count, MemoryLabel)
{
    c.resize(count);
}

// Standard vectors hold the elements a dynamic_array cannot (strings, values
// with strings); their allocator decides the label.
template <class T, class A>
inline size_t SerializeContainerSize(const std::vector<T, A>& c)
{
    return c.size();
}
template <class T, class A>
inline T* SerializeContainerData(std::vector<T, A>& c)
{
    return c.data();
}
template <class T, class A>
inline void SerializeContainerResize(std::vector<T, A>& c, size_t count, MemoryLabel)
{
    c.resize(count);
}

template <class Container>
struct SerializeContainerElement;
template <class T, class A>
struct SerializeContainerElement<std::vector<T, A>>
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element storage to transfer");
    using type = T;
};
template <class T, size_t A>
struct SerializeContainerElement<dynamic_array<T, A>>
{
    using type = T;
};
template <>
struct SerializeContainerElement<core::string>
{
    using type = char;
};

template <class T, size_t A>
struct SerializeTraits<dynamic_array<T, A>>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    static constexpr size_t kMinimumStoredSize = 4;
    static constexpr bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    template <class TransferFunction>
    static void Transfer(dynamic_array<T, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
    }
};

template <class T, class A>
struct SerializeTraits<std::vector<T, A>>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    static constexpr size_t kMinimumStoredSize = 4;
    static constexpr bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    template <class TransferFunction>
    static void Transfer(std::vector<T, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
    }
};

// A string: a 4-byte length, the characters, padding to 4.
template <>
struct SerializeTraits<core::string>
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = true;
    static constexpr size_t kMinimumStoredSize = 4;
    static constexpr bool kMightContainPPtr = false;
    template <class TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHideInEditorMask);
        transfer.Align();
    }
};

// The element type of a container transferred with TransferSTLStyleArray.
template <class Container>
using SerializeElementType = typename SerializeContainerElement<Container>::type;

// Whether the stored bytes of a T are its bytes in memory in this machine's
// byte order, so that an array of T is read and written as one block: every
// scalar but bool, and what traits or classes declare kStoredAsMemoryImage.
template <class T>
constexpr bool IsStoredAsMemoryImage()
{
    if constexpr (requires { SerializeTraits<T>::kStoredAsMemoryImage; })
        return SerializeTraits<T>::kStoredAsMemoryImage;
    else if constexpr (requires { T::kStoredAsMemoryImage; })
        return T::kStoredAsMemoryImage;
    else
        return SerializeTraits<T>::kIsBasicType && !std::is_same_v<T, bool>;
}

// Whether the field just transferred was in the stored data: only a checked
// read (a stored layout that differs from the class's) can miss one.
template <class TransferFunction>
bool WasFieldStored(const TransferFunction& transfer)
{
    if constexpr (requires { transfer.DidReadLastField(); })
        return transfer.DidReadLastField();
    else
        return true;
}
