// The sample allocator. Sections: chunks and debug records; set-up; bins;
// allocation; defragmentation; fixed windows; queries; disposal.
#include "Game/Audio/Toolkit/SampleAllocator.h"

#include <cmath>
#include <limits>
#include <string>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

constexpr std::int32_t kBinStackCapacity = 20;

// A length of 0 is the only mark of a free chunk; Defragment relies on it to decide what it may
// merge.
bool IsFree(const Ref<PooledSampleBuffer>& chunk)
{
    return chunk->allocatedLength == 0;
}

}  // namespace

// ---- Chunks and debug records -------------------------------------------------

PooledSampleBuffer::PooledSampleBuffer(Ref<SampleAllocator> owner) : allocator(owner)
{
    samples = owner->samples;
}

void PooledSampleBuffer::Discard()
{
    // A chunk that is already free must not enter a bin twice, or it would be
    // handed to two holders at once.
    if (allocatedLength == 0)
        return;
    allocatedLength = 0;
    allocator->AddToBin(this);
}

void* PooledSampleBuffer::get_Pointer()
{
    // Read from the allocator on each call, not stored in the chunk, so every chunk gives null
    // once the allocator has been disposed.
    return allocator->pointer;
}

// Capacity is the distance to the next chunk in the list, so splitting and merging change it just
// by relinking. It needs a next chunk: nodes waiting in chunkPool have none.
std::int32_t PooledSampleBuffer::get_Capacity()
{
    return next->offset - offset;
}

FixedSampleBuffer::FixedSampleBuffer(Ref<SampleAllocator> owner, Ref<quarn::String> windowName)
    : PooledSampleBuffer(owner), name(windowName)
{
}

Ref<quarn::String> ChunkInfo::ToString() const
{
    return quarn::Str(std::string(ToolkitTexts::kChunkInfoPrefix) + std::to_string(index) + ": " +
                      std::to_string(allocatedLength) + " of " + std::to_string(capacity) + " samples");
}

Ref<quarn::String> FixedChunkInfo::ToString() const
{
    return quarn::Str(std::string(ToolkitTexts::kFixedChunkInfoPrefix) + std::to_string(index) + ": " +
                      std::to_string(allocatedLength) + " samples, " + (name ? name->ToUtf8() : std::string()));
}

// ---- Set-up ---------------------------------------------------------------------

SampleAllocator::SampleAllocator(Ref<SampleAllocatorSettings> settings)
{
    double samplesWanted = std::floor(static_cast<double>(settings->duration) * AudioOutputInfo::OutputSampleRate);
    std::int64_t largest = std::int64_t{settings->binWidth} * settings->binCount;
    constexpr double kMaxCount = std::numeric_limits<std::int32_t>::max();
    // The negated range test also catches a NaN duration, for which both comparisons are false.
    // The product of width and count is formed in 64 bits so that it can't overflow before it is
    // checked. Throwing here comes before any array is created or pinned.
    if (!(samplesWanted >= 0.0 && samplesWanted <= kMaxCount) || settings->binWidth < 1 || settings->binCount < 1 ||
        largest > std::numeric_limits<std::int32_t>::max() || settings->spareChunkObjects < 0)
        quarn::Throw<ToolkitException>(ToolkitTexts::kBadSettings);

    totalSize = static_cast<std::int32_t>(samplesWanted);
    // Has to exist before the first chunk is created, because the chunk constructor copies this
    // reference from its owner.
    samples = quarn::Array<float>::New(totalSize);
    chunkPool = quarn::New<ChunkStack>(settings->spareChunkObjects);
    for (std::int32_t i = 0; i < settings->spareChunkObjects; ++i)
        chunkPool->Add(quarn::New<PooledSampleBuffer>(this));

    binWidth = settings->binWidth;
    binCount = settings->binCount;
    bins = quarn::Array<Ref<ChunkStack>>::New(binCount);
    for (std::int32_t i = 0; i < binCount; ++i)
        (*bins)[i] = quarn::New<ChunkStack>(kBinStackCapacity);

    // The list starts as head, remainder, endSentinel. The remainder is the uncut memory, here
    // everything from 0 to totalSize; the sentinel's offset marks where it ends. The head holds no
    // memory and only gives the list a fixed start.
    endSentinel = quarn::New<FixedSampleBuffer>(this, quarn::Str(""));
    endSentinel->offset = totalSize;
    remainder = quarn::New<PooledSampleBuffer>(this);
    remainder->next = endSentinel;
    head = quarn::New<PooledSampleBuffer>(this);
    head->next = remainder;

    largestChunk = static_cast<std::int32_t>(largest);
    // Pinning keeps the garbage collector from moving the array, which would leave the raw pointer
    // taken next pointing at the wrong memory.
    pinnedHandle = quarn::NewGCHandle(samples.Get(), true);
    pointer = samples->Data();
}

