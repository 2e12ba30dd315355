#pragma once
// What the data builder's tests share: files written and read in a
// temporary folder of each test, and the engine started for a build.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace data_builder_test
{
namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The names of the regular files directly in a folder, sorted.
inline std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    if (fs::exists(folder))
    {
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DataBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("ombra-databuild-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    bool Build(const fs::path& assets, const fs::path& out, bool archive = false, const std::string& description = {})
    {
        DataBuildOptions options;
        options.buildDescription = description;
        options.assetsFolder = assets.string();
        options.outputFolder = out.string();
        // Assets/ names the fonts the build generates.
        options.generatedFolder = OMBRA_GENERATED_ASSETS;
        options.archive = archive;
        return BuildPlayerData(options);
    }

    // One row of a table of bad content: the build of `assets` must fail,
    // report `expected` (when given) and leave no file in `out`.
    void ExpectBuildFailure(const std::string& name, const fs::path& assets, const fs::path& out, const char* expected)
    {
        ReportCapture capture;
        EXPECT_FALSE(Build(assets, out)) << name;
        const std::vector<std::string> messages = capture.Messages();
        if (expected != nullptr)
        {
            EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end())
                << name << ": " << ::testing::PrintToString(messages);
        }
        EXPECT_TRUE(FilesIn(out).empty()) << name;
    }

    // Builds the one scene (content "Scenes/Main.json") from a fresh assets
    // folder into Out(), which the caller prepares.
    bool BuildScene(const std::string& scene)
    {
        const fs::path assets = m_Folder / "assets";
        fs::remove_all(assets);
        WriteFile(assets / "Build.json", R"({"scenes": ["Scenes/Main.json"]})");
        WriteFile(assets / "Scenes/Main.json", scene);
        return Build(assets, Out());
    }
    fs::path Out() const { return m_Folder / "out"; }

    StartupScope m_Engine{StartupStep::PlayerRuntimeServices};
    fs::path m_Folder;
};
}  // namespace data_builder_test
