// The GI runtime manager over scenes the data builder's GI stage wrote: scene
// synchronisation (systems, the shared atlas textures, probe sets, loading
// and unloading by hash, additive scenes), the update manager (worker count,
// creation record, worker properties, recreation), the per-frame update and
// the output publication, and the failure messages of systems and probe
// sets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/GIKit/KitEncoding.h"
#include "Platform/GIKit/KitRecorder.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/Tests/GIRuntimeTestSupport.h"
#include "Runtime/GI/Realtime/UpdateManagerCommands.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Scenes/OmbraScene.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

namespace enlighten_runtime_manager_tests
{
using namespace gi_runtime_test;

// Gives a hash as std::string, so that it can be joined into the expected messages and the
// expected kit calls.
std::string Hex(const Hash128& hash)
{
    return Hash128ToString(hash).c_str();
}

// Adds the common opening of these tests, a manager synchronised with one built scene, and a frame
// loop that waits for the kit, so that the checks read settled state.
class RuntimeManagerTest : public GIRuntimeTest
{
protected:
    // A scene's mapping active and synchronised from its folder.
    EnlightenRuntimeManager& Synced(const BuiltScene& scene, bool probes = true)
    {
        // The mapping and the light probes go in before the sync, which works from both. A test
        // that needs a processor count for its manager, or has to change something between these
        // steps, writes them out itself.
        UseMapping(scene);
        if (probes)
            InstallProbes(scene);
        EnlightenRuntimeManager& manager = MakeManager();
        manager.SyncWithSceneMapping(scene.folder.c_str());
        return manager;
    }

    // Atlas sets keep texture ids, not pointers. The lookup gives null once the texture is gone,
    // which the removal tests rely on.
    static Texture2D* Texture(int32_t id) { return EnlightenRuntimeManager::TextureOfID(id); }

