/*
 * Gives scripts the sizes and the list of displays. Each size getter passes its nativeDisplay to
 * one of two engine calls and keeps one half of the answer. The list and the main display are
 * shared static state: RunStaticInitializer fills them on first use, and RecreateDisplayList
 * replaces them from an array of native pointers. Static entry points here run the initializer
 * before anything else.
 */
#include "Platform/Quarn/Exceptions.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

void Display::GetRenderingExt(void* display, std::int32_t* width, std::int32_t* height)
{
    OMBRA_INTERNAL_CALL(void(void*, std::int32_t*, std::int32_t*),
                        "OmbraEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
    RunStaticInitializer();
    call(display, width, height);
}

void Display::GetSystemExt(void* display, std::int32_t* width, std::int32_t* height)
{
    OMBRA_INTERNAL_CALL(void(void*, std::int32_t*, std::int32_t*),
                        "OmbraEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)");
    RunStaticInitializer();
    call(display, width, height);
}

std::int32_t Display::get_renderingWidth()
{
    // The engine reports width and height together, so the getter fetches both and drops one. The
    // zeros stand if the call writes nothing.
    std::int32_t width = 0, height = 0;
    GetRenderingExt(nativeDisplay, &width, &height);
    return width;
}

std::int32_t Display::get_renderingHeight()
{
    std::int32_t width = 0, height = 0;
    GetRenderingExt(nativeDisplay, &width, &height);
    return height;
}

std::int32_t Display::get_systemWidth()
{
    std::int32_t width = 0, height = 0;
    GetSystemExt(nativeDisplay, &width, &height);
    return width;
}

std::int32_t Display::get_systemHeight()
{
    std::int32_t width = 0, height = 0;
    GetSystemExt(nativeDisplay, &width, &height);
    return height;
}

// Plays the part of a managed static constructor. A non-null s_Displays marks it as done, so
// repeated calls cost one test and never overwrite a list built by RecreateDisplayList.
void Display::RunStaticInitializer()
{
    if (s_Displays)
        return;
    s_Displays = quarn::Array<quarn::Ref<Display>>::New(1);
    s_Displays[0] = quarn::New<Display>();
    s_MainDisplay = s_Displays[0];
}

quarn::Ref<quarn::Array<quarn::Ref<Display>>> Display::get_displays()
{
    RunStaticInitializer();
    return s_Displays;
}

quarn::Ref<Display> Display::get_main()
{
    RunStaticInitializer();
    return s_MainDisplay;
}

void Display::RecreateDisplayList(quarn::Ref<quarn::Array<void*>> nativeDisplay)
{
    RunStaticInitializer();
    // Checked before s_Displays is replaced, so a null array leaves the current list in place.
    if (!nativeDisplay)
        quarn::Throw<quarn::NullReferenceException>();
    const std::int32_t count = nativeDisplay->Length();
    s_Displays = quarn::Array<quarn::Ref<Display>>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        s_Displays[i] = quarn::New<Display>((*nativeDisplay)[i]);
    }
    // Guards the read of element 0 below; on an empty array s_MainDisplay keeps its earlier value.
    if (count == 0)
        quarn::Throw<quarn::IndexOutOfRangeException>();
    s_MainDisplay = s_Displays[0];
}

void Display::FireDisplaysUpdated()
{
    RunStaticInitializer();
    // The local reference keeps the tested handler and the invoked one the same, even if the
    // static field changes during the callbacks.
    quarn::Ref<DisplaysUpdatedCallback> handler = onDisplaysUpdated;
    if (handler)
        handler->Invoke();
}

}  // namespace OmbraEngine
