// The data builder: content errors named by file and key with nothing left
// in the data folder, deterministic output, and files that the engine's own
// readers load back.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Named/TagManager.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/GlobalManagers/GlobalManagersLoading.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Player/Scenes/PreloadData.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageEncoding.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/Tests/DataBuilderTestSupport.h"

namespace data_builder_tests
{
namespace fs = std::filesystem;
using namespace data_builder_test;

// A scene with one game object and its transform; `patch` replaces text of it.
const char* kGoodScene = R"({"objects": [
  {"name": "Root", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": "RootTransform"}}],
     "m_Layer": 0, "m_Name": "Root", "m_Tag": 0, "m_IsActive": true}},
  {"name": "RootTransform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": "Root"},
     "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
     "m_LocalPosition": {"x": 1, "y": 2, "z": 3},
     "m_LocalScale": {"x": 1, "y": 1, "z": 1},
     "m_Children": [], "m_Father": null}}
]})";

// Replaces the first occurrence of `from`. A text that is not found fails the running test:
// without that, a row whose patch no longer matches would quietly build the unpatched scene.
// EXPECT is used because gtest's ASSERT cannot return from a function that has a result.
std::string Patched(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Breaks the good scene in one place per row and compares the first report in full. The output
// folder holds an earlier build, so the test also sees whether a failed build touches it.
TEST_F(DataBuilderTest, ContentErrorsNameTheFileAndKeyAndLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        std::string scene;
        const char* expected;
    };
    // The patches hit the first match, so the quotes matter: {"ref": "Root"} skips {"ref":
    // "RootTransform"} and finds the transform's m_GameObject. In the bad JSON row the bracket
    // that follows without a colon is at offset 11: one brace, nine characters of "objects" with
    // its quotes, and one space come before it.
    const Case cases[] = {
        {"unknown class", Patched(kGoodScene, "\"class\": \"GameObject\"", "\"class\": \"Locomotive\""),
         "Scenes/Main.json: Root: unknown class \"Locomotive\""},
        {"missing field", Patched(kGoodScene, "\"m_Layer\": 0, ", ""),
         "Scenes/Main.json: Root: missing field \"m_Layer\""},
        {"unknown field", Patched(kGoodScene, "\"m_Layer\": 0, ", "\"m_Layer\": 0, \"m_Speed\": 2, "),
         "Scenes/Main.json: Root: unknown field \"m_Speed\""},
        {"wrong type", Patched(kGoodScene, "\"m_Layer\": 0", "\"m_Layer\": \"zero\""),
         "Scenes/Main.json: Root.m_Layer: wrong type: expected an integer (unsigned int)"},
        {"out of range", Patched(kGoodScene, "\"m_Layer\": 0", "\"m_Layer\": -1"),
         "Scenes/Main.json: Root.m_Layer: wrong type: expected a value in the range of unsigned int"},
        {"nested wrong type", Patched(kGoodScene, "\"x\": 1, \"y\": 2", "\"x\": true, \"y\": 2"),
         "Scenes/Main.json: RootTransform.m_LocalPosition.x: wrong type: expected a number"},
        {"dangling reference", Patched(kGoodScene, "{\"ref\": \"Root\"}", "{\"ref\": \"Roof\"}"),
         "Scenes/Main.json: RootTransform.m_GameObject: dangling reference to \"Roof\" in \"level0\""},
        {"reference of another class",
         Patched(kGoodScene, "{\"component\": {\"ref\": \"RootTransform\"}}", "{\"component\": {\"ref\": \"Root\"}}"),
         "Scenes/Main.json: Root.m_Component[0].component: \"Root\" is a GameObject, not a Component"},
        {"bad JSON", Patched(kGoodScene, "\"objects\": [", "\"objects\" ["),
         "Scenes/Main.json: (file): JSON parse error at offset 11: Missing a colon after a name of object member."},
    };
    for (const Case& c : cases)
    {
        // BuildScene empties the assets folder but not the output, so the caller prepares this
        // one, here with a file that must survive.
        const fs::path out = FreshFolder("out");
        WriteFile(out / "level0", "earlier build");

        ReportCapture capture;
        EXPECT_FALSE(BuildScene(c.scene)) << c.name;
        // An ASSERT, because the next line reads the first report and an empty list must end the
        // test before that.
        ASSERT_FALSE(capture.Reports().empty()) << c.name;
        // Just the first report is compared; an error may draw further ones after it.
        EXPECT_EQ(capture.Reports()[0].message, c.expected) << c.name;
        EXPECT_EQ(capture.Reports()[0].mode, kModeError) << c.name;
        // The earlier file is untouched and nothing else was left.
        EXPECT_EQ(FilesIn(out), std::vector<std::string>{"level0"}) << c.name;
        EXPECT_EQ(ReadFile(out / "level0"), "earlier build") << c.name;
    }
}

