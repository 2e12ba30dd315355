// The passengers' route search. Index: notes and timing pairs; legs; nodes;
// the search; the pool and the model's hook.

#include "Game/Hud/RouteSearch.h"

#include <charconv>
#include <string>

#include "Game/Hud/GameTuning.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/RoutePlanning.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Gives the shortest text that reads back as the same float, whatever the locale. 32 characters
// are ample for that form, and the returned end pointer is needed because to_chars writes no
// terminator.
std::string RouteNumber(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    return std::string(text, end);
}

}  // namespace

// ---- Notes and timing pairs ----

void RouteNotes::Add(Ref<quarn::String> label, float value)
{
    // The two lists are parallel: entry i of one belongs to entry i of the other, so they must
    // grow together.
    labels->Add(label);
    values->Add(value);
}

Ref<quarn::String> RouteNotes::ToString()
{
    std::string text;
    for (std::int32_t i = 0; i < labels->Count(); ++i)
    {
        if (i > 0)
            text += ", ";
        Ref<quarn::String> label = (*labels)[i];
        // A null label prints as empty text before the space. Labels a and b with 2 and 0.5 give
        // "a 2, b 0.5".
        text += (label ? label->ToUtf8() : std::string()) + " " + RouteNumber((*values)[i]);
    }
    return quarn::Str(text);
}

void RouteNotes::QuarnDescribe(quarn::ClassBuilder<RouteNotes>& quarnBuilder)
{
    QUARN_FIELD(labels);
    QUARN_FIELD(values);
    QUARN_METHOD(Add);
    QUARN_METHOD(Count);
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
}

// Orders timings by their end, with an unset one after the set ones. Two unset timings are not
// less than each other, so the order stays strict and can be used for sorting.
bool RouteTiming::Less(RouteTiming a, RouteTiming b)
{
    if (!a.IsSet())
        return false;
    return !b.IsSet() || a.GetEnd() < b.GetEnd();
}

// Swapping the arguments makes an unset timing greater than a set one.
bool RouteTiming::Greater(RouteTiming a, RouteTiming b)
{
    return Less(b, a);
}

void RouteTiming::QuarnDescribe(quarn::ClassBuilder<RouteTiming>& quarnBuilder)
{
    QUARN_FIELD(Start);
    QUARN_FIELD(Length);
    QUARN_METHOD(IsSet);
    QUARN_METHOD(GetEnd);
    QUARN_METHOD(Less);
    QUARN_METHOD(Greater);
}

// ---- Legs ----

float RouteLeg::EstimateWithTrain(Ref<Game::Train> train, Ref<Game::Station> from, Ref<Game::Station> to,
                                  bool sameTrain, bool wait, bool atGoal, std::int32_t& stopCount, float timeSoFar)
{
    // The call needs a variable for this value, but the result is not used here; stopCount, by
    // contrast, goes back to the caller.
    float moving = 0.0f;
    return train->EstimateHopTime(from, to, sameTrain, wait, atGoal, moving, stopCount, timeSoFar);
}

// The transfer entry reads against the direction of travel: entry->from is the station the leg
// arrives at, which is why Expand matches it with the neighbour it is about to make a node for.
RouteLeg RouteLeg::Of(Ref<StationTransfer> entry)
{
    return RouteLeg(entry->station, entry->from, entry->train);
}

// The passenger's own reservation is left out of the count, so it cannot shut them out. With 2 due
// soon, 1 free seat and 3 reservations of others the room is 0 and the answer no; with 2 such
// reservations it is 1 and the answer yes.
bool RouteLeg::HasRoomFor(Ref<Game::Train> train, Ref<Peep> passenger)
{
    const std::int32_t room =
        train->CountPeepsDueSoon() + train->GetFreeSeatsAfterStop() - train->GetReservationCountExcluding(passenger);
    return room >= 1;
}

