// A line's own operations on a small test map: train indexes and vehicle
// placement, the train a finished edit places (or the line left waiting
// for one), events and when they stay silent, retiring and removal, caps at
// taken slots and on loops, commits without anything to commit, distances
// to the line, and the Retired stretches trains still run over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/TrackTestSupport.h"

namespace GameTests::transit_line_tests
{
namespace
{

using Game::LineEndLink;
using Game::Link;
using Game::LinkKind;
using Game::Station;
using Game::TrackPosition;
using Game::Train;
using Game::TransitLine;
using quarn::Ref;

// The lines' test map, whose train set has one locomotive type (2).
class TransitLineTest : public LineTestMap
{
public:
    void SetUp() override { net.world->GetMap()->vehicleSpecs = track_test_support::OneSpecSet(4, 2.0f, 1.0f, 1.0f); }

    // A train of index `index` at the start of the line's first link
    // (travelling backward from its end with `direction` 1).
    static Ref<Train> AddTrainAt(const Ref<TransitLine>& line, std::int32_t index, std::int32_t leadState = 0,
                                 std::int32_t direction = 0)
    {
        auto train = quarn::New<Train>(index, line->GetWorld()->GetMap()->GetVehicleSpecs()->GetSpec(0));
        line->trains->Add(train);
        Ref<Link> first = line->GetFirstLink();
        if (direction == 0)
            train->Place(first->GetFirstTrack(), 0.0f, 0, nullptr, 0.0f);
        else
            train->Place(first->GetLastTrack(), first->GetLastTrack()->GetLength(), 1, nullptr, 0.0f);
        train->GetLocomotive()->state = leadState;
        return train;
    }

