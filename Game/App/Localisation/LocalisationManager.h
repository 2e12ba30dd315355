#pragma once
// LocalisationManager: the owner of the locale tables. The application
// controller's start-up asks it once to load them all; afterwards it answers
// which locales exist, which is current, which supplies the texts the others
// lack (the default locale, DefaultLocaleName), and which fonts the loaded
// locales draw with.
//
//   quarn::Ref<LocalisationManager> manager = LocalisationManager::GetInstance();
//   manager->LoadLocales();
//   quarn::Ref<LocaleInfo> arabic = manager->FindLocale(quarn::Str("ar"));
//
// Contract:
// - One manager per runtime domain, made empty by the first GetInstance: no
//   locales, no current or default locale, no font names, no listeners. A
//   player booted again in the same process starts with a new one (the last
//   run's labels, on a scene that is gone, are not told of its locale).
// - LoadLocales reads every table of LocaleDataKeys::kLocaleResourceNames
//   through JsonAccess::LoadResource, in that order, and returns true. A
//   missing table, one that LocaleInfo::FromJson refuses (no id, no texts)
//   and a disabled one are skipped without a message. A table that cannot
//   be read (bad JSON), is not a JSON object or names an unknown
//   enumeration member is skipped with one error report naming its
//   resource; the other tables still load. Loading again starts afresh
//   (the locales and font names of an earlier loading are dropped).
// - The locales stay sorted by name (ordinal comparison): a table goes
//   before the first loaded locale whose name is not less than its own, so
//   of two tables with one name the later one is found first.
// - GetFontNames: every distinct font of the loaded locales, in loading
//   order; the font layer prepares one face per name.
// - The current locale after loading is the first device language's
//   (g_PreferredLanguages, in order, through FindLocaleForLanguage), else
//   the default locale; the loading ends with SetLocale of it, so
//   registered listeners hear of it. A missing default locale is reported
//   as an error and the loading goes on (GetDefaultLocale is then null).
// - FindLocale compares names exactly (ordinal), first match in list order;
//   IsLocaleSelectable: found and with a display name.
// - FindLocaleForLanguage (a device language code, "pt-BR", "zh-Hant-TW"):
//   the code's separators become the joiner, it is cut at the joiner, the
//   language with its first subtag (further parts ignored) is looked up
//   through LocaleDataKeys' tables among the selectable locales, then the
//   bare language; null when none matches.
// - SetCurrentTable makes a locale current without telling anyone. SetLocale
//   (name) makes the locale of that name current and tells every live
//   listener, in registration order, even when it already was current; an
//   unknown name changes nothing and tells nobody.
// - Listeners (LocaleChangeListener.h): AddListener appends a weak reference
//   to the object, so registration never keeps a label alive; RemoveListener
//   drops the first entry whose object is the one given (nothing when there
//   is none). Entries whose object was collected read null (listeners);
//   AddListener and SetLocale drop them. A live object that does not
//   implement LocaleChangeListener is kept and skipped.
// Main thread only; the tables are never reloaded once start-up read them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// One registration of a listener: a weak reference to it.
class LocaleListenerEntry final : public quarn::Object
{
public:
    explicit LocaleListenerEntry(const quarn::Ref<quarn::Object>& listener) : target(listener) {}

    // The listener, or null once it was collected.
    quarn::Ref<quarn::Object> GetTarget() const { return target.Get(); }

    QUARN_CLASS("Game", LocaleListenerEntry, quarn::Object) { QUARN_METHOD(GetTarget); }

private:
    quarn::WeakHandle<quarn::Object> target;
};

// The device's preferred languages, most preferred first, as language codes
// ("pt-BR"): how many, and one by index (null outside the range). The
// platform's language entries install it (Game/Services/LanguagePlugin);
// without it the device has no languages and loading picks the default
// locale.
struct PreferredLanguageSource
{
    std::int32_t (*count)() = nullptr;
    quarn::Ref<quarn::String> (*get)(std::int32_t index) = nullptr;
};
inline PreferredLanguageSource g_PreferredLanguages;

class LocalisationManager final : public quarn::Object
{
public:
    LocalisationManager();

    quarn::Ref<quarn::List<quarn::Ref<LocaleInfo>>> locales;
    quarn::Ref<quarn::String> currentName;
    quarn::Ref<LocaleInfo> current;
    quarn::Ref<LocaleInfo> fallback;
    quarn::Ref<quarn::List<quarn::Ref<quarn::String>>> fontNames;
    quarn::Ref<quarn::List<quarn::Ref<LocaleListenerEntry>>> listeners;

