/*
 * Implements three byte stores behind one interface: a single block, borrowed or owned; a table of
 * fixed-size blocks allocated when first needed; and a queue of blocks that streams bytes from a
 * writer to a reader. The first two are random access and guard their state with one mutex, which
 * Lock keeps held until Unlock. In the third, Write fills blocks and queues them, Read copies from
 * the queue, and DiscardBefore moves used blocks to a free list that feeds Write again. EndWrite
 * must follow the last Write, or a partly filled block never becomes readable.
 */
#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// Sections: reference count; single block; multiple blocks; ring buffer.

namespace
{
uint64_t Min(uint64_t a, uint64_t b)
{
    return a < b ? a : b;
}

// A write of size bytes at position would end beyond 2^64.
bool EndOverflows(uint64_t position, uint64_t size)
{
    // Subtracting from the maximum cannot wrap, while position + size could. At position 2^64 - 1
    // the room left is 0, so even one byte is refused.
    return size > std::numeric_limits<uint64_t>::max() - position;
}

uint8_t* AllocateBytes(MemoryLabel label, uint64_t size)
{
    return static_cast<uint8_t*>(OMBRA_MALLOC(label, size_t(size)));
}

// Blocks start zeroed, so that never-written bytes below the size read as zeros.
uint8_t* AllocateZeroedBlock(MemoryLabel label, uint64_t size)
{
    uint8_t* block = AllocateBytes(label, size);
    std::memset(block, 0, size_t(size));
    return block;
}
}  // namespace

// ---------------------------------------------------------------------------
// Reference count

// ---------------------------------------------------------------------------
// Single block

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t size, bool takeOwnership)
    : MemoryFileData(label), m_Bytes(nullptr), m_Size(0), m_Capacity(0), m_Owned(true)
{
    // Given bytes count as content at once. Without bytes, a nonzero size only reserves capacity:
    // m_Size stays 0, and reads return nothing until a write or SetLength.
    if (bytes != nullptr && size != 0)
    {
        m_Bytes = static_cast<uint8_t*>(bytes);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size != 0)
        Reserve(size);
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned)
        OMBRA_FREE(GetLabel(), m_Bytes);
}

// Moves the content to a fresh block of exactly this capacity, which must be at least m_Size.
// Bytes past m_Size are left uninitialized, so callers clear or overwrite them. The result is
// owned even if the old block was borrowed; a borrowed block is left to its owner.
void SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    uint8_t* bytes = AllocateBytes(GetLabel(), capacity);
    if (m_Size != 0)
        std::memcpy(bytes, m_Bytes, size_t(m_Size));
    if (m_Owned)
        OMBRA_FREE(GetLabel(), m_Bytes);
    m_Bytes = bytes;
    m_Capacity = capacity;
    m_Owned = true;
}

