// Text assets made from files, and checked by the program's own code;
// objects offered as resources through the resource manager's container,
// copies into another place of the data folder (the streaming-assets folder
// of atlas pages), and content the build generated, named under
// "Generated/".

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Scripting/Assets/TextAsset.h"
#include "Tools/DataBuilder/Tests/DataBuilderTestSupport.h"

namespace resource_content_tests
{
namespace fs = std::filesystem;
using namespace data_builder_test;

// The resource manager has path id 13, and the tests use that number to find it after loading.
// Both of its lists start empty, so an entry seen in the container later was put there by the
// build.
const char* kManagers = R"({"objects": [{"name": "ResourceManager", "class": "ResourceManager", "pathID": 13,
    "fields": {"m_Container": [], "m_DependentAssets": []}}]})";

// Binary bytes, a zero among them: a page image is no text.
const std::string kPageBytes("\x89PNG\0\x01\x02", 7);

// Gives the tests one content folder with text, binary, linked and nested files. A test varies
// only Build.json and Atlases.json, so what a case reports comes from those two texts, or from
// files the test writes afterwards.
class ResourceContentTest : public DataBuilderTest
{
protected:
    // Takes the whole text of Build.json and of Atlases.json, writes them with the fixed files
    // around them, and returns the content folder to build from. Whether Atlases.json is read at
    // all depends on the build text naming it.
    fs::path WriteContent(const std::string& build, const std::string& resources)
    {
        const fs::path assets = m_Folder / "assets";
        // The tests call this several times in one run. Without the removal, the link creations
        // below would throw because the links already exist, and files written for one case would
        // still be there for the next.
        fs::remove_all(assets);
        WriteFile(assets / "Build.json", build);
        WriteFile(assets / "Project/Managers.json", kManagers);
        WriteFile(assets / "Atlases.json", resources);
        WriteFile(assets / "Built/Sprites.json", R"({"frames": {}})");
        // The constant is built with an explicit length of 7: four bytes, the zero, and two more.
        // A string made from the bare literal would end at the zero and hold only four.
        WriteFile(assets / "Built/Sprites.png", kPageBytes);
        WriteFile(assets / "Built/Sprites.rle", "pixels");
        // Links that lead out of the content folder, and one that stays in it.
        fs::create_symlink("/etc/passwd", assets / "Built/Passwd.txt");
        // The links below need this folder, since creating a link makes no parent folders.
        fs::create_directories(assets / "Locales");
        WriteFile(assets / "Locales/en.txt", "hello");
        // This link sits beside an ordinary file in a real folder. Copying "Locales" must
        // therefore be refused because of something found in the folder, not because of the
        // folder's own path.
        fs::create_symlink("/etc/passwd", assets / "Locales/fr.txt");
        // Here the folder itself is the link, so the refusal names "System" and not a file in it.
        fs::create_directory_symlink("/etc", assets / "System");
        // A relative link target is resolved from the link's own folder, so reading
        // Built/Alias.json gives the bytes of Built/Sprites.json.
        fs::create_symlink("Sprites.json", assets / "Built/Alias.json");
        return assets;
    }
};

// A complete build: the managers file holds the resource manager that objects with a "resource"
// path need, and the copy changes both the folder and the name of its file. The failure tests
// reuse it when only the object list should be at fault.
const char* kBuild = R"({"files": [
    {"output": "globalgamemanagers", "content": "Project/Managers.json"},
    {"output": "resources.assets", "content": "Atlases.json"}],
    "copies": [{"from": "Built/Sprites.rle", "to": "Raw/Atlases/Sprites@2x.rle"}]})";

