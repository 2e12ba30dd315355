// The text rules of a locale that text resolution and labels use: the form
// a count selects under each plural rule, the resolution of keys (forms,
// parameters, the default locale, ids nobody has, lower case), the number
// styles, durations and day names, the word runs of the word wrap with and
// without line-break sets, and the inflection rules.

#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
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

// Ids and parameters the tests share. Locales start without texts, so kGreeting has just the forms
// a test hands to SetForms, whatever its member name suggests.
constexpr TextId kGreeting = TextId::ChallengeShort;
// No test gives this id any forms, so resolving it must end at its member name, "ShowMore".
constexpr TextId kMissing = TextId::ShowMore;
// A number without a member in TextId: its expected text is "4005".
constexpr TextId kNameless{4005};
// The same value as TextParam::Number, so its placeholder in a form is written {Number}.
constexpr TextParam kNumber{15};
// A value without a member name, whose placeholder is therefore spelled {7}.
constexpr TextParam kUnnamed{7};

Ref<LocaleInfo> Locale(const char* name)
{
    return New<LocaleInfo>(Str(name));
}

// Puts a new list under the id in place of the earlier one, so a test can call this again and
// again for the same id. The position in the vector is the form index that GetPluralIndex yields:
// {"one", "many"} makes "one" form 0 and "many" form 1.
void SetForms(const Ref<LocaleInfo>& locale, TextId id, const std::vector<const char*>& forms)
{
    auto list = New<LocaleInfo::TextForms>();
    for (const char* form : forms)
        list->Add(Str(form));
    // The texts are keyed by the plain integer value of the id, not by its name.
    locale->texts->Set(static_cast<std::int32_t>(id), list);
}

TEST(LocalePluralRules, EachRuleSelectsItsForm)
{
    struct Case
    {
        PluralRule rule;
        std::int32_t n;
        // The expected index into a locale's list of forms, not the form's text.
        std::int32_t form;
    };
    // The cases sit on the edges of each rule. Under OneFewByTens 22 takes form 1 for its last
    // digit, while 12 ends in 2 as well but takes form 2, as the teens are excluded.
    // OneFewByHundreds looks at the last two digits: 119 leaves 19 and takes form 1, 120 leaves 20
    // and takes form 2. 100 leaves 0 and takes form 2, yet 0 itself takes form 1, so zero has to
    // be told apart before the remainder is used. ZeroOneTwoFewManyOther also goes by the
    // remainder: 103 leaves 3, 111 leaves 11 and 101 leaves 1, giving forms 3, 4 and 5.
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
    // One locale serves all cases, because the rule is set again before each call. It needs no
    // texts: the index depends on the rule and the count alone.
    Ref<LocaleInfo> locale = Locale("xx");
    for (const Case& c : cases)
    {
        locale->pluralRule = c.rule;
        EXPECT_EQ(locale->GetPluralIndex(c.n), c.form) << "rule " << static_cast<int>(c.rule) << ", n " << c.n;
    }
}

