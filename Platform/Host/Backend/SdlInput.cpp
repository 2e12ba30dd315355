/*
 * Turns SDL events into calls on the host's text input and game controllers. StartSdlInput stores
 * the table of SDL functions that the helpers call through, so it has to run before any event is
 * handled; StopSdlInput releases what was opened and clears the table pointer. In between,
 * HandleSdlInputEvent picks a helper by event type and tells its caller whether the event was
 * consumed. Open controllers are kept by SDL instance id, the same id under which GameController
 * knows them.
 */
#include "Platform/Host/Backend/SdlInput.h"

#include <algorithm>
#include <map>

#include "Platform/Host/GameController.h"
#include "Platform/Host/Log.h"
#include "Platform/Host/TextInput.h"
#include "Platform/System/SdlLibrary.h"

namespace host
{
namespace
{
// Borrowed from the caller of StartSdlInput, so the table must stay alive until StopSdlInput. The
// controller helpers use it without a check and rely on running between the two.
const SdlLibrary* s_InputSdl = nullptr;
// Mirrors the state last requested from SDL. It lets SetSdlTextInput skip repeated requests and
// decides whether key events belong to a text view.
bool s_TextInput = false;
bool s_ControllersStarted = false;
// Holds the open handles; an entry leaves the map only together with a close, on removal or at
// stop.
std::map<SDL_JoystickID, SDL_GameController*> s_OpenControllers;

float AxisValue(Sint16 value)
{
    // Sint16 reaches from -32768 to 32767, so full positive gives exactly 1.0 while full negative
    // gives about -1.00003, which the clamp brings back to -1.0.
    return std::clamp(float(value) / 32767.0f, -1.0f, 1.0f);
}

// Leaves the output unset when it returns false, so callers must test the result before reading
// it. Start is not in the table because ControllerButtonEvent deals with it earlier.
bool ButtonFor(Uint8 sdlButton, ControllerButton& button)
{
    switch (sdlButton)
    {
    case SDL_CONTROLLER_BUTTON_A: button = ControllerButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: button = ControllerButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: button = ControllerButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: button = ControllerButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: button = ControllerButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: button = ControllerButton::DpadRight; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: button = ControllerButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: button = ControllerButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: button = ControllerButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: button = ControllerButton::RightShoulder; return true;
    default: return false;
    }
}

void ControllerAdded(int deviceIndex)
{
    SDL_GameController* controller = s_InputSdl->SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr)
    {
        Log("host: a game controller could not be opened: %s", s_InputSdl->SDL_GetError());
        return;
    }
    // The device index only serves to open the controller. Later button, axis and removal events
    // carry the instance id, so that is the key to store.
    const SDL_JoystickID id = s_InputSdl->SDL_JoystickInstanceID(s_InputSdl->SDL_GameControllerGetJoystick(controller));
    if (s_OpenControllers.count(id) != 0)
    {
        // Opening a controller that is already open gives the same handle with its reference count
        // raised, so this close drops just the extra reference and the stored handle stays usable.
        s_InputSdl->SDL_GameControllerClose(controller);
        return;
    }
    s_OpenControllers[id] = controller;
    const char* name = s_InputSdl->SDL_GameControllerName(controller);
    GameController::Connect(id, name != nullptr ? name : "Game controller");
}

void ControllerRemoved(SDL_JoystickID id)
{
    // A controller that failed to open has no entry here; the close is skipped, but Disconnect is
    // still told the id.
    if (const auto found = s_OpenControllers.find(id); found != s_OpenControllers.end())
    {
        s_InputSdl->SDL_GameControllerClose(found->second);
        s_OpenControllers.erase(found);
    }
    GameController::Disconnect(id);
}

void ControllerButtonEvent(const SDL_ControllerButtonEvent& event)
{
    GameController* controller = GameController::Find(event.which);
    if (controller == nullptr)
        return;
    // Pause acts on the press alone. The release is swallowed here so that it does not reach the
    // button mapping.
    if (event.button == SDL_CONTROLLER_BUTTON_START)
    {
        if (event.state == SDL_PRESSED)
            controller->PressPause();
        return;
    }
    // Digital buttons share the value scale of the triggers: 1.0 when down, 0.0 when up.
    if (ControllerButton button; ButtonFor(event.button, button))
        controller->SetButtonValue(button, event.state == SDL_PRESSED ? 1.0f : 0.0f);
}

void ControllerAxisEvent(const SDL_ControllerAxisEvent& event)
{
    GameController* controller = GameController::Find(event.which);
    if (controller == nullptr)
        return;
    const float value = AxisValue(event.value);
    switch (event.axis)
    {
    case SDL_CONTROLLER_AXIS_LEFTX: controller->SetAxis(ControllerAxis::LeftX, value); break;
    // SDL's y axis grows downward. A stick pushed fully up reports -32768, becomes -1.0 in
    // AxisValue and is stored as 1.0.
    case SDL_CONTROLLER_AXIS_LEFTY: controller->SetAxis(ControllerAxis::LeftY, -value); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: controller->SetAxis(ControllerAxis::RightX, value); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: controller->SetAxis(ControllerAxis::RightY, -value); break;
    // SDL reports triggers as axes that rest at 0 and end at 32767, so the value already falls in
    // 0..1 and needs no rescaling.
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: controller->SetButtonValue(ControllerButton::LeftTrigger, value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: controller->SetButtonValue(ControllerButton::RightTrigger, value); break;
    default: break;
    }
}

bool TextKeyEvent(const SDL_KeyboardEvent& event)
{
    switch (event.keysym.sym)
    {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: DeliverTextKey(TextKey::Return); return true;
    case SDLK_ESCAPE: DeliverTextKey(TextKey::Escape); return true;
    case SDLK_BACKSPACE: DeliverTextKey(TextKey::Backspace); return true;
    default: return false;
    }
}
}  // namespace

void StartSdlInput(const SdlLibrary& sdl)
{
    s_InputSdl = &sdl;
    // Without the subsystem (no joystick support here) there are no controllers.
    s_ControllersStarted = sdl.SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!s_ControllersStarted)
        Log("host: no game controllers: %s", sdl.SDL_GetError());
    // SDL starts with text input on; the host asks for it while a text view
    // edits (one may be editing from an earlier run already).
    sdl.SDL_StopTextInput();
    // Set directly to match the stop just made. If it were still true, the call below would see no
    // change for an editing text view and return without starting text input again.
    s_TextInput = false;
    SetSdlTextInput(TextInputView::GetFirstResponder() != nullptr);
}