    // A-B-C closed back to A.
    Ref<TransitLine> BuildLoop(std::int32_t slot = 0)
    {
        Ref<TransitLine> line = net.NewLine(a, slot);
        Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
        Ref<Link> second = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
        Ref<Link> closing = NetworkScope::Finish(line->ExtendFrom(second, false, true), a);
        line->FinishEdit(false, closing, false, false);
        LineEventLog::TakeCodes();
        return line;
    }
};

TEST_F(TransitLineTest, ANewLineHasOneLinkFromItsFirstStationAndNoTrainsAndItsWeightIsItsOwn)
{
    const std::int32_t nextId = net.world->nextLinkId;
    auto line = quarn::New<TransitLine>(net.world.Get(), 2, b, false);
    ASSERT_EQ(line->GetLinkCount(), 1);
    Ref<Link> link = line->GetLink(0);
    EXPECT_EQ(link->GetId(), nextId) << "the world's next link id";
    EXPECT_EQ(link->GetEnd0()->GetStation(), b);
    EXPECT_FALSE(link->GetEnd1()->GetStation());
    EXPECT_EQ(line->GetTrainCount(), 0);
    EXPECT_EQ(line->GetIndex(), 2);
    EXPECT_FLOAT_EQ(line->GetWeight(), 1.0f);
    line->SetWeight(0.7f);
    EXPECT_FLOAT_EQ(line->GetWeight(), 0.7f);
    line->Destroy();
}

TEST_F(TransitLineTest, TheNextFreeTrainIndexSkipsUsedOnesButNotLeavingOnes)
{
    struct Row
    {
        const char* name;
        std::vector<std::int32_t> indexes;
        std::vector<std::int32_t> states;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"no trains", {}, {}, 0},
        {"0 used", {0}, {0}, 1},
        {"a gap at 2", {0, 1, 3}, {0, 0, 0}, 2},
        {"all four running", {0, 1, 2, 3}, {0, 0, 0, 0}, -1},
        {"train 2 leaving", {0, 1, 2, 3}, {0, 0, 2, 0}, 2},
        {"trains 1 and 3 leaving", {3, 1, 2, 0}, {2, 2, 0, 0}, 1},
        {"a held copy still counts", {0, 1, 2, 3}, {0, 1, 0, 0}, -1},
        {"index 1 shared by a leaving and a running train", {0, 1, 1, 2, 3}, {0, 2, 0, 0, 0}, -1},
    };
    for (const Row& row : rows)
    {
        Ref<TransitLine> line = Build({a, b, c}, false);
        for (std::size_t i = 0; i < row.indexes.size(); ++i)
            AddTrainAt(line, row.indexes[i], row.states[i]);
        EXPECT_EQ(line->NextFreeTrainIndex(), row.expected) << row.name;
        line->Destroy();
    }
}

TEST_F(TransitLineTest, FourActiveTrainsRefuseANewLocomotiveButLetOneOfTheirsMove)
{
    net.WithGame(0);
    StockStandIn::s_Stock[2] = 1;
    Ref<TransitLine> line = Build({a, b, c}, false);
    for (std::int32_t i = 0; i < 4; ++i)
        AddTrainAt(line, i);
    const TrackPosition at(line->GetFirstLink()->GetFirstTrack(), 10.0f);

    EXPECT_FALSE(line->DeployVehicle(2, at, false, nullptr, false)) << "a fifth locomotive";
    EXPECT_EQ(StockStandIn::s_Stock[2], 1) << "nothing taken";
    EXPECT_EQ(line->GetTrainCount(), 4);
    EXPECT_TRUE(line->DeployVehicle(2, at, false, line->GetTrain(1)->GetLocomotive(), false))
        << "one of its own trains moves";
    EXPECT_EQ(StockStandIn::s_Stock[2], 1) << "a moved train takes nothing from the stock";

    struct Row
    {
        const char* name;
        std::int32_t type;
        bool placed;
    };
    const Row refused[] = {{"a carriage with none in stock", 6, false}, {"type 5", 5, false}, {"type 1", 1, false}};
    for (const Row& row : refused)
        EXPECT_EQ(line->DeployVehicle(row.type, at, false, nullptr, false), row.placed) << row.name;
    EXPECT_EQ(StockStandIn::s_LineCalls, (std::vector<std::string>{"placed 6"}))
        << "only the placements from the stock are recorded";
}

TEST_F(TransitLineTest, AFinishedEditPlacesATrainFromTheStockOrLeavesANewLineWaiting)
{
    net.WithGame(0);
    // No locomotive in stock: a line drawn from scratch waits for one and
    // shows its colour as used; a reshaped line does neither.
    Ref<TransitLine> waiting = net.NewLine(a, 1);
    NetworkScope::Finish(waiting->GetLink(0), b);
    waiting->FinishEdit(false, nullptr, true, false);
    EXPECT_TRUE(waiting->IsAwaitingTrain());
    EXPECT_EQ(waiting->GetTrainCount(), 0);
    EXPECT_EQ(StockStandIn::s_LineCalls, (std::vector<std::string>{"changed"}));

    Ref<TransitLine> reshaped = Build({c, d}, false, 2);
    NetworkScope::Finish(reshaped->ExtendFrom(reshaped->GetLastLink(), false, true), b);
    reshaped->Commit(nullptr, nullptr);
    reshaped->FinishEdit(false, nullptr, true, false);
    EXPECT_FALSE(reshaped->IsAwaitingTrain());
    EXPECT_EQ(reshaped->GetTrainCount(), 0);
    EXPECT_EQ(StockStandIn::s_LineCalls, (std::vector<std::string>{})) << "a reshaped line tells nobody";

    // A running train taken off returns its locomotive and a carriage; the
    // locomotive goes straight to the waiting line.
    Ref<Train> running = AddTrainAt(reshaped, 0);
    running->AddCarriage(nullptr, 0.0f);
    reshaped->RemoveTrain(running, false);
    EXPECT_EQ(reshaped->GetTrainCount(), 0);
    EXPECT_EQ(waiting->GetTrainCount(), 1);
    EXPECT_FALSE(waiting->IsAwaitingTrain());
    EXPECT_EQ(StockStandIn::s_Stock[2], 0) << "the returned locomotive was deployed";
    EXPECT_EQ(StockStandIn::s_Stock[6], 1) << "the carriage stays in the stock";

    // With a locomotive in stock the finished line gets it, forward from
    // the start of its first link (backward from the end of its last with
    // startAtEnd1).
    StockStandIn::s_Stock[2] = 2;
    struct Row
    {
        const char* name;
        bool startAtEnd1;
        std::int32_t direction;
        bool atLastLink;
    };
    const Row rows[] = {{"from the start", false, 0, false}, {"from the end", true, 1, true}};
    for (const Row& row : rows)
    {
        Ref<TransitLine> line = net.NewLine(a, 3);
        Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
        Ref<Link> last = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
        line->Commit(nullptr, nullptr);
        line->FinishEdit(row.startAtEnd1, nullptr, true, false);
        ASSERT_EQ(line->GetTrainCount(), 1) << row.name;
        EXPECT_EQ(line->GetTrain(0)->GetDirection(), row.direction) << row.name;
        EXPECT_EQ(line->GetTrain(0)->GetDirectedLink().link, row.atLastLink ? last : first) << row.name;
        line->Destroy();
    }
    EXPECT_EQ(StockStandIn::s_Stock[2], 2) << "each destroyed line's running train went back";
}

TEST_F(TransitLineTest, ARandomPlacementReplaysFromTheWorldsSeed)
{
    auto placeOnce = [&](std::int32_t seed) {
        net.world->random->SetSeed(seed);
        Ref<TransitLine> line = net.NewLine(a, 4);
        Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
        NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
        line->Commit(nullptr, nullptr);
        line->FinishEdit(false, nullptr, true, true);
        const Game::DirectedLink on = line->GetTrain(0)->GetDirectedLink();
        const std::string where = std::to_string(line->links->IndexOf(on.link)) + "/" + std::to_string(on.direction);
        line->Destroy();
        return where;
    };
    for (std::int32_t seed : {1, 7, 12345})
        EXPECT_EQ(placeOnce(seed), placeOnce(seed)) << "seed " << seed;
}

TEST_F(TransitLineTest, EventsStaySilentWhileUnheardOrForARetiringLineWhoseColourIsTaken)
{
    struct Row
    {
        const char* name;
        void (*setUp)(TransitLineTest&, const Ref<TransitLine>&);
        bool posted;
    };
    const Row rows[] = {
        {"heard", [](TransitLineTest&, const Ref<TransitLine>&) {}, true},
        {"sound off", [](TransitLineTest& t, const Ref<TransitLine>&) { t.net.world->SetSoundEnabled(false); }, false},
        {"the game unheard",
         [](TransitLineTest& t, const Ref<TransitLine>&) {
             t.net.WithGame(0);
             StockStandIn::s_Audible = false;
         },
         false},
        {"retiring alone", [](TransitLineTest&, const Ref<TransitLine>& line) { line->retiring = true; }, true},
        {"retiring, its colour drawn again",
         [](TransitLineTest& t, const Ref<TransitLine>& line) {
             line->retiring = true;
             t.Build({t.c, t.d}, false, line->GetIndex());
         },
         false},
        {"retiring, another colour drawn",
         [](TransitLineTest& t, const Ref<TransitLine>& line) {
             line->retiring = true;
             t.Build({t.c, t.d}, false, line->GetIndex() + 1);
         },
         true},
    };
    for (const Row& row : rows)
    {
        while (net.world->GetLineCount() > 0)
            net.world->RemoveLine(net.world->GetLine(0));
        net.world->SetGame(nullptr);
        net.world->SetSoundEnabled(true);
        StockStandIn::s_Audible = true;
        Ref<TransitLine> line = Build({a, b}, false);
        row.setUp(*this, line);
        line->PostEvent(TransitLine::kEventStationAdded, b);
        const std::vector<LineEventLog::Entry> expected =
            row.posted ? std::vector<LineEventLog::Entry>{{0, 16, b->GetId()}} : std::vector<LineEventLog::Entry>{};
        EXPECT_EQ(LineEventLog::s_Entries, expected) << row.name;
        LineEventLog::s_Entries.clear();
    }

    // Re-sending the network's sound state: code 16 without a station.
    net.world->SetGame(nullptr);
    Ref<TransitLine> heard = Build({a, c}, false, 4);
    heard->ResendSoundState();
    EXPECT_EQ(LineEventLog::s_Entries, (std::vector<LineEventLog::Entry>{{4, 16, -1}}));
}

TEST_F(TransitLineTest, RetiringReturnsTheSlotAndWaitsForTheLastTrain)
{
    net.WithGame(0);
    Ref<TransitLine> line = Build({a, b, c}, false);
    Ref<Train> train = AddTrainAt(line, 0);
    line->Retire();
    EXPECT_TRUE(line->IsRetiring());
    EXPECT_EQ(LineEventLog::TakeCodes(), std::vector<std::int32_t>{512});
    EXPECT_EQ(StockStandIn::s_LineCalls, (std::vector<std::string>{"end changed"}));
    EXPECT_EQ(StockStandIn::s_Stock[TransitLine::kLineItem], 1) << "the line item went back";
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
        EXPECT_EQ(line->GetLink(i)->GetKind(), LinkKind::Retired) << i;
    EXPECT_FALSE(line->GetCap(0));
    EXPECT_FALSE(line->GetCap(1));
    EXPECT_EQ(line->CountAssets(2), 0) << "a retiring line uses no stock";

    line->Retire();
    EXPECT_EQ(LineEventLog::TakeCodes(), std::vector<std::int32_t>{}) << "a retiring line stays as it is";

    // The train still runs: the line stays, its links too.
    EXPECT_TRUE(line->Update(step.Get()));
    EXPECT_EQ(LineEventLog::TakeCodes(), std::vector<std::int32_t>{});
    EXPECT_GE(line->GetLinkCount(), 1) << "the train's link stays";

    // The last train finishes: the line posts 1024 and asks to go.
    train->GetLocomotive()->state = Train::kHeld;
    EXPECT_FALSE(line->Update(step.Get()));
    EXPECT_EQ(LineEventLog::TakeCodes(), std::vector<std::int32_t>{1024});
    EXPECT_EQ(line->GetTrainCount(), 0);

    // The world removes such a line in its own frame (a world without a
    // game: its stations ask the game nothing).
    net.world->SetGame(nullptr);
    Ref<TransitLine> other = Build({a, d}, false, 1);
    Ref<Train> last = AddTrainAt(other, 0);
    other->Retire();
    last->GetLocomotive()->state = Train::kHeld;
    net.world->lines->Remove(line);
    net.world->Update(step.Get(), true);
    EXPECT_EQ(net.world->GetLineCount(), 0);
    EXPECT_EQ(LineEventLog::TakeCodes(), (std::vector<std::int32_t>{512, 1024}))
        << "retired, then finished: the world's destruction does not announce the removal again";
}

TEST_F(TransitLineTest, AnOpenLinesCapMakesWayForAnotherEndAtItsSlotAndLane)
{
    Ref<TransitLine> line = Build({a, b}, false);
    Ref<LineEndLink> cap = line->GetCap(0);
    ASSERT_TRUE(cap);
    Ref<Game::LinkEnd> capEnd = cap->GetStationEnd();
    line->RefreshCaps();
    EXPECT_EQ(line->GetCap(0), cap) << "a cap whose slot is free stays";

    // Another line's end takes the cap's slot and lane at A.
    Ref<TransitLine> other = net.NewLine(a, 1);
    other->GetLink(0)->GetEnd0()->SetSlotAndLane(capEnd->GetSlotAndLane());
    line->RefreshCaps();
    ASSERT_TRUE(line->GetCap(0));
    EXPECT_NE(line->GetCap(0), cap) << "a fresh cap";
    EXPECT_EQ(line->GetCap(0)->GetStationEnd()->GetStation(), a);
    EXPECT_EQ(line->GetCap(0)->GetStationEnd()->GetJoinedEnd(), line->GetFirstLink()->GetEnd0());
}

TEST_F(TransitLineTest, ALoopKeepsItsOneCapAndLosesAnyInSlotOne)
{
    Ref<TransitLine> line = BuildLoop();
    ASSERT_TRUE(line->IsLoop());
    Ref<LineEndLink> cap = line->GetCap(0);
    ASSERT_TRUE(cap);
    EXPECT_FALSE(line->GetCap(1));
    EXPECT_EQ(cap->GetStationEnd()->GetJoinedEnd(), line->GetLoopEnd());

    (*line->caps)[1] = quarn::New<LineEndLink>(line, net.world->TakeLinkId(), 1.0f);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        line->RefreshCaps();
        line->RefreshLinks();
        EXPECT_EQ(line->GetCap(0), cap) << "refresh " << i;
        EXPECT_FALSE(line->GetCap(1)) << "refresh " << i;
    }
}

