/*
 * Keeps the state of one link: its two ends, its kind and replaced mark, its place in the chain
 * and the flags that postpone work. Changes to ends or joints mostly raise needsLayout and
 * pathStale; Refresh then lays the link out, FinishRefresh adds the joint curves and redraws, and
 * GetPath rebuilds the path when it is next asked for. SetKind and SetReplaced both act on the
 * colour tween, the view's depth and the crossing stock, so each checks the other's state before
 * it moves a crossing. Chain walks follow the ends' own joints.
 */
#include "Game/Network/Links/Link.h"

#include <string>

#include "Game/Foundation/BezierCurve.h"
#include "Game/Foundation/CompassDirection.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkRouter.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/Links/StoredLink.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/TrackSpan.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The parameter step along a joint's curve: 8 curve tracks for a whole
// curve, 4 for a half.
constexpr float kCurveStep = 0.125f;
constexpr std::int32_t kWholeCurveSteps = 8;
constexpr std::int32_t kHalfCurveSteps = 4;
// The curve track after which a train stops at a joint that bends.
constexpr std::int32_t kBendStopIndex = 4;

std::int32_t NewLinkDepth(const Ref<TransitLine>& line)
{
    return DrawLayers::IndexOf(line->GetWorld()->IsPresetMode() ? DrawLayers::kPresetLinksLayerName
                                                                : DrawLayers::kDrawnLinksLayerName);
}

// Returns its argument so that it can be used inside the stored-link constructor's initialiser
// list. The arguments there may be evaluated in any order, so each one that reads the record has
// to guard against null itself.
const Ref<StoredLink>& NonNull(const Ref<StoredLink>& stored)
{
    if (!stored)
        quarn::Throw<quarn::ArgumentNullException>("a saved link is rebuilt from its record, not from null");
    return stored;
}

// Refuses a stored link that no link of this world can be before anything
// is made of it; gives its zone.
std::int32_t CheckedZone(const Ref<TransitLine>& line, const Ref<StoredLink>& stored)
{
    Link::CheckStored(line->GetWorld(), stored);
    return stored->zone;
}

}  // namespace

void Link::CheckStored(Ref<WorldController> world, Ref<StoredLink> stored)
{
    // The record's own check comes first, so the station lookups below work on a record that has
    // passed it.
    NonNull(stored)->Check();
    for (std::int32_t i = 0; i < 2; ++i)
    {
        const std::int32_t stationId = stored->GetEnd(i)->stationId;
        if (!world->GetStationById(stationId))
            quarn::Throw<quarn::IOException>("The saved link " + std::to_string(stored->id) + " names station " +
                                             std::to_string(stationId) + " at end " + std::to_string(i) +
                                             ", which is not on the map");
    }
}

namespace
{

// The other ends' links of an end's joints, own first.
template <class Visit>
void ForEachJoinedLink(const Ref<LinkEnd>& end, Visit visit)
{
    // Joints without another end, or whose other end has no link, are skipped, so visit always
    // receives a link. A link reached through several joints is visited once for each.
    auto visitJoint = [&](const Ref<LinkJoint>& joint) {
        Ref<LinkEnd> other = joint ? joint->GetOther(end) : nullptr;
        if (other && other->GetLink())
            visit(other->GetLink());
    };
    visitJoint(end->GetJoint());
    for (std::int32_t i = 0; i < end->GetSecondaryJointCount(); ++i)
        visitJoint(end->GetSecondaryJoint(i));
}

// Follows the end's own joint and ignores the secondary ones, so the chain has at most one
// neighbour at each end.
Ref<Link> LinkBeyond(const Ref<LinkEnd>& end)
{
    Ref<LinkJoint> joint = end->GetJoint();
    Ref<LinkEnd> other = joint ? joint->GetOther(end) : nullptr;
    return other ? other->GetLink() : nullptr;
}

}  // namespace

// ---- Construction ----

