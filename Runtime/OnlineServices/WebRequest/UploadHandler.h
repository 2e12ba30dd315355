#pragma once
// Where the body of a web request comes from.
//
// UploadHandler is the source's interface; UploadHandlerRaw sends a private
// copy of bytes given at construction. The platform layer reads the body from
// its connection thread (Read, ResetPosition when a redirected or resent
// request reads it again) and reports what was sent (ReportBytesSent); the
// main thread reads the progress.
//
// Contract:
// - Reference counted like DownloadHandler: made with OMBRA_NEW(...,
//   kMemWebRequest), the creator holds the first reference, the last Release
//   frees it with the label "WebRequest".
// - Read returns kReadFailed when the handler holds no body; the connection
//   layer fails a request whose body read returns it.
// - The read position is atomic: GetPosition and GetProgress may be called
//   from any thread while another reads.

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Memory/SharedObject.h"

class UploadHandler : public SharedObject
{
public:
    // Read's result without a body: the 32-bit all-ones value.
    static constexpr uint64_t kReadFailed = 0xFFFFFFFFu;

    void Release();

    virtual void ResetPosition() = 0;
    // Copies up to size × count bytes from the read position into buffer and
    // advances it; the count copied, 0 at the end, kReadFailed without body.
    virtual uint64_t Read(void* buffer, uint64_t size, uint64_t count) = 0;
    virtual uint64_t GetRemaining() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint64_t GetPosition() = 0;
    // 0 to 1.
    virtual float GetProgress() = 0;
    // The connection layer's count of body bytes sent so far.
    virtual void ReportBytesSent(uint64_t count) {}

protected:
    UploadHandler() = default;
    ~UploadHandler() override = default;
};

class UploadHandlerRaw : public UploadHandler
{
public:
    // Copies the body (16-byte aligned, label "WebRequest"); null bytes or a
    // length of 0 make a handler without body.
    UploadHandlerRaw(const void* bytes, uint64_t length);
    ~UploadHandlerRaw() override;

    void ResetPosition() override { m_Position.store(0, std::memory_order_relaxed); }
    uint64_t Read(void* buffer, uint64_t size, uint64_t count) override;
    uint64_t GetRemaining() override;
    const uint8_t* GetData() override { return m_Body; }
    uint64_t GetPosition() override { return m_Position.load(std::memory_order_relaxed); }
    // position / length; 1 for a length of 0.
    float GetProgress() override;

    uint64_t GetLength() const { return m_Length; }

private:
    uint8_t* m_Body = nullptr;
    uint64_t m_Length = 0;
    std::atomic<uint64_t> m_Position{0};
};
