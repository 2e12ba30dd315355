// GameController's script: the interpreter of a scripted sequence's steps
// (ExecuteScriptStep, one case per kind) and the runner's walk each frame.
//
// Every kind but the wait (32) finishes at once. Kinds that drive the HUD
// (5, 11, 12, 14-25 but 24) and the hint controller's tips (8-10) act on
// those parts when the game has them; a game without them finishes the
// step without effect. A wait holds until every condition it sets is met
// (see Wait below).

#include <algorithm>
#include <cmath>

#include "Game/App/Control/GameController.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace game_controller_script
{
Ref<GameController> ScriptedGame(const Ref<quarn::Object>& game)
{
    Ref<GameController> controller = quarn::Cast<GameController>(game);
    if (!controller)
        quarn::Throw<quarn::NullReferenceException>("no game controller");
    return controller;
}

[[maybe_unused]] const bool s_ScriptHooksInstalled = [] {
    g_ScriptStepHooks.Execute = [](Ref<quarn::Object> game, Ref<ScriptStep> step, float stepTime) {
        return ScriptedGame(game)->ExecuteScriptStep(step, stepTime);
    };
    g_ScriptStepHooks.GetClockTime = [](Ref<quarn::Object> game) {
        return ScriptedGame(game)->GetWorld()->GetClock()->GetTime();
    };
    return true;
}();

// The game clock's hour count rounded up: the hour stamp of what a step
// adds.
std::int32_t NextHour(const Ref<GameClock>& clock)
{
    return static_cast<std::int32_t>(std::ceil(clock->GetTotalHoursAt(0.0f)));
}

std::int32_t CountLinesWithHead(const Ref<WorldController>& world)
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
        if (world->GetLine(i)->GetHeadLink())
            ++count;
    return count;
}

// Visible stations with a built link at one of their link ends.
std::int32_t CountLinkedStations(const Ref<WorldController>& world)
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < world->CountVisibleStations(); ++i)
    {
        Ref<Station> station = world->GetVisibleStation(i);
        for (const Ref<LinkEnd>& end : *station->GetLinkEnds())
        {
            Ref<Link> link = end ? end->GetLink() : nullptr;
            if (link && link->GetKind() == LinkKind::Built)
            {
                ++count;
                break;
            }
        }
    }
    return count;
}
}  // namespace game_controller_script

using namespace game_controller_script;

void GameController::RunScript()
{
    if (script)
        script->Advance(Ref<quarn::Object>(this));
}

bool GameController::ExecuteScriptStep(Ref<ScriptStep> step, float previousStepTime)
{
    Ref<GameClock> clock = world->GetClock();
    switch (step->kind)
    {
    case 0:
        if (AnalyticsLog::instance)
            AnalyticsLog::LogEvent(step->category, step->action, step->label, step->value);
        return true;
    case 1:
        world->SetFocus(step->point.x, step->point.y);
        world->SetZoom(world->GetZoom());
        return true;
    case 2: world->SetPanOffset(step->point.x, step->point.y); return true;
    case 3:
        zoom->set_Min(step->amount);
        zoom->set_Max(std::max(step->amount, world->GetMap()->GetStartZoomRange().y));
        zoom->set_Value(step->amount);
        zoomEnd = step->amount;
        zoomScheduleEnabled = false;
        zoomScheduleDone = true;
        zoomStartTime = zoomEndTime = -1.0f;
        world->SetZoom(step->amount);
        return true;
    case 4: ScheduleZoom(step->amount, step->time, 0.0f, 0.9f, 0.9f); return true;
    case 6:
        // The tutorial starts over: every hint may show again.
        ProfileStore::GetInstance()->ClearHints();
        return true;
    case 7: ProfileStore::GetInstance()->SetHasPlayed(true); return true;
    case 13: clock->SetWeekFixed(step->weekFreeze); return true;
    case 24:
        scriptedRewardChoices = quarn::New<quarn::List<Ref<quarn::Object>>>();
        for (std::int32_t item : *step->items)
            scriptedRewardChoices->Add(quarn::Box(item));
        return true;
    case 26:
        spawningEnabled = step->switchValue;
        if (spawningEnabled)
            world->GetSpawner()->RebuildFrom(Ref<quarn::Object>(this), NextHour(clock));
        return true;
    case 27: stationSwitchB = step->switchValue; return true;
    case 28: stationSwitchA = step->switchValue; return true;
    case 29:
        clock->SkipToWeekEnd();
        hourCounter = static_cast<std::int32_t>(std::floor(clock->GetTotalHoursAt(0.0f)));
        return true;
    case 30: {
        Ref<Station> station =
            world->AddStation(step->shape, NextHour(clock) + 1, true, step->stationId, false, step->point);
        if (station && step->burst)
            station->RequestBurst();
        return true;
    }
    case 31: {
        Ref<Station> station = world->GetStationById(step->stationId);
        if (!station)
            return true;
        auto plan = quarn::New<PlannedPeep>(world, step->shape, NextHour(clock) + 2);
        plan->SetScripted(true);
        plan->SetHighlighted(step->highlightPassenger);
        station->AddSpawnEntry(plan);
        return true;
    }
    case ScriptStep::kWaitKind: return IsScriptWaitOver(step, previousStepTime);
    case 33:
        restartMapId = step->nextMapId;
        restartScriptId = step->nextScriptId;
        return true;
    case 34: {
        Ref<ProfileStore> store = ProfileStore::GetInstance();
        store->SetHasPlayed(true);
        store->SavePreferences();
        store->SaveProfile();
        return true;
    }
    default:
        // The HUD's and the hints' kinds act on those parts, which this game
        // does not hold; kind 21 has no effect.
        return true;
    }
}

bool GameController::IsScriptWaitOver(Ref<ScriptStep> step, float previousStepTime)
{
    Ref<GameClock> clock = world->GetClock();
    const float now = clock->GetTime();
    if (step->time >= 0.0f && (step->relative ? now - previousStepTime : now) < step->time)
        return false;
    if (step->minWeek >= 0)
    {
        const std::int32_t weeks =
            step->relative ? clock->GetWeek() - clock->GetWeekAt(previousStepTime) : clock->GetWeek();
        if (weeks < step->minWeek)
            return false;
    }
    if (step->minScore >= 0.0f && static_cast<float>(scoreCounter ? scoreCounter->GetCount() : 0) < step->minScore)
        return false;
    if (step->minLines > 0.0f && static_cast<float>(CountLinesWithHead(world)) < step->minLines)
        return false;
    if (step->amount > 0.0f && zoom->get_Min() > step->amount)
        return false;
    if (step->minLinkedStations > 0.0f && static_cast<float>(CountLinkedStations(world)) < step->minLinkedStations)
        return false;
    if (step->minKindTwo > 0 && kindTally->GetCount(2) < step->minKindTwo)
        return false;
    return step->requiredPanel == ScriptStep::kNoPanel || activePanel == step->requiredPanel;
}

}  // namespace Game
