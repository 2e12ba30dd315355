// The music synchronisation gate, frame by frame on the director's clock:
// waiting for the music's start, catching up, aligning the hour's fraction
// with the music's steps, matching the speed, and open.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/MusicSyncGate.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace music_sync_gate_tests
{
using Game::MusicSyncGate;
using Game::TimeScale;
using quarn::New;
using quarn::Ref;

// The length of one music step in seconds at normal speed; at the fast speed it is half as long.
constexpr double kStep = 0.8333333333333334;

// One frame: the director's clock, the game's hour of day, the frame delta
// and the start time handed in; the game delta and state it must give.
struct Frame
{
    double now;
    float hour;
    float frameDelta;
    // A negative value means that no start time is known.
    double startTime;
    float delta;
    std::int32_t state;
    bool waited;
};

// Each case forces the gate into `state`, while `stateAfterStart` is where it goes once the start
// is reached. A negative origin leaves the step origin and length unset.
struct Case
{
    const char* name;
    std::int32_t state;
    std::int32_t stateAfterStart;
    double origin;
    Ref<TimeScale> gameSpeed;
    Ref<TimeScale> audioSpeed;
    std::vector<Frame> frames;
};

class MusicGate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Director = Game::SoundDirector::GetInstance();
        ASSERT_FALSE(m_Director->HasLivePulse()) << "the gate reads the director's own clock here";
        // The director outlives the test, so its clock and speed are saved for TearDown.
        m_SavedTime = m_Director->simulatedTime;
        m_SavedScale = m_Director->timeScale;
    }
    void TearDown() override
    {
        m_Director->simulatedTime = m_SavedTime;
        m_Director->timeScale = m_SavedScale;
    }

    quarn::Handle<Game::SoundDirector> m_Director;
    double m_SavedTime = 0.0;
    quarn::Handle<TimeScale> m_SavedScale;
};

