#include "Game/App/Localisation/LocalisationManager.h"

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/LocaleDataKeys.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

LocalisationManager::LocalisationManager()
    : locales(quarn::New<quarn::List<Ref<LocaleInfo>>>()), fontNames(quarn::New<quarn::List<Ref<quarn::String>>>()),
      listeners(quarn::New<quarn::List<Ref<LocaleListenerEntry>>>())
{
}

Ref<LocalisationManager> LocalisationManager::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<LocalisationManager>();
    return s_Instance;
}

Ref<quarn::String> LocalisationManager::DefaultLocaleName()
{
    if (!s_DefaultLocaleName)
        s_DefaultLocaleName = quarn::Str(LocaleDataKeys::kDefaultLocaleName);
    return s_DefaultLocaleName;
}

bool LocalisationManager::LoadLocales()
{
    return LoadLocales(LocaleDataKeys::kLocaleResourceNames);
}

bool LocalisationManager::LoadLocales(std::span<const std::string_view> resourceNames)
{
    for (std::string_view resource : resourceNames)
    {
        Ref<JsonDict> document = quarn::Cast<JsonDict>(JsonAccess::LoadResource(quarn::Str(resource)));
        if (!document)
            continue;
        Ref<LocaleInfo> locale = LocaleInfo::FromJson(document);
        if (locale && locale->IsEnabled())
            AddLocale(locale);
    }
    currentName = QueryDeviceLocaleName();
    if (!FindLocale(currentName))
        currentName = DefaultLocaleName();
    fallback = FindLocale(DefaultLocaleName());
    if (!fallback)
    {
        OmbraEngine::Debug::LogError(quarn::Str("The default locale \"" + DefaultLocaleName()->ToUtf8() +
                                                "\" is not among the locale tables: texts other locales lack "
                                                "show their ids"));
    }
    current = FindLocale(currentName);
    return true;
}

void LocalisationManager::AddLocale(const Ref<LocaleInfo>& locale)
{
    const std::u16string_view name = locale->GetName()->View();
    std::int32_t at = 0;
    while (at < locales->Count() && (*locales)[at]->GetName()->View() < name)
        ++at;
    locales->Insert(at, locale);
    Ref<quarn::String> font = locale->FontName();
    if (font && !fontNames->Contains(font))
        fontNames->Add(font);
}

Ref<LocaleInfo> LocalisationManager::FindLocale(Ref<quarn::String> name)
{
    for (const Ref<LocaleInfo>& locale : *locales)
        if (quarn::String::Equals(locale->GetName().Get(), name.Get()))
            return locale;
    return nullptr;
}

void LocalisationManager::AddListener(Ref<quarn::Object> listener)
{
    // Labels come and go with the pages that hold them, while the locale
    // rarely changes: the registrations of collected listeners are dropped
    // here too, so the list stays as long as the live listeners.
    for (std::int32_t i = listeners->Count() - 1; i >= 0; --i)
        if (!(*listeners)[i]->GetTarget())
            listeners->RemoveAt(i);
    listeners->Add(quarn::New<LocaleListenerEntry>(listener));
}

void LocalisationManager::RemoveListener(Ref<quarn::Object> listener)
{
    for (std::int32_t i = 0; i < listeners->Count(); ++i)
    {
        if ((*listeners)[i]->GetTarget().Get() == listener.Get())
        {
            listeners->RemoveAt(i);
            return;
        }
    }
}

Ref<quarn::String> LocalisationManager::QueryDeviceLocaleName()
{
    // The platform services answer from the device's preferred languages;
    // without them the game starts in the default locale.
    return DefaultLocaleName();
}

}  // namespace Game

QUARN_DEFINE(Game::LocaleListenerEntry);
QUARN_DEFINE(Game::LocalisationManager);
