#pragma once
// AssetDragController: the game's placing of assets by drag. A new train, a
// vehicle or an upgrade dragged from its HUD button (or a vehicle picked up
// off a line) is held here as an AssetAction; its icon follows the finger
// in the map view's drag layer, turns along the track of the line under it
// and takes the line's colour; on release the action is applied or the
// drag ends without effect.
//
// Contract:
// - StartDrag refuses (null) while the line editor holds a line, for an
//   empty tally of the kind and for kinds 1 and 7; a drag already held is
//   ended first (its 0x20000). A picked-up vehicle is lifted (state 2) and
//   lands back in its normal state (0) when the drop fails.
// - Positions: StartDrag, SetDragPosition and Release take stage points;
//   the touch offset (25, 50) is added at the start while the controller's
//   touch offset is on, so the dragged icon stands clear of the finger.
//   Update places the icon at the map point under the drag position.
// - Over a line (Update): the icon sits on the line's nearest track
//   position and points along the track; a locomotive flips direction with
//   a hysteresis (below 40 % of its link it points back, above 60 % ahead),
//   the flip turning it a quarter of the gap per frame until within 5
//   degrees. A carriage highlights the line's train nearest the icon.
// - Drop: a vehicle dropped back on its own train's link and direction (or
//   the next link in its direction) fails; otherwise the action is applied
//   and the line or station places it (taking it from the tally). Failure
//   posts 0x20000. Either way the HUD's kind button loses its pressed
//   state.
// - Hover: a line that takes the action is highlighted (TransitLine::
//   SetInEdit) while the icon is over it; leaving it or CancelDrag takes
//   the highlight away, a drop or EndDrag leaves it to the game's frame
//   step, which clears a highlighted line once nothing is dragged.
// - Events to the sound director: 0x10000 started, 0x20000 ended without
//   effect, 0x40000 target entered, 0x80000 target left.
// - GetPickMask: the action's target mask, 15 when idle. AllowsMapInput:
//   false while a train, locomotive or carriage is held.
// Main thread only.

#include <cstdint>

#include "Game/App/Control/AssetAction.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class GameController;
class Train;

class AssetDragController final : public quarn::Object
{
public:
    static constexpr std::uint64_t kDragStarted = 0x10000;
    static constexpr std::uint64_t kDragEnded = 0x20000;
    static constexpr std::uint64_t kTargetEntered = 0x40000;
    static constexpr std::uint64_t kTargetLeft = 0x80000;
    // The map view layer the dragged icon is drawn in.
    static constexpr std::int32_t kDragLayer = 15;
    static constexpr float kIconScaleTablet = 2.5f;
    static constexpr float kIconScalePhone = 4.0f;
    static constexpr float kPopSeconds = 0.65f;
    static constexpr float kRecolourSeconds = 0.25f;
    // The track sample for the icon's angle: ahead, then back past it.
    static constexpr float kAheadDistance = 15.0f;
    static constexpr float kBackDistance = 30.0f;
    static constexpr float kFlipBelow = 0.4f;
    static constexpr float kFlipAbove = 0.6f;
    static constexpr float kTurnSnapDegrees = 5.0f;
    static constexpr float kTurnRate = 0.25f;
    static constexpr float kTouchOffsetX = 25.0f;
    static constexpr float kTouchOffsetY = 50.0f;
    static inline std::int32_t iconAlpha = 155;

    quarn::Ref<GameController> controller;
    quarn::Ref<AssetAction> action;
    quarn::Ref<Carriage> vehicle;
    OmbraEngine::Vector2 position;
    TrackPosition trackPosition;
    std::int32_t reversed = 0;
    bool turning = false;
    quarn::Ref<Train> highlighted;
    quarn::Ref<SceneContainer> icon;
    quarn::Ref<TransitLine> rejectedLine;

    explicit AssetDragController(quarn::Ref<GameController> owner);

    // The icon node into the world's map view again (after a rebuilt view).
    void AttachIcon();
    bool IsDragging() { return static_cast<bool>(action); }
    quarn::Ref<AssetAction> GetAction() { return action; }
    quarn::Ref<AssetAction> StartDrag(std::int32_t kind, std::int32_t variant, quarn::Ref<Carriage> picked, float x,
                                      float y);
    void SetDragPosition(float x, float y) { position = OmbraEngine::Vector2(x, y); }
    OmbraEngine::Vector2 GetDragPosition() { return position; }
    // Drops at the screen point; true when the asset was placed.
    bool Release(OmbraEngine::Vector2 screenPoint);
    // Applies or fails the action; true when the asset was placed.
    bool Drop(float x, float y);
    void CancelDrag();
    void EndDrag();
    void OnLineEnter(quarn::Ref<TransitLine> line);
    void OnLineExit(quarn::Ref<TransitLine> line);
    void OnStationEnter(quarn::Ref<Station> station);
    void OnStationExit(quarn::Ref<Station> station);
    std::int32_t GetPickMask();
    bool AllowsMapInput();
    void Update();

    quarn::Ref<SceneContainer> GetIcon() { return icon; }
    TrackPosition GetTrackPosition() { return trackPosition; }
    bool IsReversed() { return reversed != 0; }
    bool IsTurning() { return turning; }
    quarn::Ref<Train> GetHighlighted() { return highlighted; }
    quarn::Ref<TransitLine> GetRejectedLine() { return rejectedLine; }

    // Described in AssetDragController.cpp.
    QUARN_CLASS("Game", AssetDragController, quarn::Object);

private:
    void Post(std::uint64_t kind, quarn::Ref<TransitLine> line, quarn::Ref<Station> station);
    void BuildIcon(std::int32_t kind);
    void Recolour(OmbraEngine::Color32 colour);
    OmbraEngine::Color32 NeutralColour();
    // The dropped vehicle lands on its own train's place.
    bool IsOwnPlace();
    void ClearHighlight();
    void Finish();
};

}  // namespace Game
