/*
 * Plays a loaded list of timed events into the application loop. DeliverDue moves one cursor
 * forward through the list, and Deliver routes each event to the sink, the caller's resize
 * handler, the text and key functions, or Screen and GameController. Connected screens and
 * controllers are recorded so that Stop can disconnect what remains. Load must come first, since
 * it fills the list and rewinds the cursor.
 */
#include "Platform/Host/Backend/ScriptPlayer.h"

#include <algorithm>

#include "Platform/Host/GameController.h"
#include "Platform/Host/Keyboard.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/TextInput.h"

namespace host
{
namespace
{
// The script's controllers carry ids of their own, below the ones SDL gives
// the controllers it finds (never negative).
int64_t ScriptControllerId(int64_t scriptNumber)
{
    // Script number 0 becomes -1 and 1 becomes -2; the extra -1 keeps number 0 from mapping to id
    // 0, which is not negative.
    return -1 - scriptNumber;
}
}  // namespace

bool ScriptPlayer::Load(const std::string& path, std::string& error)
{
    m_NextEvent = 0;
    m_Loaded = LoadHeadlessScript(path, m_Script, error);
    return m_Loaded;
}

void ScriptPlayer::DeliverDue(int64_t refresh, EventSink& sink, const ResizeHandler& resize)
{
    // Stops at the first event that is not yet due, so it relies on the list being ordered by
    // refresh. With events at 3, 3 and 5, a call for refresh 4 delivers two and leaves the cursor
    // on the third.
    while (m_NextEvent < m_Script.size() && m_Script[m_NextEvent].refresh <= refresh)
        Deliver(m_Script[m_NextEvent++], sink, resize);
}

void ScriptPlayer::Stop()
{
    for (int64_t id : m_Controllers)
        GameController::Disconnect(id);
    // Both lists end up empty, so a second Stop disconnects nothing.
    m_Controllers.clear();
    while (!m_OtherScreens.empty())
    {
        Screen::Disconnect(m_OtherScreens.back());
        m_OtherScreens.pop_back();
    }
}

void ScriptPlayer::Deliver(const ScriptEvent& event, EventSink& sink, const ResizeHandler& resize)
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
    case ScriptEvent::Kind::Resize: resize(event.size, event.scale, sink); break;
    case ScriptEvent::Kind::Screenshot: sink.OnScreenshot(event.text); break;
    case ScriptEvent::Kind::ScreenConnect:
        // A new screen has no earlier scale to keep, so zero or less means 1.0 here, unlike in a
        // resize.
        m_OtherScreens.push_back(Screen::Connect(event.size, event.scale > 0 ? event.scale : 1.0));
        break;
    case ScriptEvent::Kind::LocalNotification: sink.OnLocalNotification(event.localNotification); break;
    case ScriptEvent::Kind::RemoteNotification: sink.OnRemoteNotification(event.payload); break;
    case ScriptEvent::Kind::DeviceToken: sink.OnDeviceToken(event.token); break;
    case ScriptEvent::Kind::RegistrationFailure: sink.OnRegistrationFailure(event.error); break;
    case ScriptEvent::Kind::Text: DeliverTypedText(event.text); break;
    case ScriptEvent::Kind::TextKey: DeliverTextKey(event.textKey); break;
    case ScriptEvent::Kind::KeyboardKey: {
        KeyEvent key;
        key.key = event.key;
        key.down = event.pressed;
        DeliverKey(key);
        break;
    }
    case ScriptEvent::Kind::ControllerConnect:
    case ScriptEvent::Kind::ControllerDisconnect:
    case ScriptEvent::Kind::ControllerPress:
    case ScriptEvent::Kind::ControllerMove:
    case ScriptEvent::Kind::ControllerPause: DeliverController(event); break;
    case ScriptEvent::Kind::ScreenDisconnect:
        // Events name no screen: the one connected last goes first, and with none left the event
        // does nothing.
        if (!m_OtherScreens.empty())
        {
            Screen::Disconnect(m_OtherScreens.back());
            m_OtherScreens.pop_back();
        }
        break;
    }
}

void ScriptPlayer::DeliverController(const ScriptEvent& event)
{
    const int64_t id = ScriptControllerId(event.controller);
    switch (event.kind)
    {
    case ScriptEvent::Kind::ControllerConnect:
        // A null result is not recorded, so Stop disconnects only controllers that did connect.
        if (GameController::Connect(id, "Scripted controller " + std::to_string(event.controller)) != nullptr)
            m_Controllers.push_back(id);
        break;
    case ScriptEvent::Kind::ControllerDisconnect:
        GameController::Disconnect(id);
        // Forgets the id so that Stop does not disconnect it a second time; an id that is not in
        // the list changes nothing.
        std::erase(m_Controllers, id);
        break;
    case ScriptEvent::Kind::ControllerPress:
        // Input for a controller that Find does not know is dropped; moves and pauses below do the
        // same.
        if (GameController* controller = GameController::Find(id))
            controller->SetButtonValue(event.button, event.pressed ? 1.0f : 0.0f);
        break;
    case ScriptEvent::Kind::ControllerMove:
        if (GameController* controller = GameController::Find(id))
            controller->SetAxis(event.axis, float(event.value));
        break;
    // Deliver passes on only the five controller kinds, so this branch is ControllerPause. A new
    // kind routed here without its own case would press pause.
    default:
        if (GameController* controller = GameController::Find(id))
            controller->PressPause();
        break;
    }
}

}  // namespace host
