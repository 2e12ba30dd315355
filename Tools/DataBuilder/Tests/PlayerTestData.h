#pragma once
// The player's data for tests that boot the player in process: the project's
// global managers as the test extends them (its assembly, its script assets),
// the preload data, the default resources and one scene, built with the data
// builder in this process (the scripts' classes are the test program's, so
// only this program can lay out their fields); and the player booted on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace player_test_data
{
namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The text with the first `from` replaced (a test failure when it is absent).
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One script asset of the assembly "<nameSpace>.dll" as an entry of a
// content object list (with its trailing comma).
inline std::string ScriptAsset(const std::string& name, int pathID, const std::string& className,
                               const std::string& nameSpace, int executionOrder = 0)
{
    return R"({"name": ")" + name + R"(", "class": "QuarnScript", "pathID": )" + std::to_string(pathID) +
           R"(, "fields": {
      "m_Name": ")" +
           className + R"(", "m_ExecutionOrder": )" + std::to_string(executionOrder) + R"(,
      "m_PropertiesHash": {"bytes[0]": 0, "bytes[1]": 0, "bytes[2]": 0, "bytes[3]": 0, "bytes[4]": 0,
        "bytes[5]": 0, "bytes[6]": 0, "bytes[7]": 0, "bytes[8]": 0, "bytes[9]": 0, "bytes[10]": 0,
        "bytes[11]": 0, "bytes[12]": 0, "bytes[13]": 0, "bytes[14]": 0, "bytes[15]": 0},
      "m_ClassName": ")" +
           className + R"(", "m_Namespace": ")" + nameSpace + R"(", "m_AssemblyName": ")" + nameSpace +
           R"(.dll",
      "m_IsEditorScript": false}},)";
}

// The project's global managers with the assembly "<nameSpace>.dll" opened
// by the script manager, which lists `scriptRefs` (a JSON list body), and
// `scripts` (ScriptAsset entries) added to the objects.
inline std::string GlobalManagersWithScripts(const std::string& nameSpace, const std::string& scriptRefs,
                                             const std::string& scripts)
{
    std::string text = ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Project/GlobalGameManagers.json");
    text = Replaced(text, R"("m_Scripts": [])", R"("m_Scripts": [)" + scriptRefs + "]");
    text = Replaced(text, R"("OmbraEngine.dll")", R"("OmbraEngine.dll", ")" + nameSpace + R"(.dll")");
    return Replaced(text, R"("objects": [)", "\"objects\": [\n" + scripts);
}

// Content a test adds to the player's data: Build.json "files" entries (JSON
// list items, each followed by a comma), "copies" entries (a JSON list body),
// the files they name, written under folder/Assets (path relative to it,
// bytes), the contents of further scenes ("level1", "level2", ...), and the
// first scene's shared assets (a content file's text; empty for none), the
// place of the clips made from sound files.
struct ExtraContent
{
    std::string files;
    std::string copies;
    std::vector<std::pair<std::string, std::string>> assets;
    std::vector<std::string> scenes;
    std::string sharedAssets;
    // A script list the global managers take their scripts from (a path
    // relative to folder/Assets; empty for none).
    std::string scripts;
};

// Writes the content into folder/Assets and builds the player's data into
// folder/Data; false (with the builder's reports) when the build fails.
inline bool BuildTestPlayerData(const fs::path& folder, const std::string& globalManagers, const std::string& scene,
                                const ExtraContent& extra = {})
{
    fs::remove_all(folder);
    std::string scenes = R"("Scenes/Main.json")";
    if (!extra.sharedAssets.empty())
    {
        scenes = R"({"scene": "Scenes/Main.json", "sharedAssets": "Scenes/MainShared.json"})";
        WriteText(folder / "Assets/Scenes/MainShared.json", extra.sharedAssets);
    }
    for (size_t i = 0; i < extra.scenes.size(); ++i)
    {
        const std::string name = "Scenes/Extra" + std::to_string(i) + ".json";
        scenes += ", \"" + name + "\"";
        WriteText(folder / "Assets" / name, extra.scenes[i]);
    }
    WriteText(folder / "Assets/Build.json", R"({"files": [)" + extra.files + R"(
        {"output": "globalgamemanagers", "content": "Project/GlobalGameManagers.json")" +
                                                (extra.scripts.empty() ? std::string()
                                                                       : R"(, "scripts": ")" + extra.scripts + "\"") +
                                                R"(},
        {"output": "globalgamemanagers.assets", "content": "Project/GlobalGameManagersAssets.json"},
        {"output": "ombra default resources", "content": "Project/DefaultResources.json"}],
        "copies": [)" + extra.copies + R"(],
        "scenes": [)" + scenes + "]}");
    for (const auto& [path, bytes] : extra.assets)
        WriteText(folder / "Assets" / path, bytes);
    WriteText(folder / "Assets/Project/GlobalGameManagersAssets.json", R"({"objects": [
        {"name": "PreloadData", "class": "PreloadData", "pathID": 1,
         "fields": {"m_Name": "", "m_Assets": [], "m_Dependencies": []}}]})");
    WriteText(folder / "Assets/Project/GlobalGameManagers.json", globalManagers);
    WriteText(folder / "Assets/Scenes/Main.json", scene);
    WriteText(folder / "Assets/Project/DefaultResources.json",
              ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Project/DefaultResources.json"));
    // The default resources' shaders are compiled from their sources; the
    // splash logo is imported from its picture.
    fs::copy(fs::path(OMBRA_ASSETS_FOLDER) / "Shaders", folder / "Assets/Shaders", fs::copy_options::recursive);
    fs::copy(fs::path(OMBRA_ASSETS_FOLDER) / "Splash", folder / "Assets/Splash", fs::copy_options::recursive);
    StartupScope builder(StartupStep::ScriptingRuntime);
    if (!builder.Succeeded())
        return false;
    DataBuildOptions options;
    options.assetsFolder = (folder / "Assets").string();
    options.outputFolder = (folder / "Data").string();
    return BuildPlayerData(options);
}

// The player booted in process on the data BuildTestPlayerData wrote into a
// folder, the way the shell boots it, headless (the recording device draws
// nothing, unless the test gives its own device). ShutDown cleans up what
// Boot started, also after a failed boot.
class InProcessPlayer
{
public:
    void Boot(const fs::path& folder, GfxDevice* device = nullptr)
    {
        RuntimeInitialize();
        SetScriptingRuntimeFolders(core::string(), core::string());
        ASSERT_TRUE(PlayerInitEngineNoGraphics(core::string((folder / "Data").string().c_str()),
                                               core::string(folder.string().c_str())));
        SetGfxDevice(device != nullptr ? device : &m_Device);
        m_Booted = true;
        ASSERT_TRUE(PlayerInitEngineGraphics());
        EXPECT_EQ(PlayerLoadFirstScene(false), nullptr);
        SetRenderingEnabled(true);
    }

    void ShutDown()
    {
        if (m_Booted)
        {
            EXPECT_TRUE(PlayerCleanup(true));
        }
        m_Booted = false;
        SetGfxDevice(nullptr);
        RuntimeCleanup();
    }

private:
    RecordingGfxDevice m_Device;
    bool m_Booted = false;
};
}  // namespace player_test_data