// Prices one leg on top of what the path has cost so far. Ride time goes into Time and changes of
// train into Penalty, so Time remains the plain travel time while GetCost weighs both. A negative
// ride estimate means the leg cannot be used: Time is then left as RouteLegCost constructs it, and
// Expand drops a leg whose Time is -1.
RouteLegCost RouteLeg::Evaluate(Ref<Peep> target, Ref<Game::Train> currentTrain, Ref<Game::Train> nodeTrain,
                                std::int32_t nodeDepth, std::int32_t& stopCount, Ref<RouteNotes> notes, float timeSoFar,
                                float penaltySoFar) const
{
    const bool atGoal = To->GetShape() == target->GetSymbol();
    const bool sameTrain = Train == nodeTrain;
    float ride = s_RideEstimate(Train, From, To, sameTrain, false, atGoal, stopCount, timeSoFar);
    // Out of the start only: a train about to call here that has no place
    // for the passenger is caught on its next pass.
    if (nodeDepth == 0 && ride >= 0.0f && Train != currentTrain && Train->GetNextStation() == From &&
        !HasRoomFor(Train, target))
        ride = s_RideEstimate(Train, From, To, sameTrain, true, atGoal, stopCount, timeSoFar);
    RouteLegCost cost;
    cost.Penalty = penaltySoFar;
    // This tests the second estimate too, since that one replaces the first when the train is
    // full.
    if (ride < 0.0f)
        return cost;
    // A node without a train is a passenger on the platform, so boarding the first train costs no
    // change penalty.
    if (nodeTrain && nodeTrain != Train)
    {
        cost.Penalty += GameTuning::ChangePenalty;
        if (notes)
            notes->Add(quarn::Str(RouteNotes::kChangeLabel), GameTuning::ChangePenalty);
    }
    // The sum runs from the start of the route: 30 so far and a ride of 12 give 42.
    cost.Time = timeSoFar + ride;
    return cost;
}

void RouteLeg::QuarnDescribe(quarn::ClassBuilder<RouteLeg>& quarnBuilder)
{
    QUARN_FIELD(From);
    QUARN_FIELD(To);
    QUARN_FIELD(Train);
    QUARN_METHOD(Of);
    QUARN_METHOD(get_From);
    QUARN_METHOD(get_To);
    QUARN_METHOD(get_Train);
    QUARN_METHOD(HasRoomFor);
}

// ---- Nodes ----

void RouteNode::Reset(Ref<Game::Station> station, Ref<Game::Train> train, Ref<RouteNode> parent, std::int32_t stopCount,
                      Ref<RouteNotes> notes, float time, float penalty)
{
    Station = station;
    Train = train;
    Parent = parent;
    Time = time;
    Penalty = penalty;
    // Nodes are reused, so the estimate of an earlier search must not survive; -1 stands until
    // SetEstimate finds a value.
    Estimate = -1.0f;
    // Depth counts the legs from the start, which is 0. Evaluate checks for room at depth 0, and
    // Insert breaks ties by depth.
    Depth = parent ? parent->Depth + 1 : 0;
    StopCount = stopCount;
    Notes = notes;
}

// Makes a child node for each usable transfer out of this station. The result is one list shared
// by all nodes and cleared by the next call, so a caller must finish with it before expanding
// another node, as Run does.
Ref<RouteNode::NodeList> RouteNode::Expand(Ref<Peep> target, Ref<Game::Train> currentTrain)
{
    if (!s_Scratch)
        s_Scratch = quarn::New<NodeList>(kScratchCapacity);
    s_Scratch->Clear();
    Ref<RouteNodePool> pool = RouteNodePool::GetInstance();
    const bool withNotes = pool->GetSearch()->collectNotes;
    Ref<Game::Station::StationList> connected = Station->GetTransferStations();
    for (std::int32_t c = 0; c < connected->Count(); ++c)
    {
        Ref<Game::Station> next = (*connected)[c];
        // The scan covers all transfers for each neighbour, so two trains to the same neighbour
        // give two children, and children of one neighbour stay together in the list.
        for (std::int32_t i = 0; i < Station->GetTransferCount(); ++i)
        {
            Ref<StationTransfer> entry = Station->GetTransfer(i);
            if (entry->from != next)
                continue;
            const RouteLeg leg = RouteLeg::Of(entry);
            // Stays -1 unless the ride estimate writes a count.
            std::int32_t stops = -1;
            // Notes cost an allocation per leg, so they are made on request; Evaluate accepts
            // null.
            Ref<RouteNotes> notes = withNotes ? quarn::New<RouteNotes>() : nullptr;
            const RouteLegCost cost = leg.Evaluate(target, currentTrain, Train, Depth, stops, notes, Time, Penalty);
            if (cost.Time == -1.0f)
                continue;
            s_Scratch->Add(
                pool->Allocate(next, leg.Train, Ref<RouteNode>(this), stops, notes, cost.Time, cost.Penalty));
        }
    }
    return s_Scratch;
}

// Returns false and leaves Estimate at its earlier value when the station has no service gap for
// the shape. Run gives up if that happens at the start station, but keeps a child for which it
// happens.
bool RouteNode::SetEstimate(std::int32_t shape)
{
    const float estimate = Station->GetServiceGap(shape);
    if (estimate == -1.0f)
        return false;
    Estimate = estimate;
    return true;
}

