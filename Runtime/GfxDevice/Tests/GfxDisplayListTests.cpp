// Display lists recorded by the device client, and the main thread's dynamic
// geometry buffer whose chunks travel through the command stream.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceClientTestSupport.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace gfx_display_list_tests
{
// Both kinds of client.
class GfxDisplayListTest : public GfxClientFixture, public testing::WithParamInterface<bool>
{
protected:
    // Creates the device in the mode of the test parameter, true meaning threaded. It has to run
    // before Record or ClearColor, which use m_Client.
    GfxDeviceClient& Client()
    {
        CreateDevice(GetParam() ? GfxClientMode::Threaded : GfxClientMode::Client);
        return *m_Client;
    }
    // Records what the body sends and returns the list, on which the caller then holds a reference
    // to release. The list stays null when the recording is discarded, which the caller announces
    // with expectKept = false. Either way the recorded commands also run once on the real device,
    // so the call counts in these tests include that first run.
    template <class Body>
    ThreadedDisplayList* Record(Body body, bool expectKept = true)
    {
        EXPECT_TRUE(m_Client->BeginRecording());
        body();
        ThreadedDisplayList* list = nullptr;
        EXPECT_EQ(m_Client->EndRecording(&list, nullptr), expectKept);
        return list;
    }
    void ClearColor() { m_Client->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); }
};

TEST_P(GfxDisplayListTest, AnEmptyRecordingHoldsOnlyItsEnd)
{
    GfxDeviceClient& client = Client();
    ThreadedDisplayList* list = Record([] {});
    ASSERT_NE(list, nullptr);
    // The list is a stream of 32-bit words, and with no commands in it the end marker is the
    // single word left.
    ASSERT_EQ(list->GetCommands().size(), 4u);
    std::uint32_t word = 0;
    std::memcpy(&word, list->GetCommands().data(), 4);
    EXPECT_EQ(word, 10118u);
    // Outside a recording the threaded client still encodes its commands, while the other kind
    // does not.
    EXPECT_EQ(client.EncodesCommands(), GetParam());
    ReleaseSharedObject(list, kMemGfxDevice);
}

TEST_P(GfxDisplayListTest, ARecordingThatUploadsIsDiscardedButRunsOnce)
{
    Client();
    static std::uint8_t pixels[64] = {};
    ReportCapture capture;
    ThreadedDisplayList* list = Record(
        [&] {
            // The first command that cannot be replayed spoils the whole list and is the one named
            // in the report. The copy after it adds no report of its own.
            m_Client->UploadTexture2D(4, 2, pixels, sizeof(pixels), 4, 4, 4, 1, 0, 0, 0);
            m_Client->CopyTexture(4, 5);
        },
        false);
    EXPECT_EQ(list, nullptr);
    // In the threaded case the commands run on the worker, so the log is synced before calls are
    // counted.
    SyncedLog();
    EXPECT_EQ(m_Real->CountCalls("UploadTexture2D"), 1);
    // Reported once, for the first command the list cannot replay.
    EXPECT_EQ(capture.Count("Gfx client: UploadTexture2D cannot be recorded into a display list; the recording runs "
                            "once and is discarded"),
              1);
    EXPECT_EQ(capture.Count("CopyTexture cannot be recorded"), 0);
}

// The worker drops what a release or a shared sheet hands it; a list that
// replayed those commands would drop the objects once per replay.
TEST_P(GfxDisplayListTest, RecordedReleasesAndSharedSheetsDropTheirObjectOnce)
{
    Client();
    auto* object = OMBRA_NEW(LabelledSharedObject, kMemTempJobAlloc)(kMemTempJobAlloc);
    // The object now has two references. ReleaseSharedData gives one away, and the expected count
    // of 1 shows that it was dropped exactly once.
    object->AddRef();  // the test's own
    auto* sheet = OMBRA_NEW(ShaderPropertySheet, kMemTempAlloc)(kMemTempAlloc);
    sheet->SetFloat(ShaderPropertyId("_Glossiness"), 0.5f);
    ReportCapture capture;
    ThreadedDisplayList* list = Record(
        [&] {
            // The sheet gets no extra reference from the test. The reference that the worker drops
            // must therefore be added by the call itself, or the count would not be back at 1 and
            // the release at the end would be one too many.
            m_Client->SetShaderPropertiesShared(*sheet);
            m_Client->ReleaseSharedData(object);
        },
        false);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(capture.Count("Gfx client: SetShaderPropertiesShared cannot be recorded into a display list"), 1);
    SyncedLog();
    EXPECT_EQ(m_Real->CountCalls("SetShaderPropertiesShared"), 1);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    ReleaseSharedObject(object, kMemTempJobAlloc);
    ReleaseSharedObject(sheet, kMemTempAlloc);
}

