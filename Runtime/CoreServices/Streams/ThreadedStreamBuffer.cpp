// The stream's slow paths: creation, wrapping, growth, the spin-then-sleep
// protocol of the threaded ring, and streamed blocks.
//
// Wake-ups are never lost: a side announces its sleep (flag set) before its
// last check of the other side's total, and issues both wake operations
// before it waits, so whichever side publishes afterwards finds the flag set
// and signals. The pair of barriers of AsymmetricBarrier.h orders "publish,
// then look at the flag" against "set the flag, then look at the total";
// the flags change through sequentially consistent read-modify-writes.

#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"

#include <algorithm>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Lockfree/AtomicTaggedPointer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/AsymmetricBarrier.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
// Fixed texts go out as they are, without an engine string made for them.
void ReportStreamError(const char* message)
{
    ErrorString(message);
}
void ReportStreamError(const core::string& message)
{
    ErrorString(message);
}

bool IsPowerOfTwo(std::uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// The spin before a side sleeps: pauses with a re-check after every
// kStepPauses of them (under a microsecond). The side that runs out of data
// (or room) while the other keeps writing (or reading) looks at the other
// side's total once per step: each look takes that line away from its
// writer, so a reader that looked after every pause would cost the writer a
// miss on every command it publishes, and would itself come back for every
// single command. Waiting a step lets the other side get a batch done in
// between.
//
// How long a side spins adapts to what spinning bought it lately (each side
// keeps its own budget, at most the spin count). A spin only pays while the
// other side is running on another processor. When it is not -- the machine
// is busy and the scheduler has put the woken thread behind the spinning one
// on the same core, or the process may use a single core -- no amount of
// spinning sees progress, and a full spin count before every sleep made
// each hand-over cost a third of a millisecond of the very processor the
// other side waits for. So a spin that ends in a sleep halves the budget
// (down to kMinimumPauses), and one that ends in progress moves the budget a
// step towards twice the pauses it needed.
class SpinBackoff
{
public:
    SpinBackoff(std::uint32_t& budget, std::uint32_t spinCount)
        : m_Budget(budget), m_SpinCount(spinCount),
          m_Left(std::min(std::max(budget, std::min(kMinimumPauses, spinCount)), spinCount))
    {
    }
    // Pauses before the next re-check; false when the budget is spent.
    bool Pause()
    {
        if (m_Left == 0)
            return false;
        const std::uint32_t pauses = std::min(kStepPauses, m_Left);
        for (std::uint32_t i = 0; i < pauses; ++i)
            SpinPause();
        m_Left -= pauses;
        m_Used += pauses;
        return true;
    }
    // Records how the wait ended: `progressed` when the other side's total
    // let the caller on without sleeping.
    void Finish(bool progressed)
    {
        const std::uint32_t floor = std::min(kMinimumPauses, m_SpinCount);
        if (!progressed)
        {
            m_Budget = std::max(m_Budget / 2, floor);
            return;
        }
        if (m_Used == 0)
            return;  // nothing was spun: nothing learnt
        const std::int64_t target = std::min<std::int64_t>(2 * std::int64_t(m_Used) + floor, m_SpinCount);
        const std::int64_t moved = std::int64_t(m_Budget) + (target - std::int64_t(m_Budget)) / 8;
        m_Budget = static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, floor, m_SpinCount));
    }

