// The HUD clock in the running player, on a game whose speed the scripted
// game answers (HudScreenPlayer.h): how it is built, the weekday it names,
// when it comes in by itself, the fold-out and fold-in of its speed buttons
// (traced frame by frame at the player's 10 frames a second), the keys and
// the pause tint.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Hud/ClockWidget.h"
#include "Game/Tests/Support/HudScreenPlayer.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"

namespace GameTests::hud_screen_player::clock_widget_tests
{
namespace
{

using Game::ClockWidget;
using Game::GameClock;

// Game time of an hour of day `day`.
float TimeOf(std::int32_t day, float hour)
{
    return (static_cast<float>(day) + hour / 24.0f) * ClockWidget::kDayLength;
}

class ClockWidgetTest : public HudScreenPlayerTest
{
protected:
    Ref<ClockWidget> MakeClock()
    {
        auto clock = New<ClockWidget>(GameInProgress(), New<Game::FocusGroup>(), true, 1.3023256f);
        Stage()->AddChild(clock);
        clock->add_SpeedSelected(Game::SpeedSelectedHandler::FromCallable(
            [](std::int32_t index) { s_Selected += std::to_string(index) + " "; }));
        s_Selected.clear();
        return clock;
    }
    Ref<GameClock> Clock() { return GameInProgress()->GetWorld()->GetClock(); }
    // The three buttons' y (one decimal) and alpha, "y/alpha" each.
    static std::string Buttons(const Ref<ClockWidget>& clock)
    {
        std::string text;
        for (std::int32_t i = 0; i < ClockWidget::kSpeedCount; ++i)
        {
            char one[32];
            std::snprintf(one, sizeof one, "%.1f/%d ", clock->GetSpeedButton(i)->get_Y(),
                          clock->GetSpeedButton(i)->get_Alpha());
            text += one;
        }
        return text;
    }
    void Step(const Ref<ClockWidget>& clock)
    {
        clock->Update(Step(0.1f), Clock(), s_Fake.paused, TimeScale::Presets()[s_Fake.targetSpeed]);
        RunFrames(1);
    }
    using HudPlayerTest::Step;

