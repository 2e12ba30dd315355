#pragma once
// Peep: one passenger of the game, and PeepRecord, its stored form.
//
// A passenger appears at a station wanting to travel to a station of its
// symbol (one of the ten single-bit station kinds), waits in the station's
// PeepQueue, boards a vehicle, rides, changes at other stations and is
// delivered at a station of its symbol. The stations, trains and the
// queue's boarding selection decide; the passenger holds the state they
// read and write, keeps the statistics reported at its delivery (waiting
// time, riding time, transfers) and draws itself.
//
// File index: PeepRecord; Peep's constants and class-wide tracks; fields;
// construction and records; figure; travel state.
//
// The figure:
// - The passenger is a SceneContainer whose queue places it (base
//   position). Its child symbol node, an InstancedMarkerNode in the theme's
//   passenger colour, is drawn as one copy of the queue's InstancedBatch
//   (its sprite source, handed over by SetQueue): the copy takes the symbol
//   node's matrix relative to the passenger, so SyncSymbolPosition copies
//   the passenger's own position and rotation onto it, and the batch
//   follows the queue. The passenger is therefore drawn right only as a
//   direct child of its queue.
// - Three figure animations share one animation timer: appear (scale from
//   0 with a wobble), pulse (two beats) and hop (a waddle after a random
//   delay of at most 1/15 s). Their tracks are built once, by the first
//   passenger constructed, and shared (ResetTracks forgets them, for tests
//   that run one player after another).
// - A flip-book of five marker sprites (ShapeLibrary::CreateMarkerSprite,
//   layer 14, alpha 128) shows kFrameTable, one frame per 1/30 s of game
//   time, started twice by every pulse; the sprites are children of the
//   passenger only while shown.
// - Update advances the animations by the step's game delta at its speed
//   whether or not the game is paused (GetScaledDeltaIgnoringPause), the
//   flip-book by the game time that passed (GetScaledDelta).
//
// Travel state:
// - A new passenger has deadline 0, no running wait (wait start -1) and the
//   route summary {-1, -1}. A wait started at t (ArriveAtStation, or
//   SetDeadline with a negative time while waiting) sets the deadline to
//   t + a value in [30, 40) drawn from the game's SeededRandom: the
//   deadline decides give-ups and is saved with the game, so it must
//   replay exactly. The hop delay is decoration and comes from the shared
//   RandomSource.
// - Times are game times; -1 means none (boarding, alighting, wait start,
//   deadline).
// - FromRecord refuses, with an error report (Debug.LogError) and no
//   passenger, a record whose symbol is no station kind, whose seat is
//   below -1 or whose deadline is not finite.
//
// A null theme, queue, step or node where one is required raises
// NullReferenceException. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Drawables/InstancedMarkerNode.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/RouteSummary.h"
#include "Game/Simulation/Map/KeyframeTrack.h"
#include "Game/Simulation/Stations/Station.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MapTheme;
class PeepQueue;
class SeededRandom;
class TimeStep;
class Train;

// The stored form of a passenger inside the saved game's station and
// vehicle records: three int32 and one float32, little-endian, in field
// order. Read gives null, with an error report, for data that ends early.
class PeepRecord final : public quarn::Object
{
public:
    static constexpr std::int32_t kByteSize = 16;

    std::int32_t id = 0;
    std::int32_t symbol = 0;
    std::int32_t seat = -1;  // the seat or slot in the holder; -1 lets the holder choose
    float time = -1.0f;      // the deadline

    PeepRecord(std::int32_t peepId, std::int32_t peepSymbol, std::int32_t peepSeat, float deadline)
        : id(peepId), symbol(peepSymbol), seat(peepSeat), time(deadline)
    {
    }

    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<PeepRecord> Read(quarn::Ref<quarn::BinaryReader> reader);

    QUARN_CLASS("Game", PeepRecord, quarn::Object)
    {
        QUARN_FIELD(id);
        QUARN_FIELD(symbol);
        QUARN_FIELD(seat);
        QUARN_FIELD(time);
        QUARN_METHOD(Write);
        QUARN_METHOD(Read);
    }
};

