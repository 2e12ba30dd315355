#pragma once
// The application controller in the running player for the tests of what
// lies over the game (the screen overlay, the backdrop effect, display
// requests, notifications): the widget kit's start-up (the engine font in
// every font slot, the sound events recorded), with the
// application's folders in a temporary folder of the test's own (the
// preferences the effect's trial writes never reach a real home), a fresh
// profile store, notification manager and tween manager per test, and the
// map theme light or dark.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace GameTests::overlay_player
{

using namespace shape_player;
using namespace widget_kit_player;

// The player's log lines while it lives.
class LogLines
{
public:
    LogLines() { RegisterLogListener(&LogLines::Receive, this); }
    ~LogLines() { UnregisterLogListener(&LogLines::Receive, this); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    int Count(const std::string& text) const { return static_cast<int>(std::count(lines.begin(), lines.end(), text)); }
    bool Mentions(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    std::vector<std::string> lines;

private:
    static void Receive(void* self, const core::string& message, const core::string&, LogType, bool)
    {
        static_cast<LogLines*>(self)->lines.emplace_back(message.c_str());
    }
};

class OverlayInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        m_PreviousRoot = GetApplicationFoldersRoot();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Root = std::filesystem::temp_directory_path() /
                 ("ombra-overlay-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        SetApplicationFoldersRoot(m_Root.string());
        Game::ProfileStore::ResetInstance();
        Game::NotificationManager::ResetInstance();
        WidgetKitPlayerTest::SetUp();
    }
    void TearDown() override
    {
        WidgetKitPlayerTest::TearDown();
        Game::ProfileStore::ResetInstance();
        Game::NotificationManager::ResetInstance();
        SetApplicationFoldersRoot(m_PreviousRoot);
        std::filesystem::remove_all(m_Root);
    }

    static Ref<Game::ScreenOverlay> Overlay() { return AppMain::GetInstance()->GetScreenOverlay(); }

    // The game's default theme, dark or light: the game's themes are light
    // and turn dark under the profile's alternate palette, which is read
    // whenever a theme's darkness is asked for.
    static Ref<Game::MapTheme> ThemeOf(bool dark)
    {
        Game::ProfileStore::GetInstance()->GetProfile()->AlternatePalette = dark;
        Ref<Game::MapTheme> theme = Game::ThemeCatalogue::GetInstance()->GetDefaultTheme();
        return theme && theme->IsDark() == dark ? theme : nullptr;
    }

    // The preferences file as it is on disk ("" when there is none).
    std::string PreferencesText() const
    {
        std::ifstream in(m_Root / "Documents" / "preferences.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_Root;
    std::string m_PreviousRoot;
};

}  // namespace GameTests::overlay_player