Link::Link(Ref<TransitLine> owner, std::int32_t linkZone, LinkKind linkKind, std::int32_t linkId, std::int32_t depth)
    : line(owner), zone(linkZone), kind(linkKind), ends(EndArray::New(2)), tracks(quarn::New<TrackList>()),
      path(quarn::New<LinkPath>(Ref<Link>(this))), trains(quarn::New<TrainList>(8)),
      vehicles(quarn::New<VehicleList>(32)), intersections(quarn::New<PositionList>()), id(linkId)
{
    // Both slots of the array are null until here, although the initialiser list has already made
    // the path with this link.
    Ref<Link> self(this);
    (*ends)[0] = quarn::New<LinkEnd>(self, 0);
    (*ends)[1] = quarn::New<LinkEnd>(self, 1);
    Ref<WorldController> world = GetWorld();
    Ref<SceneContainer> layer =
        world->GetView()->GetLayer(kind == LinkKind::Dangling ? MapView::kDrawnLinkLayer : MapView::kLinkLayer);
    const std::int32_t mapValue = world->IsPresetMode() ? world->GetMap()->GetOrder() : -1;
    view = quarn::New<LinkView>(layer, world->GetTheme(), depth, mapValue, world->GetVariant());
    // GetColor reads the kind set by the initialiser list, so a link made as Retired starts in the
    // retired colour.
    view->SetColor(GetColor());
}

Link::Link(Ref<TransitLine> owner, std::int32_t linkId)
    : Link(owner, owner->GetZone(), LinkKind::Dangling, linkId, NewLinkDepth(owner))
{
}

// The record is checked while the arguments of the delegated constructor are evaluated, so a bad
// one raises before the ends and the view exist. The station lookups in the body rely on that
// check.
Link::Link(Ref<TransitLine> owner, Ref<StoredLink> stored)
    : Link(owner, CheckedZone(owner, stored), NonNull(stored)->kind, NonNull(stored)->id,
           DrawLayers::IndexOf(DrawLayers::kBuiltLinksLayerName))
{
    usesCrossing = stored->usesCrossing;
    Ref<WorldController> world = GetWorld();
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<StoredLinkEnd> end = stored->GetEnd(i);
        (*ends)[i]->Attach(world->GetStationById(end->stationId), end->GetSlotAndLane());
    }
    // With these flags up, the first Refresh lays the link out, and the next GetPath builds the
    // path from the ends attached above.
    pathStale = true;
    needsRedraw = true;
    needsLayout = true;
}

// ---- Read access ----

Ref<WorldController> Link::GetWorld()
{
    return line->GetWorld();
}

Ref<LinkEnd> Link::GetEnd(std::int32_t i)
{
    if (i < 0 || i > 1)
        quarn::Throw<quarn::IndexOutOfRangeException>("a link has ends 0 and 1, not " + std::to_string(i));
    return (*ends)[i];
}

Ref<Track> Link::GetFirstTrack()
{
    return tracks->Count() > 0 ? (*tracks)[0] : nullptr;
}

Ref<Track> Link::GetLastTrack()
{
    const std::int32_t count = tracks->Count();
    return count > 0 ? (*tracks)[count - 1] : nullptr;
}

OmbraEngine::Color32 Link::GetColor32()
{
    return line->GetColor32();
}

OmbraEngine::Color32 Link::GetColor()
{
    return kind == LinkKind::Retired || replaced ? line->GetRetiredColor() : line->GetColor();
}

// ---- Changes and notifications ----

void Link::SetZone(std::int32_t value)
{
    if (zone != value && kind == LinkKind::Dangling)
        zone = value;
}

// The neighbours' flags are set directly and not through their own InvalidatePath, so the mark
// stops one link away instead of running along the chain and back. The path is not marked stale
// here; OnEndsChanged does that.
void Link::InvalidatePath()
{
    needsLayout = true;
    for (std::int32_t i = 0; i < 2; ++i)
        ForEachJoinedLink((*ends)[i], [](const Ref<Link>& joined) { joined->needsLayout = true; });
}

