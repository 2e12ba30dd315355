// LocalisationManager::LoadLocales over engine text resources (the test's
// stand-ins): the order the locales are kept in, the fonts they name, the
// tables that are skipped silently and with a report, the current locale
// from the device's languages and the default locale, FindLocale and the
// matching of device languages, the locale list, SetLocale and its
// listeners.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::localisation_manager_tests
{

using Game::LocaleInfo;
using Game::LocalisationManager;
using quarn::Ref;

// The device's preferred languages while a test runs.
std::vector<std::string> s_DeviceLanguages;

// Puts each test in front of an empty set of text resources and a device without preferred
// languages, both of which a test can fill. The tests mostly make managers of their own instead of
// using the shared instance, so locales and listeners do not pass from one test to the next.
class LocalisationManagerTest : public ::testing::Test
{
protected:
    // Copies the installed language source before the body replaces it, so that the destructor can
    // put it back.
    LocalisationManagerTest() : m_Installed(Game::g_PreferredLanguages)
    {
        // The resources and the language list are static and would otherwise still hold what an
        // earlier test left.
        EngineDouble::Reset();
        s_DeviceLanguages.clear();
        // The source is a pair of functions, one for the number of languages and one for the
        // language at an index. Both read the static list when called, so a test may fill it after
        // the fixture is built, as long as it does so before LoadLocales.
        Game::g_PreferredLanguages = {[] { return static_cast<std::int32_t>(s_DeviceLanguages.size()); },
                                      [](std::int32_t i) -> Ref<quarn::String> {
                                          // Both ends are checked before the cast, because a
                                          // negative index would turn into a huge std::size_t.
                                          // Outside the list the answer is null.
                                          return i >= 0 && i < static_cast<std::int32_t>(s_DeviceLanguages.size())
                                                     ? quarn::Str(s_DeviceLanguages[static_cast<std::size_t>(i)])
                                                     : nullptr;
                                      }};
    }
    ~LocalisationManagerTest() override
    {
        EngineDouble::Reset();
        // The source is a global, so leaving it replaced would carry these languages into other
        // tests.
        Game::g_PreferredLanguages = m_Installed;
    }

    // A fresh manager that loaded the given resources, in that order, from
    // the given tables (a name without a table is a missing resource).
    Ref<LocalisationManager> Load(const std::map<std::string, std::string>& tables,
                                  const std::vector<std::string_view>& names)
    {
        // Adds to the resources already there, replacing those of the same name. A test that loads
        // several times therefore still has the tables of its earlier calls, but only the listed
        // names are read.
        for (const auto& [name, json] : tables)
            EngineDouble::s_TextResources[name] = json;
        auto manager = quarn::New<LocalisationManager>();
        // Loading reports success even when some of the tables are missing or refused, since the
        // tests about skipped tables come through here too.
        EXPECT_TRUE(manager->LoadLocales(names));
        return manager;
    }

    Game::PreferredLanguageSource m_Installed;

    // The extra members are pasted between the id and the texts, so they have to end with a comma,
    // as in "font": "latin", followed by a space. Left empty, the table is still valid JSON.
    static std::string Table(const std::string& id, const std::string& extra = "")
    {
        return R"({"id": ")" + id + R"(", )" + extra + R"("texts": {}})";
    }

    // The names in the manager's own order, separated by spaces, so that one comparison checks
    // content and order together.
    static std::string Names(const Ref<LocalisationManager>& manager)
    {
        std::string out;
        for (const Ref<LocaleInfo>& locale : *manager->locales)
            out += (out.empty() ? "" : " ") + Utf8(locale->GetName());
        return out;
    }

    static std::string Fonts(const Ref<LocalisationManager>& manager)
    {
        std::string out;
        for (const Ref<quarn::String>& font : *manager->GetFontNames())
            out += (out.empty() ? "" : " ") + Utf8(font);
        return out;
    }
};

TEST_F(LocalisationManagerTest, KeepsLocalesByNameAndFontsInLoadingOrder)
{
    // The loading order is deliberately not the order of the names, which tells the two results
    // apart. The locales come out sorted, "ar de en fr zh_CN", while the fonts follow the tables:
    // cjk, latin, arabic. The table "fr" repeats latin, which is not listed again, and "de" names
    // no font and adds none.
    Ref<LocalisationManager> manager = Load(
        {
            {"L/zh", Table("zh_CN", R"("font": "cjk", )")},
            {"L/en", Table("en", R"("font": "latin", )")},
            {"L/ar", Table("ar", R"("font": "arabic", "direction": "rtl", )")},
            {"L/fr", Table("fr", R"("font": "latin", )")},
            {"L/de", Table("de")},
        },
        {"L/zh", "L/en", "L/ar", "L/fr", "L/de"});
    EXPECT_EQ(Names(manager), "ar de en fr zh_CN");
    EXPECT_EQ(Fonts(manager), "cjk latin arabic") << "each font once, the default one included";
    EXPECT_TRUE(manager->FindLocale(quarn::Str("ar"))->IsRightToLeft());
}

TEST_F(LocalisationManagerTest, SkipsMissingRefusedAndDisabledTables)
{
    // Four reasons for a table to be left out: the resource does not exist, the id is missing, the
    // texts are missing, or the table is switched off. None of them keeps "en" from loading.
    Ref<LocalisationManager> manager = Load(
        {
            {"L/en", Table("en")},
            {"L/noId", R"({"texts": {}})"},
            {"L/noTexts", R"({"id": "fi"})"},
            {"L/off", Table("sv", R"("enabled": false, "font": "nordic", )")},
        },
        {"L/missing", "L/en", "L/noId", "L/noTexts", "L/off"});
    EXPECT_EQ(Names(manager), "en");
    // The "en" table names no font, so "latin" here is the default one.
    EXPECT_EQ(Fonts(manager), "latin") << "a disabled locale's font is not prepared";
}

TEST_F(LocalisationManagerTest, OfTwoTablesWithOneNameTheLaterIsFoundFirst)
{
    Ref<LocalisationManager> manager = Load(
        {
            {"L/a", Table("en", R"("displayName": "first", )")},
            {"L/b", Table("en", R"("displayName": "second", )")},
        },
        {"L/a", "L/b"});
    // The second table does not replace the first: both stay in the list, the later one placed in
    // front, where FindLocale meets it first.
    EXPECT_EQ(Names(manager), "en en");
    EXPECT_EQ(Utf8(manager->FindLocale(quarn::Str("en"))->GetDisplayName()), "second");
}

TEST_F(LocalisationManagerTest, TheDefaultLocaleIsCurrentAndSuppliesTheRest)
{
    // The default locale is recognised by its name and not by its place, as it is neither the
    // first to load nor the first in the sorted list. With no device languages set it also becomes
    // the current one.
    Ref<LocalisationManager> manager = Load({{"L/ar", Table("ar")}, {"L/en", Table("en")}}, {"L/ar", "L/en"});
    Ref<LocaleInfo> english = manager->FindLocale(LocalisationManager::DefaultLocaleName());
    ASSERT_TRUE(english);
    EXPECT_EQ(Utf8(LocalisationManager::DefaultLocaleName()), "en");
    EXPECT_EQ(manager->GetDefaultLocale().Get(), english.Get());
    EXPECT_EQ(manager->GetCurrentTable().Get(), english.Get());
    EXPECT_EQ(Utf8(manager->currentName), "en");
}

TEST_F(LocalisationManagerTest, AMissingDefaultLocaleIsReportedAndLoadingGoesOn)
{
    // Must exist before Load, since the lines of interest are written while loading.
    LogCapture log;
    Ref<LocalisationManager> manager = Load({{"L/ar", Table("ar")}}, {"L/ar"});
    EXPECT_EQ(Names(manager), "ar");
    EXPECT_FALSE(manager->GetDefaultLocale());
    // A loaded locale does not step in for the missing default: with no device language to choose
    // "ar", there is no current locale either.
    EXPECT_FALSE(manager->GetCurrentTable());
    // Stops the test if the count is wrong, because the next lines index the first entry.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[0].text,
              "The default locale \"en\" is not among the locale tables: texts other locales lack show their ids");
}

