// The client's operations of the Frames family: frames and presentation,
// fences and waits, thread ownership, read-back, statistics, native
// pointers, plug-in events, displays and surface wrappers.

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

// Drives the frame from the main thread and keeps it in step with the render thread. Commands go
// through the active stream while m_EncodesCommands is true. AcquireThreadOwnership turns that off
// so that the main thread can call the real device itself, and the matching release turns it on
// again. Presents, CPU fences and acknowledgements are the three ways the main thread waits for
// the worker. Objects released during a frame travel through the ring and are followed by the
// fence that EndFrame inserts.
bool GfxDeviceClient::IsReadyToRender()
{
    // With a render thread the answer is yes without asking the device, so a true result does not
    // prove that the device itself is ready.
    return m_UsesRenderThread || m_TargetDevice->IsReadyToRender();
}

void GfxDeviceClient::SyncParallelRecordingCaches()
{
    // The cache may not exist, and then there is nothing to flush. EndFrame calls this only while
    // graphics jobs are off.
    if (ThreadedVertexDeclarationCache* cache = GetThreadedVertexDeclarationCache())
        cache->FlushPendingDeclarations();
}

void GfxDeviceClient::BeginFrame()
{
    ASSERT_MAIN_THREAD();
    SetInsideFrame(true);
    if (m_EncodesCommands)
    {
        // Holds the main thread until the worker has reached the first present since the last
        // BeginFrame, so it cannot run ahead by an unlimited number of frames.
        if (m_PresentPending)
        {
            // A failed render thread may never signal, so the wait is skipped, but the pending
            // flag is still cleared.
            if (!Failed())
                m_WorkerObject->GetPresentSemaphore().WaitForSignal();
            m_PresentPending = false;
        }
        Emit(GfxCmdBeginFrame{});
    }
    else
        m_TargetDevice->BeginFrame();
    // Copied once per frame, so GetFrameToken can answer from the client without touching the
    // device.
    m_FrameToken = m_TargetDevice->GetFrameToken();
}

void GfxDeviceClient::EndFrame()
{
    ASSERT_MAIN_THREAD();
    // An EndFrame without an open frame does nothing, so calling it twice is harmless.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    if (m_EncodesCommands)
        Emit(GfxCmdEndFrame{});
    else
        m_TargetDevice->EndFrame();
    // The fence after which the render thread drops what this frame released.
    if (m_AsyncReleasesSinceFence && !IsRecording())
        InsertCPUFence();
    if (!AreGfxGraphicsJobsEnabled())
        SyncParallelRecordingCaches();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrameForDisplay(-1);
}

void GfxDeviceClient::PresentFrameForDisplay(int presentIndex)
{
    ASSERT_MAIN_THREAD();
    // The back buffers start over after a present, so their recorded load state is cleared in both
    // modes.
    m_BackBufferColorRecord->loadState = 0;
    m_BackBufferDepthRecord->loadState = 0;
    if (!m_EncodesCommands)
    {
        // An index of -1 stands for the plain present; any other value names a display.
        if (presentIndex == -1)
            return m_TargetDevice->PresentFrame();
        return m_TargetDevice->PresentFrameForDisplay(presentIndex);
    }
    // Only the first present since the last BeginFrame is waited for.
    const bool signal = !m_PresentPending;
    // With two presents in one frame the first carries signal = true and the second false.
    // BeginFrame waits once, so a second signal would stay in the semaphore and let a later frame
    // through too early.
    m_PresentPending = true;
    ++m_PresentCount;
    Emit(GfxCmdPresentFrame{signal, presentIndex, m_PresentCount}).Publish();
}

