#pragma once
// Station: one stop on the map of a game in progress: a shape (the symbol
// passengers travel to, a single-bit kind compared only for equality), a map
// position, the moment it appears, the link ends of the player's lines
// attached to it and the PeepQueue of passengers waiting there. The world
// makes every station (WorldController::AddStation), keeps it in its station
// list and steps it once per frame; passengers remember the stations they
// have been at and tell them apart by identity.
//
// Index:
// - fields, construction, appearance, shape changes, the upgrade, lines,
//   service gap, transfers, state changes, input and audio events
//   (Station.cpp);
// - nodes, layout, placement, colours and effects, the line halo and the
//   tap flash (StationDrawing.cpp, LineHalo.h, StationFlash.h);
// - the slots of attached link ends (StationSlots.cpp);
// - passenger spawning, the look-ahead, arrivals and boardings, queue
//   fading, pressure and the overflow push (StationSpawning.cpp);
// - the overflow countdown and the warning rings of a crowded or neglected
//   station (StationOverflow.cpp, OverflowTimer.h, StationWarning.h).
//
// Contract:
// - Construction places the station's nodes in the world's map view: the
//   station node in its station layer, the queue in its queue layer (once
//   appeared), effects in its effects layer, the halo in its halo layer.
// - An appearOrder of 0 means present from the start: appeared at once,
//   without a pre-appearance disc. Any other order is an hour stamp on the
//   world's beat grid (WorldController::TimeOfBeat, kind 1); a station whose
//   time has already passed (a restored game) is appeared at once too.
// - Appearance is one way; the shape may change any number of times;
//   isInterchange goes from false to true once.
// - ScheduleShapeChange records the change (pendingShape and its time) even
//   when it happens at once, so that a saved record names the shape the
//   station shows.
// - Queries of lines (GetLines, CountLines, ServesLine, HasLine) skip links
//   of kind Retired; IsTrainCalling and GetServiceGap count them.
//   GetTransferStations refills and returns one shared list.
// - Audio: every event goes to the sound director through g_SoundHooks
//   (Network/World/SoundHooks.h) at the audio clock plus an offset.
// - Calls into the game (a world with one) go through g_GameControllerHooks;
//   without a game the input handlers do nothing and upgrades are free.
// - AppearSoon and every spawn draw (the day's plan, the chance beyond
//   capacity, the pushed destinations, the line and start of a push) come
//   from the world's seeded source, so a replay repeats them.
// - Passengers: at most 18 are waiting or announced at once; beyond
//   capacity only the game's grace admits more (none without a game). A
//   passenger is in exactly one place: a plan of pendingSpawns, the queue,
//   or a vehicle.
// Main thread only.

#include <cstdint>

#include "Game/Network/World/TouchTarget.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class LineHalo;
class Link;
class LinkEnd;
class MapTheme;
class OverflowTimer;
class Peep;
class PeepQueue;
class PlannedPeep;
class SceneContainer;
class SceneNode;
class Station;
class StationFlash;
class StationRecord;
class StationWarning;
class TimeStep;
class Track;
class TrackSpan;
class Train;
class TransitLine;
class Tween;
class WorldController;

// One next stop the world noted at a station: `train` will travel the link
// from `station` to `from` (the world's next-stop table, rebuilt from the
// trains' routes; the passengers' route search and the network debug
// overlay read it).
class StationTransfer final : public quarn::Object
{
public:
    quarn::Ref<Station> station;
    quarn::Ref<Station> from;
    quarn::Ref<Train> train;

    StationTransfer(quarn::Ref<Station> at, quarn::Ref<Station> source, quarn::Ref<Train> by)
        : station(at), from(source), train(by)
    {
    }

    // Described in Station.cpp.
    QUARN_CLASS("Game", StationTransfer, quarn::Object);
};