// Gives each test two locales without texts and makes the English one the default locale of the
// shared manager, which Format consults when a locale lacks an id. The locales are new for every
// test, so forms, plural rules and keepCase set in one do not reach the next.
class LocaleFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_KeepEnglish = Locale("en");
        english = m_KeepEnglish.Get();
        m_KeepFrench = Locale("fr");
        french = m_KeepFrench.Get();
        // This writes to the one instance the whole process shares, so it must be undone in
        // TearDown.
        LocalisationManager::GetInstance()->fallback = english;
    }
    // The shared manager outlives the fixture. Left set, the fallback would go on supplying this
    // test's English locale to tests that run later.
    void TearDown() override { LocalisationManager::GetInstance()->fallback = nullptr; }

    // A key with a count and no parameters: the count chooses the form but is not written into the
    // text.
    static StringKey Counted(TextId id, std::int32_t count) { return StringKey::StringKeyCounted(id, count, nullptr); }
    static StringKey WithNumber(TextId id, const char* value)
    {
        Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
        // A null value still makes an entry, so the key carries the parameter with nothing in it,
        // which differs from a key without parameters.
        parameters->Set(kNumber, value ? Str(value) : nullptr);
        return StringKey(id, parameters);
    }

    // The fixture lives in memory the collector does not scan: the handles
    // keep the two locales.
    quarn::Handle<LocaleInfo> english;
    quarn::Handle<LocaleInfo> french;
    quarn::Handle<LocaleInfo> m_KeepEnglish;
    quarn::Handle<LocaleInfo> m_KeepFrench;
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
    // No test line sets a plural rule here, so the locale's initial one, OneOther, applies. Count
    // 5 asks for form 1, and with the single form "only" that index lies past the end, so form 0
    // serves. An uncounted key asks for form 0: in {"", "many", "other"} that one is empty and the
    // search goes on to "many". With nothing but empty forms the result is the empty text.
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
        SetForms(french, kGreeting, c.forms);
        const LocalizedString result = french->Format(c.key);
        EXPECT_EQ(Utf8(result.text), c.text) << c.name;
        // The result names the locale the text came from. This must be the French one even where
        // the text is empty: an id whose forms are all empty still counts as translated and does
        // not go to the default locale.
        EXPECT_EQ(result.locale.Get(), french.Get()) << c.name;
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
    // With the value "St." the form "Go to {Number}." would end in two full stops, so one is
    // dropped and "Go to St." remains. In "{Number} ." a space stands between, so both stay. The
    // value "{Number}" shows that inserted text is not searched again: a replacement that started
    // over from the beginning would find its own output and never finish.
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
        // The form goes into the English locale and is formatted there, so the fallback plays no
        // part in these cases.
        SetForms(english, kGreeting, {c.form});
        EXPECT_EQ(Utf8(english->Format(WithNumber(kGreeting, c.value)).text), c.text) << c.name;
    }

    // A placeholder id without a member name is spelled by its number.
    SetForms(english, kGreeting, {"{7} left"});
    Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
    parameters->Set(kUnnamed, Str("two"));
    EXPECT_EQ(Utf8(english->Format(StringKey(kGreeting, parameters)).text), "two left");
}

TEST_F(LocaleFormat, ANullValueReadsAsTheEmptyText)
{
    // The placeholder disappears and the rest stays as it was: the space before "trains" remains,
    // and so does the full stop at the end.
    SetForms(english, kGreeting, {"{Number} trains."});
    EXPECT_EQ(Utf8(english->Format(WithNumber(kGreeting, nullptr)).text), " trains.");
    // A null value whose placeholder does not occur in the form leaves the text as it is.
    SetForms(english, kGreeting, {"trains"});
    EXPECT_EQ(Utf8(english->Format(WithNumber(kGreeting, nullptr)).text), "trains");
}

TEST_F(LocaleFormat, UntranslatedIdsComeFromTheDefaultLocaleOrShowTheirName)
{
    SetForms(english, kGreeting, {"Hello"});
    // The French locale has no forms for the id, so the text comes from the fallback, and the
    // result carries the English locale rather than the one that was asked.
    const LocalizedString fromDefault = french->Format(StringKey::FromTextId(kGreeting));
    EXPECT_EQ(Utf8(fromDefault.text), "Hello");
    EXPECT_EQ(fromDefault.locale.Get(), english.Get());

    // The default locale's own plural rule picks the form.
    english->pluralRule = PluralRule::OneOther;
    // The two rules are set to disagree about 0. OneOther gives form 1, "many", and
    // OneIncludesZero gives form 0, "one". The expected "many" can therefore only come from the
    // rule of the locale that owns the forms.
    french->pluralRule = PluralRule::OneIncludesZero;
    SetForms(english, kGreeting, {"one", "many"});
    EXPECT_EQ(Utf8(french->Format(StringKey::StringKeyCounted(kGreeting, 0, nullptr)).text), "many");

    // Nobody has it: the default locale with the id's member name, or its
    // number when it has none.
    const LocalizedString nowhere = french->Format(StringKey::FromTextId(kMissing));
    EXPECT_EQ(Utf8(nowhere.text), "ShowMore");
    EXPECT_EQ(nowhere.locale.Get(), english.Get());
    // Asking the default locale itself ends the same way, although there is no further locale to
    // turn to.
    EXPECT_EQ(Utf8(english->Format(StringKey::FromTextId(kMissing)).text), "ShowMore");
    EXPECT_EQ(Utf8(french->Format(StringKey::FromTextId(kNameless)).text), "4005");

    // Without a default locale at all.
    LocalisationManager::GetInstance()->fallback = nullptr;
    // The member name still appears as the text, but the result has no locale, so a caller has to
    // expect null there.
    const LocalizedString orphan = french->Format(StringKey::FromTextId(kMissing));
    EXPECT_EQ(Utf8(orphan.text), "ShowMore");
    EXPECT_EQ(orphan.locale.Get(), nullptr);
}