    static quarn::Ref<LocalisationManager> GetInstance();
    // The name of the default locale (LocaleDataKeys::kDefaultLocaleName).
    static quarn::Ref<quarn::String> DefaultLocaleName();

    bool LoadLocales();
    // LoadLocales over the given resource names instead of the game's.
    bool LoadLocales(std::span<const std::string_view> resourceNames);

    quarn::Ref<LocaleInfo> GetCurrentTable() { return current; }
    void SetCurrentTable(quarn::Ref<LocaleInfo> locale) { current = locale; }
    quarn::Ref<LocaleInfo> GetDefaultLocale() { return fallback; }
    // The current locale's name; null without a current locale.
    quarn::Ref<quarn::String> GetCurrentLocaleName() { return current ? current->GetName() : nullptr; }
    quarn::Ref<LocaleInfo> FindLocale(quarn::Ref<quarn::String> name);
    bool IsLocaleSelectable(quarn::Ref<quarn::String> name);
    void SetLocale(quarn::Ref<quarn::String> name);
    quarn::Ref<LocaleInfo> FindLocaleForLanguage(quarn::Ref<quarn::String> languageCode);
    std::int32_t GetLocaleCount() { return locales->Count(); }
    // An index outside 0 .. count - 1 raises ArgumentOutOfRangeException.
    quarn::Ref<LocaleInfo> GetLocaleAt(std::int32_t index) { return (*locales)[index]; }
    // By identity; -1 when the locale is not loaded.
    std::int32_t IndexOfLocale(quarn::Ref<LocaleInfo> locale);
    quarn::Ref<quarn::List<quarn::Ref<quarn::String>>> GetFontNames() { return fontNames; }

    // The locale of one table document, or null: with the reason in
    // `problem` when the table is faulty (not a JSON object, an unknown
    // member name), with `problem` left empty when it is skipped without a
    // message (no document, no id, no texts). The content tools check the
    // shipped tables with it.
    static quarn::Ref<LocaleInfo> ReadTableDocument(const quarn::Ref<quarn::Object>& document, std::string& problem);

    // A LocaleChangeListener (the object that implements it).
    void AddListener(quarn::Ref<quarn::Object> listener);
    void RemoveListener(quarn::Ref<quarn::Object> listener);

    QUARN_CLASS("Game", LocalisationManager, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_DefaultLocaleName, quarn::FieldFlags::Private);
        QUARN_FIELD(locales, quarn::FieldFlags::Private);
        QUARN_FIELD(currentName, quarn::FieldFlags::Private);
        QUARN_FIELD(current, quarn::FieldFlags::Private);
        QUARN_FIELD(fallback, quarn::FieldFlags::Private);
        QUARN_FIELD(fontNames, quarn::FieldFlags::Private);
        QUARN_FIELD(listeners, quarn::FieldFlags::Private);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(DefaultLocaleName);
        QUARN_METHOD_AS("LoadLocales", static_cast<bool (LocalisationManager::*)()>(&LocalisationManager::LoadLocales));
        QUARN_METHOD(GetCurrentTable);
        QUARN_METHOD(SetCurrentTable);
        QUARN_METHOD(GetDefaultLocale);
        QUARN_METHOD(GetCurrentLocaleName);
        QUARN_METHOD(FindLocale);
        QUARN_METHOD(IsLocaleSelectable);
        QUARN_METHOD(SetLocale);
        QUARN_METHOD(FindLocaleForLanguage);
        QUARN_METHOD(GetLocaleCount);
        QUARN_METHOD(GetLocaleAt);
        QUARN_METHOD(IndexOfLocale);
        QUARN_METHOD(GetFontNames);
        QUARN_METHOD(AddListener);
        QUARN_METHOD(RemoveListener);
    }

private:
    // The locale of one table resource, or null when it is skipped (with
    // a report when the table is faulty).
    static quarn::Ref<LocaleInfo> ReadTable(std::string_view resource);
    // Inserts an enabled locale in name order and records its font.
    void AddLocale(const quarn::Ref<LocaleInfo>& locale);
    // The name of the locale the device's languages ask for: the first that
    // FindLocaleForLanguage finds, else DefaultLocaleName.
    quarn::Ref<quarn::String> QueryDeviceLocaleName();
    // The selectable locale named `name` exactly, or null.
    quarn::Ref<LocaleInfo> FindSelectable(std::string_view name);

    static inline quarn::Ref<LocalisationManager> s_Instance;
    static inline quarn::Ref<quarn::String> s_DefaultLocaleName;
};

}  // namespace Game