bool SingleBlockMemoryFileData::Lock(void*& pointer)
{
    // The mutex stays held on return, also when the pointer is null, so each Lock needs its
    // Unlock. Meanwhile no other thread can reallocate the block behind the pointer.
    m_Mutex.Lock();
    pointer = m_Size != 0 ? m_Bytes : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void* pointer)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    // An empty read may come with no buffer at all (an empty section).
    if (size == 0 || position >= m_Size)
        return 0;
    const uint64_t count = Min(size, m_Size - position);
    std::memcpy(buffer, m_Bytes + position, size_t(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (EndOverflows(position, size))
        return 0;
    // The bound is the capacity, not the size, so a borrowed block shortened by SetLength can be
    // filled again up to its original end. With 100 borrowed bytes, 20 bytes written at 90 become
    // 10, and a write at 100 takes none.
    if (!m_Owned && position + size > m_Capacity)
    {
        // Borrowed bytes never grow: take what fits, in place.
        if (position >= m_Capacity)
            return 0;
        size = m_Capacity - position;
    }
    if (size == 0)
        return 0;
    const uint64_t end = position + size;
    if (end > m_Size)
    {
        // Doubling keeps a run of small appends from copying the content each time. From a
        // capacity of 100, a write ending at 120 reserves 200, and one ending at 500 reserves 500.
        if (end > m_Capacity)
            Reserve(end > m_Capacity * 2 ? end : m_Capacity * 2);
        // Clears the gap a write past the end leaves: with size 10 and a write at 15, bytes 10 to
        // 14 become zero. They may be uninitialized or left from before a shortening.
        if (position > m_Size)
            std::memset(m_Bytes + m_Size, 0, size_t(position - m_Size));
        m_Size = end;
    }
    std::memcpy(m_Bytes + position, data, size_t(size));
    return size;
}

void SingleBlockMemoryFileData::SetLength(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Unlike Write, this also grows a borrowed store, by moving it to an owned copy. From then on
    // writes no longer reach the caller's bytes. Shortening keeps the block and its capacity.
    if (m_Capacity < size)
        Reserve(size);
    if (size > m_Size)
        std::memset(m_Bytes + m_Size, 0, size_t(size - m_Size));
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

uint64_t SingleBlockMemoryFileData::GetCapacity()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Capacity;
}

bool SingleBlockMemoryFileData::OwnsBytes()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Owned;
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    // Null bytes with a size only reserve room, so the Write below fills the copy without
    // reallocating. The copy owns its bytes even when this store borrows them.
    SingleBlockMemoryFileData* copy = OMBRA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, false);
    if (m_Size != 0)
        copy->Write(0, m_Size, m_Bytes);
    return copy;
}

// ---------------------------------------------------------------------------
// Multiple blocks

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize != 0 ? blockSize : kDefaultBlockSize), m_Blocks(label), m_Size(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    FreeBlocksFrom(0);
}

// Only ever lengthens the table. New entries are null, which stands for a block of zeros that has
// no memory yet.
void MultiBlocksMemoryFileData::GrowTable(size_t count)
{
    if (m_Blocks.size() < count)
        m_Blocks.resize_initialized(count, nullptr);
}

// Frees the blocks from this index on and cuts the table there, so no freed pointer stays behind
// in it.
void MultiBlocksMemoryFileData::FreeBlocksFrom(size_t first)
{
    for (size_t i = first; i < m_Blocks.size(); ++i)
        OMBRA_FREE(GetLabel(), m_Blocks[i]);
    if (first < m_Blocks.size())
        m_Blocks.resize_uninitialized(first);
}

bool MultiBlocksMemoryFileData::Lock(void*& pointer)
{
    m_Mutex.Lock();
    pointer = nullptr;
    if (m_Size == 0)
        return true;
    if (m_Size > m_BlockSize)
    {
        // Content that spans blocks is handed out as one contiguous copy, so changes made through
        // the pointer do not reach the store. Read takes m_Mutex again on this thread, which
        // requires a recursive mutex.
        uint8_t* copy = AllocateBytes(GetLabel(), m_Size);
        Read(0, m_Size, copy);
        pointer = copy;
        return true;
    }
    // A non-empty store whose first block was never written (a zero-byte
    // write beyond 0, SetLength) still hands out real, zeroed bytes.
    if (m_Blocks[0] == nullptr)
        m_Blocks[0] = AllocateZeroedBlock(GetLabel(), m_BlockSize);
    pointer = m_Blocks[0];
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* pointer)
{
    // A pointer other than block 0 is the temporary copy made by Lock and is freed here; block 0
    // belongs to the store and stays. The comparison must happen before the mutex is released,
    // while the table cannot change.
    if (pointer != nullptr && (m_Blocks.size() == 0 || pointer != m_Blocks[0]))
        OMBRA_FREE(GetLabel(), pointer);
    m_Mutex.Unlock();
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t wanted = Min(size, m_Size - position);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    size_t index = size_t(position / m_BlockSize);
    uint64_t offset = position % m_BlockSize;
    // Only the first block is entered at an offset; later ones start at 0. With blocks of 100
    // bytes, 120 bytes read at 250 take 50 from block 2 and 70 from block 3.
    for (; copied < wanted && index < m_Blocks.size(); ++index, offset = 0)
    {
        const uint64_t chunk = Min(m_BlockSize - offset, wanted - copied);
        if (m_Blocks[index] != nullptr)
            std::memcpy(out + copied, m_Blocks[index] + offset, size_t(chunk));
        else
            std::memset(out + copied, 0, size_t(chunk));
        copied += chunk;
    }
    return copied;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (EndOverflows(position, size))
        return 0;
    const uint64_t end = position + size;
    // The loop below indexes the table without a bounds check and relies on this. An end on a
    // block boundary adds a spare null entry: with blocks of 100 bytes, end 100 gives two entries.
    GrowTable(size_t(end / m_BlockSize + 1));
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint64_t written = 0;
    size_t index = size_t(position / m_BlockSize);
    uint64_t offset = position % m_BlockSize;
    for (; written < size; ++index, offset = 0)
    {
        const uint64_t chunk = Min(m_BlockSize - offset, size - written);
        if (m_Blocks[index] == nullptr)
            m_Blocks[index] = AllocateZeroedBlock(GetLabel(), m_BlockSize);
        std::memcpy(m_Blocks[index] + offset, in + written, size_t(chunk));
        written += chunk;
    }
    if (end > m_Size)
        m_Size = end;
    return size;
}