bool GfxDeviceClient::IsValidState()
{
    // No device counts as valid, so HandleInvalidState returns early instead of using a null
    // pointer.
    return m_TargetDevice == nullptr || m_TargetDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    ASSERT_MAIN_THREAD();
    if (IsValidState())
        return true;
    // Jobs and the open frame have to be finished before the device is recovered, because their
    // commands must reach the worker while it still owns the device.
    EndAllGeometryJobs();
    const bool frameOpen = IsInsideFrame();
    if (frameOpen)
        EndFrame();
    // Recovery runs on the main thread, so the render thread has to hand over the device for its
    // duration.
    AcquireThreadOwnership();
    const bool recovered = m_TargetDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    // The frame is opened again only if it was open before and recovery succeeded. After a failure
    // it stays closed and the caller gets false.
    if (frameOpen && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::EmptyDeviceHook()
{
    m_TargetDevice->EmptyDeviceHook();
}

void GfxDeviceClient::Flush()
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->Flush();
    Emit(GfxCmdFlush{}).Publish();
}

void GfxDeviceClient::FinishRendering()
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->FinishRendering();
    // Blocks until the render thread has carried out everything recorded so far, unlike Flush,
    // which only publishes its command and returns.
    Emit(GfxCmdFinishRendering{}).Publish();
    WaitForAcknowledgement();
}

// --- fences ------------------------------------------------------------------------------

static std::uint32_t NextFenceId(std::uint32_t fence)
{
    // 0 is what InsertCPUFence returns without a render thread, so it is left out when the number
    // wraps: 0xFFFFFFFF is followed by 1.
    return fence + 1 != 0 ? fence + 1 : 1;
}

std::uint32_t GfxDeviceClient::InsertCPUFence()
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return 0;
    Emit(GfxCmdInsertCPUFence{}).Publish();
    // While recording, the fence command goes into the list and not into the ring, so the releases
    // are still waiting for one and the flag stays set.
    if (!IsRecording())
        m_AsyncReleasesSinceFence = false;
    m_LastCPUFence = NextFenceId(m_LastCPUFence);
    return m_LastCPUFence;
}

// Gives the number the next InsertCPUFence will return, without inserting anything. Waiting on it
// before that call is refused with an error.
std::uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_UsesRenderThread ? NextFenceId(m_LastCPUFence) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(std::uint32_t fence)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return;
    // The signed difference keeps the order right across the wrap. With the last fence at
    // 0xFFFFFFFF, fence 2 gives 3 and counts as not yet inserted; with the last at 7, fence 5
    // gives -2 and may be waited for.
    if (static_cast<std::int32_t>(fence - m_LastCPUFence) > 0)
    {
        ErrorStringFormat("CPU fence is invalid or very old!");
        return;
    }
    // The reached fence is tested again after every signal, since a signal may belong to an
    // earlier fence. With fence 5, a reached value of 4 gives 1 and waits on, and 5 gives 0 and
    // ends the loop.
    while (static_cast<std::int32_t>(fence - m_WorkerObject->GetReachedFence()) > 0 && !Failed())
        m_WorkerObject->GetFenceSemaphore().WaitForSignal();
}

// --- released loop objects ---------------------------------------------------------------------

// Recorded commands may still use the object: with a render thread it is
// dropped there, after the CPU fence that ends the frame (never inside a
// display list, whose replays would drop it again). Without one, or once the
// render thread has stopped, it goes at once.
template <class Command, class Object>
void GfxDeviceClient::ReleaseThroughRing(Object* object, void (GfxDevice::*releaseNow)(Object*))
{
    ASSERT_MAIN_THREAD();
    if (object == nullptr)
        return;
    if (!m_UsesRenderThread || Failed())
        return (m_TargetDevice->*releaseNow)(object);
    // The command is written to the ring of context 0 even while a list is being recorded, and the
    // previous stream is put back afterwards.
    ThreadedStreamBuffer* previous = m_ActiveStream;
    m_ActiveStream = m_StreamContexts[0].m_Stream;
    Emit(Command{object});
    m_ActiveStream = previous;
    // Makes the next EndFrame outside a recording insert the fence that these releases wait for.
    m_AsyncReleasesSinceFence = true;
}