    // Frames until every system was solved and its outputs uploaded.
    static void RunFrames(EnlightenRuntimeManager& manager, int frames = 3)
    {
        // Each flush waits for the work its Update posted, so the next Update finds those results
        // ready to upload. With the default of 3, the loop and the closing pair make four updates.
        for (int i = 0; i < frames; ++i)
        {
            manager.Update();
            manager.GetUpdateManager()->FlushCommands();
        }
        // The last frame uploads what the last solve marked; its own solve
        // is waited for, so the tests read settled pixels.
        manager.Update();
        manager.GetUpdateManager()->FlushCommands();
    }
};

// Checks the state straight after one sync, before the first Update: what was loaded, how the two
// systems share one atlas, and what was published to the lightmap settings and the light probes.
TEST_F(RuntimeManagerTest, TwoSystemsShareTheirAtlasTexturesAndTheProbeSetWritesTheProbeOutput)
{
    const BuiltScene scene = Build("Lit");
    ReportCapture reports;
    EnlightenRuntimeManager& manager = Synced(scene);
    EXPECT_TRUE(reports.Reports().empty()) << ::testing::PrintToString(Messages(reports));

    ASSERT_EQ(manager.GetSystems().size(), 2u);
    ASSERT_EQ(manager.GetProbeSets().size(), 1u);
    // Systems and probe sets share this map: two systems and one probe set make three ids.
    EXPECT_EQ(manager.GetKitGuidToHash().size(), 3u);
    EXPECT_EQ(manager.GetSystemsInKit().size(), 2u);
    // Both new systems wait for an albedo render, as no frame has run yet.
    EXPECT_EQ(manager.GetPendingAlbedoRenders().size(), 2u);
    EXPECT_EQ(manager.GetData().GetLoadedSystems().size(), 2u);
    EXPECT_EQ(manager.GetData().GetLoadedProbeSets().size(), 1u);
    for (int s = 0; s < 2; ++s)
    {
        // The kit id is the input system hash.
        const auto found = manager.GetSystems().find(ToGeoGuid(scene.InputHash(s)));
        ASSERT_NE(found, manager.GetSystems().end());
        EXPECT_EQ(manager.GetKitGuidToHash().at(found->first), scene.RadiosityHash(s));
    }

    ASSERT_EQ(manager.GetAtlasTextures().size(), 1u);
    // Both systems lie in the same atlas, so the first entry of the map is the only one.
    AtlasTextureSet& set = *manager.GetAtlasTextures().begin()->second;
    // Each acquired output region holds one reference, and a system acquires two of them: 2
    // systems x 2 = 4. The region test below sees the count go from 4 to 6 in the same way.
    EXPECT_EQ(set.m_RefCount.load(), 4) << "two references per system";
    EXPECT_EQ(set.m_PendingCount.load(), 0);
    const char* const names[3] = {"Ombra GI (64x64) Irradiance RGB9e5", "Ombra GI (64x64) Directionality RGBM",
                                  "Ombra GI (64x64) Directionality RGBM"};
    // Index 0 is the irradiance, 1 the directionality and 2 the directional normals. The last two
    // share a format and therefore a name, so the name alone can't tell them apart.
    for (int i = 0; i < 3; ++i)
    {
        Texture2D* texture = Texture(set.m_TextureIds[i]);
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(std::string(texture->GetName()), names[i]);
        EXPECT_EQ(manager.GetSystemOutputTexture(scene.RadiosityHash(1), i), texture);
        // All three textures are still marked, because uploading is the work of Update and none
        // has run.
        EXPECT_TRUE(set.NeedsUpload(i));
    }
    EXPECT_TRUE(set.HasValidOutput(2)) << "the normals are there from the start";
    // A hash that belongs to no loaded system gives null rather than some other system's texture.
    EXPECT_EQ(manager.GetSystemOutputTexture(Hash128(1, 2), 0), nullptr);

    // The directional normals of the second system sit at its offset (32, 0).
    Texture2D* normals = Texture(set.m_TextureIds[2]);
    // One pixel is four bytes, so the data is read as 32-bit values. In the 64-pixel-wide atlas,
    // index 32 is row 0, column 32, where system 1 begins; index 0 is where system 0 begins.
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(GetTextureDataBytes(normals->GetTextureData()));
    EXPECT_NE(pixels[32], 0u) << "system 1's first normal";
    EXPECT_NE(pixels[0], 0u) << "system 0's first normal";

    // Published: one triple for the atlas, the textures' device ids.
    const SharedLightmapSettingsData& shared = m_Settings->GetSharedData();
    ASSERT_EQ(shared.GetRealtimeLightmapCount(), 1u);
    // The published entry has no slot named for the normals: texture 0 goes out as the lightmap
    // and texture 2, the normals, as the shadow mask.
    EXPECT_EQ(shared.GetRealtimeLightmaps()[0].lightmap, GetLightmapTextureID(Texture(set.m_TextureIds[0])));
    EXPECT_EQ(shared.GetRealtimeLightmaps()[0].shadowMask, GetLightmapTextureID(normals));

    // The probe output is one record per light probe, handed to the probes.
    EXPECT_EQ(manager.GetProbeOutput().size(), 4u);
    // The addresses are compared: the probes must point at the manager's own buffer, so that later
    // solves show up without handing it over again.
    EXPECT_EQ(m_Probes->GetProbeOutput(), &manager.GetProbeOutput());
}

TEST_F(RuntimeManagerTest, AnEmptyMappingRemovesEverySystemAndItsData)
{
    const BuiltScene scene = Build("Lit");
    EnlightenRuntimeManager& manager = Synced(scene);
    ASSERT_EQ(manager.GetSystems().size(), 2u);
    // The id is noted now, since the atlas set it comes from is gone by the end of the test.
    const int32_t irradiance = manager.GetAtlasTextures().begin()->second->m_TextureIds[0];

    m_Settings->GetEnlightenSceneMapping().Clear();
    // An empty mapping names nothing to load, so no folder is needed. The manager finds what to
    // remove by comparing the mapping with what it holds.
    manager.SyncWithSceneMapping(core::string());
    EXPECT_TRUE(manager.GetSystems().empty());
    EXPECT_TRUE(manager.GetProbeSets().empty());
    EXPECT_TRUE(manager.GetKitGuidToHash().empty());
    EXPECT_EQ(manager.GetData().GetSystemDataCount(), 0u);
    EXPECT_EQ(manager.GetData().GetProbeSetDataCount(), 0u);
    EXPECT_EQ(m_Settings->GetSharedData().GetRealtimeLightmapCount(), 0u);
    // The texture set goes once the kit dropped the systems' references.
    manager.GetUpdateManager()->FlushCommands();
    // The flush before this lets the posted removals run, so this Update finds the set without
    // references and can free its textures. With the two swapped, the kit might still hold the
    // set.
    manager.Update();
    EXPECT_TRUE(manager.GetAtlasTextures().empty());
    EXPECT_EQ(Texture(irradiance), nullptr);
}

TEST_F(RuntimeManagerTest, RemovingOneSystemOfAnAtlasKeepsItsTextures)
{
    const BuiltScene scene = Build("Lit");
    EnlightenRuntimeManager& manager = Synced(scene, false);
    Hash128Set second;
    second.Add() = scene.RadiosityHash(1);
    // Passing true removes the listed systems. Only system 1 is in the set, so system 0 and its
    // data stay.
    manager.SyncSystems(second, true);
    EXPECT_EQ(manager.GetSystems().size(), 1u);
    EXPECT_EQ(manager.GetData().GetSystemDataCount(), 1u);
    manager.GetUpdateManager()->FlushCommands();
    manager.Update();
    ASSERT_EQ(manager.GetAtlasTextures().size(), 1u);
    const AtlasTextureSet& set = *manager.GetAtlasTextures().begin()->second;
    // System 1 gave back its two references and system 0 keeps its own: 4 - 2 = 2. The set must
    // outlive the flush and the Update, because it isn't down to zero.
    EXPECT_EQ(set.m_RefCount.load(), 2);
    EXPECT_NE(Texture(set.m_TextureIds[0]), nullptr);
}

TEST_F(RuntimeManagerTest, UnloadingTheSecondOfTwoAdditiveScenesRemovesOnlyItsSystems)
{
    const BuiltScene first = Build("Lit");
    const BuiltScene second = Build("Annex");
    // The lookups at the end tell the scenes apart by hash, so they would prove nothing if both
    // scenes had the same ones.
    ASSERT_NE(first.RadiosityHash(0), second.RadiosityHash(0));
    EnlightenRuntimeManager& manager = Synced(first, false);
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    // The second scene is appended under handle 2, which is used again below to find its range for
    // removal.
    ASSERT_TRUE(mapping.AppendSceneMapping(2, second.mapping));
    // Only the second scene's folder is given. The first scene's systems are loaded already and
    // need no files, so the result is 2 + 2 systems, with one atlas for each scene.
    manager.SyncWithSceneMapping(second.folder.c_str());
    EXPECT_EQ(manager.GetSystems().size(), 4u);
    EXPECT_EQ(manager.GetAtlasTextures().size(), 2u);
    EXPECT_EQ(m_Settings->GetSharedData().GetRealtimeLightmapCount(), 2u);

    // The range has to leave the mapping before the sync, which then unloads the systems whose
    // hashes are no longer named there. Unloading reads no files, hence the empty folder.
    mapping.RemoveSceneRange(mapping.FindSceneRange(2));
    manager.SyncWithSceneMapping(core::string());
    EXPECT_EQ(manager.GetSystems().size(), 2u);
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_NE(manager.GetData().FindSystemData(first.RadiosityHash(s)), nullptr);
        EXPECT_EQ(manager.GetData().FindSystemData(second.RadiosityHash(s)), nullptr);
    }
    EXPECT_EQ(m_Settings->GetSharedData().GetRealtimeLightmapCount(), 1u);
}

