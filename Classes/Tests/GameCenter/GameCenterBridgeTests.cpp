// The Game Center back end's shared part: the queue and its delivery one per
// frame, the service lookup (and "-gameservice=none"), the local player's
// sign-in with its view and the focus, the user picture, the shutdown, and
// the registration of both binding families.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Classes/GameCenter/GameCenterBridge.h"
#include "Classes/Tests/GameCenter/GameCenterTestSupport.h"
#include "Platform/GameService/GameService.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/GameService/GameServiceViews.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "Runtime/Textures/Texture2D.h"

using namespace game_center_test;
using GameCenterTests::Calls;
using Strings = std::vector<std::string>;

namespace game_center_bridge_tests
{
using GameCenterBridge = GameCenterTest;

std::string Text(quarn::String* text)
{
    // Null is spelled out so that a check can tell it from an empty string. The converted
    // temporary lives until the returned string has been copied from it.
    return text == nullptr ? "null" : ScriptingStringToCore(text).c_str();
}

// A callback held only by a queued call and by a report whose answer is
// still to come; a weak handle watches it. Made in a function of its own that
// has returned, so no stale copy on the test's stack keeps it.
[[gnu::noinline]] uint32_t QueueAndReportWithOneCallback()
{
    quarn::Ref<GameCenterTests::Callback> callback = GameCenterTest::MakeCallback(7);
    GameCenterQueueCall(GameCenterMethod::ScoreCallbackWrapper, GameCenterHandle::Acquire(callback->AsSuccess().Get()),
                        {GameCenterQueuedArgument::Int(1)});
    Calls::ReportScore(3, "high", callback.Get());
    // The weak handle does not keep the callback alive; it only tells whether the callback still
    // exists. The caller has to free it.
    return quarn::ScriptingGCHandleNewWeak(callback.Get(), false);
}

// Keeps the parsed command line for the process, as the parser wants it.
void ParseArguments(std::vector<const char*> arguments)
{
    // Static, so the argument arrays of earlier calls stay in place as well. When the outer vector
    // grows it moves the inner ones, and their data pointers do not change.
    static std::vector<std::vector<const char*>> kept;
    kept.push_back(std::move(arguments));
    ParseCommandLine(int(kept.back().size()), kept.back().data());
}
}  // namespace game_center_bridge_tests
using namespace game_center_bridge_tests;

TEST_F(GameCenterBridge, TenQueuedCallbacksAreDeliveredOverTenFramesOldestFirst)
{
    for (int i = 0; i < 10; ++i)
        GameCenterQueueCall(GameCenterMethod::ProgressCallbackWrapper,
                            GameCenterHandle::Acquire(MakeCallback(i)->AsSuccess().Get()),
                            {GameCenterQueuedArgument::Int(i)});
    // From here on the test holds no reference of its own to the callbacks, so a callback that
    // still gets delivered was kept by its queued handle.
    quarn::testing::Churn();
    // One frame more than there are calls, so an entry delivered twice or too late would show up
    // in the list.
    Frames(11);
    Strings expected;
    // Call i is expected on frame i + 1: the first reads ProgressCallbackWrapper(cb0, 0)@1 and the
    // last ProgressCallbackWrapper(cb9, 9)@10.
    for (int i = 0; i < 10; ++i)
        expected.push_back("ProgressCallbackWrapper(cb" + std::to_string(i) + ", " + std::to_string(i) + ")@" +
                           std::to_string(i + 1));
    EXPECT_EQ(TakeCalls(), expected) << "the callbacks lived on their handles alone";
    EXPECT_EQ(GetGameCenterQueuedCallCount(), 0u);
}

TEST_F(GameCenterBridge, WithoutTheServiceSignInAnswersAtOnceAndTheQueriesAreEmpty)
{
    gameservice::SetAvailable(false);
    Calls::Authenticate();
    // The number after @ is the frame of the delivery, so @0 means the answer came before any
    // frame had run.
    EXPECT_EQ(TakeCalls(), Strings{"AuthenticateCallbackWrapper(0, \"GameCenter is not supported\")@0"});
    EXPECT_FALSE(Calls::Authenticated());
    EXPECT_EQ(Text(Calls::UserName()), "") << "empty, not null";
    EXPECT_EQ(Text(Calls::UserID()), "");
    EXPECT_FALSE(Calls::Underage());

    // Loads still end in their callbacks, empty.
    Calls::LoadAchievements(MakeCallback(1).Get());
    Calls::ReportScore(5, "high", MakeCallback(2).Get());
    Calls::ShowAchievementsUI();
    Settle();
    // The two loads take different ways: the empty achievement list is handed over during the call
    // itself, while the score answer goes through the queue and arrives on frame 1.
    EXPECT_EQ(TakeCalls(), (Strings{"AchievementCallbackWrapper(cb1, [])@0", "ScoreCallbackWrapper(cb2, 0)@1"}));
    // Asking for the achievements view without the service must present nothing.
    EXPECT_EQ(Root().GetPresentedViewController(), nullptr);
}

