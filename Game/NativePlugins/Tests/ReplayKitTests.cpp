// The recording bridge's states over a scripted recorder that answers on the
// main run loop, the machine's own answer (no recorder), and the reports of
// recorder errors.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Game/NativePlugins/ReplayKit.h"
#include "Game/NativePlugins/Tests/PluginReportCapture.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/View.h"

namespace replay_kit_tests
{

using NativePlugins::PreviewViewController;
using NativePlugins::ScreenRecorderBackend;
using NativePlugins::ScreenRecorderDelegate;

// Runs what the main run loop has due. The scripted recorder queues its answers there, so a test
// can look at the state between a call and its answer, and decides by draining when the answer
// arrives.
void Drain()
{
    host::RunLoop::Main().RunDueTasks();
}

// A recorder whose handlers run at the main run loop's next drain, as the
// system's do on their own queues.
class ScriptedRecorder final : public ScreenRecorderBackend
{
public:
    bool Exists() const override { return true; }
    bool IsAvailable() const override { return true; }
    bool IsRecording() const override { return recording; }
    void SetDelegate(ScreenRecorderDelegate* value) override { delegate = value; }
    void StartRecording(bool microphoneEnabled, StartHandler handler) override
    {
        microphone = microphoneEnabled;
        // The flag changes within the call, ahead of the queued answer, and a start that will fail
        // leaves it false.
        recording = !startError.has_value();
        // The task carries its own copy of the error, so changing startError before the drain does
        // not alter an answer already queued. The pointer the handler gets is to that copy and
        // lasts no longer than the task.
        host::RunLoop::Main().DispatchAsync([handler, error = startError] { handler(error ? &*error : nullptr); });
    }
    void StopRecording(StopHandler handler) override
    {
        recording = false;
        // The preview is shared with the task as it stood at the stop. Once the drained task is
        // gone, so is its reference, which the test of the dropped preview relies on.
        host::RunLoop::Main().DispatchAsync(
            [handler, preview = nextPreview, error = stopError] { handler(preview, error ? &*error : nullptr); });
    }

    bool recording = false;
    bool microphone = false;
    ScreenRecorderDelegate* delegate = nullptr;
    std::optional<std::string> startError;
    std::optional<std::string> stopError;
    // Set to null to script a stop that yields no preview.
    std::shared_ptr<PreviewViewController> nextPreview = std::make_shared<PreviewViewController>();
};

// A window with a root controller to present over, the scripted recorder
// installed, and the shared context back in its idle state.
class ReplayKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window->SetRootViewController(root);
        window->MakeKeyAndVisible();
        NativePlugins::SetScreenRecorderBackend(&recorder);
        // The context is shared by the whole process, so a preview left by an earlier test is
        // dropped before this one begins.
        ReplayKitDiscard();
    }
    void TearDown() override
    {
        // Answers still queued are delivered first, while the recorder is installed; the discard
        // then clears whatever they left. The other way round, a late answer could put a preview
        // into the next test's state. The backend pointer goes last, before the fixture destroys
        // the recorder it points to.
        Drain();
        ReplayKitDiscard();
        NativePlugins::SetScreenRecorderBackend(nullptr);
    }
    host::ViewController* Presented() const { return root->GetPresentedViewController(); }

    std::shared_ptr<host::Window> window = std::make_shared<host::Window>(host::Rect{{0, 0}, {480, 320}});
    std::shared_ptr<host::ViewController> root = std::make_shared<host::ViewController>();
    ScriptedRecorder recorder;
};

// A plain TEST without the fixture, so no scripted recorder is installed.
TEST(ReplayKitMachine, AnswersAsADeviceWithoutARecorder)
{
    EXPECT_EQ(ReplayKitIsSupported(), 0);
    EXPECT_EQ(ReplayKitIsAvailable(), 0);
    EXPECT_EQ(ReplayKitIsRecording(), 0);
    // The 1 does not mean that recording began: after the drain the bridge still says it is not
    // recording.
    EXPECT_EQ(ReplayKitStartRecording(), 1);
    Drain();
    EXPECT_EQ(ReplayKitIsRecording(), 0);
    EXPECT_EQ(ReplayKitStopRecording(true), 1);
    Drain();
    EXPECT_EQ(ReplayKitShowPreview(), 0) << "no recorder, no preview";
    ReplayKitDiscard();
    EXPECT_EQ(ReplayKitIsPreviewReady(), 0);
}

// Walks one recording through its states. "Ready" is 0 when idle and while recording, and 1 from
// the stop onwards, even before the recorder has handed anything over. ShowPreview is the stricter
// question: it gives 1 once a preview is really held.
TEST_F(ReplayKitTest, APreviewIsPendingFromTheStopAndShownOnRequest)
{
    EXPECT_EQ(ReplayKitIsSupported(), 1);
    EXPECT_EQ(ReplayKitIsPreviewReady(), 0) << "idle";
    EXPECT_EQ(ReplayKitStartRecording(), 1);
    EXPECT_EQ(recorder.delegate, &NativePlugins::SharedReplayKitContext());
    EXPECT_TRUE(recorder.microphone);
    Drain();
    EXPECT_EQ(ReplayKitIsRecording(), 1);
    EXPECT_EQ(ReplayKitIsPreviewReady(), 0) << "recording";

    // With false the preview is held for a later ShowPreview; with true, as in the next test, it
    // is presented when the recorder's answer arrives.
    EXPECT_EQ(ReplayKitStopRecording(false), 1);
    EXPECT_EQ(ReplayKitIsPreviewReady(), 1) << "waiting before the recorder answers";
    EXPECT_EQ(ReplayKitShowPreview(), 0) << "nothing to show yet";
    EXPECT_EQ(Presented(), nullptr);

    Drain();
    EXPECT_EQ(ReplayKitIsPreviewReady(), 1) << "held";
    EXPECT_EQ(Presented(), nullptr) << "not shown without a request";
    EXPECT_EQ(ReplayKitShowPreview(), 1);
    ASSERT_EQ(Presented(), recorder.nextPreview.get());
    EXPECT_EQ(recorder.nextPreview->GetModalPresentationStyle(), 0) << "full screen";
    EXPECT_EQ(recorder.nextPreview->GetPreviewControllerDelegate(), &NativePlugins::SharedReplayKitContext());
}