// (Built/Alias.json is a link to a file beside it: links that stay inside the
// content folder are followed.)
TEST_F(ResourceContentTest, TextAssetsFromFilesAreOfferedAsResources)
{
    // The three assets differ in what they prove. The first reads its text through a link, the
    // second carries bytes that are no text, and "Hidden" has no "resource", so it must not appear
    // in the container.
    const fs::path assets = WriteContent(kBuild, R"({"objects": [
        {"name": "Sprites@2x", "class": "TextAsset", "text": "Built/Alias.json", "resource": "Atlases/Sprites@2x"},
        {"name": "Sprites@2x.bytes", "class": "TextAsset", "text": "Built/Sprites.png",
         "resource": "Atlases/Sprites@2x.bytes"},
        {"name": "Hidden", "class": "TextAsset", "text": "Built/Sprites.json"}]})");
    ASSERT_TRUE(Build(assets, Out()));
    EXPECT_EQ(ReadFile(Out() / "Raw/Atlases/Sprites@2x.rle"), "pixels");

    // The loader must exist before the first GetPersistentObjectLoader call below, and it is
    // cleaned up only after the loaded objects are destroyed.
    InitPersistentObjectLoader();
    const core::string managers((Out() / "globalgamemanagers").string().c_str());
    // The files are registered under their full paths, so each later lookup by path and path id
    // has to use exactly these strings. The short name "resources.assets" is a different key.
    GetPersistentObjectLoader()->LoadWholeFileAndAwake(managers);
    GetPersistentObjectLoader()->LoadWholeFileAndAwake(core::string((Out() / "resources.assets").string().c_str()));
    // The cast gives null both when there is no object at path id 13 and when it is of another
    // class, so the one assertion below covers both.
    auto* resources = dynamic_cast<ResourceManager*>(
        InstanceIDToObject(GetPersistentManager()->GetInstanceIDFromPathAndFileID(managers, 13)));
    ASSERT_NE(resources, nullptr);

    // The paths to look up are in lower case although the content spells them "Atlases/...", while
    // the object names keep their case. The bytes are a std::string and not a C string, so that
    // the page's zero byte survives.
    struct Expected
    {
        const char* path;
        const char* name;
        std::string bytes;
    };
    // The first row expects the content of Sprites.json because its asset names the link
    // Alias.json.
    const Expected expected[] = {
        {"atlases/sprites@2x", "Sprites@2x", R"({"frames": {}})"},
        {"atlases/sprites@2x.bytes", "Sprites@2x.bytes", kPageBytes},
    };
    // Three assets were built and two have a resource path, so "Hidden" accounts for the
    // difference.
    EXPECT_EQ(resources->GetContainer().size(), 2u);
    for (const Expected& e : expected)
    {
        const ResourceManager::Range range = resources->GetPathRange(e.path);
        ASSERT_EQ(range.second - range.first, 1) << e.path;
        // The entry names its object by data file and path id; the test
        // loaded that file under its full path.
        FileAndPathID stored;
        // Turns the container's reference back into a file index and a path id. The path id is
        // what links the entry to the object loaded under the full path.
        ASSERT_TRUE(GetPersistentManager()->InstanceIDToFileAndPathID(range.first->second.GetInstanceID(), stored));
        EXPECT_EQ(std::string(GetPersistentManager()->GetPathName(stored.serializedFileIndex).c_str()),
                  "resources.assets");
        // The same path id is now looked up under the full path, which reaches the object that was
        // really loaded and awakened above.
        auto* text = dynamic_cast<TextAsset*>(InstanceIDToObject(GetPersistentManager()->GetInstanceIDFromPathAndFileID(
            core::string((Out() / "resources.assets").string().c_str()), stored.pathID)));
        ASSERT_NE(text, nullptr) << e.path;
        EXPECT_EQ(std::string(text->GetName()), e.name);
        // The text is compared with its stored size. Built from c_str() alone, the string for the
        // page would stop at the zero after four bytes and lose the other three.
        EXPECT_EQ(std::string(text->GetScriptText().c_str(), text->GetScriptText().size()), e.bytes) << e.path;
    }
    // Destroys what the two loads created, listing the path ids of each file instead of naming
    // objects, so assets added to the content above are covered too. This has to come before the
    // loader's cleanup.
    for (const char* name : {"globalgamemanagers", "resources.assets"})
    {
        const core::string file((Out() / name).string().c_str());
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        GetPersistentManager()->GetAllFileIDs(file, pathIDs);
        for (int64_t pathID : pathIDs)
            DestroySingleObject(
                InstanceIDToObject(GetPersistentManager()->GetInstanceIDFromPathAndFileID(file, pathID)));
    }
    CleanupPersistentObjectLoader();
}

