#pragma once
// The JSON keys, resource names and enumeration names of the map data: map
// rules, themes and their catalogue, colour styles and colour pairs. The game reads them and the map and theme
// tools write them, so both include this header: plain constants, no
// runtime.

#include <array>
#include <string_view>

namespace Game::MapDataKeys
{

// A colour pair: the normal-palette colour and, optionally, the alternate
// one (each a list of 3 or 4 integers: red, green, blue, optional alpha).
inline constexpr std::string_view kColour = "colour";
inline constexpr std::string_view kAlternateColour = "altColour";

// A colour style: a primary pair, an optional secondary pair and a value.
inline constexpr std::string_view kStylePrimary = "primary";
inline constexpr std::string_view kStyleSecondary = "secondary";
inline constexpr std::string_view kStyleValue = "value";

// A map theme.
inline constexpr std::string_view kThemeId = "id";
inline constexpr std::string_view kThemeLocale = "locale";
inline constexpr std::string_view kThemeMainColour = "main";
inline constexpr std::string_view kThemeFirstStyle = "firstStyle";
inline constexpr std::string_view kThemeStyle = "style";
inline constexpr std::string_view kThemeDiscColour = "disc";
inline constexpr std::string_view kThemePassengerColour = "passenger";
inline constexpr std::string_view kThemeLineColours = "lines";

// The theme catalogue: the theme resources in loading order, the theme the
// catalogue falls back on, the theme station shapes blend toward, and the
// override theme (its own resource, outside the catalogue's list), whose line
// colours replace every theme's while the player's preferences ask for it.
inline constexpr std::array<std::string_view, 4> kThemeResourceNames = {
    "Themes/default",
    "Themes/riverside",
    "Themes/menu",
    "Themes/reference",
};
inline constexpr std::string_view kDefaultThemeId = "default";
inline constexpr std::string_view kReferenceThemeId = "reference";
inline constexpr std::string_view kOverrideThemeResource = "Themes/override";

// A map rule: the kind by name, and four optional numbers.
inline constexpr std::string_view kRuleKind = "kind";
inline constexpr std::string_view kRuleTarget = "target";
inline constexpr std::string_view kRuleOrder = "order";
inline constexpr std::string_view kRuleScale = "scale";
inline constexpr std::string_view kRuleParam = "param";

// The names of the ten counted kinds of a game's tally, by kind value.
inline constexpr std::array<std::string_view, 10> kTallyKindNames = {
    "Kind0", "Kind1", "Kind2", "Kind3", "Kind4", "Kind5", "Kind6", "Kind7", "Kind8", "Kind9",
};

}  // namespace Game::MapDataKeys