TEST_F(LocalisationManagerTest, AFaultyTableIsSkippedWithOneReportAndTheOthersLoad)
{
    LogCapture log;
    // Three tables fail in different ways: "L/list" is valid JSON but an array, "L/bad" names a
    // plural rule that does not exist, and "L/cut" breaks off in the middle. Each stands before a
    // good table in the loading order, so a failure that ended the loading would show in the
    // names.
    Ref<LocalisationManager> manager = Load({{"L/en", Table("en")},
                                             {"L/list", "[1, 2]"},
                                             {"L/fr", Table("fr")},
                                             {"L/bad", Table("de", R"("pluralRule": "Dual", )")},
                                             {"L/cut", R"({"id": "it", "texts": {)"},
                                             {"L/sv", Table("sv")}},
                                            {"L/en", "L/list", "L/bad", "L/cut", "L/fr", "L/sv"});
    EXPECT_EQ(Names(manager), "en fr sv");
    // The reports follow the loading order, list, bad, cut, and not the order of the names. For
    // "L/cut" the reader's exception is caught for that one table, and its type and message become
    // part of the report.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "The locale table \"L/list\" is skipped: it is not a JSON object",
                               "The locale table \"L/bad\" is skipped: The locale \"de\" gives \"Dual\" as its "
                               "pluralRule, which is no such member name",
                               "The locale table \"L/cut\" is skipped: System.IO.EndOfStreamException: The JSON "
                               "text ended where a character was needed.",
                           }));
    for (const LogCapture::Line& line : log.Lines())
        EXPECT_EQ(line.type, OmbraEngine::LogType::Error);
}

