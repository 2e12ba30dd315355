#include "Runtime/Player/Input/TouchInput.h"

namespace
{
TouchInputPlatform* g_TouchInputPlatform = nullptr;
}

TouchInputPlatform* SetTouchInputPlatform(TouchInputPlatform* platform)
{
    TouchInputPlatform* previous = g_TouchInputPlatform;
    g_TouchInputPlatform = platform;
    return previous;
}

TouchInputPlatform* GetTouchInputPlatform()
{
    return g_TouchInputPlatform;
}