void MultiBlocksMemoryFileData::SetLength(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Rounds up to whole blocks. With blocks of 100 bytes, size 250 keeps 3 and has a tail of 50,
    // so bytes 50 to 99 of block 2 are cleared below. Growing adds null entries only and allocates
    // no block.
    const size_t keep = size_t((size + m_BlockSize - 1) / m_BlockSize);
    if (keep < m_Blocks.size())
        FreeBlocksFrom(keep);
    else
        GrowTable(keep);
    // Bytes cut off inside the last kept block must read as zeros if the
    // store grows again.
    const uint64_t tail = size % m_BlockSize;
    if (size < m_Size && tail != 0 && m_Blocks[keep - 1] != nullptr)
        std::memset(m_Blocks[keep - 1] + tail, 0, size_t(m_BlockSize - tail));
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

size_t MultiBlocksMemoryFileData::GetBlockTableSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Blocks.size();
}

size_t MultiBlocksMemoryFileData::GetAllocatedBlockCount()
{
    Mutex::AutoLock lock(m_Mutex);
    size_t count = 0;
    for (uint8_t* block : m_Blocks)
        count += block != nullptr;
    return count;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = OMBRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    // Null entries are carried over, so unwritten blocks take no memory in the copy either. The
    // copy is filled without its own mutex because no other thread can know it yet.
    copy->GrowTable(m_Blocks.size());
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        // Need not be zeroed, since the whole block is overwritten next. The label matches the one
        // the copy was constructed with.
        copy->m_Blocks[i] = AllocateBytes(kMemFile, m_BlockSize);
        std::memcpy(copy->m_Blocks[i], m_Blocks[i], size_t(m_BlockSize));
    }
    copy->m_Size = m_Size;
    return copy;
}

// ---------------------------------------------------------------------------
// Ring buffer

RingBufferMemoryFileData::RingBufferMemoryFileData(MemoryLabel label)
    : MemoryFileData(label), m_BlocksHandedOut(0), m_BlockLimit(kDefaultBlockLimit), m_WriteOffset(0),
      m_WriteBlock(nullptr), m_DiscardedBytes(0), m_QueuedBytes(0), m_Queue(label), m_FreeBlocks(label),
      m_Unbounded(true), m_WriteEnded(false), m_WriterWaitFinal(false), m_WriterWaitClosed(false),
      m_ReaderWaitFinal(false), m_ReaderWaitClosed(false)
{
    m_Queue.reserve(4);
    m_FreeBlocks.reserve(4);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_WriterWaitFinal = true;
    m_ReaderWaitFinal = true;
    m_WriterWaitClosed = true;
    m_ReaderWaitClosed = true;
    m_FreeBlockSignal.Signal();
    m_DataSignal.Signal();
    OMBRA_FREE(GetLabel(), m_WriteBlock);
    for (uint8_t* block : m_Queue)
        OMBRA_FREE(GetLabel(), block);
    for (uint8_t* block : m_FreeBlocks)
        OMBRA_FREE(GetLabel(), block);
}

