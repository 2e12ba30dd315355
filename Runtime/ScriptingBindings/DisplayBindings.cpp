// The internal calls of OmbraEngine.Display: a display's rendering and system
// sizes for the native handle managed code holds.
//
// The handle comes from managed memory, so it is never dereferenced here: the
// shell answers only for a handle it lists (a display that went away, or a
// made-up value, reads 0 × 0).

#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
void WriteExtents(const void* display, bool rendering, std::int32_t* width, std::int32_t* height)
{
    int w = 0;
    int h = 0;
    if (!g_PlayerPlatformHooks.Get()->GetDisplayExtents(display, rendering, w, h))
        w = h = 0;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void Display_GetSystemExtImpl(void* display, std::int32_t* width, std::int32_t* height)
{
    WriteExtents(display, false, width, height);
}

void Display_GetRenderingExtImpl(void* display, std::int32_t* width, std::int32_t* height)
{
    WriteExtents(display, true, width, height);
}

void RegisterDisplayBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Display::GetSystemExtImpl", &Display_GetSystemExtImpl);
    quarn::ScriptingAddInternalCall("OmbraEngine.Display::GetRenderingExtImpl", &Display_GetRenderingExtImpl);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterDisplayBindings);
