/*
 * Turns a JSON document into a locale table and answers from it how texts, numbers, durations,
 * weekdays and line breaks look in that language. FromJson starts from the constructor's defaults,
 * lets ReadSettings overwrite those the document gives, then fills the text table. Format is the
 * main path afterwards: it finds a text's forms, lets the plural rule choose one and puts the
 * parameters in. A text the table lacks is asked of the manager's default locale, and the result
 * carries the locale that supplied it.
 */
#include "Game/App/Localisation/LocaleInfo.h"

#include <algorithm>
#include <array>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Localisation/NumericCharacters.h"

namespace Game
{

namespace LocaleKeys = LocaleDataKeys;
using quarn::Ref;

namespace
{

Ref<quarn::String> TextKey(std::string_view key)
{
    return quarn::Str(key);
}

// The enumeration value whose member name the document gives under `key`;
// `fallback` when the key is absent.
template <class E, std::size_t N>
E ReadMember(const Ref<JsonDict>& document, std::string_view key, const std::array<std::string_view, N>& names,
             E fallback, const Ref<quarn::String>& locale)
{
    // Absent and wrong are kept apart: only a missing key gives the fallback, while a value that
    // is present but no text goes on to the exception below.
    if (!document->ContainsKey(TextKey(key)))
        return fallback;
    Ref<quarn::String> text = document->GetString(TextKey(key));
    const std::string value = text ? text->ToUtf8() : std::string();
    const auto found = std::find(names.begin(), names.end(), value);
    if (!text || found == names.end())
    {
        quarn::Throw<quarn::ArgumentException>("The locale \"" + locale->ToUtf8() + "\" gives \"" + value +
                                               "\" as its " + std::string(key) + ", which is no such member name");
    }
    // The position in `names` is the enumeration value, so each name array must follow its
    // enumeration's order from 0 without gaps: index 2 of the number styles is DotGroups.
    return static_cast<E>(found - names.begin());
}

// The text forms of one member of "texts": one text, or the text elements of
// a list in order; null when there are none.
Ref<LocaleInfo::TextForms> ReadForms(const Ref<quarn::Object>& value)
{
    auto forms = quarn::New<LocaleInfo::TextForms>();
    if (Ref<quarn::String> text = JsonAccess::AsString(value))
        forms->Add(text);
    else if (Ref<JsonList> list = JsonAccess::AsList(value))
        for (std::int32_t i = 0; i < list->Count(); ++i)
            if (Ref<quarn::String> element = list->GetString(i))
                forms->Add(element);
    // Null instead of an empty list keeps such an id out of the table. ChooseForm relies on this
    // when it takes the last form by Count() - 1. Skipped elements leave no hole: text, number,
    // text gives forms 0 and 1.
    return forms->Count() > 0 ? forms : nullptr;
}

}  // namespace

LocaleInfo::LocaleInfo(Ref<quarn::String> localeName)
    : texts(quarn::New<TextTable>()), name(localeName), fontName(quarn::Str(LocaleKeys::kDefaultFontName))
{
}

Ref<LocaleInfo> LocaleInfo::FromJson(Ref<JsonDict> document)
{
    return FromJson(document, LocaleKeys::kTextIdNames);
}

Ref<LocaleInfo> LocaleInfo::FromJson(const Ref<JsonDict>& document, std::span<const LocaleKeys::TextIdName> textIds)
{
    if (!document)
        return nullptr;
    Ref<quarn::String> id = document->GetString(TextKey(LocaleKeys::kId));
    if (!id)
        return nullptr;
    auto locale = quarn::New<LocaleInfo>(id);
    // Settings are read before "texts" is looked for, so a wrong member name raises even for a
    // document that would otherwise give null.
    locale->ReadSettings(document);
    Ref<JsonDict> textsObject = document->GetDict(TextKey(LocaleKeys::kTexts));
    if (!textsObject)
        return nullptr;
    locale->ReadTexts(textsObject, textIds);
    return locale;
}

void LocaleInfo::ReadSettings(const Ref<JsonDict>& document)
{
    if (document->ContainsKey(TextKey(LocaleKeys::kEnabled)))
        enabled = document->GetBool(TextKey(LocaleKeys::kEnabled));
    Ref<quarn::String> direction = document->GetString(TextKey(LocaleKeys::kDirection));
    rightToLeft = direction && direction->View() == quarn::Utf8ToUtf16(LocaleKeys::kRightToLeft);
    numberStyle =
        ReadMember(document, LocaleKeys::kNumberStyle, LocaleKeys::kNumberStyleNames, NumberStyle::CommaGroups, name);
    pluralRule =
        ReadMember(document, LocaleKeys::kPluralRule, LocaleKeys::kPluralRuleNames, PluralRule::OneOther, name);
    weekStart = ReadMember(document, LocaleKeys::kWeekStart, LocaleKeys::kWeekStartNames, WeekStart::MondayFirst, name);
    keepCase =
        document->ContainsKey(TextKey(LocaleKeys::kKeepCase)) && document->GetBool(TextKey(LocaleKeys::kKeepCase));
    // A font that is not a text keeps the default: every locale has a font.
    if (Ref<quarn::String> font = document->GetString(TextKey(LocaleKeys::kFont)))
        fontName = font;
    displayName = document->GetString(TextKey(LocaleKeys::kDisplayName));
    if (Ref<JsonDict> lineBreaking = document->GetDict(TextKey(LocaleKeys::kLineBreaking)))
    {
        noBreakBefore = lineBreaking->GetString(TextKey(LocaleKeys::kNoBreakBefore));
        noBreakAfter = lineBreaking->GetString(TextKey(LocaleKeys::kNoBreakAfter));
        noBreakAround = lineBreaking->GetString(TextKey(LocaleKeys::kNoBreakAround));
    }
    inflection = document->GetDict(TextKey(LocaleKeys::kInflection));
}

void LocaleInfo::ReadTexts(const Ref<JsonDict>& textsObject, std::span<const LocaleKeys::TextIdName> textIds)
{
    // The ids drive the loop, not the document, so members of "texts" with unknown names are
    // ignored.
    for (const LocaleKeys::TextIdName& id : textIds)
        if (Ref<TextForms> forms = ReadForms(textsObject->Get(TextKey(id.name))))
            texts->Set(id.value, forms);
}

// --- text rules ------------------------------------------------------------------

namespace
{

template <class Table>
Ref<quarn::String> MemberNameOf(const Table& names, std::int32_t value)
{
    for (const auto& entry : names)
        if (entry.value == value)
            return quarn::Str(entry.name);
    return quarn::Str(std::to_string(value));
}

bool Contains(const Ref<quarn::String>& set, char16_t c)
{
    return set && set->View().find(c) != std::u16string_view::npos;
}

// Replaces every occurrence of `placeholder` in `text` by `value` (nothing
// for a null value); true when one was found. The search goes on after the
// inserted value.
bool Substitute(std::u16string& text, std::u16string_view placeholder, const Ref<quarn::String>& value)
{
    std::size_t at = text.find(placeholder);
    if (at == std::u16string::npos)
        return false;
    const std::u16string_view inserted = value ? value->View() : std::u16string_view();
    const bool endsInStop = !inserted.empty() && inserted.back() == u'.';
    while (at != std::u16string::npos)
    {
        std::size_t replaced = placeholder.size();
        // A value such as "5 p.m." put into "at {T}." for {T} gives "at 5 p.m." with one stop at
        // the end. `replaced` starts afresh for each occurrence, since only some may have a stop
        // behind them.
        if (endsInStop && at + replaced < text.size() && text[at + replaced] == u'.')
            ++replaced;
        text.replace(at, replaced, inserted);
        // Going on behind the inserted value also keeps the loop finite when the value contains
        // its own placeholder.
        at = text.find(placeholder, at + inserted.size());
    }
    return true;
}

}  // namespace

Ref<quarn::String> LocaleInfo::GetTextIdName(TextId id)
{
    return MemberNameOf(LocaleKeys::kTextIdNames, static_cast<std::int32_t>(id));
}

Ref<quarn::String> LocaleInfo::GetTextParamName(TextParam id)
{
    return MemberNameOf(LocaleKeys::kTextParamNames, static_cast<std::int32_t>(id));
}

LocalizedString LocaleInfo::Format(StringKey key)
{
    Ref<TextForms>* forms = texts->Find(static_cast<std::int32_t>(key.key));
    if (!forms)
    {
        // Untranslated: the default locale's text, font and direction.
        Ref<LocaleInfo> fallback = LocalisationManager::GetInstance()->GetDefaultLocale();
        // Without the comparison with `this`, the default locale would call itself endlessly for a
        // text it lacks.
        if (fallback && fallback.Get() != this)
            return fallback->Format(key);
        return LocalizedString(fallback, GetTextIdName(key.key));
    }
    Ref<quarn::String> text = ChooseForm(*forms, key);
    // Without parameters the stored string object itself is returned, with no copy made.
    if (!key.parameters || !text)
        return LocalizedString(this, text);
    std::u16string units(text->View());
    bool changed = false;
    for (auto entry : *key.parameters)
    {
        const std::u16string placeholder =
            quarn::Utf8ToUtf16(std::string(LocaleKeys::kPlaceholderOpen) + GetTextParamName(entry.key)->ToUtf8() +
                               std::string(LocaleKeys::kPlaceholderClose));
        // Substitute must stand left of ||: the other way round, the first success would skip all
        // later parameters.
        changed = Substitute(units, placeholder, entry.value) || changed;
    }
    return LocalizedString(this, changed ? quarn::String::FromUtf16(units) : text);
}

Ref<quarn::String> LocaleInfo::FormatLowerCase(StringKey key)
{
    Ref<quarn::String> text = Format(key).text;
    // The case rule is this locale's own, even when the text came from the default locale.
    return keepCase || !text ? text : text->ToLower();
}

bool LocaleInfo::HasText(TextId id)
{
    // Asks this table only; Format may still find a text in the default locale when this is false.
    return texts->ContainsKey(static_cast<std::int32_t>(id));
}

namespace
{

// The digits of `magnitude` with `separator` between groups cut from the
// right: the first (rightmost) group of `first` digits, then groups of
// `rest`; a number of no more than `whole` digits stays uncut.
std::string GroupDigits(std::uint64_t magnitude, std::size_t first, std::size_t rest, std::size_t whole, char separator)
{
    const std::string digits = std::to_string(magnitude);
    if (digits.size() <= whole)
        return digits;
    std::string out;
    std::size_t end = digits.size();
    std::size_t group = first;
    // 1234567 with groups of 3, then 2, is cut into "567", "34" and "12" and gives "12,34,567".
    // The separator goes in only while digits remain on the left, so none ever leads the number.
    while (end > 0)
    {
        const std::size_t start = end > group ? end - group : 0;
        out.insert(0, digits, start, end - start);
        if (start > 0)
            out.insert(out.begin(), separator);
        end = start;
        group = rest;
    }
    return out;
}

}  // namespace

Ref<quarn::String> LocaleInfo::FormatNumber(std::int32_t n)
{
    // Widened to 64 bits before the negation, because the magnitude of -2147483648 does not fit in
    // 32.
    const std::uint64_t magnitude =
        n < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(n)) : static_cast<std::uint64_t>(n);
    std::string text;
    switch (numberStyle)
    {
    case NumberStyle::SpaceGroups: text = GroupDigits(magnitude, 3, 3, 3, ' '); break;
    case NumberStyle::DotGroups: text = GroupDigits(magnitude, 3, 3, 3, '.'); break;
    case NumberStyle::GroupsOfFour: text = GroupDigits(magnitude, 4, 4, 4, ','); break;
    case NumberStyle::IndianGroups: text = GroupDigits(magnitude, 3, 2, 3, ','); break;
    case NumberStyle::CommaGroups:
    default: text = GroupDigits(magnitude, 3, 3, 3, ','); break;
    }
    return quarn::Str(n < 0 ? "-" + text : text);
}