TEST_F(TransitLineTest, ACommitWithoutPendingLinksCancelsAndAFreeEndFinishesNothing)
{
    Ref<TransitLine> line = Build({a, b}, false);
    Ref<Link> built = line->GetFirstLink();
    built->SetReplaced(true, false);
    Ref<Link> dangling = line->ExtendFrom(built, false, false);
    line->Commit(nullptr, nullptr);
    EXPECT_FALSE(built->IsReplaced()) << "the replaced mark is cleared";
    EXPECT_EQ(built->GetKind(), LinkKind::Built);
    EXPECT_EQ(dangling->GetKind(), LinkKind::Dangling) << "nothing becomes Built";

    Ref<LineEndLink> caps[2] = {line->GetCap(0), line->GetCap(1)};
    line->FinishEdit(false, built, true, false);
    EXPECT_EQ(dangling->GetKind(), LinkKind::Dangling);
    EXPECT_FALSE(line->IsLoop());
    EXPECT_EQ(line->GetCap(0), caps[0]);
    EXPECT_EQ(line->GetCap(1), caps[1]);
    EXPECT_EQ(line->GetTrainCount(), 0);
}

TEST_F(TransitLineTest, TheDistanceToALineIsNeverBetweenMinusOneAndZero)
{
    Ref<TransitLine> line = net.NewLine(a);
    EXPECT_EQ(line->GetDistanceTo(OmbraEngine::Vector2(0, 0)), -1.0f) << "only a Dangling link";
    NetworkScope::Finish(line->GetLink(0), b);
    line->Commit(nullptr, nullptr);
    struct Row
    {
        float y;
        float expected;
    };
    const Row rows[] = {{0.0f, 0.0f}, {3.0f, 0.0f}, {6.0f, 0.0f}, {10.0f, 4.0f}, {-31.0f, 25.0f}};
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(line->GetDistanceTo(OmbraEngine::Vector2(100.0f, row.y)), row.expected) << row.y;
    line->GetFirstLink()->SetKind(LinkKind::Retired);
    EXPECT_EQ(line->GetDistanceTo(OmbraEngine::Vector2(0, 0)), -1.0f) << "only a Retired link";
}