TEST_F(LocalisationManagerTest, FindLocaleComparesNamesExactly)
{
    Ref<LocalisationManager> manager = Load({{"L/en", Table("en")}, {"L/zh", Table("zh_CN")}}, {"L/en", "L/zh"});
    EXPECT_TRUE(manager->FindLocale(quarn::Str("zh_CN")));
    EXPECT_FALSE(manager->FindLocale(quarn::Str("EN")));
    // The bare language does not find "zh_CN" here. Matching by language is the work of
    // FindLocaleForLanguage.
    EXPECT_FALSE(manager->FindLocale(quarn::Str("zh")));
    EXPECT_FALSE(manager->FindLocale(nullptr));
    // A manager that has loaded nothing answers null instead of failing on its absent list.
    EXPECT_FALSE(quarn::New<LocalisationManager>()->FindLocale(quarn::Str("en"))) << "nothing before loading";
    EXPECT_EQ(LocalisationManager::GetInstance().Get(), LocalisationManager::GetInstance().Get());
}

// A listener that counts the changes it was told of.
class CountingListener final : public quarn::Object, public Game::LocaleChangeListener
{
public:
    std::int32_t changes = 0;
    void OnLocaleChanged(Ref<LocaleInfo>) override { ++changes; }

    // Declares the interface to the object system. SetLocale passes over registered objects that
    // are no listeners, such as a plain quarn::Object.
    QUARN_CLASS("GameTests", CountingListener, quarn::Object) { QUARN_IMPLEMENTS(Game::LocaleChangeListener); }
};

// Gives the address each entry points to, in order of registration, and null where the listener
// has been collected. The addresses are for comparison only and must not be dereferenced.
std::vector<const void*> Targets(const Ref<LocalisationManager>& manager)
{
    std::vector<const void*> targets;
    for (const Ref<Game::LocaleListenerEntry>& entry : *manager->listeners)
        targets.push_back(entry->GetTarget().Get());
    return targets;
}

