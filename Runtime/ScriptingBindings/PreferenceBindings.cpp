// The internal calls of OmbraEngine.PlayerPrefs and OmbraEngine.SystemInfo,
// over the platform services' preferences and device information.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Platform/SystemInfo.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"

namespace
{
using ManagedString = quarn::String*;

// Passes PrefsSetInt's own bool back to the script, which is how a caller learns the outcome of
// the write.
ScriptingBool PlayerPrefs_TrySetInt(ManagedString key, int32_t value)
{
    return NativeBoolToScripting(PrefsSetInt(ScriptingStringToCore(key), value));
}

// The default is handed down unchanged and the result carries no sign of where it came from: a
// call with default 0 that returns 0 may have found a stored 0 or no key. HasKey tells the two
// apart.
int32_t PlayerPrefs_GetInt(ManagedString key, int32_t defaultValue)
{
    return PrefsGetInt(ScriptingStringToCore(key), defaultValue);
}

ScriptingBool PlayerPrefs_HasKey(ManagedString key)
{
    return NativeBoolToScripting(PrefsHasKey(ScriptingStringToCore(key)));
}

void PlayerPrefs_Save()
{
    PrefsSave();
}

ManagedString SystemInfo_get_operatingSystem()
{
    return ScriptingStringFromCore(GetOperatingSystemText());
}

ManagedString SystemInfo_get_graphicsDeviceVersion()
{
    return ScriptingStringFromCore(GetGraphicsCaps().fullVersionString);
}

// The per-installation random identifier kept in the preferences.
ManagedString SystemInfo_get_deviceUniqueIdentifier()
{
    return ScriptingStringFromCore(GetDeviceUniqueIdentifier());
}

ManagedString SystemInfo_get_deviceModel()
{
    return ScriptingStringFromCore(GetMachineModel());
}

// Each string is the managed method's full name, namespace.class::method, with property getters
// under their get_ accessor names. A renamed managed method or a changed parameter list has to be
// followed in both the string and the function beside it.
void RegisterPreferenceBindings()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_TrySetInt);
    ScriptingAddInternalCall("OmbraEngine.PlayerPrefs::GetInt", &PlayerPrefs_GetInt);
    ScriptingAddInternalCall("OmbraEngine.PlayerPrefs::HasKey", &PlayerPrefs_HasKey);
    ScriptingAddInternalCall("OmbraEngine.PlayerPrefs::Save", &PlayerPrefs_Save);
    ScriptingAddInternalCall("OmbraEngine.SystemInfo::get_operatingSystem", &SystemInfo_get_operatingSystem);
    ScriptingAddInternalCall("OmbraEngine.SystemInfo::get_graphicsDeviceVersion",
                             &SystemInfo_get_graphicsDeviceVersion);
    ScriptingAddInternalCall("OmbraEngine.SystemInfo::get_deviceUniqueIdentifier",
                             &SystemInfo_get_deviceUniqueIdentifier);
    ScriptingAddInternalCall("OmbraEngine.SystemInfo::get_deviceModel", &SystemInfo_get_deviceModel);
}
}  // namespace

// The register function has internal linkage, so this line is what makes it reachable; without it
// none of the names above would be bound.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterPreferenceBindings);