class Station final : public quarn::Object, public TouchTarget
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using Color32 = OmbraEngine::Color32;
    using LinkEndList = quarn::List<quarn::Ref<LinkEnd>>;
    using LineList = quarn::List<quarn::Ref<TransitLine>>;
    using StationList = quarn::List<quarn::Ref<Station>>;
    using TransferList = quarn::List<quarn::Ref<StationTransfer>>;
    using DirectionList = quarn::List<std::int32_t>;
    using PlanList = quarn::List<quarn::Ref<PlannedPeep>>;

    // ---- Figures ----
    // Event kinds the station posts.
    static constexpr std::uint64_t kAppearEvent = 1;
    static constexpr std::uint64_t kOverflowEvent = 2;
    static constexpr std::uint64_t kSpawnEvent = 64;
    static constexpr std::uint64_t kOverCapacityEvent = 512;
    static constexpr std::uint64_t kShapeChangeEvent = 0x8000;
    static constexpr std::uint64_t kUpgradeEvent = 0x800000;
    static constexpr std::uint64_t kWarningPulseEvent = 0x20000000;
    // The interchange item of the game's tally.
    static constexpr std::int32_t kInterchangeItem = 8;
    static constexpr float kInterchangeSize = 1.5f;
    static constexpr float kHighlightSize = 1.65f;
    // Seconds and ease types of the size tweens and of fading shapes out.
    static constexpr float kGrowTime = 0.45f;
    static constexpr float kHighlightTime = 0.65f;
    static constexpr float kFadeTime = 0.45f;
    static constexpr float kAppearTime = 0.65f;
    // A touch within this distance of the station's centre is on it.
    static constexpr float kTouchRadius = 25.0f;
    static constexpr float kNeglectTime = 8.0f;
    // Passengers per row and the queue's cell spacing.
    static constexpr std::int32_t kMaxPerRow = 6;
    static constexpr float kQueueSpacingX = 18.0f;
    static constexpr float kQueueSpacingY = 20.0f;
    // The latest delay AppearSoon draws, game time.
    static constexpr float kAppearSoonSpread = 4.0f;
    // Spawning: at most this many waiting and announced at once; spawn
    // pressure steps and bounds; the decay of pressure with waiting
    // passengers; a push counts the plans due within this much game time.
    static constexpr std::int32_t kMaxAnnounced = 18;
    static constexpr float kBoardingPressureStep = 0.075f;
    static constexpr float kTransferPressureStep = 0.0f;
    static constexpr float kGiveUpPressureStep = -0.3f;
    static constexpr float kMinPressure = 0.3f;
    static constexpr float kMaxPressure = 5.0f;
    static constexpr float kPressureDecay = 0.03f;
    static constexpr float kPressureDecayBase = 0.9f;
    static constexpr float kPushSoonWindow = 3.0f;
    static constexpr std::int32_t kPushWalkLimit = 20;
    // The tweened properties ("get_"/"set_" accessors).
    static constexpr const char* kSizeProperty = "SizeScale";
    static constexpr const char* kAppearScaleProperty = "AppearScale";
    static constexpr const char* kWarningScaleProperty = "WarningScale";
    static constexpr const char* kThemeBlendProperty = "ThemeBlend";

    // ---- Fields, in declaration order ----
    quarn::Ref<WorldController> world;
    std::int32_t shape = 0;
    bool isInterchange = false;
    std::int32_t pendingShape = 0;
    float pendingShapeTime = -1.0f;
    bool pendingShapeAnnounced = false;
    std::int32_t initialShape = 0;
    std::int32_t appearOrder = 0;
    float appearTime = -1.0f;
    bool appeared = false;
    bool appearAnnounced = false;
    bool burstOnAppear = false;
    bool preAppearShown = false;
    quarn::Ref<Tween> preAppearTween;
    Vector2 position;
    float sizeScale = 1.0f;
    float warningScale = 1.0f;
    float appearScale = 1.0f;
    quarn::Ref<Tween> sizeTween;
    quarn::Ref<LinkEndList> linkEnds;
    quarn::Ref<DirectionList> blockedDirections;
    quarn::Ref<SceneContainer> node;
    quarn::Ref<SceneNode> shapeNode;
    quarn::Ref<SceneContainer> preAppearNode;
    quarn::Ref<SceneNode> preAppearDisc;
    bool shown = true;
    bool marked = false;
    bool hideShape = false;
    float themeBlend = 0.0f;
    quarn::Ref<PeepQueue> queue;
    float spawnFactor = 1.0f;
    float pressure = 1.0f;
    quarn::Ref<PlanList> pendingSpawns;
    std::int32_t spawnSkips = 0;
    bool spawningDisabled = false;
    std::int32_t lastSpawnDay = -1;
    bool pushed = false;
    bool overflowSoundPosted = false;
    bool controllerFlag = false;
    quarn::Ref<OverflowTimer> overflowTimer;
    quarn::Ref<StationWarning> warning;
    std::int32_t warningHourCount = 0;
    std::int32_t warningPeriod = 1;
    float neglectCountdown = kNeglectTime;
    bool neglected = false;
    std::int32_t lastScheduledHour = 0;
    float warningPulseTime = -1.0f;
    quarn::Ref<StationFlash> tapFlash;
    quarn::Ref<TransferList> transfers;
    quarn::Ref<LineHalo> lineHalo;
    quarn::Ref<quarn::Object> label;
    std::int32_t id = 0;

    // Refilled by GetTransferStations.
    static inline quarn::Ref<StationList> s_TransferStations;
    // The pressure decay's offset, computed once: -(0.03 x sqrt(0.9)).
    static inline float s_DecayOffset = 0.0f;
    static inline bool s_DecayOffsetComputed = false;

    // The world's AddStation makes stations; see the contract for the order.
    Station(quarn::Ref<WorldController> owner, std::int32_t stationShape, std::int32_t stationId, std::int32_t order,
            bool animate, bool noShape);
    // A station of a resumed game, rebuilt from its saved record: its
    // position, interchange size (1.5 at once), blocked directions, the
    // pre-appearance disc it had reached, its overflow countdown, a pending
    // shape change whose time has passed applied without an event, and its
    // waiting passengers in queue order (those bound for its own shape are
    // dropped: they would count as delivered). Whether it draws its shape
    // comes from the map's station definition at its position, which the
    // record does not keep. Stations, trains and passengers rebuilt earlier
    // keep their ids; the world raises its counters past them.
    static quarn::Ref<Station> Restore(quarn::Ref<WorldController> owner, quarn::Ref<StationRecord> record);

    // ---- Queries ----
    quarn::Ref<WorldController> GetWorld() { return world; }
    std::int32_t GetShape() { return shape; }
    std::int32_t GetId() { return id; }
    Vector2 GetPosition() { return position; }
    // The station carries the label of its map entry.
    bool HasExtraRecord() { return bool(label); }
    bool HasAppeared() { return appeared; }
    float GetAppearTime() { return appearTime; }
    std::int32_t GetAppearOrder() { return appearOrder; }
    bool IsInterchange() { return isInterchange; }
    std::int32_t GetInitialShape() { return initialShape; }
    std::int32_t GetPendingShape() { return pendingShape; }
    float GetPendingShapeTime() { return pendingShapeTime; }
    quarn::Ref<LinkEndList> GetLinkEnds() { return linkEnds; }
    bool IsShown() { return shown; }
    bool IsMarked() { return marked; }
    bool IsShapeHidden() { return hideShape; }
    bool IsPushed() { return pushed; }
    bool IsSpawningDisabled() { return spawningDisabled; }
    bool GetControllerFlag() { return controllerFlag; }
    float GetSize() { return sizeScale; }
    float GetWarningScale() { return warningScale; }
    float GetAppearScale() { return appearScale; }
    float GetThemeBlend() { return themeBlend; }
    float GetRotation();
    float GetSpawnFactor() { return spawnFactor; }
    quarn::Ref<quarn::Object> GetLabel() { return label; }
    void SetLabel(quarn::Ref<quarn::Object> value) { label = value; }
    bool HasBlockedDirections() { return bool(blockedDirections); }
    quarn::Ref<DirectionList> GetBlockedDirections() { return blockedDirections; }
    // The station's saved-game record (StationRecord.cpp): its initial
    // shape, the waiting passengers in queue order (seat -1), the overflow
    // timer's time left when one runs.
    quarn::Ref<StationRecord> ToRecord();
    quarn::Ref<MapTheme> GetTheme();
    std::int32_t GetLineColourCount();
    // The map's capacity of a station, or of an interchange.
    std::int32_t GetCapacity();
    std::int32_t GetWaitingCount();
    // max(0, waiting - capacity); 0 for a capacity of -1.
    std::int32_t GetOverflowAmount();
    void AddSpawnSkip() { ++spawnSkips; }
    quarn::Ref<PeepQueue> GetQueue() { return queue; }
    quarn::Ref<SceneContainer> GetNode() { return node; }
    quarn::Ref<SceneNode> GetShapeNode() { return shapeNode; }
    quarn::Ref<SceneContainer> GetPreAppearNode() { return preAppearNode; }
    quarn::Ref<SceneNode> GetPreAppearDisc() { return preAppearDisc; }
    quarn::Ref<LineHalo> GetLineHalo() { return lineHalo; }
    quarn::Ref<StationFlash> GetTapFlash() { return tapFlash; }
    bool IsPreAppearShown() { return preAppearShown; }
    bool IsNeglected() { return neglected; }
    float GetNeglectCountdown() { return neglectCountdown; }
    std::int32_t GetLastSpawnDay() { return lastSpawnDay; }
    void SetLastSpawnDay(std::int32_t day) { lastSpawnDay = day; }

    // The position's horizontal screen fraction 0..1, and its level from
    // its distance to the view centre (the world's default radii).
    float GetScreenPan();
    float GetAudibility();
    // max(0, distance from (x, y) - 25).
    float GetGap(float x, float y);
    // The larger x scale of the node and the shape node.
    float GetDisplayScale();

    // ---- Link ends and lines ----
    // Appends the end; true.
    bool AddLinkEnd(quarn::Ref<LinkEnd> end);
    // Removes its first occurrence: whether it was there.
    bool RemoveLinkEnd(quarn::Ref<LinkEnd> end);
    // A new list of the distinct lines, first seen first.
    quarn::Ref<LineList> GetLines();
    std::int32_t CountLines();
    // A loop closed through the station: the passengers' routes are
    // planned again.
    void OnLineAdded(quarn::Ref<TransitLine> line);
    // How many lines may meet at the station: every line colour of the
    // map's theme, whatever the station's shape.
    std::int32_t GetMaxLines() { return GetLineColourCount(); }
    bool ServesLine(quarn::Ref<TransitLine> line);
    bool HasLine(quarn::Ref<TransitLine> line) { return ServesLine(line); }
    bool IsTrainCalling();
    // The stretches of the path from `fromTrack` to `toTrack` (a run of one
    // link's pieces, walked from toTrack back with `reverse`) inside the
    // circle of 72 around the station, as pass-by spans in travel order;
    // null when the path never comes within 27 of it. A path that starts
    // (ends) inside the circle opens (closes) its span at that end.
    static quarn::Ref<quarn::List<quarn::Ref<TrackSpan>>> FindPassBySpans(quarn::Ref<Station> station,
                                                                          quarn::Ref<Track> fromTrack,
                                                                          quarn::Ref<Track> toTrack, bool reverse);

    // ---- Service gap ----
    // 0 for the own shape; -1 with no appeared station of the shape; else
    // the smallest squared distance d to one, or sqrt(d) / v with v the top
    // speed of the fastest train of the station's lines (d when there is no
    // train, or none that moves).
    float GetServiceGap(std::int32_t wanted);

    // ---- Transfers ----
    void AddTransfer(quarn::Ref<Station> from, quarn::Ref<Train> train);
    void ClearTransfers() { transfers->Clear(); }
    std::int32_t GetTransferCount() { return transfers->Count(); }
    quarn::Ref<StationTransfer> GetTransfer(std::int32_t index) { return (*transfers)[index]; }
    // The distinct `from` stations, in order, in the shared list (the
    // next call refills it: callers must not keep it).
    quarn::Ref<StationList> GetTransferStations();

    // ---- State changes ----
    void ScheduleShapeChange(std::int32_t newShape, std::int32_t hourStamp);
    void ChangeShape(std::int32_t newShape, bool animate);
    void ChangeShapeAnimated(std::int32_t newShape) { ChangeShape(newShape, true); }
    // Only item kind 8 is an upgrade: false, and nothing changes, for any
    // other kind and when the game has no interchange item left.
    bool Upgrade(std::int32_t kind);
    bool ClaimUpgradeItem();
    void Highlight();
    void Unhighlight();
    void AppearSoon();
    void SetSpawningDisabled(bool flag);
    void SetControllerFlag(bool flag) { controllerFlag = flag; }
    void SetShown(bool flag);
    void SetRotation(float degrees);
    void Remove();
    quarn::Ref<quarn::String> ToString() override;

    // ---- Appearance and the frame ----
    void Appear();
    // One frame of the station; `noSpawn` from the world's update.
    void Update(quarn::Ref<TimeStep> step, bool noSpawn);

    // ---- Input (nothing without a game) ----
    void OnTouchDown(quarn::Ref<quarn::Object> controller, float x, float y);
    void OnHoverEnter(quarn::Ref<quarn::Object> controller);
    void OnHoverExit(quarn::Ref<quarn::Object> controller);
    // The same as the game's touch handling drives them (TouchTarget): a
    // press is the touch-down, entering and leaving are the hovers.
    void OnPress(quarn::Ref<quarn::Object> controller, float x, float y) override { OnTouchDown(controller, x, y); }
    void OnEnter(quarn::Ref<quarn::Object> controller, float, float) override { OnHoverEnter(controller); }
    void OnExit(quarn::Ref<quarn::Object> controller, float, float) override { OnHoverExit(controller); }
    // The debug selection: only while a shift key is held (left 304, then
    // right 303), the station view's selection takes this station, or
    // drops it when it is the selected one (StationDebugHooks).
    void OnSelect(quarn::Ref<quarn::Object> controller) override;
    static constexpr std::int32_t kLeftShiftKey = 304;
    static constexpr std::int32_t kRightShiftKey = 303;

    // ---- Audio ----
    // A station event of `kind` with `value` at the audio clock + offset.
    void PostEvent(std::uint64_t kind, std::int32_t value, double offset);

    // ---- Passengers (StationSpawning.cpp) ----
    // The n-th waiting passenger, null past the end.
    quarn::Ref<Peep> GetPeepAt(std::int32_t n);
    bool HasPeepFor(std::int32_t symbol);
    bool HasPeep(quarn::Ref<Peep> passenger);
    // The bit set of the waiting passengers' destination shapes.
    std::int32_t GetWaitingDestinations();
    // A passenger arrives: true when it was delivered here (it is then not
    // queued); false when it queues, or when a station of a world without a
    // game is full and refuses it (the caller keeps it).
    bool AddPeep(quarn::Ref<Peep> passenger);
    // The queue's choice of passengers boarding `train` here on its way to
    // `nextStation` (PeepQueue::SelectBoarders: a shared scratch list).
    quarn::Ref<quarn::List<quarn::Ref<Peep>>> SelectBoarders(quarn::Ref<Station> nextStation, quarn::Ref<Train> train);
    // The passenger leaves the queue into its vehicle; the station's spawn
    // pressure rises when it boards at its origin.
    void BoardPeep(quarn::Ref<Peep> passenger);
    // The passenger leaves the queue without boarding.
    void TakePeep(quarn::Ref<Peep> passenger);
    void AddSpawnEntry(quarn::Ref<PlannedPeep> plan);
    // Plans whose symbol has a bit in `mask`.
    std::int32_t CountPendingSpawns(std::int32_t mask);
    quarn::Ref<PlanList> GetPendingSpawns() { return pendingSpawns; }
    std::int32_t GetSpawnSkips() { return spawnSkips; }
    // The world's rate x spawnFactor, x pressure in game mode 1.
    float GetSpawnRate();
    float GetPressure() { return pressure; }
    void ChangePressure(float x);
    void RaisePressureOnBoarding(quarn::Ref<Peep> passenger);
    void OnPeepGaveUp();
    // 0.03 sqrt(waiting) + the decay offset: below 0 with nobody waiting.
    float GetDecayRate(std::int32_t waiting);
    void DecayPressure(quarn::Ref<TimeStep> step);
    // Extra passengers up to one past capacity, and skips for the stations
    // along `line` (null: one of the station's lines at random).
    void PushToOverflow(quarn::Ref<TransitLine> line);
    // 255 within capacity; beyond it fading to 0 over the queue's rows.
    std::int32_t GetPeepAlpha(std::int32_t index);
    void RefreshPeepAlphas(std::int32_t from);
    // Today's plan (once a day) and the placing of announced passengers
    // that are due. Without `place` (a replayed frame, whose passengers come
    // as records) the day is still planned, so the game's seeded source
    // draws as it did in the recorded game, and the due plans wait for
    // their records (PlaceRecordedPeep).
    void SpawnDuePeeps(bool place = true);
    // A replayed passenger for `symbol`: the first due plan of that symbol
    // is placed as SpawnDuePeeps places it (its passenger, id and all);
    // without one (a scripted passenger) a new passenger with the world's
    // next id.
    void PlaceRecordedPeep(std::int32_t symbol);
    // The look-ahead `window` (game time) ahead of the clock: appearance and
    // shape-change events, spawn decisions, and at each new hour the queue's
    // over-capacity ticks and the warning's pulse count.
    void ScheduleAhead(bool queueTicks, bool warningPulses, float window);
    // Passengers beyond capacity, and highlighted ones, run their hop of
    // type `hop`.
    void UpdatePeeps(quarn::Ref<TimeStep> step, std::int32_t hop);

    // ---- Overflow countdown and warning (StationOverflow.cpp) ----
    // A timer when there is none: 45 units, or `start` left when restored.
    void EnsureOverflowTimer(bool restore, float start);
    void RemoveOverflowTimer();
    quarn::Ref<OverflowTimer> GetOverflowTimer() { return overflowTimer; }
    quarn::Ref<StationWarning> GetWarning() { return warning; }
    bool IsOverflowExpired();
    // The countdown's fill, 0 without a timer.
    float GetOverflowFill();
    // At least `amount` units left before a running countdown expires.
    void ApplyOverflowGrace(float amount);
    void RepostOverflowEvent();
    // The overflow step of the frame (a world with a game).
    void UpdateOverflow(quarn::Ref<TimeStep> step);
    // Whether the station needs its warning, and where it is on screen.
    void UpdateWarning();
    // One hour of the look-ahead for the warning's rhythm.
    void CountWarningPulse(std::int32_t hour);

    // ---- Drawing, placement and effects (StationDrawing.cpp) ----
    void BuildShape(quarn::Ref<MapTheme> theme);
    void RefreshLayout();
    Vector2 GetQueueOffset();
    void SetPosition(float x, float y);
    void SetSize(float scale);
    void SetAppearScale(float scale);
    void SetWarningScale(float scale);
    void SetThemeBlend(float value);
    void SetMarked(bool flag);
    void RefreshColours();
    void ApplyShapeColours();
    void SetQueueVisible(bool flag);
    void PlayAppearAnimation();
    void RequestBurst();
    void PlayBurst();
    void PlayPing();
    void ShowLineHalo(quarn::Ref<TransitLine> line, bool flash);
    void HideLineHalo(quarn::Ref<TransitLine> line, bool flash);
    void FlashLine(quarn::Ref<TransitLine> line);

    // ---- Slots of attached link ends (StationSlots.cpp) ----
    quarn::Ref<DirectionList> GetSlotPreferences(quarn::Ref<LinkEnd> end, std::int32_t direction);
    bool IsSlotTaken(std::int32_t direction, std::int32_t slot);
    bool HasLineEndOnSide(std::int32_t direction);
    bool HasLinkOnSide(quarn::Ref<Link> link, std::int32_t direction);
    bool HasSlotConflict(std::int32_t direction);
    bool CanShareSlot(quarn::Ref<LinkEnd> exclude, std::int32_t direction, std::int32_t slot);
    bool HasParallelPartner(quarn::Ref<LinkEnd> end);

    // Described in Station.cpp.
    QUARN_CLASS("Game", Station, quarn::Object);

