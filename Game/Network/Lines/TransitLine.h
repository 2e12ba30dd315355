#pragma once
// TransitLine: one coloured line of the player's network: its colour slot,
// its links (in creation order; the chain order is given by the joints
// between link ends), its loop end when it is closed into a loop, its two
// end caps and the trains on it.
//
// Index: the fields, the line the player starts at a station, the making
// of new links, the colour, the queries, events, retiring and destruction
// (TransitLine.cpp); the trains and the stock (TransitLineTrains.cpp); the
// chain upkeep of edits: commits, FinishEdit, caps, the link passes and the
// Retired stretches trains still run over (TransitLineChain.cpp); the saved
// record (StoredLine).
//
// Contract:
// - The world runs MoveTrains on every line, then Update; a line whose
//   Update answers false is finished and the world removes it.
// - Line events (kind 32) go to the sound side through SoundHooks, never
//   while the world is not audible, nor for a retiring line whose colour a
//   live line holds again.
// - What the line asks of its game (stock, the first locomotive type, the
//   network refresh, the action log, the line panel) goes through
//   GameControllerHooks; a world without a game asks nothing.
// - The chain is valid between edits: every link has stations at both
//   ends, consecutive links are joined, an open line has a cap at each end,
//   a loop one at its loop end. Retired links stay while a train is on
//   them or still has to run over them (PruneRetired, every Update).
//
// - The colour slot is colorOverride when set, else index; a line drawn
//   while no slot was free (slot -1) draws in the palette's no-slot colour
//   (entry 9, through the shared palette query).
// - The assertions of ExtendFrom, SplitEnd and RemoveLink go to the debug
//   log; the operation goes on.
// Main thread only.

#include <cstdint>

#include "Game/Network/Links/DirectedLink.h"
#include "Game/Network/Links/LinkKind.h"
#include "Game/Network/World/TouchTarget.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Carriage;
class LineEndLink;
class Link;
class LinkEnd;
class LinkPath;
class Station;
class StoredLine;
class TimeStep;
class Train;
class TrainSpec;
class WorldController;

class TransitLine final : public quarn::Object, public TouchTarget
{
public:
    using Color32 = OmbraEngine::Color32;
    using LinkList = quarn::List<quarn::Ref<Link>>;
    using CapArray = quarn::Array<quarn::Ref<LineEndLink>>;
    using TrainList = quarn::List<quarn::Ref<Train>>;

    // The palette entry of a line without a colour slot.
    static constexpr std::int32_t kNoSlotPaletteEntry = 9;
    // Line-event codes, as the line and its editor post them.
    static constexpr std::int32_t kEventStarted = 1;
    static constexpr std::int32_t kEventEndPickedUp = 2;
    static constexpr std::int32_t kEventLoopOpened = 4;
    static constexpr std::int32_t kEventMiddleDrag = 8;
    static constexpr std::int32_t kEventStationAdded = 16;
    static constexpr std::int32_t kEventStationRemoved = 32;
    static constexpr std::int32_t kEventEditFinished = 64;
    static constexpr std::int32_t kEventMiddleDropped = 128;
    static constexpr std::int32_t kEventLinksChanged = 256;
    static constexpr std::int32_t kEventRetired = 512;
    static constexpr std::int32_t kEventRemoved = 1024;
    // The kind of every line event.
    static constexpr std::uint64_t kLineEventKind = 32;
    // Vehicle events of a placement: every placed vehicle, and a running one.
    static constexpr std::uint64_t kVehiclePlacedKind = 0x100000;
    static constexpr std::uint64_t kVehicleRunningKind = 0x400000;
    // Stock kinds: a line, the locomotive types, a carriage, a crossing.
    static constexpr std::int32_t kLineItem = 1;
    static constexpr std::int32_t kFirstLocomotiveType = 2;
    static constexpr std::int32_t kLastLocomotiveType = 4;
    static constexpr std::int32_t kCarriageItem = 6;
    static constexpr std::int32_t kCrossingItem = 7;
    // Most active trains on a line (train indexes 0-3).
    static constexpr std::int32_t kMaxTrains = 4;
    // A retiring line's trains re-tint over this many seconds.
    static constexpr float kRetireTintTime = 0.45f;
    // Half the line's drawn width: distances to a line are measured from
    // its edge. A grab reaches this far beyond it.
    static constexpr float kLineHalfWidth = 6.0f;
    static constexpr float kGrabReach = 25.0f;

