/*
 * Replaces Arabic letters in a text with the presentation form that fits their neighbours, and lam
 * followed by an alef with a single ligature. The constructor copies the constant tables below
 * into lists, which the look-ups then search in order. Shape walks the text once, asking for each
 * letter whether it connects to the one before and the one after, with transparent marks skipped
 * in both directions. Those questions are put to the source text, not to the output built so far,
 * so earlier replacements cannot disturb later decisions. Characters stay in their stored order;
 * nothing here reverses them for display.
 */
#include "Game/App/Localisation/ArabicShaper.h"

#include <array>

namespace Game
{

using quarn::Ref;

namespace
{

// One table row, in the order the ArabicForms constructor is given its values. Unicode's own code
// order differs (isolated, final, initial, medial), so beh reads FE8F, FE91, FE92, FE90 here.
struct LetterRow
{
    char16_t letter, isolated, initial, medial, final;
};

// Every letter the shaper replaces, in code order, with its forms from
// Arabic Presentation Forms-B (0: the letter has no such form). Hamza never
// joins; the right-joining letters have only isolated and final forms;
// tatweel is its own isolated form and nothing else.
constexpr std::array<LetterRow, 37> kLetters = {{
    {u'\u0621', u'\uFE80', 0, 0, 0},
    {u'\u0622', u'\uFE81', 0, 0, u'\uFE82'},
    {u'\u0623', u'\uFE83', 0, 0, u'\uFE84'},
    {u'\u0624', u'\uFE85', 0, 0, u'\uFE86'},
    {u'\u0625', u'\uFE87', 0, 0, u'\uFE88'},
    {u'\u0626', u'\uFE89', u'\uFE8B', u'\uFE8C', u'\uFE8A'},
    {u'\u0627', u'\uFE8D', 0, 0, u'\uFE8E'},
    {u'\u0628', u'\uFE8F', u'\uFE91', u'\uFE92', u'\uFE90'},
    {u'\u0629', u'\uFE93', 0, 0, u'\uFE94'},
    {u'\u062A', u'\uFE95', u'\uFE97', u'\uFE98', u'\uFE96'},
    {u'\u062B', u'\uFE99', u'\uFE9B', u'\uFE9C', u'\uFE9A'},
    {u'\u062C', u'\uFE9D', u'\uFE9F', u'\uFEA0', u'\uFE9E'},
    {u'\u062D', u'\uFEA1', u'\uFEA3', u'\uFEA4', u'\uFEA2'},
    {u'\u062E', u'\uFEA5', u'\uFEA7', u'\uFEA8', u'\uFEA6'},
    {u'\u062F', u'\uFEA9', 0, 0, u'\uFEAA'},
    {u'\u0630', u'\uFEAB', 0, 0, u'\uFEAC'},
    {u'\u0631', u'\uFEAD', 0, 0, u'\uFEAE'},
    {u'\u0632', u'\uFEAF', 0, 0, u'\uFEB0'},
    {u'\u0633', u'\uFEB1', u'\uFEB3', u'\uFEB4', u'\uFEB2'},
    {u'\u0634', u'\uFEB5', u'\uFEB7', u'\uFEB8', u'\uFEB6'},
    {u'\u0635', u'\uFEB9', u'\uFEBB', u'\uFEBC', u'\uFEBA'},
    {u'\u0636', u'\uFEBD', u'\uFEBF', u'\uFEC0', u'\uFEBE'},
    {u'\u0637', u'\uFEC1', u'\uFEC3', u'\uFEC4', u'\uFEC2'},
    {u'\u0638', u'\uFEC5', u'\uFEC7', u'\uFEC8', u'\uFEC6'},
    {u'\u0639', u'\uFEC9', u'\uFECB', u'\uFECC', u'\uFECA'},
    {u'\u063A', u'\uFECD', u'\uFECF', u'\uFED0', u'\uFECE'},
    {u'\u0640', u'\u0640', 0, 0, 0},
    {u'\u0641', u'\uFED1', u'\uFED3', u'\uFED4', u'\uFED2'},
    {u'\u0642', u'\uFED5', u'\uFED7', u'\uFED8', u'\uFED6'},
    {u'\u0643', u'\uFED9', u'\uFEDB', u'\uFEDC', u'\uFEDA'},
    {u'\u0644', u'\uFEDD', u'\uFEDF', u'\uFEE0', u'\uFEDE'},
    {u'\u0645', u'\uFEE1', u'\uFEE3', u'\uFEE4', u'\uFEE2'},
    {u'\u0646', u'\uFEE5', u'\uFEE7', u'\uFEE8', u'\uFEE6'},
    {u'\u0647', u'\uFEE9', u'\uFEEB', u'\uFEEC', u'\uFEEA'},
    {u'\u0648', u'\uFEED', 0, 0, u'\uFEEE'},
    {u'\u0649', u'\uFEEF', 0, 0, u'\uFEF0'},
    {u'\u064A', u'\uFEF1', u'\uFEF3', u'\uFEF4', u'\uFEF2'},
}};

// Lam (U+0644) with each alef it joins: the alef, the isolated and the final
// ligature. Ligatures have no initial or medial form.
constexpr std::array<std::array<char16_t, 3>, 4> kLigatures = {{
    {u'\u0622', u'\uFEF5', u'\uFEF6'},
    {u'\u0623', u'\uFEF7', u'\uFEF8'},
    {u'\u0625', u'\uFEF9', u'\uFEFA'},
    {u'\u0627', u'\uFEFB', u'\uFEFC'},
}};

// The transparent marks, as inclusive ranges in list order.
constexpr std::array<std::array<char16_t, 2>, 7> kMarkRanges = {{
    {u'\u0610', u'\u0615'},
    {u'\u064B', u'\u0658'},
    {u'\u0670', u'\u0670'},
    {u'\u06D6', u'\u06DC'},
    {u'\u06DF', u'\u06E4'},
    {u'\u06E7', u'\u06E8'},
    {u'\u06EA', u'\u06ED'},
}};

// No letter or mark lies outside these spans, so characters beyond them
// (most of every Latin text) skip the searches.
constexpr char16_t kFirstLetter = u'\u0621';
// The span holds no marks, so it must be widened if a row is added outside it, or GetForms will
// never find that row.
constexpr char16_t kLastLetter = u'\u064A';
constexpr char16_t kFirstMark = u'\u0610';
// This span also encloses the letters, so a letter passes the range test in IsTransparent and is
// turned down only after the list search.
constexpr char16_t kLastMark = u'\u06ED';

}  // namespace

ArabicShaper::ArabicShaper()
    : letters(quarn::New<quarn::List<ArabicForms>>(static_cast<std::int32_t>(kLetters.size()))),
      ligatures(quarn::New<quarn::List<ArabicForms>>(static_cast<std::int32_t>(kLigatures.size()))),
      marks(quarn::New<quarn::List<char16_t>>())
{
    for (const LetterRow& row : kLetters)
        letters->Add(ArabicForms(row.letter, row.isolated, row.initial, row.medial, row.final));
    for (const auto& [alef, isolated, final] : kLigatures)
        ligatures->Add(ArabicForms(kLam, alef, isolated, 0, 0, final));
    // Expands the inclusive ranges to single characters, 40 in all; a range whose two ends are
    // equal adds one.
    for (const auto& [first, last] : kMarkRanges)
        for (char16_t mark = first; mark <= last; ++mark)
            marks->Add(mark);
}

Ref<ArabicShaper> ArabicShaper::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<ArabicShaper>();
    return s_Instance;
}

