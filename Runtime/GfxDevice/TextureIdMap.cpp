/*
 * Keeps the texture id table in one static hash map guarded by one read-write spin lock. The
 * operations first turn away a missing map, and those that take an id also the two reserved keys,
 * then hold the lock for a single map call. The map pointer itself is read outside the lock, so
 * creation and destruction must not overlap with other calls.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/CoreServices/Containers/DenseHashMap.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ReadWriteSpinLock.h"

namespace
{
using NativeTextureMap = DenseHashMap<TextureID, std::intptr_t, DenseHashInteger<TextureID>>;

constexpr TextureID kEmptyKey = TextureID(-1);
constexpr TextureID kDeletedKey = TextureID(-2);
NativeTextureMap* s_Map = nullptr;
ReadWriteSpinLock s_Lock;
}  // namespace

void CreateTextureIdMap()
{
    // A repeated call keeps the existing map and its entries.
    if (s_Map != nullptr)
        return;
    NativeTextureMap* map = OMBRA_NEW(NativeTextureMap, kMemRenderer)(32, kMemSTL);
    // Both marker keys have to be set before the map is used, so s_Map is assigned only once the
    // map is ready.
    map->set_empty_key(kEmptyKey);
    map->set_deleted_key(kDeletedKey);
    s_Lock.Reset();
    s_Map = map;
}

void DestroyTextureIdMap()
{
    OMBRA_DELETE(s_Map, kMemRenderer);
    // Null makes later calls answer as without a map and lets CreateTextureIdMap build a new one.
    s_Map = nullptr;
}

bool HasTextureIdMap()
{
    return s_Map != nullptr;
}

namespace TextureIdMap
{
void Register(TextureID texture, std::intptr_t nativeTexture)
{
    if (s_Map == nullptr || texture == kEmptyKey || texture == kDeletedKey)
        return;
    // Assigning through operator[] inserts or overwrites and may rehash the table, so readers must
    // be kept out.
    ReadWriteSpinLock::AutoWriteLock lock(s_Lock);
    (*s_Map)[texture] = nativeTexture;
}

bool Unregister(TextureID texture)
{
    if (s_Map == nullptr || texture == kEmptyKey || texture == kDeletedKey)
        return false;
    ReadWriteSpinLock::AutoWriteLock lock(s_Lock);
    return s_Map->erase(texture) != 0;
}

std::intptr_t Lookup(TextureID texture)
{
    if (s_Map == nullptr || texture == kEmptyKey || texture == kDeletedKey)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(s_Lock);
    NativeTextureMap::iterator it = s_Map->find(texture);
    // An id registered with the value 0 gives the same answer as an absent one.
    return it == s_Map->end() ? 0 : it->second;
}

std::size_t Count()
{
    if (s_Map == nullptr)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(s_Lock);
    return s_Map->size();
}

std::size_t BucketCount()
{
    if (s_Map == nullptr)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(s_Lock);
    return s_Map->bucket_count();
}
}  // namespace TextureIdMap

std::uint64_t TextureIdMap::GetLockState()
{
    // Read without taking the lock, which would change the very state being reported.
    return s_Lock.GetState();
}
