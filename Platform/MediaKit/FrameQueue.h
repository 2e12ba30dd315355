#pragma once
// A decode thread a few frames ahead of its consumer: it opens the movie on
// its own thread (so a custom-scheme URL reads through the resource loader
// there), decodes one video stream into pixel buffers and keeps at most
// kCapacity of them queued. The consumer takes frames in order (waiting
// when none is decoded yet), or asks for a seek, which drops what is queued
// and decodes again from the key frame before the time.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/MediaKit/MediaSource.h"

namespace media::detail
{

class FrameQueue
{
public:
    static constexpr size_t kCapacity = 4;

    FrameQueue(AssetURL url, std::shared_ptr<ResourceLoader> loader, int streamIndex, uint32_t pixelFormat, Time start);
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // The frame at the head of the queue without taking it (waits for the
    // decoder); End or Failed once the stream has no more.
    DecodeResult Peek(DecodedFrame& frame);
    DecodeResult Take(DecodedFrame& frame);
    void Seek(const Time& time);
    std::optional<Error> GetError() const;

private:
    void Run();
    DecodeResult Wait(std::unique_lock<std::mutex>& lock);

    AssetURL m_URL;
    std::shared_ptr<ResourceLoader> m_Loader;
    int m_Stream;
    uint32_t m_Format;
    Time m_Start;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<DecodedFrame> m_Frames;
    std::optional<Time> m_SeekRequest;
    uint64_t m_Generation = 0;
    bool m_Ended = false;
    bool m_Stop = false;
    std::optional<Error> m_Error;
    std::thread m_Thread;
};

}  // namespace media::detail
