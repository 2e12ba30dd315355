#pragma once
// The texture id map: the one process-wide table from texture id to the back
// end's native texture object.
//
// Contract:
// - CreateTextureIdMap at device initialisation, DestroyTextureIdMap at
//   device destruction (main thread, while no other thread uses the map).
//   Without a map every lookup answers null and registration does nothing.
// - Register and Unregister run where the real device runs; lookups may come
//   from any thread. Readers share the lock, a writer excludes them; both
//   spin briefly and then yield the processor, and hold the lock for one map
//   operation only. A lookup copies the value out before it releases the
//   lock, so no entry is ever used after the lock is gone.
// - Ids -1 and -2 are the map's empty and deleted keys and are never
//   registered (device texture ids start at 11).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

void CreateTextureIdMap();
void DestroyTextureIdMap();
bool HasTextureIdMap();

namespace TextureIdMap
{
// Registers (or replaces) the native texture of an id.
void Register(TextureID texture, std::intptr_t nativeTexture);
// True when the id was present.
bool Unregister(TextureID texture);
// The native texture, or 0 when the id is not registered.
std::intptr_t Lookup(TextureID texture);
// The lock word (0 free, ReadWriteSpinLock::kWriterMark while written).
std::uint64_t GetLockState();
// Live entries and bucket count (tests and statistics).
std::size_t Count();
std::size_t BucketCount();
}  // namespace TextureIdMap
