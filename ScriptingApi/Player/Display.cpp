#include "Platform/Quarn/Exceptions.h"
#include "ScriptingApi/Core/EngineCallbacks.h"

namespace OmbraEngine
{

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
    if (!nativeDisplay)
        quarn::Throw<quarn::NullReferenceException>();
    const std::int32_t count = nativeDisplay->Length();
    s_Displays = quarn::Array<quarn::Ref<Display>>::New(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        quarn::Ref<Display> display = quarn::New<Display>();
        display->nativeDisplay = (*nativeDisplay)[i];
        s_Displays[i] = display;
    }
    if (count == 0)
        quarn::Throw<quarn::IndexOutOfRangeException>();
    s_MainDisplay = s_Displays[0];
}

void Display::FireDisplaysUpdated()
{
    RunStaticInitializer();
    quarn::Ref<DisplaysUpdatedCallback> handler = onDisplaysUpdated;
    if (handler)
        handler->Invoke();
}

}  // namespace OmbraEngine