void Link::OnEndAttached()
{
    // The link becomes Pending with its second station; with one end still free it stays Dangling.
    // Links of other kinds keep their kind when an end is attached.
    if (kind == LinkKind::Dangling && GetEnd0()->GetStation() && GetEnd1()->GetStation())
        SetKind(LinkKind::Pending);
    OnEndsChanged();
}

void Link::OnEndsChanged()
{
    InvalidatePath();
    pathStale = true;
}

// A joint affects how the tracks are cut and curved, not where the link's ends are, so pathStale
// is left alone, unlike in OnEndsChanged.
void Link::OnJointChanged(Ref<LinkEnd> end)
{
    InvalidatePath();
}

bool Link::TryRoute()
{
    // Raised before the router runs, so the first GetPath from here on rebuilds the path instead
    // of returning the one for the former slots and lanes.
    pathStale = true;
    return LinkRouter::GetInstance()->Route(Ref<Link>(this));
}

// The target colour is read from GetColor once, at the call, so callers must set kind or replaced
// first. A running tween is destroyed before anything else, or it would go on writing the same
// colour property. With a duration of zero or less the colour is set at once and colorTween stays
// null.
void Link::TweenColor(float duration)
{
    if (colorTween)
    {
        colorTween->Destroy();
        colorTween = nullptr;
    }
    if (duration <= 0.0f)
    {
        view->SetColor(GetColor());
        return;
    }
    Ref<TweenConfig> config = quarn::New<TweenConfig>()
                                  ->AddColor32Property(quarn::Str(LinkView::kColorProperty), GetColor(), false)
                                  ->SetEaseType(0);
    colorTween = TweenManager::To(view, duration, config);
}

void Link::Destroy(bool animate)
{
    ClearValidation();
    GetEnd0()->Detach();
    GetEnd1()->Detach();
    view->Hide(animate && kind != LinkKind::Dangling);
    // A link that is Retired or replaced has its crossing handed back when it enters that state,
    // so only a link in neither state adds to the stock here.
    if (kind != LinkKind::Retired && !replaced && usesCrossing && HasGame())
        g_GameControllerHooks.AddStock(GetGame(), kCrossingKind);
    GetWorld()->MarkConnectionsDirty();
}

void Link::RemoveFromLine(bool animate)
{
    line->RemoveLink(Ref<Link>(this), animate);
}

void Link::SetVisible(bool visible)
{
    view->set_IsVisible(visible);
}

// ---- The chain ----

Ref<Link> Link::PrevLink()
{
    return LinkBeyond(GetEnd0());
}

Ref<Link> Link::NextLink()
{
    return LinkBeyond(GetEnd1());
}

void Link::TakeChangeDepth()
{
    if (!GetWorld()->IsPresetMode())
        view->SetDepth(DrawLayers::IndexOf(DrawLayers::kDrawnLinksLayerName));
}

void Link::SetReplaced(bool on, bool animate)
{
    // Leaving early when the mark is unchanged keeps the stock right, since each call past this
    // point can move one crossing.
    if (replaced == on)
        return;
    replaced = on;
    TweenColor(animate ? kRecolourTime : 0.0f);
    if (on)
        TakeChangeDepth();
    // On a loop, the link that holds the loop end shares its mark with cap 0. The cap changes at
    // once, even when this link's colour is animated.
    if (line->IsLoop() && line->GetLoopEnd()->GetLink() == this)
    {
        if (Ref<LineEndLink> cap = line->GetCap(0))
            cap->SetReplaced(on, false);
    }
    // Gaining the mark frees the crossing and losing it takes one again. A Retired link is left
    // out because retiring has already dealt with its crossing.
    if (usesCrossing && kind != LinkKind::Retired && HasGame())
    {
        if (on)
            g_GameControllerHooks.AddStock(GetGame(), kCrossingKind);
        else
            g_GameControllerHooks.TakeStock(GetGame(), kCrossingKind);
    }
}

