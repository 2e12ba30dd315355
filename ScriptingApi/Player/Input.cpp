/*
 * Forwards each input query to the engine and converts the answer for C++ callers. Nothing is
 * cached here, so each call asks the engine again. Small results come back as return values, while
 * the pointer position and the touch record are written through a pointer.
 */
#include "ScriptingApi/Player/Input.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

bool Input::GetKey(std::int32_t key)
{
    // The signature given here must agree with the engine function named in the string, whose name
    // can differ from the method's: GetKey binds to GetKeyInt.
    OMBRA_INTERNAL_CALL(ScriptingBool(std::int32_t), "OmbraEngine.Input::GetKeyInt(System.Int32)");
    // ScriptingBool is the engine's form of a boolean; comparing with 0 turns any non-zero answer
    // into true.
    return call(key) != 0;
}

bool Input::GetKeyDown(std::int32_t key)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(std::int32_t), "OmbraEngine.Input::GetKeyDownInt(System.Int32)");
    return call(key) != 0;
}

bool Input::GetMouseButton(std::int32_t button)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(std::int32_t), "OmbraEngine.Input::GetMouseButton(System.Int32)");
    return call(button) != 0;
}

bool Input::GetMouseButtonDown(std::int32_t button)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(std::int32_t), "OmbraEngine.Input::GetMouseButtonDown(System.Int32)");
    return call(button) != 0;
}

bool Input::GetMouseButtonUp(std::int32_t button)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(std::int32_t), "OmbraEngine.Input::GetMouseButtonUp(System.Int32)");
    return call(button) != 0;
}

Vector3 Input::get_mousePosition()
{
    OMBRA_INTERNAL_CALL(void(Vector3*), "OmbraEngine.Input::INTERNAL_get_mousePosition(OmbraEngine.Vector3&)");
    // The engine function returns void and fills a Vector3 through its argument; the helper
    // supplies that storage and hands back the value.
    return GetValueByReference<Vector3>(call);
}

Touch Input::GetTouch(std::int32_t index)
{
    OMBRA_INTERNAL_CALL(void(std::int32_t, Touch*),
                        "OmbraEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,OmbraEngine.Touch&)");
    Touch touch;
    // Clears the whole block, including the pressure fields that default to 1.0, so whatever the
    // engine leaves unwritten reads as zero. The cast to void pointer tells the compiler that
    // overwriting a type with member initializers is intended.
    std::memset(static_cast<void*>(&touch), 0, sizeof touch);
    call(index, &touch);
    return touch;
}

std::int32_t Input::get_touchCount()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Input::get_touchCount()");
    return call();
}

bool Input::get_touchPressureSupported()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(), "OmbraEngine.Input::get_touchPressureSupported()");
    return call() != 0;
}

void Input::set_multiTouchEnabled(bool value)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool), "OmbraEngine.Input::set_multiTouchEnabled(System.Boolean)");
    // Sends exactly 1 or 0, the reverse of the comparison used for results.
    call(value ? 1 : 0);
}

std::int32_t Input::get_deviceOrientation()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Input::get_deviceOrientation()");
    return call();
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Touch);
QUARN_DEFINE(OmbraEngine::Input);
