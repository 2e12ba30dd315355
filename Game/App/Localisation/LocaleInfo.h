#pragma once
// LocaleInfo: one loaded locale table — its name and the language's own
// name, whether it is enabled, its direction, plural rule, number style,
// week start, case rule, font and line-break character sets, and its texts
// keyed by text id.
//
//   quarn::Ref<LocaleInfo> locale = LocaleInfo::FromJson(document);   // null: not a locale table
//   if (locale && locale->IsRightToLeft()) ...
//
// Contract:
// - FromJson reads a locale document (keys and member names in
//   LocaleDataKeys.h). No document, or one without a text "id" or without a
//   "texts" object, gives null. "enabled" and "keepCase" are read only when present
//   (a present value that is not a Boolean reads false); the locale is right
//   to left exactly when "direction" is the right-to-left word; "font", when
//   it is no text, gives LocaleDataKeys::kDefaultFontName, so FontName is
//   never null; "lineBreaking", when it is
//   an object, gives the three character sets (each null when absent);
//   "inflection", when it is an object, gives the inflection rules' texts.
// - "numberStyle", "pluralRule" and "weekStart", when present, must be
//   member names of their enumerations (case-sensitive): any other value
//   raises ArgumentException naming the key, the value and the locale (the
//   manager skips such a table with a report).
// - Texts: for each text id, in ascending value order, the member of "texts"
//   under its name: a text gives one form, a list gives its text elements
//   in order (others skipped); an id whose value yields no form is left out.
// - The name may be changed later (SetName); everything else is as read.
// - Format resolves a key: the form the key's count selects (GetPluralIndex;
//   form 0 for a key without a count, the last form when the count asks for
//   one past it; an empty chosen form gives way to the first non-empty one),
//   then each parameter in the dictionary's order replaces every occurrence
//   of its placeholder (kPlaceholderOpen, member name, kPlaceholderClose;
//   a value is never searched again, so a value holding a placeholder stays
//   as it is; a non-empty value that ends in a full stop swallows a full
//   stop right after the placeholder; a null value counts as the empty
//   text). An id this table lacks resolves in the manager's default locale
//   when that is another table, else to (default locale, the id's member
//   name, or its number when it has none).
// - FormatLowerCase: Format's text lower-cased by the Unicode case mapping
//   (never the running culture's), unless the locale keeps case.
// - FormatNumber writes whole numbers with the locale's digit grouping, in
//   ASCII digits, never through the running culture (a negative number: the
//   sign, then its magnitude grouped).
// - MakeDurationKey: up to 119 seconds the counted seconds text, from 120 on
//   the counted minutes text (whole minutes); the number placeholder holds
//   the count written with FormatNumber.
// - GetDayNameKey: the day at a position of the locale's week (0 is Monday
//   when the week starts on Monday, else Sunday).
// - NextWord gives the next unbreakable run of a text and moves the index
//   past it: without line-break sets, up to a space or line feed (not taken)
//   or just after a hyphen, possibly empty; with any set, at least one
//   character, more while no break is allowed between two neighbours.
// - The inflections put a city's name, a noun phrase or a share target into
//   the form the locale's sentences embed; the rule is chosen by the
//   locale's name (LocaleDataKeys::kInflectionLocales) and its suffixes and
//   endings are the locale's "inflection" data. A locale without a rule, or
//   without the data its rule needs, gives the input unchanged, as does an
//   empty word.
// Main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/LocaleDataKeys.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Game/App/Localisation/StringKey.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// Which text form a count selects (the rules themselves: the locale's text
// rules).
enum class PluralRule : std::int32_t
{
    Single = 0,
    OneOther = 1,
    OneIncludesZero = 2,
    OneTwoToFourOther = 3,
    OneFewByTens = 4,
    OneFewByHundreds = 5,
    EndsInOne = 6,
    ZeroToSix = 7,
    EndsInOneStrict = 8,
    HundredsOneTwoFew = 9,
    OneTwoFewManyOther = 10,
    ZeroOneTwoFewManyOther = 11,
};
QUARN_ENUM("Game", PluralRule);

