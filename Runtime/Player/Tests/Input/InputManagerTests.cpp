// The input manager: key states across frames, joysticks, resets, the
// requests, and the mouse that touches drive with its queued events.

#include <cfloat>

#include "Runtime/Player/Tests/Input/InputTestSupport.h"

using namespace player_test;

namespace input_manager_tests
{
// Key codes of printable characters equal their character codes, as with 'd' and 'a' further down.
// The mouse buttons follow one another from 323.
constexpr int32_t kSpace = 32;
constexpr int32_t kMouse0 = 323;
constexpr int32_t kMouse1 = 324;
constexpr int32_t kMouse2 = 325;

// The three flags are independent: after a quick tap all of them are true at once.
struct KeyState
{
    bool held, down, up;
};

KeyState Read(const InputManager& input, int32_t code)
{
    return {input.GetKey(code), input.GetKeyDown(code), input.GetKeyUp(code)};
}

void ExpectKey(const InputManager& input, int32_t code, KeyState expected)
{
    // The flags are read together but checked one by one, so a failure names the query and the
    // code that disagree.
    const KeyState state = Read(input, code);
    EXPECT_EQ(state.held, expected.held) << "GetKey(" << code << ")";
    EXPECT_EQ(state.down, expected.down) << "GetKeyDown(" << code << ")";
    EXPECT_EQ(state.up, expected.up) << "GetKeyUp(" << code << ")";
}

TEST_F(InputTest, KeyStatesAcrossFrames)
{
    input->SetKeyState(kSpace, true);
    ExpectKey(*input, kSpace, {true, true, false});
    input->ClearFrameState();
    ExpectKey(*input, kSpace, {true, false, false});  // held keys stay held

    // A press counts as down just when the state changes. Otherwise key repeat from the system
    // would look like a series of new presses.
    input->SetKeyState(kSpace, true);  // a repeated press report
    ExpectKey(*input, kSpace, {true, false, false});

    input->SetKeyState(kSpace, false);
    ExpectKey(*input, kSpace, {false, false, true});
    // Without this clearing, the up flag of the real release would still be set and hide whether
    // the stray release raised one.
    input->ClearFrameState();
    input->SetKeyState(kSpace, false);  // a release of a key not held
    ExpectKey(*input, kSpace, {false, false, false});
}

TEST_F(InputTest, AKeyTappedBetweenFramesReadsAsPressedAndReleased)
{
    input->SetKeyState(kSpace, true);
    input->SetKeyState(kSpace, false);
    // The key is already released, yet it still reads as held for this frame, so code that polls
    // once per frame does not miss the tap. The clearing then drops all three flags without
    // another release.
    ExpectKey(*input, kSpace, {true, true, true});
    input->ClearFrameState();
    ExpectKey(*input, kSpace, {false, false, false});
}

TEST_F(InputTest, CodesOutsideTheTableAndNoKeyAreIgnored)
{
    // The table has 570 entries, so 570 is the first code past its end and 569, used below, is the
    // last one accepted. Code 0 lies inside the range but means no key.
    for (int32_t code : {-1, 0, 570, 100000})
    {
        SCOPED_TRACE(code);
        input->SetKeyState(code, true);
        ExpectKey(*input, code, {false, false, false});
    }
    // "none" buttons of the default axes must not read as held.
    input->ProcessInput();
    EXPECT_EQ(Axis("Fire1").GetRawValue(), 0.0f);
    input->SetKeyState(569, true);
    ExpectKey(*input, 569, {true, true, false});
}

TEST_F(InputTest, JoystickRowZeroMergesTheLargestMagnitudes)
{
    struct Case
    {
        const char* name;
        float first, second, merged;
    };
    // The magnitudes are compared but the signed value is kept, so 0.5 against -0.7 gives -0.7. On
    // a tie the later joystick does not replace the earlier one.
    const Case cases[] = {
        {"larger negative wins", 0.5f, -0.7f, -0.7f},
        {"equal magnitudes: the lower joystick", 0.5f, -0.5f, 0.5f},
        {"one idle", 0.0f, 0.25f, 0.25f},
        {"both idle", 0.0f, 0.0f, 0.0f},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // 0.9 is larger than every position in the table, so it would win each row if the old
        // content of row 0 took part in the merge.
        input->SetJoystickPosition(0, 0, 0.9f);  // row 0 is rebuilt, never kept
        input->SetJoystickPosition(1, 0, row.first);
        input->SetJoystickPosition(2, 0, row.second);
        input->ProcessInput();
        EXPECT_EQ(input->GetJoystickPosition(0, 0), row.merged);
    }
    // This is the last cell of the table: 12 rows, 0 to 11, with 28 axes, 0 to 27. The merge has
    // to reach both ends.
    input->SetJoystickPosition(11, 27, -0.3f);
    input->ProcessInput();
    EXPECT_EQ(input->GetJoystickPosition(0, 27), -0.3f);
}

TEST_F(InputTest, JoystickCellsOutsideTheTableAreIgnored)
{
    // Each pair is one step outside the table in one direction. Reading such a cell must give 0 as
    // well, so neither call may touch neighbouring cells.
    for (auto [joystick, axis] : {std::pair{12, 0}, std::pair{-1, 0}, std::pair{1, 28}, std::pair{1, -1}})
    {
        input->SetJoystickPosition(joystick, axis, 0.5f);
        EXPECT_EQ(input->GetJoystickPosition(joystick, axis), 0.0f);
    }
}

TEST_F(InputTest, ResetInputStateClearsEverythingButPositionAndRawValues)
{
    // A key axis moves by elapsed time, so without a time manager its value would stay 0 and the
    // reset would have nothing to clear.
    InstallTimeManagerWithDelta();
    input->SetKeyState(StringToKey("right"), true);
    input->SetJoystickPosition(3, 4, 0.5f);
    Touches({FakeTouches::Make(100, 200)});
    input->ProcessInput();
    ASSERT_GT(Axis("Horizontal").GetValue(), 0.0f);

    input->ResetInputState();
    EXPECT_EQ(Axis("Horizontal").GetValue(), 0.0f);
    // The reset clears the smoothed value but leaves the raw value of the last update, even though
    // the key itself no longer reads as held.
    EXPECT_EQ(Axis("Horizontal").GetRawValue(), 1.0f);
    ExpectKey(*input, StringToKey("right"), {false, false, false});
    ExpectKey(*input, kMouse0, {false, false, false});
    EXPECT_EQ(input->GetJoystickPosition(3, 4), 0.0f);
    EXPECT_EQ(input->GetMouseDelta(), Vector4f());
    EXPECT_EQ(input->GetMousePosition(), Vector2f(100, 200));
}

TEST_F(InputTest, NewManagerHasTheDefaultAxesAndNoRequests)
{
    // Names repeat on purpose: from index 9 on, the first six come again as further axes, and
    // Submit appears twice. Looking up by name alone is therefore ambiguous, and the order is part
    // of what is checked.
    const char* names[] = {
        "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y", "Mouse ScrollWheel",
        "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Submit",  "Submit",  "Cancel"};
    ASSERT_EQ(input->GetAxes().size(), 18u);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(input->GetAxes()[i].m_Name, core::string(names[i])) << i;
    const InputAxis& horizontal = input->GetAxes()[0];
    EXPECT_EQ(horizontal.positiveButton, 275);
    EXPECT_EQ(horizontal.negativeButton, 276);
    EXPECT_EQ(horizontal.altPositiveButton, 'd');
    EXPECT_EQ(horizontal.altNegativeButton, 'a');
    EXPECT_EQ(input->GetAxes()[2].altPositiveButton, kMouse0);
    EXPECT_EQ(input->GetAxes()[16].altPositiveButton, kSpace);
    // 331 is the code of "joystick button 1".
    EXPECT_EQ(input->GetAxes()[17].altPositiveButton, 331);

    EXPECT_FALSE(input->GetShouldQuit());
    EXPECT_FALSE(input->GetShouldStopPlayer());
    EXPECT_FALSE(input->GetInputResetRequested());
    EXPECT_TRUE(input->GetSimulateMouseWithTouches());
    EXPECT_EQ(GetInputManagerPtr(), input);
    EXPECT_EQ(input->GetType()->classId, 13);
}

TEST_F(InputTest, ResetBuildsTheDefaultAxesAgain)
{
    // Dropping five axes leaves 13, with Jump in front. Reset has to restore the count, the order
    // and the settings, not just fill up the list.
    input->GetAxes().erase(input->GetAxes().begin(), input->GetAxes().begin() + 5);
    input->GetAxes()[0].sensitivity = 7.0f;
    input->Reset();
    ASSERT_EQ(input->GetAxes().size(), 18u);
    EXPECT_EQ(input->GetAxes()[0].m_Name, core::string("Horizontal"));
    EXPECT_EQ(input->GetAxes()[0].sensitivity, 3.0f);
}

TEST_F(InputTest, ProcessInputUsesTheActiveDeltaOfTheTimeManager)
{
    input->SetKeyState(StringToKey("right"), true);
    input->ProcessInput();  // no time manager: no time passes
    EXPECT_EQ(Axis("Horizontal").GetValue(), 0.0f);
    EXPECT_EQ(Axis("Horizontal").GetRawValue(), 1.0f);

    InstallTimeManagerWithDelta();
    input->ProcessInput();
    // The expectation is written as the same float product, delta times sensitivity, so an exact
    // comparison is possible.
    EXPECT_EQ(Axis("Horizontal").GetValue(), 0.02f * 3.0f);
}

// --- the touch-driven mouse -------------------------------------------------------------

TEST_F(InputTest, ActiveTouchesHoldMouseButtons)
{
    // The position of a touch in the list picks the button: the first holds button 0, the second
    // button 1.
    Touches({FakeTouches::Make(10, 10), FakeTouches::Make(30, 10)});
    ExpectKey(*input, kMouse0, {true, true, false});
    ExpectKey(*input, kMouse1, {true, true, false});
    ExpectKey(*input, kMouse2, {false, false, false});
    input->ClearFrameState();

    // Finished touches are still in the list but no longer count as active, and a canceled one
    // releases its button just like an ended one.
    Touches({FakeTouches::Make(10, 10, TouchPhase::Ended), FakeTouches::Make(30, 10, TouchPhase::Canceled)});
    ExpectKey(*input, kMouse0, {false, false, true});
    ExpectKey(*input, kMouse1, {false, false, true});
    ExpectKey(*input, kMouse2, {false, false, false});
}

TEST_F(InputTest, MouseFollowsTheMeanOfTheTouches)
{
    Touches({FakeTouches::Make(100, 200)});
    EXPECT_EQ(input->GetMousePosition(), Vector2f(100, 200));
    EXPECT_EQ(input->GetMouseDelta(), Vector4f(100, 200, 0, 0));  // from the start position 0, 0
    input->ClearFrameState();

    // The mean is (100 + 200) / 2 = 150 and (200 + 300) / 2 = 250. A second finger landing thus
    // moves the mouse by 50, 50 although the first one rests.
    Touches({FakeTouches::Make(100, 200, TouchPhase::Stationary), FakeTouches::Make(200, 300)});
    EXPECT_EQ(input->GetMousePosition(), Vector2f(150, 250));
    EXPECT_EQ(input->GetMouseDelta(), Vector4f(50, 50, 0, 0));
    input->ClearFrameState();

    // With no touches there is no mean to take, so the position stays where it was and no movement
    // is reported.
    Touches({});
    EXPECT_EQ(input->GetMousePosition(), Vector2f(150, 250));
    EXPECT_EQ(input->GetMouseDelta(), Vector4f());
}

TEST_F(InputTest, IndirectTouchesDoNotMoveTheMouse)
{
    // If the indirect touch counted, the mean would drop to 50, 100 and button 1 would be held.
    Touches({FakeTouches::Make(100, 200), FakeTouches::Make(0, 0, TouchPhase::Moved, 1, TouchType::Indirect)});
    EXPECT_EQ(input->GetMousePosition(), Vector2f(100, 200));
    ExpectKey(*input, kMouse1, {false, false, false});

    Touches({FakeTouches::Make(5, 5, TouchPhase::Moved, 1, TouchType::Indirect)});
    EXPECT_EQ(input->GetMousePosition(), Vector2f(100, 200));
}

TEST_F(InputTest, ATapQueuesMoveDownDragAndUpEvents)
{
    Touches({FakeTouches::Make(100, 200, TouchPhase::Began, 2)});
    // This refers to the live list, so the later checks see new events without fetching it again.
    // The list has to be cleared between the steps, or old events would shift the indices.
    const GUIEventManager::EventList& events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, InputEventType::MouseMove);  // button 0 was not down before
    EXPECT_EQ(events[0].button, 0);
    // Events measure y from the top of a screen 480 high, while the mouse position measures it
    // from the bottom: 480 - 200 = 280. The delta is not flipped.
    EXPECT_EQ(events[0].mousePosition, Vector2f(100, 480 - 200));
    EXPECT_EQ(events[0].delta, Vector2f(100, 200));
    EXPECT_EQ(events[0].pressure, 1.0f);
    EXPECT_EQ(events[0].clickCount, 2);
    EXPECT_EQ(events[1].type, InputEventType::MouseDown);
    EXPECT_EQ(events[1].button, 0);
    EXPECT_EQ(events[1].mousePosition, Vector2f(100, 280));
    GetGUIEventManager()->Clear();
    input->ClearFrameState();