void StopSdlInput()
{
    if (s_InputSdl == nullptr)
        return;
    // Handles are closed before the subsystem that owns them is shut down, and the map is cleared
    // after the loop because erasing inside it would invalidate the iteration.
    for (const auto& [id, controller] : s_OpenControllers)
    {
        s_InputSdl->SDL_GameControllerClose(controller);
        GameController::Disconnect(id);
    }
    s_OpenControllers.clear();
    if (s_ControllersStarted)
        s_InputSdl->SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s_ControllersStarted = false;
    // Has to come before the pointer is cleared: SetSdlTextInput returns at once on a null table,
    // which would leave SDL's text input running.
    SetSdlTextInput(false);
    s_InputSdl = nullptr;
}

void SetSdlTextInput(bool active)
{
    if (s_InputSdl == nullptr || active == s_TextInput)
        return;
    s_TextInput = active;
    if (active)
        s_InputSdl->SDL_StartTextInput();
    else
        s_InputSdl->SDL_StopTextInput();
}

bool HandleSdlInputEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_TEXTINPUT:
        if (s_TextInput)
            DeliverTypedText(event.text.text);
        return true;
    case SDL_KEYDOWN: return s_TextInput && TextKeyEvent(event.key);
    // Releases of the same four keys that TextKeyEvent takes are claimed without delivering
    // anything, so the window does not get a release whose press it never saw.
    case SDL_KEYUP:
        return s_TextInput && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER ||
                               event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_BACKSPACE);
    // In this event the field is a device index, while in the removal event below it is an
    // instance id; the two must not be swapped.
    case SDL_CONTROLLERDEVICEADDED: ControllerAdded(event.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: ControllerRemoved(event.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: ControllerButtonEvent(event.cbutton); return true;
    case SDL_CONTROLLERAXISMOTION: ControllerAxisEvent(event.caxis); return true;
    default: return false;
    }
}

}  // namespace host