void GfxDeviceClient::ReleaseAsyncArg(GfxDeviceAsyncCommand::Arg* loop)
{
    ReleaseThroughRing<GfxCmdReleaseAsyncArg>(loop, &GfxDevice::ReleaseAsyncArg);
}

void GfxDeviceClient::ReleaseAsyncObject(SharedObject* object)
{
    ReleaseThroughRing<GfxCmdReleaseAsyncObject>(object, &GfxDevice::ReleaseAsyncObject);
}

// --- thread ownership ----------------------------------------------------------------------

// Ownership changes always go through the ring, also while recording: they
// happen now, not when a list is played.
void GfxDeviceClient::SendOwnershipCommand(GfxCommand id)
{
    ThreadedStreamBuffer* previous = m_ActiveStream;
    m_ActiveStream = m_StreamContexts[0].m_Stream;
    // Published before the wait, or the worker would never see the command and the main thread
    // would wait for good. On return the worker has carried out its side of the change.
    Begin(id).Publish();
    WaitForAcknowledgement();
    m_ActiveStream = previous;
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return;
    // Calls nest: only the step from 0 to 1 talks to the render thread, deeper ones just count.
    if (m_OwnershipLevel++ > 0)
        return;
    // The render thread gives the device up first, and only then does the main thread take it, so
    // the two never hold it together. Encoding is turned off last.
    SendOwnershipCommand(kGfxCmdAcquireThreadOwnership);
    m_TargetDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    m_EncodesCommands = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return;
    // A level of 2 drops to 1 and returns here. A level of 1 drops to 0 and hands the device back.
    // A level of 0 becomes -1 and is reported below.
    if (m_OwnershipLevel-- > 1)
        return;
    if (m_OwnershipLevel < 0)
    {
        // Put back to 0, so one call too many does not upset the next matched pair.
        m_OwnershipLevel = 0;
        ErrorStringFormat("ReleaseThreadOwnership called without a matching AcquireThreadOwnership");
        return;
    }
    // The reverse of acquiring: the main thread lets go before the render thread is told to take
    // the device.
    m_TargetDevice->ReleaseThreadOwnership();
    m_EncodesCommands = true;
    SendOwnershipCommand(kGfxCmdReleaseThreadOwnership);
}

// --- read-back and contexts ------------------------------------------------------------------

bool GfxDeviceClient::ReadbackImage(int x, int y, int width, int height, ImageReference* destination)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ReadbackImage(x, y, width, height, destination);
    bool answer = false;
    // The worker writes its result into a local variable through this address, so the function
    // must not return before the acknowledgement.
    Emit(GfxCmdReadbackImage{x, y, width, height, destination, &answer}).Publish();
    WaitForAcknowledgement();
    return answer;
}

bool GfxDeviceClient::ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                                          int destinationY)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ReadPixelsIntoImage(image, x, y, width, height, destinationX, destinationY);
    bool answer = false;
    // Waits for the same reason as ReadbackImage: both image and answer are passed by address.
    Emit(GfxCmdReadPixelsIntoImage{image, x, y, width, height, destinationX, destinationY, &answer}).Publish();
    WaitForAcknowledgement();
    return answer;
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    ASSERT_MAIN_THREAD();
    auto* color = AsClientSurface(GetBackBufferColorSurface().object);
    auto* depth = AsClientSurface(GetBackBufferDepthSurface().object);
    if (!m_EncodesCommands)
    {
        m_TargetDevice->SetActiveContext(context);
        // A new context brings new back buffers. The client's surface records stay the same
        // objects and are only pointed at the new real ones, so pointers held elsewhere remain
        // valid.
        color->real.store(m_TargetDevice->GetBackBufferColorSurface().object, std::memory_order_release);
        depth->real.store(m_TargetDevice->GetBackBufferDepthSurface().object, std::memory_order_release);
        return;
    }
    // The worker is given both records, and the wait makes sure the change is complete before the
    // main thread goes on.
    Emit(GfxCmdSetActiveContext{context, color, depth}).Publish();
    WaitForAcknowledgement();
}

