/*
 * Fills Hash128 values through SpookyHash and prints them as text.
 */
#include "Runtime/CoreServices/Hashing/Hash128.h"

#include "Runtime/CoreServices/Hashing/SpookyHash.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

core::string Hash128ToString(const Hash128& hash)
{
    core::string text;
    text.resize(32);
    BytesToHexString(hash.Bytes(), 16, text.data());
    return text;
}

void HashBytes(const void* data, size_t length, Hash128& hash)
{
    // Both words are seed and result at once, so hash must hold a chosen value beforehand;
    // ComputeHash128 relies on the zero default.
    SpookyHash::Hash128(data, length, &hash.u64[0], &hash.u64[1]);
}

Hash128 ComputeHash128(const void* data, size_t length)
{
    Hash128 hash;
    HashBytes(data, length, hash);
    return hash;
}
