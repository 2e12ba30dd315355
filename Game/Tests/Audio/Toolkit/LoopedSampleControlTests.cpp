// The looped sample control on a voice player whose mix the test calls:
// every frame heard over a run of buffers for loop limits 0, 2 and endless,
// a buffer shorter than the wrap repeated, and a stop time that fades one
// chunk to silence mid-loop.

#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/LoopedSampleControl.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"

namespace GameTests::toolkit
{
namespace
{

using Game::LoopedSampleControl;

// Sample k is (k + 1) / 4096: never silent, and every frame tells its index.
std::vector<float> LoopRamp(std::int32_t count)
{
    std::vector<float> values;
    for (std::int32_t k = 0; k < count; ++k)
        values.push_back(float(k + 1) / 4096.0f);
    return values;
}

// Channel 0 of `buffers` buffers in a row.
std::vector<float> HeardOver(BufferClock& clock, int buffers)
{
    std::vector<float> left;
    for (int b = 0; b < buffers; ++b)
    {
        std::vector<float> out = clock.Next();
        for (std::size_t i = 0; i < out.size(); i += 2)
            left.push_back(out[i]);
    }
    return left;
}

TEST(LoopedSampleControl, PlaysTheBufferOncePerLoopAndOnceMore)
{
    struct Case
    {
        const char* name;
        std::int32_t length;
        std::int32_t limit;
        int heardTimes;  // -1: still playing at the end
    };
    const Case cases[] = {
        {"limit 0 never loops", 1500, 0, 1},
        {"limit 2 plays three times", 1500, 2, 3},
        {"endless", 1500, LoopedSampleControl::kEndless, -1},
        {"a buffer shorter than the wrap repeats", 300, 5, 6},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        ToolkitSession session;
        Ref<Game::VoicePlayer> player = MakePlayer();
        BufferClock clock(player);
        const std::vector<float> source = LoopRamp(row.length);
        auto control = New<LoopedSampleControl>(nullptr, row.limit, nullptr);
        EXPECT_EQ(control->get_Looping(), row.limit != 0);
        player->PlayData(BufferOf(source), BothChannels(), control->MakeCallback(), 1.0f);
        const int buffers = 6;
        std::vector<float> heard = HeardOver(clock, buffers);
        std::vector<float> expected;
        const std::size_t total = std::size_t(buffers) * 1024;
        while (expected.size() < total && (row.heardTimes < 0 || expected.size() < source.size() * row.heardTimes))
            expected.insert(expected.end(), source.begin(), source.end());
        if (expected.size() > total)
            expected.resize(total);
        expected.resize(total, 0.0f);
        EXPECT_EQ(heard, expected);
        if (row.heardTimes >= 0)
        {
            EXPECT_EQ(control->get_LoopsDone(), 0) << "back to 0 once the voice ended";
            EXPECT_EQ(control->get_State(), 0);
            EXPECT_EQ(player->get_PoolCount(), 30);
        }
        else
        {
            EXPECT_EQ(control->get_State(), 2);
        }
    }
}

TEST(LoopedSampleControl, AStopTimeMidLoopFadesOneChunkToSilence)
{
    ToolkitSession session;
    Ref<Game::VoicePlayer> player = MakePlayer();
    BufferClock clock(player);
    auto control = New<LoopedSampleControl>(nullptr, LoopedSampleControl::kEndless, nullptr);
    player->PlayData(BufferOf(std::vector<float>(1500, 0.5f)), BothChannels(), control->MakeCallback(), 1.0f);
    HeardOver(clock, 3);
    control->set_StopTime(clock.Now());
    std::vector<float> last = HeardOver(clock, 1);
    float g = 1.0f;
    const float step = -1.0f / 1024.0f;
    for (std::size_t k = 0; k < last.size(); ++k, g += step)
        ASSERT_EQ(last[k], 0.5f * g) << "frame " << k;
    EXPECT_EQ(HeardOver(clock, 1), std::vector<float>(1024, 0.0f));
    EXPECT_EQ(control->get_State(), 0);
    EXPECT_EQ(player->get_PoolCount(), 30);
}

}  // namespace
}  // namespace GameTests::toolkit