// The search's ordering key: cost so far, change penalties and the estimate of what remains. 30 +
// 5 + 8 gives 43; without an estimate the sum is 30 + 5 - 1 = 34. The warning is logged once per
// search, because Run resets its flag.
float RouteNode::GetCost()
{
    if (Estimate < 0.0f && !s_EstimateWarned)
    {
        s_EstimateWarned = true;
        OmbraEngine::Debug::LogWarning(quarn::Str("RouteNode.GetCost: station " + std::to_string(Station->GetId()) +
                                                  " has no estimate towards the wanted shape; counted as -1"));
    }
    return Time + Penalty + Estimate;
}

Ref<quarn::String> RouteNode::ToText()
{
    std::string text;
    // Lines come out from this node back to the start, the reverse of travel order.
    for (Ref<RouteNode> node(this); node; node = node->Parent)
    {
        const std::string train = node->Train ? std::to_string(node->Train->GetIndex()) : std::string("none");
        // The cost without its warning: this is a diagnostic read.
        const float cost = node->Time + node->Penalty + node->Estimate;
        text += "station " + std::to_string(node->Station->GetId()) + " train " + train + " cost " + RouteNumber(cost) +
                " time " + RouteNumber(node->Time) + " estimate " + RouteNumber(node->Estimate) + "\n";
    }
    return quarn::Str(text);
}

