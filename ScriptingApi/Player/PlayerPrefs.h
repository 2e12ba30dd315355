#pragma once
// OmbraEngine.PlayerPrefs: integer preferences kept between runs, and
// OmbraEngine.SystemInfo: what scripts may know of the device.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

// Raised by PlayerPrefs.SetInt when the store refuses the value.
class PreferencesException final : public quarn::Exception
{
public:
    using quarn::Exception::Exception;

    QUARN_CLASS("OmbraEngine", PreferencesException, quarn::Exception) {}
};

class PlayerPrefs final : public quarn::Object
{
public:
    // Whether the value was stored.
    static bool TrySetInt(quarn::Ref<quarn::String> key, std::int32_t value);
    // PreferencesException when the value could not be stored; nothing is retried.
    static void SetInt(quarn::Ref<quarn::String> key, std::int32_t value);
    // The stored integer, else the default (a missing key, a text, a real).
    static std::int32_t GetInt(quarn::Ref<quarn::String> key, std::int32_t defaultValue);
    static std::int32_t GetInt(quarn::Ref<quarn::String> key);
    static bool HasKey(quarn::Ref<quarn::String> key);
    // Writes the preferences to storage.
    static void Save();

    QUARN_CLASS("OmbraEngine", PlayerPrefs, quarn::Object)
    {
        QUARN_METHOD(TrySetInt, quarn::MethodFlags::Private);
        QUARN_METHOD(SetInt);
        QUARN_METHOD_AS("GetInt",
                        static_cast<std::int32_t (*)(quarn::Ref<quarn::String>, std::int32_t)>(&PlayerPrefs::GetInt));
        QUARN_METHOD_AS("GetInt", static_cast<std::int32_t (*)(quarn::Ref<quarn::String>)>(&PlayerPrefs::GetInt));
        QUARN_METHOD(HasKey);
        QUARN_METHOD(Save);
    }
};

class SystemInfo final : public quarn::Object
{
public:
    // "<system name> <system version>".
    static quarn::Ref<quarn::String> get_operatingSystem();
    static quarn::Ref<quarn::String> get_graphicsDeviceVersion();
    // A random identifier made once per installation, never a hardware or
    // machine identifier.
    static quarn::Ref<quarn::String> get_deviceUniqueIdentifier();
    static quarn::Ref<quarn::String> get_deviceModel();

    QUARN_CLASS("OmbraEngine", SystemInfo, quarn::Object)
    {
        QUARN_METHOD(get_operatingSystem);
        QUARN_METHOD(get_graphicsDeviceVersion);
        QUARN_METHOD(get_deviceUniqueIdentifier);
        QUARN_METHOD(get_deviceModel);
    }
};

}  // namespace OmbraEngine
