#pragma once
// The names of the player's stored state: the three files of the persistent
// data folder, the JSON keys of the preferences and of the profile (with the
// records kept inside it) and the enumeration names they store. The profile
// store writes and reads them, and tools that read a player's files include
// this header too: plain constants, no runtime. Stored files depend on every
// text here; never change one.

#include <array>
#include <cstddef>
#include <string_view>

namespace Game::ProfileDataKeys
{

// The files, directly in the persistent data folder.
inline constexpr std::string_view kPreferencesFile = "preferences.json";
inline constexpr std::string_view kProfileFile = "profile.json";
inline constexpr std::string_view kSavedGameFile = "savedgame.dat";
// The saved game while a resume of it is being tried: a file found under
// this name at start-up ended a run and is never resumed.
inline constexpr std::string_view kResumingSuffix = ".resuming";

// The largest file of each kind that is read.
inline constexpr std::size_t kMaxPreferencesBytes = std::size_t(64) << 10;
inline constexpr std::size_t kMaxProfileBytes = std::size_t(4) << 20;
inline constexpr std::size_t kMaxSavedGameBytes = std::size_t(16) << 20;

// The preferences file.
inline constexpr std::string_view kWindowSize = "windowSize";  // [width, height]
inline constexpr std::string_view kWindowed = "windowed";      // 1, 0 or -1
inline constexpr std::string_view kEffectState = "imageEffect";
inline constexpr std::string_view kStoredText = "storedText";
inline constexpr std::string_view kCloudEnabled = "cloud";
// ImageEffectState by value.
inline constexpr std::array<std::string_view, 4> kEffectStateNames = {"Untested", "Testing", "Failed", "Passed"};

// The profile file (and its cloud copy), members in the order written.
inline constexpr std::string_view kProfileText = "text";
inline constexpr std::string_view kMode = "mode";
inline constexpr std::string_view kAlternatePalette = "alternatePalette";
inline constexpr std::string_view kThemeOverride = "themeOverride";
inline constexpr std::string_view kSkipTransitions = "skipTransitions";
inline constexpr std::string_view kSoundOn = "soundOn";
inline constexpr std::string_view kLegacy = "legacy";
inline constexpr std::string_view kPanelToggle = "panelToggle";
// Written only when set: leaderboards list the player and friends only.
inline constexpr std::string_view kFriendsOnly = "friendsOnly";
inline constexpr std::string_view kHasPlayed = "hasPlayed";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::string_view kLanguage = "language";
inline constexpr std::string_view kRatedBuild = "ratedBuild";
inline constexpr std::string_view kRatingCounterA = "ratingCounterA";
inline constexpr std::string_view kRatingCounterB = "ratingCounterB";
inline constexpr std::string_view kHints = "hints";
inline constexpr std::string_view kUpgradeKinds = "upgradeKinds";
inline constexpr std::string_view kMaps = "maps";
inline constexpr std::string_view kAchievements = "achievements";
inline constexpr std::string_view kWeekly = "weekly";
inline constexpr std::string_view kNumbers = "numbers";
// The version text the profile is written with.
inline constexpr std::string_view kProfileVersion = "1";

// The hint classes whose marks the profile keeps, by type name, in the
// order they are read: the three timed tips, the two one-time bubbles, the
// four editing hints, the dropped-item hint and the three map tips (the
// crossing and line count tips share one key). Only these are read back.
inline constexpr std::array<std::string_view, 13> kHintKeys = {
    "TipNodeA",  "TipNodeB",  "TipNodeC", "RendererTip", "SecondaryTip",    "EditHintA",      "EditHintB",
    "EditHintC", "EditHintD", "DropHint", "LineEndTip",  "StationEventTip", "NetworkItemTip",
};  // The upgrade kinds whose seen marks are read, in this order (by their
// MapDataKeys::kTallyKindNames names).
inline constexpr std::array<int, 6> kReadUpgradeKinds = {2, 3, 1, 6, 7, 8};

// The game modes by value, as the map progress stores them.
inline constexpr std::array<std::string_view, 3> kGameModeNames = {"Mode0", "Mode1", "Mode2"};

// A map's progress (MapProgress).
inline constexpr std::string_view kRecords = "records";
inline constexpr std::string_view kNewModes = "newModes";
// A mode's record (ModeRecord), in field order.
inline constexpr std::array<std::string_view, 7> kModeRecordKeys = {
    "bestScore", "bestScoreDay", "bestAltScore", "totalScore", "mostDays", "totalDays", "totalSeconds",
};

// A weekly board's result (ScoreRecord).
inline constexpr std::string_view kScore = "score";
inline constexpr std::string_view kTimeValue = "timeValue";

// An achievement's state (AchievementState).
inline constexpr std::string_view kAchievementId = "id";
inline constexpr std::string_view kAchievementUnlocked = "unlocked";
inline constexpr std::string_view kAchievementResetMark = "resetMark";
inline constexpr std::string_view kAchievementReported = "reported";

// The index of `name` in `names`, or -1.
template <std::size_t N>
constexpr int IndexOfName(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace Game::ProfileDataKeys