private:
    static constexpr std::uint32_t kStepPauses = 32;
    static constexpr std::uint32_t kMinimumPauses = 64;
    std::uint32_t& m_Budget;
    std::uint32_t m_SpinCount;
    std::uint32_t m_Left;
    std::uint32_t m_Used = 0;
};
}  // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer()
{
    m_OwnedBuffer = nullptr;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    ResetFields();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, std::uint32_t size, MemoryLabel label) : ThreadedStreamBuffer()
{
    Create(mode, size, label);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

void ThreadedStreamBuffer::ResetFields()
{
    m_Mode = kModeReadOnly;
    m_OwnedBuffer = nullptr;
    m_BufferLabel = kMemUtility;
    m_SizeHint = 0;
    m_WriteReserve = 0;
    m_GrowthMinimum = kGrowthMinimum;
    m_SpinCount = kSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterSleeping.store(0, std::memory_order_relaxed);
    m_ReaderSleeping.store(0, std::memory_order_relaxed);
    m_ReaderWaitTime.store(0.0, std::memory_order_relaxed);
    m_WriterWaitTime.store(0.0, std::memory_order_relaxed);
    m_ReadPublished.store(0, std::memory_order_relaxed);
    m_WritePublished.store(0, std::memory_order_relaxed);
    m_Reader = Side{};
    m_Writer = Side{};
    m_Reader.spinBudget = m_Writer.spinBudget = kSpinCount;
}

void ThreadedStreamBuffer::Create(Mode mode, std::uint32_t size, MemoryLabel label)
{
    if (size != 0)
    {
        FreeBuffer();
        m_OwnedBuffer = OMBRA_MALLOC_ALIGNED(label, size, 64);
        m_BufferLabel = label;
    }
    else if (m_OwnedBuffer == nullptr)
    {
        m_Writer.bufferSize = 0;
    }
    const std::uint32_t bufferSize = size != 0 ? size : m_Writer.bufferSize;
    m_Mode = mode;
    m_ReadPublished.store(0, std::memory_order_relaxed);
    m_WritePublished.store(0, std::memory_order_relaxed);
    for (Side* side : {&m_Reader, &m_Writer})
    {
        side->position = 0;
        side->lapTotal = 0;
        side->submitted = 0;
        side->bufferSize = bufferSize;
        side->buffer = static_cast<char*>(m_OwnedBuffer);
    }
    m_Reader.limit = 0;
    m_Writer.limit = bufferSize;
    if (mode == kModeThreaded && m_WriterSemaphore == nullptr)
    {
        EnableAsymmetricBarriers();
        m_WriterSemaphore = OMBRA_NEW(Semaphore, kMemThread)();
        m_ReaderSemaphore = OMBRA_NEW(Semaphore, kMemThread)();
    }
}

void ThreadedStreamBuffer::CreateReadOnly(const void* data, std::uint32_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_Reader.buffer = static_cast<char*>(const_cast<void*>(data));
    m_Reader.bufferSize = size;
    m_Reader.limit = size;
    m_WritePublished.store(size, std::memory_order_relaxed);
}

void ThreadedStreamBuffer::FreeBuffer()
{
    if (m_OwnedBuffer != nullptr)
        OMBRA_FREE(m_BufferLabel, m_OwnedBuffer);
    m_OwnedBuffer = nullptr;
}

void ThreadedStreamBuffer::Destroy()
{
    // A read-only stream never owns its memory.
    FreeBuffer();
    OMBRA_DELETE(m_WriterSemaphore, kMemThread);
    OMBRA_DELETE(m_ReaderSemaphore, kMemThread);
    ResetFields();
}

void ThreadedStreamBuffer::ResetGrowable()
{
    // The published totals go too: a reader must not see the old recording.
    m_Reader.position = m_Writer.position = 0;
    m_Reader.lapTotal = m_Writer.lapTotal = 0;
    m_Writer.submitted = 0;
    m_Reader.limit = 0;
    m_Writer.limit = m_Writer.bufferSize;
    m_ReadPublished.store(0, std::memory_order_relaxed);
    m_WritePublished.store(0, std::memory_order_relaxed);
}

std::uint32_t ThreadedStreamBuffer::GetRecordedSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : static_cast<std::uint32_t>(m_SizeHint);
}

// --- publishing and waking ----------------------------------------------------

