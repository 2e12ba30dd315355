#pragma once
// ArabicShaper: replaces each Arabic letter of a text by its contextual
// glyph from Arabic Presentation Forms-B (isolated, initial, medial or
// final), and lam followed by alef by one of the four lam-alef ligatures, so
// that fonts without a shaping engine draw joined script. The text stays in
// logical order; reordering right-to-left runs for display is the text
// layout's business, after shaping.
//
//   quarn::Ref<quarn::String> drawn = ArabicShaper::GetInstance()->Shape(text);
//
// Contract:
// - Shape returns a text of the same logical order. Characters that are not
//   among the letters (transparent marks, spaces, digits, Latin, other
//   scripts) are copied unchanged, so a text without Arabic letters comes
//   back as the same string object. A null text raises
//   NullReferenceException.
// - Joining looks past transparent marks on both sides: a letter joins
//   backwards when the nearest non-mark before it is a letter with both an
//   initial and a medial form, and forwards when the nearest non-mark after
//   it is a letter with a medial or a final form, or tatweel. Marks stay in
//   place.
// - Lam whose next joiner is alef (U+0622, U+0623, U+0625, U+0627) becomes
//   the ligature (its final form when the lam joins backwards, else its
//   isolated form); the alef is consumed, and marks standing between the lam
//   and the alef follow the ligature.
// - GetForms and GetLigature answer records with every character U+0000 when
//   there is no such letter or ligature (U+0000 is the shaper's "no form").
// One shaper per process, built with its tables by the first GetInstance.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

// One letter's presentation forms, or one ligature's (then `secondLetter` is
// the letter that joins `letter`). A form the letter lacks is U+0000.
struct ArabicForms
{
    char16_t letter = 0;
    char16_t secondLetter = 0;
    char16_t isolatedForm = 0;
    char16_t initialForm = 0;
    char16_t medialForm = 0;
    char16_t finalForm = 0;

    ArabicForms() = default;
    ArabicForms(char16_t letter, char16_t isolated, char16_t initial, char16_t medial, char16_t final)
        : ArabicForms(letter, 0, isolated, initial, medial, final)
    {
    }
    ArabicForms(char16_t letter, char16_t second, char16_t isolated, char16_t initial, char16_t medial, char16_t final)
        : letter(letter), secondLetter(second), isolatedForm(isolated), initialForm(initial), medialForm(medial),
          finalForm(final)
    {
    }

    bool operator==(const ArabicForms&) const = default;

    QUARN_STRUCT("Game", ArabicForms)
    {
        QUARN_FIELD(letter);
        QUARN_FIELD(secondLetter);
        QUARN_FIELD(isolatedForm);
        QUARN_FIELD(initialForm);
        QUARN_FIELD(medialForm);
        QUARN_FIELD(finalForm);
    }
};

class ArabicShaper final : public quarn::Object
{
public:
    static constexpr char16_t kLam = u'\u0644';
    static constexpr char16_t kTatweel = u'\u0640';

    // Builds the tables: the letters U+0621-U+063A and U+0640-U+064A in code
    // order, the four lam-alef ligatures, the transparent marks.
    ArabicShaper();

    static quarn::Ref<ArabicShaper> GetInstance();

    quarn::Ref<quarn::String> Shape(quarn::Ref<quarn::String> text);
    bool IsArabicLetter(char16_t c);
    bool IsTransparent(char16_t c);
    ArabicForms GetForms(char16_t c);
    ArabicForms GetLigature(char16_t first, char16_t second);

    quarn::Ref<quarn::List<ArabicForms>> letters;
    ArabicForms noLetter;
    quarn::Ref<quarn::List<ArabicForms>> ligatures;
    ArabicForms noLigature;
    quarn::Ref<quarn::List<char16_t>> marks;

    QUARN_CLASS("Game", ArabicShaper, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
        QUARN_FIELD(letters, quarn::FieldFlags::Private);
        QUARN_FIELD(noLetter, quarn::FieldFlags::Private);
        QUARN_FIELD(ligatures, quarn::FieldFlags::Private);
        QUARN_FIELD(noLigature, quarn::FieldFlags::Private);
        QUARN_FIELD(marks, quarn::FieldFlags::Private);
        QUARN_METHOD(GetInstance);
        QUARN_METHOD(Shape);
        QUARN_METHOD(IsArabicLetter);
        QUARN_METHOD(IsTransparent);
        QUARN_METHOD(GetForms);
        QUARN_METHOD(GetLigature);
    }

private:
    // Whether the letter at `index` joins the letter before it, and the
    // index of the first non-mark after it (the text's length when none).
    bool JoinsBackwards(const quarn::String& text, std::int32_t index);
    std::int32_t NextNonMark(const quarn::String& text, std::int32_t index);
    bool JoinsForwardsTo(char16_t next);
    // The form a letter takes between its neighbours.
    static char16_t ContextualForm(const ArabicForms& forms, bool joinsBackwards, bool joinsForwards);

    static inline quarn::Ref<ArabicShaper> s_Instance;
};

}  // namespace Game
