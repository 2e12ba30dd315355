// Game events: serial numbers and defaults, interface events, and the
// pattern criteria over the common and interface fields, and a line's
// event with its link counts and its stations in walk order.

#include "Game/Audio/GameEvent.h"

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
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
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(first->kind, 4u);
    EXPECT_EQ(first->time, 2.5);
    EXPECT_EQ(first->volume, 1.0f);
    EXPECT_EQ(first->pan, 0.5f);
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
    EXPECT_EQ(plain->kind, 0x1000000u);
    EXPECT_EQ(plain->time, director->GetDspTime());
    EXPECT_EQ(plain->uiKind, 4096);
    EXPECT_EQ(plain->widget, Ref<quarn::Object>(widget));
    EXPECT_EQ(plain->uiValue, 2);
    EXPECT_TRUE(plain->uiFlag);
    EXPECT_EQ(plain->uiAmount, 0.75f);
    EXPECT_EQ(plain->day, -1);
    EXPECT_EQ(plain->week, -1);

    Ref<Game::GameClock> clock = New<Game::GameClock>(20.0f * 17 + 3.0f);  // day 17: week 2
    Ref<Game::GameEvent> stamped = Game::GameEvent::CreateUiEvent(1, nullptr, clock, -1, false, -1.0f);
    EXPECT_EQ(stamped->day, 17);
    EXPECT_EQ(stamped->week, 2);
}

struct PatternCase
{
    const char* name;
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
         p.Init(0x1000000);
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
    weekday.minWeekday = 0;

    Ref<Game::GameEvent> event = New<Game::GameEvent>(0x1000000, 0.0);
    EXPECT_FALSE(tagged.Matches(event));  // no widget: tag 0
    event->widget = New<Game::GameEvent>(1, 0.0);
    EXPECT_FALSE(tagged.Matches(event));  // a source that is no widget: tag 0
    Ref<Game::Widget> silent = New<Game::Widget>();
    silent->set_AudioTag(0);
    event->widget = silent;
    EXPECT_FALSE(tagged.Matches(event));
    EXPECT_FALSE(weekday.Matches(event));  // day -1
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
    Ref<Station> a = net.AddStation(0, 0);
    Ref<Station> b = net.AddStation(200, 0);
    Ref<Station> c = net.AddStation(400, 0);
    Ref<Station> d = net.AddStation(200, -200);
    Ref<TransitLine> line = net.NewLine(a, 3);
    Ref<Link> ab = NetworkScope::Finish(line->GetLink(0), b);
    NetworkScope::Finish(line->ExtendFrom(ab, false, true), c);
    line->FinishEdit(false, nullptr, false, false);
    Ref<Link> bd = line->SplitEnd(ab, true);
    bd->GetEnd0()->SetStation(d);
    bd->SetKind(LinkKind::Built);
    bd->SetKind(LinkKind::Retired);

    struct Row
    {
        const char* name;
        std::int32_t code;
        std::string stops;
        std::int32_t dangling, live, retired;
    };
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

Ref<Game::JsonDict> Table(const char* text)
{
    return Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(quarn::Str(text)));
}

// Every field of a pattern, as "kinds uiKinds widget uiValue weekday station
// passenger flag line codes slot vehicle extra".
std::string Fields(const EventPattern& p)
{
    std::string out;
    for (std::int64_t value :
         {std::int64_t(p.kinds), std::int64_t(p.uiKinds), std::int64_t(p.widgetFlags), std::int64_t(p.uiValue),
          std::int64_t(p.minWeekday), std::int64_t(p.stationShapes), std::int64_t(p.passengerShapes),
          std::int64_t(p.requirePassengerFlag), std::int64_t(p.lineIndex), std::int64_t(p.lineEventCodes),
          std::int64_t(p.trainSlot), std::int64_t(p.vehicleId), std::int64_t(p.extraValue)})
        out += (out.empty() ? "" : " ") + std::to_string(value);
    return out;
}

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
        EXPECT_EQ(Fields(EventPattern::FromData(row.data ? Table(row.data) : nullptr)), row.expected);
    }
}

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
        EXPECT_THROW(EventPattern::FromData(Table(row)), quarn::ManagedException);
    }
}

}  // namespace
}  // namespace GameTests::event_pattern_data_tests