TEST_F(ReplayKitTest, ClosingThePreviewDismissesItAndEndsThePendingState)
{
    // With and without sharing: the same end.
    for (const std::vector<std::string>& shared : {std::vector<std::string>{}, std::vector<std::string>{"copy"}})
    {
        SCOPED_TRACE(shared.size());
        // Each round gets a new controller, so the presented one cannot be mistaken for that of
        // the round before.
        recorder.nextPreview = std::make_shared<PreviewViewController>();
        ReplayKitStartRecording();
        // Nothing is drained between start and stop, so the single drain below delivers both
        // answers.
        ReplayKitStopRecording(true);
        Drain();
        ASSERT_EQ(Presented(), recorder.nextPreview.get()) << "shown without a further call";

        recorder.nextPreview->Finish(shared);
        // Finish tells the delegate that the user is done, but the controller stays presented
        // until the queued dismissal runs.
        EXPECT_EQ(Presented(), recorder.nextPreview.get()) << "the dismissal waits for the main run loop";
        Drain();
        EXPECT_EQ(Presented(), nullptr);
        EXPECT_EQ(ReplayKitIsPreviewReady(), 0);
        EXPECT_EQ(ReplayKitShowPreview(), 0);
    }
}

TEST_F(ReplayKitTest, ANewRecordingDropsTheHeldPreview)
{
    ReplayKitStartRecording();
    ReplayKitStopRecording(false);
    Drain();
    ASSERT_EQ(ReplayKitIsPreviewReady(), 1);
    std::weak_ptr<PreviewViewController> held = recorder.nextPreview;
    // Gives up the test's own reference. With the stop's task already run, the bridge is the last
    // owner, so the weak pointer shows when it lets go.
    recorder.nextPreview = nullptr;

    // Checked without a drain: the preview is dropped by the start call itself and not by the
    // recorder's answer to it.
    ReplayKitStartRecording();
    EXPECT_TRUE(held.expired()) << "dropped at the start";
    EXPECT_EQ(ReplayKitIsPreviewReady(), 0);
    EXPECT_EQ(ReplayKitShowPreview(), 0);
}

TEST_F(ReplayKitTest, AStopWithoutPreviewStaysPendingUntilDiscarded)
{
    recorder.nextPreview = nullptr;
    ReplayKitStartRecording();
    ReplayKitStopRecording(true);
    Drain();
    // Ready means that a stop is pending, not that there is something to show. A caller waiting on
    // it alone would wait until the discard.
    EXPECT_EQ(ReplayKitIsPreviewReady(), 1);
    EXPECT_EQ(ReplayKitShowPreview(), 0);
    EXPECT_EQ(Presented(), nullptr);
    ReplayKitDiscard();
    EXPECT_EQ(ReplayKitIsPreviewReady(), 0);
}

TEST_F(ReplayKitTest, RecorderErrorsAreReportedAndTheEntriesStillAnswer)
{
    plugin_report_capture::Reports reports;
    recorder.startError = "The microphone is busy";
    EXPECT_EQ(ReplayKitStartRecording(), 1);
    Drain();
    recorder.stopError = "Nothing was recorded";
    recorder.nextPreview = nullptr;
    // The failed start left the recorder not recording, yet the stop is still passed on and
    // answered with 1. The failures reach the reports, not the return values.
    EXPECT_EQ(ReplayKitStopRecording(false), 1);
    Drain();
    EXPECT_EQ(reports.Messages(), (std::vector<std::string>{
                                      "RPScreenRecorder failed to start recording, error: The microphone is busy",
                                      "RPScreenRecorder failed to stop recording, error: Nothing was recorded",
                                  }));
}

TEST_F(ReplayKitTest, ARecordingTheRecorderStopsByItselfLeavesItsPreview)
{
    plugin_report_capture::Reports reports;
    ReplayKitStartRecording();
    Drain();
    const std::string error = "The recording was interrupted";
    auto preview = std::make_shared<PreviewViewController>();
    // Called directly on the delegate that the start installed, as a recorder stopping on its own
    // would do. No ReplayKitStopRecording comes before it, and no drain is needed.
    recorder.delegate->ScreenRecorderDidStopRecording(&error, preview);
    // A null error is no failure but is still reported, with "(null)" in place of the text.
    recorder.delegate->ScreenRecorderDidStopRecording(nullptr, preview);
    EXPECT_EQ(reports.Messages(), (std::vector<std::string>{
                                      "RPScreenRecorder stopped recording, error: The recording was interrupted",
                                      "RPScreenRecorder stopped recording, error: (null)",
                                  }));
    EXPECT_EQ(ReplayKitIsPreviewReady(), 1);
    EXPECT_EQ(ReplayKitShowPreview(), 1);
    EXPECT_EQ(Presented(), preview.get());

    // The latest stop decides: its null preview replaces the one held, although that one has
    // already been shown.
    recorder.delegate->ScreenRecorderDidStopRecording(nullptr, nullptr);
    EXPECT_EQ(ReplayKitShowPreview(), 0) << "a later stop without preview forgets it";
}

}  // namespace replay_kit_tests
