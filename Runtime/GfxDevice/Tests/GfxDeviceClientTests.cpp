// The threaded device client and its worker: command framing, what the client
// answers itself, blocking operations, frame pacing, ownership, fences, bulk
// data through a small ring, and a worker that meets a command it does not
// know.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <thread>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceClientTestSupport.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"

namespace gfx_client_tests
{
// Copies the recorded bytes out as 32-bit words so a test can compare a whole command list at
// once. The division rounds down, so a tail shorter than 4 bytes would be dropped: 36 bytes give 9
// words.
std::vector<std::uint32_t> Words(const ThreadedDisplayList& list)
{
    const auto& bytes = list.GetCommands();
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Answers the bit pattern of the float, so expected payload words compare exactly and not by
// value; 1.0f gives 0x3F800000.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class GfxClientTest : public GfxClientFixture
{
protected:
    // CreateDevice destroys the previous device first, so a second call in one test ends the
    // client an earlier reference names, and m_Real then points at a new recording device with an
    // empty log. Finish with the first client before asking for another.
    GfxDeviceClient& Client(bool threaded, std::uint32_t ringSize = GfxDeviceClient::kDefaultRingSize)
    {
        CreateDevice(threaded ? GfxClientMode::Threaded : GfxClientMode::Client, ringSize);
        return *m_Client;
    }
    // Records `body` on a client without a render thread and answers the
    // recorded words (the list is played once and released).
    template <class Body>
    std::vector<std::uint32_t> Record(GfxDeviceClient& client, Body body)
    {
        // EXPECT and not ASSERT: the fatal gtest macros return without a value, which a function
        // answering a vector can't do. That is why a null list is handled by hand below.
        EXPECT_TRUE(client.BeginRecording());
        body();
        ThreadedDisplayList* list = nullptr;
        EXPECT_TRUE(client.EndRecording(&list, nullptr));
        if (list == nullptr)
            return {};
        // The words are copied before the release, since the list may be gone once its reference
        // is dropped.
        std::vector<std::uint32_t> words = Words(*list);
        ReleaseSharedObject(list, kMemGfxDevice);
        return words;
    }
};

// Checks three things for each set of flags: the type of the device made, the threading state left
// behind, and the console line. The third case passes both flags and shows that kGfxCreateDirect
// wins over kGfxCreateRenderThread.
TEST_F(GfxClientTest, CreationMakesAClientAroundTheRealDeviceOrTheRealDeviceAlone)
{
    struct Case
    {
        int flags;
        bool client;
        int state;
        // Null means that the console output isn't checked for the case.
        const char* line;
    };
    const Case cases[] = {
        {kGfxCreateRenderThread, true, kGfxThreadingStateThreaded, "GfxDevice: creating device client; threaded=1\n"},
        {0, true, kGfxThreadingStateClientOnly, "GfxDevice: creating device client; threaded=0\n"},
        {kGfxCreateDirect | kGfxCreateRenderThread, false, kGfxThreadingStateNone, nullptr},
    };
    for (const Case& test : cases)
    {
        // The state is global. Resetting it keeps a case from passing on the value the case before
        // it left.
        SetGfxThreadingState(kGfxThreadingStateNone);
        ReportCapture capture;
        GfxDevice* device = CreateClientGfxDevice(kGfxRendererMetal, test.flags);
        ASSERT_NE(device, nullptr);
        auto* client = dynamic_cast<GfxDeviceClient*>(device);
        EXPECT_EQ(client != nullptr, test.client) << test.flags;
        EXPECT_EQ(GetGfxThreadingState(), test.state) << test.flags;
        if (test.line != nullptr)
        {
            // Compares the complete list of lines, so a second console line would fail as well as
            // a wrong one.
            EXPECT_EQ(capture.ConsoleLines(), std::vector<std::string>{test.line});
        }
        if (client != nullptr)
        {
            EXPECT_EQ(client->GetTargetDevice(), m_Factory.last);
            EXPECT_EQ(client->GetRenderer(), kGfxRendererMetal);
            EXPECT_EQ(client->GetRealRenderSurface(client->GetBackBufferColorSurface().object),
                      m_Factory.last->GetBackBufferColorSurface().object);
        }
        delete device;  // a client takes its real device with it
        EXPECT_EQ(GetUncheckedRealGfxDevice(), nullptr);
    }
}

// --- framing ---------------------------------------------------------------------------

TEST_F(GfxClientTest, ClearIsItsIdAndA28ByteRecord)
{
    // The record is seven words of 4 bytes, 28 in all: the flags, four color floats, depth and
    // stencil. The first 7 in the expected words is kGfxClearAll, the last is the stencil
    // argument. 10118 closes the list, as it does in every recording compared in these tests.
    GfxDeviceClient& client = Client(false);
    const std::vector<std::uint32_t> words =
        Record(client, [&] { client.Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 0.5f, 7); });
    const std::vector<std::uint32_t> expected = {
        10003, 7, FloatBits(0.25f), FloatBits(0.5f), FloatBits(0.75f), FloatBits(1.0f), FloatBits(0.5f), 7, 10118};
    EXPECT_EQ(words, expected);
    // The recording was played once on the real device.
    EXPECT_EQ(m_Real->CountCalls("Clear"), 1);
}

TEST_F(GfxClientTest, ItemsArePlacedByTheirSizeAndAlignmentWithZeroPadding)
{
    GfxDeviceClient& client = Client(false);
    // Both states are created before any recording starts, so the lists below hold the commands
    // that set them and not those that create them.
    DeviceBlendState* blend = client.CreateBlendState(GfxBlendState());
    DeviceStencilState* stencil = client.CreateStencilState(GfxStencilState());
    // The expected words split an address into its low half and then its high half, which assumes
    // 64-bit little-endian pointers. The id fills bytes 0 to 3, so the address would start at byte
    // 4; it moves to byte 8 and leaves the zero word at 4.
    const auto address = reinterpret_cast<std::uintptr_t>(blend);
    const auto stencilAddress = reinterpret_cast<std::uintptr_t>(stencil);
    struct Case
    {
        const char* name;
        std::function<void()> body;
        std::vector<std::uint32_t> words;
    };
    const Case cases[] = {
        {"a bool takes 4 bytes", [&] { client.SetWireframe(true); }, {10105, 1, 10118}},
        {"an address moves to a multiple of 8 over a zero word",
         [&] { client.SetBlendState(blend); },
         {10012, 0, std::uint32_t(address), std::uint32_t(address >> 32), 10118}},
        {"a 32-bit value follows an address as it is",
         [&] { client.SetStencilState(stencil, 5); },
         {10014, 0, std::uint32_t(stencilAddress), std::uint32_t(stencilAddress >> 32), 5, 10118}},
        {"a command without payload is its id", [&] { client.DisableScissor(); }, {10030, 10118}},
        {"an array is one item after its count",
         [&] {
             // The binding is three 32-bit values, so it follows the count 1 as the words 2,
             // 0xFFFFFFFF (for -1) and 9, with no padding between.
             const GfxTextureBinding binding = {2, -1, 9};
             client.SetTextures(kShaderStageVertex, 1, &binding);
         },
         {10031, 0, 1, 2, 0xFFFFFFFFu, 9, 10118}},
    };
    // Each case goes into a list of its own, so its id is at offset 0 and the padding doesn't
    // depend on the case before it.
    for (const Case& test : cases)
        EXPECT_EQ(Record(client, test.body), test.words) << test.name;
}

// State changes, clears and draws ride along until a command the render
// thread must see at once (a fence here), or until the draws and clears make
// a whole batch of kGfxPublishBatchBytes.
TEST_F(GfxClientTest, SmallStateChangesRideAlongUntilAPublishedCommand)
{
    GfxDeviceClient& client = Client(true);
    ThreadedStreamBuffer& ring = client.GetActiveStream();
    client.SetWorldMatrix(Matrix4x4f());
    // Written but unpublished bytes lie between the two positions; equal positions mean that
    // everything written has been handed over.
    EXPECT_LT(ring.GetWritePublished(), ring.GetWritePosition());
    client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    EXPECT_LT(ring.GetWritePublished(), ring.GetWritePosition()) << "a clear alone is no batch";
    // Waiting for the fence also proves that it was published: the render thread couldn't reach it
    // otherwise.
    client.WaitOnCPUFence(client.InsertCPUFence());
    EXPECT_EQ(ring.GetWritePublished(), ring.GetWritePosition());

    // The published position is the starting point of the next batch. It stays put while clears
    // pile up, so the loop ends at the first clear that causes a publish.
    const std::uint32_t published = ring.GetWritePublished();
    while (ring.GetWritePublished() == published)
    {
        // Bounds the loop. Once a full batch is waiting unpublished the test fails here and
        // doesn't write clears forever.
        ASSERT_LT(ring.GetWritePosition() - published, kGfxPublishBatchBytes) << "no publish within a batch";
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    }
    // The publish must include the clear that filled the batch, not stop at the size limit, so no
    // written byte is left behind.
    EXPECT_EQ(ring.GetWritePublished(), ring.GetWritePosition()) << "the batch goes over whole";
    EXPECT_GE(ring.GetWritePublished() - published, kGfxPublishBatchBytes);
    client.WaitOnCPUFence(client.InsertCPUFence());
}

TEST_F(GfxClientTest, AnEqualStateDescriptionIsCreatedOnce)
{
    GfxDeviceClient& client = Client(true);
    GfxBlendState description;
    DeviceBlendState* first = client.CreateBlendState(description);
    EXPECT_EQ(client.CreateBlendState(description), first);
    // One changed field makes the description a different one, so the client has to create a
    // second object.
    description.alphaToMask = 1;
    EXPECT_NE(client.CreateBlendState(description), first);
    GfxRasterState raster;
    EXPECT_EQ(client.CreateRasterState(raster), client.CreateRasterState(raster));
    // Called for its wait, not its answer: the creations are replayed on the render thread, so the
    // real device's counts are complete only after this. Three blend requests with two distinct
    // descriptions give 2, two equal raster requests give 1.
    SyncedLog();
    EXPECT_EQ(m_Real->CountCalls("CreateBlendState"), 2);
    EXPECT_EQ(m_Real->CountCalls("CreateRasterState"), 1);
}

TEST_F(GfxClientTest, TheClientAnswersQueriesWithoutTheRenderThread)
{
    GfxDeviceClient& client = Client(true);
    EXPECT_FALSE(client.IsScissorEnabled());  // unknown until set
    // There is no sync between the setters and the getters below, so the values must come from
    // what the client itself remembers, not from the replayed device.
    client.SetViewport(RectInt{1, 2, 3, 4});
    client.SetScissorRect(RectInt{5, 6, 7, 8});
    client.SetWireframe(true);
    client.SetSRGBWrite(true);
    EXPECT_EQ(client.GetViewport(), (RectInt{1, 2, 3, 4}));
    EXPECT_TRUE(client.IsScissorEnabled());
    EXPECT_EQ(client.GetScissorRect(), (RectInt{5, 6, 7, 8}));
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());
    EXPECT_TRUE(client.GetWireframe());
    EXPECT_TRUE(client.GetSRGBWrite());
    EXPECT_EQ(client.GetRenderSurfaceSize(true), 48u);
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 1);

    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    // The size is written straight into the client's surface object; the target width and height
    // read back below come from it once it is bound.
    color->width = 32;
    color->height = 16;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    client.SetRenderTargets(setup);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(client.GetCurrentTargetWidth(), 32);
    EXPECT_EQ(client.GetCurrentTargetHeight(), 16);
    EXPECT_FALSE(client.IsRenderingToBackBuffer());
    // setup.color[0] still holds the surface here. The count decides what is bound, so the client
    // must answer null for slot 0 all the same.
    setup.colorCount = 0;
    client.SetRenderTargets(setup);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), nullptr);
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 0);
    client.DeallocRenderSurface(color);
}

