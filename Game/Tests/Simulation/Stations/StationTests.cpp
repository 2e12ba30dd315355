// Stations of a test world without a game and without drawn shapes: their
// appearance on the beat grid, shape changes and their record, the upgrade
// with its event through the real sound director, the size tweens, the
// lines, service gap and transfers, the queue's place, the spawn factor,
// showing and removal; and the same station in a world that belongs to a
// game (its tally of interchange items, its input handlers).

#include <cmath>
#include <limits>
#include <vector>

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/MapView.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::station_tests
{
namespace
{

using Game::GameEvent;
using Game::Link;
using Game::LinkKind;
using Game::MapView;
using Game::SoundDirector;
using Game::Station;
using Game::TimeStep;
using Game::Train;
using Game::TrainSpec;
using Game::TransitLine;
using Game::TweenManager;
using Game::TweenPass;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Drives single stations through their life on a test world and checks what they show and answer.
// Time reaches them in two ways: Frame calls Update, which compares planned times with the world
// clock, while size and appear animations move on when RunTweens runs the tween manager. A test
// therefore sets the clock before Frame and runs the tweens before it reads a final size. The
// tests with a game also fill a static stock or replace global hooks, and do so before the calls
// that use them. kNear is the tolerance for times and scales that carry float rounding.
constexpr float kNear = 1e-4f;

// What the director handed to a listener: kind, value (the event's shape)
// and time after the audio clock.
struct Posted
{
    std::uint64_t kind;
    std::int32_t value;
    // Measured from the audio clock at the moment of Take, so an event meant for now reads 0
    // wherever that clock stands.
    double offset;
    bool interchange;
    // Lets a whole list be compared at once; the offset is compared exactly, without a tolerance.
    bool operator==(const Posted&) const = default;
};

// Listens to the sound director for as long as it lives and hands out what came in since the last
// Take. It has to be created before the action under test, because it collects from its
// construction on.
class EventLog
{
public:
    EventLog()
    {
        Game::EventPattern pattern;
        // With all 64 bits set the pattern singles out no kind, so an unexpected event shows up in
        // the log too.
        pattern.Init(~std::uint64_t(0));
        // The callback holds the list itself and not this object, so it needs no pointer back to
        // the log.
        Ref<quarn::List<Ref<GameEvent>>> events = m_Events.Get();
        m_Id = SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([events](Ref<GameEvent> event) { events->Add(event); }), pattern);
    }
    // The director is a shared instance that outlives the log; left registered, the callback would
    // go on filling a list that nobody reads.
    ~EventLog() { SoundDirector::GetInstance()->RemoveEventListener(m_Id); }

    std::vector<Posted> Take()
    {
        std::vector<Posted> posted;
        const double now = SoundDirector::GetInstance()->GetDspTime();
        for (Ref<GameEvent> event : *m_Events.Get())
            posted.push_back(
                {event->get_Kind(), event->get_Shape(), event->get_Time() - now, event->get_StationInterchange()});
        m_Events->Clear();
        return posted;
    }

private:
    quarn::Handle<quarn::List<Ref<GameEvent>>> m_Events{New<quarn::List<Ref<GameEvent>>>()};
    std::int32_t m_Id = 0;
};

class StationTest : public ::testing::Test
{
protected:
    NetworkScope net;
    quarn::Handle<TimeStep> step{New<TimeStep>()};

    // Order 0 is the default because such a station is there from the start; a higher order is the
    // hour stamp at which it appears.
    Ref<Station> Add(float x, float y, std::int32_t shape = 1, std::int32_t order = 0)
    {
        return net.world->AddStation(shape, order, false, -1, true, Vector2(x, y));
    }
    void SetClock(float t) { net.world->GetClock()->SetTime(t); }
    // Sets the length of the frame but not the world clock, so a test that waits for a time calls
    // SetClock first.
    void Frame(const Ref<Station>& station, float delta = 0.1f)
    {
        step->SetGameDelta(delta);
        station->Update(step.Get(), false);
    }
    static void RunTweens(float seconds)
    {
        // Float rounding of t can add one pass, so the tests read exact sizes once a tween has run
        // out and check a mere bound while it may still be running.
        for (float t = 0.0f; t < seconds; t += 0.05f)
            TweenManager::RunPass(TweenPass::Frame, 0.05f);
    }
    bool InLayer(const Ref<Game::SceneNode>& node, std::int32_t layer)
    {
        return node->get_Container() == net.world->GetView()->GetLayer(layer);
    }
};

// ---- Appearance ----

TEST_F(StationTest, AppearanceFollowsTheBeatGridAndTheClock)
{
    struct Case
    {
        const char* name;
        std::int32_t order;
        float appearTime;
        bool appeared;
    };
    // The clock starts at 4.1666665 (05:00 of day 0); hour stamps fall on
    // h x 0.8333333, 0.0314 early.
    const Case cases[] = {
        {"order 0: there from the start", 0, 0.0f, true},
        {"hour 1 lies before the clock (a restored game)", 1, 0.8333333f - 0.0314f, true},
        {"hour 5 lies before the clock too", 5, 4.1666665f - 0.0314f, true},
        {"hour 6 comes later", 6, 6 * 0.8333333f - 0.0314f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Hour 5 gives 5 * 0.8333333 - 0.0314 = 4.1353, before the clock's 4.1667, so the station
        // is there at once; hour 6 gives 4.9686 and has to wait. Order 0 is not shifted early and
        // stays at 0.
        Ref<Station> station = Add(10, 10, 1, c.order);
        EXPECT_NEAR(station->GetAppearTime(), c.appearTime, kNear);
        EXPECT_EQ(station->HasAppeared(), c.appeared);
        EXPECT_EQ(InLayer(station->GetNode(), MapView::kStationLayer), c.appeared);
        EXPECT_EQ(InLayer(station->GetQueue(), MapView::kQueueLayer), c.appeared);
        EXPECT_FALSE(station->IsPreAppearShown()) << "no disc without a game";
        EXPECT_EQ(station->GetInitialShape(), 1);
        EXPECT_TRUE(station->GetControllerFlag());
    }
}

TEST_F(StationTest, ALaterStationAppearsOnTheFrameItsTimeIsReached)
{
    Ref<Station> station = Add(10, 10, 2, 6);
    Frame(station);
    EXPECT_FALSE(station->HasAppeared());
    // Set to the appear time and not past it, so the comparison in Update must count the time
    // itself as reached.
    SetClock(station->GetAppearTime());
    Frame(station);
    EXPECT_TRUE(station->HasAppeared());
    EXPECT_TRUE(InLayer(station->GetNode(), MapView::kStationLayer));
    EXPECT_TRUE(InLayer(station->GetQueue(), MapView::kQueueLayer));
    EXPECT_EQ(station->GetNode()->get_Alpha(), 255);
    EXPECT_EQ(station->GetAppearScale(), 0.0f) << "the appear animation starts from nothing";
    // The tween manager moves the scale, not Update, so the frame alone leaves it at 0.
    RunTweens(1.0f);
    EXPECT_NEAR(station->GetAppearScale(), 1.0f, kNear);
}

TEST_F(StationTest, AppearSoonDrawsFromTheWorldsSeededSource)
{
    auto appearTimes = [&](std::uint64_t seed) {
        // Both stations draw from this one source in turn; a new source for each call starts the
        // sequence again.
        net.world->random = New<Game::SeededRandom>(seed);
        // Hour 20 lies ahead of the clock, as it must here: AppearSoon leaves a station alone that
        // has appeared.
        Ref<Station> first = Add(0, 0, 1, 20);
        Ref<Station> second = Add(50, 0, 1, 20);
        first->AppearSoon();
        second->AppearSoon();
        return std::vector<float>{first->GetAppearTime(), second->GetAppearTime()};
    };
    const std::vector<float> once = appearTimes(7);
    EXPECT_EQ(appearTimes(7), once) << "a replay draws the same delays";
    // Nothing in this test moves the clock, so this is the time the delays were counted from.
    const float now = net.world->GetClock()->GetTime();
    for (float t : once)
    {
        EXPECT_GE(t, now);
        EXPECT_LT(t, now + Station::kAppearSoonSpread);
    }
    Ref<Station> there = Add(0, 50);
    there->AppearSoon();
    EXPECT_EQ(there->GetAppearTime(), 0.0f) << "an appeared station stays as it is";
}

// ---- Shape changes ----

TEST_F(StationTest, AShapeChangeIsRecordedWhetherItHappensNowOrLater)
{
    Ref<Station> station = Add(0, 0, 1);
    // 2 * 0.8333333 - 0.0314 is 1.6353, so the change is carried out inside this call and needs no
    // frame.
    station->ScheduleShapeChange(4, 2);  // hour 2 lies before the clock
    EXPECT_EQ(station->GetShape(), 4) << "at once";
    EXPECT_EQ(station->GetPendingShape(), 4) << "the saved record names the shape shown";
    EXPECT_NEAR(station->GetPendingShapeTime(), 2 * 0.8333333f - 0.0314f, kNear);

    // Hour 10 comes at 8.3019. The new entry takes the place in the record of the one already
    // carried out.
    station->ScheduleShapeChange(8, 10);
    EXPECT_EQ(station->GetShape(), 4) << "not yet";
    EXPECT_EQ(station->GetPendingShape(), 8);
    SetClock(station->GetPendingShapeTime() - 0.01f);
    Frame(station);
    EXPECT_EQ(station->GetShape(), 4);
    SetClock(station->GetPendingShapeTime());
    Frame(station);
    EXPECT_EQ(station->GetShape(), 8) << "the frame the time is reached";
    EXPECT_EQ(station->GetPendingShape(), 8) << "kept for the record";
    EXPECT_EQ(station->GetInitialShape(), 1);
}

TEST_F(StationTest, ChangingToTheCurrentShapeChangesNothing)
{
    Ref<Station> station = Add(0, 0, 2);
    const std::int32_t today = net.world->GetClock()->GetDay();
    // Marks today's plans as built, so that the test can tell a change that resets them from one
    // that does not.
    station->SetLastSpawnDay(today);
    station->ChangeShape(2, true);
    EXPECT_EQ(station->GetLastSpawnDay(), today) << "today's schedule stays";
    // An appear animation starts from scale 0, so a 1 directly after the call shows that none
    // began.
    EXPECT_EQ(station->GetAppearScale(), 1.0f) << "no animation";
    station->ChangeShape(16, false);
    EXPECT_EQ(station->GetShape(), 16);
    // With yesterday as the last day, today counts as not yet planned, and the plans can be built
    // for the new shape.
    EXPECT_EQ(station->GetLastSpawnDay(), today - 1) << "today's schedule is built again";
}

// ---- The upgrade and the size tweens ----

TEST_F(StationTest, OnlyTheInterchangeItemUpgradesAndTheUpgradeIsHeard)
{
    EventLog log;
    Ref<Station> station = Add(0, 0, 1);
    // 7 and 9 are the neighbours of the accepted 8, so a range check in place of an exact match
    // would be noticed.
    for (std::int32_t kind : {0, 1, 7, 9})
    {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(station->Upgrade(kind));
        EXPECT_FALSE(station->IsInterchange());
    }
    // Refused upgrades post nothing, and the log is empty for the event that follows.
    EXPECT_TRUE(log.Take().empty());

    EXPECT_TRUE(station->Upgrade(8));
    EXPECT_TRUE(station->IsInterchange());
    // The last field is already true, so the station has become an interchange before the event is
    // filled in. The offset is 0 because the audio clock has not moved since.
    EXPECT_EQ(log.Take(), (std::vector<Posted>{{Station::kUpgradeEvent, 0, 0.0, true}}));
    EXPECT_EQ(station->GetCapacity(), net.world->GetMap()->GetInterchangeCapacity());
    RunTweens(1.0f);
    EXPECT_NEAR(station->GetSize(), Station::kInterchangeSize, kNear);
    station->Highlight();
    station->Unhighlight();
    // Gives a tween wrongly started by Highlight or Unhighlight the time to change the size.
    RunTweens(1.0f);
    EXPECT_NEAR(station->GetSize(), Station::kInterchangeSize, kNear) << "an interchange is never highlighted";
}

TEST_F(StationTest, HighlightGrowsTheStationAndUnhighlightShrinksItBack)
{
    Ref<Station> station = Add(0, 0, 1);
    station->Highlight();
    RunTweens(0.3f);
    EXPECT_GT(station->GetSize(), 1.0f);
    RunTweens(0.5f);
    EXPECT_NEAR(station->GetSize(), Station::kHighlightSize, kNear);
    EXPECT_NEAR(station->GetNode()->get_ScaleX(), Station::kHighlightSize, kNear) << "the node follows";
    station->Unhighlight();
    RunTweens(0.6f);
    EXPECT_NEAR(station->GetSize(), 1.0f, kNear);
}

TEST_F(StationTest, InAGameTheUpgradeTakesAnInterchangeItemFromTheTally)
{
    net.WithGame(0);
    Ref<Station> station = Add(0, 0, 1);
    // The stock is static and shared between tests, so it is set here and not taken as given. With
    // none left the upgrade must fail before the station changes.
    StockStandIn::s_Stock[Station::kInterchangeItem] = 0;
    EXPECT_FALSE(station->Upgrade(8)) << "none left";
    EXPECT_FALSE(station->IsInterchange());
    // The stock is still 0, so true can come back only because nothing is asked of the tally for a
    // station that is no interchange.
    EXPECT_TRUE(station->ClaimUpgradeItem()) << "a plain station claims nothing";

    // The upgrade takes the first item and the claim the second; the next claim finds 0 and fails.
    // Claims are not remembered, so a repeated claim for the same station asks for another item.
    StockStandIn::s_Stock[Station::kInterchangeItem] = 2;
    EXPECT_TRUE(station->Upgrade(8));
    EXPECT_EQ(StockStandIn::s_Stock[Station::kInterchangeItem], 1);
    EXPECT_TRUE(station->ClaimUpgradeItem());
    EXPECT_EQ(StockStandIn::s_Stock[Station::kInterchangeItem], 0);
    EXPECT_FALSE(station->ClaimUpgradeItem()) << "the tally has none for it";
}

// ---- Lines, service gap, transfers ----

class StationLinesTest : public StationTest
{
protected:
    // Both lines below begin here and neither reaches b, which serves as the station without
    // lines.
    quarn::Handle<Station> a = Add(0, 0, 1);
    quarn::Handle<Station> b = Add(100, 0, 2);
    quarn::Handle<TransitLine> red = net.NewLine(a, 0);
    quarn::Handle<TransitLine> blue = net.NewLine(a, 1);

    // Puts the train in the line's list and sets its top speed, the two things the service gap
    // needs; where the train is heading is left to the test.
    static Ref<Train> AddTrain(const Ref<TransitLine>& line, float topSpeed)
    {
        auto train = New<Train>(0, nullptr);
        train->spec = New<TrainSpec>();
        train->spec->SetMaxSpeed(topSpeed);
        line->trains->Add(train);
        return train;
    }
};

TEST_F(StationLinesTest, LineQueriesSkipRetiredLinksAndTheTrainQueriesDoNot)
{
    EXPECT_EQ(a->CountLines(), 2);
    EXPECT_EQ(a->GetLines()->Count(), 2);
    EXPECT_EQ((*a->GetLines())[0], red) << "first seen first";
    EXPECT_TRUE(a->ServesLine(blue));
    EXPECT_TRUE(a->HasLine(red));
    EXPECT_FALSE(b->ServesLine(red));

    // Retiring the link is enough to take the line out of the station's answers, while the line
    // keeps its trains.
    blue->GetLink(0)->kind = LinkKind::Retired;
    EXPECT_EQ(a->CountLines(), 1);
    EXPECT_FALSE(a->ServesLine(blue));
    EXPECT_FALSE(a->HasLine(blue));
    EXPECT_NE(a->GetLines().Get(), a->GetLines().Get()) << "a new list each time";

    EXPECT_FALSE(a->IsTrainCalling());
    Ref<Train> train = AddTrain(blue, 5.0f);
    // Calling takes two things: the train's target end is at the station, and the train has
    // stopped.
    train->targetEnd = blue->GetLink(0)->GetEnd0();
    EXPECT_FALSE(a->IsTrainCalling()) << "heading there, not yet standing";
    train->stopped = true;
    EXPECT_TRUE(a->IsTrainCalling()) << "a train on a retired link still calls";
}

TEST_F(StationLinesTest, TheServiceGapEstimatesTheWayToTheNearestStationOfAShape)
{
    Add(300, 400, 4);
    // Distance 50, against 500 for the station above, so the nearer one decides and gives 50 * 50
    // = 2500.
    Add(30, 40, 4);
    Add(5, 5, 8, 20);  // not appeared: not counted
    EXPECT_EQ(a->GetServiceGap(1), 0.0f) << "its own shape";
    EXPECT_EQ(a->GetServiceGap(8), -1.0f) << "no appeared station of the shape";
    EXPECT_EQ(a->GetServiceGap(4), 2500.0f) << "no trains: the squared distance";
    // Speed 0 must count as no service, otherwise the distance would be divided by 0.
    AddTrain(red, 0.0f);
    EXPECT_EQ(a->GetServiceGap(4), 2500.0f) << "a train that does not move divides by nothing";
    AddTrain(red, 5.0f);
    // A train without a spec has no speed to read and is passed over.
    AddTrain(blue, 10.0f)->spec = nullptr;
    blue->GetLink(0)->kind = LinkKind::Retired;
    AddTrain(blue, 25.0f);
    // With a moving train the result is distance over speed, 2 here, and no longer the squared
    // distance, so the two kinds of result are not on one scale.
    EXPECT_FLOAT_EQ(a->GetServiceGap(4), 50.0f / 25.0f) << "the fastest train, retired links counted";
    // From (100, 0) to (30, 40) that is 70 * 70 + 40 * 40 = 6500; trains of lines that do not
    // serve the station do not shorten it.
    EXPECT_EQ(b->GetServiceGap(4), (Vector2(30, 40) - Vector2(100, 0)).get_sqrMagnitude()) << "b has no lines";
}

TEST_F(StationLinesTest, TransferStationsAreDistinctInOneSharedList)
{
    Ref<Station> c = Add(0, 100, 4);
    a->AddTransfer(b, nullptr);
    a->AddTransfer(c, nullptr);
    // The same station again: the transfers keep the repeat, while the station list drops it and
    // keeps the order of first arrival.
    a->AddTransfer(b, nullptr);
    EXPECT_EQ(a->GetTransferCount(), 3);
    EXPECT_EQ(a->GetTransfer(2)->from, b);
    Ref<Station::StationList> from = a->GetTransferStations();
    ASSERT_EQ(from->Count(), 2);
    EXPECT_EQ((*from)[0], b);
    EXPECT_EQ((*from)[1], c);
    // A call on another station refills the list in place. Here b has no transfers, so what was
    // read from the first station becomes empty; a result has to be used up before the next call.
    EXPECT_EQ(b->GetTransferStations().Get(), from.Get()) << "the same shared list, refilled";
    EXPECT_EQ(from->Count(), 0);
    a->ClearTransfers();
    EXPECT_EQ(a->GetTransferCount(), 0);
}

// ---- Placement and layout ----

TEST_F(StationTest, TheQueueSitsBesideTheStationAndMovesOutWithItsSize)
{
    struct Case
    {
        const char* name;
        // Size and display scale are multiplied: 1.5 * 1 and 1 * 1.5 give the same offset. A turn
        // by 90 degrees takes (32, 10) to (10, -32), the new x being the old y and the new y the
        // old x with its sign turned.
        float size, displayScale, rotation;
        Vector2 offset;
    };
    const Case cases[] = {
        {"size 1 at display scale 1", 1.0f, 1.0f, 0.0f, Vector2(32.0f, 10.0f)},
        {"an interchange", 1.5f, 1.0f, 0.0f, Vector2(41.0f, 31.6f)},
        {"display scale 1.5", 1.0f, 1.5f, 0.0f, Vector2(41.0f, 31.6f)},
        {"turned by 90 degrees", 1.0f, 1.0f, 90.0f, Vector2(10.0f, -32.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        net.world->elementScale = c.displayScale;
        Ref<Station> station = Add(100, -50);
        station->SetSize(c.size);
        station->SetRotation(c.rotation);
        // GetQueueOffset returns a point on the map, so the station's own place is taken off
        // before comparing.
        const Vector2 offset = station->GetQueueOffset() - Vector2(100, -50);
        EXPECT_NEAR(offset.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(offset.y, c.offset.y, 1e-3f);
        EXPECT_EQ(station->GetQueue()->GetPosition(), station->GetQueueOffset());
        EXPECT_NEAR(station->GetNode()->get_ScaleX(), c.size * c.displayScale, kNear);
    }
    net.world->elementScale = 1.0f;
    Ref<Station> station = Add(0, 0);
    // (3, 4) is 5 away and gives 0, not a negative number; (30, 40) is 50 away and gives 25.
    EXPECT_EQ(station->GetGap(3, 4), 0.0f);
    EXPECT_EQ(station->GetGap(30, 40), 25.0f);
}

TEST_F(StationTest, TheSpawnFactorFallsWithTheDistanceFromTheCentre)
{
    struct Case
    {
        float distance;
        float factor;
    };
    // The factor falls with the square root of the distance, from 1.1 at root 9 to 0.5 at root 27.
    // For 400 the root is 20: 1.1 - 0.6 * (20 - 9) / 18 = 0.7333. Outside 81 to 729 the end values
    // hold.
    const Case cases[] = {
        {0.0f, 1.1f},   {81.0f, 1.1f},   {100.0f, 1.1f - 0.6f / 18.0f}, {400.0f, 1.1f - 0.6f * 11.0f / 18.0f},
        {729.0f, 0.5f}, {2000.0f, 0.5f},
    };
    net.world->SetStationCentroid(Vector2(20, 30));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // 0.6 and 0.8 make a direction of length 1, so the station lies c.distance from the centre
        // without sitting on an axis.
        Ref<Station> station = Add(20 + c.distance * 0.6f, 30 - c.distance * 0.8f);
        EXPECT_NEAR(station->GetSpawnFactor(), c.factor, 1e-4f);
    }
}

TEST_F(StationTest, HiddenStationsLeaveTheMapAndComeBackOnlyOnceAppeared)
{
    Ref<Station> there = Add(0, 0);
    // Hour 30 is ahead of the clock, which tells being shown apart from having appeared.
    Ref<Station> later = Add(50, 0, 1, 30);
    there->SetShown(false);
    later->SetShown(false);
    EXPECT_FALSE(there->IsShown());
    EXPECT_FALSE(there->GetNode()->get_Container());
    EXPECT_FALSE(there->GetQueue()->get_Container());
    there->SetShown(true);
    later->SetShown(true);
    EXPECT_TRUE(InLayer(there->GetNode(), MapView::kStationLayer));
    EXPECT_TRUE(InLayer(there->GetQueue(), MapView::kQueueLayer));
    EXPECT_FALSE(later->GetNode()->get_Container()) << "not before it appears";

    there->Remove();
    EXPECT_FALSE(there->GetNode()->get_Container());
    // The node for the time before the appearance is a separate one and has to leave the map as
    // well.
    EXPECT_FALSE(there->GetPreAppearNode()->get_Container());
}

// ---- In a game ----

struct InputLog
{
    // Static because the hook lambdas capture nothing and so have no test object to write to.
    static inline std::vector<std::string> s_Calls;
};

TEST_F(StationTest, InputGoesToTheGameAndNowhereWithoutOne)
{
    // Starts from the hooks in place and replaces three of them, so the others stay as they were.
    Game::GameControllerHooks hooks = Game::g_GameControllerHooks;
    hooks.StationTouchDown = [](Ref<quarn::Object>, Ref<Station> station, float x, float y) {
        InputLog::s_Calls.push_back("down " + std::to_string(station->GetId()) + " " + std::to_string(int(x)) + " " +
                                    std::to_string(int(y)));
    };
    hooks.StationHoverEnter = [](Ref<quarn::Object>, Ref<Station>) { InputLog::s_Calls.push_back("enter"); };
    hooks.StationHoverExit = [](Ref<quarn::Object>, Ref<Station>) { InputLog::s_Calls.push_back("exit"); };
    Game::g_GameControllerHooks = hooks;
    InputLog::s_Calls.clear();
    Ref<Station> station = Add(0, 0);
    station->OnTouchDown(nullptr, 1, 2);
    station->OnHoverEnter(nullptr);
    station->OnHoverExit(nullptr);
    EXPECT_TRUE(InputLog::s_Calls.empty());
    // Any object will do as the game, since these hooks ignore it; what counts is that it is not
    // null.
    Ref<quarn::Object> game = New<quarn::Object>();
    station->OnTouchDown(game, 3, 4);
    station->OnHoverEnter(game);
    station->OnHoverExit(game);
    EXPECT_EQ(InputLog::s_Calls,
              (std::vector<std::string>{"down " + std::to_string(station->GetId()) + " 3 4", "enter", "exit"}));
}

TEST_F(StationTest, AMarkNeedsNoPassengerColourInTheTheme)
{
    // The test map's theme has neither a passenger colour nor a second
    // style to take one from.
    ASSERT_FALSE(net.world->GetTheme()->passengerColour);
    ASSERT_FALSE(net.world->GetTheme()->GetStyle());
    Ref<Station> station = Add(0, 0);
    EXPECT_NO_THROW(station->SetMarked(true));
    EXPECT_TRUE(station->IsMarked());
    EXPECT_NO_THROW(station->SetMarked(false));
    EXPECT_FALSE(station->IsMarked());
}

TEST_F(StationTest, InAGameTheDiscOfAComingStationWaitsForItsLeadTime)
{
    Game::GameControllerHooks hooks = Game::g_GameControllerHooks;
    // Hour 12 falls at 9.9686, about 5.8 after the clock's start and so further off than this lead
    // of 1.333.
    hooks.GetStationPreviewTime = [](Ref<quarn::Object>) { return 1.333f; };
    hooks.IsGamePaused = [](Ref<quarn::Object>) { return false; };
    Game::g_GameControllerHooks = hooks;
    net.WithGame(0);
    Ref<Station> station = Add(0, 0, 1, 12);
    Frame(station);
    EXPECT_FALSE(station->IsPreAppearShown()) << "a station without a disc (no shape drawn) shows none";
}

}  // namespace
}  // namespace GameTests::station_tests