TEST_P(GfxDisplayListTest, AListReplaysAndOutlivesItsOwnersReference)
{
    Client();
    ThreadedDisplayList* list = Record([&] {
        m_Client->SetViewport(RectInt{0, 0, 16, 16});
        ClearColor();
    });
    ASSERT_NE(list, nullptr);
    // One run from the recording and two from these calls make the three expected below.
    list->Call(nullptr);
    list->Call(nullptr);
    // This gives up the caller's reference before the log is synced, so calls still waiting in the
    // stream have to keep the list alive themselves.
    ReleaseSharedObject(list, kMemGfxDevice);  // queued calls still play
    SyncedLog();
    EXPECT_EQ(m_Real->CountCalls("Clear"), 3);
    EXPECT_EQ(m_Real->CountCalls("SetViewport"), 3);
}

// An outer list holds one lasting reference on a list it calls. A replay takes a further one for
// the nested call and gives it back, so the number of replays must not change the count.
TEST_P(GfxDisplayListTest, NestedListsTakeOneReferencePerReplay)
{
    Client();
    ThreadedDisplayList* inner = Record([&] { ClearColor(); });
    ThreadedDisplayList* outer = Record([&] {
        inner->Call(nullptr);
        m_Client->SetViewport(RectInt{1, 1, 1, 1});
    });
    ASSERT_NE(outer, nullptr);
    SyncedLog();
    EXPECT_EQ(inner->GetRefCount(), 2);  // the caller's and the outer list's
    for (int i = 0; i < 3; ++i)
        outer->Call(nullptr);
    SyncedLog();
    // Clear runs once for recording the inner list, once for recording the outer one and three
    // times for the replays.
    EXPECT_EQ(m_Real->CountCalls("Clear"), 5);
    EXPECT_EQ(inner->GetRefCount(), 2);
    EXPECT_EQ(outer->GetRefCount(), 1);
    // Destroying the outer list gives back the reference it held, which leaves the inner list with
    // the caller's.
    ReleaseSharedObject(outer, kMemGfxDevice);
    EXPECT_EQ(inner->GetRefCount(), 1);
    ReleaseSharedObject(inner, kMemGfxDevice);
}

// A new list calls the one before it, so the nesting grows by one with each recording. The refused
// call is reported and skipped, and the lists around it still play to their end.
TEST_P(GfxDisplayListTest, PlaybackDeeperThanFourLevelsIsRefused)
{
    Client();
    std::vector<ThreadedDisplayList*> lists;
    lists.push_back(Record([&] { ClearColor(); }));
    ReportCapture capture;
    for (int level = 1; level <= 4; ++level)
    {
        ThreadedDisplayList* inner = lists.back();
        lists.push_back(Record([&] { inner->Call(nullptr); }));
    }
    SyncedLog();
    // Playing the fifth list reaches the first one at depth five.
    EXPECT_EQ(capture.Count("Display lists nest deeper than 4 levels; the call is not played"), 1);
    // The first four recordings reach the clear at depths one to four. The fifth would need depth
    // five, so its clear is missing from the count.
    EXPECT_EQ(m_Real->CountCalls("Clear"), 4);
    // Goes from the outermost list inwards, as an outer list still holds a reference on the list
    // it calls.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
        ReleaseSharedObject(*it, kMemGfxDevice);
}

TEST_P(GfxDisplayListTest, AnotherRecordingCannotStartInsideOne)
{
    GfxDeviceClient& client = Client();
    ASSERT_TRUE(client.BeginRecording());
    ReportCapture capture;
    // The refused start must leave the running recording as it was, so EndRecording below still
    // succeeds and delivers a list.
    EXPECT_FALSE(client.BeginRecording());
    EXPECT_EQ(capture.Count("Gfx client: a display list is already being recorded"), 1);
    ThreadedDisplayList* list = nullptr;
    EXPECT_TRUE(client.EndRecording(&list, nullptr));
    ReleaseSharedObject(list, kMemGfxDevice);
}

// --- dynamic geometry through the client -----------------------------------------------

