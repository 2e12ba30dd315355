// The internal calls of OmbraEngine.Input: key and mouse-button states from
// the input manager's bit sets, the pointer, and the platform's touch list,
// with the range checks of key codes, buttons and touch indices.
//
// The device orientation is the platform's (OmbraGetDeviceOrientation: 1
// portrait, 2 upside down, 3 and 4 landscape, 0 unknown; the first read
// starts the platform's orientation notifications). Touch pressure and the
// multi-touch switch are the platform's too: pressure is supported only on a
// stylus device, and the switch sets the root view's multiple-touch flag.

#include <bit>

#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyCodes.h"
#include "Runtime/Player/Input/TouchInput.h"
#include "Runtime/Player/Platform/TouchStore.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Player/Input.h"

// GetTouch hands the platform's record to managed code with std::bit_cast, which needs both types
// to have the same size. The check compares sizes only: a field moved or retyped in one struct
// must be changed in the other too, or values land in the wrong managed field without a build
// error.
static_assert(sizeof(Touch) == sizeof(OmbraEngine::Touch), "the managed touch is the engine's touch record");

namespace
{
// Accepts 1 up to Count - 1, so a raw integer from a script is range-checked before it reaches the
// input manager. Callers answer None themselves first.
void CheckKeyCode(int32_t code)
{
    if (code < 1 || code >= KeyCode::Count)
        RaiseArgumentException("Invalid KeyCode enum.");
}

// Mouse buttons are held as keys: the index becomes a key code, and the three mouse queries then
// use the same input manager calls as the keyboard. The range is tested before the conversion, so
// -1 raises and is never turned into a code.
int32_t MouseButtonCode(int32_t button)
{
    if (button < 0 || button >= KeyCode::MouseButtonCount)
        RaiseArgumentException("Invalid mouse button index.");
    return MouseButtonKey(button);
}

ScriptingBool Input_GetKeyInt(int32_t code)
{
    // Tested ahead of CheckKeyCode, so a script that asks for None gets false and no exception.
    if (code == KeyCode::None)
        return 0;
    CheckKeyCode(code);
    InputManager* input = GetInputManagerPtr();
    return NativeBoolToScripting(input != nullptr && input->GetKey(code));
}

ScriptingBool Input_GetKeyDownInt(int32_t code)
{
    if (code == KeyCode::None)
        return 0;
    // The check comes before the manager is fetched, so a bad code raises even when there is no
    // input manager. A valid code without a manager is just false.
    CheckKeyCode(code);
    InputManager* input = GetInputManagerPtr();
    return NativeBoolToScripting(input != nullptr && input->GetKeyDown(code));
}

ScriptingBool Input_GetMouseButton(int32_t button)
{
    int32_t code = MouseButtonCode(button);
    InputManager* input = GetInputManagerPtr();
    return NativeBoolToScripting(input != nullptr && input->GetKey(code));
}

ScriptingBool Input_GetMouseButtonDown(int32_t button)
{
    int32_t code = MouseButtonCode(button);
    InputManager* input = GetInputManagerPtr();
    return NativeBoolToScripting(input != nullptr && input->GetKeyDown(code));
}

ScriptingBool Input_GetMouseButtonUp(int32_t button)
{
    int32_t code = MouseButtonCode(button);
    InputManager* input = GetInputManagerPtr();
    return NativeBoolToScripting(input != nullptr && input->GetKeyUp(code));
}

void Input_INTERNAL_get_mousePosition(OmbraEngine::Vector3* position)
{
    // Without an input manager the pointer reads as (0, 0). The z component is 0 in both cases.
    InputManager* input = GetInputManagerPtr();
    Vector2f pointer = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    *position = OmbraEngine::Vector3(pointer.x, pointer.y, 0.0f);
}

// A missing touch platform counts as no touches. GetTouch relies on this: the count is then 0,
// each index fails its bounds test, and the platform pointer is not dereferenced.
int32_t TouchCount()
{
    const TouchInputPlatform* touches = GetTouchInputPlatform();
    return touches != nullptr ? touches->GetTouchCount() : 0;
}

void Input_INTERNAL_CALL_GetTouch(int32_t index, OmbraEngine::Touch* result)
{
    // With two touches, 0 and 1 pass and 2 raises.
    if (index < 0 || index >= TouchCount())
        RaiseArgumentException("Index out of bounds.");
    Touch touch;
    // The platform can still refuse an index that passed the bounds test. The record is filled
    // locally first, so the caller's result is written only after success.
    if (!GetTouchInputPlatform()->GetTouch(index, touch))
        RaiseEngineException("Internal error.");
    *result = std::bit_cast<OmbraEngine::Touch>(touch);
}

int32_t Input_get_touchCount()
{
    return TouchCount();
}

ScriptingBool Input_get_touchPressureSupported()
{
    return OmbraIsTouchPressureSupported() ? 1 : 0;
}

void Input_set_multiTouchEnabled(ScriptingBool value)
{
    OmbraSetMultiTouchEnabled(ScriptingBoolToNative(value));
}

int32_t Input_get_deviceOrientation()
{
    return OmbraGetDeviceOrientation();
}

void RegisterInputBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.Input::GetKeyInt", &Input_GetKeyInt);
    ScriptingAddInternalCall("OmbraEngine.Input::GetKeyDownInt", &Input_GetKeyDownInt);
    ScriptingAddInternalCall("OmbraEngine.Input::GetMouseButton", &Input_GetMouseButton);
    ScriptingAddInternalCall("OmbraEngine.Input::GetMouseButtonDown", &Input_GetMouseButtonDown);
    ScriptingAddInternalCall("OmbraEngine.Input::GetMouseButtonUp", &Input_GetMouseButtonUp);
    ScriptingAddInternalCall("OmbraEngine.Input::INTERNAL_get_mousePosition", &Input_INTERNAL_get_mousePosition);
    ScriptingAddInternalCall("OmbraEngine.Input::INTERNAL_CALL_GetTouch", &Input_INTERNAL_CALL_GetTouch);
    ScriptingAddInternalCall("OmbraEngine.Input::get_touchCount", &Input_get_touchCount);
    ScriptingAddInternalCall("OmbraEngine.Input::get_touchPressureSupported", &Input_get_touchPressureSupported);
    ScriptingAddInternalCall("OmbraEngine.Input::set_multiTouchEnabled", &Input_set_multiTouchEnabled);
    ScriptingAddInternalCall("OmbraEngine.Input::get_deviceOrientation", &Input_get_deviceOrientation);
}
}  // namespace

// The registrar has internal linkage, so this line is what makes it reachable from outside.
// Without it none of the calls above would be registered.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterInputBindings);
