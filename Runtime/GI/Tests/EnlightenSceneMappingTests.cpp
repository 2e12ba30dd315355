// The scene mapping: its invariants, the lookups, the renderer lookup's
// duplicates, the terrain chunks' scale-offsets, the static-batch
// correction, and appending and removing scenes with everything re-based.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/Tests/SceneMappingFixtures.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"

namespace enlighten_scene_mapping_tests
{
using namespace scene_mapping_fixtures;

// The ids come in record order, not in the sorted order of the lookup, so a comparison also shows
// that the records kept their order.
std::vector<int32_t> RendererIDs(const EnlightenSceneMapping& mapping)
{
    std::vector<int32_t> ids;
    for (const EnlightenRendererInformation& record : mapping.m_Renderers)
        ids.push_back(record.renderer.GetInstanceID());
    return ids;
}

// Three scenes appended in turn: 2 systems in 2 atlases (ids 1000, 1002),
// 3 systems packed 2 to an atlas with 2 renderers each (ids 2000-2010), 1
// system (id 3000).
EnlightenSceneMapping ThreeScenes()
{
    // Merged, this gives 6 systems (0-1, 2-4, 5), 5 atlases (0-1, 2-3, 4) and 9 renderer records
    // (0-1, 2-7, 8). The expected numbers in the append and remove tests follow from these.
    EnlightenSceneMapping merged;
    MappingShape first;
    MappingShape second;
    second.systems = 3;
    second.renderersPerSystem = 2;
    second.systemsPerAtlas = 2;
    second.firstRendererID = 2000;
    // The seed goes into the generated hashes, so systems at the same position in two scenes get
    // different ones.
    second.seed = 2;
    MappingShape third;
    third.systems = 1;
    third.firstRendererID = 3000;
    third.seed = 3;
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a mapping.
    EXPECT_TRUE(merged.AppendSceneMapping(11, MakeMapping(first)));
    EXPECT_TRUE(merged.AppendSceneMapping(12, MakeMapping(second)));
    EXPECT_TRUE(merged.AppendSceneMapping(13, MakeMapping(third)));
    return merged;
}

TEST(EnlightenSceneMapping, BrokenInvariantsAreNamed)
{
    struct Row
    {
        const char* name;
        std::function<void(EnlightenSceneMapping&)> breakIt;
        const char* violation;
    };
    const Row rows[] = {
        {"valid", [](EnlightenSceneMapping&) {}, nullptr},
        {"a gap between systems' renderers", [](EnlightenSceneMapping& m) { m.m_Systems[1].rendererIndex = 3; },
         "a system's renderers do not follow the previous system's"},
        {"renderers past the end", [](EnlightenSceneMapping& m) { m.m_Systems[1].rendererSize = 9; },
         "a system's renderers run past the renderer records"},
        {"a record of another system", [](EnlightenSceneMapping& m) { m.m_Renderers[2].systemId = 0; },
         "a renderer record names another system than the one holding it"},
        {"a negative system id", [](EnlightenSceneMapping& m) { m.m_Renderers[0].systemId = -1; },
         "a renderer record names another system than the one holding it"},
        {"a record of no system", [](EnlightenSceneMapping& m) { m.m_Systems[1].rendererSize = 1; },
         "renderer records belong to no system"},
        {"an atlas past the end", [](EnlightenSceneMapping& m) { m.m_Systems[0].atlasIndex = 1; },
         "a system names an atlas that does not exist"},
        {"an atlas's first system past the end",
         [](EnlightenSceneMapping& m) { m.m_SystemAtlases[0].firstSystemId = 2; },
         "an atlas names a first system that does not exist"},
        {"a terrain without chunks",
         [](EnlightenSceneMapping& m) {
             // Zero chunks in X make the terrain empty, even though its first system exists.
             m.m_TerrainChunks.push_back({0, 0, 1});
         },
         "a terrain has no chunks"},
        {"a terrain past the systems",
         [](EnlightenSceneMapping& m) {
             // Two chunks from system 1 on would be systems 1 and 2, but the mapping ends at
             // system 1.
             m.m_TerrainChunks.push_back({1, 2, 1});
         },
         "a terrain's chunks name systems that do not exist"},
        {"a terrain whose chunk count overflows",
         [](EnlightenSceneMapping& m) {
             // The product is 2 to the power 60, whose low 32 bits are all zero. Computed in 32
             // bits it would look like no chunks at all, and the wrong violation would be named.
             m.m_TerrainChunks.push_back({0, 0x40000000, 0x40000000});
         },
         "a terrain's chunks name systems that do not exist"},
    };
    for (const Row& row : rows)
    {
        // Two systems with two renderers each share one atlas: records 0-1 belong to system 0,
        // records 2-3 to system 1. So a renderer index of 3 for system 1 skips record 2, a size of
        // 1 leaves record 3 without a system, and atlas index 1 or first system 2 is one past the
        // end.
        MappingShape shape;
        shape.renderersPerSystem = 2;
        shape.systemsPerAtlas = 2;
        // Each row starts from a new mapping, so the damage of one row cannot hide or cause the
        // violation of the next.
        EnlightenSceneMapping mapping = MakeMapping(shape);
        row.breakIt(mapping);
        const char* violation = mapping.FindInvariantViolation();
        // Violations are compared by text and not by pointer, so rewording a message in the
        // mapping also means changing its row here.
        if (row.violation == nullptr)
            EXPECT_EQ(violation, nullptr) << row.name << ": " << violation;
        else
            EXPECT_STREQ(violation, row.violation) << row.name;
    }
}

TEST(EnlightenSceneMapping, LookupsAnswerWhatTheMappingHoldsAndNothingElse)
{
    // Renderer ids run from 1000 to 1010 in steps of 2. System 1 holds records 2 and 3, which
    // makes 1006 record 3; systems 0 and 1 share atlas 0, and system 2 is alone in atlas 1.
    MappingShape shape;
    shape.systems = 3;
    shape.renderersPerSystem = 2;
    shape.systemsPerAtlas = 2;
    shape.probeSets = 2;
    EnlightenSceneMapping mapping = MakeMapping(shape);
    mapping.ResetSceneRanges(7);

    EXPECT_EQ(mapping.GetRendererInformationOfSystem(1), &mapping.m_Renderers[2]);
    EXPECT_EQ(mapping.GetRendererCountOfSystem(2), 2);
    EXPECT_EQ(mapping.FindRendererInformation(1006), &mapping.m_Renderers[3]);
    EXPECT_EQ(mapping.GetInputSystemHashOfRenderer(1006), SystemHash(1, 1));
    EXPECT_EQ(mapping.FindSystemIndex(SystemHash(1, 2)), 2);
    EXPECT_EQ(mapping.FindSystemInformation(SystemHash(1, 2)), &mapping.m_Systems[2]);
    EXPECT_EQ(mapping.FindSystemAtlas(SystemHash(1, 2)), &mapping.m_SystemAtlases[1]);
    EXPECT_EQ(mapping.GetSystemAtlas(&mapping.m_Systems[1]), &mapping.m_SystemAtlases[0]);
    // The answer is the position of the range in the list, not the scene's own number.
    EXPECT_EQ(mapping.FindSceneRange(7), 0);

    dynamic_array<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(hashes.size(), 3u);
    EXPECT_EQ(hashes[2], RadiosityHash(1, 2));
    // The array still holds the three system hashes, so a size of 2 shows that the call replaces
    // the content instead of appending to it.
    mapping.GetProbeSetHashes(hashes);
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[1], ProbeSetHash(1, 1));