TEST_F(LocaleFormat, LowerCaseFollowsTheUnicodeCaseMappingUnlessTheLocaleKeepsCase)
{
    // Most of the capitals in the first word lie outside ASCII, so a lowering that handled just A
    // to Z would leave them standing.
    SetForms(french, kGreeting, {"ŁÓDŹ Central Ünter"});
    EXPECT_EQ(Utf8(french->FormatLowerCase(StringKey::FromTextId(kGreeting))), "łódź central ünter");
    // With keepCase the resolved text comes back with its capitals, though the lower-case call was
    // used.
    french->keepCase = true;
    EXPECT_EQ(Utf8(french->FormatLowerCase(StringKey::FromTextId(kGreeting))), "ŁÓDŹ Central Ünter");
    // Cleared again so that the next check sees the lowering applied to a name: "ShowMore", used
    // for want of a text, becomes "showmore".
    french->keepCase = false;
    EXPECT_EQ(Utf8(french->FormatLowerCase(StringKey::FromTextId(kMissing))), "showmore") << "the id's name";

    // HasText answers for the locale's own texts. The greeting was given to the French locale
    // alone, so the English one says no.
    EXPECT_TRUE(french->HasText(kGreeting));
    EXPECT_FALSE(french->HasText(kMissing));
    EXPECT_FALSE(english->HasText(kGreeting));
}

TEST(LocaleNames, MemberNamesComeFromTheKeyHeaderElseTheNumber)
{
    EXPECT_EQ(Utf8(LocaleInfo::GetTextParamName(kNumber)), "Number");
    EXPECT_EQ(Utf8(LocaleInfo::GetTextParamName(kUnnamed)), "7");
    // A negative number without a member keeps its sign in the text.
    EXPECT_EQ(Utf8(LocaleInfo::GetTextIdName(TextId{-1})), "-1");
    EXPECT_EQ(Utf8(LocaleInfo::GetTextIdName(TextId::DurationSeconds)), "DurationSeconds");
    // Pins the numbers behind the names. Texts are stored under the integer value, so a member
    // inserted further up the enumeration would shift the ones after it and make lookups hit other
    // entries.
    EXPECT_EQ(static_cast<int>(TextId::DurationSeconds), 4044);
    EXPECT_EQ(static_cast<int>(TextId::Monday), 4102);
    EXPECT_EQ(static_cast<int>(TextParam::Number), 15);
}

