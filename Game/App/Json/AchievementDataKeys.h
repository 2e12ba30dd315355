#pragma once
// The game's achievement catalogue: the engine text resource the build writes
// from Assets/Game/Achievements, the JSON keys AchievementDef and
// AchievementCondition read from it and the enumeration member names it
// uses. Plain constants, so the content tools include this header as it is.
// A definition and its conditions share the "type" key; a definition and the
// player's state of it (ProfileDataKeys) share the "id" key.

#include <array>
#include <string_view>

#include "Game/App/Json/ProfileDataKeys.h"

namespace Game::AchievementDataKeys
{

inline constexpr std::array<std::string_view, 1> kResourceNames = {"Achievements/achievements"};

// The root object: the list of definitions, in catalogue order.
inline constexpr std::string_view kDefinitions = "achievements";

// A definition.
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kId = ProfileDataKeys::kAchievementId;
inline constexpr std::string_view kPlatformId = "platformId";
inline constexpr std::string_view kMap = "map";
inline constexpr std::string_view kScore = "score";
inline constexpr std::string_view kDay = "day";
inline constexpr std::string_view kOption = "option";  // a TallyKind name (MapDataKeys::kTallyKindNames)
inline constexpr std::string_view kConditions = "conditions";

// A condition: kType names the subject of the network record.
inline constexpr std::string_view kVariant = "variant";
inline constexpr std::string_view kMin = "min";
inline constexpr std::string_view kMax = "max";

// AchievementKind by value (value 0 is no kind; a decimal text names any
// value, and a kind without a name here never unlocks). A Network
// achievement is unlocked by building the reference network on its map,
// never by the score or the day.
inline constexpr std::array<std::string_view, 4> kKindNames = {"", "Score", "Day", "Network"};

// The achievement the reference network unlocks (ReferenceNetwork).
inline constexpr std::string_view kReferenceNetworkId = "reference-network";
// NetworkSubject and NetworkVariant by value: the rows and columns of the
// network record a game keeps.
inline constexpr std::array<std::string_view, 7> kSubjectNames = {
    "TrainStats", "LineStats1", "SharedStations", "LinkKinds", "LineStats4", "Loops", "LineStats6",
};
inline constexpr std::array<std::string_view, 5> kVariantNames = {"All", "Line", "Train", "Shape4", "Flagged"};

}  // namespace Game::AchievementDataKeys
