#pragma once
// The JSON keys, enumeration names and resource name of the scripted
// sequences (Game/Services/Gameplay/ScriptStep.h): one document, an object
// whose "sequences" list holds the sequence objects, each a name and its
// steps. The reader and the shipped data share these spellings: plain
// constants and constexpr look-ups, no runtime.

#include <array>
#include <cstdint>
#include <string_view>

namespace Game::ScriptDataKeys
{

// The one resource of sequences (Assets/Game/Sequences/sequences.json).
inline constexpr std::string_view kResourceName = "Sequences/sequences";
inline constexpr std::string_view kSequences = "sequences";

// A sequence.
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kSteps = "steps";

// A step: its kind and the members the kinds read.
inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kPoint = "point";
inline constexpr std::string_view kAmount = "amount";
inline constexpr std::string_view kWeekFreeze = "freezeWeek";
inline constexpr std::string_view kStationId = "station";
inline constexpr std::string_view kShape = "shape";
inline constexpr std::string_view kBurst = "burst";
inline constexpr std::string_view kHighlight = "highlight";
inline constexpr std::string_view kEnabled = "on";
inline constexpr std::string_view kSwitch = "switch";
inline constexpr std::string_view kItemValue = "itemOn";
inline constexpr std::string_view kRelative = "relative";
inline constexpr std::string_view kTime = "time";
inline constexpr std::string_view kWeeks = "weeks";
inline constexpr std::string_view kScore = "score";
inline constexpr std::string_view kLines = "lines";
inline constexpr std::string_view kLinkedStations = "linkedStations";
inline constexpr std::string_view kKindTwo = "locomotives";
inline constexpr std::string_view kHudA = "first";
inline constexpr std::string_view kHudB = "second";
inline constexpr std::string_view kHudC = "item";
inline constexpr std::string_view kItems = "items";
inline constexpr std::string_view kCategory = "category";
inline constexpr std::string_view kAction = "action";
inline constexpr std::string_view kLabel = "label";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kNextMap = "nextMap";
inline constexpr std::string_view kNextScript = "nextScript";
inline constexpr std::string_view kPanel = "panel";

// The step kinds by name, in value order (0-34).
inline constexpr std::array<std::string_view, 35> kKindNames = {
    "LogEvent",         // 0
    "ViewPoint",        // 1
    "PanOffset",        // 2
    "FixZoom",          // 3
    "ScheduleZoom",     // 4
    "ShowHud",          // 5
    "ResetHints",       // 6
    "MarkIntroPlayed",  // 7
    "TipA",             // 8
    "TipB",             // 9
    "TipC",             // 10
    "TimeControl",      // 11
    "TimeSwitch",       // 12
    "FreezeWeek",       // 13
    "ShareValue",       // 14
    "ShareRun",         // 15
    "ItemSwitch",       // 16
    "HudPartA",         // 17
    "HudPartB",         // 18
    "HudPartC",         // 19
    "HudItems",         // 20
    "HudPartE",         // 21
    "HudIntro",         // 22
    "HudDone",          // 23
    "RewardChoices",    // 24
    "HudValues",        // 25
    "Spawning",         // 26
    "StationSwitchB",   // 27
    "StationSwitchA",   // 28
    "NextWeek",         // 29
    "AddStation",       // 30
    "AddPassenger",     // 31
    "Wait",             // 32
    "NextGame",         // 33
    "CompleteTutorial"  // 34
};

// The interaction panels a wait can ask to be active, by slot (0-8).
inline constexpr std::array<std::string_view, 9> kStateNames = {
    "Menu", "GameOver", "Reward", "Picture", "History", "Stats", "OtherBuild", "Share", "Effect",
};

// The index of `name` in `names`, or -1.
template <std::size_t N>
constexpr std::int32_t IndexOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace Game::ScriptDataKeys
