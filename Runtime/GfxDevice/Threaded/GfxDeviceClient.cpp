// GfxDeviceClient: construction and teardown, the command stream it writes,
// display-list recording and creation. The operations are in
// GfxDeviceClient<Family>.cpp, by the families of the command table
// (GfxDeviceCommandTable.h): State, Buffers, Textures, Draws, Frames,
// Compute.

#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

namespace
{
// Makes a record marked as back buffer with no real surface set here; AdoptRealDevice fills that
// in once the real device exists.
ClientRenderSurface* NewBackBufferRecord(bool color)
{
    auto* record = OMBRA_NEW(ClientRenderSurface, kMemGfxThread)();
    record->colorSurface = color ? 1 : 0;
    record->backBuffer = 1;
    return record;
}
}  // namespace

// --- construction ----------------------------------------------------------------------

GfxDeviceClient::GfxDeviceClient(MemoryLabel label, bool threaded, int flags, std::uint32_t ringSize)
    : GfxDevice(label), m_CreationFlags(static_cast<std::uint32_t>(flags)), m_UsesRenderThread(threaded),
      m_EncodesCommands(threaded)
{
    // The streams come first because the worker below is constructed with m_ActiveStream.
    CreateCommandStreams(ringSize);
    ResetCachedMatrices();
    m_WorkerObject = OMBRA_NEW(GfxDeviceWorker, kMemGfxDevice)(kMaxPlaybackDepth, m_ActiveStream);
    m_BackBufferColorRecord = NewBackBufferRecord(true);
    m_BackBufferDepthRecord = NewBackBufferRecord(false);
    SetBackBufferSurfaces(m_BackBufferColorRecord, m_BackBufferDepthRecord);
    AcquireThreadedVertexDeclarationCache();
}

// Gives both contexts a stream object. Context 0 is the ring to the render thread and is set up
// only when there is one; context 1 grows as needed and takes display-list recordings.
void GfxDeviceClient::CreateCommandStreams(std::uint32_t ringSize)
{
    for (CommandStreamContext& context : m_StreamContexts)
        context.m_Stream = OMBRA_NEW(ThreadedStreamBuffer, kMemGfxThread)();
    if (m_UsesRenderThread)
        m_StreamContexts[0].m_Stream->Create(ThreadedStreamBuffer::kModeThreaded, ringSize, GetMemoryLabel());
    m_StreamContexts[1].m_Stream->Create(ThreadedStreamBuffer::kModeGrowable, 0, GetMemoryLabel());
    m_ActiveContext = &m_StreamContexts[0];
    m_ActiveStream = m_ActiveContext->m_Stream;
}

// Tears down in dependency order: first the resources that may still need the device, then the
// worker thread, then the streams it reads, and last the back buffer records.
GfxDeviceClient::~GfxDeviceClient()
{
    ReleaseThreadedVertexDeclarationCache();
    ReleaseDefaultResources();
    EndAllGeometryJobs();
    ReleaseDynamicVBO();
    // The target device is still null when the worker failed to start, and then no thread is asked
    // to quit or joined here.
    if (m_UsesRenderThread && m_TargetDevice != nullptr)
    {
        if (!m_WorkerObject->HasStopped())
        {
            // Quit has to go into the ring. A recording left open would otherwise receive it, and
            // the wait below would return at once.
            m_ActiveContext = &m_StreamContexts[0];
            m_ActiveStream = m_ActiveContext->m_Stream;
            Emit(GfxCmdQuit{}).Publish();
            WaitForAcknowledgement();
        }
        // Tested again instead of in an else branch, since the worker may have stopped in the
        // meantime, for instance on the quit just sent.
        if (m_WorkerObject->HasStopped())
        {
            // A stopped worker drains the ring and may sleep waiting for
            // data: one more word wakes it to see the end.
            m_WorkerObject->EndDrain();
            GfxCommandWriter writer(*m_StreamContexts[0].m_Stream);
            writer.Word(static_cast<std::uint32_t>(kGfxCmdQuit));
            writer.Publish();
        }
        m_WorkerObject->JoinThread();
    }
    OMBRA_DELETE(m_WorkerObject, kMemGfxDevice);
    m_WorkerObject = nullptr;
    m_TargetDevice = nullptr;
    SetRealDevice(nullptr);
    for (CommandStreamContext& context : m_StreamContexts)
    {
        context.m_Stream->Destroy();
        OMBRA_DELETE(context.m_Stream, kMemGfxThread);
        context.m_Stream = nullptr;
    }
    m_ActiveStream = nullptr;
    m_ActiveContext = nullptr;
    // The base class lets go of the records before they are deleted.
    SetBackBufferSurfaces(nullptr, nullptr);
    OMBRA_DELETE(m_BackBufferColorRecord, kMemGfxThread);
    OMBRA_DELETE(m_BackBufferDepthRecord, kMemGfxThread);
}

