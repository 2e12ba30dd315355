/*
 * Runs one asset drag at a time, from pick-up through hovering to drop or cancel. StartDrag
 * creates the action and the icon, the enter and exit handlers set the action's target, and Update
 * turns that target into a track position and a direction each frame. Drop hands over what the
 * last Update stored, so hover and Update must come before it. The action doubles as the
 * "dragging" flag: nearly everything returns early without it, and Finish clears it last, after
 * the closing sound events that still read it.
 */
#include "Game/App/Control/AssetDragController.h"

#include <cmath>

#include "Game/App/Control/GameController.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/Links/DirectedLink.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Tracks/TrackWalker.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{
constexpr float kRadToDeg = 57.29578f;
constexpr std::int32_t kLiftedState = 2;
constexpr std::int32_t kNormalState = 0;

// The signed smallest turn from `from` to `to`, degrees in (-180, 180].
float TurnBetween(float from, float to)
{
    // The fmod result lies strictly between -360 and 360, so one correction is enough. From 350 to
    // 10 the difference is -340, which becomes a turn of +20 rather than almost a full circle
    // back.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}
}  // namespace

void AssetDragController::QuarnDescribe(quarn::ClassBuilder<AssetDragController>& quarnBuilder)
{
    QUARN_FIELD(controller);
    QUARN_FIELD(action);
    QUARN_FIELD(vehicle);
    QUARN_FIELD(position);
    QUARN_FIELD(trackPosition);
    QUARN_FIELD(reversed);
    QUARN_FIELD(turning);
    QUARN_FIELD(highlighted);
    QUARN_FIELD(icon);
    QUARN_FIELD(rejectedLine);
    QUARN_STATIC_FIELD(iconAlpha);
    QUARN_METHOD(AttachIcon);
    QUARN_METHOD(IsDragging);
    QUARN_METHOD(StartDrag);
    QUARN_METHOD(SetDragPosition);
    QUARN_METHOD(Release);
    QUARN_METHOD(Drop);
    QUARN_METHOD(CancelDrag);
    QUARN_METHOD(EndDrag);
    QUARN_METHOD(OnLineEnter);
    QUARN_METHOD(OnLineExit);
    QUARN_METHOD(OnStationEnter);
    QUARN_METHOD(OnStationExit);
    QUARN_METHOD(GetPickMask);
    QUARN_METHOD(AllowsMapInput);
    QUARN_METHOD(Update);
}

AssetDragController::AssetDragController(Ref<GameController> owner) : controller(owner), icon(New<SceneContainer>())
{
    icon->set_Alpha(iconAlpha);
    AttachIcon();
}

// Does nothing while the world or its view does not exist yet, so it can be called again once
// there is one. The icon leaves its old container first and so never sits in two layers.
void AssetDragController::AttachIcon()
{
    Ref<WorldController> world = controller->GetWorld();
    if (!world || !world->GetView())
        return;
    icon->RemoveFromContainer();
    world->GetView()->GetLayer(kDragLayer)->AddChild(icon);
}

// ---- Start ----

Ref<AssetAction> AssetDragController::StartDrag(std::int32_t kind, std::int32_t, Ref<Carriage> picked, float x, float y)
{
    // A line being edited and a dragged asset would compete for the same pointer, so the edit
    // keeps it and no drag starts.
    if (controller->GetLineEditor()->HasLine())
        return nullptr;
    controller->touchOffsetOn = true;
    // Closes a drag still in progress, which puts its vehicle and button back to normal before the
    // fields are overwritten.
    EndDrag();

    Ref<AssetAction> started;
    if (picked)
    {
        // A vehicle lifted from the map needs no stock and no HUD button; its lifted state marks
        // it until the drag ends.
        started = New<AssetAction>(kind, picked);
        picked->SetState(kLiftedState);
    }
    else
    {
        // The tally returns null when it grants no asset of this kind; the drag is then abandoned
        // before any button or icon changes.
        started = controller->GetKindTally()->CreateAssetAction(kind);
        if (!started)
        {
            controller->touchOffsetOn = false;
            return nullptr;
        }
        controller->SetKindButtonPressed(kind, true);
    }
    action = started;
    vehicle = picked;
    controller->FinishHudAnimations();

    BuildIcon(kind);
    if (controller->touchOffsetOn)
    {
        x += kTouchOffsetX;
        y += kTouchOffsetY;
    }
    position = Vector2(x, y);
    // Posted only after the action and vehicle are set, because Post reads the kind and the
    // sound's source from them.
    Post(kDragStarted, nullptr, nullptr);
    return action;
}

