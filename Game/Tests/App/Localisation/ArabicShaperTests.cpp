// ArabicShaper: contextual forms across neighbours and marks, the lam-alef
// ligatures (marks between lam and alef follow the ligature, the alef is
// drawn once), letters that never join, text left alone, and the tables
// checked against the layout of Arabic Presentation Forms-B.

#include <cstdio>
#include <string>
#include <vector>

#include "Game/App/Localisation/ArabicShaper.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::arabic_shaper_tests
{

using Game::ArabicForms;
using Game::ArabicShaper;
using quarn::Ref;

// The letters cover the ways of joining: beh and lam join on both sides, alef only to the letter
// before it, and hamza to neither. Fatha and shadda are marks that joining looks through. Tatweel
// makes the letter before it join but has no effect on the one after it.
constexpr char16_t kBeh = u'\u0628';
constexpr char16_t kAlef = u'\u0627';
constexpr char16_t kLam = u'\u0644';
constexpr char16_t kFatha = u'\u064E';
constexpr char16_t kShadda = u'\u0651';
constexpr char16_t kHamza = u'\u0621';
constexpr char16_t kTatweel = u'\u0640';

// Writes each UTF-16 unit as four hexadecimal digits, so a failure shows code points instead of
// joined glyphs that look alike.
std::string Hex(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
    {
        // The longest piece is a space, four digits and the closing zero, six characters in all,
        // since a char16_t never needs more than four digits.
        char unit[8];
        std::snprintf(unit, sizeof unit, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

std::u16string Shaped(std::u16string_view text)
{
    Ref<quarn::String> result = ArabicShaper::GetInstance()->Shape(quarn::String::FromUtf16(text));
    // Copied into a string of its own, because the view points into a result that is released on
    // return.
    return std::u16string(result->View());
}

struct ShapeCase
{
    const char* name;
    std::u16string input;
    std::u16string expected;
};

TEST(ArabicShaper, ShapesEachLetterByItsJoiningNeighbours)
{
    // Beh shows all four forms: FE8F isolated, FE90 final, FE91 initial, FE92 medial. A letter
    // takes the initial or medial form only if the next letter can join back to it, and the final
    // or medial form only if the previous one joins forward. Hence beh alef gives FE91 FE8E, but
    // alef beh gives FE8D FE8F. U+063B has no entry in the tables and parts its neighbours just as
    // a space does.
    const std::vector<ShapeCase> cases = {
        {"beh alone: isolated", {kBeh}, u"\uFE8F"},
        {"beh beh: initial, final", {kBeh, kBeh}, u"\uFE91\uFE90"},
        {"three behs: initial, medial, final", {kBeh, kBeh, kBeh}, u"\uFE91\uFE92\uFE90"},
        {"alef after beh: final", {kBeh, kAlef}, u"\uFE91\uFE8E"},
        {"beh after alef: alef does not join forward", {kAlef, kBeh}, u"\uFE8D\uFE8F"},
        {"beh beh after alef", {kAlef, kBeh, kBeh}, u"\uFE8D\uFE91\uFE90"},
        {"a fatha between two behs keeps them joined", {kBeh, kFatha, kBeh}, u"\uFE91\u064E\uFE90"},
        {"marks on both sides", {kFatha, kBeh, kShadda, kFatha, kBeh, kFatha}, u"\u064E\uFE91\u0651\u064E\uFE90\u064E"},
        {"beh before hamza: isolated", {kBeh, kHamza}, u"\uFE8F\uFE80"},
        {"beh before tatweel: initial, tatweel copied", {kBeh, kTatweel}, u"\uFE91\u0640"},
        {"tatweel before beh: no backward join", {kTatweel, kBeh}, u"\u0640\uFE8F"},
        {"lam before beh", {kLam, kBeh}, u"\uFEDF\uFE90"},
        {"a space breaks joining", {kBeh, u' ', kBeh}, u"\uFE8F \uFE8F"},
        {"Latin and digits around", u"a\u0628\u0628 12", u"a\uFE91\uFE90 12"},
        {"a letter outside the tables breaks joining", {kBeh, u'\u063B', kBeh}, u"\uFE8F\u063B\uFE8F"},
        {"presentation forms are copied", u"\uFE91\uFE90", u"\uFE91\uFE90"},
    };
    for (const ShapeCase& row : cases)
        EXPECT_EQ(Hex(Shaped(row.input)), Hex(row.expected)) << row.name;
}

TEST(ArabicShaper, LamAndAlefBecomeOneLigature)
{
    // The letter before the lam picks the form: lam alef alone is FEFB, and after beh it is FEFC.
    // Alef does not join forward, so neither does the ligature. Beh, lam, fatha, alef, beh
    // therefore turns from five units into four: FE91, FEFC, the fatha 064E, and an isolated FE8F.
    const std::vector<ShapeCase> cases = {
        {"lam alef: isolated", {kLam, kAlef}, u"\uFEFB"},
        {"lam alef madda", {kLam, u'\u0622'}, u"\uFEF5"},
        {"lam alef hamza above", {kLam, u'\u0623'}, u"\uFEF7"},
        {"lam alef hamza below", {kLam, u'\u0625'}, u"\uFEF9"},
        {"beh lam alef: beh initial, final ligature", {kBeh, kLam, kAlef}, u"\uFE91\uFEFC"},
        {"beh lam alef madda", {kBeh, kLam, u'\u0622'}, u"\uFE91\uFEF6"},
        {"beh lam alef hamza above", {kBeh, kLam, u'\u0623'}, u"\uFE91\uFEF8"},
        {"beh lam alef hamza below", {kBeh, kLam, u'\u0625'}, u"\uFE91\uFEFA"},
        {"a letter after the ligature starts afresh", {kLam, kAlef, kBeh, kBeh}, u"\uFEFB\uFE91\uFE90"},
        // The alef is consumed once, and the marks between the two letters
        // follow the ligature in their order.
        {"lam, marks, alef", {kLam, kFatha, kShadda, kAlef}, u"\uFEFB\u064E\u0651"},
        {"beh lam mark alef beh", {kBeh, kLam, kFatha, kAlef, kBeh}, u"\uFE91\uFEFC\u064E\uFE8F"},
        {"a mark after the alef stays after it", {kLam, kAlef, kFatha}, u"\uFEFB\u064E"},
        {"lam before a non-alef right-joiner", {kLam, u'\u062F'}, u"\uFEDF\uFEAA"},
    };
    for (const ShapeCase& row : cases)
        EXPECT_EQ(Hex(Shaped(row.input)), Hex(row.expected)) << row.name;
}

TEST(ArabicShaper, TextWithoutArabicLettersComesBackAsItIs)
{
    Ref<ArabicShaper> shaper = ArabicShaper::GetInstance();
    // The last text is the UTF-8 form of U+064E, a lone fatha: a mark without a letter leaves
    // nothing to shape.
    for (const char* text : {"Ombra Metro", "", "12:30", "\xD9\x8E"})
    {
        Ref<quarn::String> input = quarn::Str(text);
        // Compares pointers: the input object itself must come back, not an equal copy.
        EXPECT_EQ(shaper->Shape(input).Get(), input.Get()) << text;
    }
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { shaper->Shape(nullptr); }));
    EXPECT_EQ(ArabicShaper::GetInstance().Get(), shaper.Get()) << "one shaper";
}

// Every letter's forms, read back against the block's layout: the letters in
// code order take consecutive blocks from U+FE80 on, each in the order
// isolated, final, initial, medial, ending where the ligatures begin.
TEST(ArabicShaper, LetterTablesFollowThePresentationFormsBlock)
{
    Ref<ArabicShaper> shaper = ArabicShaper::GetInstance();
    // 26 letters from U+0621 to U+063A and 11 from U+0640 to U+064A. The test stops here if the
    // count differs, as the walk below relies on it.
    ASSERT_EQ(shaper->letters->Count(), 37);
    // The next form code not yet claimed by a letter. It moves on by one for hamza, by two for a
    // right-joining letter and by four for one that joins on both sides.
    char16_t next = u'\uFE80';
    char16_t previousLetter = 0;
    for (const ArabicForms& forms : *shaper->letters)
    {
        const char16_t c = forms.letter;
        EXPECT_TRUE((c >= u'\u0621' && c <= u'\u063A') || (c >= u'\u0640' && c <= u'\u064A')) << Hex({&c, 1});
        EXPECT_GT(c, previousLetter) << "code order";
        previousLetter = c;
        EXPECT_EQ(forms.secondLetter, 0);
        EXPECT_EQ(shaper->GetForms(c), forms);
        EXPECT_TRUE(shaper->IsArabicLetter(c));
        if (c == kTatweel)
        {
            // Tatweel stands for itself and has no code in the block, so next stays where it is.
            // The constructor takes the isolated, initial, medial and final forms in that order,
            // which is not the block's order.
            EXPECT_EQ(forms, ArabicForms(kTatweel, kTatweel, 0, 0, 0));
            continue;
        }
        EXPECT_EQ(forms.isolatedForm, next) << Hex({&c, 1});
        ++next;
        if (c == kHamza)
        {
            EXPECT_EQ(forms, ArabicForms(kHamza, u'\uFE80', 0, 0, 0)) << "hamza never joins";
            continue;
        }
        // The macro evaluates its arguments once, so next moves on by exactly one even when the
        // comparison fails.
        EXPECT_EQ(forms.finalForm, next++) << Hex({&c, 1});
        const bool dualJoining = forms.initialForm != 0;
        if (dualJoining)
        {
            EXPECT_EQ(forms.initialForm, next++) << Hex({&c, 1});
            EXPECT_EQ(forms.medialForm, next++) << Hex({&c, 1});
        }
        else
            EXPECT_EQ(forms.medialForm, 0) << Hex({&c, 1});
    }
    // One form for hamza, two for each of 12 right-joining letters and four for each of 23
    // dual-joining ones make 117, which leads from U+FE80 to just past U+FEF4.
    EXPECT_EQ(next, u'\uFEF5');
    EXPECT_EQ(shaper->GetForms(u'\u0627'), ArabicForms(u'\u0627', u'\uFE8D', 0, 0, u'\uFE8E')) << "right-joining";
}

TEST(ArabicShaper, LigaturesMarksAndTheAnswersForNothing)
{
    Ref<ArabicShaper> shaper = ArabicShaper::GetInstance();
    ASSERT_EQ(shaper->ligatures->Count(), 4);
    EXPECT_EQ(shaper->GetLigature(kLam, kAlef), ArabicForms(kLam, kAlef, u'\uFEFB', 0, 0, u'\uFEFC'));
    EXPECT_EQ(shaper->GetLigature(kLam, u'\u0622'), ArabicForms(kLam, u'\u0622', u'\uFEF5', 0, 0, u'\uFEF6'));
    // A pair without a ligature gives a default ArabicForms and no error. The order of the pair
    // counts, so alef before lam finds nothing either.
    EXPECT_EQ(shaper->GetLigature(kBeh, kAlef), ArabicForms()) << "no ligature";
    EXPECT_EQ(shaper->GetLigature(kAlef, kLam), ArabicForms());

    EXPECT_EQ(shaper->GetForms(u'\u0600'), ArabicForms()) << "no letter";
    EXPECT_EQ(shaper->GetForms(u'\u063B'), ArabicForms());
    EXPECT_EQ(shaper->GetForms(u'A'), ArabicForms());
    EXPECT_FALSE(shaper->IsArabicLetter(0));
    // A presentation form is not a base letter, which is why text already shaped passes through
    // unchanged.
    EXPECT_FALSE(shaper->IsArabicLetter(u'\uFE8F'));

    // The ranges 0610-0615, 064B-0658, 0670, 06D6-06DC, 06DF-06E4, 06E7-06E8 and 06EA-06ED hold 6,
    // 14, 1, 7, 6, 2 and 4 marks, 40 together. The first loop below samples their ends, and the
    // second the codes just outside them.
    EXPECT_EQ(shaper->marks->Count(), 40);
    for (char16_t mark : {u'\u0610', u'\u0615', u'\u064B', u'\u0658', u'\u0670', u'\u06D6', u'\u06DC', u'\u06DF',
                          u'\u06E4', u'\u06E7', u'\u06E8', u'\u06EA', u'\u06ED'})
        EXPECT_TRUE(shaper->IsTransparent(mark)) << Hex({&mark, 1});
    for (char16_t other : {u'\u060F', u'\u0616', u'\u064A', u'\u0659', u'\u066F', u'\u06DD', u'\u06E5', u'\u06E9',
                           u'\u06EE', kTatweel, u' '})
        EXPECT_FALSE(shaper->IsTransparent(other)) << Hex({&other, 1});
}

}  // namespace GameTests::arabic_shaper_tests