TEST(LocaleNumbers, EachStyleGroupsTheDigits)
{
    using Game::NumberStyle;
    struct Case
    {
        NumberStyle style;
        // The cases reach both ends of the 32-bit range. The magnitude of the least value,
        // 2147483648, does not fit in a std::int32_t, so it cannot be found by simply negating the
        // number.
        std::int32_t n;
        const char* text;
    };
    // Groups are counted from the right. GroupsOfFour splits 12345 into 2345 and 1, giving
    // "1,2345", and leaves 1234 whole. IndianGroups takes three digits first and then pairs:
    // 1234567 gives 567, 34 and 12, so "12,34,567". No separator may appear in front of a full
    // first group, as 999 and 123 show.
    const std::vector<Case> cases = {
        {NumberStyle::CommaGroups, 0, "0"},
        {NumberStyle::CommaGroups, 999, "999"},
        {NumberStyle::CommaGroups, 1000, "1,000"},
        {NumberStyle::CommaGroups, 1234567, "1,234,567"},
        {NumberStyle::CommaGroups, 2147483647, "2,147,483,647"},
        {NumberStyle::SpaceGroups, 1234567, "1 234 567"},
        {NumberStyle::SpaceGroups, 12, "12"},
        {NumberStyle::DotGroups, 1234567, "1.234.567"},
        {NumberStyle::GroupsOfFour, 1234, "1234"},
        {NumberStyle::GroupsOfFour, 12345, "1,2345"},
        {NumberStyle::GroupsOfFour, 123456789, "1,2345,6789"},
        {NumberStyle::IndianGroups, 123, "123"},
        {NumberStyle::IndianGroups, 1234, "1,234"},
        {NumberStyle::IndianGroups, 123456, "1,23,456"},
        {NumberStyle::IndianGroups, 1234567, "12,34,567"},
        // Negative numbers never occur in the game: the sign, then the
        // magnitude grouped.
        {NumberStyle::CommaGroups, -1234, "-1,234"},
        {NumberStyle::IndianGroups, -2147483647 - 1, "-2,14,74,83,648"},
        // A style outside the enumeration groups as CommaGroups.
        {static_cast<NumberStyle>(9), 12345, "12,345"},
    };
    Ref<LocaleInfo> locale = Locale("xx");
    for (const Case& c : cases)
    {
        locale->numberStyle = c.style;
        EXPECT_EQ(Utf8(locale->FormatNumber(c.n)), c.text) << static_cast<int>(c.style) << " " << c.n;
    }
}

TEST(LocaleDurations, SecondsUpTo119ThenWholeMinutesWrittenInTheLocalesStyle)
{
    struct Case
    {
        std::int32_t seconds;
        TextId id;
        std::int32_t count;
        const char* number;
    };
    // The change comes at 120 seconds, not at 60, so the minute count is at least 2. Minutes are
    // rounded down: 150 / 60 and 179 / 60 both give 2. The last case, 72000000 / 60 = 1200000, is
    // large enough to show the grouping of the digits.
    const std::vector<Case> cases = {
        {0, TextId::DurationSeconds, 0, "0"},
        {1, TextId::DurationSeconds, 1, "1"},
        {119, TextId::DurationSeconds, 119, "119"},
        {120, TextId::DurationMinutes, 2, "2"},
        {150, TextId::DurationMinutes, 2, "2"},
        {179, TextId::DurationMinutes, 2, "2"},
        {72000000, TextId::DurationMinutes, 1200000, "1 200 000"},
    };
    Ref<LocaleInfo> locale = Locale("xx");
    // A style other than comma groups, so that "1 200 000" proves the number was written in the
    // locale's own style.
    locale->numberStyle = Game::NumberStyle::SpaceGroups;
    for (const Case& c : cases)
    {
        const StringKey key = locale->MakeDurationKey(c.seconds);
        EXPECT_EQ(key.key, c.id) << c.seconds;
        // The key holds the number twice: the count chooses the plural form, and the parameter
        // holds the written digits for the placeholder.
        EXPECT_TRUE(key.hasCount) << c.seconds;
        EXPECT_EQ(key.count, c.count) << c.seconds;
        // The lines below dereference the parameters, so the test must stop here if there are
        // none.
        ASSERT_TRUE(key.parameters) << c.seconds;
        EXPECT_EQ(key.parameters->Count(), 1) << c.seconds;
        // Find gives a pointer to the stored value, null when the parameter is absent, hence the
        // check before it is read.
        Ref<quarn::String>* number = key.parameters->Find(kNumber);
        ASSERT_NE(number, nullptr) << c.seconds;
        EXPECT_EQ(Utf8(*number), c.number) << c.seconds;
    }
    // Resolved, the count picks the form.
    SetForms(locale, TextId::DurationMinutes, {"{Number} minute", "{Number} minutes"});
    // 150 seconds make a key with count 2 and the number "2". OneOther turns the count into form
    // 1, "{Number} minutes", and the parameter fills it in.
    EXPECT_EQ(Utf8(locale->Format(locale->MakeDurationKey(150)).text), "2 minutes");
}