private:
    // The map view's layer for the station's nodes of that role.
    quarn::Ref<SceneContainer> ViewLayer(std::int32_t index);
    quarn::Ref<quarn::Object> GetGame();
    void StartSizeTween(float target, std::int32_t easeType, float duration);
    void UpdateAppearance(quarn::Ref<TimeStep> step);
    void RestorePreAppearDisc();
    void UpdateNeglect(quarn::Ref<TimeStep> step);
    // Spawning helpers (StationSpawning.cpp).
    bool ShouldSpawn(quarn::Ref<PlannedPeep> plan, std::int32_t announced);
    void AnnounceSpawn(quarn::Ref<PlannedPeep> plan);
    void TickQueue();
    void UpdateGiveUps();
    // The station at the far end of the walk's next link along `line`.
    void SkipAlongLine(quarn::Ref<TransitLine> line, std::int32_t budget);
    void PostPassengerEvent(std::uint64_t kind, quarn::Ref<Peep> passenger);
    // Drawing helpers (StationDrawing.cpp).
    void ComputeSpawnFactor();
    void ComputeBlockedDirections();
    // The shape library's themed symbol for the current shape.
    quarn::Ref<SceneNode> CreateShapeNode(quarn::Ref<MapTheme> theme);
    Color32 DiscColour(quarn::Ref<MapTheme> theme);
    void MoveShapeToTintLayer();
};

}  // namespace Game
