// The Game Center back end in a running shell: headless runs sign in, report
// a score and progress, open the achievements view and tap its Done button;
// the next run finds the score and the progress; "-gameservice=none" turns
// the service off for a run. A script does the same through the managed
// social API and loads a leaderboard and the achievement descriptions.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/GameCenter/GameCenterBridge.h"
#include "Classes/OmbraAppController.h"
#include "Classes/Tests/GameCenter/GameCenterTestSupport.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/GameService/GameService.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptingApi/Player/SocialPlatform.h"

using namespace game_center_test;
using GameCenterTests::Calls;

namespace game_center_shell_run_tests
{
// Runs its steps at their times (seconds of the run loop's clock) once the
// engine has started.
class StepsController final : public OmbraAppController
{
public:
    void StartOmbra() override
    {
        OmbraAppController::StartOmbra();
        for (auto& [seconds, step] : steps)
            host::RunLoop::Main().PerformAfterDelay(seconds, step);
    }
    std::vector<std::pair<double, std::function<void()>>> steps;
};

quarn::Object* NewCallback(int number)
{
    auto callback = quarn::New<GameCenterTests::Callback>();
    callback->number = number;
    return callback.Get();
}

// The calls recorded in a run, without their frames.
std::vector<std::string> RunWithSteps(shell_test::ShellBundle& bundle, StepsController& controller,
                                      std::vector<std::string> arguments, const std::string& script = "")
{
    GetRecording().calls.clear();
    testing::internal::CaptureStdout();
    const int status = shell_test::RunShell(controller, bundle.Path(), std::move(arguments), script);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    std::vector<std::string> calls;
    for (const std::string& call : GetRecording().calls)
        calls.push_back(call.substr(0, call.rfind('@')));
    return calls;
}

bool HasCallStartingWith(const std::vector<std::string>& calls, const std::string& start)
{
    for (const std::string& call : calls)
        if (call.rfind(start, 0) == 0)
            return true;
    return false;
}

// A bundle with the game service's catalogue, its persistent folder inside
// the bundle, the service's scripted behaviours and the managed platform's
// state reset, and the calls into managed code recorded.
class GameCenterShellRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bundle's data holds the catalogue the data builder copies there.
        std::filesystem::copy("../../Assets/GameService", bundle.Path() + "/Data/GameService",
                              std::filesystem::copy_options::recursive);
        m_PreviousRoot = GetApplicationFoldersRoot();
        SetApplicationFoldersRoot(bundle.Path() + "/home");
        gameservice::ResetControl();
        OmbraEngine::SocialPlatforms::GameCenter::GameCenterPlatform::ResetStaticState();
        SetGameCenterObservers(&RecordingObservers());
        GetRecording() = Recording();
    }
    void TearDown() override
    {
        SetGameCenterObservers(nullptr);
        OmbraEngine::SocialPlatforms::GameCenter::GameCenterPlatform::ResetStaticState();
        gameservice::ResetControl();
        gameservice::SetStorageFolder("");
        SetApplicationFoldersRoot(m_PreviousRoot);
    }

    shell_test::ShellBundle bundle;

private:
    std::string m_PreviousRoot;
};
}  // namespace game_center_shell_run_tests
using namespace game_center_shell_run_tests;

TEST_F(GameCenterShellRun, SignInScoresAndProgressOutliveARestart)
{
    // Run 1: sign in, report, open the achievements view and tap Done (the
    // button sits at the top right of the 1024 x 768 screen).
    std::vector<bool> focus;
    StepsController first;
    first.steps = {
        {0.0, [] { Calls::Authenticate(); }},
        {0.2,
         [] {
             Calls::ReportScore(1234, "passengers", NewCallback(1));
             Calls::ReportProgress("first_line", 100, NewCallback(2));
         }},
        {0.4, [] { Calls::ShowAchievementsUI(); }},
        {0.45, [&] { focus.push_back(GetPlayerFocus()); }},
        {0.75, [&] { focus.push_back(GetPlayerFocus()); }},
    };
    const std::vector<std::string> run1 =
        RunWithSteps(bundle, first, {"--frames", "60"}, "40 touch 1 began 970 40\n41 touch 1 ended 970 40\n");
    EXPECT_EQ(run1, (std::vector<std::string>{"AuthenticateCallbackWrapper(1, null)", "ScoreCallbackWrapper(cb1, 1)",
                                              "ProgressCallbackWrapper(cb2, 1)"}));
    EXPECT_EQ(focus, (std::vector<bool>{false, true})) << "the view took the focus until Done";
    const std::string me = gameservice::LocalPlayer::Local().GetPlayerID();
    EXPECT_TRUE(std::filesystem::exists(bundle.Path() + "/home/Documents/GameService/Player.json"));

    // Run 2, as a new process would: everything read from the files again.
    gameservice::ResetControl();
    gameservice::SetStorageFolder("");
    GetRecording().localPlayerID = me;
    StepsController second;
    second.steps = {
        {0.0, [] { Calls::Authenticate(); }},
        {0.2,
         [] {
             Calls::LoadScores("passengers", NewCallback(3));
             Calls::LoadAchievements(NewCallback(4));
         }},
    };
    const std::vector<std::string> run2 = RunWithSteps(bundle, second, {"--frames", "40"});
    ASSERT_EQ(run2.size(), 3u) << ::testing::PrintToString(run2);
    EXPECT_EQ(run2[0], "AuthenticateCallbackWrapper(1, null)");
    EXPECT_EQ(gameservice::LocalPlayer::Local().GetPlayerID(), me) << "the same player";
    EXPECT_TRUE(HasCallStartingWith(run2, "ScoreLoaderCallbackWrapper(cb3, [{\"passengers\" low 1234 high 0 date "));
    EXPECT_NE(run2[1].find("\"1234\" \"me\" rank 1}]"), std::string::npos) << run2[1];
    EXPECT_TRUE(HasCallStartingWith(run2, "AchievementCallbackWrapper(cb4, [{\"first_line\" 100% completed 1"));

    // Run 3: the service switched off on the command line.
    gameservice::ResetControl();
    StepsController third;
    third.steps = {{0.0, [] { Calls::Authenticate(); }}};
    EXPECT_EQ(RunWithSteps(bundle, third, {"--frames", "10", "-gameservice=none"}),
              std::vector<std::string>{"AuthenticateCallbackWrapper(0, \"GameCenter is not supported\")"});
}