TEST(LocaleDayNames, ThePositionCountsFromTheLocalesFirstDay)
{
    using Game::WeekStart;
    struct Case
    {
        WeekStart start;
        std::int32_t position;
        TextId day;
    };
    // Positions wrap around every seven days: 10 leaves 3, the fourth day from Monday, which is
    // Thursday. Position -1 is the day before the first, so Sunday under MondayFirst. The C++
    // remainder of -1 by 7 is -1, so a plain % would not be enough for it.
    const std::vector<Case> cases = {
        {WeekStart::MondayFirst, 0, TextId::Monday},    {WeekStart::MondayFirst, 6, TextId::Sunday},
        {WeekStart::MondayFirst, 7, TextId::Monday},    {WeekStart::MondayFirst, 10, TextId::Thursday},
        {WeekStart::SundayFirst, 0, TextId::Sunday},    {WeekStart::SundayFirst, 1, TextId::Monday},
        {WeekStart::SundayFirst, 6, TextId::Saturday},  {WeekStart::SundayFirst, 14, TextId::Sunday},
        {static_cast<WeekStart>(5), 0, TextId::Sunday},  // anything but MondayFirst starts on Sunday
        {WeekStart::MondayFirst, -1, TextId::Sunday},
    };
    Ref<LocaleInfo> locale = Locale("xx");
    for (const Case& c : cases)
    {
        locale->weekStart = c.start;
        EXPECT_EQ(locale->GetDayNameKey(c.position), c.day) << static_cast<int>(c.start) << " " << c.position;
    }
    // The span from Monday to Sunday is 6, just wide enough for seven consecutive ids with Monday
    // first and Sunday last, whatever day a locale's week begins on.
    EXPECT_EQ(static_cast<int>(TextId::Sunday) - static_cast<int>(TextId::Monday), 6);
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
        // NextWord takes the index by reference and moves it past the run it returns. The index
        // counts characters of the managed string, not UTF-8 bytes: "你" moves it by 1.
        const std::string run = Utf8(locale->NextWord(value, index));
        // An empty run is recorded too, so the lists show where the reader stopped. "ab cd" gives
        // "ab|2", then "|2" at the space, and after the step over it "cd|5".
        runs.push_back(run + "|" + std::to_string(index));
        // Without this step the reader would stand at the same space for ever and the loop would
        // not end.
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
    // A hyphen belongs to the run it ends, so "state-" runs up to index 6 and "of-" begins there.
    // A space or line feed belongs to no run and shows up as an empty one.
    const std::vector<Case> cases = {
        {"state-of-the-art", {"state-|6", "of-|9", "the-|13", "art|16"}},
        {"ab cd", {"ab|2", "|2", "cd|5"}},
        {"a\nb", {"a|1", "|1", "b|3"}},
        // Tabs and carriage returns are part of a word.
        {"a\tb\rc", {"a\tb\rc|5"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Runs(locale, c.text), c.runs) << c.text;

    // Starting at the end of the text is allowed: the run is empty and the index stays where it
    // was.
    std::int32_t end = 2;
    EXPECT_EQ(Utf8(locale->NextWord(Str("ab"), end)), "");
    EXPECT_EQ(end, 2);
    // A negative start is refused with an exception instead of being treated as 0.
    std::int32_t before = -1;
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { locale->NextWord(Str("ab"), before); }));
}

