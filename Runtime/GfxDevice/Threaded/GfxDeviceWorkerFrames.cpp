// The worker's bodies of the Frames family: frames and presentation, fences
// and waits, read-back, statistics, display lists, thread ownership, plug-in
// events and displays.

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

// Runs the commands that pace the worker against the client: frames, presentation, fences,
// read-back, statistics and ownership of the device. Where the client waits for a result, the body
// first does the work and stores the answer, then signals, so the order inside these bodies
// matters. Asynchronous objects are not released at once but parked in m_ParkedReleases, which the
// next CPU fence or the quit command empties. A display list call points m_CurrentStream at the
// list's own bytes and raises m_PlaybackDepth, until the list's end command pops it again.
void GfxDeviceWorker::Execute(const GfxCmdBeginFrame&, GfxCommandReader&)
{
    m_Device->BeginFrame();
}

void GfxDeviceWorker::Execute(const GfxCmdEndFrame&, GfxCommandReader&)
{
    m_Device->EndFrame();
}

void GfxDeviceWorker::Execute(const GfxCmdPresentFrame& command, GfxCommandReader& reader)
{
    // The value -1 selects the plain present. Any other value, 0 included, is passed on as a
    // display's index.
    if (command.presentIndex == -1)
        m_Device->PresentFrame();
    else
        m_Device->PresentFrameForDisplay(command.presentIndex);
    // The signal follows the present call, so a thread it wakes knows that the call has returned.
    // It is sent only on request, since unclaimed signals would add up in the semaphore and let
    // later waits through too early.
    if (command.signal)
        m_PresentSemaphore.Signal();
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdFlush&, GfxCommandReader& reader)
{
    m_Device->Flush();
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdFinishRendering&, GfxCommandReader&)
{
    m_Device->FinishRendering();
    // Acknowledged only after FinishRendering has returned; earlier, the waiting client would go
    // on while the device is still finishing.
    Acknowledge();
}

void GfxDeviceWorker::Execute(const GfxCmdInsertCPUFence&, GfxCommandReader& reader)
{
    reader.Release();
    // Every command before the fence has run: nothing recorded uses them now.
    DropParkedReleases();
    // Fence values count up by one and skip 0 when they wrap: after 0xFFFFFFFF comes 1.
    std::uint32_t fence = m_ReachedFence.load(std::memory_order_relaxed) + 1;
    if (fence == 0)
        fence = 1;
    // The value is stored before the semaphore is signalled, so a woken thread finds the new
    // fence. The release order also shows it the work done before the fence, if it loads with
    // acquire.
    m_ReachedFence.store(fence, std::memory_order_release);
    m_FenceSemaphore.Signal();
}

void GfxDeviceWorker::Execute(const GfxCmdReleaseAsyncArg& command, GfxCommandReader&)
{
    // The object is only parked, as work started by earlier commands may still use it. The flag
    // records which release method applies later: true for a loop's argument, false for a plain
    // object.
    if (command.loop != nullptr)
        m_ParkedReleases.push_back(ParkedRelease{command.loop, true});
}

void GfxDeviceWorker::Execute(const GfxCmdReleaseAsyncObject& command, GfxCommandReader&)
{
    if (command.object != nullptr)
        m_ParkedReleases.push_back(ParkedRelease{command.object, false});
}

// Releases what the async commands have parked, by the route each entry's flag selects. Without a
// device the shared reference is dropped directly. The list is cleared at the end, so an entry is
// not released a second time at the next fence.
void GfxDeviceWorker::DropParkedReleases()
{
    for (const ParkedRelease& parked : m_ParkedReleases)
    {
        if (m_Device == nullptr)
            ReleaseSharedObject(parked.object, kMemTempJobAlloc);
        else if (parked.loopObject)
            m_Device->ReleaseAsyncArg(static_cast<GfxDeviceAsyncCommand::Arg*>(parked.object));
        else
            m_Device->ReleaseAsyncObject(parked.object);
    }
    m_ParkedReleases.clear();
}

void GfxDeviceWorker::Execute(const GfxCmdQuit&, GfxCommandReader&)
{
    // Parked objects go first, while the device is still there to take them. The signal comes last
    // because the waiting thread may begin tearing things down as soon as it wakes.
    DropParkedReleases();
    m_Quit = true;
    m_AckSemaphore.Signal();
}

// --- read-back -------------------------------------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdReadbackImage& command, GfxCommandReader& reader)
{
    const GfxCmdReadbackImage& c = command;
    const bool answer = m_Device->ReadbackImage(c.x, c.y, c.width, c.height, c.destination);
    // The answer is written straight into the client's memory. That thread has to wait for the
    // acknowledgement below, both to read a finished value and to keep the memory alive until
    // then.
    if (c.answer != nullptr)
        *c.answer = answer;
    reader.Release();
    Acknowledge();
}

void GfxDeviceWorker::Execute(const GfxCmdReadPixelsIntoImage& command, GfxCommandReader&)
{
    const GfxCmdReadPixelsIntoImage& c = command;
    const bool answer =
        m_Device->ReadPixelsIntoImage(c.image, c.x, c.y, c.width, c.height, c.destinationX, c.destinationY);
    if (c.answer != nullptr)
        *c.answer = answer;
    Acknowledge();
}

