// GfxDeviceWorker: the render thread's loop, the dispatch of commands to
// their bodies, and the reads several bodies share. The bodies themselves are
// in GfxDeviceWorker<Family>.cpp, one per row of the command table.

#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

// Runs the client's commands against the real device, on a render thread or on the calling thread.
// Start creates the device, and Run then hands the current stream to RunCommand, which reads an
// id, looks up its decoder and lets the decoder call the matching Execute. Display lists nest by
// switching m_CurrentStream to a playback stream, and PopDisplayList switches it back. A failure
// at any step ends in Stop, which wakes the waiters; a render thread then goes on in Drain.
// Program requests arrive beside the stream, through an atomic queue.
GfxDeviceWorker::GfxDeviceWorker(int maxPlaybackDepth, ThreadedStreamBuffer* mainStream)
    : m_CurrentStream(mainStream), m_MainStream(mainStream), m_MaxPlaybackDepth(maxPlaybackDepth)
{
    m_PlaybackStreams = static_cast<ThreadedStreamBuffer**>(
        OMBRA_MALLOC(kMemGfxThread, sizeof(ThreadedStreamBuffer*) * static_cast<std::size_t>(maxPlaybackDepth)));
    m_PlaybackLists = static_cast<ThreadedDisplayList**>(
        OMBRA_MALLOC(kMemGfxThread, sizeof(ThreadedDisplayList*) * static_cast<std::size_t>(maxPlaybackDepth)));
    for (int i = 0; i < maxPlaybackDepth; ++i)
    {
        m_PlaybackStreams[i] = OMBRA_NEW(ThreadedStreamBuffer, kMemGfxThread)();
        m_PlaybackLists[i] = nullptr;
    }
    m_ProgramRequests = CreateAtomicQueue();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The thread has to end first, since everything below is state it uses. Parked releases come
    // next because they go through the device, which must still exist.
    JoinThread();
    DropParkedReleases();
    if (m_Device != nullptr)
    {
        SetRealGfxDeviceThreadOwnership();
        // A device made by Start is registered globally and is destroyed through that
        // registration. One that was only given to SetDevice is deleted directly.
        if (GetUncheckedRealGfxDevice() == m_Device)
            DestroyRealGfxDevice();
        else
            delete m_Device;
        m_Device = nullptr;
    }
    for (int i = 0; i < m_MaxPlaybackDepth; ++i)
        OMBRA_DELETE(m_PlaybackStreams[i], kMemGfxThread);
    OMBRA_FREE(kMemGfxThread, m_PlaybackStreams);
    OMBRA_FREE(kMemGfxThread, m_PlaybackLists);
    // With m_Device null by now, requests still queued get a null program and their callers are
    // woken. This must happen before the queue is destroyed.
    ProcessProgramRequests();
    DestroyAtomicQueue(m_ProgramRequests);
}

GfxDevice* GfxDeviceWorker::Start(GfxDeviceRenderer renderer, bool threaded)
{
    GfxDevice* device = CreateRealGfxDevice(renderer);
    if (device == nullptr)
        return nullptr;
    // Set before the thread runs, because GfxDeviceWorkerThreadMain reads m_Device at once. If
    // creation fails, neither the device nor the thread is set.
    m_Device = device;
    SetRealGfxDevice(device);
    if (threaded)
    {
        m_Thread = OMBRA_NEW(Thread, kMemGfxThread)();
        m_Thread->SetTempAllocatorSize(256 * 1024);
        m_Thread->SetName("OmbraGfxDeviceWorker");
        // This thread gives the device up before the new one starts, so that the acquire in
        // GfxDeviceWorkerThreadMain finds it free.
        device->ReleaseThreadOwnership();
        m_Thread->Run(GfxDeviceWorkerThreadMain, this, 0, GetThreadProcessorMask());
        m_Thread->SetPriority(static_cast<ThreadPriority>(GetThreadPriority()));
    }
    return device;
}

void GfxDeviceWorker::JoinThread()
{
    if (m_Thread == nullptr)
        return;
    m_Thread->WaitForExit(true);
    OMBRA_DELETE(m_Thread, kMemGfxThread);
    m_Thread = nullptr;
}

void* GfxDeviceWorkerThreadMain(void* userData)
{
    auto* worker = static_cast<GfxDeviceWorker*>(userData);
    // The role must be in place before Run, since RunCommand asserts that it is on the render
    // thread.
    ScopedThreadRole role(ThreadRole::Render);
    worker->m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    if (worker->m_Device->IsThreadable())
        static_cast<GfxThreadableDevice*>(worker->m_Device)->NotifyRenderThreadBinding(true);
    worker->Run();
    return nullptr;
}

void GfxDeviceWorker::ReportUnhandledCommand(int lastCommand, int command)
{
    ErrorStringFormat("Gfx command not handled: %d (Last command: %d)", command, lastCommand);
}