// What takes a content file's place is named with its reason and never
// blocks, floods or overflows the builder: a device, a FIFO, a sparse file
// beyond any content, and JSON nested a million levels deep.
TEST_F(DataBuilderTest, HostileContentFilesAreRefusedWithTheirReason)
{
    // `make` puts something in the place of the scene file. The reports share their beginning,
    // which is checked once in the loop, so `expected` needs to hold their end alone.
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string expected;  // the end of the first report
    };
    // In the NUL row the document is 15 characters long, offsets 0 to 14, so the NUL at offset 15
    // is the first thing after it. The NUL is added as a single char because a string literal
    // would end there. In the last row the error sits at offset 1000000, the end of the input: the
    // parser got through all the open brackets.
    const Case cases[] = {
        {"a link to a device", [](const fs::path& scene) { fs::create_symlink("/dev/zero", scene); },
         "it leads outside the content folder through a symbolic link"},
        {"a link to a file outside the content",
         [](const fs::path& scene) { fs::create_symlink("/etc/passwd", scene); },
         "it leads outside the content folder through a symbolic link"},
        {"a FIFO", [](const fs::path& scene) { ASSERT_EQ(mkfifo(scene.c_str(), 0600), 0); }, "is not a regular file"},
        {"a folder", [](const fs::path& scene) { fs::create_directory(scene); }, "is not a regular file"},
        {"a sparse terabyte",
         [](const fs::path& scene) {
             // The file has to exist before resize_file can extend it. That raises the size to
             // 1099511627776 bytes without writing them, so the case costs next to no disk space
             // on file systems with sparse files.
             WriteFile(scene, "{");
             fs::resize_file(scene, std::uintmax_t(1) << 40);
         },
         "more than the 268435456 it may"},
        {"a NUL after the document",
         [](const fs::path& scene) { WriteFile(scene, std::string("{\"objects\": []}") + '\0' + "{\"objects\": 1}"); },
         "Scenes/Main.json: (file): JSON parse error at offset 15: The document root must not be followed by other "
         "values."},
        {"a million nested arrays", [](const fs::path& scene) { WriteFile(scene, std::string(1000000, '[')); },
         "Scenes/Main.json: (file): JSON parse error at offset 1000000: Invalid value."},
    };
    for (const Case& c : cases)
    {
        const fs::path assets = FreshFolder("assets");
        WriteFile(assets / "Build.json", R"({"scenes": ["Scenes/Main.json"]})");
        // The folder alone is created here; the scene's own path must stay free for `make`, since
        // creating a link, FIFO or folder fails where something exists already.
        fs::create_directories(assets / "Scenes");
        c.make(assets / "Scenes/Main.json");
        ReportCapture capture;
        EXPECT_FALSE(Build(assets, m_Folder / "out")) << c.name;
        ASSERT_FALSE(capture.Reports().empty()) << c.name;
        // The message is checked at both ends because the middle, such as a file size, is not part
        // of the table.
        const std::string message = capture.Reports()[0].message;
        EXPECT_TRUE(message.starts_with("Scenes/Main.json: (file): ")) << message;
        EXPECT_TRUE(message.ends_with(c.expected)) << message;
    }
}

// A root game object with one child, both with their transforms.
const char* kTwoLevelScene = R"({"objects": [
  {"name": "Root", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": "RootTransform"}}],
     "m_Layer": 0, "m_Name": "Root", "m_Tag": 0, "m_IsActive": true}},
  {"name": "RootTransform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": "Root"},
     "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
     "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
     "m_LocalScale": {"x": 1, "y": 1, "z": 1},
     "m_Children": [{"ref": "ChildTransform"}], "m_Father": null}},
  {"name": "Child", "class": "GameObject", "fields": {
     "m_Component": [{"component": {"ref": "ChildTransform"}}],
     "m_Layer": 0, "m_Name": "Child", "m_Tag": 0, "m_IsActive": true}},
  {"name": "ChildTransform", "class": "Transform", "fields": {
     "m_GameObject": {"ref": "Child"},
     "m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
     "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
     "m_LocalScale": {"x": 1, "y": 1, "z": 1},
     "m_Children": [], "m_Father": {"ref": "RootTransform"}}}
]})";