void AssetDragController::BuildIcon(std::int32_t kind)
{
    // The icon container is kept between drags and only its children are replaced.
    icon->RemoveAllChildren();
    const std::int32_t mode = g_ApplicationHooks.GetLayoutMode();
    const float scale = (mode & LayoutModes::kPhone) != 0 ? kIconScalePhone : kIconScaleTablet;
    const Color32 neutral = NeutralColour();
    Ref<MapTheme> theme = controller->GetWorld()->GetTheme();
    if (Ref<SceneContainer> shape = ShapeLibrary::GetInstance()->BuildShapeContainer(
            kind, neutral, UiPalette::Get(0)->Resolve(theme), DrawLayers::IndexOf(DrawLayers::kPanelsLayerName), 0,
            scale))
        icon->AddChild(shape);
    icon->set_Rotation(0.0f);
    turning = false;
    icon->set_Scale(0.0f);
    // The container is reused, so a scale tween left from the previous drag would fight the new
    // one. The icon then grows from 0 to full size, overshooting slightly because of the BackOut
    // ease.
    TweenManager::KillTweensOf(icon);
    TweenManager::To(
        icon, kPopSeconds,
        New<TweenConfig>()->AddFloatProperty(quarn::Str("Scale"), false, 1.0f)->SetEaseType(EaseType::BackOut));
}

Color32 AssetDragController::NeutralColour()
{
    return UiPalette::Get(2)->Resolve(controller->GetWorld()->GetTheme());
}

// The shape's first mesh takes the colour; the others keep the paper.
void AssetDragController::Recolour(Color32 colour)
{
    // Relies on the layout BuildIcon leaves: the shape is the icon's first child and the mesh to
    // tint is the shape's first child. When either is absent the icon keeps its colours.
    Ref<SceneContainer> shape = quarn::As<SceneContainer>(icon->GetChildAt(0));
    if (!shape)
        return;
    Ref<MeshObjectNode> first = quarn::As<MeshObjectNode>(shape->GetChildAt(0));
    if (!first)
        return;
    TweenManager::KillTweensOf(first);
    TweenManager::To(first, kRecolourSeconds,
                     New<TweenConfig>()->AddColor32Property(quarn::Str("Color"), colour, false)->SetEaseType(0));
}

// ---- Hover ----

void AssetDragController::OnLineEnter(Ref<TransitLine> line)
{
    if (!action || !line)
        return;
    if (!action->CanApplyToLine(line))
    {
        // The refused line is remembered but does not become the target, so that Drop can report
        // the refusal if a locomotive is released here.
        rejectedLine = line;
        return;
    }
    action->SetLine(line);
    Recolour(line->GetColor());
    line->SetInEdit(true);
    Post(kTargetEntered, line, nullptr);
}

void AssetDragController::OnLineExit(Ref<TransitLine> line)
{
    // Leaving a line that is not the current target only forgets the refusal; the target, its
    // colour and its edit mark stay as they are.
    if (!action || !line || action->GetLine().Get() != line.Get())
    {
        rejectedLine = nullptr;
        return;
    }
    Post(kTargetLeft, line, nullptr);
    action->SetLine(nullptr);
    Recolour(NeutralColour());
    line->SetInEdit(false);
    rejectedLine = nullptr;
}

void AssetDragController::OnStationEnter(Ref<Station> station)
{
    // The same conditions as AssetAction::CanUpgrade, tested here so that an unsuitable station is
    // neither highlighted nor stored.
    if (!action || !station || action->GetKind() != AssetAction::kInterchangeKind || station->IsInterchange())
        return;
    action->SetStation(station);
    station->Highlight();
    Post(kTargetEntered, nullptr, station);
}

void AssetDragController::OnStationExit(Ref<Station> station)
{
    if (!action || !station || action->GetStation().Get() != station.Get())
        return;
    Post(kTargetLeft, nullptr, station);
    action->SetStation(nullptr);
    station->Unhighlight();
}

std::int32_t AssetDragController::GetPickMask()
{
    // Without a drag everything can be picked. Dragging a carriage (kind 6) gives 2, lines only;
    // an interchange (kind 8) gives 1, stations only.
    return action ? AssetAction::GetTargetMask(action->GetKind()) : AssetAction::kMaskAll;
}