// A train on a Retired stretch keeps it until it is back on the live line.
TEST_F(TransitLineTest, ATrainKeepsTheRetiredStretchItStillRunsOver)
{
    Ref<TransitLine> line = Build({a, b, c}, false);
    Ref<Link> ab = line->GetFirstLink();
    Ref<Link> bc = line->GetLastLink();
    auto train = quarn::New<Train>(0, net.world->GetMap()->GetVehicleSpecs()->GetSpec(0));
    line->trains->Add(train);
    train->Place(bc->GetFirstTrack(), 0.0f, 0, nullptr, 0.0f);
    bc->SetKind(LinkKind::Retired);

    // Forward it runs to C, turns and comes back to B: as long as the way
    // back, and the forward path wins the tie.
    Ref<Game::DirectedLinkList> path = line->FindTrainPath(train, true);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->Count(), 2);
    EXPECT_EQ((*path)[0], Game::DirectedLink(bc, 0));
    EXPECT_EQ((*path)[1], Game::DirectedLink(bc, 1));
    EXPECT_TRUE(line->ReachesLiveLine(Game::DirectedLink(bc, 1))) << "A-B leaves B";
    EXPECT_FALSE(line->ReachesLiveLine(Game::DirectedLink(bc, 0))) << "nothing live leaves C";
    EXPECT_FALSE(line->FindTrainPath(AddTrainAt(line, 1), true)) << "a train on a live link has no path";

    for (std::int32_t frame = 0; frame < 3; ++frame)
    {
        EXPECT_TRUE(line->Update(step.Get()));
        EXPECT_TRUE(line->links->Contains(bc)) << "frame " << frame;
    }
    // Once the train has left it, the stretch goes in the next frame.
    line->RemoveTrain(train, false);
    EXPECT_TRUE(line->Update(step.Get()));
    EXPECT_FALSE(line->links->Contains(bc));
    EXPECT_TRUE(line->links->Contains(ab));
    EXPECT_EQ(LineEventLog::TakeCodes(), std::vector<std::int32_t>{256});
}

