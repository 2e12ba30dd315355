#pragma once
// The names of the locale tables: their resource names, the locale names the
// game itself knows, the keys of a locale document and the member names of
// its enumerations. The game reads the tables and the content under
// Assets/Game/Locales is written to them, so both go by this header: plain
// constants, no runtime.
//
// A locale document is one JSON object:
//
//   { "id": "ar",                        the locale's name (required)
//     "enabled": true,                   optional, default true
//     "direction": "rtl",                right to left exactly for kRightToLeft
//     "numberStyle": "CommaGroups",      member names of the enumerations
//     "pluralRule": "OneOther",          below (optional; an unknown name
//     "weekStart": "MondayFirst",        fails the loading of the tables)
//     "keepCase": false,                 optional, default false
//     "font": "arabic",                  optional, default kDefaultFontName
//     "displayName": "العربية",          the language's own name
//     "lineBreaking": { "noBreakBefore": "...", "noBreakAfter": "...", "noBreakAround": "..." },
//     "texts": { "<text id member name>": "text" or ["form 0", "form 1", ...] } }   (required)

#include <array>
#include <cstdint>
#include <string_view>

namespace Game::LocaleDataKeys
{

// The engine text resources that hold the locale tables, in loading order.
inline constexpr std::array<std::string_view, 3> kLocaleResourceNames = {
    "Locales/en",
    "Locales/ar",
    "Locales/zh_CN",
};

// The locale that supplies every text another locale lacks, and the one
// chosen when no device language matches.
inline constexpr std::string_view kDefaultLocaleName = "en";

// The font of a locale whose document names none.
inline constexpr std::string_view kDefaultFontName = "latin";

// The keys of a locale document.
inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kEnabled = "enabled";
inline constexpr std::string_view kDirection = "direction";
inline constexpr std::string_view kNumberStyle = "numberStyle";
inline constexpr std::string_view kPluralRule = "pluralRule";
inline constexpr std::string_view kWeekStart = "weekStart";
inline constexpr std::string_view kKeepCase = "keepCase";
inline constexpr std::string_view kFont = "font";
inline constexpr std::string_view kDisplayName = "displayName";
inline constexpr std::string_view kLineBreaking = "lineBreaking";
inline constexpr std::string_view kNoBreakBefore = "noBreakBefore";
inline constexpr std::string_view kNoBreakAfter = "noBreakAfter";
inline constexpr std::string_view kNoBreakAround = "noBreakAround";
inline constexpr std::string_view kTexts = "texts";

// The one "direction" that makes a locale right to left (compared exactly).
inline constexpr std::string_view kRightToLeft = "rtl";

// The member names of the enumerations, by value.
inline constexpr std::array<std::string_view, 12> kPluralRuleNames = {
    "Single",    "OneOther",  "OneIncludesZero", "OneTwoToFourOther", "OneFewByTens",       "OneFewByHundreds",
    "EndsInOne", "ZeroToSix", "EndsInOneStrict", "HundredsOneTwoFew", "OneTwoFewManyOther", "ZeroOneTwoFewManyOther",
};
inline constexpr std::array<std::string_view, 5> kNumberStyleNames = {
    "CommaGroups", "SpaceGroups", "DotGroups", "GroupsOfFour", "IndianGroups",
};
inline constexpr std::array<std::string_view, 2> kWeekStartNames = {"SundayFirst", "MondayFirst"};

// A text id with the member name that keys it in a document's "texts".
struct TextIdName
{
    std::int32_t value;
    std::string_view name;
};

// Every text id, in ascending value order: the texts a locale table can
// hold. The game shows no localised text yet, so the tables hold none.
inline constexpr std::array<TextIdName, 0> kTextIdNames = {};

// A placeholder id with the member name its placeholder spells in a text.
struct TextParamName
{
    std::int32_t value;
    std::string_view name;
};

// Every placeholder id with a name, in ascending value order. A text names
// a placeholder as kPlaceholderOpen, the member name, kPlaceholderClose:
// "{Number} minutes".
inline constexpr std::array<TextParamName, 1> kTextParamNames = {{
    {15, "Number"},
}};
inline constexpr std::string_view kPlaceholderOpen = "{";
inline constexpr std::string_view kPlaceholderClose = "}";

}  // namespace Game::LocaleDataKeys