TEST_F(GfxClientTest, MismatchedColorAndDepthSurfacesAreReportedAndStillBound)
{
    GfxDeviceClient& client = Client(true);
    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    RenderSurfaceBase* depth = client.AllocRenderSurface(false);
    // Only the widths are set, 32 against 64, and one differing dimension is enough for the
    // report.
    color->width = 32;
    depth->width = 64;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    {
        ReportCapture capture;
        client.SetRenderTargets(setup);
        // Counted straight after the call and without a sync, so the report has to come from the
        // client on the calling thread and not from the replay.
        EXPECT_EQ(capture.Count("Dimensions of color surface does not match dimensions of depth surface"), 1);
    }
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
    SyncedLog();
    // The mismatch is a report and not a refusal: the real device still receives the binding once.
    EXPECT_EQ(m_Real->CountCalls("SetRenderTargetsImpl"), 1);
    client.DeallocRenderSurface(color);
    client.DeallocRenderSurface(depth);
}

// --- bulk data and the ring ------------------------------------------------------------

TEST_F(GfxClientTest, BulkDataStreamsThroughARingSmallerThanItself)
{
    // The ring holds 4096 bytes and the data is 1 MiB, 256 times as much, so neither the texture
    // nor the buffer can cross in one piece. The client has to write in parts while the render
    // thread reads and frees space.
    GfxDeviceClient& client = Client(true, 4096);
    std::vector<std::uint8_t> pixels(1024 * 1024);
    // i * 7 alone repeats every 256 bytes, so a lost or swapped 4096-byte block would go
    // unnoticed. Adding i >> 12 makes each block differ: byte 0 is 0, while byte 4096 is 28672 +
    // 1, which is 1 after the cast.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    client.UploadTexture2D(11, 2, pixels.data(), static_cast<int>(pixels.size()), 512, 512, 4, 1, 0, 0, 0);
    GfxBufferDesc desc;
    desc.size = pixels.size();
    GfxBuffer* buffer = client.CreateBuffer(desc, pixels.data(), 0);
    // Many small commands wrap the ring again and again; the render thread
    // hands space back every 128 commands.
    for (int i = 0; i < 3000; ++i)
        client.SetWorldMatrix(Matrix4x4f());
    // Contents and counts are read from the real device only after this wait. The 3000 matrices
    // alone are 192000 bytes of payload, over 46 times the ring.
    SyncedLog();
    EXPECT_EQ(m_Real->GetTextureContents(11), pixels);
    EXPECT_EQ(m_Real->GetBufferContents(RealBufferOf(buffer)), pixels);
    EXPECT_EQ(m_Real->CountCalls("SetWorldMatrix"), 3000);
    client.DeleteBuffer(buffer, 0);
}