TEST_F(GameCenterBridge, TheCommandLineSwitchTurnsTheServiceOffForARun)
{
    // Covers the switch joined with an equals sign, split into two arguments and in capitals. The
    // row without a switch comes last, so the process is left with a plain command line for the
    // tests that follow.
    const struct
    {
        std::vector<const char*> arguments;
        bool present;
    } rows[] = {
        {{"ombra", "-gameservice=none"}, false},
        {{"ombra", "-gameservice", "none"}, false},
        {{"ombra", "-gameservice", "local"}, true},
        // The game plays on its offline platform object: no service either.
        {{"ombra", "-gameservice=offline"}, false},
        {{"ombra", "-GAMESERVICE=none"}, false},
        {{"ombra"}, true},
    };
    for (const auto& row : rows)
    {
        ParseArguments(row.arguments);
        // The shutdown stands between parsing and lookup so that each row looks the service up
        // afresh, and not from what the row before it found.
        GameCenterShutdown();
        EXPECT_EQ(GetGameKitClasses().present, row.present) << row.arguments.back();
        EXPECT_EQ(GetGameCenterState().supported, row.present) << row.arguments.back();
    }
}

// Before sign-in each call makes a new texture; after it the same object comes back on each call,
// so a script can compare or keep it.
TEST_F(GameCenterBridge, TheUserPictureBeforeSignInIsAFreshPlaceholderEveryTime)
{
    quarn::Ref<quarn::Object> first = Calls::UserImage();
    quarn::Ref<quarn::Object> second = Calls::UserImage();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    auto* texture = static_cast<Texture2D*>(NativeObjectFromScriptingObject(second.Get()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 76);
    EXPECT_EQ(texture->GetDataHeight(), 76);
    EXPECT_EQ(texture->GetStoredTextureFormat(), 5);

    // Signed in, the photo's picture is kept and given out.
    m_Service.WriteStorageFile("Player.json", R"({"playerID": "L:1", "alias": "Player"})");
    // The colon of the player ID L:1 becomes an underscore in the photo's file name. Both files
    // must be in place before SignIn, which picks up the profile and the photo.
    m_Service.WriteStorageFile("Photos/L_1.png",
                               std::string(gameservice_test::SmallPng().begin(), gameservice_test::SmallPng().end()));
    SignIn();
    quarn::Ref<quarn::Object> photo = Calls::UserImage();
    EXPECT_EQ(photo, quarn::Ref<quarn::Object>(Calls::UserImage()));
    auto* picture = static_cast<Texture2D*>(NativeObjectFromScriptingObject(photo.Get()));
    ASSERT_NE(picture, nullptr);
    // 3×2 is the size of the small test picture, so this cannot be the 76×76 placeholder.
    EXPECT_EQ(picture->GetDataWidth(), 3);
    EXPECT_EQ(picture->GetDataHeight(), 2);
    EXPECT_EQ(Text(Calls::UserName()), "Player");
    EXPECT_EQ(Text(Calls::UserID()), "L:1");
}

TEST_F(GameCenterBridge, SignInAnswersAfterThePhotoOrWithThePlatformsMessage)
{
    // Signed in already: at once.
    SignIn();
    Calls::Authenticate();
    // The expected frame is the current one: a player who is already signed in gets the answer
    // without waiting for the next frame.
    EXPECT_EQ(TakeCalls(), Strings{"AuthenticateCallbackWrapper(1, null)@" + std::to_string(GetRecording().frame)});

    // One way a sign-in can go, with the single callback it must lead to. olderForm withdraws the
    // newer operations first, so the back end has to reach the same result through the older ones.
    struct Row
    {
        const char* name;
        bool olderForm;
        gameservice::SignIn mode;
        const char* failure;  // of the next sign-in, or null
        Strings calls;
    };
    const Row rows[] = {
        {"signed in", false, gameservice::SignIn::Silent, nullptr, {"AuthenticateCallbackWrapper(1, null)@2"}},
        {"older form", true, gameservice::SignIn::Silent, nullptr, {"AuthenticateCallbackWrapper(1, null)@2"}},
        {"failed",
         false,
         gameservice::SignIn::Silent,
         "The Internet connection appears to be offline.",
         {"AuthenticateCallbackWrapper(0, \"The Internet connection appears to be offline.\")@1"}},
        {"refused",
         false,
         gameservice::SignIn::Refused,
         nullptr,
         {std::string("AuthenticateCallbackWrapper(0, \"") + gameservice::kCancelledText + "\")@1"}},
        {"refused, older form",
         true,
         gameservice::SignIn::Refused,
         nullptr,
         {std::string("AuthenticateCallbackWrapper(0, \"") + gameservice::kCancelledText + "\")@1"}},
    };
    for (const Row& row : rows)
    {
        GameCenterShutdown();
        gameservice::ResetControl();
        // Each row counts frames from zero, since the expected strings hold absolute frame
        // numbers. The row's own mode and failure are set only after the reset, so nothing carries
        // over from the row before.
        GetRecording().frame = 0;
        if (row.olderForm)
            gameservice::WithdrawNewerOperations();
        gameservice::SetSignIn(row.mode);
        if (row.failure != nullptr)
            gameservice::FailNext(gameservice::Call::Authenticate, row.failure);
        Calls::Authenticate();
        EXPECT_TRUE(TakeCalls().empty()) << row.name << ": nothing at once";
        // Frame 1: the sign-in answers (a failure is queued and delivered);
        // frame 2: the photo answers, the answer is queued and delivered.
        Frames(4);
        EXPECT_EQ(TakeCalls(), row.calls) << row.name;
        // No view is shown in any of these rows, so the focus must not have been touched.
        EXPECT_TRUE(GetRecording().focus.empty()) << row.name;
    }
}

TEST_F(GameCenterBridge, TheSignInViewTakesTheFocusUntilTheHandlerIsCalledWithoutIt)
{
    gameservice::SetSignIn(gameservice::SignIn::WithView);
    Calls::Authenticate();
    Frame();
    auto* view = dynamic_cast<gameservice::SignInViewController*>(Root().GetPresentedViewController());
    ASSERT_NE(view, nullptr) << "presented on the root controller";
    // false is recorded when the view takes the focus away, and true once it is given back.
    EXPECT_EQ(GetRecording().focus, std::vector<bool>{false});
    EXPECT_FALSE(Calls::Authenticated());

    view->GetDoneButton()->SendAction();
    EXPECT_EQ(Root().GetPresentedViewController(), nullptr);
    Frames(4);
    EXPECT_EQ(GetRecording().focus, (std::vector<bool>{false, true}));
    // Frame 1 presented the view. After the button, the sign-in and the photo take one frame each,
    // as in a silent sign-in, which makes it frame 3.
    EXPECT_EQ(TakeCalls(), Strings{"AuthenticateCallbackWrapper(1, null)@3"});
    EXPECT_TRUE(Calls::Authenticated());

    // A later handler call without a view does not tell the focus again.
    GameCenterShutdown();
    Calls::Authenticate();
    Frames(4);
    EXPECT_EQ(GetRecording().focus, (std::vector<bool>{false, true}));
}

TEST_F(GameCenterBridge, EntriesStillWaitingAtShutdownReleaseTheirHandlesAndLateAnswersChangeNothing)
{
    const uint32_t watched = QueueAndReportWithOneCallback();
    // Nothing but the queued call and the pending report refers to the callback now, so a
    // collection that leaves it alive shows that their handles count.
    EXPECT_FALSE(quarn::testing::CollectUntil([&] { return quarn::ScriptingGCHandleGetTarget(watched) == nullptr; }, 2))
        << "held while queued";
    // Both holders have to let go here: if either kept its handle, the callback would survive the
    // collections below.
    GameCenterShutdown();
    EXPECT_EQ(GetGameCenterQueuedCallCount(), 0u);
    EXPECT_TRUE(quarn::testing::CollectUntil([&] { return quarn::ScriptingGCHandleGetTarget(watched) == nullptr; }));
    // The weak handle belongs to the test and is freed apart from the callback it watched.
    quarn::ScriptingGCHandleFree(watched);
    // Gives the report that was still running time to answer; the answer must not reach the queue
    // or a callback any more.
    Frames(3);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(GameCenterBridge, BothFamiliesRegisterEveryNameOfTheirClasses)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    std::set<std::string> registered;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = names[i];
        // rfind with position 0 matches only at the start, so this is a prefix test that passes
        // over the names of all other classes.
        if (name.rfind("OmbraEngine.SocialPlatforms.GameCenter.", 0) != 0)
            continue;
        EXPECT_NE(quarn::ScriptingLookupInternalCall(name.c_str()), nullptr) << name;
        // Keeps only the part after the two colons. A method name that both classes use therefore
        // counts once in the set: 18 + 3 - 1 = 20.
        registered.insert(name.substr(name.find("::") + 2));
    }
    EXPECT_EQ(registered.size(), 20u) << "18 of GameCenterPlatform, 3 of GcLeaderboard (one name shared)";
}