TEST_F(LocalisationManagerTest, ListenersAreKeptInOrderAndRemovedOneEntryAtATime)
{
    auto manager = quarn::New<LocalisationManager>();
    auto a = quarn::New<CountingListener>();
    auto b = quarn::New<CountingListener>();
    manager->AddListener(a);
    manager->AddListener(b);
    // Adding the same object twice makes two entries. Removing it once leaves b and the second a,
    // in that order.
    manager->AddListener(a);
    EXPECT_EQ(Targets(manager), (std::vector<const void*>{a.Get(), b.Get(), a.Get()}));
    manager->RemoveListener(a);
    EXPECT_EQ(Targets(manager), (std::vector<const void*>{b.Get(), a.Get()})) << "the first entry only";
    manager->RemoveListener(quarn::New<CountingListener>());
    EXPECT_EQ(Targets(manager).size(), 2u) << "an object never added removes nothing";
}

// Registers listeners nothing else holds.
void AddForgottenListeners(const Ref<LocalisationManager>& manager, int count)
{
    // The new objects are referred to only from this function's stack frame, which has ended by
    // the time a test asks for a collection. Created in the test body, they could be kept by
    // references still lying in its own frame.
    for (int i = 0; i < count; ++i)
        manager->AddListener(quarn::New<CountingListener>());
}

int LiveListeners(const Ref<LocalisationManager>& manager)
{
    // Takes one snapshot, so that the size and the number of nulls belong together: 16 entries
    // with 14 nulls make 2 live listeners.
    const std::vector<const void*> targets = Targets(manager);
    return int(targets.size() - std::count(targets.begin(), targets.end(), nullptr));
}

// A registration holds its listener weakly: listeners nothing else holds go
// (registrations made meanwhile drop their entries). The collector is
// conservative: a stray word (a register, a sanitizer's own records) may
// keep one or two of them a while longer, so several are registered; a
// registration that held them would keep every one.
TEST_F(LocalisationManagerTest, RegistrationDoesNotKeepAListenerAlive)
{
    constexpr int kForgotten = 16;
    auto manager = quarn::New<LocalisationManager>();
    AddForgottenListeners(manager, kForgotten);
    // Up to two survivors are accepted out of 16. Registrations that held their listeners would
    // leave all 16, far from this limit.
    EXPECT_TRUE(quarn::testing::CollectUntil([&] { return LiveListeners(manager) <= 2; }))
        << LiveListeners(manager) << " of " << kForgotten << " still alive";
    // Counted before the next registration, while the dead entries are still in the list.
    const int alive = LiveListeners(manager);

    // The next registration drops the dead ones.
    auto kept = quarn::New<CountingListener>();
    manager->AddListener(kept);
    const std::vector<const void*> targets = Targets(manager);
    // An upper limit and not an exact number, as a survivor may be collected in between. With 2
    // still alive there can be at most 3 entries.
    EXPECT_LE(int(targets.size()), alive + 1);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), nullptr), 0);
    // Dropping the dead entries does not disturb the order: the new one still goes to the end.
    EXPECT_EQ(targets.back(), kept.Get());
}

TEST_F(LocalisationManagerTest, SetCurrentTableTellsNoListener)
{
    auto manager = quarn::New<LocalisationManager>();
    auto listener = quarn::New<CountingListener>();
    manager->AddListener(listener);
    // This locale belongs to no loaded list. SetCurrentTable takes it all the same and, unlike
    // SetLocale, sends no notice.
    auto french = quarn::New<LocaleInfo>(quarn::Str("fr"));
    manager->SetCurrentTable(french);
    EXPECT_EQ(manager->GetCurrentTable().Get(), french.Get());
    EXPECT_EQ(listener->changes, 0);
}

