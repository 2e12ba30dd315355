#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

// Index: helpers (clock, object probe), the manager (adding, the pass,
// cancelling, clearing), the global front, delayed destruction, the
// player-loop steps.

OMBRA_BIND_OBJECT_CLASS(DelayedCallManager, nullptr, nullptr, nullptr);

namespace
{
InstalledFunctionSlot<HighLevelDestroyFunction> s_HighLevelDestroy;

// The time manager's clocks, read once per operation.
struct Clock
{
    double fixedTime = 0.0;
    double frameTime = 0.0;
    double currentTime = 0.0;
    int32_t frameCount = 0;
};

Clock ReadClock()
{
    Clock clock;
    PlayerServices* services = GetPlayerServices();
    const TimeManagerInterface* time = services != nullptr ? services->GetTimeManager() : nullptr;
    if (time == nullptr)
        return clock;
    clock.fixedTime = time->GetFixedTime();
    clock.frameTime = time->GetFrameTime();
    clock.currentTime = time->GetCurTime();
    clock.frameCount = time->GetFrameCount();
    return clock;
}

// The clock a new record's delay counts from.
double BaseTimeForMode(const Clock& clock, int32_t mode)
{
    if ((mode & (kDelayedCallFixedStep | kDelayedCallFrame)) == 0)
        return clock.currentTime;
    double base = std::numeric_limits<double>::max();
    if (mode & kDelayedCallFixedStep)
        base = clock.fixedTime;
    if (mode & kDelayedCallFrame)
        base = std::min(base, clock.frameTime);
    return base;
}

// The live object of an id, from the instance-id map only: a record must
// never make its object load. ClearLoadedInstanceIDs answers exactly "is it
// in the map" and then InstanceIDToObject finds it there without loading.
Object* FindLiveObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    int32_t probe = instanceID;
    ClearLoadedInstanceIDs(&probe, 1);
    return probe == 0 ? InstanceIDToObject(instanceID) : nullptr;
}

int DestroyObjectCallback(Object* object, void*)
{
    if (HighLevelDestroyFunction destroy = s_HighLevelDestroy.Get())
        destroy(object);
    else
        DestroySingleObject(object);
    return 0;
}
}  // namespace

// --- the manager ---------------------------------------------------------------------------

DelayedCallManager::DelayedCallManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Next(m_Calls.end())
{
}

DelayedCallManager::~DelayedCallManager()
{
    m_Calls.clear();
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    ClearAll();
    Super::CleanupBeforeDestroy();
}

void DelayedCallManager::CallDelayed(DelayedCallFunction call, int32_t objectID, void* userData,
                                     DelayedCallCleanupFunction cleanup, int32_t mode, float delay, float repeatRate)
{
    AssertMsg(call != nullptr, "CallDelayed needs a callback.");
    if (std::isnan(delay) || std::isnan(repeatRate))
    {
        // A NaN due time would break the ordering of every record.
        ErrorString("CallDelayed: the delay and the repeat rate must be numbers; the call runs once, without delay.");
        delay = std::isnan(delay) ? 0.0f : delay;
        repeatRate = 0.0f;
    }
    const Clock clock = ReadClock();
    DelayedCall record{};
    record.time = double(delay) + BaseTimeForMode(clock, mode);
    record.earliestFrame = (mode & kDelayedCallNextFrame) ? clock.frameCount + 1 : -1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.call = call;
    record.cleanup = cleanup;
    record.objectID = objectID;
    record.mode = mode;
    record.creationCounter = m_UpdateCounter;
    record.lastRunPass = m_UpdateCounter - 1;
    record.runsInPass = 0;
    record.addedDuringClear = m_Clearing;
    m_Calls.insert(record);
}

void DelayedCallManager::Erase(Iterator record)
{
    if (record == m_Next)
        ++m_Next;
    m_Calls.erase(record);
}

void DelayedCallManager::Update(int32_t passMask)
{
    ASSERT_MAIN_THREAD();
    const Clock clock = ReadClock();
    const double now = clock.currentTime;
    const int32_t frame = clock.frameCount;
    ++m_UpdateCounter;

    Iterator record = m_Calls.begin();
    while (record != m_Calls.end() && record->time <= now)
    {
        m_Next = std::next(record);
        const bool waits = (record->mode & passMask) == 0 || record->creationCounter == m_UpdateCounter ||
                           record->earliestFrame > frame;
        if (!waits)
            RunRecord(record, FindLiveObject(record->objectID), now, frame);
        // Callbacks may have added or cancelled records; m_Next stays valid.
        record = m_Next;
    }
    m_Next = m_Calls.end();
}

void DelayedCallManager::RunRecord(Iterator record, Object* object, double now, int32_t frame)
{
    DelayedCall call = *record;
    Erase(record);
    if (object == nullptr)
    {
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
        return;
    }
    if (!call.repeat)
    {
        if (call.call(object, call.userData) == 1 && call.cleanup != nullptr)
            call.cleanup(call.userData);
        return;
    }

    Reschedule(call, now, frame);
    const Iterator placed = m_Calls.insert(call);
    // A copy that lands right before the next position is still ahead of the
    // pass: it runs again in this pass when it is still due.
    if (std::next(placed) == m_Next)
        m_Next = placed;
    call.call(object, call.userData);
}