TEST_F(RuntimeManagerTest, SceneDataFolderComesFromTheBuildSettingsOrTheScenesOwnPath)
{
    auto* build = static_cast<BuildSettings*>(
        Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    build->scenes = {"Assets/Scenes/Main.ombra", "Levels/Harbour.json"};
    SetGameManager(ManagerIndex::BuildSettings, build);
    struct Row
    {
        const char* path;
        int32_t buildIndex;
        const char* folder;
    };
    // The folder is the scene's directory, then GI, then the file name without its extension.
    // Build index 1 picks "Levels/Harbour.json" from the build settings over the scene's own path,
    // giving "Levels/GI/Harbour". Index -1 falls back to the scene's path, and a path without a
    // directory gives just "GI/Plain".
    const Row rows[] = {
        {"Scenes/level1", 1, "Levels/GI/Harbour"},
        {"Assets/Outside/Town.ombra", -1, "Assets/Outside/GI/Town"},
        {"Plain", -1, "GI/Plain"},
    };
    for (const Row& row : rows)
    {
        OmbraScene* scene =
            new OmbraScene(kMemSceneManager, core::string(row.path), core::string(), StoredGUID(), row.buildIndex);
        EXPECT_EQ(std::string(EnlightenRuntimeManager::GetSceneDataFolder(*scene).c_str()), row.folder) << row.path;
        scene->Release();
    }
    // The manager slot is global, so it is emptied again to keep these settings out of the tests
    // that follow.
    SetGameManager(ManagerIndex::BuildSettings, nullptr);
}

// --- the update manager -------------------------------------------------------------------

TEST_F(RuntimeManagerTest, WorkerCountFollowsTheTiersProcessorUsage)
{
    auto* graphics = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    graphics->Reset();
    SetGameManager(ManagerIndex::GraphicsSettings, graphics);
    const int tier = GetGraphicsCaps().graphicsTier;
    struct Row
    {
        int32_t processors;
        int32_t usage;
        int32_t expected;
    };
    // The count is processors x usage / 100, rounded down and at least 1. So 8 at 30% is 2.4 and
    // gives 2, 7 at 99% is 6.93 and gives 6, and 3 at 33% is 0.99 and is raised to 1. Usage above
    // 100 gives no more workers than processors (8 at 150% is 8), and a negative one gives 1.
    const Row rows[] = {
        {1, 50, 1}, {8, 0, 1}, {8, 150, 8}, {8, 30, 2}, {6, 50, 3}, {3, 33, 1}, {4, 100, 4}, {4, -10, 1}, {7, 99, 6},
    };
    EnlightenRuntimeManager& manager = MakeManager();
    for (const Row& row : rows)
    {
        // The usage is written to the tier the device reports, as that is the one the count
        // follows. The clamp keeps the index within 0 to 2.
        graphics->m_TierSettings[std::clamp(tier, 0, 2)].realtimeGICPUUsage = row.usage;
        EXPECT_EQ(manager.CalculateWorkerThreadCount(row.processors), row.expected)
            << row.processors << " processors at " << row.usage << "%";
    }
    // With the settings gone there is no usage to read, and the count falls back to a single
    // worker even for 8 processors.
    SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
    EXPECT_EQ(manager.CalculateWorkerThreadCount(8), 1) << "without graphics settings";
}

TEST(HLRTManagerRecord, CreationRecordOfTheOutputFormatAndLightmapsMode)
{
    struct Row
    {
        int32_t outputFormat;
        int32_t mode;
        int32_t irradiance;
        int32_t solveType;
        int32_t irradianceCode;
    };
    // Output format 22 is RGB9e5 and 4 is RGBA32 holding RGBM, as the recreation test below shows.
    // The format alone decides the irradiance value and the updater code, while the mode goes
    // unchanged into the solve type, so the rows cover both formats in both modes.
    const Row rows[] = {{22, 0, 5, 0, 11}, {22, 1, 5, 1, 11}, {4, 0, 6, 0, 3}, {4, 1, 6, 1, 3}};
    for (const Row& row : rows)
    {
        const Enlighten::UpdateManagerProperties p = MakeUpdateManagerProperties(row.outputFormat, row.mode, nullptr);
        EXPECT_EQ(p.m_IrradianceOutputFormat, row.irradiance);
        EXPECT_EQ(p.m_SolveType, row.solveType);
        EXPECT_EQ(p.m_CubemapOutputFormat, 0);
        EXPECT_EQ(p.m_OutputFormatByteOrder, 1);
        EXPECT_EQ(p.m_CubemapParameter0, 4);
        EXPECT_EQ(p.m_WorkerThreadAffinity, -1);
        EXPECT_FALSE(p.m_UseEntireProbeSetSolver);
        // Output 0 follows the texture format, 11 or 3. Output 1 gives 3 in each row, the same
        // code as RGBM irradiance.
        EXPECT_EQ(GetUpdaterFormatCode(row.outputFormat, 0), row.irradianceCode);
        EXPECT_EQ(GetUpdaterFormatCode(row.outputFormat, 1), 3) << "directionality is RGBM";
    }
}

TEST_F(RuntimeManagerTest, WorkerPropertiesAreSentWhenTheSettingsChangeOrWhenForced)
{
    EnlightenRuntimeManager& manager = MakeManager();
    // This is a reference into the manager, so the checks after the sync see the new values
    // without asking for them again.
    const Enlighten::UpdateManagerWorkerProperties& p = manager.GetWorkerProperties();
    EXPECT_EQ(p, Enlighten::UpdateManagerWorkerProperties()) << "at creation";
    EXPECT_EQ(p.m_MaxQueuedUpdates, 1);
    EXPECT_EQ(p.m_BounceScale, 0.9f);
    EXPECT_EQ(p.m_UpdateFactor, 0.0625f);
    EXPECT_EQ(p.m_Flags, 0x78);

    GISettings& gi = m_Settings->m_GISettings;
    gi.m_BounceScale = 0.5f;
    gi.m_IndirectOutputScale = 2.0f;
    gi.m_TemporalCoherenceThreshold = 0.25f;
    // An empty mapping still makes the update manager and applies the scene's GI settings. That is
    // why values that no setting here touches change as well, such as the queue length from 1 to 2
    // and the update factor from 0.0625 to 0.2.
    manager.SyncWithSceneMapping(core::string());  // makes the update manager
    EXPECT_EQ(p.m_MaxQueuedUpdates, 2);
    EXPECT_EQ(p.m_BounceScale, 0.5f);
    EXPECT_EQ(p.m_IndirectOutputScale, 2.0f);
    EXPECT_EQ(p.m_TemporalCoherenceThreshold, 0.25f);
    EXPECT_EQ(p.m_UpdateFactor, 0.2f);
    EXPECT_EQ(p.m_ConvergenceFactor, 1.0f);
    EXPECT_EQ(p.m_Flags & 0x80, 0);

    struct Step
    {
        const char* name;
        float bounce;
        bool force;
        std::vector<std::string> calls;
    };
    // The steps depend on their order, since each compares with what the one before it sent. The
    // first repeats the 0.5 from above and sends nothing, the second changes it to 0.75, and the
    // third sends the same 0.75 again only because it is forced.
    const Step steps[] = {
        {"unchanged", 0.5f, false, {}},
        {"a new bounce scale", 0.75f, false, {"SetWorkerProperties(2, 1)", "SetUpdateCounters(-1)"}},
        {"forced", 0.75f, true, {"SetWorkerProperties(2, 1)", "SetUpdateCounters(-1)"}},
    };
    for (const Step& step : steps)
    {
        gi.m_BounceScale = step.bounce;
        // A new recorder for each step keeps the calls of earlier steps out of the comparison.
        Enlighten::KitRecorder recorder;
        manager.ApplyGISettings(step.force);
        manager.GetUpdateManager()->FlushCommands();
        std::vector<std::string> calls;
        // rfind with position 0 tests for a prefix. Posted and run commands and the test's own
        // flush are dropped, which leaves the calls made directly on the update manager.
        for (const std::string& call : recorder.Calls())
            if (call.rfind("post ", 0) != 0 && call.rfind("run ", 0) != 0 && call != "FlushCommands()")
                calls.push_back(call);
        EXPECT_EQ(calls, step.calls) << step.name;
    }
}

TEST_F(RuntimeManagerTest, AChangedOutputFormatRecreatesTheUpdateManagerWithEverySystem)
{
    const BuiltScene scene = Build("Lit");
    EnlightenRuntimeManager& manager = Synced(scene);
    EXPECT_FALSE(manager.NeedsUpdateManagerRecreation());
    EXPECT_EQ(manager.GetOutputFormat(), 22);

    // This changes only the global format. The manager compares it with the format it was created
    // with, reports the mismatch, and acts on it in its next Update.
    gGIOutputFormat = kTexFormatRGBA32;
    EXPECT_TRUE(manager.NeedsUpdateManagerRecreation());
    Enlighten::KitRecorder recorder;
    manager.Update();
    manager.GetUpdateManager()->FlushCommands();  // the recorder outlives the commands
    EXPECT_EQ(manager.GetOutputFormat(), 4);
    EXPECT_FALSE(manager.NeedsUpdateManagerRecreation());
    // The kit objects belong to the update manager that was replaced, so both systems and the
    // probe set must have been added to the new one.
    EXPECT_EQ(manager.GetSystems().size(), 2u);
    EXPECT_EQ(manager.GetProbeSets().size(), 1u);
    EXPECT_EQ(manager.GetEnvironmentHash(), Hash128()) << "the environment is sent again";
    const std::vector<std::string> calls = recorder.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "MultithreadCpuUpdateManager(6, 1, 1)"), calls.end())
        << "RGBM irradiance, directional, with a thread group";

    // The lightmaps mode is the second trigger. It is part of the creation record, so it can't be
    // changed on an existing update manager.
    m_Settings->SetLightmapsMode(kNonDirectionalLightmapsMode);
    EXPECT_TRUE(manager.NeedsUpdateManagerRecreation()) << "the lightmaps mode";
    manager.Update();
    manager.GetUpdateManager()->FlushCommands();
    EXPECT_EQ(manager.GetLightmapsModeAtCreation(), kNonDirectionalLightmapsMode);
    EXPECT_EQ(manager.GetSystems().size(), 2u);
}

