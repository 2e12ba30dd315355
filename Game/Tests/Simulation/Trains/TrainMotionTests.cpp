// Trains on the move over a hand-built line without passengers: the lead's
// speed rule frame by frame, slowing for a slow point, the approach
// decision (passing through or stopping), arrival, turning round at the
// line's end, the link crossing's piece walk, reversing, the next stop,
// the distance to the train ahead, the terminus spacing and the removal of
// a closing line's trains. The stops that move passengers are in
// Tests/Player/TrainStopPlayerTests.cpp.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/TrackTestSupport.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::train_motion_tests
{
namespace
{

using Game::DirectedLink;
using Game::Link;
using Game::LinkKind;
using Game::Locomotive;
using Game::Station;
using Game::TimeStep;
using Game::Track;
using Game::Train;
using Game::TrainSet;
using Game::TrainSpec;
using Game::TransitLine;
using quarn::New;
using quarn::Ref;

// What the trains posted through the sound hooks.
struct Heard
{
    std::uint64_t kind;
    bool flag;
    // Keeps just whether a station came with the event, so the list holds plain values and no
    // references to game objects.
    bool withStation;
};
// At file scope because the listening lambda captures nothing and has no fixture to write to.
// SetUp empties it, so a test sees its own events alone.
std::vector<Heard> s_Heard;

// Starts from a copy of the current hooks and replaces one of them, so the others go on working as
// before.
Game::SoundHooks Listening()
{
    Game::SoundHooks hooks = Game::g_SoundHooks;
    hooks.PostTrainEvent = [](std::uint64_t kind, Ref<Game::Carriage>, Ref<Station> station, bool flag, double) {
        s_Heard.push_back({kind, flag, bool(station)});
    };
    return hooks;
}

// The order of posting is kept, so comparing this list checks the sequence as well as the kinds.
std::vector<std::uint64_t> KindsHeard()
{
    std::vector<std::uint64_t> kinds;
    for (const Heard& heard : s_Heard)
        kinds.push_back(heard.kind);
    return kinds;
}

// A line a - b - c along the x axis: link 0 of length 100 (pieces 40 and
// 60), link 1 of length 60, Built, the pieces chained from a to c with the
// link ends on them; the line goes straight on at b. Trains of top speed 2,
// acceleration 1 and deceleration 1.5, 4 seats a vehicle. Frames are 0.1
// of game time.
class TrainMotionTest : public ::testing::Test
{
protected:
    // Declaration order matters: the stations and the line are made through net, and the line
    // starts at a, so each needs the members above it.
    NetworkScope net;
    quarn::Handle<Station> a = net.AddStation(0, 0, 1);
    quarn::Handle<Station> b = net.AddStation(100, 0, 2);
    quarn::Handle<Station> c = net.AddStation(160, 0, 4);
    quarn::Handle<TransitLine> line = net.NewLine(a);
    quarn::Handle<Link> first;
    quarn::Handle<Link> second;
    quarn::Handle<TrainSpec> spec;
    // Tests that set the frame to 0 change it for the rest of their own run; the next test gets a
    // new fixture and with it 0.1 again.
    quarn::Handle<TimeStep> step{New<TimeStep>()};
    // Taken while the fixture is constructed, before SetUp installs the listening hooks, so
    // TearDown can put the earlier ones back.
    Game::SoundHooks m_Sounds = Game::g_SoundHooks;

    void SetUp() override
    {
        s_Heard.clear();
        Game::g_SoundHooks = Listening();
        // Stations that show their shape: trains pass only those on business.
        for (const Ref<Station>& station : {Ref<Station>(a), Ref<Station>(b), Ref<Station>(c)})
            station->hideShape = false;
        // The links have to be finished and laid before the chaining below, which needs the last
        // piece of one and the first of the other.
        first = NetworkScope::Finish(line->GetLink(0), b);
        second = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
        Lay(first, {40, 60}, 0);
        Lay(second, {60}, 100);
        // The joint at b is tied in both directions, since trains run over it either way. The
        // crossing test later re-points the forward half.
        first->GetLastTrack()->SetNext(second->GetFirstTrack());
        second->GetFirstTrack()->SetPrevious(first->GetLastTrack());
        SetStraightAtB(true);
        Ref<TrainSet> set = track_test_support::OneSpecSet(4, 2.0f, 1.0f, 1.5f);
        spec = quarn::Handle<TrainSpec>(set->GetSpec(0));
        net.world->GetMap()->vehicleSpecs = set;
        // With acceleration 1 and deceleration 1.5, a frame of 0.1 adds 0.1 to the speed or takes
        // 0.15 off, which is where the speeds expected in the tests come from.
        step->SetGameDelta(0.1f);
    }
    void TearDown() override
    {
        // Reaches the trains still on the line. A test that takes a train off the line itself has
        // to remove its vehicles first, as several loops below do.
        for (Ref<Train> train : *line->trains)
            train->RemoveVehicles(false);
        Game::g_SoundHooks = m_Sounds;
    }

    // The ends at b leave west and east (straight on), or both east (the
    // line doubles back).
    void SetStraightAtB(bool straight)
    {
        // Different slots at the two ends mean the line goes straight on at b, equal slots that it
        // doubles back. The approach decision rests on this, so a test that wants a stop at b has
        // to call this with false.
        first->GetEnd1()->slot = 4;
        second->GetEnd0()->slot = straight ? 0 : 4;
    }

    static void Lay(const Ref<Link>& link, std::vector<float> pieces, float x)
    {
        track_test_support::LayStraight(link, pieces, x);
    }

    // A train running on `link` (direction `direction`) at `offset` with
    // `speed`, no target.
    Ref<Train> Running(const Ref<Link>& link, std::int32_t direction, float offset, float speed)
    {
        auto train = New<Train>(line->GetTrainCount() + 1, spec.Get());
        line->trains->Add(train);
        // The train is placed on the first link's first piece whichever link is wanted, then moved
        // to the right link's list by hand. Leaving out the removal would keep it listed on two
        // links, and the tests that search for trains on links would find it twice.
        train->Place(first->GetFirstTrack(), 0.0f, 0, nullptr, -1.0f);
        first->RemoveTrain(train);
        link->AddTrain(train);
        train->directedLink = DirectedLink(link, direction);
        // Counted from where the train entered the link, in its direction of travel: on link 0
        // with direction 1, offset 70 is the point x = 30.
        train->offset = offset;
        train->stopped = false;
        train->stopState = 0;
        train->targetEnd = nullptr;
        train->GetLocomotive()->SetSpeed(speed);
        return train;
    }

    // A train standing at the finish end of `link` (direction 0), served
    // and ready to leave.
    Ref<Train> Standing(const Ref<Link>& link, std::int32_t direction, float offset)
    {
        Ref<Train> train = Running(link, direction, offset, 0.0f);
        train->stopped = true;
        train->stopState = Train::kBoarding;
        // Offset 0 means the train stands at the end it would start from, any other offset that it
        // stands at the far end. The offset passed should therefore be 0 or the link's length.
        train->targetEnd =
            offset == 0.0f ? DirectedLink(link, direction).GetStartEnd() : DirectedLink(link, direction).GetFinishEnd();
        train->lastTick = -100;
        return train;
    }

    // The train moves at the speed left by the frame before, then UpdateStop decides, brakes or
    // changes link, and the clock goes on last. Tests that call UpdateStop alone keep the clock
    // still.
    void Frame(const Ref<Train>& train)
    {
        train->Move();
        train->UpdateStop(step.Get());
        net.world->GetClock()->Advance(step.Get());
    }

    // Fills both of the line's cap slots, so the caps together come to twice the given length: 150
    // gives 300.
    void AddCaps(float each)
    {
        for (std::int32_t i = 0; i < 2; ++i)
        {
            auto cap = New<Game::LineEndLink>(line, net.world->TakeLinkId(), 1.0f);
            cap->length = each;
            (*line->caps)[i] = cap;
        }
    }
};

// ---- The speed rule ----

TEST_F(TrainMotionTest, TheSpeedRuleFrameByFrame)
{
    struct Case
    {
        const char* name;
        float start;
        float target;
        float distanceToStop;
        std::vector<float> speeds;  // after each frame
    };
    // Braking for a stop uses speed squared over twice the distance when that exceeds 1.5: 1 / 0.5
    // = 2, so 1.0 falls to 0.8. At a distance of 10 that is 0.05 and the train still speeds up. At
    // the slow target it gains 0.1 to 0.9, and the next frame's 0.15 would give 0.75 but is held
    // at 0.8. A distance of -1 means there is no stop.
    const Case cases[] = {
        {"from rest without a target: 0.1 a frame", 0.0f, 2.0f, -1.0f, {0.1f, 0.2f, 0.3f}},
        {"top speed is never passed", 1.95f, 2.0f, -1.0f, {2.0f, 2.0f}},
        {"a stop needing 2 brakes by 2, not 1.5", 1.0f, 2.0f, 0.25f, {0.8f}},
        {"a far stop does not brake", 1.0f, 2.0f, 10.0f, {1.1f}},
        {"above the target: the deceleration, down to it", 2.0f, 0.8f, -1.0f, {1.85f, 1.7f}},
        {"at the slow target: alternating with one step above", 0.8f, 0.8f, -1.0f, {0.9f, 0.8f, 0.9f, 0.8f}},
        {"braking never goes below 0", 0.1f, 2.0f, 0.001f, {0.0f}},
    };
    for (const Case& row : cases)
    {
        Ref<Train> train = Running(first, 0, 10.0f, row.start);
        Ref<Locomotive> lead = train->GetLocomotive();
        for (std::size_t i = 0; i < row.speeds.size(); ++i)
        {
            // Speed and distance are fed in by hand, so the distance stays the same over the
            // frames of a row and the train itself doesn't move.
            lead->UpdateSpeed(step.Get(), row.target, row.distanceToStop);
            EXPECT_NEAR(lead->GetSpeed(), row.speeds[i], 1e-5f) << row.name << ", frame " << i + 1;
        }
    }
}

TEST_F(TrainMotionTest, FromRestTopSpeedAfterTwentyFramesAndNeverAbove)
{
    Ref<Locomotive> lead = Running(first, 0, 0.0f, 0.0f)->GetLocomotive();
    for (std::int32_t frame = 1; frame <= 40; ++frame)
    {
        lead->UpdateSpeed(step.Get(), 2.0f, -1.0f);
        // An exact limit without tolerance: adding 0.1 over and over doesn't land on 2 precisely,
        // so the rule has to cap the speed rather than rely on the sum.
        EXPECT_LE(lead->GetSpeed(), 2.0f) << "frame " << frame;
        if (frame == 20)
        {
            EXPECT_NEAR(lead->GetSpeed(), 2.0f, 1e-5f);
        }
    }
    EXPECT_FLOAT_EQ(lead->GetSpeed(), 2.0f);
    // From 2 to a stand at 1.5 takes 2 x 2 / (2 x 1.5) = 1.33, and down to 0.8 it takes 1.12. For
    // a speed above the present one the distance is 0, not negative.
    EXPECT_NEAR(lead->GetStoppingDistance(), 4.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(lead->GetBrakingDistance(0.8f), (4.0f - 0.64f) / 3.0f, 1e-5f);
    EXPECT_EQ(lead->GetBrakingDistance(2.5f), 0.0f);
}

TEST_F(TrainMotionTest, NearASlowPointTheTrainRunsAtTheSlowSpeed)
{
    // The point at 50 lies 25 ahead of the first train, near enough to hold it to 0.8. As Move is
    // not called, the train stays at 25 for all four frames and shows the alternation from the
    // speed rule's table.
    first->intersections->Add(first->TrackPositionAt(50.0f));
    Ref<Train> train = Running(first, 0, 25.0f, 0.8f);
    std::vector<float> speeds;
    for (std::int32_t i = 0; i < 4; ++i)
    {
        train->UpdateStop(step.Get());
        speeds.push_back(train->GetLocomotive()->GetSpeed());
    }
    const std::vector<float> expected = {0.9f, 0.8f, 0.9f, 0.8f};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(speeds[i], expected[i], 1e-5f) << "frame " << i + 1;
    // Far from it, top speed; at 2 the train starts slowing once the slow
    // point lies within its braking distance plus 30.
    Ref<Train> fast = Running(second, 0, 0.0f, 2.0f);
    fast->UpdateStop(step.Get());
    EXPECT_FLOAT_EQ(fast->GetLocomotive()->GetSpeed(), 2.0f);
    // At 19 the slow point is 31 ahead, just inside the braking distance of 1.12 plus 30, so one
    // frame takes 0.15 off. One unit further back it would still be at top speed.
    Ref<Train> closing = Running(first, 0, 19.0f, 2.0f);
    closing->UpdateStop(step.Get());
    EXPECT_NEAR(closing->GetLocomotive()->GetSpeed(), 1.85f, 1e-5f);
}

// ---- The approach decision and arrival ----

TEST_F(TrainMotionTest, AStationWhereTheLineGoesOnIsPassedWithoutBusiness)
{
    // At 0.2 a frame the train covers 4 in 20 frames, from 98 to 102 on a link of 100, so it ends
    // 2 into the second link. It must leave one link's list and join the other's, and b becomes
    // its last station though it didn't stop there.
    Ref<Train> train = Running(first, 0, 98.0f, 2.0f);
    for (std::int32_t i = 0; i < 20; ++i)
        Frame(train);
    EXPECT_FALSE(train->stopped);
    EXPECT_EQ(train->GetDirectedLink().link, second);
    EXPECT_NEAR(train->GetOffset(), 2.0f + 20 * 0.2f - 4.0f, 1e-3f);
    EXPECT_FLOAT_EQ(train->GetLocomotive()->GetSpeed(), 2.0f);
    EXPECT_TRUE(s_Heard.empty());
    EXPECT_EQ(train->lastStation, b);
    EXPECT_TRUE(second->trains->Contains(train));
    EXPECT_FALSE(first->trains->Contains(train));
}

TEST_F(TrainMotionTest, WhereTheLineDoublesBackTheTrainStopsWithoutBusiness)
{
    SetStraightAtB(false);
    Ref<Train> train = Running(first, 0, 90.0f, 2.0f);
    std::int32_t frames = 0;
    // The frame limit keeps a train that never stops from hanging the test; the assertion after
    // the loop then reports it.
    while (!train->stopped && frames < 200)
    {
        Frame(train);
        ++frames;
    }
    ASSERT_TRUE(train->stopped);
    EXPECT_EQ(train->targetEnd, first->GetEnd1());
    // The stop ends on the link's end itself, not short of it or past it, and willStop stays false
    // because the line's shape and not passengers brought the train to a stand.
    EXPECT_FLOAT_EQ(train->GetOffset(), 100.0f);
    EXPECT_EQ(train->GetLocomotive()->GetSpeed(), 0.0f);
    EXPECT_EQ(train->stopState, Train::kAlighting);
    EXPECT_FALSE(train->willStop);
    ASSERT_EQ(KindsHeard(), (std::vector<std::uint64_t>{4, 8}));
    EXPECT_FALSE(s_Heard[0].flag);
    EXPECT_TRUE(s_Heard[0].withStation);
    // It decided once, then slowed from top speed into the stop.
    EXPECT_EQ(train->announcedEnd, first->GetEnd1());
}

TEST_F(TrainMotionTest, AtTheLineEndTheTrainTurnsRoundOnItsLink)
{
    // The train is already 3 past the end of a link of 60. On turning round those 3 are counted
    // back from c, so it stands at offset 3 in direction 1, which is x = 160 - 3 = 157.
    Ref<Train> train = Running(second, 0, 63.0f, 0.0f);
    // The state the approach decision leaves behind, as the test before shows, so the call below
    // carries the train past the end instead of deciding afresh.
    train->announcedEnd = second->GetEnd1();
    // With a frame of 0 the train gains no speed, so the change in offset comes from the turn
    // alone.
    step->SetGameDelta(0.0f);
    ASSERT_TRUE(train->UpdateStop(step.Get()));
    EXPECT_EQ(train->GetDirectedLink().link, second);
    EXPECT_EQ(train->GetDirection(), 1);
    EXPECT_FLOAT_EQ(train->GetOffset(), 3.0f);
    EXPECT_FLOAT_EQ(train->position.x, 157.0f);
    // The next approach looks back towards b; without a target it keeps
    // no distance to brake for.
    train->Move();
    EXPECT_EQ(train->nextEnd, second->GetEnd0());
    EXPECT_EQ(train->distanceToNextEnd, -1.0f);
}

// UpdateStop answers true while the held train may stay and false once it has to go, which happens
// here when both links are Retired. The removal itself is left to the line's Update, which takes
// the train off the line and off its link.
TEST_F(TrainMotionTest, AHeldTrainOnAClosingLineIsTakenOff)
{
    Ref<Train> train = Running(first, 0, 50.0f, 0.0f);
    train->GetLocomotive()->SetState(Train::kHeld);
    EXPECT_TRUE(train->UpdateStop(step.Get()));
    first->kind = LinkKind::Retired;
    second->kind = LinkKind::Retired;
    EXPECT_FALSE(train->UpdateStop(step.Get()));
    line->Update(step.Get());
    EXPECT_EQ(line->GetTrainCount(), 0);
    EXPECT_FALSE(first->trains->Contains(train));
}

// ---- Crossing into the next link ----

TEST_F(TrainMotionTest, TheCrossingWalkCountsTheJointPiecesTheChainSkips)
{
    struct Case
    {
        const char* name;
        std::vector<float> pieces;   // the new link's pieces
        std::int32_t followerIndex;  // which one the old link's last piece leads to; -1: none
        float offset;
    };
    // The train is 1 past the end of the old link. If that link's last piece leads to the new
    // link's second piece, the 5 of the piece before it are added, giving 6. If it leads to none
    // of the pieces, there is nothing to count and the 1 stands.
    const Case cases[] = {
        {"chained head on", {60}, 0, 1.0f},
        {"a joint piece of 5 skipped by the chain", {5, 55}, 1, 6.0f},
        {"the chain leads nowhere: the offset is kept", {5, 55}, -1, 1.0f},
    };
    for (const Case& row : cases)
    {
        // Pieces and length are both reset, so a row's pieces make up the whole link and not an
        // extension of the last row's.
        second->tracks->Clear();
        second->length = 0.0f;
        Lay(second, row.pieces, 100);
        // Has to follow Lay, since the pieces it pointed to in the row before are gone from the
        // link.
        first->GetLastTrack()->SetNext(row.followerIndex >= 0 ? second->GetTrack(row.followerIndex) : nullptr);
        Ref<Train> train = Running(first, 0, 101.0f, 0.0f);
        train->announcedEnd = first->GetEnd1();
        step->SetGameDelta(0.0f);
        train->UpdateStop(step.Get());
        EXPECT_EQ(train->GetDirectedLink().link, second) << row.name;
        EXPECT_FLOAT_EQ(train->GetOffset(), row.offset) << row.name;
        // The train is taken off the line here, where TearDown would no longer find it, so its
        // vehicles go first.
        train->RemoveVehicles(false);
        line->trains->Remove(train);
    }
}

// ---- Reversing, re-placing and the next stop ----

TEST_F(TrainMotionTest, ReverseKeepsThePointAndFacesTheOtherWay)
{
    // A link of its own with a single piece of 5, so that the mirrored offset, 5 - 1 = 4, is easy
    // to see. The train still joins the fixture's line, so TearDown clears its vehicles; just the
    // link's list is tidied by hand.
    auto shortLink = net.NewLine(a)->GetLink(0);
    Lay(shortLink, {5}, 0);
    Ref<Train> train = Running(shortLink, 0, 1.0f, 0.0f);
    train->Reverse();
    EXPECT_EQ(train->GetDirection(), 1);
    EXPECT_FLOAT_EQ(train->GetOffset(), 4.0f);
    shortLink->RemoveTrain(train);
}

// Marking the route dirty asks for the relocation and the next Move carries it out and clears the
// request. The point (30, 8) lands on x = 30, which in direction 1 is 100 - 30 = 70 from where the
// train entered. At speed 0 the Move adds nothing to that.
TEST_F(TrainMotionTest, SnappingPutsTheLeadOnTheNearestPointOfItsLink)
{
    Ref<Train> train = Running(first, 1, 0.0f, 0.0f);
    train->position = OmbraEngine::Vector2(30.0f, 8.0f);
    train->MarkRouteDirty();
    train->Move();
    EXPECT_FALSE(train->relocateRequested);
    EXPECT_FLOAT_EQ(train->GetOffset(), 70.0f);
    EXPECT_EQ(train->GetDirectedLink().link, first);
}

TEST_F(TrainMotionTest, TheNextStopLooksOneLinkAheadOrBackAtTheLineEnd)
{
    struct Case
    {
        const char* name;
        bool onSecond;
        std::int32_t direction;
        float offset;
        bool stopped;
        Station* expected;
    };
    // A train standing at its link's start has b before it, so b is the answer. A running train
    // already counts the station ahead as its current goal, so the answer is the one after: c on
    // the way to b, b again on the way to c where the line ends, and a on the way back to b.
    const Case cases[] = {
        {"standing at a, the link's start", false, 0, 0.0f, true, b.Get().Get()},
        {"running on the first link", false, 0, 50.0f, false, c.Get().Get()},
        {"running towards the line's end", true, 0, 30.0f, false, b.Get().Get()},
        {"running back from c", true, 1, 30.0f, false, a.Get().Get()},
    };
    for (const Case& row : cases)
    {
        Ref<Train> train = Running(row.onSecond ? second : first, row.direction, row.offset, 0.0f);
        // Running leaves the train moving, so the row's own state has to be set after it.
        train->stopped = row.stopped;
        EXPECT_EQ(train->GetNextStopStation().Get(), row.expected) << row.name;
    }
}

// ---- The train ahead and the terminus spacing ----

TEST_F(TrainMotionTest, TheDistanceToTheTrainAheadFollowsTheLineRoundItsEnds)
{
    struct Case
    {
        const char* name;
        bool aheadOnSecond;
        std::int32_t aheadDirection;
        float aheadOffset;
        float expected;
        bool found;
    };
    // The train stands on the first link at 20, facing c. The walk ends
    // where it began, so a train just behind on the same link is not seen:
    // the answer is then the whole round trip of 320.
    const Case cases[] = {
        {"on its own link, further on", false, 0, 70.0f, 50.0f, true},
        {"on the next link", true, 0, 10.0f, 90.0f, true},
        {"coming back from c", true, 1, 20.0f, 80.0f + 60.0f + 20.0f, true},
        {"coming back towards a", false, 1, 30.0f, 80.0f + 120.0f + 30.0f, true},
        {"behind it on its own link", false, 0, 10.0f, 320.0f, false},
    };
    for (const Case& row : cases)
    {
        Ref<Train> train = Running(first, 0, 20.0f, 0.0f);
        Ref<Train> ahead = Running(row.aheadOnSecond ? second : first, row.aheadDirection, row.aheadOffset, 0.0f);
        EXPECT_FLOAT_EQ(train->DistanceToTrainAhead(), row.expected) << row.name;
        // The distance alone can't tell a lone train from one a full round ahead, so the flag says
        // whether one was met. The call above sets it, so it has to be read afterwards.
        EXPECT_EQ(train->aheadFound, row.found) << row.name;
        // Both trains are taken off the line and off their links, or the next row's walk would
        // meet them.
        for (const Ref<Train>& made : {Ref<Train>(train), Ref<Train>(ahead)})
        {
            made->RemoveVehicles(false);
            made->GetDirectedLink().link->RemoveTrain(made);
            line->trains->Remove(made);
        }
    }
    Ref<Train> alone = Running(first, 0, 20.0f, 0.0f);
    EXPECT_FLOAT_EQ(alone->DistanceToTrainAhead(), 320.0f);
    EXPECT_FALSE(alone->aheadFound);
}

TEST_F(TrainMotionTest, AtTheTerminusATrainKeepsItsShareOfTheEndCaps)
{
    AddCaps(150.0f);
    struct Case
    {
        const char* name;
        std::int32_t trains;
        float aheadOffset;  // on the first link coming back towards a
        bool standsAtC;
        bool departs;
    };
    // Caps of 300 and three trains: the limit is 0.8 x 100 = 80.
    const Case cases[] = {
        {"150 behind the train ahead departs", 3, 90.0f, true, true},
        {"70 behind waits", 3, 10.0f, true, false},
        {"a single train departs", 1, 10.0f, true, true},
        {"where the line goes on there is no test", 3, 10.0f, false, true},
    };
    for (const Case& row : cases)
    {
        Ref<Train> train = row.standsAtC ? Standing(second, 0, 60.0f) : Standing(first, 0, 100.0f);
        quarn::GcVector<Ref<Train>> others;
        if (row.trains > 1)
        {
            others.push_back(Running(first, 1, row.aheadOffset, 0.0f));
            others.push_back(Running(first, 0, 5.0f, 0.0f));
        }
        train->ProcessStop(0.0f);
        // A departure shows twice: the stop state goes to 0 and a departure time is set. A waiting
        // train keeps its state and has no time yet, so a later beat can try again.
        EXPECT_EQ(train->stopState == 0, row.departs) << row.name;
        EXPECT_EQ(train->departureTime >= 0.0f, row.departs) << row.name;
        // The links are cleaned up train by train and the line's list is emptied after the loop,
        // so the list doesn't change while it is walked.
        for (Ref<Train> made : *line->trains)
        {
            made->RemoveVehicles(false);
            made->GetDirectedLink().link->RemoveTrain(made);
        }
        line->trains->Clear();
    }
}

TEST_F(TrainMotionTest, ADepartureScheduledOnABeatHappensWhenTheClockGetsThere)
{
    Ref<Train> train = Standing(first, 0, 100.0f);
    // This schedules the departure without starting the train: the stop state is 0 and the event
    // is posted at once, but the train stays stopped until the clock reaches the time set.
    train->ProcessStop(0.0f);
    ASSERT_EQ(train->stopState, 0);
    const float leaving = train->departureTime;
    EXPECT_EQ(KindsHeard(), (std::vector<std::uint64_t>{16}));
    // A second call on the same beat does nothing.
    train->ProcessStop(0.0f);
    EXPECT_EQ(train->departureTime, leaving);
    std::int32_t frames = 0;
    while (train->stopped && frames < 100)
    {
        // Checked while the train still stands, so it may be late by less than one frame of 0.1.
        EXPECT_LT(net.world->GetClock()->GetTime(), leaving + 0.1f);
        Frame(train);
        ++frames;
    }
    EXPECT_FALSE(train->stopped);
    EXPECT_FALSE(train->targetEnd);
    // Leaving clears both the target and the time, and -1 means that no departure is scheduled.
    // Without that the old time would still look like a pending one.
    EXPECT_EQ(train->departureTime, -1.0f);
    EXPECT_EQ(train->lastStation, b);
}

// ---- Vehicle states and leaving carriages ----

TEST_F(TrainMotionTest, TheLocomotivePassesLeavingAndRunningOnToUnpartneredCarriages)
{
    struct Case
    {
        const char* name;
        std::int32_t leadState;
        std::int32_t carriageBefore;
        std::int32_t carriageAfter;
        std::int32_t partneredAfter;  // a carriage with a partner keeps its state
    };
    // The lead hands on leaving and running, but not held. A carriage with a partner keeps the
    // state it had, so the last column serves as its state before and after the change.
    const Case cases[] = {
        {"leaving: running carriages leave", Train::kLeaving, Train::kRunning, Train::kLeaving, Train::kRunning},
        {"running: leaving carriages run", Train::kRunning, Train::kLeaving, Train::kRunning, Train::kLeaving},
        {"running: held carriages run", Train::kRunning, Train::kHeld, Train::kRunning, Train::kHeld},
        {"held is not passed on", Train::kHeld, Train::kRunning, Train::kRunning, Train::kRunning},
    };
    for (const Case& row : cases)
    {
        Ref<Train> train = Running(first, 0, 50.0f, 0.0f);
        Ref<Game::Carriage> plain = train->AddCarriage(nullptr, -1.0f);
        Ref<Game::Carriage> partnered = train->AddCarriage(nullptr, -1.0f);
        partnered->SetPartner(New<Game::Carriage>(train, 9));
        // The lead starts in another state so that the change is one.
        train->GetLocomotive()->state = row.leadState == Train::kRunning ? Train::kHeld : Train::kRunning;
        plain->state = row.carriageBefore;
        partnered->state = row.partneredAfter;
        train->GetLocomotive()->SetState(row.leadState);
        EXPECT_EQ(plain->GetState(), row.carriageAfter) << row.name;
        EXPECT_EQ(partnered->GetState(), row.partneredAfter) << row.name;
        partnered->SetPartner(nullptr);
    }
}

TEST_F(TrainMotionTest, ACarriageMovedAwayLeavesWithAFadeWhileTheTrainServesOn)
{
    Ref<Train> train = Standing(first, 0, 100.0f);
    train->AddCarriage(nullptr, -1.0f);
    Ref<Game::Carriage> moved = train->AddCarriage(nullptr, -1.0f);
    // The second carriage is marked as leaving and given a partner, which, as the test before
    // shows, keeps the lead from changing its state.
    moved->state = Train::kLeaving;
    moved->SetPartner(New<Game::Carriage>(train, 9));
    // The beat goes to sending the carriage off: its timer starts and the train stays in boarding.
    // The next frame takes the carriage out, which leaves the lead and one carriage, and clears
    // its link to the train.
    train->ProcessStop(0.0f);
    EXPECT_TRUE(moved->IsStopTimerRunning());
    EXPECT_EQ(KindsHeard(), (std::vector<std::uint64_t>{2097152}));
    EXPECT_EQ(train->stopState, Train::kBoarding) << "no departure on that beat";
    Frame(train);
    EXPECT_EQ(train->GetVehicleCount(), 2);
    EXPECT_FALSE(moved->GetTrain());
    // The next beat it leaves.
    net.world->GetClock()->SetTime(net.world->GetClock()->GetTime() + 0.5f);
    train->ProcessStop(0.0f);
    EXPECT_EQ(train->stopState, 0);
}

// ---- A closing line ----

TEST_F(TrainMotionTest, AnEmptyTrainOfAClosingLineIsTakenOffAtItsRemovalTimeWithoutALeavingEvent)
{
    // With both links Retired the stop ends in a removal time instead of a departure, and no event
    // is posted. The line's Update then takes the train off when the clock gets there, so the loop
    // drives the line and not the train.
    Ref<Train> train = Standing(second, 0, 60.0f);
    first->kind = LinkKind::Retired;
    second->kind = LinkKind::Retired;
    train->ProcessStop(0.0f);
    EXPECT_EQ(train->stopState, 0);
    ASSERT_GE(train->removalTime, 0.0f);
    EXPECT_TRUE(s_Heard.empty());
    std::int32_t frames = 0;
    while (line->GetTrainCount() > 0 && frames < 100)
    {
        line->Update(step.Get());
        net.world->GetClock()->Advance(step.Get());
        ++frames;
    }
    EXPECT_EQ(line->GetTrainCount(), 0);
    // The train can still be read after its removal because the test holds its own reference.
    EXPECT_GE(net.world->GetClock()->GetTime(), train->removalTime);
    EXPECT_FALSE(second->trains->Contains(train));
}

// ---- The stations' next stops ----

TEST_F(TrainMotionTest, TheStationsLearnTheNextStopsOfTheTrainsRoutes)
{
    // Each station's next stops, in entry order: "a>b" is an entry at a
    // for b.
    auto describe = [&]() {
        std::string text;
        for (const Ref<Station>& station : {Ref<Station>(a), Ref<Station>(b), Ref<Station>(c)})
            for (std::int32_t i = 0; i < station->GetTransferCount(); ++i)
            {
                Ref<Game::StationTransfer> entry = station->GetTransfer(i);
                auto name = [&](const Ref<Station>& s) { return s == a ? "a" : s == b ? "b" : "c"; };
                text += std::string(name(entry->station)) + ">" + name(entry->from) + " ";
            }
        return text;
    };
    struct Case
    {
        const char* name;
        std::int32_t leadState;
        bool retiring;
        bool firstRetired;
        const char* stops;
    };
    // A train shuttling between a and c calls at b in both directions, so b has two entries and
    // the end stations one each. With the first link Retired under the train, the entry at a for b
    // drops out, while the one at b for a stays.
    const Case cases[] = {
        {"a running train: every stop both ways", Train::kRunning, false, false, "a>b b>c b>a c>b "},
        {"a held train still serves", Train::kHeld, false, false, "a>b b>c b>a c>b "},
        {"a leaving train serves nobody", Train::kLeaving, false, false, ""},
        {"a retiring line serves nobody", Train::kRunning, true, false, ""},
        {"a Retired link under the train is not a stop", Train::kRunning, false, true, "b>c b>a c>b "},
    };
    for (const Case& row : cases)
    {
        Ref<Train> train = Running(first, 0, 50.0f, 0.0f);
        // Set directly on the field, after Running has placed the train, so the row's state is in
        // force when the connections are rebuilt.
        train->GetLocomotive()->state = row.leadState;
        line->retiring = row.retiring;
        first->kind = row.firstRetired ? LinkKind::Retired : LinkKind::Built;
        EXPECT_TRUE(net.world->connectionsDirty) << row.name << ": placing a train marks them";
        // In the rows that expect no stops at all this entry would be left over if the rebuild
        // merely added to what is there.
        b->AddTransfer(a, train);  // stale: the rebuild clears it
        net.world->RebuildConnections();
        EXPECT_FALSE(net.world->connectionsDirty) << row.name;
        EXPECT_EQ(describe(), row.stops) << row.name;
        // Nothing is rebuilt until they are marked again.
        b->ClearTransfers();
        net.world->RebuildConnections();
        EXPECT_EQ(b->GetTransferCount(), 0) << row.name;
        // The train has to be gone before the next row, or its stops would be counted there too.
        // Placing the next one sets the mark again.
        train->RemoveVehicles(false);
        first->RemoveTrain(train);
        line->trains->Clear();
    }
    line->retiring = false;
}

}  // namespace
}  // namespace GameTests::train_motion_tests