    // What the mapping does not hold.
    for (int system : {-1, 3, 1 << 30})
    {
        // The indices tried are one before the start, the first past the end and one far beyond
        // it; a caller gets null and a count of 0 instead of a read outside the arrays.
        EXPECT_EQ(mapping.GetRendererInformationOfSystem(system), nullptr) << system;
        EXPECT_EQ(mapping.GetRendererCountOfSystem(system), 0) << system;
    }
    // 1001 lies between two held ids, so a search that took the next higher one without comparing
    // it would answer record 1.
    EXPECT_EQ(mapping.FindRendererInformation(1001), nullptr);
    EXPECT_EQ(mapping.GetInputSystemHashOfRenderer(0), Hash128());
    EXPECT_EQ(mapping.FindSystemIndex(SystemHash(2, 0)), -1);
    EXPECT_EQ(mapping.FindSystemInformation(SystemHash(2, 0)), nullptr);
    EXPECT_EQ(mapping.FindSystemAtlas(SystemHash(2, 0)), nullptr);
    EXPECT_EQ(mapping.GetSystemAtlas(nullptr), nullptr);
    EXPECT_EQ(mapping.FindSceneRange(8), -1);
    int first = -1;
    EXPECT_FALSE(mapping.FindTerrainChunks(1000, first, nullptr, nullptr));

