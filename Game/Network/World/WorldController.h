#pragma once
// WorldController: one game world on one map: the stations, the lines with
// their links and trains, the map's areas, the clock, the map view and the
// world's seeded random source. The game controller builds one for each
// game in progress and links it with SetGame; menu backgrounds and map
// previews are built the same way without a game.
//
// Index: the fields, both constructors (a new world, and one rebuilt from
// a stored world), the id counters, the stations, the items and the music
// timing (WorldController.cpp); the frame with its hourly step, the sound
// and look passes, the statistics, the view switches, the theme, Reset and
// Destroy (WorldFrame.cpp); the lines, the insertion of an appearing
// station into the links that pass it, and the water (WorldNetwork.cpp);
// the framing, the hit test and the nearest line point (WorldFraming.cpp);
// the stored record (StoredWorld.cpp). The station spawner
// (StationSpawner), the link validator and the map view are the world's
// own; the map's area features are MapRegions. The line weights (the
// music's, on the presentation floor) are held as a plain object and asked
// through LineWeightsHooks.
//
// Contract:
// - A world reads the application's UI scale, layout mode and aspect ratio
//   (ApplicationHooks) and the scene framework's stage size while it frames
//   its view, from its construction on: build it once the application and
//   the framework have started.
// - Its game (null for a world without one) is held as a plain object: the
//   world asks it for its zoom schedule and its fixed-aspect flag only
//   through GameControllerHooks.
// - Ids: each Take*Id returns the counter and counts it on; station ids
//   follow TakeStationId, the rule AddStation takes them by. A world
//   rebuilt from a stored one counts on past every stored station, link
//   and passenger id.
// - The game runs, each frame: UpdateSounds, UpdateStationLooks,
//   RebuildConnections, then Update, which advances the clock itself.
// - After Destroy the world is empty and its frame does nothing.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/SlotAndLane.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/LineWeightsHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/StationSpawner.h"
#include "Game/Simulation/Stations/Station.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Link;
class LinkPath;
class LinkValidator;
class MapRegion;
class StoredLine;
class StoredWorld;
class TimeStep;
class Track;
class TrackSpan;
class TransitLine;

// A link that passes an appearing station, with the slot and lane the new
// link from its end 0 takes at the station (towardEnd1) and those the new
// link on to its end 1 takes there (towardEnd0).
class OverlappedLink final : public quarn::Object
{
public:
    quarn::Ref<Link> link;
    std::int32_t slotTowardEnd1 = 0;
    std::int32_t laneTowardEnd1 = 0;
    std::int32_t slotTowardEnd0 = 0;
    std::int32_t laneTowardEnd0 = 0;

    OverlappedLink(quarn::Ref<Link> passing, SlotAndLane towardEnd1, SlotAndLane towardEnd0)
        : link(passing), slotTowardEnd1(towardEnd1.slot), laneTowardEnd1(towardEnd1.lane),
          slotTowardEnd0(towardEnd0.slot), laneTowardEnd0(towardEnd0.lane)
    {
    }
    SlotAndLane GetTowardEnd1() { return SlotAndLane(slotTowardEnd1, laneTowardEnd1); }
    SlotAndLane GetTowardEnd0() { return SlotAndLane(slotTowardEnd0, laneTowardEnd0); }

    // Described in WorldNetwork.cpp.
    QUARN_CLASS("Game", OverlappedLink, quarn::Object);
};

