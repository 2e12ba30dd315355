#pragma once
// The fixed texts of the social API, in one place: the placeholders of
// objects not yet filled from the game service, the messages it logs, and
// the separator and labels of its ToString forms. The game's own service
// code reads the same constants, so a placeholder it compares with is the
// one the API wrote.

namespace OmbraEngine::SocialPlatforms::SocialTexts
{

// --- placeholders ------------------------------------------------------------------------------------------

// A profile not filled from the service (also the local user before sign-in:
// its id still equal to kPlaceholderUserID means "not populated yet").
inline constexpr const char* kPlaceholderUserName = "Unknown player";
inline constexpr const char* kPlaceholderUserID = "0";
// An achievement made without an identifier.
inline constexpr const char* kPlaceholderAchievementID = "unknown_achievement";
// A leaderboard made without an identifier, and the leaderboard of its
// local score until the first load.
inline constexpr const char* kPlaceholderLeaderboardID = "unknown_leaderboard";
inline constexpr const char* kPlaceholderLeaderboardTitle = "Unknown leaderboard";

// --- messages (logged through Debug.Log) ------------------------------------------------------------------------

// A guarded operation before the local user signed in.
inline constexpr const char* kNotAuthenticatedMessage =
    "The local user is not authenticated: call Authenticate and wait for its callback first.";
// A profile the service delivered for a place outside the array it fills.
inline constexpr const char* kProfileOutsideArrayMessage =
    "A user profile arrived for a place outside its array and was dropped.";
// A user picture for a place outside the array: the two messages, in turn.
inline constexpr const char* kImageOutsideArrayMessage = "A user picture arrived for a place outside its array.";
inline constexpr const char* kImageDroppedMessage = "The picture was dropped; no profile changed.";
// An achievement picture for a place outside the description cache.
inline constexpr const char* kDescriptionImageOutsideCacheMessage =
    "An achievement picture arrived for a place outside the loaded descriptions and was dropped.";
// Loads that succeeded with nothing in them.
inline constexpr const char* kNoAchievementDescriptionsMessage = "No achievement descriptions were returned.";
inline constexpr const char* kNoAchievementsMessage = "No achievements were returned.";

// --- text forms ----------------------------------------------------------------------------------------------

// Between the values of an Achievement, AchievementDescription and UserProfile.
inline constexpr const char* kFieldSeparator = " - ";

// Before each value of a Score, in order: rank, value, leaderboard id, user
// id, date.
inline constexpr const char* kScoreLabels[] = {"Rank: ", ", value: ", ", leaderboard: ", ", user: ", ", date: "};

// Before each value of a Leaderboard, in order: id, title, loading, range
// start, range count, maximum range, number of scores, user scope, time
// scope, number of user ids.
inline constexpr const char* kLeaderboardLabels[] = {
    "ID: ",          ", title: ",  ", loading: ",    ", range from: ", ", range count: ",
    ", max range: ", ", scores: ", ", user scope: ", ", time scope: ", ", user filter: "};

}  // namespace OmbraEngine::SocialPlatforms::SocialTexts