TEST_F(MusicGate, FramesThroughEveryState)
{
    const Ref<TimeScale> normal = TimeScale::get_Normal();
    const Ref<TimeScale> fast = TimeScale::get_Fast();
    // At 10.5 with origin 10.0 the music is 0.6 of a step in, while hour 13.25 has a fraction of
    // 0.25. The gap of 0.35 steps is about 0.292 s: more than two deltas of 0.1, so the gate
    // waits, but less than two of 0.16, so it releases.
    const float ahead = (0.6f - 0.25f) * float(kStep);
    // Frames of one case share a gate, so each starts from the state the last one left. With hour
    // 13.9 the fraction 0.9 is ahead of the music's 0.6, so the gate waits and sets `waited`. At
    // 10.9 the music has reached 1.08 steps, and the gap of 0.18 steps, 0.15 s, is released
    // although two deltas are just 0.02 s.
    const Case cases[] = {
        {"before the start it holds", 0, 1, -1.0, normal, normal, {{9.5, 5.0f, 0.1f, 10.0, 0.0f, 0, false}}},
        {"reaching the start catches up the next frame",
         0,
         1,
         -1.0,
         normal,
         normal,
         {{10.2, 5.0f, 0.1f, 10.0, 0.0f, 1, false}, {10.2, 5.0f, 0.1f, 10.0, float(10.2 - 10.0), 4, false}}},
        {"no start time holds for good",
         1,
         1,
         -1.0,
         normal,
         normal,
         {{50.0, 5.0f, 0.1f, -1.0, 0.0f, 1, false}, {60.0, 5.0f, 0.1f, -1.0, 0.0f, 1, false}}},
        {"a skip beyond two frame deltas waits",
         2,
         1,
         10.0,
         normal,
         normal,
         {{10.5, 13.25f, 0.1f, -1.0, 0.0f, 2, false}}},
        {"a skip within two frame deltas releases",
         2,
         1,
         10.0,
         normal,
         normal,
         {{10.5, 13.25f, 0.16f, -1.0, ahead, 3, false}}},
        {"a phase ahead of the steps waits, then releases whatever the delta",
         2,
         1,
         10.0,
         normal,
         normal,
         {{10.5, 13.9f, 0.01f, -1.0, 0.0f, 2, true},
          {10.9, 13.9f, 0.01f, -1.0, (float((10.9 - 10.0) / kStep) - 0.9f) * float(kStep), 3, false}}},
        {"from the start straight into the alignment, released at once",
         0,
         2,
         -1.0,
         normal,
         normal,
         {{10.0, 13.0f, 0.1f, 10.0, 0.0f, 2, true},
          {12.0, 13.5f, 0.01f, 10.0, (float((12.0 - 10.0) / kStep) - 0.5f) * float(kStep), 3, false}}},
        {"the speed is converted to the music's",
         3,
         1,
         -1.0,
         fast,
         normal,
         {{10.0, 5.0f, 0.1f, -1.0, 0.05f, 3, false}}},
        {"matching speeds open the gate", 3, 1, -1.0, fast, fast, {{10.0, 5.0f, 0.1f, -1.0, 0.1f, 4, false}}},
        {"open passes the frame delta", 4, 1, -1.0, normal, normal, {{10.0, 5.0f, 0.1f, 3.0, 0.1f, 4, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto gate = New<MusicSyncGate>();
        // Has to come first: Reset puts the state back to 0 and clears the origin, which would
        // undo the assignments below.
        gate->Reset(c.stateAfterStart);
        gate->SetState(c.state);
        if (c.origin >= 0.0)
        {
            gate->stepOrigin = c.origin;
            gate->stepLength = kStep;
        }
        auto clock = New<Game::GameClock>();
        auto step = New<Game::TimeStep>();
        // With the game fast and the music normal, a frame delta of 0.1 becomes 0.05, because fast
        // runs at twice the normal speed.
        step->SetSpeed(c.gameSpeed);
        // Starts as paused so that the release, which clears the flag, can be seen at the end.
        step->SetPaused(true);
        m_Director->timeScale = c.audioSpeed;
        // Remembers whether the gate was in the alignment at all, since state 3 can also be
        // entered directly by a case.
        bool aligned = c.state == 2;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
        {
            const Frame& f = c.frames[i];
            SCOPED_TRACE("frame " + std::to_string(i));
            m_Director->simulatedTime = f.now;
            // Converts the hour to the clock's own units, 20 to a day: hour 12 becomes 10.
            clock->SetTime(f.hour / 24.0f * 20.0f);
            gate->Advance(clock, step, f.frameDelta, f.startTime);
            EXPECT_EQ(step->GetRealDelta(), f.frameDelta);
            // The tolerance absorbs the rounding of the hour's trip through the clock in single
            // precision.
            EXPECT_NEAR(step->GetGameDelta(), f.delta, 2e-5);
            EXPECT_EQ(gate->GetState(), f.state);
            EXPECT_EQ(gate->waited, f.waited);
            aligned = aligned || gate->GetState() == 2;
        }
        // The alignment clears the step's holding flag when it releases.
        const bool released = aligned && gate->GetState() == 3;
        EXPECT_EQ(step->IsPaused(), !released);
        EXPECT_EQ(gate->IsOpen(), gate->GetState() == 4);
    }
}

TEST_F(MusicGate, AReachedStartBecomesTheStepOrigin)
{
    auto gate = New<MusicSyncGate>();
    // With 2 as the state after the start, reaching it leads into the alignment, which needs the
    // origin and step length checked below.
    gate->Reset(2);
    auto step = New<Game::TimeStep>();
    auto clock = New<Game::GameClock>();
    m_Director->timeScale = TimeScale::get_Fast();
    m_Director->simulatedTime = 4.0;
    gate->Advance(clock, step, 0.1f, 5.0);
    EXPECT_EQ(gate->stepOrigin, -1.0) << "not reached yet";
    m_Director->simulatedTime = 5.5;
    gate->Advance(clock, step, 0.1f, 5.0);
    // The origin is the start time of 5.0, not the 5.5 at which the frame noticed it, so a late
    // frame does not shift the steps.
    EXPECT_EQ(gate->stepOrigin, 5.0);
    EXPECT_EQ(gate->stepLength, kStep / 2.0) << "the step period at the fast speed";
    // The argument is just the state to enter after a start, so the gate itself returns to 0 and
    // not to 1.
    gate->Reset(1);
    EXPECT_EQ(gate->GetState(), 0);
    EXPECT_EQ(gate->stepOrigin, -1.0);
    EXPECT_EQ(gate->stepLength, -1.0);
    EXPECT_FALSE(gate->waited);
    EXPECT_THROW(gate->Advance(clock, nullptr, 0.1f, 5.0), quarn::ManagedException);
}

}  // namespace music_sync_gate_tests