void Link::SetKind(LinkKind value)
{
    if (kind == value)
        return;
    const LinkKind old = kind;
    Ref<WorldController> world = GetWorld();
    if (old == LinkKind::Dangling)
    {
        view->MoveToContainer(world->GetView()->GetLayer(MapView::kLinkLayer));
        TakeChangeDepth();
    }
    // The new kind is stored before the ends are told and before any recolouring or removal,
    // because GetColor and Destroy read it.
    kind = value;
    GetEnd0()->OnLinkKindChanged(value);
    GetEnd1()->OnLinkKindChanged(value);
    // A Dangling or Pending link leaves the line altogether instead of staying as a retired
    // stretch. The kind is already Retired when the line destroys it, so Destroy does not touch
    // the stock and the crossing is left to ReturnCrossing below.
    if (value == LinkKind::Retired && (old == LinkKind::Dangling || old == LinkKind::Pending))
    {
        RemoveFromLine(old != LinkKind::Dangling);
        ReturnCrossing();
        return;
    }
    if (value == LinkKind::Retired)
    {
        world->MarkConnectionsDirty();
        TweenColor(kRecolourTime);
        view->MoveToFront();
        TakeChangeDepth();
        // SetReplaced has already given back the crossing of a replaced link; returning it here as
        // well would count it twice.
        if (!replaced)
            ReturnCrossing();
        return;
    }
    if (value == LinkKind::Built)
    {
        world->MarkConnectionsDirty();
        // Marking the path stale and asking for it at once forces the rebuild now, so a link that
        // becomes Built has a path matching its ends.
        pathStale = true;
        GetPath();
        if (!world->IsPresetMode())
            view->SetDepth(DrawLayers::IndexOf(DrawLayers::kBuiltLinksLayerName));
    }
}

bool Link::IsStraight()
{
    return GetEnd0()->GetSlot() == CompassDirection::Opposite(GetEnd1()->GetSlot());
}

float Link::GetChordLength()
{
    return Vector2::Distance(GetEnd0()->GetPosition(), GetEnd1()->GetPosition());
}

Ref<LinkPath> Link::GetPath()
{
    // The flag falls only after Rebuild returns. Code that Rebuild runs must therefore not call
    // GetPath on this link, as that would start another rebuild.
    if (pathStale)
    {
        path->Rebuild(Ref<Link>(this));
        pathStale = false;
    }
    return path;
}

Ref<LinkEnd> Link::FindEndAt(Ref<Station> station)
{
    if (GetEnd0()->GetStation() == station)
        return GetEnd0();
    if (GetEnd1()->GetStation() == station)
        return GetEnd1();
    return nullptr;
}

// Walks back through PrevLink and leaves out a link whose end 0 has no station. On an open chain
// A, B, C a call on B steps to A, finds nothing before it and returns A. On a line with a loop
// station the walk stops at the link that leaves that station, which can be the starting link
// itself.
Ref<Link> Link::GetChainStart()
{
    Ref<Link> self(this);
    Ref<Station> loopStation = line->GetLoopStation();
    Ref<Link> current = self;
    while (true)
    {
        if (loopStation && current->GetEnd0()->GetStation() == loopStation)
            return current;
        Ref<Link> before = current->PrevLink();
        // A chain that closes on itself without a loop station ends where
        // the walk would come round again.
        if (!before || !before->GetEnd0()->GetStation() || before == self)
            return current;
        current = before;
    }
}

// Walks forward through NextLink. On a loop the result depends on the starting link: with A, B, C
// in a ring, a call on A returns C but a call on B returns A. To cover a loop from its loop
// station, start from the link GetChainStart gives.
Ref<Link> Link::GetChainEnd()
{
    Ref<Link> self(this);
    const bool open = !line->GetLoopStation();
    Ref<Link> current = self;
    while (true)
    {
        // This decides only for the link the walk starts from; later links have passed the same
        // station test below before becoming current.
        if (open && !current->GetEnd1()->GetStation())
            return current;
        Ref<Link> after = current->NextLink();
        // A loop ends at the link before the one the walk started from.
        if (!after || !after->GetEnd1()->GetStation() || after == self)
            return current;
        current = after;
    }
}