class Peep final : public SceneContainer
{
public:
    // ---- Constants ----
    static constexpr std::int32_t kFrameCount = 8;
    static constexpr std::int32_t kLabelCount = 5;
    // The flip-book's frames: which of the five sprites each shows.
    static constexpr std::int32_t kFrameTable[kFrameCount] = {0, 1, 2, 3, 4, 3, 2, 1};
    static constexpr float kFrameSeconds = 0.033333335f;
    static constexpr float kFlipBookDuration = kFrameCount * kFrameSeconds;  // 0.26666668
    // The two pulse beats start the flip-book once the timer passes these.
    static constexpr float kFirstBeat = 0.033f;
    static constexpr float kSecondBeat = 0.333f;
    static constexpr float kHopPhaseRange = 0.06666667f;
    static constexpr float kDeadlineMin = 30.0f;
    static constexpr float kDeadlineMax = 40.0f;
    static constexpr float kLabelSize = 49.5f;
    // A touch this close to the figure's origin hits it.
    static constexpr float kHitRadius = 15.0f;
    // React kinds.
    static constexpr std::int32_t kReactPulse = 1;
    static constexpr std::int32_t kReactHop = 2;

    // ---- Class-wide tracks, built by the first passenger ----
    static inline quarn::Ref<KeyframeTrack> appearTrack;
    static inline quarn::Ref<KeyframeTrack> pulseTrack;
    static inline quarn::Ref<KeyframeTrack> hopTrack;

    // ---- Fields, in declaration order ----
    std::int32_t symbol = 0;
    quarn::Ref<InstancedMarkerNode> symbolNode;
    float scale = 1.0f;
    float appearFactor = 1.0f;
    float pulseFactor = 1.0f;
    quarn::Ref<PeepQueue> queue;
    float baseX = 0.0f;
    float baseY = 0.0f;
    bool appearing = false;
    bool pulsing = false;
    bool hopping = false;
    float animationTimer = -1.0f;
    bool highlighted = false;
    bool marked = false;
    bool flagged = false;
    std::int32_t markCount = 0;
    std::int32_t pulseStep = 0;
    float hopPhase = 0.0f;
    quarn::Ref<quarn::Array<quarn::Ref<SpriteNode>>> labels;
    float flipBookTimer = -1.0f;
    float boardingTime = -1.0f;
    quarn::Ref<Carriage> vehicle;
    float alightingTime = -1.0f;
    quarn::Ref<quarn::List<quarn::Ref<Station>>> visited = quarn::New<quarn::List<quarn::Ref<Station>>>();
    RouteSummary routeSummary;
    float ridingTime = 0.0f;
    std::int32_t transferCount = 0;
    std::int32_t visitCount = 0;
    float waitTime = 0.0f;
    float waitStart = -1.0f;
    float deadline = 0.0f;
    std::int32_t id = 0;
    // The train the passenger reserved a place on, or null.
    quarn::Ref<Train> claim;

    // ---- Construction and records ----
    Peep(quarn::Ref<MapTheme> theme, std::int32_t peepSymbol, std::int32_t peepId);
    // A passenger as stored, its deadline the record's time; null (reported)
    // for a record that cannot be one.
    static quarn::Ref<Peep> FromRecord(quarn::Ref<MapTheme> theme, quarn::Ref<PeepRecord> record);
    quarn::Ref<PeepRecord> ToRecord(std::int32_t seat);
    // Empty for a record a passenger can be made of, else the reason not.
    static quarn::Ref<quarn::String> CheckRecord(quarn::Ref<PeepRecord> record);
    // Every child removed; the symbol node (a child) and the five sprites
    // (not children) made anew in the theme's passenger colour.
    void BuildFigure(quarn::Ref<MapTheme> theme);
    // Builds the three tracks when they do not exist yet.
    static void BuildTracks();
    static void ResetTracks();

    // ---- Identity and queries ----
    std::int32_t GetId() { return id; }
    std::int32_t GetSymbol() { return symbol; }
    quarn::Ref<quarn::String> ToString() override;
    quarn::Ref<PeepQueue> GetQueue() { return queue; }
    bool IsHighlighted() { return highlighted; }
    bool IsAppearing() { return appearing; }
    OmbraEngine::Color32 GetColour() { return symbolNode->get_Color(); }
    std::int32_t GetAlpha() { return symbolNode->get_Alpha(); }
    OmbraEngine::Vector2 GetBasePosition() { return OmbraEngine::Vector2(baseX, baseY); }
    quarn::Ref<InstancedMarkerNode> GetSymbolNode() { return symbolNode; }
    quarn::Ref<SpriteNode> GetLabel(std::int32_t index) { return (*labels)[index]; }
    float GetFlipBookTimer() { return flipBookTimer; }
    float GetAnimationTimer() { return animationTimer; }
    bool IsPulsing() { return pulsing; }
    bool IsHopping() { return hopping; }
    bool IsMarked() { return marked; }