StringKey LocaleInfo::MakeDurationKey(std::int32_t seconds)
{
    const bool inSeconds = seconds <= kLongestSecondsDuration;
    // 119 stays 119 seconds, while 120 and 179 both give 2 minutes. The count goes into the key
    // twice: as a number to select the plural form, and as formatted text to be shown.
    const std::int32_t count = inSeconds ? seconds : seconds / 60;
    Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
    parameters->Set(TextParam::Number, FormatNumber(count));
    return StringKey::StringKeyCounted(inSeconds ? TextId::DurationSeconds : TextId::DurationMinutes, count,
                                       parameters);
}

TextId LocaleInfo::GetDayNameKey(std::int32_t position)
{
    const std::int32_t shift = weekStart == WeekStart::MondayFirst ? 0 : 6;
    // The second remainder brings negative positions into 0 to 6: -1 in a Monday week gives 6,
    // Sunday. In a Sunday week position 0 gives 6 and position 1 gives 0, Monday.
    const std::int32_t day = ((position + shift) % 7 + 7) % 7;
    // Needs the seven day ids to have consecutive values from Monday to Sunday.
    return static_cast<TextId>(static_cast<std::int32_t>(TextId::Monday) + day);
}

Ref<quarn::String> LocaleInfo::InflectionText(std::string_view key)
{
    return inflection ? inflection->GetString(TextKey(key)) : nullptr;
}

