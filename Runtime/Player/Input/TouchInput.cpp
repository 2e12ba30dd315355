#include "Runtime/Player/Input/TouchInput.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<TouchInputPlatform> g_TouchInputPlatform;
}

TouchInputPlatform* SetTouchInputPlatform(TouchInputPlatform* platform)
{
    return g_TouchInputPlatform.Set(platform);
}

TouchInputPlatform* GetTouchInputPlatform()
{
    return g_TouchInputPlatform.Get();
}