void GfxDeviceWorker::Run()
{
    const bool fromRing = m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded;
    const std::uint32_t ringSize = m_MainStream->GetBufferSize();
    std::uint32_t releasedAt = m_MainStream->GetReadPosition();
    int count = 0;
    while (!m_Quit && !HasStopped())
    {
        RunCommand(*m_CurrentStream);
        if (!fromRing)
            continue;
        // Consumed space goes back every 128 commands, and sooner when a
        // quarter of the ring has been read: a small ring would otherwise
        // fill with space the writer waits for.
        const std::uint32_t position = m_MainStream->GetReadPosition();
        // Handles the wrap of the ring. With a ring of 1024, releasedAt 900 and position 140, the
        // bytes read are 140 + 1024 - 900 = 264, which is above a quarter (256), so the space is
        // released.
        const std::uint32_t used = position >= releasedAt ? position - releasedAt : position + ringSize - releasedAt;
        if (++count == kReleaseInterval || used > ringSize / 4)
        {
            m_CurrentStream->ReadReleaseData();
            count = 0;
            releasedAt = position;
        }
    }
    // A plain quit leaves here without draining. Only a stopped worker with its own thread drains,
    // as its client may still be writing to the ring.
    if (HasStopped() && m_Thread != nullptr)
        Drain();
}

void GfxDeviceWorker::Stop(int command)
{
    ReportUnhandledCommand(m_LastCommand, command);
    // Unwinds each list being played, so that its reference is dropped and m_CurrentStream is the
    // main stream again.
    while (m_PlaybackDepth > 0)
        PopDisplayList();
    // Set before the requests are answered and the semaphores signalled: ProcessProgramRequests
    // then answers with null, and a woken thread that asks HasStopped sees true.
    m_Stopped.store(true, std::memory_order_seq_cst);
    ProcessProgramRequests();
    m_AckSemaphore.Signal();
    m_PresentSemaphore.Signal();
    m_FenceSemaphore.Signal();
}

void GfxDeviceWorker::Drain()
{
    // Nothing more is executed: the ring is consumed word by word so that the
    // main thread never blocks on it, and program requests are answered
    // with null.
    while (!m_EndDrain.load(std::memory_order_acquire))
    {
        // The flag is tested only between words. A null read pointer also ends the drain.
        if (m_MainStream->GetReadPointer(4, 4) == nullptr)
            break;
        m_MainStream->ReadReleaseData();
        ProcessProgramRequests();
    }
}

void GfxDeviceWorker::EndDrain()
{
    // The release store pairs with the acquire load in Drain.
    m_EndDrain.store(true, std::memory_order_release);
}

void GfxDeviceWorker::CopyStatsSnapshot(GfxDeviceStats& out)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    out.CopyAllFrom(m_StatsSnapshot);
}

// The queue carries the pointer and not a copy, so the request, its result slot and its semaphore
// must stay alive until done is signalled.
void GfxDeviceWorker::PushProgramRequest(GpuProgramRequest* request)
{
    AtomicQueueNode* node = AllocateAtomicQueueNode();
    node->SetData(0, request);
    m_ProgramRequests->Enqueue(node);
}

void GfxDeviceWorker::ProcessProgramRequests()
{
    while (AtomicQueueNode* node = m_ProgramRequests->Dequeue())
    {
        auto* request = static_cast<GpuProgramRequest*>(node->Data(0));
        GpuProgram* program = nullptr;
        // The program stays null when the worker has stopped or has no device, but the result is
        // stored and the caller woken all the same.
        if (!HasStopped() && m_Device != nullptr)
            program = m_Device->CreateGpuProgram(request->programType, request->source.data(), request->source.size(),
                                                 *request->createInfo);
        *request->result = program;
        // The result is written before this signal. After it the caller may destroy the request,
        // so only the queue node is touched from here on.
        request->done->Signal();
        FreeAtomicQueueNode(node);
    }
}

void GfxDeviceWorker::CallDisplayListNow(ThreadedDisplayList& list)
{
    // The depth indexes both playback arrays, so it must stay below their size: with a maximum of
    // 8, calls at depths 0 to 7 play and one at depth 8 is refused.
    if (m_PlaybackDepth >= m_MaxPlaybackDepth)
    {
        ErrorStringFormat("Display lists nest deeper than %d levels; the call is not played", m_MaxPlaybackDepth);
        return;
    }
    // This reference keeps the command data alive while the stream reads it; PopDisplayList drops
    // it.
    list.AddRef();
    const int outer = m_PlaybackDepth;
    m_PlaybackLists[m_PlaybackDepth] = &list;
    ThreadedStreamBuffer* stream = m_PlaybackStreams[m_PlaybackDepth];
    stream->CreateReadOnly(list.GetCommandData(), static_cast<std::uint32_t>(list.GetCommands().size()));
    m_CurrentStream = stream;
    ++m_PlaybackDepth;
    // Runs until this list has been popped, including lists it calls. Entered at depth 1, the list
    // plays at depth 2, a nested one at 3, and the loop ends when the depth is back at 1.
    while (m_PlaybackDepth > outer && !HasStopped())
        RunCommand(*m_CurrentStream);
    if (HasStopped())
        m_Stopped.store(false, std::memory_order_release);  // without a render thread the client goes on
}

