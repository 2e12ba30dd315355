/*
 * Drives the play session from engine callbacks and carries it across runs through preferences.
 * The constructor registers static handlers with the global callbacks, and each handler passes its
 * state to RequestState, the one method that changes the session fields. RequestState first
 * filters the request, then loads, continues or renews the session, stores what changed and last
 * of all invokes the session-state callbacks. Wall-clock time measures the gaps, since it can be
 * compared between runs, while monotonic time only seeds new session ids.
 */
#include "Runtime/OnlineServices/Analytics/OmbraConnectService.h"

#include <sys/time.h>

#include <atomic>
#include <chrono>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/OnlineServices/Analytics/PersistentValues.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"

namespace OmbraEngine::Connect
{
namespace
{
SessionStateCallbackArray s_SessionStateCallbacks;
// Null stands for the system clock. Readers load the pointer once, then test and call that same
// copy, so a concurrent SetClocks cannot null it between the two.
std::atomic<OmbraConnectService::WallClock> s_WallClock{nullptr};
std::atomic<OmbraConnectService::MonotonicClock> s_MonotonicClock{nullptr};

uint64_t SystemWallClock()
{
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0)
        return 0;
    // Seconds are widened before the multiplication; 12 s and 345678 us give 12345 ms. A failed
    // call gives 0, which Since treats as a clock that stepped back.
    return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_usec) / 1000;
}

uint64_t MonotonicNanoseconds()
{
    if (OmbraConnectService::MonotonicClock clock = s_MonotonicClock.load())
        return clock();
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The time from `earlier` to `now`; 0 when the clock stepped back (an
// unsigned difference would be almost 2^64 ms).
uint64_t Since(uint64_t earlier, uint64_t now)
{
    return now > earlier ? now - earlier : 0;
}

uint64_t ReadPreference(const char* key)
{
    // The value is kept as text, and the default "0" makes a missing key read as 0, which
    // RequestState takes for no session.
    return StringToUInt64(PrefsGetString(core::string(key), core::string("0")));
}

void WritePreference(const char* key, uint64_t value)
{
    PrefsSetString(core::string(key), UInt64ToString(value));
}
}  // namespace

SessionStateCallbackArray& GetSessionStateCallbacks()
{
    return s_SessionStateCallbacks;
}

OmbraConnectService::OmbraConnectService()
{
    m_Registered = true;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.playerPauseChanged.Register(&OnPlayerPause, this);
    callbacks.playerQuit.Register(&OnStop, this);
    callbacks.playerShutdown.Register(&OnStop, this);
    callbacks.afterSceneAwake.Register(&OnSceneLoaded, this);
}

// The callbacks hold a raw pointer to this object, so each pair of function and pointer must be
// removed before the object goes away.
OmbraConnectService::~OmbraConnectService()
{
    if (!m_Registered)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterSceneAwake.Unregister(&OnSceneLoaded, this);
    callbacks.playerShutdown.Unregister(&OnStop, this);
    callbacks.playerQuit.Unregister(&OnStop, this);
    callbacks.playerPauseChanged.Unregister(&OnPlayerPause, this);
    m_Registered = false;
}

void OmbraConnectService::OnPlayerPause(void* self, bool paused)
{
    static_cast<OmbraConnectService*>(self)->RequestState(paused ? kSessionPaused : kSessionResumed);
}

void OmbraConnectService::OnStop(void* self)
{
    static_cast<OmbraConnectService*>(self)->RequestState(kSessionStopped);
}

void OmbraConnectService::OnSceneLoaded(void* self, OmbraScene*, AwakeFromLoadQueue&, int mode)
{
    if (mode == 2 || mode == 4)
        static_cast<OmbraConnectService*>(self)->RequestState(kSessionStarted);
}

void OmbraConnectService::RequestState(int32_t request)
{
    // Quit and shutdown both request a stop; the equality test drops the second, so listeners hear
    // of one stop. After a stop, a late pause or resume is dropped as well.
    if (request == m_State || (m_State == kSessionStopped && request != kSessionStarted))
        return;
    const uint64_t now = WallClockMilliseconds();
    m_State = request;
    if (request == kSessionStarted)
    {
        // A start continues from what was last stored, so this must come before the timeout test;
        // a resume uses the fields already in memory.
        m_SessionId = ReadPreference(kSessionIdPreference);
        m_Elapsed = ReadPreference(kSessionElapsedPreference);
        m_BackgroundTime = ReadPreference(kSessionBackgroundPreference);
    }
    if (request == kSessionStarted || request == kSessionResumed)
    {
        m_LastResume = now;
        // With a background time of 10000000, a request at 11800000 is exactly at the limit and
        // keeps the session; one at 11800001 begins a new one.
        if (m_SessionId == 0 || Since(m_BackgroundTime, now) > kSessionResumeTimeoutMs || m_Elapsed == 0)
        {
            m_Elapsed = 0;
            m_SessionId = MakeSessionId(uint32_t(MonotonicNanoseconds()));
            // The zero elapsed time is stored along with the id, so a run that ends with no pause
            // or stop leaves values from which the next start begins a new session.
            WritePreference(kSessionIdPreference, m_SessionId);
            WritePreference(kSessionElapsedPreference, m_Elapsed);
        }
    }
    else
    {
        m_Elapsed += Since(m_LastResume, now);
        // Kept in memory for a resume and in the preferences for a later start; both measure the
        // timeout from here.
        m_BackgroundTime = now;
        WritePreference(kSessionElapsedPreference, m_Elapsed);
        WritePreference(kSessionBackgroundPreference, m_BackgroundTime);
    }
    s_SessionStateCallbacks.Invoke(m_State, m_SessionId, m_Elapsed);
}

uint64_t OmbraConnectService::MakeSessionId(uint32_t s)
{
    // Unsigned arithmetic wraps by design, and an equal s gives an equal id. The upper half
    // repeats r without its top bit, so the id also fits a signed 64-bit integer: r = 0x80000001
    // gives 0x0000000180000001.
    const uint32_t c = s * 1790253981u + 1900727103u;
    const uint32_t x = s ^ (s << 11);
    const uint32_t r = c ^ x ^ (x >> 8) ^ (c >> 19);
    return uint64_t(r) | (uint64_t(r & 0x7fffffffu) << 32);
}

void OmbraConnectService::SetClocks(WallClock wall, MonotonicClock monotonic)
{
    s_WallClock.store(wall);
    s_MonotonicClock.store(monotonic);
}

uint64_t OmbraConnectService::WallClockMilliseconds()
{
    if (WallClock clock = s_WallClock.load())
        return clock();
    return SystemWallClock();
}
}  // namespace OmbraEngine::Connect
