// ConfirmStep driven through the touch manager: the main button M over the
// origin, the confirm button C in its place and the cancel button X beside
// it; each case taps and reads back the activations, the Confirmed event
// ("S:Confirmed") and which buttons are left on show.

#include <string>
#include <vector>

#include "Game/Tests/UI/Widgets/WidgetTestSupport.h"
#include "Game/UI/Widgets/Buttons/ConfirmStep.h"

namespace GameTests::confirm_step_tests
{
namespace
{

using Game::ConfirmStep;
using OmbraEngine::TouchPhase;
using quarn::New;
using quarn::Ref;
using Trace = std::vector<std::string>;
using widgets::Frame;

constexpr float kCancelX = 200.0f;

std::vector<Frame> Tap(float x)
{
    return {widgets::Finger(TouchPhase::Began, x, 0.0f), widgets::Finger(TouchPhase::Ended, x, 0.0f),
            widgets::NoInput()};
}

std::vector<Frame> Taps(std::initializer_list<float> xs)
{
    std::vector<Frame> frames;
    for (float x : xs)
    {
        const std::vector<Frame> tap = Tap(x);
        frames.insert(frames.end(), tap.begin(), tap.end());
    }
    return frames;
}

// The fixture lives in native memory, so it holds its objects through GC
// handles.
class ConfirmStepTest : public ::testing::Test
{
protected:
    ConfirmStepTest()
    {
        stage = scene2d::StageOnFramework();
        main = New<widgets::TraceButton>(nullptr, 'M', 0.0f, 0.0f, 0);
        confirm = New<widgets::TraceButton>(nullptr, 'C', 0.0f, 0.0f, 0);
        cancel = New<widgets::TraceButton>(nullptr, 'X', kCancelX, 0.0f, 0);
        step = New<ConfirmStep>(main.Get(), confirm.Get(), cancel.Get());
        confirmed = quarn::MakeDelegate<void()>([] { widgets::Record('S', "Confirmed"); });
        step->add_Confirmed(confirmed.Get());
        stage->AddChild(step.Get());
        widgets::s_Recorded = {"Activated", "Confirmed"};
        widgets::s_Trace.clear();
    }

    // "M", "CX" or "MCX": the buttons on show.
    std::string OnShow()
    {
        std::string shown;
        for (const Ref<widgets::TraceButton>& button : {main.Get(), confirm.Get(), cancel.Get()})
            if (button->get_IsVisible())
                shown += button->label;
        return shown;
    }

    widgets::WidgetScene scene;
    quarn::Handle<Game::Stage> stage;
    quarn::Handle<widgets::TraceButton> main;
    quarn::Handle<widgets::TraceButton> confirm;
    quarn::Handle<widgets::TraceButton> cancel;
    quarn::Handle<ConfirmStep> step;
    quarn::Handle<ConfirmStep::ConfirmedHandler> confirmed;
};

TEST_F(ConfirmStepTest, StartsWithTheMainButtonAndHoldsAllThree)
{
    EXPECT_EQ(OnShow(), "M");
    EXPECT_EQ(step->get_ChildCount(), 3);
    EXPECT_EQ(main->get_Container().Get(), static_cast<Game::SceneContainer*>(step.Get().Get()));
}

TEST_F(ConfirmStepTest, TapTraces)
{
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        Trace expected;
        std::string onShow;
    };
    const std::vector<Case> cases = {
        {"main reveals confirm and cancel", Taps({0.0f}), {"M:Activated"}, "CX"},
        {"the hidden cancel takes no touch", Taps({kCancelX}), {}, "M"},
        {"confirm raises Confirmed and brings the main button back",
         Taps({0.0f, 0.0f}),
         {"M:Activated", "C:Activated", "S:Confirmed"},
         "M"},
        {"cancel raises nothing", Taps({0.0f, kCancelX}), {"M:Activated", "X:Activated"}, "M"},
        {"after a cancel the main button works again",
         Taps({0.0f, kCancelX, 0.0f}),
         {"M:Activated", "X:Activated", "M:Activated"},
         "CX"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        widgets::s_Trace.clear();
        scene.Run(c.frames);
        EXPECT_EQ(widgets::s_Trace, c.expected);
        EXPECT_EQ(OnShow(), c.onShow);
        // Back to the start for the next case.
        main->set_IsVisible(true);
        confirm->set_IsVisible(false);
        cancel->set_IsVisible(false);
    }
}

TEST_F(ConfirmStepTest, ARemovedHandlerIsNotCalled)
{
    step->remove_Confirmed(confirmed.Get());
    scene.Run(Taps({0.0f, 0.0f}));
    EXPECT_EQ(widgets::s_Trace, (Trace{"M:Activated", "C:Activated"}));
    EXPECT_EQ(OnShow(), "M");
}

}  // namespace
}  // namespace GameTests::confirm_step_tests