// Hierarchies the player would have to repair on load (each is a hang, a
// crash or a double free without the repair) are refused, naming the object
// and the repair; the intact scene builds.
TEST_F(DataBuilderTest, DamagedHierarchiesAreRefusedNamingTheObject)
{
    // These two fragments must match kTwoLevelScene character for character, as Patched looks them
    // up there. Each occurs once, one in the root's transform and one in the child's.
    const std::string rootChildren = R"("m_Children": [{"ref": "ChildTransform"}], "m_Father": null)";
    const std::string childFather = R"("m_Children": [], "m_Father": {"ref": "RootTransform"})";
    // A case with a null `expected` is the control: it shows that the unpatched scene is accepted,
    // so the failures come from the patches.
    struct Case
    {
        const char* name;
        std::string scene;
        const char* expected;  // null: builds
    };
    // The loop of two fathers keeps the child's link to the root and adds one from the root to the
    // child. The last two rows expect the same report, since in both the game object Child does
    // not list ChildTransform: once it lists the root's transform instead, once nothing.
    const Case cases[] = {
        {"intact", kTwoLevelScene, nullptr},
        {"a transform that is its own father",
         Patched(kTwoLevelScene, childFather,
                 R"("m_Children": [{"ref": "ChildTransform"}], "m_Father": {"ref": "ChildTransform"})"),
         "Scenes/Main.json: ChildTransform: CheckConsistency: Transform of 'Child' is its own ancestor; it is made a "
         "root"},
        {"a loop of two fathers",
         Patched(kTwoLevelScene, rootChildren,
                 R"("m_Children": [{"ref": "ChildTransform"}], "m_Father": {"ref": "ChildTransform"})"),
         "Scenes/Main.json: ChildTransform: CheckConsistency: Transform of 'Child' is its own ancestor; it is made a "
         "root"},
        {"a transform listing itself as a child",
         Patched(kTwoLevelScene, rootChildren,
                 R"("m_Children": [{"ref": "RootTransform"}, {"ref": "ChildTransform"}], "m_Father": null)"),
         "Scenes/Main.json: RootTransform: CheckConsistency: Transform child has another parent"},
        {"a null child",
         Patched(kTwoLevelScene, rootChildren, R"("m_Children": [null, {"ref": "ChildTransform"}], "m_Father": null)"),
         "Scenes/Main.json: RootTransform: CheckConsistency: Transform child can't be loaded"},
        {"a child listed twice",
         Patched(kTwoLevelScene, rootChildren,
                 R"("m_Children": [{"ref": "ChildTransform"}, {"ref": "ChildTransform"}], "m_Father": null)"),
         "Scenes/Main.json: ChildTransform: CheckConsistency: Transform child is linked multiple times to parent; "
         "removed extraneous links from parent"},
        {"a transform listed twice by its game object",
         Patched(
             kTwoLevelScene, R"("m_Component": [{"component": {"ref": "RootTransform"}}])",
             R"("m_Component": [{"component": {"ref": "RootTransform"}}, {"component": {"ref": "RootTransform"}}])"),
         "Scenes/Main.json: Root: Object GameObject (named 'Root') has multiple entries of the same Transform "
         "component. Removing it!"},
        {"a transform shared by two game objects",
         Patched(kTwoLevelScene, R"("m_Component": [{"component": {"ref": "ChildTransform"}}])",
                 R"("m_Component": [{"component": {"ref": "RootTransform"}}])"),
         "Scenes/Main.json: Child: CheckConsistency: GameObject does not reference component Transform. Fixing."},
        {"a game object that does not list its transform",
         Patched(kTwoLevelScene, R"("m_Component": [{"component": {"ref": "ChildTransform"}}])",
                 R"("m_Component": [])"),
         "Scenes/Main.json: Child: CheckConsistency: GameObject does not reference component Transform. Fixing."},
    };
    for (const Case& c : cases)
    {
        // Called for its effect of emptying the folder; Out(), into which BuildScene builds, is
        // the same path.
        FreshFolder("out");
        ReportCapture capture;
        // One comparison serves both kinds of row: the build must succeed exactly when no error is
        // expected.
        EXPECT_EQ(BuildScene(c.scene), c.expected == nullptr) << c.name;
        if (c.expected == nullptr)
        {
            // The intact scene has to build without a single report, so a check that complains
            // about sound hierarchies is caught too.
            EXPECT_TRUE(capture.Reports().empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(capture.Reports().empty()) << c.name;
        EXPECT_EQ(capture.Reports()[0].message, c.expected) << c.name;
        EXPECT_TRUE(FilesIn(Out()).empty()) << c.name;
    }
}

// A script component takes the fields of its script's managed class (the
// boot test's PlayerBootTests.Commuter, part of this program), checked like
// every other field once the script knows its class.
TEST_F(DataBuilderTest, ScriptComponentsTakeTheFieldsOfTheirScriptsClass)
{
    // The fixture starts the engine's runtime services; this test also needs the scripting
    // runtime, to look up the fields of a managed class. The scope is a local, so it stays up for
    // all the builds below.
    StartupScope scripting(StartupStep::ScriptingRuntime);
    ASSERT_TRUE(scripting.Succeeded());
    // The script object lives in the global managers and is named there by assembly, namespace and
    // class. The component in the scene refers to it across files.
    const std::string managers = R"({"objects": [
      {"name": "Scripts", "class": "QuarnManager", "fields": {
         "m_Scripts": [{"ref": "Commuter Script"}], "m_AssemblyNames": ["OmbraEngine.dll", "PlayerBootTests.dll"]}},
      {"name": "Commuter Script", "class": "QuarnScript", "fields": {
         "m_Name": "Commuter", "m_ExecutionOrder": 0,
         "m_PropertiesHash": {"bytes[0]": 0, "bytes[1]": 0, "bytes[2]": 0, "bytes[3]": 0, "bytes[4]": 0,
           "bytes[5]": 0, "bytes[6]": 0, "bytes[7]": 0, "bytes[8]": 0, "bytes[9]": 0, "bytes[10]": 0,
           "bytes[11]": 0, "bytes[12]": 0, "bytes[13]": 0, "bytes[14]": 0, "bytes[15]": 0},
         "m_ClassName": "Commuter", "m_Namespace": "PlayerBootTests", "m_AssemblyName": "PlayerBootTests.dll",
         "m_IsEditorScript": false}}]})";
    // Two patches in a row: the inner one adds the component to the game object's list, the outer
    // one replaces the closing bracket line with the new object and the bracket again. The script
    // reference gives a "file" because its target is in another data file; the anchor has none and
    // is found in the scene's own file.
    const std::string scene =
        Patched(Patched(kGoodScene, R"({"component": {"ref": "RootTransform"}})",
                        R"({"component": {"ref": "RootTransform"}}, {"component": {"ref": "Commuter"}})"),
                "\n]}", R"(,
  {"name": "Commuter", "class": "QuarnBehaviour", "fields": {
     "m_GameObject": {"ref": "Root"}, "m_Enabled": 1,
     "m_Script": {"ref": "Commuter Script", "file": "globalgamemanagers"}, "m_Name": "",
     "stops": 12, "line": "circle", "anchor": {"ref": "RootTransform"}}}
]})");
    struct Case
    {
        const char* name;
        std::string scene;
        const char* expected;  // null: the build succeeds
    };
    // The error rows patch the finished scene rather than kGoodScene, so each differs from the
    // accepted first row in one field of the script's class.
    const Case cases[] = {
        {"the class's fields", scene, nullptr},
        {"unknown field", Patched(scene, "\"stops\": 12", "\"stops\": 12, \"speed\": 3"),
         "Scenes/Main.json: Commuter: unknown field \"speed\""},
        {"missing field", Patched(scene, "\"line\": \"circle\", ", ""),
         "Scenes/Main.json: Commuter: missing field \"line\""},
        {"wrong type", Patched(scene, "\"stops\": 12", "\"stops\": \"many\""),
         "Scenes/Main.json: Commuter.stops: wrong type: expected an integer (int)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path assets = FreshFolder("assets");
        const fs::path out = FreshFolder("out");
        // The managers have to be part of the build, or the component's script reference would
        // have nothing to point to.
        WriteFile(assets / "Build.json", R"({"files": [{"output": "globalgamemanagers", "content": "Managers.json"}],
                                            "scenes": ["Scenes/Main.json"]})");
        WriteFile(assets / "Managers.json", managers);
        WriteFile(assets / "Scenes/Main.json", c.scene);
        ReportCapture capture;
        EXPECT_EQ(Build(assets, out), c.expected == nullptr);
        if (c.expected != nullptr)
        {
            // Exactly one such report: a repeated one would fail the row too.
            EXPECT_EQ(capture.Count(c.expected), 1);
        }
        else
        {
            // Comparing with an empty list, instead of testing for emptiness, makes a failure
            // print the unexpected messages.
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{});
        }
    }
}

// Builds the real assets folder twice into separate folders and compares the results byte for
// byte. Time stamps, addresses or an unstable order of a container in the output would show up
// here as a difference.
TEST_F(DataBuilderTest, TheSameContentGivesTheSameBytes)
{
    // The game's content is checked by the game's own code.
    StartupScope scripting(StartupStep::ScriptingRuntime);
    ASSERT_TRUE(scripting.Succeeded());
    const fs::path first = m_Folder / "first";
    const fs::path second = m_Folder / "second";
    // The last argument asks for the archive as well, which is why data.ombra3d is expected below.
    ASSERT_TRUE(Build(OMBRA_ASSETS_FOLDER, first, true));
    ASSERT_TRUE(Build(OMBRA_ASSETS_FOLDER, second, true));
    const std::vector<std::string> files = FilesIn(first);
    EXPECT_EQ(files, FilesIn(second));
    // Two builds that both wrote nothing would also be equal, so some files are required by name.
    for (const char* expected : {"globalgamemanagers", "level0", "data.ombra3d"})
        EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;
    for (const std::string& name : files)
        EXPECT_EQ(ReadFile(first / name), ReadFile(second / name)) << name;
}

