#pragma once
// Link: the piece of a transit line between two stations: two LinkEnds (end
// 0 and end 1), the octilinear path chosen between them (LinkPath), the
// chain of Track pieces trains run on (in travel order from end 0 to end 1),
// its LinkKind, an id unique within the world (it survives saving) and the
// LinkView that draws it. Lines make links while the player draws, end caps
// are a subclass (LineEndLink), and saved links are rebuilt from their
// StoredLink.
//
// Index:
// - construction, read access and notifications (Link.cpp);
// - the chain: neighbours, the kind and the replaced mark, chain walks,
//   SwapEnds, Destroy (Link.cpp);
// - the layout: tracks with the bend's arc, the joints' cut segments, the
//   crossings with other lines (LinkLayout.cpp);
// - tracks, positions, trains, vehicles and crossings (LinkTracks.cpp);
// - the drawing: the sections of the path and the redraw (LinkSections.cpp);
// - the stored form and the validation forwards (LinkTracks.cpp).
//
// Contract:
// - Every frame the line runs Refresh on each of its links and then
//   FinishRefresh: the first lays out a link whose geometry changed (the
//   virtual LayOut), the second adds the joint curves to the tracks and
//   redraws (the virtual Redraw), after which every train on the link
//   refreshes its route.
// - Virtual operations, which LineEndLink overrides, in slot order:
//   Destroy, TryRoute, TweenColor, OnJointChanged, LayOut, Redraw.
// - Crossings come from the player's stock (kind 7 of the game's tally,
//   through GameControllerHooks); a world without a game has no stock: its
//   links take crossings freely and return none.
// - GetEnd outside 0-1 raises IndexOutOfRangeException.
// - A link rebuilt from a stored record checks the record first (kind,
//   slots, lanes, and that both stations exist in the world) and raises
//   IOException naming the link before anything is made; the saved-game
//   loader's guard then discards the save.
// - A destroyed link keeps no station, joint or validator entry.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkKind.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Carriage;
class LinkPath;
class LinkReport;
class LinkValidator;
class LinkView;
class Station;
class StoredLink;
class TrackSpan;
class Train;
class TransitLine;
class Tween;
class WorldController;

