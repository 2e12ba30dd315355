// The conversion table (79 pairs from one row table) and the layout check.

#include "Runtime/Persistence/TypeTrees/StoredTypeConversion.h"

#include <cstring>
#include <map>
#include <type_traits>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/Transfer/CheckedReadTransfer.h"

namespace
{
// The stored scalar as it is read: "bool" is its byte, taken unchanged.
template <class Stored>
using StoredReadType = std::conditional_t<std::is_same_v<Stored, bool>, uint8_t, Stored>;

// A stored class id; -1 (0xFFFF for a stored "UInt16") means none.
template <class Stored>
const TypeRecord* TypeFromStoredClassID(Stored value)
{
    // An unsigned 16-bit 0xFFFF widens to 65535, not -1, so it needs its own test. The other
    // stored types reach -1 through the cast below: a signed 16-bit -1 is sign-extended, and an
    // unsigned 32-bit 0xFFFFFFFF becomes -1.
    if constexpr (std::is_same_v<Stored, uint16_t>)
    {
        if (value == 0xFFFF)
            return nullptr;
    }
    const int32_t classId = int32_t(value);
    return classId == -1 ? nullptr : FindTypeByClassID(classId);
}

// One instance exists per registered pair. A class id becomes a type pointer, a bool target tests
// for non-zero, and the rest use a plain cast with no range check. So a stored int of 256 gives
// true as "bool" but 0 as "UInt8", and 300 gives 44 as "UInt8".
template <class Stored, class Current>
bool Convert(void* destination, CheckedReadTransfer& transfer)
{
    // Reading a stored bool as uint8_t keeps the byte's value: a stored 2 converts to the integer
    // 2, and to true for a bool target.
    const auto stored = transfer.ReadStoredValue<StoredReadType<Stored>>();
    Current converted;
    if constexpr (std::is_same_v<Current, const TypeRecord*>)
        converted = TypeFromStoredClassID(stored);
    else if constexpr (std::is_same_v<Current, bool>)
        converted = stored != 0;
    else
        converted = static_cast<Current>(stored);
    // The destination is untyped, so its field must really be of type Current: exactly
    // sizeof(Current) bytes are overwritten.
    std::memcpy(destination, &converted, sizeof(Current));
    return true;
}

struct TypeNameLess
{
    // Orders by text, because the names looked up need not be the same pointers as the registered
    // literals. The current type decides only when the stored types are equal.
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int c = std::strcmp(a.first, b.first);
        return c != 0 ? c < 0 : std::strcmp(a.second, b.second) < 0;
    }
};

using ConverterKey = std::pair<const char*, const char*>;
using ConverterMap = std::map<ConverterKey, ConversionFunction, TypeNameLess,
                              stl_allocator<std::pair<const ConverterKey, ConversionFunction>, kMemSerialization>>;

// A function-local static is constructed on first use, so registration does not depend on the
// order in which globals are initialized.
ConverterMap& GetConverters()
{
    static ConverterMap converters;
    return converters;
}

// The integer targets every stored integer converts to: X(type name, C++ type).
#define OMBRA_INTEGER_TARGETS(X, Stored, StoredName) \
    X(Stored, StoredName, uint64_t, "UInt64")        \
    X(Stored, StoredName, int64_t, "SInt64")         \
    X(Stored, StoredName, int32_t, "int")            \
    X(Stored, StoredName, uint32_t, "unsigned int")  \
    X(Stored, StoredName, uint16_t, "UInt16")        \
    X(Stored, StoredName, int16_t, "SInt16")         \
    X(Stored, StoredName, uint8_t, "UInt8")          \
    X(Stored, StoredName, int8_t, "SInt8")           \
    X(Stored, StoredName, bool, "bool")

