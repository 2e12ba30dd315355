// The kit's update manager: commands run in post order on its worker, a
// flush waits for them, unknown ids do nothing, worker properties are
// checked, busy follows the queued solves, and the solver's bytes do not
// depend on the number of threads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Platform/GIKit/KitRecorder.h"
#include "Platform/GIKit/Tests/KitTestSupport.h"

namespace gikit_manager_test
{
using namespace gikit_test;
using namespace Enlighten;

// The recorder prints an id as its two 64-bit halves, each with the lowest byte first: {0x10, 1}
// shows up in the expected strings as 1000000000000000 followed by 0100000000000000.
const Geo::GeoGuid kSystemA{0x10, 1};
const Geo::GeoGuid kSystemB{0x20, 2};
const Geo::GeoGuid kEnvironment{0, 8};
const Geo::GeoGuid kLight{0x99, 9};

// A system added to a manager with its two output textures.
struct AddedSystem
{
    // The updaters must stay declared ahead of the textures: members are initialised in
    // declaration order, and each texture is constructed from its updater.
    MemoryTextureUpdater irradianceUpdater;
    MemoryTextureUpdater directionUpdater;
    MemoryTexture irradiance{irradianceUpdater};
    MemoryTexture direction{directionUpdater};
    // Null means the space has already been given back, so the destructor must not release it a
    // second time.
    SystemSolutionSpace* space = nullptr;

