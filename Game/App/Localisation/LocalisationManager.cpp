/*
 * Loads the locale tables into a list sorted by name, picks the current locale and tells listeners
 * whenever SetLocale makes one current. Data runs from a resource name through ReadTable and
 * ReadTableDocument to AddLocale; once the tables are in, the device's languages are matched
 * against them and the result goes to SetLocale. The lookups search that one list, so they find
 * nothing until LoadLocales has filled it. Listeners are held weakly, and their dead entries are
 * dropped during later registrations and locale changes.
 */
#include "Game/App/Localisation/LocalisationManager.h"

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/LocaleDataKeys.h"
#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

// Only the lists are created here, so they can be used before loading; the name and both locale
// references stay null until LoadLocales sets them.
LocalisationManager::LocalisationManager()
    : locales(quarn::New<quarn::List<Ref<LocaleInfo>>>()), fontNames(quarn::New<quarn::List<Ref<quarn::String>>>()),
      listeners(quarn::New<quarn::List<Ref<LocaleListenerEntry>>>())
{
}

Ref<LocalisationManager> LocalisationManager::GetInstance()
{
    if (!s_Instance)
    {
        s_Instance = quarn::New<LocalisationManager>();
        // Registered once per created manager: the reset empties the static reference, so the next
        // GetInstance builds a fresh manager and registers again.
        quarn::ScriptingRuntimeAddDomainReset([] { s_Instance = nullptr; });
    }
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

// Two kinds of null come back: with `problem` untouched the table is skipped quietly, with
// `problem` filled ReadTable logs the reason. Only an ArgumentException is turned into a reason
// here; other managed exceptions pass on to the caller.
Ref<LocaleInfo> LocalisationManager::ReadTableDocument(const Ref<quarn::Object>& document, std::string& problem)
{
    if (!document)
        return nullptr;
    Ref<JsonDict> table = quarn::As<JsonDict>(document);
    if (!table)
    {
        problem = "it is not a JSON object";
        return nullptr;
    }
    try
    {
        return LocaleInfo::FromJson(table);
    }
    catch (const quarn::ManagedException& e)
    {
        if (!e.Is<quarn::ArgumentException>())
            throw;
        problem = e.GetException()->get_Message()->ToUtf8();
        return nullptr;
    }
}

Ref<LocaleInfo> LocalisationManager::ReadTable(std::string_view resource)
{
    std::string problem;
    Ref<LocaleInfo> locale;
    try
    {
        // Loading and parsing share one try block, so a failure in either leaves `locale` null and
        // costs this table alone.
        locale = ReadTableDocument(JsonAccess::LoadResource(quarn::Str(resource)), problem);
    }
    catch (const quarn::ManagedException& e)
    {
        problem = e.what();
    }
    if (!problem.empty())
        OmbraEngine::Debug::LogError(
            quarn::Str("The locale table \"" + std::string(resource) + "\" is skipped: " + problem));
    return locale;
}

bool LocalisationManager::LoadLocales(std::span<const std::string_view> resourceNames)
{
    // A second loading (a player started again in one process) replaces the
    // tables rather than adding a second copy of each.
    locales->Clear();
    fontNames->Clear();
    for (std::string_view resource : resourceNames)
    {
        Ref<LocaleInfo> locale = ReadTable(resource);
        if (locale && locale->IsEnabled())
            AddLocale(locale);
    }
    // This must follow the loop, because the device's languages are matched against the locales
    // just added.
    currentName = QueryDeviceLocaleName();
    if (!FindLocale(currentName))
        currentName = DefaultLocaleName();
    // Set before SetLocale runs, so a listener told of the new locale can already ask for the
    // default one.
    fallback = FindLocale(DefaultLocaleName());
    if (!fallback)
    {
        OmbraEngine::Debug::LogError(quarn::Str("The default locale \"" + DefaultLocaleName()->ToUtf8() +
                                                "\" is not among the locale tables: texts other locales lack "
                                                "show their ids"));
    }
    SetLocale(currentName);
    return true;
}

// Walks past the smaller names and inserts there. With "de" and "fr" loaded, "en" stops at index 1
// and gives "de", "en", "fr"; a second "en" also stops at 1 and lands ahead of the first.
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
    // Nothing checks for an earlier entry: an object added twice is told twice, and RemoveListener
    // has to be called twice to drop it.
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

bool LocalisationManager::IsLocaleSelectable(Ref<quarn::String> name)
{
    Ref<LocaleInfo> locale = FindLocale(name);
    return locale && locale->HasDisplayName();
}

std::int32_t LocalisationManager::IndexOfLocale(Ref<LocaleInfo> locale)
{
    for (std::int32_t i = 0; i < locales->Count(); ++i)
        if ((*locales)[i].Get() == locale.Get())
            return i;
    return -1;
}

void LocalisationManager::SetLocale(Ref<quarn::String> name)
{
    Ref<LocaleInfo> locale = FindLocale(name);
    if (!locale)
        return;
    // Assigned before the listeners run, so one that calls GetCurrentTable while being told gets
    // the new locale.
    current = locale;
    // By index: a listener may register or remove listeners while it is told.
    for (std::int32_t i = 0; i < listeners->Count();)
    {
        // This strong reference keeps the listener alive for the whole of its callback.
        Ref<quarn::Object> target = (*listeners)[i]->GetTarget();
        if (!target)
        {
            listeners->RemoveAt(i);
            continue;
        }
        if (LocaleChangeListener* listener = quarn::AsInterface<LocaleChangeListener>(target))
            listener->OnLocaleChanged(current);
        // The index moves on only past an entry that stays; after a removal the next entry has
        // slid into the same index. The count is read again on each turn, so a listener appended
        // during the walk is told as well.
        ++i;
    }
}

namespace
{

// The first matching entry wins and its result is not looked up again. Text without an entry comes
// back as the same view, so the caller's string must outlive the result.
std::string_view Substitute(std::string_view text, std::span<const LocaleDataKeys::LanguageSubstitution> table)
{
    for (const LocaleDataKeys::LanguageSubstitution& entry : table)
        if (entry.from == text)
            return entry.to;
    return text;
}

}  // namespace

Ref<LocaleInfo> LocalisationManager::FindSelectable(std::string_view name)
{
    const std::u16string wanted = quarn::Utf8ToUtf16(name);
    for (const Ref<LocaleInfo>& locale : *locales)
        if (locale->HasDisplayName() && locale->GetName() && locale->GetName()->View() == wanted)
            return locale;
    return nullptr;
}

// For a code of three joined parts, `language` is the first part and `tag` the first two; the
// third is ignored. A code without a joiner makes both the same.
Ref<LocaleInfo> LocalisationManager::FindLocaleForLanguage(Ref<quarn::String> languageCode)
{
    namespace Keys = LocaleDataKeys;
    if (!languageCode)
        return nullptr;
    std::string code = languageCode->ToUtf8();
    for (std::size_t at = code.find(Keys::kLanguageSeparator); at != std::string::npos;
         at = code.find(Keys::kLanguageSeparator, at + Keys::kLanguageJoiner.size()))
        code.replace(at, Keys::kLanguageSeparator.size(), Keys::kLanguageJoiner);
    const std::size_t first = code.find(Keys::kLanguageJoiner);
    std::string language = code.substr(0, first);
    if (language.empty())
        return nullptr;
    // Replaced before `tag` is built, so both lookups below use the replacement.
    if (language == Keys::kNorwegian.from)
        language = Keys::kNorwegian.to;
    std::string tag = language;
    if (first != std::string::npos)
    {
        const std::size_t start = first + Keys::kLanguageJoiner.size();
        tag += std::string(Keys::kLanguageJoiner) + code.substr(start, code.find(Keys::kLanguageJoiner, start) - start);
    }
    // The tag goes first because it is more specific; the bare language is tried only when no
    // selectable locale carries the tag's name.
    if (Ref<LocaleInfo> locale = FindSelectable(Substitute(tag, Keys::kTagSubstitutions)))
        return locale;
    return FindSelectable(Substitute(language, Keys::kLanguageSubstitutions));
}

Ref<quarn::String> LocalisationManager::QueryDeviceLocaleName()
{
    if (g_PreferredLanguages.count && g_PreferredLanguages.get)
    {
        const std::int32_t count = g_PreferredLanguages.count();
        // The device's order decides: the first language with a selectable locale wins, even if a
        // later one would match more exactly.
        for (std::int32_t i = 0; i < count; ++i)
            if (Ref<LocaleInfo> locale = FindLocaleForLanguage(g_PreferredLanguages.get(i)))
                return locale->GetName();
    }
    return DefaultLocaleName();
}

}  // namespace Game

QUARN_DEFINE(Game::LocaleListenerEntry);
QUARN_DEFINE(Game::LocalisationManager);