// ---- Bins --------------------------------------------------------------------------

std::int32_t SampleAllocator::BinIndex(std::int32_t n)
{
    // Finds the smallest bin whose chunks hold n samples; bin k stands for (k + 1) * binWidth.
    // With a width of 100, 100 gives bin 0, 101 gives (101 - 1 - 100) / 100 + 1 = 1, and 250 gives
    // 2. A request beyond the last bin is logged and gives -1.
    if (n <= binWidth)
        return 0;
    std::int32_t k = (n - 1 - binWidth) / binWidth + 1;
    if (k < binCount)
        return k;
    OmbraEngine::Debug::LogError(quarn::Str(std::string(ToolkitTexts::kBinIndexTooLarge) + std::to_string(n)));
    return -1;
}

// Files the chunk by its capacity, not by the length its last holder asked for. With a width of
// 100, a capacity of 300 goes to bin (300 - 100) / 100 = 2, the same bin BinIndex picks for
// requests of 201 to 300. Chunks are cut in whole multiples of the width, so the division leaves
// no rest.
void SampleAllocator::AddToBin(Ref<PooledSampleBuffer> chunk)
{
    (*bins)[(chunk->get_Capacity() - binWidth) / binWidth]->Add(chunk);
}

// Reuses a spare node when there is one and creates one otherwise. Every field a former holder may
// have changed is reset here, because ReturnNode clears only some of them.
Ref<PooledSampleBuffer> SampleAllocator::TakeNode(std::int32_t at, Ref<PooledSampleBuffer> successor)
{
    Ref<PooledSampleBuffer> node;
    if (chunkPool->Count() > 0)
    {
        node = (*chunkPool)[chunkPool->Count() - 1];
        chunkPool->RemoveAt(chunkPool->Count() - 1);
    }
    else
    {
        node = quarn::New<PooledSampleBuffer>(this);
    }
    node->offset = at;
    node->next = successor;
    node->allocatedLength = 0;
    node->referenceCount = 0;
    node->userData = nullptr;
    return node;
}

void SampleAllocator::ReturnNode(Ref<PooledSampleBuffer> node)
{
    node->next = nullptr;
    node->allocatedLength = 0;
    chunkPool->Add(node);
}

Ref<PooledSampleBuffer> SampleAllocator::Handout(Ref<PooledSampleBuffer> chunk, std::int32_t n)
{
    chunk->allocatedLength = n;
    chunk->referenceCount = 0;
    return chunk;
}

// The bin must not be empty; callers check its count first. Taking the last entry avoids shifting
// the others.
Ref<PooledSampleBuffer> SampleAllocator::PopBin(std::int32_t bin, std::int32_t n)
{
    ChunkStack& stack = *(*bins)[bin];
    Ref<PooledSampleBuffer> chunk = stack[stack.Count() - 1];
    stack.RemoveAt(stack.Count() - 1);
    return Handout(chunk, n);
}

// Starts with the smallest bin that could serve and splits its chunk. With a width of 100 and a
// size of 300, a chunk of 500 keeps the first 300 and the other 200 go to bin 1. firstBin must lie
// above the request's own bin, so that the rest is never empty.
bool SampleAllocator::TakeFromLargerBin(std::int32_t firstBin, std::int32_t size, Ref<PooledSampleBuffer>& taken)
{
    for (std::int32_t bin = firstBin; bin < binCount; ++bin)
    {
        ChunkStack& stack = *(*bins)[bin];
        if (stack.Count() == 0)
            continue;
        Ref<PooledSampleBuffer> chunk = stack[stack.Count() - 1];
        stack.RemoveAt(stack.Count() - 1);
        Ref<PooledSampleBuffer> rest = TakeNode(chunk->offset + size, chunk->next);
        chunk->next = rest;
        AddToBin(rest);
        taken = chunk;
        return true;
    }
    return false;
}

