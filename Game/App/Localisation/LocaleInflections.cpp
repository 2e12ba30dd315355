// The inflections of LocaleInfo: the locale's name picks the rule
// (LocaleDataKeys::kInflectionLocales), the locale's "inflection" data gives
// what the rule appends and replaces. Words are handled as UTF-16 units; the
// letters the rules test are all in the basic plane.

#include <algorithm>

#include "Game/App/Localisation/LocaleInfo.h"

namespace Game
{

namespace LocaleKeys = LocaleDataKeys;
using quarn::Ref;

namespace
{

// Compares the whole name, case included, at each call, so SetName can move a locale to another
// rule while its "inflection" data stays as read. For a null or unlisted name the answer is None,
// on which the public methods below hand back their input.
LocaleKeys::InflectionRule RuleOf(const Ref<quarn::String>& localeName)
{
    if (!localeName)
        return LocaleKeys::InflectionRule::None;
    const std::string name = localeName->ToUtf8();
    for (const LocaleKeys::InflectionLocale& entry : LocaleKeys::kInflectionLocales)
        if (entry.locale == name)
            return entry.rule;
    return LocaleKeys::InflectionRule::None;
}

bool EndsWith(std::u16string_view word, std::u16string_view ending)
{
    // The size test has to come first: with an ending longer than the word the subtraction would
    // wrap around. An empty ending fits every word.
    return word.size() >= ending.size() && word.substr(word.size() - ending.size()) == ending;
}

bool Holds(const Ref<quarn::String>& set, char16_t c)
{
    return set && set->View().find(c) != std::u16string_view::npos;
}

// The long vowel of a short one, or 0.
char16_t Lengthened(char16_t c)
{
    // Only lower-case vowels are listed. For a capital or any other character the 0 makes InflectH
    // leave the last letter alone.
    switch (c)
    {
    case u'a': return u'\u00E1';
    case u'e': return u'\u00E9';
    case u'i': return u'\u00ED';
    case u'o': return u'\u00F3';
    case u'u': return u'\u00FA';
    case u'\u00F6': return u'\u0151';  // ö -> ő
    case u'\u00FC': return u'\u0171';  // ü -> ű
    default: return 0;
    }
}

// The result as a string: `text` itself when nothing changed.
Ref<quarn::String> AsString(const Ref<quarn::String>& text, const std::u16string& result)
{
    return result == text->View() ? text : quarn::String::FromUtf16(result);
}

}  // namespace

// A final a or o is swapped and any other ending takes the suffix: "Roma" gives "Romi", "Oslo"
// gives "Oslu". The suffix text must be present even for the two swaps, because its check comes
// before them.
std::u16string LocaleInfo::InflectA(std::u16string word)
{
    Ref<quarn::String> suffix = InflectionText(LocaleKeys::kSuffixA);
    if (word.empty() || !suffix)
        return word;
    if (word.back() == u'a')
        word.back() = u'i';
    else if (word.back() == u'o')
        word.back() = u'u';
    else
        word += suffix->View();
    return word;
}

std::u16string LocaleInfo::SwapEnding(std::u16string word, std::string_view fromKey, std::string_view toKey)
{
    Ref<quarn::String> from = InflectionText(fromKey);
    Ref<quarn::String> to = InflectionText(toKey);
    // A word of one character is left as it is; an ending as long as the word replaces all of it.
    if (!from || !to || word.size() < 2 || !EndsWith(word, from->View()))
        return word;
    word.replace(word.size() - from->View().size(), from->View().size(), to->View());
    return word;
}

std::u16string LocaleInfo::InflectC(std::u16string word)
{
    Ref<quarn::String> suffix = InflectionText(LocaleKeys::kSuffixC);
    if (word.empty() || !suffix)
        return word;
    Ref<quarn::String> finalLetters = InflectionText(LocaleKeys::kFinalC);
    Ref<quarn::String> replacement = InflectionText(LocaleKeys::kReplaceC);
    // Latin a and Cyrillic U+0430 look alike in print, and both are tested. They are tested before
    // the final letters, so listing either of them there has no effect. A listed letter without a
    // replacement text takes the suffix.
    const char16_t last = word.back();
    if (last == u'a' || last == u'\u0430')
        word.back() = u'\u0438';
    else if (replacement && Holds(finalLetters, last))
        word.replace(word.size() - 1, 1, replacement->View());
    else
        word += suffix->View();
    return word;
}

std::u16string LocaleInfo::InflectH(std::u16string word)
{
    Ref<quarn::String> firstSet = InflectionText(LocaleKeys::kSetH1);
    Ref<quarn::String> secondSet = InflectionText(LocaleKeys::kSetH2);
    Ref<quarn::String> firstSuffix = InflectionText(LocaleKeys::kSuffixH1);
    Ref<quarn::String> secondSuffix = InflectionText(LocaleKeys::kSuffixH2);
    if (word.empty() || !firstSet || !secondSet || !firstSuffix || !secondSuffix)
        return word;
    // Done before the scan below, which therefore sees the long vowel: "Barna" is already "Barná"
    // when its letters are looked up in the sets.
    if (const char16_t longVowel = Lengthened(word.back()))
        word.back() = longVowel;
    // The space stands for "no letter of the first set found"; the first suffix then follows,
    // unless the second set holds a space.
    char16_t decisive = u' ';
    for (char16_t c : word)
    {
        // Lower-casing lets a capital initial match a set written in lower case. The first match
        // from the start of the word decides.
        const char16_t lower = quarn::String::ToLower(c);
        if (Holds(firstSet, lower))
        {
            decisive = lower;
            break;
        }
    }
    word += Holds(secondSet, decisive) ? secondSuffix->View() : firstSuffix->View();
    return word;
}

std::u16string LocaleInfo::InflectP(std::u16string word)
{
    Ref<quarn::String> suffixA = InflectionText(LocaleKeys::kSuffixA);
    Ref<quarn::String> suffix1 = InflectionText(LocaleKeys::kSuffixP1);
    Ref<quarn::String> suffix2 = InflectionText(LocaleKeys::kSuffixP2);
    Ref<quarn::String> suffix3 = InflectionText(LocaleKeys::kSuffixP3);
    Ref<quarn::String> ending1 = InflectionText(LocaleKeys::kEndingE1);
    Ref<quarn::String> replace1 = InflectionText(LocaleKeys::kReplaceR1);
    Ref<quarn::String> ending2 = InflectionText(LocaleKeys::kEndingE2);
    Ref<quarn::String> replace2 = InflectionText(LocaleKeys::kReplaceR2);
    // One absent text out of the nine switches the whole rule off. Empty words do arrive here:
    // InflectWords passes one for a leading, trailing or doubled space, and back() needs a
    // character.
    if (word.empty() || !suffixA || !suffix1 || !suffix2 || !suffix3 || !ending1 || !replace1 || !ending2 || !replace2)
        return word;
    switch (word.back())
    {
    case u'g':
    case u'k':
    case u'l':
    case u'\u017C':  // ż
        return word + std::u16string(suffixA->View());
    case u'm':
    case u'n': return word + std::u16string(suffix1->View());
    case u'r': return word + std::u16string(suffix2->View());
    case u'y': return word + std::u16string(suffix3->View());
    default: break;
    }
    if (word.size() < 2)
        return word;
    // The pairs are tried in order, so the first ending wins when both fit.
    for (const auto& [ending, replacement] : {std::pair{ending1, replace1}, std::pair{ending2, replace2}})
    {
        if (EndsWith(word, ending->View()))
        {
            word.replace(word.size() - ending->View().size(), ending->View().size(), replacement->View());
            return word;
        }
    }
    return word;
}

std::u16string LocaleInfo::InflectF(std::u16string word)
{
    Ref<quarn::String> vowels = InflectionText(LocaleKeys::kVowelsF);
    Ref<quarn::String> suffix = InflectionText(LocaleKeys::kSuffixF);
    if (word.size() < 2 || !vowels || !suffix)
        return word;
    if (Holds(vowels, word.back()))
    {
        // The final vowel is doubled before the suffix: if the suffix were "n", "Anna" would
        // become "Annaan".
        word += word.back();
        word += suffix->View();
        return word;
    }
    // These two are optional: without them the rule still works for words that end in a listed
    // vowel.
    Ref<quarn::String> ending = InflectionText(LocaleKeys::kEndingF1);
    Ref<quarn::String> otherSuffix = InflectionText(LocaleKeys::kSuffixF2);
    if (ending && otherSuffix && EndsWith(word, ending->View()))
        word += otherSuffix->View();
    return word;
}

Ref<quarn::String> LocaleInfo::InflectWords(const Ref<quarn::String>& text,
                                            std::u16string (LocaleInfo::*rule)(std::u16string))
{
    Ref<quarn::String> joiner = InflectionText(LocaleKeys::kJoiner);
    // An empty joiner runs the words together; only an absent one means a space. `join` merely
    // views the joiner's text, so `joiner` must stay in scope through the loop.
    const std::u16string_view join = joiner ? joiner->View() : std::u16string_view(u" ");
    const std::u16string_view units = text->View();
    std::u16string result;
    std::size_t start = 0;
    while (true)
    {
        // After the last space find gives npos, which min turns into the text's length, the mark
        // that ends the loop. "a  b" is cut into "a", "" and "b", so each of its two spaces
        // becomes a joiner.
        const std::size_t space = std::min(units.find(u' ', start), units.size());
        if (start > 0)
            result += join;
        result += (this->*rule)(std::u16string(units.substr(start, space - start)));
        if (space == units.size())
            break;
        start = space + 1;
    }
    return AsString(text, result);
}

Ref<quarn::String> LocaleInfo::InflectCityName(Ref<quarn::String> cityName)
{
    if (!cityName)
        return cityName;
    const std::u16string word(cityName->View());
    switch (RuleOf(name))
    {
    case LocaleKeys::InflectionRule::A: return AsString(cityName, InflectA(word));
    case LocaleKeys::InflectionRule::C: return AsString(cityName, InflectC(word));
    case LocaleKeys::InflectionRule::H: return AsString(cityName, InflectH(word));
    case LocaleKeys::InflectionRule::P: return InflectWords(cityName, &LocaleInfo::InflectP);
    default: return cityName;
    }
}

Ref<quarn::String> LocaleInfo::InflectNounPhrase(Ref<quarn::String> text)
{
    if (!text)
        return text;
    const std::u16string word(text->View());
    // Rules A and C touch only the end of the whole phrase, rule P each word; H and F leave a
    // phrase unchanged.
    switch (RuleOf(name))
    {
    case LocaleKeys::InflectionRule::A:
        return AsString(text, SwapEnding(word, LocaleKeys::kEndingA1, LocaleKeys::kEndingA2));
    case LocaleKeys::InflectionRule::C:
        return AsString(text, SwapEnding(word, LocaleKeys::kEndingC1, LocaleKeys::kEndingC2));
    case LocaleKeys::InflectionRule::P: return InflectWords(text, &LocaleInfo::InflectP);
    default: return text;
    }
}

Ref<quarn::String> LocaleInfo::InflectShareTarget(Ref<quarn::String> target)
{
    if (!target || RuleOf(name) != LocaleKeys::InflectionRule::F)
        return target;
    return AsString(target, InflectF(std::u16string(target->View())));
}

}  // namespace Game
