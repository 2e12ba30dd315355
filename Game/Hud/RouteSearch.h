#pragma once
// The passengers' route search: the cheapest way from a station to a
// station of the shape a passenger wants, as a chain of legs, each a ride on
// one train to a connected station.
//
// - RouteLeg: one ride a station offers, from it to the next station of a
//   train (the station's next-stop entries, Station::GetTransfer), and its
//   costing (Evaluate): the train's own estimate of the ride, a second
//   estimate for the train's next pass when the coming visit has no room
//   for the passenger, and the change penalty (GameTuning::ChangePenalty)
//   when the ride changes trains.
// - RouteNode: one step of a route (where it ends, the train ridden there,
//   the previous step), with its cost: time so far + penalties + the
//   station's estimate of the rest of the way (Station::GetServiceGap).
// - RouteSearch: a best-first search over nodes, cheapest first and, among
//   costs that are Mathf::Approximately equal, fewer steps first; per
//   station and train only the cheapest node is kept (the first found at
//   equal cost). Its summary (RouteSummary) is what trains read.
// - RouteNodePool: the one shared pool of nodes every search takes from,
//   1000 to start with and 100 more each time it runs out; nodes are never
//   freed. Once the pool and the search's lists have grown to the busiest
//   search so far, a search allocates nothing.
//
// Contract:
// - Results are pooled: the nodes of a search (its goal, its Closed list)
//   stay valid only until the next search through the pool. A caller that
//   keeps anything keeps value copies: the summary, the first hop's station
//   and train (RoutePlan, Services/Gameplay/RoutePlanning.h, is that copy).
// - The search is not re-entrant: the pool, the child list of an expansion
//   and the station's shared lists are one each. Run raises
//   InvalidOperationException when called while a search is running (from
//   an estimate, say), and leaves the running one alone.
// - Run raises ArgumentNullException for a null start or target.
// - A node's cost read while its estimate is unset (-1) logs one warning
//   per search and counts the estimate as -1.
// - The model reaches the search through g_RoutePlanHooks, which this
//   library installs while it loads (the model's floor cannot include it).
// Main thread only.

#include <cstdint>

#include "Game/Services/Gameplay/RouteSummary.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Peep;
class RouteNode;
class RouteSearch;
class Station;
class StationTransfer;
class Train;
class WorldController;

// Labelled values a costing attaches to a node, for diagnostics.
class RouteNotes final : public quarn::Object
{
public:
    using LabelList = quarn::List<quarn::Ref<quarn::String>>;
    using ValueList = quarn::List<float>;

    // The label of a change of train.
    static constexpr const char* kChangeLabel = "change";

    quarn::Ref<LabelList> labels = quarn::New<LabelList>();
    quarn::Ref<ValueList> values = quarn::New<ValueList>();

    RouteNotes() = default;

    void Add(quarn::Ref<quarn::String> label, float value);
    std::int32_t Count() { return labels->Count(); }
    // "label value, label value", in the order added.
    quarn::Ref<quarn::String> ToString() override;

    // Described in RouteSearch.cpp.
    QUARN_CLASS("Game", RouteNotes, quarn::Object);
};

// A start and a length of game time; -1 in either means unset. Less and
// Greater order pairs by their end, an unset pair counting as later than
// any set one.
struct RouteTiming
{
    float Start = -1.0f;
    float Length = -1.0f;

    RouteTiming() = default;
    RouteTiming(float start, float length) : Start(start), Length(length) {}

    bool IsSet() const { return Start != -1.0f && Length != -1.0f; }
    // Start + Length, or -1 when unset.
    float GetEnd() const { return IsSet() ? Start + Length : -1.0f; }
    static bool Less(RouteTiming a, RouteTiming b);
    static bool Greater(RouteTiming a, RouteTiming b);

    // Described in RouteSearch.cpp.
    QUARN_STRUCT("Game", RouteTiming);
};

// The time and the penalties after a leg; Time -1 when the leg is unusable.
struct RouteLegCost
{
    float Time = -1.0f;
    float Penalty = 0.0f;

    QUARN_STRUCT("Game", RouteLegCost)
    {
        QUARN_FIELD(Time);
        QUARN_FIELD(Penalty);
    }
};