namespace game_center_shell_run_tests
{
using OmbraEngine::SocialPlatforms::GameCenter::GameCenterPlatform;

quarn::Ref<GameCenterTests::Callback> ScriptCallback(int number)
{
    auto callback = quarn::New<GameCenterTests::Callback>();
    callback->number = number;
    return callback;
}

// What a script notes beside its callbacks' answers, with the frame.
void Note(const std::string& text)
{
    GetRecording().answers.push_back(text + " @" + std::to_string(GetTimeManager().GetFrameCount()));
}

int FrameOf(const std::string& entry)
{
    const size_t at = entry.rfind('@');
    return at == std::string::npos ? -1 : std::stoi(entry.substr(at + 1));
}
}  // namespace game_center_shell_run_tests

TEST_F(GameCenterShellRun, AScriptSignsInReportsLoadsAndOpensTheAchievementsView)
{
    // The leaderboard the script loads, kept for a look after the run.
    quarn::Handle<OmbraEngine::SocialPlatforms::Leaderboard> board;
    std::vector<bool> focus;
    StepsController controller;
    controller.steps = {
        {0.0,
         [] {
             auto platform = quarn::New<GameCenterPlatform>();
             platform->Authenticate(platform->get_localUser(), quarn::MakeDelegate<void(bool)>([](bool success) {
                                        Note(success ? "signed in" : "not signed in");
                                    }));
             Note("asked to sign in");
         }},
        {0.2,
         [] {
             auto platform = quarn::New<GameCenterPlatform>();
             GetRecording().localPlayerID = platform->get_localUser()->get_userID()->ToUtf8();
             platform->ReportScore(1234, quarn::Str("passengers"), ScriptCallback(2)->AsSuccess());
             platform->ReportProgress(quarn::Str("first_line"), 100.0, ScriptCallback(3)->AsSuccess());
         }},
        {0.4,
         [&board] {
             auto platform = quarn::New<GameCenterPlatform>();
             quarn::Ref<OmbraEngine::SocialPlatforms::Leaderboard> created = platform->CreateLeaderboard();
             created->set_id(quarn::Str("passengers"));
             board = created;
             platform->LoadScores(created, ScriptCallback(4)->AsSuccess());
             platform->LoadAchievementDescriptions(ScriptCallback(5)->AsDescriptions());
         }},
        {0.8, [] { quarn::New<GameCenterPlatform>()->ShowAchievementsUI(); }},
        {0.9, [&] { focus.push_back(GetPlayerFocus()); }},
        {1.2, [&] { focus.push_back(GetPlayerFocus()); }},
    };
    // Done sits at the top right of the 1024 x 768 screen; 0.8 s is frame 48.
    RunWithSteps(bundle, controller, {"--frames", "90"}, "60 touch 1 began 970 40\n61 touch 1 ended 970 40\n");

    const std::vector<std::string> answers = GetRecording().answers;
    ASSERT_EQ(answers.size(), 6u) << ::testing::PrintToString(answers);
    EXPECT_EQ(answers[0].substr(0, answers[0].rfind(" @")), "asked to sign in");
    EXPECT_EQ(answers[1].substr(0, answers[1].rfind(" @")), "signed in");
    EXPECT_GT(FrameOf(answers[1]), FrameOf(answers[0])) << "the answer comes in a later frame";
    EXPECT_EQ(std::vector<std::string>(answers.begin() + 2, answers.end()),
              (std::vector<std::string>{
                  "cb2(True)", "cb3(True)", "cb4(True)",
                  "cb5([{\"first_line\" tex 64x64/5} {\"rush_hour\" tex 64x64/5} {\"one_week\" tex 64x64/5} "
                  "{\"circle_line\" tex 64x64/5}])"}));
    EXPECT_EQ(focus, (std::vector<bool>{false, true})) << "the view took the focus until Done";

    // The leaderboard holds the script's own score.
    ASSERT_TRUE(board.Get());
    EXPECT_EQ(board->get_title()->ToUtf8(), "Passengers Carried");
    ASSERT_EQ(board->get_scores()->Length(), 1);
    quarn::Ref<OmbraEngine::SocialPlatforms::Score> own = (*board->get_scores())[0];
    EXPECT_EQ(own->get_value(), 1234);
    EXPECT_EQ(own->get_userID()->ToUtf8(), GetRecording().localPlayerID);
    EXPECT_EQ(own->get_rank(), 1);
    EXPECT_EQ(board->get_localUserScore()->get_value(), 1234);
    EXPECT_EQ(board->get_maxRange(), 1u);
}