TEST_F(LocalisationManagerTest, TheDeviceLanguagesChooseTheCurrentLocale)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> languages;
        const char* current;
    };
    // The list is searched in the device's order. For {"pt-BR", "ar-EG", "pl"} the first has no
    // table here, the second matches "ar", and "pl" is not reached. "xx-YY" does have a table, but
    // one without a display name, so the choice goes to the default.
    const std::vector<Case> cases = {
        {"no languages", {}, "en"},
        {"the first that matches", {"pt-BR", "ar-EG", "pl"}, "ar"},
        {"a language with a region and a script", {"zh-Hans-CN"}, "zh_CN"},
        {"none matches", {"de-DE", "ja"}, "en"},
        {"a locale without a display name is never chosen", {"xx-YY"}, "en"},
    };
    for (const Case& c : cases)
    {
        // Has to be set before Load, because loading reads the languages and picks the current
        // locale.
        s_DeviceLanguages = c.languages;
        Ref<LocalisationManager> manager = Load({{"L/en", Table("en", R"("displayName": "English", )")},
                                                 {"L/ar", Table("ar", R"("displayName": "Arabic", )")},
                                                 {"L/zh", Table("zh_CN", R"("displayName": "Chinese", )")},
                                                 {"L/xx", Table("xx")}},
                                                {"L/en", "L/ar", "L/zh", "L/xx"});
        EXPECT_EQ(Utf8(manager->GetCurrentLocaleName()), c.current) << c.name;
        EXPECT_EQ(Utf8(manager->currentName), c.current) << c.name;
        // The device's choice moves the current locale only. The default stays "en" and goes on
        // supplying missing texts.
        EXPECT_EQ(Utf8(manager->GetDefaultLocale()->GetName()), "en") << c.name;
    }
}

TEST_F(LocalisationManagerTest, DeviceLanguagesMatchOnLanguageAndFirstSubtag)
{
    // Two Chinese tables and a script-bearing "sr_Latn" make the matching depend on the second
    // part of a code. "fr" is the one table without a display name.
    Ref<LocalisationManager> manager = Load(
        {
            {"L/en", Table("en", R"("displayName": "English", )")},
            {"L/pt", Table("pt_BR", R"("displayName": "Português", )")},
            {"L/zh", Table("zh_CN", R"("displayName": "简体中文", )")},
            {"L/tw", Table("zh_TW", R"("displayName": "繁體中文", )")},
            {"L/no", Table("no", R"("displayName": "Norsk", )")},
            {"L/he", Table("he", R"("displayName": "עברית", )")},
            {"L/sr", Table("sr_Latn", R"("displayName": "Srpski", )")},
            {"L/fr", Table("fr")},
        },
        {"L/en", "L/pt", "L/zh", "L/tw", "L/no", "L/he", "L/sr", "L/fr"});
    struct Case
    {
        const char* code;
        const char* locale;  // null: none
    };
    // A code counts by its language and the part after it, with hyphen and underscore treated
    // alike. "sr-Latn-RS" is found as "sr_Latn" and its region is ignored. "en-GB" has no table of
    // its own and falls back to "en". Others need a mapping, since no table bears their name:
    // "zh-Hant" leads to "zh_TW", "nb" and "nn" to "no", "iw" to "he". A code with nothing before
    // the hyphen, like "-en", matches nothing.
    const std::vector<Case> cases = {
        {"en", "en"},
        {"en-GB", "en"},
        {"en_US", "en"},
        {"pt-BR", "pt_BR"},
        {"pt-PT", "pt_BR"},  // the bare language through the table
        {"pt", "pt_BR"},
        {"zh-Hans-CN", "zh_CN"},
        {"zh-Hant-TW", "zh_TW"},
        {"zh-Hant", "zh_TW"},
        {"zh-CN", "zh_CN"},
        {"zh", "zh_CN"},
        {"nb-NO", "no"},
        {"nn", "no"},
        {"iw-IL", "he"},
        {"sr-Latn-RS", "sr_Latn"},
        {"fr", nullptr},  // no display name
        {"de", nullptr},
        {"", nullptr},
        {"-en", nullptr},
        {"EN", nullptr},  // names are compared exactly
    };
    for (const Case& c : cases)
    {
        Ref<LocaleInfo> locale = manager->FindLocaleForLanguage(quarn::Str(c.code));
        // Both sides become "none" where there is no locale, so a missing one is compared as text
        // and not dereferenced.
        EXPECT_EQ(locale ? Utf8(locale->GetName()) : std::string("none"), c.locale ? c.locale : "none") << c.code;
    }
    EXPECT_FALSE(manager->FindLocaleForLanguage(nullptr));
}

