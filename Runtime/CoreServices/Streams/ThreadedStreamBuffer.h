#pragma once
// ThreadedStreamBuffer: a byte stream with one writer and one reader.
//
// Modes:
// - kModeThreaded: a ring over a fixed buffer shared by one writing thread
//   and one reading thread. Neither side locks: each owns its position and
//   publishes a running total with memory barriers. A writer without room or
//   a reader without data spins (at most the spin count in pauses, less
//   while its recent spins ended in a sleep), then sleeps on its semaphore
//   until the other side wakes it.
// - kModeReadOnly: reads memory the stream does not own (a recording being
//   replayed); the default after construction.
// - kModeGrowable: one thread records, and later reads; the buffer grows
//   instead of wrapping.
//
// Contract:
// - Threaded: exactly one writer thread and one reader thread. The writer
//   reserves space (GetWritePointer / WriteValue), fills it, and makes it
//   visible with WriteSubmitData; the reader reserves the same spans in the
//   same order (GetReadPointer / ReadValue) and hands space back with
//   ReadReleaseData. Writer and reader must reserve identical sizes and
//   alignments: a span that does not fit before the end of the buffer is
//   placed at offset 0 of the next lap on both sides.
// - A span larger than the buffer can never fit: it is refused with an error
//   report (null pointer, false) instead of blocking both threads. Reads past
//   the recorded data of a read-only or growable stream are refused the same
//   way.
// - Streamed blocks (WriteStreamingData / ReadStreamingData) may be larger
//   than the buffer: they travel in chunks, each released by the reader
//   before the writer needs the space again. Both sides must use the same
//   alignment and chunk size; a chunk must fit in the buffer.
// - Positions and totals are 32-bit and wrap; a stream is good for any amount
//   of data as long as the buffer is below 2 GiB.
//
// Memory: the buffer is allocated with alignment 64 under the label given to
// Create; growth reallocates it under the label Utility.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Threads/AsymmetricBarrier.h"

class Semaphore;

