/*
 * Flat C functions that let the game drive the one shared GameCenterContext. Calls go straight
 * through: texts become std::string, integers become bool and results come back as 0 or 1, or as a
 * plain number or pointer. The file keeps no state of its own, so what a poll reports depends on
 * the context's flags and counters. Leaderboard rows are handed out as pointers into the context,
 * cloud bytes are copied into the caller's memory, and log text leaves as a fresh allocation.
 */
#include "Game/NativePlugins/GameCenterEntries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Game/NativePlugins/GameCenterContext.h"
#include "Game/NativePlugins/PluginReport.h"

using NativePlugins::GameCenterContext;

namespace
{
// Looked up anew on each call, never cached, because ResetShared replaces the context and a kept
// reference would dangle.
GameCenterContext& EntryContext()
{
    return GameCenterContext::Shared();
}

// Building a std::string from a null pointer is undefined, so null becomes the empty text here.
// The result is a copy that does not depend on the caller's buffer.
std::string EntryText(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

std::int32_t EntryFlag(bool value)
{
    return value ? 1 : 0;
}
}  // namespace

extern "C"
{
    std::int32_t GameCenterStart(GameCenterLogCallback logFunction)
    {
        return EntryFlag(EntryContext().StartWithLog(logFunction));
    }

    std::int32_t GameCenterAuthenticate()
    {
        return EntryFlag(EntryContext().Authenticate());
    }

    std::int32_t GameCenterCanAuthenticate()
    {
        return EntryFlag(EntryContext().CanAuthenticate());
    }

    std::int32_t GameCenterIsAvailable()
    {
        return EntryFlag(EntryContext().IsAvailable());
    }

    std::int32_t GameCenterAreAchievementsAvailable()
    {
        return EntryFlag(EntryContext().AreAchievementsAvailable());
    }

    std::int32_t GameCenterCompleteAchievement(const char* identifier, std::int32_t banner)
    {
        return EntryFlag(EntryContext().CompleteAchievement(EntryText(identifier), banner != 0));
    }

    std::int32_t GameCenterIsAchievementRequestComplete()
    {
        return EntryFlag(EntryContext().IsAchievementRequestComplete());
    }

    std::int32_t GameCenterIsAchievementComplete(const char* identifier)
    {
        // Null is answered with 0 before the context is asked, unlike the entries that pass it on
        // as an empty text.
        return EntryFlag(identifier != nullptr && EntryContext().IsAchievementComplete(identifier));
    }

    std::int32_t GameCenterSetScore(const char* leaderboard, std::int32_t score, std::int32_t time)
    {
        // The leaderboard comes first in the entry but last in SetScore.
        return EntryFlag(EntryContext().SetScore(score, time, EntryText(leaderboard)));
    }

    std::int32_t GameCenterRequestTopEntries(const char* leaderboard, std::int32_t oneWeek)
    {
        return EntryFlag(EntryContext().RequestTopEntries(EntryText(leaderboard), oneWeek != 0));
    }

    std::int32_t GameCenterRequestFriendsEntries(const char* leaderboard, std::int32_t oneWeek)
    {
        return EntryFlag(EntryContext().RequestFriendsEntries(EntryText(leaderboard), oneWeek != 0));
    }

    std::int32_t GameCenterRequestLocalEntry(const char* leaderboard, std::int32_t oneWeek)
    {
        return EntryFlag(EntryContext().RequestLocalEntry(EntryText(leaderboard), oneWeek != 0));
    }

    std::int32_t GameCenterGetLeaderboardSize(const char* leaderboard)
    {
        return EntryContext().GetSizeOfLeaderboard(EntryText(leaderboard));
    }

    std::int32_t GameCenterIsLeaderboardRequestComplete()
    {
        return EntryFlag(EntryContext().IsLeaderboardRequestComplete());
    }

    std::int32_t GameCenterGetLeaderboardEntryCount()
    {
        return EntryContext().GetLeaderboardEntryCount();
    }

    const char* GameCenterGetLeaderboardEntry(std::int32_t index, std::int32_t* score, std::int32_t* rank,
                                              std::int32_t* isLocal, std::int32_t* isFriend)
    {
        // Entries past the last load's count hold rows of an older load.
        if (index >= EntryContext().GetLeaderboardEntryCount())
            return nullptr;
        // A negative index passes the count check above and is turned away here. With a count of
        // 3, index 3 stops at the first check and -1 at this one.
        const NativePlugins::LeaderboardEntry* entry = EntryContext().GetRetrievedLeaderboardEntry(index);
        if (entry == nullptr)
            return nullptr;
        // Each output is optional; a null pointer just skips that value.
        if (score != nullptr)
            *score = entry->score;
        if (rank != nullptr)
            *rank = entry->rank;
        if (isLocal != nullptr)
            *isLocal = EntryFlag(entry->isLocal);
        if (isFriend != nullptr)
            *isFriend = EntryFlag(entry->isFriend);
        return entry->name;
    }

    std::int32_t GameCenterSyncCloud()
    {
        return EntryFlag(EntryContext().SyncCloud());
    }

    std::int32_t GameCenterUpdateCloud()
    {
        EntryContext().UpdateCloud();
        // The state is read after the update, so the answer includes any change it made. State 2
        // counts too: the list is known although data may still be loading.
        return EntryFlag(EntryContext().GetCloudState() == 2 || EntryContext().GetCloudState() == 3);
    }

    std::int32_t GameCenterIsCloudReady()
    {
        EntryContext().UpdateCloud();
        return EntryFlag(EntryContext().GetCloudState() == 3);
    }

    std::int32_t GameCenterGetCloudFileCount(const char* name)
    {
        return EntryContext().GetCloudFileCount(EntryText(name));
    }

    std::int32_t GameCenterReadCloudFile(const char* name, std::int32_t index, void* destination, std::int32_t* length)
    {
        const NativePlugins::CloudFile* file = EntryContext().GetCloudFile(EntryText(name), index);
        if (file == nullptr || length == nullptr)
            return 0;
        // Missing data differs from an empty file, which goes on below and answers 1 with length
        // 0.
        if (!file->data.has_value())
        {
            *length = 0;
            return 0;
        }
        const std::int32_t size = std::int32_t(file->data->size());
        // Lets a caller ask for the size first, allocate, then call again with a destination.
        if (destination == nullptr)
        {
            *length = size;
            return 1;
        }
        // On entry the length is the destination's capacity. For 10 stored bytes, a capacity of 4
        // copies 4, 50 copies 10 and -1 copies 0. A short copy still answers 1, so only the size
        // query reveals a cut.
        const std::int32_t count = std::clamp(*length, 0, size);
        if (count > 0)
            std::memcpy(destination, file->data->data(), std::size_t(count));
        *length = count;
        return 1;
    }

    std::int32_t GameCenterWriteCloudFile(const char* name, const void* bytes, std::int32_t length)
    {
        // The sign is tested before the cast to std::size_t. Exactly kMaxSavedGameBytes is
        // accepted, and so is null with length 0, which makes an empty vector below.
        if (length < 0 || (bytes == nullptr && length > 0) || std::size_t(length) > gameservice::kMaxSavedGameBytes)
        {
            NativePlugins::PluginReport("GameCenterWriteCloudFile: refused a write of %d bytes", int(length));
            return 0;
        }
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        return EntryFlag(
            EntryContext().WriteCloudFile(EntryText(name), std::vector<std::uint8_t>(first, first + length)));
    }

    std::int32_t GameCenterShowAchievements()
    {
        return EntryFlag(EntryContext().ShowAchievementsView());
    }

    char* GameCenterCopyString()
    {
        const char* buffer = EntryContext().GetLogBuffer();
        if (buffer == nullptr)
            return nullptr;
        // Reads at most 1023 bytes, so the scan stays inside the buffer even without a terminator,
        // and the copy needs at most 1024 bytes.
        const std::size_t length = strnlen(buffer, NativePlugins::kLogBufferSize - 1);
        char* copy = static_cast<char*>(std::malloc(length + 1));
        if (copy == nullptr)
            return nullptr;
        std::memcpy(copy, buffer, length);
        copy[length] = '\0';
        return copy;
    }

}  // extern "C"
