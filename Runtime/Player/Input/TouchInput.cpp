/*
 * Holds the one installed touch platform in a file-local slot; installing asserts the main thread,
 * while reading makes no such check.
 */
#include "Runtime/Player/Input/TouchInput.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
InstalledSlot<TouchInputPlatform> s_TouchInputPlatform;
}

TouchInputPlatform* SetTouchInputPlatform(TouchInputPlatform* platform)
{
    ASSERT_MAIN_THREAD();
    return s_TouchInputPlatform.Set(platform);
}

TouchInputPlatform* GetTouchInputPlatform()
{
    return s_TouchInputPlatform.Get();
}
