#pragma once
// What the loop tests share: a recorder for every slot (each notes its slot
// number in the frame's visit list), a device that records the loop's calls,
// and a fixture that empties the step table and the loop state around each
// test and puts them back afterwards.

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace loop_test
{
// The slots the recorders (and the tests' own steps) were called for, in order.
inline std::vector<int> g_Visits;

template <int Slot>
void Record()
{
    g_Visits.push_back(Slot);
}

template <size_t... Slots>
constexpr std::array<PlayerLoopStep, sizeof...(Slots)> MakeRecorders(std::index_sequence<Slots...>)
{
    return {&Record<int(Slots)>...};
}
inline constexpr std::array<PlayerLoopStep, PlayerLoopCallbacks::kSlotCount> kRecorders =
    MakeRecorders(std::make_index_sequence<PlayerLoopCallbacks::kSlotCount>());

inline void FillWithRecorders(int first = 0, int end = PlayerLoopCallbacks::kSlotCount)
{
    for (int slot = first; slot < end; ++slot)
        GetPlayerLoopCallbacks().steps[slot] = kRecorders[slot];
}

// The slots a frame should visit when every slot is filled: the table's
// order, the fixed group `fixedSteps` times, without `skipped`.
inline std::vector<int> ExpectedVisits(int fixedSteps, const std::set<int>& skipped)
{
    std::vector<int> expected;
    auto append = [&](size_t begin, size_t end) {
        for (size_t index = begin; index < end; ++index)
            if (skipped.count(kPlayerLoopSequence[index].slot) == 0)
                expected.push_back(kPlayerLoopSequence[index].slot);
    };
    append(0, kPlayerLoopFixedBegin);
    for (int step = 0; step < fixedSteps; ++step)
        append(kPlayerLoopFixedBegin, kPlayerLoopFixedEnd);
    append(kPlayerLoopFixedEnd, kPlayerLoopSequence.size());
    return expected;
}

// A device whose answers the test sets and whose calls it reads.
class LoopRecordingDevice final : public NullGfxDevice
{
public:
    LoopRecordingDevice() : NullGfxDevice(kGfxRendererOpenGLES3x) {}

    bool IsValidState() override { return valid; }
    void EndFrame() override
    {
        NullGfxDevice::EndFrame();
        calls.push_back("EndFrame");
    }
    void PresentFrame() override { calls.push_back("PresentFrame"); }
    void ResetFrameStats() override { calls.push_back("ResetFrameStats"); }

    void SetPresentMode(GfxPresentMode mode) { m_PresentMode = mode; }
    void OpenFrame() { SetInsideFrame(true); }

    bool valid = true;
    std::vector<std::string> calls;
};

class PlayerLoopTest : public player_test::PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        m_SavedSteps = GetPlayerLoopCallbacks();
        GetPlayerLoopCallbacks().Clear();
        m_SavedBatchMode = IsBatchMode();
        SetBatchMode(false);
        SetRenderingEnabled(true);
        SetFrameRendered(false);
        SetPresentRequested(false);
        m_SavedDevice = SetGfxDevice(nullptr);
        g_Visits.clear();
        time = Install<TimeManager>(ManagerIndex::TimeManager);
        time->ResetTime(true);
    }

    void TearDown() override
    {
        GetPlayerLoopCallbacks() = m_SavedSteps;
        SetBatchMode(m_SavedBatchMode);
        SetRenderingEnabled(false);
        SetFrameRendered(false);
        SetPresentRequested(false);
        SetGfxDevice(m_SavedDevice);
        PlayerTest::TearDown();
    }

    // Restarts the time manager and leaves it so that the next loop runs
    // exactly `count` fixed steps (at most 15: the maximum timestep clamps
    // beyond), without running a loop: the time update of slot 0 is not needed.
    void DueFixedSteps(int count)
    {
        time->ResetTime(true);
        time->Update();  // the first frame after a reset only counts
        while (time->StepFixedTime())
        {
        }
        time->Update();  // the second advances by one fixed timestep
        while (time->StepFixedTime())
        {
        }
        Advance(0.02 * count + 0.01);
        time->Update();
    }

    TimeManager* time = nullptr;

private:
    PlayerLoopCallbacks m_SavedSteps;
    bool m_SavedBatchMode = false;
    GfxDevice* m_SavedDevice = nullptr;
};
}  // namespace loop_test