void Link::SwapEnds()
{
    // Each end stores its own index, so the indices are rewritten along with the array; otherwise
    // an end would still report its former place.
    Ref<LinkEnd> first = (*ends)[0];
    (*ends)[0] = (*ends)[1];
    (*ends)[1] = first;
    (*ends)[0]->index = 0;
    (*ends)[1]->index = 1;
    // A Retired link lets go of joints to neighbours that are not Retired, while joints between
    // two Retired links stay. The joint is held in a local variable so that both ends are told to
    // forget the same one.
    if (kind == LinkKind::Retired)
    {
        for (std::int32_t i = 0; i < 2; ++i)
        {
            Ref<LinkEnd> end = (*ends)[i];
            Ref<LinkEnd> joined = end->GetJoinedEnd();
            if (!joined || !joined->GetLink() || joined->GetLink()->GetKind() == LinkKind::Retired)
                continue;
            Ref<LinkJoint> joint = end->GetJoint();
            joined->ForgetJoint(joint);
            end->ForgetJoint(joint);
        }
    }
    pathStale = true;
    needsLayout = true;
    // Offsets were measured with the former end order, so every train on the link has to mirror
    // its own.
    for (Ref<Train> train : *trains)
        train->MirrorOffset();
}

// ---- Per-frame passes ----

void Link::Refresh()
{
    if (needsLayout)
        LayOut();
    // Once the recolouring of a Built link is complete, its tween is dropped and the view goes
    // back to the depth for built links. Retired and replaced links keep the depth they took for
    // the change.
    if (kind != LinkKind::Built || replaced || !colorTween)
        return;
    if (colorTween->GetState() != TweenState::Complete)
        return;
    colorTween->Destroy();
    colorTween = nullptr;
    if (!GetWorld()->IsPresetMode())
        view->SetDepth(DrawLayers::IndexOf(DrawLayers::kBuiltLinksLayerName));
}

void Link::FinishRefresh()
{
    if (!needsRedraw)
        return;
    // The order matters: the curves must be in the track list before Redraw chains the tracks and
    // sums their length, and the trains are told last, when the tracks are final. AddJointTracks
    // only adds pieces and removes none, so it has to start from the list that LayOut leaves.
    AddJointTracks();
    Redraw(true);
    for (Ref<Train> train : *trains)
        train->MarkRouteDirty();
}

void Link::AppendCurveTracks(Ref<LinkEnd> end, bool atFront, std::int32_t& stopIndex)
{
    Ref<LinkJoint> joint = end->GetJoint();
    if (!joint)
        return;
    // A curve is seen from the end it leaves: at end 0 from the joined end
    // (it runs into this link), at end 1 from this end.
    Ref<BezierCurve> curve = joint->BuildCurve(atFront ? end->GetJoinedEnd() : end);
    if (!curve)
        return;
    const bool mutual = joint->IsMutual();
    // Two links share a mutual joint's curve. The link that has it at end 1 draws parameters 0 to
    // 0.5, and the one that has it at end 0 draws 0.5 to 1, ending at 0.5 + 4 * 0.125. Otherwise
    // this link draws all 8 steps, from 0 to 1.
    const std::int32_t steps = mutual ? kHalfCurveSteps : kWholeCurveSteps;
    // The neighbour of a mutual joint draws the other half.
    const float from = mutual && atFront ? 0.5f : 0.0f;
    // For a mutual joint stopIndex keeps the caller's 0, because this link's tracks already begin
    // or finish at the middle of the curve. With a whole curve that bends, 4 of the 8 pieces lie
    // beyond the stop, which again puts it at parameter 0.5.
    if (!mutual)
        stopIndex = joint->NeedsBend() ? kBendStopIndex : 0;
    Ref<Link> self(this);
    OmbraEngine::Vector2 previous = curve->Evaluate(from);
    for (std::int32_t i = 1; i <= steps; ++i)
    {
        const OmbraEngine::Vector2 point = curve->Evaluate(from + static_cast<float>(i) * kCurveStep);
        auto piece = quarn::New<Track>(self, true, previous.x, previous.y, point.x, point.y);
        // Inserting at i - 1 places the pieces at 0, 1, 2 and so on, ahead of the tracks already
        // there and still in travel order. Inserting each at 0 would reverse the curve.
        if (atFront)
            tracks->Insert(i - 1, piece);
        else
            tracks->Add(piece);
        previous = point;
    }
}