    quarn::Ref<WorldController> world;
    std::int32_t index = -1;
    std::int32_t colorOverride = -1;
    std::int32_t zone = 0;
    quarn::Ref<LinkList> links;
    quarn::Ref<LinkEnd> loopEnd;
    float capWidth = 1.0f;
    quarn::Ref<CapArray> caps;
    bool retiring = false;
    // Set once the line has announced its removal, so that the world's
    // destruction of a finished retiring line does not announce it again.
    bool removalPosted = false;
    bool awaitingTrain = false;
    quarn::Ref<TrainList> trains;
    bool inEdit = false;
    bool startedByPlayer = false;
    std::int32_t pendingEventCode = 0;
    quarn::Ref<Station> pendingEventStation;
    // The player is about to give the line up (its HUD button is selected).
    bool removalPending = false;
    float weight = 1.0f;

    // A line the player starts at the station: one Dangling link, end 0
    // there.
    TransitLine(quarn::Ref<WorldController> owner, std::int32_t colourSlot, quarn::Ref<Station> station, bool byPlayer);
    // A saved line rebuilt in the world: its links with their joints and
    // loop, its caps (none for a line whose links are all Retired, or that
    // has none: it loads retiring), and the trains its record restores (a
    // train record that cannot be restored is reported and skipped). A
    // record that names a link end, loop or station the world cannot have
    // raises IOException naming the line or link before anything is made.
    TransitLine(quarn::Ref<WorldController> owner, quarn::Ref<StoredLine> stored);

    // ---- Links ----
    // A new Dangling link (the world's next link id) with end `whichEnd`
    // at the station.
    quarn::Ref<Link> CreateLinkAt(quarn::Ref<Station> station, std::int32_t whichEnd);
    // A new Dangling link continuing a Pending or Built link: before it
    // (atStart: the new end 1 at the link's end 0 station) or after it;
    // with `join`, the two touching ends are joined (the new end owns the
    // joint; the link's end takes it by its link's kind).
    quarn::Ref<Link> ExtendFrom(quarn::Ref<Link> link, bool atStart, bool join);
    // A new Dangling link with its end 1 (atEnd1) or end 0 at the station
    // of the same end of a Pending or Built link; no joint.
    quarn::Ref<Link> SplitEnd(quarn::Ref<Link> link, bool atEnd1);
    // Takes the link out of the list and destroys it (an end cap, not in
    // the list, is destroyed all the same).
    void RemoveLink(quarn::Ref<Link> link, bool animate);
    std::int32_t GetLinkCount() { return links->Count(); }
    quarn::Ref<Link> GetLink(std::int32_t i) { return (*links)[i]; }
    // The line's link of that id, or null.
    quarn::Ref<Link> FindLink(std::int32_t id);
    // The link at the head of the line's chain (its first link's chain
    // start); null for a line without links.
    quarn::Ref<Link> GetHeadLink();
    // True as soon as a second Dangling link is seen.
    bool HasDanglingLinks();
    // The points where a path crosses the line's Pending and Built links
    // that are not replaced, appended to `points` unless a point is there
    // already; the result counts the new ones. A link leaving one of the
    // path's end stations in the path's slot there runs beside it and is
    // passed over; at an end station it leaves in another slot, its
    // crossings within 36 of the station are where the two part, not
    // crossings, and are taken out again.
    std::int32_t CountCrossings(quarn::Ref<LinkPath> path, quarn::Ref<quarn::List<OmbraEngine::Vector2>> points);
    // Refused (nothing changes) while a link is Pending or Built; the line
    // and its Dangling links take the zone.
    void SetZone(std::int32_t value);
    // Link queries, in list order.
    std::int32_t CountLiveLinks();
    bool HasEditLinks();
    float GetBuiltLength();
    float GetDrawnLength();
    // A link that is neither Retired nor replaced ends at the station.
    bool ServesStation(quarn::Ref<Station> station);
    // A link that is not Retired ends at a station of that index.
    bool ServesStationIndex(std::int32_t stationIndex);
    bool IsOnTrackPosition(TrackPosition position);
    // The label point of the first Built link that has one; false with
    // (0, 0) when none has.
    bool FindLinePoint(OmbraEngine::Vector2& point);
    // A loop: the loop end's link. An open line: the first Built link
    // walked back (forward) along its joints; null without a Built link.
    quarn::Ref<Link> GetFirstLink();
    quarn::Ref<Link> GetLastLink();
    // The first link of the chain as the player sees it (Dangling links of
    // a drag included); the line's stations are listed from there.
    quarn::Ref<Link> FindChainStart();
    // The distance from the point to the nearest Pending or Built link's
    // path, less half the line's width and never below 0; -1 without one.
    float GetDistanceTo(OmbraEngine::Vector2 point);
    // The track position on a Pending or Built link nearest the point (the
    // first of equal distances); no track when there is none.
    TrackPosition GetNearestLinkPoint(OmbraEngine::Vector2 point);
    // The crossing point of the path with the line's live links nearest the
    // path's start (end, with `fromEnd`); false when there is none.
    bool GetNearestCrossing(quarn::Ref<LinkPath> path, bool fromEnd, OmbraEngine::Vector2& point);
    // A touch at the screen point within reach of a Built link starts a
    // middle drag on it through the game's line editor.
    void TryGrabNear(quarn::Ref<quarn::Object> controller, OmbraEngine::Vector2 screenPoint);
    // The line's touch handlers (a station's set): the touch-down grabs,
    // the panel handlers select and deselect it in the action recorder's
    // line panel, the rest do nothing.
    void OnTouchDown(quarn::Ref<quarn::Object> controller, OmbraEngine::Vector2 screenPoint)
    {
        TryGrabNear(controller, screenPoint);
    }
    void SelectInPanel(quarn::Ref<quarn::Object> controller);
    void DeselectInPanel(quarn::Ref<quarn::Object> controller);
    void OnTouchMoved(quarn::Ref<quarn::Object>, OmbraEngine::Vector2) {}
    void OnTouchUp(quarn::Ref<quarn::Object>, OmbraEngine::Vector2) {}
    // A drag moving onto or off the line tells the game (its asset drag).
    void OnHoverEnter(quarn::Ref<quarn::Object> controller);
    void OnHoverExit(quarn::Ref<quarn::Object> controller);
    std::int32_t GetTouchPriority() { return 0; }
    // As the game's touch handling drives it (TouchTarget): a press is the
    // touch-down, a drag the move, entering and leaving the hovers.
    void OnPress(quarn::Ref<quarn::Object> controller, float x, float y) override
    {
        OnTouchDown(controller, OmbraEngine::Vector2(x, y));
    }
    void OnDrag(quarn::Ref<quarn::Object> controller, float x, float y) override
    {
        OnTouchMoved(controller, OmbraEngine::Vector2(x, y));
    }
    void OnEnter(quarn::Ref<quarn::Object> controller, float, float) override { OnHoverEnter(controller); }
    void OnExit(quarn::Ref<quarn::Object> controller, float, float) override { OnHoverExit(controller); }

