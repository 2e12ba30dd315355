// The procedural material system over the fake kit: a material linked,
// generated and uploaded frame by frame, generation requests merged, the
// per-frame integration limit, kit errors reported on the main thread,
// images of destroyed textures, linking failures, graph instances of one
// prototype, texture inputs, memory budgets and processor slots.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/ShadersMaterials/Tests/Procedural/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace substance_system_tests
{
using namespace procedural_test;

// Drives the procedural material system from outside: a test builds materials, runs frames until
// the system is idle or reaches the state it wants, then compares flags, pending counts, the fake
// kit's log and the recording device's textures. Work passes from the main thread to the worker
// queue and back as images or errors that a later update integrates. The order of frames is
// therefore part of what is tested, and queue contents have to be read before the next frame
// consumes them. Tests needing another kit, or a system that may not generate yet, install their
// own in place of the one from MakeSystem.
class SubstanceSystemTest : public ProceduralTest
{
protected:
    // Looks at the queue without running it, so the count is only meaningful between creating the
    // work and the next frame.
    int CountWorkerCommands(int32_t kind) const
    {
        const dynamic_array<SubstanceCommand>& queue = system->GetWorkerQueue();
        return int(std::count_if(queue.begin(), queue.end(),
                                 [kind](const SubstanceCommand& command) { return command.kind == kind; }));
    }
    // Every texture of the material shows generated pixels.
    static bool IsGenerated(const ProceduralMaterial& material)
    {
        // One unresolved texture or one placeholder is enough to fail. The loop has nothing to
        // reject in a material without textures, so such a material would count as generated.
        for (const PPtr<ProceduralTexture>& texture : material.GetTextures())
            if (texture.Resolve() == nullptr || texture.Resolve()->GetUploadState() != kProceduralUploadGenerated)
                return false;
        return true;
    }
};

// Follows one material through the whole path. Awaking it already counts one pending generation
// and queues one link command, before any frame has run.
TEST_F(SubstanceSystemTest, AMaterialIsLinkedGeneratedAndUploadedFrameByFrame)
{
    MakeSystem();
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate, {Input("roughness", 101)});
    EXPECT_EQ(material->GetPendingGenerations(), 1);
    EXPECT_EQ(CountWorkerCommands(kSubstanceQueueLink), 1);
    EXPECT_TRUE(system->IsProcessing());

    // The loop gives up after 20 frames, so a system that never gets idle shows up as a failed
    // expectation instead of a hang.
    const int frames = RunUntilIdle();
    EXPECT_LE(frames, 6);
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_TRUE(IsGenerated(*material));
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    EXPECT_TRUE(material->GetData().IsLinked());
    EXPECT_FALSE(material->HasFlag(kProceduralFlagOutputsPending));
    EXPECT_FALSE(material->HasFlag(kProceduralFlagRegenerateAll));

    // Linking as the kit expects it; one computation of both outputs.
    const std::vector<std::string> log = kit.Log();
    EXPECT_EQ(log.front(), "CreateLinkerContext(65537, 27)");
    EXPECT_EQ(kit.Count("SetLinkerCallback(4)"), 1);
    // One assembly, one push of two outputs and one computation: both textures come out of a
    // single run of the graph and not one run each.
    EXPECT_EQ(kit.Count("PushAssemblyMemory(graph:Wood)"), 1);
    EXPECT_EQ(kit.Count("SelectOutputs(2)"), 1);
    EXPECT_EQ(kit.Count("SelectOutputs(1)"), 2);
    EXPECT_EQ(kit.Count("PushOutputs(2, 2)"), 1);
    EXPECT_EQ(kit.Count("Compute(2)"), 1);

    // The pixels of each output reached its own device texture.
    for (size_t i = 0; i < 2; ++i)
    {
        const ProceduralTexture* texture = TextureOf(*material, i);
        const std::vector<uint8_t> pixels = device.GetTextureContents(texture->GetTextureID());
        // 4 x 4 pixels of 4 bytes make 64 bytes. The size is asserted because the next check
        // indexes the first byte.
        ASSERT_EQ(pixels.size(), 4u * 4u * 4u);
        // The fake kit's pixels start with the output's number, 201 or 202, so swapped images
        // would be noticed here.
        EXPECT_EQ(pixels[0], i == 0 ? 201 : 202);
        EXPECT_EQ(texture->GetTextureParameters(), (TextureParameters{4, 4, 1, kTexFormatRGBA32}));
        EXPECT_TRUE(texture->HasGeneratedData());
    }
    EXPECT_FALSE(s_Fences.empty());
    EXPECT_EQ(system->GetPendingFences(), 0);
}