// --- the per-frame update --------------------------------------------------------------------

TEST_F(RuntimeManagerTest, FramesSolveUploadAndMakeTheOutputsReady)
{
    const BuiltScene scene = Build("Lit");
    EnlightenRuntimeManager& manager = Synced(scene);
    EXPECT_FALSE(manager.AreOutputsReady()) << "nothing solved yet";
    RunFrames(manager);
    // RunFrames makes four updates by default, three in the loop and one to settle, and each must
    // have reached the kit.
    EXPECT_GE(manager.GetKitUpdateCount(), 4u);
    EXPECT_GE(manager.GetOutputUpdateCount(), 1);
    manager.GetUpdateManager()->FlushCommands();
    manager.Update();
    manager.GetUpdateManager()->FlushCommands();
    // Whatever the last solve marked is uploaded by the next frame.
    for (const auto& [hash, set] : manager.GetAtlasTextures())
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(set->HasValidOutput(i)) << i;

    // This second manager is never synchronised. With no systems there is nothing to wait for, so
    // it counts as ready at once.
    EnlightenRuntimeManager& empty = MakeManager();
    EXPECT_TRUE(empty.AreOutputsReady()) << "no systems";
}

// Frames that do not wait for the kit: the worker and two solver threads
// commit pixels and flags while the main thread uploads (the sanitizer build
// checks the hand-over of flags and pixels).
TEST_F(RuntimeManagerTest, UpdatesFlushesAndUploadsWhileTheKitSolves)
{
    const BuiltScene scene = Build("Lit");
    UseMapping(scene);
    InstallProbes(scene);
    auto* graphics = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    graphics->Reset();
    // Each tier is set, so the worker count doesn't depend on the tier of the machine that runs
    // the test.
    for (TierGraphicsSettings& tier : graphics->m_TierSettings)
        tier.realtimeGICPUUsage = 100;
    SetGameManager(ManagerIndex::GraphicsSettings, graphics);
    // Two processors at 100% usage give two workers. The graphics settings must be in place by
    // now, as the count is worked out from them.
    EnlightenRuntimeManager& manager = MakeManager(2);
    manager.SyncWithSceneMapping(scene.folder.c_str());
    EXPECT_EQ(manager.GetWorkerThreadCount(), 2);
    Enlighten::DirectionalLight light;
    light.m_Direction[1] = -1;
    light.m_Direction[2] = 0;
    light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 1.0f;
    PostLightCommand(*manager.GetUpdateManager(), light, Geo::GeoGuid{3, 3});
    for (int frame = 0; frame < 200; ++frame)
    {
        manager.Update();
        // Only frames 0, 7, 14 up to 196 wait, 29 of the 200. In the other 171 the main thread may
        // upload while the solvers are still writing, which is the overlap this test is after.
        if (frame % 7 == 0)
            manager.GetUpdateManager()->FlushCommands();
    }
    // Ends with frames that wait, so that the checks below don't depend on how far the solvers got
    // in the loop.
    RunFrames(manager, 2);
    EXPECT_GT(manager.GetOutputUpdateCount(), 2);
    for (const auto& [hash, set] : manager.GetAtlasTextures())
        EXPECT_TRUE(set->HasValidOutput(0));
    // The managers and their worker threads go first, while the graphics settings they were made
    // with are still installed.
    m_Managers.clear();
    SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
}

