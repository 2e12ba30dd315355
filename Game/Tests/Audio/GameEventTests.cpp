// Game events: serial numbers and defaults, interface events, the pattern
// criteria, a line's event with its link counts and its stations in walk
// order, the factories over a small world with trains, the derived reads
// and the text form.

#include "Game/Audio/GameEvent.h"

#include <algorithm>
#include <functional>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/UI/Widgets/Core/Widget.h"

namespace GameTests
{
namespace
{

using quarn::New;
using quarn::Ref;

TEST(GameEvent, ConstructorTakesTheNextSerialAndSetsTheDefaults)
{
    Ref<Game::GameEvent> first = New<Game::GameEvent>(4, 2.5);
    Ref<Game::GameEvent> second = New<Game::GameEvent>(8, 3.0);
    // Compared relative to the first event, since the counter is shared and its value depends on
    // the events made before.
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(first->kind, 4u);
    EXPECT_EQ(first->time, 2.5);
    EXPECT_EQ(first->volume, 1.0f);
    EXPECT_EQ(first->pan, 0.5f);
    // -1 in day and week means that the event carries no clock stamp; patterns with a weekday
    // treat it that way.
    EXPECT_EQ(first->day, -1);
    EXPECT_EQ(first->week, -1);
    EXPECT_EQ(first->uiKind, 0);
    EXPECT_EQ(first->widget, nullptr);
    EXPECT_EQ(first->uiValue, -1);
    EXPECT_FALSE(first->uiFlag);
    EXPECT_EQ(first->uiAmount, -1.0f);
}

TEST(GameEvent, UiEventCarriesItsFieldsAndTheClockStamp)
{
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    Ref<Game::Widget> widget = New<Game::Widget>();
    Ref<Game::GameEvent> plain = Game::GameEvent::CreateUiEvent(4096, widget, nullptr, 2, true, 0.75f);
    // The function sets the kind itself: 0x1000000 is the bit for interface events, while 4096 is
    // the sub-type kept in uiKind.
    EXPECT_EQ(plain->kind, 0x1000000u);
    // The event takes its time from the director, so the equality relies on the audio time
    // standing still between the two reads.
    EXPECT_EQ(plain->time, director->GetDspTime());
    EXPECT_EQ(plain->uiKind, 4096);
    EXPECT_EQ(plain->widget, Ref<quarn::Object>(widget));
    EXPECT_EQ(plain->uiValue, 2);
    EXPECT_TRUE(plain->uiFlag);
    EXPECT_EQ(plain->uiAmount, 0.75f);
    // No clock was passed, so the stamp keeps its defaults.
    EXPECT_EQ(plain->day, -1);
    EXPECT_EQ(plain->week, -1);

    // A day lasts 20 units of clock time: 343 / 20 gives day 17, and 17 / 7 gives week 2, both
    // rounded down.
    Ref<Game::GameClock> clock = New<Game::GameClock>(20.0f * 17 + 3.0f);  // day 17: week 2
    Ref<Game::GameEvent> stamped = Game::GameEvent::CreateUiEvent(1, nullptr, clock, -1, false, -1.0f);
    EXPECT_EQ(stamped->day, 17);
    EXPECT_EQ(stamped->week, 2);
}

struct PatternCase
{
    // Becomes part of the test's name through the generator below, so it holds letters only,
    // without spaces.
    const char* name;
    // A plain function pointer, which a lambda converts to only when it captures nothing.
    void (*pattern)(Game::EventPattern& p);
    bool matches;
};

// The event: an interface event of sub-type 4 | 16, value 3, day 9 (weekday
// 2), from a widget tagged 4 | 64.
const PatternCase kPatternCases[] = {
    {"KindsShareABit", [](Game::EventPattern& p) { p.Init(0x1000000 | 1); }, true},
    {"KindsZeroMatchesNothing", [](Game::EventPattern& p) { p.Init(0); }, false},
    {"OtherKind", [](Game::EventPattern& p) { p.Init(2); }, false},
    {"UiKindShared", [](Game::EventPattern& p) { p.InitKind(16 | 1, 0, -1); }, true},
    {"UiKindNotShared", [](Game::EventPattern& p) { p.InitKind(1 | 2, 0, -1); }, false},
    {"WidgetTagShared", [](Game::EventPattern& p) { p.InitKind(0, 64, -1); }, true},
    {"WidgetTagNotShared", [](Game::EventPattern& p) { p.InitKind(0, 8, -1); }, false},
    {"ValueEqual", [](Game::EventPattern& p) { p.InitKind(0, 0, 3); }, true},
    {"ValueDiffers", [](Game::EventPattern& p) { p.InitKind(0, 0, 4); }, false},
    {"MinWeekdayReached",
     [](Game::EventPattern& p) {
         // The kind must be set too, because a pattern with no kind bits matches nothing and would
         // hide the result of the weekday.
         p.Init(0x1000000);
         // The event's day 9 falls on weekday 9 % 7 = 2, and the limit is inclusive, so 2 is
         // reached; the next case asks for 3 and fails.
         p.minWeekday = 2;
     },
     true},
    {"MinWeekdayNotReached",
     [](Game::EventPattern& p) {
         p.Init(0x1000000);
         p.minWeekday = 3;
     },
     false},
};

class EventPatternMatch : public ::testing::TestWithParam<PatternCase>
{
};

// Builds the same event for each case, so the pattern alone decides. Bit masks need one shared
// bit: with sub-types 4 | 16 = 20, the mask 16 | 1 = 17 shares bit 16 and matches, while 1 | 2 = 3
// shares none. The value must be equal instead, and -1 leaves it unset.
TEST_P(EventPatternMatch, EverySetCriterionMustHold)
{
    Ref<Game::Widget> widget = New<Game::Widget>();
    widget->set_AudioTag(4 | 64);
    Ref<Game::GameEvent> event = New<Game::GameEvent>(0x1000000, 0.0);
    event->uiKind = 4 | 16;
    event->widget = widget;
    event->uiValue = 3;
    event->day = 9;
    Game::EventPattern pattern;
    GetParam().pattern(pattern);
    EXPECT_EQ(pattern.Matches(event), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(GameEvent, EventPatternMatch, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventPattern, WidgetMaskNeedsATaggedWidgetAndWeekdayNeedsAStamp)
{
    Game::EventPattern tagged;
    tagged.InitKind(0, 1, -1);
    Game::EventPattern weekday;
    weekday.Init(0x1000000);
    // 0 is a real limit that any stamped weekday reaches; the unset value is -1. The event below
    // fails it only because it has no stamp.
    weekday.minWeekday = 0;

    Ref<Game::GameEvent> event = New<Game::GameEvent>(0x1000000, 0.0);
    EXPECT_FALSE(tagged.Matches(event));  // no widget: tag 0
    // Any managed object can stand in the widget field, so the match has to check the type before
    // it reads a tag.
    event->widget = New<Game::GameEvent>(1, 0.0);
    EXPECT_FALSE(tagged.Matches(event));  // a source that is no widget: tag 0
    Ref<Game::Widget> silent = New<Game::Widget>();
    silent->set_AudioTag(0);
    event->widget = silent;
    EXPECT_FALSE(tagged.Matches(event));
    EXPECT_FALSE(weekday.Matches(event));  // day -1
    // A null event is an error for the caller and is not treated as a mismatch.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { tagged.Matches(nullptr); }));
}

}  // namespace
}  // namespace GameTests

namespace GameTests::game_event_line_tests
{
namespace
{

using Game::GameEvent;
using Game::Link;
using Game::LinkKind;
using Game::Station;
using Game::TransitLine;
using quarn::Ref;

// "<station id>:<order>" per stop, in list order.
std::string Stops(const Ref<GameEvent>& event)
{
    std::string out;
    // A missing list is told apart from an empty one, which would give an empty text.
    if (!event->lineStops)
        return "none";
    for (const Game::LineStopEntry& entry : *event->lineStops)
        out += std::to_string(entry.station->GetId()) + ":" + std::to_string(entry.order) + " ";
    return out;
}

// A line A-B-C with a Retired link B-D: its event lists (A, 0), (B, 1),
// (C, 2) and (D, -1) and counts two live links and one retired; the
// event of a removed line carries no stops and zero counts.
TEST(GameEventForLine, ListsTheStationsAlongTheLineThenThoseOnlyRetiredLinksReach)
{
    NetworkScope net;
    // The ids follow the order of creation, so A to D are 1 to 4 in the expected stop texts.
    Ref<Station> a = net.AddStation(0, 0);
    Ref<Station> b = net.AddStation(200, 0);
    Ref<Station> c = net.AddStation(400, 0);
    Ref<Station> d = net.AddStation(200, -200);
    Ref<TransitLine> line = net.NewLine(a, 3);
    Ref<Link> ab = NetworkScope::Finish(line->GetLink(0), b);
    NetworkScope::Finish(line->ExtendFrom(ab, false, true), c);
    // Ends the edit before the branch is made, so A-B-C stands as the finished line and the branch
    // is added to it.
    line->FinishEdit(false, nullptr, false, false);
    Ref<Link> bd = line->SplitEnd(ab, true);
    // The branch comes from splitting the end of link A-B at B; giving its first end station D
    // makes it reach a station that no live link touches.
    bd->GetEnd0()->SetStation(d);
    // The link is Built first and then Retired, so that it ends as a link taken out of service and
    // is counted under retired.
    bd->SetKind(LinkKind::Built);
    bd->SetKind(LinkKind::Retired);

    struct Row
    {
        const char* name;
        std::int32_t code;
        std::string stops;
        std::int32_t dangling, live, retired;
    };
    // The first text reads A, B and C in walk order, then D with -1, as only the retired link
    // leads there. For the removal code the line still has its links, yet the event reports none:
    // the code decides, not the line's state.
    const Row rows[] = {
        {"a station added", TransitLine::kEventStationAdded, "1:0 2:1 3:2 4:-1 ", 0, 2, 1},
        {"the line removed", TransitLine::kEventRemoved, "none", 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        Ref<GameEvent> event = GameEvent::CreateForLine(row.code, line, nullptr, 2.5);
        EXPECT_EQ(event->get_Kind(), TransitLine::kLineEventKind) << row.name;
        EXPECT_EQ(event->lineEventCode, row.code) << row.name;
        EXPECT_EQ(event->get_Line(), line) << row.name;
        EXPECT_EQ(event->get_Time(), 2.5) << row.name;
        EXPECT_EQ(event->get_Pan(), 0.5f) << row.name << ": no station, the middle";
        EXPECT_EQ(Stops(event), row.stops) << row.name;
        EXPECT_EQ(event->danglingLinks, row.dangling) << row.name;
        EXPECT_EQ(event->liveLinks, row.live) << row.name;
        EXPECT_EQ(event->retiredLinks, row.retired) << row.name;
        EXPECT_FALSE(event->lineIsLoop) << row.name;
    }

    // A new drag from C: a Dangling link is counted and its line has one.
    line->ExtendFrom(line->GetLastLink(), false, true);
    // Made while the drag is open. One dangling link leaves the live count at 2.
    Ref<GameEvent> dragging = GameEvent::CreateForLine(TransitLine::kEventEndPickedUp, line, nullptr, 0.0);
    EXPECT_EQ(dragging->danglingLinks, 1);
    EXPECT_TRUE(dragging->lineHasDangling);
    EXPECT_EQ(dragging->liveLinks, 2);
    EXPECT_EQ(Stops(dragging), "1:0 2:1 3:2 4:-1 ") << "the drag's free end lists nothing";
}

}  // namespace
}  // namespace GameTests::game_event_line_tests

namespace GameTests::event_pattern_data_tests
{
namespace
{

using Game::EventPattern;
using quarn::Ref;

// Parses a row's text into the table that FromData reads; the rows hold JSON objects, so their
// root is a dictionary.
Ref<Game::JsonDict> Table(const char* text)
{
    return Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(quarn::Str(text)));
}

// Every field of a pattern, as "kinds uiKinds widget uiValue weekday station
// passenger flag line codes slot vehicle extra".
std::string Fields(const EventPattern& p)
{
    std::string out;
    // The members have different types, and a braced list needs one; 64 bits are wide enough for
    // kinds, whose bits reach beyond 32.
    for (std::int64_t value :
         {std::int64_t(p.kinds), std::int64_t(p.uiKinds), std::int64_t(p.widgetFlags), std::int64_t(p.uiValue),
          std::int64_t(p.minWeekday), std::int64_t(p.stationShapes), std::int64_t(p.passengerShapes),
          std::int64_t(p.requirePassengerFlag), std::int64_t(p.lineIndex), std::int64_t(p.lineEventCodes),
          std::int64_t(p.trainSlot), std::int64_t(p.vehicleId), std::int64_t(p.extraValue)})
        out += (out.empty() ? "" : " ") + std::to_string(value);
    return out;
}

// The defaults are 0 for masks and -1 for values and indices. In the full row the masks are sums
// of bits: the uiKinds 16 + 1024 = 1040, Tag0 and Tag12 give 1 + 4096 = 4097, circle and square 1
// + 4 = 5, and the line codes 1 + 1024 = 1025. The large kinds value is 2^38 + 2^32, which a
// 32-bit mask would lose.
TEST(EventPatternFromData, ReadsTheThirteenKeysByMemberNameAndNumber)
{
    struct Row
    {
        const char* name;
        const char* data;
        const char* expected;
    };
    const Row rows[] = {
        {"null table", nullptr, "0 0 0 -1 -1 0 0 0 -1 0 -1 -1 -1"},
        {"no kinds key matches nothing", R"({"lineIndex": 2})", "0 0 0 -1 -1 0 0 0 2 0 -1 -1 -1"},
        {"flag members joined by commas", R"({"kinds": "PassengerAdded, PassengerAlights"})",
         "192 0 0 -1 -1 0 0 0 -1 0 -1 -1 -1"},
        {"a kind above bit 31", R"({"kinds": "Beat,GameStarted"})", "279172874240 0 0 -1 -1 0 0 0 -1 0 -1 -1 -1"},
        {"every key",
         R"({"kinds": "Interface", "uiKinds": "Activated, PanelOpened", "widgetFlags": "Tag0, Tag12",
             "uiValue": "Pause", "minWeekday": 5, "stationShapes": "circle, square", "passengerShapes": "basic",
             "requirePassengerFlag": true, "lineIndex": 3, "lineEventCodes": "Started,Removed", "trainSlot": 1,
             "vehicleId": 40, "extraValue": 0})",
         "16777216 1040 4097 6 5 5 7 1 3 1025 1 40 0"},
        {"integers and the flag of another type stay unset",
         R"({"kinds": "Line", "minWeekday": "5", "requirePassengerFlag": 1, "trainSlot": 1.5})",
         "32 0 0 -1 -1 0 0 0 -1 0 -1 -1 -1"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The first row passes a null table, which gives the defaults and no exception.
        EXPECT_EQ(Fields(EventPattern::FromData(row.data ? Table(row.data) : nullptr)), row.expected);
    }
}

// Keys that name members are strict: a number, null, wrong case or an empty part raises. That
// differs from the plain number and flag keys, where a value of another type leaves the default; a
// whole number too large for 32 bits, such as 4294967296, does raise.
TEST(EventPatternFromData, ATextThatNamesNoMemberOrAValueOfAnotherTypeRaises)
{
    const char* rows[] = {
        R"({"kinds": "PassengerBoard"})",                     // no such member
        R"({"kinds": "passengerBoards"})",                    // names are case-sensitive
        R"({"kinds": "Line,,Beat"})",                         // an empty member
        R"({"kinds": 32})",                                   // a number, not a name
        R"({"kinds": "Line", "uiValue": "Pause, Rewards"})",  // a value names one member
        R"({"kinds": "Line", "widgetFlags": "Tag31"})",       // beyond bit 30
        R"({"kinds": "Line", "widgetFlags": "Tag07"})",
        R"({"kinds": "Line", "widgetFlags": "Tag00"})",
        R"({"kinds": "Line", "stationShapes": "Circle"})",
        R"({"kinds": "Line", "lineEventCodes": null})",
        R"({"kinds": "Line", "minWeekday": 4294967296})",  // beyond int32
    };
    for (const char* row : rows)
    {
        SCOPED_TRACE(row);
        // Checks the common base type only; the next test pins down the exact exception type and
        // the text.
        EXPECT_THROW(EventPattern::FromData(Table(row)), quarn::ManagedException);
    }
}

TEST(EventPatternFromData, TheErrorNamesTheKeyAndTheMember)
{
    struct Row
    {
        const char* data;
        const char* message;
    };
    // The message quotes the whole text only when the bad member is one part of it: "Line, Bet" is
    // repeated after 'Bet', while a lone 'Circle' is not. A value that is no text is shown by a
    // fixed phrase.
    const Row rows[] = {
        {R"({"kinds": "Line, Bet"})", "The event pattern's key 'kinds' names no member 'Bet' (in 'Line, Bet')."},
        {R"({"kinds": "Line", "stationShapes": "Circle"})",
         "The event pattern's key 'stationShapes' names no member 'Circle'."},
        {R"({"kinds": "Line", "uiValue": 6})", "The event pattern's key 'uiValue' names no member '(not a text)'."},
    };
    for (const Row& row : rows)
    {
        // Stays empty when nothing is raised, so the comparison after the catch fails in that case
        // too.
        std::string message;
        try
        {
            EventPattern::FromData(Table(row.data));
        }
        catch (const quarn::ManagedException& error)
        {
            // The wrapper is caught by its general type, so the managed exception inside has to be
            // asked for its class.
            EXPECT_TRUE(error.Is<quarn::FormatException>()) << error.what();
            message = error.GetException()->get_Message()->ToUtf8();
        }
        EXPECT_EQ(message, row.message) << row.data;
    }
}

}  // namespace
}  // namespace GameTests::event_pattern_data_tests

namespace GameTests::game_event_form_tests
{
namespace
{

using Game::Carriage;
using Game::EventPattern;
using Game::GameEvent;
using Game::Link;
using Game::LinkKind;
using Game::Station;
using Game::TallyKind;
using Game::Train;
using Game::TrainSet;
using Game::TrainSpec;
using Game::TransitLine;
using quarn::New;
using quarn::Ref;

// A world with stations A (circle, shape 1) and B (shape 2), a line A-B of
// one Built link 200 long, and trains placed on it on demand.
class GameEventForms : public ::testing::Test
{
protected:
    // Must stay the first member: the initialisers below build the stations and the line through
    // it, and members are initialised in the order of their declaration.
    NetworkScope net;
    // Created first, so it gets id 1, which the text form test expects as "station 1".
    quarn::Handle<Station> a = net.AddStation(0, 0, 1);
    quarn::Handle<Station> b = net.AddStation(200, 0, 2);
    quarn::Handle<TransitLine> line = net.NewLine(a);
    quarn::Handle<Link> link;
    quarn::Handle<TrainSet> set{New<TrainSet>()};