TEST_F(GfxClientTest, BufferWritesOutsideTheRealBufferAreRefused)
{
    GfxDeviceClient& client = Client(true);
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = client.CreateBuffer(desc, nullptr, 0);
    ReportCapture capture;
    // The length is 65 - offset, so whatever the offset, the write ends at 65 in a buffer of 64.
    // With offset 1 it asks for 64 bytes, a size that would fit if it began at 0; offset and size
    // must be checked together.
    auto write = [&](std::size_t offset, std::uint8_t value) {
        auto* mapped = static_cast<std::uint8_t*>(client.BeginBufferWrite(buffer, offset, 64 - offset + 1));
        // The client hands out memory even for a range that will be refused, and the caller may
        // fill it. The refusal is counted only after the sync that follows the write.
        ASSERT_NE(mapped, nullptr);
        std::memset(mapped, value, 65 - offset);
        client.EndBufferWrite(buffer, 65 - offset);
    };
    write(1, 0x11);  // ends one byte beyond the buffer
    SyncedLog();
    EXPECT_EQ(capture.Count("Illegal offset/size in BeginBufferWrite()"), 1);
    auto* mapped = static_cast<std::uint8_t*>(client.BeginBufferWrite(buffer, 0, 0));  // the whole buffer
    std::memset(mapped, 0x22, 64);
    client.EndBufferWrite(buffer, 64);
    SyncedLog();
    // Still 1 from the first write: the write of the whole buffer adds no report.
    EXPECT_EQ(capture.Count("Illegal offset/size in BeginBufferWrite()"), 1);
    EXPECT_EQ(m_Real->GetBufferContents(RealBufferOf(buffer)), std::vector<std::uint8_t>(64, 0x22));
    client.DeleteBuffer(buffer, 0);
}