TEST_F(RuntimeManagerTest, RealtimeLightmapsOffMeansNoKitWork)
{
    const BuiltScene scene = Build("Lit");
    // Switched off before the sync, so the manager doesn't see the feature enabled at any point.
    m_Settings->m_GISettings.m_EnableRealtimeLightmaps = false;
    EnlightenRuntimeManager& manager = Synced(scene);
    EXPECT_EQ(manager.GetSystems().size(), 2u) << "synchronisation still registers systems";
    EXPECT_TRUE(manager.GetPendingAlbedoRenders().size() == 2u);
    // Three updates would be enough to solve and upload if the feature were on. Here both counters
    // must stay at zero.
    for (int i = 0; i < 3; ++i)
        manager.Update();
    EXPECT_EQ(manager.GetKitUpdateCount(), 0u);
    EXPECT_EQ(manager.GetOutputUpdateCount(), 0);
}

TEST_F(RuntimeManagerTest, ADirectionalLightLightsTheAtlasAndTheProbesWithTheSolversValues)
{
    const BuiltScene scene = Build("Lit");
    EnlightenRuntimeManager& manager = Synced(scene);
    // Straight down onto the floor (normal +y); the crate faces +z.
    Enlighten::DirectionalLight light;
    light.m_Direction[0] = 0;
    light.m_Direction[1] = -1;
    light.m_Direction[2] = 0;
    light.m_Colour[0] = 0.5f;
    light.m_Colour[1] = 0.25f;
    light.m_Colour[2] = 1.0f;
    // The light reaches the kit as a queued command, so it takes effect during the flushes in
    // RunFrames and not at this line.
    PostLightCommand(*manager.GetUpdateManager(), light, Geo::GeoGuid{0x11, 0x22});
    RunFrames(manager, 4);

    const AtlasTextureSet& set = *manager.GetAtlasTextures().begin()->second;
    const uint32_t* irradiance =
        reinterpret_cast<const uint32_t*>(GetTextureDataBytes(Texture(set.m_TextureIds[0])->GetTextureData()));
    // Indirect output scale 1.5 (the scene's settings), white albedo, no
    // environment: the floor texel is colour x n.l x 1.5.
    const float scale = m_Settings->m_GISettings.m_IndirectOutputScale;
    // The light points straight against the floor's normal, so n.l is 1 and the scale of 1.5 gives
    // 0.75, 0.375 and 1.5.
    const float expected[3] = {0.5f * scale, 0.25f * scale, 1.0f * scale};
    float floor[3];
    // The index is row x 64 + atlas offset + column: 4 x 64 + 32 + 4 = 292. The crate's texel
    // below leaves out the offset, as system 0 starts at column 0, and gives 260.
    Enlighten::DecodeRgb9e5(irradiance[64 * 4 + 32 + 4], floor);  // system 1 at (32, 0), texel (4, 4)
    // The tolerance is relative, to allow for the rounding of the packed format: 1.5 may be off by
    // about 0.006.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(floor[c], expected[c], expected[c] / 256.0f) << c;
    float crate[3];
    Enlighten::DecodeRgb9e5(irradiance[64 * 4 + 4], crate);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(crate[c], 0.0f, 0.01f) << "the crate faces away (its stored normal is quantised)";

    // The probes' L0 terms: the light's colour without a normal or albedo.
    const SphericalHarmonicsL2& probe = manager.GetProbeOutput()[0];
    const float colour[3] = {0.5f, 0.25f, 1.0f};
    // Each colour channel has nine coefficients, so the L0 terms of red, green and blue are at 0,
    // 9 and 18. The indirect output scale isn't applied here: red stays at 0.5, where the floor
    // texel has 0.75.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(probe.sh[c * 9], colour[c], colour[c] / 256.0f) << c;
}