    void SetUp() override
    {
        // Completes the line's first link at B. It has to run before the track and the length are
        // set, since they belong to this link.
        link = NetworkScope::Finish(line->GetLink(0), b);
        NetworkScope::AddTrack(link, 0, 0, 200, 0);
        // Set by hand, so that line lengths in the tests are exact numbers.
        link->length = 200.0f;
        link->kind = LinkKind::Built;
        set->SetSeatCount(6);
        // The world's map and the trains' specs share this one set, so a changed seat count is
        // seen through both.
        net.world->GetMap()->vehicleSpecs = set.Get();
    }

    // A train of a locomotive and `carriages` carriages with `seats` seats
    // each, in line slot `slot`.
    Ref<Train> NewTrain(std::int32_t seats, std::int32_t carriages, std::int32_t slot)
    {
        // Changes the shared set and not just the new train, so trains that stand together in one
        // test are made with the same seat count.
        set->SetSeatCount(seats);
        auto spec = New<TrainSpec>();
        spec->set = set.Get();
        spec->SetId(TallyKind::Locomotive);
        spec->SetMaxSpeed(1.0f);
        auto train = New<Train>(3, spec);
        // Line events count trains from this list, and vehicle events search it for other trains
        // in the same slot.
        line->trains->Add(train);
        train->Place(link->GetFirstTrack(), 100.0f, 0, nullptr, -1.0f);
        // The locomotive is vehicle 0, so the carriages start at index 1: two carriages make a
        // train of three vehicles.
        for (std::int32_t i = 0; i < carriages; ++i)
            train->AddCarriage(nullptr, -1.0f);
        train->SetLineSlot(slot);
        return train;
    }
};

TEST_F(GameEventForms, AFreshEventCarriesNoStationPassengerLineOrVehicle)
{
    Ref<GameEvent> event = New<GameEvent>(0x20, 1.0);
    // Null and not an empty list: the line's stops are filled in by the line factory alone among
    // the cases tested here.
    EXPECT_EQ(event->lineStops, nullptr);
    EXPECT_EQ(event->musicState, 0);
    EXPECT_FALSE(event->paused);
    EXPECT_EQ(event->itemValue, 0);
    EXPECT_EQ(event->station, nullptr);
    EXPECT_EQ(event->passenger, nullptr);
    EXPECT_EQ(event->passengerRoute.Steps, 0);
    EXPECT_EQ(event->passengerRoute.StopsOnFirstTrain, 0);
    EXPECT_EQ(event->passengerStopsLeft, 0);
    EXPECT_EQ(event->passengerExtraB, 0);
    EXPECT_FALSE(event->passengerFlag);
    EXPECT_EQ(event->line, nullptr);
    // Each of the three counts starts at -1, which marks an event that is not about a line; 0
    // would mean a line without links.
    EXPECT_EQ(event->danglingLinks + event->liveLinks + event->retiredLinks, -3);
    EXPECT_EQ(event->lineEventCode, 0);
    EXPECT_EQ(event->vehicle, nullptr);
    EXPECT_EQ(event->trainSlot, -1);
    EXPECT_FALSE(event->vehicleFlag);
    EXPECT_EQ(event->shape, 0);
    // The derived reads of an event about nothing.
    EXPECT_EQ(event->GetWorld(), nullptr);
    EXPECT_EQ(event->GetTrain(), nullptr);
    EXPECT_EQ(event->GetStationId(), -1);
    EXPECT_EQ(event->GetPassengerId(), -1);
    EXPECT_EQ(event->GetEffectiveShape(), 0);
    EXPECT_EQ(event->GetLineLength(), -1.0f);
    EXPECT_EQ(event->GetLineIndex(), -1);
    EXPECT_EQ(event->GetLineTrainCount(), -1);
    EXPECT_EQ(event->GetVehicleId(), -1);
    EXPECT_EQ(event->GetTrainIndex(), -1);
    EXPECT_EQ(event->GetTrainVehicleCount(), -1);
    EXPECT_EQ(event->GetTrainSeatCount(), -1);
    // Without a train the seat lookup gives an empty seat instead of raising.
    EXPECT_EQ(event->GetSeat(0).vehicle, nullptr);
    EXPECT_EQ(event->GetLineStopCount(), -1);
}

// Five events, matched by one pattern per row; the expected text has one
// digit per event: 1 when the pattern matches it. (The passenger criteria
// over real passengers are tested in the player, where passengers can be
// drawn.)
//   0 passenger added at A, day 12
//   1 passenger alights at B from the train in slot 1, flag set, line,
//     extra B 7, day 11
//   2 passenger due at A with shape 4 named, unstamped
//   3 station event at B, shape 0 (B's shape 2)
//   4 line event of code 16 (a station added)
TEST_F(GameEventForms, APatternMatchesWhenEverySetCriterionHolds)
{
    // Supplies the vehicle for event 1; the train is placed in slot 1 to agree with the slot
    // written into that event.
    Ref<Train> train = NewTrain(4, 1, 1);
    Ref<Carriage> vehicle = train->GetVehicle(1);

    Ref<GameEvent> events[5];
    events[0] = New<GameEvent>(0x40, 0.0);
    events[0]->station = a;
    // Day 12 is weekday 12 % 7 = 5. Day 11 further down is weekday 4, so a limit of 5 separates
    // the two.
    events[0]->day = 12;
    events[1] = New<GameEvent>(0x80, 0.0);
    events[1]->passengerFlag = true;
    events[1]->passengerExtraB = 7;
    events[1]->station = b;
    events[1]->line = line;
    events[1]->vehicle = vehicle;
    events[1]->trainSlot = 1;
    events[1]->day = 11;
    events[2] = New<GameEvent>(0x8000, 0.0);
    events[2]->station = a;
    // A shape named in the event replaces the station's own: A has shape 1, but this event counts
    // as shape 4.
    events[2]->shape = 4;
    events[3] = New<GameEvent>(0x1, 0.0);
    events[3]->station = b;
    events[4] = New<GameEvent>(0x20, 0.0);
    events[4]->line = line;
    events[4]->lineEventCode = 16;

    // Read from the line and the vehicle rather than written as numbers, so the rows stay right
    // when the numbering changes; adding 1 gives a value that differs.
    const std::int32_t lineIndex = line->GetIndex();
    const std::int32_t vehicleId = vehicle->GetVehicleId();
    struct Row
    {
        const char* name;
        std::function<void(EventPattern&)> pattern;  // quarn-lint: allow (setters capturing nothing)
        const char* matches;
    };
    // Wraps a setter so that all kind bits are set first. The kind then holds for all five events
    // and the row's own criterion decides alone. The setter is captured by value, because the
    // parameter is gone when the returned lambda runs.
    auto any = [](std::function<void(EventPattern&)> set) {  // quarn-lint: allow (setters capturing nothing)
        return [set](EventPattern& p) {
            p.Init(~std::uint64_t(0));
            set(p);
        };
    };
    // An unset criterion and a zero one differ: extraValue 0 matches the four events whose extra
    // is 0 and rejects event 1 with 7, giving "10111". The mask 2 | 8 matches B's own shape 2 in
    // events 1 and 3, although the shape field of those events is 0.
    const Row rows[] = {
        {"passenger added or alights", [](EventPattern& p) { p.Init(0x40 | 0x80); }, "11000"},
        {"every kind", any([](EventPattern&) {}), "11111"},
        {"weekday 5: day 12 yes, day 11 and unstamped no", any([](EventPattern& p) { p.minWeekday = 5; }), "10000"},
        {"weekday 0 still needs a stamp", any([](EventPattern& p) { p.minWeekday = 0; }), "11000"},
        {"station shape 1: A's own, not A named 4", any([](EventPattern& p) { p.stationShapes = 1; }), "10000"},
        {"station shape 4: only as named", any([](EventPattern& p) { p.stationShapes = 4; }), "00100"},
        {"station shape 2: B's", any([](EventPattern& p) { p.stationShapes = 2 | 8; }), "01010"},
        {"passenger shape without a passenger", any([](EventPattern& p) { p.passengerShapes = 7; }), "00000"},
        {"passenger flag", any([](EventPattern& p) { p.requirePassengerFlag = true; }), "01000"},
        {"line index", any([&](EventPattern& p) { p.lineIndex = lineIndex; }), "01001"},
        {"another line index", any([&](EventPattern& p) { p.lineIndex = lineIndex + 1; }), "00000"},
        {"line codes shared", any([](EventPattern& p) { p.lineEventCodes = 1 | 16; }), "00001"},
        {"line codes not shared", any([](EventPattern& p) { p.lineEventCodes = 32; }), "00000"},
        {"train slot 1", any([](EventPattern& p) { p.trainSlot = 1; }), "01000"},
        {"train slot 0", any([](EventPattern& p) { p.trainSlot = 0; }), "00000"},
        {"vehicle id", any([&](EventPattern& p) { p.vehicleId = vehicleId; }), "01000"},
        {"extra 7", any([](EventPattern& p) { p.extraValue = 7; }), "01000"},
        {"extra 0 is a set value", any([](EventPattern& p) { p.extraValue = 0; }), "10111"},
        {"alights, flagged, on the line",
         [&](EventPattern& p) {
             p.Init(0x80);
             p.requirePassengerFlag = true;
             p.lineIndex = lineIndex;
             p.trainSlot = 1;
         },
         "01000"},
        {"one failing criterion fails all",
         [&](EventPattern& p) {
             // Kind and flag both fit event 1, so the wrong vehicle id by itself must reject it.
             p.Init(0x80);
             p.requirePassengerFlag = true;
             p.vehicleId = vehicleId + 1;
         },
         "00000"},
    };
    for (const Row& row : rows)
    {
        EventPattern pattern;
        row.pattern(pattern);
        std::string got;
        for (const Ref<GameEvent>& event : events)
            got += pattern.Matches(event) ? '1' : '0';
        EXPECT_EQ(got, row.matches) << row.name;
    }
}

TEST_F(GameEventForms, PauseAndWorldEventsCarryTheirFields)
{
    Ref<GameEvent> pause = GameEvent::CreatePauseEvent(3, true);
    EXPECT_EQ(pause->kind, GameEvent::kPauseKind);
    EXPECT_EQ(pause->time, Game::SoundDirector::GetInstance()->GetDspTime());
    EXPECT_EQ(pause->musicState, 3);
    EXPECT_TRUE(pause->paused);
    // No clock is passed to a pause event, so it is unstamped, unlike the world event below, which
    // reads the world's clock.
    EXPECT_EQ(pause->day, -1);

    // 181 / 20 gives day 9 and 9 / 7 gives week 1. The clock is set before the event is made, as
    // the stamp is taken at creation.
    net.world->GetClock()->time = 20.0f * 9 + 1.0f;  // day 9, week 1
    // A plain object, to show that the vehicle field keeps what was dragged as it is, while the
    // typed reads answer null and -1.
    Ref<quarn::Object> dragged = New<quarn::Object>();
    Ref<GameEvent> drag = GameEvent::CreateForWorld(0x40000, net.world.Get(), 5, dragged, line, b, 1.5);
    EXPECT_EQ(drag->kind, 0x40000u);
    EXPECT_EQ(drag->time, 1.5);
    EXPECT_EQ(drag->day, 9);
    EXPECT_EQ(drag->week, 1);
    EXPECT_EQ(drag->itemValue, 5);
    EXPECT_EQ(drag->vehicle, dragged);
    EXPECT_EQ(drag->GetCarriage(), nullptr) << "a dragged node is no train car";
    EXPECT_EQ(drag->GetVehicleId(), -1);
    EXPECT_EQ(drag->line, line);
    EXPECT_EQ(drag->station, b);
    // The event answers with the world it was made for; an event about nothing has none.
    EXPECT_EQ(drag->GetWorld(), Ref<Game::WorldController>(net.world.Get()));
}

TEST_F(GameEventForms, StationEventsTakeThePlaceAndStateOfTheStation)
{
    // Names shape 4 although B's own shape is 2, so the check of the effective shape shows which
    // one wins.
    Ref<GameEvent> due = GameEvent::CreateForStation(0x8000, b, 4, 2.0);
    EXPECT_EQ(due->station, b);
    EXPECT_EQ(due->shape, 4);
    EXPECT_EQ(due->GetEffectiveShape(), 4);
    // Pan and volume are taken from the station, not left at the defaults of 0.5 and 1.
    EXPECT_EQ(due->pan, b->GetScreenPan());
    EXPECT_EQ(due->volume, b->GetAudibility());
    EXPECT_FALSE(due->stationOvercrowded);
    EXPECT_EQ(due->GetStationId(), b->GetId());
    EXPECT_EQ(due->GetWorld(), Ref<Game::WorldController>(net.world.Get()));

    // The train stands on the fixture's line, and that is where the first passenger event gets its
    // line from.
    Ref<Train> train = NewTrain(4, 1, 0);
    Ref<Carriage> vehicle = train->GetVehicle(1);
    Ref<GameEvent> taken =
        GameEvent::CreateForPassenger(0x200, net.world.Get(), nullptr, a, vehicle, nullptr, true, 3.0);
    EXPECT_EQ(taken->station, a);
    EXPECT_EQ(taken->vehicle, Ref<quarn::Object>(vehicle));
    EXPECT_EQ(taken->line, line) << "the vehicle's train's line";
    // The event was asked for with the flag set but without a passenger, so the flag is dropped.
    EXPECT_FALSE(taken->passengerFlag) << "the flag belongs to a passenger";
    EXPECT_EQ(taken->passengerStopsLeft, 0);
    EXPECT_EQ(taken->pan, 0.5f) << "placed by a passenger only";
    // A second line, distinct from the train's, so that the last check can tell the two sources
    // apart.
    Ref<TransitLine> other = net.NewLine(b, 1);
    Ref<GameEvent> given = GameEvent::CreateForPassenger(0x80, net.world.Get(), nullptr, b, vehicle, other, false, 0);
    EXPECT_EQ(given->line, other) << "a given line wins over the train's";
}

// Both trains get slot 1 on the same line, which is the conflict the slot table needs. The first
// has three vehicles with 4 seats each, so 12 seats in all.
TEST_F(GameEventForms, AVehicleEventNeedsATrainAndSharesSlotsWithLeavingTrains)
{
    Ref<Train> first = NewTrain(4, 2, 1);
    Ref<Train> second = NewTrain(4, 1, 1);
    Ref<Carriage> vehicle = first->GetVehicle(1);

    Ref<GameEvent> arrives = GameEvent::CreateForVehicle(GameEvent::kTrainArrivesKind, vehicle, b, true, 4.0);
    // The factory can give null, so this stops the test before the event is read.
    ASSERT_NE(arrives, nullptr);
    EXPECT_EQ(arrives->line, line);
    EXPECT_EQ(arrives->station, b);
    EXPECT_TRUE(arrives->vehicleFlag);
    EXPECT_EQ(arrives->GetTrain(), first);
    EXPECT_EQ(arrives->GetVehicleId(), vehicle->GetVehicleId());
    EXPECT_EQ(arrives->GetTrainVehicleCount(), 3);
    // The locomotive counts as well: 3 vehicles of 4 seats make 12, not the 8 of the two
    // carriages.
    EXPECT_EQ(arrives->GetTrainSeatCount(), 12);
    EXPECT_EQ(arrives->GetLineTrainCount(), 2);
    EXPECT_EQ(arrives->GetWorld(), Ref<Game::WorldController>(net.world.Get()));

    // Seats count over the vehicles in order: 4 each.
    struct SeatRow
    {
        std::int32_t n;
        std::int32_t vehicle;  // -1: none
    };
    for (const SeatRow& row :
         {SeatRow{0, 0}, SeatRow{3, 0}, SeatRow{4, 1}, SeatRow{11, 2}, SeatRow{12, -1}, SeatRow{-1, -1}})
    {
        // The lookup runs through the vehicles in order: seat 3 is the last of vehicle 0, seat 4
        // the first of vehicle 1 and seat 11 the last of vehicle 2. Seat 12 and seat -1 lie
        // outside and give an empty seat.
        Game::TrainSeat seat = arrives->GetSeat(row.n);
        EXPECT_EQ(seat.vehicle, row.vehicle < 0 ? nullptr : first->GetVehicle(row.vehicle)) << "seat " << row.n;
        EXPECT_EQ(seat.passenger, nullptr) << "seat " << row.n;
    }

    // The slot: a train in state 2 (leaving) keeps it; another keeps it
    // unless a leaving train of the line holds the same slot.
    struct SlotRow
    {
        const char* name;
        std::int32_t firstState, secondState, secondSlot;
        std::int32_t expected;
    };
    // The event is about the first train, in slot 1. It loses the slot and reports -1 only in the
    // fourth row, where it runs while the second train is leaving in slot 1. If it is leaving
    // itself it keeps the slot, even when both are.
    const SlotRow slots[] = {
        {"both running", 0, 0, 1, 1},
        {"this one leaving", 2, 0, 1, 1},
        {"both leaving", 2, 2, 1, 1},
        {"the other leaving in the slot", 0, 2, 1, -1},
        {"the other leaving in another slot", 0, 2, 0, 1},
    };
    for (const SlotRow& row : slots)
    {
        // The state is set on vehicle 0, the locomotive, though the event names a carriage, so the
        // train's state is read from its front vehicle.
        first->GetVehicle(0)->state = row.firstState;
        second->GetVehicle(0)->state = row.secondState;
        second->SetLineSlot(row.secondSlot);
        Ref<GameEvent> event = GameEvent::CreateForVehicle(0x10, vehicle, nullptr, false, 0.0);
        EXPECT_EQ(event->trainSlot, row.expected) << row.name;
    }

    // No vehicle gives no event, so callers have to expect null.
    EXPECT_EQ(GameEvent::CreateForVehicle(0x10, nullptr, nullptr, false, 0.0), nullptr);
    Ref<Carriage> gone = second->GetVehicle(1);
    // The carriage object lives on after it is detached, but it has lost its train, and with it
    // the line and slot an event would need.
    gone->Detach(false, 0.0f);
    ASSERT_EQ(gone->GetTrain(), nullptr);
    EXPECT_EQ(GameEvent::CreateForVehicle(0x10, gone, nullptr, false, 0.0), nullptr) << "its train is gone";
}

TEST_F(GameEventForms, LineEventsCountTwoOpenDragsAsOneMoreLiveLinkAndMeasureTheChain)
{
    // A second line P-Q-R drawn as the editor does: each link extended from
    // the one before while still Pending, so the chain is joined.
    Ref<Station> p = net.AddStation(0, 300, 1);
    Ref<Station> q = net.AddStation(200, 300, 1);
    Ref<Station> r = net.AddStation(400, 300, 1);
    Ref<TransitLine> drawn = net.NewLine(p, 1);
    // Finish returns the completed link, which the next extension starts from; that keeps the
    // order P, Q, R.
    Ref<Link> pq = NetworkScope::Finish(drawn->GetLink(0), q);
    Ref<Link> qr = NetworkScope::Finish(drawn->ExtendFrom(pq, false, true), r);
    drawn->FinishEdit(false, nullptr, false, false);
    // Set by hand to unequal lengths, so that the total of 350 can only come from adding both
    // links.
    pq->length = 200.0f;
    qr->length = 150.0f;
    // The length and the stops are found by walking from link to link, so an unjoined chain would
    // make the checks below meaningless.
    ASSERT_EQ(pq->NextLink(), qr);

    Ref<GameEvent> settled = GameEvent::CreateForLine(TransitLine::kEventStationAdded, drawn, q, 0.0);
    // With a station given, the pan is that station's; without one it stays at the middle, as in
    // the earlier line test.
    EXPECT_EQ(settled->pan, q->GetScreenPan());
    EXPECT_EQ(settled->GetLineLength(), 350.0f);
    EXPECT_EQ(settled->GetLineStopCount(), 3);
    EXPECT_EQ(settled->GetLineStop(2).station, r);
    EXPECT_EQ(settled->liveLinks, 2);
    EXPECT_TRUE(settled->HasLinks());
    EXPECT_FALSE(settled->IsLineEmpty());

    // One open drag from R, then a second from P.
    drawn->ExtendFrom(qr, false, true);
    // With one drag open, the live count stays at the two finished links.
    Ref<GameEvent> one = GameEvent::CreateForLine(TransitLine::kEventEndPickedUp, drawn, nullptr, 0.0);
    EXPECT_EQ(one->danglingLinks, 1);
    EXPECT_EQ(one->liveLinks, 2);
    // This drag starts at the other end of the chain, so both ends of the line are open at once.
    drawn->ExtendFrom(pq, true, true);
    Ref<GameEvent> two = GameEvent::CreateForLine(TransitLine::kEventEndPickedUp, drawn, nullptr, 0.0);
    EXPECT_EQ(two->danglingLinks, 2);
    // The count is 2 finished links plus 1 for the pair of drags. A single drag adds nothing.
    EXPECT_EQ(two->liveLinks, 3) << "two open drags count one more live link";
    EXPECT_TRUE(two->lineHasDangling);
    EXPECT_EQ(two->GetLineStopCount(), 3);
    EXPECT_EQ(two->GetLineLength(), 350.0f) << "the free ends have no length";

    // The link-count tests over hand-set counts.
    struct CountRow
    {
        std::int32_t dangling, live, retired;
        bool hasLinks, noLinks, empty;
    };
    // HasLinks needs a live or dangling link, and retired ones do not help: {0, 0, 2} has no
    // links, yet the line is not empty. Empty means all three counts are exactly 0, so the -1 of
    // an event without a line gives no links but not an empty line.
    const CountRow counts[] = {
        {0, 0, 0, false, true, true},  {0, 0, 2, false, true, false},    {1, 0, 0, true, false, false},
        {0, 1, 1, true, false, false}, {-1, -1, -1, false, true, false},  // not a line event
    };
    for (const CountRow& row : counts)
    {
        // Built directly rather than by the factory, so the counts can be set to combinations
        // without drawing a line for each.
        Ref<GameEvent> event = New<GameEvent>(0x20, 0.0);
        event->danglingLinks = row.dangling;
        event->liveLinks = row.live;
        event->retiredLinks = row.retired;
        EXPECT_EQ(event->HasLinks(), row.hasLinks) << row.dangling << row.live << row.retired;
        EXPECT_EQ(event->HasNoLinks(), row.noLinks) << row.dangling << row.live << row.retired;
        EXPECT_EQ(event->IsLineEmpty(), row.empty) << row.dangling << row.live << row.retired;
    }
}

TEST_F(GameEventForms, TheTextFormNamesTheKindAndThePartsPresent)
{
    net.world->GetClock()->time = 20.0f * 9 + 1.0f;  // day 9, week 1
    struct Row
    {
        const char* name;
        std::function<Ref<GameEvent>()> make;  // quarn-lint: allow (captures only the fixture's rooted references)
        std::string expected;
    };
    // The masks print as member names: 16 | 1024 becomes "Activated,PanelOpened" and the named
    // shape 4 becomes "square". The links read dangling/live/retired, so the fixture's one built
    // link shows as 0/1/0.
    const Row rows[] = {
        {"plain", [] { return New<GameEvent>(0x2000000, 1.25); },
         "GameEvent[Notification time 1.250 pan 0.50 day -1 week -1 id #]"},
        {"station with a named shape", [&] { return GameEvent::CreateForStation(0x8000, a, 4, 0.5); },
         "GameEvent[PassengerDue time 0.500 pan # day 9 week 1 id # station 1 shape square overcrowded false "
         "interchange false]"},
        {"line", [&] { return GameEvent::CreateForLine(16, line, nullptr, 0.0); },
         "GameEvent[Line time 0.000 pan 0.50 day 9 week 1 id # line StationAdded index 0 loop false dangling false "
         "stops 2 links 0/1/0]"},
        {"pause", [] { return GameEvent::CreatePauseEvent(2, false); },
         "GameEvent[Pause time # pan 0.50 day -1 week -1 id # music 2 paused false]"},
        {"interface", [] { return GameEvent::CreateUiEvent(16 | 1024, nullptr, nullptr, 1, false, 0.5f); },
         "GameEvent[Interface time # pan 0.50 day -1 week -1 id # ui Activated,PanelOpened widget null tags None "
         "amount 0.500]"},
    };
    for (const Row& row : rows)
    {
        // The event is made here, after the clock was set, so the station and line rows carry day
        // 9 and week 1.
        std::string text = row.make()->ToString()->ToUtf8();
        // Ids, audio times and screen pans depend on the run: '#' stands
        // for the number the expected text does not fix.
        std::string shown;
        // Position in the real text, while i runs over the expected one; the two drift apart as
        // soon as a number is longer than its '#'.
        std::size_t at = 0;
        for (std::size_t i = 0; i < row.expected.size(); ++i)
        {
            if (row.expected[i] == '#')
            {
                // Skips the real number up to the next space or closing bracket: "id 57]" against
                // "id #]" passes over "57" and stops at the bracket, so the bracket itself is
                // still compared.
                while (at < text.size() && text[at] != ' ' && text[at] != ']')
                    ++at;
                shown += '#';
                continue;
            }
            // If the real text ends early nothing more is added, so the shown text stays short and
            // the comparison fails.
            if (at < text.size())
                shown += text[at++];
        }
        // Adds what is left of the real text, so extra words at its end are noticed as well. The
        // bound keeps substr within the text, as it throws for a start beyond the end.
        shown += text.substr(std::min(at, text.size()));
        EXPECT_EQ(shown, row.expected) << row.name << ": " << text;
    }
}

}  // namespace
}  // namespace GameTests::game_event_form_tests
