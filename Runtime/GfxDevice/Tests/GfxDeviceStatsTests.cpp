/*
 * Tests the frame statistics both alone and inside a device. The device tests write through the
 * reference from GetFrameStats, let the device reset, save or restore, and then read the same
 * object again. Together they fix which fields survive a reset and which come back from a save.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace gfx_device_stats_tests
{
TEST(GfxDeviceStats, ScreenMemoryStartsAt64By64By12AndFollowsTheScreenParams)
{
    GfxDeviceStats stats;
    // The defaults give 64 * 64 * 12 = 49152 bytes.
    EXPECT_EQ(stats.m_Screen.memoryBytes, 49152);
    struct Step
    {
        int width, height, b, a, c;
        int expected;
    };
    // The steps build on each other, as a negative value takes what the previous step left. The
    // second gives 1024 * 768 * (4 + 4 + 2), and the third keeps the 2 for c and gives 500.
    const Step steps[] = {
        {1024, 768, 4, 4, 4, 9437184},
        {1024, 768, -1, -1, 2, 7864320},  // negative values keep the old ones
        {10, 10, 1, 2, -1, 10 * 10 * (2 + 1 + 2)},
    };
    for (const Step& step : steps)
    {
        stats.SetScreenParams(step.width, step.height, step.b, step.a, step.c);
        EXPECT_EQ(stats.m_Screen.memoryBytes, step.expected);
    }
    // b goes into the second field, a into the first.
    EXPECT_EQ(stats.m_Screen.bytesPerPixel[0], 2);
    // The memory size is a sum and would not notice the two fields being swapped, so they are
    // checked one by one.
    EXPECT_EQ(stats.m_Screen.bytesPerPixel[1], 1);
}

TEST(GfxDeviceStats, ResetKeepsScreenRenderTextureMemoryAndClientTime)
{
    NullGfxDevice device;
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.SetScreenParams(1024, 768, 4, 4, 4);
    stats.m_RenderTextureBytes = 1234;
    stats.m_ClientFrameTime = 0.25f;
    stats.m_Draw.drawCalls = 5;
    // This counter survives the reset too, unlike m_SecondCounters and the draw counters.
    stats.m_KeptCounter = 3;
    stats.m_SecondCounters[2] = 9;
    device.ResetFrameStats();
    EXPECT_EQ(stats.m_Draw.drawCalls, 0);
    EXPECT_EQ(stats.m_SecondCounters[2], 0);
    EXPECT_EQ(stats.m_KeptCounter, 3);
    EXPECT_EQ(stats.m_Screen.memoryBytes, 9437184);
    EXPECT_EQ(stats.m_RenderTextureBytes, 1234);
    EXPECT_EQ(stats.m_ClientFrameTime, 0.25f);
}

TEST(GfxDeviceStats, SaveAndRestoreBringBackEverySavedField)
{
    NullGfxDevice device;
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.m_Draw.batches = 4;
    stats.m_Draw.dynamicBatchTicks = 77;
    stats.m_ClientFrameTime = 0.5f;
    stats.m_ClientCounter = 6;
    // The changes below come after the save, so the restore has to overwrite them. The width was
    // not saved and keeps its new value of 99.
    device.SaveDrawStats();
    stats.m_Draw.batches = 40;
    stats.m_ClientFrameTime = 1.5f;
    stats.m_ClientCounter = 60;
    stats.m_Screen.width = 99;
    device.RestoreDrawStats();
    EXPECT_EQ(stats.m_Draw.batches, 4);
    EXPECT_EQ(stats.m_Draw.dynamicBatchTicks, 77);
    EXPECT_EQ(stats.m_ClientFrameTime, 0.5f);
    EXPECT_EQ(stats.m_ClientCounter, 6);
    EXPECT_EQ(stats.m_Screen.width, 99);  // not a saved field
}

TEST(GfxDeviceStats, TheTimerAccumulatesClientTime)
{
    GfxDeviceStats stats;
    stats.BeginTimer();
    EXPECT_TRUE(stats.IsTimerRunning());
    stats.EndTimer();
    EXPECT_FALSE(stats.IsTimerRunning());
    // The interval may be too short to measure, so zero is accepted.
    EXPECT_GE(stats.m_ClientFrameTime, 0.0f);
    stats.ResetClientFrameCounters();
    EXPECT_EQ(stats.m_ClientCounter, 0);
}
}  // namespace gfx_device_stats_tests