TEST_F(RuntimeManagerTest, AMissingOutputIsReportedAndGivesTheBlackTexturesId)
{
    const BuiltScene scene = Build("Lit");
    // The file goes after the build and before the sync, so the mapping still names system 0 while
    // its core can't be loaded.
    RemoveFile(scene.FileOf(scene.RadiosityHash(0), "rsc.neo"));
    UseMapping(scene);
    ReportCapture reports;
    EnlightenRuntimeManager& manager = MakeManager();
    manager.SyncWithSceneMapping(scene.folder.c_str());
    const std::string missing =
        "GI output for inputsystem: " + Hex(scene.InputHash(0)) + " (" + Hex(scene.RadiosityHash(0)) + ") is missing.";
    const std::vector<std::string> messages = Messages(reports);
    // The list is searched, not compared as a whole, because a missing core file is also reported
    // when the system's data is added.
    EXPECT_NE(std::find(messages.begin(), messages.end(), missing), messages.end())
        << ::testing::PrintToString(messages);
    // The atlas keeps its one published entry, filled with the ids that stand for no texture, even
    // though system 1 loaded and lies in the same atlas.
    ASSERT_EQ(m_Settings->GetSharedData().GetRealtimeLightmapCount(), 1u);
    const LightmapTextureEntry triple = m_Settings->GetSharedData().GetRealtimeLightmaps()[0];
    EXPECT_EQ(triple.lightmap, GetLightmapTextureID(nullptr));
    EXPECT_EQ(triple.directionalMap, GetLightmapTextureID(nullptr));
    EXPECT_EQ(manager.GetSystems().size(), 1u) << "the second system is there";
}

// --- systems, probe sets and their messages -------------------------------------------------

TEST_F(RuntimeManagerTest, FailuresOfSystemsAndProbeSetsAreReportedAndSkipped)
{
    struct Case
    {
        const char* name;
        void (*damage)(const BuiltScene&);
        int probeCount;
        const char* message;  // "%s" is the hash
        int hashOf;           // 0, 1 systems, 2 the probe set
        size_t systems, probeSets;
    };
    // Each row breaks one thing and counts what is left. A broken system must not take the other
    // system or the probe set with it, and a broken probe set leaves both systems. In the last row
    // the files are whole, and only the light probes are too few: 3, where the other rows install
    // 4.
    const Case cases[] = {
        {"no radiosity core", [](const BuiltScene& s) { RemoveFile(s.FileOf(s.RadiosityHash(1), "rsc.neo")); }, 4,
         "Error adding GI kit system data: %s. RadiosityData is missing.", 1, 1, 1},
        {"no input workspace", [](const BuiltScene& s) { RemoveFile(s.FileOf(s.RadiosityHash(0), "iws.neo")); }, 4,
         "Error adding GI kit system %s: Failed to allocate system.", 0, 1, 1},
        {"no probe-set core", [](const BuiltScene& s) { RemoveFile(s.FileOf(s.ProbeSetHash(), "rpc.neo")); }, 4,
         "Error adding GI kit probeset %s: Data not available.", 2, 2, 0},
        {"too few light probes for the probe set", [](const BuiltScene&) {}, 3,
         "Error adding GI kit probe set: Failed to allocate probe set %s.", 2, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The distance from the start of the array is the row's index, so the scenes are named
        // Damaged0 to Damaged3 and no row meets files damaged by another.
        const BuiltScene scene = Build(std::string("Damaged") + std::to_string(&c - cases));
        c.damage(scene);
        UseMapping(scene);
        InstallProbes(scene, c.probeCount);
        ReportCapture reports;
        EnlightenRuntimeManager& manager = MakeManager();
        manager.SyncWithSceneMapping(scene.folder.c_str());
        const Hash128 hash = c.hashOf == 2 ? scene.ProbeSetHash() : scene.RadiosityHash(c.hashOf);
        std::string expected = c.message;
        // Swaps the two characters of the "%s" for the hash, which differs with the row and isn't
        // known when the table is written.
        expected.replace(expected.find("%s"), 2, Hex(hash));
        const std::vector<std::string> messages = Messages(reports);
        EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end())
            << ::testing::PrintToString(messages);
        EXPECT_EQ(manager.GetSystems().size(), c.systems);
        EXPECT_EQ(manager.GetProbeSets().size(), c.probeSets);
        // The lists of what is in the kit must agree with the manager's own, so an item that
        // failed half-way may not be left behind in either.
        EXPECT_EQ(manager.GetSystemsInKit().size(), c.systems);
        EXPECT_EQ(manager.GetProbeSetsInKit().size(), c.probeSets);
        // The manager goes before the light probes it was synchronised with, and the next row
        // starts with neither.
        m_Managers.clear();
        SetSceneLightProbes(nullptr);
    }
}

