// LocaleInfo::FromJson: every setting of a locale document with its default,
// the documents that are no locale, the member names that fail the loading,
// and the texts step over a few text ids.

#include <array>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::locale_info_tests
{

using Game::JsonAccess;
using Game::JsonDict;
using Game::LocaleInfo;
using quarn::Ref;

// FromJson takes a wrapped table, so each text goes through the parser and AsDict first.
Ref<JsonDict> Document(const std::string& json)
{
    return JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(json)));
}

// Every setting on one line.
std::string Describe(const Ref<LocaleInfo>& locale)
{
    // Lets the rows that expect no locale use the same comparison as those that expect one.
    if (!locale)
        return "null";
    // Enum settings are printed as their numbers, so the expected texts depend on the members'
    // values: ZeroOneTwoFewManyOther is 11, IndianGroups 4 and SundayFirst 0. A string that was
    // never set shows as <null>. Inflection data is not part of the line and needs checks of its
    // own.
    return Utf8(locale->GetName()) + " display=" + Utf8(locale->GetDisplayName()) +
           " enabled=" + std::to_string(locale->IsEnabled()) + " rtl=" + std::to_string(locale->IsRightToLeft()) +
           " plural=" + std::to_string(static_cast<int>(locale->pluralRule)) +
           " numbers=" + std::to_string(static_cast<int>(locale->GetNumberStyle())) +
           " week=" + std::to_string(static_cast<int>(locale->GetWeekStart())) +
           " keepCase=" + std::to_string(locale->KeepsCase()) + " font=" + Utf8(locale->FontName()) +
           " breaks=" + Utf8(locale->noBreakBefore) + "|" + Utf8(locale->noBreakAfter) + "|" +
           Utf8(locale->noBreakAround) + " texts=" + std::to_string(locale->texts->Count());
}

struct DocumentCase
{
    const char* name;
    std::string json;
    std::string expected;
};

TEST(LocaleInfo, ReadsEverySettingOrItsDefault)
{
    // Starts with a space and leaves out the id, so a row puts its own id in front. A new setting
    // in Describe has to be added here and in each row that spells out its whole line.
    const std::string defaults =
        " display=<null> enabled=1 rtl=0 plural=1 numbers=0 week=1 keepCase=0 font=latin breaks=<null>|<null>|<null> "
        "texts=0";
    // Two rows use the delimiter json because their documents contain a parenthesis followed by a
    // quote, which would end a plain raw string. The rows also tell a missing key from a bad one:
    // without "enabled" the locale is enabled, but "yes" reads as false. A font or direction of
    // the wrong kind just keeps the default.
    const std::vector<DocumentCase> cases = {
        {"only the required keys", R"({"id": "en", "texts": {}})", "en" + defaults},
        {"every key", R"json({"id": "ar", "enabled": true, "direction": "rtl", "numberStyle": "IndianGroups",
                          "pluralRule": "ZeroOneTwoFewManyOther", "weekStart": "SundayFirst", "keepCase": true,
                          "font": "arabic", "displayName": "Arabic",
                          "lineBreaking": {"noBreakBefore": ")", "noBreakAfter": "(", "noBreakAround": "-"},
                          "texts": {}})json",
         "ar display=Arabic enabled=1 rtl=1 plural=11 numbers=4 week=0 keepCase=1 font=arabic breaks=)|(|- texts=0"},
        {"disabled", R"({"id": "x", "enabled": false, "texts": {}})",
         "x display=<null> enabled=0 rtl=0 plural=1 numbers=0 week=1 keepCase=0 font=latin "
         "breaks=<null>|<null>|<null> texts=0"},
        {"an enabled flag that is no Boolean reads false", R"({"id": "x", "enabled": "yes", "texts": {}})",
         "x display=<null> enabled=0 rtl=0 plural=1 numbers=0 week=1 keepCase=0 font=latin "
         "breaks=<null>|<null>|<null> texts=0"},
        {"the direction word is compared exactly", R"({"id": "x", "direction": "RTL", "texts": {}})", "x" + defaults},
        {"a direction that is no text", R"({"id": "x", "direction": 1, "texts": {}})", "x" + defaults},
        {"a font that is no text keeps the default", R"({"id": "x", "font": 7, "texts": {}})", "x" + defaults},
        {"a font of null keeps the default", R"({"id": "x", "font": null, "texts": {}})", "x" + defaults},
        {"one line-break set", R"({"id": "x", "lineBreaking": {"noBreakAround": "~"}, "texts": {}})",
         "x display=<null> enabled=1 rtl=0 plural=1 numbers=0 week=1 keepCase=0 font=latin "
         "breaks=<null>|<null>|~ texts=0"},
        {"line breaking that is no object", R"json({"id": "x", "lineBreaking": "()", "texts": {}})json",
         "x" + defaults},
        {"inflection data is kept apart", R"({"id": "x", "inflection": {"suffixA": "u"}, "texts": {}})",
         "x" + defaults},
    };
    for (const DocumentCase& row : cases)
        EXPECT_EQ(Describe(LocaleInfo::FromJson(Document(row.json))), row.expected) << row.name;

    Ref<LocaleInfo> inflecting =
        LocaleInfo::FromJson(Document(R"({"id": "pl", "inflection": {"suffixA": "u"}, "texts": {}})"));
    ASSERT_TRUE(inflecting->inflection);
    EXPECT_EQ(Utf8(inflecting->inflection->GetString(quarn::Str("suffixA"))), "u");
    // Inflection data that is no object is dropped, but the locale itself still loads; the member
    // is read straight from the result, so that must not be null.
    EXPECT_FALSE(LocaleInfo::FromJson(Document(R"({"id": "pl", "inflection": 3, "texts": {}})"))->inflection);
}

