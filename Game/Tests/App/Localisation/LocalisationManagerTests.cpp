// LocalisationManager::LoadLocales over engine text resources (the test's
// stand-ins): the order the locales are kept in, the fonts they name, the
// tables that are skipped and the ones that stop the loading, the current
// and default locales, and FindLocale.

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

class LocalisationManagerTest : public ::testing::Test
{
protected:
    LocalisationManagerTest() { EngineDouble::Reset(); }
    ~LocalisationManagerTest() override { EngineDouble::Reset(); }

    // A fresh manager that loaded the given resources, in that order, from
    // the given tables (a name without a table is a missing resource).
    Ref<LocalisationManager> Load(const std::map<std::string, std::string>& tables,
                                  const std::vector<std::string_view>& names)
    {
        for (const auto& [name, json] : tables)
            EngineDouble::s_TextResources[name] = json;
        auto manager = quarn::New<LocalisationManager>();
        EXPECT_TRUE(manager->LoadLocales(names));
        return manager;
    }

    static std::string Table(const std::string& id, const std::string& extra = "")
    {
        return R"({"id": ")" + id + R"(", )" + extra + R"("texts": {}})";
    }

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
    Ref<LocalisationManager> manager = Load(
        {
            {"L/en", Table("en")},
            {"L/noId", R"({"texts": {}})"},
            {"L/noTexts", R"({"id": "fi"})"},
            {"L/off", Table("sv", R"("enabled": false, "font": "nordic", )")},
        },
        {"L/missing", "L/en", "L/noId", "L/noTexts", "L/off"});
    EXPECT_EQ(Names(manager), "en");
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
    EXPECT_EQ(Names(manager), "en en");
    EXPECT_EQ(Utf8(manager->FindLocale(quarn::Str("en"))->GetDisplayName()), "second");
}

TEST_F(LocalisationManagerTest, TheDefaultLocaleIsCurrentAndSuppliesTheRest)
{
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
    LogCapture log;
    Ref<LocalisationManager> manager = Load({{"L/ar", Table("ar")}}, {"L/ar"});
    EXPECT_EQ(Names(manager), "ar");
    EXPECT_FALSE(manager->GetDefaultLocale());
    EXPECT_FALSE(manager->GetCurrentTable());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[0].text,
              "The default locale \"en\" is not among the locale tables: texts other locales lack show their ids");
}

TEST_F(LocalisationManagerTest, ATableThatIsNoObjectOrNamesNoMemberStopsTheLoading)
{
    EngineDouble::s_TextResources = {{"L/en", Table("en")},
                                     {"L/list", "[1, 2]"},
                                     {"L/fr", Table("fr")},
                                     {"L/bad", Table("de", R"("pluralRule": "Dual", )")}};
    auto manager = quarn::New<LocalisationManager>();
    const std::vector<std::string_view> listFirst = {"L/en", "L/list", "L/fr"};
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { manager->LoadLocales(listFirst); }));
    EXPECT_EQ(Names(manager), "en") << "the tables read before it stay";

    auto other = quarn::New<LocalisationManager>();
    const std::vector<std::string_view> badFirst = {"L/bad", "L/fr"};
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { other->LoadLocales(badFirst); }));
    EXPECT_EQ(Names(other), "");
}

TEST_F(LocalisationManagerTest, FindLocaleComparesNamesExactly)
{
    Ref<LocalisationManager> manager = Load({{"L/en", Table("en")}, {"L/zh", Table("zh_CN")}}, {"L/en", "L/zh"});
    EXPECT_TRUE(manager->FindLocale(quarn::Str("zh_CN")));
    EXPECT_FALSE(manager->FindLocale(quarn::Str("EN")));
    EXPECT_FALSE(manager->FindLocale(quarn::Str("zh")));
    EXPECT_FALSE(manager->FindLocale(nullptr));
    EXPECT_FALSE(quarn::New<LocalisationManager>()->FindLocale(quarn::Str("en"))) << "nothing before loading";
    EXPECT_EQ(LocalisationManager::GetInstance().Get(), LocalisationManager::GetInstance().Get());
}

// A listener that counts the changes it was told of.
class CountingListener final : public quarn::Object, public Game::LocaleChangeListener
{
public:
    std::int32_t changes = 0;
    void OnLocaleChanged(Ref<LocaleInfo>) override { ++changes; }

    QUARN_CLASS("GameTests", CountingListener, quarn::Object) { QUARN_IMPLEMENTS(Game::LocaleChangeListener); }
};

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
    for (int i = 0; i < count; ++i)
        manager->AddListener(quarn::New<CountingListener>());
}

int LiveListeners(const Ref<LocalisationManager>& manager)
{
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
    EXPECT_TRUE(quarn::testing::CollectUntil([&] { return LiveListeners(manager) <= 2; }))
        << LiveListeners(manager) << " of " << kForgotten << " still alive";
    const int alive = LiveListeners(manager);

    // The next registration drops the dead ones.
    auto kept = quarn::New<CountingListener>();
    manager->AddListener(kept);
    const std::vector<const void*> targets = Targets(manager);
    EXPECT_LE(int(targets.size()), alive + 1);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), nullptr), 0);
    EXPECT_EQ(targets.back(), kept.Get());
}

TEST_F(LocalisationManagerTest, SetCurrentTableTellsNoListener)
{
    auto manager = quarn::New<LocalisationManager>();
    auto listener = quarn::New<CountingListener>();
    manager->AddListener(listener);
    auto french = quarn::New<LocaleInfo>(quarn::Str("fr"));
    manager->SetCurrentTable(french);
    EXPECT_EQ(manager->GetCurrentTable().Get(), french.Get());
    EXPECT_EQ(listener->changes, 0);
}

}  // namespace GameTests::localisation_manager_tests

QUARN_DEFINE(GameTests::localisation_manager_tests::CountingListener);
