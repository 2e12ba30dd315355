/*
 * Hashes each name of the constant block into a bucket once, so a lookup scans a single bucket and
 * returns the block's own pointer. The pool is published through one atomic pointer, filled by the
 * start-up pass or by an earlier caller, and emptied by the clean-up pass.
 */
#include "Runtime/CoreServices/Strings/CommonStringPool.h"

#include <atomic>
#include <cstring>

#include "Runtime/CoreServices/Containers/DenseHashMap.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

CommonStringPool::CommonStringPool(MemoryLabel label) : m_Label(label)
{
    // Set before the first push_back, so the buckets' storage carries the pool's label.
    for (dynamic_array<Entry, 8>& bucket : m_Buckets)
        bucket.set_memory_label(label);

    // Every name of the block, the closing empty string included, in block order.
    for (const char* text = kCommonStringBlockBegin; text < kCommonStringBlockEnd; text += std::strlen(text) + 1)
    {
        uint32_t hash = Fnv1aHash(text);
        m_Buckets[hash % kBucketCount].push_back({hash, text});
    }
    for (dynamic_array<Entry, 8>& bucket : m_Buckets)
        bucket.shrink_to_fit();
}

const char* CommonStringPool::Find(const char* text) const
{
    if (text == nullptr)
        return nullptr;
    // A pointer inside a name passes too: the "Name" tail of "m_Name" comes back unchanged.
    if (IsCommonStringPointer(text))
        return text;

    uint32_t hash = Fnv1aHash(text);
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
    {
        // The hash spares most string compares; strcmp settles collisions.
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

namespace
{
std::atomic<CommonStringPool*> s_CommonStringPool{nullptr};

CommonStringPool* CreatePool()
{
    CommonStringPool* created = OMBRA_NEW(CommonStringPool, kMemString)(kMemString);
    CommonStringPool* expected = nullptr;
    if (!s_CommonStringPool.compare_exchange_strong(expected, created))
    {
        OMBRA_DELETE(created, kMemString);  // another thread built it first
        // The failed exchange stored the winner's pointer in expected.
        return expected;
    }
    return created;
}

void StaticInitializeCommonStringPool(void*)
{
    if (s_CommonStringPool.load() == nullptr)
        CreatePool();
}

void StaticCleanupCommonStringPool(void*)
{
    // Leaves null behind, so a repeated clean-up deletes nothing.
    CommonStringPool* pool = s_CommonStringPool.exchange(nullptr);
    if (pool != nullptr)
        OMBRA_DELETE(pool, kMemString);
}

StaticInitCleanupRegistration s_CommonStringPoolRegistration(StaticInitializeCommonStringPool,
                                                             StaticCleanupCommonStringPool, 0);
}  // namespace

CommonStringPool& GetCommonStringPool()
{
    // Acquire pairs with the exchange in CreatePool, making the filled buckets visible along with
    // the pointer.
    CommonStringPool* pool = s_CommonStringPool.load(std::memory_order_acquire);
    return pool != nullptr ? *pool : *CreatePool();
}
