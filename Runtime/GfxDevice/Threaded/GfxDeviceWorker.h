#pragma once
// GfxDeviceWorker: the render-thread half of the threaded device. It reads
// the client's command stream one command at a time and performs each on the
// real device, turning client-side handles into real objects and storing new
// real objects back into them.
//
// Contract:
// - With a render thread ("OmbraGfxDeviceWorker") the worker is the only
//   reader of the ring and the only user of the real device, except while
//   the main thread holds the device (the ownership commands).
// - Without one it holds the real device and plays display lists on the
//   calling thread.
// - Other threads only read the statistics snapshot (under its mutex) and
//   the reached fence, wait on the three semaphores, push program requests,
//   and ask whether the worker has stopped.
// - A command id it does not handle, or a command whose items the stream
//   refuses, stops the worker: it reports "Gfx command not handled: %d (Last
//   command: %d)", releases every waiter and from then on only drains the
//   ring word by word, executing nothing, until the client is destroyed.
//   Payload bytes are never run as commands.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"

class AtomicQueue;
class GfxDevice;
class Thread;
class ThreadedDisplayList;
struct GpuProgramRequest;

class GfxDeviceWorker
{
public:
    static constexpr int kReleaseInterval = 128;

    GfxDeviceWorker(int maxPlaybackDepth, ThreadedStreamBuffer* mainStream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    virtual void ReportUnhandledCommand(int lastCommand, int command);
    virtual int GetThreadProcessorMask() const { return -1; }
    virtual int GetThreadPriority() const { return 2; }
    // The run loop of the render thread: commands until quit.
    virtual void Run();

    // Creates the real device, and with `threaded` the render thread; the
    // real device or null.
    GfxDevice* Start(GfxDeviceRenderer renderer, bool threaded);
    // Reads and performs one command.
    void RunCommand(ThreadedStreamBuffer& stream);
    // Plays a display list to its end on the calling thread.
    void CallDisplayListNow(ThreadedDisplayList& list);
    void ProcessProgramRequests();
    void PushProgramRequest(GpuProgramRequest* request);
    // Sets the device the worker replays on (creation, tests).
    void SetDevice(GfxDevice* device) { m_Device = device; }

    GfxDevice* GetDevice() const { return m_Device; }
    bool HasThread() const { return m_Thread != nullptr; }
    bool HasStopped() const { return m_Stopped.load(std::memory_order_acquire); }
    std::uint32_t GetReachedFence() const { return m_ReachedFence.load(std::memory_order_acquire); }
    int GetLastCommand() const { return m_LastCommand; }
    int GetPlaybackDepth() const { return m_PlaybackDepth; }
    Semaphore& GetPresentSemaphore() { return m_PresentSemaphore; }
    Semaphore& GetFenceSemaphore() { return m_FenceSemaphore; }
    Semaphore& GetAckSemaphore() { return m_AckSemaphore; }
    // A copy of the statistics of the last synchronisation.
    void CopyStatsSnapshot(GfxDeviceStats& out);
    // Ends the drain of a stopped worker (the client's destructor).
    void EndDrain();
    // Waits for the render thread to end.
    void JoinThread();

private:
    friend void* GfxDeviceWorkerThreadMain(void* userData);
    // One decoder per command, by id (GfxDeviceWorker.cpp): reads the record
    // and calls its body.
    using Decoder = void (*)(GfxDeviceWorker& worker, GfxCommandReader& reader);
    template <class Command>
    static void Decode(GfxDeviceWorker& worker, GfxCommandReader& reader);
    static Decoder FindDecoder(std::uint32_t id);

    // The bodies, one per row of OMBRA_GFX_COMMANDS, in
    // GfxDeviceWorker<Family>.cpp.
#define OMBRA_GFX_WORKER_BODY(Name, Id, Family, ...) \
    void Execute(const GfxCmd##Name& command, GfxCommandReader& reader);
    OMBRA_GFX_COMMANDS(OMBRA_GFX_WORKER_BODY)
#undef OMBRA_GFX_WORKER_BODY

    bool IsReadingRing() const
    {
        return m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded;
    }
    // Signals the main thread that waits for this command (with a render
    // thread; without one the main thread does not wait).
    void Acknowledge();
    // Hands a blocking command's answer to the main thread waiting on the
    // ring: stores it, frees the command's space, then wakes the caller.
    template <class Answer>
    void AnswerFromRing(Answer* destination, const Answer& value, GfxCommandReader& reader)
    {
        if (destination != nullptr)
            *destination = value;
        reader.Release();
        if (IsReadingRing())
            m_AckSemaphore.Signal();
    }
    const std::uint8_t* ReadBufferContents(GfxCommandReader& reader, std::uint64_t length, bool byReference);
    const std::uint8_t* ReadStreamed(GfxCommandReader& reader, std::uint64_t length);
    void EndUpload(GfxCommandReader& reader);
    // The name that follows a debug-name command; null when it is not a
    // terminated string.
    static const char* ReadDebugName(GfxCommandReader& reader, std::int32_t length);
    void CreateSurface(ClientRenderSurface* record, std::int32_t format, const RenderSurfaceBase& description,
                       bool color);
    void Stop(int command);
    void Drain();
    void PopDisplayList();
    // Drops the loop objects and shared objects released since the last CPU
    // fence, through the device (GfxDeviceWorkerFrames.cpp).
    void DropParkedReleases();

    dynamic_array<std::uint8_t> m_ScratchData = dynamic_array<std::uint8_t>(kMemDynamicArray);
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_AckSemaphore;
    std::mutex m_StatsMutex;
    GfxDeviceStats m_StatsSnapshot;
    std::int32_t m_LastCommand = 0;
    GfxDevice* m_Device = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    ThreadedStreamBuffer* m_MainStream = nullptr;
    ThreadedStreamBuffer** m_PlaybackStreams = nullptr;
    ThreadedDisplayList** m_PlaybackLists = nullptr;
    std::int32_t m_PlaybackDepth = 0;
    std::int32_t m_MaxPlaybackDepth = 0;
    std::atomic<std::uint32_t> m_ReachedFence{0};
    bool m_Quit = false;
    std::atomic<bool> m_Stopped{false};
    std::atomic<bool> m_EndDrain{false};
    AtomicQueue* m_ProgramRequests = nullptr;
    // Released through the ring; dropped at the next CPU fence, at quit or
    // when the worker goes.
    struct ParkedRelease
    {
        SharedObject* object = nullptr;
        bool loopObject = false;  // a GfxDeviceAsyncCommand::Arg
    };
    dynamic_array<ParkedRelease> m_ParkedReleases = dynamic_array<ParkedRelease>(kMemGfxDevice);
};

void* GfxDeviceWorkerThreadMain(void* userData);