TEST_F(GfxClientTest, ComputeCountsAbove16AreRefusedBeforeAnythingIsWritten)
{
    GfxDeviceClient& client = Client(false);
    // 17 real entries, one above the limit, so the count is the only thing wrong with the call.
    ComputeTextureBinding textures[17];
    ReportCapture capture;
    const std::vector<std::uint32_t> words =
        Record(client, [&] { client.UpdateComputeResources(17, textures, 0, nullptr, 0, nullptr, 0, nullptr); });
    // Only the closing word is there: the refused call left no id and no partial payload that the
    // worker would have to read past.
    EXPECT_EQ(words, std::vector<std::uint32_t>{10118});
    EXPECT_EQ(capture.Count("UpdateComputeResources: 17 entries given, at most 16 are allowed"), 1);
    ConstantBufferHandle handles[17] = {};
    std::uint32_t sizes[17] = {};
    client.CreateComputeConstantBuffers(17, sizes, handles);
    // A refused creation hands out no handle; the array was zeroed beforehand and stays so.
    EXPECT_EQ(handles[0], nullptr);
    EXPECT_EQ(capture.Count("CreateComputeConstantBuffers: 17 entries given"), 1);
}

// --- frames, ownership and fences -----------------------------------------------------

TEST_F(GfxClientTest, TwoPresentsSignalOnceAndTheNextFrameWaitsOnce)
{
    GfxDeviceClient& recording = Client(false);
    std::vector<std::uint32_t> words = Record(recording, [&] {
        recording.PresentFrame();
        recording.PresentFrameForDisplay(2);
    });
    // The signal flag is the low byte of its word; the three bytes after it
    // are padding, zeroed only where the compiler can clear padding (GCC).
    for (std::size_t at : {std::size_t(1), std::size_t(5)})
    {
        // The size check keeps a recording that came out too short from being written out of
        // bounds; the comparison below then reports it.
        if (at < words.size())
            words[at] &= 0xFFu;
    }
    // Each present takes four words. Its second word is the signal flag, 1 for the first present
    // and 0 for the second, and its third is the index, -1 and then 2. Only one signal per frame
    // may go out, because the next frame consumes only one.
    const std::vector<std::uint32_t> expected = {10082, 1, 0xFFFFFFFFu, 1, 10082, 0, 2, 2, 10118};
    EXPECT_EQ(words, expected);
    // Index -1 presents the frame; any other presents for that display.
    EXPECT_EQ(m_Real->GetLog()[0], "PresentFrame()");
    EXPECT_EQ(m_Real->GetLog()[1], "PresentFrameForDisplay(2)");

    // This destroys the client behind `recording`, so that reference and the log read above are
    // finished with here.
    GfxDeviceClient& client = Client(true);
    for (int frame = 0; frame < 5; ++frame)
    {
        client.BeginFrame();
        client.EndFrame();
        client.PresentFrame();
        client.PresentFrame();
        // The first present of the frame makes it pending and a second changes nothing. It stays
        // pending until the next BeginFrame, which the check after the loop shows.
        EXPECT_TRUE(client.IsPresentPending());
    }
    client.BeginFrame();
    EXPECT_FALSE(client.IsPresentPending());
    client.EndFrame();
    SyncedLog();
    // Both presents of each of the 5 frames reach the device, 10 in all; sharing one signal
    // doesn't merge them.
    EXPECT_EQ(m_Real->CountCalls("PresentFrame"), 10);
    EXPECT_EQ(client.GetPresentCount(), 10);
}