    EnlightenSceneMapping empty;
    // The array comes in with two probe set hashes, so it ends up empty only if it is cleared even
    // when there is nothing to add.
    empty.GetRadiositySystemHashes(hashes);
    EXPECT_TRUE(hashes.empty());
    // A mapping without systems gets no range at all, rather than a range of length 0.
    empty.ResetSceneRanges(7);
    EXPECT_TRUE(empty.m_SceneRanges.empty());
}

TEST(EnlightenSceneMapping, ARendererListedTwiceIsFoundAtItsLowerRecord)
{
    MappingShape shape;
    shape.systems = 3;
    EnlightenSceneMapping mapping = MakeMapping(shape);
    // Records 0 and 2 are the same renderer, record 1 a lower id.
    mapping.m_Renderers[0].renderer = PPtr<Object>(50);
    mapping.m_Renderers[1].renderer = PPtr<Object>(40);
    mapping.m_Renderers[2].renderer = PPtr<Object>(50);
    // The ids were changed directly in the records, and the lookup knows nothing of that until it
    // is rebuilt.
    mapping.RebuildRendererLookup();
    // Three records give two entries, sorted by id: 40 at record 1 and 50 at record 0. The second
    // appearance of 50, at record 2, is dropped.
    ASSERT_EQ(mapping.m_RendererLookup.size(), 2u);
    EXPECT_EQ(mapping.m_RendererLookup[0].rendererID, 40);
    EXPECT_EQ(mapping.m_RendererLookup[1].rendererID, 50);
    EXPECT_EQ(mapping.FindRendererInformation(50), &mapping.m_Renderers[0]);
    EXPECT_EQ(mapping.FindRendererInformation(40), &mapping.m_Renderers[1]);
}

TEST(EnlightenSceneMapping, TerrainChunksGiveTheirPlaceInTheTerrain)
{
    // A 4 x 2 terrain (renderer 1000) and one more system after it.
    MappingShape shape;
    // Systems 0 to 7 are the chunks, row by row, and system 8 is the extra one that must be
    // refused below.
    shape.systems = 9;
    shape.systemsPerAtlas = 9;
    shape.chunksInX = 4;
    shape.chunksInY = 2;
    EnlightenSceneMapping mapping = MakeMapping(shape);
    ASSERT_TRUE(mapping.IsValid());

    struct Row
    {
        int chunk;
        Vector4f expected;
    };
    // The scale is one over the chunk counts, the offset the chunk's column and row times that
    // scale. Chunk 5 is in column 5 % 4 = 1 and row 5 / 4 = 1, which gives the offset (0.25, 0.5).
    const Row rows[] = {
        {0, Vector4f(0.25f, 0.5f, 0.0f, 0.0f)},
        {3, Vector4f(0.25f, 0.5f, 0.75f, 0.0f)},
        {5, Vector4f(0.25f, 0.5f, 0.25f, 0.5f)},
        {7, Vector4f(0.25f, 0.5f, 0.75f, 0.5f)},
    };
    for (const Row& row : rows)
    {
        Vector4f scaleOffset;
        ASSERT_TRUE(mapping.GetTerrainChunkLightmapST(1000, SystemHash(1, row.chunk), scaleOffset)) << row.chunk;
        EXPECT_EQ(scaleOffset, row.expected) << row.chunk;
    }
    // Filled with a value no lookup here would give, so that a refused call that still writes its
    // output is noticed.
    Vector4f unchanged(9, 9, 9, 9);
    EXPECT_FALSE(mapping.GetTerrainChunkLightmapST(1000, SystemHash(1, 8), unchanged));  // not a chunk
    EXPECT_FALSE(mapping.GetTerrainChunkLightmapST(1002, SystemHash(1, 0), unchanged));  // not the terrain
    EXPECT_EQ(unchanged, Vector4f(9, 9, 9, 9));

    int first = -1, chunksInX = 0, chunksInY = 0;
    ASSERT_TRUE(mapping.FindTerrainChunks(1000, first, &chunksInX, &chunksInY));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(chunksInX, 4);
    EXPECT_EQ(chunksInY, 2);
    // Cleared so that the values left by the previous call cannot satisfy the check below.
    chunksInX = chunksInY = 0;
    // The counts are answered for the terrain's first chunk only; chunk 1 belongs to the same
    // terrain and is still refused.
    ASSERT_TRUE(mapping.GetTerrainChunkCounts(SystemHash(1, 0), chunksInX, chunksInY));
    // Packs both counts into one number, 4 * 10 + 2 = 42, so swapped counts would show up as 24.
    EXPECT_EQ(chunksInX * 10 + chunksInY, 42);
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(SystemHash(1, 1), chunksInX, chunksInY));
}