// A document lacking a usable id or a texts object gives null and raises nothing, so a caller has
// to test the result.
TEST(LocaleInfo, WhatIsNoLocaleGivesNull)
{
    const std::vector<DocumentCase> cases = {
        {"no id", R"({"texts": {}})", "null"},
        {"an id that is no text", R"({"id": 5, "texts": {}})", "null"},
        {"no texts", R"({"id": "en"})", "null"},
        {"texts that are no object", R"({"id": "en", "texts": ["a"]})", "null"},
    };
    for (const DocumentCase& row : cases)
        EXPECT_EQ(Describe(LocaleInfo::FromJson(Document(row.json))), row.expected) << row.name;
    // No document at all is answered in the same way.
    EXPECT_FALSE(LocaleInfo::FromJson(nullptr));
}

// A wrong member name is stricter than a wrong font: it raises instead of falling back. Only a
// missing key gives the default, so an explicit null raises too, as does the number 1, even though
// that is the value the default weekStart has.
TEST(LocaleInfo, AMemberNameThatIsNoMemberFailsTheLoad)
{
    for (const char* json : {
             R"({"id": "en", "numberStyle": "Commas", "texts": {}})",
             R"({"id": "en", "pluralRule": "oneOther", "texts": {}})",
             R"({"id": "en", "weekStart": 1, "texts": {}})",
             R"({"id": "en", "numberStyle": null, "texts": {}})",
         })
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { LocaleInfo::FromJson(Document(json)); })) << json;
    // Raises checks only the type of the exception, so the message, with its locale id, bad value
    // and key, is compared here by hand.
    try
    {
        LocaleInfo::FromJson(Document(R"({"id": "fr", "weekStart": "Sunday", "texts": {}})"));
        // Reached only when nothing was thrown; without it a silent success would pass.
        ADD_FAILURE() << "no exception";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_STREQ(e.what(), "System.ArgumentException: The locale \"fr\" gives \"Sunday\" as its weekStart, which "
                               "is no such member name");
    }
}

// The texts step walks the ids it is given, in value order, and looks each
// up by its member name.
TEST(LocaleInfo, TextsAreReadForTheKnownTextIds)
{
    // The ids have gaps, as they are values and not positions. "Missing" has no entry in the
    // document, and the document's "Unknown" has no id, so both directions of a mismatch are
    // covered.
    constexpr std::array<Game::LocaleDataKeys::TextIdName, 6> ids = {{
        {1, "Title"},
        {2, "Trains"},
        {5, "Numbers"},
        {7, "Count"},
        {9, "Blank"},
        {12, "Missing"},
    }};
    Ref<LocaleInfo> locale = LocaleInfo::FromJson(Document(R"({"id": "en", "texts": {
        "Title": "Ombra Metro",
        "Trains": ["one train", 2, "{n} trains", null],
        "Numbers": [1, 2],
        "Count": 3,
        "Blank": "",
        "Unknown": "not a text id"}})"),
                                                  ids);
    ASSERT_TRUE(locale);
    // Joins the forms of one id, each in brackets, so an id that is absent gives "" while an empty
    // form gives "[]". Find answers with a pointer to the stored Ref, or null, hence the two
    // dereferences in the loop.
    auto forms = [&](std::int32_t id) {
        std::string out;
        if (Ref<LocaleInfo::TextForms>* found = locale->texts->Find(id))
            for (const Ref<quarn::String>& form : **found)
                out += "[" + Utf8(form) + "]";
        return out;
    };
    // Title, Trains and Blank out of the six ids. A lone text counts as a single form, and
    // elements that are no text are passed over without leaving a gap.
    EXPECT_EQ(locale->texts->Count(), 3);
    EXPECT_EQ(forms(1), "[Ombra Metro]");
    EXPECT_EQ(forms(2), "[one train][{n} trains]") << "only the text elements, in order";
    EXPECT_EQ(forms(5), "") << "a list without texts leaves the id out";
    EXPECT_EQ(forms(7), "") << "a number leaves the id out";
    EXPECT_EQ(forms(9), "[]") << "an empty text is a form";
    EXPECT_EQ(forms(12), "");

    // The game's own text ids, by their member names.
    Ref<LocaleInfo> game = LocaleInfo::FromJson(
        Document(R"({"id": "en", "texts": {"Title": "x", "Play": "Play", "DurationSeconds": ["a", "b"]}})"));
    // With no ids passed in, the game's own set applies. Title is not among them, so only two of
    // the three entries are kept.
    EXPECT_EQ(game->texts->Count(), 2);
    EXPECT_TRUE(game->HasText(Game::TextId::Play));
    EXPECT_TRUE(game->HasText(Game::TextId::DurationSeconds));
}

TEST(LocaleInfo, AccessorsAndDerivedTests)
{
    // Built from a name alone, without a document, so this shows the defaults that the class
    // itself sets.
    auto locale = quarn::New<LocaleInfo>(quarn::Str("en"));
    EXPECT_EQ(Utf8(locale->FontName()), "latin");
    EXPECT_FALSE(locale->HasDisplayName());
    EXPECT_FALSE(locale->HasLineBreakClasses());
    locale->displayName = quarn::Str("English");
    // One of the three sets is enough for HasLineBreakClasses to become true.
    locale->noBreakAfter = quarn::Str("(");
    EXPECT_TRUE(locale->HasDisplayName());
    EXPECT_TRUE(locale->HasLineBreakClasses());
    locale->SetName(quarn::Str("en_GB"));
    // The name is kept as given, with no change to its case or its underscore.
    EXPECT_EQ(Utf8(locale->GetName()), "en_GB");
}

}  // namespace GameTests::locale_info_tests
