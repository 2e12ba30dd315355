#include "Game/Services/LanguagePlugin.h"

#include <cstdlib>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/NativePlugins/DeviceServices.h"

namespace Game
{

namespace
{

const bool kDeviceLanguagesInstalled = [] {
    g_PreferredLanguages = {&LanguagePlugin::GetPreferredLanguageCount, &LanguagePlugin::GetPreferredLanguage};
    return true;
}();

}  // namespace

std::int32_t LanguagePlugin::GetPreferredLanguageCount()
{
    return ::GetPreferredLanguageCount();
}

quarn::Ref<quarn::String> LanguagePlugin::GetPreferredLanguage(std::int32_t index)
{
    char* language = ::GetPreferredLanguage(index);
    if (language == nullptr)
        return nullptr;
    quarn::Ref<quarn::String> text = quarn::Str(language);
    std::free(language);
    return text;
}

quarn::Ref<quarn::String> LanguagePlugin::FindPreferredLocaleName()
{
    quarn::Ref<LocalisationManager> manager = LocalisationManager::GetInstance();
    const std::int32_t count = GetPreferredLanguageCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (quarn::Ref<LocaleInfo> locale = manager->FindLocaleForLanguage(GetPreferredLanguage(i)))
            return locale->GetName();
    }
    return LocalisationManager::DefaultLocaleName();
}

}  // namespace Game

QUARN_DEFINE(Game::LanguagePlugin);