    AddedSystem(MultithreadCpuUpdateManager& manager, const TestSystemData& data, int32_t side,
                int32_t outputFormat = kIrradianceOutputRgb9e5)
        : irradianceUpdater(outputFormat == kIrradianceOutputRgb9e5 ? kTextureFormatRgb9e5 : kTextureFormatRgbm, side,
                            side),
          directionUpdater(kTextureFormatRgbm, side, side)
    {
        BaseSystem* system = manager.AllocateSystem(data.workspace, data.visibility, 1);
        EXPECT_NE(system, nullptr);
        EXPECT_TRUE(manager.AddSystem(system));
        // The slots are positional: irradiance first, direction second, and the last two stay
        // unused here.
        IGpuTexture* textures[4] = {&irradiance, &direction, nullptr, nullptr};
        space = manager.AllocateSystemSolutionSpace(data.core, textures, outputFormat);
        EXPECT_NE(space, nullptr);
        // Set directly on the system and not by a command. The tests build every AddedSystem
        // before their first Update, so no solve has been asked for at this point.
        static_cast<CpuSystem*>(system)->SetSolutionSpaces(&space, 1);
        // This one does go through the worker, so the environment id is certain to be set only
        // after the next flush.
        PostCommand<SetParameterCommand<BaseSystem, Geo::GeoGuid>>(*manager.GetWorker(), system->GetId(), kEnvironment,
                                                                   &BaseSystem::SetEnvironmentId);
    }
    // The manager is stopped (or the space was released through it) by then.
    ~AddedSystem()
    {
        // Where a test calls manager->Release() in the same scope, this runs after it, which is
        // why the space is released directly and not through the manager.
        if (space != nullptr)
            space->Release();
    }
    void ReleaseSpace(MultithreadCpuUpdateManager& manager)
    {
        // The textures' release counts are checked only after a flush that follows this call.
        manager.ReleaseSystemSolutionSpaces(&space, 1);
        space = nullptr;
    }
};

void SendLight(MultithreadCpuUpdateManager& manager, const DirectionalLight& light, const Geo::GeoGuid& id)
{
    // The trailing arguments are what the recorder prints as "flags 1 1, values 0 1".
    PostCommand<UpdateLightCommandGeneric<DirectionalLight>>(*manager.GetWorker(), light, id, uint8_t(1), uint8_t(1), 0,
                                                             1);
}

UpdateManagerWorkerProperties Continuous()
{
    UpdateManagerWorkerProperties properties;
    // One more than the value of 1 that a new manager reports, so IsBusy turns true at two queued
    // solves.
    properties.m_MaxQueuedUpdates = 2;
    return properties;
}

TEST(GIKitUpdateManager, CommandsRunInPostOrderAndAFlushWaitsForThem)
{
    // Created before the manager, so the recorded calls start with its creation; the checks on
    // Calls() below therefore begin at index 1.
    KitRecorder recorder;
    TestSystemData data(kSystemA, 8);
    MultithreadCpuUpdateManager* manager = MakeManager(nullptr);
    ASSERT_TRUE(manager->GetWorker()->IsCommandThreadActive());
    {
        AddedSystem system(*manager, data, 8);
        // A counter of -1 is still -1 after the flush, unlike a positive one, which solves count
        // down to 0.
        manager->SetUpdateCounters(-1);
        SendLight(*manager, MakeDirectionalLight(0, 0, -1, 1, 1, 1), kLight);
        manager->RemoveLight(kLight);
        manager->FlushCommands();
        // The first two entries come from the AddedSystem constructor. The whole list is compared,
        // so a command added there has to be added here too, and the flush counts as a command of
        // its own.
        const std::vector<std::string> expected = {
            "AddSystemCommand(10000000000000000100000000000000)",
            "SetParameterCommand<BaseSystem,GeoGuid>(10000000000000000100000000000000, "
            "00000000000000000800000000000000)",
            "SetUpdateCountersCommand(-1)",
            "UpdateLightCommandGeneric<DirectionalLight>(99000000000000000900000000000000, flags 1 1, values 0 1)",
            "RemoveCommand(light, 99000000000000000900000000000000)",
            "FlushCommand()",
        };
        EXPECT_EQ(recorder.Executed(), expected);
        // Everything before the flush has run once it returns.
        EXPECT_EQ(manager->GetWorker()->FindSystem(kSystemA)->GetEnvironmentId(), kEnvironment);
        EXPECT_EQ(manager->GetWorker()->FindSystem(kSystemA)->GetUpdateCounter(), -1);
        // Stopped while the system is still in scope, so that its destructor releases the space
        // with no command thread running.
        manager->Stop();
        EXPECT_FALSE(manager->GetWorker()->IsCommandThreadActive());
    }
    const std::vector<std::string> calls = recorder.Calls();
    // An assertion, because the lines below index up to calls[3].
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[1], "AllocateSystem(10000000000000000100000000000000, 1)");
    EXPECT_EQ(calls[2], "AddSystem(10000000000000000100000000000000)");
    // The manager's call is recorded before the command it posts, so one AddSystem leaves two
    // lines in this order.
    EXPECT_EQ(calls[3], "post AddSystemCommand(10000000000000000100000000000000)");
    manager->Release();
}

TEST(GIKitUpdateManager, CommandsForUnknownIdsDoNothingAndStoppedWorkersRunAtOnce)
{
    KitRecorder recorder;
    MultithreadCpuUpdateManager* manager = MakeManager(nullptr);
    PostCommand<SetParameterCommand<BaseSystem, Geo::GeoGuid>>(*manager->GetWorker(), kSystemB, kEnvironment,
                                                               &BaseSystem::SetEnvironmentId);
    PostCommand<SetParameterCommand<BaseProbeSet, Geo::GeoGuid>>(*manager->GetWorker(), kSystemB, kEnvironment,
                                                                 &BaseProbeSet::SetEnvironmentId);
    // Starts as a non-null value, so that finding null afterwards proves the command wrote to it.
    void* copy = reinterpret_cast<void*>(1);
    PostCommand<WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>>(
        *manager->GetWorker(), &MultithreadCpuWorker::CopyInputLightingBuffer,
        CopyInputLightingBufferInfo{kSystemB, &copy});
    manager->RemoveSystem(kSystemB, 0);
    manager->FlushCommands();
    EXPECT_EQ(copy, nullptr);  // no such system: the receiving pointer is cleared
    // Two parameter commands, the copy, the removal and the flush: a command whose id is unknown
    // is still executed and recorded.
    EXPECT_EQ(recorder.Executed().size(), 5u);
    EXPECT_FALSE(manager->HasSystem(kSystemB));

    manager->Stop();
    recorder.Clear();
    manager->SetUpdateCounters(-1);
    // After Stop the command is logged as "run" and not "post", and the executed list stays empty.
    EXPECT_EQ(recorder.Calls(),
              (std::vector<std::string>{"SetUpdateCounters(-1)", "run SetUpdateCountersCommand(-1)"}));
    EXPECT_TRUE(recorder.Executed().empty());
    manager->Release();
}