class Link : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using Color32 = OmbraEngine::Color32;
    using EndArray = quarn::Array<quarn::Ref<LinkEnd>>;
    using TrackList = quarn::List<quarn::Ref<Track>>;
    using TrainList = quarn::List<quarn::Ref<Train>>;
    using VehicleList = quarn::List<quarn::Ref<Carriage>>;
    using PositionList = quarn::List<TrackPosition>;

    // Seconds over which a link takes its new colour when its kind or mark
    // changes.
    static constexpr float kRecolourTime = 0.45f;
    // Positions closer than this along the link to a crossing with another
    // line count as near it.
    static constexpr float kNearIntersection = 30.0f;
    static constexpr std::int32_t kCrossingKind = 7;

    quarn::Ref<TransitLine> line;
    std::int32_t zone = 0;
    LinkKind kind = LinkKind::Dangling;
    bool replaced = false;
    quarn::Ref<EndArray> ends;
    quarn::Ref<TrackList> tracks;
    bool needsLayout = false;
    float length = 0.0f;
    quarn::Ref<LinkPath> path;
    bool pathStale = false;
    quarn::Ref<LinkView> view;
    quarn::Ref<Tween> colorTween;
    bool needsRedraw = false;
    quarn::Ref<TrainList> trains;
    quarn::Ref<VehicleList> vehicles;
    bool usesCrossing = false;
    bool hasLabelPoint = false;
    Vector2 labelPoint;
    quarn::Ref<PositionList> intersections;
    std::int32_t id = 0;

    // The full constructor: the ends, the lists, the path and the view (in
    // the map view's layer for links being drawn when Dangling, else in the
    // layer for other links), coloured with GetColor.
    Link(quarn::Ref<TransitLine> owner, std::int32_t linkZone, LinkKind linkKind, std::int32_t linkId,
         std::int32_t depth);
    // A new Dangling link of the line, in the line's zone.
    Link(quarn::Ref<TransitLine> owner, std::int32_t linkId);
    // A saved link, its ends attached to their stations with the stored
    // slots and lanes; the line makes the joints afterwards.
    Link(quarn::Ref<TransitLine> owner, quarn::Ref<StoredLink> stored);

    // ---- Read access ----
    quarn::Ref<TransitLine> GetLine() { return line; }
    quarn::Ref<WorldController> GetWorld();
    LinkKind GetKind() { return kind; }
    std::int32_t GetId() { return id; }
    std::int32_t GetZone() { return zone; }
    quarn::Ref<LinkEnd> GetEnd(std::int32_t i);
    quarn::Ref<LinkEnd> GetEnd0() { return (*ends)[0]; }
    quarn::Ref<LinkEnd> GetEnd1() { return (*ends)[1]; }
    float GetLength() { return length; }
    std::int32_t GetTrackCount() { return tracks->Count(); }
    quarn::Ref<Track> GetTrack(std::int32_t i) { return (*tracks)[i]; }
    quarn::Ref<Track> GetFirstTrack();
    quarn::Ref<Track> GetLastTrack();
    bool IsReplaced() { return replaced; }
    bool UsesCrossing() { return usesCrossing; }
    quarn::Ref<LinkView> GetView() { return view; }
    bool NeedsLayout() { return needsLayout; }
    bool NeedsRedraw() { return needsRedraw; }
    bool IsPathStale() { return pathStale; }
    // The line's theme colour as four bytes.
    Color32 GetColor32();
    // The retired variant of the line's colour for a Retired or replaced
    // link, else the line's drawing colour.
    Color32 GetColor();

    // ---- Changes and notifications ----
    // Only a Dangling link takes another zone.
    void SetZone(std::int32_t value);
    // This link and every link joined to one of its ends (through own and
    // secondary joints) must be laid out again.
    void InvalidatePath();
    void MarkNeedsLayout() { needsLayout = true; }
    // An end was attached: a Dangling link with both ends at stations
    // becomes Pending; the path is rebuilt.
    void OnEndAttached();
    void OnEndsChanged();
    virtual void OnJointChanged(quarn::Ref<LinkEnd> end);
    // Whether the link can be laid with its ends where they are (the router
    // chooses slots and lanes).
    virtual bool TryRoute();
    virtual void TweenColor(float duration);
    virtual void Destroy(bool animate);
    // The line removes and destroys the link.
    void RemoveFromLine(bool animate);
    void SetVisible(bool visible);

    // ---- The chain ----
    // The link beyond end 0's (end 1's) own joint, or null.
    quarn::Ref<Link> PrevLink();
    quarn::Ref<Link> NextLink();
    void SetReplaced(bool on, bool animate);
    void SetKind(LinkKind value);
    // End 0's slot is the opposite of end 1's.
    bool IsStraight();
    // The distance between the two ends' positions.
    float GetChordLength();
    // The link's path, rebuilt first when the ends changed since.
    quarn::Ref<LinkPath> GetPath();
    // End 0 when it is at the station, else end 1 when it is, else null
    // (null: the first end that is at no station).
    quarn::Ref<LinkEnd> FindEndAt(quarn::Ref<Station> station);
    quarn::Ref<Link> GetChainStart();
    quarn::Ref<Link> GetChainEnd();
    // The ends change places (for a retired stretch a train must run back
    // over); trains on the link mirror their offsets.
    void SwapEnds();

    // ---- Per-frame passes ----
    void Refresh();
    void FinishRefresh();
    // The joint curves at both ends as curve tracks, and the stop marks.
    void AddJointTracks();
    // The tracks from the ends' anchor points (a straight link one piece,
    // else the two legs joined by an arc of the bend), cut short at the
    // ends by the joints' corners, whose cut segments the joints keep; then
    // the crossings are found again, needsLayout cleared and a redraw asked
    // for. A link with an end without position keeps no tracks.
    virtual void LayOut();
    // The positions on the tracks of the points where the path crosses the
    // world's lines.
    void UpdateIntersections();
    // Chains the tracks, sums their length and draws the link: a short
    // Dangling link (chord below 30) as one solid piece; with `withSections`
    // and special sections, each section in its style (the water crossing
    // dashed, a pass-by narrow; faded when not solid, from the water on
    // while a crossing is refused, and everything of a line without colour
    // slot); else one piece through every track.
    virtual void Redraw(bool withSections);
    // The link's stretches in travel order (from end 0 when it is at a
    // station, else from end 1), tiling the whole link: the water crossing
    // and, unless the link is Dangling, the station pass-bys, with plain
    // sections between; null when there is neither.
    quarn::Ref<quarn::List<quarn::Ref<TrackSpan>>> ComputeSections();
    // ComputeSections cut at the point of an active SpotReport (one plain
    // section over the whole link when there are no special ones), every
    // section after the cut no longer solid.
    quarn::Ref<quarn::List<quarn::Ref<TrackSpan>>> ComputeDrawSections();

    // ---- Tracks and positions (LinkTracks.cpp) ----
    // offset 0 of the first track advanced by `distance` (over the line's
    // neighbouring links past either end); no track and offset 0 without
    // tracks.
    TrackPosition TrackPositionAt(float distance);
    TrackPosition NearestTrackPosition(float px, float py);
    // Some crossing with another line lies on the position's link less than
    // 30 along it from the position.
    bool IsNearIntersection(TrackPosition position);

    // ---- Trains and vehicles ----
    void AddTrain(quarn::Ref<Train> train);
    bool RemoveTrain(quarn::Ref<Train> train);
    void AddVehicle(quarn::Ref<Carriage> vehicle);
    bool RemoveVehicle(quarn::Ref<Carriage> vehicle);
    std::int32_t GetTrainCount() { return trains->Count(); }
    std::int32_t GetVehicleCount() { return vehicles->Count(); }
    bool HasTrain();

    // ---- Crossings ----
    bool TryTakeCrossing();
    bool CanTakeCrossing();
    void ReturnCrossing();
    bool ClaimCrossing();
    bool GetLabelPoint(Vector2& out);

    // ---- Stored form ----
    // Null for Dangling and Pending links.
    quarn::Ref<StoredLink> ToStored();
    // Raises IOException naming the link when no link of the world can be
    // rebuilt from the record (its own fields, or a station the world
    // lacks).
    static void CheckStored(quarn::Ref<WorldController> world, quarn::Ref<StoredLink> stored);

    // ---- Validation (the world's LinkValidator) ----
    bool HasReports();
    bool HasReportOfType(quarn::Ref<quarn::SystemType> type);
    quarn::Ref<LinkReport> FindReportOfType(quarn::Ref<quarn::SystemType> type);
    quarn::Ref<LinkReport> FindOtherReport();
    void DismissReportsOfType(quarn::Ref<quarn::SystemType> type, quarn::Ref<quarn::Object> subject);
    void ClearValidation();
    void ClearValidationAt(quarn::Ref<Station> station);
    void ReportInvalid(quarn::Ref<LinkReport> report);

    quarn::Ref<quarn::String> ToString() override;

    // Described in Link.cpp.
    QUARN_CLASS("Game", Link, quarn::Object);

private:
    bool HasGame();
    quarn::Ref<quarn::Object> GetGame();
    quarn::Ref<LinkValidator> GetValidator();
    // The view's depth for links under change, unless the world is in
    // preset mode.
    void TakeChangeDepth();
    void AppendCurveTracks(quarn::Ref<LinkEnd> end, bool atFront, std::int32_t& stopIndex);
};

}  // namespace Game