TEST_F(GfxClientTest, OnlyTheOutermostOwnershipChangesReachTheRenderThread)
{
    GfxDeviceClient& client = Client(true);
    // Whatever the render thread did at startup is replayed and cleared first, so the counts at
    // the end cover this test's calls alone.
    SyncedLog();
    m_Real->ClearLog();
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    EXPECT_FALSE(client.EncodesCommands());
    // The main thread holds the device: state goes to it directly.
    client.SetViewport(RectInt{0, 0, 8, 8});
    // No sync is needed before this count: while the main thread owns the device, the call runs on
    // it directly.
    EXPECT_EQ(m_Real->CountCalls("SetViewport"), 1);
    client.ReleaseThreadOwnership();
    // The inner release only lowers the level. Encoding starts again with the release that brings
    // it to zero.
    EXPECT_EQ(client.GetOwnershipLevel(), 1);
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.EncodesCommands());
    SyncedLog();
    // The render thread released and took back the device once; the main
    // thread took and released it once.
    EXPECT_EQ(m_Real->CountCalls("AcquireThreadOwnership"), 2);
    EXPECT_EQ(m_Real->CountCalls("ReleaseThreadOwnership"), 2);
}

TEST_F(GfxClientTest, CpuFencesCountFromOneWrapPastZeroAndRejectFutureIds)
{
    GfxDeviceClient& unthreaded = Client(false);
    // Without a render thread there is nothing to wait for, so the id is 0 and waiting for 0
    // returns at once.
    EXPECT_EQ(unthreaded.InsertCPUFence(), 0u);
    EXPECT_EQ(unthreaded.GetNextCPUFence(), 0u);
    unthreaded.WaitOnCPUFence(0);

    GfxDeviceClient& client = Client(true);
    EXPECT_EQ(client.GetNextCPUFence(), 1u);
    const std::uint32_t first = client.InsertCPUFence();
    const std::uint32_t second = client.InsertCPUFence();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    client.WaitOnCPUFence(second);
    // At least 2 and not exactly 2: the wait promises that the fence was reached, not that the
    // worker stopped there.
    EXPECT_GE(client.GetWorker().GetReachedFence(), 2u);
    client.WaitOnCPUFence(first);  // already passed
    {
        ReportCapture capture;
        // Id 3 hasn't been handed out, so no command would ever signal it. The wait must report
        // this and return, or the main thread would hang.
        client.WaitOnCPUFence(second + 1);
        EXPECT_EQ(capture.Count("CPU fence is invalid or very old!"), 1);
    }
    // Adding one to 0xFFFFFFFF gives 0, the id that stands for no fence on an unthreaded client.
    // The count skips it and goes on at 1.
    client.SetLastCPUFence(0xFFFFFFFFu);
    EXPECT_EQ(client.GetNextCPUFence(), 1u);
    EXPECT_EQ(client.InsertCPUFence(), 1u);
}

