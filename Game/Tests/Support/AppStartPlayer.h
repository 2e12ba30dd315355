#pragma once
// The whole application started in the running player on a command line of
// the test's choosing: the player's application folders in a temporary
// folder of the test's own (so the profile starts empty), the process's
// command line put back afterwards, the game's maps in the data, and every
// font slot the engine font (this content has no font pages) before the
// start-up opens its first screen. ErrorLines collects the player's error
// lines while it lives.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace GameTests
{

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

class AppStartPlayerTest : public ScenePlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        m_PreviousLine = quarn::ScriptingRuntimeGetCommandLine();
        m_PreviousRoot = GetApplicationFoldersRoot();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Root = std::filesystem::temp_directory_path() /
                 ("ombra-app-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        SetApplicationFoldersRoot(m_Root.string());
        Game::ProfileStore::ResetInstance();
        ScenePlayerTest::SetUp();
    }
    void TearDown() override
    {
        ScenePlayerTest::TearDown();
        Game::g_AppStartUpTrace = nullptr;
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
    quarn::Ref<Game::AppMain> StartApp(const std::vector<std::string>& line)
    {
        SetCommandLine(line);
        Game::g_AppStartUpTrace = widget_kit_player::EngineFontsBeforeFirstScreen;
        Wake();
        quarn::Ref<Game::AppMain> app = s_Holder->AddComponent<Game::AppMain>();
        RunFrames(1);
        return app;
    }

    std::vector<std::string> m_PreviousLine;
    std::filesystem::path m_Root;
    std::string m_PreviousRoot;
};

}  // namespace GameTests
