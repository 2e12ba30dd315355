// The locale tables and map themes the game ships, built into the player's
// data the way the project's build description builds them (its entries for
// the locale and theme content and the files under Assets/Game/Locales and
// Assets/Game/Themes, checked by the game's loaders as the data is built),
// loaded in the running player from the engine's text resources.

#include <rapidjson/document.h>

#include <filesystem>
#include <string>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/LocaleDataKeys.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

namespace fs = std::filesystem;
using Game::LocaleInfo;
using Game::LocalisationManager;
using quarn::Ref;

// Each path is relative to the assets folder and does two jobs: it must equal an entry's "content"
// in Build.json character for character, and its parent folder is the one whose files are copied.
constexpr const char* kContentFiles[] = {"Game/Locales/Locales.json", "Game/Themes/Themes.json"};

// The build description's entries for the locale and theme content, with
// every file of their folders.
player_test_data::ExtraContent ShippedLocalesAndThemes()
{
    const fs::path assets(OMBRA_ASSETS_FOLDER);
    player_test_data::ExtraContent content;
    rapidjson::Document build;
    build.Parse(player_test_data::ReadText(assets / "Build.json").c_str());
    EXPECT_TRUE(build.IsObject() && build.HasMember("files") && build["files"].IsArray());
    for (const char* contentFile : kContentFiles)
    {
        bool built = false;
        for (const rapidjson::Value& entry : build["files"].GetArray())
        {
            if (entry["content"].GetString() != std::string(contentFile))
                continue;
            // Adds one JSON object with a trailing comma, so that entries can follow one another:
            // {"output": "...", "content": "Game/Locales/Locales.json"}, for the first path. The
            // names go in without escaping, so neither may hold a quote or a backslash.
            content.files += std::string(R"({"output": ")") + entry["output"].GetString() + R"(", "content": ")" +
                             contentFile + R"("},)";
            // The loop goes on after a match, so a content file listed with several outputs gets
            // an entry for each.
            built = true;
        }
        EXPECT_TRUE(built) << "Build.json builds no data file from " << contentFile;
        const fs::path folder = (assets / contentFile).parent_path();
        // Takes the direct children only, in no particular order, and the content file itself is
        // among them. Stored paths are made relative to the assets folder again, the form
        // kContentFiles uses.
        for (const fs::directory_entry& file : fs::directory_iterator(folder))
            content.assets.emplace_back(fs::relative(file.path(), assets).string(),
                                        player_test_data::ReadText(file.path()));
    }
    return content;
}

class LocalisationInPlayer : public GamePlayerTest
{
public:
    // GoogleTest calls this once before the suite's first test, so both tests read the same built
    // data.
    static void SetUpTestSuite() { BuildSuiteData(ShippedLocalesAndThemes()); }

protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        // The choice of the current locale does not follow the machine's.
        m_Installed = Game::g_PreferredLanguages;
        // The old value is saved first because this is a process-wide global: without the restore
        // in TearDown, later tests would run with the empty source too.
        Game::g_PreferredLanguages = {};
    }
    void TearDown() override
    {
        Game::g_PreferredLanguages = m_Installed;
        GamePlayerTest::TearDown();
    }

    Game::PreferredLanguageSource m_Installed;
};

// Puts one space between the texts in list order, so comparing the result checks the order as well
// as the content. An empty list gives an empty string.
std::string Join(const Ref<quarn::List<Ref<quarn::String>>>& texts)
{
    std::string out;
    for (const Ref<quarn::String>& text : *texts)
        out += (out.empty() ? "" : " ") + Utf8(text);
    return out;
}

TEST_F(LocalisationInPlayer, LoadsTheShippedTables)
{
    auto manager = quarn::New<LocalisationManager>();
    ASSERT_TRUE(manager->LoadLocales());
    ASSERT_EQ(manager->locales->Count(), static_cast<std::int32_t>(Game::LocaleDataKeys::kLocaleResourceNames.size()))
        << "every table of the list is a resource";
    std::string names;
    for (const Ref<LocaleInfo>& locale : *manager->locales)
        names += (names.empty() ? "" : " ") + Utf8(locale->GetName());
    EXPECT_EQ(names, "ar en pl zh_CN");
    // Three names for four locales: the list does not hold one entry per locale.
    EXPECT_EQ(Join(manager->GetFontNames()), "latin arabic cjk");

    Ref<LocaleInfo> english = manager->FindLocale(quarn::Str("en"));
    ASSERT_TRUE(english);
    // Get() compares addresses, so the default and the current table must be the very object
    // FindLocale returned, not an equal one. English is current here with the preferred languages
    // emptied in SetUp.
    EXPECT_EQ(manager->GetDefaultLocale().Get(), english.Get());
    EXPECT_EQ(manager->GetCurrentTable().Get(), english.Get());
    EXPECT_FALSE(english->IsRightToLeft());
    EXPECT_EQ(Utf8(english->FontName()), "latin");

    Ref<LocaleInfo> arabic = manager->FindLocale(quarn::Str("ar"));
    ASSERT_TRUE(arabic);
    EXPECT_TRUE(arabic->IsRightToLeft());
    EXPECT_EQ(Utf8(arabic->FontName()), "arabic");
    EXPECT_EQ(Utf8(arabic->GetDisplayName()), "العربية");

    Ref<LocaleInfo> chinese = manager->FindLocale(quarn::Str("zh_CN"));
    ASSERT_TRUE(chinese);
    EXPECT_FALSE(chinese->IsRightToLeft());
    EXPECT_EQ(Utf8(chinese->FontName()), "cjk");
    EXPECT_TRUE(chinese->HasLineBreakClasses());
    for (const Ref<LocaleInfo>& locale : *manager->locales)
        EXPECT_TRUE(locale->HasDisplayName()) << Utf8(locale->GetName()) << " can be chosen";

    Ref<LocaleInfo> polish = manager->FindLocale(quarn::Str("pl"));
    ASSERT_TRUE(polish);
    // Reads a real text through the Polish table, which a check of names and counts alone would
    // not reach.
    EXPECT_EQ(Utf8(polish->Format(Game::StringKey::FromTextId(Game::TextId::Play)).text), "Graj");
    // A language tag with a region, "pl-PL", must find the locale named plain "pl"; FindLocale
    // above is given the exact names.
    EXPECT_EQ(manager->FindLocaleForLanguage(quarn::Str("pl-PL")).Get(), polish.Get());
}

TEST_F(LocalisationInPlayer, LoadsTheShippedThemes)
{
    auto catalogue = quarn::New<Game::ThemeCatalogue>();
    ASSERT_TRUE(catalogue->Load());
    // The count must equal the length of the compiled-in name list, so a name added there needs
    // its theme among the shipped files.
    EXPECT_EQ(catalogue->themes->Count(), static_cast<std::int32_t>(Game::MapDataKeys::kThemeResourceNames.size()));
    ASSERT_TRUE(catalogue->GetDefaultTheme());
    EXPECT_EQ(Utf8(catalogue->GetDefaultTheme()->GetId()), Game::MapDataKeys::kDefaultThemeId);
    EXPECT_TRUE(catalogue->Find(quarn::Str(Game::MapDataKeys::kReferenceThemeId)));
    ASSERT_TRUE(catalogue->GetOverrideTheme());
    EXPECT_GT(catalogue->GetOverrideTheme()->GetLineColourCount(), 0);
}

}  // namespace
}  // namespace GameTests