// A render-side renderer whose static-batch answer and own dynamic
// scale-offset a test sets.
class StaticBatchRenderer final : public BaseRenderer
{
public:
    // A batch mesh id of 0 stands for a renderer that is not statically batched; the other
    // argument becomes the renderer's own dynamic scale-offset.
    StaticBatchRenderer(int32_t batchMesh, const Vector4f& own) : BaseRenderer(kMeshRendererKind), m_Mesh(batchMesh)
    {
        SetLightmapSTDynamic(own);
    }
    int32_t GetStaticBatchMeshID() const override { return m_Mesh; }
    void InvokeVisibilityCallbacks() override {}
    void RendererBecameVisible() override {}
    void RendererBecameInvisible() override {}
    int32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int) const override { return 0; }
    int GetSubsetIndex(int) const override { return 0; }

private:
    int32_t m_Mesh;
};

TEST(EnlightenSceneMapping, AStaticallyBatchedRendererUndoesItsOwnScaleOffset)
{
    EnlightenRendererInformation record;
    // All values here are sums of powers of two, so the floating-point results are exact and can
    // be compared for equality.
    record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.125f, 0.75f);
    // In x, the renderer's own step maps u to 2u + 1. The corrected pair (0.25, -0.125) then gives
    // 0.25 * (2u + 1) - 0.125 = 0.5u + 0.125, which is exactly the record's mapping. So the two
    // steps in a row land where the record alone would.
    const Vector4f own(2.0f, 4.0f, 1.0f, 2.0f);
    const StaticBatchRenderer batched(77, own);
    const StaticBatchRenderer alone(0, own);
    // A scale of 0 in x has no inverse, so the correction is left out as a whole, even though y
    // could be undone.
    const StaticBatchRenderer unscaled(77, Vector4f(0.0f, 4.0f, 1.0f, 2.0f));
    // ((1/R.x) S.x, (1/R.y) S.y, S.z - (R.z/R.x) S.x, S.w - (R.w/R.y) S.y)
    EXPECT_EQ(EnlightenSceneMapping::GetDynamicLightmapST(&batched, record),
              Vector4f(0.25f, 0.0625f, 0.125f - 0.25f, 0.75f - 0.125f));
    // Without a static batch there is nothing to undo, so the record's value comes back as it is;
    // the same holds when there is no renderer.
    EXPECT_EQ(EnlightenSceneMapping::GetDynamicLightmapST(&alone, record), record.dynamicLightmapSTInSystem);
    EXPECT_EQ(EnlightenSceneMapping::GetDynamicLightmapST(nullptr, record), record.dynamicLightmapSTInSystem);
    EXPECT_EQ(EnlightenSceneMapping::GetDynamicLightmapST(&unscaled, record), record.dynamicLightmapSTInSystem);
}