TEST(GIKitUpdateManager, WorkerPropertiesAreCheckedAndBusyFollowsTheQueue)
{
    MultithreadCpuUpdateManager* manager = MakeManager(nullptr);
    // Starts from properties that are accepted further down, so the convergence factor alone can
    // be the reason for the refusal.
    UpdateManagerWorkerProperties refused = Continuous();
    refused.m_ConvergenceFactor = 0.0f;
    EXPECT_FALSE(manager->SetWorkerProperties(refused));
    refused.m_ConvergenceFactor = -1.0f;
    EXPECT_FALSE(manager->SetWorkerProperties(refused));
    // The refused set asked for 2, so reading 1 shows that nothing of it was stored.
    EXPECT_EQ(manager->GetWorkerProperties().m_MaxQueuedUpdates, 1);

    {
        KitRecorder recorder;
        EXPECT_TRUE(manager->SetWorkerProperties(Continuous()));
        EXPECT_TRUE(manager->SetWorkerProperties(Continuous()));  // equal: ignored by the worker
        manager->FlushCommands();
        EXPECT_EQ(manager->GetWorker()->GetProperties(), Continuous());
    }

    // Busy once as many solves are queued as allowed; a flush lets them finish.
    manager->Stop();  // solves now run at once, so nothing stays queued
    EXPECT_FALSE(manager->IsBusy());
    manager->Release();

    // A fresh manager is needed because the first one has been stopped and would no longer queue
    // anything.
    manager = MakeManager(nullptr);
    EXPECT_TRUE(manager->SetWorkerProperties(Continuous()));
    // A reference to the worker's own counter: writing to it makes the manager look busy without
    // depending on how long a real solve takes.
    std::atomic<int32_t>& queued = manager->GetWorker()->QueuedUpdates();
    queued.store(2);  // as if two solves were still running
    EXPECT_TRUE(manager->IsBusy());
    KitRecorder recorder;
    manager->Update();  // refused: nothing posted
    // Only the call itself is recorded, with no "post" line after it.
    EXPECT_EQ(recorder.Calls(), std::vector<std::string>{"Update()"});
    queued.store(0);
    EXPECT_FALSE(manager->IsBusy());
    manager->Update();
    manager->FlushCommands();
    EXPECT_EQ(queued.load(), 0);
    // One solve for two Update calls: the refused one is dropped, not kept for later.
    EXPECT_EQ(manager->GetWorker()->GetSolveCount(), 1u);
    manager->Release();
}

