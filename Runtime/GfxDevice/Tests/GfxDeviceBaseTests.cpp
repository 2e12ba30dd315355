/*
 * Exercises the state and services that the base graphics device offers to its backends: IDs,
 * matrices, render targets, default vertex streams, immediate mode, geometry jobs, plugin events
 * and asynchronous loop parts. Most tests drive the fixture's recording device and then compare
 * its getters, buffer contents or call log with expected values; those that expect messages catch
 * them with a scoped capture. Clearing the log or the matrix change bits right before the step
 * under test keeps earlier calls out of the result. Global settings such as plugin hooks and the
 * parallel switch are put back by the tests that change them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace gfx_device_base_tests
{
// Sixteen consecutive values make the elements distinct, so one that is swapped, missed or negated
// by mistake can be told from its neighbours.
Matrix4x4f MakeMatrix(float base)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = base + static_cast<float>(i);
    return m;
}

TEST(GfxDeviceIds, FirstIdsAre11And1AndStayUniqueAcross8Threads)
{
    NullGfxDevice device;
    EXPECT_EQ(device.CreateTextureID(), 11u);
    EXPECT_EQ(device.CreateComputeBufferID(), 1u);

    testsupport::DeadlockGuard guard("texture ids from 8 threads");
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    // Sized before the threads start. Each thread appends to its own list, so the device's counter
    // is the only thing they share.
    std::vector<std::vector<TextureID>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(device.CreateTextureID());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<TextureID> all;
    for (const std::vector<TextureID>& list : ids)
        all.insert(list.begin(), list.end());
    // The set drops duplicates, so it reaches 8 * 2000 = 16000 entries only if no ID was handed
    // out twice.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
    // 11 was taken above on the main thread, so the threads start at 12.
    EXPECT_EQ(*all.begin(), 12u);
}

using GfxDeviceBase = RecordingDeviceFixture;

TEST_F(GfxDeviceBase, StartsWithNoForcedCullAndInvalidateStateRestoresIt)
{
    // -1 stands for no forced mode.
    EXPECT_EQ(m_Device.GetForceCullMode(), -1);
    m_Device.SetForceCullMode(2);
    m_Device.SetUserBackfaceMode(true);
    m_Device.InvalidateState();
    EXPECT_EQ(m_Device.GetForceCullMode(), -1);
    EXPECT_FALSE(m_Device.GetUserBackfaceMode());
}

TEST_F(GfxDeviceBase, InvertProjectionTwiceChangesNothingAndBackRestoresExactly)
{
    const Matrix4x4f projection = MakeMatrix(1.0f);
    m_Device.SetProjectionMatrix(projection);
    // This copy is the reference for the exact comparison at the end of the test.
    const Matrix4x4f device = m_Device.GetDeviceProjectionMatrix();
    m_Device.ClearMatrixChangeBits();

    // Setting the value that is already there must raise no change bit, otherwise dependent data
    // would be rebuilt for nothing.
    m_Device.SetInvertProjectionMatrix(false);  // already false
    EXPECT_EQ(m_Device.GetMatrixChangeBits(), 0);

    m_Device.SetInvertProjectionMatrix(true);
    const Matrix4x4f inverted = m_Device.GetDeviceProjectionMatrix();
    // Elements are stored by column, so 5 and 13 belong to the second row, the one that yields
    // clip-space y. Inversion changes the sign of that row.
    EXPECT_EQ(inverted[5], -device[5]);
    EXPECT_EQ(inverted[13], -device[13]);
    EXPECT_EQ(m_Device.GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, -1.0f);
    EXPECT_EQ(m_Device.GetMatrixChangeBits(), kGfxProjectionMatrixChanged);
    m_Device.ClearMatrixChangeBits();
    m_Device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(m_Device.GetMatrixChangeBits(), 0);

    m_Device.SetInvertProjectionMatrix(false);
    // Compared with EXPECT_EQ, not approximately: switching back and forth must not leave rounding
    // errors that would pile up over many frames.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.GetDeviceProjectionMatrix()[i], device[i]) << i;
    EXPECT_EQ(m_Device.GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, 1.0f);
}

TEST_F(GfxDeviceBase, ViewMatrixResetsTheWorldAndWorldViewIsComputedOnce)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    m_Device.SetWorldMatrix(world);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    m_Device.SetViewMatrix(view);
    EXPECT_TRUE(CompareApproximately(m_Device.GetWorldMatrix(), Matrix4x4f::identity));
    // Masked because setting the view may raise other bits as well.
    EXPECT_EQ(m_Device.GetMatrixChangeBits() & kGfxViewMatrixChanged, kGfxViewMatrixChanged);
    // The view moves by -5 along z, so its inverse moves by 5.
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().matrices[kBuiltinMatrixInvView][14], 5.0f);

    // Set again, since the view change has just replaced it with identity. The product's z
    // translation is then 3 - 5 = -2.
    m_Device.SetWorldMatrix(world);
    const Matrix4x4f& first = m_Device.GetWorldViewMatrix();
    EXPECT_FLOAT_EQ(first[14], -2.0f);
    // Changing the view's storage without the setter does not reach the
    // cached product: the second call does not multiply again.
    m_Device.GetBuiltinParamValues().matrices[kBuiltinMatrixView].SetIdentity();
    EXPECT_FLOAT_EQ(m_Device.GetWorldViewMatrix()[14], -2.0f);
}

TEST_F(GfxDeviceBase, ProjectionDoesNotUpdateViewProjectionUntilAsked)
{
    m_Device.SetViewMatrix(Matrix4x4f::identity);
    // Has to be a copy, because the update further down rewrites the stored matrix.
    const Matrix4x4f before = m_Device.GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection];
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.1f, 100.0f);
    m_Device.SetProjectionMatrix(projection);
    EXPECT_TRUE(CompareApproximately(m_Device.GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection], before));
    m_Device.UpdateViewProjectionMatrix();
    // With an identity view the product equals the device projection.
    EXPECT_TRUE(CompareApproximately(m_Device.GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection],
                                     m_Device.GetDeviceProjectionMatrix()));
    EXPECT_TRUE(CompareApproximately(m_Device.GetProjectionMatrix(), projection));
}

struct DeviceProjectionCase
{
    const char* name;
    bool openGL;
    bool invertY;
    bool reverseZ;
    // Expected elements 1, 2, 5, 6, 14 of the adjusted matrix built from MakeMatrix(1).
    float e1, e2, e5, e6, e14;
};

// Joins the recording device with a case parameter, so each row of the table runs as a test of its
// own with a newly set up device.
class DeviceProjection : public RecordingDeviceFixture, public testing::WithParamInterface<DeviceProjectionCase>
{
};

// Elements 1 and 5 lie in the y row, 2, 6 and 14 in the z row. Outside OpenGL, z becomes 0.5 * z +
// 0.5 * w, with z negated first for reversed depth: element 2 goes from 3 to 3.5, or to 0.5 when
// reversed. Inverting y negates elements 1 and 5, while OpenGL leaves the matrix alone even when
// inversion is asked for.
TEST_P(DeviceProjection, MapsClipDepthAsTheApiWants)
{
    const DeviceProjectionCase& c = GetParam();
    // Reversed depth is read from the global capabilities and not passed in, so it has to be set
    // before the call.
    GetGraphicsCaps().usesReverseZ = c.reverseZ;
    Matrix4x4f m = MakeMatrix(1.0f);
    m_Device.CalculateDeviceProjectionMatrix(m, c.openGL, c.invertY);
    EXPECT_FLOAT_EQ(m[1], c.e1);
    EXPECT_FLOAT_EQ(m[2], c.e2);
    EXPECT_FLOAT_EQ(m[5], c.e5);
    EXPECT_FLOAT_EQ(m[6], c.e6);
    EXPECT_FLOAT_EQ(m[14], c.e14);
}

// MakeMatrix(1): element k = k + 1, so row 2 = (3, 7, 11, 15), row 3 = (4, 8, 12, 16).
const DeviceProjectionCase kDeviceProjectionCases[] = {
    {"opengl_unchanged_even_inverted", true, true, false, 2, 3, 6, 7, 15},
    {"zero_to_one_depth", false, false, false, 2, 3 * 0.5f + 4 * 0.5f, 6, 7 * 0.5f + 8 * 0.5f, 15 * 0.5f + 16 * 0.5f},
    {"reversed_depth", false, false, true, 2, -3 * 0.5f + 4 * 0.5f, 6, -7 * 0.5f + 8 * 0.5f, -15 * 0.5f + 16 * 0.5f},
    {"inverted_y", false, true, false, -2, 3 * 0.5f + 4 * 0.5f, -6, 7 * 0.5f + 8 * 0.5f, 15 * 0.5f + 16 * 0.5f},
};
// The case name becomes part of the test name. Googletest accepts only letters, digits and
// underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceProjection, testing::ValuesIn(kDeviceProjectionCases),
                         [](const testing::TestParamInfo<DeviceProjectionCase>& info) { return info.param.name; });

TEST_F(GfxDeviceBase, SetRenderTargetsRefusesSurfacesInTheWrongRoleAndKeepsTheTargets)
{
    RenderSurfaceHandle color = m_Device.CreateRenderColorSurface(20, 8, 8, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = m_Device.CreateRenderDepthSurface(21, 8, 8, 1, 1, 2, 1, 0);
    struct Case
    {
        RenderSurfaceBase* color;
        int count;
        RenderSurfaceBase* depth;
        const char* error;
    };
    // The last case has no colour target at all and shows that the depth slot is checked
    // regardless.
    const Case cases[] = {
        {depth.object, 1, depth.object, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {color.object, 1, color.object, "SetRenderTargets: Cannot set a color surface as a depth render target"},
        {depth.object, 0, color.object, "SetRenderTargets: Cannot set a color surface as a depth render target"},
    };
    for (const Case& c : cases)
    {
        // One capture per case, so that exactly one report can be expected below.
        ReportCapture capture;
        m_Device.ClearLog();
        RenderTargetSetup setup;
        setup.color[0] = c.color;
        setup.colorCount = c.count;
        setup.depth = c.depth;
        m_Device.SetRenderTargets(setup);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, c.error);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
        // The refusal comes before the backend is reached, so its targets are not touched.
        EXPECT_EQ(m_Device.CountCalls("SetRenderTargetsImpl"), 0);
    }
    RenderTargetSetup good;
    good.color[0] = color.object;
    good.colorCount = 1;
    good.depth = depth.object;
    good.mipLevel = 2;
    good.cubemapFace = 3;
    m_Device.SetRenderTargets(good);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), color.object);
    EXPECT_EQ(m_Device.GetActiveMipLevel(), 2);
    EXPECT_EQ(m_Device.GetActiveCubeFace(), 3);
    m_Device.DestroyRenderSurface(color);
    m_Device.DestroyRenderSurface(depth);
    // Destroying a surface also empties the caller's handle, which keeps it from being used again.
    EXPECT_FALSE(color.IsValid());
}

TEST_F(GfxDeviceBase, DestroyRenderSurfaceLeavesBackBuffersAndEmptyHandlesAlone)
{
    RenderSurfaceHandle backBuffer = m_Device.GetBackBufferColorSurface();
    RenderSurfaceHandle empty;
    m_Device.ClearLog();
    m_Device.DestroyRenderSurface(backBuffer);
    m_Device.DestroyRenderSurface(empty);
    // The back buffer belongs to the device: destroying it through a handle must neither reach the
    // platform nor empty the handle.
    EXPECT_TRUE(backBuffer.IsValid());
    EXPECT_EQ(m_Device.CountCalls("DestroyRenderSurfacePlatform"), 0);
}

TEST_F(GfxDeviceBase, AFailedPlatformSurfaceIsKeptWithItsFailureFlag)
{
    class FailingDevice : public NullGfxDevice
    {
    public:
        bool CreateColorSurfacePlatform(RenderSurfaceBase*, int) override { return false; }
    } device;
    RenderSurfaceHandle surface = device.CreateRenderColorSurface(30, 4, 4, 1, 1, 2, 0, 0x2);
    ASSERT_TRUE(surface.IsValid());
    // Creation still returns a valid handle. The failure shows only as an extra bit next to the
    // caller's 0x2, so code that needs the surface has to look at the flags.
    EXPECT_EQ(surface.object->flags, 0x2 | kSurfaceCreateFailed);
    EXPECT_EQ(surface.object->samples, 1);
    // A failed surface still exists as an object and must be destroyed like any other.
    device.DestroyRenderSurface(surface);
}

struct ProgramTypeCase
{
    int type;
    bool warns;
};

TEST_F(GfxDeviceBase, UnknownProgramTypesWarnAndOthersGiveNullSilently)
{
    // 0 and 26 lie just outside the known types, whose ends 1 and 25 give null without a message
    // on this device.
    std::vector<ProgramTypeCase> cases = {{0, true}, {26, true}, {1, false}, {25, false}, {2, false}, {23, false}};
    for (int type = 9; type <= 22; ++type)
        cases.push_back({type, false});
    for (const ProgramTypeCase& c : cases)
    {
        ReportCapture capture;
        GpuProgramCreateInfo info;
        EXPECT_EQ(m_Device.CreateGpuProgram(c.type, nullptr, 0, info), nullptr) << c.type;
        ASSERT_EQ(capture.Reports().size(), c.warns ? 1u : 0u) << c.type;
        if (c.warns)
        {
            EXPECT_EQ(capture.Reports()[0].message,
                      "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                      "shader asset from an old Ombra version.");
            EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
        }
    }
}

TEST_F(GfxDeviceBase, DefaultStreamBuffersGrowToPowersOfTwoAndCarryTheirDefaults)
{
    struct Step
    {
        GfxDefaultStreamKind kind;
        int count;
        std::uint64_t expectedBytes;
        bool sameAsBefore;
    };
    // The vertex count, not the byte size, is rounded up to a power of two: 5 becomes 8 vertices
    // of 8 bytes, or 64 bytes, and 9 becomes 16, or 128. Three vertices of 28 bytes become four,
    // 112 bytes, which is no power of two. A count of 0 still gives room for one vertex.
    const Step steps[] = {
        {kDefaultStreamColorWhite, 0, 8, false},         {kDefaultStreamColorWhite, 5, 64, false},
        {kDefaultStreamColorWhite, 8, 64, true},         {kDefaultStreamColorWhite, 9, 128, false},
        {kDefaultStreamNormalTangent, 3, 4 * 28, false},
    };
    GfxBuffer* previous = nullptr;
    for (const Step& step : steps)
    {
        std::uint32_t stride = 0;
        GfxBuffer* buffer = m_Device.GetDefaultStreamBuffer(step.kind, step.count, &stride);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetDesc().size, step.expectedBytes) << step.count;
        // Only reuse is checked by pointer. After growth the new buffer might get the old address,
        // so a difference cannot be demanded.
        if (step.sameAsBefore)
        {
            EXPECT_EQ(buffer, previous);
        }
        previous = buffer;
    }
    std::uint32_t stride = 0;
    // One vertex is requested, but buffers do not shrink, so the second vertex can be read as
    // well.
    const std::vector<std::uint8_t> white =
        m_Device.GetBufferContents(m_Device.GetDefaultStreamBuffer(kDefaultStreamColorWhite, 1, &stride));
    ASSERT_GE(white.size(), 16u);
    EXPECT_EQ(white[0], 0xFF);
    EXPECT_EQ(white[4], 0x00);
    EXPECT_EQ(white[8], 0xFF);
    const std::vector<std::uint8_t> normals =
        m_Device.GetBufferContents(m_Device.GetDefaultStreamBuffer(kDefaultStreamNormalTangent, 1, &stride));
    EXPECT_EQ(stride, 28u);
    float values[7];
    // Reads the second vertex to show that the defaults repeat. This relies on the steps above
    // having grown the buffer to four vertices.
    std::memcpy(values, normals.data() + 28, sizeof(values));
    const float expected[7] = {0, 0, -1, 1, 0, 0, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
}

TEST_F(GfxDeviceBase, ImmediateTexCoordIgnoresUnitsAboveThree)
{
    ImmediateModeState& state = *m_Device.GetImmediateModeState();
    m_Device.ImmediateTexCoordAll(1, 2, 3);
    // Covers units 0 to 3, the whole array; 4 is the first index past its end.
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_EQ(state.current.texCoords[unit][1], 2.0f);
    const ImmediateVertex before = state.current;
    m_Device.ImmediateTexCoord(4, 9, 9, 9);
    m_Device.ImmediateTexCoord(5, 9, 9, 9);
    // The whole vertex is compared, so a write that ran past the texture coordinates into another
    // field would show too.
    EXPECT_EQ(std::memcmp(&before, &state.current, sizeof(before)), 0);
}

TEST_F(GfxDeviceBase, GeometryJobsMapTheirRangesAndEndWriteTheirSizes)
{
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* vertices = m_Device.CreateBuffer(desc, nullptr, 0);
    GfxBuffer* indices = m_Device.CreateBuffer(desc, nullptr, 0);
    // The job receives a pointer to this record and reads the mapped addresses and sizes from it,
    // so it must stay alive until EndGeometryJob has returned.
    GeometryJobData output;
    GeometryJobInstruction job;
    job.handle = m_Device.AllocateGeometryJobHandle();
    job.output = &output;
    job.vertexBuffer = vertices;
    // The vertex window covers bytes 16 to 47, leaving a margin on both sides that must stay zero.
    // The index window keeps its default offset.
    job.vertexOffset = 16;
    job.vertexSize = 32;
    job.indexBuffer = indices;
    job.indexSize = 8;
    m_Device.ScheduleGeometryJobs(
        [](GeometryJobData* data) {
            std::memset(data->vertexData, 0xAB, static_cast<std::size_t>(data->vertexBytes));
            std::memset(data->indexData, 0xCD, static_cast<std::size_t>(data->indexBytes));
        },
        &job, 1);
    m_Device.ClearLog();
    m_Device.EndGeometryJob(job.handle);
    // A handle whose generation has gone does nothing.
    m_Device.EndGeometryJob(job.handle);
    // One for the vertices and one for the indices; the repeated end adds none.
    EXPECT_EQ(m_Device.CountCalls("EndBufferWrite"), 2);
    const std::vector<std::uint8_t> written = m_Device.GetBufferContents(vertices);
    EXPECT_EQ(written[15], 0);
    EXPECT_EQ(written[16], 0xAB);
    EXPECT_EQ(written[47], 0xAB);
    EXPECT_EQ(written[48], 0);
    EXPECT_EQ(m_Device.GetBufferContents(indices)[7], 0xCD);
    m_Device.DeleteBuffer(vertices, 0);
    m_Device.DeleteBuffer(indices, 0);
}

TEST_F(GfxDeviceBase, SavedStateRestoresEveryField)
{
    // The values set here differ from a new device's defaults, for instance 1 against a forced
    // cull mode of -1.
    m_Device.SetWorldMatrix(MakeMatrix(3.0f));
    m_Device.SetGlobalDepthBias(1.5f, 2.5f);
    m_Device.SetForceCullMode(1);
    m_Device.SetInvertProjectionMatrix(true);
    DeviceStateRecord saved;
    m_Device.SaveState(saved);

    // A second, untouched device: a value that matches below can only have come through the copy.
    RecordingGfxDevice other;
    other.CopyStateFrom(m_Device);
    float bias = 0, slope = 0;
    other.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 1.5f);
    EXPECT_EQ(slope, 2.5f);
    EXPECT_EQ(other.GetForceCullMode(), 1);
    EXPECT_TRUE(other.GetInvertProjectionMatrix());
    EXPECT_TRUE(CompareApproximately(other.GetWorldMatrix(), MakeMatrix(3.0f)));
}

TEST_F(GfxDeviceBase, PluginEventsWrapEachCallbackInPluginRenderBrackets)
{
    // The callbacks are plain function pointers, so the lambdas cannot capture and need static
    // storage. It outlives the test, hence the clear for repeated runs.
    static std::vector<int> events;
    events.clear();
    class TwoPlugins : public GfxPluginHooks
    {
    public:
        int GetPluginEventCallbacks(PluginRenderEventFunc* callbacks, int capacity) override
        {
            callbacks[0] = [](int id) { events.push_back(id); };
            callbacks[1] = [](int id) { events.push_back(id * 10); };
            return 2;
        }
    } plugins;
    GfxPluginHooks* previous = g_GfxPluginHooks.Set(&plugins);
    m_Device.ClearLog();
    m_Device.IssuePluginEvent(7);
    // The hooks object is a local variable, so the global pointer must be put back before it goes
    // out of scope.
    g_GfxPluginHooks.Set(previous);
    EXPECT_EQ(events, (std::vector<int>{7, 70}));
    // The brackets surround each callback separately, which gives two pairs for one event.
    EXPECT_EQ(m_Device.CountCalls("BeforePluginRender"), 2);
    EXPECT_EQ(m_Device.CountCalls("AfterPluginRender"), 2);
}

// A loop object and its parts as the render loops make them: each part draws
// its own count and says when it finished.
struct TestLoop : GfxDeviceAsyncCommand::Arg
{
    // Parts and their Finish calls write to the same list, so it shows how they interleave.
    std::vector<std::string> events;
    // Stays 0 until the job has run, so a part that started too early would report 0.
    int valueSetByJob = 0;
};
struct TestScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit TestScratch(int index, TestLoop& owner) : part(index), loop(owner) {}
    void Finish() override { loop.events.push_back("finish " + std::to_string(part)); }
    int part;
    // A plain reference without a count, so the loop has to outlive its parts.
    TestLoop& loop;
};

void DrawTestPart(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* arg)
{
    // The callback type knows the base classes only. The casts are valid as long as the arrays
    // hold TestScratch parts and a TestLoop, which the test below ensures.
    auto* part = static_cast<TestScratch*>(scratch);
    auto* loop = static_cast<TestLoop*>(arg);
    loop->events.push_back("part " + std::to_string(part->part) + " after job " + std::to_string(loop->valueSetByJob));
    // The device pointer was filled in by ExecuteScratchArray, and the part itself never sets it.
    // The count part + 1 makes the three draws distinct in the log.
    part->device->DrawNullGeometry(kPrimitiveTriangles, 3, part->part + 1);
}

TEST_F(GfxDeviceBase, ScratchPartsRunInOrderAfterTheFenceWithTheDeviceSet)
{
    TestLoop* loop = OMBRA_NEW(TestLoop, kMemTempJobAlloc)();
    // Allocated one by one and released one by one at the end; executing them does not free them.
    GfxDeviceAsyncCommand::ArgScratch* parts[3];
    for (int i = 0; i < 3; ++i)
        parts[i] = OMBRA_NEW(TestScratch, kMemTempJobAlloc)(i, *loop);
    JobFence fence;
    ScheduleJob(
        fence, [](void* data) { static_cast<TestLoop*>(data)->valueSetByJob = 7; }, loop);
    m_Device.ClearLog();
    // Passing the fence makes the device wait for the job before the first part. Each part is
    // finished before the next one starts.
    m_Device.ExecuteScratchArray(3, &DrawTestPart, parts, loop, fence);
    EXPECT_EQ(loop->events, (std::vector<std::string>{"part 0 after job 7", "finish 0", "part 1 after job 7",
                                                      "finish 1", "part 2 after job 7", "finish 2"}));
    for (GfxDeviceAsyncCommand::ArgScratch* part : parts)
        EXPECT_EQ(part->device, &m_Device);
    // The parts' own calls are the trace; the scratch array is not logged.
    EXPECT_EQ(m_Device.GetLog(), (std::vector<std::string>{"DrawNullGeometry(0, 3, 1)", "DrawNullGeometry(0, 3, 2)",
                                                           "DrawNullGeometry(0, 3, 3)"}));

    // Releases drop one reference at once on the base device, unlogged.
    loop->AddRef();
    m_Device.ReleaseAsyncArg(loop);
    EXPECT_EQ(loop->GetRefCount(), 1);
    // The parts go first because they refer to the loop, whose last reference is dropped after
    // them.
    for (GfxDeviceAsyncCommand::ArgScratch* part : parts)
        m_Device.ReleaseAsyncArg(part);
    m_Device.ReleaseAsyncObject(loop);
    m_Device.ReleaseAsyncArg(nullptr);
    m_Device.ReleaseAsyncObject(nullptr);
    // Still the three draws from above, so none of the releases was logged.
    EXPECT_EQ(m_Device.GetLog().size(), 3u);
}

TEST_F(GfxDeviceBase, RenderLoopFlagsAreStoredAndLoggedAndDrawJobsFollowTheParallelSwitch)
{
    m_Device.ClearLog();
    EXPECT_FALSE(m_Device.GetRenderStateFlag());
    EXPECT_EQ(m_Device.GetRenderModeFlag(), 0);
    EXPECT_EQ(m_Device.GetStereoMode(), 0);
    m_Device.SetRenderStateFlag(true);
    m_Device.SetRenderModeFlag(3);
    m_Device.SetStereoMode(2);
    m_Device.BeginShadowRendering();
    // An empty handle is accepted and appears as null in the log.
    m_Device.EndDepthSurfaceUse(RenderSurfaceHandle());
    EXPECT_TRUE(m_Device.GetRenderStateFlag());
    EXPECT_EQ(m_Device.GetRenderModeFlag(), 3);
    EXPECT_EQ(m_Device.GetStereoMode(), 2);
    EXPECT_EQ(m_Device.GetLog(),
              (std::vector<std::string>{"SetRenderStateFlag(true)", "SetRenderModeFlag(3)", "SetStereoMode(2)",
                                        "BeginShadowRendering()", "EndDepthSurfaceUse(null)"}));

    // The switch is global, so its old value is kept and put back for later tests.
    const bool wasParallel = IsGfxParallelRenderingEnabled();
    SetGfxParallelRenderingEnabled(false);
    EXPECT_EQ(m_Device.GetDrawJobCount(100000), 1);
    SetGfxParallelRenderingEnabled(true);
    // With this many items the number of workers is the limit. A machine without workers must
    // still get one job.
    EXPECT_EQ(m_Device.GetDrawJobCount(100000), std::max(GetJobQueueWorkerCount(), 1));
    SetGfxParallelRenderingEnabled(wasParallel);
    EXPECT_EQ(m_Device.GetMinRenderJobItems(), 128);
}

// Incomplete primitives are dropped, so 7 vertices give 2 triangles. Strips subtract instead, and
// their counts must not wrap below zero: 1 vertex of a triangle strip or 0 of a line strip gives
// 0. Quads count as two triangles each, so 9 vertices hold 2 quads and give 4.
TEST(GfxDeviceHelpers, PrimitiveCountsFollowTheTopology)
{
    struct Case
    {
        GfxPrimitiveType topology;
        std::uint32_t count;
        std::uint32_t primitives;
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 7, 2}, {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0},
        {kPrimitiveQuads, 9, 4},     {kPrimitiveLines, 5, 2},         {kPrimitiveLineStrip, 0, 0},
        {kPrimitivePoints, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrimitiveCount(c.count, c.topology), c.primitives) << c.topology << " " << c.count;
}

TEST(GfxDeviceHelpers, FlipRectVerticallyMirrorsInsideTheTarget)
{
    struct Case
    {
        RectInt in;
        int height;
        RectInt out;
    };
    // The new y is height - y - rect height, so 100 - 0 - 20 = 80. In the second case it is -10,
    // so the rectangle is cut to start at 0 with 10 rows left. In the third nothing lies inside
    // the target, and the height ends at 0 instead of going negative.
    const Case cases[] = {
        {{0, 0, 10, 20}, 100, {0, 80, 10, 20}},
        {{0, 90, 10, 20}, 100, {0, 0, 10, 10}},
        {{5, 150, 10, 20}, 100, {5, 0, 10, 0}},
    };
    for (const Case& c : cases)
    {
        // The flip works in place, so the table's input is copied first.
        RectInt rect = c.in;
        GfxDevice::FlipRectVertically(rect, c.height);
        EXPECT_EQ(rect, c.out) << c.in.y;
    }
}
}  // namespace gfx_device_base_tests