// Returns the row of a letter, or noLetter, which callers recognise by a letter field of 0.
ArabicForms ArabicShaper::GetForms(char16_t c)
{
    if (c < kFirstLetter || c > kLastLetter)
        return noLetter;
    for (const ArabicForms& forms : *letters)
        if (forms.letter == c)
            return forms;
    return noLetter;
}

ArabicForms ArabicShaper::GetLigature(char16_t first, char16_t second)
{
    for (const ArabicForms& forms : *ligatures)
        if (forms.letter == first && forms.secondLetter == second)
            return forms;
    return noLigature;
}

bool ArabicShaper::IsArabicLetter(char16_t c)
{
    return GetForms(c).letter != 0;
}

bool ArabicShaper::IsTransparent(char16_t c)
{
    if (c < kFirstMark || c > kLastMark)
        return false;
    for (char16_t mark : *marks)
        if (mark == c)
            return true;
    return false;
}

// True when the nearest non-mark character before index can connect to what follows it. Alef or
// dal, with no initial or medial form, ends the connection, as does the start of the text.
bool ArabicShaper::JoinsBackwards(const quarn::String& text, std::int32_t index)
{
    std::int32_t before = index - 1;
    while (before >= 0 && IsTransparent(text.Chars()[before]))
        --before;
    if (before < 0)
        return false;
    const ArabicForms previous = GetForms(text.Chars()[before]);
    return previous.initialForm != 0 && previous.medialForm != 0;
}

