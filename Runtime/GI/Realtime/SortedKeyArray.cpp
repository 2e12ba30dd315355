/*
 * Folds one key into a running hash, seeded by the values passed in.
 */
#include "Runtime/GI/Realtime/SortedKeyArray.h"

#include "Runtime/CoreServices/Hashing/SpookyHash.h"

void HashGIKey(const GIKey& key, uint64_t& hash1, uint64_t& hash2)
{
    SpookyHash::Hash128(&key, sizeof(key), &hash1, &hash2);
}
