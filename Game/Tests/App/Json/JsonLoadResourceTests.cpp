// JsonAccess::LoadResource: data files by path (inside the data and
// persistent folders only, byte-order marks, a missing file) and engine text
// resources by name (none, one that is unloaded after use, one whose text
// fails to parse).

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDataFiles.h"
#include "Game/Tests/Support/JsonTestSupport.h"
#include "Platform/Quarn/IO/IOException.h"

namespace GameTests::json_load_resource_tests
{

using Game::JsonAccess;
using quarn::Ref;
using quarn::testing::TemporaryFolder;

// Each test gets its own three folders: data_ and persistent_ are made known to the engine double,
// while elsewhere_ stands for any place that LoadResource must refuse.
class JsonLoadResource : public ::testing::Test
{
protected:
    JsonLoadResource()
    {
        // The double keeps its state in statics shared by all tests, so it is cleared before the
        // paths are set. The folder members are already built when this body runs.
        EngineDouble::Reset();
        EngineDouble::s_DataPath = data_.Path() + "/Data";
        EngineDouble::s_PersistentDataPath = persistent_.Path();
        std::filesystem::create_directories(EngineDouble::s_DataPath);
    }
    // A destructor body runs before the members are destroyed, so the double lets go of the paths
    // while the folders still exist.
    ~JsonLoadResource() override { EngineDouble::Reset(); }

    // Turns a result or an exception into one text, so that a row needs a single comparison.
    // Wrappers are described through their inner table or list, and a null falls through to
    // "null". An error without a marker comes back as its message, which then shows in the
    // failure.
    std::string Load(const std::string& name)
    {
        try
        {
            Ref<quarn::Object> value = JsonAccess::LoadResource(quarn::Str(name));
            if (auto table = quarn::As<Game::JsonDict>(value))
                return "dict " + Describe(table->table);
            if (auto list = quarn::As<Game::JsonList>(value))
                return "list " + Describe(list->list);
            return Describe(value);
        }
        catch (const quarn::ManagedException& e)
        {
            if (e.Is<quarn::UnauthorizedAccessException>())
                return "!denied";
            if (e.Is<quarn::FileNotFoundException>())
                return "!not found";
            if (e.Is<quarn::EndOfStreamException>())
                return "!end of text";
            if (e.Is<quarn::IOException>() && std::string(e.what()).find(" is not a regular file") != std::string::npos)
                return "!not a file";
            return e.what();
        }
    }

    TemporaryFolder data_;
    TemporaryFolder persistent_;
    TemporaryFolder elsewhere_;
};

TEST_F(JsonLoadResource, ReadsDataFilesInsideTheDataAndPersistentFoldersOnly)
{
    // The suffix decides the route: the names in this test end in ".json" and are read as files,
    // while those in the resource test have no suffix.
    static_assert(Game::JsonDataFiles::kDataFileSuffix == ".json");
    data_.Write("Data/Maps/london.json", "\xEF\xBB\xBF{\"name\":\"London\"}");
    // The length is given because the text holds zero bytes. An octal escape takes three digits at
    // most, so "\0001" is a zero and then '1', which makes the UTF-16LE form of [1] after its
    // mark.
    persistent_.Write("profile.json", std::string("\xFF\xFE[\0001\000]\000", 8));
    elsewhere_.Write("secret.json", "{\"secret\":1}");
    // The link lies inside the data folder but leads out of it, so a check on the spelled path
    // alone would let "link/secret.json" through.
    std::filesystem::create_directory_symlink(elsewhere_.Path(), data_.File("Data/link"));
    // Opening a FIFO for reading waits for a writer, so the loader has to find out the kind of
    // file before it opens one.
    ASSERT_EQ(mkfifo(data_.File("Data/fifo.json").c_str(), 0600), 0);
    std::filesystem::create_directory(data_.File("Data/folder.json"));

    struct Row
    {
        std::string name;
        const char* expected;
    };
    // "Data/../Data-not/x.json" becomes a sibling whose path begins with the same characters as
    // the data folder, so a bare prefix comparison would accept it. It does not exist either, yet
    // the answer is denial and not "not found".
    const Row rows[] = {
        {"Maps/london.json", R"(dict {"name":"London"})"},
        {data_.File("Data/Maps/london.json"), R"(dict {"name":"London"})"},
        {data_.File("Data/Maps/../Maps/./london.json"), R"(dict {"name":"London"})"},
        {persistent_.File("profile.json"), "list [1]"},
        {"Maps/paris.json", "!not found"},
        {"../../" + std::filesystem::path(elsewhere_.Path()).filename().string() + "/secret.json", "!denied"},
        {elsewhere_.File("secret.json"), "!denied"},
        {"link/secret.json", "!denied"},
        {data_.File("Data/../Data-not/x.json"), "!denied"},
        {"fifo.json", "!not a file"},
        {"folder.json", "!not a file"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Load(row.name), row.expected);
    }
}

TEST_F(JsonLoadResource, LoadsEngineTextResourcesAndUnloadsThemAfterUse)
{
    EngineDouble::s_TextResources["Data/themes"] = R"({"default":"day"})";
    EngineDouble::s_TextResources["Data/broken"] = "[1,";

    EXPECT_EQ(Load("Data/missing"), "null");
    EXPECT_EQ(EngineDouble::s_UnloadedAssets, 0);
    EXPECT_EQ(Load("Data/themes"), R"(dict {"default":"day"})");
    EXPECT_EQ(EngineDouble::s_UnloadedAssets, 1);
    // A parse error leaves the asset loaded, as the error passes to the caller.
    EXPECT_EQ(Load("Data/broken"), "!end of text");
    // Still 1 from the themes load, as the count is not cleared between the loads of one test.
    EXPECT_EQ(EngineDouble::s_UnloadedAssets, 1);
}

}  // namespace GameTests::json_load_resource_tests
