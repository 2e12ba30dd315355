// The desktop variants: the board request queue and its completion, board
// names, and the storefront variant over a scripted "corigin" library
// (started or not, achievements one per update after the library is ready,
// the language, and the entry-point failures when nothing is registered).

#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Services/DesktopPlatform.h"
#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Platform/Quarn/NativeEntries.h"

namespace GameTests::desktop_platform_tests
{

using Game::DesktopPlatform;
using Game::DesktopRequest;
using Game::Leaderboard;
using Game::LeaderboardState;
using Game::PlatformState;
using Game::StorefrontBridge;
using Game::StorefrontPlatform;
using quarn::Ref;
using quarn::Str;

// The scripted storefront library: its answers and what it was asked.
struct Storefront
{
    // Handed back by the scripted Startup. It is static, like the fields below, because the
    // handlers are plain function pointers and cannot capture anything.
    static inline bool startAnswer = true;
    // A completed achievement sets this to false again, so a test has to raise it before each
    // further one it wants sent.
    static inline bool requestFinished = false;
    // Handed out as a raw pointer, so it must point at text that outlives the call; the tests use
    // string literals. Null stands for a library with no language to give.
    static inline const char* language = nullptr;
    // Startup, Update and Shutdown are logged here in call order. Achievement numbers go to the
    // two lists below, and the language, overlay and request-finished queries leave no record.
    static inline std::vector<std::string> calls;
    static inline std::vector<std::int32_t> completed;
    static inline std::vector<std::int32_t> asked;

    // Each unary plus turns a captureless lambda into a function pointer, which can then be cast
    // to void*. The cast drops the signature, so a handler's parameters and result must match what
    // the bridge calls it with; the compiler cannot check this.
    static void Register()
    {
        using quarn::NativeEntries;
        const char* lib = StorefrontBridge::kLibrary;
        NativeEntries::Register(lib, "Startup", reinterpret_cast<void*>(+[](StorefrontBridge::LogCallback log) {
                                    calls.push_back("Startup");
                                    // The callback runs inside Startup, before the answer is
                                    // given, so it has to work even for a start that then reports
                                    // false.
                                    log("hello");
                                    return startAnswer;
                                }));
        NativeEntries::Register(lib, "Shutdown", reinterpret_cast<void*>(+[] { calls.push_back("Shutdown"); }));
        NativeEntries::Register(lib, "Update", reinterpret_cast<void*>(+[] {
                                    calls.push_back("Update");
                                    return true;
                                }));
        NativeEntries::Register(lib, "GetLanguage", reinterpret_cast<void*>(+[] { return language; }));
        NativeEntries::Register(lib, "IsAchievementComplete", reinterpret_cast<void*>(+[](std::int32_t number) {
                                    asked.push_back(number);
                                    // Only 7 counts as already completed. Achievements 3, 4 and 5
                                    // are therefore still open and get sent, while 7 shows whether
                                    // the library was asked at all.
                                    return number == 7;
                                }));
        NativeEntries::Register(lib, "CompleteAchievement", reinterpret_cast<void*>(+[](std::int32_t number) {
                                    completed.push_back(number);
                                    // A new request is now pending, which holds back the next
                                    // achievement until a test says it has finished.
                                    requestFinished = false;
                                    return true;
                                }));
        NativeEntries::Register(lib, "IsAchievementRequestFinished",
                                reinterpret_cast<void*>(+[] { return requestFinished; }));
        NativeEntries::Register(lib, "IsIGOUp", reinterpret_cast<void*>(+[] { return true; }));
    }
    // The script's state and the registrations are static and outlive a test. Without this, a
    // library registered by one test would still answer in the test that expects missing entry
    // points.
    static void Reset()
    {
        quarn::NativeEntries::Unregister(StorefrontBridge::kLibrary);
        StorefrontBridge::ResetBindings();
        startAnswer = true;
        requestFinished = false;
        language = nullptr;
        calls.clear();
        completed.clear();
        asked.clear();
    }
};

class DesktopTest : public services::ServicesTest
{
protected:
    void SetUp() override
    {
        services::ServicesTest::SetUp();
        // Reset on both sides of a test: here so that it starts from known answers, and in
        // TearDown so that nothing stays registered for tests outside this fixture.
        Storefront::Reset();
    }
    void TearDown() override
    {
        Storefront::Reset();
        services::ServicesTest::TearDown();
    }