Ref<quarn::String> LocaleInfo::ChooseForm(const Ref<TextForms>& forms, const StringKey& key)
{
    const std::int32_t index = key.hasCount ? std::max(GetPluralIndex(key.count), 0) : 0;
    // With two forms, index 2 falls back to form 1.
    Ref<quarn::String> text = (*forms)[std::min(index, forms->Count() - 1)];
    if (!quarn::String::IsNullOrEmpty(text))
        return text;
    for (const Ref<quarn::String>& form : *forms)
        if (!quarn::String::IsNullOrEmpty(form))
            return form;
    return text;
}

std::int32_t LocaleInfo::GetPluralIndex(std::int32_t n)
{
    // The remainder keeps the sign of n, so a negative count never passes the "few" or "ends in
    // one" tests.
    const std::int32_t tens = n % 10;
    const std::int32_t hundreds = n % 100;
    const bool fewByTens = tens >= 2 && tens <= 4;
    switch (pluralRule)
    {
    case PluralRule::Single: return 0;
    case PluralRule::OneIncludesZero: return n > 1 ? 1 : 0;
    case PluralRule::OneTwoToFourOther: return n == 1 ? 0 : (n >= 2 && n <= 4) ? 1 : 2;
    // 22 gives 1, but 12 and 21 give 2.
    case PluralRule::OneFewByTens: return n == 1 ? 0 : (fewByTens && !(hundreds >= 10 && hundreds <= 19)) ? 1 : 2;
    // 0, 19 and 101 give 1; 20 and 100 give 2.
    case PluralRule::OneFewByHundreds:
        if (n == 1)
            return 0;
        if (hundreds >= 1 && hundreds <= 19)
            return 1;
        return hundreds == 0 && n == 0 ? 1 : 2;
    // 21 gives 0, 22 gives 1, and 11 and 12 give 2.
    case PluralRule::EndsInOne:
        if (tens == 1 && hundreds != 11)
            return 0;
        return fewByTens && !(hundreds >= 10 && hundreds <= 19) ? 1 : 2;
    case PluralRule::ZeroToSix: return n >= 0 && n <= 3 ? n : n == 6 ? 4 : 5;
    case PluralRule::EndsInOneStrict:
        if (tens == 1 && hundreds != 11)
            return 0;
        return fewByTens && !(hundreds >= 12 && hundreds <= 14) ? 1 : 2;
    // 101 gives 1, 102 gives 2, 104 gives 3 and 105 gives 0.
    case PluralRule::HundredsOneTwoFew:
        return hundreds == 1 ? 1 : hundreds == 2 ? 2 : (hundreds == 3 || hundreds == 4) ? 3 : 0;
    case PluralRule::OneTwoFewManyOther: return n == 1 ? 0 : n == 2 ? 1 : n < 7 ? 2 : n <= 10 ? 3 : 4;
    // 103 gives 3 and 111 gives 4, but 100 to 102 give 5, as only the counts 0 to 2 themselves
    // have their own forms.
    case PluralRule::ZeroOneTwoFewManyOther:
        if (n >= 0 && n <= 2)
            return n;
        return hundreds >= 3 && hundreds <= 10 ? 3 : hundreds >= 11 && hundreds <= 99 ? 4 : 5;
    case PluralRule::OneOther:
    default: return n == 1 ? 0 : 1;
    }
}

