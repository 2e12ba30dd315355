/*
 * Carries calls from the game to the plug-in's plain entries and turns the answers back into the
 * game's types. Each method makes one call and keeps nothing afterwards: texts become temporary
 * UTF-8, booleans go in as 1 or 0, and a non-zero flag coming back reads as true. Starting a
 * leaderboard request, asking whether it is complete and reading its entries are separate calls,
 * and nothing here enforces their order.
 */
#include "Game/Services/PlatformServices.h"

#include <cstdlib>
#include <string>

#include "Game/NativePlugins/GameCenterEntries.h"

namespace Game
{
namespace
{
// A fresh UTF-8 copy of the text for the call; empty for null, which the
// plug-in reads as a name that matches nothing.
class Utf8Argument
{
public:
    explicit Utf8Argument(const quarn::Ref<quarn::String>& text) : m_Null(!text)
    {
        if (text)
            m_Bytes = text->ToUtf8();
    }
    // The pointer belongs to m_Bytes and is good only while this object lives. The calls below
    // build the object inside the argument list, so it lasts until the plug-in returns; a pointer
    // kept beyond that statement would dangle.
    const char* Get() const { return m_Null ? nullptr : m_Bytes.c_str(); }

private:
    std::string m_Bytes;
    // Keeps null apart from an empty text, which m_Bytes alone could not do: null yields a null
    // pointer, an empty text a pointer to a terminating zero.
    bool m_Null;
};
}  // namespace

bool PlatformServices::GameCenterStart(LogFunction logFunction)
{
    // The leading :: selects the plug-in's global entry. Without it the name would find this
    // member first and the method would call itself without end; the same holds for the methods
    // below.
    return ::GameCenterStart(logFunction) != 0;
}

bool PlatformServices::GameCenterAuthenticate()
{
    return ::GameCenterAuthenticate() != 0;
}

bool PlatformServices::GameCenterCanAuthenticate()
{
    return ::GameCenterCanAuthenticate() != 0;
}

bool PlatformServices::GameCenterIsAvailable()
{
    return ::GameCenterIsAvailable() != 0;
}

bool PlatformServices::GameCenterAreAchievementsAvailable()
{
    return ::GameCenterAreAchievementsAvailable() != 0;
}

bool PlatformServices::GameCenterCompleteAchievement(Text identifier, bool banner)
{
    return ::GameCenterCompleteAchievement(Utf8Argument(identifier).Get(), banner ? 1 : 0) != 0;
}

bool PlatformServices::GameCenterIsAchievementRequestComplete()
{
    return ::GameCenterIsAchievementRequestComplete() != 0;
}

bool PlatformServices::GameCenterIsAchievementComplete(Text identifier)
{
    return ::GameCenterIsAchievementComplete(Utf8Argument(identifier).Get()) != 0;
}

bool PlatformServices::GameCenterSetScore(Text leaderboard, std::int32_t score, std::int32_t time)
{
    return ::GameCenterSetScore(Utf8Argument(leaderboard).Get(), score, time) != 0;
}

bool PlatformServices::GameCenterRequestTopEntries(Text leaderboard, bool oneWeek)
{
    return ::GameCenterRequestTopEntries(Utf8Argument(leaderboard).Get(), oneWeek ? 1 : 0) != 0;
}

bool PlatformServices::GameCenterRequestFriendsEntries(Text leaderboard, bool oneWeek)
{
    return ::GameCenterRequestFriendsEntries(Utf8Argument(leaderboard).Get(), oneWeek ? 1 : 0) != 0;
}

bool PlatformServices::GameCenterRequestLocalEntry(Text leaderboard, bool oneWeek)
{
    return ::GameCenterRequestLocalEntry(Utf8Argument(leaderboard).Get(), oneWeek ? 1 : 0) != 0;
}

// The plug-in's number is handed on unchanged, so judging a zero or negative result is left to the
// caller.
std::int32_t PlatformServices::GameCenterGetLeaderboardSize(Text leaderboard)
{
    return ::GameCenterGetLeaderboardSize(Utf8Argument(leaderboard).Get());
}

bool PlatformServices::GameCenterIsLeaderboardRequestComplete()
{
    return ::GameCenterIsLeaderboardRequestComplete() != 0;
}

std::int32_t PlatformServices::GameCenterGetLeaderboardEntryCount()
{
    return ::GameCenterGetLeaderboardEntryCount();
}

const char* PlatformServices::GameCenterGetLeaderboardEntry(std::int32_t index, std::int32_t& score, std::int32_t& rank,
                                                            bool& isLocal, bool& isFriend)
{
    // The entry writes 32-bit integers, so a bool's address cannot be passed. The locals start
    // from the caller's values, so flags the plug-in leaves alone come back as they were: true
    // goes in as 1, stays 1 and returns as true.
    std::int32_t local = isLocal ? 1 : 0;
    std::int32_t isAFriend = isFriend ? 1 : 0;
    const char* name = ::GameCenterGetLeaderboardEntry(index, &score, &rank, &local, &isAFriend);
    isLocal = local != 0;
    isFriend = isAFriend != 0;
    return name;
}

bool PlatformServices::GameCenterSyncCloud()
{
    return ::GameCenterSyncCloud() != 0;
}

bool PlatformServices::GameCenterUpdateCloud()
{
    return ::GameCenterUpdateCloud() != 0;
}

bool PlatformServices::GameCenterIsCloudReady()
{
    return ::GameCenterIsCloudReady() != 0;
}

std::int32_t PlatformServices::GameCenterGetCloudFileCount(Text name)
{
    return ::GameCenterGetCloudFileCount(Utf8Argument(name).Get());
}

bool PlatformServices::GameCenterReadCloudFile(Text name, std::int32_t index, void* destination, std::int32_t& length)
{
    // The length goes by address, so the caller sees whatever the plug-in stores there.
    return ::GameCenterReadCloudFile(Utf8Argument(name).Get(), index, destination, &length) != 0;
}

bool PlatformServices::GameCenterWriteCloudFile(Text name, const void* bytes, std::int32_t length)
{
    return ::GameCenterWriteCloudFile(Utf8Argument(name).Get(), bytes, length) != 0;
}

bool PlatformServices::GameCenterShowAchievements()
{
    return ::GameCenterShowAchievements() != 0;
}

PlatformServices::Text PlatformServices::GameCenterCopyString()
{
    char* copy = ::GameCenterCopyString();
    if (copy == nullptr)
        return nullptr;
    // The text has to be built before the free, since it is read from the buffer being released.
    // The buffer came from malloc, so it is released with free and not delete.
    Text text = quarn::Str(copy);
    std::free(copy);
    return text;
}

}  // namespace Game