TEST(LocaleWordRuns, WithSetsRunsBreakWhereTheSetsAllow)
{
    Ref<LocaleInfo> locale = Locale("zh");
    // The full stop may not begin a run, so it joins the character before it: "好。" ends at 3.
    locale->noBreakBefore = Str("。");
    // The opening bracket may not end a run, so it takes the next character along: "「你" ends at 2.
    locale->noBreakAfter = Str("「");
    // The dot allows no break on either side, which joins all of "你·好" into one run.
    locale->noBreakAround = Str("·");
    struct Case
    {
        const char* text;
        std::vector<std::string> runs;
    };
    // Where no set forbids it, a run may end after every character, as in "你好". In "ab12 你" the
    // break at 2 lies between letter and digit, and the space is a run of its own, " |5", where a
    // locale without sets would have stopped in front of it.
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

// A locale of the name with the inflection data (a JSON object's members).
Ref<LocaleInfo> InflectingLocale(const std::string& name, const std::string& inflection)
{
    // Builds a whole locale table as JSON and reads it through FromJson, so the inflection data
    // takes the same way as that of a loaded table. The members are pasted between braces: they
    // must be valid JSON without a trailing comma, and an empty string gives an empty object.
    return LocaleInfo::FromJson(Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(
        Str(R"({"id": ")" + name + R"(", "inflection": {)" + inflection + R"(}, "texts": {}})"))));
}