    // ---- Edit state, retiring and removal ----
    // The pending give-up the HUD's line button shows; stored only, for
    // whoever asks before the line goes.
    void SetRemovalPending(bool pending) { removalPending = pending; }
    bool IsRemovalPending() { return removalPending; }
    // On a change: the served stations that have appeared take the line's
    // mark (on) or lose it (off).
    void SetInEdit(bool on);
    bool IsInEdit() { return inEdit; }
    // The player deletes the line: a line without trains leaves the world
    // at once; otherwise it retires: its slot shows free, its line item goes
    // back to the stock, every link is Retired, the caps go, the trains
    // re-tint and drop their claims, and code 512 is posted.
    void Retire();
    // The whole line goes at once: code 1024, the stock and the slot, caps,
    // links and trains.
    void Destroy();
    void RemoveFromWorld();
    // The world's music weight of the line's colour; 1 without weights.
    // The line's share of the sound's level (1 unless set).
    float GetWeight() { return weight; }
    void SetWeight(float value) { weight = value; }
    // The line's links as text, for logs.
    quarn::Ref<quarn::String> GetDisplayName();
    bool IsAwaitingTrain() { return awaitingTrain; }
    void SetCapWidth(float value) { capWidth = value; }
    // Every link lays itself out again at its next refresh.
    void ClearLinkGeometry();
    // Each cap shows or hides itself by its own test.
    void RefreshCapVisibility();
    void SetCapsVisible(bool visible);

    // ---- Events ----
    // A line event (kind 32) with the code, about the station (may be
    // null), stamped with the audio clock.
    void PostEvent(std::int32_t code, quarn::Ref<Station> station);
    // The code and station to post at the end of the next Update.
    void SetPendingEvent(std::int32_t code, quarn::Ref<Station> station)
    {
        pendingEventCode = code;
        pendingEventStation = station;
    }
    // Code 16, then every train's running state.
    void ResendSoundState();