TEST(EnlightenSceneMapping, AppendedScenesAreRebasedOntoWhatIsHeld)
{
    const EnlightenSceneMapping merged = ThreeScenes();
    ASSERT_TRUE(merged.IsValid()) << merged.FindInvariantViolation();
    ASSERT_EQ(merged.m_SceneRanges.size(), 3u);
    // The fields are the scene, its first system and its number of systems. Ranges join without
    // gaps: 0 + 2 = 2, then 2 + 3 = 5.
    EXPECT_EQ(merged.m_SceneRanges[0], (SceneRange{11, 0, 2}));
    EXPECT_EQ(merged.m_SceneRanges[1], (SceneRange{12, 2, 3}));
    EXPECT_EQ(merged.m_SceneRanges[2], (SceneRange{13, 5, 1}));
    EXPECT_EQ(merged.m_Systems.size(), 6u);
    EXPECT_EQ(merged.m_SystemAtlases.size(), 5u);
    // The second scene's systems: renderers from 2, atlases from 2.
    EXPECT_EQ(merged.m_Systems[3].rendererIndex, 4u);
    // System 3 is the second scene's own system 1, in its atlas 0, and 0 + 2 = 2. System 4 is its
    // system 2, in its atlas 1, so it ends up at 3.
    EXPECT_EQ(merged.m_Systems[3].atlasIndex, 2);
    EXPECT_EQ(merged.m_Systems[4].atlasIndex, 3);
    // Record 7 is the second scene's last one, of its own system 2. System ids move by the 2
    // systems already held, giving 4.
    EXPECT_EQ(merged.m_Renderers[7].systemId, 4);
    EXPECT_EQ(merged.m_SystemAtlases[3].firstSystemId, 4);
    // The third scene's only atlas named system 0, and 5 systems were held when it was appended.
    EXPECT_EQ(merged.m_SystemAtlases[4].firstSystemId, 5);
    EXPECT_EQ(merged.FindRendererInformation(3000), &merged.m_Renderers[8]);
    // Probe sets are not taken over.
    EXPECT_TRUE(merged.m_Probesets.empty());

    // The lookup is what a rebuild gives, also for a renderer in two scenes
    // (its first record wins).
    MappingShape again;
    // These ids fall between and around the first scene's 1000 and 1002, so putting the new lookup
    // entries behind the old ones would not leave them sorted.
    again.systems = 4;
    again.firstRendererID = 997;  // ids 997, 999, 1001 and 1003
    EnlightenSceneMapping withDuplicate = MakeMapping(again);
    withDuplicate.m_Renderers[0].renderer = PPtr<Object>(1000);  // also the first scene's
    withDuplicate.RebuildRendererLookup();
    EnlightenSceneMapping shared = merged;
    ASSERT_TRUE(shared.AppendSceneMapping(15, withDuplicate));
    // A full rebuild from the same records is the reference; comparing id and index of every entry
    // shows that appending leads to the same lookup.
    EnlightenSceneMapping rebuilt = shared;
    rebuilt.RebuildRendererLookup();
    ASSERT_EQ(shared.m_RendererLookup.size(), rebuilt.m_RendererLookup.size());
    for (size_t i = 0; i < shared.m_RendererLookup.size(); ++i)
    {
        EXPECT_EQ(shared.m_RendererLookup[i].rendererID, rebuilt.m_RendererLookup[i].rendererID) << i;
        EXPECT_EQ(shared.m_RendererLookup[i].index, rebuilt.m_RendererLookup[i].index) << i;
    }
    // Renderer 1000 is now at records 0 and 9, and the lower one is answered. Renderer 999 was
    // record 1 of the appended scene, so 9 + 1 = 10.
    EXPECT_EQ(shared.FindRendererInformation(1000), &shared.m_Renderers[0]);
    EXPECT_EQ(shared.FindRendererInformation(999), &shared.m_Renderers[10]);
    // A lookup that names records the mapping does not have is not trusted.
    EnlightenSceneMapping stale = MakeMapping(again);
    // The mapping has only 4 records, so 99 is out of range. Merged as it stands, the entry would
    // point past the renderer array.
    stale.m_RendererLookup[1].index = 99;
    shared = merged;
    ASSERT_TRUE(shared.AppendSceneMapping(15, stale));
    // All 13 ids differ here, so a complete lookup has one entry for each record.
    EXPECT_EQ(shared.m_RendererLookup.size(), shared.m_Renderers.size());
    EXPECT_EQ(shared.FindRendererInformation(999), &shared.m_Renderers[10]);

    // Nothing to append, or a broken mapping: refused, nothing changes.
    EnlightenSceneMapping target = merged;
    EXPECT_FALSE(target.AppendSceneMapping(14, EnlightenSceneMapping()));
    EnlightenSceneMapping broken = MakeMapping(MappingShape());
    // Only two systems exist, so this record breaks an invariant and the whole mapping is refused.
    broken.m_Renderers[0].systemId = 5;
    EXPECT_FALSE(target.AppendSceneMapping(14, broken));
    // Together with the renderer count below, this shows that neither refused call left part of a
    // scene behind.
    EXPECT_EQ(target.m_SceneRanges.size(), 3u);
    EXPECT_EQ(target.m_Renderers.size(), merged.m_Renderers.size());
}

