#pragma once
// A platform whose touches the test sets, and an input manager installed in
// the manager table beside the event queue.

#include <vector>

#include "Runtime/Player/Input/InputEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/TouchInput.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace player_test
{
class FakeTouches : public TouchInputPlatform
{
public:
    int GetTouchCount() const override { return int(touches.size()); }
    int GetActiveTouchCount() const override
    {
        int active = 0;
        for (const Touch& touch : touches)
        {
            const bool over = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
            if (!over && touch.type != TouchType::Indirect)
                ++active;
        }
        return active;
    }
    bool GetTouch(int index, Touch& touch) const override
    {
        if (index < 0 || index >= int(touches.size()))
            return false;
        touch = touches[size_t(index)];
        return true;
    }
    float GetScreenHeight() const override { return screenHeight; }

    static Touch Make(float x, float y, int phase = TouchPhase::Began, int tapCount = 1, int type = TouchType::Direct)
    {
        Touch touch;
        touch.position = Vector2f(x, y);
        touch.phase = phase;
        touch.tapCount = tapCount;
        touch.type = type;
        return touch;
    }

    std::vector<Touch> touches;
    float screenHeight = 480.0f;
};

class InputTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        CreateGUIEventManager();
        input = Install<InputManager>(ManagerIndex::InputManager);
    }

    void TearDown() override
    {
        DestroyGUIEventManager();
        PlayerTest::TearDown();
    }

    // One frame of the shell's touch processing.
    void Touches(std::vector<Touch> frame)
    {
        platform.touches = std::move(frame);
        input->SimulateMouseWithTouches(platform, GetGUIEventManager(), 0);
    }

    // A time manager whose active delta is 0.02 (a reset's playing delta).
    void InstallTimeManagerWithDelta()
    {
        TimeManager* time = Install<TimeManager>(ManagerIndex::TimeManager);
        time->ResetTime(true);
    }

    const GUIEventManager::EventList& Events() const { return GetGUIEventManager()->GetEvents(); }

    // The axis of that name and type (the defaults have keyboard and joystick twins).
    InputAxis& Axis(const char* name, int32_t type = InputAxisType::KeyOrButton)
    {
        for (InputAxis& axis : input->GetAxes())
        {
            if (axis.m_Name == core::string(name) && axis.type == type)
                return axis;
        }
        ADD_FAILURE() << "no axis " << name;
        return input->GetAxes()[0];
    }

    InputManager* input = nullptr;
    FakeTouches platform;
};
}  // namespace player_test
