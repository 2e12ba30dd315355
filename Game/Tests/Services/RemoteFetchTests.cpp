// The weekly challenge schedule: replies and the state they give, the
// week-start objects, the hold-off after a reply of the old version, the
// offline rule and the daily results.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Tests/Services/ServicesTestSupport.h"

namespace GameTests::remote_fetch_tests
{

using Game::LeaderboardState;
using Game::LocaleInfo;
using Game::LocalisationManager;
using Game::PlatformState;
using Game::RemoteFetch;
using quarn::Ref;
using quarn::Str;

class RemoteFetchTest : public services::ServicesTest
{
protected:
    void SetUp() override
    {
        services::ServicesTest::SetUp();
        platform = quarn::New<services::RecordingPlatform>();
        services::AddMap("harbour");
        Ref<LocalisationManager> manager = LocalisationManager::GetInstance();
        savedCurrent = manager->GetCurrentTable();
        locale = quarn::New<LocaleInfo>(Str("en"));
        manager->SetCurrentTable(locale);
        RemoteFetch::SetSettingsOverride(Game::RemoteFetchSettings{});
    }
    void TearDown() override
    {
        LocalisationManager::GetInstance()->SetCurrentTable(savedCurrent);
        RemoteFetch::SetSettingsOverride(std::nullopt);
        services::ServicesTest::TearDown();
    }

    static std::string Boards(const std::string& prefix, int count)
    {
        std::string list = "[";
        for (int i = 0; i < count; ++i)
            list += (i ? ", \"" : "\"") + prefix + std::to_string(i) + "\"";
        return list + "]";
    }
    static std::string Reply(const std::string& top)
    {
        return R"({"version": 8, "gameMode": 1, "ends": 1800000000,
                   "map": {"id": "harbour", "displayName": {"en": "Harbour week"}}, )" +
               top + "}";
    }
    static std::string Lists(int day, int boards, int names, const std::string& prefix = "lb")
    {
        return R"("day": )" + std::to_string(day) + R"(, "leaderboards": )" + Boards(prefix, boards) +
               R"(, "names": )" + Boards("Challenge ", names);
    }

    Ref<RemoteFetch> Applied(const std::string& reply)
    {
        auto fetch = quarn::New<RemoteFetch>();
        fetch->BeginFetch();
        fetch->ApplyReply(Str(reply));
        return fetch;
    }

    quarn::Handle<services::RecordingPlatform> platform;
    quarn::Handle<LocaleInfo> savedCurrent;
    quarn::Handle<LocaleInfo> locale;
};

TEST_F(RemoteFetchTest, RepliesGiveTheirStateAndSchedule)
{
    struct Case
    {
        const char* name;
        std::string reply;
        std::int32_t state;
        bool schedule;
    };
    const std::vector<Case> cases = {
        {"valid", Reply(Lists(2, 7, 7)), 6, true},
        {"six leaderboards", Reply(Lists(2, 6, 7)), 3, false},
        {"eight leaderboards", Reply(Lists(2, 8, 7)), 3, false},
        {"six names", Reply(Lists(2, 7, 6)), 3, false},
        {"no names", Reply(R"("day": 1, "leaderboards": )" + Boards("lb", 7)), 3, false},
        {"day 7", Reply(Lists(7, 7, 7)), 3, false},
        {"day -1", Reply(Lists(-1, 7, 7)), 3, false},
        {"a number among the ids",
         Reply(R"("day": 1, "leaderboards": [1, "a", "b", "c", "d", "e", "f"], "names": )" + Boards("n", 7)), 3, false},
        {"no version",
         R"({"gameMode": 1, "ends": 5, "map": {"id": "harbour", "displayName": {}}, )" + Lists(1, 7, 7) + "}", 3,
         false},
        {"map without names",
         R"({"version": 1, "gameMode": 1, "ends": 5, "map": {"id": "harbour"}, )" + Lists(1, 7, 7) + "}", 3, false},
        {"unknown map",
         R"({"version": 1, "gameMode": 1, "ends": 5, "map": {"id": "nowhere", "displayName": {}}, )" + Lists(1, 7, 7) +
             "}",
         4, true},
        {"cut short", Reply(Lists(2, 7, 7)).substr(0, 60), 3, false},
        {"not json", "schedule", 3, false},
        {"an array", "[1, 2, 3]", 3, false},
    };
    for (const Case& test : cases)
    {
        Ref<RemoteFetch> fetch = Applied(test.reply);
        EXPECT_EQ(fetch->GetState(), test.state) << test.name;
        EXPECT_EQ(fetch->HasSchedule(), test.schedule) << test.name;
    }

    Ref<RemoteFetch> fetch = Applied(Reply(Lists(2, 7, 7)));
    EXPECT_EQ(fetch->GetDay(), 2);
    EXPECT_EQ(fetch->GetVersion(), 8);
    EXPECT_EQ(fetch->GetGameMode(), 1);
    EXPECT_EQ(fetch->GetEndTime(), 1800000000);
    EXPECT_EQ(Utf8(fetch->GetMapId()), "harbour");
    EXPECT_EQ(Utf8(fetch->GetTitle().text), "Harbour week");
    EXPECT_EQ(Utf8(fetch->GetTodayEntry()->GetId()), "lb2");
    EXPECT_EQ(Utf8(fetch->GetEntry(6)->GetChallengeText()), "Challenge 6");
}