// Gives the index of the next character that is not a mark, or the text's length when there is
// none, so callers must check the result before reading there.
std::int32_t ArabicShaper::NextNonMark(const quarn::String& text, std::int32_t index)
{
    std::int32_t after = index + 1;
    while (after < text.Length() && IsTransparent(text.Chars()[after]))
        ++after;
    return after;
}

bool ArabicShaper::JoinsForwardsTo(char16_t next)
{
    const ArabicForms forms = GetForms(next);
    // Tatweel needs its own test because its row has neither a medial nor a final form. Hamza
    // fails all three.
    return forms.letter != 0 && (forms.medialForm != 0 || forms.finalForm != 0 || next == kTatweel);
}

// Falls through from medial to final to initial to isolated, because a form of 0 must never be
// written out. Alef between two joining letters has no medial form and so takes its final one.
char16_t ArabicShaper::ContextualForm(const ArabicForms& forms, bool joinsBackwards, bool joinsForwards)
{
    if (joinsBackwards && joinsForwards && forms.medialForm != 0)
        return forms.medialForm;
    if (joinsBackwards && forms.finalForm != 0)
        return forms.finalForm;
    if (joinsForwards && forms.initialForm != 0)
        return forms.initialForm;
    return forms.isolatedForm;
}

// The text must not be null. Beh then alef (0628 0627) gives FE91 FE8E: beh joins only forwards,
// alef only backwards.
Ref<quarn::String> ArabicShaper::Shape(Ref<quarn::String> text)
{
    const std::int32_t length = text->Length();
    std::int32_t first = 0;
    while (first < length && !IsArabicLetter(text->Chars()[first]))
        ++first;
    // Without a letter the same string object is returned, with no copy made.
    if (first == length)
        return text;

    const quarn::String& source = *text.Get();
    auto shaped = quarn::New<quarn::StringBuilder>(length);
    shaped->Append(text, 0, first);
    for (std::int32_t i = first; i < length;)
    {
        const char16_t c = source.Chars()[i];
        const ArabicForms forms = GetForms(c);
        if (forms.letter == 0)
        {
            shaped->Append(c);
            ++i;
            continue;
        }
        const bool joinsBackwards = JoinsBackwards(source, i);
        const std::int32_t next = NextNonMark(source, i);
        const bool joinsForwards = next < length && JoinsForwardsTo(source.Chars()[next]);
        // The ligature is tried before the single forms, since lam would otherwise be written
        // alone and the alef shaped separately.
        if (c == kLam && joinsForwards)
        {
            const ArabicForms ligature = GetLigature(c, source.Chars()[next]);
            if (ligature.letter != 0)
            {
                // The alef is drawn by the ligature; the marks between the two
                // letters keep their order after it.
                shaped->Append(joinsBackwards ? ligature.finalForm : ligature.isolatedForm);
                shaped->Append(text, i + 1, next - i - 1);
                // Steps past the alef as well. For lam, fatha, alef (0644 064E 0627) at 0, next is
                // 2: FEFB is written, then the one mark, and i becomes 3.
                i = next + 1;
                continue;
            }
        }
        shaped->Append(ContextualForm(forms, joinsBackwards, joinsForwards));
        ++i;
    }
    return shaped->ToString();
}

}  // namespace Game

QUARN_DEFINE(Game::ArabicForms);
QUARN_DEFINE(Game::ArabicShaper);
