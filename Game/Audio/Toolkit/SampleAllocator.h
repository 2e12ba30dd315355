#pragma once
// SampleAllocator: all of the toolkit's sample memory as one pinned float
// array, handed out in windows (PooledSampleBuffer) sized in whole bins, and
// named windows for the allocator's life (FixedSampleBuffer) from the far end.
//
// Contract:
// - Main thread only, no locks. Chunks released to 0 on the audio thread come
//   back through SampleBuffer::RunPendingDiscards, which every entry below
//   runs first.
// - The chunk list links every window in address order: head (offset 0,
//   capacity 0) -> chunks -> remainder -> end sentinel -> newest fixed
//   window -> ... -> oldest -> null. A chunk's capacity is its successor's
//   offset minus its own; its allocated length is its holder's request, 0
//   while free. Chunks other than the remainder hold a multiple of the bin
//   width, at most the largest chunk (bin width x bin count).
// - Allocate (n), 1 <= n <= largest chunk: a chunk of the smallest bin size
//   >= n, from its bin, else cut from the remainder, else split from a larger
//   bin, else after Defragment; out of space raises ToolkitException and
//   leaves the allocator consistent. n < 1 or n above the largest chunk
//   raises ToolkitException (the latter also logs the bin-index error).
// - Release of the last reference frees a chunk into its bin (constant time);
//   a chunk already free is not freed twice.
// - AllocateFixed (n, name) moves the end sentinel down by n: the pooled size
//   and the remainder shrink by n. Fixed windows are never returned.
// - Dispose frees the pin (the finaliser does so when Dispose never ran);
//   after it the pointer is null.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SampleAllocator;

class SampleAllocatorSettings final : public quarn::Object
{
public:
    // Seconds of audio at the output sample rate.
    float duration = 100.0f;
    // Chunk objects made in advance for the chunk-object pool.
    std::int32_t spareChunkObjects = 50;
    // Granularity of chunk sizes, in samples.
    std::int32_t binWidth = 16384;
    std::int32_t binCount = 20;

    QUARN_CLASS("Game", SampleAllocatorSettings, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(duration);
        QUARN_FIELD(spareChunkObjects);
        QUARN_FIELD(binWidth);
        QUARN_FIELD(binCount);
    }
};

// A window of the allocator's array, one node of its chunk list.
class PooledSampleBuffer : public SampleBuffer
{
public:
    explicit PooledSampleBuffer(quarn::Ref<SampleAllocator> owner);

    // Returns the chunk to its bin (nothing when it is already free).
    void Discard() override;
    std::int32_t get_Count() override { return allocatedLength; }
    void* get_Pointer() override;
    std::int32_t get_Capacity() override;

    quarn::Ref<SampleAllocator> allocator;
    quarn::Ref<PooledSampleBuffer> next;
    std::int32_t allocatedLength = 0;

    QUARN_CLASS("Game", PooledSampleBuffer, SampleBuffer)
    {
        QUARN_FIELD(allocator, quarn::FieldFlags::Private);
        QUARN_FIELD(next, quarn::FieldFlags::Private);
        QUARN_FIELD(allocatedLength, quarn::FieldFlags::Private);
    }
};

// A named window for the allocator's life, or the end sentinel (empty name).
class FixedSampleBuffer final : public PooledSampleBuffer
{
public:
    FixedSampleBuffer(quarn::Ref<SampleAllocator> owner, quarn::Ref<quarn::String> windowName);

    // Fixed windows are never returned.
    void Discard() override {}
    std::int32_t get_Capacity() override { return allocatedLength; }
    quarn::Ref<quarn::String> get_Name() const { return name; }

    quarn::Ref<quarn::String> name;

    QUARN_CLASS("Game", FixedSampleBuffer, PooledSampleBuffer)
    {
        QUARN_FIELD(name, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Name);
    }
};

// Debug record of one pooled chunk.
struct ChunkInfo
{
    std::int32_t index = 0;
    std::int32_t allocatedLength = 0;
    std::int32_t capacity = 0;

    // "Chunk <index>: <allocated> of <capacity> samples".
    quarn::Ref<quarn::String> ToString() const;
    bool operator==(const ChunkInfo&) const = default;

    QUARN_STRUCT("Game", ChunkInfo)
    {
        QUARN_FIELD(index);
        QUARN_FIELD(allocatedLength);
        QUARN_FIELD(capacity);
        QUARN_METHOD(ToString);
    }
};

// Debug record of one fixed window.
struct FixedChunkInfo
{
    std::int32_t index = 0;
    std::int32_t allocatedLength = 0;
    quarn::Ref<quarn::String> name;

    // "Fixed chunk <index>: <allocated> samples, <name>".
    quarn::Ref<quarn::String> ToString() const;
    bool operator==(const FixedChunkInfo&) const = default;

    QUARN_STRUCT("Game", FixedChunkInfo)
    {
        QUARN_FIELD(index);
        QUARN_FIELD(allocatedLength);
        QUARN_FIELD(name);
        QUARN_METHOD(ToString);
    }
};

