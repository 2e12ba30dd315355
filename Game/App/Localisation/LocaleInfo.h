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
//   an object, gives the three character sets (each null when absent).
// - "numberStyle", "pluralRule" and "weekStart", when present, must be
//   member names of their enumerations (case-sensitive): any other value
//   raises ArgumentException naming the key, the value and the locale, which
//   fails the loading of every table.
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
//   stop right after the placeholder). An id this table lacks resolves in
//   the manager's default locale when that is another table, else to
//   (default locale, the id's member name, or its number when it has none).
//   A parameter value must not be null where its placeholder occurs
//   (NullReferenceException).
// - NextWord gives the next unbreakable run of a text and moves the index
//   past it: without line-break sets, up to a space or line feed (not taken)
//   or just after a hyphen, possibly empty; with any set, at least one
//   character, more while no break is allowed between two neighbours.
// Main thread only.

#include <cstdint>
#include <span>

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
    // The index of the text form count n selects under the plural rule; a
    // rule outside the enumeration counts as OneOther.
    std::int32_t GetPluralIndex(std::int32_t n);
    // The run of `text` from `index` (none past its end), `index` moved past it.
    quarn::Ref<quarn::String> NextWord(quarn::Ref<quarn::String> text, std::int32_t& index);
    static bool IsLatinLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
    // The member name of a text id or placeholder id, or its number.
    static quarn::Ref<quarn::String> GetTextIdName(TextId id);
    static quarn::Ref<quarn::String> GetTextParamName(TextParam id);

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
        QUARN_METHOD(GetPluralIndex);
        QUARN_METHOD(NextWord);
        QUARN_METHOD(IsLatinLetter);
        QUARN_METHOD(GetTextIdName);
        QUARN_METHOD(GetTextParamName);
    }

private:
    void ReadSettings(const quarn::Ref<JsonDict>& document);
    void ReadTexts(const quarn::Ref<JsonDict>& textsObject, std::span<const LocaleDataKeys::TextIdName> textIds);
    // The form of `forms` the key selects.
    quarn::Ref<quarn::String> ChooseForm(const quarn::Ref<TextForms>& forms, const StringKey& key);
    // Whether a line may break between d and e under the locale's sets.
    bool MayBreakBetween(char16_t d, char16_t e);
};

}  // namespace Game