// A Retired chain that closes on itself never reaches the live line: the
// search ends without a path instead of walking round for ever.
TEST_F(TransitLineTest, ARetiredLoopGivesNoPathAndTheSearchEnds)
{
    Ref<TransitLine> line = net.NewLine(a);
    Ref<Link> first = NetworkScope::Finish(line->GetLink(0), b);
    Ref<Link> second = NetworkScope::Finish(line->ExtendFrom(first, false, true), c);
    Ref<Link> closing = NetworkScope::Finish(line->ExtendFrom(second, false, true), a);
    line->Commit(nullptr, nullptr);
    line->FinishEdit(false, closing, false, false);
    auto train = quarn::New<Train>(0, net.world->GetMap()->GetVehicleSpecs()->GetSpec(0));
    line->trains->Add(train);
    train->Place(second->GetFirstTrack(), 0.0f, 0, nullptr, 0.0f);
    for (Ref<Link> link : {first, second, closing})
        link->SetKind(LinkKind::Retired);
    EXPECT_FALSE(line->FindTrainPath(train, true));
    EXPECT_FALSE(line->FindTrainPath(train, false));
}

// The chain check over links in list order: B a Built link with stations
// at both ends, F a Built link with a free end 1, D0 a Dangling link from a
// station (end 0) to the finger, D1 a Dangling link from the finger to a
// station (end 1), R a Retired link.
TEST_F(TransitLineTest, TheChainCheckAllowsOneDragAtEitherEndOfTheChain)
{
    struct Row
    {
        std::vector<std::string> links;
        bool valid;
    };
    const Row rows[] = {
        {{"B", "B"}, true},       {{"B", "D0"}, true},  {{"D1", "B"}, true},  {{"B", "D0", "R"}, true},
        {{"R", "D1", "B"}, true}, {{"D0", "B"}, false}, {{"B", "D1"}, false}, {{"D1", "D0"}, false},
        {{"B", "F"}, false},      {{}, true},
    };
    for (const Row& row : rows)
    {
        Ref<TransitLine> line = net.NewLine(a);
        line->RemoveLink(line->GetLink(0), false);
        std::string name;
        for (const std::string& kind : row.links)
        {
            name += kind + " ";
            if (kind == "D0")
            {
                line->CreateLinkAt(b, 0);
            }
            else if (kind == "D1")
            {
                line->CreateLinkAt(b, 1);
            }
            else
            {
                Ref<Link> link = line->CreateLinkAt(c, 0);
                if (kind != "F")
                    link->GetEnd1()->SetStation(d);
                link->SetKind(LinkKind::Built);
                if (kind == "R")
                    link->SetKind(LinkKind::Retired);
            }
        }
        EXPECT_EQ(line->IsChainValid(), row.valid) << name;
        line->Destroy();
    }
}

