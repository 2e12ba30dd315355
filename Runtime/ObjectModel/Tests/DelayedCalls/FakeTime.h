#pragma once
// The time manager as the delayed calls read it, driven by the test: a frame
// count and one time for all clocks, installed as the player services.

#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"

namespace delayed_call_test_support
{
class FakeTime : public PlayerServices, public TimeManagerInterface
{
public:
    double fixedTime = 0.0;
    double frameTime = 0.0;
    double currentTime = 0.0;
    int32_t frameCount = 0;

    // A new frame at `time` on all clocks.
    void NextFrame(double time)
    {
        ++frameCount;
        fixedTime = frameTime = currentTime = time;
    }

    TimeManagerInterface* GetTimeManager() override { return this; }
    PlayerSettingsInterface* GetPlayerSettings() override { return nullptr; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    bool UTF8ToUTF16(const char*, size_t, uint16_t*, size_t&) override { return false; }

    double GetFixedTime() const override { return fixedTime; }
    double GetFrameTime() const override { return frameTime; }
    double GetCurTime() const override { return currentTime; }
    int32_t GetFrameCount() const override { return frameCount; }
    float GetTimeScale() const override { return 1.0f; }
    float GetDeltaTime() const override { return 0.0f; }
    float GetUnscaledDeltaTime() const override { return 0.0f; }
    float GetFixedDeltaTime() const override { return 0.02f; }
};
}  // namespace delayed_call_test_support
