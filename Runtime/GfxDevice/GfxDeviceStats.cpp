/*
 * Keeps a device's statistics: counters that are zeroed for each frame, a screen memory estimate
 * and a timer that adds up client frame time. Two copy operations move the values between objects,
 * the full one building on the one for saved fields. Nothing here takes a lock, so the caller must
 * keep a copy from overlapping a write to its source.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>

#include "Platform/System/PlatformSystem.h"

void GfxDeviceStats::SetScreenParams(int width, int height, int b, int a, int c)
{
    m_Screen.width = width;
    m_Screen.height = height;
    // Puts the arguments into field order; a negative one keeps the size stored earlier. From the
    // defaults, b = 8, a = -1, c = 0 gives 4, 8, 0.
    const int values[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        if (values[i] >= 0)
            m_Screen.bytesPerPixel[i] = values[i];
    // Sums the stored fields, not the arguments, so kept sizes count too. At 12 bytes per pixel,
    // 1920 x 1080 gives 24883200.
    const std::int64_t perPixel =
        std::int64_t(m_Screen.bytesPerPixel[0]) + m_Screen.bytesPerPixel[1] + m_Screen.bytesPerPixel[2];
    m_Screen.memoryBytes = static_cast<std::int32_t>(std::int64_t(width) * height * perPixel);
}

void GfxDeviceStats::ResetFrameStats()
{
    std::fill(std::begin(m_FrameCounters), std::end(m_FrameCounters), 0);
    m_Draw = GfxDrawStats();
    m_FrameCounter64 = 0;
    m_ClientFrameCounter = 0;
    m_ClientFrameCounters64[0] = m_ClientFrameCounters64[1] = 0;
    std::fill(std::begin(m_SecondCounters), std::end(m_SecondCounters), 0);
}

void GfxDeviceStats::ResetClientFrameCounters()
{
    m_ClientFrameCounter = 0;
    m_ClientFrameCounters64[0] = m_ClientFrameCounters64[1] = 0;
    m_ClientCounter = 0;
}

void GfxDeviceStats::CopySavedFieldsFrom(const GfxDeviceStats& source)
{
    std::copy(std::begin(source.m_FrameCounters), std::end(source.m_FrameCounters), m_FrameCounters);
    m_KeptCounter = source.m_KeptCounter;
    m_Draw = source.m_Draw;
    m_SecondKeptCounter = source.m_SecondKeptCounter;
    m_FrameCounter64 = source.m_FrameCounter64;
    m_ClientFrameCounter = source.m_ClientFrameCounter;
    m_ClientFrameCounters64[0] = source.m_ClientFrameCounters64[0];
    m_ClientFrameCounters64[1] = source.m_ClientFrameCounters64[1];
    std::copy(std::begin(source.m_SecondCounters), std::end(source.m_SecondCounters), m_SecondCounters);
    m_ClientCounter = source.m_ClientCounter;
    m_ClientFrameTime = source.m_ClientFrameTime;
}

void GfxDeviceStats::CopyAllFrom(const GfxDeviceStats& source)
{
    // A field added to the saved set reaches the snapshot through this call; one outside that set
    // needs its own line below.
    CopySavedFieldsFrom(source);
    m_Screen = source.m_Screen;
    m_RenderTextureBytes = source.m_RenderTextureBytes;
    m_TimerStart = source.m_TimerStart;
    m_TimerRunning = source.m_TimerRunning;
}

void GfxDeviceStats::BeginTimer()
{
    m_TimerRunning = true;
    // A second begin before the end overwrites the start, so intervals do not nest.
    m_TimerStart = GetTimeSinceStartup();
}

void GfxDeviceStats::EndTimer()
{
    m_TimerRunning = false;
    // Adds to the earlier total: 0.5 plus a run from 10.0 to 10.25 gives 0.75. The subtraction
    // stays in double, since a float loses fractions of a second as the startup time grows.
    m_ClientFrameTime = static_cast<float>(double(m_ClientFrameTime) + (GetTimeSinceStartup() - m_TimerStart));
}
