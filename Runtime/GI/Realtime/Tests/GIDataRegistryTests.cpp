// The GI data registry over folders the data builder's GI stage wrote, with
// files removed or cut; the working buffers of a system's data; the module's
// debug-state holder; the update-manager commands the engine posts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/GIKit/KitRecorder.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Realtime/GIDataRegistry.h"
#include "Runtime/GI/Realtime/GIDebugState.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/StaticObjectHolder.h"
#include "Runtime/GI/Realtime/Tests/GIRuntimeTestSupport.h"
#include "Runtime/GI/Realtime/UpdateManagerCommands.h"

namespace gi_data_registry_tests
{
using namespace gi_runtime_test;

using GIDataRegistryTest = GIRuntimeTest;

std::string Hex(const Hash128& hash)
{
    return Hash128ToString(hash).c_str();
}

// Gathers the radiosity hashes of systems 0 and 1, the keys that the registry's load, find and
// unload calls take for system data. Add() returns a reference to the new element, so the hash is
// assigned into the set in place.
Hash128Set SystemsOf(const BuiltScene& scene)
{
    Hash128Set set;
    for (int s = 0; s < 2; ++s)
        set.Add() = scene.RadiosityHash(s);
    return set;
}

Hash128Set ProbeSetsOf(const BuiltScene& scene)
{
    Hash128Set set;
    set.Add() = scene.ProbeSetHash();
    return set;
}

// Follows the hashes through their states: a load puts them in the newly loaded set, Commit moves
// them to the loaded set, and an unload drops the data together with the hash. The steps share one
// registry, so their order matters.
TEST_F(GIDataRegistryTest, LoadsCommitsAndUnloadsByHash)
{
    const BuiltScene scene = Build("Lit");
    GIDataRegistry registry;
    Hash128Set systems = SystemsOf(scene);
    Hash128Set probeSets = ProbeSetsOf(scene);
    ReportCapture reports;
    EXPECT_TRUE(registry.LoadSystemData(scene.folder.c_str(), systems));
    EXPECT_TRUE(registry.LoadProbeSetData(scene.folder.c_str(), probeSets));
    EXPECT_TRUE(reports.Reports().empty()) << ::testing::PrintToString(Messages(reports));
    // Until Commit runs, the two hashes are in the newly loaded set alone and the loaded set is
    // still empty. The lookups below already work at this stage, so finding data does not depend
    // on the commit.
    EXPECT_EQ(registry.GetNewlyLoadedSystems().size(), 2u);
    EXPECT_TRUE(registry.GetLoadedSystems().empty());
    const RadiosityData* data = registry.FindSystemData(scene.RadiosityHash(0));
    ASSERT_NE(data, nullptr);
    // The members have different pointer types, and a braced list in a range-for needs one element
    // type, hence the casts to const void*.
    for (const void* member :
         {(const void*)data->inputWorkspace, (const void*)data->visibilityData, (const void*)data->radiosityCore,
          (const void*)data->materialData, (const void*)data->rgbxTexture, (const void*)data->texelMap})
        EXPECT_NE(member, nullptr);
    EXPECT_EQ(data->albedoBuffer, nullptr) << "made on first use";
    const ProbeSetData* probes = registry.FindProbeSetData(scene.ProbeSetHash());
    ASSERT_NE(probes, nullptr);
    EXPECT_EQ(probes->positions->m_Positions.size(), 4u);

    registry.Commit();
    EXPECT_TRUE(registry.GetNewlyLoadedSystems().empty());
    // Commit carries over exactly the hashes that were loaded, and the newly loaded set is left
    // empty for the next load.
    EXPECT_TRUE(registry.GetLoadedSystems().Equals(systems));
    EXPECT_TRUE(registry.GetLoadedProbeSets().Equals(probeSets));

    // Loading again touches nothing held.
    EXPECT_TRUE(registry.LoadSystemData(core::string("/nowhere"), systems));

    // The set names what stays, not what goes. With only system 1 in it, the count falls from 2 to
    // 1, system 0 can no longer be found, and the loaded set shrinks with the data.
    Hash128Set keep;
    keep.Add() = scene.RadiosityHash(1);
    registry.UnloadSystemsNotIn(keep);
    EXPECT_EQ(registry.GetSystemDataCount(), 1u);
    EXPECT_EQ(registry.FindSystemData(scene.RadiosityHash(0)), nullptr);
    EXPECT_TRUE(registry.GetLoadedSystems().Equals(keep));
    // An empty keep set means that nothing is kept, so the single probe set goes.
    Hash128Set none;
    registry.UnloadProbeSetsNotIn(none);
    EXPECT_EQ(registry.GetProbeSetDataCount(), 0u);
    // This variant asks a predicate about a hash instead of looking in a set. Answering false for
    // the one system left unloads it, even though it was kept by the call above.
    registry.UnloadSystemsNotInKit([](const Hash128&) { return false; });
    EXPECT_EQ(registry.GetSystemDataCount(), 0u);
}

// Each case damages one file of a freshly built scene, loads it into a new registry and checks
// four separate results: the return value, whether an entry exists, whether the hash counts as
// newly loaded, and whether a message was reported.
TEST_F(GIDataRegistryTest, FilesRemovedOrCut)
{
    struct Case
    {
        const char* name;
        const char* kind;
        // Chooses both the hash whose file is damaged and the family of registry calls used:
        // probe-set calls when true, system calls when false.
        bool probeSet;
        int64_t cutTo;  // -1: removed
        bool entry;     // the registry keeps an entry
        bool loaded;    // the hash is newly loaded
        bool reported;  // "Failed loading GI kit system data for hash"
    };
    // The rows show three outcomes. Without material data or visibility data the system still
    // counts as loaded; with a cut radiosity core or no probe-set core an entry stays but the hash
    // is not newly loaded; in the other rows there is no entry at all. The load call returns false
    // in each of them.
    const Case cases[] = {
        {"no material data", "caw", false, -1, true, true, true},
        {"no normals", "rgb", false, -1, false, false, true},
        {"no texel map", "ecm", false, -1, false, false, true},
        {"a cut radiosity core", "rsc.neo", false, 40, true, false, true},
        {"no visibility", "vis", false, -1, true, true, true},
        {"short probe positions", "pos", true, 4 + 16, false, false, false},
        {"no probe-set core", "rpc.neo", true, -1, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The distance from the start of the array is the row's index, so the scenes are named
        // Cut0 to Cut6 and no case meets another's damaged files. This works only because c is a
        // reference into the array; a copy would have an unrelated address.
        const BuiltScene scene = Build(std::string("Cut") + std::to_string(&c - cases));
        const Hash128 hash = c.probeSet ? scene.ProbeSetHash() : scene.RadiosityHash(0);
        const std::string file = scene.FileOf(hash, c.kind);
        // The sign has to be tested before the cast below, because -1 converted to uintmax_t would
        // become the largest possible size.
        if (c.cutTo < 0)
            RemoveFile(file);
        else
            CutFile(file, uintmax_t(c.cutTo));
        GIDataRegistry registry;
        Hash128Set systems = SystemsOf(scene);
        Hash128Set probeSets = ProbeSetsOf(scene);
        ReportCapture reports;
        const bool all = c.probeSet ? registry.LoadProbeSetData(scene.folder.c_str(), probeSets)
                                    : registry.LoadSystemData(scene.folder.c_str(), systems);
        // One bad file makes the whole call return false, even where the damaged system itself
        // counts as loaded. The return value therefore doesn't tell which hashes are usable; the
        // sets do.
        EXPECT_FALSE(all);
        // An entry and a newly loaded hash are checked apart because they can differ: the cut
        // radiosity core leaves an entry that can be found while its hash is missing from the
        // newly loaded set.
        const bool entry =
            c.probeSet ? registry.FindProbeSetData(hash) != nullptr : registry.FindSystemData(hash) != nullptr;
        EXPECT_EQ(entry, c.entry);
        Hash128Set& loaded = c.probeSet ? registry.GetNewlyLoadedProbeSets() : registry.GetNewlyLoadedSystems();
        EXPECT_EQ(loaded.Contains(hash), c.loaded);
        // Only the system cases have a second hash to look at, since ProbeSetsOf supplies a single
        // one. A failure in system 0 must not stop system 1 from loading.
        if (!c.probeSet)
        {
            EXPECT_TRUE(loaded.Contains(scene.RadiosityHash(1))) << "the other system loads";
        }
        const std::vector<std::string> messages = Messages(reports);
        const std::string failed = "Failed loading GI kit system data for hash: 0x" + Hex(hash);
        // Counting exact matches, rather than looking for one, also catches a failure that is
        // reported twice for the same hash.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), failed), c.reported ? 1 : 0)
            << ::testing::PrintToString(messages);
        if (c.probeSet)
        {
            EXPECT_TRUE(messages.empty()) << "probe sets fail silently";
        }
        // A system without its material data is listed as loaded with a null pointer, so code that
        // finds an entry can't assume that each member is set.
        if (c.entry && !c.probeSet && std::string(c.kind) == "caw")
        {
            EXPECT_EQ(registry.FindSystemData(hash)->materialData, nullptr);
        }
    }
}

TEST_F(GIDataRegistryTest, BuffersNeedTheCoreTheMaterialDataAndTheInputWorkspace)
{
    const BuiltScene scene = Build("Lit");
    GIDataRegistry registry;
    Hash128Set systems = SystemsOf(scene);
    ASSERT_TRUE(registry.LoadSystemData(scene.folder.c_str(), systems));
    // This is a reference to the registry's own entry, not a copy, so whatever the test changes in
    // it has to be put back.
    RadiosityData& data = *registry.FindSystemData(scene.RadiosityHash(0));
    // Clears one pointer, tries to make the buffers, then restores the pointer. The restore
    // ensures that the next attempt lacks one input only and that the entry gets back what it
    // held. The parameter is auto because the three members have different types.
    const auto withoutOne = [&](auto member) {
        auto held = data.*member;
        data.*member = nullptr;
        const bool made = data.CreateBuffers();
        data.*member = held;
        return made;
    };
    EXPECT_FALSE(withoutOne(&RadiosityData::radiosityCore));
    EXPECT_FALSE(withoutOne(&RadiosityData::materialData));
    EXPECT_FALSE(withoutOne(&RadiosityData::inputWorkspace));
    // The refused attempts must not leave a partly made result behind; the buffer pointer is still
    // null after all three.
    EXPECT_EQ(data.albedoBuffer, nullptr);

    ASSERT_TRUE(data.CreateBuffers());
    int32_t width = 0, height = 0;
    ASSERT_TRUE(Enlighten::GetTextureSize(data.radiosityCore, 1, width, height));
    EXPECT_GT(width, 0);
    EXPECT_EQ(data.albedoBuffer->m_ClusterCount, data.inputWorkspace->m_ClusterCount);
    // Looks at the last element of the texture data, at four per texel: a 32 x 32 texture has 4096
    // elements, so the index is 4095.
    EXPECT_EQ(data.albedoTextureData[size_t(width * height * 4 - 1)], 0) << "zeroed";
    ASSERT_TRUE(data.CreateBuffers()) << "made again (the first ones freed)";
    // Releasing also resets the pointers to null, the same state as before the first
    // CreateBuffers.
    data.ReleaseBuffers();
    EXPECT_EQ(data.albedoBuffer, nullptr);
    EXPECT_EQ(data.dynamicMaterialWorkspace, nullptr);
}

// --- the module's debug state -----------------------------------------------------------------

TEST(GIDebugStateHolder, CreatedByTheRegistrysInitPassAndGoneAfterItsCleanUps)
{
    StaticInitCleanupRegistry registry;
    StaticObjectHolder<GIDebugState> holder(kMemGI, 16);
    // A null area name is stored as an empty string, and the object name is cut to its first 31
    // characters. The third argument asks for lazy creation, so this call only registers the
    // holder.
    holder.SetUp(nullptr, "a name longer than thirty-one characters in all", true, 0, registry);
    EXPECT_FALSE(holder.HasObject()) << "lazy: not before the init pass";
    EXPECT_STREQ(holder.GetAreaName(), "");
    EXPECT_EQ(std::string(holder.GetObjectName()), "a name longer than thirty-one c");
    // One registration serves both passes: the same entry creates the object in RunInitializations
    // and destroys it in RunCleanups.
    EXPECT_EQ(registry.GetCount(), 1);

    registry.RunInitializations();
    ASSERT_TRUE(holder.HasObject());
    GIDebugState* state = holder.Get();
    EXPECT_EQ(state->m_Kind, 3);
    EXPECT_EQ(state->m_CycleInterval, 2.0f);
    EXPECT_EQ(state->m_Renderer, 0);
    EXPECT_EQ(state->m_Texture, nullptr);
    // Comparing the address shows that the existing object was neither replaced nor built a second
    // time.
    holder.Create();
    EXPECT_EQ(holder.Get(), state) << "a second create keeps the object";

    registry.RunCleanups();
    EXPECT_FALSE(holder.HasObject());
    EXPECT_EQ(holder.Get(), nullptr);

    StaticInitCleanupRegistry eager;
    StaticObjectHolder<GIDebugState> now(kMemGI, 16);
    // With the lazy argument false the object exists without any RunInitializations call on this
    // registry. It is still registered for the clean-up pass, which removes it below.
    now.SetUp("GI", "GIDebugState", false, 0, eager);
    EXPECT_TRUE(now.HasObject()) << "not lazy: made at once";
    eager.RunCleanups();
    EXPECT_FALSE(now.HasObject());
}

// --- commands ----------------------------------------------------------------------------

class UpdateManagerCommandsTest : public GIRuntimeTest
{
protected:
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        m_Manager = HLRTManager::Create(MakeUpdateManagerProperties(22, 0, nullptr));
    }
    // Undoes SetUp in reverse order: the manager is released while the base fixture's environment
    // is still up.
    void TearDown() override
    {
        m_Manager->Release();
        GIRuntimeTest::TearDown();
    }
    HLRTManager* m_Manager = nullptr;
};

// Posts each kind of command for an id that was never added, then compares the full list of
// executed commands. The comparison covers order as well as text, so moving or adding a post
// changes the expected list.
TEST_F(UpdateManagerCommandsTest, CommandsForIdsTheKitDoesNotHoldDoNothing)
{
    Enlighten::KitRecorder recorder;
    // The recorder prints an id as its two 64-bit halves, lowest byte first, so 7 becomes
    // 0700000000000000 and {7, 7} gives that text twice.
    const Geo::GeoGuid unknown{7, 7};
    PostSystemEnvironmentId(*m_Manager, unknown, EnlightenRuntimeManager::kEnvironmentGuid);
    PostProbeSetEnvironmentId(*m_Manager, unknown, EnlightenRuntimeManager::kEnvironmentGuid);
    PostSystemAlbedoData(*m_Manager, unknown, nullptr, nullptr);
    EXPECT_EQ(CopyInputLightingBuffer(*m_Manager, unknown), nullptr) << "no system: the copy stays null";
    const std::string id = "07000000000000000700000000000000";
    const std::string env = "00000000000000000800000000000000";
    EXPECT_EQ(recorder.Executed(),
              (std::vector<std::string>{
                  "SetParameterCommand<BaseSystem,GeoGuid>(" + id + ", " + env + ")",
                  "SetParameterCommand<BaseProbeSet,GeoGuid>(" + id + ", " + env + ")",
                  "SetParameterCommand<BaseSystem,SystemAlbedoData>(" + id + ", albedo null, emissive null, flag 1)",
                  "WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>(" + id + ")",
                  "FlushCommand()",
              }));
}

TEST_F(UpdateManagerCommandsTest, LightCommandsCarryTheirFlagsAndRunInlineWithoutAWorkerThread)
{
    m_Manager->Stop();  // the worker thread ends: commands run on the caller's thread
    // Recording starts after the stop, and the expected list holds the three light commands alone,
    // each marked as run.
    Enlighten::KitRecorder recorder;
    const Geo::GeoGuid id{1, 2};
    // The lights are default-constructed, so the differences in the recorded text come from their
    // type: the first flag is 1 for the directional light and 0 for the other two.
    PostLightCommand(*m_Manager, Enlighten::DirectionalLight(), id);
    PostLightCommand(*m_Manager, Enlighten::Spotlight(), id);
    PostLightCommand(*m_Manager, Enlighten::PointLight(), id);
    const std::string hex = "01000000000000000200000000000000";
    std::vector<std::string> posts;
    for (const std::string& call : recorder.Calls())
        posts.push_back(call);
    EXPECT_EQ(posts, (std::vector<std::string>{
                         "run UpdateLightCommandGeneric<DirectionalLight>(" + hex + ", flags 1 1, values 0 1)",
                         "run UpdateLightCommandGeneric<Spotlight>(" + hex + ", flags 0 1, values 0 1)",
                         "run UpdateLightCommandGeneric<PointLight>(" + hex + ", flags 0 1, values 0 1)",
                     }));
    // The flag is 1 even when both pointers are null, which matches the "flag 1" recorded for the
    // null albedo post in the previous test.
    const Enlighten::SystemAlbedoData data = MakeSystemAlbedoData(nullptr, nullptr);
    EXPECT_EQ(data.m_Flag, 1);
}
}  // namespace gi_data_registry_tests
