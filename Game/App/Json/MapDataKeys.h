#pragma once
// The JSON keys, enumeration names and resource names of the map data: map
// rules, themes and their catalogue, colour styles and colour pairs, station
// definitions and shape rules, preset line stops and preset lines, schedule
// entries, camera paths, regions, the map assets and train sets. The game
// reads them and the map and theme tools write them, so both include this
// header: plain constants and constexpr look-ups, no runtime.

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
    "None",  "Line",     "Locomotive", "LongLocomotive", "FastLocomotive",
    "Coach", "Carriage", "Crossing",   "Interchange",    "Bridge",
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

// A preset-mode line: its colour slot (the caller's default when absent) and
// its stops in order (each a preset line stop).
inline constexpr std::string_view kPresetLineColour = "colourSlot";
inline constexpr std::string_view kPresetLineStops = "stops";

// The map assets: engine text resources under kMapResourcePrefix, one per
// map, loaded by the catalogue in this order. The second entry is one of two
// alternatives (kSecondMapAlternatives), which the application's build picks;
// without an application both are loaded. A name without content is only
// warned about.
inline constexpr std::string_view kMapResourcePrefix = "Maps/";
inline constexpr std::size_t kSecondMapIndex = 1;
inline constexpr std::array<std::string_view, 2> kSecondMapAlternatives = {"saltmere", "saltmere-winter"};
inline constexpr std::array<std::string_view, 22> kMapAssetNames = {
    "vessmouth",  kSecondMapAlternatives[0],
    "ambrevale",  "corristane",
    "dunmarrow",  "eastlynne",
    "farrowgate", "glenhavre",
    "ivelmoor",   "juniper-sound",
    "kelderwick", "lowmarch",
    "mirefold",   "orrinsby",
    "pellvale",   "quessing",
    "rookhaven",  "sablemoor",
    "tarnwick",   "reference",
    "tutorial",   "menu",
};

// The maps the program finds by id: the menu's live map, the tutorial's and
// the one the reference network is built on (ReferenceNetwork).
inline constexpr std::string_view kMenuMapId = "menu";
inline constexpr std::string_view kTutorialMapId = "tutorial";
inline constexpr std::string_view kReferenceMapId = "reference";
// What the menu reads of its map: the fourteen preset stations its demo
// network links, by label, and the named point its map anchors start from.
inline constexpr std::array<std::string_view, 14> kMenuStationNames = {
    "menu-1", "menu-2", "menu-3",  "menu-4",  "menu-5",  "menu-6",  "menu-7",
    "menu-8", "menu-9", "menu-10", "menu-11", "menu-12", "menu-13", "menu-14",
};
inline constexpr std::string_view kMenuAnchorPoint = "anchor";

// A map source, the map compiler's input (one JSON object; Tools/MapCompiler
// describes what each key holds). Texts are named by their text id member
// names (LocaleDataKeys), item kinds by kTallyKindNames, station types by
// kShapeNames; a point is a list (x, y), a rectangle a list (x, y, width,
// height), a polygon a list of points.
inline constexpr std::string_view kSourceId = "id";
inline constexpr std::string_view kSourceNameText = "nameText";
inline constexpr std::string_view kSourceCaptionText = "captionText";
inline constexpr std::string_view kSourceThirdText = "thirdText";
inline constexpr std::string_view kSourceLeaderboard = "leaderboard";
inline constexpr std::string_view kSourceLocale = "locale";
inline constexpr std::string_view kSourceTheme = "theme";
inline constexpr std::string_view kSourceOrder = "order";
inline constexpr std::string_view kSourceHidden = "hidden";
inline constexpr std::string_view kSourceUnlocks = "unlocks";
inline constexpr std::string_view kSourceLineColours = "lineColours";
inline constexpr std::string_view kSourceItemStyle = "itemStyle";
inline constexpr std::string_view kSourceSizeHint = "sizeHint";
inline constexpr std::string_view kSourceFocus = "focus";
inline constexpr std::string_view kSourceZoom = "zoom";
inline constexpr std::string_view kSourcePreview = "preview";
inline constexpr std::string_view kSourceStartingItems = "startingItems";
inline constexpr std::string_view kSourceRewards = "rewards";
inline constexpr std::string_view kSourceStations = "presetStations";
inline constexpr std::string_view kSourcePoints = "namedPoints";
inline constexpr std::string_view kSourceTrains = "trains";
inline constexpr std::string_view kSourceStationCapacity = "stationCapacity";
inline constexpr std::string_view kSourceInterchangeCapacity = "interchangeCapacity";
inline constexpr std::string_view kSourceScale = "scale";
inline constexpr std::string_view kSourceStopFlag = "stopFlag";
inline constexpr std::string_view kSourceElementSize = "elementSize";
inline constexpr std::string_view kSourcePaths = "namedPaths";
inline constexpr std::string_view kSourceWaves = "waves";
inline constexpr std::string_view kSourceSpecialTypes = "specialTypes";
inline constexpr std::string_view kSourceMinGap = "minGapHours";
inline constexpr std::string_view kSourceZones = "zones";
inline constexpr std::string_view kSourceRegions = "regions";
inline constexpr std::string_view kSourceDetails = "details";
inline constexpr std::string_view kSourceMusic = "music";
inline constexpr std::string_view kSourceIcons = "icons";
inline constexpr std::string_view kSourceMarkers = "markers";
// The zoom schedule: start and end zoom, the curve's two exponents, the day
// it starts and how many days it lasts.
inline constexpr std::string_view kZoomStart = "start";
inline constexpr std::string_view kZoomEnd = "end";
inline constexpr std::string_view kZoomCurveA = "curveA";
inline constexpr std::string_view kZoomCurveB = "curveB";
inline constexpr std::string_view kZoomStartDay = "startDay";
inline constexpr std::string_view kZoomDays = "days";
// The map preview's two values and rectangle.
inline constexpr std::string_view kPreviewA = "a";
inline constexpr std::string_view kPreviewB = "b";
inline constexpr std::string_view kPreviewRect = "rect";
// A spawn zone: its name (for the author), id (its index when absent), its
// station density (the zone's radius factor, the share of the map's station
// spacing, is 1 / density), its shape rules and its outlines.
inline constexpr std::string_view kZoneName = "name";
inline constexpr std::string_view kZoneId = "id";
inline constexpr std::string_view kZoneDensity = "density";
inline constexpr std::string_view kZoneRules = "rules";
inline constexpr std::string_view kZoneOutlines = "outlines";
// A region's extra key in a map source: its outline (rounded as drawn) is
// also water, the barrier the network's links cross.
inline constexpr std::string_view kRegionWater = "water";
// A marker shape: its kind and its polygon.
inline constexpr std::string_view kMarkerKind = "kind";
inline constexpr std::string_view kMarkerOutline = "outline";
// The five preview icons by letter.
inline constexpr std::array<std::string_view, 5> kIconNames = {"A", "B", "C", "D", "E"};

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