class alignas(64) ThreadedStreamBuffer
{
public:
    enum Mode : std::int32_t
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    static constexpr std::uint32_t kGrowthMinimum = 8192;
    static constexpr std::uint32_t kSpinCount = 10000;
    // Written after every chunk of a streamed block.
    static constexpr std::uint32_t kStreamingChunkMarker = 1234;

    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, std::uint32_t size, MemoryLabel label);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // Puts every field back to its constructed value (mode read-only, no
    // buffer). Does not free anything: Destroy does.
    virtual void ResetFields();
    // A grow hook for derived streams; no mode of this class calls it.
    virtual void GrowOnOverflow(std::uint32_t start, std::uint32_t end) {}

    // Size 0 keeps the buffer the stream already owns (none: empty).
    void Create(Mode mode, std::uint32_t size, MemoryLabel label);
    // Read-only view of caller memory, all of it readable at once.
    void CreateReadOnly(const void* data, std::uint32_t size);
    // Frees the buffer (not in read-only mode) and the semaphores, then
    // resets every field.
    void Destroy();
    // Starts recording again over the same memory.
    void ResetGrowable();

    Mode GetMode() const { return static_cast<Mode>(m_Mode); }
    // Growable: bytes written. Otherwise the size hint.
    std::uint32_t GetRecordedSize() const;
    void* GetBuffer() const { return m_Reader.buffer; }
    std::uint32_t GetBufferSize() const { return m_Writer.bufferSize; }
    std::uint32_t GetMaxNonStreamedSize() const { return static_cast<std::uint32_t>(m_SizeHint) / 2; }

    // --- writer side -------------------------------------------------------
    // Reserves `size` bytes at the write position rounded up to `alignment`
    // (a power of two) and returns where to write them; null when refused.
    void* GetWritePointer(std::uint32_t size, std::uint32_t alignment = 4)
    {
        std::uint32_t start = AlignUp(m_Writer.position, alignment);
        std::uint32_t end = start + size;
        // (end < start: a size that wraps the 32-bit range, refused below.)
        if ((end < start || std::int64_t(end) > std::int64_t(m_Writer.limit) - m_WriteReserve) &&
            !HandleWriteOverflow(start, end))
            return nullptr;
        m_Writer.position = end;
        return m_Writer.buffer + start;
    }
    // The writer's fast path: `size` bytes at the write position as it is
    // (no alignment, no wrap, no wait), or null (nothing reserved) when they
    // do not fit below the limit the writer already knows. `slack` more bytes
    // behind them must be free too (the caller may scribble there; what the
    // next reservation takes is written again).
    void* TryGetWritePointerInPlace(std::uint32_t size, std::uint32_t slack = 0)
    {
        const std::uint32_t start = m_Writer.position;
        const std::uint32_t end = start + size;
        if (end < start || end > m_Writer.limit - slack ||
            std::int64_t(end) + slack > std::int64_t(m_Writer.limit) - m_WriteReserve)
            return nullptr;
        m_Writer.position = end;
        return m_Writer.buffer + start;
    }
    template <class T>
    bool WriteValue(const T& value)
    {
        void* destination = GetWritePointer(sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
        if (destination == nullptr)
            return false;
        std::memcpy(destination, &value, sizeof(T));
        return true;
    }
    // Makes everything written so far visible to the reader and wakes it.
    // The release store orders every byte written before it for the reader
    // that sees the total; the barrier orders it before the look at the
    // reader's flag (the reader sets the flag before its last look at the
    // total, see AsymmetricBarrier.h).
    void WriteSubmitData()
    {
        m_Writer.submitted = m_Writer.lapTotal + m_Writer.position;
        m_WritePublished.store(m_Writer.submitted, std::memory_order_release);
        PublishSideBarrier();
        if (m_ReaderSleeping.load(std::memory_order_relaxed) != 0)
            WakeReader();
    }
    // Publishes once at least `batchBytes` were written since the last
    // publish. A writer of many small items hands them over in batches: the
    // published total's cache line then moves to the reader's core once per
    // batch instead of once per item. What is left unpublished waits for the
    // writer's next full publish (a wait for room publishes too).
    void WriteSubmitDataInBatches(std::uint32_t batchBytes)
    {
        if (m_Writer.lapTotal + m_Writer.position - m_Writer.submitted >= batchBytes)
            WriteSubmitData();
    }

    // --- reader side -------------------------------------------------------
    // The next `size` bytes at the read position rounded up to `alignment`,
    // waiting for them in threaded mode; null when refused.
    const void* GetReadPointer(std::uint32_t size, std::uint32_t alignment = 4)
    {
        std::uint32_t start = AlignUp(m_Reader.position, alignment);
        std::uint32_t end = start + size;
        if ((end < start || end > m_Reader.limit) && !HandleReadOverflow(start, end))
            return nullptr;
        m_Reader.position = end;
        return m_Reader.buffer + start;
    }
    // The reader's fast path: the next `size` bytes at the read position as
    // it is (no alignment, no wrap, no wait), or null (nothing taken) when
    // they are not all below the limit the reader already knows.
    const void* TryGetReadPointerInPlace(std::uint32_t size)
    {
        const std::uint32_t start = m_Reader.position;
        const std::uint32_t end = start + size;
        if (end < start || end > m_Reader.limit)
            return nullptr;
        m_Reader.position = end;
        return m_Reader.buffer + start;
    }
    // The next value; a refused read gives a value-initialised T.
    template <class T>
    T ReadValue()
    {
        T value{};
        if (const void* source = GetReadPointer(sizeof(T), alignof(T) < 4 ? 4 : alignof(T)))
            std::memcpy(&value, source, sizeof(T));
        return value;
    }
    // Hands everything read so far back to the writer and wakes it.
    void ReadReleaseData()
    {
        m_ReadPublished.store(m_Reader.lapTotal + m_Reader.position, std::memory_order_release);
        PublishSideBarrier();
        if (m_WriterSleeping.load(std::memory_order_relaxed) != 0)
            WakeWriter();
    }

    // --- streamed blocks ---------------------------------------------------
    // A 4-byte size field, then chunks of at most chunkSize bytes (start
    // aligned when alignment > 4, span a multiple of max(alignment, 4)), each
    // followed by the 4-byte marker 1234 and a submit; one more submit at the
    // end. False (reported, nothing written) when a chunk cannot fit.
    bool WriteStreamingData(const void* data, std::uint32_t size, std::uint32_t alignment, std::uint32_t chunkSize);
    // Reads such a block into `destination` (or skips it when null),
    // releasing each chunk. False (reported, nothing read) when the same
    // parameters would have been refused to the writer.
    bool ReadStreamingData(void* destination, std::uint32_t size, std::uint32_t alignment, std::uint32_t chunkSize);

    // --- slow paths of the reservations ------------------------------------
    // Make room for [start, end) (and may move both to the next lap). False
    // when the span can never be served.
    bool HandleWriteOverflow(std::uint32_t& start, std::uint32_t& end);
    bool HandleReadOverflow(std::uint32_t& start, std::uint32_t& end);
    void WakeReader();
    void WakeWriter();

    // --- state, for statistics and tests ------------------------------------
    std::uint32_t GetWritePosition() const { return m_Writer.position; }
    std::uint32_t GetWriteLimit() const { return m_Writer.limit; }
    std::uint32_t GetReadPosition() const { return m_Reader.position; }
    std::uint32_t GetReadPublished() const { return m_ReadPublished.load(std::memory_order_acquire); }
    std::uint32_t GetWritePublished() const { return m_WritePublished.load(std::memory_order_acquire); }
    // Seconds each side spent asleep.
    double GetReaderWaitTime() const { return m_ReaderWaitTime.load(std::memory_order_relaxed); }
    double GetWriterWaitTime() const { return m_WriterWaitTime.load(std::memory_order_relaxed); }
    void ResetReaderWaitTime() { m_ReaderWaitTime.store(0.0, std::memory_order_relaxed); }
    void ResetWriterWaitTime() { m_WriterWaitTime.store(0.0, std::memory_order_relaxed); }
    // True while a side has announced that it sleeps (threaded mode).
    bool IsWriterSleeping() const { return m_WriterSleeping.load(std::memory_order_acquire) != 0; }
    bool IsReaderSleeping() const { return m_ReaderSleeping.load(std::memory_order_acquire) != 0; }
    std::uint32_t GetSpinCount() const { return m_SpinCount; }
    // Pauses each side spins before its next sleep (never more than the spin
    // count; it shrinks while the side's spins end in sleeps). Read it only
    // while the side is not waiting.
    std::uint32_t GetWriterSpinBudget() const { return m_Writer.spinBudget; }
    std::uint32_t GetReaderSpinBudget() const { return m_Reader.spinBudget; }
    void SetSpinCount(std::uint32_t count) { m_SpinCount = count; }

private:
    // One side's working fields, on a cache line of its own.
    struct alignas(64) Side
    {
        std::uint32_t position;
        std::uint32_t limit;
        std::uint32_t lapTotal;
        std::uint32_t bufferSize;
        char* buffer;
        std::uint32_t submitted;   // the writer's last published total
        std::uint32_t spinBudget;  // pauses this side spins before it sleeps
    };

    static std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment)
    {
        return (value + alignment - 1) & ~(alignment - 1);
    }
    bool CanServeSpan(std::uint32_t bytes, const char* what) const;
    bool WriteWord(std::uint32_t word);
    bool CheckStreamingParameters(std::uint32_t size, std::uint32_t alignment, std::uint32_t chunkSize) const;
    bool GrowForWrite(std::uint32_t start, std::uint32_t end);
    bool WrapIfPastEnd(Side& side, std::uint32_t& start, std::uint32_t& end);
    std::uint32_t ComputeWriteLimit(std::uint32_t readPublished) const;
    std::uint32_t ComputeReadLimit(std::uint32_t writePublished) const;
    bool WriteFits(std::uint32_t end) const;
    void SleepAsWriter(std::uint32_t lastSeenReadPublished);
    void SleepAsReader(std::uint32_t lastSeenWritePublished);
    static void Sleep(Semaphore* semaphore, std::atomic<double>& waitTime);
    void FreeBuffer();

    std::int32_t m_Mode;
    void* m_OwnedBuffer;
    MemoryLabel m_BufferLabel;
    std::int32_t m_SizeHint;
    std::int32_t m_WriteReserve;
    std::uint32_t m_GrowthMinimum;
    std::uint32_t m_SpinCount;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    std::atomic<std::int32_t> m_WriterSleeping;
    std::atomic<std::int32_t> m_ReaderSleeping;
    std::atomic<double> m_ReaderWaitTime;
    std::atomic<double> m_WriterWaitTime;

    alignas(64) std::atomic<std::uint32_t> m_ReadPublished;
    alignas(64) std::atomic<std::uint32_t> m_WritePublished;
    Side m_Reader;
    Side m_Writer;
};