// A loop object that says when, and on which thread, its last reference went.
struct WatchedLoop : GfxDeviceAsyncCommand::Arg
{
    WatchedLoop(std::atomic<int>& count, std::thread::id& thread) : destroyed(count), destroyedOn(thread) {}
    ~WatchedLoop() override
    {
        // The thread id is stored before the counter goes up. The atomic increment then makes it
        // visible to a test that has seen the new count.
        destroyedOn = std::this_thread::get_id();
        destroyed.fetch_add(1);
    }
    // Both fields refer to locals of the test, which must therefore outlive each watched object,
    // those parked in the client included.
    std::atomic<int>& destroyed;
    std::thread::id& destroyedOn;
};

TEST_F(GfxClientTest, ReleasedLoopObjectsGoOnTheRenderThreadAfterTheFrameFence)
{
    std::atomic<int> destroyed{0};
    std::thread::id destroyedOn;
    // Makes a new object for each release, so every completed release adds exactly one to
    // `destroyed`.
    auto watched = [&] { return OMBRA_NEW(WatchedLoop, kMemTempJobAlloc)(destroyed, destroyedOn); };

    // Without a render thread nothing recorded can still use it: at once.
    GfxDeviceClient& unthreaded = Client(false);
    unthreaded.ReleaseAsyncArg(watched());
    unthreaded.ReleaseAsyncObject(watched());
    EXPECT_EQ(destroyed.load(), 2);

    destroyed = 0;
    GfxDeviceClient& client = Client(true);
    client.BeginFrame();
    client.ReleaseAsyncArg(watched());
    // Released inside a recording: into the ring, not into the list, so the
    // list's replays never drop it again.
    ASSERT_TRUE(client.BeginRecording());
    client.ReleaseAsyncObject(watched());
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    // The two replays would drop the object again if its release had been recorded into the list.
    // The final count of 2, one for each released object, shows that it wasn't.
    list->Call(nullptr);
    list->Call(nullptr);
    ReleaseSharedObject(list, kMemGfxDevice);
    SyncedLog();  // everything so far has run on the render thread
    EXPECT_EQ(destroyed.load(), 0) << "dropped before the frame's fence";

    // The id that the next inserted fence will get. EndFrame must use it up, which makes it the
    // fence to wait for below.
    const std::uint32_t fenceBefore = client.GetNextCPUFence();
    client.EndFrame();
    EXPECT_EQ(client.GetNextCPUFence(), fenceBefore + 1) << "the frame that released ends with a fence";
    client.WaitOnCPUFence(fenceBefore);
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_NE(destroyedOn, std::this_thread::get_id());

    // A frame that released nothing inserts no fence.
    client.BeginFrame();
    client.EndFrame();
    // Unchanged since the frame before, so an empty frame costs no fence.
    EXPECT_EQ(client.GetNextCPUFence(), fenceBefore + 1);

    // What is still parked when the device goes is dropped with it.
    client.ReleaseAsyncArg(watched());
    // Done here and not left to TearDown, because the parked object writes to `destroyed` and
    // `destroyedOn` when it goes, and those locals end with the test body.
    DestroyDevice();
    EXPECT_EQ(destroyed.load(), 3);
}