TEST_F(DataBuilderTest, TemplatesListEveryFieldWithNullReferences)
{
    std::string text;
    // The template is asked for by class name alone, without any content folder. A reference is
    // written as null, which the content format reads as no object, so the text can serve as the
    // fields of a new object.
    ASSERT_TRUE(WriteContentTemplate("Transform", text));
    EXPECT_NE(text.find("\"m_GameObject\": null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"m_LocalScale\""), std::string::npos) << text;
    ReportCapture capture;
    // An unknown class gives false and exactly one report. The report names no file, since none is
    // involved here.
    EXPECT_FALSE(WriteContentTemplate("Locomotive", text));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "unknown class \"Locomotive\"");
}

// The built global managers and first scene load through the persistent
// manager, and the scene's references come back as the objects named.
TEST_F(DataBuilderTest, BuiltFilesLoadBack)
{
    const fs::path assets = m_Folder / "assets";
    const fs::path out = m_Folder / "out";
    WriteFile(assets / "Build.json", R"({"scenes": ["Scenes/Main.json"]})");
    WriteFile(assets / "Scenes/Main.json", kGoodScene);
    ASSERT_TRUE(Build(assets, out));

    // The objects carry no "pathID", so they are numbered from 1 in content order: the game object
    // is 1 and its transform 2. Get and InstanceID take the position in this list, not the path
    // id.
    const LoadedFile level(out / "level0", {1, 2});
    auto* root = level.Get<GameObject>(0);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Root");
    // An ASSERT, because the next line reads component 0, which must exist.
    ASSERT_EQ(root->GetComponentCount(), 1);
    // The reference written by name in the content has come back as the transform stored at path
    // id 2.
    EXPECT_EQ(root->GetComponentAtIndex(0).GetInstanceID(), level.InstanceID(1));
    // LoadedFile cleans up the object loader but not the objects it loaded, so the test destroys
    // them itself.
    DestroySingleObject(root);
}

// Every scene gets its shared-assets file: the objects of its shared-assets
// content and, at path id 1, the preload data listing them in content order;
// a scene without such content gets the preload data alone.
// A light written by the builder loads back with its settings, its record
// refreshed from them and from its transform.
TEST_F(DataBuilderTest, LightsAreBuiltAndLoadBackWithTheirSettings)
{
    const fs::path assets = m_Folder / "assets";
    const fs::path out = m_Folder / "out";
    // The light has to be entered in the game object's component list as well as added as an
    // object, because a component its game object does not list is refused by the consistency
    // check.
    std::string scene =
        Patched(kGoodScene, R"("m_Component": [{"component": {"ref": "RootTransform"}}])",
                R"("m_Component": [{"component": {"ref": "RootTransform"}}, {"component": {"ref": "Lamp"}}])");
    // Lamp becomes the third object of the scene and so gets path id 3. The values differ from one
    // another and are exact in binary, so the comparisons below can ask for equality.
    scene = Patched(scene, "\n]}", R"(,
  {"name": "Lamp", "class": "Light", "fields": {
     "m_GameObject": {"ref": "Root"}, "m_Enabled": 1, "m_Type": 0,
     "m_Color": {"r": 1, "g": 0.5, "b": 0.25, "a": 1}, "m_Intensity": 2, "m_Range": 7, "m_SpotAngle": 45,
     "m_Shadows": {"m_Type": 1, "m_Strength": 0.75}, "m_Cookie": null, "m_DrawHalo": true,
     "m_RenderMode": 1, "m_CullingMask": {"m_Bits": 5}}}
]})");
    WriteFile(assets / "Build.json", R"({"scenes": ["Scenes/Main.json"]})");
    WriteFile(assets / "Scenes/Main.json", scene);
    ASSERT_TRUE(Build(assets, out));

    // Path ids 1 and 3 are asked for, so the light is at index 1 of this list. The transform at id
    // 2 is loaded with the file without being named.
    const LoadedFile level(out / "level0", {1, 3});
    auto* light = level.Get<Light>(1);
    ASSERT_NE(light, nullptr);
    const SharedLightData& data = light->GetSharedData();
    // The stored m_Type of 0 is the spot light.
    EXPECT_EQ(data.type, kLightSpot);
    EXPECT_EQ(data.color, ColorRGBAf(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(data.intensity, 2.0f);
    EXPECT_EQ(data.range, 7.0f);
    EXPECT_EQ(data.spotAngle, 45.0f);
    EXPECT_EQ(data.shadows.type, 1);
    EXPECT_EQ(data.shadows.strength, 0.75f);
    EXPECT_TRUE(data.drawHalo);
    EXPECT_EQ(data.renderMode, kLightRenderModeImportant);
    EXPECT_EQ(data.cullingMask, 5u);
    // The position is no field of the light: it comes from the transform of the same game object,
    // which kGoodScene places at (1, 2, 3).
    EXPECT_EQ(data.GetPosition(), Vector3f(1, 2, 3));
    // The game object was not needed as a pointer above, so it is looked up by its instance id to
    // be destroyed.
    DestroySingleObject(InstanceIDToObject(level.InstanceID(0)));
}

// A second build description of the same assets folder builds its own data
// folder, its content paths read from the assets folder as the first's are;
// a description outside the folder is refused before anything is read.
TEST_F(DataBuilderTest, ASecondDescriptionBuildsItsOwnDataFromTheSameContent)
{
    const fs::path assets = m_Folder / "assets";
    WriteFile(assets / "Build.json", R"({"scenes": ["Scenes/Main.json"]})");
    // Lists the one scene twice to give this build another shape than the first. Its path is read
    // from the assets folder: there is no Demo/Scenes/Main.json that it could mean.
    WriteFile(assets / "Demo/Build.json", R"({"scenes": ["Scenes/Main.json", "Scenes/Main.json"]})");
    WriteFile(assets / "Scenes/Main.json", kGoodScene);
    ASSERT_TRUE(Build(assets, m_Folder / "main"));
    ASSERT_TRUE(Build(assets, m_Folder / "demo", false, "Demo/Build.json"));
    // The first description gives one level, the second two. Each level has a shared assets file
    // although neither description names any content for it.
    EXPECT_EQ(FilesIn(m_Folder / "main"), (std::vector<std::string>{"level0", "sharedassets0.assets"}));
    EXPECT_EQ(FilesIn(m_Folder / "demo"),
              (std::vector<std::string>{"level0", "level1", "sharedassets0.assets", "sharedassets1.assets"}));

    // One path climbs out of the folder and the other is absolute; both must be refused with the
    // path as it was given.
    for (const char* outside : {"../Build.json", "/etc/Build.json"})
    {
        ReportCapture capture;
        EXPECT_FALSE(Build(assets, m_Folder / "outside", false, outside)) << outside;
        EXPECT_TRUE(capture.Contains(std::string(outside) + ": (file): must be a path inside the assets folder"))
            << outside;
        // Not even the output folder may exist, so the refusal has to come before the builder
        // creates it.
        EXPECT_FALSE(fs::exists(m_Folder / "outside")) << outside;
    }
}

// Checks the generated preload data of two scenes, one with shared assets of its own and one
// without. Both entries use the same scene content, so the shared assets are what tells them
// apart.
TEST_F(DataBuilderTest, ScenesGetSharedAssetsWithTheirPreloadData)
{
    const fs::path assets = m_Folder / "assets";
    const fs::path out = m_Folder / "out";
    // Shows both forms of a scene entry: the object form with shared assets and the plain name.
    WriteFile(assets / "Build.json", R"({"scenes": [
        {"scene": "Scenes/Main.json", "sharedAssets": "Scenes/MainShared.json"}, "Scenes/Main.json"]})");
    WriteFile(assets / "Scenes/Main.json", kGoodScene);
    WriteFile(assets / "Scenes/MainShared.json", R"({"objects": [
        {"name": "Timetable", "class": "TextAsset", "fields": {"m_Name": "Timetable", "m_Script": "06:00 07:30", "m_PathName": ""}},
        {"name": "Fares", "class": "TextAsset", "fields": {"m_Name": "Fares", "m_Script": "2.80", "m_PathName": ""}}]})");
    ASSERT_TRUE(Build(assets, out));
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"level0", "level1", "sharedassets0.assets", "sharedassets1.assets"}));

    // The names of the listed assets in the order in which the preload data must hold them; empty
    // for the scene without shared content.
    struct Expected
    {
        const char* file;
        std::vector<std::string> assets;
    };
    for (const Expected& expected :
         {Expected{"sharedassets0.assets", {"Timetable", "Fares"}}, Expected{"sharedassets1.assets", {}}})
    {
        // Only the preload data's path id is asked for. The text assets are reached through its
        // list, which shows that the stored references lead to objects of this file.
        const LoadedFile shared(out / expected.file, {1});
        auto* preload = shared.Get<PreloadData>(0);
        ASSERT_NE(preload, nullptr) << expected.file;
        std::vector<std::string> names;
        for (const PPtr<Object>& asset : preload->m_Assets)
        {
            auto* text = dynamic_cast<TextAsset*>(InstanceIDToObject(asset.GetInstanceID()));
            ASSERT_NE(text, nullptr) << expected.file;
            names.emplace_back(text->GetName());
            // The name was copied before this, so the asset can go. The two files are loaded one
            // after the other, each by its own LoadedFile, and nothing of the first should be left
            // for the second.
            DestroySingleObject(text);
        }
        // Comparing the lists as a whole checks the order too: Timetable comes before Fares, as in
        // the content and unlike the alphabet.
        EXPECT_EQ(names, expected.assets) << expected.file;
        EXPECT_TRUE(preload->m_Dependencies.empty());
        DestroySingleObject(preload);
    }
}

