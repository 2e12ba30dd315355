#pragma once
// DelayedCallManager: callbacks bound to an engine object that run at a later
// time, optionally repeating -- delayed destruction, a script's first Start,
// coroutine resumption and timed invocations all go through it.
//
// Contract:
// - The manager is global manager 8 (GetDelayedCallManager). CallDelayed and
//   DestroyObjectDelayed find it there.
// - Every record names the player-loop passes it may run in (mode bits
//   below); the player loop calls Update with one pass mask at a time (the
//   step functions at the bottom).
// - A record runs once its due time has come on the time manager's current
//   clock, in a pass whose mask it shares, not in the pass during which it
//   was added, and not before its earliest frame.
// - A record whose object no longer exists is dropped with its clean-up and
//   never calls back. The clean-up, when set, runs exactly once per record:
//   after a non-repeating callback that returned 1, on cancellation, when the
//   object is found gone, and when the manager is cleared.
// - Callbacks may add, cancel and destroy freely: the pass continues at the
//   right record.
// - Repeating records: the due time grows by the repeat rate after each run;
//   a record that is still due runs again in the same pass (unless it waits
//   for the next frame), at most kMaxRunsPerPass times -- after that its
//   missed repeats are dropped and it waits for the next frame. A repeat rate
//   below 0 repeats once per frame.
// - Time and frame count come from the player services' time manager; with
//   none installed both read 0.
// - Main thread only; no locks.

#include <cstdint>
#include <set>

#include "Runtime/ObjectModel/Managers/GameManager.h"

// Mode bits of a delayed call.
enum DelayedCallMode : int32_t
{
    kDelayedCallFixedStep = 1 << 0,       // fixed-step passes; the delay counts on the fixed-step clock
    kDelayedCallFrame = 1 << 1,           // frame passes; the delay counts on the frame clock
    kDelayedCallStartOfFrame = 1 << 2,    // the start-of-frame pass
    kDelayedCallNextFrame = 1 << 3,       // not before the next frame (again after every repeat)
    kDelayedCallAfterSceneLoad = 1 << 4,  // the pass after a loaded scene was integrated
    kDelayedCallEndOfFrame = 1 << 5,      // the end-of-frame pass
    kDelayedCallRunOnClear = 1 << 6,      // ClearAll still runs the callback for a live object

    // The modes this engine's callers use.
    kDelayedCallModeStart = kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallStartOfFrame,  // 7
    kDelayedCallModeCoroutine = kDelayedCallFrame | kDelayedCallNextFrame,                         // 10
    kDelayedCallModeInvoke = kDelayedCallFixedStep | kDelayedCallFrame,                            // 3
    kDelayedCallModeDestroy = kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallRunOnClear,  // 67
};

class Object;

// The delayed work: (object, user data). For a non-repeating record, 1 asks
// for the clean-up to run afterwards; other values leave the user data alone.
using DelayedCallFunction = int (*)(Object* object, void* userData);
// Frees or finishes a record's user data.
using DelayedCallCleanupFunction = void (*)(void* userData);
// (record's user data, caller's match data) → whether the record matches.
using DelayedCallMatchFunction = bool (*)(void* userData, void* matchData);

struct DelayedCall
{
    double time;            // due time, seconds
    int32_t earliestFrame;  // -1, or the first frame count it may run in
    float repeatRate;       // seconds added after each run
    bool repeat;            // repeatRate != 0
    void* userData;
    DelayedCallFunction call;
    DelayedCallCleanupFunction cleanup;  // may be null
    int32_t objectID;                    // 0 when none: dropped in its first matching pass
    int32_t mode;                        // DelayedCallMode bits
    int32_t creationCounter;             // the manager's update counter when it was made
    // Bookkeeping of the run cap: the pass it last ran in and how often.
    int32_t lastRunPass;
    int32_t runsInPass;
    bool addedDuringClear;
};