// Where the player sees a line begin: the loop's link, else the chain walked
// back from the first live link in list order, through a drag at the start
// when there is one.
TEST_F(TransitLineTest, TheChainStartIsWhereThePlayerSeesTheLineBegin)
{
    Ref<TransitLine> loop = BuildLoop(2);
    ASSERT_TRUE(loop->IsLoop());
    EXPECT_EQ(loop->FindChainStart(), loop->GetLoopEnd()->GetLink());
    loop->Destroy();

    Ref<TransitLine> open = Build({a, b, c}, false);
    EXPECT_EQ(open->FindChainStart(), open->GetFirstLink());
    EXPECT_EQ(open->FindChainStart()->GetEnd0()->GetStation(), a);

    // B-C drawn first, then A-B before it: the list starts in the middle.
    Ref<TransitLine> backwards = net.NewLine(b, 1);
    Ref<Link> bc = NetworkScope::Finish(backwards->GetLink(0), c);
    backwards->Commit(nullptr, nullptr);
    Ref<Link> ab = NetworkScope::Finish(backwards->CreateLinkAt(a, 0), b);
    ASSERT_TRUE(Game::LinkJoint::JoinLinks(ab, bc));
    backwards->Commit(nullptr, nullptr);
    EXPECT_EQ(backwards->GetLink(0), bc);
    EXPECT_EQ(backwards->FindChainStart(), ab);

    // A drag from the start station leads the chain.
    Ref<Link> drag = open->ExtendFrom(open->GetFirstLink(), true, true);
    EXPECT_EQ(open->FindChainStart(), drag);
}

// Where a drawn path first meets the line, from its start or from its end;
// the links that end at one of the path's stations are not met.
TEST_F(TransitLineTest, TheNearestCrossingOfAPathIsCountedFromTheChosenEnd)
{
    Ref<Station> f = net.AddStation(0, -200);
    Ref<Station> e = net.AddStation(150, 200);
    Ref<TransitLine> line = Build({a, b, f}, false);
    Ref<TransitLine> other = Build({c, d}, false, 1);
    auto path = quarn::New<Game::LinkPath>(other->GetFirstLink());
    path->SetPreview(e, 150.0f, -300.0f);
    struct Row
    {
        bool fromEnd;
        float y;
    };
    const Row rows[] = {{false, 0.0f}, {true, -50.0f}};
    for (const Row& row : rows)
    {
        OmbraEngine::Vector2 point(7.0f, 7.0f);
        ASSERT_TRUE(line->GetNearestCrossing(path, row.fromEnd, point)) << row.fromEnd;
        EXPECT_NEAR(point.x, 150.0f, 0.5f) << row.fromEnd;
        EXPECT_NEAR(point.y, row.y, 0.5f) << row.fromEnd;
    }
    OmbraEngine::Vector2 none;
    path->SetPreview(a, 150.0f, -300.0f);
    ASSERT_TRUE(line->GetNearestCrossing(path, false, none));
    EXPECT_NEAR(none.y, -133.3f, 1.0f) << "A-B ends at the path's station: only B-F is met";
    path->SetPreview(e, 300.0f, 200.0f);
    EXPECT_FALSE(line->GetNearestCrossing(path, false, none)) << "a path above the line";

    // The link queries over the same line.
    EXPECT_EQ(line->CountLiveLinks(), 2);
    EXPECT_FALSE(line->HasEditLinks());
    EXPECT_TRUE(line->ServesStation(f));
    EXPECT_FALSE(line->ServesStation(c));
    EXPECT_FLOAT_EQ(line->GetBuiltLength(), line->GetDrawnLength());
    const TrackPosition nearest = line->GetNearestLinkPoint(OmbraEngine::Vector2(100.0f, 40.0f));
    ASSERT_TRUE(nearest.track);
    EXPECT_EQ(nearest.GetLink(), line->GetFirstLink());
    EXPECT_NEAR(nearest.GetPoint().x, 100.0f, 0.5f);
    EXPECT_TRUE(line->IsOnTrackPosition(nearest));
    line->ExtendFrom(line->GetLastLink(), false, true);
    EXPECT_TRUE(line->HasEditLinks());
    EXPECT_GT(line->GetDrawnLength(), line->GetBuiltLength() - 0.001f);
}