// The irradiance and directionality bytes of two systems after a few solves
// with the given thread count.
std::vector<uint32_t> SolveWithThreads(int threads, int32_t side)
{
    // Zero threads means no group at all, which is a different path from a group with one thread.
    TestThreadGroup* group = threads > 0 ? new TestThreadGroup(threads) : nullptr;
    TestSystemData a(kSystemA, side), b(kSystemB, side, 0.5f);
    MultithreadCpuUpdateManager* manager = MakeManager(group);
    std::vector<uint32_t> bytes;
    {
        AddedSystem first(*manager, a, side), second(*manager, b, side);
        manager->SetWorkerProperties(Continuous());
        manager->SetUpdateCounters(-1);
        SendLight(*manager, MakeDirectionalLight(0.3f, -0.2f, -1, 1, 0.8f, 0.6f), kLight);
        // Flushing after each Update keeps the queue from reaching its limit of 2, so none of the
        // three updates is refused.
        for (int i = 0; i < 3; ++i)
        {
            manager->Update();
            manager->FlushCommands();
        }
        // The texels are copied out because the updaters that hold them end with this scope.
        for (AddedSystem* system : {&first, &second})
        {
            bytes.insert(bytes.end(), system->irradianceUpdater.texels.begin(), system->irradianceUpdater.texels.end());
            bytes.insert(bytes.end(), system->directionUpdater.texels.begin(), system->directionUpdater.texels.end());
        }
        // The first space goes back through the manager and the second through its destructor, so
        // both ways of releasing are exercised.
        first.ReleaseSpace(*manager);
        manager->FlushCommands();
        EXPECT_EQ(first.irradiance.releases, 1);  // the solution space released its textures
        EXPECT_EQ(first.direction.releases, 1);
        manager->Stop();
    }
    if (group != nullptr)
    {
        EXPECT_EQ(group->starts, 1);
        EXPECT_EQ(group->stops, 1);
        // Three executions for three updates, although two systems are solved in each: the group
        // is run once per update, not once per system.
        EXPECT_EQ(group->executions, 3);
    }
    manager->Release();
    // Deleted only after the manager that was given the group has been released.
    delete group;
    return bytes;
}

TEST(GIKitUpdateManager, OutputBytesAreTheSameForAnyNumberOfThreads)
{
    // A side of 37 gives 1369 texels, and neither number divides evenly by 2 or 4, so the threads
    // cannot all get equal shares.
    const std::vector<uint32_t> alone = SolveWithThreads(0, 37);
    for (int threads : {1, 2, 4})
        EXPECT_EQ(SolveWithThreads(threads, 37), alone) << threads << " threads";
}