TEST(LocaleInflections, EachRuleWithItsLocalesData)
{
    // The map's keys are labels for the cases, not locale names: three entries have the id "pl".
    // The id selects the rule and the data supplies the endings. So "pl without data" leaves
    // "Gdańsk" alone, and "en" changes nothing although it has a suffix.
    const quarn::GcMap<std::string, Ref<LocaleInfo>> locales = {
        {"pl", InflectingLocale("pl", R"("suffixA": "u", "suffixP1": "ie", "suffixP2": "ze", "suffixP3": "m",
                                        "endingE1": "ka", "replaceR1": "ce", "endingE2": "a", "replaceR2": "ie",
                                        "joiner": " ")")},
        {"pl, another joiner", InflectingLocale("pl", R"("suffixA": "u", "suffixP1": "ie", "suffixP2": "ze",
                                        "suffixP3": "m", "endingE1": "ka", "replaceR1": "ce", "endingE2": "a",
                                        "replaceR2": "ie", "joiner": "-")")},
        {"pl without data", InflectingLocale("pl", "")},
        {"hu", InflectingLocale("hu", R"("setH1": "aáeéiíoóöőuúüű", "setH2": "eéiíöőüű ", "suffixH1": "ban",
                                        "suffixH2": "ben")")},
        {"hr", InflectingLocale("hr", R"("suffixA": "u", "endingA1": "ca", "endingA2": "ci")")},
        {"uk", InflectingLocale("uk", R"("suffixC": "а", "finalC": "оo", "replaceC": "а", "endingC1": "ий",
                                        "endingC2": "ого")")},
        {"fi", InflectingLocale("fi", R"("vowelsF": "aeiouyäö", "suffixF": "n", "endingF1": "k",
                                        "suffixF2": "iin")")},
        {"en", InflectingLocale("en", R"("suffixA": "u")")},
    };
    // Selects which of the three inflection methods a case calls. It has nothing to do with plural
    // forms.
    enum class Form
    {
        City,
        Noun,
        Share,
    };
    struct Case
    {
        const char* locale;
        Form form;
        const char* input;
        const char* output;
    };
    // "Nowy Jork" is split at the space: "Nowy" gains "m", "Jork" gains "u", and the joiner puts
    // them together. Two spaces in a row survive as two. "Ameryka" matches both "ka" and "a", and
    // the longer ending must win to give "Ameryce". Under "hu", "Tata" first lengthens its last
    // vowel to "Tatá"; its first vowel is not in setH2, so "ban" follows. "Budapest" also takes
    // "ban", for its u comes before its e.
    const std::vector<Case> cases = {
        // Rule P, word by word: the final letter, else the endings.
        {"pl", Form::City, "Gdańsk", "Gdańsku"},
        {"pl", Form::City, "Hamburg", "Hamburgu"},
        {"pl", Form::City, "Izrael", "Izraelu"},
        {"pl", Form::City, "Paryż", "Paryżu"},
        {"pl", Form::City, "Londyn", "Londynie"},
        {"pl", Form::City, "Rzym", "Rzymie"},
        {"pl", Form::City, "Singapur", "Singapurze"},
        {"pl", Form::City, "Ameryka", "Ameryce"},
        {"pl", Form::City, "Warszawa", "Warszawie"},
        {"pl", Form::City, "Nowy Jork", "Nowym Jorku"},
        {"pl", Form::City, "Tokio", "Tokio"},
        {"pl", Form::City, "a", "a"},
        {"pl", Form::City, "", ""},
        {"pl", Form::City, "Nowy  Sącz", "Nowym  Sącz"},
        {"pl", Form::Noun, "Nowy Targ", "Nowym Targu"},
        {"pl", Form::Share, "Nowy Targ", "Nowy Targ"},
        {"pl, another joiner", Form::City, "Nowy Jork", "Nowym-Jorku"},
        {"pl without data", Form::City, "Gdańsk", "Gdańsk"},
        // Rule H: the final vowel lengthened; the first vowel decides.
        {"hu", Form::City, "Szeged", "Szegedben"},
        {"hu", Form::City, "Tata", "Tatában"},
        {"hu", Form::City, "Eger", "Egerben"},
        {"hu", Form::City, "Győr", "Győrben"},
        {"hu", Form::City, "Budapest", "Budapestban"},
        {"hu", Form::City, "Pécsü", "Pécsűben"},
        {"hu", Form::City, "Brr", "Brrben"},  // no vowel: the space decides
        {"hu", Form::Noun, "Tata", "Tata"},
        // Rule A and its swap.
        {"hr", Form::City, "Zagreb", "Zagrebu"},
        {"hr", Form::City, "Rijeka", "Rijeki"},
        {"hr", Form::City, "Sarajevo", "Sarajevu"},
        {"hr", Form::Noun, "Velika Gorica", "Velika Gorici"},
        {"hr", Form::Noun, "Zagreb", "Zagreb"},
        // Rule C and its swap.
        {"uk", Form::City, "Москва", "Москви"},
        {"uk", Form::City, "Roma", "Romи"},
        {"uk", Form::City, "Київ", "Київа"},
        {"uk", Form::City, "Дніпро", "Дніпра"},
        {"uk", Form::Noun, "Новий", "Нового"},
        {"uk", Form::Share, "Москва", "Москва"},
        // Rule F on share targets only.
        {"fi", Form::Share, "Kuvapalvelu", "Kuvapalveluun"},
        {"fi", Form::Share, "Facebook", "Facebookiin"},
        {"fi", Form::Share, "Twitter", "Twitter"},
        {"fi", Form::Share, "a", "a"},
        {"fi", Form::City, "Helsinki", "Helsinki"},
        // Locales without a rule.
        {"en", Form::City, "Zagreb", "Zagreb"},
        {"en", Form::Share, "Kuvapalvelu", "Kuvapalvelu"},
    };
    for (const Case& c : cases)
    {
        // Looks the label up with at, which fails on a label that is not in the map instead of
        // adding an empty entry.
        const Ref<LocaleInfo>& locale = locales.at(c.locale);
        ASSERT_TRUE(locale) << c.locale;
        Ref<quarn::String> input = Str(c.input);
        // The methods differ even within one locale. Under "hr" a city name gains the suffix,
        // "Zagrebu", while a noun phrase just swaps its ending: "Velika Gorici", but "Zagreb"
        // unchanged. Under "fi" only share targets change: "Kuvapalvelu" ends in a vowel, which is
        // doubled before "n", and "Facebook" ends in k and takes "iin".
        Ref<quarn::String> output = c.form == Form::City   ? locale->InflectCityName(input)
                                    : c.form == Form::Noun ? locale->InflectNounPhrase(input)
                                                           : locale->InflectShareTarget(input);
        EXPECT_EQ(Utf8(output), c.output) << c.locale << " " << c.input;
        // Where the text does not change, the method must hand back the very object it was given,
        // not an equal copy. This holds for the empty text as well.
        if (std::string(c.input) == c.output)
        {
            EXPECT_EQ(output.Get(), input.Get()) << c.locale << " " << c.input << ": unchanged is the same text";
        }
    }
    // A null name gives null back and raises nothing.
    EXPECT_FALSE(locales.at("pl")->InflectCityName(nullptr));
}

}  // namespace GameTests::locale_text_rules_tests