// The stored integers: X(C++ type, stored name, extra targets).
#define OMBRA_STORED_INTEGERS(X)                  \
    X(uint64_t, "UInt64", OMBRA_NO_EXTRA)         \
    X(int32_t, "int", OMBRA_EXTRA_FLOAT_AND_TYPE) \
    X(uint32_t, "unsigned int", OMBRA_EXTRA_TYPE) \
    X(uint16_t, "UInt16", OMBRA_EXTRA_TYPE)       \
    X(int16_t, "SInt16", OMBRA_EXTRA_TYPE)        \
    X(uint8_t, "UInt8", OMBRA_NO_EXTRA)           \
    X(int8_t, "SInt8", OMBRA_NO_EXTRA)            \
    X(bool, "bool", OMBRA_NO_EXTRA)

// The expansion ends in its own semicolon, so rows can follow each other with nothing between
// them.
#define OMBRA_REGISTER_PAIR(Stored, StoredName, Current, CurrentName) \
    RegisterConverter(StoredName, CurrentName, &Convert<Stored, Current>);
#define OMBRA_NO_EXTRA(Stored, StoredName)
#define OMBRA_EXTRA_TYPE(Stored, StoredName) OMBRA_REGISTER_PAIR(Stored, StoredName, const TypeRecord*, "Type*")
#define OMBRA_EXTRA_FLOAT_AND_TYPE(Stored, StoredName)      \
    OMBRA_REGISTER_PAIR(Stored, StoredName, float, "float") \
    OMBRA_EXTRA_TYPE(Stored, StoredName)
#define OMBRA_REGISTER_STORED_INTEGER(Stored, StoredName, Extra)   \
    OMBRA_INTEGER_TARGETS(OMBRA_REGISTER_PAIR, Stored, StoredName) \
    Extra(Stored, StoredName)
}  // namespace

// The key holds only the two pointers, so both texts must outlive the entry. Registering a pair
// again replaces its converter but keeps the first key's pointers.
void RegisterConverter(const char* storedType, const char* currentType, ConversionFunction converter)
{
    GetConverters()[ConverterKey(storedType, currentType)] = converter;
}

ConversionFunction FindConverter(const char* storedType, const char* currentType)
{
    const ConverterMap& converters = GetConverters();
    auto found = converters.find(ConverterKey(storedType, currentType));
    // Null means that no conversion is registered for the pair, so callers must test the result
    // before calling it.
    return found != converters.end() ? found->second : nullptr;
}

void RegisterAllConverters()
{
    // Eight stored integers times nine targets give 72 pairs, including same-type ones such as
    // "int" to "int". The extras add five: float and type pointer for "int", and a type pointer
    // for "unsigned int", "UInt16" and "SInt16". With the two float/double rows below, that makes
    // 79.
    OMBRA_STORED_INTEGERS(OMBRA_REGISTER_STORED_INTEGER)
    OMBRA_REGISTER_PAIR(float, "float", double, "double")
    OMBRA_REGISTER_PAIR(double, "double", float, "float")
}

void ClearConverters()
{
    GetConverters().clear();
}

int GetConverterCount()
{
    return int(GetConverters().size());
}

void ReportLayoutMismatch(const TypeRecord* type, int32_t expectedByteSize, int32_t bytesRead,
                          const char* scriptNamespace, const char* scriptClassName)
{
    if (type != nullptr && std::strcmp(type->className, "QuarnBehaviour") == 0)
    {
        // This text stands when the caller has no class name to give; a namespace without a class
        // name is ignored.
        core::string description("script unknown or not yet loaded");
        if (scriptClassName != nullptr)
        {
            core::string fullName;
            // The dot is added only after a non-empty namespace: "Game" and "Player" give
            // "probably Game.Player?", while "Player" alone gives "probably Player?".
            if (scriptNamespace != nullptr && scriptNamespace[0] != '\0')
            {
                fullName = scriptNamespace;
                fullName += ".";
            }
            fullName += scriptClassName;
            description = Format("probably %s?", fullName.c_str());
        }
        ErrorString(Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                           "bytes but expected %d bytes)\nDid you #ifdef OMBRA_EDITOR a section of your serialized "
                           "properties in any of your scripts?",
                           description.c_str(), bytesRead, expectedByteSize));
        return;
    }
    if (type != nullptr)
    {
        ErrorString(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                           type->className, bytesRead, expectedByteSize));
        return;
    }
    ErrorString(Format("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", bytesRead,
                       expectedByteSize));
}