// How a locale groups the digits of a number.
enum class NumberStyle : std::int32_t
{
    CommaGroups = 0,
    SpaceGroups = 1,
    DotGroups = 2,
    GroupsOfFour = 3,
    IndianGroups = 4,
};
QUARN_ENUM("Game", NumberStyle);

enum class WeekStart : std::int32_t
{
    SundayFirst = 0,
    MondayFirst = 1,
};
QUARN_ENUM("Game", WeekStart);

class LocaleInfo final : public quarn::Object
{
public:
    // The forms of one text: form i for plural index i, never empty.
    using TextForms = quarn::List<quarn::Ref<quarn::String>>;
    using TextTable = quarn::Dictionary<std::int32_t, quarn::Ref<TextForms>>;

    // The longest duration MakeDurationKey gives in seconds.
    static constexpr std::int32_t kLongestSecondsDuration = 119;

    // A locale of that name with the defaults and no texts.
    explicit LocaleInfo(quarn::Ref<quarn::String> name);

    quarn::Ref<TextTable> texts;
    PluralRule pluralRule = PluralRule::OneOther;
    quarn::Ref<quarn::String> noBreakBefore;
    quarn::Ref<quarn::String> noBreakAfter;
    quarn::Ref<quarn::String> noBreakAround;
    quarn::Ref<quarn::String> name;
    quarn::Ref<quarn::String> displayName;
    bool enabled = true;
    bool rightToLeft = false;
    NumberStyle numberStyle = NumberStyle::CommaGroups;
    WeekStart weekStart = WeekStart::MondayFirst;
    bool keepCase = false;
    quarn::Ref<quarn::String> fontName;
    // The inflection rules' texts (LocaleDataKeys' inflection keys), or null.
    quarn::Ref<JsonDict> inflection;

    static quarn::Ref<LocaleInfo> FromJson(quarn::Ref<JsonDict> document);
    // FromJson over the given text ids (ascending by value) instead of the
    // game's.
    static quarn::Ref<LocaleInfo> FromJson(const quarn::Ref<JsonDict>& document,
                                           std::span<const LocaleDataKeys::TextIdName> textIds);

    quarn::Ref<quarn::String> GetName() { return name; }
    void SetName(quarn::Ref<quarn::String> value) { name = value; }
    quarn::Ref<quarn::String> GetDisplayName() { return displayName; }
    bool IsEnabled() { return enabled; }
    bool IsRightToLeft() { return rightToLeft; }
    NumberStyle GetNumberStyle() { return numberStyle; }
    WeekStart GetWeekStart() { return weekStart; }
    bool KeepsCase() { return keepCase; }
    quarn::Ref<quarn::String> FontName() { return fontName; }
    // Only a locale with a display name can be chosen for a device language.
    bool HasDisplayName() { return displayName.Get() != nullptr; }
    // Whether any of the three line-break character sets is present.
    bool HasLineBreakClasses() { return noBreakBefore || noBreakAfter || noBreakAround; }

    // ---- Text rules ----
    LocalizedString Format(StringKey key);
    // Format's text; null stays null.
    quarn::Ref<quarn::String> FormatLowerCase(StringKey key);
    bool HasText(TextId id);
    quarn::Ref<quarn::String> FormatNumber(std::int32_t n);
    StringKey MakeDurationKey(std::int32_t seconds);
    TextId GetDayNameKey(std::int32_t position);
    // The index of the text form count n selects under the plural rule; a
    // rule outside the enumeration counts as OneOther.
    std::int32_t GetPluralIndex(std::int32_t n);
    // The run of `text` from `index` (none past its end), `index` moved past it.
    quarn::Ref<quarn::String> NextWord(quarn::Ref<quarn::String> text, std::int32_t& index);
    static bool IsLatinLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
    // The member name of a text id or placeholder id, or its number.
    static quarn::Ref<quarn::String> GetTextIdName(TextId id);
    static quarn::Ref<quarn::String> GetTextParamName(TextParam id);