TEST_F(RemoteFetchTest, TheWeekStartObjectOfTheLocaleServesWhenPresent)
{
    const std::string reply = Reply(Lists(2, 7, 7) + R"(, "sunday": {)" + Lists(3, 7, 7, "sun") + "}");
    for (const auto& [start, day, today] : std::vector<std::tuple<Game::WeekStart, std::int32_t, std::string>>{
             {Game::WeekStart::MondayFirst, 2, "lb2"}, {Game::WeekStart::SundayFirst, 3, "sun3"}})
    {
        locale->weekStart = start;
        Ref<RemoteFetch> fetch = Applied(reply);
        EXPECT_EQ(fetch->GetDay(), day);
        EXPECT_EQ(Utf8(fetch->GetTodayEntry()->GetId()), today);
    }
}

TEST_F(RemoteFetchTest, OfflineAFetchEndsAtOnceInFailure)
{
    auto fetch = quarn::New<RemoteFetch>();
    fetch->Start();
    EXPECT_EQ(fetch->GetState(), 3);
    EXPECT_FALSE(fetch->fetching);
    EXPECT_EQ(fetch->GetEndTime(), -1);
    EXPECT_EQ(fetch->GetSecondsLeft(), -1);
}

TEST_F(RemoteFetchTest, AReplyOfTheOldVersionHoldsTheNextCheckOff)
{
    const std::string reply = Reply(Lists(2, 7, 7));
    Ref<RemoteFetch> fetch = Applied(reply);
    EXPECT_EQ(fetch->GetHoldOff(), -1.0f);
    fetch->BeginFetch();
    fetch->ApplyReply(Str(reply));
    EXPECT_EQ(fetch->GetHoldOff(), RemoteFetch::kHoldOff);

    // The day has ended, but the hold-off keeps the service from fetching.
    fetch->endTime = 1;
    std::int32_t changes = 0;
    fetch->add_StateChanged(quarn::MakeDelegate<void(Ref<RemoteFetch>)>([&changes](Ref<RemoteFetch>) { ++changes; }));
    for (int frame = 0; frame < 100; ++frame)
        fetch->Update(1.0f);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(fetch->HasSchedule());
    fetch->Update(RemoteFetch::kHoldOff);
    fetch->Update(0.0f);
    EXPECT_GT(changes, 0);
    EXPECT_FALSE(fetch->HasSchedule());
}

TEST_F(RemoteFetchTest, TodaysBoardStatesDriveTheChallengeState)
{
    platform->set_State(PlatformState::SignedIn);
    Ref<RemoteFetch> fetch = Applied(Reply(Lists(2, 7, 7)));
    EXPECT_EQ(fetch->GetState(), 1);
    Ref<Game::Leaderboard> today = fetch->GetTodayEntry();
    today->Finish(true);
    EXPECT_EQ(fetch->GetState(), 6);
    today->AddEntry(quarn::New<Game::LeaderboardEntry>(Str("me"), Game::LeaderboardEntry::kPlayerRow, 40, 3));
    today->Finish(true);
    EXPECT_EQ(fetch->GetState(), 5);
    today->Finish(false);
    EXPECT_EQ(fetch->GetState(), 3);
    platform->set_State(PlatformState::SignedOut);
    EXPECT_EQ(fetch->GetState(), 2);

    platform->set_State(PlatformState::StartFailed);
    Ref<RemoteFetch> failed = Applied(Reply(Lists(2, 7, 7)));
    EXPECT_EQ(failed->GetState(), 3);
}

