#pragma once
// PeepQueue: the ordered group of passengers of one holder, drawn beside
// it: the passengers waiting at a station (a free queue) or the seats of a
// vehicle (a seat queue). It is a scene container whose children are the
// passengers' figures, so adding a passenger puts it on screen, and the
// queue lays the figures out.
//
// Kinds, chosen at construction:
// - Free queue: an open list that grows and shrinks, laid out as a snake of
//   rows: the first row holds perRow + 1 figures, every later row perRow,
//   rows run left to right and right to left in turn; the last figure of a
//   row turns the corner half a row lower (except in the row numbered
//   straightRow, counted from 1), and neighbours move closer by 15 times
//   their ShapeSpacing pair offset. Spacing and positions scale with the
//   scale of the last Update.
// - Seat queue (seatMode, only with a capacity above 0): capacity seats,
//   each empty (a null entry) or holding one passenger, laid out as a grid
//   of perRow columns going down; empty seats keep their places. A full
//   seat queue appends like a free queue (it then holds more entries than
//   seats); removing passengers trims empty entries past the capacity.
//
// Contract:
// - Add (passenger, slot): in a seat queue with an empty seat, `slot` when
//   it is an empty seat, else the first empty one; slot -1 takes empty seat
//   number (id mod empty seats) in seat order, so a passenger lands on the
//   same seat of an equally filled vehicle. The passenger is told its queue
//   and becomes the last child (unless it is transparent: SetAlpha brings it
//   back), the queue is laid out again and a highlighted queue highlights it.
// - Remove of a passenger in the queue: its queue link cleared, its entry
//   removed (a free queue) or emptied (a seat queue), its figure taken off
//   and reset, the queue laid out again. A passenger of another queue is
//   left alone. RemoveSymbol takes out every passenger of a symbol (links
//   cleared) without laying out again.
// - Queries skip empty seats: GetCount counts passengers; GetFree is
//   capacity - count, at least 0, or -1 for a queue without a capacity;
//   GetAt (n) is the n-th passenger (null outside); GetRank the position
//   among the passengers and GetSlot the entry index, both -1 when absent;
//   GetSymbols is the bit mask of the symbols present.
// - The indicator: the InstancedBatch the passengers' symbol nodes are drawn
//   as copies of (their sprite source). ShowIndicator makes it (one copy
//   per seat, 19 without a capacity, squares of half size 11.5, in draw
//   layer indicatorLayer and ordered by colourIndex) and hands it to the
//   passengers already queued. The queue sets it up whenever it joins a
//   stage (before its passengers join), keeps it on the queue's pose and
//   destroys its engine objects when it leaves (after they gave their
//   copies back); Clear destroys it for good.
// - The boarding selection (SelectBoarders, SelectStayers) returns one of
//   three class-wide scratch lists, refilled by the next call of either: a
//   caller that keeps the result copies it first. It brings the world's
//   station connections up to date, then settles the free passengers (no
//   boarding or alighting in progress), those holding a place on the train
//   first, in rounds: the first one left leads, its route is planned
//   through g_RoutePlanHooks (RoutePlanning.h) and stored on it, and every
//   passenger of its shape is settled by that route. A route whose first
//   ride is `train` to `target` boards them; a first ride on a train that
//   serves this station now takes as many as that train has room for
//   (free seats after the stop + riders leaving soon - places held), and
//   the ones it takes without a place hold one on it; once the room is
//   used up the others wait for a round of their own. A passenger holding
//   a place on `train` that the route does not board loses it. Without a
//   route nobody of that shape boards. SelectStayers (with `train` as both
//   trains) gives the free passengers that SelectBoarders would not take.
// - A null passenger raises NullReferenceException. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Train;

class PeepQueue final : public SceneContainer
{
public:
    using PeepList = quarn::List<quarn::Ref<Peep>>;

    static constexpr std::int32_t kDefaultPerRow = 5;
    static constexpr float kDefaultSpacing = 25.0f;
    // Neighbouring shapes move closer by this many times their pair offset.
    static constexpr float kPairSpacingFactor = 15.0f;
    // The indicator's copies for a queue without a capacity, and their size.
    static constexpr std::int32_t kOpenQueueMarks = 19;
    static constexpr float kMarkHalfSize = 11.5f;