    Touches({FakeTouches::Make(110, 200, TouchPhase::Moved)});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, InputEventType::MouseDrag);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].delta, Vector2f(10, 0));
    EXPECT_EQ(events[0].clickCount, 1);
    GetGUIEventManager()->Clear();
    input->ClearFrameState();

    Touches({FakeTouches::Make(110, 200, TouchPhase::Ended)});
    ASSERT_EQ(events.size(), 2u);  // no movement: no move event
    EXPECT_EQ(events[0].type, InputEventType::MouseUp);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].mousePosition, Vector2f(110, 280));
    // The pointer leaves every screen after an up event.
    EXPECT_EQ(events[1].type, InputEventType::MouseUp);
    EXPECT_EQ(events[1].mousePosition, Vector2f(FLT_MAX, FLT_MAX));
    EXPECT_EQ(events[1].button, 0);
    EXPECT_EQ(events[1].clickCount, 0);
    EXPECT_EQ(events[1].pressure, 0.0f);
}

TEST_F(InputTest, ASecondFingerDragsWithButtonOne)
{
    Touches({FakeTouches::Make(10, 10), FakeTouches::Make(20, 10)});
    GetGUIEventManager()->Clear();
    // The mean moves from 15 to 17, which gives a single drag for both fingers, reported with the
    // higher held button.
    Touches({FakeTouches::Make(12, 10, TouchPhase::Moved), FakeTouches::Make(22, 10, TouchPhase::Moved)});
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].type, InputEventType::MouseDrag);
    EXPECT_EQ(Events()[0].button, 1);
    EXPECT_EQ(Events()[0].displayIndex, 0);
}

TEST_F(InputTest, WithoutMouseSimulationTouchesStillQueueEvents)
{
    input->SetSimulateMouseWithTouches(false);
    Touches({FakeTouches::Make(10, 10)});
    ExpectKey(*input, kMouse0, {false, false, false});
    // The setting governs the button states alone: the move and down events are still queued, and
    // the mouse position still follows.
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_EQ(input->GetMousePosition(), Vector2f(10, 10));
}

TEST_F(InputTest, TheShellsCallUsesTheInstalledPlatform)
{
    SimulateMouseWithTouches(0);  // no platform: nothing happens
    EXPECT_TRUE(Events().empty());

    platform.touches = {FakeTouches::Make(40, 50)};
    TouchInputPlatform* previous = SetTouchInputPlatform(&platform);
    SimulateMouseWithTouches(0);
    // The platform belongs to the fixture, so the previous one goes back before the test ends;
    // otherwise the global pointer would outlive the object.
    SetTouchInputPlatform(previous);
    EXPECT_EQ(input->GetMousePosition(), Vector2f(40, 50));
    EXPECT_EQ(Events().size(), 2u);
    GetGUIEventManager()->Clear();
    EXPECT_TRUE(Events().empty());
}
}  // namespace input_manager_tests