// No frame runs between the two rebuilds, so the first generate command is still queued when the
// second request arrives and can be merged with it.
TEST_F(SubstanceSystemTest, TwoRebuildsBeforeTheWorkerRunsGiveOneGenerationWithTheLatestInputs)
{
    MakeSystem();
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate, {Input("roughness", 101)});
    RunUntilIdle();
    // The material has to be linked first; otherwise the rebuilds below would not leave a generate
    // command at the head of the queue.
    ASSERT_TRUE(material->GetData().IsLinked());

    SubstanceValue value;
    value.scalar[0] = 0.25f;
    material->SetInputValue("roughness", value);
    material->RebuildTextures();
    value.scalar[0] = 0.75f;
    material->SetInputValue("roughness", value);
    material->RebuildTextures();

    EXPECT_EQ(CountWorkerCommands(kSubstanceGenerate), 1);
    EXPECT_EQ(material->GetPendingGenerations(), 1);
    const SubstanceCommand& command = system->GetWorkerQueue()[0];
    ASSERT_EQ(command.kind, kSubstanceGenerate);
    // The command carries a snapshot of the inputs. After merging it must hold 0.75 from the
    // second call and not 0.25 from the first.
    EXPECT_EQ(command.payload.snapshot->inputs[0].value.scalar[0], 0.75f);

    // Cleared so that the first input set found below belongs to the merged generation and not to
    // the one that followed linking.
    kit.ClearLog();
    RunUntilIdle();
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    const std::vector<FakeInputSet> sent = kit.InputsSet();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().first, 0.75f);
    EXPECT_EQ(sent.front().flags, kSubstanceInputValue);
}

// With 45 materials of one texture each, the first integrating frame finishes 40 and leaves 5,
// which the next frame takes.
TEST_F(SubstanceSystemTest, AtMostFortyMaterialsAreIntegratedPerFrame)
{
    MakeSystem();
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 45; ++i)
        materials.push_back(MakeMaterial(kProceduralLoadingGenerate, {}, 0, {{201}}));
    // Ends right after the update that hit the limit, since only then do uploads remain pending
    // once the frame is over. The second condition stops the loop if everything finished without
    // leaving any.
    while (system->GetPendingUploads() == 0 && system->IsProcessing())
        Frame();
    auto generated = [&] {
        return std::count_if(materials.begin(), materials.end(),
                             [](const ProceduralMaterial* m) { return IsGenerated(*m); });
    };
    EXPECT_EQ(generated(), 40);
    EXPECT_EQ(system->GetPendingUploads(), 5);
    Frame();
    EXPECT_EQ(generated(), 45);
    EXPECT_EQ(system->GetPendingUploads(), 0);
    RunUntilIdle();
    EXPECT_FALSE(system->IsProcessing());
}

// The kit fails on the worker thread, where the error is only posted; the report with the
// material's name and id is made by an update on the main thread.
TEST_F(SubstanceSystemTest, KitErrorsAreReportedOnTheMainThreadNamingTheMaterial)
{
    MakeSystem();
    kit.FailWith("StartComputation", 7);
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate);
    ReportCapture reports;
    RunUntilIdle();
    const std::vector<ReportCapture::Report> captured = reports.Reports();
    // Searching backwards from position 0 can only match at the start of the message, so this is a
    // prefix test.
    auto found = std::find_if(captured.begin(), captured.end(), [](const ReportCapture::Report& report) {
        return report.message.rfind("Failed to start substance computation", 0) == 0;
    });
    // Has to be an assertion, because the lines after it dereference the iterator.
    ASSERT_NE(found, captured.end());
    EXPECT_EQ(found->message, "Failed to start substance computation Material(Wood) Error Code (7)");
    EXPECT_EQ(found->mode, kModeError);
    EXPECT_EQ(found->instanceID, material->GetInstanceID());
    EXPECT_TRUE(found->isMainThread);
    // The textures keep what they had.
    EXPECT_EQ(TextureOf(*material, 0)->GetUploadState(), kProceduralUploadPlaceholder);

    // A material that is gone is "INVALID", with instance id 0.
    std::thread([&] { system->PostKitError(123456, 3, "Failed to apply substance input"); }).join();
    // This capture starts after the posting thread was joined, so the one message it holds shows
    // that the report waited for the frame's update.
    ReportCapture again;
    Frame();
    ASSERT_EQ(again.Messages().size(), 1u);
    EXPECT_EQ(again.Messages()[0], "Failed to apply substance input Material(INVALID) Error Code (3)");
    EXPECT_EQ(again.Reports()[0].instanceID, 0);
}

