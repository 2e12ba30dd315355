// The locale tables the game ships, built into the player's data the way the
// project's build description builds them (its entry for the locale content
// and the files under Assets/Game/Locales), loaded in the running player
// from the engine's text resources.

#include <rapidjson/document.h>

#include <filesystem>
#include <string>

#include "Game/App/Json/LocaleDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Tests/Support/GamePlayer.h"

namespace GameTests
{
namespace
{

namespace fs = std::filesystem;
using Game::LocaleInfo;
using Game::LocalisationManager;
using quarn::Ref;

constexpr const char* kLocaleContent = "Game/Locales/Locales.json";

// The build description's entry for the locale content, with every file of
// the locale folder.
player_test_data::ExtraContent ShippedLocales()
{
    const fs::path assets(OMBRA_ASSETS_FOLDER);
    player_test_data::ExtraContent content;
    rapidjson::Document build;
    build.Parse(player_test_data::ReadText(assets / "Build.json").c_str());
    EXPECT_TRUE(build.IsObject() && build.HasMember("files") && build["files"].IsArray());
    for (const rapidjson::Value& entry : build["files"].GetArray())
        if (entry["content"].GetString() == std::string(kLocaleContent))
            content.files = std::string(R"({"output": ")") + entry["output"].GetString() + R"(", "content": ")" +
                            kLocaleContent + R"("},)";
    EXPECT_FALSE(content.files.empty()) << "Build.json builds no data file from " << kLocaleContent;
    for (const fs::directory_entry& file : fs::directory_iterator(assets / "Game/Locales"))
        content.assets.emplace_back("Game/Locales/" + file.path().filename().string(),
                                    player_test_data::ReadText(file.path()));
    return content;
}

class LocalisationInPlayer : public GamePlayerTest
{
public:
    static void SetUpTestSuite() { BuildSuiteData(ShippedLocales()); }
};

std::string Utf8(const Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : std::string("<null>");
}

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
    EXPECT_EQ(names, "ar en zh_CN");
    EXPECT_EQ(Join(manager->GetFontNames()), "latin arabic cjk");

    Ref<LocaleInfo> english = manager->FindLocale(quarn::Str("en"));
    ASSERT_TRUE(english);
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
}

}  // namespace
}  // namespace GameTests