    // The null second argument makes this a map board, named by map and mode; a board given text
    // there is named by its id.
    static Ref<Leaderboard> Board(const char* id)
    {
        auto board = quarn::New<Leaderboard>(Str(id), nullptr);
        board->mapId = Str("london");
        return board;
    }
    // Kinds as the queue tests show them: 0 submits a score, 1 asks for the board, 2 asks for the
    // local entry.
    static Ref<DesktopRequest> Request(Ref<Leaderboard> board, bool lowPriority, std::int32_t kind = 1)
    {
        auto request = quarn::New<DesktopRequest>();
        request->board = board;
        request->kind = kind;
        request->lowPriority = lowPriority;
        return request;
    }
    // The queue as "<board id>:<kind>[l]" items.
    static std::vector<std::string> Queued(const Ref<DesktopPlatform>& platform)
    {
        std::vector<std::string> items;
        for (const Ref<DesktopRequest>& request : *platform->Queue)
            items.push_back(Utf8(request->board->GetId()) + ":" + std::to_string(request->kind) +
                            (request->lowPriority ? "l" : ""));
        return items;
    }
};

TEST_F(DesktopTest, WithoutTheServiceBoardOperationsQueueNothingAndSucceed)
{
    auto platform = quarn::New<DesktopPlatform>();
    // Set beforehand so that the fall back to None below is visibly the work of Init.
    platform->set_State(PlatformState::SignedIn);
    EXPECT_TRUE(platform->Init());
    EXPECT_EQ(platform->get_State(), PlatformState::None);
    EXPECT_EQ(Utf8(platform->get_PlatformKey()), "desktop");
    Ref<Leaderboard> board = Board("b");
    // True here does not mean that anything was sent: with the service unavailable the call
    // succeeds, queues nothing and adds no row to the board.
    EXPECT_TRUE(platform->SubmitScore(board, 100, 3, false, true));
    EXPECT_TRUE(platform->RequestLocalEntry(board, false));
    EXPECT_TRUE(platform->RequestBoard(board));
    EXPECT_TRUE(Queued(platform).empty());
    EXPECT_EQ(board->GetEntryCount(), 0);
    platform->Update();
    EXPECT_TRUE(platform->Updated);
}

TEST_F(DesktopTest, NormalRequestsGoBeforeTheFirstLowPriorityOne)
{
    auto platform = quarn::New<DesktopPlatform>();
    platform->ServiceAvailable = true;
    Ref<Leaderboard> a = Board("a");
    Ref<Leaderboard> b = Board("b");
    platform->RequestLocalEntry(a, true);
    platform->RequestLocalEntry(b, true);
    platform->RequestBoard(b);
    platform->SubmitScore(a, 50, 2, true, true);
    // The two low-priority requests came first, yet b:1, a:0 and a:1 stand ahead of them. Within
    // each group the order of asking is kept. The one SubmitScore call queued both the score (a:0)
    // and a reload of the board (a:1).
    EXPECT_EQ(Queued(platform), (std::vector<std::string>{"b:1", "a:0", "a:1", "a:2l", "b:2l"}));
    // With both flags false only b:0 is queued. It goes behind the last normal request, a:1, and
    // before a:2l.
    platform->SubmitScore(b, 70, 0, false, false);
    EXPECT_EQ(Queued(platform), (std::vector<std::string>{"b:1", "a:0", "a:1", "b:0", "a:2l", "b:2l"}));
    ASSERT_EQ(b->GetEntryCount(), 1) << "without a refresh the score shows locally";
    EXPECT_EQ(b->GetEntry(0)->GetScore(), 70);
    EXPECT_EQ(b->GetEntry(0)->GetKind(), Game::LeaderboardEntry::kPlayerRow);
    platform->RequestLocalEntry(b, false);
    EXPECT_EQ(b->GetEntryCount(), 0) << "the local row goes before it is asked for";
}

// The finished request is always for board a, and the front of the queue decides the rest. On
// success, a is Loaded unless its own request is next, in which case it stays Loading. On failure,
// a's requests are dropped only up to the first one for another board: a, a, b, a becomes b, a.
TEST_F(DesktopTest, CompletionFinishesTheBoardOrDropsItsQueuedRequests)
{
    struct Case
    {
        const char* name;
        bool succeeded;
        std::vector<const char*> queuedBoards;
        LeaderboardState boardState;
        std::vector<std::string> queueAfter;
    };
    const Case cases[] = {
        {"success, another board next", true, {"b", "a"}, LeaderboardState::Loaded, {"b:1", "a:1"}},
        {"success, the same board next", true, {"a", "b"}, LeaderboardState::Loading, {"a:1", "b:1"}},
        {"failure drops the board's requests at the front",
         false,
         {"a", "a", "b", "a"},
         LeaderboardState::Failed,
         {"b:1", "a:1"}},
        {"failure, another board next", false, {"b"}, LeaderboardState::Failed, {"b:1"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        auto platform = quarn::New<DesktopPlatform>();
        Ref<Leaderboard> a = Board("a");
        Ref<Leaderboard> b = Board("b");
        a->state = LeaderboardState::Loading;
        for (const char* id : test.queuedBoards)
            platform->Enqueue(Request(std::string(id) == "a" ? a : b, false));
        // Put in place directly, without passing through the queue, so queueAfter shows only what
        // completion itself removed.
        platform->CurrentRequest = Request(a, false);
        platform->CurrentRequest->succeeded = test.succeeded;
        platform->CompleteCurrentRequest();
        EXPECT_FALSE(platform->CurrentRequest);
        EXPECT_EQ(a->GetState(), test.boardState);
        // The total is 0 after any success, even while the board is still Loading, and -1 after a
        // failure.
        EXPECT_EQ(a->GetTotal(), test.succeeded ? 0 : -1);
        EXPECT_EQ(Queued(platform), test.queueAfter);
    }
    // Completing with no current request must do nothing, not fail on the null reference.
    auto idle = quarn::New<DesktopPlatform>();
    idle->CompleteCurrentRequest();
    EXPECT_FALSE(idle->CurrentRequest);
}

TEST_F(DesktopTest, BoardNamesComeFromTheIdOrTheMapAndMode)
{
    auto challenge = quarn::New<Leaderboard>(Str("weekly-12"), Str("Carry 500"));
    EXPECT_EQ(Utf8(DesktopPlatform::GetBoardName(challenge)), "board_weekly-12");
    Ref<Leaderboard> map = Board("x");
    map->mode = 2;
    EXPECT_EQ(Utf8(DesktopPlatform::GetBoardName(map)), "map_london_mode2");
}

TEST_F(DesktopTest, WithoutARegisteredLibraryCallsRaiseTheEntryPointException)
{
    auto platform = quarn::New<StorefrontPlatform>();
    // Every path returns a std::string, as the deduced return type requires. Another kind of
    // managed exception yields its what() text and a call that raises nothing yields a fixed
    // phrase, so either shows up in the failed comparison.
    const auto message = [](auto call) {
        try
        {
            call();
        }
        catch (const quarn::ManagedException& e)
        {
            return e.Is<quarn::EntryPointNotFoundException>() ? e.GetException()->get_Message()->ToUtf8()
                                                              : std::string(e.what());
        }
        return std::string("(nothing raised)");
    };
    EXPECT_EQ(message([&] { platform->Init(); }), "Unable to find method for p/invoke: 'Startup'");
    EXPECT_EQ(message([] { DesktopPlatform::IsGameSparksAvailable(); }),
              "Unable to find method for p/invoke: 'IsGameSparksAvailable'");
    // The overlay query goes to the library even though the platform never started, unlike Update
    // and Shutdown below, which check for a start first.
    EXPECT_EQ(message([&] { platform->IsOverlayActive(); }), "Unable to find method for p/invoke: 'IsIGOUp'");
    EXPECT_FALSE(platform->Started);
    EXPECT_NO_THROW(platform->Update()) << "not started: nothing is called";
    EXPECT_NO_THROW(platform->Shutdown());
}

TEST_F(DesktopTest, BeforeAStartTheStorefrontIsNotAsked)
{
    Storefront::Register();
    Storefront::startAnswer = false;
    auto platform = quarn::New<StorefrontPlatform>();
    EXPECT_FALSE(platform->Init());
    Ref<Game::AchievementDef> definition = services::AddAchievement("seven");
    // The library would answer true for 7, so the false below can only come from not asking it.
    definition->platformId = 7;
    EXPECT_FALSE(platform->IsAchievementComplete(definition));
    // The qualified call bypasses the override and gives the base class's answer, which is what an
    // unstarted storefront should fall back to.
    EXPECT_EQ(Utf8(platform->GetLanguage()), Utf8(platform->Platform::GetLanguage()));
    platform->Update();
    platform->Shutdown();
    EXPECT_EQ(Storefront::calls, (std::vector<std::string>{"Startup"}));
    EXPECT_TRUE(Storefront::asked.empty());
    EXPECT_TRUE(platform->IsOverlayActive());
}

TEST_F(DesktopTest, ReportedAchievementsGoOutOnePerUpdateWhenTheLibraryIsReady)
{
    Storefront::Register();
    auto platform = quarn::New<StorefrontPlatform>();
    ASSERT_TRUE(platform->Init());
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    for (std::int32_t number : {3, 4, 5})
    {
        std::string id = "a" + std::to_string(number);
        services::AddAchievement(id.c_str())->platformId = number;
        EXPECT_TRUE(platform->ReportAchievement(store->GetOrCreateAchievement(Str(id)), true));
    }
    // Drops whatever was asked while starting and reporting, so the counts below cover the updates
    // alone.
    Storefront::asked.clear();
    platform->Update();
    EXPECT_EQ(Storefront::asked.size(), 3u) << "the first update synchronises once";
    EXPECT_TRUE(Storefront::completed.empty()) << "the library is not ready";
    // The running list after each update. Update 0 sends 3, update 1 is not ready and sends
    // nothing, updates 2 and 3 send 4 and 5, and update 4 is ready but has nothing left.
    const std::vector<std::vector<std::int32_t>> afterEach = {{3}, {3}, {3, 4}, {3, 4, 5}, {3, 4, 5}};
    const bool ready[] = {true, false, true, true, true};
    for (std::size_t i = 0; i < afterEach.size(); ++i)
    {
        // Set anew each round, because sending an achievement in the round before cleared it.
        Storefront::requestFinished = ready[i];
        platform->Update();
        EXPECT_EQ(Storefront::completed, afterEach[i]) << "update " << i;
    }
    EXPECT_EQ(Storefront::asked.size(), 3u) << "no second synchronisation";
    // One update before the loop and five in it: the library is updated even when no achievement
    // can go out.
    EXPECT_EQ(std::count(Storefront::calls.begin(), Storefront::calls.end(), "Update"), 6);
    platform->Shutdown();
    // The second call must not reach the library, since the first already ended the started state.
    platform->Shutdown();
    EXPECT_EQ(std::count(Storefront::calls.begin(), Storefront::calls.end(), "Shutdown"), 1);
}

TEST_F(DesktopTest, TheStartedStorefrontsLanguageFallsBackToTheDefault)
{
    Storefront::Register();
    auto platform = quarn::New<StorefrontPlatform>();
    ASSERT_TRUE(platform->Init());
    for (const char* language : {static_cast<const char*>(nullptr), "", "xx-unknown"})
    {
        // Changed after Init, so the language has to be read from the library at the time of the
        // call.
        Storefront::language = language;
        EXPECT_EQ(Utf8(platform->GetLanguage()), Utf8(Game::LocalisationManager::DefaultLocaleName()))
            << (language ? language : "null");
    }
}

}  // namespace GameTests::desktop_platform_tests