// Two images are queued for one material and one target disappears before the update that would
// upload them. The other texture must still get its pixels and the generation must still be
// counted as done.
TEST_F(SubstanceSystemTest, AnImageForATextureDestroyedMeanwhileIsFreedNotUploaded)
{
    MakeSystem();
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate);
    ProceduralTexture* kept = TextureOf(*material, 0);
    ProceduralTexture* destroyed = TextureOf(*material, 1);
    // Until the generation ran and its images wait in the main queue.
    while (kit.Computations() == 0)
        Frame();
    // The id is taken now because the object can't be asked once it is destroyed.
    const int32_t destroyedID = destroyed->GetInstanceID();
    DestroySingleObject(destroyed);
    // Uploads made before this point must not enter the count below, which expects exactly one for
    // the two queued images.
    device.ClearLog();
    RunUntilIdle();
    EXPECT_EQ(kept->GetUploadState(), kProceduralUploadGenerated);
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 1);
    EXPECT_EQ(system->GetPendingUploads(), 0);
    EXPECT_EQ(InstanceIDToObject(destroyedID), nullptr);
    // The lost image still completes its part of the generation; otherwise the material would stay
    // pending for good.
    EXPECT_EQ(material->GetPendingGenerations(), 0);
}

// The graph has inputs 101 and 102. Input 999 matches neither, and that alone fails the whole
// material, although "roughness" would have matched.
TEST_F(SubstanceSystemTest, AnInputTheLinkedGraphLacksFailsTheMaterial)
{
    MakeSystem();
    ReportCapture reports;
    ProceduralMaterial* material =
        MakeMaterial(kProceduralLoadingGenerate, {Input("roughness", 101), Input("gone", 999)});
    RunUntilIdle();
    EXPECT_TRUE(material->HasFlag(kProceduralFlagFailed));
    EXPECT_FALSE(material->GetData().IsLinked());
    const std::vector<std::string> messages = reports.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Failed to pack substances (SubstanceInputDesc)"),
              messages.end());
    EXPECT_EQ(TextureOf(*material, 0)->GetUploadState(), kProceduralUploadPlaceholder);
}

// Both materials are created before the first frame, so their link commands are handled together:
// the same assembly is pushed twice, but linked once into linked data that both share.
TEST_F(SubstanceSystemTest, TwoMaterialsOfOnePrototypeInOneBatchGetTwoGraphInstances)
{
    MakeSystem();
    ProceduralMaterial* first = MakeMaterial(kProceduralLoadingGenerate, {Input("roughness", 101)});
    ProceduralMaterial* second = MakeMaterial(kProceduralLoadingGenerate, {Input("roughness", 101)});
    RunUntilIdle();
    EXPECT_EQ(kit.Count("PushAssemblyMemory(graph:Wood)"), 2);
    EXPECT_EQ(kit.Count("Link"), 1);
    ASSERT_TRUE(first->GetData().IsLinked() && second->GetData().IsLinked());
    EXPECT_EQ(first->GetData().linkedData, second->GetData().linkedData);
    // The second instance's identifiers were renamed by the collisions.
    EXPECT_NE(first->GetData().inputs[0].linkedIdentifier, second->GetData().inputs[0].linkedIdentifier);
    EXPECT_NE(first->GetData().outputs[0].sourceIdentifier, second->GetData().outputs[0].sourceIdentifier);
    EXPECT_EQ(second->GetData().outputs[0].GetPackageID(), 201u);
    EXPECT_TRUE(IsGenerated(*first));
    EXPECT_TRUE(IsGenerated(*second));
    // Both instances render the graph's outputs.
    EXPECT_EQ(device.GetTextureContents(TextureOf(*second, 1)->GetTextureID())[0], 202);
}