TEST_F(ResourceContentTest, BadTextResourceAndCopyEntriesAreNamed)
{
    // "objects" is only the JSON array of the object list; the loop below wraps it. "expected" is
    // null where the case gives no message text.
    struct Case
    {
        const char* name;
        std::string build;
        const char* objects;
        const char* expected;
    };
    // The cases about copies have an empty object list and no managers file, so that the copy
    // entry is the only thing that can fail. A path with ".." gets the general message about the
    // entry's form, while a link has an acceptable path and gets the message about where it leads.
    // "Atlases/A" and "atlases/a" collide because resource paths are compared without case and
    // both assets have the same class.
    const Case cases[] = {
        {"text of another class", kBuild, R"([{"name": "Page", "class": "Texture2D", "text": "Built/Sprites.json"}])",
         "Atlases.json: Page.text: only a TextAsset is made from a file, which must be inside the content folder, "
         "and the object has no \"fields\""},
        {"text outside the content", kBuild, R"([{"name": "Page", "class": "TextAsset", "text": "../secret"}])",
         "Atlases.json: Page.text: only a TextAsset is made from a file, which must be inside the content folder, "
         "and the object has no \"fields\""},
        {"missing text file", kBuild, R"([{"name": "Page", "class": "TextAsset", "text": "Built/None.json"}])",
         nullptr},
        {"one resource path twice (case aside)", kBuild,
         R"([{"name": "A", "class": "TextAsset", "text": "Built/Sprites.json", "resource": "Atlases/A"},
             {"name": "B", "class": "TextAsset", "text": "Built/Sprites.json", "resource": "atlases/a"}])",
         "Atlases.json: B.resource: \"atlases/a\" is also the resource path of \"A\", of the same class"},
        {"empty resource path", kBuild,
         R"([{"name": "A", "class": "TextAsset", "text": "Built/Sprites.json", "resource": ""}])",
         "Atlases.json: A.resource: must be a non-empty resource path"},
        {"resources without a resource manager",
         R"({"files": [{"output": "resources.assets", "content": "Atlases.json"}]})",
         R"([{"name": "A", "class": "TextAsset", "text": "Built/Sprites.json", "resource": "a"}])",
         "Build.json: resources: objects are offered as resources, but \"globalgamemanagers\" has no "
         "ResourceManager"},
        {"a copy that leaves the data folder",
         R"({"files": [{"output": "resources.assets", "content": "Atlases.json"}],
             "copies": [{"from": "Built/Sprites.rle", "to": "../Raw/x.rle"}]})",
         "[]",
         "Build.json: copies[0]: must name a file or folder inside the content folder, or be {\"from\": that, "
         "\"to\": a path inside the data folder}"},
        {"a text linked out of the content", kBuild,
         R"([{"name": "Page", "class": "TextAsset", "text": "Built/Passwd.txt"}])",
         "Atlases.json: Page.text: \"Built/Passwd.txt\" cannot be read: it leads outside the content folder through a "
         "symbolic link"},
        {"a copied file linked out of the content",
         R"({"files": [{"output": "resources.assets", "content": "Atlases.json"}],
             "copies": [{"from": "Built/Passwd.txt", "to": "Raw/x.rle"}]})",
         "[]",
         "Build.json: copies[0]: \"Built/Passwd.txt\" cannot be copied: it leads outside the content folder through "
         "a symbolic link"},
        {"a copied folder with a link out of the content",
         R"({"files": [{"output": "resources.assets", "content": "Atlases.json"}], "copies": ["Locales"]})", "[]",
         "Build.json: copies[0]: \"Locales\" cannot be copied: fr.txt in it leads outside the content folder through "
         "a symbolic link"},
        {"a copied folder linked out of the content",
         R"({"files": [{"output": "resources.assets", "content": "Atlases.json"}], "copies": ["System"]})", "[]",
         "Build.json: copies[0]: \"System\" cannot be copied: it leads outside the content folder through a "
         "symbolic link"},
        {"a copy of a missing file",
         R"({"files": [{"output": "resources.assets", "content": "Atlases.json"}],
             "copies": [{"from": "Built/None.rle", "to": "Raw/x.rle"}]})",
         "[]", "Build.json: copies[0]: \"Built/None.rle\" does not exist"},
    };
    for (const Case& c : cases)
    {
        // The first piece is made a std::string because two C strings cannot be joined with +.
        const fs::path assets = WriteContent(c.build, std::string(R"({"objects": )") + c.objects + "}");
        ExpectBuildFailure(c.name, assets, Out(), c.expected);
    }
}