    // ---- The chain upkeep of edits (TransitLineChain.cpp) ----
    // Joins the stretch of Pending links into the chain between linkBefore
    // and linkAfter (either may be null), retiring what it replaces; false
    // without a Pending link.
    bool CommitPending(quarn::Ref<Link> linkBefore, quarn::Ref<Link> linkAfter);
    // CommitPending and every Pending link Built; without a Pending link
    // the edit is dropped instead.
    void Commit(quarn::Ref<Link> linkBefore, quarn::Ref<Link> linkAfter);
    // Every Pending link removed, every replaced mark cleared.
    void DropPending();
    // Every replaced link becomes Retired and loses its mark.
    void RetireReplaced();
    // Closes an edit: nothing while a link has a free end; else Pending
    // becomes Built, the loop closes at `loopLink` (the first or last
    // link), caps and links are refreshed, and with `placeTrain` a line
    // without trains gets one from the stock (awaitingTrain for a line
    // drawn from scratch when the stock has none).
    void FinishEdit(bool startAtEnd1, quarn::Ref<Link> loopLink, bool placeTrain, bool randomPlacement);
    // At most one Dangling link, at the chain's start or end; every other
    // live link with stations at both ends.
    bool IsChainValid();
    // Caps that match the chain: a loop one at its loop end, an open line
    // one at each end.
    void RefreshCaps();
    void RemoveCap(quarn::Ref<LineEndLink> cap, bool animate);
    // The first cap with an end at the station is removed; false when none.
    bool RemoveCapAtStation(quarn::Ref<Station> station);
    // Every link's and cap's refresh, then every one's finishing step.
    void RefreshLinks();
    // Retired links no train is on or still has to run over are removed,
    // and the trains' retired routes are joined to the live line.
    void PruneRetired();
    // The Retired stretch a train on a Retired link has to run to get back
    // onto the live line (the cheaper way round with `bothWays`, forward on
    // a tie); null when it is not on a Retired link or never gets back.
    quarn::Ref<DirectedLinkList> FindTrainPath(quarn::Ref<Train> train, bool bothWays);
    // The directed link ends at a station where a Built link of the line
    // leaves, or exactly one link of the current edit.
    bool ReachesLiveLine(DirectedLink directed);

    // ---- Colour ----
    quarn::Ref<WorldController> GetWorld() { return world; }
    std::int32_t GetIndex() { return index; }
    std::int32_t GetZone() { return zone; }
    bool IsRetiring() { return retiring; }
    std::int32_t GetColorSlot() { return colorOverride != -1 ? colorOverride : index; }
    // The drawing colour: the slot's theme entry (its retired variant while
    // the line retires), or the no-slot colour.
    Color32 GetColor();
    // The slot's theme entry, or the no-slot colour.
    Color32 GetColor32();
    // The slot's retired variant, or the no-slot colour.
    Color32 GetRetiredColor();

    // ---- Trains ----
    std::int32_t GetTrainCount() { return trains->Count(); }
    quarn::Ref<Train> GetTrain(std::int32_t i) { return (*trains)[i]; }
    // One of the line's trains stands at the station.
    bool HasTrainCallingAt(quarn::Ref<Station> station);
    // The line is closing: it has links and every one is Retired. Its
    // trains empty at their next stop and are taken off.
    bool AllLinksKind8();
    // The summed length of the line's end caps (the stubs past its last
    // stations), what the trains' terminus spacing is measured against.
    float GetEndLinkLength();
    // The lowest train index no train uses; when all four are used, the
    // lowest used only by trains whose locomotive is leaving; else -1.
    std::int32_t NextFreeTrainIndex();
    // The player places a vehicle of stock type `type` (2-4 locomotives, 6 a
    // carriage) at the position (no track: the best free spot), or moves
    // `vehicle` (null: a new one from the stock). True when placed.
    bool DeployVehicle(std::int32_t type, TrackPosition position, bool reversed, quarn::Ref<Carriage> vehicle,
                       bool postEvents);
    // A new train of a locomotive type at the position, or at the best free
    // spot with its direction chosen; null without a track to start on.
    quarn::Ref<Train> AddTrain(std::int32_t type, TrackPosition position, bool reversed,
                               quarn::Ref<Train> replacedTrain, float delay);
    // A carriage for the train nearest the position, else the given
    // vehicle's train's neighbour, else the shortest train.
    quarn::Ref<Carriage> AddCarriage(quarn::Ref<Train> train, TrackPosition position, quarn::Ref<Carriage> vehicle,
                                     float delay);
    // Takes the train off; in a game a running train's vehicles go back to
    // the stock and its locomotive to the first line awaiting one.
    void RemoveTrain(quarn::Ref<Train> train, bool animate);
    // The train nearest the position, skipping `excluded` and trains with a
    // leaving vehicle; null off the line.
    quarn::Ref<Train> FindTrainNear(TrackPosition position, quarn::Ref<Train> excluded);
    std::int32_t CountActiveTrains();
    std::int32_t CountCarriages();
    std::int32_t GetPassengerCount();
    bool HasTrainHeadingTo(quarn::Ref<Station> station);
    // The stock items the line uses, by kind (0 for a retiring line).
    std::int32_t CountAssets(std::int32_t kind);
    // Takes from the stock what the line uses; true when every take worked.
    bool ClaimAssets();
    // Near one of the slow-down points of the position's link (its
    // crossings with other lines).
    bool IsNearSlowPoint(TrackPosition position);
    // The trains' frame (TransitLineTrains.cpp): MoveTrains refreshes the
    // links and caps, then runs every train's approach decision; Update
    // then runs every train's motion and stop service, and a train whose
    // update says so is taken off (its vehicles fade, it leaves its link)
    // and the walk goes on at the same index. LookAhead runs every train's
    // beat-driven stop service.
    void MoveTrains(quarn::Ref<TimeStep> step);
    // The trains' stop step (a finished train is taken off), the Retired
    // links pruned and the pending event posted (256 when the link count
    // changed and nothing was pending). False for a retiring line whose
    // last train has finished: code 1024 is posted and the world removes
    // the line.
    bool Update(quarn::Ref<TimeStep> step);
    void LookAhead(float lookAhead);
    // Posts the running event of every train on the move, for the sound
    // side to learn of them when the clock starts.
    void PostStartEvents();

