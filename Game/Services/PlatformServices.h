#pragma once
// PlatformServices: the game's declarations of the game-service plug-in's
// plain entries (Game/NativePlugins/GameCenterEntries.h), linked into the
// program and called directly. Texts go in as UTF-8 (converted for the
// call), booleans come back as integers read as non-zero = true.
//
// Contract:
// - GameCenterGetLeaderboardEntry takes the two flags as integers made
//   from the caller's booleans and writes them back; it returns the
//   entry's name buffer (convert it at once) or null, which leaves every
//   output as it was.
// - GameCenterCopyString converts the plug-in's malloc'd copy of its log
//   buffer and frees it; null when there is none.
// - GameCenterReadCloudFile and GameCenterWriteCloudFile take the address
//   and length of a byte array the caller keeps alive (pinned) for the call.
// Main thread only, as the entries.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class PlatformServices final
{
public:
    using Text = quarn::Ref<quarn::String>;
    // The log function's type: no arguments, no result.
    using LogFunction = void (*)();

    static bool GameCenterStart(LogFunction logFunction);
    static bool GameCenterAuthenticate();
    static bool GameCenterCanAuthenticate();
    static bool GameCenterIsAvailable();
    static bool GameCenterAreAchievementsAvailable();
    static bool GameCenterCompleteAchievement(Text identifier, bool banner);
    static bool GameCenterIsAchievementRequestComplete();
    static bool GameCenterIsAchievementComplete(Text identifier);
    static bool GameCenterSetScore(Text leaderboard, std::int32_t score, std::int32_t time);
    static bool GameCenterRequestTopEntries(Text leaderboard, bool oneWeek);
    static bool GameCenterRequestFriendsEntries(Text leaderboard, bool oneWeek);
    static bool GameCenterRequestLocalEntry(Text leaderboard, bool oneWeek);
    static std::int32_t GameCenterGetLeaderboardSize(Text leaderboard);
    static bool GameCenterIsLeaderboardRequestComplete();
    static std::int32_t GameCenterGetLeaderboardEntryCount();
    static const char* GameCenterGetLeaderboardEntry(std::int32_t index, std::int32_t& score, std::int32_t& rank,
                                                     bool& isLocal, bool& isFriend);
    static bool GameCenterSyncCloud();
    static bool GameCenterUpdateCloud();
    static bool GameCenterIsCloudReady();
    static std::int32_t GameCenterGetCloudFileCount(Text name);
    static bool GameCenterReadCloudFile(Text name, std::int32_t index, void* destination, std::int32_t& length);
    static bool GameCenterWriteCloudFile(Text name, const void* bytes, std::int32_t length);
    static bool GameCenterShowAchievements();
    static Text GameCenterCopyString();
};

}  // namespace Game