bool LocaleInfo::MayBreakBetween(char16_t d, char16_t e)
{
    if (Contains(noBreakAfter, d) || Contains(noBreakBefore, e))
        return false;
    if (Contains(noBreakAround, d) || Contains(noBreakAround, e))
        return false;
    if (IsNumericCharacter(d) && IsNumericCharacter(e))
        return false;
    // Latin here means A to Z in either case, so a break next to an accented letter is allowed
    // unless a set forbids it.
    return !(IsLatinLetter(d) && IsLatinLetter(e));
}

Ref<quarn::String> LocaleInfo::NextWord(Ref<quarn::String> text, std::int32_t& index)
{
    const std::int32_t length = text->Length();
    if (index < 0)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("A word cannot start before its text");
    const std::int32_t start = index;
    const std::u16string_view units = text->View();
    if (!HasLineBreakClasses())
    {
        // The increment comes before the hyphen test, so the hyphen belongs to the run:
        // "well-known fact" gives "well-", then "known". The index then rests on the space, and
        // the caller must step over it or get empty runs from there on.
        while (index < length && units[index] != u' ' && units[index] != u'\n')
            if (units[index++] == u'-')
                break;
    }
    else if (index < length)
    {
        // The first character is taken untested, so each call moves forward, even on a space.
        ++index;
        while (index < length && !MayBreakBetween(units[index - 1], units[index]))
            ++index;
    }
    return index > start ? text->Substring(start, index - start) : quarn::String::Empty();
}

}  // namespace Game

QUARN_DEFINE(Game::LocaleInfo);