TEST_P(GfxDisplayListTest, DynamicChunksReachTheRealBufferAndDraw)
{
    // A chunk is used in a fixed order: get it, fill its memory, release it with the counts really
    // written, then draw it. The draw comes last because the release is what sends the data on.
    GfxDeviceClient& client = Client();
    DynamicVBO& vbo = client.GetDynamicVBO();
    DynamicVBOChunk chunk;
    // Four vertices of 12 bytes are the twelve floats written below, and the six 16-bit indices
    // form two triangles that share the vertices 1 and 2.
    ASSERT_TRUE(vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, &chunk));
    auto* vertices = static_cast<float*>(chunk.vertexData);
    for (int i = 0; i < 12; ++i)
        vertices[i] = static_cast<float>(i);
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(chunk.indexData, indices, sizeof(indices));
    vbo.ReleaseChunk(chunk, 4, 6);
    VertexChannelsLayout layout;
    // Three components describe the three floats that a 12-byte vertex holds.
    layout.channels[0].dimension = 3;
    vbo.DrawChunk(chunk, 1, 1, client.GetVertexDeclaration(layout), nullptr, 0);
    SyncedLog();
    ASSERT_EQ(m_Real->CountCalls("DrawBuffers"), 1);
}

TEST_P(GfxDisplayListTest, AChunkReleasedWithoutVerticesSendsNothing)
{
    GfxDeviceClient& client = Client();
    if (!GetParam())
        return;  // without a render thread chunks come from the real buffer
    DynamicVBO& vbo = client.GetDynamicVBO();
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, &chunk));
    // The position is taken after GetChunk, so it measures the release and the draw alone. Neither
    // may write a command, or the worker would get a chunk without data.
    const std::uint32_t before = client.GetActiveStream().GetWritePosition();
    vbo.ReleaseChunk(chunk, 0, 0);
    vbo.DrawChunk(chunk, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ(client.GetActiveStream().GetWritePosition(), before);
}

// The generator names the two runs by client kind instead of by index.
INSTANTIATE_TEST_SUITE_P(Clients, GfxDisplayListTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "threaded" : "single");
});

// A device that has lost its context: dynamic geometry is consumed and not drawn.
class LostRecordingDevice : public RecordingGfxDevice
{
public:
    LostRecordingDevice() : RecordingGfxDevice(kGfxRendererMetal) {}
    bool IsValidState() override { return false; }
};

// Feeds the worker a hand-written command stream. The clear behind the chunk is the real check: it
// arrives intact only if the worker has read past the chunk's vertices and indices although it
// draws nothing.
TEST(GfxDynamicGeometryTest, ALostDeviceConsumesChunksAndDrawsNothing)
{
    // A wrongly skipped payload could leave the worker waiting for data that never comes.
    testsupport::DeadlockGuard guard("lost device");
    ThreadedStreamBuffer stream;
    // The whole stream is written before the worker runs on this same thread. Nothing is consumed
    // in the meantime, so the stream has to grow.
    stream.Create(ThreadedStreamBuffer::kModeGrowable, 0, kMemTempAlloc);
    GfxCommandWriter writer(stream);
    // The fields must stand in the order in which the worker reads them. The counts also tell it
    // how much follows: 4 vertices of 12 bytes and 6 indices of 2 bytes.
    struct
    {
        std::uint32_t stride, vertexCount, indexCount;
        std::int32_t topology;
        DynamicVBOChunk chunk;
    } release = {12, 4, 6, 0, DynamicVBOChunk()};
    writer.Id(kGfxCmdDynamicChunkRelease);
    writer.Record(release);
    const float vertices[12] = {};
    const std::uint16_t indices[6] = {};
    writer.Streamed(vertices, sizeof(vertices));
    writer.Streamed(indices, sizeof(indices));
    writer.Id(kGfxCmdClear);
    // Seven words: the flags, four colour components, the depth and the stencil value, as they
    // appear in the expected log line.
    const std::int32_t clear[7] = {1, 0, 0, 0, 0, 0, 0};
    writer.Bytes(clear, sizeof(clear));
    // The quit command makes Run return, and Publish must come before Run so that the reader sees
    // what was written.
    writer.Id(kGfxCmdQuit);
    writer.Publish();
    LostRecordingDevice device;
    GfxDeviceWorker worker(4, &stream);
    worker.SetDevice(&device);
    worker.Run();
    worker.SetDevice(nullptr);
    EXPECT_FALSE(worker.HasStopped());
    // The clear is the whole log, so the chunk has led to no call on the device.
    EXPECT_EQ(device.GetLog(), std::vector<std::string>{"Clear(1, (0 0 0 0), 0, 0)"});
    stream.Destroy();
}
}  // namespace gfx_display_list_tests