struct RouteLeg
{
    // The estimate of a ride, as Train::EstimateHopTime gives it: the
    // train, from, to, whether the passenger rides this train already,
    // whether it must wait for the train's next pass, whether `to` is its
    // destination, the stops walked (out) and the time so far. Negative:
    // the train will not make the ride. Tests script trains here.
    using RideEstimate = float (*)(quarn::Ref<Game::Train> train, quarn::Ref<Game::Station> from,
                                   quarn::Ref<Game::Station> to, bool sameTrain, bool wait, bool atGoal,
                                   std::int32_t& stopCount, float timeSoFar);
    static float EstimateWithTrain(quarn::Ref<Game::Train> train, quarn::Ref<Game::Station> from,
                                   quarn::Ref<Game::Station> to, bool sameTrain, bool wait, bool atGoal,
                                   std::int32_t& stopCount, float timeSoFar);
    static inline RideEstimate s_RideEstimate = &EstimateWithTrain;

    quarn::Ref<Game::Station> From;
    quarn::Ref<Game::Station> To;
    quarn::Ref<Game::Train> Train;

    RouteLeg() = default;
    RouteLeg(quarn::Ref<Game::Station> from, quarn::Ref<Game::Station> to, quarn::Ref<Game::Train> train)
        : From(from), To(to), Train(train)
    {
    }
    // The leg of a station's next-stop entry (to its `from`, the next stop).
    static RouteLeg Of(quarn::Ref<StationTransfer> entry);

    quarn::Ref<Game::Station> get_From() const { return From; }
    quarn::Ref<Game::Station> get_To() const { return To; }
    quarn::Ref<Game::Train> get_Train() const { return Train; }

    // The cost after this leg for `target`, starting from a node of
    // `nodeTrain` at `nodeDepth` with `timeSoFar` and `penaltySoFar`.
    // `currentTrain` is the train the passenger rides (or null). With notes,
    // a change of train is recorded there.
    RouteLegCost Evaluate(quarn::Ref<Peep> target, quarn::Ref<Game::Train> currentTrain,
                          quarn::Ref<Game::Train> nodeTrain, std::int32_t nodeDepth, std::int32_t& stopCount,
                          quarn::Ref<RouteNotes> notes, float timeSoFar, float penaltySoFar) const;
    // Whether the train's coming visit has a place for the passenger: its
    // riders leaving soon plus its free seats after the stop, minus the
    // places others booked, at least 1.
    static bool HasRoomFor(quarn::Ref<Game::Train> train, quarn::Ref<Peep> passenger);

    // Described in RouteSearch.cpp.
    QUARN_STRUCT("Game", RouteLeg);
};

class RouteNode final : public quarn::Object
{
public:
    using NodeList = quarn::List<quarn::Ref<RouteNode>>;

    static constexpr std::int32_t kScratchCapacity = 32;

    // ---- Fields, in declaration order ----
    quarn::Ref<Game::Station> Station;
    quarn::Ref<Game::Train> Train;
    quarn::Ref<RouteNode> Parent;
    float Time = -1.0f;
    float Penalty = 0.0f;
    float Estimate = -1.0f;
    std::int32_t Depth = 0;
    std::int32_t StopCount = -1;
    quarn::Ref<RouteNotes> Notes;

    // The children of one expansion, reused by every expansion: room for
    // kScratchCapacity to start with, more at a busier interchange.
    static inline quarn::Ref<NodeList> s_Scratch;
    // Whether this search has logged a cost read without an estimate.
    static inline bool s_EstimateWarned = false;

    RouteNode() = default;

    // Fills the node as the pool hands it out: estimate unset, depth from
    // the parent.
    void Reset(quarn::Ref<Game::Station> station, quarn::Ref<Game::Train> train, quarn::Ref<RouteNode> parent,
               std::int32_t stopCount, quarn::Ref<RouteNotes> notes, float time, float penalty);

    // The children through every leg of the station to every station it
    // connects to, in the shared scratch list (the next expansion refills it).
    quarn::Ref<NodeList> Expand(quarn::Ref<Peep> target, quarn::Ref<Game::Train> currentTrain);
    // The station's estimate towards `shape`; false, and the estimate left
    // unset, when the station knows none.
    bool SetEstimate(std::int32_t shape);
    float GetCost();

