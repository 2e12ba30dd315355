// The play session (ids, elapsed and background times in preferences,
// resumption after a background period, the engine notifications) and the
// client's state filter.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"

namespace session_tests
{
using namespace analytics_test;

// Drives OmbraConnectService by direct requests and by engine callbacks, and checks what it
// announces. The fixture registers a recorder that appends each state change to a list, so the
// tests read ids and elapsed times from there. Time comes from clocks the tests move by hand, and
// preferences carry a session from one service object to the next. The last test needs none of
// this, as it calls the client's state filter directly with a table of inputs.
struct Announcement
{
    int32_t state;
    uint64_t id;
    uint64_t elapsed;
};

class Session : public AnalyticsTest
{
protected:
    void SetUp() override
    {
        AnalyticsTest::SetUp();
        // Registered after the base set-up and removed before the base tear-down. The callback
        // list holds the address of announcements, so the entry must be gone before the fixture is
        // destroyed.
        GetSessionStateCallbacks().Register(&Record, &announcements);
    }
    void TearDown() override
    {
        GetSessionStateCallbacks().Unregister(&Record, &announcements);
        AnalyticsTest::TearDown();
    }
    // Static, because it is registered as a plain function; the list arrives as the user data
    // pointer given to Register.
    static void Record(void* list, int32_t state, uint64_t id, uint64_t elapsed)
    {
        static_cast<std::vector<Announcement>*>(list)->push_back({state, id, elapsed});
    }
    std::vector<Announcement> announcements;
};

TEST(SessionId, IsTheMixOfTheMonotonicClock)
{
    EXPECT_EQ(OmbraConnectService::MakeSessionId(0), 0x714AC516714AC516ull);
    // The smallest step, a middle value and the largest 32-bit input.
    for (uint32_t s : {1u, 12345u, 0xffffffffu})
        EXPECT_EQ(OmbraConnectService::MakeSessionId(s) >> 63, 0u) << "bit 63 is clear";
}

TEST_F(Session, ResumingWithin30MinutesKeepsTheSessionAndLaterStartsANewOne)
{
    OmbraConnectService service;
    service.RequestState(kSessionPaused);
    service.RequestState(kSessionStopped);
    EXPECT_TRUE(announcements.empty()) << "pause or stop before any start are ignored";

    service.RequestState(kSessionStarted);
    ASSERT_EQ(announcements.size(), 1u);
    const uint64_t first = announcements[0].id;
    EXPECT_EQ(first, 0x714AC516714AC516ull) << "a new session drawn at monotonic time 0";
    service.RequestState(kSessionStarted);
    EXPECT_EQ(announcements.size(), 1u) << "a request equal to the state is ignored";

    // 10 minutes are 600000 ms, which the pause adds to the elapsed time.
    AdvanceMinutes(10);
    service.RequestState(kSessionPaused);
    EXPECT_EQ(announcements.back().elapsed, 600000u);
    // Time in the background decides whether the session goes on but is not added to it: the
    // resume still announces 600000, and one more minute in the foreground gives 660000.
    AdvanceMinutes(29);
    service.RequestState(kSessionResumed);
    EXPECT_EQ(announcements.back().id, first) << "29 minutes away: the same session";
    EXPECT_EQ(announcements.back().elapsed, 600000u);
    AdvanceMinutes(1);
    service.RequestState(kSessionPaused);
    EXPECT_EQ(announcements.back().elapsed, 660000u);
    // One millisecond beyond the limit, a step too fine for AdvanceMinutes, so the clocks are
    // moved directly. The wall clock measures the absence, while the new id is drawn from the
    // monotonic clock, so that one moves as well.
    s_WallMs += OmbraConnectService::kSessionResumeTimeoutMs + 1;
    s_MonotonicNs += 1;
    service.RequestState(kSessionResumed);
    EXPECT_NE(announcements.back().id, first) << "more than 1800000 ms away: a new session";
    EXPECT_EQ(announcements.back().elapsed, 0u);

    EXPECT_STREQ(PrefsGetString(kSessionIdPreference, "").c_str(), UInt64ToString(announcements.back().id).c_str());
    AdvanceMinutes(2);
    service.RequestState(kSessionStopped);
    // Counted from the start of the second session: 2 minutes are 120000 ms, without the 660000 of
    // the first one. Stopping also stores the current wall time as the beginning of the background
    // period.
    EXPECT_STREQ(PrefsGetString(kSessionElapsedPreference, "").c_str(), "120000");
    EXPECT_STREQ(PrefsGetString(kSessionBackgroundPreference, "").c_str(), UInt64ToString(s_WallMs.load()).c_str());
}

// An id or an elapsed time that reads as 0 starts a new session. "x77" reads as 0 as a whole; its
// digits are not picked out.
TEST_F(Session, TheStoredSessionContinuesUnlessItIsEmptyOrUnreadable)
{
    struct Case
    {
        const char* name;
        const char* id;
        const char* elapsed;
        bool continues;
    };
    const Case cases[] = {
        {"a stored session continues", "77", "5000", true},
        {"an elapsed time of 0 starts a new one", "77", "0", false},
        {"a non-numeric id reads 0", "x77", "5000", false},
        {"a non-numeric elapsed time reads 0", "77", "five", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PrefsSetString(kSessionIdPreference, c.id);
        PrefsSetString(kSessionElapsedPreference, c.elapsed);
        // One minute ago and well within the 30 minutes, so just the stored id and elapsed time
        // decide the outcome.
        PrefsSetString(kSessionBackgroundPreference, UInt64ToString(s_WallMs.load() - 60000));
        announcements.clear();
        // A new service for each case stands for a new launch of the player; it knows the earlier
        // session through the preferences alone.
        OmbraConnectService service;
        service.RequestState(kSessionStarted);
        ASSERT_EQ(announcements.size(), 1u);
        EXPECT_EQ(announcements[0].id == 77, c.continues);
        EXPECT_EQ(announcements[0].elapsed, c.continues ? 5000u : 0u);
    }
}

TEST_F(Session, AWallClockThatStepsBackCountsAsNoTime)
{
    OmbraConnectService service;
    service.RequestState(kSessionStarted);
    const uint64_t id = announcements.back().id;
    AdvanceMinutes(5);
    service.RequestState(kSessionPaused);
    EXPECT_EQ(announcements.back().elapsed, 300000u);
    // The clock now stands 55 minutes before the session's start. The times are unsigned, so a
    // plain subtraction would wrap to a huge absence and start a new session; the difference
    // counts as 0 instead.
    s_WallMs -= 3600000;  // the clock was set back an hour
    service.RequestState(kSessionResumed);
    EXPECT_EQ(announcements.back().id, id) << "no time passed: the same session";
    s_WallMs -= 1000;
    service.RequestState(kSessionPaused);
    EXPECT_EQ(announcements.back().elapsed, 300000u) << "nothing added, not 2^64 ms";
}

TEST_F(Session, EngineNotificationsBecomeSessionStates)
{
    // The service is not called directly in this test; it has to exist before the callbacks fire
    // so that it can hear them.
    OmbraConnectService service;
    AwakeFromLoadQueue queue;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // No session has started yet, so this pause is ignored.
    callbacks.playerPauseChanged.Invoke(true);
    callbacks.afterSceneAwake.Invoke(nullptr, queue, 1);
    EXPECT_TRUE(announcements.empty()) << "an additive load starts nothing";
    // Differs from the call above in the last argument alone; with 2 the load starts the session.
    callbacks.afterSceneAwake.Invoke(nullptr, queue, 2);
    callbacks.playerPauseChanged.Invoke(true);
    callbacks.playerPauseChanged.Invoke(false);
    callbacks.playerQuit.Invoke();
    // Quit and shutdown both arrive, but together they give a single stopped state in the list.
    callbacks.playerShutdown.Invoke();
    std::vector<int32_t> states;
    for (const Announcement& a : announcements)
        states.push_back(a.state);
    EXPECT_EQ(states, (std::vector<int32_t>{kSessionStarted, kSessionPaused, kSessionResumed, kSessionStopped}));
}

// The result may differ from the request. Asking for running gives configuring from initialized,
// and also from paused if applied is false or changed is true. From configuring it gives running
// if enabled, otherwise paused. Idle and stopped both accept initialized.
TEST(ClientStateFilter, RefusesOrChangesRequests)
{
    struct Case
    {
        int32_t current, request;
        bool enabled, applied, changed;
        int32_t result;
    };
    // The answer for a refused request, such as one equal to the current state or the unknown
    // state 9.
    const int32_t R = -1;
    const Case cases[] = {
        {kClientRunning, kClientRunning, true, true, false, R},
        {kClientIdle, kClientInitialized, true, false, false, kClientInitialized},
        {kClientIdle, kClientRunning, true, false, false, R},
        {kClientStopped, kClientInitialized, true, true, false, kClientInitialized},
        {kClientStopped, kClientPaused, true, true, false, R},
        {kClientInitialized, kClientPaused, true, false, false, R},
        {kClientInitialized, kClientRunning, true, false, false, kClientConfiguring},
        {kClientConfiguring, kClientRunning, true, true, false, kClientRunning},
        {kClientConfiguring, kClientRunning, false, true, false, kClientPaused},
        {kClientPaused, kClientRunning, true, false, false, kClientConfiguring},
        {kClientPaused, kClientRunning, true, true, true, kClientConfiguring},
        {kClientPaused, kClientRunning, true, true, false, kClientRunning},
        {kClientRunning, kClientPaused, true, true, false, kClientPaused},
        {kClientRunning, kClientStopped, true, true, false, kClientStopped},
        {kClientInitialized, kClientStopped, true, false, false, kClientStopped},
        {kClientRunning, 9, true, true, false, R},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterStateRequest(c.current, c.request, c.enabled, c.applied, c.changed), c.result)
            << c.current << " + " << c.request;
}
}  // namespace session_tests
