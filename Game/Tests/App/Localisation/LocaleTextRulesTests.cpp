// The text rules of a locale that text resolution and labels use: the form
// a count selects under each plural rule, the resolution of keys (forms,
// parameters, the default locale, ids nobody has) and the word runs of the
// word wrap with and without line-break sets.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::locale_text_rules_tests
{

using Game::LocaleInfo;
using Game::LocalisationManager;
using Game::LocalizedString;
using Game::PluralRule;
using Game::StringKey;
using Game::TextId;
using Game::TextParam;
using quarn::New;
using quarn::Ref;
using quarn::Str;

constexpr TextId kGreeting{4001};
constexpr TextId kMissing{4032};
constexpr TextParam kNumber{15};
constexpr TextParam kUnnamed{7};

Ref<LocaleInfo> Locale(const char* name)
{
    return New<LocaleInfo>(Str(name));
}

void SetForms(const Ref<LocaleInfo>& locale, TextId id, const std::vector<const char*>& forms)
{
    auto list = New<LocaleInfo::TextForms>();
    for (const char* form : forms)
        list->Add(Str(form));
    locale->texts->Set(static_cast<std::int32_t>(id), list);
}

TEST(LocalePluralRules, EachRuleSelectsItsForm)
{
    struct Case
    {
        PluralRule rule;
        std::int32_t n;
        std::int32_t form;
    };
    const std::vector<Case> cases = {
        {PluralRule::Single, 5, 0},
        {PluralRule::OneOther, 1, 0},
        {PluralRule::OneOther, 0, 1},
        {PluralRule::OneOther, 5, 1},
        {PluralRule::OneIncludesZero, 0, 0},
        {PluralRule::OneIncludesZero, 1, 0},
        {PluralRule::OneIncludesZero, 2, 1},
        {PluralRule::OneTwoToFourOther, 1, 0},
        {PluralRule::OneTwoToFourOther, 4, 1},
        {PluralRule::OneTwoToFourOther, 5, 2},
        {PluralRule::OneFewByTens, 1, 0},
        {PluralRule::OneFewByTens, 22, 1},
        {PluralRule::OneFewByTens, 12, 2},
        {PluralRule::OneFewByTens, 25, 2},
        {PluralRule::OneFewByHundreds, 1, 0},
        {PluralRule::OneFewByHundreds, 0, 1},
        {PluralRule::OneFewByHundreds, 119, 1},
        {PluralRule::OneFewByHundreds, 100, 2},
        {PluralRule::OneFewByHundreds, 120, 2},
        {PluralRule::EndsInOne, 21, 0},
        {PluralRule::EndsInOne, 11, 2},
        {PluralRule::EndsInOne, 3, 1},
        {PluralRule::EndsInOne, 0, 2},
        {PluralRule::EndsInOne, 13, 2},
        {PluralRule::ZeroToSix, 3, 3},
        {PluralRule::ZeroToSix, 6, 4},
        {PluralRule::ZeroToSix, 4, 5},
        {PluralRule::EndsInOneStrict, 21, 0},
        {PluralRule::EndsInOneStrict, 11, 2},
        {PluralRule::EndsInOneStrict, 12, 2},
        {PluralRule::EndsInOneStrict, 22, 1},
        {PluralRule::HundredsOneTwoFew, 101, 1},
        {PluralRule::HundredsOneTwoFew, 202, 2},
        {PluralRule::HundredsOneTwoFew, 4, 3},
        {PluralRule::HundredsOneTwoFew, 5, 0},
        {PluralRule::OneTwoFewManyOther, 1, 0},
        {PluralRule::OneTwoFewManyOther, 2, 1},
        {PluralRule::OneTwoFewManyOther, 0, 2},
        {PluralRule::OneTwoFewManyOther, 6, 2},
        {PluralRule::OneTwoFewManyOther, 10, 3},
        {PluralRule::OneTwoFewManyOther, 11, 4},
        {PluralRule::ZeroOneTwoFewManyOther, 2, 2},
        {PluralRule::ZeroOneTwoFewManyOther, 103, 3},
        {PluralRule::ZeroOneTwoFewManyOther, 111, 4},
        {PluralRule::ZeroOneTwoFewManyOther, 101, 5},
        // A rule outside the enumeration counts as OneOther.
        {static_cast<PluralRule>(42), 1, 0},
        {static_cast<PluralRule>(42), 3, 1},
    };
    Ref<LocaleInfo> locale = Locale("xx");
    for (const Case& c : cases)
    {
        locale->pluralRule = c.rule;
        EXPECT_EQ(locale->GetPluralIndex(c.n), c.form) << "rule " << static_cast<int>(c.rule) << ", n " << c.n;
    }
}

class LocaleFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_English = Locale("en");
        m_French = Locale("fr");
        LocalisationManager::GetInstance()->fallback = English();
    }
    void TearDown() override { LocalisationManager::GetInstance()->fallback = nullptr; }

    static StringKey Counted(TextId id, std::int32_t count) { return StringKey::StringKeyCounted(id, count, nullptr); }
    static StringKey WithNumber(TextId id, const char* value)
    {
        Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
        parameters->Set(kNumber, value ? Str(value) : nullptr);
        return StringKey(id, parameters);
    }

    Ref<LocaleInfo> English() const { return m_English.Get(); }
    Ref<LocaleInfo> French() const { return m_French.Get(); }

    // The fixture lives in memory the collector does not scan: handles keep
    // the locales alive.
    quarn::Handle<LocaleInfo> m_English;
    quarn::Handle<LocaleInfo> m_French;
};