    quarn::Ref<Game::Station> GetStation() { return Station; }
    quarn::Ref<Game::Train> GetTrain() { return Train; }
    quarn::Ref<RouteNode> GetParent() { return Parent; }
    float GetTime() { return Time; }
    float GetEstimate() { return Estimate; }
    std::int32_t GetDepth() { return Depth; }
    std::int32_t GetStopCount() { return StopCount; }
    quarn::Ref<RouteNotes> GetNotes() { return Notes; }
    // The chain back to the start, one line per node: "station <id> train
    // <index or none> cost <c> time <t> estimate <e>".
    quarn::Ref<quarn::String> ToText();

    // Described in RouteSearch.cpp.
    QUARN_CLASS("Game", RouteNode, quarn::Object);
};

class RouteSearch final : public quarn::Object
{
public:
    using NodeList = RouteNode::NodeList;

    quarn::Ref<NodeList> Open = quarn::New<NodeList>();
    quarn::Ref<NodeList> Closed = quarn::New<NodeList>();
    float StartTime = 0.0f;
    quarn::Ref<Game::Train> GivenTrain;
    bool HasCurrentTrain = false;
    quarn::Ref<RouteNode> Goal;
    bool Found = false;
    bool running = false;
    // Diagnostics: every child gets notes of its costing.
    bool collectNotes = false;

    RouteSearch() = default;

    // The goal node (its parents are the route), or null.
    quarn::Ref<RouteNode> Run(quarn::Ref<Station> start, quarn::Ref<Peep> target, quarn::Ref<Game::Train> givenTrain,
                              quarn::Ref<Game::Train> currentTrain);
    quarn::Ref<RouteNode> get_Goal() { return Goal; }
    bool get_Found() { return Found; }
    quarn::Ref<Game::Train> GetGivenTrain() { return GivenTrain; }
    bool GetHasCurrentTrain() { return HasCurrentTrain; }
    // The expanded nodes, in expansion order.
    std::int32_t GetNodeCount() { return Closed->Count(); }
    quarn::Ref<RouteNode> GetNode(std::int32_t index) { return (*Closed)[index]; }
    // The world clock's time since the search ran.
    float GetAge(quarn::Ref<WorldController> world);
    RouteSummary GetSummary();
    void SetCollectNotes(bool on) { collectNotes = on; }

    // Described in RouteSearch.cpp.
    QUARN_CLASS("Game", RouteSearch, quarn::Object);

private:
    // Whether `child` is kept: no node at its station by no train or the
    // same train costs as little; the costlier ones of its train go.
    bool Admit(const quarn::Ref<RouteNode>& child);
    void Insert(const quarn::Ref<RouteNode>& child);
};

class RouteNodePool final : public quarn::Object
{
public:
    static constexpr std::int32_t InitialSize = 1000;
    static constexpr std::int32_t GrowStep = 100;

    quarn::Ref<RouteNode::NodeList> Nodes = quarn::New<RouteNode::NodeList>(InitialSize);
    std::int32_t Used = 0;
    quarn::Ref<RouteSearch> search = quarn::New<RouteSearch>();

    RouteNodePool();

    static quarn::Ref<RouteNodePool> GetInstance();
    // Drops the shared pool; the next GetInstance makes a cold one.
    static void ResetInstance();

    quarn::Ref<RouteNode> Allocate(quarn::Ref<Station> station, quarn::Ref<Train> train, quarn::Ref<RouteNode> parent,
                                   std::int32_t stopCount, quarn::Ref<RouteNotes> notes, float time, float penalty);
    // Every node back in the pool, then RouteSearch::Run.
    quarn::Ref<RouteNode> Search(quarn::Ref<Station> start, quarn::Ref<Peep> target, quarn::Ref<Train> givenTrain,
                                 quarn::Ref<Train> currentTrain);
    quarn::Ref<RouteSearch> GetSearch() { return search; }
    std::int32_t GetSize() { return Nodes->Count(); }

    // Described in RouteSearch.cpp.
    QUARN_CLASS("Game", RouteNodePool, quarn::Object);

private:
    static inline quarn::Ref<RouteNodePool> s_Instance;
};

}  // namespace Game