// The world's line point: the label point of the first Built link of the
// first line that has one.
TEST_F(TransitLineTest, TheWorldsLinePointIsTheFirstLabelPointOfABuiltLink)
{
    OmbraEngine::Vector2 point(9.0f, 9.0f);
    EXPECT_FALSE(net.world->TryGetLinePoint(point));
    EXPECT_EQ(point, OmbraEngine::Vector2(0.0f, 0.0f));
    Ref<TransitLine> first = Build({a, b}, false);
    Ref<TransitLine> second = Build({c, d}, false, 1);
    for (const Ref<TransitLine>& line : {first, second})
        line->GetFirstLink()->hasLabelPoint = false;
    Ref<Link> labelled = second->GetFirstLink();
    labelled->hasLabelPoint = true;
    labelled->labelPoint = OmbraEngine::Vector2(5.0f, 6.0f);
    EXPECT_TRUE(net.world->TryGetLinePoint(point));
    EXPECT_EQ(point, OmbraEngine::Vector2(5.0f, 6.0f));
    labelled->SetKind(LinkKind::Retired);
    EXPECT_FALSE(net.world->TryGetLinePoint(point)) << "only Built links";
}

// The train nearest a position of the line, passing over the excluded one
// and trains with a leaving vehicle; none for a position off the line.
TEST_F(TransitLineTest, TheNearestTrainSkipsTheExcludedAndLeavingOnes)
{
    Ref<TransitLine> line = Build({a, b, c}, false);
    Ref<Link> ab = line->GetFirstLink();
    // A train set down at the end of a link at a station drawn without a
    // shape starts from the link's other end: the backward one stands at A.
    Ref<Train> near = AddTrainAt(line, 1, 0, 1);
    Ref<Train> far = AddTrainAt(line, 0);
    near->PlaceVehicles();
    far->PlaceVehicles();
    const TrackPosition atStart(ab->GetFirstTrack(), 5.0f);
    EXPECT_EQ(line->FindTrainNear(atStart, nullptr), near);
    EXPECT_EQ(line->FindTrainNear(atStart, near), far);
    near->GetLocomotive()->state = Train::kLeaving;
    EXPECT_EQ(line->FindTrainNear(atStart, nullptr), far);
    EXPECT_FALSE(line->FindTrainNear(atStart, far));
    EXPECT_FALSE(line->FindTrainNear(TrackPosition(), nullptr));
    Ref<TransitLine> other = Build({c, d}, false, 1);
    EXPECT_FALSE(line->FindTrainNear(TrackPosition(other->GetFirstLink()->GetFirstTrack(), 0.0f), nullptr))
        << "a position on another line";
}

// A new train without a position: forward on an open line; on a loop
// against the majority of the trains there, or against the first train
// when they balance.
TEST_F(TransitLineTest, ANewTrainOnALoopRunsAgainstTheMajority)
{
    struct Row
    {
        const char* name;
        bool loop;
        std::vector<std::int32_t> directions;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"an open line", false, {1, 1}, 0},
        {"an empty loop", true, {}, 0},
        {"a loop of forward trains", true, {0, 0}, 1},
        {"a loop of backward trains", true, {1, 0, 1}, 0},
        {"a balanced loop, the first forward", true, {0, 1}, 1},
        {"a balanced loop, the first backward", true, {1, 0}, 0},
    };
    for (const Row& row : rows)
    {
        Ref<TransitLine> line = row.loop ? BuildLoop() : Build({a, b, c}, false);
        for (std::size_t i = 0; i < row.directions.size(); ++i)
            AddTrainAt(line, static_cast<std::int32_t>(i), 0, row.directions[i]);
        Ref<Train> added = line->AddTrain(2, TrackPosition(), false, nullptr, 0.0f);
        ASSERT_TRUE(added) << row.name;
        EXPECT_EQ(added->GetDirection(), row.expected) << row.name;
        EXPECT_EQ(added->GetIndex(), static_cast<std::int32_t>(row.directions.size())) << row.name;
        line->Destroy();
    }
}

