// The shared lightmap snapshot: a new one, copy on write while a reader
// holds it (the reader's block unchanged and freed with its last release),
// one copy for several writes, deep and empty copies, and what the render
// loops read of it.

#include <gtest/gtest.h>

#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"

namespace shared_lightmap_settings_data_tests
{
using namespace lightmap_settings_test;

TEST(SharedLightmapSettingsData, CopiesAreDeepAndACopyOfNoArraysHasNone)
{
    SharedLightmapSettingsData* empty = SharedLightmapSettingsData::Create();
    EXPECT_EQ(empty->GetRefCount(), 1);
    EXPECT_EQ(empty->m_LightmapsMode, 1);
    EXPECT_FALSE(empty->m_HasShadowMask);
    SharedLightmapSettingsData* emptyCopy = SharedLightmapSettingsData::Clone(*empty);
    EXPECT_EQ(emptyCopy->GetBakedLightmaps(), nullptr);
    EXPECT_EQ(emptyCopy->GetBakedLightmapCount(), 0u);
    EXPECT_EQ(emptyCopy->GetRealtimeLightmaps(), nullptr);
    EXPECT_EQ(emptyCopy->GetRealtimeLightmapCount(), 0u);

    LightmapTextureEntry* baked = empty->ResetBakedLightmaps(2);
    baked[1] = LightmapTextureEntry{5, 6, 7};
    const LightmapTextureEntry realtime[] = {{8, 9, 10}};
    empty->SetRealtimeLightmaps(realtime, 1);
    empty->m_LightmapsMode = 0;
    empty->m_HasShadowMask = true;
    SharedLightmapSettingsData* full = SharedLightmapSettingsData::Clone(*empty);
    EXPECT_EQ(full->GetRefCount(), 1);
    ASSERT_EQ(full->GetBakedLightmapCount(), 2u);
    EXPECT_NE(full->GetBakedLightmaps(), empty->GetBakedLightmaps());
    EXPECT_EQ(full->GetBakedLightmaps()[0].lightmap, 0);  // new arrays start zeroed
    EXPECT_EQ(full->GetBakedLightmaps()[1].shadowMask, 7);
    ASSERT_EQ(full->GetRealtimeLightmapCount(), 1u);
    EXPECT_EQ(full->GetRealtimeLightmaps()[0].directionalMap, 9);
    EXPECT_TRUE(full->m_HasShadowMask);

    // The render loops' view: both mode values are the stored mode.
    const LightmapRenderingData data = full->GetRenderingData();
    EXPECT_EQ(data.lightmapsMode, 0);
    EXPECT_EQ(data.directionalMode, 0);
    EXPECT_EQ(data.GetBaked(1).directionalMap, 6);
    EXPECT_EQ(data.GetRealtime(0).lightmap, 8);
    EXPECT_EQ(data.GetRealtime(1).lightmap, 0);

    // No triples: no array.
    full->SetRealtimeLightmaps(realtime, 0);
    EXPECT_EQ(full->GetRealtimeLightmaps(), nullptr);
    for (SharedLightmapSettingsData* block : {empty, emptyCopy, full})
        ReleaseSharedObjectVirtual(block);
}

TEST_F(LightmapSettingsTest, AWriteWhileAReaderHoldsTheSnapshotGivesTheSettingsANewOne)
{
    LightmapSettings& settings = MakeSettings();
    AddLightmaps(settings, 2);
    settings.RebuildSharedLightmaps();

    SharedLightmapSettingsData* reader = settings.AcquireSharedData();
    EXPECT_EQ(reader->GetRefCount(), 2);
    ASSERT_TRUE(settings.AppendLightmaps(1, dynamic_array<LightmapData>(1, LightmapData())));
    SharedLightmapSettingsData& written = settings.GetSharedData();
    EXPECT_NE(&written, reader);
    EXPECT_EQ(written.GetRefCount(), 1);
    EXPECT_EQ(written.GetBakedLightmapCount(), 3u);
    EXPECT_EQ(reader->GetRefCount(), 1) << "the reader is the block's last holder: its release frees it";
    EXPECT_EQ(reader->GetBakedLightmapCount(), 2u);  // what the reader reads is unchanged
    ReleaseSharedObjectVirtual(reader);
}

TEST_F(LightmapSettingsTest, TwoWritesWithNoReaderBetweenThemCopyOnce)
{
    LightmapSettings& settings = MakeSettings();
    SharedLightmapSettingsData* reader = settings.AcquireSharedData();
    settings.SetLightmapsMode(kNonDirectionalLightmapsMode);
    SharedLightmapSettingsData* copy = &settings.GetSharedData();
    EXPECT_NE(copy, reader);
    const LightmapTextureEntry triples[] = {{1, 2, 3}, {4, 5, 6}};
    settings.SetRealtimeLightmaps(triples, 2);
    settings.RebuildSharedLightmaps();
    EXPECT_EQ(&settings.GetSharedData(), copy);
    EXPECT_EQ(copy->m_LightmapsMode, 0);
    EXPECT_EQ(copy->GetRealtimeLightmapCount(), 2u);
    EXPECT_EQ(reader->m_LightmapsMode, 1);
    EXPECT_EQ(reader->GetRealtimeLightmapCount(), 0u);
    ReleaseSharedObjectVirtual(reader);

    // With no other holder the block is written in place.
    settings.SetLightmapsMode(kDirectionalLightmapsMode);
    EXPECT_EQ(&settings.GetSharedData(), copy);
}
}  // namespace shared_lightmap_settings_data_tests
