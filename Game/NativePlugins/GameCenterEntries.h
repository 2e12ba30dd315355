#pragma once
// The plain entries of the game-service context (GameCenterContext.h), one
// per operation, all on the one shared context. They are linked into the
// program; the managed game declares them in PlatformServices.
//
// Contract:
// - Texts in are NUL-terminated UTF-8; null reads as a text that names
//   nothing. Booleans come back as integers (1 true, 0 false).
// - GameCenterGetLeaderboardEntry gives the entry's name buffer (valid until
//   a later load refills it) and writes score, rank and the two flags; an
//   index that is negative, 100 or above, or not below the entry count of
//   the last load gives null and writes nothing.
// - GameCenterReadCloudFile: no file → 0 and the length untouched; a file
//   without data → length 0 and 0; otherwise 1 with, without a destination,
//   the full length, with one, min(data, *length) bytes copied and that
//   count in *length.
// - GameCenterWriteCloudFile copies the bytes (a negative length or a null
//   pointer with a positive length is refused with 0; more than
//   kMaxSavedGameBytes too).
// - GameCenterCopyString: a malloc'd copy of the log buffer the caller frees
//   with free; null before a start with a log function.
// - Main thread only; the log function runs on the thread that logs.

#include <cstdint>

extern "C"
{
    using GameCenterLogCallback = void (*)();

    std::int32_t GameCenterStart(GameCenterLogCallback logFunction);
    std::int32_t GameCenterAuthenticate();
    std::int32_t GameCenterCanAuthenticate();
    std::int32_t GameCenterIsAvailable();
    std::int32_t GameCenterAreAchievementsAvailable();
    std::int32_t GameCenterCompleteAchievement(const char* identifier, std::int32_t banner);
    std::int32_t GameCenterIsAchievementRequestComplete();
    std::int32_t GameCenterIsAchievementComplete(const char* identifier);
    std::int32_t GameCenterSetScore(const char* leaderboard, std::int32_t score, std::int32_t time);
    std::int32_t GameCenterRequestTopEntries(const char* leaderboard, std::int32_t oneWeek);
    std::int32_t GameCenterRequestFriendsEntries(const char* leaderboard, std::int32_t oneWeek);
    std::int32_t GameCenterRequestLocalEntry(const char* leaderboard, std::int32_t oneWeek);
    std::int32_t GameCenterGetLeaderboardSize(const char* leaderboard);
    std::int32_t GameCenterIsLeaderboardRequestComplete();
    std::int32_t GameCenterGetLeaderboardEntryCount();
    const char* GameCenterGetLeaderboardEntry(std::int32_t index, std::int32_t* score, std::int32_t* rank,
                                              std::int32_t* isLocal, std::int32_t* isFriend);
    std::int32_t GameCenterSyncCloud();
    std::int32_t GameCenterUpdateCloud();
    std::int32_t GameCenterIsCloudReady();
    std::int32_t GameCenterGetCloudFileCount(const char* name);
    std::int32_t GameCenterReadCloudFile(const char* name, std::int32_t index, void* destination, std::int32_t* length);
    std::int32_t GameCenterWriteCloudFile(const char* name, const void* bytes, std::int32_t length);
    std::int32_t GameCenterShowAchievements();
    char* GameCenterCopyString();

}  // extern "C"