bool AssetDragController::AllowsMapInput()
{
    if (!action)
        return true;
    const std::int32_t kind = action->GetKind();
    // Locomotives and carriages block map input while dragged; an interchange drag leaves it on.
    return !(AssetAction::IsVehicleKind(kind) || kind == AssetAction::kCarriageKind);
}

// ---- The frame ----

void AssetDragController::Update()
{
    if (!action)
        return;
    Ref<MapView> view = controller->GetWorld()->GetView();
    const Vector2 mapPoint = view ? view->ScreenToMap(position.x, position.y) : position;
    icon->SetPosition(mapPoint.x, mapPoint.y);

    float angle = 0.0f;
    Ref<TransitLine> line = action->GetLine();
    // Read before trackPosition is overwritten below, since arriving on a track and leaving it are
    // detected by comparing the two.
    const bool wasOnTrack = static_cast<bool>(trackPosition.track);
    TrackPosition nearest = line ? line->GetNearestLinkPoint(mapPoint) : TrackPosition();
    if (nearest.track)
    {
        trackPosition = nearest;
        auto walker = New<TrackWalker>();
        walker->Reset(nearest.track, nearest.Offset, 0, nullptr, 0);
        const Vector2 ahead = walker->Step(false, -kAheadDistance).GetPoint();
        const Vector2 back = walker->Step(false, kBackDistance).GetPoint();
        // The heading comes from two points sampled around the nearest one, so the icon follows
        // the local bend of the track and not the straight line between stations.
        angle = std::atan2(ahead.y - back.y, ahead.x - back.x) * kRadToDeg;
        Ref<Link> link = nearest.GetLink();
        const float length = link ? link->GetLength() : 0.0f;
        // The fraction of the link already covered, 0 at its start and 1 at its end. A link of no
        // length counts as its middle, 0.5, which avoids dividing by zero.
        const float f = length > 0.0f ? nearest.GetDistanceAlongLink() / length : 0.5f;
        if (wasOnTrack)
        {
            if (AssetAction::IsVehicleKind(action->GetKind()))
            {
                // Once on the track, a locomotive changes direction only past the threshold for
                // its current direction. A carriage keeps the direction it got on arrival.
                if (reversed == 0 && f < kFlipBelow)
                {
                    reversed = 1;
                    turning = true;
                }
                else if (reversed != 0 && f > kFlipAbove)
                {
                    reversed = 0;
                    turning = true;
                }
            }
        }
        else
        {
            // On arrival the nearer end decides: at 0.3 of the link the asset runs reversed, at
            // 0.5 or more it runs forward.
            reversed = f < 0.5f ? 1 : 0;
            turning = true;
        }
        if (reversed != 0)
            angle += 180.0f;
    }
    else
    {
        // Off the track the target angle is 0, so the icon eases back upright instead of jumping.
        // The emptied position also makes the next arrival choose its direction afresh.
        if (wasOnTrack)
            turning = true;
        trackPosition = TrackPosition();
    }

    if (turning)
    {
        // Each frame covers the share kTurnRate of the remaining angle, so the turn slows as it
        // nears the target and needs the snap to finish. Going through TurnBetween keeps it on the
        // short way round, even when the added 180 takes the angle past 180.
        const float d = TurnBetween(icon->get_Rotation(), angle);
        if (std::fabs(d) < kTurnSnapDegrees)
        {
            icon->set_Rotation(angle);
            turning = false;
        }
        else
        {
            icon->set_Rotation(icon->get_Rotation() + d * kTurnRate);
        }
    }
    else
    {
        icon->set_Rotation(angle);
    }

    // Only a carriage joins an existing train, so the other kinds have no train to highlight.
    if (action->GetKind() != AssetAction::kCarriageKind)
        return;
    Ref<Train> target;
    if (line && trackPosition.track)
        target = line->FindTrainNear(trackPosition, vehicle ? vehicle->GetTrain() : nullptr);
    if (target.Get() == highlighted.Get())
        return;
    // The old train loses its highlight before the new one gets it, so at most one train is lit by
    // this drag.
    ClearHighlight();
    highlighted = target;
    if (highlighted)
        highlighted->SetHighlighted(true);
}

// ---- Drop and end ----

