// The game's action log: what the controller records while a game is
// played, and how a loaded log's records play back into a game.

#include <cmath>
#include <limits>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/GameTrace.h"
#include "Game/App/Control/ReplayLog.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Hud/HudPanel.h"
#include "Game/Hud/PanelGroup.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Services/Gameplay/Peep.h"

namespace Game
{

using quarn::Ref;

bool GameController::IsReplaying()
{
    return replayLog && !replayLog->IsRecording();
}

// Without a log this is true while IsReplaying is false, so the two are not interchangeable.
bool GameController::IsNotRecording()
{
    return !replayLog || !replayLog->IsRecording();
}

// Returns true when the record was appended or was of kind None, which needs no log, and false
// when it was dropped.
bool GameController::RecordEvent(const ActionRecord& record)
{
    if (record.kind == static_cast<std::int32_t>(ActionKind::None))
        return true;
    // Playback runs PressMap, DragMap and the other map handlers, which call RecordEvent
    // themselves; this check keeps a log being played from growing by its own records.
    if (!replayLog || !replayLog->IsRecording())
        return false;
    replayLog->Append(record);
    return true;
}

void GameController::RecordFrameStep()
{
    if (IsNotRecording())
        return;
    // A paused frame carries PausedScale() in place of the speed, so one value tells playback both
    // the pause and the speed.
    RecordEvent(ActionRecord::ForFrameStep(timeStep->GetGameDelta(),
                                           timeStep->IsPaused() ? ActionRecord::PausedScale() : timeStep->GetSpeed()));
}

namespace game_controller_replay
{
// The record's vehicle goes onto the line (stock kinds 2 and 6 only).
void AddRecordedVehicle(const Ref<WorldController>& world, const ActionRecord& record)
{
    if (record.resource != 2 && record.resource != 6)
        return;
    // With 3 lines, indices 0 to 2 pass and 3 is dropped without a message.
    if (record.index < 0 || record.index >= world->GetLineCount())
        return;
    Ref<TransitLine> line = world->GetLine(record.index);
    // Both coordinates must hold the marker; a record with only one of them set to it still counts
    // as placed.
    const bool atDefault =
        record.position.x == ActionRecord::kNoPosition && record.position.y == ActionRecord::kNoPosition;
    const TrackPosition position = atDefault ? TrackPosition() : line->GetNearestLinkPoint(record.position);
    line->DeployVehicle(record.resource, position, record.travelDirection != 0, nullptr, true);
}
}  // namespace game_controller_replay

void GameController::ReplayAction(const ActionRecord& record)
{
    // Stays raised for the whole dispatch, so code reached from any case can tell a played-back
    // record from other calls.
    playingRecord = true;
    switch (static_cast<ActionKind>(record.kind))
    {
    case ActionKind::StationAdded: {
        // The hour is rounded down and used only when the record's index is negative: at 30.7
        // hours, index -1 gives 30, while index 12 stays 12.
        const std::int32_t now = static_cast<std::int32_t>(std::floor(world->GetClock()->GetTotalHoursAt(0.0f)));
        world->AddStation(record.shape, record.index >= 0 ? record.index : now, true, -1, false, record.position);
        break;
    }
    case ActionKind::StationShapeChanged:
        // An id that finds no station skips the record.
        if (Ref<Station> station = world->GetStationById(record.index))
            station->ChangeShapeAnimated(record.shape);
        break;
    case ActionKind::PassengerSpawned:
        if (Ref<Station> station = world->GetStationById(record.index))
            station->PlaceRecordedPeep(record.shape);
        break;
    case ActionKind::ResourceGranted: kindTally->Increment(record.resource, false); break;
    case ActionKind::ResourceUsed: game_controller_replay::AddRecordedVehicle(world, record); break;
    // Only the raw input is replayed; picking, taps and line drawing are worked out again by the
    // handlers live touches use.
    case ActionKind::PressMap: PressMap(record.position.x, record.position.y); break;
    case ActionKind::DragMap: DragMap(record.position.x, record.position.y); break;
    case ActionKind::ReleaseMap: ReleaseMap(record.position.x, record.position.y); break;
    case ActionKind::CancelPress: CancelPress(); break;
    case ActionKind::SwitchOn:
    case ActionKind::SwitchOff:
        if (hud && hud->get_Panels())
            for (const Ref<HudPanel>& panel : *hud->get_Panels()->get_Panels())
                panel->SetExpanded(record.kind == static_cast<std::int32_t>(ActionKind::SwitchOn));
        break;
    case ActionKind::FrameStep:
        // A factor of zero or less means a paused frame, which leaves the last speed in place.
        // Either way the state is set before Update, so the step runs under it.
        if (record.GetTimeFactor() > 0.0f)
        {
            timeStep->SetSpeed(record.gameTimeScale);
            timeStep->SetPaused(false);
        }
        else
        {
            timeStep->SetPaused(true);
        }
        Update(true, record.frameTime);
        break;
    case ActionKind::Keyframe:
        if (replayLog)
            ++replayLog->keyframesChecked;
        // A mismatch is counted and logged, but playback goes on and the trains are not moved back
        // here.
        if (!record.CheckKeyframe(world))
        {
            if (replayLog)
                ++replayLog->keyframesFailed;
            OmbraEngine::Debug::LogWarning(
                quarn::Str("Replay: the trains left their recorded places at frame " + std::to_string(record.frame)));
        }
        break;
    case ActionKind::Note:
        DebugLog::Log(quarn::Str("Replay note <<" + (record.text ? record.text->ToUtf8() : std::string()) + ">>"));
        break;
    default: break;
    }
    playingRecord = false;
}

}  // namespace Game