class DelayedCallManager : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)

    // How often one repeating record may run in one pass; a record that falls
    // further behind (a long hitch, a tiny repeat rate) drops the repeats it
    // missed instead of stalling the frame.
    static constexpr int kMaxRunsPerPass = 100;

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    // Frees the records without calling anything.
    ~DelayedCallManager() override;

    // ClearAll (pending delayed destructions are carried out), then the
    // table entry is cleared.
    void CleanupBeforeDestroy() override;

    // Adds a record due `delay` seconds from the clock its mode selects.
    void CallDelayed(DelayedCallFunction call, int32_t objectID, void* userData, DelayedCallCleanupFunction cleanup,
                     int32_t mode, float delay, float repeatRate);

    // Runs the due records of the passes in `passMask`.
    virtual void Update(int32_t passMask);

    // Removes every record of the object with that callback (and, with a
    // match function, whose user data matches), running each clean-up; the
    // callback is not called.
    void CancelCallDelayed(int32_t objectID, DelayedCallFunction call, DelayedCallMatchFunction match, void* matchData);
    // The same for records whose callback is either of two.
    void CancelCallDelayed2(int32_t objectID, DelayedCallFunction callA, DelayedCallFunction callB);
    bool HasDelayedCall(int32_t objectID, DelayedCallFunction call, DelayedCallMatchFunction match,
                        void* matchData) const;

    // Every record in due-time order: the callback of a run-on-clear record
    // whose object is alive, then the clean-up. Afterwards no record is left.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }
    // Visits the records in due-time order (read only; for diagnostics).
    template <class Visit>
    void ForEachCall(Visit visit) const
    {
        for (const DelayedCall& call : m_Calls)
            visit(call);
    }
    int32_t GetUpdateCounter() const { return m_UpdateCounter; }

private:
    struct EarlierDue
    {
        bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.time < b.time; }
    };
    // Equal due times keep their insertion order: a multiset inserts after
    // the equal elements already there.
    using Container = std::multiset<DelayedCall, EarlierDue>;
    using Iterator = Container::iterator;

    // Erases a record, first moving the running pass's next position past it.
    void Erase(Iterator record);
    void RunRecord(Iterator record, Object* object, double now, int32_t frame);
    void Reschedule(DelayedCall& call, double now, int32_t frame);
    template <class Matches>
    void CancelWhere(Matches matches);

    Container m_Calls;
    Iterator m_Next;
    int32_t m_UpdateCounter = 0;
    bool m_Clearing = false;
};

// Global manager 8, or null while it does not exist.
DelayedCallManager* GetDelayedCallManagerPtr();
// Global manager 8; it must exist.
DelayedCallManager& GetDelayedCallManager();

// DelayedCallManager::CallDelayed on global manager 8. Without the manager
// the record cannot be kept: its clean-up runs at once.
void CallDelayed(DelayedCallFunction call, int32_t objectID, void* userData, DelayedCallCleanupFunction cleanup,
                 int32_t mode, float delay, float repeatRate = 0.0f);

// Destroys `object` through the high-level destroy at least `seconds` from
// now, in a fixed-step or frame pass, or when the manager is cleared. An
// object destroyed before then is left alone.
void DestroyObjectDelayed(Object* object, float seconds);

// The high-level destroy of the player (the scripting API's immediate
// destroy: deactivation, detaching, the whole subtree). The player installs
// it at start-up; without it DestroyObjectDelayed falls back to
// DestroySingleObject, which suits objects that are neither game objects nor
// components.
using HighLevelDestroyFunction = void (*)(Object* object);
void SetHighLevelDestroyFunction(HighLevelDestroyFunction destroy);

// Player-loop steps: one Update pass of global manager 8 (when it exists)
// with the pass mask of the step.
void PlayerLoopDelayedCallsStartOfFrame();    // mask 4, before the fixed-timestep loop
void PlayerLoopDelayedCallsFixedStep();       // mask 1, each fixed step after the fixed-rate behaviours
void PlayerLoopDelayedCallsFrame();           // mask 2, after Update and again after LateUpdate
void PlayerLoopDelayedCallsAfterSceneLoad();  // mask 16, after a loaded scene was integrated
void PlayerLoopDelayedCallsEndOfFrame();      // mask 32, at the end of the frame