bool AssetDragController::IsOwnPlace()
{
    // Tells whether a lifted locomotive is being put back where its train already is: on the
    // train's current link or the following one, in the same direction. Drop then skips Apply and
    // the vehicle simply returns to its normal state.
    if (!vehicle || !AssetAction::IsVehicleKind(action->GetKind()) || !trackPosition.track)
        return false;
    Ref<Train> own = vehicle->GetTrain();
    if (!own)
        return false;
    const DirectedLink dropped(trackPosition.GetLink(), reversed);
    const DirectedLink current = own->GetDirectedLink();
    const DirectedLink next = current.link ? current.GetNext() : DirectedLink();
    auto same = [&](const DirectedLink& other) {
        // The null test keeps a train without a link, or a link without a successor, from
        // matching.
        return other.link && other.link.Get() == dropped.link.Get() && other.direction == dropped.direction;
    };
    return same(current) || same(next);
}

bool AssetDragController::Release(Vector2 screenPoint)
{
    Ref<MapView> view = controller->GetWorld()->GetView();
    const Vector2 mapPoint = view ? view->ScreenToMap(screenPoint.x, screenPoint.y) : screenPoint;
    const bool placed = Drop(mapPoint.x, mapPoint.y);
    rejectedLine = nullptr;
    ClearHighlight();
    return placed;
}

// The point is not used: the asset goes to the trackPosition and direction from the last Update,
// which is where the player saw the icon.
bool AssetDragController::Drop(float, float)
{
    if (!action)
        return false;
    const std::int32_t kind = action->GetKind();
    bool placed = false;
    if (!IsOwnPlace())
    {
        // Reported before Apply, while rejectedLine is still set; Release clears it after the
        // drop.
        if (AssetAction::IsVehicleKind(kind) && rejectedLine)
            controller->OnAssetRefused(rejectedLine);
        placed = action->Apply(trackPosition, reversed != 0, vehicle);
        if (placed)
            controller->OnAssetPlaced(kind);
    }
    // The HUD's button lets go of its pressed look whether or not the item
    // was placed: it is no longer being dragged.
    if (!vehicle)
        controller->SetKindButtonPressed(kind, false);
    if (!placed)
    {
        // Covers a refused drop and a return to the own place alike. After a successful placement
        // the vehicle's state is left to the line that took it.
        if (vehicle)
            vehicle->SetState(kNormalState);
        Post(kDragEnded, action->GetLine(), action->GetStation());
    }
    if (Ref<Station> station = action->GetStation(); station && !placed)
        station->Unhighlight();
    // Must stay last, since the steps above read the action and vehicle that it clears.
    Finish();
    return placed;
}

// Ends the drag without placing anything. With no drag running it does nothing, so StartDrag and
// CancelDrag call it without checking.
void AssetDragController::EndDrag()
{
    if (!action)
        return;
    Post(kDragEnded, action->GetLine(), action->GetStation());
    if (!vehicle)
        controller->SetKindButtonPressed(action->GetKind(), false);
    if (vehicle)
        vehicle->SetState(kNormalState);
    if (Ref<Station> station = action->GetStation())
        station->Unhighlight();
    Finish();
}

void AssetDragController::CancelDrag()
{
    // A drop or a plain end leaves the hovered line's highlight to the
    // game's frame step; a cancel takes it away at once.
    if (Ref<TransitLine> line = action ? action->GetLine() : nullptr)
        line->SetInEdit(false);
    EndDrag();
    // Finish leaves the refused line and the highlighted train alone, so they are reset here, as
    // Release does after a drop.
    rejectedLine = nullptr;
    ClearHighlight();
}

// The common last step of Drop and EndDrag. The icon stays attached to its layer, empty, ready for
// the next drag.
void AssetDragController::Finish()
{
    action = nullptr;
    vehicle = nullptr;
    trackPosition = TrackPosition();
    reversed = 0;
    turning = false;
    icon->RemoveAllChildren();
    controller->touchOffsetOn = false;
}

void AssetDragController::ClearHighlight()
{
    if (highlighted)
        highlighted->SetHighlighted(false);
    highlighted = nullptr;
}

// Without a sound director or an action the event is dropped silently. The source is the lifted
// vehicle when there is one, otherwise the icon.
void AssetDragController::Post(std::uint64_t kind, Ref<TransitLine> line, Ref<Station> station)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (!director || !action)
        return;
    director->PostEvent(GameEvent::CreateForWorld(kind, controller->GetWorld(), action->GetKind(),
                                                  vehicle ? Ref<quarn::Object>(vehicle) : Ref<quarn::Object>(icon),
                                                  line, station, director->GetDspTime()));
}

}  // namespace Game
QUARN_DEFINE(Game::AssetDragController);
