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
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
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

// A built data file loaded back through the persistent manager. The path
// ids asked for get their instance ids before the load (as references from
// another file would); the object loader lives as long as this object.
class LoadedFile
{
public:
    LoadedFile(const fs::path& file, std::initializer_list<std::int64_t> pathIDs) : m_Path(file.string().c_str())
    {
        for (std::int64_t pathID : pathIDs)
            m_IDs.push_back(GetPersistentManager()->GetInstanceIDFromPathAndFileID(m_Path, pathID));
        InitPersistentObjectLoader();
        GetPersistentObjectLoader()->LoadWholeFileAndAwake(m_Path);
    }
    ~LoadedFile() { CleanupPersistentObjectLoader(); }
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;

    // The instance id of the index-th path id asked for.
    std::int32_t InstanceID(std::size_t index) const { return m_IDs.at(index); }
    // Its object, when it is a T; null otherwise.
    template <class T>
    T* Get(std::size_t index) const
    {
        return dynamic_cast<T*>(InstanceIDToObject(InstanceID(index)));
    }

private:
    core::string m_Path;
    std::vector<std::int32_t> m_IDs;
};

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
        const fs::path assets = FreshFolder("assets");
        WriteFile(assets / "Build.json", R"({"scenes": ["Scenes/Main.json"]})");
        WriteFile(assets / "Scenes/Main.json", scene);
        return Build(assets, Out());
    }
    fs::path Out() const { return m_Folder / "out"; }
    // The folder of the test's folder by that name, emptied.
    fs::path FreshFolder(const char* name) const
    {
        const fs::path folder = m_Folder / name;
        fs::remove_all(folder);
        return folder;
    }
    // A build description with one content file, `content`, written to the
    // data file `output`, and the content file holding `objects` (the
    // elements of its object array).
    static void WriteContentBuild(const fs::path& assets, const char* output, const char* content,
                                  const std::string& objects)
    {
        WriteFile(assets / "Build.json",
                  std::string(R"({"files": [{"output": ")") + output + R"(", "content": ")" + content + R"("}]})");
        WriteFile(assets / content, std::string(R"({"objects": [)") + objects + "]}");
    }

    StartupScope m_Engine{StartupStep::PlayerRuntimeServices};
    fs::path m_Folder;
};
}  // namespace data_builder_test
