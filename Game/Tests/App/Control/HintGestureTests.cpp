// The gesture hint's sound cues over real time, paused or not.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Hints/HintGesture.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/TempProfile.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"

namespace GameTests::hint_gesture_tests
{

using Game::GameController;
using Game::HintGesture;
using Game::TimeStep;
using quarn::New;
using quarn::Ref;

// Plays gestures against one game and collects in cues the kinds of the sound events they post.
class HintGestureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
        auto world = New<Game::WorldController>(NetworkScope::TestMap(), New<Game::SeededRandom>(5), 0, false);
        m_Game = New<GameController>(0, nullptr, world, nullptr, false, nullptr);
        // The pattern takes both cues, so a cue A that sounded unasked would also land in cues and
        // fail the comparison.
        Game::EventPattern pattern;
        pattern.Init(HintGesture::kCueA | HintGesture::kCueB);
        // The callback holds this fixture's address while the sound director is shared by all
        // tests. TearDown must remove the listener before the fixture is gone.
        m_Listener = Game::SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([this](Ref<Game::GameEvent> e) { cues.push_back(e->kind); }),
            pattern);
    }
    void TearDown() override
    {
        Game::SoundDirector::GetInstance()->RemoveEventListener(m_Listener);
        m_Game->Leave();
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }

    TempProfile m_Profile;
    WorldScope m_Scope;
    tween::TweenScope m_Tweens{true};
    quarn::Handle<GameController> m_Game;
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    std::int32_t m_Listener = -1;
    std::vector<std::uint64_t> cues;
};

TEST_F(HintGestureTest, TheSecondCueSoundsOnceAtThreeAndAHalfSecondsPausedOrNot)
{
    for (bool paused : {false, true})
    {
        SCOPED_TRACE(paused ? "paused" : "running");
        // Both passes write to the same list, so the second would otherwise start with the first
        // one's cue.
        cues.clear();
        auto gesture = New<HintGesture>(m_Game->GetHintController());
        gesture->Play(nullptr, false, 0.0f, 0.0f, 100.0f, 0.0f);
        auto step = New<TimeStep>();
        // Only the real delta is set, since the cues run on real time. That is why the paused pass
        // expects the same result.
        step->SetRealDelta(0.1f);
        step->SetPaused(paused);
        const float lookAhead = Game::SoundDirector::GetInstance()->GetLeadTime();
        float postedAt = -1.0f;
        // 45 steps make 4.5 s, a second beyond the cue, so a repeated cue would show up in the
        // list.
        for (std::int32_t i = 1; i <= 45; ++i)
        {
            gesture->Update(step);
            if (!cues.empty() && postedAt < 0.0f)
                postedAt = 0.1f * static_cast<float>(i);
        }
        EXPECT_EQ(cues, (std::vector<std::uint64_t>{HintGesture::kCueB})) << "once";
        // The event is posted ahead of its sound by the director's lead time. The tolerance covers
        // one step of 0.1 s and the rounding of the added steps.
        EXPECT_NEAR(postedAt, 3.5f - lookAhead, 0.15f) << "within a step";
        EXPECT_EQ(gesture->cueTimerB, -1.0f);
        gesture->RemoveFromContainer();
    }
}

TEST_F(HintGestureTest, WithoutAnAnimationTheGestureEnds)
{
    auto gesture = New<HintGesture>(m_Game->GetHintController());
    auto step = New<TimeStep>();
    // Nothing has been played yet, and false tells the caller that the gesture is over. Once
    // PlaySimple has started an animation, the same step returns true.
    EXPECT_FALSE(gesture->Update(step));
    gesture->PlaySimple(0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_TRUE(gesture->Update(step));
    EXPECT_EQ(gesture->cueTimerA, -1.0f);
    EXPECT_EQ(gesture->cueTimerB, -1.0f) << "the short gesture has no cues";
    gesture->RemoveFromContainer();
}

}  // namespace GameTests::hint_gesture_tests
