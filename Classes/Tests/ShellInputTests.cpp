// Keyboard and game controllers through the whole shell: a headless script
// connects, presses, moves and pauses controllers and types into the
// keyboard; each frame the engine's input manager is read back. The
// keyboard made at launch is hidden when the first scene loads and shown
// again by a deferred request from the repaint.

#include <gtest/gtest.h>

#include <cstdio>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Keyboard.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyCodes.h"

using namespace shell_test;

namespace shell_input_tests
{
std::vector<std::string> g_States;

bool Key(const InputManager& input, const char* name)
{
    return input.GetKey(StringToKey(name));
}

// A loop step in a slot no module fills: the controller keys and an axis,
// kept when they differ from the previous frame's.
void RecordInputFrame()
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    char state[160];
    std::snprintf(state, sizeof(state), "b0 %d j1b0 %d j5b0 %d b14 %d j1b14 %d j1ax1 %.2f",
                  Key(*input, "joystick button 0"), Key(*input, "joystick 1 button 0"),
                  Key(*input, "joystick 5 button 0"), Key(*input, "joystick button 14"),
                  Key(*input, "joystick 1 button 14"), input->GetJoystickPosition(1, 1));
    if (g_States.empty() || g_States.back() != state)
        g_States.push_back(state);
}

class InputController : public OmbraAppController
{
public:
    void StartOmbra() override
    {
        KeyboardParams params;
        params.text = "Metro";
        KeyboardDelegate::Instance()->SetKeyboardParams(params);
        KeyboardDelegate::Instance()->Show();
        OmbraAppController::StartOmbra();
        hiddenByTheSceneLoad =
            KeyboardDelegate::Instance()->IsDone() && host::TextInputView::GetFirstResponder() == nullptr;
        KeyboardDelegate::Instance()->SetKeyboardParams(params);
        OmbraRequestDeferredKeyboardShow();
        g_States.clear();
        GetPlayerLoopCallbacks().steps[kRecorderSlot] = &RecordInputFrame;
    }
    void WillTerminate() override
    {
        GetPlayerLoopCallbacks().steps[kRecorderSlot] = nullptr;
        finalText = KeyboardDelegate::Instance()->GetText();
        done = KeyboardDelegate::Instance()->IsDone();
        OmbraAppController::WillTerminate();
    }
    static constexpr int kRecorderSlot = 3;

    bool hiddenByTheSceneLoad = false;
    std::string finalText;
    bool done = false;
};
}  // namespace shell_input_tests
using namespace shell_input_tests;

TEST(ShellInput, ControllersAndTheKeyboardReachTheEngine)
{
    ShellBundle bundle;
    InputController controller;
    testing::internal::CaptureStdout();
    // The display link runs at 30 Hz (no target frame rate): a frame every
    // second refresh; the steps below are four refreshes apart.
    const int status = RunShell(controller, bundle.Path(), {"--frames", "30"},
                                "10 controller-connect 0\n"
                                "10 controller-press 0 a down\n"
                                "10 controller-move 0 lefty 0.5\n"
                                "14 controller-press 0 a up\n"
                                "18 controller-pause 0\n"
                                "22 text \" 2\"\n"
                                "22 text \"\\ud83d\\ude00\"\n"  // refused: an emoji
                                "26 controller-pause 0\n"
                                "26 controller-pause 0\n"
                                "30 controller-disconnect 0\n"
                                "34 key return\n"
                                "38 controller-connect 0\n38 controller-connect 1\n38 controller-connect 2\n"
                                "38 controller-connect 3\n38 controller-connect 4\n"
                                "42 controller-pause 4\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(controller.hiddenByTheSceneLoad);
    EXPECT_EQ(controller.finalText, "Metro 2");
    EXPECT_TRUE(controller.done);
    EXPECT_EQ(g_States, (std::vector<std::string>{
                            "b0 0 j1b0 0 j5b0 0 b14 0 j1b14 0 j1ax1 0.00",
                            "b0 0 j1b0 0 j5b0 0 b14 1 j1b14 1 j1ax1 -0.50",
                            "b0 0 j1b0 0 j5b0 0 b14 0 j1b14 0 j1ax1 -0.50",
                            // one pause: button 0 for one frame; two pauses: nothing
                            "b0 1 j1b0 1 j5b0 0 b14 0 j1b14 0 j1ax1 -0.50",
                            "b0 0 j1b0 0 j5b0 0 b14 0 j1b14 0 j1ax1 -0.50",
                            // five controllers: the first's stick is centred again; the
                            // fifth's pause is not seen
                            "b0 0 j1b0 0 j5b0 0 b14 0 j1b14 0 j1ax1 -0.00",
                        }));
}