// --- statistics ------------------------------------------------------------------------------

void GfxDeviceClient::ResetFrameStats()
{
    ASSERT_MAIN_THREAD();
    // The client's own counters are reset here at once; the real device's follow when the command
    // runs.
    GetFrameStats().ResetClientFrameCounters();
    if (!m_EncodesCommands)
        return m_TargetDevice->ResetFrameStats();
    Emit(GfxCmdResetFrameStats{});
}

void GfxDeviceClient::BeginFrameStats()
{
    ASSERT_MAIN_THREAD();
    m_BackBufferColorRecord->loadState = 0;
    m_BackBufferDepthRecord->loadState = 0;
    GfxDevice::BeginFrameStats();
    if (!m_EncodesCommands)
        return m_TargetDevice->BeginFrameStats();
    // Starts the wait time from zero so that EndFrameStats subtracts only what was spent waiting
    // since this call.
    m_ActiveStream->ResetWriterWaitTime();
    Emit(GfxCmdBeginFrameStats{});
}

void GfxDeviceClient::EndFrameStats()
{
    ASSERT_MAIN_THREAD();
    GfxDevice::EndFrameStats();
    if (!m_EncodesCommands)
        return m_TargetDevice->EndFrameStats();
    // Time spent waiting for room in the stream is not the client's own work. With 10 measured and
    // 3 spent waiting, 7 remain.
    GetFrameStats().m_ClientFrameTime -= static_cast<float>(m_ActiveStream->GetWriterWaitTime());
    Emit(GfxCmdEndFrameStats{});
}

void GfxDeviceClient::SaveDrawStats()
{
    ASSERT_MAIN_THREAD();
    GfxDevice::SaveDrawStats();
    if (!m_EncodesCommands)
        return m_TargetDevice->SaveDrawStats();
    Emit(GfxCmdSaveDrawStats{});
}

void GfxDeviceClient::RestoreDrawStats()
{
    ASSERT_MAIN_THREAD();
    GfxDevice::RestoreDrawStats();
    if (!m_EncodesCommands)
        return m_TargetDevice->RestoreDrawStats();
    Emit(GfxCmdRestoreDrawStats{});
}

void GfxDeviceClient::SynchronizeStats()
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return GetFrameStats().CopyAllFrom(m_TargetDevice->GetFrameStats());
    // The snapshot is copied before the command is sent and nothing is waited for, so the numbers
    // can lag behind what has been recorded.
    m_WorkerObject->CopyStatsSnapshot(GetFrameStats());
    Emit(GfxCmdSynchronizeStats{});
}

// --- the real device's own answers ----------------------------------------------------------

void GfxDeviceClient::ReloadResources() {}

void GfxDeviceClient::WakeRenderThread()
{
    // Wakes the reader of the ring of context 0, whatever stream is active at the moment.
    if (m_UsesRenderThread)
        m_StreamContexts[0].m_Stream->WakeReader();
}