// Takes a recycled block if there is one, else allocates while unbounded or below the limit, else
// waits for DiscardBefore to return one. Returns null only when waiting is closed. Recycled blocks
// do not count again: with a limit of 4, four allocated blocks can circulate indefinitely.
uint8_t* RingBufferMemoryFileData::ObtainBlock()
{
    for (;;)
    {
        m_FreeListMutex.Lock();
        if (!m_FreeBlocks.empty())
        {
            uint8_t* block = m_FreeBlocks.back();
            m_FreeBlocks.pop_back();
            m_FreeListMutex.Unlock();
            return block;
        }
        if (m_Unbounded || m_BlocksHandedOut < m_BlockLimit)
        {
            ++m_BlocksHandedOut;
            m_FreeListMutex.Unlock();
            return AllocateBytes(GetLabel(), kBlockSize);
        }
        // Released before waiting, because DiscardBefore needs this mutex to put blocks on the
        // free list.
        m_FreeListMutex.Unlock();
        if (m_WriterWaitClosed)
            return nullptr;
        m_FreeBlockSignal.WaitForSignal();
    }
}

// Hands a block over to the reader side. Read finds blocks by dividing by kBlockSize, so each
// queued block except the last must be full; only EndWrite queues a partial one.
void RingBufferMemoryFileData::QueueBlock(uint8_t* block, uint64_t bytes)
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_Queue.push_back(block);
        m_QueuedBytes += bytes;
    }
    if (!m_ReaderWaitClosed)
        m_DataSignal.Signal();
}

// Appends to the stream and ignores position. Bytes become visible to Read and Size only when
// their block is queued, that is when it is full or at EndWrite. Returns fewer bytes than asked if
// no block can be had while waiting is closed, and 0 after EndWrite.
uint64_t RingBufferMemoryFileData::Write(uint64_t position, uint64_t size, const void* data)
{
    if (m_WriteEnded || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint64_t taken = 0;
    while (taken < size)
    {
        if (m_WriteBlock == nullptr)
        {
            m_WriteBlock = ObtainBlock();
            m_WriteOffset = 0;
            if (m_WriteBlock == nullptr)
                break;
        }
        const uint64_t chunk = Min(kBlockSize - m_WriteOffset, size - taken);
        std::memcpy(m_WriteBlock + m_WriteOffset, in + taken, size_t(chunk));
        m_WriteOffset += chunk;
        taken += chunk;
        if (m_WriteOffset == kBlockSize)
        {
            QueueBlock(m_WriteBlock, kBlockSize);
            m_WriteBlock = nullptr;
            m_WriteOffset = 0;
        }
    }
    return taken;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* buffer)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t copied = 0;
    while (copied < size)
    {
        // Read before looking at the queue: once the writer has ended, its
        // last block was queued before the flag was set.
        const bool writeEnded = m_WriteEnded;
        uint8_t* block = nullptr;
        uint64_t available = 0, offset = 0;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            if (position + copied < m_DiscardedBytes)
                return copied;  // that part of the stream is gone
            // Positions count from the start of the stream, the queue from the first block kept.
            // With blocks of 100 bytes, 200 discarded and 250 queued, position 310 is relative
            // 110: block 1, offset 10, and at most 90 bytes in this pass.
            const uint64_t relative = position + copied - m_DiscardedBytes;
            const size_t index = size_t(relative / kBlockSize);
            if (index < m_Queue.size() && relative < m_QueuedBytes)
            {
                block = m_Queue[index];
                offset = relative % kBlockSize;
                available = Min(Min(m_QueuedBytes - relative, size - copied), kBlockSize - offset);
            }
        }
        // Only this (reader) thread discards, so the block stays while it is copied.
        if (block != nullptr)
        {
            std::memcpy(out + copied, block + offset, size_t(available));
            copied += available;
            continue;
        }
        // Nothing more will come once the writer has ended and its last block
        // is queued; waiting then would never end.
        if (m_ReaderWaitClosed || writeEnded)
            return copied;
        // Reached with no mutex held, so the writer can queue a block meanwhile. A wake-up proves
        // nothing by itself; the loop looks at the queue again.
        m_DataSignal.WaitForSignal();
    }
    return copied;
}

