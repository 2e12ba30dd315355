#pragma once
// The JSON keys, enumeration names and resource names of the map data: map
// rules, themes and their catalogue, colour styles and colour pairs, station
// definitions and shape rules, preset line stops, schedule entries, camera
// paths, regions and train sets. The game reads them and the map and theme
// tools write them, so both include this header: plain constants and
// constexpr look-ups, no runtime.

#include <array>
#include <cstddef>
#include <cstdint>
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

// A station definition: a list of two numbers (x, y), a number in degrees,
// a text, a shape name (kShapeNames) and a Boolean.
inline constexpr std::string_view kStationPosition = "position";
inline constexpr std::string_view kStationRotation = "rotation";
inline constexpr std::string_view kStationLabel = "label";
inline constexpr std::string_view kStationShape = "shape";
inline constexpr std::string_view kStationHideShape = "hideShape";

// A shape rule: the shape name under kStationShape, and three numbers.
inline constexpr std::string_view kShapeRuleWeight = "weight";
inline constexpr std::string_view kShapeRuleMaxCount = "maxCount";
inline constexpr std::string_view kShapeRuleFromDay = "fromDay";

// The station shapes by name: a name is looked up lower-cased; the basic
// group (7) and the special group (1016) name several shapes at once.
struct ShapeName
{
    std::string_view name;
    std::int32_t value;
};
inline constexpr std::array<ShapeName, 12> kShapeNames = {{
    {"circle", 1},
    {"triangle", 2},
    {"square", 4},
    {"basic", 7},
    {"cross", 8},
    {"diamond", 16},
    {"leaf", 32},
    {"gem", 64},
    {"pentagon", 128},
    {"star", 256},
    {"drop", 512},
    {"special", 1016},
}};

// The shape value of a name, ignoring ASCII case; 0 for a name that is none.
constexpr std::int32_t ShapeValueOf(std::string_view text)
{
    for (const ShapeName& entry : kShapeNames)
    {
        if (entry.name.size() != text.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < text.size() && same; ++i)
        {
            const char c = text[i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == entry.name[i];
        }
        if (same)
            return entry.value;
    }
    return 0;
}

// The eight octilinear directions of a link end's slot by index (Direction8:
// 0 north, clockwise), as data and the text forms spell them.
inline constexpr std::array<std::string_view, 8> kDirectionNames = {
    "North", "NorthEast", "East", "SouthEast", "South", "SouthWest", "West", "NorthWest",
};

// A preset line stop: the station's name and a list of two link-end
// placements, each a direction name (kDirectionNames) and a lane.
inline constexpr std::string_view kStopStation = "station";
inline constexpr std::string_view kStopEnds = "ends";
inline constexpr std::string_view kStopDirection = "direction";
inline constexpr std::string_view kStopLane = "lane";

// A schedule entry: an integer, a number and a list of shape names.
inline constexpr std::string_view kScheduleInterval = "interval";
inline constexpr std::string_view kScheduleSpread = "spread";
inline constexpr std::string_view kScheduleKinds = "kinds";

// A camera path: a list of points (each a list x, y) and two numbers.
inline constexpr std::string_view kCameraPathPoints = "points";
inline constexpr std::string_view kCameraPathDuration = "duration";
inline constexpr std::string_view kCameraPathRatio = "ratio";

// A region: its corners (each a list x, y), five Booleans and the corner
// radius. The four flags of the map file's record, in the order they are
// read: use the theme's colour, optional, the unread flag B, has visuals.
inline constexpr std::string_view kRegionCorners = "corners";
inline constexpr std::array<std::string_view, 4> kRegionFlags = {
    "useThemeColour",
    "optional",
    "flagB",
    "hasVisuals",
};
inline constexpr std::string_view kRegionFlagA = "flagA";
inline constexpr std::string_view kRegionCornerRadius = "cornerRadius";

// The engine text resources that hold the train sets, in loading order.
inline constexpr std::array<std::string_view, 2> kTrainSetResourceNames = {
    "Trains/Standard",
    "Trains/LongTrains",
};

// A train set: its name, the seats of every vehicle and the list of its
// specifications; a specification names its kind (kTallyKindNames: the kind
// a train's lead vehicle counts as, 3 the long train) and three numbers.
inline constexpr std::string_view kTrainSetName = "name";
inline constexpr std::string_view kTrainSetSeats = "seats";
inline constexpr std::string_view kTrainSetSpecs = "specs";
inline constexpr std::string_view kTrainSpecKind = "kind";
inline constexpr std::string_view kTrainSpecMaxSpeed = "maxSpeed";
inline constexpr std::string_view kTrainSpecAcceleration = "acceleration";
inline constexpr std::string_view kTrainSpecDeceleration = "deceleration";

}  // namespace Game::MapDataKeys