TEST_F(DataBuilderTest, SceneEntryAndSharedAssetsErrorsAreNamed)
{
    // `build` is the text of Build.json and `shared` that of the shared assets content, which the
    // first row leaves empty because its error lies in Build.json itself.
    struct Case
    {
        const char* name;
        const char* build;
        const char* shared;
        const char* expected;
    };
    // The last two rows clash with something the builder generates. An object asks for path id 1,
    // where the preload data goes, and a "files" entry asks for sharedassets0.assets, which the
    // first scene gets by itself although its entry names no shared assets.
    const Case cases[] = {
        {"scene entry of the wrong shape", R"({"scenes": [{"scene": "Scenes/Main.json", "shared": "x"}]})", "",
         "Build.json: scenes[0]: must be a content file name or {\"scene\": name} with an optional \"sharedAssets\""},
        {"path id 1 is the preload data's",
         R"({"scenes": [{"scene": "Scenes/Main.json", "sharedAssets": "Scenes/Shared.json"}]})",
         R"({"objects": [{"name": "Fares", "class": "TextAsset", "pathID": 1,
             "fields": {"m_Name": "Fares", "m_Script": "", "m_PathName": ""}}]})",
         "Scenes/Shared.json: Fares.pathID: path id 1 is taken by \"PreloadData\""},
        {"a files entry for a scene's shared assets",
         R"({"files": [{"output": "sharedassets0.assets", "content": "Scenes/Shared.json"}],
             "scenes": ["Scenes/Main.json"]})",
         R"({"objects": []})",
         "Build.json: sharedassets0.assets (generated): a second content file for \"sharedassets0.assets\""},
    };
    for (const Case& c : cases)
    {
        const fs::path assets = FreshFolder("assets");
        const fs::path out = FreshFolder("out");
        WriteFile(assets / "Build.json", c.build);
        WriteFile(assets / "Scenes/Main.json", kGoodScene);
        // Written for each row, even where the description does not refer to it, so the loop needs
        // no special case.
        WriteFile(assets / "Scenes/Shared.json", c.shared);

        ReportCapture capture;
        EXPECT_FALSE(Build(assets, out)) << c.name;
        ASSERT_FALSE(capture.Reports().empty()) << c.name;
        EXPECT_EQ(capture.Reports()[0].message, c.expected) << c.name;
        // Out() is the folder that `out` names above.
        EXPECT_TRUE(FilesIn(Out()).empty()) << c.name;
    }
}
// A data file may sit in a folder of the data folder; a name that leaves it,
// is absolute or hidden is refused.
TEST_F(DataBuilderTest, OutputsStayInsideTheDataFolder)
{
    const fs::path assets = m_Folder / "assets";
    WriteFile(assets / "Extra.json", R"({"objects": [{"name": "Fares", "class": "TextAsset",
        "fields": {"m_Name": "Fares", "m_Script": "2.80", "m_PathName": ""}}]})");
    // In order: a path that climbs out, an absolute one, an empty part between two slashes, a part
    // starting with a dot, an empty last part and an empty name.
    const char* refused[] = {"../escape", "/absolute", "Resources//double", "Resources/.hidden", "Resources/", ""};
    for (const char* output : refused)
    {
        // The rows share this folder without emptying it in between. It stays empty as long as
        // each build fails cleanly, so a file left by one row would make the later ones fail too.
        const fs::path out = m_Folder / "refused";
        WriteFile(assets / "Build.json",
                  std::string(R"({"files": [{"output": ")") + output + R"(", "content": "Extra.json"}]})");
        ReportCapture capture;
        EXPECT_FALSE(Build(assets, out)) << output;
        // The report names the content file, since the output name is the very thing that is
        // wrong, and quotes the refused name, which may be empty.
        EXPECT_TRUE(capture.Contains(std::string("Build.json: Extra.json: \"") + output + "\" is not a data file name"))
            << output;
        // The place where "../escape" would have landed, seen from the output folder. The listing
        // of that folder below would not show it.
        EXPECT_FALSE(fs::exists(m_Folder / "escape"));
        EXPECT_TRUE(FilesIn(out).empty()) << output;
    }

    const fs::path out = m_Folder / "out";
    WriteFile(assets / "Build.json", R"({"files": [{"output": "Resources/extra", "content": "Extra.json"}]})");
    // The counterpart to the refused names: a single folder level is accepted, and the builder
    // creates the folder itself.
    ASSERT_TRUE(Build(assets, out));
    EXPECT_EQ(FilesIn(out / "Resources"), std::vector<std::string>{"extra"});
    // Nothing may be left in the builder's temporary folder. FilesIn gives an empty list for a
    // missing folder too, so the check holds whether the folder is removed or just emptied.
    EXPECT_EQ(FilesIn(out / ".databuild-tmp"), std::vector<std::string>{});
}