// ---- Allocation --------------------------------------------------------------------

Ref<PooledSampleBuffer> SampleAllocator::Allocate(std::int32_t n)
{
    SampleBuffer::RunPendingDiscards();
    // A chunk handed out for 0 samples would read as free and could be
    // handed out twice.
    if (n < 1)
        quarn::Throw<ToolkitException>(ToolkitTexts::kAllocateBelowOne);
    std::int32_t k = BinIndex(n);
    if (k < 0)
        quarn::Throw<ToolkitException>(ToolkitTexts::kAllocateTooLarge);
    // The request is rounded up to whole bin widths, so chunks cut from the remainder start at
    // multiples of the width and later fit a bin exactly.
    std::int32_t size = binWidth * (k + 1);
    if ((*bins)[k]->Count() > 0)
        return PopBin(k, n);

    // The remainder is used before any larger chunk is split. Only when it is too small are the
    // larger bins tried, and only after that the costlier walk through the whole list.
    if (get_RemainderCapacity() < size)
    {
        Ref<PooledSampleBuffer> taken;
        if (TakeFromLargerBin(k + 1, size, taken))
            return Handout(taken, n);
        // Merging may have filled the exact bin, a larger bin or the remainder, so all three are
        // tried again before giving up.
        Defragment();
        if ((*bins)[k]->Count() > 0)
            return PopBin(k, n);
        if (get_RemainderCapacity() < size)
        {
            if (TakeFromLargerBin(k + 1, size, taken))
                return Handout(taken, n);
            quarn::Throw<ToolkitException>(ToolkitTexts::kOutOfSpace);
        }
    }

    // The old remainder node becomes the chunk handed out, and a new node takes over the memory
    // behind it. The new remainder may have a capacity of 0.
    Ref<PooledSampleBuffer> chunk = remainder;
    remainder = TakeNode(chunk->offset + size, endSentinel);
    chunk->next = remainder;
    return Handout(chunk, n);
}

// ---- Defragmentation ----------------------------------------------------------------

void SampleAllocator::Defragment()
{
    SampleBuffer::RunPendingDiscards();
    if (head->next == remainder)
        return;
    // Binned chunks may be merged away and their nodes reused below, so old entries can't stay.
    // The walk files the surviving free chunks again.
    for (std::int32_t bin = 0; bin < binCount; ++bin)
        (*bins)[bin]->Clear();

    Ref<PooledSampleBuffer> previous = head;
    Ref<PooledSampleBuffer> q = head->next;
    for (;;)
    {
        Ref<PooledSampleBuffer> s = q->next;
        if (s == remainder)
            break;
        if (!IsFree(q))
        {
            previous = q;
            q = s;
            continue;
        }
        if (IsFree(s))
        {
            // q stays in place after taking in its neighbour, so a run of any number of free
            // chunks collapses into one before it is filed.
            q->next = s->next;
            ReturnNode(s);
            continue;
        }
        // A free run before an allocated chunk: into bins, in pieces of at
        // most the largest chunk size.
        while (q->get_Capacity() > largestChunk)
        {
            // With a largest chunk of 1000, a free run of 2500 becomes pieces of 1000, 1000 and
            // 500; the last one is filed after the loop.
            Ref<PooledSampleBuffer> piece = TakeNode(q->offset + largestChunk, s);
            q->next = piece;
            AddToBin(q);
            previous = q;
            q = piece;
        }
        if (q->get_Capacity() != 0)
        {
            AddToBin(q);
            previous = q;
        }
        else
        {
            previous->next = s;
            ReturnNode(q);
        }
        q = s;
    }
    // A free run at the end of the list joins the remainder.
    if (IsFree(q))
    {
        // The run's node becomes the remainder because the chunk before it already links to it. It
        // was not put into a bin, so the same memory can't also be handed out from there.
        ReturnNode(remainder);
        q->next = endSentinel;
        remainder = q;
    }
}

// ---- Fixed windows ---------------------------------------------------------------------

