// Passengers in the running player: a new passenger and its figure, the
// travel state as a table of operations and the state they leave, visited
// stations, boarding and alighting, records, reactions, the figure
// animations and the flip-book frame by frame, transparency in a queue,
// highlight and reset, and the hit distance.

#include <cmath>
#include <string>
#include <vector>

#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/PassengerPlayer.h"

namespace GameTests::passenger_player::peep_tests
{
namespace
{

using Game::Carriage;
using Game::SeededRandom;
using Game::Station;

// The labels that are children of the passenger, by index.
std::vector<int> ShownLabels(const Ref<Peep>& peep)
{
    // Labels are tested by their container, not by alpha or visibility: the flip-book shows a
    // frame by making its label a child of the passenger and hides it by taking it off.
    std::vector<int> shown;
    for (int i = 0; i < Peep::kLabelCount; ++i)
        if (peep->GetLabel(i)->get_Container() == peep)
            shown.push_back(i);
    return shown;
}

// Fixes the starting values the other tests rely on. The deadline starts at 0, whereas a wait that
// has ended leaves it at -1, so the two states can be told apart.
TEST_F(PassengersInPlayer, ANewPassengerHasNoDeadlineYetNoWaitNoRouteAndItsFigure)
{
    Ref<Peep> peep = Make(4, 17);
    EXPECT_EQ(peep->GetId(), 17);
    EXPECT_EQ(peep->GetSymbol(), 4);
    EXPECT_EQ(peep->GetDeadline(), 0.0f);
    // -1 means that no wait is running; the wait time is then 0 whatever time it is asked for, as
    // the calls with 0 and 50 show.
    EXPECT_EQ(peep->waitStart, -1.0f);
    EXPECT_EQ(peep->GetRouteSummary().Steps, -1);
    EXPECT_EQ(peep->GetRouteSummary().StopsOnFirstTrain, -1);
    EXPECT_EQ(peep->GetWaitTime(0.0f), 0.0f);
    EXPECT_EQ(peep->GetWaitTime(50.0f), 0.0f);
    EXPECT_FALSE(peep->HasBoarding());
    EXPECT_FALSE(peep->HasAlighting());
    EXPECT_FALSE(peep->GetQueue());
    EXPECT_EQ(peep->ToString()->ToUtf8(), "Passenger to 4");
    // The delay differs between passengers but stays in the range from 0 up to, not including,
    // kHopPhaseRange.
    EXPECT_GE(peep->hopPhase, 0.0f);
    EXPECT_LT(peep->hopPhase, Peep::kHopPhaseRange);
    // The tracks are static and shared by all passengers, so they must exist as soon as one has
    // been made.
    ASSERT_TRUE(Peep::appearTrack && Peep::pulseTrack && Peep::hopTrack) << "the first passenger builds the tracks";

    // The figure: the symbol node its only child, in the current palette's
    // passenger colour; five flip-book sprites made but not shown.
    ASSERT_EQ(peep->get_ChildCount(), 1);
    EXPECT_EQ(peep->GetChildAt(0), peep->GetSymbolNode());
    EXPECT_EQ(peep->GetSymbolNode()->get_Kind(), 4);
    EXPECT_EQ(peep->GetColour(), kPassengerInk);
    EXPECT_EQ(peep->GetAlpha(), 255);
    const char* frames[] = {"shape-triangle", "shape-square", "shape-cross", "shape-diamond", "shape-pentagon"};
    for (int i = 0; i < Peep::kLabelCount; ++i)
    {
        SCOPED_TRACE(i);
        Ref<Game::SpriteNode> label = peep->GetLabel(i);
        EXPECT_EQ(label->element->name->ToUtf8(), frames[i]);
        // The label is made in advance but has no parent until the flip-book reaches it.
        EXPECT_FALSE(label->get_Container());
        EXPECT_EQ(label->get_RenderGroup(), Layers()->GetLayer14Index());
        // The expected scale is 49.5 * 0.012 = 0.594.
        EXPECT_FLOAT_EQ(label->get_Scale(), 49.5f * 0.012f);
        EXPECT_EQ(label->get_Alpha(), 128);
    }

    peep->SetColour(Color32(200, 10, 10, 255));
    EXPECT_EQ(peep->GetColour(), Color32(200, 10, 10, 255));
    // The colour has to reach the symbol node, since that is the part being drawn.
    EXPECT_EQ(peep->GetSymbolNode()->get_Color(), Color32(200, 10, 10, 255));
}

// ---- Travel state ---------------------------------------------------------------------------

struct TravelState
{
    // The time the current wait began, or -1 when none is running.
    float waitStart;
    float deadlineFrom, deadlineTo;  // the deadline lies in [from, to), or is exactly `from` when equal
    // The kept time of earlier waits plus the current one up to time 20. One question time for all
    // rows shows whether the clock still runs.
    float waitTimeAt20;
    std::int32_t transfers;
    bool marked, flagged;
    std::int32_t marks;
};

// One row of the table: a name for the trace, the operations to run and the state they must leave.
struct TravelCase
{
    const char* name;
    // A plain function pointer, so the lambdas may not capture anything; what they need comes in
    // as the passenger and the seeded source.
    void (*operations)(Peep&, const Ref<SeededRandom>&);
    TravelState expected;
};

// Each row starts from a new passenger. A deadline is given as a range because it is drawn at
// random, 30 to 40 after its starting time.
TEST_F(PassengersInPlayer, TravelStateOperationsLeaveTheirState)
{
    const TravelCase cases[] = {
        {"new", [](Peep&, const Ref<SeededRandom>&) {}, {-1.0f, 0.0f, 0.0f, 0.0f, 0, false, false, 0}},
        {"arrives at 10: the wait runs and the deadline is 30 to 40 later",
         [](Peep& p, const Ref<SeededRandom>& r) { p.ArriveAtStation(10.0f, r); },
         {10.0f, 40.0f, 50.0f, 10.0f, 0, false, false, 0}},
        {"arrives without having ridden: no transfer, the marks go",
         [](Peep& p, const Ref<SeededRandom>& r) {
             // An arrival clears the marks in any case, but the flag goes only after a ride, so
             // this row ends unmarked and still flagged.
             p.Mark();
             p.Mark();
             p.SetFlagged(true);
             p.ArriveAtStation(5.0f, r);
         },
         {5.0f, 35.0f, 45.0f, 15.0f, 0, false, true, 0}},
        {"arrives after a ride: one transfer, no longer flagged",
         [](Peep& p, const Ref<SeededRandom>& r) {
             // Travel time is what counts as having ridden: with it the arrival adds a transfer
             // and removes the flag.
             p.AddTravelTime(3.0f);
             p.SetFlagged(true);
             p.ArriveAtStation(5.0f, r);
         },
         {5.0f, 35.0f, 45.0f, 15.0f, 1, false, false, 0}},
        {"the wait ends: its time is kept, no deadline",
         [](Peep& p, const Ref<SeededRandom>& r) {
             // The wait runs from 10 to 14, so 4 is kept. Asked at 20 the answer is still 4, as
             // the clock has stopped.
             p.ArriveAtStation(10.0f, r);
             p.EndWait(14.0f);
         },
         {-1.0f, -1.0f, -1.0f, 4.0f, 0, false, false, 0}},
        {"two waits add up",
         [](Peep& p, const Ref<SeededRandom>& r) {
             // The first wait keeps 3 - 1 = 2. The second has run 20 - 15 = 5 when asked, which
             // makes 7, and its deadline counts from 15 alone.
             p.ArriveAtStation(1.0f, r);
             p.EndWait(3.0f);
             p.ArriveAtStation(15.0f, r);
         },
         {15.0f, 45.0f, 55.0f, 7.0f, 0, false, false, 0}},
        {"a wait restarted begins anew",
         [](Peep& p, const Ref<SeededRandom>& r) {
             p.ArriveAtStation(1.0f, r);
             p.EndWait(3.0f);
             p.ArriveAtStation(10.0f, r);
             // The restart drops both the 2 kept from the first wait and the 2 since time 10,
             // leaving 20 - 12 = 8. The deadline is not drawn again: it still lies 30 to 40 after
             // 10.
             p.RestartWait(12.0f);
         },
         {12.0f, 40.0f, 50.0f, 8.0f, 0, false, false, 0}},
        {"a restart without a wait only clears the time",
         [](Peep& p, const Ref<SeededRandom>& r) {
             p.ArriveAtStation(1.0f, r);
             p.EndWait(3.0f);
             // No wait is running, so none is started: the kept 2 goes to 0 while the wait start
             // and the deadline stay at -1.
             p.RestartWait(12.0f);
         },
         {-1.0f, -1.0f, -1.0f, 0.0f, 0, false, false, 0}},
        {"a deadline from the wait start without a wait: none",
         [](Peep& p, const Ref<SeededRandom>& r) { p.SetDeadline(-1.0f, r); },
         {-1.0f, -1.0f, -1.0f, 0.0f, 0, false, false, 0}},
        {"a deadline from a given time",
         [](Peep& p, const Ref<SeededRandom>& r) { p.SetDeadline(100.0f, r); },
         {-1.0f, 130.0f, 140.0f, 0.0f, 0, false, false, 0}},
        {"marks count up",
         [](Peep& p, const Ref<SeededRandom>&) {
             p.Mark();
             p.Mark();
             p.Mark();
         },
         {-1.0f, 0.0f, 0.0f, 0.0f, 0, true, false, 3}},
    };
    for (const TravelCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Peep> peep = Make(2);
        // A new source with the same seed for each row, so no row depends on how many draws the
        // rows before it made.
        c.operations(*peep, New<SeededRandom>(1234));
        const TravelState& e = c.expected;
        EXPECT_EQ(peep->waitStart, e.waitStart);
        // Equal bounds stand for an exact value: 0 for a new passenger, -1 for no deadline. A
        // drawn deadline is checked against a half-open range.
        if (e.deadlineFrom == e.deadlineTo)
        {
            EXPECT_EQ(peep->GetDeadline(), e.deadlineFrom);
        }
        else
        {
            EXPECT_GE(peep->GetDeadline(), e.deadlineFrom);
            EXPECT_LT(peep->GetDeadline(), e.deadlineTo);
        }
        EXPECT_FLOAT_EQ(peep->GetWaitTime(20.0f), e.waitTimeAt20);
        EXPECT_EQ(peep->GetTransferCount(), e.transfers);
        EXPECT_EQ(peep->IsMarked(), e.marked);
        EXPECT_EQ(peep->IsFlagged(), e.flagged);
        EXPECT_EQ(peep->GetMarkCount(), e.marks);
    }
}

// Passes the source in as the game does, and changes the shared one in between to show that it has
// no influence.
TEST_F(PassengersInPlayer, TheDeadlineComesFromTheGamesSeededSourceAlone)
{
    // Two games from one seed give their passengers the same deadlines,
    // whatever the shared presentation source does meanwhile.
    Game::RandomSource::Reseed(1);
    Ref<Peep> first = Make(1);
    first->ArriveAtStation(2.0f, New<SeededRandom>(99));
    Game::RandomSource::Reseed(2);
    // An extra draw moves the shared source on, besides the different seed.
    Game::RandomSource::NextInt();
    Ref<Peep> second = Make(1);
    second->ArriveAtStation(2.0f, New<SeededRandom>(99));
    EXPECT_EQ(first->GetDeadline(), second->GetDeadline());

    // Replays the seed to predict the deadline. Exact equality holds only if the arrival takes the
    // first draw of the source and uses this same range.
    auto random = New<SeededRandom>(99);
    const float drawn = random->RangeFloat(30.0f, 40.0f);
    EXPECT_EQ(first->GetDeadline(), 2.0f + drawn) << "one draw of the source per deadline";
}

// Only the last recorded station is compared. In A, B, B, A, A the second B and the last A are
// skipped, while the A after B counts again, which gives 3.
TEST_F(PassengersInPlayer, VisitedStationsSkipImmediateRepeats)
{
    struct Case
    {
        const char* name;
        const char* visits;  // 'A' and 'B', the two stations
        std::int32_t count;
    };
    const Case cases[] = {
        {"A, A", "AA", 1},
        {"A, B, A", "ABA", 3},
        {"A, B, B, A, A", "ABBAA", 3},
        {"none", "", 0},
    };
    auto a = VisitedStation();
    auto b = VisitedStation();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Peep> peep = Make(8);
        for (const char* visit = c.visits; *visit != 0; ++visit)
            peep->RecordStation(*visit == 'A' ? a : b);
        EXPECT_EQ(peep->GetVisitedCount(), c.count);
        // The count is the length of the list, so a station visited again later is counted twice;
        // it is not the number of different stations.
        EXPECT_EQ(peep->visited->Count(), c.count);
        EXPECT_EQ(peep->HasVisited(a), c.count > 0);
        // A station made just now was never recorded, so the answer must be false for any history.
        EXPECT_FALSE(peep->HasVisited(VisitedStation()));
    }
}

// A time of -1 means none, and 0 is a valid time. Boarding also needs a vehicle; alighting is
// judged by its time alone.
TEST_F(PassengersInPlayer, BoardingAndAlightingNeedATimeAndBoardingAVehicle)
{
    auto carriage = New<Carriage>(nullptr, 0);
    struct Case
    {
        const char* name;
        bool vehicle;
        float time;
        bool boarding;
    };
    const Case cases[] = {
        {"a vehicle at 5", true, 5.0f, true},
        {"a vehicle at 0", true, 0.0f, true},
        {"a vehicle, no time", true, -1.0f, false},
        {"no vehicle", false, 5.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Peep> peep = Make(16);
        peep->SetBoarding(c.vehicle ? carriage : nullptr, c.time);
        EXPECT_EQ(peep->HasBoarding(), c.boarding);
        // Time and vehicle are stored as given even when they do not add up to a boarding.
        EXPECT_EQ(peep->GetBoardingTime(), c.time);
        EXPECT_EQ(peep->GetVehicle(), c.vehicle ? carriage : nullptr);
        peep->SetAlighting(c.vehicle ? carriage : nullptr, c.time);
        // Without a vehicle at time 5 there is still an alighting, although the same values made
        // no boarding.
        EXPECT_EQ(peep->HasAlighting(), c.time != -1.0f);
        EXPECT_EQ(peep->GetAlightingTime(), c.time);
    }

    Ref<Peep> peep = Make(16);
    peep->SetRoute(Game::RouteSummary{3, 1});
    EXPECT_EQ(peep->GetRouteSummary().Steps, 3);
    EXPECT_EQ(peep->GetRouteSummary().StopsOnFirstTrain, 1);
    peep->AddTravelTime(1.5f);
    peep->AddTravelTime(2.0f);
    // Travel times add up, 1.5 + 2.0 = 3.5; the second call does not replace the first.
    EXPECT_FLOAT_EQ(peep->GetTravelTime(), 3.5f);
}

// The seat is not the passenger's own: the caller hands it to ToRecord. The record's time is the
// deadline.
TEST_F(PassengersInPlayer, ARecordKeepsIdSymbolSeatAndDeadline)
{
    Ref<Peep> peep = Make(64, 321);
    peep->SetDeadline(10.0f, New<SeededRandom>(5));
    Ref<Game::PeepRecord> record = peep->ToRecord(3);
    EXPECT_EQ(record->id, 321);
    EXPECT_EQ(record->symbol, 64);
    EXPECT_EQ(record->seat, 3);
    EXPECT_EQ(record->time, peep->GetDeadline());

    Ref<Peep> restored = Peep::FromRecord(theme, record);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->GetId(), 321);
    EXPECT_EQ(restored->GetSymbol(), 64);
    // Taken over from the record and not drawn again, so the restored passenger keeps the same
    // deadline.
    EXPECT_EQ(restored->GetDeadline(), peep->GetDeadline());
    // The wait is not part of the record, so a restored passenger is not waiting until an
    // operation starts it.
    EXPECT_EQ(restored->waitStart, -1.0f);
    EXPECT_EQ(restored->GetSymbolNode()->get_Kind(), 64);
}

// ---- Reactions and animations ----------------------------------------------------------------

TEST_F(PassengersInPlayer, ReactStartsTheHopOrThePulseOfAMarkedPassenger)
{
    struct Case
    {
        const char* name;
        bool mark;
        // The reaction asked for: 2 is the hop, 1 the pulse, and the table uses 3 for a kind that
        // has neither.
        std::int32_t kind;
        bool suppress;
        bool hopping, pulsing, markedAfter;
        bool hopTimer;  // the timer starts at minus the hop delay, else at 0 (or untouched: -1)
        float timer;
    };
    // A reaction needs a mark and must not be suppressed. The hop uses up the mark, while the
    // pulse leaves it.
    const Case cases[] = {
        {"kind 2 hops after the delay", true, 2, false, true, false, false, true, 0.0f},
        {"kind 1 pulses, still marked", true, 1, false, false, true, true, false, 0.0f},
        {"another kind does nothing", true, 3, false, false, false, true, false, -1.0f},
        {"not marked: nothing", false, 2, false, false, false, false, false, -1.0f},
        {"suppressed: nothing", true, 1, true, false, false, true, false, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Peep> peep = Make(1);
        // Flagged beforehand in each case, so that the hop can be seen to clear the flag and the
        // other outcomes to leave it.
        peep->SetFlagged(true);
        if (c.mark)
            peep->Mark();
        peep->React(step, c.kind, c.suppress);
        EXPECT_EQ(peep->IsHopping(), c.hopping);
        EXPECT_EQ(peep->IsPulsing(), c.pulsing);
        EXPECT_EQ(peep->IsMarked(), c.markedAfter);
        EXPECT_EQ(peep->IsFlagged(), !c.hopping) << "a hop clears the flag";
        // A hop's timer starts below zero by the passenger's own delay: with a hopPhase of 0.05 it
        // starts at -0.05 and the movement begins when it reaches 0.
        EXPECT_EQ(peep->GetAnimationTimer(), c.hopTimer ? -peep->hopPhase : c.timer);
        if (c.pulsing)
        {
            EXPECT_EQ(peep->pulseStep, 0);
        }
    }
}

TEST_F(PassengersInPlayer, TheHopHoldsItsFirstKeyUntilItsDelayHasPassed)
{
    Ref<Peep> peep = Make(1);
    // Replaces the random delay by a known one, so that the times below can be worked out. It has
    // to happen before React, which starts the timer from it.
    peep->hopPhase = 0.05f;
    // The hop moves relative to this base: y rises from 20 and has to come back to it.
    peep->SetBasePosition(10.0f, 20.0f);
    peep->Mark();
    peep->React(step, Peep::kReactHop, false);
    // The timer goes from -0.05 to -0.01, so the first key still holds.
    Advance(peep, 0.04f);
    EXPECT_EQ(peep->get_Y(), 20.0f) << "still waiting";
    EXPECT_EQ(peep->get_Rotation(), 0.0f);
    // From -0.01 the timer reaches 0.134, where the track lifts the passenger by 5, from 20 to 25,
    // and tilts it by -6.
    Advance(peep, 0.01f + 0.134f);  // the timer at the first lift
    EXPECT_NEAR(peep->get_Y(), 25.0f, 1e-3f);
    EXPECT_NEAR(peep->get_Rotation(), -6.0f, 1e-2f);
    EXPECT_EQ(peep->GetSymbolNode()->get_Y(), peep->get_Y()) << "the symbol follows the passenger";
    EXPECT_EQ(peep->GetSymbolNode()->get_Rotation(), peep->get_Rotation());
    // The timer is now about 1.134, past the end of the track at 1.067.
    Advance(peep, 1.0f);
    EXPECT_FALSE(peep->IsHopping()) << "over after 1.067 s";
    EXPECT_EQ(peep->get_Y(), 20.0f);
}

// The track gives a scale factor that is multiplied by the layout scale passed with each step,
// here 2.
TEST_F(PassengersInPlayer, TheAppearGrowsTheSymbolFromNothingAndEndsAtTheLayoutScale)
{
    Ref<Peep> peep = Make(2);
    peep->StartAppear();
    EXPECT_TRUE(peep->IsAppearing());
    // The start sets the scale to zero itself, so the full-sized symbol does not show before the
    // first step.
    EXPECT_EQ(peep->GetSymbolNode()->get_Scale(), 0.0f);
    Advance(peep, 0.067f, 2.0f);
    EXPECT_NEAR(peep->GetSymbolNode()->get_Scale(), 1.25f * 2.0f, 1e-4f) << "the overshoot, times the layout scale";
    EXPECT_NEAR(peep->get_Rotation(), 20.0f, 1e-3f);
    // The timer is now 0.367, beyond the track's end.
    Advance(peep, 0.3f, 2.0f);
    EXPECT_FALSE(peep->IsAppearing()) << "over after 0.301 s";
    // One more step after the end: with no animation running, the symbol takes the plain layout
    // scale.
    Advance(peep, 0.01f, 2.0f);
    EXPECT_EQ(peep->GetSymbolNode()->get_Scale(), 2.0f);
    EXPECT_EQ(peep->scale, 2.0f);
}

// The timer starts at 0 and the table entry is chosen by how many thirtieths have passed. The
// offset of 0.01 added first keeps each later step clear of a frame's edge, where rounding could
// pick the neighbour.
TEST_F(PassengersInPlayer, TheFlipBookShowsOneFramePerThirtiethOfASecondThenNone)
{
    Ref<Peep> peep = Make(1);
    peep->StartFlipBook();
    EXPECT_EQ(ShownLabels(peep), std::vector<int>{Peep::kFrameTable[0]}) << "table[0] at once";
    // The frame is the last child and so is drawn over the symbol.
    EXPECT_EQ(peep->topChild, peep->GetLabel(Peep::kFrameTable[0]));
    // Each step lands well inside the next frame.
    Advance(peep, 0.01f);
    EXPECT_EQ(ShownLabels(peep), std::vector<int>{Peep::kFrameTable[0]});
    for (int frame = 1; frame < Peep::kFrameCount; ++frame)
    {
        SCOPED_TRACE(frame);
        Advance(peep, 1.0f / 30.0f);
        // The comparison is with the whole list of shown labels, so it also proves that the
        // previous frame was taken off.
        EXPECT_EQ(ShownLabels(peep), std::vector<int>{Peep::kFrameTable[frame]});
        EXPECT_EQ(peep->topChild, peep->GetLabel(Peep::kFrameTable[frame])) << "in front of the symbol";
    }
    Advance(peep, 0.03f);  // 0.2433 + 0.03: past 0.26666668
    EXPECT_TRUE(ShownLabels(peep).empty());
    // -1 means not running, as opposed to 0 for just started.
    EXPECT_EQ(peep->GetFlipBookTimer(), -1.0f);
    EXPECT_EQ(peep->get_ChildCount(), 1) << "the symbol alone again";

    // Paused, the flip-book stands still.
    peep->StartFlipBook();
    step->SetPaused(true);
    // A whole second would run far past the last frame; paused, the timer stays at 0 and the first
    // frame stays up.
    Advance(peep, 1.0f);
    EXPECT_EQ(peep->GetFlipBookTimer(), 0.0f);
    EXPECT_EQ(ShownLabels(peep), std::vector<int>{Peep::kFrameTable[0]});
    step->SetPaused(false);
}

// The beats lie at 0.033 and between 0.33 and 0.34. The steps are small around them, so that each
// beat falls inside a step of its own.
TEST_F(PassengersInPlayer, APulseBeatsTwiceStartingTheFlipBookEachTime)
{
    Ref<Peep> peep = Make(1);
    peep->Mark();
    peep->React(step, Peep::kReactPulse, false);
    Advance(peep, 0.03f);
    EXPECT_EQ(peep->GetFlipBookTimer(), -1.0f) << "not yet at 0.033";
    // The pulse reaches 0.04 and passes the first beat. The flip-book starts in this step and then
    // advances by the whole 0.01, not just by the part after the beat.
    Advance(peep, 0.01f);
    EXPECT_EQ(peep->pulseStep, 1);
    EXPECT_NEAR(peep->GetFlipBookTimer(), 0.01f, 1e-6f) << "started by the first beat, then run by the step";
    EXPECT_NEAR(peep->GetSymbolNode()->get_Scale(), 1.2f, 1e-4f);
    // 0.04 + 0.29 = 0.33 stops just short of the second beat; pulseStep counts the beats already
    // given.
    Advance(peep, 0.29f);  // 0.33
    EXPECT_EQ(peep->pulseStep, 1);
    Advance(peep, 0.01f);  // 0.34
    EXPECT_EQ(peep->pulseStep, 2);
    EXPECT_NEAR(peep->GetFlipBookTimer(), 0.01f, 1e-6f) << "started again by the second beat";
    // The pulse reaches 0.54, past its end at 0.5, and the symbol returns to its normal scale.
    Advance(peep, 0.2f);
    EXPECT_FALSE(peep->IsPulsing()) << "over after 0.5 s";
    EXPECT_EQ(peep->GetSymbolNode()->get_Scale(), 1.0f);
}

// Turning the highlight off stops the pulse and the flip-book and levels the figure; ResetFigure
// also ends the appear animation and puts the scales back to 1.
TEST_F(PassengersInPlayer, HighlightOffStopsTheAnimationsAndResetPutsTheFigureUpright)
{
    Ref<Peep> peep = Make(1);
    peep->SetHighlighted(true);
    EXPECT_TRUE(peep->IsHighlighted());
    peep->Mark();
    peep->React(step, Peep::kReactPulse, false);
    // Past the first beat at 0.033, so a flip-book frame is showing when the highlight goes off.
    Advance(peep, 0.05f);
    // A rotation set by hand, so that the return to 0 below can be seen.
    peep->set_Rotation(7.0f);
    ASSERT_FALSE(ShownLabels(peep).empty());

    peep->SetHighlighted(false);
    EXPECT_FALSE(peep->IsPulsing());
    EXPECT_EQ(peep->get_Rotation(), 0.0f);
    EXPECT_EQ(peep->GetSymbolNode()->get_Rotation(), 0.0f);
    EXPECT_EQ(peep->GetFlipBookTimer(), -1.0f);
    EXPECT_TRUE(ShownLabels(peep).empty());

    // Flagging highlights without those effects.
    peep->SetFlagged(true);
    EXPECT_TRUE(peep->IsHighlighted());

    // Both leave something to undo: the appear takes the symbol's scale to 0, and the passenger's
    // own scale is set to 3.
    peep->StartAppear();
    peep->set_Scale(3.0f);
    peep->ResetFigure();
    EXPECT_FALSE(peep->IsHighlighted());
    EXPECT_FALSE(peep->IsAppearing());
    EXPECT_EQ(peep->get_Scale(), 1.0f);
    EXPECT_EQ(peep->GetSymbolNode()->get_Scale(), 1.0f);
}

// Being queued and being a child of the queue are separate: the alpha decides only the second, so
// a passenger that cannot be seen still holds its place.
TEST_F(PassengersInPlayer, ATransparentPassengerLeavesItsQueuesChildrenAndComesBackLast)
{
    Ref<PeepQueue> queue = FreeQueue();
    Ref<Peep> first = Make(1, 1);
    Ref<Peep> second = Make(2, 2);
    // Index -1 adds at the end.
    queue->Add(first, -1);
    queue->Add(second, -1);
    first->SetAlpha(0);
    EXPECT_FALSE(first->get_Container());
    EXPECT_EQ(queue->get_ChildCount(), 1);
    EXPECT_EQ(queue->GetCount(), 2) << "still queued";
    EXPECT_EQ(first->GetLabel(0)->get_Alpha(), 0);
    // Any alpha above 0 brings the passenger back. It is added as the last child, so the order of
    // the children can differ from the order in the queue.
    first->SetAlpha(128);
    EXPECT_EQ(first->get_Container(), queue);
    EXPECT_EQ(queue->topChild, first) << "back as the last child";
    first->SetAlpha(255);
    // Going from 128 to 255 does not add the passenger a second time.
    EXPECT_EQ(queue->get_ChildCount(), 2);

    // A transparent passenger joins the queue without joining its children.
    Ref<Peep> hidden = Make(4, 3);
    hidden->SetAlpha(0);
    queue->Add(hidden, -1);
    EXPECT_EQ(hidden->GetQueue(), queue);
    EXPECT_FALSE(hidden->get_Container());
    // From 0 to a value above the limit: it is clamped to 255 and, being above 0, also makes the
    // passenger a child of the queue.
    hidden->SetAlpha(300);
    EXPECT_EQ(hidden->GetAlpha(), 255) << "clamped";
    EXPECT_EQ(queue->topChild, hidden);

    // Without a queue the alpha changes nothing else.
    Ref<Peep> alone = Make(1, 4);
    alone->SetAlpha(0);
    // With no queue to return to, becoming visible again must not give the passenger a parent.
    alone->SetAlpha(255);
    EXPECT_FALSE(alone->get_Container());
}

// The point is given in the view's coordinates, but the distance and the radius of 15 are in
// global units. Inside the circle the result is 0, never negative.
TEST_F(PassengersInPlayer, TheHitDistanceIsTheGapOutsideAFifteenUnitCircle)
{
    Ref<Game::Stage> stage = Layers()->GetMainStack();
    auto view = New<Game::SceneContainer>();
    view->SetPosition(100.0f, 50.0f);
    // A scale other than 1 tells the two coordinate systems apart; measured in the view's own
    // units the third case would give 20 - 15 = 5 and not 25.
    view->set_Scale(2.0f);
    stage->AddChild(view);
    Ref<Peep> peep = Make(1);
    peep->SetBasePosition(10.0f, 0.0f);
    view->AddChild(peep);  // at global (120, 50)
    struct Case
    {
        float x, y, distance;
    };
    // Point (30, 0) lies at global (160, 50), 40 from the passenger, and 40 - 15 = 25. Point (15,
    // 0) lies at (130, 50), only 10 away, so it counts as a hit with distance 0.
    const Case cases[] = {{10.0f, 0.0f, 0.0f}, {15.0f, 0.0f, 0.0f}, {30.0f, 0.0f, 25.0f}, {10.0f, -20.0f, 25.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_NEAR(Peep::HitDistance(peep, view, c.x, c.y), c.distance, 1e-3f);
    }
    // Takes the passenger off its parent and also the symbol off the passenger.
    peep->DetachFigure();
    EXPECT_FALSE(peep->get_Container());
    EXPECT_EQ(peep->get_ChildCount(), 0) << "the symbol node taken off";
}

}  // namespace
}  // namespace GameTests::passenger_player::peep_tests
