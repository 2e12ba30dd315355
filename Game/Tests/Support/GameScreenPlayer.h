#pragma once
// The game screen in the running player: the application controller started
// on a command line of the test's (StartApp), in a temporary folder of
// applications of its own, with the map content of the player's tests; the
// player's error lines collected while an ErrorLines lives.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/Hud/ButtonMarker.h"
#include "Game/Hud/ClockWidget.h"
#include "Game/Hud/KindButton.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace GameTests::game_screen_player
{

using Game::AppMain;
using Game::SceneFramework;
using quarn::Ref;

// The player's error lines while it lives.
class ErrorLines
{
public:
    ErrorLines() { RegisterLogListener(&ErrorLines::Receive, this); }
    ~ErrorLines() { UnregisterLogListener(&ErrorLines::Receive, this); }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    std::vector<std::string> lines;

private:
    static void Receive(void* self, const core::string& message, const core::string&, LogType type, bool)
    {
        if (type == kLogTypeError || type == kLogTypeException || type == kLogTypeAssert)
            static_cast<ErrorLines*>(self)->lines.emplace_back(message.c_str());
    }
};

class GameScreenInPlayer : public ScenePlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::GameContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        m_PreviousLine = quarn::ScriptingRuntimeGetCommandLine();
        m_PreviousRoot = GetApplicationFoldersRoot();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Root = std::filesystem::temp_directory_path() /
                 ("ombra-gamescreen-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        SetApplicationFoldersRoot(m_Root.string());
        Game::ProfileStore::ResetInstance();
        // The tween manager of the player before this one stopped with it,
        // and so did the HUD's shared meshes and marker frame.
        ResetTweenManager();
        Game::ClockWidget::RingMesh = nullptr;
        Game::ClockWidget::TicksMesh = nullptr;
        Game::ClockWidget::HandMesh = nullptr;
        Game::KindButton::RingMesh = nullptr;
        Game::ButtonMarker::s_Image = nullptr;
        ScenePlayerTest::SetUp();
    }
    void TearDown() override
    {
        ScenePlayerTest::TearDown();
        ResetTweenManager();
        SetCommandLine(m_PreviousLine);
        SetApplicationFoldersRoot(m_PreviousRoot);
        std::filesystem::remove_all(m_Root);
    }

    static void SetCommandLine(const std::vector<std::string>& line)
    {
        std::vector<const char*> arguments;
        for (const std::string& argument : line)
            arguments.push_back(argument.c_str());
        quarn::ScriptingRuntimeSetCommandLine(static_cast<int>(arguments.size()), arguments.data());
    }

    // The controller started on this command line, after its first frame.
    Ref<AppMain> StartApp(const std::vector<std::string>& line)
    {
        SetCommandLine(line);
        Wake();
        Ref<AppMain> app = s_Holder->AddComponent<AppMain>();
        RunFrames(1);
        return app;
    }

    static Ref<quarn::Array<Ref<quarn::String>>> Arguments(const std::vector<std::string>& line)
    {
        auto arguments = quarn::Array<Ref<quarn::String>>::New(static_cast<std::int32_t>(line.size()));
        for (std::size_t i = 0; i < line.size(); ++i)
            (*arguments)[static_cast<std::int32_t>(i)] = quarn::Str(line[i]);
        return arguments;
    }

    std::vector<std::string> m_PreviousLine;
    std::filesystem::path m_Root;
    std::string m_PreviousRoot;
};

}  // namespace GameTests::game_screen_player