TEST_F(RemoteFetchTest, ResultsAreSentAndRecordedOnlyWithAPlatformState)
{
    Ref<RemoteFetch> fetch = Applied(Reply(Lists(2, 7, 7)));
    Ref<Game::Leaderboard> today = fetch->GetTodayEntry();
    fetch->SubmitResult(300, 12, today);
    EXPECT_TRUE(platform->submissions.empty());
    EXPECT_FALSE(Game::ProfileStore::GetInstance()->GetWeeklyResult(Str("Challenge 2")));

    platform->set_State(PlatformState::SignedIn);
    fetch->SubmitResult(300, 12, nullptr);
    EXPECT_TRUE(platform->submissions.empty());
    fetch->SubmitResult(300, 12, today);
    EXPECT_EQ(platform->submissions, std::vector<std::string>{"lb2:300:12"});
    EXPECT_EQ(fetch->GetState(), 5);
    Ref<Game::ScoreRecord> record = Game::ProfileStore::GetInstance()->GetWeeklyResult(Str("Challenge 2"));
    ASSERT_TRUE(record);
}

TEST_F(RemoteFetchTest, TheWeekdayAchievementNeedsScoresMondayToFriday)
{
    services::AddAchievement(RemoteFetch::kWeekdayAchievement);
    services::AddAchievement(RemoteFetch::kDailyAchievement);
    platform->set_State(PlatformState::SignedIn);
    struct Case
    {
        const char* name;
        Game::WeekStart start;
        std::vector<std::int32_t> scores;  // by entry index, -1: no row
        bool expected;
    };
    const std::vector<Case> cases = {
        {"monday first, five days", Game::WeekStart::MondayFirst, {5, 5, 5, 5, 5, -1, -1}, true},
        {"monday first, a zero on friday", Game::WeekStart::MondayFirst, {5, 5, 5, 5, 0, 9, 9}, false},
        {"monday first, no thursday", Game::WeekStart::MondayFirst, {5, 5, 5, -1, 5, 9, 9}, false},
        {"sunday first, monday to friday", Game::WeekStart::SundayFirst, {-1, 5, 5, 5, 5, 5, -1}, true},
        {"sunday first, sunday instead of friday", Game::WeekStart::SundayFirst, {5, 5, 5, 5, 5, -1, -1}, false},
    };
    for (const Case& test : cases)
    {
        Game::ProfileStore::ResetInstance();
        locale->weekStart = test.start;
        Ref<RemoteFetch> fetch = Applied(Reply(Lists(0, 7, 7)));
        for (std::int32_t i = 0; i < RemoteFetch::kDays; ++i)
        {
            Ref<Game::Leaderboard> board = fetch->GetEntry(i);
            if (test.scores[i] >= 0)
                board->AddEntry(quarn::New<Game::LeaderboardEntry>(Str("me"), Game::LeaderboardEntry::kPlayerRow,
                                                                   test.scores[i], 1));
        }
        for (std::int32_t i = 0; i < RemoteFetch::kDays; ++i)
            fetch->GetEntry(i)->Finish(true);
        EXPECT_EQ(Game::ProfileStore::GetInstance()->IsAchievementComplete(Str(RemoteFetch::kWeekdayAchievement), true),
                  test.expected)
            << test.name;
    }
}

TEST_F(RemoteFetchTest, ALocaleOfTheOtherWeekStartRefetches)
{
    auto fetch = quarn::New<RemoteFetch>();
    fetch->ApplyReply(Str(Reply(Lists(2, 7, 7))));
    ASSERT_TRUE(fetch->HasSchedule());
    auto sameStart = quarn::New<LocaleInfo>(Str("xx"));
    sameStart->weekStart = Game::WeekStart::SundayFirst;
    fetch->OnLocaleChanged(sameStart);
    EXPECT_TRUE(fetch->HasSchedule());
    auto otherStart = quarn::New<LocaleInfo>(Str("yy"));
    otherStart->weekStart = Game::WeekStart::MondayFirst;
    fetch->OnLocaleChanged(otherStart);
    EXPECT_FALSE(fetch->HasSchedule());
    EXPECT_EQ(fetch->GetState(), 3);
}

}  // namespace GameTests::remote_fetch_tests
