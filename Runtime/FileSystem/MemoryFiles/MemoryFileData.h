#pragma once
// Memory file data stores: the bytes behind memory files.
//
// A store is reference counted and shared between threads: it starts with one
// reference held by its creator; every memory file and memory-file-system
// node that holds it takes one more (Retain) and gives it back (Release); the
// last Release destroys the store and frees it with the store's label.
// Stores lock themselves; nothing outside needs to guard them.
//
//   SingleBlockMemoryFileData  one growable buffer; can stand over bytes that
//                              exist already (borrowed: written in place, never
//                              grown beyond them until SetLength copies them)
//                              or take ownership of them.
//   MultiBlocksMemoryFileData  fixed-size blocks allocated on first write; what
//                              the memory file system uses. Never-written
//                              ranges read as zeros and cost no memory.
//   RingBufferMemoryFileData   a pipe between one writer thread and one reader
//                              thread: the writer appends, the reader reads
//                              forward and discards what it consumed; both may
//                              block (see its contract below).
//
// Positions and sizes are unsigned 64-bit. Reads past the end return what
// there is (possibly 0). Bytes below the size that were never written read as
// zeros.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class MemoryFileData : public SharedObject
{
public:
    explicit MemoryFileData(MemoryLabel label) : m_Label(label) {}

    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;

    // A pointer to the whole contents as one contiguous range (null when
    // empty); the store stays locked until Unlock with that pointer. False
    // when the store cannot give one.
    virtual bool Lock(void*& pointer) = 0;
    virtual void Unlock(void* pointer) = 0;
    // Bytes copied / taken.
    virtual uint64_t Read(uint64_t position, uint64_t size, void* buffer) = 0;
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* data) = 0;
    virtual void SetLength(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    // A new store (one reference) with a copy of the contents, or null.
    virtual MemoryFileData* Clone() = 0;

    MemoryLabel GetLabel() const { return m_Label; }

    void Retain() { AddRef(); }
    // Gives back one reference; the last one destroys the store.
    void Release() { ReleaseSharedObject(this, m_Label); }

private:
    MemoryLabel m_Label;
};

class SingleBlockMemoryFileData final : public MemoryFileData
{
public:
    // With bytes and a non-zero size: stands over the bytes without copying;
    // with takeOwnership the store owns them (they must have been allocated
    // with this label) and frees them. Without bytes: an empty store with
    // room reserved for size bytes.
    SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void*& pointer) override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    // Borrowed bytes are written in place and take only what fits in them.
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    // Grows the capacity when needed (borrowed bytes are first copied into
    // owned memory, after which writes grow freely).
    void SetLength(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

    uint64_t GetCapacity();
    bool OwnsBytes();

private:
    void Reserve(uint64_t capacity);

    uint8_t* m_Bytes;
    uint64_t m_Size;
    uint64_t m_Capacity;
    bool m_Owned;
    Mutex m_Mutex;
};

class MultiBlocksMemoryFileData final : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    // Block 0 itself when the contents fit in it; otherwise a fresh copy of
    // the contents that Unlock frees.
    bool Lock(void*& pointer) override;
    void Unlock(void* pointer) override;
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    // Also a zero-byte write extends the size to its position.
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetLength(uint64_t size) override;
    uint64_t Size() override;
    MemoryFileData* Clone() override;

    uint64_t GetBlockSize() const { return m_BlockSize; }
    // Table entries, and how many of them hold an allocated block.
    size_t GetBlockTableSize();
    size_t GetAllocatedBlockCount();

private:
    void GrowTable(size_t count);
    void FreeBlocksFrom(size_t first);

    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;  // null: never written
    uint64_t m_Size;
    Mutex m_Mutex;
};

// Contract of the ring buffer:
// - One writer thread (Write, EndWrite) and one reader thread (Read,
//   DiscardBefore). The position argument of Write is ignored: it appends.
// - Bytes become readable (and count in Size) block by block, when a block of
//   kBlockSize is full or EndWrite queues the partial last one.
// - Bounded (SetUnbounded(false)), at most the block limit of blocks exist:
//   a writer that needs another waits until DiscardBefore frees one. A reader
//   that wants bytes not yet queued waits for them.
// - SetBlocking(false) closes both waits: a waiting party returns at once with
//   what it has (a short count) and none waits any more; SetBlocking(true)
//   reopens them. Destruction closes them for good.
// - Lock, Clone and SetLength are not offered.
class RingBufferMemoryFileData final : public MemoryFileData
{
public:
    static constexpr uint64_t kBlockSize = 32768;
    static constexpr uint64_t kDefaultBlockLimit = 4;

    explicit RingBufferMemoryFileData(MemoryLabel label);
    ~RingBufferMemoryFileData() override;

    bool Lock(void*& pointer) override { return false; }
    void Unlock(void* pointer) override {}
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* data) override;
    void SetLength(uint64_t size) override {}
    uint64_t Size() override;
    MemoryFileData* Clone() override { return nullptr; }

    void SetUnbounded(bool unbounded);
    void RaiseBlockLimit(uint64_t limit);
    void SetBlocking(bool blocking);
    // Frees every whole queued block that lies entirely below position.
    void DiscardBefore(uint64_t position);
    // Queues the partial last block; later writes take nothing.
    void EndWrite();

private:
    uint8_t* ObtainBlock();
    void QueueBlock(uint8_t* block, uint64_t bytes);

    uint64_t m_BlocksHandedOut;
    uint64_t m_BlockLimit;
    uint64_t m_WriteOffset;
    uint8_t* m_WriteBlock;
    uint64_t m_DiscardedBytes;
    uint64_t m_QueuedBytes;
    dynamic_array<uint8_t*> m_Queue;
    Mutex m_QueueMutex;
    dynamic_array<uint8_t*> m_FreeBlocks;
    Mutex m_FreeListMutex;
    std::atomic<bool> m_Unbounded;
    std::atomic<bool> m_WriteEnded;
    std::atomic<bool> m_WriterWaitFinal;
    std::atomic<bool> m_WriterWaitClosed;
    Semaphore m_FreeBlockSignal;
    std::atomic<bool> m_ReaderWaitFinal;
    std::atomic<bool> m_ReaderWaitClosed;
    Semaphore m_DataSignal;
};
