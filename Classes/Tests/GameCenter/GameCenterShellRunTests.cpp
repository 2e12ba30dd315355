// The Game Center back end in a running shell: headless runs sign in, report
// a score and progress, open the achievements view and tap its Done button;
// the next run finds the score and the progress; "-gameservice=none" turns
// the service off for a run.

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
}  // namespace game_center_shell_run_tests
using namespace game_center_shell_run_tests;

TEST(GameCenterShellRun, SignInScoresAndProgressOutliveARestart)
{
    shell_test::ShellBundle bundle;
    // The bundle's data holds the catalogue the data builder copies there.
    std::filesystem::copy("../../Assets/GameService", bundle.Path() + "/Data/GameService",
                          std::filesystem::copy_options::recursive);
    const std::string previousRoot = GetApplicationFoldersRoot();
    SetApplicationFoldersRoot(bundle.Path() + "/home");
    gameservice::ResetControl();
    SetGameCenterObservers(&RecordingObservers());
    GetRecording() = Recording();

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

    SetGameCenterObservers(nullptr);
    gameservice::ResetControl();
    gameservice::SetStorageFolder("");
    SetApplicationFoldersRoot(previousRoot);
}
