// The media kit's notifications run on the host's main run loop, and its
// players' clocks follow the run loop's clock (virtual when headless, so a
// headless run plays a movie the same way every time). Installed before
// main, as the host's run loop exists from the start.
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/MediaKit/MediaKit.h"

namespace host
{
namespace
{
class RunLoopMainQueue final : public media::MainQueue
{
public:
    void Async(std::function<void()> task) override { RunLoop::Main().DispatchAsync(std::move(task)); }
    void After(double delay, std::function<void()> task) override
    {
        RunLoop::Main().PerformAfterDelay(delay, std::move(task));
    }
    void WorkStarted() override { RunLoop::Main().BeginBackgroundWork(); }
    void WorkFinished() override { RunLoop::Main().EndBackgroundWork(); }
};

struct MediaKitInstallation
{
    MediaKitInstallation()
    {
        static RunLoopMainQueue queue;
        media::InstallMainQueue(&queue);
        media::SetTimeSource([] { return RunLoop::Main().Now(); });
    }
};
const MediaKitInstallation s_MediaKitInstallation;
}  // namespace
}  // namespace host