TEST_F(LocaleFormat, TheCountChoosesTheFormAndEmptyFormsGiveWay)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> forms;
        StringKey key;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"uncounted: form 0", {"one", "many"}, StringKey::FromTextId(kGreeting), "one"},
        {"count 5 under OneOther: form 1", {"one", "many"}, Counted(kGreeting, 5), "many"},
        {"count 1: form 0", {"one", "many"}, Counted(kGreeting, 1), "one"},
        {"a single form serves every count", {"only"}, Counted(kGreeting, 5), "only"},
        {"an empty chosen form: the first non-empty", {"", "many", "other"}, StringKey::FromTextId(kGreeting), "many"},
        {"every form empty: the chosen one stays", {"", ""}, Counted(kGreeting, 5), ""},
    };
    for (const Case& c : cases)
    {
        SetForms(French(), kGreeting, c.forms);
        const LocalizedString result = French()->Format(c.key);
        EXPECT_EQ(Utf8(result.text), c.text) << c.name;
        EXPECT_EQ(result.locale.Get(), French().Get()) << c.name;
    }
}

TEST_F(LocaleFormat, ParametersReplaceEveryPlaceholderOnce)
{
    struct Case
    {
        const char* name;
        const char* form;
        const char* value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"every occurrence", "{Number} of {Number}", "3", "3 of 3"},
        {"a value ending in a full stop takes the one after", "Go to {Number}.", "St.", "Go to St."},
        {"only a full stop right after the placeholder", "{Number} .", "St.", "St. ."},
        {"a value without a full stop keeps it", "Go to {Number}.", "Bank", "Go to Bank."},
        {"a value holding the placeholder is not expanded again", "<{Number}>", "{Number}", "<{Number}>"},
        {"no placeholder: the text as it is", "Nothing here", "9", "Nothing here"},
        {"a placeholder of another name stays", "{Other}", "9", "{Other}"},
    };
    for (const Case& c : cases)
    {
        SetForms(English(), kGreeting, {c.form});
        EXPECT_EQ(Utf8(English()->Format(WithNumber(kGreeting, c.value)).text), c.text) << c.name;
    }

    // A placeholder id without a member name is spelled by its number.
    SetForms(English(), kGreeting, {"{7} left"});
    Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
    parameters->Set(kUnnamed, Str("two"));
    EXPECT_EQ(Utf8(English()->Format(StringKey(kGreeting, parameters)).text), "two left");
}

TEST_F(LocaleFormat, ANullValueFailsOnlyWhereItsPlaceholderOccurs)
{
    SetForms(English(), kGreeting, {"{Number} trains"});
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { English()->Format(WithNumber(kGreeting, nullptr)); }));
    SetForms(English(), kGreeting, {"trains"});
    EXPECT_EQ(Utf8(English()->Format(WithNumber(kGreeting, nullptr)).text), "trains");
}