class SampleAllocator final : public quarn::Object
{
public:
    using Chunk = quarn::Ref<PooledSampleBuffer>;
    using ChunkStack = quarn::List<Chunk>;

    explicit SampleAllocator(quarn::Ref<SampleAllocatorSettings> settings);
    // The finaliser: frees the pin when Dispose never ran.
    ~SampleAllocator();

    quarn::Ref<PooledSampleBuffer> Allocate(std::int32_t n);
    quarn::Ref<FixedSampleBuffer> AllocateFixed(std::int32_t n, quarn::Ref<quarn::String> name);
    void Defragment();
    // Puts a free chunk into the bin of its capacity.
    void AddToBin(quarn::Ref<PooledSampleBuffer> chunk);
    // 0 for n <= bin width, the bin of n above, -1 (with an error log) when
    // no bin holds n.
    std::int32_t BinIndex(std::int32_t n);
    std::int32_t LargestAvailable();
    std::int32_t CountAvailable(std::int32_t n);

    std::int32_t get_TotalSize() const { return totalSize; }
    std::int32_t get_FixedTotal() const { return fixedTotal; }
    std::int32_t get_PooledSize() const { return totalSize - fixedTotal; }
    std::int32_t get_BinCount() const { return binCount; }
    std::int32_t get_BinWidth() const { return binWidth; }
    std::int32_t get_LargestChunk() const { return largestChunk; }
    std::int32_t get_RemainderCapacity();
    void* get_Pointer() const { return pointer; }
    quarn::Ref<quarn::Array<float>> get_Samples() const { return samples; }

    quarn::Ref<quarn::List<ChunkInfo>> GetChunkInfos();
    quarn::Ref<quarn::List<FixedChunkInfo>> GetFixedChunkInfos();

    void Dispose();

    // The allocator's state; tests and the debug listings read it.
    std::int32_t fixedTotal = 0;
    quarn::Ref<quarn::Array<float>> samples;
    quarn::Ref<PooledSampleBuffer> head;
    quarn::Ref<PooledSampleBuffer> remainder;
    quarn::Ref<FixedSampleBuffer> endSentinel;
    quarn::Ref<ChunkStack> chunkPool;
    quarn::Ref<quarn::Array<quarn::Ref<ChunkStack>>> bins;
    std::int32_t binWidth = 0;
    std::int32_t binCount = 0;
    std::int32_t largestChunk = 0;
    std::int32_t totalSize = 0;
    std::uint32_t pinnedHandle = 0;
    void* pointer = nullptr;
    bool disposed = false;

    QUARN_CLASS("Game", SampleAllocator, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(fixedTotal, FieldFlags::Private);
        QUARN_FIELD(samples, FieldFlags::Private);
        QUARN_FIELD(head, FieldFlags::Private);
        QUARN_FIELD(remainder, FieldFlags::Private);
        QUARN_FIELD(endSentinel, FieldFlags::Private);
        QUARN_FIELD(chunkPool, FieldFlags::Private);
        QUARN_FIELD(bins, FieldFlags::Private);
        QUARN_FIELD(binWidth, FieldFlags::Private);
        QUARN_FIELD(binCount, FieldFlags::Private);
        QUARN_FIELD(largestChunk, FieldFlags::Private);
        QUARN_FIELD(totalSize, FieldFlags::Private);
        QUARN_FIELD(pinnedHandle, FieldFlags::Private);
        QUARN_FIELD(pointer, FieldFlags::Private);
        QUARN_FIELD(disposed, FieldFlags::Private);
        QUARN_METHOD(Allocate);
        QUARN_METHOD(AllocateFixed);
        QUARN_METHOD(Defragment);
        QUARN_METHOD(AddToBin);
        QUARN_METHOD(BinIndex);
        QUARN_METHOD(LargestAvailable);
        QUARN_METHOD(CountAvailable);
        QUARN_METHOD(get_TotalSize);
        QUARN_METHOD(get_FixedTotal);
        QUARN_METHOD(get_PooledSize);
        QUARN_METHOD(get_BinCount);
        QUARN_METHOD(get_RemainderCapacity);
        QUARN_METHOD(get_Pointer);
        QUARN_METHOD(GetChunkInfos);
        QUARN_METHOD(GetFixedChunkInfos);
        QUARN_METHOD(Dispose);
    }

private:
    // A free list node at offset with the given successor, from the pool.
    quarn::Ref<PooledSampleBuffer> TakeNode(std::int32_t at, quarn::Ref<PooledSampleBuffer> successor);
    void ReturnNode(quarn::Ref<PooledSampleBuffer> node);
    bool TakeFromLargerBin(std::int32_t firstBin, std::int32_t size, quarn::Ref<PooledSampleBuffer>& taken);
    quarn::Ref<PooledSampleBuffer> PopBin(std::int32_t bin, std::int32_t n);
    quarn::Ref<PooledSampleBuffer> Handout(quarn::Ref<PooledSampleBuffer> chunk, std::int32_t n);
    void FreePin();
};

}  // namespace Game