    static inline std::string s_Selected;
};

TEST_F(ClockWidgetTest, StartsHiddenAtTheRightWithPlaySelected)
{
    Clock()->HourEventsEnabled = true;
    Ref<ClockWidget> clock = MakeClock();
    EXPECT_FALSE(clock->get_IsVisible());
    EXPECT_FALSE(Clock()->HourEventsEnabled) << "the hourly events wait for the clock";
    EXPECT_FLOAT_EQ(clock->get_X(), 512.0f - 37.0f);
    EXPECT_FLOAT_EQ(clock->get_DayLabel()->get_X(), -27.2f * 1.3023256f);
    EXPECT_EQ(clock->get_AudioTag(), 4);
    EXPECT_FLOAT_EQ(clock->get_Radius(), 27.0f) << "the large style set";
    EXPECT_EQ(clock->get_SelectedSpeed(), 1);
    EXPECT_FALSE(clock->get_IsExpanded());
    EXPECT_FLOAT_EQ(clock->get_OccupiedWidth(), 0.0f);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        Ref<Game::GlyphButton> button = clock->GetSpeedButton(i);
        EXPECT_EQ(button->get_Kind(), i);
        EXPECT_EQ(button->get_IsEnabled(), i != 1) << i;
        EXPECT_EQ(button->get_Key(), 49 + i);
        EXPECT_EQ(button->get_AltKey(), 257 + i);
        EXPECT_EQ(button->get_AudioTag(), 8 << i);
        EXPECT_EQ(button->get_Alpha(), 0);
        EXPECT_FLOAT_EQ(button->get_ScaleX(), 1.3f);
        EXPECT_EQ(button->get_Container().Get(), static_cast<Game::SceneContainer*>(clock.Get()));
    }
    // The hit area reaches 40 further to the left, over the label.
    EXPECT_TRUE(clock->HitTest(OmbraEngine::Vector2(-27.0f - 40.0f - 9.0f, 0.0f)));
    EXPECT_FALSE(clock->HitTest(OmbraEngine::Vector2(-27.0f - 40.0f - 11.0f, 0.0f)));
    EXPECT_TRUE(clock->HitTest(OmbraEngine::Vector2(36.0f, 0.0f)));
    EXPECT_FALSE(clock->HitTest(OmbraEngine::Vector2(38.0f, 0.0f)));
}

// Day 0 is named by the seventh text of the range when the week starts on
// Sunday, by the first when it starts on Monday; RefreshLanguage follows the
// table it is given.
TEST_F(ClockWidgetTest, NamesTheWeekdayByTheTablesWeekStart)
{
    Ref<Game::LocaleInfo> table = Game::LocalisationManager::GetInstance()->GetCurrentTable();
    auto text = [&](Game::TextId id) { return table->Format(Game::StringKey::FromTextId(id)).text->ToUtf8(); };
    ASSERT_NE(text(Game::TextId::Monday), text(Game::TextId::Sunday));
    table->weekStart = Game::WeekStart::MondayFirst;
    Clock()->time = 0.0f;
    Ref<ClockWidget> clock = MakeClock();
    EXPECT_EQ(clock->get_DayLabel()->get_Text()->ToUtf8(), text(Game::TextId::Monday));
    EXPECT_FLOAT_EQ(clock->get_HandNode()->get_Rotation(), 0.0f);

    table->weekStart = Game::WeekStart::SundayFirst;
    clock->RefreshLanguage(table);
    EXPECT_EQ(clock->get_DayLabel()->get_Text()->ToUtf8(), text(Game::TextId::Sunday));

    Clock()->time = TimeOf(1, 12.5f);
    clock->UpdateFace(Clock());
    EXPECT_EQ(clock->get_DayLabel()->get_Text()->ToUtf8(), text(Game::TextId::Monday)) << "day 1";
    EXPECT_NEAR(clock->get_HandNode()->get_Rotation(), 15.0f, 1e-3f);
    table->weekStart = Game::WeekStart::MondayFirst;
}

TEST_F(ClockWidgetTest, ComesInAfterNoonOfTheFirstDay)
{
    struct Case
    {
        const char* name;
        std::int32_t day;
        float hour;
        bool hiddenByScript;
        bool hourEvents;
        bool shown;
    };
    const Case cases[] = {
        {"morning", 0, 10.0f, false, false, false},         {"eleven", 0, 11.0f, false, false, false},
        {"half past eleven", 0, 11.5f, false, true, false}, {"half past twelve", 0, 12.5f, false, true, true},
        {"next morning", 1, 1.0f, false, true, true},       {"hidden by a script", 0, 13.0f, true, false, false},
    };
    for (const Case& c : cases)
    {
        Clock()->time = TimeOf(c.day, c.hour);
        Ref<ClockWidget> clock = MakeClock();
        clock->set_HiddenByScript(c.hiddenByScript);
        Step(clock);
        EXPECT_EQ(Clock()->HourEventsEnabled, c.hourEvents) << c.name;
        EXPECT_EQ(clock->get_IsVisible(), c.shown) << c.name;
        clock->RemoveFromContainer();
    }
}

// Show starts 250 below its rest (y grows upward) and arrives at
// H/2 - 37 after 0.65 s; Hide carries it to the stage height.
TEST_F(ClockWidgetTest, ShowAndHideMoveBetweenRestAndTheTop)
{
    Ref<ClockWidget> clock = MakeClock();
    clock->Show();
    EXPECT_TRUE(clock->get_IsVisible());
    EXPECT_FLOAT_EQ(clock->get_Y(), 384.0f - 37.0f + 250.0f);
    RunFrames(8);
    EXPECT_FLOAT_EQ(clock->get_Y(), 384.0f - 37.0f);
    clock->Hide();
    RunFrames(6);
    EXPECT_FLOAT_EQ(clock->get_Y(), 768.0f);
    EXPECT_TRUE(clock->get_IsVisible()) << "hidden by position only";
}

// Fold-out: button i waits 0.3 i s, then springs (elastic out) over
// 0.3 i + 1.1 s from where button i - 1 rests to -(57.8 + 52 i), fading in.
// Fold-in: button i waits 0.25 i s and returns to 0 over 0.45 s (back out);
// a button back at exactly 0 leaves the clock.
TEST_F(ClockWidgetTest, FoldOutAndFoldInTraces)
{
    Ref<ClockWidget> clock = MakeClock();
    clock->Show();
    clock->SetExpanded(true);
    EXPECT_TRUE(clock->get_IsExpanded());
    EXPECT_EQ(Buttons(clock), "0.0/0 -57.8/0 -109.8/0 ") << "each starts where the one before it rests";
    std::string trace;
    for (int frame = 1; frame <= 20; ++frame)
    {
        Step(clock);
        if (frame == 2 || frame == 4 || frame == 7 || frame == 11 || frame == 20)
            trace += std::to_string(frame) + ": " + Buttons(clock) + "\n";
    }
    // The elastic curve overshoots its target (and the alpha, clamped at
    // 255, is in at once).
    EXPECT_EQ(trace, "2: -70.7/255 -57.8/0 -109.8/0 \n"
                     "4: -56.7/250 -107.4/243 -109.8/0 \n"
                     "7: -57.3/253 -102.9/221 -150.3/199 \n"
                     "11: -57.8/255 -109.0/251 -155.1/222 \n"
                     "20: -57.8/255 -109.8/255 -161.8/255 \n");

    clock->SetExpanded(true);
    EXPECT_TRUE(clock->get_IsExpanded()) << "unchanged: nothing new starts";
    clock->SetExpanded(false);
    trace.clear();
    for (int frame = 1; frame <= 10; ++frame)
    {
        Step(clock);
        if (frame == 1 || frame == 3 || frame == 5 || frame == 10)
            trace += std::to_string(frame) + ": " + Buttons(clock) + "\n";
        if (frame == 1)
        {
            clock->SetExpanded(true);
            EXPECT_FALSE(clock->get_IsExpanded()) << "refused while a button is still below 0";
        }
    }
    // The back-out curve passes 0 before it settles there.
    EXPECT_EQ(trace, "1: -14.0/255 -109.8/255 -161.8/255 \n"
                     "3: 5.1/255 -109.8/255 -161.8/255 \n"
                     "5: 0.0/255 6.8/255 -161.8/255 \n"
                     "10: 0.0/255 0.0/255 0.0/255 \n");
    Step(clock);  // the last arrival is removed by the next frame's update
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(clock->GetSpeedButton(i)->get_Container()) << "folded in: button " << i << " removed";
    clock->SetExpanded(true);
    EXPECT_TRUE(clock->get_IsExpanded());
    EXPECT_EQ(clock->GetSpeedButton(2)->get_Container().Get(), static_cast<Game::SceneContainer*>(clock.Get()));
}

// In a scripted game at normal speed the buttons fold in by themselves after
// 8 game units; paused, fast, or in a free game they stay out.
TEST_F(ClockWidgetTest, FoldsInByItselfOnlyInScriptedGamesAtNormalSpeed)
{
    struct Case
    {
        const char* name;
        bool scripted;
        std::int32_t stepSpeed;
        bool stepPaused;
        bool foldsIn;
    };
    const Case cases[] = {
        {"scripted at normal speed", true, 0, false, true},
        {"free game", false, 0, false, false},
        {"scripted and fast", true, 2, false, false},
        {"scripted and paused", true, 0, true, false},
    };
    for (const Case& c : cases)
    {
        s_Fake.scripted = c.scripted;
        Ref<ClockWidget> clock = MakeClock();
        clock->SetExpanded(true);
        auto step = Step(1.0f);
        step->SetSpeed(TimeScale::Presets()[c.stepSpeed]);
        step->SetPaused(c.stepPaused);
        for (int i = 0; i < 7; ++i)
            clock->Update(step, Clock(), false, TimeScale::get_Normal());
        EXPECT_TRUE(clock->get_IsExpanded()) << c.name << ": after 7 units";
        clock->Update(step, Clock(), false, TimeScale::get_Normal());
        EXPECT_EQ(clock->get_IsExpanded(), !c.foldsIn) << c.name << ": after 8 units";
        clock->RemoveFromContainer();
    }
}

// The keys activate the buttons as taps would: SpeedSelected hears the
// index; the pause key goes back to the speed the game ran at; nothing past
// the ends.
TEST_F(ClockWidgetTest, Keys)
{
    enum Key
    {
        kPauseKey,
        kFaster,
        kSlower
    };
    struct Case
    {
        std::int32_t selected;
        std::int32_t target;  // the game's target speed preset
        Key key;
        const char* raised;
    };
    const Case cases[] = {
        {1, 0, kPauseKey, "0 "}, {2, 2, kPauseKey, "0 "}, {0, 0, kPauseKey, "1 "}, {0, 2, kPauseKey, "2 "},
        {1, 0, kFaster, "2 "},   {0, 0, kFaster, "1 "},   {2, 2, kFaster, ""},     {1, 0, kSlower, "0 "},
        {2, 2, kSlower, "1 "},   {0, 0, kSlower, ""},
    };
    for (const Case& c : cases)
    {
        Ref<ClockWidget> clock = MakeClock();
        s_Fake.targetSpeed = c.target;
        clock->SelectSpeed(c.selected);
        switch (c.key)
        {
        case kPauseKey: clock->OnPauseKey(); break;
        case kFaster: clock->OnFasterKey(); break;
        case kSlower: clock->OnSlowerKey(); break;
        }
        EXPECT_EQ(s_Selected, c.raised) << "from " << c.selected << ", key " << c.key;
        clock->RemoveFromContainer();
    }
}

// Pause fades the tint in over 0.2 s (the disc turns to the pause colour),
// any other speed fades it out; the game's own speed follows every frame.
TEST_F(ClockWidgetTest, PauseTintAndTheGamesSpeed)
{
    Clock()->time = TimeOf(0, 12.0f);
    Ref<ClockWidget> clock = MakeClock();
    clock->GetSpeedButton(0)->Activate();
    EXPECT_EQ(s_Selected, "0 ");
    EXPECT_EQ(clock->get_SelectedSpeed(), 0);
    RunFrames(3);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 1.0f);
    clock->UpdateFace(Clock());
    EXPECT_EQ(Text(clock->get_Disc()->get_Color()), Text(Game::UiPalette::Get(11)->get_First()));
    EXPECT_EQ(Text(clock->get_RingNode()->get_Color()), Text(Game::UiPalette::Get(11)->get_First()));
    EXPECT_EQ(Text(clock->get_TicksNode()->get_Color()), Text(Game::UiPalette::Get(14)->get_First()));