TEST_F(GfxClientTest, BlockingReadBacksAnswerFromTheRenderThread)
{
    GfxDeviceClient& client = Client(true);
    const TextureStorageSize size = client.AllocateTextureStorage(3, 16, 16, 4, 0, 0);
    // 1 and not the 16 that was passed in: the value is the recording device's answer brought back
    // from the render thread, not an echo of the arguments.
    EXPECT_EQ(size.width, 1);
    EXPECT_EQ(size.height, 1);
    EXPECT_FALSE(client.ReadbackImage(0, 0, 4, 4, nullptr));
    EXPECT_FALSE(client.ReadPixelsIntoImage(nullptr, 0, 0, 4, 4, 0, 0));
    client.SetActiveContext(nullptr);
    EXPECT_NE(client.GetRealRenderSurface(client.GetBackBufferColorSurface().object), nullptr);
    GpuProgramCreateInfo info;
    const std::uint8_t source[4] = {1, 2, 3, 4};
    // The test factory answers null for every program, so null alone proves little. The request
    // count below shows that the call got as far as the factory.
    EXPECT_EQ(client.CreateGpuProgram(23, source, sizeof(source), info), nullptr);
    EXPECT_EQ(m_Factory.programRequests, 1);
}

// --- a worker that meets a command it does not know -------------------------------------

class GfxWorkerTest : public GfxClientFixture
{
protected:
    // The base goes first, since it brings up the job system and the factory. The stream is
    // growable so that a test can write a whole command sequence before any worker reads it.
    void SetUp() override
    {
        GfxClientFixture::SetUp();
        m_Stream.Create(ThreadedStreamBuffer::kModeGrowable, 0, kMemTempAlloc);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp, so the stream is gone before the base may
        // destroy the job system.
        m_Stream.Destroy();
        GfxClientFixture::TearDown();
    }
    // Plays the stream on a worker without a thread.
    void Play()
    {
        // The reader sees published bytes only, so what the tests wrote is handed over before Run.
        // Run works on the calling thread and comes back at a quit command or at an id it doesn't
        // know.
        GfxCommandWriter(m_Stream).Publish();
        GfxDeviceWorker worker(4, &m_Stream);
        worker.SetDevice(&m_Device);
        worker.Run();
        // Kept in a member because the worker ends with this function.
        m_Stopped = worker.HasStopped();
        worker.SetDevice(nullptr);
    }
    void WriteClear()
    {
        GfxCommandWriter writer(m_Stream);
        writer.Id(kGfxCmdClear);
        // Seven 32-bit values, the same 28 bytes that the client writes for a clear; the worker
        // reads by size, so a shorter record would shift every command after it.
        const std::int32_t record[7] = {1, 0, 0, 0, 0, 0, 0};
        writer.Bytes(record, sizeof(record));
    }

    ThreadedStreamBuffer m_Stream;
    // Hides the base's pointer of the same name. These tests never call CreateDevice, so the
    // base's pointer stays null and SyncedLog can't be used here.
    RecordingGfxDevice m_Device{kGfxRendererMetal};
    bool m_Stopped = false;
};

TEST_F(GfxWorkerTest, IdsOutsideTheCommandsStopTheWorkerWithoutRunningTheirPayload)
{
    // The first and last ids lie just outside the valid range of 10001 to 10191, the others are
    // gaps within it.
    const std::uint32_t ids[] = {10000, 10021, 10024, 10027, 10038, 10043, 10083, 10111,
                                 10119, 10126, 10132, 10140, 10166, 10171, 10173, 10192};
    for (std::uint32_t id : ids)
    {
        // A stopped worker leaves the rest of the stream unread, so each round has to start with
        // an empty one.
        m_Stream.ResetGrowable();
        m_Device.ClearLog();
        GfxCommandWriter writer(m_Stream);
        // A valid command first, so the report has a last command to name: 10002 is this one.
        writer.Id(kGfxCmdSetMaxBufferedFrames);
        writer.I32(2);
        writer.Word(id);
        WriteClear();  // payload bytes that look like a command
        // Ends the run if the worker wrongly carries on, so the test fails on its checks and
        // doesn't wait for more data.
        writer.Id(kGfxCmdQuit);
        ReportCapture capture;
        Play();
        EXPECT_TRUE(m_Stopped) << id;
        EXPECT_EQ(capture.Count("Gfx command not handled: " + std::to_string(id) + " (Last command: 10002)"), 1) << id;
        EXPECT_EQ(m_Device.CountCalls("Clear"), 0) << id;
        // The id check and the worker must agree on which ids exist; an id added to one needs the
        // other to follow.
        EXPECT_FALSE(IsGfxCommandId(id)) << id;
    }
    EXPECT_TRUE(IsGfxCommandId(10001));
    EXPECT_TRUE(IsGfxCommandId(10191));
}

