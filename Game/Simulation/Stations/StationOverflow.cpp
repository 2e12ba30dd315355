// Station: the overflow countdown of a crowded station (its timer, the
// frame's overflow step with the report that starts the crowding surge) and
// the warning rings of a station that needs attention (when it needs them,
// where it is on screen, the rhythm of its pulses).

#include <algorithm>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/OverflowTimer.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Stations/StationWarning.h"

namespace Game
{

using quarn::Ref;

namespace
{

constexpr float kReachFactor = 0.75f;
constexpr std::int32_t kOverflowPeriod = 1;
constexpr std::int32_t kNeglectPeriod = 6;

}  // namespace

// ---- The timer ----

void Station::EnsureOverflowTimer(bool restore, float start)
{
    // A timer already running is kept, along with its remaining time. For a new one, start counts
    // only when restoring; otherwise the full duration is used, so the -1 passed by UpdateOverflow
    // has no effect.
    if (overflowTimer)
        return;
    overflowTimer = quarn::New<OverflowTimer>(Ref<Station>(this), OverflowTimer::kDuration, OverflowTimer::kGrace,
                                              restore ? start : OverflowTimer::kDuration);
}

void Station::RemoveOverflowTimer()
{
    if (!overflowTimer)
        return;
    overflowTimer->Detach();
    overflowTimer = nullptr;
    queue->SetHighlighted(false);
}

bool Station::IsOverflowExpired()
{
    return overflowTimer && overflowTimer->IsExpired();
}

float Station::GetOverflowFill()
{
    return overflowTimer ? overflowTimer->GetFill() : 0.0f;
}

void Station::ApplyOverflowGrace(float amount)
{
    if (overflowTimer)
        overflowTimer->Rewind(amount);
}

void Station::RepostOverflowEvent()
{
    if (overflowTimer)
        PostEvent(kOverflowEvent, 0, 0.0);
}

void Station::UpdateOverflow(Ref<TimeStep> step)
{
    Ref<quarn::Object> game = GetGame();
    const std::int32_t capacity = GetCapacity();
    // A capacity of -1 means no limit, and a full station is not yet over: with a capacity of 6,
    // the seventh passenger starts the countdown.
    const bool over = capacity != -1 && GetWaitingCount() > capacity;
    const bool modeOne = g_GameControllerHooks.GetGameMode(game) == 1;
    if (over && !modeOne)
    {
        // Posts the event once per spell of crowding; the flag is released in the branch for a
        // station that is not counting down.
        if (!overflowSoundPosted)
        {
            PostEvent(kOverflowEvent, 0, 0.0);
            overflowSoundPosted = true;
        }
        if (!overflowTimer)
        {
            // The first crowded frame only creates and reports the timer. Time starts to run off
            // it on a later frame, and not while a train is calling.
            EnsureOverflowTimer(false, -1.0f);
            pushed = false;
            g_GameControllerHooks.ReportStation(game, Ref<Station>(this));
        }
        else if (!IsTrainCalling())
        {
            const float remaining = overflowTimer->GetRemaining();
            // The countdown goes on below zero until the grace is used up, then stops. Advance is
            // handed the new remaining time, not the step: 1.0 left and a step of 0.25 pass 0.75.
            if (remaining > -overflowTimer->GetGrace())
                overflowTimer->Advance(remaining - step->GetScaledDelta());
        }
    }
    else
    {
        overflowSoundPosted = false;
        if (overflowTimer)
        {
            // Recovery begins at zero even from within the grace: a remaining time of -1 and a
            // step of 0.25 give 0.25, not -0.75. The timer goes once its fill is down to 0.
            overflowTimer->Advance(std::max(0.0f, overflowTimer->GetRemaining()) + step->GetScaledDelta());
            if (overflowTimer->GetFill() <= 0.0f)
                RemoveOverflowTimer();
        }
    }
    // The urgent look of a crowded queue.
    if (!over)
        queue->SetHighlighted(false);
    else if (!queue->IsHighlighted() && g_GameControllerHooks.AllowsUrgentLook(game))
        queue->SetHighlighted(true);
}

// ---- The warning ----

void Station::UpdateWarning()
{
    const std::int32_t capacity = GetCapacity();
    const bool overflowing = capacity > 0 && GetWaitingCount() > capacity;
    Ref<quarn::Object> game = GetGame();
    bool need = neglected || overflowing;
    if (game)
        need = need && g_GameControllerHooks.GetGameMode(game) != 1;
    if (need)
    {
        // Overflow outranks neglect, so a station with both troubles pulses at the quicker rhythm.
        warningPeriod = overflowing ? kOverflowPeriod : kNeglectPeriod;
        if (!warning)
            warning = quarn::New<StationWarning>(Ref<Station>(this));
        const OmbraEngine::Rect view = world->GetVisibleMapRect();
        if (view.Contains(position))
        {
            warning->SetOffScreen(false);
        }
        else
        {
            warning->SetOffScreen(true);
            // The reach is three quarters of the way from the view's centre to the station, so 300
            // for a station 400 away.
            warning->SetReach(kReachFactor * Vector2::Distance(view.get_center(), position));
        }
        warning->SetActive(true);
    }
    else if (warning)
    {
        // The warning is switched off but kept, ready for the next time.
        warning->SetActive(false);
    }
    // Done outside the branches, so the station's scale also follows the bounce after the warning
    // is switched off.
    if (warning && warning->GetBounce() != warningScale)
    {
        warningScale = warning->GetBounce();
        RefreshLayout();
    }
}

void Station::CountWarningPulse(std::int32_t hour)
{
    if (!warning || !warning->IsActive() || !warning->HasPendingPulses())
        return;
    // With a period of 6, five calls only count and the sixth goes on to the pulse. Calls turned
    // away above do not count.
    if (++warningHourCount < warningPeriod)
        return;
    // Reset before the pulse is claimed, so a refused pulse waits a whole period again.
    warningHourCount = 0;
    if (!warning->ConsumePulse())
        return;
    // The time is stored before the event is posted, so that it is in place when the event is
    // handled.
    warningPulseTime = world->TimeOfBeat(hour, 0, kWarningPulseEvent, shape, 0);
    PostEvent(kWarningPulseEvent, 0, 0.0);
}

}  // namespace Game