TEST_F(DataBuilderTest, CopiedFoldersReplaceTheirEarlierCopyAndStayInside)
{
    const fs::path assets = m_Folder / "assets";
    const fs::path out = m_Folder / "out";
    WriteFile(assets / "Service/Catalogue.json", "{}");
    WriteFile(assets / "Service/Images/a.png", "png");
    // Planted in the output before the build. A copy that merged into the existing folder would
    // keep this file and fail the listing below.
    WriteFile(out / "Service/Stale.json", "left by an earlier build");
    WriteFile(assets / "Build.json", R"({"copies": ["Service"]})");
    ASSERT_TRUE(Build(assets, out));
    // FilesIn lists folders as well as files, but does not go into them; the picture inside Images
    // is therefore read separately.
    EXPECT_EQ(FilesIn(out / "Service"), (std::vector<std::string>{"Catalogue.json", "Images"}));
    EXPECT_EQ(ReadFile(out / "Service/Images/a.png"), "png");

    // A Build.json and the report it must draw. A number in place of a name gets the same message
    // as a path that leaves the folder, while a missing folder is named as missing.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"copies": ["../outside"]})",
         "Build.json: copies[0]: must name a file or folder inside the content folder"},
        {R"({"copies": [3]})", "Build.json: copies[0]: must name a file or folder inside the content folder"},
        {R"({"copies": ["Missing"]})", "Build.json: copies[0]: \"Missing\" does not exist"},
        {R"({"copies": "Service"})", "Build.json: copies: must be an array"},
    };
    for (const auto& [build, message] : refused)
    {
        WriteFile(assets / "Build.json", build);
        ReportCapture capture;
        // Builds into a folder apart from `out`, where the copy made above would spoil the check
        // for emptiness.
        EXPECT_FALSE(Build(assets, m_Folder / "refused")) << build;
        EXPECT_TRUE(capture.Contains(message)) << build;
        EXPECT_TRUE(FilesIn(m_Folder / "refused").empty()) << build;
    }
}

// A 3x2 PNG: the picture's bottom row red, its top row blue, alpha 200.
std::string StripePNG()
{
    // Row 0 of an Image is its bottom row, and a pixel of this format takes four bytes. The rows
    // differ in colour, so a picture loaded upside down is noticed, and the alpha of 200 shows if
    // alpha is dropped or made opaque.
    Image image(3, 2, kTexFormatRGBA32);
    for (int x = 0; x < 3; ++x)
    {
        uint8_t* bottom = image.GetRowPtr(0) + x * 4;
        uint8_t* top = image.GetRowPtr(1) + x * 4;
        bottom[0] = 255, bottom[1] = 0, bottom[2] = 0, bottom[3] = 200;
        top[0] = 0, top[1] = 0, top[2] = 255, top[3] = 200;
    }
    dynamic_array<uint8_t> png;
    // EXPECT and not ASSERT, as the function returns a value. A failed encoding marks the test as
    // failed and the bytes are returned all the same.
    EXPECT_TRUE(EncodeImageToPNG(image, png));
    return std::string(png.begin(), png.end());
}

