#pragma once
// TransitLine: one coloured line of the player's network: its colour slot,
// its links (in creation order; the chain order is given by the joints
// between link ends), its loop end when it is closed into a loop, its two
// end caps and the trains on it.
//
// What is here: the fields, the line the player starts at a station (its
// first Dangling link with end 0 there), the making of new links (at a
// station, continuing a link, or beside a link's end), the colour, the
// loop and cap queries, the link list and the saved record (StoredLine).
// Editing, upkeep, trains and events join with their own parts.
//
// - The colour slot is colorOverride when set, else index; a line drawn
//   while no slot was free (slot -1) draws in the palette's no-slot colour
//   (entry 9, through the shared palette query).
// - The assertions of ExtendFrom, SplitEnd and RemoveLink go to the debug
//   log; the operation goes on.
// Main thread only.

#include <cstdint>

#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class LineEndLink;
class Link;
class LinkEnd;
class LinkPath;
class Station;
class StoredLine;
class TimeStep;
class Train;
class WorldController;

class TransitLine final : public quarn::Object
{
public:
    using Color32 = OmbraEngine::Color32;
    using LinkList = quarn::List<quarn::Ref<Link>>;
    using CapArray = quarn::Array<quarn::Ref<LineEndLink>>;
    using TrainList = quarn::List<quarn::Ref<Train>>;

    // The palette entry of a line without a colour slot.
    static constexpr std::int32_t kNoSlotPaletteEntry = 9;

    quarn::Ref<WorldController> world;
    std::int32_t index = -1;
    std::int32_t colorOverride = -1;
    std::int32_t zone = 0;
    quarn::Ref<LinkList> links;
    quarn::Ref<LinkEnd> loopEnd;
    float capWidth = 1.0f;
    quarn::Ref<CapArray> caps;
    bool retiring = false;
    bool awaitingTrain = false;
    quarn::Ref<TrainList> trains;
    bool inEdit = false;
    bool startedByPlayer = false;
    std::int32_t pendingEventCode = 0;
    quarn::Ref<Station> pendingEventStation;

    // A line the player starts at the station: one Dangling link, end 0
    // there.
    TransitLine(quarn::Ref<WorldController> owner, std::int32_t colourSlot, quarn::Ref<Station> station, bool byPlayer);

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
    // Near one of the slow-down points of the position's link (its
    // crossings with other lines).
    bool IsNearSlowPoint(TrackPosition position);
    // The trains' frame (TransitLineTrains.cpp): every train's approach
    // decision first, then every train's motion and stop service; a train
    // whose update says so is taken off (its vehicles fade, it leaves its
    // link) and the walk goes on at the same index. LookAhead runs every
    // train's beat-driven stop service.
    void MoveTrains(quarn::Ref<TimeStep> step);
    void Update(quarn::Ref<TimeStep> step);
    void LookAhead(float lookAhead);
    // Posts the running event of every train on the move, for the sound
    // side to learn of them when the clock starts.
    void PostStartEvents();

    // ---- Loop and caps ----
    bool IsLoop() { return bool(loopEnd); }
    quarn::Ref<LinkEnd> GetLoopEnd() { return loopEnd; }
    quarn::Ref<Station> GetLoopStation();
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
};

}  // namespace Game
