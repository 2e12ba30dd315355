#include "Runtime/Player/Input/TouchInput.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
InstalledSlot<TouchInputPlatform> s_TouchInputPlatform;
}

TouchInputPlatform* SetTouchInputPlatform(TouchInputPlatform* platform)
{
    return s_TouchInputPlatform.Set(platform);
}

TouchInputPlatform* GetTouchInputPlatform()
{
    return s_TouchInputPlatform.Get();
}