// Makes one linker step fail per case and expects the material to be marked failed with the
// message of that step. Every case builds its own kit and system, so a failure set up for one step
// can't reach the next case.
TEST_F(SubstanceSystemTest, LinkingFailuresMarkTheMaterialsFailed)
{
    struct Case
    {
        const char* operation;
        const char* message;
    };
    // The 9 in some of the messages is the error code handed to FailWith below; the other messages
    // leave the code out.
    const Case cases[] = {
        {"CreateLinkerContext", "Failed to initialize substance linker"},
        {"PushAssemblyMemory", "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {"ShuffleOutput", "Failed to pack substance (ShuffleOutputs, 9)"},
        {"SelectClear", "Failed to pack substances (substanceLinkerHandleSelectOutputs)"},
        {"SelectOne", "Failed to pack substance (Substance_Linker_Select_Select, 9)"},
        {"Link", "Failed to pack substances (substanceLinkerHandleLink)"},
        {"InitHandle", "Failed to pack substances (substanceHandleInit)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        FakeSubstanceKit failing;
        FakeGraph graph;
        graph.inputs = {101};
        graph.outputs = {201, 202};
        failing.AddGraph("Wood", graph);
        failing.FailWith(c.operation, 9);
        SubstanceSystemSettings settings;
        settings.kit = &failing;
        auto local = std::make_unique<SubstanceSystem>(settings);
        SetSubstanceSystem(local.get());
        local->PostAllowGeneration();
        // The member has to own the new system because RunUntilIdle works through it. The local
        // pointer is left with null, since the member is empty on entering each case.
        system.swap(local);
        {
            ReportCapture reports;
            ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate, {Input("roughness", 101)});
            RunUntilIdle();
            EXPECT_TRUE(material->HasFlag(kProceduralFlagFailed));
            const std::vector<std::string> messages = reports.Messages();
            EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end());
            DestroySingleObject(material);
        }
        // The textures are still alive after the material went. They have to go before the system,
        // and the system before the kit it points to, which is a local of this loop body.
        object_test_support::DestroyEveryLiveObject();
        // Uninstalled before it is destroyed, so that the process-wide pointer never refers to a
        // dead system.
        SetSubstanceSystem(nullptr);
        system.reset();
    }
}

// Even an explicit rebuild leads to no linking here, unlike a material that merely does nothing on
// load, which is linked once it is asked for.
TEST_F(SubstanceSystemTest, BakeAndDiscardMaterialsAreNeverLinked)
{
    MakeSystem();
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingBakeAndDiscard);
    material->RebuildTextures();
    RunUntilIdle();
    EXPECT_EQ(kit.Count("PushAssemblyMemory"), 0);
    EXPECT_FALSE(material->GetData().IsLinked());
}

// Linking does not depend on the permission, generation does. A request made too early is dropped
// and not kept for later, yet its pending count returns to 0.
TEST_F(SubstanceSystemTest, GenerationBeforeItIsAllowedIsDropped)
{
    SubstanceSystemSettings settings;
    settings.kit = &kit;
    // Built by hand because MakeSystem allows generation at once.
    system = std::make_unique<SubstanceSystem>(settings);
    SetSubstanceSystem(system.get());
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate);
    RunUntilIdle();
    EXPECT_TRUE(material->GetData().IsLinked());
    EXPECT_EQ(kit.Computations(), 0);
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    EXPECT_EQ(TextureOf(*material, 0)->GetUploadState(), kProceduralUploadPlaceholder);

    // The permission alone does not bring the dropped request back; the rebuild on the next line
    // is what leads to the single computation.
    system->PostAllowGeneration();
    material->RebuildTextures();
    RunUntilIdle();
    EXPECT_EQ(kit.Computations(), 1);
    EXPECT_TRUE(IsGenerated(*material));
}

// Loading such a material neither links nor generates it. The first rebuild request does both.
TEST_F(SubstanceSystemTest, OnRequestMaterialsAreGeneratedOnlyWhenAsked)
{
    MakeSystem();
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingDoNothing);
    EXPECT_EQ(material->GetPendingGenerations(), 0);
    RunUntilIdle();
    EXPECT_EQ(kit.Count("PushAssemblyMemory"), 0);
    EXPECT_EQ(TextureOf(*material, 0)->GetUploadState(), kProceduralUploadPlaceholder);
    material->RebuildTextures();
    RunUntilIdle();
    EXPECT_EQ(kit.Computations(), 1);
    EXPECT_TRUE(IsGenerated(*material));
}