void RouteNode::QuarnDescribe(quarn::ClassBuilder<RouteNode>& quarnBuilder)
{
    QUARN_FIELD(Station);
    QUARN_FIELD(Train);
    QUARN_FIELD(Parent);
    QUARN_FIELD(Time);
    QUARN_FIELD(Penalty);
    QUARN_FIELD(Estimate);
    QUARN_FIELD(Depth);
    QUARN_FIELD(StopCount);
    QUARN_FIELD(Notes);
    QUARN_STATIC_FIELD(s_Scratch, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(s_EstimateWarned, quarn::FieldFlags::Private);
    QUARN_METHOD(Reset);
    QUARN_METHOD(Expand);
    QUARN_METHOD(SetEstimate);
    QUARN_METHOD(GetCost);
    QUARN_METHOD(GetStation);
    QUARN_METHOD(GetTrain);
    QUARN_METHOD(GetParent);
    QUARN_METHOD(GetTime);
    QUARN_METHOD(GetEstimate);
    QUARN_METHOD(GetDepth);
    QUARN_METHOD(GetStopCount);
    QUARN_METHOD(GetNotes);
    QUARN_METHOD(ToText);
}

// ---- The search ----

Ref<RouteNode> RouteSearch::Run(Ref<Station> start, Ref<Peep> target, Ref<Game::Train> givenTrain,
                                Ref<Game::Train> currentTrain)
{
    // A best-first search in the manner of A*: Open holds nodes still to visit, cheapest first,
    // and Closed those already taken. This check comes before any change, so a nested call fails
    // without harming the search in progress.
    if (running)
        quarn::Throw<quarn::InvalidOperationException>(
            "RouteSearch.Run: a search is already running; the route search is not re-entrant");
    if (!start)
        quarn::Throw<quarn::ArgumentNullException>("start");
    if (!target)
        quarn::Throw<quarn::ArgumentNullException>("target");
    // Set after the argument checks, because Finish does not exist yet when they throw and the
    // flag would stay on. From here its destructor clears the flag on every way out, exceptions
    // included.
    running = true;
    struct Finish
    {
        bool& flag;
        ~Finish() { flag = false; }
    } finish{running};

    // Results are cleared at the start and not at the end, so Goal, Found and Closed can be read
    // until the next run; GetSummary depends on that.
    Open->Clear();
    Closed->Clear();
    Found = false;
    Goal = nullptr;
    RouteNode::s_EstimateWarned = false;
    StartTime = start->GetWorld()->GetClock()->GetTime();
    // GivenTrain is recorded for later reading and does not steer the search; currentTrain does,
    // through the first node and Evaluate.
    GivenTrain = givenTrain;
    HasCurrentTrain = bool(currentTrain);

    Ref<RouteNodePool> pool = RouteNodePool::GetInstance();
    // The first node carries the train the passenger is on, so staying aboard counts as no change.
    Ref<RouteNode> first = pool->Allocate(start, currentTrain, nullptr, -1, nullptr, 0.0f, 0.0f);
    const std::int32_t wanted = target->GetSymbol();
    // Ending here leaves Closed empty, which GetSummary reports as 0 steps and -1 stops.
    if (!first->SetEstimate(wanted))
        return nullptr;
    Open->Add(first);
    while (Open->Count() > 0)
    {
        Ref<RouteNode> node = (*Open)[0];
        Open->RemoveAt(0);
        Closed->Add(node);
        // The goal is tested when a node is taken, not when it is made, so a cheaper path still
        // waiting in Open can win. A start station that already has the wanted shape is returned
        // at once.
        if (node->Station->GetShape() == wanted)
        {
            Goal = node;
            Found = true;
            return node;
        }
        Ref<NodeList> children = node->Expand(target, currentTrain);
        for (std::int32_t i = 0; i < children->Count(); ++i)
        {
            Ref<RouteNode> child = (*children)[i];
            child->SetEstimate(wanted);
            if (Admit(child))
                Insert(child);
        }
    }
    return nullptr;
}

// Decides whether a new path to a station is worth keeping, and removes the entries it replaces.
// Nothing is removed until the first pass has gone through both lists, so a rejected child leaves
// them as they were.
bool RouteSearch::Admit(const Ref<RouteNode>& child)
{
    const float cost = child->GetCost();
    for (const Ref<NodeList>& list : {Open, Closed})
        for (std::int32_t i = 0; i < list->Count(); ++i)
        {
            const Ref<RouteNode>& other = (*list)[i];
            // A node on another train does not rule the child out, since being on a different
            // train can save a change later; a node with no train rules out any. Ties go to the
            // older node: against a cost of 40, a child at 40 is rejected and one at 39 passes.
            if (other->Station == child->Station && (!other->Train || other->Train == child->Train) &&
                other->GetCost() <= cost)
                return false;
        }
    for (const Ref<NodeList>& list : {Open, Closed})
        for (std::int32_t i = list->Count() - 1; i >= 0; --i)
        {
            const Ref<RouteNode>& other = (*list)[i];
            if (other->Station == child->Station && other->Train == child->Train)
                list->RemoveAt(i);
        }
    return true;
}

// Keeps Open sorted so that Run can take index 0. Nearly equal costs put the path with fewer legs
// first: a child at 40 with depth 2 goes ahead of a 40 with depth 3. On equal depth it goes
// behind, and with no dearer node, or an empty list, it lands at the end.
void RouteSearch::Insert(const Ref<RouteNode>& child)
{
    const float cost = child->GetCost();
    std::int32_t at = 0;
    for (; at < Open->Count(); ++at)
    {
        const Ref<RouteNode>& other = (*Open)[at];
        const float otherCost = other->GetCost();
        const bool before =
            OmbraEngine::Mathf::Approximately(cost, otherCost) ? child->Depth < other->Depth : cost < otherCost;
        if (before)
            break;
    }
    Open->Insert(at, child);
}

float RouteSearch::GetAge(Ref<WorldController> world)
{
    // Measured on the game clock since the last run began, not in real time.
    return world->GetClock()->GetTime() - StartTime;
}

// Sums up the path to the node visited last, which is the goal after a successful run and
// otherwise the last node tried. Steps counts the rides; StopsOnFirstTrain counts those at the
// head of the path on one train. It is -1 when nothing was visited and 0 when no node counts as a
// ride.
RouteSummary RouteSearch::GetSummary()
{
    RouteSummary summary;
    summary.Steps = 0;
    summary.StopsOnFirstTrain = -1;
    if (Closed->Count() == 0)
        return summary;
    std::int32_t run = 0;
    Ref<Game::Train> runTrain;
    for (Ref<RouteNode> node = (*Closed)[Closed->Count() - 1]; node; node = node->Parent)
    {
        // A node without a train, or whose train is standing at that very station, is no ride
        // still to be made; the start node is the usual case.
        if (!node->Train || node->Train->GetStoppedStation() == node->Station)
            continue;
        summary.Steps += 1;
        // The walk goes from the end to the start, so the run left over at the end belongs to the
        // first train. With stops A and B on train 1 and C on train 2, it goes 1 (C), 1 (B), 2
        // (A): 3 steps, 2 stops on the first train.
        run = node->Train == runTrain ? run + 1 : 1;
        runTrain = node->Train;
    }
    summary.StopsOnFirstTrain = run;
    return summary;
}

void RouteSearch::QuarnDescribe(quarn::ClassBuilder<RouteSearch>& quarnBuilder)
{
    QUARN_FIELD(Open);
    QUARN_FIELD(Closed);
    QUARN_FIELD(StartTime);
    QUARN_FIELD(GivenTrain);
    QUARN_FIELD(HasCurrentTrain);
    QUARN_FIELD(Goal);
    QUARN_FIELD(Found);
    QUARN_FIELD(running, quarn::FieldFlags::Private);
    QUARN_FIELD(collectNotes, quarn::FieldFlags::Private);
    QUARN_METHOD(Run);
    QUARN_METHOD(get_Goal);
    QUARN_METHOD(get_Found);
    QUARN_METHOD(GetGivenTrain);
    QUARN_METHOD(GetHasCurrentTrain);
    QUARN_METHOD(GetNodeCount);
    QUARN_METHOD(GetNode);
    QUARN_METHOD(GetAge);
    QUARN_METHOD(GetSummary);
    QUARN_METHOD(SetCollectNotes);
}

// ---- The pool and the model's hook ----

RouteNodePool::RouteNodePool()
{
    for (std::int32_t i = 0; i < InitialSize; ++i)
        Nodes->Add(quarn::New<RouteNode>());
}

Ref<RouteNodePool> RouteNodePool::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<RouteNodePool>();
    return s_Instance;
}