Ref<FixedSampleBuffer> SampleAllocator::AllocateFixed(std::int32_t n, Ref<quarn::String> name)
{
    SampleBuffer::RunPendingDiscards();
    // A window of no samples, or a negative one, would move the end sentinel
    // onto or past the memory it guards.
    if (n < 1)
        quarn::Throw<ToolkitException>(ToolkitTexts::kFixedBelowOne);
    if (get_RemainderCapacity() < n)
        quarn::Throw<ToolkitException>(ToolkitTexts::kFixedTooLarge);
    // Windows are cut from the top of the remainder downwards. With the sentinel at 1000, a window
    // of 200 starts at 800 and a following one of 50 at 750. Moving the sentinel shrinks the
    // remainder by itself, since its capacity is measured up to the sentinel.
    std::int32_t end = endSentinel->offset;
    Ref<FixedSampleBuffer> window = quarn::New<FixedSampleBuffer>(this, name);
    window->offset = end - n;
    window->next = endSentinel->next;
    window->allocatedLength = n;
    endSentinel->offset = end - n;
    endSentinel->allocatedLength = 0;
    // Windows hang behind the sentinel, newest first, outside the part of the list that Defragment
    // walks, so they are never merged or binned.
    endSentinel->next = window;
    fixedTotal += n;
    return window;
}

// ---- Queries ----------------------------------------------------------------------------

std::int32_t SampleAllocator::get_RemainderCapacity()
{
    return endSentinel->offset - remainder->offset;
}

std::int32_t SampleAllocator::LargestAvailable()
{
    SampleBuffer::RunPendingDiscards();
    if (get_RemainderCapacity() >= largestChunk)
        return largestChunk;
    for (std::int32_t k = binCount - 1; k >= 0; --k)
        if ((*bins)[k]->Count() > 0)
            return (k + 1) * binWidth;
    return 0;
}

std::int32_t SampleAllocator::CountAvailable(std::int32_t n)
{
    SampleBuffer::RunPendingDiscards();
    // Nothing serves a request above the largest chunk (Allocate refuses it).
    if (n > largestChunk)
        return 0;
    std::int32_t count = 0;
    for (std::int32_t k = BinIndex(n); k < binCount; ++k)
        count += (*bins)[k]->Count();
    // A request of 0 or less falls into bin 0 and counts every binned chunk; this test keeps it
    // from dividing by zero.
    if (n > 0)
        count += get_RemainderCapacity() / n;
    return count;
}

Ref<quarn::List<ChunkInfo>> SampleAllocator::GetChunkInfos()
{
    auto infos = quarn::New<quarn::List<ChunkInfo>>();
    std::int32_t index = 0;
    // Free chunks are listed too, with a length of 0; the remainder is left out.
    for (Ref<PooledSampleBuffer> chunk = head->next; chunk != remainder; chunk = chunk->next, ++index)
        infos->Add(ChunkInfo{index, chunk->allocatedLength, chunk->get_Capacity()});
    return infos;
}

Ref<quarn::List<FixedChunkInfo>> SampleAllocator::GetFixedChunkInfos()
{
    auto infos = quarn::New<quarn::List<FixedChunkInfo>>();
    std::int32_t index = 0;
    // Reads the length, not the capacity: the oldest window has no next chunk to measure against.
    for (Ref<PooledSampleBuffer> chunk = endSentinel->next; chunk; chunk = chunk->next, ++index)
        infos->Add(FixedChunkInfo{index, chunk->allocatedLength, quarn::Cast<FixedSampleBuffer>(chunk)->name});
    return infos;
}

// ---- Disposal ------------------------------------------------------------------------------

void SampleAllocator::FreePin()
{
    // Clearing the handle afterwards makes a second call harmless, so the pin is released only
    // once.
    if (pinnedHandle != 0)
        quarn::FreeGCHandle(pinnedHandle);
    pinnedHandle = 0;
    pointer = nullptr;
}

void SampleAllocator::Dispose()
{
    if (disposed)
        return;
    FreePin();
    disposed = true;
}

// Releases the pin for an allocator that was never disposed; otherwise the array would stay
// pinned.
SampleAllocator::~SampleAllocator()
{
    if (!disposed)
        FreePin();
}

}  // namespace Game

QUARN_DEFINE(Game::SampleAllocatorSettings);
QUARN_DEFINE(Game::PooledSampleBuffer);
QUARN_DEFINE(Game::FixedSampleBuffer);
QUARN_DEFINE(Game::ChunkInfo);
QUARN_DEFINE(Game::FixedChunkInfo);
QUARN_DEFINE(Game::SampleAllocator);