TEST(EnlightenSceneMapping, RemovingAScenesRangeRebasesWhatFollowed)
{
    struct Row
    {
        const char* name;
        int range;
        SceneRangeRemoval expected;
        std::vector<int32_t> renderers;
        std::vector<SceneRange> ranges;
    };
    // The expected removal is counted in atlases: the first old index that moves, and by how much.
    // The middle scene holds atlases 2 and 3, so those from 4 on move by -2; counted in systems it
    // would be 5 and -3. {-1, 0} means that nothing moved, both for the last scene and for a range
    // that does not exist. The later ranges do move in systems, which takes scene 13 from 5 to 2.
    const Row rows[] = {
        {"the first scene", 0, {2, -2}, {2000, 2002, 2004, 2006, 2008, 2010, 3000}, {{12, 0, 3}, {13, 3, 1}}},
        {"the middle scene", 1, {4, -2}, {1000, 1002, 3000}, {{11, 0, 2}, {13, 2, 1}}},
        {"the last scene", 2, {-1, 0}, {1000, 1002, 2000, 2002, 2004, 2006, 2008, 2010}, {{11, 0, 2}, {12, 2, 3}}},
        {"no such range",
         3,
         {-1, 0},
         {1000, 1002, 2000, 2002, 2004, 2006, 2008, 2010, 3000},
         {{11, 0, 2}, {12, 2, 3}, {13, 5, 1}}},
    };
    for (const Row& row : rows)
    {
        // Built anew for each row, because the removal changes the mapping in place.
        EnlightenSceneMapping mapping = ThreeScenes();
        EXPECT_EQ(mapping.RemoveSceneRange(row.range), row.expected) << row.name;
        EXPECT_EQ(RendererIDs(mapping), row.renderers) << row.name;
        EXPECT_EQ(std::vector<SceneRange>(mapping.m_SceneRanges.begin(), mapping.m_SceneRanges.end()), row.ranges)
            << row.name;
        EXPECT_TRUE(mapping.IsValid()) << row.name << ": " << mapping.FindInvariantViolation();
        // No renderer is listed twice in these scenes, so the lookup must shrink to exactly the
        // number of records left.
        EXPECT_EQ(mapping.m_RendererLookup.size(), mapping.m_Renderers.size()) << row.name;
        // An atlas names its first system and that system names its atlas. Both indices are
        // re-based on removal, by different amounts, so following them in a circle shows that they
        // still agree.
        for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
            EXPECT_EQ(mapping.m_Systems[size_t(atlas.firstSystemId)].atlasIndex,
                      int32_t(&atlas - mapping.m_SystemAtlases.data()))
                << row.name;
    }
}

TEST(EnlightenSceneMapping, RemovingAScenesRangeDropsItsTerrainsAndMovesLaterOnes)
{
    // Two scenes with a 2 x 1 terrain each: systems [0, 3) and [3, 6).
    EnlightenSceneMapping mapping;
    MappingShape shape;
    shape.systems = 3;
    shape.chunksInX = 2;
    shape.chunksInY = 1;
    ASSERT_TRUE(mapping.AppendSceneMapping(1, MakeMapping(shape)));
    // The shape is reused with other ids and another seed, so the second scene's terrain is
    // renderer 5000 and its systems have hashes of their own.
    shape.firstRendererID = 5000;
    shape.seed = 2;
    ASSERT_TRUE(mapping.AppendSceneMapping(2, MakeMapping(shape)));
    ASSERT_EQ(mapping.m_TerrainChunks.size(), 2u);
    // The second terrain began at system 0 of its own scene and moves up by the 3 systems held
    // before it; the removal below takes it back to 0.
    EXPECT_EQ(mapping.m_TerrainChunks[1].firstSystemId, 3);

    mapping.RemoveSceneRange(0);
    ASSERT_EQ(mapping.m_TerrainChunks.size(), 1u);
    EXPECT_EQ(mapping.m_TerrainChunks[0].firstSystemId, 0);
    Vector4f scaleOffset;
    // Chunk 1 of the 2 x 1 terrain is still found through its system hash, with scale (1/2, 1) and
    // an offset of half the width. This needs the terrain's first system and the systems
    // themselves to have moved together.
    EXPECT_TRUE(mapping.GetTerrainChunkLightmapST(5000, SystemHash(2, 1), scaleOffset));
    EXPECT_EQ(scaleOffset, Vector4f(0.5f, 1.0f, 0.5f, 0.0f));
}
}  // namespace enlighten_scene_mapping_tests