TEST_F(LocalisationManagerTest, TheLocaleListAndItsQueries)
{
    // Sorted by name the list is ar, en, fr, so the indices 0 to 2 differ from the loading order.
    Ref<LocalisationManager> manager =
        Load({{"L/en", Table("en", R"("displayName": "English", )")}, {"L/fr", Table("fr")}, {"L/ar", Table("ar")}},
             {"L/en", "L/fr", "L/ar"});
    ASSERT_EQ(manager->GetLocaleCount(), 3);
    EXPECT_EQ(Utf8(manager->GetLocaleAt(0)->GetName()), "ar");
    EXPECT_EQ(Utf8(manager->GetLocaleAt(2)->GetName()), "fr");
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { manager->GetLocaleAt(3); }));
    EXPECT_EQ(manager->IndexOfLocale(manager->FindLocale(quarn::Str("en"))), 1);
    // A new locale with the same name is not the one in the list. The index is found by comparing
    // objects, not names.
    EXPECT_EQ(manager->IndexOfLocale(quarn::New<LocaleInfo>(quarn::Str("en"))), -1) << "by identity";
    EXPECT_EQ(manager->IndexOfLocale(nullptr), -1);
    EXPECT_TRUE(manager->IsLocaleSelectable(quarn::Str("en")));
    EXPECT_FALSE(manager->IsLocaleSelectable(quarn::Str("fr"))) << "no display name";
    // An unknown name is simply not selectable and raises nothing.
    EXPECT_FALSE(manager->IsLocaleSelectable(quarn::Str("de")));
    EXPECT_FALSE(quarn::New<LocalisationManager>()->GetCurrentLocaleName()) << "no current locale";
}

// A listener that keeps the locales it was told of, by name.
class NamingListener final : public quarn::Object, public Game::LocaleChangeListener
{
public:
    std::string heard;
    void OnLocaleChanged(Ref<LocaleInfo> locale) override
    {
        // Reads the locale without a null check, so a notice must always bring one. Repeated
        // notices of the same locale are written again and not merged.
        heard += (heard.empty() ? "" : " ") + Utf8(locale->GetName());
    }

    QUARN_CLASS("GameTests", NamingListener, quarn::Object) { QUARN_IMPLEMENTS(Game::LocaleChangeListener); }
};