    // ---- Figure ----
    // Stores the position the queue gives and moves the figure there, its
    // symbol node with it.
    void SetBasePosition(float x, float y);
    void SetColour(OmbraEngine::Color32 colour);
    // The symbol node and every sprite take the alpha (clamped 0-255); in a
    // queue, rising from below 1 to 1 or more makes the passenger the
    // queue's last child, falling below 1 takes it out of the children.
    void SetAlpha(std::int32_t value);
    // Stores the queue; with one, the symbol node draws as a copy of the
    // queue's batch, and a transparent passenger leaves its children.
    void SetQueue(quarn::Ref<PeepQueue> holder);
    void RefreshSpriteSource();
    // Nothing when unchanged; on sets the flag only; off also stops the
    // pulse, the hop and the flip-book and puts the figure upright.
    void SetHighlighted(bool on);
    // Called when the passenger leaves a queue: highlight off, upright at
    // scale 1, appear and hop stopped.
    void ResetFigure();
    void StartAppear();
    void Mark();
    // Only when marked and not suppressed: kind 2 starts the hop after the
    // hop delay (timer -delay) and clears marked and flagged; kind 1 starts
    // the pulse (marked stays); other kinds do nothing. The step is not read.
    void React(quarn::Ref<TimeStep> step, std::int32_t kind, bool suppress);
    bool IsFlagged() { return flagged; }
    // On also sets the highlight flag, without SetHighlighted's effects.
    void SetFlagged(bool on);
    std::int32_t GetMarkCount() { return markCount; }
    void Update(quarn::Ref<TimeStep> step, float layoutScale);
    void StartFlipBook();
    void SyncSymbolPosition();
    void RedrawAndSync();
    // The symbol node leaves the passenger, the passenger its container.
    void DetachFigure();
    // How far a map point (x, y) in the space of `view` (the map view's
    // layer the figures are drawn in) lies outside the figure's hit circle:
    // the distance between the two in global space minus 15, at least 0.
    static float HitDistance(quarn::Ref<SceneNode> figure, quarn::Ref<SceneNode> view, float x, float y);

    // ---- Travel state ----
    // The wait at a station starts (a transfer is counted when the passenger
    // rode before), the marks are cleared and the deadline drawn.
    void ArriveAtStation(float time, quarn::Ref<SeededRandom> random);
    // A negative time means the wait start; with no wait either, no deadline
    // (-1); else time + [30, 40) from `random`.
    void SetDeadline(float time, quarn::Ref<SeededRandom> random);
    float GetDeadline() { return deadline; }
    void EndWait(float now);
    void RestartWait(float now);
    float GetWaitTime(float now);
    float GetTravelTime() { return ridingTime; }
    void AddTravelTime(float amount) { ridingTime += amount; }
    std::int32_t GetTransferCount() { return transferCount; }
    // Appended unless it is the last entry already.
    void RecordStation(quarn::Ref<Station> station);
    bool HasVisited(quarn::Ref<Station> station) { return visited->Contains(station); }
    std::int32_t GetVisitedCount() { return visitCount; }
    void SetRoute(RouteSummary summary) { routeSummary = summary; }
    RouteSummary GetRouteSummary() { return routeSummary; }
    void SetBoarding(quarn::Ref<Carriage> target, float time);
    bool HasBoarding() { return boardingTime != -1.0f && vehicle; }
    quarn::Ref<Carriage> GetVehicle() { return vehicle; }
    float GetBoardingTime() { return boardingTime; }
    void SetAlighting(quarn::Ref<Carriage> from, float time);
    bool HasAlighting() { return alightingTime != -1.0f; }

    // ---- The reserved train ----
    // Reserves a place on a train whose locomotive is there and not
    // leaving, dropping the place on another train; a train without a
    // locomotive or with a leaving one is refused and the old place kept.
    void ClaimTrain(quarn::Ref<Train> target);
    void ReleaseClaim();
    bool HasClaim() { return bool(claim); }
    bool IsClaimedBy(quarn::Ref<Train> target);
    quarn::Ref<Train> GetClaim() { return claim; }
    // Whether the passenger holds a place on another train than `target`
    // that still runs; a place on a train that lost or is leaving its
    // locomotive is dropped (false).
    bool CheckClaim(quarn::Ref<Train> target);
    float GetAlightingTime() { return alightingTime; }

    // Described in Peep.cpp.
    QUARN_CLASS("Game", Peep, SceneContainer);

private:
    // The label the flip-book shows now (-1: none) becomes the passenger's
    // top child; the others leave it.
    void ShowLabel(std::int32_t shown);
    void RemoveLabels();
};

}  // namespace Game
