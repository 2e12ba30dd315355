// The headless back end: a virtual screen, a virtual clock that advances
// one period per display refresh (1/60 s unless the options choose another
// rate; as fast as the work allows, or paced to real time when the options
// ask for it), the events of a
// script (input, life cycle, screens and notifications), and OpenGL ES
// contexts through EGL on Mesa without a display.

#include <chrono>
#include <deque>
#include <thread>

#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/Backend/EglSurfaceless.h"
#include "Platform/Host/Backend/ScriptPlayer.h"

namespace host
{
namespace
{
class HeadlessBackend final : public Backend
{
public:
    const char* GetName() const override { return "headless"; }
    bool HasWindow() const override { return false; }

    bool Start(const Options& options, std::string& error) override
    {
        m_Size = options.screenSize;
        m_Scale = options.screenScale;
        m_Paced = options.paceToRealTime;
        m_RefreshRate = options.refreshRate > 0 ? options.refreshRate : 60.0;
        m_RealStart = std::chrono::steady_clock::now();
        return options.scriptPath.empty() || m_Script.Load(options.scriptPath, error);
    }
    // Screens and controllers the script left connected go when the run ends.
    void Stop() override { m_Script.Stop(); }
    bool HasVirtualClock() const override { return true; }
    Size GetScreenSize() const override { return m_Size; }
    double GetScreenScale() const override { return m_Scale; }
    double Now() const override { return double(m_Refresh) / m_RefreshRate; }

    void WaitForRefresh(EventSink& sink) override
    {
        ++m_Refresh;
        if (m_Paced)
            WaitForRealTime();
        PumpInput(sink);
        m_Script.DeliverDue(m_Refresh, sink, [this](Size points, double scale, EventSink& to) {
            if (scale > 0)
                m_Scale = scale;
            m_Size = points;
            to.OnResize(m_Size, m_Scale);
        });
        sink.OnEndOfInputBatch();
    }

    void PumpInput(EventSink& sink) override
    {
        while (!m_Resizes.empty())
        {
            const Size size = m_Resizes.front();
            m_Resizes.pop_front();
            sink.OnResize(size, m_Scale);
        }
    }

    void ShowWindow() override {}
    void ShapeWindow(bool portrait) override
    {
        if ((m_Size.height > m_Size.width) == portrait)
            return;
        m_Size = {m_Size.height, m_Size.width};
        m_Resizes.push_back(m_Size);
    }

    void SetWindowMode(Size points, bool /*fullScreen*/) override
    {
        if (points == m_Size || points.width <= 0.0 || points.height <= 0.0)
            return;
        m_Size = points;
        m_Resizes.push_back(m_Size);
    }

    std::unique_ptr<GLContextImpl> CreateContext(int apiLevel) override
    {
        return EglSurfaceless::Shared().CreateContext(apiLevel);
    }
    void ClearCurrentContext() override { EglSurfaceless::Shared().ClearCurrent(); }
    bool Present() override { return true; }
    void* GetProcAddress(const char* name) override { return EglSurfaceless::GetProcAddress(name); }

private:
    // Sleeps until the refresh's real time. After a long frame the pace
    // starts again from now rather than running fast to catch up.
    void WaitForRealTime()
    {
        using Clock = std::chrono::steady_clock;
        const auto refresh =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_RefreshRate));
        const Clock::time_point due = m_RealStart + refresh * (m_Refresh - m_PaceBase);
        const Clock::time_point now = Clock::now();
        if (now > due + refresh)
        {
            m_RealStart = now;
            m_PaceBase = m_Refresh;
            return;
        }
        std::this_thread::sleep_until(due);
    }

    Size m_Size;
    double m_Scale = 1.0;
    int64_t m_Refresh = 0;
    bool m_Paced = false;
    double m_RefreshRate = 60.0;
    std::chrono::steady_clock::time_point m_RealStart;
    int64_t m_PaceBase = 0;
    ScriptPlayer m_Script;
    std::deque<Size> m_Resizes;
};
}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

}  // namespace host
