#include "Runtime/GfxDevice/TextureIdMap.h"

#include "Runtime/CoreServices/Containers/DenseHashMap.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ReadWriteSpinLock.h"

namespace
{
using NativeTextureMap = DenseHashMap<TextureID, std::intptr_t, DenseHashInteger<TextureID>>;

constexpr TextureID kEmptyKey = TextureID(-1);
constexpr TextureID kDeletedKey = TextureID(-2);
NativeTextureMap* g_Map = nullptr;
ReadWriteSpinLock g_Lock;
}  // namespace

void CreateTextureIdMap()
{
    if (g_Map != nullptr)
        return;
    NativeTextureMap* map = OMBRA_NEW(NativeTextureMap, kMemRenderer)(32, kMemSTL);
    map->set_empty_key(kEmptyKey);
    map->set_deleted_key(kDeletedKey);
    g_Lock.Reset();
    g_Map = map;
}

void DestroyTextureIdMap()
{
    OMBRA_DELETE(g_Map, kMemRenderer);
    g_Map = nullptr;
}

bool HasTextureIdMap()
{
    return g_Map != nullptr;
}

namespace TextureIdMap
{
void Register(TextureID texture, std::intptr_t nativeTexture)
{
    if (g_Map == nullptr || texture == kEmptyKey || texture == kDeletedKey)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(g_Lock);
    (*g_Map)[texture] = nativeTexture;
}

bool Unregister(TextureID texture)
{
    if (g_Map == nullptr || texture == kEmptyKey || texture == kDeletedKey)
        return false;
    ReadWriteSpinLock::AutoWriteLock lock(g_Lock);
    return g_Map->erase(texture) != 0;
}

std::intptr_t Lookup(TextureID texture)
{
    if (g_Map == nullptr || texture == kEmptyKey || texture == kDeletedKey)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(g_Lock);
    NativeTextureMap::iterator it = g_Map->find(texture);
    return it == g_Map->end() ? 0 : it->second;
}

std::size_t Count()
{
    if (g_Map == nullptr)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(g_Lock);
    return g_Map->size();
}

std::size_t BucketCount()
{
    if (g_Map == nullptr)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(g_Lock);
    return g_Map->bucket_count();
}
}  // namespace TextureIdMap

std::uint64_t TextureIdMap::GetLockState()
{
    return g_Lock.GetState();
}
