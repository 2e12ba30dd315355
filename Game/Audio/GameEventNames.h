#pragma once
// GameEventNames: the names under which the sound graphs' data spell event
// patterns -- the keys of a pattern object and the member names of the
// enumerations its fields are written in. The graph definitions under
// Assets/Game/Audio/Graphs are written against these tables, and the game
// reads them through EventPattern::FromData; this header is their only
// statement. Plain constants, no runtime.
//
// Contract:
// - A flag field is written as one member name or several joined by commas
//   ("PassengerAlights, PassengerBoards"); spaces around a name are ignored,
//   names are case-sensitive. The value is the OR of the members.
// - A value field (uiValue) names exactly one member.
// - The shapes are the station shapes as the map data names them
//   (MapDataKeys::kShapeNames), spelled as there, in lower case.
// - Widget tags are the bits of a widget's audio tag, "Tag0" for bit 0 up to
//   "Tag30".

#include <array>
#include <cstdint>
#include <string_view>

namespace Game::GameEventNames
{

struct Member
{
    std::string_view name;
    std::uint64_t value;
};

// The keys of a pattern object, in the order they are read.
inline constexpr std::string_view kKinds = "kinds";
inline constexpr std::string_view kUiKinds = "uiKinds";
inline constexpr std::string_view kWidgetFlags = "widgetFlags";
inline constexpr std::string_view kUiValue = "uiValue";
inline constexpr std::string_view kMinWeekday = "minWeekday";
inline constexpr std::string_view kStationShapes = "stationShapes";
inline constexpr std::string_view kPassengerShapes = "passengerShapes";
inline constexpr std::string_view kRequirePassengerFlag = "requirePassengerFlag";
inline constexpr std::string_view kLineIndex = "lineIndex";
inline constexpr std::string_view kLineEventCodes = "lineEventCodes";
inline constexpr std::string_view kTrainSlot = "trainSlot";
inline constexpr std::string_view kVehicleId = "vehicleId";
inline constexpr std::string_view kExtraValue = "extraValue";

// The event kinds, one bit each.
inline constexpr std::array<Member, 36> kKindNames = {{
    {"StationDue", 0x1},           {"StationOverflow", 0x2},      {"TrainArrives", 0x4},
    {"TrainStops", 0x8},           {"TrainRunning", 0x10},        {"Line", 0x20},
    {"PassengerAdded", 0x40},      {"PassengerAlights", 0x80},    {"PassengerBoards", 0x100},
    {"PassengerTaken", 0x200},     {"Delivery", 0x400},           {"WorldOpened", 0x1000},
    {"PassengerDue", 0x8000},      {"DragStarted", 0x10000},      {"DragEnded", 0x20000},
    {"DragEntered", 0x40000},      {"DragLeft", 0x80000},         {"VehiclePlaced", 0x100000},
    {"VehicleStopStep", 0x200000}, {"VehicleReady", 0x400000},    {"StationSwell", 0x800000},
    {"Interface", 0x1000000},      {"Notification", 0x2000000},   {"GameOver", 0x4000000},
    {"Restarted", 0x8000000},      {"LevelScreen", 0x10000000},   {"Countdown", 0x20000000},
    {"Pause", 0x40000000},         {"InvalidLink", 0x80000000},   {"Beat", 0x100000000},
    {"WeekReward", 0x200000000},   {"Cue", 0x800000000},          {"HudLine", 0x1000000000},
    {"Hud", 0x2000000000},         {"GameStarted", 0x4000000000}, {"None", 0x0},
}};

// The interface kinds (uiKinds), one bit each.
inline constexpr std::array<Member, 16> kUiKindNames = {{
    {"HoverStarted", 1},
    {"HoverEnded", 2},
    {"PressStarted", 4},
    {"PressEnded", 8},
    {"Activated", 16},
    {"SwitchedOn", 32},
    {"SwitchedOff", 64},
    {"SettingOn", 128},
    {"SettingOff", 256},
    {"Transition", 512},
    {"PanelOpened", 1024},
    {"PanelClosed", 2048},
    {"HudExpanded", 4096},
    {"HudCollapsed", 8192},
    {"ItemAccepted", 0x4000},
    {"SelectionMoved", 0x8000},
}};

// The panels and screens an interface event's uiValue names.
inline constexpr std::array<Member, 8> kPanelNames = {{
    {"Panel0", 0},
    {"Panel1", 1},
    {"Rewards", 2},
    {"Panel3", 3},
    {"Panel4", 4},
    {"Panel5", 5},
    {"Pause", 6},
    {"Panel7", 7},
}};

// The line-event codes (lineEventCodes), one bit each.
inline constexpr std::array<Member, 11> kLineEventNames = {{
    {"Started", 1},
    {"EndPickedUp", 2},
    {"LoopOpened", 4},
    {"MiddleDrag", 8},
    {"StationAdded", 16},
    {"StationRemoved", 32},
    {"EditFinished", 64},
    {"MiddleDropped", 128},
    {"LinksChanged", 256},
    {"Retired", 512},
    {"Removed", 1024},
}};

// A widget tag's name: this prefix and the bit number, 0 to 30.
inline constexpr std::string_view kWidgetTagPrefix = "Tag";
inline constexpr std::int32_t kWidgetTagBits = 31;

}  // namespace Game::GameEventNames