void DelayedCallManager::Reschedule(DelayedCall& call, double now, int32_t frame)
{
    if (call.lastRunPass != m_UpdateCounter)
    {
        call.lastRunPass = m_UpdateCounter;
        call.runsInPass = 0;
    }
    ++call.runsInPass;

    // A rate below 0 would keep the record due for ever: it repeats once per
    // frame instead, at its place in the order.
    if (call.repeatRate > 0.0f)
        call.time += double(call.repeatRate);
    if ((call.mode & kDelayedCallNextFrame) != 0 || call.repeatRate < 0.0f)
        call.earliestFrame = frame + 1;

    if (call.runsInPass < kMaxRunsPerPass || call.time > now)
        return;
    // Fallen too far behind: the missed repeats are dropped, the record keeps
    // its rhythm from the next frame on.
    if (call.repeatRate > 0.0f)
    {
        const double rate = double(call.repeatRate);
        call.time += (std::floor((now - call.time) / rate) + 1.0) * rate;
        if (!(call.time > now))
            call.time = now + rate;
    }
    call.earliestFrame = frame + 1;
}

template <class Matches>
void DelayedCallManager::CancelWhere(Matches matches)
{
    // The clean-ups run after the walk, so they cannot disturb it.
    dynamic_array<DelayedCall> removed(kMemTempAlloc);
    for (Iterator record = m_Calls.begin(); record != m_Calls.end();)
    {
        const Iterator following = std::next(record);
        if (matches(*record))
        {
            removed.push_back(*record);
            Erase(record);
        }
        record = following;
    }
    for (const DelayedCall& call : removed)
    {
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

void DelayedCallManager::CancelCallDelayed(int32_t objectID, DelayedCallFunction call, DelayedCallMatchFunction match,
                                           void* matchData)
{
    CancelWhere([&](const DelayedCall& record) {
        return record.objectID == objectID && record.call == call &&
               (match == nullptr || match(record.userData, matchData));
    });
}

void DelayedCallManager::CancelCallDelayed2(int32_t objectID, DelayedCallFunction callA, DelayedCallFunction callB)
{
    CancelWhere([&](const DelayedCall& record) {
        return record.objectID == objectID && (record.call == callA || record.call == callB);
    });
}

bool DelayedCallManager::HasDelayedCall(int32_t objectID, DelayedCallFunction call, DelayedCallMatchFunction match,
                                        void* matchData) const
{
    for (const DelayedCall& record : m_Calls)
    {
        if (record.objectID == objectID && record.call == call &&
            (match == nullptr || match(record.userData, matchData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Records that callbacks add while the manager clears get their clean-up
    // but no call, so a callback that schedules again cannot keep the clear
    // going for ever.
    const bool wasClearing = m_Clearing;
    m_Clearing = true;
    while (!m_Calls.empty())
    {
        const DelayedCall call = *m_Calls.begin();
        Erase(m_Calls.begin());
        if ((call.mode & kDelayedCallRunOnClear) != 0 && !call.addedDuringClear)
        {
            if (Object* object = FindLiveObject(call.objectID))
                call.call(object, call.userData);
        }
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
    m_Next = m_Calls.end();
    m_Clearing = wasClearing;
}

// --- the global front --------------------------------------------------------------------------

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetGameManagerPtr(ManagerIndex::DelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager()
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    AssertMsg(manager != nullptr, "GetDelayedCallManager: global manager 8 does not exist (yet).");
    return *manager;
}

void CallDelayed(DelayedCallFunction call, int32_t objectID, void* userData, DelayedCallCleanupFunction cleanup,
                 int32_t mode, float delay, float repeatRate)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        AssertMsg(false, "CallDelayed: global manager 8 (DelayedCallManager) does not exist; the call is dropped.");
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    manager->CallDelayed(call, objectID, userData, cleanup, mode, delay, repeatRate);
}

void DestroyObjectDelayed(Object* object, float seconds)
{
    const int32_t objectID = object != nullptr ? object->GetInstanceID() : 0;
    CallDelayed(&DestroyObjectCallback, objectID, nullptr, nullptr, kDelayedCallModeDestroy, seconds, 0.0f);
}

void SetHighLevelDestroyFunction(HighLevelDestroyFunction destroy)
{
    s_HighLevelDestroy.Set(destroy);
}

// --- player-loop steps ---------------------------------------------------------------------------

namespace
{
void RunPass(int32_t mask)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->Update(mask);
}
}  // namespace

void PlayerLoopDelayedCallsStartOfFrame()
{
    RunPass(kDelayedCallStartOfFrame);
}

void PlayerLoopDelayedCallsFixedStep()
{
    RunPass(kDelayedCallFixedStep);
}

void PlayerLoopDelayedCallsFrame()
{
    RunPass(kDelayedCallFrame);
}

void PlayerLoopDelayedCallsAfterSceneLoad()
{
    RunPass(kDelayedCallAfterSceneLoad);
}

void PlayerLoopDelayedCallsEndOfFrame()
{
    RunPass(kDelayedCallEndOfFrame);
}
