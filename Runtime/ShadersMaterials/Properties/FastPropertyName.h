#pragma once
// FastPropertyName: a shader property name interned into a 32-bit id.
//
// Contract:
// - Ids: -1 unset ("<noninit>"); top bits 00 ordinary names, handed out from 0
//   upward in the order they are first interned (the empty name is 0);
//   top bits 01, 10 and 11 the built-in vector, matrix and texture names
//   (BuiltinShaderParams.h) or-ed with their index.
// - Interning before InitializeFastPropertyNames is deferred: the id stays -1
//   until start-up replays it. Such names are static objects with string
//   literals: every later start-up (the engine started again in the same
//   process) interns them again, and CleanupFastPropertyNames sets their ids
//   back to -1. At most 500 such names.
// - Init, GetName and FindIdByHash may run on any thread at once; names and
//   their texts live until CleanupFastPropertyNames.

#include <cstdint>

struct FastPropertyName
{
    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    void Init(const char* name);
    const char* GetName() const { return GetName(index); }
    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (static_cast<std::uint32_t>(index) & 0xC0000000u) != 0; }

    static const char* GetName(std::int32_t id);
    // The id of an interned name with that 28-bit hash, or -1 (the last match
    // in name order wins).
    static std::int32_t FindIdByHash(std::uint32_t hash);

    bool operator==(const FastPropertyName&) const = default;

    std::int32_t index = -1;
};

// The id of a name (interned now); -1 before InitializeFastPropertyNames
// (never deferred).
std::int32_t ShaderPropertyId(const char* name);
// CRC-32 (IEEE) of the name's bytes, masked to 28 bits.
std::uint32_t ComputePropertyNameHash(const char* name);

void InitializeFastPropertyNames();
void CleanupFastPropertyNames();
bool AreFastPropertyNamesInitialized();
