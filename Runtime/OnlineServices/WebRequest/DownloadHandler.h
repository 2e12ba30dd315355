#pragma once
// Where the received bytes of a web request go.
//
// DownloadHandler is the sink's interface; DownloadHandlerBuffer keeps the
// bytes in memory. The platform layer creates one buffer per request (memory
// label "WebRequest", reference count 1: the creator's), calls it from its
// connection thread in this order -- response status and headers (then
// SetResponseArrived), ReceiveContentLength when the response announces a
// length, ReceiveData per block, CompleteContent when the connection ends --
// while the main thread reads progress, size and data.
//
// Contract:
// - Reference counted (SharedObject); Release drops one reference and the last
//   one destroys the handler and frees it with the label "WebRequest", so
//   handlers are made with OMBRA_NEW(..., kMemWebRequest).
// - Appends and reads of the bytes exclude each other through the buffer's
//   data lock: GetData's pointer stays valid only while LockData is held, or
//   once IsDone is true (nothing is appended after CompleteContent). Sizes,
//   counters, progress and flags may be read at any time without the lock.
// - Downloads are bounded, whatever the server says: an announced length (or
//   an archive's size hint) reserves at most kMaxReservation bytes at once,
//   and the buffer then grows as bytes arrive; a block that would take the
//   body past kMaxBodySize is refused (ReceiveData returns 0), nothing more
//   is buffered and HasExceededMaximumSize turns true. The platform layer
//   fails such a download with kDownloadTooLargeError.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

// The error text of a download refused past the maximum body size.
inline constexpr const char* kDownloadTooLargeError =
    "The download was stopped: its body is larger than the maximum of 512 MiB";

class DownloadHandler : public SharedObject
{
public:
    // Drops one reference; the last one destroys the handler (label "WebRequest").
    void Release();

    // Accepts a block of the body; returns the count accepted.
    virtual size_t ReceiveData(const void* bytes, size_t length) = 0;
    // The length the response announced.
    virtual void ReceiveContentLength(uint64_t length) = 0;
    // The connection ended: no more bytes come.
    virtual void CompleteContent() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint64_t GetContentLength() = 0;
    virtual uint64_t GetDataSize() = 0;
    // 0 to 1.
    virtual float GetProgress() = 0;
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

    // The response's status and headers have arrived (set by the platform
    // layer after it stored them, so a reader that sees the flag sees them).
    void SetResponseArrived() { m_ResponseArrived.store(true, std::memory_order_release); }
    bool HasResponseArrived() const { return m_ResponseArrived.load(std::memory_order_acquire); }

protected:
    DownloadHandler() = default;
    ~DownloadHandler() override = default;

    void MarkDone() { m_Done.store(true, std::memory_order_release); }

private:
    std::atomic<bool> m_ResponseArrived{false};
    std::atomic<bool> m_Done{false};
};

class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr uint64_t kMaxReservation = uint64_t(16) << 20;  // 16 MiB
    static constexpr uint64_t kMaxBodySize = uint64_t(512) << 20;    // 512 MiB

    DownloadHandlerBuffer();
    ~DownloadHandlerBuffer() override;

    // Appends (growing by doubling); refuses a block past kMaxBodySize.
    size_t ReceiveData(const void* bytes, size_t length) override;
    // Stores the announced length and reserves up to kMaxReservation of it
    // (the reservation only grows).
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    // Valid under LockData, or once done.
    const uint8_t* GetData() override;
    // The announced length; before one was announced, the array's capacity.
    uint64_t GetContentLength() override;
    uint64_t GetDataSize() override;
    // 1 when done; else held / announced length (or / capacity before a
    // length was announced, 0 without capacity), at most 1.
    float GetProgress() override;

    // Every byte handed to ReceiveData, refused ones included.
    uint64_t GetReceivedCount() const { return m_ReceivedCount.load(std::memory_order_relaxed); }
    bool HasExceededMaximumSize() const { return m_Exceeded.load(std::memory_order_acquire); }
    // Lowers the maximum body size (tests: the real one needs 512 MiB).
    // Before the first block.
    void SetMaximumBodySize(uint64_t maximum) { m_MaxBodySize = std::min(maximum, kMaxBodySize); }

    // The data lock (recursive): held across a read of partial data.
    void LockData() { m_DataMutex.Lock(); }
    void UnlockData() { m_DataMutex.Unlock(); }

private:
    Mutex m_DataMutex;
    dynamic_array<uint8_t> m_Data;
    std::atomic<uint64_t> m_Size{0};
    std::atomic<uint64_t> m_Capacity{0};
    std::atomic<uint64_t> m_AnnouncedLength{0};
    std::atomic<uint64_t> m_ReceivedCount{0};
    std::atomic<bool> m_Exceeded{false};
    uint64_t m_MaxBodySize = kMaxBodySize;
};