    // ---- Loop and caps ----
    bool IsLoop() { return bool(loopEnd); }
    quarn::Ref<LinkEnd> GetLoopEnd() { return loopEnd; }
    quarn::Ref<Station> GetLoopStation();
    // The colour slot drawn instead of index (-1: none); re-tints on a change.
    void SetColorOverride(std::int32_t slot);
    // Links and caps re-colour (over the standard fade time when
    // `animate`), then the trains re-tint.
    void ApplyColor(bool animate);
    // Cap slot 0 (before the first link) or 1 (after the last); may be null.
    quarn::Ref<LineEndLink> GetCap(std::int32_t i);
    float GetCapWidth() { return capWidth; }

    // ---- Stored form ----
    // The line's saved record: null for a retiring line unless
    // `includeAll`. It holds the loop when the line is one, the records of
    // its Built links (of every link that yields one with `includeAll`) and,
    // `withTrains`, the records of the trains whose locomotive is not held.
    quarn::Ref<StoredLine> ToStored(bool includeAll, bool withTrains);

    // Described in TransitLine.cpp.
    QUARN_CLASS("Game", TransitLine, quarn::Object);

private:
    quarn::Ref<Link> NewLink();
    Color32 NoSlotColor();
    void RestoreJoints(quarn::Ref<StoredLine> stored);
    // A live link of the line's own chain: not Retired, not replaced, no
    // cap.
    bool IsChainMember(const quarn::Ref<Link>& link);
    // The chain upkeep's steps.
    static void JoinOwn(quarn::Ref<LinkEnd> a, quarn::Ref<LinkEnd> b);
    static void JoinCapEnd(quarn::Ref<LinkEnd> capEnd, quarn::Ref<LinkEnd> lineEnd);
    static quarn::Ref<LinkEnd> CapStationEnd(quarn::Ref<LineEndLink> cap);
    quarn::Ref<Link> FirstOfKind(LinkKind kind);
    static bool IsPendingLink(const quarn::Ref<Link>& link);
    void CloseLoop(quarn::Ref<Link> first, quarn::Ref<Link> last, quarn::Ref<Link> loopLink);
    void PlaceFirstTrain(std::int32_t type, bool startAtEnd1, bool randomPlacement, quarn::Ref<Link> first,
                         quarn::Ref<Link> last);
    quarn::Ref<TrainSpec> FindVehicleSpec(std::int32_t type);
    quarn::Ref<LineEndLink> NewCap();
    void RefreshLoopCap();
    void RefreshOpenCaps();
    quarn::Ref<DirectedLinkList> WalkToLiveLine(DirectedLink from);
    quarn::Ref<LinkEnd> FindBuiltEndAt(quarn::Ref<Station> station, std::int32_t endIndex);
    // The trains' steps.
    bool IsLocomotiveType(std::int32_t type) { return type >= kFirstLocomotiveType && type <= kLastLocomotiveType; }
    bool ChooseSpot(TrackPosition& position, bool& reversed);
    quarn::Ref<Train> ShortestTrain(quarn::Ref<Train> skipped);
};

}  // namespace Game
