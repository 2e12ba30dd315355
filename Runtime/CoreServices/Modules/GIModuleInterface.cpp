/*
 * Keeps one process-wide slot for an IEnlighten and one for an IGIOutputsListener, each reached
 * through a getter and a setter that pass straight on to the slot.
 */
#include "Runtime/CoreServices/Modules/GIModuleInterface.h"

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace
{
// Being constinit, both slots are initialised before any static constructor runs, so such code may
// already use them.
constinit InstalledSlot<IEnlighten> s_GIModuleInterface;
constinit InstalledSlot<IGIOutputsListener> s_GIOutputsListener;
}  // namespace

IEnlighten* GetGIModuleInterface()
{
    return s_GIModuleInterface.Get();
}

IEnlighten* SetGIModuleInterface(IEnlighten* runtime)
{
    return s_GIModuleInterface.Set(runtime);
}

IGIOutputsListener* GetGIOutputsListener()
{
    return s_GIOutputsListener.Get();
}

IGIOutputsListener* SetGIOutputsListener(IGIOutputsListener* listener)
{
    return s_GIOutputsListener.Set(listener);
}
