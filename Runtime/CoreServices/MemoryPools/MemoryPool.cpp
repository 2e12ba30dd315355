/*
 * Carves bubbles into equal blocks and links the free ones through their own first bytes, so the
 * pool keeps no table of blocks. Allocate pops the head of that list, adding a bubble when it is
 * empty, and Deallocate pushes the block back; both take the lock if the pool has one. The second
 * half keeps a list of registered pools that a clean-up callback destroys.
 */
#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
constexpr std::uint32_t kMinBlockSize = 8;  // room for the free-list link

std::uint32_t RoundUp(std::uint32_t value, std::uint32_t granularity)
{
    // Integer division drops the remainder: 5000 with a granularity of 4096 becomes 8192, and 4096
    // stays as it is.
    return (value + granularity - 1) / granularity * granularity;
}
}  // namespace

MemoryPool::MemoryPool(MemoryLabel label, const char* name, int blockSize, int bubbleSize, int alignment)
    : MemoryPool(label, false, name, blockSize, bubbleSize, alignment)
{
}

MemoryPool::MemoryPool(MemoryLabel label, bool threadSafe, const char* /*name*/, int blockSize, int bubbleSize,
                       int alignment)
    : m_BlockSize(blockSize > static_cast<int>(kMinBlockSize) ? static_cast<std::uint32_t>(blockSize) : kMinBlockSize),
      m_Bubbles(label), m_Alignment(static_cast<std::uint32_t>(alignment)), m_Label(label)
{
    // A bubble smaller than a block would hold none and the pool could never
    // serve; make it hold at least one.
    const std::uint32_t bubble = bubbleSize > 0 ? static_cast<std::uint32_t>(bubbleSize) : 0;
    m_BubbleSize = RoundUp(bubble > m_BlockSize ? bubble : m_BlockSize, kBubbleGranularity);
    // What is left over stays unused: 72-byte blocks in a 32768-byte bubble give 455 blocks and 8
    // spare bytes.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
    if (threadSafe)
        m_Lock = OMBRA_NEW(Mutex, label)();
}

MemoryPool::~MemoryPool()
{
    // Blocks still handed out go with their bubbles, so none may be used after this.
    for (void* bubble : m_Bubbles)
        FreeMemory(bubble, m_Label);
    m_Bubbles.clear_dealloc();
    m_FreeHead = nullptr;
    if (m_Lock != nullptr)
        OMBRA_DELETE(m_Lock, m_Label);
}

void MemoryPool::AddBubble()
{
    unsigned char* bubble =
        static_cast<unsigned char*>(AllocateMemory(m_BubbleSize, m_Alignment, m_Label, 0, __FILE__, __LINE__));
    if (bubble != nullptr)
    {
        m_Bubbles.push_back(bubble);
        // Chained in address order; the last block points at the old head.
        for (std::uint32_t i = 0; i < m_BlocksPerBubble; ++i)
        {
            void* next = i + 1 < m_BlocksPerBubble ? bubble + (i + 1) * m_BlockSize : m_FreeHead;
            // Copied bytewise because a block size such as 12 puts some blocks at addresses not
            // aligned for a pointer.
            std::memcpy(bubble + i * m_BlockSize, &next, sizeof(next));
        }
        m_FreeHead = bubble;
    }
    if (m_FreeHead == nullptr)
        ErrorString("out of memory!");
}

void* MemoryPool::Allocate(std::size_t requestedSize)
{
    // The block size is fixed at construction, so this test needs no lock.
    if (requestedSize > m_BlockSize)
    {
        ErrorStringFormat("requested larger amount than block size! requested: %d, blocksize: %d",
                          static_cast<int>(requestedSize), static_cast<int>(m_BlockSize));
        return nullptr;
    }
    if (m_Lock == nullptr)
        return AllocateUnlocked();
    Mutex::AutoLock hold(*m_Lock);
    return AllocateUnlocked();
}

void* MemoryPool::AllocateUnlocked()
{
    if (m_FreeHead == nullptr)
        AddBubble();
    if (m_FreeHead == nullptr)
        return nullptr;
    void* block = m_FreeHead;
    std::memcpy(&m_FreeHead, block, sizeof(m_FreeHead));
    return block;
}

// The block must come from this pool and be in use, as the link is written into it without a
// check.
void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    if (m_Lock == nullptr)
        return DeallocateUnlocked(block);
    Mutex::AutoLock hold(*m_Lock);
    DeallocateUnlocked(block);
}

void MemoryPool::DeallocateUnlocked(void* block)
{
    // The link overwrites the start of the block, so its old contents are lost; the next Allocate
    // returns this same block.
    std::memcpy(block, &m_FreeHead, sizeof(m_FreeHead));
    m_FreeHead = block;
}

// --- the registry of pools released at shutdown ------------------------------------

namespace
{
using PoolList = dynamic_array<MemoryPool*>;
PoolList* s_RegisteredPools = nullptr;

void CreatePoolList(void*)
{
    // Both the start-up pass and RegisterMemoryPool come here; the test keeps a later call from
    // replacing a list that already holds pools.
    if (s_RegisteredPools == nullptr)
        s_RegisteredPools = OMBRA_NEW(PoolList, kMemPoolAlloc)(kMemPoolAlloc);
}

void DestroyPoolList(void*)
{
    if (s_RegisteredPools == nullptr)
        return;
    for (MemoryPool* pool : *s_RegisteredPools)
        OMBRA_DELETE(pool, kMemPoolAlloc);
    OMBRA_DELETE(s_RegisteredPools, kMemPoolAlloc);
    // Null lets a later registration build a new list and makes a repeated clean-up do nothing.
    s_RegisteredPools = nullptr;
}

StaticInitCleanupRegistration s_PoolListRegistration(&CreatePoolList, &DestroyPoolList, 0);
}  // namespace

// The list takes ownership: the caller must not delete the pool, or the clean-up would destroy it
// a second time.
void RegisterMemoryPool(MemoryPool* pool)
{
    // A pool registered before the start-up pass made the list still counts.
    CreatePoolList(nullptr);
    s_RegisteredPools->push_back(pool);
}

int GetRegisteredMemoryPoolCount()
{
    return s_RegisteredPools != nullptr ? static_cast<int>(s_RegisteredPools->size()) : 0;
}