    clock->SyncSpeed(false, TimeScale::get_Fast());
    EXPECT_EQ(clock->get_SelectedSpeed(), 2);
    EXPECT_FALSE(clock->GetSpeedButton(2)->get_IsEnabled());
    RunFrames(3);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 0.0f);
    clock->UpdateFace(Clock());
    EXPECT_EQ(Text(clock->get_Disc()->get_Color()), Text(Game::UiPalette::Get(0)->get_First())) << "noon";

    clock->SyncSpeed(true, TimeScale::get_Fast());
    EXPECT_EQ(clock->get_SelectedSpeed(), 0);
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 0.0f) << "the game paused itself: no tint";
    clock->SyncSpeed(false, TimeScale::get_NormalPaused());
    EXPECT_EQ(clock->get_SelectedSpeed(), 1);
    EXPECT_EQ(s_Selected, "0 ") << "following the game raises nothing";
}

TEST_F(ClockWidgetTest, ResetReturnsToTheStartState)
{
    Ref<ClockWidget> clock = MakeClock();
    clock->Show();
    clock->SetExpanded(true);
    clock->GetSpeedButton(0)->Activate();
    RunFrames(20);
    Clock()->HourEventsEnabled = true;
    clock->Reset(Clock());
    EXPECT_FALSE(clock->get_IsVisible());
    EXPECT_FALSE(Clock()->HourEventsEnabled);
    EXPECT_FALSE(clock->get_IsExpanded());
    EXPECT_FLOAT_EQ(clock->get_PauseTint(), 0.0f);
    EXPECT_EQ(clock->get_SelectedSpeed(), 1);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(clock->GetSpeedButton(i)->get_Alpha(), 0);
}

}  // namespace
}  // namespace GameTests::hud_screen_player::clock_widget_tests