// The counters a and b say how many curve pieces lie outside the stop at each end, a counted from
// the front of the list and b from the back. With 3 laid-out tracks and a whole bending curve at
// both ends there are 19 tracks and both counters are 4. The stop at end 0 then lies between
// tracks 3 and 4, and the stop at end 1 between tracks 14 and 15.
void Link::AddJointTracks()
{
    std::int32_t a = 0;
    std::int32_t b = 0;
    AppendCurveTracks(GetEnd0(), true, a);
    AppendCurveTracks(GetEnd1(), false, b);
    const std::int32_t count = tracks->Count();
    // An empty track list fails both range tests, so no mark is set on a link without tracks.
    if (a < count)
    {
        (*tracks)[a]->SetStartLinkEnd(GetEnd0());
        // The piece before the stop gets the same end as its finish, so the stop is marked from
        // both sides. With a at 0 there is no such piece.
        if (a > 0)
            (*tracks)[a - 1]->SetEndLinkEnd(GetEnd0());
    }
    // Keeps count - 1 - b from going below 0; with b at 0 the mark falls on the last track.
    if (b < count)
    {
        (*tracks)[count - 1 - b]->SetEndLinkEnd(GetEnd1());
        if (b > 0)
            (*tracks)[count - b]->SetStartLinkEnd(GetEnd1());
    }
}

// ---- Helpers ----

bool Link::HasGame()
{
    // Without a game there is no stock to change, so callers test this before they use the stock
    // hooks.
    return bool(GetWorld()->GetGame());
}

Ref<quarn::Object> Link::GetGame()
{
    return GetWorld()->GetGame();
}

Ref<LinkValidator> Link::GetValidator()
{
    return GetWorld()->GetValidator();
}

Ref<quarn::String> Link::ToString()
{
    auto point = [](const Ref<LinkEnd>& end) {
        const Vector2 p = end->GetPosition();
        return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
    };
    auto joint = [](const Ref<LinkEnd>& end) -> std::string {
        Ref<LinkJoint> j = end->GetJoint();
        return j ? j->ToString()->ToUtf8() : std::string("no joint");
    };
    Ref<LinkEnd> end0 = GetEnd0();
    Ref<LinkEnd> end1 = GetEnd1();
    return quarn::Str("Link " + std::to_string(id) + " " + point(end0) + " - " + point(end1) + " kind " +
                      std::to_string(static_cast<std::int32_t>(kind)) + " [" + joint(end0) + "] [" + joint(end1) + "]");
}

