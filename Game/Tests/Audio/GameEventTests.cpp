// Game events: serial numbers and defaults, interface events, and the
// pattern criteria over the common and interface fields.

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/GameClock.h"
#include "Game/Tests/Support/GameTestSupport.h"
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
