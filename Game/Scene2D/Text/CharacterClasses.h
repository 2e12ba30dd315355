#pragma once
// The character classes text layout and font faces use: which codes get no
// letter spacing (Arabic, CJK, Thai and, in bitmap faces, Devanagari), which
// Thai codes combine with the character before them, and which are neutral
// when a right-to-left text is reordered. Codes are UTF-16 code units or, in
// bitmap-font descriptions, code points above U+FFFF too.
//
// kCharacterRanges is the only statement of the classes; the tests walk it.

#include <array>
#include <cstdint>

namespace Game
{

enum class CharacterClass
{
    Arabic,
    Cjk,
    Thai,
    ThaiCombiningMark,
    Devanagari,
    Neutral,
};

struct CharacterRange
{
    CharacterClass characterClass;
    std::int32_t first;
    std::int32_t last;  // inclusive
};

inline constexpr std::array<CharacterRange, 18> kCharacterRanges = {{
    {CharacterClass::Arabic, 0x0600, 0x06FF},
    {CharacterClass::Arabic, 0x0750, 0x077F},
    {CharacterClass::Arabic, 0x08A0, 0x08FF},
    {CharacterClass::Arabic, 0xFB50, 0xFDFF},
    {CharacterClass::Arabic, 0xFE70, 0xFEFF},
    {CharacterClass::Cjk, 0x2E80, 0xD7AF},
    {CharacterClass::Cjk, 0xF900, 0xFAFF},
    {CharacterClass::Cjk, 0xFE30, 0xFE4F},
    {CharacterClass::Cjk, 0x20000, 0x2FA1F},
    {CharacterClass::Thai, 0x0E00, 0x0E7F},
    {CharacterClass::ThaiCombiningMark, 0x0E31, 0x0E31},
    {CharacterClass::ThaiCombiningMark, 0x0E34, 0x0E3A},
    {CharacterClass::ThaiCombiningMark, 0x0E47, 0x0E4E},
    {CharacterClass::Devanagari, 0x0900, 0x097F},
    {CharacterClass::Devanagari, 0xA8E0, 0xA8FF},
    {CharacterClass::Devanagari, 0x1CD0, 0x1CFF},
    // Everything below the digits, and the punctuation between the digits and
    // the letters.
    {CharacterClass::Neutral, INT32_MIN, 0x002F},
    {CharacterClass::Neutral, 0x003A, 0x0040},
}};

constexpr bool IsInClass(CharacterClass characterClass, std::int32_t code)
{
    for (const CharacterRange& range : kCharacterRanges)
        if (range.characterClass == characterClass && code >= range.first && code <= range.last)
            return true;
    return false;
}

constexpr bool IsArabic(std::int32_t code)
{
    return IsInClass(CharacterClass::Arabic, code);
}
constexpr bool IsCjk(std::int32_t code)
{
    return IsInClass(CharacterClass::Cjk, code);
}
constexpr bool IsThai(std::int32_t code)
{
    return IsInClass(CharacterClass::Thai, code);
}
// A Thai vowel or tone mark drawn over or under the character before it.
constexpr bool IsThaiCombiningMark(std::int32_t code)
{
    return IsInClass(CharacterClass::ThaiCombiningMark, code);
}
constexpr bool IsDevanagari(std::int32_t code)
{
    return IsInClass(CharacterClass::Devanagari, code);
}
// Follows its neighbours' direction when a right-to-left text is reordered.
constexpr bool IsNeutral(std::int32_t code)
{
    return IsInClass(CharacterClass::Neutral, code);
}

}  // namespace Game
