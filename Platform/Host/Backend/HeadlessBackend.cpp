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
#include "Platform/Host/GameController.h"
#include "Platform/Host/HeadlessScript.h"
#include "Platform/Host/Screen.h"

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
        if (!options.scriptPath.empty() && !LoadHeadlessScript(options.scriptPath, m_Script, error))
            return false;
        return true;
    }
    // Screens and controllers the script left connected go when the run ends.
    void Stop() override
    {
        for (int64_t id : m_Controllers)
            GameController::Disconnect(id);
        m_Controllers.clear();
        while (!m_OtherScreens.empty())
        {
            Screen::Disconnect(m_OtherScreens.back());
            m_OtherScreens.pop_back();
        }
    }
    Size GetScreenSize() const override { return m_Size; }
    double GetScreenScale() const override { return m_Scale; }
    double Now() const override { return double(m_Refresh) / m_RefreshRate; }

    void WaitForRefresh(EventSink& sink) override
    {
        ++m_Refresh;
        if (m_Paced)
            WaitForRealTime();
        PumpInput(sink);
        while (m_NextEvent < m_Script.size() && m_Script[m_NextEvent].refresh <= m_Refresh)
            Deliver(m_Script[m_NextEvent++], sink);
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

    void Deliver(const ScriptEvent& event, EventSink& sink)
    {
        switch (event.kind)
        {
        case ScriptEvent::Kind::Touch: {
            RawTouch touch;
            touch.id = event.finger;
            touch.phase = event.phase;
            touch.location = event.location;
            sink.OnTouch(touch);
            break;
        }
        case ScriptEvent::Kind::Resign: sink.OnFocus(false); break;
        case ScriptEvent::Kind::Activate: sink.OnFocus(true); break;
        case ScriptEvent::Kind::Background: sink.OnMinimised(true); break;
        case ScriptEvent::Kind::Foreground: sink.OnMinimised(false); break;
        case ScriptEvent::Kind::MemoryWarning: sink.OnMemoryWarning(); break;
        case ScriptEvent::Kind::Quit: sink.OnQuit(); break;
        case ScriptEvent::Kind::Resize:
            if (event.scale > 0)
                m_Scale = event.scale;
            m_Size = event.size;
            sink.OnResize(m_Size, m_Scale);
            break;
        case ScriptEvent::Kind::ScreenConnect:
            m_OtherScreens.push_back(Screen::Connect(event.size, event.scale > 0 ? event.scale : 1.0));
            break;
        case ScriptEvent::Kind::LocalNotification: sink.OnLocalNotification(event.localNotification); break;
        case ScriptEvent::Kind::RemoteNotification: sink.OnRemoteNotification(event.payload); break;
        case ScriptEvent::Kind::DeviceToken: sink.OnDeviceToken(event.token); break;
        case ScriptEvent::Kind::RegistrationFailure: sink.OnRegistrationFailure(event.error); break;
        case ScriptEvent::Kind::Text: DeliverTypedText(event.text); break;
        case ScriptEvent::Kind::TextKey: DeliverTextKey(event.textKey); break;
        case ScriptEvent::Kind::ControllerConnect:
        case ScriptEvent::Kind::ControllerDisconnect:
        case ScriptEvent::Kind::ControllerPress:
        case ScriptEvent::Kind::ControllerMove:
        case ScriptEvent::Kind::ControllerPause: DeliverController(event); break;
        case ScriptEvent::Kind::ScreenDisconnect:
            if (!m_OtherScreens.empty())
            {
                Screen::Disconnect(m_OtherScreens.back());
                m_OtherScreens.pop_back();
            }
            break;
        }
    }

    // The script's controllers carry ids of their own (below SDL's, which
    // never runs together with this back end).
    static int64_t ControllerId(int64_t scriptNumber) { return -1 - scriptNumber; }

    void DeliverController(const ScriptEvent& event)
    {
        const int64_t id = ControllerId(event.controller);
        switch (event.kind)
        {
        case ScriptEvent::Kind::ControllerConnect:
            if (GameController::Connect(id, "Scripted controller " + std::to_string(event.controller)) != nullptr)
                m_Controllers.push_back(id);
            break;
        case ScriptEvent::Kind::ControllerDisconnect:
            GameController::Disconnect(id);
            std::erase(m_Controllers, id);
            break;
        case ScriptEvent::Kind::ControllerPress:
            if (GameController* controller = GameController::Find(id))
                controller->SetButtonValue(event.button, event.pressed ? 1.0f : 0.0f);
            break;
        case ScriptEvent::Kind::ControllerMove:
            if (GameController* controller = GameController::Find(id))
                controller->SetAxis(event.axis, float(event.value));
            break;
        default:
            if (GameController* controller = GameController::Find(id))
                controller->PressPause();
            break;
        }
    }

    Size m_Size;
    double m_Scale = 1.0;
    int64_t m_Refresh = 0;
    std::vector<int64_t> m_Controllers;
    bool m_Paced = false;
    double m_RefreshRate = 60.0;
    std::chrono::steady_clock::time_point m_RealStart;
    int64_t m_PaceBase = 0;
    // The screens the script connected and has not disconnected yet.
    std::vector<Screen*> m_OtherScreens;
    std::vector<ScriptEvent> m_Script;
    size_t m_NextEvent = 0;
    std::deque<Size> m_Resizes;
};
}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

}  // namespace host