class WorldController final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using Rect = OmbraEngine::Rect;

    // The design area every map is laid out on, in map units, centred on the
    // origin (y up).
    static constexpr float kMapWidth = 2048.0f;
    static constexpr float kMapHeight = 1536.0f;
    // The aspect of the view area: the largest 4:3 area inside the stage.
    static constexpr float kViewAspect = 1.3333334f;
    // Element scale on phone layouts: never above this when zoomed out.
    static constexpr float kMaxElementScale = 1.5f;
    // One game hour in game time, the beat grid's unit; beats per hour of
    // the beat reference while the map has no line weights.
    static constexpr float kHourLength = 0.8333333f;
    static constexpr std::int32_t kBeatsPerHour = 2;
    // The beat length (in hours) and the group count of a world without
    // line weights.
    static constexpr float kBeatLength = 0.5f;
    static constexpr std::int32_t kBarsPerGroup = 1;
    // The kinds of the game's item tally.
    static constexpr std::int32_t kTallyKinds = 10;
    // Appearances (1) and shape changes (0x8000) sound this much ahead of
    // their beat.
    static constexpr std::uint64_t kEarlyEventKinds = 0x8001;
    static constexpr float kEarlyEventLead = 0.0314f;
    // Insets of the HUD-free rectangle, in points at scale 1.
    static constexpr float kHudInsetLeft = 110.5f;
    static constexpr float kHudInsetRight = 97.5f;
    static constexpr float kHudInsetBottom = 32.5f;
    static constexpr float kHudInsetTop = 48.75f;
    // The HUD's corner boxes, in points at zoom 1.
    static constexpr float kTopLeftBoxSide = 80.0f;
    static constexpr float kTopRightBoxWidth = 220.0f;
    static constexpr float kTopRightBoxHeight = 100.0f;

    using StationList = quarn::List<quarn::Ref<Station>>;
    using LineList = quarn::List<quarn::Ref<TransitLine>>;
    using FeatureList = quarn::List<quarn::Ref<MapRegion>>;
    using PointList = quarn::List<Vector2>;

    quarn::Ref<MapDefinition> map;
    // The world's link to its music (LineWeights, reached through
    // LineWeightsHooks); null while the world has none.
    quarn::Ref<quarn::Object> lineWeights;
    std::int32_t nextStationId = 1;
    std::int32_t nextPeepId = 1;
    std::int32_t nextLinkId = 1;
    std::int32_t nextTrainId = 1;
    std::int32_t nextVehicleId = 1;
    quarn::Ref<StationList> stations;  // appeared or not, in creation order
    quarn::Ref<LineList> lines;        // in creation order
    // One per area feature of the map, in the map's order; the optional
    // ones show only while the detail layer is on.
    quarn::Ref<FeatureList> features;
    bool presetMode = false;
    // The render variant of the world's mesh nodes: 0 in games (the game's
    // draw layers), 1 in the worlds of map snapshots (their own target).
    std::int32_t variant = 0;
    quarn::Ref<MapView> view;
    Vector2 viewOffset;  // the position last given to the view
    Vector2 focus;       // framing factors inside the map's focus range
    Vector2 panOffset;
    float zoom = 0.0f;
    bool openingEventPosted = false;
    quarn::Ref<GameClock> clock;
    quarn::Ref<quarn::Object> game;  // null for a world without a game
    bool restoring = false;
    std::int32_t stationStepPhase = 0;
    quarn::Ref<StationSpawner> spawner;
    quarn::Ref<LinkValidator> validator;
    bool connectionsDirty = false;
    bool detailShown = false;
    bool networkShown = true;
    bool zonesShown = false;
    // Statistics since the last reset (deliveredTotal: the whole game).
    std::int32_t deliveredSinceReset = 0;
    std::int32_t deliveredTotal = 0;
    std::int32_t spawnedPassengers = 0;
    std::int32_t peakPassengers = 0;
    std::int32_t deliveryCount = 0;
    float journeyTimeSum = 0.0f;
    float ageSum = 0.0f;
    std::int32_t transferSum = 0;
    std::int32_t peakCapacity = 0;
    std::int32_t peakCarried = 0;
    std::int32_t peakOvercrowding = 0;
    float peakNetworkLength = 0.0f;
    std::int32_t lastHour = 0;
    float beatTime = 0.0f;
    std::int32_t beatIndex = 0;
    bool soundEnabled = true;
    quarn::Ref<SeededRandom> random;
    float elementScale = 1.0f;  // size factor of stations and vehicles
    float lineScale = 0.0f;     // size factor of lines, from elementScale
    Vector2 stationCentroid;
    // Refilled by CollectLineCandidates.
    quarn::Ref<PointList> candidateBuffer;
    // The one-passenger-per-vehicle transfer rule; off without rules.
    bool perVehicleTransfer = false;
    // Something of the network changed (a train crossed a Retired link).
    bool networkChanged = false;
    bool destroyed = false;
    // The detail meshes' nodes, built the first time the detail layer shows.
    quarn::Ref<quarn::List<quarn::Ref<SceneNode>>> detailNodes;
    // The spawner's zone points while the zone overlay is on, in the view's
    // overlay layer.
    quarn::Ref<SceneContainer> zoneOverlay;
    static constexpr std::int32_t kZoneOverlayLayer = 14;

    // A new world on the map, framed at random from its random source (a
    // new one with a fresh seed when none is given) at zoom 1.
    WorldController(quarn::Ref<MapDefinition> worldMap, quarn::Ref<SeededRandom> source, std::int32_t renderVariant,
                    bool preset);
    // The world of a resumed game, rebuilt from its stored record: the
    // clock, the framing factors, the spawner's state, every station and
    // every line in the record's order, the delivered total; every id
    // counter stands above the ids the record holds. The view is set at zoom
    // 0 and the station centroid stays (0, 0) until the game applies its
    // zoom schedule and centroid. A record without a map (its map id is
    // unknown) raises InvalidOperationException before anything is built; a
    // record whose lines name stations or links it does not hold raises
    // IOException (TransitLine's stored constructor). Either way no world
    // is handed out, and the game discards the save.
    WorldController(quarn::Ref<quarn::Object> owner, quarn::Ref<StoredWorld> stored);

    void SetGame(quarn::Ref<quarn::Object> value) { game = value; }

    // ---- Ids ----
    std::int32_t TakePeepId() { return nextPeepId++; }
    std::int32_t TakeLinkId() { return nextLinkId++; }
    std::int32_t TakeTrainId() { return nextTrainId++; }
    std::int32_t TakeVehicleId() { return nextVehicleId++; }
    // The id of a new station asked for with `id` (-1: the next one); the
    // counter then stands one above the larger of itself and the id, so an
    // id below it still counts it on.
    std::int32_t TakeStationId(std::int32_t id);

    // ---- Stations ----
    // A new station of shape `type` (appearance hour stamp `hour`; `animate`
    // plays its appear animation when it is there at once; `noShape` draws
    // no shape), with id `id` (-1: the next one), placed at `position` and
    // appended; its position is marked used in every spawner zone; one that
    // has appeared at once is inserted into the lines passing it.
    quarn::Ref<Station> AddStation(std::int32_t type, std::int32_t hour, bool animate, std::int32_t id, bool noShape,
                                   Vector2 position);
    // A new list of the appeared stations of the shape, in list order.
    quarn::Ref<StationList> GetStationsOfType(std::int32_t type);
    // The first station whose key (its map label) is `key`, else null.
    quarn::Ref<Station> FindStationByKey(quarn::Ref<quarn::String> key);
    // The first marked station, else null.
    quarn::Ref<Station> FindMarkedStation();
    // Takes the stations that have not appeared off the end of the list
    // (their positions freed, their nodes removed), then has the spawner
    // plan again from hour `upTo` (-1: from the earliest removed station's
    // hour).
    void RemoveUnappearedStations(std::int32_t upTo);
    // The map's preset stations of a game's start (nothing with `skip`, or
    // in a game whose spawning is off): each at its fixed position with its
    // label and rotation, else where the spawner places one of its shape;
    // then the station centroid, and in a game the spawner's schedule.
    void SpawnPresetStations(bool skip, std::int32_t unused);
    bool HasStationOfType(std::int32_t type);
    // A new list of the appeared stations' types, in list order with
    // duplicates; with `withSecondary` also each one's first shape when it
    // has changed since.
    quarn::Ref<quarn::List<std::int32_t>> GetVisibleStationTypes(bool withSecondary);
    // Splits every Pending or Built link of a line not retiring whose path
    // passes within 1 of the appearing station into two links through it
    // (committed into the line's chain, the old link retired); true.
    // False, and nothing changed, while a line passing it has links in
    // edit (Dangling or Pending).
    bool InsertStationIntoLines(quarn::Ref<Station> station);
    // Whether the station could appear now: false while a line passing it
    // is being edited (InsertStationIntoLines would refuse it).
    bool CanInsertStation(quarn::Ref<Station> station);
    // The appeared stations: how many, and the n-th in list order (null
    // past the end).
    std::int32_t CountVisibleStations();
    quarn::Ref<Station> GetVisibleStation(std::int32_t n);
    Vector2 GetStationCentroid() { return stationCentroid; }
    void SetStationCentroid(Vector2 value) { stationCentroid = value; }

    // ---- Lines and water (WorldNetwork.cpp) ----
    std::int32_t GetLineCount() { return lines->Count(); }
    quarn::Ref<TransitLine> GetLine(std::int32_t i) { return (*lines)[i]; }
    // The first line that is not retiring with the colour slot, else null.
    quarn::Ref<TransitLine> FindLineByColour(std::int32_t slot);
    // Takes the line out of the list and destroys it (TransitLine::Destroy).
    // The colour slot for a new line: `preferred` when it is free (or when
    // no slot is free, or in a game whose stock holds no line), else the
    // first free slot.
    std::int32_t PickLineColour(std::int32_t preferred);
    // A new line started at the station, appended to the lines; in a game it
    // takes a line from the stock, and without one its slot is -1.
    quarn::Ref<TransitLine> CreateLine(quarn::Ref<Station> firstStation, std::int32_t preferredColour, bool byPlayer);
    // A saved line rebuilt in the world and appended (TransitLine's stored
    // constructor, which raises IOException for a record it refuses).
    quarn::Ref<TransitLine> AddStoredLine(quarn::Ref<StoredLine> stored);
    // Every loop line shows or hides its end caps by their own test.
    void RefreshLoopCaps();
    void RemoveLine(quarn::Ref<TransitLine> line);
    // The line notifications, forwarded to the game (ignored without one):
    // the line changed (its slot shows as used), its end changed (its slot
    // shows free), it was removed.
    void NotifyLineChanged(quarn::Ref<TransitLine> line);
    void NotifyLineEndChanged(quarn::Ref<TransitLine> line);
    void NotifyLineRemoved(quarn::Ref<TransitLine> line);
    // False while sound is off; else the game's audible state (true without
    // a game).
    bool IsAudible();
    void SetSoundEnabled(bool on) { soundEnabled = on; }
    // The points where the path crosses the world's lines, each once (every
    // line adds its crossings, TransitLine::CountCrossings), in the shared
    // buffer (valid until the next call).
    quarn::Ref<PointList> CollectLineCandidates(quarn::Ref<LinkPath> path);
    // 1 inside the map's water outline, else 0; 0 without an outline.
    std::int32_t GetZoneAt(float x, float y);
    // The path crosses the water outline; false without one.
    bool IsOverWater(quarn::Ref<LinkPath> path);
    // The first point where the path meets the water outline (from its end
    // with `fromEnd`); false with (0, 0) without one.
    bool FindWaterCrossing(quarn::Ref<LinkPath> path, bool fromEnd, Vector2& point);
    using SpanList = quarn::List<quarn::Ref<TrackSpan>>;
    // The water crossing of a link's run of tracks (first to last, in
    // travel order from the last with `backward`) as one crossing span:
    // from the first crossing point in travel order, to the last one when
    // their number is even (null when that span is shorter than 12), open
    // to the end of travel when it is odd; null without water or crossings.
    quarn::Ref<TrackSpan> CreateCrossing(quarn::Ref<Track> first, quarn::Ref<Track> last, bool backward);
    // The stretches where the link of `first` runs close past the appeared
    // stations that do not serve its line and are at neither of its ends,
    // merged in travel order; null when there are none.
    quarn::Ref<SpanList> CollectStationDetours(quarn::Ref<Track> first, quarn::Ref<Track> last, bool backward);

    // ---- Music timing ----
    // The game time of beat (or hour stamp) `beat`: in mode 1 counted from
    // the beat reference, else beat x 0.8333333; with line weights the
    // music's swing for (beat, flags, a, b) is added, in hours; outside mode
    // 1 an event of kinds 1 or 0x8000 (appearances and shape changes)
    // sounds 0.0314 earlier, ahead of the beat it lands on.
    float TimeOfBeat(std::int32_t beat, std::int32_t mode, std::uint64_t flags, std::int32_t a, std::int32_t b);
    void SetBeatReference(std::int32_t beat, float time)
    {
        beatIndex = beat;
        beatTime = time;
    }
    // The beat of the music's grid (beats of the line weights' beat length
    // in hours, grouped by their group count; half hours without line
    // weights) that the clock time plus `lookAhead` falls in, counted from
    // the beat reference.
    std::int32_t BeatAtTime(float lookAhead);

    // ---- The frame of the model (WorldFrame.cpp) ----
    // One frame, in this order: the clock advances by the step; the line
    // weights' step; the link validator's check; every line's trains'
    // approach decisions (MoveTrains); every line's step
    // (TransitLine::Update), a line answering false removed and destroyed
    // at once, the walk going on at the same index; every station's step; in
    // a game whose spawner runs, unless `replayed`, the spawner's demand
    // ticks; and the hourly statistics step when the hour of day
    // (trunc(fmod(t, 20) / 20 x 24)) differs from the last one. Once the
    // game is over the frame runs on the step paused: no game time passes
    // in it (the clock stands, no train moves, no countdown runs).
    void Update(quarn::Ref<TimeStep> step, bool replayed);
    // The frame's sound pass with the look-ahead `window` (game time): the
    // opening event (kind 4096, once per world), every station's
    // ScheduleAhead in list order (queue ticks only in the look step's
    // phase 0 and while the game is not paused; warning pulses unless the
    // game suppresses them), then every line's trains' stop service.
    void UpdateSounds(float window);
    // The validator's frame end, then, unless the game is paused, the
    // stations' look step: phase 0 runs every station's hop 1, phase 1 hop
    // 2; the phase then counts on (mod 4), only while the game runs.
    void UpdateStationLooks(quarn::Ref<TimeStep> step);
    // The opening event's kind.
    static constexpr std::uint64_t kOpeningEvent = 4096;
    bool IsPerVehicleTransfer() { return perVehicleTransfer; }
    void SetPerVehicleTransfer(bool on) { perVehicleTransfer = on; }
    void MarkNetworkChanged() { networkChanged = true; }
    bool IsNetworkChanged() { return networkChanged; }
    void ClearNetworkChanged() { networkChanged = false; }

    // ---- Passengers ----
    // The map's passenger rate: its base rate, in a game times the station
    // spawner's demand factor.
    float GetSpawnRate();
    // The game's state, as the stations read it. GetGameExtra: the grace
    // beyond capacity (the game's station switch value; 0 without a game).
    // IsGameLive: whether the capacity rule applies: never while the world
    // is rebuilt from a stored one, else in game mode 1 or with the game's
    // first station switch cleared, and always without a game. The mode
    // tests compare the game mode with 1 and answer false without a game:
    // IsPlainMode (not 1), IsModeOne and IsModeOneForSpawnRate (the station
    // spawner's demand rate).
    std::int32_t GetGameExtra();
    bool IsGameLive();
    bool IsPlainMode();
    bool IsModeOne();
    bool IsModeOneForSpawnRate() { return IsModeOne(); }
    // A passenger delivered with its transfers, riding time and age: the
    // game scores it, the statistics count it.
    void RecordDelivery(std::int32_t transfers, float journeyTime, float age);
    void RecordSpawn() { ++spawnedPassengers; }
    // The statistics since the last reset back to 0 (the game's delivered
    // total stays), every passenger's timer restarted at the clock time.
    void ResetStatistics();
    std::int32_t GetDeliveredSinceReset() { return deliveredSinceReset; }
    std::int32_t GetDeliveredTotal() { return deliveredTotal; }
    std::int32_t GetSpawnedPassengers() { return spawnedPassengers; }
    std::int32_t GetPeakPassengers() { return peakPassengers; }
    std::int32_t GetDeliveryCount() { return deliveryCount; }
    float GetJourneyTimeSum() { return journeyTimeSum; }
    float GetAgeSum() { return ageSum; }
    std::int32_t GetTransferSum() { return transferSum; }
    std::int32_t GetPeakCapacity() { return peakCapacity; }
    std::int32_t GetPeakCarried() { return peakCarried; }
    std::int32_t GetPeakOvercrowding() { return peakOvercrowding; }
    float GetPeakNetworkLength() { return peakNetworkLength; }
    // Passengers waiting at stations plus those aboard every line.
    std::int32_t CountWaitingAndAboard();
    // The ages of the delivered passengers plus the current age of every
    // passenger waiting or aboard.
    float GetTotalPassengerAge();

    // ---- Items ----
    // The world's items: one of `kind` granted to the game's tally and
    // noted in its log; true (nothing without a game).
    bool GrantItem(std::int32_t kind);
    // After a start or a resume: the map's starting items granted (counted
    // as the map's), with `storedTally` every kind granted up to its stored
    // count; then every line takes its line item and every interchange its
    // interchange item. True when every claim succeeded; true without a
    // game.
    bool RestoreInventory(quarn::Ref<quarn::Array<std::int32_t>> storedTally);

    // ---- Switches (WorldFrame.cpp) ----
    // On a change: the map's detail meshes in view layer 0 (built once, in
    // the theme's main colour) and the optional features shown with them.
    void SetShowDetail(bool on);
    // Stations, lines and their layers (view layers 3, 4, 8, 9 and 10), and
    // every line's end caps.
    void SetShowNetwork(bool on);
    // On a change: the spawner's zone points drawn into an overlay in the
    // view's overlay layer (14), or the overlay cleared and taken off.
    void SetShowZones(bool on);
    bool IsDetailShown() { return detailShown; }
    bool IsNetworkShown() { return networkShown; }
    bool AreZonesShown() { return zonesShown; }
    // The view layers a game screen switches: 13 (the markers), 9 and 8
    // together (the halos and the line meshes), 1 (the features).
    void SetLayerVisible(std::int32_t layer, bool visible);
    // Every feature, station and line takes the map theme's colours again;
    // the validator takes the theme.
    void ApplyTheme();
    // A game restarting on the same world: ids from 1, every line and
    // station destroyed, clock, spawner, validator, line weights and
    // statistics back to their start, the framing drawn again.
    void Reset();
    // The world goes: its spawner detached, every line, station and feature
    // destroyed (their nodes leave the scene graph), the view's root taken
    // off its parent and the line weights destroyed. A second Destroy, and
    // an Update after it, do nothing.
    void Destroy();
    bool IsDestroyed() { return destroyed; }

    // ---- Accessors ----
    quarn::Ref<MapDefinition> GetMap() { return map; }
    quarn::Ref<MapTheme> GetTheme() { return map->GetTheme(); }
    std::int32_t GetLineColourCount() { return map->GetLineColourCount(); }
    quarn::Ref<MapView> GetView() { return view; }
    quarn::Ref<GameClock> GetClock() { return clock; }
    quarn::Ref<LinkValidator> GetValidator() { return validator; }
    quarn::Ref<StationSpawner> GetSpawner() { return spawner; }
    quarn::Ref<quarn::Object> GetLineWeights() { return lineWeights; }
    // Line weights on the music graph the map names, when the sound
    // director knows it (the menu's background world passes itself as
    // their owner, a game none); else the world keeps none. Whether it has
    // them now.
    bool CreateLineWeights(quarn::Ref<quarn::Object> owner);
    void SetLineWeights(quarn::Ref<quarn::Object> weights) { lineWeights = weights; }
    // The line weights back to their start (counters, voices, weights and
    // the graph's state); nothing without line weights.
    void ResetLineWeights()
    {
        if (lineWeights)
            g_LineWeightsHooks.Reset(lineWeights);
    }
    // The music weight of a line colour: 1 without line weights.
    float GetLineWeight(std::int32_t colour);
    // The line weights' two counters a saved game keeps (`which` 0 or 1):
    // 0 without line weights, and setting one then does nothing.
    std::int32_t GetLineWeightValue(std::int32_t which)
    {
        return lineWeights ? g_LineWeightsHooks.GetCounter(lineWeights, which) : 0;
    }
    void SetLineWeightValue(std::int32_t which, std::int32_t value)
    {
        if (lineWeights)
            g_LineWeightsHooks.SetCounter(lineWeights, which, value);
    }
    // The first station with the id, else null.
    quarn::Ref<Station> GetStationById(std::int32_t id);
    quarn::Ref<quarn::Object> GetGame() { return game; }
    float GetZoom() { return zoom; }
    float GetElementScale() { return elementScale; }
    float GetLineScale() { return lineScale; }
    Vector2 GetFocus() { return focus; }

    // The world as the saved game keeps it (StoredWorld.cpp): the clock
    // time, framing, centroid, spawner state and delivered total, every
    // station's record in list order, and the record of every line whose
    // record is not empty (a retiring line gives none).
    quarn::Ref<StoredWorld> BuildStoredWorld();

    std::int32_t GetVariant() { return variant; }
    bool IsPresetMode() { return presetMode; }
    void MarkConnectionsDirty() { connectionsDirty = true; }
    // Once the connections are marked dirty: every station's next-stop
    // entries (Station::AddTransfer) rebuilt from the routes the trains will
    // run. For every line that is not retiring and every placed train with a
    // lead that is not leaving, each directed link ahead on its route (the
    // route walk, first entry skipped when its link is Retired) whose two
    // ends are stations tells its start station that the far one is reached
    // by that train. The passengers' route search reads these entries.
    void RebuildConnections();
    // Asks each line in turn for a point (TransitLine::FindLinePoint) and
    // gives the first one with true; without one the point is (0, 0) and
    // the result false.
    bool TryGetLinePoint(Vector2& point);

    // ---- Framing (WorldFraming.cpp) ----
    // The largest 4:3 area inside the stage: its width (H x 4/3 when the
    // screen is wider than 4:3, else W) and height (W / (4/3) when it is
    // narrower, else H), in points.
    static float ViewWidth();
    static float ViewHeight();
    // fx, then fy, drawn from the random source across the map's focus
    // rectangle, more often near its edges than in its middle.
    void RandomiseFocus();
    // Zoom, view scale, view position and element scale for zoom z.
    void SetZoom(float z);
    // Nothing when e is the current element scale.
    void SetElementScale(float e);
    void SetFocus(float fx, float fy);
    void SetPanOffset(float x, float y);
    // The map point in the middle of the screen at view scale s, without
    // pan offset.
    Vector2 ComputeViewOffset(float s);
    void CentreViewOn(float x, float y, bool remember);
    void PanView(float dx, float dy);
    // a in 0..1.
    void SetMapAlpha(float a);
    // The map rectangle the whole stage covers.
    Rect GetVisibleMapRect();
    // The map rectangle the whole stage covers at zoom z without pan offset
    // (centred where the framing puts the view at that zoom); empty for a
    // view of no size or no scale.
    Rect GetVisibleRect(float z);
    // 0 at the screen's left edge, 1 at its right (clamped); 0.5 while the
    // stage has no width.
    float ScreenFractionX(float x, float y);
    // How close a map point is to the map point in the middle of the
    // screen: 1 within `radius` points on screen, falling linearly to 0 at
    // radius + range points (range below 0: 750). 1 for every point unless
    // the world's line weights attenuate (LineWeights::SetAttenuate).
    float ProximityFactor(float x, float y, float radius, float range);
    // Framing rectangles at game time t (below 0: now), at the game's
    // scheduled zoom (the world's own zoom without a game). A view of no
    // size or no scale gives empty rectangles.
    Rect VisibleRectAt(float t);
    Rect InnerRectAt(float t);
    // The part of the view the HUD leaves free both now and at the map's
    // end zoom.
    Rect SafeRectAt(float t);
    Rect TopLeftBoxAt(float t);
    Rect TopRightBoxAt(float t);

    // ---- Touches (WorldFraming.cpp) ----
    // Kinds a hit test looks for, as a bit set.
    static constexpr std::int32_t kHitStations = 1;
    static constexpr std::int32_t kHitLines = 2;
    static constexpr std::int32_t kHitCaps = 4;
    static constexpr std::int32_t kHitVehicles = 8;
    // The first line in edit, else null.
    quarn::Ref<TransitLine> GetEditedLine();
    // The element under the screen point: in the game's passenger-pick mode
    // the first passenger (waiting, then aboard) whose figure holds the
    // point; otherwise the nearest station, cap, vehicle or line of `kinds`
    // within its reach (a station's core, or `current` within its wider
    // reach, is taken at once; a later kind wins only when strictly
    // closer). `widePick` widens every reach by 30 (phones by 10 more);
    // with `preferEdited` only the edited line's caps, vehicles and path
    // count and any of them beats every station. Null when nothing is.
    quarn::Ref<quarn::Object> HitTest(std::int32_t kinds, bool widePick, quarn::Ref<Station> current, bool preferEdited,
                                      float x, float y);
    // Of the crossings every line proposes for the path
    // (TransitLine::GetNearestCrossing, from its end with `atEnd`), the one
    // nearest the path's end point chosen by `atEnd`; false with (0, 0)
    // when no line proposes one.
    bool FindNearestLinePoint(quarn::Ref<LinkPath> path, bool atEnd, Vector2& point);

    // Described in WorldController.cpp.
    QUARN_CLASS("Game", WorldController, quarn::Object);