// A side publishes its total and then looks at the other side's sleeping
// flag; a side about to sleep sets its flag and then looks once more at the
// other side's total. The pair of barriers (AsymmetricBarrier.h) orders both
// so that one of them sees the other: publishing costs a store and a load of
// a line the other side rarely writes, and the locked compare-and-swap (and
// the write to a line the other side owns) is only paid for a sleeper.
void ThreadedStreamBuffer::WakeReader()
{
    std::int32_t sleeping = 1;
    if (m_ReaderSleeping.compare_exchange_strong(sleeping, 0, std::memory_order_seq_cst))
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::WakeWriter()
{
    std::int32_t sleeping = 1;
    if (m_WriterSleeping.compare_exchange_strong(sleeping, 0, std::memory_order_seq_cst))
        m_WriterSemaphore->Signal();
}

void ThreadedStreamBuffer::Sleep(Semaphore* semaphore, std::atomic<double>& waitTime)
{
    const double start = GetTimeSinceStartup();
    semaphore->WaitForSignal();
    const float slept = static_cast<float>(GetTimeSinceStartup() - start);
    waitTime.store(waitTime.load(std::memory_order_relaxed) + slept, std::memory_order_relaxed);
}

// --- overflow of a reservation ----------------------------------------------------

bool ThreadedStreamBuffer::CanServeSpan(std::uint32_t bytes, const char* what) const
{
    const std::int64_t room = std::int64_t(m_Writer.bufferSize) - m_WriteReserve;
    if (std::int64_t(bytes) <= room)
        return true;
    ReportStreamError(Format("ThreadedStreamBuffer: %s of %u bytes can never fit in a buffer of %u bytes", what, bytes,
                             m_Writer.bufferSize));
    return false;
}

bool ThreadedStreamBuffer::WrapIfPastEnd(Side& side, std::uint32_t& start, std::uint32_t& end)
{
    if (end <= side.bufferSize)
        return false;
    // The tail after the old position is skipped, by both sides alike.
    end -= start;
    start = 0;
    side.position = 0;
    side.lapTotal += side.bufferSize;
    return true;
}

std::uint32_t ThreadedStreamBuffer::ComputeWriteLimit(std::uint32_t readPublished) const
{
    // The writer may run one buffer ahead of the reader.
    const std::int32_t ahead = static_cast<std::int32_t>(m_Writer.bufferSize + readPublished - m_Writer.lapTotal);
    return std::min<std::uint32_t>(m_Writer.bufferSize, static_cast<std::uint32_t>(std::max(ahead, 0)));
}

std::uint32_t ThreadedStreamBuffer::ComputeReadLimit(std::uint32_t writePublished) const
{
    const std::int32_t available = static_cast<std::int32_t>(writePublished - m_Reader.lapTotal);
    return std::min<std::uint32_t>(m_Reader.bufferSize, static_cast<std::uint32_t>(std::max(available, 0)));
}

bool ThreadedStreamBuffer::WriteFits(std::uint32_t end) const
{
    return std::int64_t(end) <= std::int64_t(m_Writer.limit) - m_WriteReserve;
}

bool ThreadedStreamBuffer::GrowForWrite(std::uint32_t start, std::uint32_t end)
{
    const std::uint64_t grown = std::uint64_t(m_Writer.bufferSize) + std::max(end - start, m_GrowthMinimum);
    if (grown > 0x7FFFFFFFu)
    {
        ReportStreamError(Format("ThreadedStreamBuffer: a recording cannot grow beyond 2 GiB (%u bytes needed)", end));
        return false;
    }
    const std::uint32_t newSize = static_cast<std::uint32_t>(grown);
    m_OwnedBuffer = OMBRA_REALLOC_ALIGNED(kMemUtility, m_OwnedBuffer, newSize, 16);
    m_BufferLabel = kMemUtility;
    for (Side* side : {&m_Reader, &m_Writer})
    {
        side->bufferSize = newSize;
        side->buffer = static_cast<char*>(m_OwnedBuffer);
    }
    m_Writer.limit = newSize;
    return WriteFits(end);
}

bool ThreadedStreamBuffer::HandleWriteOverflow(std::uint32_t& start, std::uint32_t& end)
{
    if (m_Mode == kModeGrowable)
        return GrowForWrite(start, end);
    if (m_Mode != kModeThreaded)
    {
        ReportStreamError("ThreadedStreamBuffer: a read-only stream cannot be written");
        return false;
    }
    if (!CanServeSpan(end - start, "a write"))
        return false;

    // The reader frees only room it was given: whatever the writer has not
    // published yet goes over before the writer looks for more room.
    if (m_Writer.lapTotal + m_Writer.position != m_Writer.submitted)
        WriteSubmitData();
    WrapIfPastEnd(m_Writer, start, end);
    std::uint32_t readPublished = m_ReadPublished.load(std::memory_order_acquire);
    m_Writer.limit = ComputeWriteLimit(readPublished);
    SpinBackoff spin(m_Writer.spinBudget, m_SpinCount);
    while (!WriteFits(end) && spin.Pause())
    {
        readPublished = m_ReadPublished.load(std::memory_order_acquire);
        m_Writer.limit = ComputeWriteLimit(readPublished);
    }
    spin.Finish(WriteFits(end));
    while (!WriteFits(end))
    {
        SleepAsWriter(readPublished);
        readPublished = m_ReadPublished.load(std::memory_order_acquire);
        m_Writer.limit = ComputeWriteLimit(readPublished);
    }
    return true;
}

void ThreadedStreamBuffer::SleepAsWriter(std::uint32_t lastSeenReadPublished)
{
    m_WriterSleeping.fetch_add(1, std::memory_order_seq_cst);
    // Without the barrier nothing is ordered: the sleep is cancelled at once
    // and the caller checks again.
    if (!SleepSideBarrier() || m_ReadPublished.load(std::memory_order_seq_cst) != lastSeenReadPublished)
        WakeWriter();  // released meanwhile: cancels the sleep about to begin
    WakeReader();      // the reader may be asleep over data already submitted
    Sleep(m_WriterSemaphore, m_WriterWaitTime);
}

bool ThreadedStreamBuffer::HandleReadOverflow(std::uint32_t& start, std::uint32_t& end)
{
    if (m_Mode != kModeThreaded)
    {
        // Everything recorded is readable at once; beyond it there is nothing.
        const std::uint32_t available = ComputeReadLimit(m_WritePublished.load(std::memory_order_acquire));
        if (end >= start && end <= available)
        {
            m_Reader.limit = available;
            return true;
        }
        ReportStreamError(Format("ThreadedStreamBuffer: read of bytes %u to %u past the end of the recorded "
                                 "data (%u bytes)",
                                 start, end, available));
        return false;
    }
    if (!CanServeSpan(end - start, "a read"))
        return false;

    WrapIfPastEnd(m_Reader, start, end);
    std::uint32_t writePublished = m_WritePublished.load(std::memory_order_acquire);
    m_Reader.limit = ComputeReadLimit(writePublished);
    SpinBackoff spin(m_Reader.spinBudget, m_SpinCount);
    while (end > m_Reader.limit && spin.Pause())
    {
        writePublished = m_WritePublished.load(std::memory_order_acquire);
        m_Reader.limit = ComputeReadLimit(writePublished);
    }
    spin.Finish(end <= m_Reader.limit);
    while (end > m_Reader.limit)
    {
        SleepAsReader(writePublished);
        writePublished = m_WritePublished.load(std::memory_order_acquire);
        m_Reader.limit = ComputeReadLimit(writePublished);
    }
    return true;
}

void ThreadedStreamBuffer::SleepAsReader(std::uint32_t lastSeenWritePublished)
{
    m_ReaderSleeping.fetch_add(1, std::memory_order_seq_cst);
    if (!SleepSideBarrier() || m_WritePublished.load(std::memory_order_seq_cst) != lastSeenWritePublished)
        WakeReader();  // submitted meanwhile: cancels the sleep about to begin
    WakeWriter();      // the writer may be asleep over space already released
    Sleep(m_ReaderSemaphore, m_ReaderWaitTime);
}

// --- streamed blocks ------------------------------------------------------------------

// The size field and the markers sit at the write position as it is.
bool ThreadedStreamBuffer::WriteWord(std::uint32_t word)
{
    void* destination = GetWritePointer(sizeof(word), 1);
    if (destination == nullptr)
        return false;
    std::memcpy(destination, &word, sizeof(word));
    return true;
}

bool ThreadedStreamBuffer::CheckStreamingParameters(std::uint32_t size, std::uint32_t alignment,
                                                    std::uint32_t chunkSize) const
{
    if (!IsPowerOfTwo(alignment) || (size != 0 && chunkSize == 0))
    {
        ReportStreamError(Format("ThreadedStreamBuffer: streaming needs a power-of-two alignment and a chunk "
                                 "size above 0 (alignment %u, chunk size %u)",
                                 alignment, chunkSize));
        return false;
    }
    if (m_Mode != kModeThreaded || size == 0)
        return true;
    const std::uint32_t unit = std::max<std::uint32_t>(alignment, 4);
    const std::uint64_t span = (std::uint64_t(std::min(chunkSize, size)) + unit - 1) / unit * unit;
    return CanServeSpan(static_cast<std::uint32_t>(std::min<std::uint64_t>(span, 0xFFFFFFFFu)), "a streamed chunk");
}

bool ThreadedStreamBuffer::WriteStreamingData(const void* data, std::uint32_t size, std::uint32_t alignment,
                                              std::uint32_t chunkSize)
{
    if (!CheckStreamingParameters(size, alignment, chunkSize))
        return false;
    if (!WriteWord(size))
        return false;
    const std::uint32_t unit = std::max<std::uint32_t>(alignment, 4);
    const std::uint32_t startAlignment = alignment > 4 ? alignment : 1;
    const char* source = static_cast<const char*>(data);
    for (std::uint32_t done = 0; done < size;)
    {
        const std::uint32_t length = std::min(chunkSize, size - done);
        const std::uint32_t span = AlignUp(length, unit);
        char* destination = static_cast<char*>(GetWritePointer(span, startAlignment));
        if (destination == nullptr)
            return false;
        std::memcpy(destination, source + done, length);
        std::memset(destination + length, 0, span - length);
        if (!WriteWord(kStreamingChunkMarker))
            return false;
        WriteSubmitData();
        done += length;
    }
    WriteSubmitData();
    return true;
}

bool ThreadedStreamBuffer::ReadStreamingData(void* destination, std::uint32_t size, std::uint32_t alignment,
                                             std::uint32_t chunkSize)
{
    if (!CheckStreamingParameters(size, alignment, chunkSize))
        return false;
    if (GetReadPointer(sizeof(std::uint32_t), 1) == nullptr)  // the size field: the caller knows it
        return false;
    const std::uint32_t unit = std::max<std::uint32_t>(alignment, 4);
    const std::uint32_t startAlignment = alignment > 4 ? alignment : 1;
    char* target = static_cast<char*>(destination);
    for (std::uint32_t done = 0; done < size;)
    {
        const std::uint32_t length = std::min(chunkSize, size - done);
        const void* source = GetReadPointer(AlignUp(length, unit), startAlignment);
        if (source == nullptr)
            return false;
        if (target != nullptr)
            std::memcpy(target + done, source, length);
        if (GetReadPointer(sizeof(std::uint32_t), 1) == nullptr)  // the chunk marker, not checked
            return false;
        ReadReleaseData();
        done += length;
    }
    return true;
}
