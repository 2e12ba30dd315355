// Touches through the whole shell: a two-finger headless script reaches the
// root view, the touch store hands each frame over, and the engine's input
// (the touch input the input manager reads, and the mouse button its touches
// hold down) sees the frames written in Data/TwoFingerTouchFrames.txt: touch
// ids, phases (0 began, 1 moved, 2 stationary, 3 ended), pixel positions
// from the bottom left of the 1024 x 768 screen, deltas and tap counts.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyCodes.h"
#include "Runtime/Player/Input/TouchInput.h"

using namespace shell_test;

namespace shell_touch_tests
{
std::string g_Frames;
int g_FrameNumber = 0;

// A loop step in a slot no module fills: writes what the engine sees this
// frame.
void RecordTouchFrame()
{
    ++g_FrameNumber;
    TouchInputPlatform* touches = GetTouchInputPlatform();
    const InputManager* input = GetInputManagerPtr();
    if (touches == nullptr || input == nullptr || touches->GetTouchCount() == 0)
        return;
    char line[256];
    std::snprintf(line, sizeof(line), "frame %d: mouse button 0 %s\n", g_FrameNumber,
                  input->GetKey(MouseButtonKey(0)) ? "down" : "up");
    g_Frames += line;
    for (int i = 0; i < touches->GetTouchCount(); ++i)
    {
        Touch touch;
        touches->GetTouch(i, touch);
        std::snprintf(line, sizeof(line), "  id %d phase %d at %.0f,%.0f delta %.0f,%.0f taps %d\n", touch.fingerId,
                      touch.phase, touch.position.x, touch.position.y, touch.deltaPosition.x, touch.deltaPosition.y,
                      touch.tapCount);
        g_Frames += line;
    }
}

class RecordingController : public OmbraAppController
{
public:
    void StartOmbra() override
    {
        OmbraAppController::StartOmbra();
        g_Frames.clear();
        g_FrameNumber = 0;
        GetPlayerLoopCallbacks().steps[kRecorderSlot] = &RecordTouchFrame;
    }
    void WillTerminate() override
    {
        GetPlayerLoopCallbacks().steps[kRecorderSlot] = nullptr;
        OmbraAppController::WillTerminate();
    }
    // Slot 3 is called early in the frame and filled by no module.
    static constexpr int kRecorderSlot = 3;
};
}  // namespace shell_touch_tests
using namespace shell_touch_tests;

TEST(ShellTouches, ATwoFingerScriptGivesTheExpectedTouchFrames)
{
    ShellBundle bundle;
    RecordingController controller;
    testing::internal::CaptureStdout();
    const int status = RunShell(controller, bundle.Path(), {"--frames", "8"},
                                "3 touch 0 began 100 100\n"
                                "3 touch 1 began 300 200\n"
                                "5 touch 0 moved 120 110\n"
                                "7 touch 1 ended 300 200\n"
                                "9 touch 0 ended 120 110\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    std::ifstream expected("Data/TwoFingerTouchFrames.txt");
    std::ostringstream text;
    text << expected.rdbuf();
    EXPECT_EQ(g_Frames, text.str());
}
