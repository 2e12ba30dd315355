#pragma once
// OmbraConnectService: the keeper of the play session. It turns the
// engine's pause, quit and scene-load notifications into session states,
// keeps the session id and the elapsed session time in player preferences,
// and announces every change on the session-state callback array, which
// the analytics client (and the platform layer's crash-report metadata,
// where there is one) listens to.
//
// Contract:
// - States: 0 stopped, 1 started, 2 paused, 3 resumed. A request equal to
//   the current state is ignored, and so is anything but a start while
//   stopped. A start reads "ombra.player_sessionid",
//   "ombra.player_session_elapsed_time" and
//   "ombra.player_session_background_time" (decimal text; anything else
//   reads 0). A start or resume begins a new session when there is no id,
//   the elapsed time is 0, or more than 1800000 ms passed since the last
//   pause or stop; a pause or stop adds the foreground time to the elapsed
//   time. A wall clock that stepped back counts as no time passed.
// - Engine notifications: pause (true 2, false 3), quit and shutdown 0, a
//   first-scene load (load modes 2 and 4) 1.
// - Clocks are injectable (wall-clock milliseconds, monotonic nanoseconds)
//   so tests run long gaps in virtual time. Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Callbacks/CallbackArray.h"

class OmbraScene;
class AwakeFromLoadQueue;

namespace OmbraEngine::Connect
{
enum SessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

// State, session id, elapsed milliseconds.
using SessionStateCallbackArray = CallbackArray<int32_t, uint64_t, uint64_t>;
SessionStateCallbackArray& GetSessionStateCallbacks();

class OmbraConnectService
{
public:
    static constexpr uint64_t kSessionResumeTimeoutMs = 1800000;

    using WallClock = uint64_t (*)();       // milliseconds since 1970
    using MonotonicClock = uint64_t (*)();  // nanoseconds

    OmbraConnectService();
    virtual ~OmbraConnectService();
    OmbraConnectService(const OmbraConnectService&) = delete;
    OmbraConnectService& operator=(const OmbraConnectService&) = delete;

    void RequestState(int32_t request);

    int32_t GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetElapsed() const { return m_Elapsed; }
    bool IsRegistered() const { return m_Registered; }

    // The id of a session begun at monotonic time s (low 32 bits).
    static uint64_t MakeSessionId(uint32_t s);
    // Null restores the system clocks.
    static void SetClocks(WallClock wall, MonotonicClock monotonic);
    static uint64_t WallClockMilliseconds();

private:
    static void OnPlayerPause(void* self, bool paused);
    static void OnStop(void* self);
    static void OnSceneLoaded(void* self, OmbraScene* scene, AwakeFromLoadQueue& queue, int mode);

    bool m_Registered = false;
    int32_t m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_Elapsed = 0;
    uint64_t m_LastResume = 0;
    uint64_t m_BackgroundTime = 0;
};

// The process-wide service (made by the static start-up registry), null
// before it and after its clean-up.
OmbraConnectService* GetOmbraConnectService();
}  // namespace OmbraEngine::Connect
