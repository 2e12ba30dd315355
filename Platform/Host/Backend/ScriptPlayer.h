#pragma once
// A host script played by a back end (HeadlessScript.h): the events due at
// each refresh, delivered to the application loop, and what the script
// connected (screens, controllers), which goes when the run ends. The
// headless back end plays it on its virtual clock; the window's back end
// plays it on a virtual clock of its own, so that a scripted run in a window
// sees the same refreshes at the same times as one without. Internal to
// Platform/Host.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/HeadlessScript.h"

namespace host
{

class Screen;

class ScriptPlayer
{
public:
    // A script's resize: the back end changes its screen (the headless one at
    // once, the window through the window system). A scale of 0 keeps the
    // screen's.
    using ResizeHandler = std::function<void(Size points, double scale, EventSink& sink)>;

    // Reads the script; false with the reason when it does not parse.
    bool Load(const std::string& path, std::string& error);
    bool IsLoaded() const { return m_Loaded; }

    // Delivers every event due at or before `refresh`, in file order.
    void DeliverDue(int64_t refresh, EventSink& sink, const ResizeHandler& resize);

    // Disconnects the screens and controllers the script left connected.
    void Stop();

private:
    void Deliver(const ScriptEvent& event, EventSink& sink, const ResizeHandler& resize);
    void DeliverController(const ScriptEvent& event);

    std::vector<ScriptEvent> m_Script;
    size_t m_NextEvent = 0;
    bool m_Loaded = false;
    std::vector<int64_t> m_Controllers;
    // The screens the script connected and has not disconnected yet.
    std::vector<Screen*> m_OtherScreens;
};

}  // namespace host