// A text asset's "check" names a static method of the managed code (here
// the game's own, which this program links) that accepts or refuses the text.
TEST_F(ResourceContentTest, TextAssetsPassTheChecksTheyName)
{
    // The form is the assembly in brackets, then the class with its namespace, then the method
    // after "::". The JSON quotes are not part of it and are added where it is used.
    const char* locale = "[Game.dll]Game.ContentChecks::CheckLocaleTable";
    // The text path is put between quotes here, but the check is inserted as raw JSON, so callers
    // bring their own quotes. That lets one case pass the number 5 instead of a string.
    auto objects = [](const std::string& text, const std::string& check) {
        return R"({"objects": [{"name": "Table", "class": "TextAsset", "text": ")" + text +
               R"(", "resource": "Locales/x", "check": )" + check + "}]}";
    };
    // Has to run after WriteContent, which empties the folder. Bad.json is complete JSON with a
    // value the check refuses, whereas Cut.json lacks its closing brace, so that parsing it raises
    // an exception.
    auto write = [&](const fs::path& assets) {
        WriteFile(assets / "Built/Good.json", R"({"id": "en", "texts": {"Play": "Play"}})");
        WriteFile(assets / "Built/Bad.json", R"({"id": "en", "pluralRule": "Dual", "texts": {}})");
        WriteFile(assets / "Built/Cut.json", R"({"id": "en")");
    };
    {
        // This case must come before the scripting runtime is started below. The text is a good
        // one, so the missing runtime is the only reason to fail.
        const fs::path assets = WriteContent(kBuild, objects("Built/Good.json", std::string("\"") + locale + "\""));
        write(assets);
        ExpectBuildFailure("no managed runtime", assets, Out(),
                           "Atlases.json: Table.check: the check needs the managed runtime, which is not started");
    }
    // Lives until the end of the test, so all the builds below run with the managed runtime
    // started.
    StartupScope scripting(StartupStep::ScriptingRuntime);
    ASSERT_TRUE(scripting.Succeeded());
    {
        const fs::path assets = WriteContent(kBuild, objects("Built/Good.json", std::string("\"") + locale + "\""));
        write(assets);
        // Created after the content is written, so it covers just the build. An accepted text must
        // leave no report at all, which the build's success alone would not show.
        ReportCapture capture;
        EXPECT_TRUE(Build(assets, Out()));
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{});
    }
    struct Case
    {
        const char* name;
        std::string text;
        std::string check;
        const char* expected;
    };
    // In the "refused" case the words after the file name are the check's own answer. Parse serves
    // two cases: on Cut.json it raises, and on Good.json it returns something that is no text,
    // which also counts as a refusal. A missing method, a wrong signature and an unknown assembly
    // share one message, while a name of the wrong form gets another.
    const Case cases[] = {
        {"refused", "Built/Bad.json", std::string("\"") + locale + "\"",
         "Atlases.json: Table.check: [Game.dll]Game.ContentChecks::CheckLocaleTable refuses \"Built/Bad.json\": The "
         "locale \"en\" gives \"Dual\" as its pluralRule, which is no such member name"},
        {"the check raises", "Built/Cut.json", R"("[Game.dll]Game.JsonAccess::Parse")",
         "Atlases.json: Table.check: [Game.dll]Game.JsonAccess::Parse refuses \"Built/Cut.json\": the check raised "
         "EndOfStreamException"},
        {"an answer that is no text", "Built/Good.json", R"("[Game.dll]Game.JsonAccess::Parse")",
         "Atlases.json: Table.check: [Game.dll]Game.JsonAccess::Parse refuses \"Built/Good.json\": the check's "
         "answer is no text"},
        {"no such method", "Built/Good.json", R"("[Game.dll]Game.ContentChecks::CheckNothing")",
         "Atlases.json: Table.check: \"[Game.dll]Game.ContentChecks::CheckNothing\" is no static method of the "
         "program taking one text"},
        {"a method of another signature", "Built/Good.json", R"("[Game.dll]Game.LocaleInfo::IsLatinLetter")",
         "Atlases.json: Table.check: \"[Game.dll]Game.LocaleInfo::IsLatinLetter\" is no static method of the "
         "program taking one text"},
        {"no such assembly", "Built/Good.json", R"("[Elsewhere.dll]Game.ContentChecks::CheckLocaleTable")",
         "Atlases.json: Table.check: \"[Elsewhere.dll]Game.ContentChecks::CheckLocaleTable\" is no static method "
         "of the program taking one text"},
        {"no assembly named", "Built/Good.json", R"("Game.ContentChecks::CheckLocaleTable")",
         "Atlases.json: Table.check: must name a managed static method as \"[Assembly]Namespace.Class::Method\""},
        {"no method named", "Built/Good.json", R"("[Game.dll]Game.ContentChecks")",
         "Atlases.json: Table.check: must name a managed static method as \"[Assembly]Namespace.Class::Method\""},
        {"not a text", "Built/Good.json", "5",
         "Atlases.json: Table.check: must name a managed static method as \"[Assembly]Namespace.Class::Method\""},
    };
    // The accepted build above left its data here; the failing cases must start without it.
    fs::remove_all(Out());
    for (const Case& c : cases)
    {
        const fs::path assets = WriteContent(kBuild, objects(c.text, c.check));
        write(assets);
        ExpectBuildFailure(c.name, assets, Out(), c.expected);
    }
}

