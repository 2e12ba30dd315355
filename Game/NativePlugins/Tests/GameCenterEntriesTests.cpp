// The plain entries of the game-service context: the log copy before and
// after a start, entries read only below the count and outputs left alone
// otherwise, cloud file reads with and without a destination, the two cloud
// polls by state, and refused writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Game/NativePlugins/GameCenterContext.h"
#include "Game/NativePlugins/GameCenterEntries.h"
#include "Game/NativePlugins/Tests/PluginReportCapture.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/GameService/Tests/GameServiceTestSupport.h"

using gameservice_test::ServiceScope;

namespace game_center_entries_tests
{

// Ignores the lines. Its address is what matters, because the log buffer exists only when a log
// function is given.
void Quiet() {}

// The plain entries work on one context shared by the whole process, so it is reset before and
// after each test. The service, a member, is built before the first reset and outlives the second.
class GameCenterEntriesTest : public ::testing::Test
{
protected:
    GameCenterEntriesTest() { NativePlugins::GameCenterContext::ResetShared(); }
    ~GameCenterEntriesTest() override { NativePlugins::GameCenterContext::ResetShared(); }

    ServiceScope m_Service;
};

TEST_F(GameCenterEntriesTest, TheLogCopyIsNullUntilAStartWithALogFunction)
{
    EXPECT_EQ(GameCenterCopyString(), nullptr);
    EXPECT_EQ(GameCenterStart(nullptr), 1);
    EXPECT_EQ(GameCenterCopyString(), nullptr) << "no log function, no buffer";
    // A second start is allowed and can bring the log function that the first one lacked.
    EXPECT_EQ(GameCenterStart(&Quiet), 1);
    char* copy = GameCenterCopyString();
    ASSERT_NE(copy, nullptr);
    // The start runs a cloud sync as its last logged step, so that is the line found in the
    // buffer. The copy belongs to the caller and is released with free.
    EXPECT_STREQ(copy, "GameCenterContext: syncCloud");
    std::free(copy);
}

TEST_F(GameCenterEntriesTest, EntriesAreReadOnlyBelowTheCountAndOutputsStayOtherwise)
{
    GameCenterStart(&Quiet);
    ServiceScope::Settle();
    ASSERT_EQ(GameCenterIsAvailable(), 1);
    // The key comes first here, whereas the context's SetScore takes it last.
    GameCenterSetScore("high", 70, 0);
    ServiceScope::Settle();
    GameCenterRequestTopEntries("high", 0);
    ServiceScope::Settle();
    ASSERT_EQ(GameCenterIsLeaderboardRequestComplete(), 1);
    // This fixture writes no score file, so the score just sent is the sole entry.
    ASSERT_EQ(GameCenterGetLeaderboardEntryCount(), 1);

    // The starting values differ from the expected results, so an output that wasn't written can't
    // pass.
    std::int32_t score = -7;
    std::int32_t rank = -7;
    std::int32_t isLocal = 0;
    std::int32_t isFriend = 5;
    const char* name = GameCenterGetLeaderboardEntry(0, &score, &rank, &isLocal, &isFriend);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Player");
    EXPECT_EQ(score, 70);
    EXPECT_EQ(rank, 1);
    EXPECT_EQ(isLocal, 1);
    EXPECT_EQ(isFriend, 0);
    // 1 is the count itself, 99 lies within the pool but above the count, 100 is past the pool and
    // -1 is below it. Null is the sign to ignore the outputs, which keep their old values.
    for (std::int32_t index : {1, 99, 100, -1})
    {
        score = rank = isLocal = isFriend = -7;
        EXPECT_EQ(GameCenterGetLeaderboardEntry(index, &score, &rank, &isLocal, &isFriend), nullptr) << index;
        EXPECT_EQ(score, -7);
        EXPECT_EQ(rank, -7);
        EXPECT_EQ(isLocal, -7);
        EXPECT_EQ(isFriend, -7);
    }
    EXPECT_EQ(GameCenterGetLeaderboardSize("high"), 1);
    // An unknown key and a null key give 0, like a leaderboard whose size hasn't been loaded.
    EXPECT_EQ(GameCenterGetLeaderboardSize("other"), 0);
    EXPECT_EQ(GameCenterGetLeaderboardSize(nullptr), 0);
}

TEST_F(GameCenterEntriesTest, CloudPollsByStateAndReadsWithAndWithoutADestination)
{
    gameservice::AddSavedGameVersion("Profile", "Tablet", {'a', 'b', 'c', 'd', 'e'});
    // Held before the start, so that the fetch begun by the start stays in state 1.
    gameservice::HoldCompletions(true);
    GameCenterStart(&Quiet);
    // State 1: the fetch runs.
    EXPECT_EQ(GameCenterUpdateCloud(), 0);
    EXPECT_EQ(GameCenterIsCloudReady(), 0);
    EXPECT_EQ(GameCenterSyncCloud(), 0);
    // Armed before the answers are released; otherwise the data could arrive together with the
    // list, and state 2 would not be seen.
    gameservice::DelayNext(gameservice::Call::LoadGameData, 5.0);
    gameservice::HoldCompletions(false);
    // The player signs in after the first fetch failed for it: a second
    // fetch lists the version, whose data comes 5 s later.
    ServiceScope::Settle();
    EXPECT_EQ(NativePlugins::GameCenterContext::Shared().GetCloudState(), 2);
    // The two polls differ in state 2: the update answers 1 as soon as the list is in, while
    // readiness waits for the data.
    EXPECT_EQ(GameCenterUpdateCloud(), 1);
    EXPECT_EQ(GameCenterIsCloudReady(), 0);

    // A version that is listed but not loaded sets the length to 0, unlike a missing file, which
    // leaves it alone.
    std::int32_t length = 99;
    EXPECT_EQ(GameCenterReadCloudFile("Profile", 0, nullptr, &length), 0) << "no data yet";
    EXPECT_EQ(length, 0);
    ServiceScope::Advance(5.0);
    ServiceScope::Settle();
    EXPECT_EQ(GameCenterUpdateCloud(), 1);
    EXPECT_EQ(GameCenterIsCloudReady(), 1);
    ASSERT_EQ(GameCenterGetCloudFileCount("Profile"), 1);

    // The length goes in as the room at the destination and comes out as the bytes delivered, the
    // smaller of room and file size. Without a destination it comes out as the full size, so a
    // caller can ask for the size first, allocate, and read in a second call.
    struct Case
    {
        const char* what;
        bool destination;
        std::int32_t length;
        std::int32_t expectedLength;
        std::string copied;
    };
    const Case cases[] = {
        {"the size", false, 0, 5, ""},
        {"all of it", true, 5, 5, "abcde"},
        {"a shorter length", true, 3, 3, "abc"},
        {"a longer length", true, 8, 5, "abcde"},
        {"nothing", true, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The zeros end the string for the comparison; the longest copy is 5 bytes, which leaves
        // room for one.
        char buffer[8] = {};
        std::int32_t inOut = c.length;
        EXPECT_EQ(GameCenterReadCloudFile("Profile", 0, c.destination ? buffer : nullptr, &inOut), 1);
        EXPECT_EQ(inOut, c.expectedLength);
        EXPECT_EQ(std::string(buffer), c.copied);
    }
    length = 42;
    EXPECT_EQ(GameCenterReadCloudFile("Profile", 1, nullptr, &length), 0);
    EXPECT_EQ(length, 42) << "no file leaves the length";
    EXPECT_EQ(GameCenterReadCloudFile("Other", 0, nullptr, &length), 0);
}

TEST_F(GameCenterEntriesTest, WritesOfBadLengthsAreRefusedAndReported)
{
    GameCenterStart(&Quiet);
    ServiceScope::Settle();
    // Begins after the start has settled, so the count below covers just the refused writes.
    plugin_report_capture::Reports reports;
    // One byte above the largest size the service takes.
    const std::vector<std::uint8_t> big(gameservice::kMaxSavedGameBytes + 1, 'x');
    // Null with a length, a negative length and an oversized block are refused before a write
    // begins. Each gives 0 and one report.
    EXPECT_EQ(GameCenterWriteCloudFile("Profile", nullptr, 4), 0);
    EXPECT_EQ(GameCenterWriteCloudFile("Profile", "abcd", -1), 0);
    EXPECT_EQ(GameCenterWriteCloudFile("Profile", big.data(), std::int32_t(big.size())), 0);
    EXPECT_EQ(reports.Messages().size(), 3u);
    EXPECT_EQ(GameCenterWriteCloudFile("Profile", "abcd", 4), 1);
    ServiceScope::Settle();
    EXPECT_EQ(NativePlugins::GameCenterContext::Shared().GetCloudWriteState("Profile"),
              NativePlugins::CloudWriteState::Succeeded);
}

}  // namespace game_center_entries_tests