TEST_F(SubstanceSystemTest, OnlyOneLinkedDataHoldsTheWorkingBudget)
{
    // Processor usage 1 fills one slot, which is why slot 0 holds 9 and slot 1 holds 1 in the
    // checks at the end.
    MakeSystem(1, 4);
    ProceduralMaterial* first = MakeMaterial(kProceduralLoadingGenerate, {}, 0, {{201}}, "First");
    // The first material is finished before the second exists, so the two are linked in separate
    // batches and don't share linked data.
    RunUntilIdle();
    // A second linking gives the second material its own linked data.
    ProceduralMaterial* second = MakeMaterial(kProceduralLoadingGenerate, {}, 0, {{201}}, "Second");
    // From here the kit records only what the second material causes, including the switch that
    // takes the budget away from the first one's linked data.
    kit.ClearLog();
    RunUntilIdle();
    ASSERT_NE(first->GetData().linkedData, second->GetData().linkedData);
    EXPECT_EQ(system->GetActiveLinkedData(), second->GetData().linkedData);
    const std::vector<SubstanceHardwareResources> switches = kit.HardwareSwitches();
    auto hasBudget = [&](uint64_t budget) {
        return std::any_of(switches.begin(), switches.end(),
                           [budget](const SubstanceHardwareResources& r) { return r.memoryBudget == budget; });
    };
    EXPECT_TRUE(hasBudget(64ull << 20));  // the new one active
    EXPECT_TRUE(hasBudget(1));            // the old one (and the trimmed one) idle
    // Guards the access to the first switch below.
    ASSERT_FALSE(switches.empty());
    EXPECT_EQ(switches.front().processorSlots[0], 9);
    EXPECT_EQ(switches.front().processorSlots[1], 1);
}

// Calls the hooks the way loading and the player loop do, first with no system installed, then
// with one.
TEST_F(SubstanceSystemTest, ThePlayerLoopStepAndTheWaitsOfLoadingReachTheSystem)
{
    InstallProceduralMaterialHooks();
    PreloadIntegrationHooks* loading = g_PreloadIntegrationHooks.Get();
    ASSERT_NE(loading, nullptr);
    TexturePlayerRenderingHooks frame;
    // Without a system every entry does nothing.
    EXPECT_FALSE(loading->HasPendingGenerationWork());
    // This start is not counted anywhere, so the counter checked below is 2 and not 3.
    loading->LoadOperationStarted();
    loading->WaitForGenerationWork();
    frame.ProcessProceduralMaterials();

    MakeSystem();
    loading->LoadOperationStarted();
    loading->LoadOperationStarted();
    EXPECT_EQ(system->GetLoadCounter(), 2u);
    ProceduralMaterial* material = MakeMaterial(kProceduralLoadingGenerate);
    // The material takes over the system's load counter as it stands when it is created, after
    // both starts.
    EXPECT_EQ(material->GetLoadCounter(), 2u);
    EXPECT_TRUE(loading->HasPendingGenerationWork());
    frame.ProcessProceduralMaterials();  // the player loop's procedural step
    // One update is enough to hand the queue over, but nobody has run it yet.
    EXPECT_TRUE(system->IsWorkerBusy());
    // The wait below runs updates itself but not the worker queue. Without a thread doing that it
    // would have nothing to wait for that could ever finish.
    StartWorkerThread();
    loading->WaitForGenerationWork();  // as a finished load does
    StopWorkerThread();
    EXPECT_FALSE(loading->HasPendingGenerationWork());
    EXPECT_EQ(TextureOf(*material, 0)->GetUploadState(), kProceduralUploadGenerated);
    // The hooks are process-wide, so they are taken out again before other tests run.
    RemoveProceduralMaterialHooks();
    EXPECT_EQ(g_PreloadIntegrationHooks.GetInstalled(), nullptr);
}

// Usage 0 fills all 16 slots, usage 1 a single one, and usage 2 half the processors but at least
// one: 8 give 4, while 2, 1 and 0 all give 1.
TEST(SubstanceBudgets, ProcessorSlotsAndBudgetsFollowTheTables)
{
    struct Case
    {
        int usage;
        int processors;
        int used;
    };
    const Case cases[] = {{0, 4, 16}, {1, 8, 1}, {2, 2, 1}, {2, 8, 4}, {2, 1, 1}, {2, 0, 1}};
    for (const Case& c : cases)
    {
        uint8_t slots[16];
        SubstanceSystem::FillProcessorSlots(c.usage, c.processors, slots);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(slots[i], i < c.used ? 9 : 1) << "usage " << c.usage << " processors " << c.processors;
    }
    EXPECT_EQ(SubstanceSystem::GetActiveBudget(0), 64ull << 20);
    EXPECT_EQ(SubstanceSystem::GetActiveBudget(1), 128ull << 20);
    EXPECT_EQ(SubstanceSystem::GetActiveBudget(2), 256ull << 20);
    EXPECT_EQ(SubstanceSystem::GetActiveBudget(3), 0u);
    // Index 4 has the same active budget as index 0 but falls to 1 when idle, whereas index 1
    // keeps its 128 MiB in both states.
    EXPECT_EQ(SubstanceSystem::GetActiveBudget(4), 64ull << 20);
    EXPECT_EQ(SubstanceSystem::GetIdleBudget(4), 1u);
    EXPECT_EQ(SubstanceSystem::GetIdleBudget(1), 128ull << 20);
}