uint64_t RingBufferMemoryFileData::Size()
{
    Mutex::AutoLock lock(m_QueueMutex);
    // Discarded bytes still count, so the size is the end of the queued stream and does not shrink
    // when blocks are recycled.
    return m_DiscardedBytes + m_QueuedBytes;
}

void RingBufferMemoryFileData::SetUnbounded(bool unbounded)
{
    Mutex::AutoLock lock(m_FreeListMutex);
    m_Unbounded = unbounded;
}

void RingBufferMemoryFileData::RaiseBlockLimit(uint64_t limit)
{
    Mutex::AutoLock lock(m_FreeListMutex);
    if (limit > m_BlockLimit)
        m_BlockLimit = limit;
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    if (!blocking)
    {
        // The flags are set before the signals: a woken thread goes round its loop again and must
        // find waiting closed, or it would go back to sleep.
        m_WriterWaitClosed = true;
        m_ReaderWaitClosed = true;
        m_FreeBlockSignal.Signal();
        m_DataSignal.Signal();
        return;
    }
    // Drops signals left from the non-blocking phase, which would otherwise wake a waiter for
    // nothing. Waiting then reopens except where a Final flag, set by the destructor, forbids it.
    m_FreeBlockSignal.Reset();
    m_DataSignal.Reset();
    if (!m_WriterWaitFinal)
        m_WriterWaitClosed = false;
    if (!m_ReaderWaitFinal)
        m_ReaderWaitClosed = false;
}

void RingBufferMemoryFileData::DiscardBefore(uint64_t position)
{
    // Collects the blocks so that the queue mutex is released before the free list mutex is taken;
    // the two are never held together.
    dynamic_array<uint8_t*> freed(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // With blocks of 100 bytes, 200 discarded and 250 queued, position 420 frees two blocks:
        // 300 and then 400 bytes are discarded, and the 50 left are less than a block.
        size_t count = 0;
        // Whole blocks only; the partial last block (after EndWrite) stays.
        while (count < m_Queue.size() && m_QueuedBytes >= kBlockSize && position >= m_DiscardedBytes + kBlockSize)
        {
            freed.push_back(m_Queue[count++]);
            m_DiscardedBytes += kBlockSize;
            m_QueuedBytes -= kBlockSize;
        }
        if (count == 0)
            return;
        std::memmove(m_Queue.data(), m_Queue.data() + count, (m_Queue.size() - count) * sizeof(uint8_t*));
        m_Queue.resize_uninitialized(m_Queue.size() - count);
    }
    {
        Mutex::AutoLock lock(m_FreeListMutex);
        for (uint8_t* block : freed)
            m_FreeBlocks.push_back(block);
    }
    // Comes after the blocks are on the free list, so a writer woken by it can find them.
    if (!m_WriterWaitClosed)
        m_FreeBlockSignal.Signal();
}

void RingBufferMemoryFileData::EndWrite()
{
    if (m_WriteBlock != nullptr)
    {
        if (m_WriteOffset != 0)
            QueueBlock(m_WriteBlock, m_WriteOffset);
        else
        {
            Mutex::AutoLock lock(m_FreeListMutex);
            m_FreeBlocks.push_back(m_WriteBlock);
        }
    }
    m_WriteBlock = nullptr;
    m_WriteOffset = 0;
    // Set after the last block is queued. A reader that sees the flag and then finds no data can
    // therefore stop; in the opposite order it could miss the tail of the stream.
    m_WriteEnded = true;
    // Needed even if nothing was queued, since a reader may be waiting for data that will not
    // come.
    if (!m_ReaderWaitClosed)
        m_DataSignal.Signal();
}
