// ombra-netplay: the player program for the two-player run on loopback. It
// is the player (the shell's entry with its application controller) with
// the test network view component registered, the run's script
// (NetPlayDriver.h) linked in and its peers on the networking kit's UDP back
// end; RunNetPlay.sh starts it twice against the kit's master server.
//
//   ombra-netplay --build-netplay-data <folder>   writes <folder>/Data: the
//       project's global managers with the script's assembly, and a scene of
//       the driver and the inactive prefab "Mover" with its view, built by
//       this program (only it knows the view's class and the script's
//       fields), with the managed metadata of this program
//   ombra-netplay <player options>                 runs the player

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/OmbraAppController.h"
#include "Classes/OmbraMain.h"
#include "Classes/ShellLog.h"
#include "Platform/NetKit/NetKit.h"
#include "Platform/Quarn/Metadata/MetadataFile.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Startup/ObjectModelStartup.h"
#include "Runtime/OnlineServices/Networking/Tests/TestNetworkView.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

bool Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos)
    {
        std::fprintf(stderr, "ombra-netplay: the project's managers have no %s\n", from.c_str());
        return false;
    }
    text.replace(at, from.size(), to);
    return true;
}

const char* kScript = R"({"name": "NetPlay Script", "class": "QuarnScript", "pathID": 100, "fields": {
      "m_Name": "NetPlayDriver", "m_ExecutionOrder": 0,
      "m_PropertiesHash": {"bytes[0]": 0, "bytes[1]": 0, "bytes[2]": 0, "bytes[3]": 0, "bytes[4]": 0,
        "bytes[5]": 0, "bytes[6]": 0, "bytes[7]": 0, "bytes[8]": 0, "bytes[9]": 0, "bytes[10]": 0,
        "bytes[11]": 0, "bytes[12]": 0, "bytes[13]": 0, "bytes[14]": 0, "bytes[15]": 0},
      "m_ClassName": "NetPlayDriver", "m_Namespace": "NetPlay", "m_AssemblyName": "NetPlay.dll",
      "m_IsEditorScript": false}},)";

const char* kScene = R"({"objects": [
  {"name": "Driver", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": "Driver Transform"}}, {"component": {"ref": "Driver Script"}}],
     "m_Layer": 0, "m_Name": "Driver", "m_Tag": 0, "m_IsActive": true}},
  {"name": "Driver Transform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": "Driver"},
     "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
     "m_LocalScale": {"x": 1, "y": 1, "z": 1}, "m_Children": [], "m_Father": null}},
  {"name": "Driver Script", "class": "QuarnBehaviour", "fields": {
     "m_GameObject": {"ref": "Driver"}, "m_Enabled": 1,
     "m_Script": {"ref": "NetPlay Script", "file": "globalgamemanagers"}, "m_Name": ""}},
  {"name": "Mover", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": "Mover Transform"}}, {"component": {"ref": "Mover View"}}],
     "m_Layer": 0, "m_Name": "Mover", "m_Tag": 0, "m_IsActive": false}},
  {"name": "Mover Transform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": "Mover"},
     "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
     "m_LocalScale": {"x": 1, "y": 1, "z": 1}, "m_Children": [], "m_Father": null}},
  {"name": "Mover View", "class": "TestNetworkView", "fields": {
     "m_GameObject": {"ref": "Mover"}, "m_LevelPrefix": 0, "m_ViewID": 0, "m_ViewType": 0,
     "m_Observed": {"ref": "Mover Transform"}, "m_Group": 0, "m_StateSynchronization": 1}}
]})";

int BuildNetPlayData(const fs::path& folder)
{
    const fs::path project = OMBRA_ASSETS_FOLDER;
    std::string managers = ReadText(project / "Project/GlobalGameManagers.json");
    if (!Replace(managers, R"("m_Scripts": [])", R"("m_Scripts": [{"ref": "NetPlay Script"}])") ||
        !Replace(managers, R"("OmbraEngine.dll")", R"("OmbraEngine.dll", "NetPlay.dll")") ||
        !Replace(managers, R"("objects": [)", std::string("\"objects\": [\n") + kScript))
        return 1;
    const fs::path assets = folder / "Assets";
    fs::remove_all(assets);
    WriteText(assets / "Build.json", R"({"files": [
        {"output": "globalgamemanagers", "content": "Project/GlobalGameManagers.json"},
        {"output": "globalgamemanagers.assets", "content": "Project/GlobalGameManagersAssets.json"},
        {"output": "ombra default resources", "content": "Project/DefaultResources.json"}],
        "copies": [], "scenes": ["Scenes/Main.json"]})");
    WriteText(assets / "Project/GlobalGameManagersAssets.json", R"({"objects": [
        {"name": "PreloadData", "class": "PreloadData", "pathID": 1,
         "fields": {"m_Name": "", "m_Assets": [], "m_Dependencies": []}}]})");
    WriteText(assets / "Project/GlobalGameManagers.json", managers);
    WriteText(assets / "Project/DefaultResources.json", ReadText(project / "Project/DefaultResources.json"));
    WriteText(assets / "Scenes/Main.json", kScene);
    fs::copy(project / "Shaders", assets / "Shaders", fs::copy_options::recursive);
    fs::copy(project / "Splash", assets / "Splash", fs::copy_options::recursive);
    // The metadata of this program's registration as it starts (building
    // makes array classes the player would not have).
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    if (!quarn::WriteMetadataFile((folder / "Data/Managed/Metadata/global-metadata.dat").string()))
        return 1;
    {
        StartupScope engine(StartupStep::ScriptingRuntime);
        if (!engine.Succeeded())
            return 1;
        DataBuildOptions options;
        options.assetsFolder = assets.string();
        options.outputFolder = (folder / "Data").string();
        return BuildPlayerData(options) ? 0 : 1;
    }
}
}  // namespace

int main(int argc, const char** argv)
{
    // The run's peers really talk, over loopback UDP.
    NetKit::SetDefaultBackend(NetKit::Backend::Udp);
    AdditionalClassesScope classes(&RegisterTestNetworkViewClass);
    if (argc == 3 && std::strcmp(argv[1], "--build-netplay-data") == 0)
        return BuildNetPlayData(argv[2]);
    OmbraAppController controller;
    return OmbraMain(argc, argv, controller, [](int status) {
        char frames[64];
        std::snprintf(frames, sizeof(frames), "-> frames: %" PRId64, OmbraGetFramesRun());
        PrintShellLine(frames);
        return status;
    });
}