TEST(GIKitUpdateManager, SolverLightsTexelsWithTheLightsTheEnvironmentAndTheAlbedo)
{
    TestSystemData data(kSystemA, 8);
    MultithreadCpuUpdateManager* manager = MakeManager(nullptr);
    AddedSystem system(*manager, data, 8);
    manager->SetWorkerProperties(Continuous());
    manager->SetUpdateCounters(-1);
    // Light falling straight down onto the +z patch at 60 degrees: n.l = 0.5.
    const float s = std::sqrt(3.0f) / 2.0f;
    // The colour (2, 1, 0.5) times n.l = 0.5 adds (1, 0.5, 0.25) to the irradiance.
    SendLight(*manager, MakeDirectionalLight(s, 0, -0.5f, 2, 1, 0.5f), kLight);
    // An environment of constant (0.25, 0.5, 1).
    std::vector<float> cube(6 * 4 * 4 * 4);
    // Six faces of 4 by 4 texels with four floats each make 384 floats, so a step of 4 visits one
    // texel at a time.
    for (size_t i = 0; i < cube.size(); i += 4)
    {
        cube[i] = 0.25f;
        cube[i + 1] = 0.5f;
        cube[i + 2] = 1.0f;
        cube[i + 3] = 1.0f;
    }
    // The id matches the one the AddedSystem constructor gave the system, which is how this cube
    // reaches its solve.
    manager->SetEnvironment(kEnvironment, 4, cube.data());
    manager->Update();
    manager->FlushCommands();

    ASSERT_TRUE(system.space->HasValidOutput(false));
    float rgb[3];
    DecodeRgb9e5(system.irradianceUpdater.texels[9], rgb);
    // The sums are 1.25, 1.0 and 1.25. At that size the shared exponent of RGB9E5 gives steps of
    // 1/256, about 0.004, which fits within the tolerance.
    EXPECT_NEAR(rgb[0], 2 * 0.5f + 0.25f, 0.01f);
    EXPECT_NEAR(rgb[1], 1 * 0.5f + 0.5f, 0.01f);
    EXPECT_NEAR(rgb[2], 0.5f * 0.5f + 1.0f, 0.01f);
    // The direction to the light, full strength.
    const uint32_t direction = system.directionUpdater.texels[9];
    // The stored vector points to the light, against the direction it travels: x is -0.866, kept
    // as byte 17, which decodes to -0.867.
    EXPECT_NEAR(float(direction & 255) / 127.5f - 1, -s, 0.02f);
    EXPECT_NEAR(float((direction >> 16) & 255) / 127.5f - 1, 0.5f, 0.02f);
    EXPECT_EQ(direction >> 24, 255u);

    // Albedo halves every channel of the cluster of texel 0.
    std::vector<uint8_t> albedo(8 * 8 * 4, 255);
    for (size_t i = 0; i < albedo.size(); i += 4)
        albedo[i] = albedo[i + 1] = albedo[i + 2] = 128;
    void* workspaceMemory = Geo::AlignedMalloc(CalcDynamicMaterialWorkspaceSize(data.materials), 16, "test");
    void* albedoMemory = Geo::AlignedMalloc(CalcAlbedoBufferSize(data.workspace), 16, "test");
    DynamicMaterialWorkspace* workspace = CreateDynamicMaterialWorkspace(data.materials, workspaceMemory);
    AlbedoBuffer* albedoBuffer = CreateAlbedoBuffer(data.workspace, albedoMemory);
    const TextureDescription texture{albedo.data(), 8, 8, 32};
    ASSERT_TRUE(InitialiseAlbedoBufferFromTexture(workspace, data.materials, &texture, 1, albedoBuffer));
    SystemAlbedoData albedoData;
    albedoData.m_AlbedoBuffer = albedoBuffer;
    albedoData.m_Flag = 1;
    PostCommand<SetParameterCommand<BaseSystem, SystemAlbedoData>>(*manager->GetWorker(), kSystemA, albedoData,
                                                                   &BaseSystem::SetAlbedoData);
    manager->Update();
    manager->FlushCommands();
    DecodeRgb9e5(system.irradianceUpdater.texels[9], rgb);
    // 1.25 * 128 / 255 is about 0.627; the albedo scales the light and the environment alike.
    EXPECT_NEAR(rgb[0], (2 * 0.5f + 0.25f) * 128.0f / 255.0f, 0.01f);

    // The input lighting buffer is valid after a solve and can be copied.
    void* copy = nullptr;
    PostCommand<WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>>(
        *manager->GetWorker(), &MultithreadCpuWorker::CopyInputLightingBuffer,
        CopyInputLightingBufferInfo{kSystemA, &copy});
    manager->FlushCommands();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(IsInputLightingBufferValid(static_cast<InputLightingBuffer*>(copy)));
    InputWorkspaceLitDebugPoint lit;
    ASSERT_TRUE(GetInputWorkspaceLitDebugPoint(data.workspace, &lit, 0, copy));
    // Still 1.25 although the albedo is set by now: the input lighting is held without the albedo
    // applied.
    EXPECT_NEAR(lit.colour[0], 2 * 0.5f + 0.25f, 0.001f);
    // The copy belongs to whoever asked for it and has to be freed here.
    Geo::AlignedFree(copy, "inputBuffer");

    // The worker must be stopped before the albedo memory goes, since the system still refers to
    // that buffer.
    manager->Stop();
    Geo::AlignedFree(workspaceMemory, "test");
    Geo::AlignedFree(albedoMemory, "test");
    manager->Release();
}