TEST_F(LocalisationManagerTest, SetLocaleTellsTheLiveListenersInOrder)
{
    Ref<LocalisationManager> manager =
        Load({{"L/en", Table("en")}, {"L/ar", Table("ar")}, {"L/pl", Table("pl")}}, {"L/en", "L/ar", "L/pl"});
    auto first = quarn::New<NamingListener>();
    auto second = quarn::New<NamingListener>();
    // A plain object can be registered, but it cannot be told of changes.
    auto other = quarn::New<quarn::Object>();
    // Several forgotten listeners between them: the collector is
    // conservative, and a stray word may keep one or two a while longer.
    constexpr int kForgotten = 8;
    manager->AddListener(first);
    manager->AddListener(other);
    AddForgottenListeners(manager, kForgotten);
    manager->AddListener(second);
    // Three of the entries are held by this test, and two more are allowed for listeners that a
    // stray word keeps alive.
    ASSERT_TRUE(quarn::testing::CollectUntil([&] { return LiveListeners(manager) <= 3 + 2; }));

    manager->SetLocale(quarn::Str("ar"));
    EXPECT_EQ(Utf8(manager->GetCurrentLocaleName()), "ar");
    EXPECT_EQ(first->heard, "ar");
    EXPECT_EQ(second->heard, "ar");
    const std::vector<const void*> targets = Targets(manager);
    // Guards the access to the second entry further down.
    ASSERT_GE(targets.size(), 3u);
    EXPECT_LE(targets.size(), 5u) << "the collected ones are dropped";
    EXPECT_EQ(std::count(targets.begin(), targets.end(), nullptr), 0) << "the collected ones are dropped";
    EXPECT_EQ(targets.front(), first.Get());
    EXPECT_EQ(targets[1], other.Get()) << "the object that is no listener is kept";
    // Survivors may stand between the second entry and the last, so this one is found from the end
    // and not by a fixed index.
    EXPECT_EQ(targets.back(), second.Get());

    // SetLocale does not compare with the current locale first, so listeners hear of every
    // successful call.
    manager->SetLocale(quarn::Str("ar"));
    EXPECT_EQ(first->heard, "ar ar") << "the same locale again tells again";
    // Neither call finds a locale, so both the current one and what the listeners have heard stay
    // as they were.
    manager->SetLocale(quarn::Str("de"));
    manager->SetLocale(nullptr);
    EXPECT_EQ(Utf8(manager->GetCurrentLocaleName()), "ar") << "an unknown name changes nothing";
    EXPECT_EQ(first->heard, "ar ar") << "and tells nobody";
    manager->RemoveListener(first);
    manager->SetLocale(quarn::Str("pl"));
    EXPECT_EQ(first->heard, "ar ar");
    // The removed listener keeps its old record, while the remaining one hears of "pl" as well.
    EXPECT_EQ(second->heard, "ar ar pl");
}

TEST_F(LocalisationManagerTest, LoadingAgainReplacesTheTables)
{
    Ref<LocalisationManager> manager =
        Load({{"L/en", Table("en")}, {"L/ar", Table("ar", R"("font": "arabic", )")}}, {"L/en", "L/ar"});
    // The resource "L/ar" still exists but is no longer asked for. The second loading has to start
    // from empty lists: adding to the old ones would keep "ar", list "en" twice and leave the font
    // "arabic" behind.
    const std::vector<std::string_view> again = {"L/en"};
    ASSERT_TRUE(manager->LoadLocales(again));
    EXPECT_EQ(Names(manager), "en");
    EXPECT_EQ(Fonts(manager), "latin");
}

TEST_F(LocalisationManagerTest, LoadingEndsWithSetLocale)
{
    // Sets the resources directly instead of calling Load, because the listener has to be
    // registered before the loading begins. The display name is needed for the device language to
    // select "pl".
    EngineDouble::s_TextResources = {{"L/en", Table("en")}, {"L/pl", Table("pl", R"("displayName": "Polski", )")}};
    s_DeviceLanguages = {"pl-PL"};
    auto manager = quarn::New<LocalisationManager>();
    auto listener = quarn::New<NamingListener>();
    manager->AddListener(listener);
    const std::vector<std::string_view> names = {"L/en", "L/pl"};
    ASSERT_TRUE(manager->LoadLocales(names));
    // One notice in all: the default locale is not announced first and then replaced by the
    // device's choice.
    EXPECT_EQ(listener->heard, "pl");
}

}  // namespace GameTests::localisation_manager_tests

// Completes the two QUARN_CLASS declarations above. The macros stand outside the namespace, so the
// class names are written in full.
QUARN_DEFINE(GameTests::localisation_manager_tests::CountingListener);
QUARN_DEFINE(GameTests::localisation_manager_tests::NamingListener);
