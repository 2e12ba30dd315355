#pragma once
// LanguagePlugin: the managed side of the native plug-in's language entries
// (Game/NativePlugins/DeviceServices.h): the device's preferred languages as
// language codes, most preferred first.
//
// Contract:
// - GetPreferredLanguage converts the plug-in's UTF-8 copy to a string and
//   frees the copy; null for an index outside 0 .. count - 1.
// - The entries are installed as the localisation manager's device
//   languages (g_PreferredLanguages) when the program starts, so the locale
//   tables' loading picks the device's language.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LanguagePlugin final : public quarn::Object
{
public:
    static std::int32_t GetPreferredLanguageCount();
    static quarn::Ref<quarn::String> GetPreferredLanguage(std::int32_t index);
    // The name of the locale of the first preferred language that has one;
    // the localisation manager's default when none has.
    static quarn::Ref<quarn::String> FindPreferredLocaleName();

    QUARN_CLASS("Game", LanguagePlugin, quarn::Object)
    {
        QUARN_METHOD(GetPreferredLanguageCount);
        QUARN_METHOD(GetPreferredLanguage);
        QUARN_METHOD(FindPreferredLocaleName);
    }
};

}  // namespace Game