TEST_F(LocaleFormat, UntranslatedIdsComeFromTheDefaultLocaleOrShowTheirName)
{
    SetForms(English(), kGreeting, {"Hello"});
    const LocalizedString fromDefault = French()->Format(StringKey::FromTextId(kGreeting));
    EXPECT_EQ(Utf8(fromDefault.text), "Hello");
    EXPECT_EQ(fromDefault.locale.Get(), English().Get());

    // Nobody has it: the default locale with the id's name (its number, as
    // the game's ids have no names yet).
    const LocalizedString nowhere = French()->Format(StringKey::FromTextId(kMissing));
    EXPECT_EQ(Utf8(nowhere.text), "4032");
    EXPECT_EQ(nowhere.locale.Get(), English().Get());
    EXPECT_EQ(Utf8(English()->Format(StringKey::FromTextId(kMissing)).text), "4032");

    // Without a default locale at all.
    LocalisationManager::GetInstance()->fallback = nullptr;
    const LocalizedString orphan = French()->Format(StringKey::FromTextId(kMissing));
    EXPECT_EQ(Utf8(orphan.text), "4032");
    EXPECT_EQ(orphan.locale.Get(), nullptr);
}

TEST(LocaleNames, MemberNamesComeFromTheKeyHeaderElseTheNumber)
{
    EXPECT_EQ(Utf8(LocaleInfo::GetTextParamName(kNumber)), "Number");
    EXPECT_EQ(Utf8(LocaleInfo::GetTextParamName(kUnnamed)), "7");
    EXPECT_EQ(Utf8(LocaleInfo::GetTextIdName(TextId{-1})), "-1");
}

// The runs a whole text is cut into from index 0, each with the index
// after it.
std::vector<std::string> Runs(const Ref<LocaleInfo>& locale, const char* text)
{
    std::vector<std::string> runs;
    Ref<quarn::String> value = Str(text);
    std::int32_t index = 0;
    while (index < value->Length())
    {
        const std::int32_t before = index;
        const std::string run = Utf8(locale->NextWord(value, index));
        runs.push_back(run + "|" + std::to_string(index));
        if (index == before)
            ++index;  // the reader stopped at a space: step over it as the wrap does
    }
    return runs;
}

TEST(LocaleWordRuns, WithoutSetsRunsEndAtSpacesLineFeedsAndAfterHyphens)
{
    Ref<LocaleInfo> locale = Locale("en");
    struct Case
    {
        const char* text;
        std::vector<std::string> runs;
    };
    const std::vector<Case> cases = {
        {"state-of-the-art", {"state-|6", "of-|9", "the-|13", "art|16"}},
        {"ab cd", {"ab|2", "|2", "cd|5"}},
        {"a\nb", {"a|1", "|1", "b|3"}},
        // Tabs and carriage returns are part of a word.
        {"a\tb\rc", {"a\tb\rc|5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runs(locale, c.text), c.runs) << c.text;

    std::int32_t end = 2;
    EXPECT_EQ(Utf8(locale->NextWord(Str("ab"), end)), "");
    EXPECT_EQ(end, 2);
    std::int32_t before = -1;
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { locale->NextWord(Str("ab"), before); }));
}

TEST(LocaleWordRuns, WithSetsRunsBreakWhereTheSetsAllow)
{
    Ref<LocaleInfo> locale = Locale("zh");
    locale->noBreakBefore = Str("。");
    locale->noBreakAfter = Str("「");
    locale->noBreakAround = Str("·");
    struct Case
    {
        const char* text;
        std::vector<std::string> runs;
    };
    const std::vector<Case> cases = {
        {"你好", {"你|1", "好|2"}},
        {"你好。", {"你|1", "好。|3"}},
        {"「你好", {"「你|2", "好|3"}},
        {"你·好", {"你·好|3"}},
        // Latin letters and numbers (Arabic-Indic digits too) stay together,
        // a letter and a digit do not; spaces are ordinary characters.
        {"ab12 你", {"ab|2", "12|4", " |5", "你|6"}},
        {"١٢٣", {"١٢٣|3"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runs(locale, c.text), c.runs) << c.text;
}

}  // namespace GameTests::locale_text_rules_tests
