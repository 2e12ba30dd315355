// A script list joined to the script manager's file: its scripts become
// script assets of that file, listed by the manager, whose assemblies gain
// each script's once; lists it cannot use fail the build with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Scripting/Assets/QuarnScript.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Tools/DataBuilder/Tests/DataBuilderTestSupport.h"

namespace script_list_content_tests
{
namespace fs = std::filesystem;
using namespace data_builder_test;

// Path id 6 is the number the test loads the manager by. "Game.dll" is already listed, so adding
// the assembly of either script again would show up as a third name.
const char* kManagers = R"({"objects": [{"name": "QuarnManager", "class": "QuarnManager", "pathID": 6,
    "fields": {"m_Scripts": [], "m_AssemblyNames": ["OmbraEngine.dll", "Game.dll"]}}]})";

const char* kBuild = R"({"files": [{"output": "globalgamemanagers", "content": "Project/Managers.json",
    "scripts": "Project/Scripts.json"}]})";

// The two execution orders differ, so a value that was dropped or given to the wrong script is
// noticed.
const char* kScripts = R"({"scripts": [
    {"name": "SoundFileList Script", "pathID": 90, "class": "SoundFileList", "namespace": "Game",
     "assembly": "Game.dll", "executionOrder": 0},
    {"name": "AppMain Script", "pathID": 91, "class": "AppMain", "namespace": "Game", "assembly": "Game.dll",
     "executionOrder": 5}]})";

// The build description is the same for all the tests here; they vary the managers file and the
// script list joined to it.
class ScriptListContentTest : public DataBuilderTest
{
protected:
    fs::path WriteContent(const std::string& managers, const std::string& scripts)
    {
        const fs::path assets = FreshFolder("assets");
        WriteFile(assets / "Build.json", kBuild);
        WriteFile(assets / "Project/Managers.json", managers);
        WriteFile(assets / "Project/Scripts.json", scripts);
        return assets;
    }
};

TEST_F(ScriptListContentTest, TheListsScriptsAreAssetsTheManagerLists)
{
    ASSERT_TRUE(Build(WriteContent(kManagers, kScripts), Out()));
    // The second argument lists the path ids to fetch, and Get takes a position in that list, so
    // Get(0) is the object with path id 6.
    const LoadedFile managers(Out() / "globalgamemanagers", {6});
    auto* manager = managers.Get<QuarnManager>(0);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetAssemblyNames(), (std::vector<core::string>{"OmbraEngine.dll", "Game.dll"}))
        << "an assembly the manager lists is not added again";
    std::vector<std::string> classes;
    std::vector<int> orders;
    // Follows the manager's own references, which proves both that the script assets are in the
    // file and that the manager points to them. The vectors keep the manager's order, so the
    // comparison below checks the order of the list too.
    for (const PPtr<QuarnScript>& listed : manager->GetScripts())
    {
        QuarnScript* script = listed.Resolve();
        ASSERT_NE(script, nullptr);
        // The full name is the namespace, a dot and the class, as in "Game.AppMain"; the asset's
        // name "AppMain Script" plays no part in it.
        classes.push_back(script->GetScriptFullClassName().c_str());
        orders.push_back(script->GetExecutionOrder());
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"Game.SoundFileList", "Game.AppMain"}));
    EXPECT_EQ(orders, (std::vector<int>{0, 5}));
}

TEST_F(ScriptListContentTest, ListsItCannotUseFailTheBuild)
{
    struct Case
    {
        const char* name;
        const char* managers;
        const char* scripts;
        const char* expected;
    };
    // Each case breaks one thing and keeps the rest usable. A missing manager is reported against
    // the managers file, with the list named in the text, while errors in the list are reported
    // against the list itself. The case that is not JSON gives no message text.
    const Case cases[] = {
        {"no list", kManagers, R"({"scripts": {}})", "Project/Scripts.json: scripts: must be an array"},
        {"an entry without its assembly", kManagers,
         R"({"scripts": [{"name": "A", "pathID": 90, "class": "A", "namespace": "Game", "executionOrder": 0}]})",
         "Project/Scripts.json: scripts[0]: needs \"name\", \"class\", \"namespace\" and \"assembly\" strings and "
         "\"pathID\" and \"executionOrder\" integers"},
        {"no script manager", R"({"objects": []})", kScripts,
         "Project/Managers.json: QuarnManager: holds no script manager for the scripts of Project/Scripts.json"},
        {"not JSON", kManagers, "{", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // WriteContent starts from a fresh folder each time, so no case sees the files of the one
        // before.
        ExpectBuildFailure(c.name, WriteContent(c.managers, c.scripts), Out(), c.expected);
    }
}

}  // namespace script_list_content_tests