void Link::QuarnDescribe(quarn::ClassBuilder<Link>& quarnBuilder)
{
    // The fields are listed in the order of their declaration in the class.
    QUARN_FIELD(line);
    QUARN_FIELD(zone);
    QUARN_FIELD(kind);
    QUARN_FIELD(replaced);
    QUARN_FIELD(ends);
    QUARN_FIELD(tracks);
    QUARN_FIELD(needsLayout);
    QUARN_FIELD(length);
    QUARN_FIELD(path);
    QUARN_FIELD(pathStale);
    QUARN_FIELD(view);
    QUARN_FIELD(colorTween);
    QUARN_FIELD(needsRedraw);
    QUARN_FIELD(trains);
    QUARN_FIELD(vehicles);
    QUARN_FIELD(usesCrossing);
    QUARN_FIELD(hasLabelPoint);
    QUARN_FIELD(labelPoint);
    QUARN_FIELD(intersections);
    QUARN_FIELD(id);
    // The virtual operations, in slot order.
    QUARN_METHOD(Destroy, quarn::MethodFlags::Virtual);
    QUARN_METHOD(TryRoute, quarn::MethodFlags::Virtual);
    QUARN_METHOD(TweenColor, quarn::MethodFlags::Virtual);
    QUARN_METHOD(OnJointChanged, quarn::MethodFlags::Virtual);
    QUARN_METHOD(LayOut, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Redraw, quarn::MethodFlags::Virtual);
    QUARN_METHOD(ComputeSections);
    QUARN_METHOD(ComputeDrawSections);
    QUARN_METHOD(GetLine);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetKind);
    QUARN_METHOD(GetId);
    QUARN_METHOD(GetZone);
    QUARN_METHOD(GetEnd);
    QUARN_METHOD(GetEnd0);
    QUARN_METHOD(GetEnd1);
    QUARN_METHOD(GetLength);
    QUARN_METHOD(GetTrackCount);
    QUARN_METHOD(GetTrack);
    QUARN_METHOD(GetFirstTrack);
    QUARN_METHOD(GetLastTrack);
    QUARN_METHOD(IsReplaced);
    QUARN_METHOD(UsesCrossing);
    QUARN_METHOD(GetView);
    QUARN_METHOD(NeedsLayout);
    QUARN_METHOD(NeedsRedraw);
    QUARN_METHOD(IsPathStale);
    QUARN_METHOD(GetColor32);
    QUARN_METHOD(GetColor);
    QUARN_METHOD(SetZone);
    QUARN_METHOD(InvalidatePath);
    QUARN_METHOD(MarkNeedsLayout);
    QUARN_METHOD(OnEndAttached);
    QUARN_METHOD(OnEndsChanged);
    QUARN_METHOD(RemoveFromLine);
    QUARN_METHOD(SetVisible);
    QUARN_METHOD(PrevLink);
    QUARN_METHOD(NextLink);
    QUARN_METHOD(SetReplaced);
    QUARN_METHOD(SetKind);
    QUARN_METHOD(IsStraight);
    QUARN_METHOD(GetChordLength);
    QUARN_METHOD(GetPath);
    QUARN_METHOD(FindEndAt);
    QUARN_METHOD(GetChainStart);
    QUARN_METHOD(GetChainEnd);
    QUARN_METHOD(SwapEnds);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(FinishRefresh);
    QUARN_METHOD(AddJointTracks);
    QUARN_METHOD(UpdateIntersections);
    QUARN_METHOD(TrackPositionAt);
    QUARN_METHOD(NearestTrackPosition);
    QUARN_METHOD(IsNearIntersection);
    QUARN_METHOD(AddTrain);
    QUARN_METHOD(RemoveTrain);
    QUARN_METHOD(AddVehicle);
    QUARN_METHOD(RemoveVehicle);
    QUARN_METHOD(GetTrainCount);
    QUARN_METHOD(GetVehicleCount);
    QUARN_METHOD(HasTrain);
    QUARN_METHOD(TryTakeCrossing);
    QUARN_METHOD(CanTakeCrossing);
    QUARN_METHOD(ReturnCrossing);
    QUARN_METHOD(ClaimCrossing);
    QUARN_METHOD(GetLabelPoint);
    QUARN_METHOD(ToStored);
    QUARN_METHOD(CheckStored);
    QUARN_METHOD(HasReports);
    QUARN_METHOD(HasReportOfType);
    QUARN_METHOD(FindReportOfType);
    QUARN_METHOD(FindOtherReport);
    QUARN_METHOD(DismissReportsOfType);
    QUARN_METHOD(ClearValidation);
    QUARN_METHOD(ClearValidationAt);
    QUARN_METHOD(ReportInvalid);
    // Virtual because it overrides the base object's ToString; it is not one of the link's own
    // operations listed first.
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
    QUARN_METHOD(HasGame, quarn::MethodFlags::Private);
    QUARN_METHOD(GetGame, quarn::MethodFlags::Private);
    QUARN_METHOD(GetValidator, quarn::MethodFlags::Private);
    QUARN_METHOD(TakeChangeDepth, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::Link);
