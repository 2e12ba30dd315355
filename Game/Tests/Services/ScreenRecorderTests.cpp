// ScreenRecorder and StoreMonitor: the managed side of the plug-in's
// recording and store-watch entries, and the share sheets' outbox in the
// export folder.

#include <algorithm>

#include "Game/NativePlugins/DeviceServices.h"
#include "Game/NativePlugins/ReplayKit.h"
#include "Game/Services/ScreenRecorder.h"
#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Platform/Host/ActivityViewController.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Reachability.h"
#include "Platform/Quarn/Collector/Collector.h"

namespace GameTests::screen_recorder_tests
{

using Game::ScreenRecorder;
using Game::StoreMonitor;

// Needs to run with no backend installed. Start and stop still answer true, so a true from them
// does not mean that anything is being recorded; after the stop, a preview counts as ready
// although showing it fails, until Discard clears that state.
TEST(ScreenRecorder, AnswersAsTheMachineWithoutARecorder)
{
    EXPECT_FALSE(ScreenRecorder::IsSupported());
    EXPECT_FALSE(ScreenRecorder::IsAvailable());
    EXPECT_FALSE(ScreenRecorder::IsRecording());
    EXPECT_TRUE(ScreenRecorder::StartRecording()) << "the entries answer true";
    EXPECT_FALSE(ScreenRecorder::IsPreviewReady());
    EXPECT_TRUE(ScreenRecorder::StopRecording(false));
    EXPECT_TRUE(ScreenRecorder::IsPreviewReady()) << "waiting for a preview that has not arrived";
    EXPECT_FALSE(ScreenRecorder::ShowPreview());
    ScreenRecorder::Discard();
    EXPECT_FALSE(ScreenRecorder::IsPreviewReady());
}

// A recorder that has a preview at once.
class InstantRecorder final : public NativePlugins::ScreenRecorderBackend
{
public:
    bool Exists() const override { return true; }
    bool IsAvailable() const override { return true; }
    bool IsRecording() const override { return recording; }
    // The delegate is dropped, so this recorder reports back through the two handlers alone.
    void SetDelegate(NativePlugins::ScreenRecorderDelegate*) override {}
    void StartRecording(bool, StartHandler handler) override
    {
        // The flag is set before the handler runs, which happens inside this call; the null
        // argument stands for no error.
        recording = true;
        handler(nullptr);
    }
    void StopRecording(StopHandler handler) override
    {
        recording = false;
        auto preview = std::make_shared<NativePlugins::PreviewViewController>();  // quarn-lint: allow (native)
        handler(preview, nullptr);
    }
    bool recording = false;
};

TEST(ScreenRecorder, TurnsTheEntriesIntoBools)
{
    InstantRecorder recorder;
    // The backend is a plain pointer to a local object, so it must be taken out again before the
    // test returns. The checks between are EXPECTs, which do not leave early, so the last line is
    // always reached.
    NativePlugins::SetScreenRecorderBackend(&recorder);
    EXPECT_TRUE(ScreenRecorder::IsSupported());
    EXPECT_TRUE(ScreenRecorder::IsAvailable());
    EXPECT_TRUE(ScreenRecorder::StartRecording());
    EXPECT_TRUE(ScreenRecorder::IsRecording());
    EXPECT_TRUE(ScreenRecorder::StopRecording(false));
    EXPECT_FALSE(ScreenRecorder::IsRecording());
    EXPECT_TRUE(ScreenRecorder::IsPreviewReady());
    EXPECT_TRUE(ScreenRecorder::ShowPreview()) << "held, shown over nothing in a run without a window";
    ScreenRecorder::Discard();
    EXPECT_FALSE(ScreenRecorder::IsPreviewReady());
    NativePlugins::SetScreenRecorderBackend(nullptr);
}

// The callback's lambda captures nothing and so needs a place outside itself to note the reports,
// in the order they came.
std::vector<bool>& Heard()
{
    static std::vector<bool> heard;
    return heard;
}

TEST(StoreMonitor, CallsTheKeptCallbackOnTheMainRunLoop)
{
    // nullopt stands for no report yet, which the monitor answers as not reachable.
    host::SetNetworkReachable(std::nullopt);
    EXPECT_FALSE(StoreMonitor::IsReachable()) << "before the first report";
    StoreMonitor::Start(quarn::MakeDelegate<void(bool)>([](bool reachable) { Heard().push_back(reachable); }));
    // The collector may run while the plug-in holds only the native pointer.
    quarn::Collect();
    host::SetNetworkReachable(true);
    EXPECT_TRUE(Heard().empty()) << "delivered by the run loop";
    // Setting the reachability only queues the report; the flag and the callback change when the
    // main run loop runs its due tasks.
    host::RunLoop::Main().RunDueTasks();
    EXPECT_TRUE(StoreMonitor::IsReachable());
    host::SetNetworkReachable(false);
    host::RunLoop::Main().RunDueTasks();
    EXPECT_FALSE(StoreMonitor::IsReachable());
    // One call for each of the two reports, and none for the unknown state at the start.
    EXPECT_EQ(Heard(), (std::vector<bool>{true, false}));

    // A callback that throws is logged; the flag still follows.
    StoreMonitor::Start(quarn::MakeDelegate<void(bool)>(
        [](bool) { quarn::Throw<quarn::InvalidOperationException>("the listener is gone"); }));
    // The flag was false after the last report, so finding it true below proves that it was
    // updated despite the exception.
    host::SetNetworkReachable(true);
    {
        LogCapture log;
        host::RunLoop::Main().RunDueTasks();
        const std::vector<std::string> texts = log.Texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
            return text.find("The store watch's callback failed") != std::string::npos;
        }));
    }
    EXPECT_TRUE(StoreMonitor::IsReachable());
    // Puts back the unknown state and drops the throwing callback, since both would outlast this
    // test.
    host::SetNetworkReachable(std::nullopt);
    StoreMonitor::Start(nullptr);
}

// Takes the temporary folder from the base fixture, so the export path belongs to this run alone.
class ShareOutboxTest : public services::ServicesTest
{
};

TEST_F(ShareOutboxTest, IsSharedInTheExportFolder)
{
    const std::string exports = m_Folder + "/exports";
    // The last argument 1 replaces a value already in the environment, so an outer setting cannot
    // change the result.
    ASSERT_EQ(setenv("OMBRA_EXPORT_DIR", exports.c_str(), 1), 0);
    EXPECT_EQ(host::GetOutboxFolder(), exports + "/Shared");
    // The environment belongs to the whole process, so the variable must not stay set for later
    // tests.
    unsetenv("OMBRA_EXPORT_DIR");
}

}  // namespace GameTests::screen_recorder_tests