TEST_F(RuntimeManagerTest, ASecondSystemOfOneKitIdIsRefusedAndTheFirstStays)
{
    const BuiltScene scene = Build("Lit");
    // A third system whose files are system 0's under another hash: its core
    // carries system 0's kit id.
    const Hash128 copy(0x1234, 0x5678);
    for (const char* kind : {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm"})
    {
        // copy_file doesn't create directories, so the folder for the new hash has to exist first.
        fs::create_directories(fs::path(scene.FileOf(copy, kind)).parent_path());
        fs::copy_file(scene.FileOf(scene.RadiosityHash(0), kind), scene.FileOf(copy, kind));
    }
    BuiltScene three = scene;
    // The new entry starts as a copy of system 1, which keeps its remaining fields valid, and then
    // gets its own renderer and hashes.
    EnlightenSystemInformation extra = three.mapping.m_Systems[1];
    // This is the index the renderer will have once it is pushed below, so the size must be read
    // before the push.
    extra.rendererIndex = uint32_t(three.mapping.m_Renderers.size());
    extra.inputSystemHash = Hash128(0x9999, 1);
    extra.radiositySystemHash = copy;
    EnlightenRendererInformation renderer = three.mapping.m_Renderers[1];
    // The link back: the new system comes third in the list, at index 2.
    renderer.systemId = 2;
    three.mapping.m_Renderers.push_back(renderer);
    three.mapping.m_Systems.push_back(extra);
    // The lookup is built from the renderer list, so it has to be rebuilt after the push and
    // before the mapping is checked and used.
    three.mapping.RebuildRendererLookup();
    ASSERT_TRUE(three.mapping.IsValid());
    UseMapping(three);
    ReportCapture reports;
    EnlightenRuntimeManager& manager = MakeManager();
    manager.SyncWithSceneMapping(scene.folder.c_str());
    // Of the two, the one later in hash order is refused.
    const Hash128 refused = copy < scene.RadiosityHash(0) ? scene.RadiosityHash(0) : copy;
    const std::vector<std::string> messages = Messages(reports);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Error adding GI kit system " + Hex(refused) + ": Failed to add system to manager."),
              messages.end())
        << ::testing::PrintToString(messages);
    // Two of the three mapped systems remain: system 1 and whichever of the pair came first in
    // hash order.
    ASSERT_EQ(manager.GetSystems().size(), 2u);
    EXPECT_TRUE(manager.GetUpdateManager()->HasSystem(ToGeoGuid(scene.InputHash(0)))) << "the first stays in the kit";
    RunFrames(manager, 2);  // the kit still solves the first system's memory safely
}

TEST_F(RuntimeManagerTest, AProbeSetOutsideTheProbesIndexIsSilentlyNotAdded)
{
    const BuiltScene scene = Build("Lit");
    const BuiltScene other = Build("Other");
    UseMapping(scene);
    InstallProbes(other);  // the index names another probe set
    ReportCapture reports;
    EnlightenRuntimeManager& manager = MakeManager();
    manager.SyncWithSceneMapping(scene.folder.c_str());
    EXPECT_TRUE(manager.GetProbeSets().empty());
    EXPECT_TRUE(reports.Reports().empty()) << ::testing::PrintToString(Messages(reports));

    // Without light probes the index is empty and the output holds nothing.
    SetSceneLightProbes(nullptr);
    // The same manager is synchronised again, so this also shows that a later sync follows the
    // removal of the light probes.
    manager.SyncWithSceneMapping(scene.folder.c_str());
    EXPECT_TRUE(manager.GetProbeSets().empty());
    EXPECT_TRUE(manager.GetProbeOutput().empty());
}

TEST_F(RuntimeManagerTest, AnRGBMIrradianceTextureWhereTheDeviceLacksRGB9e5)
{
    // OnGraphicsCapsFinal chooses the global output format from the capabilities, so both lines
    // must come before the manager is made, which takes over that format.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = false;
    OnGraphicsCapsFinal();
    EXPECT_EQ(gGIOutputFormat, kTexFormatRGBA32);
    const BuiltScene scene = Build("Lit");
    EnlightenRuntimeManager& manager = Synced(scene);
    const AtlasTextureSet& set = *manager.GetAtlasTextures().begin()->second;
    EXPECT_EQ(std::string(Texture(set.m_TextureIds[0])->GetName()), "Ombra GI (64x64) Irradiance RGBM");
    // RGBM also takes four bytes a pixel, so the pitch of 64 x 4 = 256 bytes is the same as with
    // RGB9e5.
    EXPECT_EQ(manager.GetOutputRowPitch(ToGeoGuid(scene.InputHash(0)), 0), 64 * 4);
    // The capabilities and the output format are global. Both are put back, so that later tests
    // get RGB9e5 again.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = true;
    OnGraphicsCapsFinal();
    EXPECT_EQ(gGIOutputFormat, kTexFormatRGB9e5Float);
}

TEST_F(RuntimeManagerTest, AtlasRegionsStartAtTheSystemsOffsetAndAreChecked)
{
    const BuiltScene scene = Build("Lit");
    UseMapping(scene);
    EnlightenRuntimeManager& manager = MakeManager();
    manager.SyncWithSceneMapping(scene.folder.c_str());
    const Geo::GeoGuid floor = ToGeoGuid(scene.InputHash(1));
    {
        // A system of the test's own, confined to this block, so that its references are given
        // back when the block ends.
        AtlasedSystem probe;
        uint8_t* region0 = static_cast<uint8_t*>(manager.AcquireAtlasTextureRegion(floor, probe, 0));
        uint8_t* region1 = static_cast<uint8_t*>(manager.AcquireAtlasTextureRegion(floor, probe, 1));
        const AtlasTextureSet& set = *probe.GetAtlasTextureSet();
        // The two loaded systems hold 4 references, and the two regions acquired here make it 6.
        EXPECT_EQ(set.m_RefCount.load(), 6);
        uint8_t* start0 = GetTextureDataBytes(Texture(set.m_TextureIds[0])->GetTextureData());
        uint8_t* start1 = GetTextureDataBytes(Texture(set.m_TextureIds[1])->GetTextureData());
        EXPECT_EQ(region0, start0 + 0 * 64 * 4 + 32 * 4) << "offset (32, 0), 4 bytes a pixel";
        EXPECT_EQ(region1, start1 + 32 * 4);
        EXPECT_EQ(manager.GetOutputRowPitch(floor, 0), 64 * 4);
    }  // the probe system's two references go

    // An offset that puts the output outside the atlas gives no region.
    m_Settings->GetEnlightenSceneMapping().m_Systems[1].atlasOffsetX = 40;
    // From column 40 only 24 of the atlas's 64 columns are left, fewer than this output needs.
    AtlasedSystem outside;
    EXPECT_EQ(manager.AcquireAtlasTextureRegion(floor, outside, 0), nullptr);
    // A refused request leaves no set attached, so this object has no reference to give back
    // later.
    EXPECT_EQ(outside.GetAtlasTextureSet(), nullptr);
    EXPECT_EQ(manager.GetOutputRowPitch(Geo::GeoGuid{1, 1}, 0), 0) << "no atlas record";
    m_Settings->GetEnlightenSceneMapping().m_Systems[1].atlasOffsetX = 32;

    AtlasTextureSet& set = *manager.GetAtlasTextures().begin()->second;
    ReportCapture reports;
    // The loaded systems still hold references to the set, so the release must be refused with the
    // message and must leave the textures alone.
    manager.ReleaseAtlasTextureSet(set);
    EXPECT_EQ(Messages(reports),
              std::vector<std::string>{"Attempting to release atlas texture that is in use. Cannot release texture."});
    EXPECT_NE(Texture(set.m_TextureIds[0]), nullptr);
}

TEST_F(RuntimeManagerTest, SynchronisationPostsTheKitCallsInOrder)
{
    const BuiltScene scene = Build("Lit");
    UseMapping(scene);
    InstallProbes(scene);
    EnlightenRuntimeManager& manager = MakeManager(1);
    // Created before the sync, because the sync is what makes the update manager and its
    // construction must be the first call recorded.
    Enlighten::KitRecorder recorder;
    manager.SyncWithSceneMapping(scene.folder.c_str());
    manager.GetUpdateManager()->FlushCommands();

    // Systems in hash order of their data, then the probe set.
    const Hash128 r0 = scene.RadiosityHash(0), r1 = scene.RadiosityHash(1);
    // The hashes come out of the build, so which system is added first isn't fixed. The expected
    // list is put together for either order.
    const bool zeroFirst = r0 < r1;
    const Hash128 first = zeroFirst ? scene.InputHash(0) : scene.InputHash(1);
    const Hash128 second = zeroFirst ? scene.InputHash(1) : scene.InputHash(0);
    const std::string env = "0000000000000000"
                            "0800000000000000";
    const std::string probe = Hex(scene.ProbeSetHash());
    // The update manager and its worker properties come first, before the first system is added.
    std::vector<std::string> expected = {
        "MultithreadCpuUpdateManager(5, 1, 1)",  // RGB9E5, directional, a thread group
        "SetWorkerProperties(2, 1)",
        "post SetWorkerPropertiesCommand(2, 1, 1, 1, 0.2, 1, 0x78)",
        "SetUpdateCounters(-1)",
        "post SetUpdateCountersCommand(-1)",
    };
    // Each system goes through all its calls before the next one starts. The order is that of the
    // radiosity hashes, but the calls name the system by its input hash, which is its kit id.
    for (const Hash128& id : {first, second})
    {
        const std::string kit = Hex(id);
        for (const std::string& call :
             {"AllocateSystem(" + kit + ", 1)", "AddSystem(" + kit + ")", "post AddSystemCommand(" + kit + ")",
              "AllocateSystemSolutionSpace(" + kit + ", 5)",
              "post SetParameterCommand<BaseSystem,GeoGuid>(" + kit + ", " + env + ")"})
            expected.push_back(call);
    }
    // The update counters are set once after all the systems and again after the probe set, and
    // the last two entries come from the test's own flush.
    for (const std::string& call :
         {std::string("SetUpdateCounters(-1)"), std::string("post SetUpdateCountersCommand(-1)"),
          "AllocateProbeSet(" + probe + ", 0, 9, 432)", "AddProbeSet(" + probe + ")",
          "post AddProbeSetCommand(" + probe + ")",
          "post SetParameterCommand<BaseProbeSet,GeoGuid>(" + probe + ", " + env + ")",
          std::string("SetUpdateCounters(-1)"), std::string("post SetUpdateCountersCommand(-1)"),
          std::string("FlushCommands()"), std::string("post FlushCommand()")})
        expected.push_back(call);
    // The whole list is compared, so an extra, lost or reordered call fails the test as well.
    EXPECT_EQ(recorder.Calls(), expected);
}
}  // namespace enlighten_runtime_manager_tests
