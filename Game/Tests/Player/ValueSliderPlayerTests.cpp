// The value slider on the application's main stage in the running player
// (a 1024 x 768 screen: one pixel a point, the origin at its centre), its
// handle grabbed and dragged through the engine's touches and the scene
// graph's touch manager.

#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Widgets/Controls/SliderHandle.h"
#include "Game/UI/Widgets/Controls/ValueSlider.h"

namespace GameTests::value_slider_player_tests
{

using Game::ValueSlider;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

std::vector<std::string> s_Events;

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value + 0.0f);
    return text;
}

// The application controller started on a 1024 x 768 screen, as the shape
// library's player tests have it (its stage layers give the draw orders),
// with a tween manager of its own: the handle's radius and the fill are
// tweens.
class SliderInPlayer : public shape_player::ShapeLibraryInPlayer
{
protected:
    void SetUp() override
    {
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
        s_Events.clear();
    }
    void TearDown() override
    {
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    // A slider at x on the main stage, its events traced.
    static Ref<ValueSlider> AddSlider(bool reversed, float x)
    {
        auto theme = New<Game::MapTheme>();
        theme->mainColour = New<Game::ColorPair>(OmbraEngine::Color32(243, 243, 243, 255), false);
        auto slider = New<ValueSlider>(theme, reversed, 512);
        slider->set_X(x);
        Game::AppMain::GetInstance()->GetStageLayers()->GetMainStack()->AddChild(slider);
        slider->add_ValueChanged(Game::SliderValueHandler::FromCallable(
            [](Ref<ValueSlider>, float value) { s_Events.push_back("value " + Number(value)); }));
        slider->add_Filled(Game::SliderHandler::FromCallable([](Ref<ValueSlider>) { s_Events.push_back("filled"); }));
        slider->add_FillStopped(
            Game::SliderHandler::FromCallable([](Ref<ValueSlider>) { s_Events.push_back("stopped"); }));
        return slider;
    }

    // One frame with the finger at (x, y) in scene units.
    void Finger(std::int32_t phase, float x, float y) { Frame({ScriptedFinger(5, phase, x + 512, y + 384)}); }
};

// The drag keeps the finger's offset from the handle at the grab; past
// either end the value stays at 0 or 1.
TEST_F(SliderInPlayer, DraggingTheHandleSetsTheValue)
{
    struct Row
    {
        bool reversed;
        float sliderX;
        float grabX;  // the finger lands this far right of the handle
        std::vector<float> fingers;
        std::vector<std::string> events;
    };
    const Row rows[] = {
        {false, 0, 3, {131, 1000, -1000, -250}, {"value 0.75", "value 1", "value 0", "value 0.0058594"}},
        {false, 100, -10, {154, 90}, {"value 0.625", "value 0.5"}},
        {true, 0, 0, {128, 400, -400}, {"value 0.25", "value 0", "value 1"}},
    };
    for (const Row& row : rows)
    {
        Ref<ValueSlider> slider = AddSlider(row.reversed, row.sliderX);
        slider->SetValue(0.5f);
        RunFrames(1);  // the stage numbers the depths the touch manager sorts by
        s_Events.clear();
        Finger(TouchPhase::Began, row.sliderX + row.grabX, 1);
        EXPECT_EQ(slider->GrabOffset, Vector2(-row.grabX, -1)) << row.reversed;
        for (float finger : row.fingers)
            Finger(TouchPhase::Moved, finger, 40);  // off the track: the handle keeps the touch
        Finger(TouchPhase::Ended, row.fingers.back(), 40);
        std::vector<std::string> events = {"stopped"};
        events.insert(events.end(), row.events.begin(), row.events.end());
        EXPECT_EQ(s_Events, events) << row.reversed << " " << Number(row.sliderX);
        slider->RemoveFromContainer();
    }
}

TEST_F(SliderInPlayer, GrabbingTheHandleStopsAFillWhichNeverEnds)
{
    Ref<ValueSlider> slider = AddSlider(false, 0);
    slider->FillToEnd(100);
    RunFrames(3);
    const float grabbed = slider->get_Value();
    EXPECT_GT(grabbed, 0.0f);
    s_Events.clear();
    Finger(TouchPhase::Began, slider->Handle->get_X(), 0);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"stopped"}));
    EXPECT_FALSE(slider->FillTween);
    for (int i = 0; i < 5; ++i)
        Finger(TouchPhase::Stationary, slider->Handle->get_X(), 0);  // the finger held still
    EXPECT_EQ(slider->get_Value(), grabbed);
    Finger(TouchPhase::Ended, slider->Handle->get_X(), 0);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"stopped"}));

    // A finger beside the handle grabs nothing.
    Finger(TouchPhase::Began, slider->Handle->get_X() + 31, 0);
    Finger(TouchPhase::Moved, 200, 0);
    Finger(TouchPhase::Ended, 200, 0);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"stopped"}));

    // On stage the handle's ring and dot have their engine objects.
    EXPECT_TRUE(slider->Handle->get_Disc()->get_HasMeshObject());
    EXPECT_TRUE(slider->Handle->Dot->get_HasMeshObject());
}

}  // namespace GameTests::value_slider_player_tests