    // ---- Fields, in declaration order ----
    quarn::Ref<PeepList> slots = quarn::New<PeepList>();
    std::int32_t capacity = -1;
    std::int32_t perRow = kDefaultPerRow;
    OmbraEngine::Vector2 spacing{kDefaultSpacing, kDefaultSpacing};
    bool seatMode = false;
    bool highlighted = false;
    float scale = 1.0f;
    std::int32_t indicatorLayer = 0;
    std::int32_t colourIndex = 0;
    quarn::Ref<InstancedBatch> indicator;
    std::int32_t straightRow = -1;
    // The boarding selection's result, work and stayer lists.
    static inline quarn::Ref<PeepList> s_Chosen;
    static inline quarn::Ref<PeepList> s_Work;
    static inline quarn::Ref<PeepList> s_Stayers;

    PeepQueue(std::int32_t seatCount, std::int32_t figuresPerRow, bool seats, std::int32_t colour, float spacingX,
              float spacingY);

    // ---- Membership ----
    void Add(quarn::Ref<Peep> passenger, std::int32_t slot);
    void Remove(quarn::Ref<Peep> passenger);
    void RemoveSymbol(std::int32_t symbol);
    // Every figure detached (Peep::DetachFigure) and the indicator destroyed.
    void Clear();

    // ---- Layout and drawing ----
    void Layout();
    void Update(quarn::Ref<TimeStep> step, float layoutScale);
    void SetSpacing(float x, float y);
    // Stores n; a seat queue gets empty seats up to n entries (fewer seats
    // remove nothing).
    void SetCapacity(std::int32_t n);
    void SetHighlighted(bool on);
    // Moves the indicator to the draw layer when it differs.
    void SetIndicatorLayer(std::int32_t layer);
    void ShowIndicator();
    void SetStraightRow(std::int32_t row) { straightRow = row; }
    std::int32_t GetPerRow() { return perRow; }
    std::int32_t GetCapacity() { return capacity; }
    OmbraEngine::Vector2 GetSpacing() { return spacing; }
    bool IsHighlighted() { return highlighted; }
    bool IsSeatQueue() { return seatMode; }
    std::int32_t GetIndicatorLayer() { return indicatorLayer; }
    std::int32_t GetStraightRow() { return straightRow; }
    quarn::Ref<InstancedBatch> GetIndicator() { return indicator; }

    // ---- Queries ----
    std::int32_t GetCount();
    std::int32_t GetFree();
    quarn::Ref<Peep> GetAt(std::int32_t n);
    // Uniform among the passengers (the shared RandomSource); null when empty.
    quarn::Ref<Peep> GetRandom();
    bool Contains(quarn::Ref<Peep> passenger) { return slots->Contains(passenger); }
    bool HasSymbol(std::int32_t symbol) { return CountSymbol(symbol) > 0; }
    std::int32_t CountSymbol(std::int32_t symbol);
    std::int32_t GetSymbols();
    quarn::Ref<PeepList> ToList();
    std::int32_t GetRank(quarn::Ref<Peep> passenger);
    std::int32_t GetSlot(quarn::Ref<Peep> passenger) { return slots->IndexOf(passenger); }

    // ---- Boarding ----
    // The passengers that board `train` here for `target`, in boarding
    // order (the shared result list); `second` is the train the queue's
    // passengers ride (a vehicle's queue), null for a station's.
    quarn::Ref<PeepList> SelectBoarders(quarn::Ref<Station> station, quarn::Ref<Station> target,
                                        quarn::Ref<Train> train, quarn::Ref<Train> second);
    // The free passengers that do not board `train` (the shared stayer list).
    quarn::Ref<PeepList> SelectStayers(quarn::Ref<Station> station, quarn::Ref<Station> target,
                                       quarn::Ref<Train> train);

    // ---- Every passenger at once ----
    void AddTime(float amount);
    void RecordStation(quarn::Ref<Station> station);

    // ---- The scene graph's operations ----
    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;

    // Described in PeepQueue.cpp.
    QUARN_CLASS("Game", PeepQueue, SceneContainer);

private:
    // The seat for a passenger: `slot` when empty, else the first empty
    // seat, or with slot -1 the (id mod empty seats)-th; -1 when none.
    std::int32_t ChooseSeat(std::int32_t id, std::int32_t slot);
    void LayoutSeats(float sx, float sy);
    void LayoutSnake(float sx, float sy);
    // The indicator's engine objects, on this queue's stage.
    void SetUpIndicator();
    bool IndicatorIsSetUp();
};

}  // namespace Game