TEST(GIKitUpdateManager, RgbmOutputAndProbeSetsWithTheirL0Terms)
{
    TestSystemData data(kSystemA, 4);
    MultithreadCpuUpdateManager* manager = MakeManager(nullptr, kIrradianceOutputRgbm);
    AddedSystem system(*manager, data, 4, kIrradianceOutputRgbm);
    // Two probes: one lit by a point light at 1/4 of its range, one beyond it.
    // (The second sits at +20: 22.5 from the light.)
    const float positions[8] = {0, 0, 0, 1, 20, 0, 0, 1};
    RadProbeSetCore* core = CreateRadProbeSetCore(Geo::GeoGuid{0x44, 1}, 2, nullptr);
    // Each probe takes 27 floats, nine coefficients for each of three channels. The fill of -1
    // lets the zeros expected below prove that they were written.
    std::vector<float> output(2 * 27, -1.0f);
    // Two probes need 2 * 27 * 4 = 216 bytes, so 215 is refused. The next call has room enough but
    // is refused for its 4 coefficients.
    EXPECT_EQ(manager->AllocateProbeSet(core, 0, positions, 9, output.data(), 2 * 27 * 4 - 1), nullptr);
    EXPECT_EQ(manager->AllocateProbeSet(core, 0, positions, 4, output.data(), 2 * 27 * 4), nullptr);
    BaseProbeSet* probes = manager->AllocateProbeSet(core, 0, positions, 9, output.data(), 2 * 27 * 4);
    ASSERT_NE(probes, nullptr);
    EXPECT_TRUE(manager->AddProbeSet(probes));
    EXPECT_FALSE(manager->AddProbeSet(probes));  // one probe set per id
    LightFalloffTable table;
    PointLight light;
    light.m_Position[0] = -2.5f;
    light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 1.0f;
    light.m_Radius = 10.0f;
    light.m_FalloffTable = &table;
    PostCommand<UpdateLightCommandGeneric<PointLight>>(*manager->GetWorker(), light, kLight, uint8_t(0), uint8_t(1), 0,
                                                       1);
    manager->SetUpdateCounters(2);
    for (int i = 0; i < 3; ++i)
    {
        manager->Update();
        manager->FlushCommands();
    }
    // Of the three updates the first two bring the counter from 2 to 0, and the third leaves the
    // probes alone.
    EXPECT_EQ(probes->GetSolveCount(), 2u);  // a counter of 2 takes two solves
    EXPECT_EQ(probes->GetUpdateCounter(), 0);
    // The light at x = -2.5 is 2.5 from the first probe, and 2.5 / 10 is the 0.25 looked up here.
    const float expected = table.Evaluate(0.25f);
    // Indices 0, 9 and 18 are the first coefficient of each channel; index 27 below is where the
    // second probe starts.
    EXPECT_FLOAT_EQ(output[0], expected);
    EXPECT_FLOAT_EQ(output[9], expected);
    EXPECT_FLOAT_EQ(output[18], expected);
    EXPECT_FLOAT_EQ(output[1], 0.0f);
    EXPECT_FLOAT_EQ(output[27], 0.0f);  // beyond the range
    // The RGBM irradiance of texel 0 (position 0, normal +z): the light lies
    // along -x, so n.l <= 0 there: black, alpha at its lowest step.
    EXPECT_EQ(system.irradianceUpdater.texels[0], 1u << 24);
    EXPECT_TRUE(system.space->HasValidOutput(false));
    manager->Stop();
    manager->Release();
    // Released last, after the manager that holds the probe set built on it.
    ReleaseRadProbeSetCore(core);
}

TEST(GIKitUpdateManager, AnUpdaterOfAnotherFormatGetsNothing)
{
    TestSystemData data(kSystemA, 4);
    MultithreadCpuUpdateManager* manager = MakeManager(nullptr);
    AddedSystem system(*manager, data, 4);
    // Changed after the space was allocated, so the mismatch can only be noticed when the output
    // is written.
    system.irradianceUpdater.m_Format = kTextureFormatRgbm;  // the space writes RGB9E5
    manager->SetWorkerProperties(Continuous());
    manager->SetUpdateCounters(-1);
    manager->Update();
    manager->FlushCommands();
    EXPECT_EQ(system.irradianceUpdater.texels[0], 0xDEADBEEFu);
    // Only the irradiance updater was altered, and only this query fails: a mismatch on one output
    // does not hold back the other.
    EXPECT_FALSE(system.space->HasValidOutput(false));
    EXPECT_TRUE(system.space->HasValidOutput(true));
    manager->Stop();
    manager->Release();
}
}  // namespace gikit_manager_test
