// ThemeCatalogue::Load over engine text resources (the test's stand-ins):
// themes filed by id, the ones skipped with a warning or a report, the
// default theme and its stand-in, the override theme, Get and Find.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::theme_catalogue_tests
{

using Game::MapTheme;
using Game::ThemeCatalogue;
using quarn::Ref;

// Loads theme catalogues from text resources held by the engine double and checks which themes are
// filed, what is logged and which theme becomes the default. Theme builds the smallest text that
// loads, one id and one line colour; the tests put such texts in the resource table under a path
// and hand the paths to Load. The table has to be filled before Load runs, and the order of the
// paths matters, because it decides the order of the reports, which of two equal ids is kept and
// which theme stands in for a default.
std::string Theme(const std::string& id)
{
    return R"({"id": ")" + id + R"(", "lines": [{"colour": [1, 2, 3]}]})";
}

class ThemeCatalogueTest : public ::testing::Test
{
protected:
    // The resource table is static, so it is reset both before and after each test: nothing from
    // an earlier test gets in, and nothing leaks out to later ones.
    ThemeCatalogueTest() { EngineDouble::Reset(); }
    ~ThemeCatalogueTest() override { EngineDouble::Reset(); }

    static std::string Ids(const Ref<ThemeCatalogue>& catalogue)
    {
        std::vector<std::string> ids;
        for (auto entry : *catalogue->themes)
            ids.push_back(Utf8(entry.key));
        // Sorting makes the result independent of the order in which the map hands out its
        // entries.
        std::sort(ids.begin(), ids.end());
        std::string out;
        for (const std::string& id : ids)
            out += (out.empty() ? "" : " ") + id;
        return out;
    }
};

TEST_F(ThemeCatalogueTest, FilesEveryThemeAndSkipsTheFaultyOnesWithOneReportEach)
{
    // Each faulty text fails for one reason of its own. The one without an id has an empty list of
    // lines, which is acceptable, so the id is all it lacks.
    EngineDouble::s_TextResources = {
        {"T/default", Theme("default")},
        {"T/harbour", Theme("harbour")},
        {"T/list", "[1, 2]"},
        {"T/cut", R"({"id": "cut", "lines": [)"},
        {"T/noLines", R"({"id": "bare"})"},
        {"T/noId", R"({"lines": []})"},
        {"T/again", Theme("harbour")},
        {"T/override", R"({"lines": [{"colour": [9, 9, 9]}]})"},
    };
    // "T/missing" has no entry in the table. "T/again" comes after "T/harbour" and has the same
    // id, so the earlier theme stays. The override theme is not in this list, as Load takes its
    // path separately.
    const std::vector<std::string_view> names = {"T/default", "T/missing", "T/harbour", "T/list",
                                                 "T/cut",     "T/noLines", "T/noId",    "T/again"};
    LogCapture log;
    auto catalogue = quarn::New<ThemeCatalogue>();
    // Load still answers true although six of the eight names are skipped: a faulty theme does not
    // stop the ones after it.
    EXPECT_TRUE(catalogue->Load(names, "T/override"));
    EXPECT_EQ(Ids(catalogue), "default harbour");
    // The whole log is compared, so an extra line would fail as well. MapTheme::FromJson logs its
    // own error for a theme without lines, and that text must not appear beside the catalogue's
    // report.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "The map theme \"T/missing\" is missing",
                  "The map theme \"T/list\" is skipped: it is not a JSON object",
                  "The map theme \"T/cut\" is skipped: System.IO.EndOfStreamException: The JSON text ended where a "
                  "character was needed.",
                  "The map theme \"T/noLines\" is skipped: it has no line colours",
                  "The map theme \"T/noId\" is skipped: it has no id",
                  "The map theme \"T/again\" is skipped: its id \"harbour\" is an earlier theme's",
              }));
    // A resource that is not there is a warning, while one that is there but cannot be used is an
    // error.
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
    EXPECT_EQ(log.Lines()[1].type, OmbraEngine::LogType::Error);

    EXPECT_EQ(catalogue->GetDefaultTheme().Get(), catalogue->Get(quarn::Str("default")).Get());
    ASSERT_TRUE(catalogue->GetOverrideTheme());
    EXPECT_FALSE(catalogue->GetOverrideTheme()->GetId()) << "the override theme needs no id";
    // The override theme's id is null, and Find answers null for a null key instead of raising an
    // exception.
    EXPECT_FALSE(catalogue->Find(catalogue->GetOverrideTheme()->GetId())) << "and is not filed";
    EXPECT_EQ(catalogue->GetOverrideTheme()->GetLineColourCount(), 1);
}

TEST_F(ThemeCatalogueTest, WithoutTheDefaultThemeTheFirstOneStandsIn)
{
    EngineDouble::s_TextResources = {{"T/b", Theme("b")}, {"T/a", Theme("a")}};
    LogCapture log;
    auto catalogue = quarn::New<ThemeCatalogue>();
    const std::vector<std::string_view> names = {"T/b", "T/a"};
    catalogue->Load(names, "T/none");
    ASSERT_TRUE(catalogue->GetDefaultTheme());
    EXPECT_EQ(Utf8(catalogue->GetDefaultTheme()->GetId()), "b");
    EXPECT_FALSE(catalogue->GetOverrideTheme());
    // The order of the two reports is part of the check: the default theme is settled before the
    // override theme is looked up.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "The default map theme \"default\" is not among the themes: the first theme, \"b\", "
                               "is the default",
                               "The map theme \"T/none\" is missing",
                           }));

    // With no names there is no first theme to fall back on, so the default stays null and Load
    // reports that in different words.
    auto none = quarn::New<ThemeCatalogue>();
    none->Load(std::vector<std::string_view>{}, "T/none");
    EXPECT_FALSE(none->GetDefaultTheme());
    const std::vector<std::string> texts = log.Texts();
    // The same capture still holds the reports of the first catalogue, so the text is searched for
    // instead of comparing the whole log.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "The default map theme \"default\" is not among the themes: there is none"),
              texts.end());
}

TEST_F(ThemeCatalogueTest, GetRaisesForAnUnknownIdFindAnswersNull)
{
    EngineDouble::s_TextResources = {{"T/default", Theme("default")}};
    auto catalogue = quarn::New<ThemeCatalogue>();
    catalogue->Load(std::vector<std::string_view>{"T/default"}, "T/none");
    EXPECT_TRUE(catalogue->Get(quarn::Str("default")));
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { catalogue->Get(quarn::Str("harbour")); }));
    // Null is treated like any id that is not filed: Get raises the same exception for it, and
    // Find below answers null.
    EXPECT_TRUE(Raises<quarn::KeyNotFoundException>([&] { catalogue->Get(nullptr); }));
    EXPECT_FALSE(catalogue->Find(quarn::Str("harbour")));
    EXPECT_FALSE(catalogue->Find(nullptr));
    EXPECT_EQ(ThemeCatalogue::GetInstance().Get(), ThemeCatalogue::GetInstance().Get());
}

}  // namespace GameTests::theme_catalogue_tests
