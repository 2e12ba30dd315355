// The platform services' base: neutral answers, state and events, the
// language map, achievement synchronisation, score reconciliation, media
// saving, the file service, and the gated containers that follow the state.

#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Game/UI/Widgets/Panels/PlatformGatedContainer.h"

namespace GameTests::platform_tests
{

using Game::Leaderboard;
using Game::LeaderboardEntry;
using Game::Platform;
using Game::PlatformState;
using Game::ProfileStore;
using quarn::Ref;
using quarn::Str;

// Drives a Platform through its public calls and reads the effect back from getters, event
// handlers, ProfileStore or the disk. Most tests make the base class; the two that need a service
// behind it make RecordingPlatform, which answers from serviceComplete and counts or lists what is
// sent. Constructing a platform makes it the current object, so a test creates it first and never
// has to register it. Profile data goes through the shared ProfileStore, and files stay below the
// fixture's m_Folder.
class PlatformTest : public services::ServicesTest
{
};

TEST_F(PlatformTest, TheBaseAnswersNeutrallyAndBecomesTheCurrentObject)
{
    auto platform = quarn::New<Platform>();
    EXPECT_EQ(Platform::GetCurrent().Get(), platform.Get());
    auto board = quarn::New<Leaderboard>(Str("b"), nullptr);
    EXPECT_TRUE(platform->Init());
    EXPECT_TRUE(platform->IsReady());
    EXPECT_TRUE(platform->ReportAchievement(quarn::New<Game::AchievementState>(Str("a")), true));
    EXPECT_TRUE(platform->IsReviewSupported());
    EXPECT_TRUE(platform->SuppressesSignInHint());
    EXPECT_TRUE(platform->CanReachStore());
    EXPECT_FALSE(platform->SubmitScore(board, 1, 1, false, true));
    EXPECT_FALSE(platform->RequestBoard(board));
    EXPECT_FALSE(platform->RequestLocalEntry(board, true));
    EXPECT_FALSE(platform->WriteCloudProfile(quarn::Array<std::uint8_t>::New(1)));
    EXPECT_FALSE(platform->WriteCloudSavedGame(quarn::Array<std::uint8_t>::New(1)));
    EXPECT_FALSE(platform->DeleteCloudSavedGame());
    EXPECT_FALSE(platform->IsAchievementComplete(services::AddAchievement("a")));
    EXPECT_FALSE(platform->IsOverlayActive());
    EXPECT_FALSE(platform->get_KeepAwake());
    EXPECT_EQ(platform->GetRatingPromptKind(), 0);
    EXPECT_EQ(platform->get_State(), PlatformState::None);
    // Size and both ends together catch a name added, dropped or moved at either end; two names
    // swapped in the middle would still pass.
    EXPECT_EQ(Platform::kSlotNames.size(), 32u);
    EXPECT_EQ(Platform::kSlotNames.front(), "Init");
    EXPECT_EQ(Platform::kSlotNames.back(), "SetAppActive");
    // The first platform is still held here, so the change of current object comes from the new
    // construction and not from the old one going away.
    auto later = quarn::New<Platform>();
    EXPECT_EQ(Platform::GetCurrent().Get(), later.Get()) << "a later object replaces it";
}

TEST_F(PlatformTest, AChangedStateRaisesOnceInOrderAndAnEqualOneNothing)
{
    auto platform = quarn::New<Platform>();
    // Static, so that the lambdas can reach it without a capture. It outlives the test body, hence
    // the clear, which keeps a repeated run in the same process from starting with old text.
    static std::string s_Trace;
    s_Trace.clear();
    // Kept in a variable because remove_StateChanged is later given this same delegate.
    auto first = quarn::MakeDelegate<void(Ref<Platform>)>(
        [](Ref<Platform> p) { s_Trace += "1:" + std::to_string(std::int32_t(p->get_State())) + " "; });
    platform->add_StateChanged(first);
    platform->add_StateChanged(quarn::MakeDelegate<void(Ref<Platform>)>([](Ref<Platform>) { s_Trace += "2 "; }));
    platform->set_State(PlatformState::None);
    EXPECT_EQ(s_Trace, "") << "an equal state raises nothing";
    platform->set_State(PlatformState::SignedIn);
    // The first handler reads the state from the platform itself and sees 5, SignedIn, so the new
    // value is stored before the handlers run.
    EXPECT_EQ(s_Trace, "1:5 2 ");
    platform->remove_StateChanged(first);
    platform->set_State(PlatformState::SignedOut);
    // The trace keeps growing: the second change adds just "2 ", which shows that removing the
    // first handler left the other one in place.
    EXPECT_EQ(s_Trace, "1:5 2 2 ");

    static int s_Names = 0;
    s_Names = 0;
    platform->add_PlayerNameChanged(quarn::MakeDelegate<void(Ref<Platform>, Ref<quarn::String>)>(
        [](Ref<Platform>, Ref<quarn::String>) { ++s_Names; }));
    // A new platform has no name yet, so null counts as equal. Of the three calls just the first
    // "Ada" is a change, which gives 1.
    platform->set_PlayerName(nullptr);
    platform->set_PlayerName(Str("Ada"));
    platform->set_PlayerName(Str("Ada"));
    EXPECT_EQ(s_Names, 1);
    platform->RaiseStoreReachableChanged(true);  // without handlers: nothing
}

TEST_F(PlatformTest, GatedContainersFollowTheCurrentState)
{
    auto platform = quarn::New<Platform>();
    auto gate = quarn::New<Game::PlatformGatedContainer>(quarn::New<Game::Widget>());
    EXPECT_FALSE(gate->get_IsVisible()) << "state 0";
    for (PlatformState state :
         {PlatformState::SignedOut, PlatformState::Starting, PlatformState::StartFailed, PlatformState::SignedIn})
    {
        platform->set_State(state);
        EXPECT_FALSE(gate->get_IsVisible()) << std::int32_t(state);
    }
    // The same gate is asked again without being rebuilt, so visibility has to follow the state
    // after construction. Signed in hides it just as signed out does; of the states tried here,
    // this one alone shows it.
    platform->set_State(PlatformState::SignInAvailable);
    EXPECT_TRUE(gate->get_IsVisible());
}

TEST_F(PlatformTest, SystemLanguagesMapToLocaleCodes)
{
    EXPECT_STREQ(Platform::LanguageCode(10), "en");
    EXPECT_STREQ(Platform::LanguageCode(1), "ar");
    // Two null pointers would also compare equal here; the count and the list of unmapped values
    // below rule that out for 6 and 40.
    EXPECT_STREQ(Platform::LanguageCode(6), Platform::LanguageCode(40)) << "Chinese and simplified Chinese";
    EXPECT_STREQ(Platform::LanguageCode(41), "zh-Hant");
    int mapped = 0;
    for (std::int32_t value = 0; value <= 42; ++value)
        mapped += Platform::LanguageCode(value) != nullptr;
    // The range 0 to 42 holds 43 values, and 43 - 33 leaves 10 without a code. The list below
    // names exactly ten, so the two checks together fix the whole set, and a newly mapped language
    // must change both.
    EXPECT_EQ(mapped, 33);
    for (std::int32_t value : {0, 2, 11, 12, 19, 24, 25, 31, 39, 42})
        EXPECT_EQ(Platform::LanguageCode(value), nullptr) << value;
}

TEST_F(PlatformTest, AchievementsSyncWhereProfileAndServiceDisagree)
{
    auto platform = quarn::New<services::RecordingPlatform>();
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    platform->SyncAchievements();
    EXPECT_EQ(platform->reports, 0) << "an empty catalogue";
    services::AddAchievement("service-only");
    services::AddAchievement("local-only");
    services::AddAchievement("both");
    services::AddAchievement("neither");
    platform->serviceComplete->Add(Str("service-only"));
    platform->serviceComplete->Add(Str("both"));
    for (const char* id : {"local-only", "both"})
    {
        store->GetOrCreateAchievement(Str(id))->SetUnlocked(true, false);
        // Both are marked as reported, although the service does not have "local-only". The sync
        // must therefore go by the service's own answer and not by this mark, or the count below
        // would stay 0.
        store->GetOrCreateAchievement(Str(id))->SetReported(true);
    }
    platform->SyncAchievements();
    EXPECT_TRUE(store->IsAchievementComplete(Str("service-only"), true));
    EXPECT_TRUE(store->FindAchievement(Str("service-only"))->IsReported()) << "no second report";
    EXPECT_TRUE(store->FindAchievement(Str("local-only"))->IsReported());
    EXPECT_EQ(platform->reports, 1) << "only the one the service lacks";
    // FindAchievement gives null for an unknown id where GetOrCreateAchievement would add it, so
    // this also proves that the sync leaves no empty entry behind.
    EXPECT_FALSE(store->FindAchievement(Str("neither")));
}

TEST_F(PlatformTest, ScoresReconcileWithTheServicesRow)
{
    auto platform = quarn::New<services::RecordingPlatform>();
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    auto mapBoard = [](std::int32_t own) {
        auto board = quarn::New<Leaderboard>(Str("map"), nullptr);
        board->mapId = Str("m");
        board->mode = 1;
        // A stranger's row with 99 comes first. If reconciliation took any row but the player's,
        // the best score would jump to 99 in every case below.
        board->entries->Add(quarn::New<LeaderboardEntry>(Str("x"), 0, 99, 1));
        if (own >= 0)
            board->entries->Add(quarn::New<LeaderboardEntry>(Str("me"), LeaderboardEntry::kPlayerRow, own, 2));
        return board;
    };
    struct Row
    {
        const char* name;
        std::int32_t local;
        std::int32_t own;  // -1: no own row
        bool allow;
        std::int32_t best;
        const char* submitted;
    };
    // A submission reads board id, score, day. In the third row the local 10 beats the service's
    // 4, so "map:10:3" goes out with the day 3 set below; in the second row 14 beats 10, so the
    // record is raised and nothing is sent.
    const Row rows[] = {
        {"equal", 10, 10, true, 10, ""},
        {"the service is ahead", 10, 14, true, 14, ""},
        {"the player is ahead", 10, 4, true, 10, "map:10:3"},
        {"the player is ahead, no resubmission", 10, 4, false, 10, ""},
        {"no own row", 10, -1, true, 10, "map:10:3"},
        {"no own row, best 0", 0, -1, true, 0, ""},
    };
    for (const Row& row : rows)
    {
        platform->submissions.clear();
        Ref<Game::ModeRecord> record = store->GetOrCreateEntry(Str("m"))->GetRecord(1);
        // All rows share one record, so score and day are set anew each time; otherwise the 14 of
        // the second row would leak into the third.
        record->BestScore = row.local;
        record->BestScoreDay = 3;
        platform->ReconcileLocalScore(mapBoard(row.own), row.allow);
        EXPECT_EQ(record->BestScore, row.best) << row.name;
        std::string submitted;
        for (const std::string& s : platform->submissions)
            submitted += s;
        EXPECT_EQ(submitted, row.submitted) << row.name;
    }

    auto weekly = quarn::New<Leaderboard>(Str("week-12"), Str("Challenge"));
    platform->submissions.clear();
    platform->ReconcileLocalScore(weekly, true);
    EXPECT_TRUE(platform->submissions.empty()) << "no weekly result";
    store->SetWeeklyResult(Str("week-12"), 0, 5);
    platform->ReconcileLocalScore(weekly, true);
    ASSERT_EQ(platform->submissions.size(), 1u) << "a weekly board resubmits a best of 0";
    EXPECT_EQ(platform->submissions[0], "week-12:0:5");
    weekly->entries->Add(quarn::New<LeaderboardEntry>(Str("me"), LeaderboardEntry::kPlayerRow, 9, 1));
    platform->ReconcileLocalScore(weekly, true);
    EXPECT_EQ(store->GetWeeklyResult(Str("week-12"))->Score, 0) << "a weekly result is never raised";
    auto unmapped = quarn::New<Leaderboard>(Str("none"), nullptr);
    platform->ReconcileLocalScore(unmapped, true);
    // The list was not cleared since the weekly submission, so a size of 1 covers two calls: the
    // one where the service was ahead with 9, and this board without a map or a stored result.
    EXPECT_EQ(platform->submissions.size(), 1u);
}

TEST_F(PlatformTest, AnimatedImagesAreSavedAsNewPrivateFilesInTheExportFolder)
{
    auto platform = quarn::New<Platform>();
    const std::string exports = m_Folder + "/exports";
    ASSERT_EQ(setenv("OMBRA_EXPORT_DIR", exports.c_str(), 1), 0);
    auto bytes = quarn::Array<std::uint8_t>::New(3);
    bytes->Data()[0] = 'G';
    EXPECT_TRUE(platform->SaveAnimatedImage(bytes, Str("run")));
    EXPECT_TRUE(platform->SaveAnimatedImage(bytes, Str("run")));
    // The length 3 is given because the zero bytes would otherwise end the expected text after the
    // G.
    EXPECT_EQ(Contents(exports + "/run.gif"), std::string("G\0\0", 3));
    EXPECT_TRUE(std::filesystem::exists(exports + "/run-1.gif"));
    // The keyword struct is needed, since the function stat hides the type of the same name.
    struct stat info
    {
    };
    ASSERT_EQ(stat((exports + "/run.gif").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(exports.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exports), {}), 2) << "no probe left";
    // The environment belongs to the whole process, so the variable would otherwise still steer
    // later tests.
    unsetenv("OMBRA_EXPORT_DIR");
}

TEST_F(PlatformTest, TheFileServiceRaisesTheSystemsReason)
{
    using Game::GameFiles;
    // The test creates neither a nor b, so the write below has to make the parent folders.
    const std::string path = m_Folder + "/a/b/file";
    auto bytes = quarn::Array<std::uint8_t>::New(2);
    GameFiles::WriteAllBytes(Str(path), bytes, true);
    EXPECT_TRUE(GameFiles::Exists(Str(path)));
    // The second argument is an inclusive limit: two bytes pass with 2 and raise with 1.
    EXPECT_EQ(GameFiles::ReadAllBytes(Str(path), 2)->Length(), 2);
    EXPECT_TRUE(Raises<quarn::IOException>([&] { GameFiles::ReadAllBytes(Str(path), 1); }));
    EXPECT_TRUE(Raises<quarn::FileNotFoundException>([&] { GameFiles::ReadAllBytes(Str(path + "x"), 1); }));
    EXPECT_TRUE(Raises<quarn::IOException>([&] { GameFiles::CreateExclusive(Str(path), bytes); }))
        << "an existing file is never opened";
    // The link points at the existing file, so exclusive creation must refuse the link itself and
    // not follow it.
    std::filesystem::create_symlink(path, m_Folder + "/link");
    EXPECT_TRUE(Raises<quarn::IOException>([&] { GameFiles::CreateExclusive(Str(m_Folder + "/link"), bytes); }));
    EXPECT_TRUE(Raises<quarn::IOException>([&] { GameFiles::WriteAllBytes(Str(path + "/under"), bytes, false); }));
    EXPECT_TRUE(Raises<quarn::IOException>([&] { GameFiles::CreateFolder(Str(path + "/under")); }));
    Ref<quarn::String> probe = GameFiles::CreateUniqueTemporary(Str(m_Folder));
    EXPECT_TRUE(GameFiles::Exists(probe));
    EXPECT_TRUE(GameFiles::Delete(probe));
    EXPECT_FALSE(GameFiles::Delete(probe)) << "nothing to delete";
    EXPECT_TRUE(Raises<quarn::IOException>([&] { GameFiles::CreateUniqueTemporary(Str(path)); }));
    // Repeats the call to read the message. A call that did not throw would pass here unnoticed;
    // the check on the exception type above covers that.
    try
    {
        GameFiles::CreateFolder(Str(path + "/under"));
    }
    catch (const quarn::ManagedException& failure)
    {
        EXPECT_NE(std::string(failure.what()).find("Not a directory"), std::string::npos) << failure.what();
    }
}

}  // namespace GameTests::platform_tests