void RouteNodePool::ResetInstance()
{
    s_Instance = nullptr;
    // The scratch list may still hold nodes of the old pool, so it is dropped with it.
    RouteNode::s_Scratch = nullptr;
}

Ref<RouteNode> RouteNodePool::Allocate(Ref<Station> station, Ref<Train> train, Ref<RouteNode> parent,
                                       std::int32_t stopCount, Ref<RouteNotes> notes, float time, float penalty)
{
    // Used equal to the count means that every node is handed out, so more are added. The pool
    // does not shrink: Search rewinds Used and leaves Nodes at its size.
    if (Used >= Nodes->Count())
        for (std::int32_t i = 0; i < GrowStep; ++i)
            Nodes->Add(quarn::New<RouteNode>());
    Ref<RouteNode> node = (*Nodes)[Used];
    Used += 1;
    // A recycled node still holds its former path, and Reset overwrites each of its fields.
    node->Reset(station, train, parent, stopCount, notes, time, penalty);
    return node;
}

Ref<RouteNode> RouteNodePool::Search(Ref<Station> start, Ref<Peep> target, Ref<Train> givenTrain,
                                     Ref<Train> currentTrain)
{
    // Run makes this check too, but too late for the pool: rewinding Used first would hand out
    // nodes that the search in progress is still using.
    if (search->running)
        quarn::Throw<quarn::InvalidOperationException>(
            "RouteNodePool.Search: a search is already running; the route search is not re-entrant");
    // From here the nodes of the previous search are overwritten, so a node returned by Search is
    // valid until the next call; callers copy out what they need, as the hook below does.
    Used = 0;
    return search->Run(start, target, givenTrain, currentTrain);
}

void RouteNodePool::QuarnDescribe(quarn::ClassBuilder<RouteNodePool>& quarnBuilder)
{
    QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
    QUARN_FIELD(Nodes);
    QUARN_FIELD(Used);
    QUARN_FIELD(search, quarn::FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(ResetInstance);
    QUARN_METHOD(Allocate);
    QUARN_METHOD(Search);
    QUARN_METHOD(GetSearch);
    QUARN_METHOD(GetSize);
}

namespace
{

// The model plans through the pool from the start.
const bool kRoutePlanHooksInstalled = [] {
    g_RoutePlanHooks.Plan = [](Ref<Station> start, Ref<Peep> passenger, Ref<Train> givenTrain,
                               Ref<Train> currentTrain) {
        Ref<RouteNodePool> pool = RouteNodePool::GetInstance();
        RoutePlan plan;
        Ref<RouteNode> goal = pool->Search(start, passenger, givenTrain, currentTrain);
        plan.Found = bool(goal);
        // The summary is filled in after a failed search as well, from the nodes that were
        // visited.
        plan.Summary = pool->GetSearch()->GetSummary();
        // Each turn overwrites the last, so the values left are those of the first leg: for a path
        // S, A, B the loop writes B, then A, and stops at S, which has no parent. If the start is
        // itself the goal, the plan is found but its first leg keeps its defaults.
        for (Ref<RouteNode> node = goal; node && node->Parent; node = node->Parent)
        {
            plan.FirstStation = node->Station;
            plan.FirstTrain = node->Train;
            plan.FirstStopCount = node->StopCount;
        }
        return plan;
    };
    return true;
}();

}  // namespace

}  // namespace Game

QUARN_DEFINE(Game::RouteNotes);
QUARN_DEFINE(Game::RouteTiming);
QUARN_DEFINE(Game::RouteLegCost);
QUARN_DEFINE(Game::RouteLeg);
QUARN_DEFINE(Game::RouteNode);
QUARN_DEFINE(Game::RouteSearch);
QUARN_DEFINE(Game::RouteNodePool);