// Textures made from PNG files load back as the pixels of the picture (row 0
// its bottom), with the options asked for and the defaults otherwise.
TEST_F(DataBuilderTest, TexturesAreMadeFromPNGFiles)
{
    const fs::path assets = m_Folder / "assets";
    const fs::path out = m_Folder / "out";
    WriteFile(assets / "Build.json", R"({"files": [{"output": "textures.assets", "content": "Textures.json"}]})");
    // Sign sets each of its five options to something other than the default and Plain sets none,
    // so reading an option wrongly or ignoring it changes one of the two.
    WriteFile(assets / "Textures.json", R"({"objects": [
        {"name": "Sign", "class": "Texture2D", "image": "Textures/Stripe.png",
         "options": {"readable": true, "mipMaps": false, "wrapMode": 1, "filterMode": 0, "sRGB": false}},
        {"name": "Plain", "class": "Texture2D", "image": "Textures/Stripe.png"}]})");
    WriteFile(assets / "Textures/Stripe.png", StripePNG());
    ASSERT_TRUE(Build(assets, out));

    // No "pathID" is given, so Sign is 1 and Plain is 2, as in the content.
    const LoadedFile textures(out / "textures.assets", {1, 2});
    auto* sign = textures.Get<Texture2D>(0);
    auto* plain = textures.Get<Texture2D>(1);
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(plain, nullptr);

    EXPECT_STREQ(sign->GetName(), "Sign");
    EXPECT_EQ(sign->GetDataWidth(), 3);
    EXPECT_EQ(sign->GetDataHeight(), 2);
    EXPECT_EQ(sign->GetStoredTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(sign->CountMipmaps(), 1);
    EXPECT_TRUE(sign->IsReadable());
    EXPECT_EQ(sign->GetWrapMode(), 1);
    EXPECT_EQ(sign->GetFilterMode(), 0);
    EXPECT_EQ(sign->GetColorSpace(), 0);
    // Asked before the pixels are read, since a texture without its data in memory would give the
    // comparisons nothing to read.
    ASSERT_TRUE(sign->HasCPUData());
    const uint8_t* pixels = sign->GetTextureData()->GetData();
    const uint8_t bottomLeft[4] = {255, 0, 0, 200};
    const uint8_t topRight[4] = {0, 0, 255, 200};
    EXPECT_EQ(std::memcmp(pixels, bottomLeft, 4), 0);
    // Row 1, column 2 of a picture 3 wide is pixel 1 * 3 + 2 = 5, which starts at byte 20. This
    // counts on rows stored without padding, as a single level of this size has them here.
    EXPECT_EQ(std::memcmp(pixels + (1 * 3 + 2) * 4, topRight, 4), 0);

    // The defaults: mip levels, not readable, bilinear, repeat, sRGB.
    EXPECT_STREQ(plain->GetName(), "Plain");
    // 3x2 halves to 1x1, so the full chain has two levels.
    EXPECT_EQ(plain->CountMipmaps(), 2);
    EXPECT_FALSE(plain->IsReadable());
    EXPECT_EQ(plain->GetWrapMode(), 0);
    EXPECT_EQ(plain->GetFilterMode(), 1);
    EXPECT_EQ(plain->GetColorSpace(), 1);
    DestroySingleObject(sign);
    DestroySingleObject(plain);
}

// One object and one Stripe.png per row; the build has to fail with a report naming the object and
// the key at fault.
TEST_F(DataBuilderTest, ImageErrorsAreNamed)
{
    const std::string png = StripePNG();
    struct Case
    {
        const char* name;
        const char* object;
        // The bytes stored as Stripe.png, which need not be a PNG. The first row's object asks for
        // another file, so there the content does not matter.
        std::string file;  // Textures/Stripe.png
        const char* expected;
    };
    // The half file still starts with the PNG signature, so it passes as a PNG and fails later, in
    // decoding; "GIF89a..." is refused at the signature. The option rows tell an unknown name, a
    // number out of range and a number in place of a boolean apart.
    const Case cases[] = {
        {"missing file", R"({"name": "Sign", "class": "Texture2D", "image": "Textures/Missing.png"})", png,
         "Textures.json: Sign.image: \"Textures/Missing.png\" cannot be read: there is no such file"},
        {"not a PNG", R"({"name": "Sign", "class": "Texture2D", "image": "Textures/Stripe.png"})", "GIF89a...",
         "Textures.json: Sign.image: \"Textures/Stripe.png\" is not a PNG file"},
        {"cut short", R"({"name": "Sign", "class": "Texture2D", "image": "Textures/Stripe.png"})",
         png.substr(0, png.size() / 2), "Textures.json: Sign.image: \"Textures/Stripe.png\" could not be decoded"},
        {"not a texture", R"({"name": "Sign", "class": "TextAsset", "image": "Textures/Stripe.png"})", png,
         "Textures.json: Sign.image: only a Texture2D is made from an image"},
        {"image and fields", R"({"name": "Sign", "class": "Texture2D", "image": "Textures/Stripe.png", "fields": {}})",
         png, "Textures.json: Sign.image: must be a PNG file name, and the object has no \"fields\""},
        {"unknown option",
         R"({"name": "Sign", "class": "Texture2D", "image": "Textures/Stripe.png", "options": {"tint": 1}})", png,
         "Textures.json: Sign.options: unknown option \"tint\""},
        {"option out of range",
         R"({"name": "Sign", "class": "Texture2D", "image": "Textures/Stripe.png", "options": {"wrapMode": 2}})", png,
         "Textures.json: Sign.options.wrapMode: expected an integer from 0 to 1"},
        {"option of the wrong type",
         R"({"name": "Sign", "class": "Texture2D", "image": "Textures/Stripe.png", "options": {"readable": 1}})", png,
         "Textures.json: Sign.options.readable: wrong type: expected true or false"},
    };
    for (const Case& c : cases)
    {
        const fs::path assets = FreshFolder("assets");
        const fs::path out = FreshFolder("out");
        WriteContentBuild(assets, "textures.assets", "Textures.json", c.object);
        // Written after WriteContentBuild, which creates the description and the content file but
        // no pictures.
        WriteFile(assets / "Textures/Stripe.png", c.file);
        ExpectBuildFailure(c.name, assets, out, c.expected);
    }
}