    // ---- Inflections (LocaleInflections.cpp) ----
    quarn::Ref<quarn::String> InflectCityName(quarn::Ref<quarn::String> name);
    quarn::Ref<quarn::String> InflectNounPhrase(quarn::Ref<quarn::String> text);
    quarn::Ref<quarn::String> InflectShareTarget(quarn::Ref<quarn::String> name);

    QUARN_CLASS("Game", LocaleInfo, quarn::Object)
    {
        QUARN_FIELD(texts, quarn::FieldFlags::Private);
        QUARN_FIELD(pluralRule, quarn::FieldFlags::Private);
        QUARN_FIELD(noBreakBefore, quarn::FieldFlags::Private);
        QUARN_FIELD(noBreakAfter, quarn::FieldFlags::Private);
        QUARN_FIELD(noBreakAround, quarn::FieldFlags::Private);
        QUARN_FIELD(name, quarn::FieldFlags::Private);
        QUARN_FIELD(displayName, quarn::FieldFlags::Private);
        QUARN_FIELD(enabled, quarn::FieldFlags::Private);
        QUARN_FIELD(rightToLeft, quarn::FieldFlags::Private);
        QUARN_FIELD(numberStyle, quarn::FieldFlags::Private);
        QUARN_FIELD(weekStart, quarn::FieldFlags::Private);
        QUARN_FIELD(keepCase, quarn::FieldFlags::Private);
        QUARN_FIELD(fontName, quarn::FieldFlags::Private);
        QUARN_FIELD(inflection, quarn::FieldFlags::Private);
        QUARN_METHOD_AS("FromJson",
                        static_cast<quarn::Ref<LocaleInfo> (*)(quarn::Ref<JsonDict>)>(&LocaleInfo::FromJson));
        QUARN_METHOD(GetName);
        QUARN_METHOD(SetName);
        QUARN_METHOD(GetDisplayName);
        QUARN_METHOD(IsEnabled);
        QUARN_METHOD(IsRightToLeft);
        QUARN_METHOD(GetNumberStyle);
        QUARN_METHOD(GetWeekStart);
        QUARN_METHOD(KeepsCase);
        QUARN_METHOD(FontName);
        QUARN_METHOD(HasDisplayName);
        QUARN_METHOD(HasLineBreakClasses);
        QUARN_METHOD(Format);
        QUARN_METHOD(FormatLowerCase);
        QUARN_METHOD(HasText);
        QUARN_METHOD(FormatNumber);
        QUARN_METHOD(MakeDurationKey);
        QUARN_METHOD(GetDayNameKey);
        QUARN_METHOD(GetPluralIndex);
        QUARN_METHOD(NextWord);
        QUARN_METHOD(IsLatinLetter);
        QUARN_METHOD(GetTextIdName);
        QUARN_METHOD(GetTextParamName);
        QUARN_METHOD(InflectCityName);
        QUARN_METHOD(InflectNounPhrase);
        QUARN_METHOD(InflectShareTarget);
    }

private:
    void ReadSettings(const quarn::Ref<JsonDict>& document);
    void ReadTexts(const quarn::Ref<JsonDict>& textsObject, std::span<const LocaleDataKeys::TextIdName> textIds);
    // The form of `forms` the key selects.
    quarn::Ref<quarn::String> ChooseForm(const quarn::Ref<TextForms>& forms, const StringKey& key);
    // Whether a line may break between d and e under the locale's sets.
    bool MayBreakBetween(char16_t d, char16_t e);
    // The locale's inflection text under `key`, or null.
    quarn::Ref<quarn::String> InflectionText(std::string_view key);
    // The rules, on one word (LocaleInflections.cpp).
    std::u16string InflectA(std::u16string word);
    std::u16string SwapEnding(std::u16string word, std::string_view from, std::string_view to);
    std::u16string InflectC(std::u16string word);
    std::u16string InflectH(std::u16string word);
    std::u16string InflectP(std::u16string word);
    std::u16string InflectF(std::u16string word);
    // `rule` on every word of `text` (cut at spaces), joined with the
    // locale's joiner.
    quarn::Ref<quarn::String> InflectWords(const quarn::Ref<quarn::String>& text,
                                           std::u16string (LocaleInfo::*rule)(std::u16string));
};

}  // namespace Game
