/*
 * Passes integer preferences and device facts between scripts and the engine. Storage and lookup
 * happen on the engine side; the only decisions made here are turning a refused write into an
 * exception and supplying a default of 0.
 */
#include "ScriptingApi/Player/PlayerPrefs.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

// Reports a refusal as false, leaving the reaction to the caller; SetInt is the variant that
// raises.
bool PlayerPrefs::TrySetInt(quarn::Ref<quarn::String> key, std::int32_t value)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(quarn::String*, std::int32_t),
                        "OmbraEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)");
    return call(key.Get(), value) != 0;
}

// Does not call Save, so writing to storage remains a separate step for the caller.
void PlayerPrefs::SetInt(quarn::Ref<quarn::String> key, std::int32_t value)
{
    if (!TrySetInt(key, value))
        quarn::Throw<PreferencesException>("Could not store value in PlayerPrefs.");
}

std::int32_t PlayerPrefs::GetInt(quarn::Ref<quarn::String> key, std::int32_t defaultValue)
{
    OMBRA_INTERNAL_CALL(std::int32_t(quarn::String*, std::int32_t),
                        "OmbraEngine.PlayerPrefs::GetInt(System.String,System.Int32)");
    return call(key.Get(), defaultValue);
}

// A result of 0 can be a stored 0 or the default; HasKey tells whether the key exists.
std::int32_t PlayerPrefs::GetInt(quarn::Ref<quarn::String> key)
{
    return GetInt(key, 0);
}

bool PlayerPrefs::HasKey(quarn::Ref<quarn::String> key)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(quarn::String*), "OmbraEngine.PlayerPrefs::HasKey(System.String)");
    return call(key.Get()) != 0;
}

void PlayerPrefs::Save()
{
    OMBRA_INTERNAL_CALL(void(), "OmbraEngine.PlayerPrefs::Save()");
    call();
}

// Like the other SystemInfo getters, asks the engine on each call and keeps no copy here.
quarn::Ref<quarn::String> SystemInfo::get_operatingSystem()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), "OmbraEngine.SystemInfo::get_operatingSystem()");
    return call();
}

quarn::Ref<quarn::String> SystemInfo::get_graphicsDeviceVersion()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), "OmbraEngine.SystemInfo::get_graphicsDeviceVersion()");
    return call();
}

quarn::Ref<quarn::String> SystemInfo::get_deviceUniqueIdentifier()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), "OmbraEngine.SystemInfo::get_deviceUniqueIdentifier()");
    return call();
}

quarn::Ref<quarn::String> SystemInfo::get_deviceModel()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), "OmbraEngine.SystemInfo::get_deviceModel()");
    return call();
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::PreferencesException);
QUARN_DEFINE(OmbraEngine::PlayerPrefs);
QUARN_DEFINE(OmbraEngine::SystemInfo);