// The GLSL case needs the shader to be compiled during the build; the other rows fail over the
// path, the class or the generated name map.
TEST_F(DataBuilderTest, ShaderErrorsAreNamedAndNothingIsWritten)
{
    const std::string good = "#pragma shader \"Test/Good\"\n#pragma subshader\n#pragma pass\n"
                             "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                             "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"
                             "#endif\n";
    std::string broken = good;
    // Swaps the nine characters of vec4(1.0) for a name that is not declared, without adding or
    // removing a line. Should the text no longer be there, replace throws.
    broken.replace(broken.find("vec4(1.0)"), 9, "missing");
    struct Case
    {
        const char* name;
        const char* object;
        std::string source;  // Shaders/Test.shader
        const char* expected;
    };
    // The rows with a good source show that the object is at fault. The one with a missing source
    // does write Test.shader, but its object names another file.
    const Case cases[] = {
        {"a GLSL error", R"({"name": "Test", "class": "Shader", "shader": "Shaders/Test.shader"})", broken,
         "Shaders.json: Test.shader: Shaders/Test.shader:10: 'missing' : undeclared identifier (fragment stage of "
         "pass '')"},
        {"a missing source", R"({"name": "Test", "class": "Shader", "shader": "Shaders/Missing.shader"})", good,
         "Shaders.json: Test.shader: Shaders/Missing.shader: cannot be read: there is no such file"},
        {"a path out of the content", R"({"name": "Test", "class": "Shader", "shader": "../Test.shader"})", good,
         "Shaders.json: Test.shader: only a Shader is made from a shader source, which must be a file inside the "
         "content folder, and the object has no \"fields\""},
        {"not a shader", R"({"name": "Test", "class": "TextAsset", "shader": "Shaders/Test.shader"})", good,
         "Shaders.json: Test.shader: only a Shader is made from a shader source, which must be a file inside the "
         "content folder, and the object has no \"fields\""},
        {"a name map of its own", R"({"name": "Map", "class": "ScriptMapper", "fields": {}})", good,
         "Shaders.json: Map: the shader name map is generated from the shaders of the build"},
    };
    for (const Case& c : cases)
    {
        const fs::path assets = FreshFolder("assets");
        const fs::path out = FreshFolder("out");
        WriteContentBuild(assets, "shaders.assets", "Shaders.json", c.object);
        WriteFile(assets / "Shaders/Test.shader", c.source);
        // Besides the message this checks that the output folder stayed empty.
        ExpectBuildFailure(c.name, assets, out, c.expected);
    }
}

TEST_F(DataBuilderTest, TheShaderNameMapListsEveryShaderOfTheBuild)
{
    const fs::path assets = m_Folder / "assets";
    WriteFile(assets / "Build.json", R"({"files": [
        {"output": "globalgamemanagers", "content": "Managers.json"},
        {"output": "shaders.assets", "content": "Shaders.json"}]})");
    // The managers' content is empty on purpose: the name map found below can only have been
    // generated by the build.
    WriteFile(assets / "Managers.json", R"({"objects": []})");
    WriteFile(assets / "Shaders.json", R"({"objects": [
        {"name": "Color", "class": "Shader", "shader": "Shaders/Unlit-Color.shader"},
        {"name": "Error", "class": "Shader", "shader": "Shaders/Internal-ErrorShader.shader"}]})");
    // fs::copy does not create the folder it copies into.
    fs::create_directories(assets / "Shaders");
    for (const char* file : {"Unlit-Color.shader", "Internal-ErrorShader.shader"})
        fs::copy(fs::path(OMBRA_ASSETS_FOLDER) / "Shaders" / file, assets / "Shaders" / file);
    ASSERT_TRUE(Build(assets, Out()));

    // Global manager 4 at path id 5, naming both shaders.
    const LoadedFile managers(Out() / "globalgamemanagers", {5});
    auto* map = managers.Get<ScriptMapper>(0);
    ASSERT_NE(map, nullptr);
    std::vector<std::string> names;
    // The names in the map are not those of the content objects, Color and Error, but the longer
    // ones expected below.
    for (const auto& [name, shader] : map->GetShaders().GetNameIndex())
        names.push_back(name.c_str());
    // The order is part of the comparison: Hidden comes before Unlit, the reverse of the content's
    // order, since the index is sorted by name.
    EXPECT_EQ(names, (std::vector<std::string>{"Hidden/InternalErrorShader", "Unlit/Color"}));
    DestroySingleObject(map);
}
}  // namespace data_builder_tests

namespace data_builder_tests
{
TEST_F(DataBuilderTest, AFontCarriesTheFileOfAnInstalledFamily)
{
    std::string fields;
    // The template supplies a complete set of fields for the class, so the test need not list them
    // and does not have to follow changes to them.
    ASSERT_TRUE(WriteContentTemplate("Font", fields));
    const fs::path assets = m_Folder / "assets";
    WriteContentBuild(assets, "fonts.assets", "Fonts.json",
                      R"({"name": "Sans", "class": "Font", "pathID": 2, "systemFont": "Liberation Sans", "fields": )" +
                          fields + "}");
    // Needs the family Liberation Sans to be installed on the machine that runs the test.
    ASSERT_TRUE(Build(assets, Out()));

    const LoadedFile fonts(Out() / "fonts.assets", {2});
    auto* font = fonts.Get<TextRendering::Font>(0);
    ASSERT_NE(font, nullptr);
    // The expected bytes are read from the file that the engine's own font search finds for the
    // family, so the test does not depend on where a system keeps its fonts.
    const std::string expected = ReadFile(FindSystemFont("Liberation Sans", false, 0).path.c_str());
    const dynamic_array<char>& data = font->GetImpl().m_FontData;
    EXPECT_EQ(std::string(data.begin(), data.end()), expected);
    DestroySingleObject(font);
}

TEST_F(DataBuilderTest, AFontFamilyThatIsNotInstalledFailsTheBuild)
{
    std::string fields;
    ASSERT_TRUE(WriteContentTemplate("Font", fields));
    struct Case
    {
        const char* name;
        std::string object;
        const char* expected;
    };
    // The first row takes the fields from the template, so the family is what is wrong with it.
    // The second gives empty fields: the report about the class has to come even though the
    // object's own fields are missing.
    const Case cases[] = {
        {"a missing family",
         R"({"name": "Sans", "class": "Font", "systemFont": "No Such Family Anywhere", "fields": )" + fields + "}",
         "Fonts.json: Sans.systemFont: the font family \"No Such Family Anywhere\" is not installed (fontconfig finds "
         "no font of that family)"},
        {"not a font", R"({"name": "Text", "class": "TextAsset", "systemFont": "Liberation Sans", "fields": {}})",
         "Fonts.json: Text.systemFont: only a Font takes the family name of a system font"},
    };
    for (const Case& c : cases)
    {
        const fs::path assets = FreshFolder("assets");
        WriteContentBuild(assets, "fonts.assets", "Fonts.json", c.object);
        // Out() is not emptied between the rows; it stays empty because each build has to fail
        // without leaving a file.
        ExpectBuildFailure(c.name, assets, Out(), c.expected);
    }
}
}  // namespace data_builder_tests