private:
    using OverlapList = quarn::List<quarn::Ref<OverlappedLink>>;
    // The link's record when its path (straight, or bent at the corner of
    // its two end directions) passes within 1 of the point, tested at the
    // corner first, then on the part from end 0, then on the part to end 1;
    // else null.
    quarn::Ref<OverlappedLink> FindOverlap(quarn::Ref<Link> link, Vector2 point);
    // The Pending and Built links of the lines not retiring that pass it.
    quarn::Ref<OverlapList> FindOverlappedLinks(quarn::Ref<Station> station);
    void SplitAtStation(quarn::Ref<OverlappedLink> overlap, quarn::Ref<Station> station);
    // The lists, the clock and the id counters of a world about to be
    // built; the random source given, else a new one with a fresh seed.
    void StartFields(quarn::Ref<SeededRandom> source);
    void BuildFeatures();
    void RunHourlyStep();
    // Z(t): the game's scheduled zoom at t (below 0: now), else the world's.
    float FramingZoomAt(float t);
    bool IsFixedAspect();
    // The view position's offset for view scale s: ComputeViewOffset(s) x s.
    Vector2 ScaledViewOffset(float s);
    Rect VisibleRectAtZoom(float z);
    Rect HudFreeRectAtZoom(float z);
    // The area the corner boxes sit in at zoom b.
    Rect CornerAreaAtZoom(float b);
    bool AttenuatesWithDistance();
};

}  // namespace Game
