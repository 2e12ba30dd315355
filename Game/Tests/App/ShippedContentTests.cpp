// The locale tables, map themes and achievements the game ships
// (Assets/Game/Locales, Themes, Achievements, as their content files offer
// them as resources), read
// by the game's own loaders: every document loads without a report, the
// checks the data builder runs accept each of them, every text exists in
// the translated locales with the forms its plural rule needs, the
// placeholders its English text has and glyphs its locale's font draws, and
// the themes give the catalogue what the game asks of it. The checks
// themselves refuse faulty documents.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Game/App/ContentChecks.h"
#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/AchievementDataKeys.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/LocaleDataKeys.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Json/TuningDataKeys.h"
#include "Game/App/Localisation/ArabicShaper.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::shipped_content_tests
{

namespace fs = std::filesystem;
namespace Keys = Game::LocaleDataKeys;
using Game::JsonAccess;
using Game::JsonDict;
using Game::JsonList;
using Game::LocaleInfo;
using Game::LocalisationManager;
using Game::StringKey;
using Game::TextId;
using quarn::Ref;
using quarn::Str;

// The file is opened in binary mode so that its bytes arrive without newline translation. A file
// that cannot be opened gives an empty string and no error here, so a wrong path shows up later,
// as a text that fails to parse or to pass its check.
std::string ReadAsset(const std::string& path)
{
    std::ifstream file(fs::path(OMBRA_ASSETS_FOLDER) / path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

Ref<JsonDict> ParseAsset(const std::string& path)
{
    return JsonAccess::AsDict(JsonAccess::TryParse(Str(ReadAsset(path))));
}

// One object of a content file: its resource, its file and its check.
struct ShippedDocument
{
    std::string resource;
    // Path below the assets folder, taken from the object's "text" entry and handed to ReadAsset
    // as it stands.
    std::string file;
    // Full name of the checking method with its assembly in brackets, the form in which RunCheck
    // looks it up.
    std::string check;
};

// A content file that does not parse is reported and yields an empty list, so the callers' loops
// go on to the next one. EXPECT is used because a fatal assertion can only stand in a function
// that returns nothing.
std::vector<ShippedDocument> Documents(const std::string& contentFile)
{
    std::vector<ShippedDocument> documents;
    Ref<JsonDict> content = ParseAsset(contentFile);
    EXPECT_TRUE(content) << contentFile;
    if (!content)
        return documents;
    Ref<JsonList> objects = content->GetList(Str("objects"));
    for (std::int32_t i = 0; i < objects->Count(); ++i)
    {
        Ref<JsonDict> object = objects->GetDict(i);
        documents.push_back({Utf8(object->GetString(Str("resource"))), Utf8(object->GetString(Str("text"))),
                             Utf8(object->GetString(Str("check")))});
    }
    return documents;
}

// The check a content object names, run on a text.
Ref<quarn::String> RunCheck(const std::string& check, const Ref<quarn::String>& text)
{
    using Check = Ref<quarn::String> (*)(Ref<quarn::String>);
    // The names are compared whole, assembly prefix included. A content file that names a further
    // check needs an entry here as well, or its documents fail.
    const std::pair<const char*, Check> checks[] = {
        {"[Game.dll]Game.ContentChecks::CheckLocaleTable", &Game::ContentChecks::CheckLocaleTable},
        {"[Game.dll]Game.ContentChecks::CheckMapTheme", &Game::ContentChecks::CheckMapTheme},
        {"[Game.dll]Game.ContentChecks::CheckOverrideTheme", &Game::ContentChecks::CheckOverrideTheme},
        {"[Game.dll]Game.ContentChecks::CheckGameTuning", &Game::ContentChecks::CheckGameTuning},
        {"[Game.dll]Game.ContentChecks::CheckAchievementCatalogue", &Game::ContentChecks::CheckAchievementCatalogue},
    };
    for (const auto& [name, run] : checks)
        if (check == name)
            return run(text);
    // The answer for an unknown name is a text and not null, so the caller takes it for a refusal
    // and prints the name.
    return Str("no such check: " + check);
}

// The placeholders of a text ("{Number}" gives "Number").
std::set<std::string> Placeholders(const std::string& text)
{
    std::set<std::string> names;
    // Each search starts one past the last opening brace, and a brace that is never closed adds
    // nothing. The set keeps a repeated placeholder once.
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1))
    {
        const std::size_t close = text.find('}', open);
        if (close != std::string::npos)
            names.insert(text.substr(open + 1, close - open - 1));
    }
    return names;
}

std::string WithoutPlaceholders(std::string text)
{
    // The search starts over after each cut because the text has shrunk. In "in {Number} s" the
    // braces stand at 3 and 10, so eight characters go and "in  s" is left.
    for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{'))
        text.erase(open, text.find('}', open) - open + 1);
    return text;
}

// The number of forms a plural rule chooses from.
std::int32_t FormCount(const Ref<LocaleInfo>& locale)
{
    std::int32_t forms = 1;
    // A locale only tells the index for a given number, so the count is found by trying 0 to 1000
    // and taking the highest index plus one. A rule that gives 0 for one and 1 for the rest has
    // two forms.
    for (std::int32_t n = 0; n <= 1000; ++n)
        forms = std::max(forms, locale->GetPluralIndex(n) + 1);
    return forms;
}

std::vector<std::string> Forms(const Ref<LocaleInfo>& locale, const Keys::TextIdName& id)
{
    std::vector<std::string> forms;
    // Find gives a pointer to the stored reference, or null when the table lacks the id, hence the
    // double dereference below. An id without an entry comes back as an empty vector, which the
    // callers read as a missing text.
    if (Ref<LocaleInfo::TextForms>* found = locale->texts->Find(id.value))
        for (const Ref<quarn::String>& form : **found)
            forms.push_back(Utf8(form));
    return forms;
}

// The characters each locale font of the font list draws.
std::map<std::string, std::u16string> FontCharacters()
{
    std::map<std::string, std::u16string> fonts;
    Ref<JsonList> list = ParseAsset("Game/Fonts/FontList.json")->GetList(Str("localeFonts"));
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<JsonDict> font = list->GetDict(i);
        // The reference points into the map, so the ranges and the text files below both append to
        // the same font's entry.
        std::u16string& characters = fonts[Utf8(font->GetString(Str("name")))];
        Ref<JsonList> ranges = font->GetList(Str("characters"));
        for (std::int32_t r = 0; r < ranges->Count(); ++r)
        {
            const std::string range = Utf8(ranges->GetString(r));
            // A range is four hexadecimal digits, or two such groups with one character between
            // them. "0020-007E" gives 0x20 to 0x7E, both ends included, and "00A0" gives that
            // single character.
            const unsigned first = std::stoul(range.substr(0, 4), nullptr, 16);
            const unsigned last = range.size() > 4 ? std::stoul(range.substr(5, 4), nullptr, 16) : first;
            // The counter is wider than char16_t on purpose: a 16-bit one would wrap at FFFF and
            // never pass a range that ends there.
            for (unsigned c = first; c <= last; ++c)
                characters += static_cast<char16_t>(c);
        }
        // The "texts" list is optional. It names files below Game/Fonts, and every character found
        // in them counts as drawable.
        if (Ref<JsonList> texts = font->GetList(Str("texts")))
            for (std::int32_t t = 0; t < texts->Count(); ++t)
                characters += quarn::Utf8ToUtf16(ReadAsset("Game/Fonts/" + Utf8(texts->GetString(t))));
    }
    return fonts;
}

// Puts the shipped files into the engine double under their resource names, so that the game's
// loaders find them as they would in the game. The tuning document is not among them; its check
// reads the file directly.
class ShippedContent : public ::testing::Test
{
protected:
    // The installed language source is saved in the initialiser list, which runs before the body
    // clears it.
    ShippedContent() : m_Installed(Game::g_PreferredLanguages)
    {
        EngineDouble::Reset();
        Game::g_PreferredLanguages = {};
        for (const char* content :
             {"Game/Locales/Locales.json", "Game/Themes/Themes.json", "Game/Achievements/Achievements.json"})
            for (const ShippedDocument& document : Documents(content))
                EngineDouble::s_TextResources[document.resource] = ReadAsset(document.file);
    }
    // Runs also when a test ends early on a fatal assertion, so neither the double's resources nor
    // the cleared language source reach the next test.
    ~ShippedContent() override
    {
        EngineDouble::Reset();
        Game::g_PreferredLanguages = m_Installed;
    }

    Game::PreferredLanguageSource m_Installed;
};

TEST_F(ShippedContent, EveryDocumentPassesItsCheck)
{
    std::set<std::string> resources;
    for (const char* content : {"Game/Locales/Locales.json", "Game/Themes/Themes.json", "Game/Tuning/Tuning.json",
                                "Game/Achievements/Achievements.json"})
    {
        for (const ShippedDocument& document : Documents(content))
        {
            EXPECT_FALSE(document.check.empty()) << document.file << " is checked when the data is built";
            // A check returns null for a document it accepts, which Utf8 writes as "<null>". Any
            // other text is the reason for the refusal and appears in the failure.
            EXPECT_EQ(Utf8(RunCheck(document.check, Str(ReadAsset(document.file)))), "<null>") << document.file;
            resources.insert(document.resource);
        }
    }
    // The game's side of the comparison is built from the name lists its loaders use. As whole
    // sets are compared, a resource missing on either side fails, so a new document must be added
    // both to its content file and to the key list.
    std::set<std::string> listed(Keys::kLocaleResourceNames.begin(), Keys::kLocaleResourceNames.end());
    listed.insert(Game::MapDataKeys::kThemeResourceNames.begin(), Game::MapDataKeys::kThemeResourceNames.end());
    listed.insert(std::string(Game::MapDataKeys::kOverrideThemeResource));
    listed.insert(std::string(Game::TuningDataKeys::kResourceName));
    listed.insert(Game::AchievementDataKeys::kResourceNames.begin(), Game::AchievementDataKeys::kResourceNames.end());
    EXPECT_EQ(resources, listed) << "the game reads every document shipped, and ships every one it reads";
}

TEST_F(ShippedContent, TheLocaleTablesLoadWithEveryTextInEveryTranslation)
{
    // The capture has to exist before the loading starts, or the reports made during it would be
    // missed.
    LogCapture log;
    auto manager = quarn::New<LocalisationManager>();
    ASSERT_TRUE(manager->LoadLocales());
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
    std::string names;
    // The names are joined in the manager's own order, so the expectation fixes the order of the
    // locales as well as which there are.
    for (const Ref<LocaleInfo>& locale : *manager->locales)
        names += (names.empty() ? "" : " ") + Utf8(locale->GetName());
    EXPECT_EQ(names, "ar en pl zh_CN");

    Ref<LocaleInfo> english = manager->FindLocale(Str("en"));
    const std::map<std::string, std::u16string> fonts = FontCharacters();
    // English is also measured against itself, which checks that it has as many forms as its own
    // plural rule needs. Chinese is left out because its table holds no texts; the end of the test
    // covers it.
    for (const char* name : {"en", "ar", "pl"})
    {
        Ref<LocaleInfo> locale = manager->FindLocale(Str(name));
        ASSERT_TRUE(locale) << name;
        EXPECT_TRUE(locale->HasDisplayName()) << name;
        // A font name absent from the font list makes at() throw, which fails the test at once.
        const std::u16string& drawable = fonts.at(Utf8(locale->FontName()));
        const std::int32_t formCount = FormCount(locale);
        for (const Keys::TextIdName& id : Keys::kTextIdNames)
        {
            const std::vector<std::string> forms = Forms(locale, id);
            const std::vector<std::string> englishForms = Forms(english, id);
            ASSERT_FALSE(forms.empty()) << name << " lacks " << id.name;
            // Whether a text is counted is decided by the English table alone. If English has
            // several forms, a locale whose rule yields three indexes must give exactly three; if
            // English has one form, every locale must give exactly one.
            const bool counted = englishForms.size() > 1;
            EXPECT_EQ(static_cast<std::int32_t>(forms.size()), counted ? formCount : 1)
                << name << " " << id.name << ": the forms its plural rule chooses from";
            // The English placeholders are gathered over all forms, as a single form need not hold
            // them all. The test runs one way only: a translation may drop a placeholder, as the
            // Arabic form for two seconds shows no number, but may not bring in a new one.
            std::set<std::string> englishPlaceholders;
            for (const std::string& form : englishForms)
                for (const std::string& placeholder : Placeholders(form))
                    englishPlaceholders.insert(placeholder);
            for (const std::string& form : forms)
            {
                EXPECT_FALSE(form.empty()) << name << " " << id.name;
                for (const std::string& placeholder : Placeholders(form))
                    EXPECT_TRUE(englishPlaceholders.count(placeholder))
                        << name << " " << id.name << " has {" << placeholder << "}";
                // The font must draw what reaches the screen, so the text is shaped before its
                // characters are looked up. Placeholder names are cut out first, since they are
                // replaced and never shown. The values put in their place are not looked at here.
                const std::u16string shown(
                    Game::ArabicShaper::GetInstance()->Shape(Str(WithoutPlaceholders(form)))->View());
                for (char16_t c : shown)
                    EXPECT_NE(drawable.find(c), std::u16string::npos)
                        << name << " " << id.name << ": U+" << std::hex << static_cast<int>(c) << " is not in the font "
                        << Utf8(locale->FontName());
            }
        }
    }
    // Only the English placeholders need this look-up. Those of the translations were held to the
    // English ones above, so they are known names too.
    for (const Keys::TextIdName& id : Keys::kTextIdNames)
        for (const std::string& form : Forms(english, id))
            for (const std::string& placeholder : Placeholders(form))
            {
                bool known = false;
                for (const Keys::TextParamName& param : Keys::kTextParamNames)
                    known = known || param.name == placeholder;
                EXPECT_TRUE(known) << id.name << ": {" << placeholder << "} is no placeholder name";
            }
    EXPECT_EQ(manager->FindLocale(Str("zh_CN"))->texts->Count(), 0) << "the Chinese table gives every text way";
}

TEST_F(ShippedContent, TheTranslationsFormCountsAndNumbersAsTheirLanguages)
{
    auto manager = quarn::New<LocalisationManager>();
    ASSERT_TRUE(manager->LoadLocales());
    struct Case
    {
        const char* locale;
        std::int32_t seconds;
        const char* text;
    };
    // The Polish rows cover three forms: 1, then 3 and 22, then 5, 12 and 25, where 12 does not
    // follow 22 although both end in 2. In Arabic 1 and 2 are words without a digit. Minutes are
    // whole: 150 seconds give 2, and 60000000 give 1000000, grouped by spaces.
    const std::vector<Case> cases = {
        {"en", 1, "1 second"},    {"en", 0, "0 seconds"},
        {"en", 150, "2 minutes"}, {"pl", 1, "1 sekunda"},
        {"pl", 3, "3 sekundy"},   {"pl", 5, "5 sekund"},
        {"pl", 12, "12 sekund"},  {"pl", 22, "22 sekundy"},
        {"pl", 25, "25 sekund"},  {"pl", 60000000, "1 000 000 minut"},
        {"ar", 1, "ثانية واحدة"}, {"ar", 2, "ثانيتان"},
        {"ar", 3, "3 ثوانٍ"},      {"ar", 11, "11 ثانية"},
        {"ar", 100, "100 ثانية"}, {"ar", 240, "4 دقائق"},
    };
    for (const Case& c : cases)
    {
        Ref<LocaleInfo> locale = manager->FindLocale(Str(c.locale));
        EXPECT_EQ(Utf8(locale->Format(locale->MakeDurationKey(c.seconds)).text), c.text)
            << c.locale << " " << c.seconds;
    }
    Ref<LocaleInfo> polish = manager->FindLocale(Str("pl"));
    // Day 0 depends on the locale: it is Monday in Polish and Sunday in Arabic.
    EXPECT_EQ(Utf8(polish->Format(StringKey::FromTextId(polish->GetDayNameKey(0))).text), "Poniedziałek");
    // Both words of a two-word city name change their endings.
    EXPECT_EQ(Utf8(polish->InflectCityName(Str("Nowy Jork"))), "Nowym Jorku");
    EXPECT_EQ(Utf8(polish->InflectCityName(Str("Warszawa"))), "Warszawie");
    Ref<LocaleInfo> arabic = manager->FindLocale(Str("ar"));
    EXPECT_TRUE(arabic->IsRightToLeft());
    EXPECT_EQ(Utf8(arabic->Format(StringKey::FromTextId(arabic->GetDayNameKey(0))).text), "الأحد");
    // Texts resolve in the game's manager's default locale.
    Ref<LocalisationManager> game = LocalisationManager::GetInstance();
    // The Chinese locale belongs to this test's manager, but a missing text is looked up through
    // the shared instance. That instance outlives the test, so its fallback is replaced for the
    // one Format call and put back before the results are compared.
    quarn::Handle<LocaleInfo> previous = game->fallback;
    game->fallback = manager->GetDefaultLocale();
    Ref<LocaleInfo> chinese = manager->FindLocale(Str("zh_CN"));
    const Game::LocalizedString untranslated = chinese->Format(StringKey::FromTextId(TextId::ChallengeShort));
    game->fallback = previous.Get();
    EXPECT_EQ(Utf8(untranslated.text), "Challenge");
    EXPECT_EQ(untranslated.locale.Get(), manager->GetDefaultLocale().Get()) << "with the English font";
}

TEST_F(ShippedContent, TheThemesGiveTheCatalogueItsThemes)
{
    // The locales are needed only to look up the themes' locale names. They load before the log
    // capture begins, so the empty log below speaks for the theme catalogue alone.
    auto locales = quarn::New<LocalisationManager>();
    locales->LoadLocales();
    LogCapture log;
    auto catalogue = quarn::New<Game::ThemeCatalogue>();
    ASSERT_TRUE(catalogue->Load());
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
    // The count matches the theme resource names exactly, so the override theme is not one of the
    // catalogue's themes and is fetched through its own method.
    EXPECT_EQ(catalogue->themes->Count(), static_cast<std::int32_t>(Game::MapDataKeys::kThemeResourceNames.size()));
    ASSERT_TRUE(catalogue->GetDefaultTheme());
    EXPECT_EQ(Utf8(catalogue->GetDefaultTheme()->GetId()), Game::MapDataKeys::kDefaultThemeId);
    EXPECT_TRUE(catalogue->Find(Str(Game::MapDataKeys::kReferenceThemeId)));
    Ref<Game::MapTheme> replacement = catalogue->GetOverrideTheme();
    ASSERT_TRUE(replacement);
    for (std::string_view resource : Game::MapDataKeys::kThemeResourceNames)
    {
        // The id is what follows the last slash: "a/b" gives "b". Without a slash rfind gives
        // npos, npos + 1 is 0, and the whole name is the id.
        const std::string id(resource.substr(resource.rfind('/') + 1));
        Ref<Game::MapTheme> theme = catalogue->Find(Str(id));
        ASSERT_TRUE(theme) << resource << " holds the theme of its name";
        EXPECT_TRUE(locales->FindLocale(theme->themeLocaleName)) << id << ": its locale is shipped";
        // The order matters: the test for a style stands before the call on it, so a theme without
        // one fails here and is not dereferenced.
        EXPECT_TRUE(theme->GetFirstStyle() && theme->GetStyle() && theme->GetStyle()->GetSecondary()) << id;
        EXPECT_TRUE(theme->GetDiscColour()) << id;
        EXPECT_GE(theme->GetLineColourCount(), 4) << id;
        EXPECT_GE(replacement->GetLineColourCount(), theme->GetLineColourCount())
            << id << ": the override theme has a colour for every line";
        EXPECT_FALSE(theme->IsDark()) << id << ": the normal palette is light";
    }
}

// Needs no fixture, as each text is handed to its check directly. Accepted documents stand beside
// refused ones, so a check that refused everything would fail too.
TEST(ContentChecks, RefuseWhatTheGameWouldSkip)
{
    struct Case
    {
        Ref<quarn::String> (*check)(Ref<quarn::String>);
        const char* text;
        const char* verdict;
    };
    // The verdicts are compared word for word. A broken text, a text that holds "null" and a value
    // of the wrong kind each have their own message, and a parse error is reported with the
    // exception's type. A disabled locale is still a valid table. A definition or condition that
    // would merely be left out makes the whole document refused.
    const std::vector<Case> cases = {
        {&Game::ContentChecks::CheckLocaleTable, R"({"id": "en", "texts": {}})", "<null>"},
        {&Game::ContentChecks::CheckLocaleTable, R"({"id": "en", "enabled": false, "texts": {}})", "<null>"},
        {&Game::ContentChecks::CheckLocaleTable, "[1]", "it is not a JSON object"},
        {&Game::ContentChecks::CheckLocaleTable, "null", "it holds no JSON value"},
        {&Game::ContentChecks::CheckLocaleTable, "{",
         "System.IO.EndOfStreamException: The JSON text ended where a character was needed."},
        {&Game::ContentChecks::CheckLocaleTable, R"({"id": "en"})", "it has no text \"id\" or no \"texts\" object"},
        {&Game::ContentChecks::CheckLocaleTable, R"({"texts": {}})", "it has no text \"id\" or no \"texts\" object"},
        {&Game::ContentChecks::CheckLocaleTable, R"({"id": "en", "weekStart": "Sunday", "texts": {}})",
         "The locale \"en\" gives \"Sunday\" as its weekStart, which is no such member name"},
        {&Game::ContentChecks::CheckMapTheme, R"({"id": "a", "lines": []})", "<null>"},
        {&Game::ContentChecks::CheckMapTheme, R"({"lines": []})", "it has no id"},
        {&Game::ContentChecks::CheckMapTheme, R"({"id": "a"})", "it has no line colours"},
        {&Game::ContentChecks::CheckMapTheme, "7", "it is not a JSON object"},
        {&Game::ContentChecks::CheckOverrideTheme, R"({"lines": []})", "<null>"},
        {&Game::ContentChecks::CheckOverrideTheme, R"({"id": "a"})", "it has no line colours"},
        {&Game::ContentChecks::CheckGameTuning,
         R"({"rewardThresholds": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9]})", "<null>"},
        {&Game::ContentChecks::CheckGameTuning, R"({"rewardThresholds": [1]})",
         "needs a list 'rewardThresholds' of 21 integers"},
        {&Game::ContentChecks::CheckGameTuning, "[]", "is not a table"},
        {&Game::ContentChecks::CheckAchievementCatalogue,
         R"({"achievements": [{"type": "Day", "id": "d", "day": 3, "conditions": [{"type": "Loops"}]}]})", "<null>"},
        {&Game::ContentChecks::CheckAchievementCatalogue, R"({"achievements": [{"type": "Day", "id": "d"}]})",
         "definition 0 is skipped: it has no day target"},
        {&Game::ContentChecks::CheckAchievementCatalogue,
         R"({"achievements": [{"type": "Day", "id": "d", "day": 3, "conditions": [{"max": 1}]}]})",
         "The achievement \"d\" leaves out its condition 0: it has no type"},
        {&Game::ContentChecks::CheckAchievementCatalogue, R"({"list": []})", "it has no list \"achievements\""},
        {&Game::ContentChecks::CheckAchievementCatalogue, "[]", "it is not a JSON object"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(c.check(Str(c.text))), c.verdict) << c.text;
}

TEST_F(ShippedContent, TheAchievementsLoadEveryDefinitionOnAShippedMap)
{
    LogCapture log;
    auto catalogue = quarn::New<Game::AchievementCatalogue>();
    ASSERT_TRUE(catalogue->Load());
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
    // Without this an empty catalogue would pass, since the loop below would have nothing to test.
    ASSERT_GT(catalogue->GetCount(), 0);
    const std::set<std::string> maps(Game::MapDataKeys::kMapAssetNames.begin(),
                                     Game::MapDataKeys::kMapAssetNames.end());
    std::set<std::string> ids;
    std::set<std::int32_t> platformIds;
    for (std::int32_t i = 0; i < catalogue->GetCount(); ++i)
    {
        Ref<Game::AchievementDef> definition = catalogue->GetAt(i);
        ASSERT_TRUE(definition->GetId()) << i;
        const std::string id = Utf8(definition->GetId());
        // insert reports false in second when the value is already there, so a duplicate id fails
        // on its second appearance. The platform ids are held to the same rule in a set of their
        // own.
        EXPECT_TRUE(ids.insert(id).second) << id << " is the id of one achievement only";
        EXPECT_TRUE(platformIds.insert(definition->GetPlatformId()).second) << id;
        EXPECT_GT(definition->GetPlatformId(), 0) << id;
        EXPECT_TRUE(maps.count(Utf8(definition->GetMapId()))) << id << " is earned on a shipped map";
        // Network achievements are tied to the reference map and need no target here. Every other
        // kind needs a score or a day target above zero, and the larger of the two tells: a score
        // of 0 with day 3 gives 3 and passes.
        if (definition->GetKind() == Game::AchievementKind::Network)
            EXPECT_EQ(Utf8(definition->GetMapId()), Game::MapDataKeys::kReferenceMapId) << id << " has a network";
        else
            EXPECT_GT(std::max(definition->GetScoreTarget(), definition->GetDayTarget()), 0) << id;
    }
}

}  // namespace GameTests::shipped_content_tests
