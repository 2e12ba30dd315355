#pragma once
// LineEditController: turns the player's touches on the map into edits of
// one line. A touch on a station starts a new line there (or, when no new
// line can start or another line is in edit, picks up the end cap standing
// at the station); a touch on an end cap extends that end or opens the loop;
// a touch on the middle of a built link reroutes it; dragging over stations
// adds them, dragging back over the station a drag end began at takes the
// last one back, and reaching the line's other end closes a loop; the
// touch's end finishes the edit.
//
// While a drag is in progress the line holds a Dangling link whose free end
// follows the finger: drag end 0, the link with the direction the drag
// travels along the line. A middle drag holds two: drag end 0 leaves the
// touched link's end 0 station forward, drag end 1 its end 1 station
// backward, and the neighbours are the links of the line before and after
// the stretch being replaced (which carries the replaced mark). A station
// the finger reaches goes to the side whose start it is relatively nearer.
// Released away from stations the two free links merge into one between
// the stations they started from; a side taken back all the way to its
// start ends that side and the other goes on single-ended.
//
// Contract:
// - Touches are ignored while the game holds a blocking step or replays a
//   recorded game (GameControllerHooks::IsInputBlocked, IsReplaying).
// - EndDrag without a line in edit only dismisses the no-line markers, so a
//   touch that both ends and is cancelled finishes its edit once.
// - A line that left the world while in edit (a world reset, a retirement)
//   is dropped by every operation before it does anything else.
// - The edited line is in edit (TransitLine::SetInEdit) from SetLine until
//   the edit ends; while the editor holds it, taking it out of edit keeps
//   its station marks (GameControllerHooks::IsLineHeldByEditor) until the
//   editor unmarks them.
// - Game mode 2 allows no middle drags and no taking back of Built steps;
//   a refused edit, a started line and a picked-up end are noted for the
//   tutorial's hints (LineEditHints).
// - A station that already carries its most lines (Station::GetMaxLines)
//   refuses the drag, and an attachment the station refuses leaves the free
//   end under the finger; neither posts anything.
// Main thread only, inside the frame's input handling and update.

#include <cstdint>

#include "Game/Network/Links/DirectedLink.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class LineEndLink;
class Link;
class Station;
class TimeStep;
class TransitLine;
class WorldController;

class LineEditController final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using DirectedLinkArray = quarn::Array<DirectedLink>;

    // A loop's opening station ignores the finger for this long (engine
    // seconds): the finger is still leaving it.
    static constexpr float kPickupHoldOff = 1.0f;
    // How far along the drawn link the no-line marker stands, at most.
    static constexpr float kNoLineMarkerDistance = 75.0f;
    // The game mode that allows no middle drags and no taking back of
    // built steps.
    static constexpr std::int32_t kNoMiddleDragMode = 2;
    // The merge of a middle drag keeps a side's shape when that side spans
    // less than this many times the gap between the start stations and
    // the other side is shorter than kShortShare of it.
    static constexpr float kMergeReach = 1.1f;
    static constexpr float kShortShare = 0.3f;

    quarn::Ref<quarn::Object> game;
    quarn::Ref<TransitLine> line;
    quarn::Ref<DirectedLinkArray> dragEnds;
    std::int32_t startSide = 0;
    quarn::Ref<DirectedLinkArray> neighbours;
    float touchX = 0.0f;
    float touchY = 0.0f;
    quarn::Ref<Station> hoverStation;
    quarn::Ref<Station> pickupStation;
    float pickupTime = 0.0f;
    bool moved = false;

    explicit LineEditController(quarn::Ref<quarn::Object> owner);

    bool HasLine();
    quarn::Ref<TransitLine> GetLine();
    DirectedLink GetDragEnd(std::int32_t i) { return (*dragEnds)[i]; }

    void BeginAtStation(quarn::Ref<Station> station, float screenX, float screenY);
    void BeginAtCap(quarn::Ref<LineEndLink> cap, float mapX, float mapY);
    // A touch on the middle of a Built link (map point): the link is
    // marked replaced and two drag ends leave its stations.
    void BeginOnLink(quarn::Ref<Link> link, bool animate, float mapX, float mapY);
    void DragMove(std::int32_t touchId, float screenX, float screenY);
    void DragOverStation(quarn::Ref<Station> station);
    void EndDrag();
    void FrameEnd(quarn::Ref<TimeStep> step);
    void SetLine(quarn::Ref<TransitLine> value);
    void MarkServedStations();
    void UnmarkAll();
    void StationGone(quarn::Ref<Station> station);

    QUARN_CLASS("Game", LineEditController, quarn::Object);

private:
    quarn::Ref<WorldController> GetWorld();
    bool IsTouchRefused();
    void DropLeftLine();
    bool IsSingleEnded() { return (*dragEnds)[1].IsEmpty(); }
    // Taking back at a drag end's start: not this drag end (the walk goes
    // on), done, or stopped without change.
    enum class TakeBackResult
    {
        NotHere,
        Done,
        Stopped,
    };
    bool IsMiddleDragAllowed();
    bool AttachFreeEnd(const DirectedLink& dragEnd, quarn::Ref<Station> station);
    TakeBackResult TakeBack(std::int32_t which, quarn::Ref<Station> station);
    void CancelDragEnd(std::int32_t which, quarn::Ref<Station> station);
    void CloseOrReport(quarn::Ref<Station> station);
    void AddStation(quarn::Ref<Station> station);
    void MergeDragEnds();
    void EndMiddleDrag();
    void EndEdit();
};

}  // namespace Game