void GfxDeviceWorker::PopDisplayList()
{
    // Decremented first, so that the depth is the index of the list that ends. The caller must
    // make sure that a list is playing.
    --m_PlaybackDepth;
    ThreadedDisplayList* list = m_PlaybackLists[m_PlaybackDepth];
    m_PlaybackLists[m_PlaybackDepth] = nullptr;
    m_PlaybackStreams[m_PlaybackDepth]->Destroy();
    if (list != nullptr)
        ReleaseSharedObject(list, kMemGfxDevice);
    // Goes back to the enclosing list, or to the main stream when the outermost list ends.
    m_CurrentStream = m_PlaybackDepth > 0 ? m_PlaybackStreams[m_PlaybackDepth - 1] : m_MainStream;
    if (m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
        m_CurrentStream->ReadReleaseData();
}

const std::uint8_t* GfxDeviceWorker::ReadStreamed(GfxCommandReader& reader, std::uint64_t length)
{
    // The command's items before the block are handed back first: the
    // writer may need the whole ring for the chunks.
    if (m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
        reader.Release();
    // The scratch block is shared by all streamed reads, so the pointer returned here is good only
    // until the next one. Pointers into the ring taken earlier are no longer valid either.
    m_ScratchData.resize_uninitialized(static_cast<std::size_t>(length));
    if (!reader.Streamed(m_ScratchData.data(), static_cast<std::uint32_t>(length)))
        return nullptr;
    return m_ScratchData.data();
}

const std::uint8_t* GfxDeviceWorker::ReadBufferContents(GfxCommandReader& reader, std::uint64_t length,
                                                        bool byReference)
{
    if (byReference)
    {
        // Only an address is in the stream; the bytes stay in the caller's memory and must remain
        // there until this command has run.
        const auto* address = reader.Address<const std::uint8_t>();
        if (m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
            reader.Release();
        return address;
    }
    if (length > 0xFFFFFFFFull)
        length = 0;
    // Outside a display list the block comes in chunks through ReadStreamed. Within a list it is
    // read with Bytes, directly from the list's own data.
    if (length != 0 && m_PlaybackDepth == 0)
        return ReadStreamed(reader, length);
    if (m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
        reader.Release();
    return reader.Bytes(static_cast<std::size_t>(length));
}

void GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    // With a render thread, only that thread replays commands.
    if (HasThread())
        ASSERT_RENDER_THREAD();
    GfxCommandReader reader(stream);
    const std::uint32_t id = reader.Id();
    if (reader.HasFailed())
        return Stop(0);
    const Decoder decoder = FindDecoder(id);
    if (decoder == nullptr)
        return Stop(static_cast<int>(id));
    decoder(*this, reader);
    // Also catches a body that calls reader.Fail() itself, which is how the compute bodies turn
    // down a bad count.
    if (reader.HasFailed())
        return Stop(static_cast<int>(id));
    // Updated only after success, so the report in Stop names the last command that completed.
    m_LastCommand = static_cast<std::int32_t>(id);
}

// --- dispatch ------------------------------------------------------------------------

template <class Command>
void GfxDeviceWorker::Decode(GfxDeviceWorker& worker, GfxCommandReader& reader)
{
    // Held by value, so that a body can release the ring space of its command and still use the
    // record.
    const Command command = reader.CommandRecord<Command>();
    if (!reader.HasFailed())
        worker.Execute(command, reader);
}

GfxDeviceWorker::Decoder GfxDeviceWorker::FindDecoder(std::uint32_t id)
{
    // Built once from the command table: an entry per id from the first to
    // the last command, null in the gaps.
    static constexpr auto kDecoders = [] {
        std::array<Decoder, kGfxCmdLast - kGfxCmdFirst + 1> table{};
#define OMBRA_GFX_DECODER(Name, Id, Family, ...) table[Id - kGfxCmdFirst] = &Decode<GfxCmd##Name>;
        OMBRA_GFX_COMMANDS(OMBRA_GFX_DECODER)
#undef OMBRA_GFX_DECODER
        return table;
    }();
    // The range is tested before the table is indexed. Ids outside it and ids in the gaps both
    // give null, and RunCommand stops on that.
    return id >= kGfxCmdFirst && id <= kGfxCmdLast ? kDecoders[id - kGfxCmdFirst] : nullptr;
}

void GfxDeviceWorker::Acknowledge()
{
    if (m_Thread != nullptr)
        m_AckSemaphore.Signal();
}

const char* GfxDeviceWorker::ReadDebugName(GfxCommandReader& reader, std::int32_t length)
{
    // A negative length would become a huge size in the cast below. The length includes the
    // terminator: "abc" comes with length 4, and bytes[3] must be 0.
    length = std::max(length, 0);
    const std::uint8_t* bytes = reader.Bytes(static_cast<std::size_t>(length));
    if (bytes == nullptr || bytes[length - 1] != 0)
        return nullptr;
    return reinterpret_cast<const char*>(bytes);
}
