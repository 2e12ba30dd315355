// The link validator and its reports on a test world: the pop-in of a
// report's marker frame by frame, a delay that counts down in game time,
// what a shown report tells the HUD and the sound director and what
// stopping it takes back, dropping stopped reports, one dragged link at a
// time, classes compared exactly, the line editor's reports, Clear and
// ApplyTheme, and a report filed while the check runs.

#include <cstdint>
#include <vector>

#include "Game/App/Data/MapTheme.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/Links/ReportMarkerHooks.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::link_validator_tests
{
namespace
{

using Game::CrossingReport;
using Game::Link;
using Game::LinkKind;
using Game::LinkReport;
using Game::LinkReportList;
using Game::LinkValidator;
using Game::MapTheme;
using Game::NoLineReport;
using Game::RepeatedStationReport;
using Game::SpotReport;
using Game::Station;
using Game::StationSlotReport;
using Game::TimeStep;
using quarn::New;
using quarn::Ref;

// What the map shows of a report: the marker's last alpha, scale and point,
// whether it was removed, and the theme it was given.
class RecordedMarker final : public quarn::Object
{
public:
    // The defaults differ from what the first check of a report writes (alpha 0, scale 0), so a
    // test can tell a marker that was set from one that was merely created.
    std::int32_t alpha = 255;
    float scale = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    // Set by the Remove hook and never set back, so a marker a test still holds tells afterwards
    // that the map gave it up.
    bool removed = false;
    Ref<MapTheme> theme;

    QUARN_CLASS("GameTests", RecordedMarker, quarn::Object)
    {
        QUARN_FIELD(alpha);
        QUARN_FIELD(scale);
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_FIELD(removed);
        QUARN_FIELD(theme);
    }
};

// A report of the test's own, with a delay, and a subclass of it.
class DelayedReport : public LinkReport
{
public:
    // The point is fixed at (5, 6); the delay test reads x 5 back from the marker to see that the
    // report's own point was used.
    DelayedReport(Ref<quarn::Object> subject, float delay) : LinkReport(subject, 5.0f, 6.0f, delay, 0) {}

    QUARN_CLASS("GameTests", DelayedReport, LinkReport) {}
};

// Adds nothing to its parent except its class, so a difference in how the validator treats the two
// can come from the exact type alone.
class DelayedChildReport final : public DelayedReport
{
public:
    explicit DelayedChildReport(Ref<quarn::Object> subject) : DelayedReport(subject, 0.0f) {}

    QUARN_CLASS("GameTests", DelayedChildReport, DelayedReport) {}
};

// One event the sound director was handed.
struct PostedEvent
{
    std::uint64_t kind;
    double time;
    float pan;
    float volume;
};

class LinkValidatorTest : public ::testing::Test
{
protected:
    static constexpr double kDspTime = 42.5;

    // The current hook tables are copied here before the body overwrites them. Members are built
    // in the order of their declaration, so the world and its stations already exist by then and
    // are made under the previous hooks.
    LinkValidatorTest() : m_Markers(Game::g_ReportMarkerHooks), m_Sound(Game::g_SoundHooks)
    {
        // Static state outlives a test, so both statics are put back before the new hooks can use
        // them.
        s_Posted.clear();
        s_OnPost = nullptr;
        Game::g_ReportMarkerHooks.Create = [](Ref<Game::WorldController>) -> Ref<quarn::Object> {
            return New<RecordedMarker>();
        };
        // The casts in these hooks rely on Create above: while the fixture lives, the markers
        // handed to them are RecordedMarker objects.
        Game::g_ReportMarkerHooks.SetPoint = [](Ref<quarn::Object> m, float x, float y) {
            quarn::Cast<RecordedMarker>(m)->x = x;
            quarn::Cast<RecordedMarker>(m)->y = y;
        };
        Game::g_ReportMarkerHooks.SetAlpha = [](Ref<quarn::Object> m, std::int32_t a) {
            quarn::Cast<RecordedMarker>(m)->alpha = a;
        };
        Game::g_ReportMarkerHooks.SetScale = [](Ref<quarn::Object> m, float s) {
            quarn::Cast<RecordedMarker>(m)->scale = s;
        };
        // The marker is flagged and not destroyed, so a test that kept its own reference can still
        // look at it after the report has let go.
        Game::g_ReportMarkerHooks.Remove = [](Ref<quarn::Object> m) { quarn::Cast<RecordedMarker>(m)->removed = true; };
        Game::g_ReportMarkerHooks.ApplyTheme = [](Ref<quarn::Object> m, Ref<MapTheme> theme) {
            quarn::Cast<RecordedMarker>(m)->theme = theme;
        };
        Game::g_SoundHooks.GetDspTime = [] { return kDspTime; };
        // The clock and the line are dropped here; the LinkReportSound test covers them with the
        // director's own hook. The event is recorded before s_OnPost runs, so an event posted from
        // inside that callback would be listed after the one that caused it.
        Game::g_SoundHooks.PostLinkEvent = [](std::uint64_t kind, Ref<Game::GameClock>, Ref<Game::TransitLine>,
                                              double time, float pan, float volume) {
            s_Posted.push_back({kind, time, pan, volume});
            if (s_OnPost)
                s_OnPost();
        };
    }
    // This body runs before the members are destroyed, so the previous hooks are back in place
    // when the world goes down.
    ~LinkValidatorTest() override
    {
        Game::g_ReportMarkerHooks = m_Markers;
        Game::g_SoundHooks = m_Sound;
    }

    // Gives a link on a line of its own. A new line's first link is dangling; Finish puts its free
    // end on the second station, and the kind is then set by hand. A built link is not subject to
    // the rule of one dragged report at a time, so its report starts as soon as it is filed.
    Ref<Link> BuiltLink(Ref<Station> from, Ref<Station> to)
    {
        Ref<Link> link = NetworkScope::Finish(net.NewLine(from)->GetLink(0), to);
        link->SetKind(LinkKind::Built);
        return link;
    }
    Ref<LinkValidator> Validator() { return net.world->GetValidator(); }
    // One frame of the validator. The step object is reused, so the delta has to be set before
    // each check; a delta of 0 stands for a paused game that still runs its checks.
    void Check(float gameDelta)
    {
        step->SetGameDelta(gameDelta);
        Validator()->Check(net.world.Get(), step.Get());
    }
    static Ref<RecordedMarker> MarkerOf(const Ref<LinkReport>& report)
    {
        return quarn::Cast<RecordedMarker>(report->GetMarker());
    }

    // Static because the hook lambdas capture nothing and so have no way to reach the fixture
    // object.
    static inline std::vector<PostedEvent> s_Posted;
    // Called inside the validator's check, in the middle of showing a report. It is a plain
    // function pointer, so what a callback needs must be static too.
    static inline void (*s_OnPost)() = nullptr;

    // Declared before the stations, which are added to it, and therefore destroyed after them.
    NetworkScope net;
    quarn::Handle<TimeStep> step = New<TimeStep>();
    // Three stations in a row, 100 apart. Most tests link a and b and keep c as a station that is
    // no end of that link.
    quarn::Handle<Station> a = net.AddStation(0, 0);
    quarn::Handle<Station> b = net.AddStation(100, 0);
    quarn::Handle<Station> c = net.AddStation(200, 0);

private:
    // Copies, not references: the globals themselves are overwritten while a test runs.
    Game::ReportMarkerHooks m_Markers;
    Game::SoundHooks m_Sound;
};

// ---- The pop-in ----

TEST_F(LinkValidatorTest, AMarkerPopsInOverGameTimeAndHoldsWhilePaused)
{
    struct Frame
    {
        float delta;
        // Expected as scale times 255 with the fraction cut off: at t 0.125 the scale 0.2928932
        // gives 74.69, and the marker holds 74. Once the scale passes 1 the alpha stays at 255.
        std::int32_t alpha;
        float scale;
        // Read from the sign of GetAnimTime, which is negative once the animation is over. The
        // scale cannot tell this: it is already back at 1 at t 0.8125 while the animation still
        // runs.
        bool animating;
    };
    // Binary-exact steps; t is the sum of the deltas so far.
    const Frame frames[] = {
        {0.0f, 0, 0.0f, true},            // shown in the first check: scale 0
        {0.0625f, 19, 0.0761205f, true},  // t 0.0625: 1 - cos(pi/8)
        {0.0625f, 74, 0.2928932f, true},  // t 0.125: 1 - cos(pi/4)
        {0.125f, 255, 1.0f, true},        // t 0.25: fully in, overshoot starts
        {0.0f, 255, 1.0f, true},          // paused: nothing advances
        {0.0625f, 255, 1.4929f, true},    // t 0.3125: near the peak
        {0.0078125f, 255, 1.498f, true},  // t 0.3203: just past the peak, elastic from 1.5
        {0.4921875f, 255, 1.0f, true},    // t 0.8125: settled
        {0.0625f, 255, 1.0f, false},      // t 0.875: the animation is over
    };
    Ref<Link> link = BuiltLink(a, b);
    auto report = New<SpotReport>(30.0f, 40.0f);
    link->ReportInvalid(report);
    EXPECT_FALSE(report->GetMarker()) << "no marker before the first check";
    std::int32_t n = 0;
    for (const Frame& frame : frames)
    {
        Check(frame.delta);
        Ref<RecordedMarker> marker = MarkerOf(report);
        ASSERT_TRUE(marker) << "frame " << n;
        EXPECT_TRUE(report->IsActive()) << "frame " << n;
        EXPECT_TRUE(report->IsStarted()) << "frame " << n;
        EXPECT_EQ(marker->alpha, frame.alpha) << "frame " << n;
        // The alpha is a whole number and must match; the scale gets a tolerance because the
        // overshoot values in the table are rounded.
        EXPECT_NEAR(marker->scale, frame.scale, 0.002f) << "frame " << n;
        EXPECT_EQ(report->GetAnimTime() >= 0.0f, frame.animating) << "frame " << n;
        EXPECT_EQ(marker->x, 30.0f);
        EXPECT_EQ(marker->y, 40.0f);
        ++n;
    }
}

TEST_F(LinkValidatorTest, OneLongFrameEndsThePopInAtRest)
{
    Ref<Link> link = BuiltLink(a, b);
    auto report = New<SpotReport>(30.0f, 40.0f);
    link->ReportInvalid(report);
    // A single step of 2 goes past the whole animation, which is over by t 0.875. The final state
    // must be written in the same frame that ends it, since no later frame would correct the
    // scale.
    Check(2.0f);
    ASSERT_TRUE(MarkerOf(report));
    EXPECT_EQ(MarkerOf(report)->alpha, 255);
    EXPECT_EQ(MarkerOf(report)->scale, 1.0f) << "not left at the scale 0 it was shown with";
    EXPECT_LT(report->GetAnimTime(), 0.0f);
}

TEST_F(LinkValidatorTest, ADelayCountsDownInGameTimeOnly)
{
    struct Frame
    {
        float delta;
        bool shown;
    };
    // The delay of 0.5 runs 0.25, 0.25 (paused), 0.125, 0. The deltas are exact in binary, so the
    // timer lands on zero in the fourth frame and the marker is made in that same frame.
    const Frame frames[] = {{0.25f, false}, {0.0f, false}, {0.125f, false}, {0.125f, true}};
    Ref<Link> link = BuiltLink(a, b);
    auto report = New<DelayedReport>(nullptr, 0.5f);
    link->ReportInvalid(report);
    // Filing starts no countdown by itself: before the first check the timer still holds the whole
    // delay.
    EXPECT_EQ(report->GetTimer(), 0.5f);
    std::int32_t n = 0;
    for (const Frame& frame : frames)
    {
        Check(frame.delta);
        EXPECT_EQ(bool(report->GetMarker()), frame.shown) << "frame " << n++;
    }
    // Once the report is shown the timer rests at -1, which sets it apart from a countdown that
    // has just reached 0.
    EXPECT_EQ(report->GetTimer(), -1.0f);
    EXPECT_EQ(MarkerOf(report)->x, 5.0f) << "the report's own point";
}

// ---- Showing and stopping ----

TEST_F(LinkValidatorTest, AShownHudItemSoundsAndHighlightsAndStoppingTakesItBack)
{
    // Without a game in the world the highlights would stay empty, as the next test shows.
    net.WithGame(0);
    Ref<Link> link = BuiltLink(a, b);
    auto report = New<CrossingReport>(50.0f, 0.0f);
    link->ReportInvalid(report);
    EXPECT_EQ(StockStandIn::s_Reported, 1) << "the game hears of the new report";
    Check(0.0f);
    // Filing posts nothing; the event comes from the check that shows the marker.
    ASSERT_EQ(s_Posted.size(), 1u);
    EXPECT_EQ(s_Posted[0].kind, 0x80000000ull);
    EXPECT_EQ(s_Posted[0].time, kDspTime);
    // The sound is panned to where the report's point lies across the screen, not to the link or
    // one of its stations.
    EXPECT_EQ(s_Posted[0].pan, net.world->ScreenFractionX(50.0f, 0.0f));
    EXPECT_EQ(s_Posted[0].volume, 1.0f);
    EXPECT_EQ(StockStandIn::s_Highlights, std::vector<std::int32_t>{CrossingReport::kCrossingItem});

    // Kept in a variable because ClearValidation takes the marker away from the report, and the
    // removed flag could not be read through it any more.
    Ref<RecordedMarker> marker = MarkerOf(report);
    link->ClearValidation();
    EXPECT_TRUE(marker->removed);
    EXPECT_FALSE(report->GetMarker());
    EXPECT_EQ(StockStandIn::s_Highlights,
              (std::vector<std::int32_t>{CrossingReport::kCrossingItem, -CrossingReport::kCrossingItem}));
    EXPECT_EQ(Validator()->GetEntryCount(), 1) << "stopped, still listed";
    // Stopping and dropping are two steps: ClearValidation stops the report at once, and the list
    // is tidied by the next check.
    Check(0.1f);
    EXPECT_EQ(Validator()->GetEntryCount(), 0) << "the check drops the stopped report and its entry";
    EXPECT_FALSE(link->HasReports());
}

TEST_F(LinkValidatorTest, AWorldWithoutGameShowsTheMarkerButTellsNoHud)
{
    Ref<Link> link = BuiltLink(a, b);
    auto report = New<CrossingReport>(50.0f, 0.0f);
    link->ReportInvalid(report);
    Check(0.0f);
    EXPECT_TRUE(report->GetMarker());
    // The sound depends on the report having a HUD item, not on a game being there to show it.
    EXPECT_EQ(s_Posted.size(), 1u) << "the sound still plays";
    EXPECT_TRUE(StockStandIn::s_Highlights.empty());
    link->ClearValidation();
    // Nothing was highlighted, so stopping must not send a withdrawal either.
    EXPECT_TRUE(StockStandIn::s_Highlights.empty());
}

TEST_F(LinkValidatorTest, AReportWithoutHudItemIsSilent)
{
    // The game is present on purpose: the silence then comes from the report's lack of a HUD item
    // and not from a world without a HUD.
    net.WithGame(0);
    Ref<Link> link = BuiltLink(a, b);
    link->ReportInvalid(New<StationSlotReport>(b));
    Check(0.0f);
    EXPECT_TRUE(s_Posted.empty());
    EXPECT_TRUE(StockStandIn::s_Highlights.empty());
}

TEST_F(LinkValidatorTest, GeneralReportsAreStoppedAndDroppedOnceInactive)
{
    net.WithGame(0);
    auto report = New<NoLineReport>(10.0f, 20.0f);
    // A null link files a general report, one that belongs to the world as a whole. The same null
    // selects the general reports in DismissAll and GetReports below.
    Validator()->Report(nullptr, report);
    Check(0.0f);
    EXPECT_EQ(StockStandIn::s_Highlights, std::vector<std::int32_t>{NoLineReport::kLinesItem});
    Validator()->DismissAll(nullptr);
    // Dismissing stops the report; this second check is what takes it off the list.
    Check(0.0f);
    EXPECT_EQ(Validator()->GetReports(nullptr, false)->Count(), 0);
    EXPECT_EQ(Validator()->GetEntryCount(), 0) << "a general report makes no entry";
}

// Uses no fixture, so PostLinkEvent is the real one and the event travels from the check through
// the director to a listener.
TEST(LinkReportSound, AShownReportsEventReachesTheSoundDirector)
{
    // The director's own hook, with a listener on every kind; no map markers
    // (the shape library needs the running application).
    struct MarkersOff
    {
        // A default member initializer runs before the constructor body, so this copy holds the
        // hooks as they were before Create is replaced.
        Game::ReportMarkerHooks saved = Game::g_ReportMarkerHooks;
        MarkersOff()
        {
            // A null marker must not keep the report from being shown: the event is still expected
            // below.
            Game::g_ReportMarkerHooks.Create = [](Ref<Game::WorldController>) { return Ref<quarn::Object>(); };
        }
        // The destructor also runs when an ASSERT leaves the test early. The guard is declared
        // before the world, so the hooks return only after the world is gone.
        ~MarkersOff() { Game::g_ReportMarkerHooks = saved; }
    } markersOff;
    NetworkScope net;
    Ref<Link> link = NetworkScope::Finish(net.NewLine(net.AddStation(0, 0))->GetLink(0), net.AddStation(100, 0));
    auto events = New<quarn::List<Ref<Game::GameEvent>>>();
    Game::EventPattern pattern;
    // All 64 bits are set, which takes in 0x80000000, bit 31, the kind a shown report posts.
    pattern.Init(~std::uint64_t(0));
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    const std::int32_t id = director->AddEventListener(
        Game::GameEventCallback::FromCallable([events](Ref<Game::GameEvent> event) { events->Add(event); }), pattern);
    link->ReportInvalid(New<CrossingReport>(50.0f, 0.0f));
    auto step = New<TimeStep>();
    net.world->GetValidator()->Check(net.world.Get(), step);
    // Removed before the first ASSERT, since a failing one returns from the test and would leave
    // the listener on the shared director. The event must therefore have arrived during the check
    // itself.
    director->RemoveEventListener(id);

    ASSERT_EQ(events->Count(), 1);
    Ref<Game::GameEvent> event = (*events)[0];
    EXPECT_EQ(event->kind, 0x80000000ull);
    // The director's real clock may move on between the event and this line, so the time can be
    // bounded but not compared for equality.
    EXPECT_LE(event->time, director->GetDspTime());
    EXPECT_EQ(event->pan, net.world->ScreenFractionX(50.0f, 0.0f));
    EXPECT_EQ(event->volume, 1.0f);
    EXPECT_EQ(event->day, net.world->GetClock()->GetDay());
    EXPECT_EQ(event->week, net.world->GetClock()->GetWeek());
    EXPECT_EQ(event->line, link->GetLine());
}

// ---- Which reports are kept and shown ----

TEST_F(LinkValidatorTest, ADraggedLinksReportWaitsWhileAnotherShowsOneAndStartsWhenFiledAgain)
{
    // Neither link is finished, so both are still dangling, as when a player drags them.
    Ref<Link> first = net.NewLine(a)->GetLink(0);
    Ref<Link> second = net.NewLine(b)->GetLink(0);
    first->ReportInvalid(New<SpotReport>(1.0f, 1.0f));
    auto waiting = New<SpotReport>(2.0f, 2.0f);
    // The first link's report is active already, so this one is listed but held: active, not
    // started, and without a marker.
    second->ReportInvalid(waiting);
    // The passing of time does not release a held report, whatever the deltas add up to.
    for (float delta : {0.0f, 0.5f, 1.0f})
    {
        Check(delta);
        EXPECT_TRUE(waiting->IsActive());
        EXPECT_FALSE(waiting->IsStarted());
        EXPECT_FALSE(waiting->GetMarker());
    }
    EXPECT_EQ(Validator()->GetReports(second, false)->Count(), 1) << "kept in its list";

    first->ClearValidation();
    // The list holds one report of a class for the same subject, so the new object is not added.
    // Its point (3, 4) goes to the waiting report, which starts inside this call, before another
    // check runs.
    second->ReportInvalid(New<SpotReport>(3.0f, 4.0f));
    EXPECT_TRUE(waiting->IsStarted()) << "filed again once the other is gone: the held report starts";
    EXPECT_EQ(Validator()->GetReports(second, false)->Count(), 1);
    Check(0.0f);
    ASSERT_TRUE(MarkerOf(waiting));
    EXPECT_EQ(MarkerOf(waiting)->x, 3.0f) << "at the later report's point";
    // Two links had entries until the check above; the first link's only report was stopped, so
    // its entry went with it.
    EXPECT_EQ(Validator()->GetEntryCount(), 1) << "the first link's stopped report is dropped";
}

TEST_F(LinkValidatorTest, OnlyAnotherDraggedLinksActiveReportHoldsADraggedLinksReportBack)
{
    struct Row
    {
        const char* name;
        LinkKind otherKind;
        bool otherDismissed;
        LinkKind ownKind;
        bool started;
    };
    // The first row is the one case that holds a report back. The other rows each change a single
    // condition of it, and that alone lets the report start.
    const Row rows[] = {
        {"another dragged link shows one", LinkKind::Dangling, false, LinkKind::Dangling, false},
        {"the other dragged link's report was dismissed", LinkKind::Dangling, true, LinkKind::Dangling, true},
        {"the link with a report is built", LinkKind::Built, false, LinkKind::Dangling, true},
        {"the reporting link is pending", LinkKind::Dangling, false, LinkKind::Pending, true},
    };
    for (const Row& row : rows)
    {
        // A world of its own for each row, so that no report of an earlier row can count as the
        // other link's.
        NetworkScope scope;
        Ref<Link> other = scope.NewLine(scope.AddStation(0, 0))->GetLink(0);
        Ref<Link> own = scope.NewLine(scope.AddStation(100, 0))->GetLink(0);
        // A new line's first link is dangling already, so the kind is set just where the row asks
        // for another one.
        if (row.otherKind != LinkKind::Dangling)
            other->SetKind(row.otherKind);
        if (row.ownKind != LinkKind::Dangling)
            own->SetKind(row.ownKind);
        other->ReportInvalid(New<SpotReport>(1.0f, 1.0f));
        if (row.otherDismissed)
            other->ClearValidation();
        auto report = New<SpotReport>(2.0f, 2.0f);
        own->ReportInvalid(report);
        EXPECT_TRUE(report->IsActive()) << row.name;
        EXPECT_EQ(report->IsStarted(), row.started) << row.name;
        // The fixture's Check works on the fixture's own world, so the step is set and the
        // validator of this row's world is called by hand.
        step->SetGameDelta(0.0f);
        scope.world->GetValidator()->Check(scope.world.Get(), step.Get());
        EXPECT_EQ(bool(report->GetMarker()), row.started) << row.name;
        // Holding back concerns the start alone; the report is listed whether it started or not.
        EXPECT_EQ(scope.world->GetValidator()->GetReports(own, false)->Count(), 1) << row.name << ": kept";
    }
}

TEST_F(LinkValidatorTest, ClassesAreComparedExactly)
{
    Ref<Link> link = BuiltLink(a, b);
    link->ReportInvalid(New<DelayedReport>(c, 0.0f));
    link->ReportInvalid(New<DelayedChildReport>(c));
    // Same class and same subject as the first report, so it merges with that one. The subclass
    // between them is counted apart, which makes 2 and not 3 or 1.
    link->ReportInvalid(New<DelayedReport>(c, 0.0f));
    EXPECT_EQ(Validator()->GetReports(link, false)->Count(), 2) << "a subclass is another kind";
    EXPECT_TRUE(link->FindReportOfType(quarn::TypeOf<DelayedChildReport>()));
    link->DismissReportsOfType(quarn::TypeOf<DelayedReport>(), nullptr);
    // No check has run since the dismissal, so a stopped report is no longer found even before it
    // is dropped.
    EXPECT_FALSE(link->FindReportOfType(quarn::TypeOf<DelayedReport>()));
    EXPECT_TRUE(link->FindReportOfType(quarn::TypeOf<DelayedChildReport>())) << "not stopped with its parent class";
}

TEST_F(LinkValidatorTest, TheOtherReportSkipsEndStationsAndRepeatedStations)
{
    Ref<Link> link = BuiltLink(a, b);
    // Skipped for its class although c is no end of the link; the next report is skipped for its
    // subject, since a is an end. The report on c further down passes both conditions.
    link->ReportInvalid(New<RepeatedStationReport>(c));
    link->ReportInvalid(New<StationSlotReport>(a));
    EXPECT_FALSE(link->FindOtherReport());
    auto other = New<StationSlotReport>(c);
    link->ReportInvalid(other);
    EXPECT_EQ(link->FindOtherReport(), other);
    EXPECT_EQ(New<RepeatedStationReport>(c)->GetHudItem(), 0);
    EXPECT_EQ(New<NoLineReport>(1.0f, 2.0f)->GetHudItem(), 1);
}

TEST_F(LinkValidatorTest, ARepeatedReportMovesTheShownMarker)
{
    Ref<Link> link = BuiltLink(a, b);
    auto report = New<SpotReport>(1.0f, 2.0f);
    link->ReportInvalid(report);
    Check(0.0f);
    // The marker is already shown, and no check follows: the merged point must reach the marker
    // within this call.
    link->ReportInvalid(New<SpotReport>(7.0f, 8.0f));
    EXPECT_EQ(Validator()->GetReports(link, false)->Count(), 1) << "one report kept";
    // The first object is the one that stays in the list, so its holder sees the new point.
    EXPECT_EQ(report->GetPoint(), OmbraEngine::Vector2(7.0f, 8.0f)) << "with the second's point";
    EXPECT_EQ(MarkerOf(report)->x, 7.0f);
    EXPECT_EQ(MarkerOf(report)->y, 8.0f);
}

// ---- Clear and themes ----

TEST_F(LinkValidatorTest, ClearRemovesMarkersWithoutTellingTheHud)
{
    net.WithGame(0);
    Ref<Link> link = BuiltLink(a, b);
    auto report = New<CrossingReport>(50.0f, 0.0f);
    link->ReportInvalid(report);
    auto general = New<NoLineReport>(1.0f, 1.0f);
    Validator()->Report(nullptr, general);
    Check(0.0f);
    Ref<RecordedMarker> marker = MarkerOf(report);
    Ref<RecordedMarker> generalMarker = MarkerOf(general);
    // Both reports have a HUD item and have been shown, so there is something to withdraw. The
    // count is taken just before Clear to show that no withdrawal follows.
    const std::size_t highlights = StockStandIn::s_Highlights.size();
    Validator()->Clear();
    EXPECT_TRUE(marker->removed);
    EXPECT_TRUE(generalMarker->removed);
    EXPECT_FALSE(report->GetMarker());
    EXPECT_EQ(StockStandIn::s_Highlights.size(), highlights);
    // Clear takes away markers and lists but leaves the report's own state as it was, unlike
    // ClearValidation on the link.
    EXPECT_TRUE(report->IsStarted()) << "not stopped";
    EXPECT_EQ(Validator()->GetEntryCount(), 0);
    EXPECT_EQ(Validator()->GetReports(nullptr, false)->Count(), 0);
}

TEST_F(LinkValidatorTest, ApplyThemeReachesOnlyShownMarkers)
{
    Ref<Link> link = BuiltLink(a, b);
    auto shown = New<SpotReport>(1.0f, 1.0f);
    link->ReportInvalid(shown);
    Check(0.0f);
    // A different class from the shown report, so it gets a place of its own in the same link's
    // list. No check follows, so it has no marker when the theme arrives.
    auto waiting = New<DelayedReport>(c, 10.0f);
    link->ReportInvalid(waiting);
    auto theme = New<MapTheme>();
    Validator()->ApplyTheme(theme);
    EXPECT_EQ(MarkerOf(shown)->theme, theme);
    // Applying a theme must pass over such a report and must not create its marker early.
    EXPECT_FALSE(waiting->GetMarker());
}

// ---- Reports filed while the check runs ----

// A listener of the shown report's event files two more: one on the same
// link (an entry the check is walking) and one on a link without entry.
class FiledDuringCheck : public LinkValidatorTest
{
protected:
    // Static because s_OnPost is a plain function pointer and its lambda cannot capture locals.
    static inline quarn::Handle<Link> s_Same;
    static inline quarn::Handle<Link> s_Other;
    static inline quarn::Handle<SpotReport> s_OnSame;
    static inline quarn::Handle<SpotReport> s_OnOther;
    static inline quarn::Handle<NoLineReport> s_General;

    // Runs before the base destructor and before the world is destroyed, so the statics do not
    // carry this test's links and reports into the next one.
    ~FiledDuringCheck() override
    {
        s_Same.Reset();
        s_Other.Reset();
        s_OnSame.Reset();
        s_OnOther.Reset();
        s_General.Reset();
    }
};

TEST_F(FiledDuringCheck, AReportFiledDuringTheCheckIsFirstUpdatedInTheNextFrame)
{
    s_Same = BuiltLink(a, b);
    // This link has no report yet, so filing on it adds a new entry while the check is walking the
    // entries.
    s_Other = BuiltLink(b, c);
    s_OnSame = New<SpotReport>(3.0f, 3.0f);
    s_OnOther = New<SpotReport>(4.0f, 4.0f);
    // The general report has a HUD item: shown, it posts an event too.
    s_General = New<NoLineReport>(5.0f, 5.0f);
    // Runs again when the general report posts its own event in the second frame. By then s_OnSame
    // has a link, and the guard stops the three reports from being filed twice.
    s_OnPost = [] {
        if (s_OnSame->GetLink())
            return;
        s_Same->ReportInvalid(s_OnSame.Get());
        s_Other->ReportInvalid(s_OnOther.Get());
        s_Same->GetWorld()->GetValidator()->Report(nullptr, s_General.Get());
    };
    // A crossing report has a HUD item, so showing it posts the event that sets off the callback.
    // Its class differs from SpotReport, so the report filed on the same link does not merge with
    // it.
    s_Same->ReportInvalid(New<CrossingReport>(50.0f, 0.0f));
    Check(0.0f);
    for (const Ref<LinkReport>& filed :
         {Ref<LinkReport>(s_OnSame.Get()), Ref<LinkReport>(s_OnOther.Get()), Ref<LinkReport>(s_General.Get())})
    {
        // Starting happens on filing, even in the middle of a check; being updated and getting a
        // marker waits for the next one.
        EXPECT_TRUE(filed->IsStarted());
        EXPECT_FALSE(filed->GetMarker()) << "not updated in the frame it was filed in";
    }
    EXPECT_EQ(s_Posted.size(), 1u);
    Check(0.0f);
    for (const Ref<LinkReport>& filed :
         {Ref<LinkReport>(s_OnSame.Get()), Ref<LinkReport>(s_OnOther.Get()), Ref<LinkReport>(s_General.Get())})
        EXPECT_TRUE(filed->GetMarker()) << "updated in the next";
    // One event from the crossing report and one from the general report. The two spot reports get
    // markers but post nothing.
    EXPECT_EQ(s_Posted.size(), 2u) << "the general report shown once";
    Check(0.0f);
    // A third frame adds no event: a report sounds when it is first shown, not on each update.
    EXPECT_EQ(s_Posted.size(), 2u);
}

}  // namespace
}  // namespace GameTests::link_validator_tests

// Stands outside the namespaces with the full name; the unnamed namespace can still be reached
// this way from within the same file.
QUARN_DEFINE(GameTests::link_validator_tests::RecordedMarker);
QUARN_DEFINE(GameTests::link_validator_tests::DelayedReport);
QUARN_DEFINE(GameTests::link_validator_tests::DelayedChildReport);
