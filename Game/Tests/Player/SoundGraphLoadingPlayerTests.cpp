// The sound library reading its graph definitions from the player's text
// resources: parents before children, broken definitions reported by name
// and skipped while the others load, and the start of a director whose
// library finds no bank component for the output rate.

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace sound_graph_loading_player_tests
{
using namespace GameTests;
using quarn::Ref;
namespace OE = OmbraEngine;

// The definitions offered under the library's resource names: a base graph,
// its child, and definitions that are broken in each way a file can be.
const std::vector<std::pair<std::string, std::string>> kDefinitions = {
    {"base", R"({"name": "base", "variables": {"soft": 0.25},
                 "nodes": [{"name": "bass", "rate": 4, "pattern": {"kinds": "PassengerAdded"}}]})"},
    {"demo", R"({"name": "demo", "parent": "base", "nodes": [{"name": "bass", "level": 0.5}]})"},
    {"menu", R"({"name": "menu", "nodes": [)"},
    {"tutorial", R"([1, 2])"},
    {"map01", R"({"name": "map01", "nodes": [{"pattern": {"kinds": 3}}]})"},
    {"map02", R"({"nodes": []})"},
    {"map03", R"({"name": "map\u00zz", "nodes": []})"},
    {"map04", R"({"name": "map04", "parent": "demo", "activate": true, "nodes": [{"kind": "Nothing"}]})"},
    {"map05", R"({"name": "late", "parent": "map20"})"},
};

// Turns the definition table into two linked pieces of player content: a JSON file per definition,
// and an object list whose TextAsset entries point at those files. The files row is a JSON
// fragment that ends in a comma, so it can only be used inside a longer list.
player_test_data::ExtraContent GraphContent()
{
    player_test_data::ExtraContent content;
    std::string objects;
    for (const auto& [name, text] : kDefinitions)
    {
        const std::string file = "Audio/Graphs/" + name + ".json";
        content.assets.emplace_back(file, text);
        // The resource name drops the extension: "base" is stored as Audio/Graphs/base.json but
        // offered as Audio/Graphs/base, which is the form the reports quote.
        objects += R"({"name": ")" + name + R"(", "class": "TextAsset", "text": ")" + file +
                   R"(", "resource": "Audio/Graphs/)" + name + R"("},)";
    }
    // Removes the comma after the last entry, which JSON does not accept before the closing
    // bracket. The table must hold at least one row, as pop_back on an empty string is undefined.
    objects.pop_back();
    content.assets.emplace_back("Audio/Graphs.json", R"({"objects": [)" + objects + "]}");
    content.files = R"({"output": "graphs.assets", "content": "Audio/Graphs.json"},)";
    return content;
}

class SoundGraphLoadingInPlayer : public GamePlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return GraphContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void TearDown() override
    {
        // The director outlives a single test, so a library left here would be seen by the next
        // one.
        Game::SoundDirector::GetInstance()->library = nullptr;
        GamePlayerTest::TearDown();
    }
};

std::vector<std::string> Names(const Ref<Game::SoundLibrary>& library)
{
    std::vector<std::string> names;
    for (auto entry : *library->graphs)
        names.push_back(entry.key->ToUtf8());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SoundGraphLoadingInPlayer, BrokenDefinitionsAreReportedByNameAndTheOthersLoad)
{
    Ref<Game::SoundLibrary> library = quarn::New<Game::SoundLibrary>();
    // Set before the load, so that a lookup made through the director while graphs are read
    // reaches the library under test.
    Game::SoundDirector::GetInstance()->library = library;
    ReportCapture capture;
    EXPECT_TRUE(library->LoadGraphs());
    // Graphs are kept under the name inside the text, not the file's: map05 appears as "late". The
    // other six of the nine definitions leave no entry.
    EXPECT_EQ(Names(library), (std::vector<std::string>{"base", "demo", "late"}));
    Ref<Game::SoundGraph> demo = library->GetGraph(quarn::Str("demo"));
    EXPECT_EQ(demo->GetParent(), library->GetGraph(quarn::Str("base"))) << "the parent read first";
    EXPECT_FALSE(library->GetGraph(quarn::Str("late"))->GetParent()) << "a parent read later is none";
    // The child's "bass" gives only a level. Its pattern comes from the node of the same name in
    // the parent.
    EXPECT_EQ(demo->nodes->get_Item(0)->GetPattern().kinds, 0x40u) << "the base node's pattern";

    std::vector<std::string> reported;
    // Keeps the text in front of the closing quote, so the reason given after the name does not
    // matter to the comparison.
    for (const std::string& message : capture.Messages())
        if (message.find("could not be read") != std::string::npos)
            reported.push_back(message.substr(0, message.find("\" could")));
    // The list is compared unsorted, so the order of the reports counts too. The tutorial and
    // map02 are absent: both are valid JSON, one a list and the other without a name, and they are
    // passed over without this message.
    EXPECT_EQ(reported, (std::vector<std::string>{
                            "The sound graph \"Audio/Graphs/menu", "The sound graph \"Audio/Graphs/map01",
                            "The sound graph \"Audio/Graphs/map03", "The sound graph \"Audio/Graphs/map04"}));
    EXPECT_FALSE(library->GetGraph(quarn::Str("map04"))) << "a graph whose activation failed is skipped";

    for (const auto& held : {library->GetMainPulse()->get_gameObject(), library->GetSecondPulse()->get_gameObject()})
        OE::Object::DestroyImmediate(held);
}

TEST_F(SoundGraphLoadingInPlayer, WithoutABankComponentTheDirectorKeepsItsOwnClockAndReadsNoGraph)
{
    // A separate director, so Start has to make the library itself instead of finding the one on
    // the shared instance.
    auto director = quarn::New<Game::SoundDirector>();
    Game::SoundDirector::GetInstance()->library = nullptr;
    director->Start(true);
    Ref<Game::SoundLibrary> library = director->GetLibrary();
    ASSERT_TRUE(library);
    EXPECT_FALSE(library->GetBankComponent()) << "no bank list resource for the rate";
    EXPECT_FALSE(library->Init());
    EXPECT_EQ(library->graphs->Count(), 0);
    // The same lead time that a start on the simulated clock gives.
    EXPECT_EQ(director->GetLeadTime(), 0.15f);
    EXPECT_FALSE(director->HasLivePulse());
    for (const auto& held : {library->GetMainPulse()->get_gameObject(), library->GetSecondPulse()->get_gameObject()})
        OE::Object::DestroyImmediate(held);
}

}  // namespace sound_graph_loading_player_tests