// On a loop the first train running the other way picks the new train's
// link: its own while it is in the first half of it, else the one before
// it on its route. (Set down at a station drawn without a shape, the
// oncoming train starts from its link's far end.)
TEST_F(TransitLineTest, ANewTrainOnALoopStartsWhereTheOncomingTrainIs)
{
    Ref<TransitLine> line = BuildLoop();
    Ref<Train> oncoming = AddTrainAt(line, 0);
    const Game::DirectedLink on = oncoming->GetDirectedLink();
    ASSERT_GT(oncoming->GetOffset(), on.GetLength() * 0.5f);
    ASSERT_FALSE(on.GetPrevious().IsEmpty());
    Ref<Train> added = line->AddTrain(2, TrackPosition(), false, nullptr, 0.0f);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetDirection(), 1) << "against the one forward train";
    EXPECT_EQ(added->GetDirectedLink().link, on.GetPrevious().link);

    // Moved into the first half of its link, it keeps the new train there.
    oncoming->SetOffset(on.GetLength() * 0.25f);
    Ref<Train> second = line->AddTrain(2, TrackPosition(), false, nullptr, 0.0f);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetDirectedLink().link, on.link);
}

TEST_F(TransitLineTest, APlacedLocomotiveIsHeardAndTakenFromTheStock)
{
    static std::vector<std::uint64_t> s_Kinds;
    s_Kinds.clear();
    Game::g_SoundHooks.PostVehicleEvent = [](std::uint64_t kind, Ref<Game::Carriage>, double) {
        s_Kinds.push_back(kind);
    };
    net.WithGame(0);
    StockStandIn::s_Stock[2] = 1;
    Ref<TransitLine> line = Build({a, b, c}, false);
    EXPECT_TRUE(line->DeployVehicle(2, TrackPosition(), false, nullptr, true));
    EXPECT_EQ(s_Kinds, (std::vector<std::uint64_t>{0x100000, 0x400000}));
    EXPECT_EQ(StockStandIn::s_Stock[2], 0);
    EXPECT_EQ(StockStandIn::s_LineCalls, (std::vector<std::string>{"placed 2"}));
    EXPECT_FALSE(line->DeployVehicle(2, TrackPosition(), false, nullptr, true)) << "the stock is empty";
    EXPECT_EQ(line->GetTrainCount(), 1);

    // The stock the line uses: its trains, carriages and crossings, and the
    // line item it claims back after a load.
    StockStandIn::s_Stock[6] = 2;
    EXPECT_TRUE(line->DeployVehicle(6, TrackPosition(), false, nullptr, false));
    struct Row
    {
        std::int32_t kind;
        std::int32_t count;
    };
    const Row rows[] = {{2, 1}, {6, 1}, {7, 0}, {1, 0}, {3, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(line->CountAssets(row.kind), row.count) << "kind " << row.kind;
    StockStandIn::s_Stock = {};
    StockStandIn::s_Stock[1] = 1;
    StockStandIn::s_Stock[2] = 1;
    StockStandIn::s_Stock[6] = 1;
    EXPECT_TRUE(line->ClaimAssets());
    EXPECT_EQ(StockStandIn::s_Stock, (std::array<std::int32_t, 10>{}));
    EXPECT_FALSE(line->ClaimAssets()) << "nothing left to claim";
}

// A touch within 25 map units of the line's edge (6 from its middle) grabs
// the nearest Built link.
TEST_F(TransitLineTest, ATouchNearABuiltLinkStartsADragOnIt)
{
    net.WithGame(0);
    Ref<TransitLine> line = Build({a, b, c}, false);
    Ref<Link> ab = line->GetFirstLink();
    struct Row
    {
        float y;
        bool grabs;
    };
    const Row rows[] = {{0.0f, true}, {20.0f, true}, {31.0f, true}, {32.0f, false}, {-40.0f, false}};
    for (const Row& row : rows)
    {
        StockStandIn::s_LineCalls.clear();
        const OmbraEngine::Vector2 screen = net.world->GetView()->MapToScreen(100.0f, row.y);
        line->OnTouchDown(net.world->GetGame(), screen);
        const std::vector<std::string> expected =
            row.grabs ? std::vector<std::string>{"grab " + std::to_string(ab->GetId())} : std::vector<std::string>{};
        EXPECT_EQ(StockStandIn::s_LineCalls, expected) << row.y;
    }
    line->SelectInPanel(net.world->GetGame());
    line->DeselectInPanel(net.world->GetGame());
    EXPECT_EQ(StockStandIn::s_LineCalls, (std::vector<std::string>{"select", "deselect"}));
}

}  // namespace
}  // namespace GameTests::transit_line_tests