int GfxDeviceClient::GetDefaultRenderTextureFormat()
{
    return m_TargetDevice->GetDefaultRenderTextureFormat();
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat()
{
    return m_TargetDevice->GetDefaultHDRRenderTextureFormat();
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    // The device is asked from the main thread, so the render thread must let go of it first. This
    // costs a wait on each side of the call unless ownership is already held, and without a render
    // thread both calls do nothing.
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeDevicePointer();
    ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    // The lookup of the real buffer comes after ownership is taken, when the render thread has
    // worked through the commands before it, including the one that creates the buffer.
    void* answer = m_TargetDevice->GetNativeVertexBufferPointer(RealBufferOf(buffer));
    ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeIndexBufferPointer(RealBufferOf(buffer));
    ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return nullptr;
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeComputeBufferPointer(buffer);
    ReleaseThreadOwnership();
    return answer;
}

RenderSurfaceBase* GfxDeviceClient::GetRealRenderSurface(RenderSurfaceBase* surface)
{
    return RealSurfaceOf(surface);
}

bool GfxDeviceClient::QueryDeviceOption()
{
    return m_TargetDevice->QueryDeviceOption();
}

void* GfxDeviceClient::GetFrameToken()
{
    return m_FrameToken;
}

bool GfxDeviceClient::ResetsDynamicResourcesAtFrameEnd()
{
    // Follows the same switch EndFrame uses when it decides whether to flush the recording caches.
    return !AreGfxGraphicsJobsEnabled();
}

// --- plug-ins and displays -------------------------------------------------------------------

void GfxDeviceClient::IssuePluginEvent(int eventID)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->IssuePluginEvent(eventID);
    Emit(GfxCmdIssuePluginEvent{eventID});
}

void GfxDeviceClient::IssuePluginEventCallback(PluginRenderEventFunc callback, int eventID)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->IssuePluginEventCallback(callback, eventID);
    Emit(GfxCmdIssuePluginEventCallback{callback, eventID});
}

void GfxDeviceClient::SendVRDeviceEvent(int event, int data)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SendVRDeviceEvent(event, data);
    Emit(GfxCmdSendVRDeviceEvent{event, data});
}

bool GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
    {
        m_TargetDevice->SetActiveDisplay(displayIndex);
        // The device's own answer is not passed on. In both modes true only means that the request
        // was made.
        return true;
    }
    Emit(GfxCmdSetActiveDisplay{displayIndex}).Publish();
    return true;
}

// --- state transfer and surface wrappers -----------------------------------------------------

void GfxDeviceClient::CopyStateFrom(GfxDevice& other)
{
    // Copying from itself would otherwise clear the bound surfaces below.
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    // Bindings are not taken over from the other device, so the surfaces have to be bound again
    // after a copy.
    std::fill(std::begin(m_BoundColorSurfaces), std::end(m_BoundColorSurfaces), nullptr);
    m_BoundDepthSurface = nullptr;
    m_BoundColorCount = 0;
    // The cached sRGB write state exists only on another client. For any other kind of device this
    // client keeps its own value.
    if (auto* client = dynamic_cast<GfxDeviceClient*>(&other))
        m_CachedSRGBWrite = client->m_CachedSRGBWrite;
}

RenderSurfaceBase* GfxDeviceClient::CreateSurfaceWrapper()
{
    return OMBRA_NEW(ClientRenderSurface, kMemGfxDevice)();
}

void GfxDeviceClient::FillSurfaceWrapper(RenderSurfaceBase** wrapper, RenderSurfaceBase* surface, int value)
{
    if (wrapper == nullptr || *wrapper == nullptr || surface == nullptr)
        return;
    ClientRenderSurface* record = AsClientSurface(*wrapper);
    // Only the base part is overwritten; the assignment through the base reference leaves the
    // record's own fields alone, and they are set one by one below.
    static_cast<RenderSurfaceBase&>(*record) = *surface;
    // The wrapper points to the given surface without owning it, so the surface must outlive this
    // use of the wrapper.
    record->real.store(surface, std::memory_order_release);
    record->value = value;
    record->loadState = 0;
}

void GfxDeviceClient::ReleaseSurfaceWrapper(RenderSurfaceBase** wrapper)
{
    if (wrapper == nullptr || *wrapper == nullptr)
        return;
    // Deletes the wrapper alone and leaves the real surface alive. The memory label has to match
    // the one used in CreateSurfaceWrapper.
    OMBRA_DELETE(AsClientSurface(*wrapper), kMemGfxDevice);
    *wrapper = nullptr;
}
