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
// - One manager per process, made empty by the first GetInstance: no
//   locales, no current or default locale, no font names.
// - LoadLocales reads every table of LocaleDataKeys::kLocaleResourceNames
//   through JsonAccess::LoadResource, in that order, and returns true. A
//   missing table, one that LocaleInfo::FromJson refuses (no id, no texts)
//   and a disabled one are skipped without a message. A table that is not
//   a JSON object raises InvalidCastException, and one with an unknown
//   enumeration member name ArgumentException (LocaleInfo.h): the loading
//   stops there, with the tables read so far kept.
// - The locales stay sorted by name (ordinal comparison): a table goes
//   before the first loaded locale whose name is not less than its own, so
//   of two tables with one name the later one is found first.
// - GetFontNames: every distinct font of the loaded locales, in loading
//   order; the font layer prepares one face per name.
// - The current locale is the device language's when it is loaded, else the
//   default locale. The device's languages are not asked yet: the default
//   locale is current after every load. A missing default locale is
//   reported as an error and the loading goes on (GetDefaultLocale is then
//   null).
// - FindLocale compares names exactly (ordinal), first match in list order.
// - SetCurrentTable makes a locale current without telling anyone.
// - Listeners (LocaleChangeListener.h): AddListener appends a weak reference
//   to the object, so registration never keeps a label alive; RemoveListener
//   drops the first entry whose object is the one given (nothing when there
//   is none). Entries whose object was collected read null (listeners);
//   AddListener drops them.
// Main thread only; the tables are never reloaded once start-up read them.

#include <cstdint>
#include <span>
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
    quarn::Ref<LocaleInfo> FindLocale(quarn::Ref<quarn::String> name);
    quarn::Ref<quarn::List<quarn::Ref<quarn::String>>> GetFontNames() { return fontNames; }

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
        QUARN_METHOD(FindLocale);
        QUARN_METHOD(GetFontNames);
        QUARN_METHOD(AddListener);
        QUARN_METHOD(RemoveListener);
    }

private:
    // Inserts an enabled locale in name order and records its font.
    void AddLocale(const quarn::Ref<LocaleInfo>& locale);
    // The name of the locale the device's languages ask for.
    quarn::Ref<quarn::String> QueryDeviceLocaleName();

    static inline quarn::Ref<LocalisationManager> s_Instance;
    static inline quarn::Ref<quarn::String> s_DefaultLocaleName;
};

}  // namespace Game