TEST_F(ResourceContentTest, ContentUnderGeneratedIsReadFromTheGeneratedFolder)
{
    // Both kinds of copy entry are used: one with "from" and "to", and a bare string, which keeps
    // its path in the data folder.
    const char* build = R"({"files": [
        {"output": "globalgamemanagers", "content": "Project/Managers.json"},
        {"output": "fontfaces.assets", "content": "Generated/Fonts/Fonts.json"}],
        "copies": [{"from": "Generated/Fonts/Raw", "to": "Raw/Fonts"}, "Extra.txt"]})";
    // Atlases.json is not named by this build, so its text does not matter here.
    const fs::path assets = WriteContent(build, "{}");
    // A folder of that name among the content is not what is read.
    WriteFile(assets / "Generated/Fonts/Raw/Pages-0@2x.rle", "stale");
    WriteFile(assets / "Extra.txt", "extra");
    const fs::path generated = m_Folder / "generated";
    // The "Generated/" prefix stands for the generated folder itself, so
    // "Generated/Fonts/Fonts.json" is Fonts/Fonts.json in it. Paths inside a generated content
    // file, such as "text" below, still carry the prefix.
    WriteFile(generated / "Fonts/Fonts.json", R"({"objects": [{"name": "Fonts/Face@2x", "class": "TextAsset",
        "text": "Generated/Fonts/Text/Face@2x.fnt", "resource": "Fonts/Face@2x"}]})");
    WriteFile(generated / "Fonts/Text/Face@2x.fnt", "common lineHeight=10");
    WriteFile(generated / "Fonts/Raw/Pages-0@2x.rle", "pages");

    // The same options serve three builds; only the generated folder is changed, before the last
    // one.
    DataBuildOptions options;
    options.assetsFolder = assets.string();
    options.outputFolder = Out().string();
    options.generatedFolder = generated.string();
    ASSERT_TRUE(BuildPlayerData(options));
    // "pages" comes from the generated folder. The file of the same path among the content holds
    // "stale", so the text shows which one was read.
    EXPECT_EQ(ReadFile(Out() / "Raw/Fonts/Pages-0@2x.rle"), "pages");
    EXPECT_TRUE(fs::exists(Out() / "fontfaces.assets"));
    // Generated files are shared with the data folder (one file system
    // here), the sources' files are copied: nothing done to a data folder
    // reaches the assets.
    EXPECT_TRUE(fs::equivalent(Out() / "Raw/Fonts/Pages-0@2x.rle", generated / "Fonts/Raw/Pages-0@2x.rle"));
    EXPECT_EQ(ReadFile(Out() / "Extra.txt"), "extra");
    // The content is equal but the two paths must not name the same file, or a write to the data
    // folder would change the source.
    EXPECT_FALSE(fs::equivalent(Out() / "Extra.txt", assets / "Extra.txt"));
    // The generator replaces its files: the data folder keeps what it was
    // built with until the next build.
    fs::remove(generated / "Fonts/Raw/Pages-0@2x.rle");
    // Since the old file was removed first, this creates a new one and the data folder keeps the
    // old bytes. Writing into the existing file would have changed both, because the two paths
    // named one file.
    WriteFile(generated / "Fonts/Raw/Pages-0@2x.rle", "new pages");
    EXPECT_EQ(ReadFile(Out() / "Raw/Fonts/Pages-0@2x.rle"), "pages");
    // This builds over the existing output without clearing it, so the older shared file must be
    // replaced.
    ASSERT_TRUE(BuildPlayerData(options));
    EXPECT_EQ(ReadFile(Out() / "Raw/Fonts/Pages-0@2x.rle"), "new pages");

    // Without the generated folder the paths are the content's own: there
    // is no content file there.
    fs::remove_all(Out());
    // The output was cleared just before, so anything found there at the end would come from this
    // build.
    options.generatedFolder.clear();
    ReportCapture capture;
    EXPECT_FALSE(BuildPlayerData(options));
    const std::vector<std::string> messages = capture.Messages();
    ASSERT_FALSE(messages.empty());
    // A search from position 0 backwards can match only at the start, so this tests the beginning
    // of the message and leaves its remaining words open.
    EXPECT_EQ(messages[0].rfind("Generated/Fonts/Fonts.json: (file): cannot be read", 0), 0u) << messages[0];
    // The content does have a Generated/Fonts/Raw folder that could be copied, so its absence here
    // shows that a failed build leaves no copies behind.
    EXPECT_FALSE(fs::exists(Out() / "Raw"));
}

}  // namespace resource_content_tests