// Takes over the started device's renderer, frame token and back buffers, so it has to run before
// anything that uses m_TargetDevice.
void GfxDeviceClient::AdoptRealDevice(GfxDevice* device)
{
    m_TargetDevice = device;
    SetRealDevice(device);
    SetRendererFields(device->GetRenderer(), device->GetMaxBufferedFrames(), device->GetBackEndSurfaceDefault());
    m_FrameToken = device->GetFrameToken();
    // The release store lets a thread that reads the pointer with acquire also see what was
    // written before it.
    m_BackBufferColorRecord->real.store(device->GetBackBufferColorSurface().object, std::memory_order_release);
    m_BackBufferDepthRecord->real.store(device->GetBackBufferDepthSurface().object, std::memory_order_release);
}

// Takes ownership, has a threadable device told that its binding ends on this thread, then
// releases ownership. The cast is valid only behind the IsThreadable check.
void GfxDeviceClient::HandOverToRenderThread()
{
    AcquireThreadOwnership();
    if (m_TargetDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(m_TargetDevice)->NotifyRenderThreadBinding(false);
    ReleaseThreadOwnership();
}

bool GfxDeviceClient::Failed() const
{
    return m_WorkerObject->HasStopped();
}

// Starts a command by writing its id; the caller adds the arguments and publishes. Because it
// writes to the active stream, the same operation goes to the ring or into a recording without
// knowing which.
GfxCommandWriter GfxDeviceClient::Begin(GfxCommand id)
{
    ASSERT_MAIN_THREAD();
    GfxCommandWriter writer(*m_ActiveStream);
    writer.Id(id);
    return writer;
}

void GfxDeviceClient::WaitForAcknowledgement()
{
    // Waiting makes sense only for commands in the ring. Without a render thread nobody signals, a
    // recording is not being played yet, and a stopped worker might leave the caller waiting
    // forever.
    if (!m_UsesRenderThread || m_ActiveStream != m_StreamContexts[0].m_Stream || Failed())
        return;
    m_WorkerObject->GetAckSemaphore().WaitForSignal();
}

bool GfxDeviceClient::FrameStatsRunning()
{
    return GetFrameStats().IsTimerRunning();
}

void GfxDeviceClient::SetLoadState(RenderSurfaceBase* surface, std::int32_t state)
{
    if (surface != nullptr)
        AsClientSurface(surface)->loadState = state;
}

void GfxDeviceClient::SetBoundSurfacesLoadState(std::int32_t state)
{
    // Unbound slots may be null; SetLoadState skips them.
    for (RenderSurfaceBase* surface : m_BoundColorSurfaces)
        SetLoadState(surface, state);
    SetLoadState(m_BoundDepthSurface, state);
}

// Reports only the first such operation of a recording. Outside a recording the mark lands on
// context 0, whose flag EndRecording does not read.
void GfxDeviceClient::MarkRecordingUnusable(const char* operation)
{
    // Creations, destructions, uploads and waits happen once: a list that
    // holds one cannot be replayed. The recording still runs once when it
    // ends, then the list is refused.
    if (IsRecording() && !m_ActiveContext->m_RecordingUnusable)
        ErrorStringFormat("Gfx client: %s cannot be recorded into a display list; the recording runs once and is "
                          "discarded",
                          operation);
    m_ActiveContext->m_RecordingUnusable = true;
}

// --- display-list recording ------------------------------------------------------------

bool GfxDeviceClient::BeginRecording()
{
    // Recordings do not nest, so the level is only ever 0 or 1 here.
    if (m_RecordingLevel != 0)
    {
        ErrorStringFormat("Gfx client: a display list is already being recorded");
        return false;
    }
    ++m_RecordingLevel;
    SetRecording(true);
    CommandStreamContext& recording = m_StreamContexts[1];
    // The recording starts out knowing which stages have a program at this point; its other state
    // starts cleared.
    std::copy(std::begin(m_ActiveContext->m_StageHasProgram), std::end(m_ActiveContext->m_StageHasProgram),
              recording.m_StageHasProgram);
    recording.m_ShadersSet = false;
    recording.m_StencilRefBits = 0;
    m_ActiveContext = &recording;
    m_ActiveStream = recording.m_Stream;
    // Commands must be encoded while recording even if the client has no render thread.
    m_EncodesCommands = true;
    return true;
}

// Closes the recording, builds a list from it, returns to the main stream and plays the list once.
// The result is true when the list can be replayed.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* properties)
{
    if (m_RecordingLevel == 0)
    {
        ErrorStringFormat("Gfx client: EndRecording without BeginRecording");
        if (outList != nullptr)
            *outList = nullptr;
        return false;
    }
    CommandStreamContext& recording = m_StreamContexts[1];
    // Written before the buffer is handed to the list, so that playback finds its end.
    Emit(GfxCmdEndDisplayList{});
    // Saved now, because the flag is cleared below before it is acted on.
    const bool unusable = recording.m_RecordingUnusable;
    // Must precede the resets below, which empty the stream, patch lists and called lists that the
    // list is built from.
    auto* list = OMBRA_NEW(ThreadedDisplayList, kMemGfxDevice)(recording.m_Stream->GetBuffer(),
                                                               recording.m_Stream->GetWritePosition(), recording);
    recording.m_StencilRefBits = 0;
    recording.m_RecordingUnusable = false;
    recording.m_ShadersSet = false;
    std::fill(std::begin(recording.m_StageHasProgram), std::end(recording.m_StageHasProgram), false);
    recording.m_Stream->ResetGrowable();
    recording.m_PatchLists.Clear();
    recording.m_CalledLists.clear();

    --m_RecordingLevel;
    SetRecording(m_RecordingLevel != 0);
    // Back at level 0, encoding goes on only with a render thread whose device this thread does
    // not own. A client without a thread gets false; a threaded one at ownership level 0 gets
    // true.
    m_EncodesCommands = m_RecordingLevel != 0 || (m_UsesRenderThread && m_OwnershipLevel == 0);
    m_ActiveContext = &m_StreamContexts[0];
    m_ActiveStream = m_ActiveContext->m_Stream;

    // Runs after the switch back to context 0, so the playback goes to the main stream and not
    // into the recording just closed. An unusable list is played too, which gives its operations
    // their one run.
    list->Call(properties);
    if (unusable)
    {
        ReleaseSharedObject(list, kMemGfxDevice);
        list = nullptr;
    }
    // The caller takes over the reference when it passes outList; otherwise it is released here,
    // as nobody else would do so.
    if (outList != nullptr)
        *outList = list;
    else if (list != nullptr)
        ReleaseSharedObject(list, kMemGfxDevice);
    // Only the pointer is compared, so a good recording counts as success even when its list was
    // just released.
    return list != nullptr;
}

// --- creation --------------------------------------------------------------------------

GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, int flags)
{
    // The direct flag bypasses the client and returns the real device itself.
    if ((flags & kGfxCreateDirect) != 0)
        return CreateRealGfxDevice(renderer);
    return CreateGfxDeviceClient(renderer, flags, GfxDeviceClient::kDefaultRingSize);
}

// Builds the client, starts its worker, which creates the real device, then adopts that device and
// hands it over. Returns null if the device cannot be created.
GfxDeviceClient* CreateGfxDeviceClient(GfxDeviceRenderer renderer, int flags, std::uint32_t ringSize)
{
    const bool threaded = (flags & kGfxCreateRenderThread) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Set before the worker starts and put back to none if the start fails.
    SetGfxThreadingState(threaded ? kGfxThreadingStateThreaded : kGfxThreadingStateClientOnly);
    // Plain new: DestroyGfxDevice deletes the device it created.
    auto* client = new GfxDeviceClient(kMemGfxDevice, threaded, flags, ringSize);
    GfxDevice* real = client->GetWorker().Start(renderer, threaded);
    if (real == nullptr)
    {
        SetGfxThreadingState(kGfxThreadingStateNone);
        // No device was adopted yet, so the destructor skips the quit and join steps.
        delete client;
        return nullptr;
    }
    // Adoption has to come first: the handover uses the target device it sets.
    client->AdoptRealDevice(real);
    client->HandOverToRenderThread();
    return client;
}