void GfxDeviceWorker::Execute(const GfxCmdSetActiveContext& command, GfxCommandReader&)
{
    // The context is switched first, because the back buffer surfaces are fetched from the device
    // afterwards. The client's two records then point at the new surfaces before the
    // acknowledgement lets it go on.
    m_Device->SetActiveContext(command.context);
    if (command.color != nullptr)
        command.color->real.store(m_Device->GetBackBufferColorSurface().object, std::memory_order_release);
    if (command.depth != nullptr)
        command.depth->real.store(m_Device->GetBackBufferDepthSurface().object, std::memory_order_release);
    Acknowledge();
}

// --- statistics ------------------------------------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdResetFrameStats&, GfxCommandReader&)
{
    m_Device->ResetFrameStats();
}

void GfxDeviceWorker::Execute(const GfxCmdBeginFrameStats&, GfxCommandReader&)
{
    m_Device->GetFrameStats().BeginTimer();
    // Reset together with the timer, so that the wait time taken off at the end covers the same
    // span as the measured time.
    m_CurrentStream->ResetReaderWaitTime();
}

void GfxDeviceWorker::Execute(const GfxCmdEndFrameStats&, GfxCommandReader&)
{
    m_Device->GetFrameStats().EndTimer();
    // Time the worker spent waiting for commands is not work. A measured time of 16 with a wait of
    // 5 leaves 11.
    m_Device->GetFrameStats().m_ClientFrameTime -= static_cast<float>(m_CurrentStream->GetReaderWaitTime());
}

void GfxDeviceWorker::Execute(const GfxCmdSaveDrawStats&, GfxCommandReader&)
{
    m_Device->SaveDrawStats();
}

void GfxDeviceWorker::Execute(const GfxCmdRestoreDrawStats&, GfxCommandReader&)
{
    m_Device->RestoreDrawStats();
}

void GfxDeviceWorker::Execute(const GfxCmdSynchronizeStats&, GfxCommandReader&)
{
    // The lock keeps a thread that reads the snapshot under the same mutex from seeing it half
    // copied. The live statistics are prepared first, then copied whole.
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    m_Device->GetFrameStats().PrepareSnapshot();
    m_StatsSnapshot.CopyAllFrom(m_Device->GetFrameStats());
}

// --- display lists -----------------------------------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdCallDisplayList& command, GfxCommandReader& reader)
{
    ThreadedDisplayList* list = command.list;
    if (list == nullptr)
        return reader.Fail();
    // The patch values lie behind the call in the calling stream, so they have to be read before
    // m_CurrentStream is switched to the list.
    list->ApplyPatchValues(reader);
    if (reader.HasFailed())
        return;
    // A call played from inside another list takes its own reference; a call
    // from the ring brings the one its writer took.
    if (m_PlaybackDepth > 0)
        list->AddRef();
    // Tested after the reference is taken, so that exactly one reference is given back here
    // whether the call came from the ring or from a list. The limit also bounds the indices used
    // below.
    if (m_PlaybackDepth >= m_MaxPlaybackDepth)
    {
        ErrorStringFormat("Display lists nest deeper than %d levels; the call is not played", m_MaxPlaybackDepth);
        ReleaseSharedObject(list, kMemGfxDevice);
        return;
    }
    // The depth before the increment is the slot: an outermost list uses slot 0 and a list called
    // from it slot 1. The slot keeps the list at hand for as long as its bytes are read.
    m_PlaybackLists[m_PlaybackDepth] = list;
    ThreadedStreamBuffer* stream = m_PlaybackStreams[m_PlaybackDepth];
    stream->CreateReadOnly(list->GetCommandData(), static_cast<std::uint32_t>(list->GetCommands().size()));
    m_CurrentStream = stream;
    ++m_PlaybackDepth;
}

void GfxDeviceWorker::Execute(const GfxCmdEndDisplayList&, GfxCommandReader& reader)
{
    if (m_PlaybackDepth == 0)
        return reader.Fail();  // only a list's bytes end with it
    PopDisplayList();
}

// --- thread ownership, plug-ins and displays ------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdReleaseThreadOwnership&, GfxCommandReader&)
{
    // The main thread gives the device back.
    m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // The worker has taken the device by now, so the main thread resumes only once ownership has
    // changed hands.
    Acknowledge();
}

void GfxDeviceWorker::Execute(const GfxCmdAcquireThreadOwnership&, GfxCommandReader&)
{
    // The main thread takes the device until it releases it.
    m_Device->ReleaseThreadOwnership();
    // Acknowledged after the release, so the main thread does not try to take the device while the
    // worker still owns it.
    Acknowledge();
}

void GfxDeviceWorker::Execute(const GfxCmdIssuePluginEvent& command, GfxCommandReader&)
{
    m_Device->IssuePluginEvent(command.eventID);
}

void GfxDeviceWorker::Execute(const GfxCmdIssuePluginEventCallback& command, GfxCommandReader&)
{
    m_Device->IssuePluginEventCallback(command.callback, command.eventID);
}

void GfxDeviceWorker::Execute(const GfxCmdSendVRDeviceEvent& command, GfxCommandReader&)
{
    m_Device->SendVRDeviceEvent(command.event, command.data);
}

void GfxDeviceWorker::Execute(const GfxCmdSetActiveDisplay& command, GfxCommandReader&)
{
    m_Device->SetActiveDisplay(command.displayIndex);
}