TEST_F(GfxWorkerTest, NothingAfterQuitRuns)
{
    WriteClear();
    GfxCommandWriter(m_Stream).Id(kGfxCmdQuit);
    WriteClear();
    Play();
    // A quit is a normal end. HasStopped is true only for a worker that gave up on an unknown id,
    // so it stays false although the second clear was never read.
    EXPECT_FALSE(m_Stopped);
    EXPECT_EQ(m_Device.CountCalls("Clear"), 1);
}

TEST_F(GfxWorkerTest, OneProgramCommandServesEveryQueuedRequest)
{
    // Play isn't used because the requests have to be queued on the worker before it runs.
    GfxDeviceWorker worker(4, &m_Stream);
    worker.SetDevice(&m_Device);
    GpuProgramCreateInfo info;
    Semaphore done[2];
    // Starts as a non-null marker, so the null found later proves that the worker wrote each
    // result.
    GpuProgram* results[2] = {reinterpret_cast<GpuProgram*>(1), reinterpret_cast<GpuProgram*>(1)};
    GpuProgramRequest requests[2];
    for (int i = 0; i < 2; ++i)
    {
        requests[i].programType = 23;
        requests[i].createInfo = &info;
        requests[i].result = &results[i];
        requests[i].done = &done[i];
        // The request is queued by address and itself points at the info, the result and the
        // semaphore, so all of them have to stay alive until the worker has served it.
        worker.PushProgramRequest(&requests[i]);
    }
    GfxCommandWriter writer(m_Stream);
    // One command for two requests: the worker must empty the queue here, or the second semaphore
    // would stay unsignaled and the wait below would hang until the watchdog steps in.
    writer.Id(kGfxCmdCreateGpuProgram);
    writer.Id(kGfxCmdQuit);
    writer.Publish();
    worker.Run();
    done[0].WaitForSignal();
    done[1].WaitForSignal();
    EXPECT_EQ(results[0], nullptr);
    EXPECT_EQ(results[1], nullptr);
    EXPECT_EQ(m_Factory.programRequests, 2);
    worker.SetDevice(nullptr);
}

TEST_F(GfxClientTest, AStoppedRenderThreadNeverBlocksTheMainThread)
{
    // The small ring matters: a clear takes 32 bytes with its id, so the 500 below are 16000
    // bytes, almost four rings. If the stopped worker no longer freed space, the main thread would
    // block while writing.
    GfxDeviceClient& client = Client(true, 4096);
    ReportCapture capture;
    // The cast puts an id that no command has into the ring, through the same path that real
    // commands take.
    GfxCommandWriter writer = client.Begin(static_cast<GfxCommand>(10021));
    writer.Publish();
    client.FinishRendering();  // returns although the worker stopped before it
    EXPECT_TRUE(client.GetWorker().HasStopped());
    EXPECT_EQ(capture.Count("Gfx command not handled: 10021"), 1);
    // More work than the ring holds is still consumed; nothing reaches the device.
    for (int i = 0; i < 500; ++i)
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    client.BeginFrame();
    client.PresentFrame();
    // The second BeginFrame waits for the signal of these presents, and the fence wait after it
    // needs its own. The stopped worker must still give both, though it no longer calls the
    // device.
    client.PresentFrame();
    client.BeginFrame();
    client.WaitOnCPUFence(client.InsertCPUFence());
    EXPECT_EQ(m_Real->CountCalls("Clear"), 0);
    // Destroying the client while the stopped worker sleeps for more data
    // wakes it and ends the thread (the watchdog catches a hang).
    const ThreadedStreamBuffer& ring = client.GetActiveStream();
    // Waits until the worker really sleeps, so the destruction below meets that case each time and
    // not by chance. `ring` belongs to the client and is gone after DestroyDevice.
    while (!ring.IsReaderSleeping())
        std::this_thread::yield();
    DestroyDevice();
}
}  // namespace gfx_client_tests
