// The HUD's counter widget in the running player: its text for a value and
// a maximum, when it slides in and out, the edge and fixed forms and their
// placement on the 1024 x 768 stage (x from -512 to 512, y up).

#include <gtest/gtest.h>

#include <string>

#include "Game/App/AppMain.h"
#include "Game/Services/Presentation/CounterWidget.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::counter_widget_tests
{
namespace
{

using Game::CounterWidget;

// Each test builds its own counter through Make and reads it back through its getters. Setter
// effects are checked at once, slides only after RunFrames.
class CounterWidgetTest : public WidgetKitPlayerTest
{
protected:
    // With `fixed` false the counter rests at x = 512 - edgeOffset, so 60 gives 452. With `fixed`
    // true the offset is ignored and x stays 0.
    Ref<CounterWidget> Make(bool fixed, float edgeOffset)
    {
        auto counter = New<CounterWidget>(ThemeFor(false), fixed, edgeOffset, 1.0f);
        Stage()->AddChild(counter);
        return counter;
    }
    static std::string LabelText(const Ref<CounterWidget>& counter)
    {
        return counter->get_Label()->get_Text()->ToUtf8();
    }
};

TEST_F(CounterWidgetTest, TextOfTheValueAndTheMaximum)
{
    struct Case
    {
        std::int32_t value;
        std::int32_t maximum;
        const char* text;
    };
    // The maximum is written only when it is above 0: 3 of -1 reads "3". The sign of the value
    // does not matter to the text: -2 of 5 reads "-2 / 5".
    const Case cases[] = {
        {0, 0, "0"}, {3, 0, "3"}, {3, 12, "3 / 12"}, {3, -1, "3"}, {1234567, 0, "1234567"}, {-2, 5, "-2 / 5"},
    };
    for (const Case& c : cases)
    {
        Ref<CounterWidget> counter = Make(false, 60.0f);
        counter->SetMaximum(c.maximum);
        counter->SetValue(c.value);
        EXPECT_EQ(LabelText(counter), c.text) << c.value << " of " << c.maximum;
        EXPECT_EQ(counter->get_IsVisible(), c.value > 0) << c.value << ": only a positive value brings it in";
        counter->RemoveFromContainer();
    }
}

TEST_F(CounterWidgetTest, SlidesInOnceAndOutBeyondTheTop)
{
    Ref<CounterWidget> counter = Make(false, 60.0f);
    EXPECT_FALSE(counter->get_IsVisible());
    EXPECT_EQ(LabelText(counter), "");
    EXPECT_FLOAT_EQ(counter->get_X(), 512.0f - 60.0f);
    // Zero writes a text but starts no slide, so the first positive value below is the one that
    // brings the counter in.
    counter->SetValue(0);
    EXPECT_FALSE(counter->get_IsVisible());
    counter->SetValue(1);
    EXPECT_TRUE(counter->get_IsVisible());
    // The rest height is 384 - 38.2 = 345.8. The slide starts 250 higher, at 595.8, which is above
    // the stage's top edge at 384.
    EXPECT_FLOAT_EQ(counter->get_Y(), 384.0f - 38.2f + 250.0f);
    RunFrames(8);
    EXPECT_FLOAT_EQ(counter->get_Y(), 384.0f - 38.2f);
    counter->SetValue(2);
    RunFrames(1);
    EXPECT_FLOAT_EQ(counter->get_Y(), 384.0f - 38.2f) << "already in: no second slide";
    counter->SlideOut();
    RunFrames(6);
    // The way out ends at 811, far above the top edge. The visible flag stays set there; Reset is
    // what clears it, together with the text.
    EXPECT_FLOAT_EQ(counter->get_Y(), 768.0f + 43.0f);
    EXPECT_TRUE(counter->get_IsVisible());
    counter->Reset();
    EXPECT_FALSE(counter->get_IsVisible());
    EXPECT_EQ(LabelText(counter), "");
}

TEST_F(CounterWidgetTest, TheEdgeFormFollowsTheScreenEdge)
{
    Ref<CounterWidget> counter = Make(false, 60.0f);
    ASSERT_TRUE(counter->get_Icon());
    EXPECT_FLOAT_EQ(counter->get_Icon()->get_ScaleX(), 37.0f);
    EXPECT_FLOAT_EQ(counter->get_Label()->get_AnchorY(), 0.5f);
    counter->SetEdgeOffset(100.0f);
    EXPECT_FLOAT_EQ(counter->get_X(), 412.0f);
    // Moved off its place first, so that reaching 412 again shows that ShowAtEdge itself carries
    // the counter to 512 - 100.
    counter->set_X(0.0f);
    counter->ShowAtEdge();
    EXPECT_TRUE(counter->get_IsVisible());
    RunFrames(8);
    EXPECT_FLOAT_EQ(counter->get_X(), 412.0f);
    // The first argument becomes the counter's own x, the second the label's x within it.
    counter->SetLabelX(300.0f, -80.0f);
    EXPECT_FLOAT_EQ(counter->get_X(), 300.0f);
    EXPECT_FLOAT_EQ(counter->get_Label()->get_X(), -80.0f);
}

TEST_F(CounterWidgetTest, TheFixedFormHasNoIconAndStaysPut)
{
    Ref<CounterWidget> counter = Make(true, 60.0f);
    EXPECT_FALSE(counter->get_Icon());
    EXPECT_FLOAT_EQ(counter->get_Label()->get_X(), 0.0f);
    EXPECT_FLOAT_EQ(counter->get_Label()->get_AnchorY(), 1.0f);
    EXPECT_FLOAT_EQ(counter->get_X(), 0.0f);
    // These three calls would place or move the edge form; here x must still be 0 after the slide
    // time.
    counter->SetEdgeOffset(100.0f);
    counter->Reset();
    counter->ShowAtEdge();
    RunFrames(8);
    EXPECT_FLOAT_EQ(counter->get_X(), 0.0f) << "the screen width never moves it";
    counter->SetValue(5);
    EXPECT_TRUE(counter->get_IsVisible()) << "shown by ShowAtEdge";
    // Reset hides the counter again. The next value then changes the text while the counter stays
    // hidden.
    counter->Reset();
    counter->SetValue(6);
    EXPECT_FALSE(counter->get_IsVisible()) << "a fixed widget is shown by its owner, not by its value";
    EXPECT_EQ(LabelText(counter), "6");
}

TEST_F(CounterWidgetTest, TheLabelSitsFurtherLeftInTheTabletLayout)
{
    struct Case
    {
        std::int32_t layout;
        float labelX;
    };
    for (const Case& c : {Case{Game::AppMain::kPhoneLayout, -26.0f}, Case{Game::AppMain::kTabletLayout, -45.0f}})
    {
        // The layout has to be set before Make, because the label's x is read as soon as the
        // counter is built.
        Game::AppMain::GetInstance()->layoutMode = c.layout;
        EXPECT_FLOAT_EQ(Make(false, 0.0f)->get_Label()->get_X(), c.labelX) << "layout " << c.layout;
    }
}

}  // namespace
}  // namespace GameTests::widget_kit_player::counter_widget_tests
