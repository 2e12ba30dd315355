// The internal calls of OmbraEngine.Screen, over the screen manager. Without
// one (before start-up, in tools) sizes read 0, the screen counts as full
// screen and requests are dropped.

#include "Runtime/Player/Platform/ScreenManager.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Player/Screen.h"

namespace
{
using OmbraEngine::Resolution;
using OmbraEngine::ScreenOrientation;

// Checks the size only, so it catches an added or widened field but not two swapped ones.
// ToManaged copies by name and does not depend on the order.
static_assert(sizeof(Resolution) == sizeof(ScreenManager::Resolution),
              "a managed Resolution is the screen manager's three values");

Resolution ToManaged(const ScreenManager::Resolution& resolution)
{
    Resolution result;
    result.m_Width = resolution.width;
    result.m_Height = resolution.height;
    result.m_RefreshRate = resolution.refreshRate;
    return result;
}

// Works on its own copy of the list, so the array's length and the elements copied into it agree.
// Without a screen manager the script gets an empty array, not null, and can loop over it without
// a check.
quarn::ArrayBase* Screen_get_resolutions()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const std::vector<ScreenManager::Resolution> listed =
        screen != nullptr ? screen->GetResolutions() : std::vector<ScreenManager::Resolution>();
    auto resolutions = quarn::Array<Resolution>::New(int(listed.size()));
    for (size_t i = 0; i < listed.size(); ++i)
        (*resolutions)[int(i)] = ToManaged(listed[i]);
    return resolutions.Get();
}

// Without a screen manager the result is a default Resolution, since a value type cannot be
// returned as null.
Resolution Screen_get_currentResolution()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? ToManaged(screen->GetCurrentResolution()) : Resolution();
}

// The flag is sent as the int 1 or 0 because a request's full-screen field has a third value, -1,
// which Screen_set_fullScreen reads as nothing pending.
void Screen_SetResolution(int32_t width, int32_t height, ScriptingBool fullscreen, int32_t refreshRate)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, ScriptingBoolToNative(fullscreen) ? 1 : 0, refreshRate);
}

int32_t Screen_get_width()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int32_t Screen_get_height()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

float Screen_get_dpi()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetDPI() : 0.0f;
}

ScriptingBool Screen_get_fullScreen()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // The null test must come first: it supplies the answer true and keeps IsFullScreen from being
    // called on a null pointer.
    return NativeBoolToScripting(screen == nullptr || screen->IsFullScreen());
}

// Compared with the pending request when there is one, else with the actual
// state: only a change is requested.
void Screen_set_fullScreen(ScriptingBool value)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    const bool wanted = ScriptingBoolToNative(value);
    const int pending = screen->GetResolutionRequest().fullScreen;
    // With a windowed screen and a pending 1, current is true: setting true again requests
    // nothing, while setting false requests 0 and so reverses the pending change. With pending -1
    // the same screen gives false, and setting true is what makes a request.
    const bool current = pending != -1 ? pending == 1 : screen->IsFullScreen();
    if (wanted != current)
        screen->RequestFullScreen(wanted ? 1 : 0);
}

// Shared by the four autorotate setters. Each passes a single bit, so one orientation is switched
// without naming the others.
void EnableOrientation(uint32_t orientationBit, ScriptingBool enabled)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetOrientationEnabled(orientationBit, ScriptingBoolToNative(enabled));
}

void Screen_set_autorotateToPortrait(ScriptingBool value)
{
    EnableOrientation(1, value);
}

void Screen_set_autorotateToPortraitUpsideDown(ScriptingBool value)
{
    EnableOrientation(2, value);
}

void Screen_set_autorotateToLandscapeLeft(ScriptingBool value)
{
    EnableOrientation(4, value);
}

// The last of the four flags 1, 2, 4 and 8. They are separate bits, not a running count, so a
// further orientation would need 16, not 9.
void Screen_set_autorotateToLandscapeRight(ScriptingBool value)
{
    EnableOrientation(8, value);
}

// The manager's int is cast to the managed enum without a range check, so its numbering has to
// agree with ScreenOrientation. Without a manager the result is the enum value 0.
ScreenOrientation Screen_get_orientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return ScreenOrientation(screen != nullptr ? screen->GetScreenOrientation() : 0);
}

// Sends the enum's number unchanged, the reverse of the cast in the getter, so both directions
// depend on the same numbering. This is a request, so the getter need not report the new value at
// once.
void Screen_set_orientation(ScreenOrientation orientation)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestOrientation(static_cast<int>(orientation));
}

// Property accessors are bound under their get_ and set_ names. Adding a setter takes both a
// function above and a line here.
void RegisterScreenBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.Screen::get_resolutions", &Screen_get_resolutions);
    ScriptingAddInternalCall("OmbraEngine.Screen::get_currentResolution", &Screen_get_currentResolution);
    ScriptingAddInternalCall("OmbraEngine.Screen::SetResolution", &Screen_SetResolution);
    ScriptingAddInternalCall("OmbraEngine.Screen::get_width", &Screen_get_width);
    ScriptingAddInternalCall("OmbraEngine.Screen::get_height", &Screen_get_height);
    ScriptingAddInternalCall("OmbraEngine.Screen::get_dpi", &Screen_get_dpi);
    ScriptingAddInternalCall("OmbraEngine.Screen::get_fullScreen", &Screen_get_fullScreen);
    ScriptingAddInternalCall("OmbraEngine.Screen::set_fullScreen", &Screen_set_fullScreen);
    ScriptingAddInternalCall("OmbraEngine.Screen::set_autorotateToPortrait", &Screen_set_autorotateToPortrait);
    ScriptingAddInternalCall("OmbraEngine.Screen::set_autorotateToPortraitUpsideDown",
                             &Screen_set_autorotateToPortraitUpsideDown);
    ScriptingAddInternalCall("OmbraEngine.Screen::set_autorotateToLandscapeLeft",
                             &Screen_set_autorotateToLandscapeLeft);
    ScriptingAddInternalCall("OmbraEngine.Screen::set_autorotateToLandscapeRight",
                             &Screen_set_autorotateToLandscapeRight);
    ScriptingAddInternalCall("OmbraEngine.Screen::get_orientation", &Screen_get_orientation);
    ScriptingAddInternalCall("OmbraEngine.Screen::set_orientation", &Screen_set_orientation);
}
}  // namespace

OMBRA_INTERNAL_CALL_FAMILY(&RegisterScreenBindings);