TEST(SubstanceCommands, EveryKindHasOneRowInKindOrder)
{
    int previous = -1;
    for (const SubstanceCommandInfo& info : kSubstanceCommandTable)
    {
        // Strictly rising kinds rule out both a wrong order and a second row for the same kind.
        EXPECT_GT(info.kind, previous);
        previous = info.kind;
    }
    // Kinds are not contiguous, so a lookup can return null and callers have to allow for it.
    EXPECT_EQ(FindSubstanceCommandInfo(4), nullptr);
    EXPECT_EQ(FindSubstanceCommandInfo(kSubstanceWaitForFence)->queue, SubstanceQueue::Worker);
    EXPECT_EQ(FindSubstanceCommandInfo(kSubstanceQueueImage)->queue, SubstanceQueue::Main);
}

// Texture inputs are read on the main thread while the generation thread waits.
TEST_F(SubstanceSystemTest, TextureInputsAreReadOnTheMainThreadFlipped)
{
    MakeSystem();
    Texture2D* picture = CreateTexture2D();
    ASSERT_TRUE(picture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    const ColorRGBA32 bottom(10, 20, 30, 255);
    const ColorRGBA32 top(40, 50, 60, 255);
    // The first two pixels are the bottom row and the last two the top row, so the order the kit
    // receives tells whether the picture was flipped.
    const ColorRGBA32 rows[4] = {bottom, bottom, top, top};
    ASSERT_TRUE(picture->SetPixels32(0, rows, 4));
    SubstanceInput image = Input("pattern", 102, kSubstanceKitImage);
    image.value.texture = PPtr<Texture2D>(picture);
    Texture2D* gone = CreateTexture2D();
    SubstanceInput missing = Input("missing", 101, kSubstanceKitImage);
    missing.value.texture = PPtr<Texture2D>(gone);
    // The input whose texture is about to go is listed first, which fixes the order of the two
    // images checked at the end.
    MakeMaterial(kProceduralLoadingGenerate, {missing, image});
    // The first image input's texture goes away: it is read as red.
    DestroySingleObject(gone);

    ReportCapture reports;
    std::atomic<bool> done{false};
    // Frame can't be used here: it joins the worker, while the worker waits for the main thread to
    // read the texture, so neither would get on. This thread runs beside the updates instead.
    std::thread worker([&] {
        while (!done.load())
        {
            // Waiting on an empty queue would block, and the thread would never see that it is
            // done. It enters the wait only when a queue was handed over.
            if (!system->IsWorkerBusy())
            {
                std::this_thread::yield();
                continue;
            }
            system->WaitForWorkerQueue();
            system->RunWorkerQueue();
        }
    });
    // At most 5000 rounds of at least 200 microseconds, so a system that gets stuck ends the loop
    // after a second or somewhat more.
    for (int i = 0; i < 5000 && system->IsProcessing(); ++i)
    {
        system->Update();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    worker.join();
    EXPECT_FALSE(system->IsProcessing());

    std::vector<FakeInputSet> images;
    // Keeps only image inputs that were set with a value, since the kit records other input calls
    // too.
    for (const FakeInputSet& set : kit.InputsSet())
        if (set.kitType == kSubstanceKitImage && set.flags == kSubstanceInputValue)
            images.push_back(set);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].imagePixel, 0xFF0000FFu);  // opaque red
    EXPECT_EQ(images[1].imageWidth, 2);
    // Flipped: the first row the kit sees is the picture's top row.
    EXPECT_EQ(images[1].imagePixel, 0xFF3C3228u);
    const std::vector<std::string> messages = reports.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "ProceduralMaterial(Wood): Unexpected error (Texture input is not in RAM), try a reimport"),
              messages.end());
}
}  // namespace substance_system_tests
