// The shipped network and menu sound graphs (Assets/Game/Audio/Graphs) read
// and built by the module factory in the running player: every node becomes
// its module on a step trigger, with the parameters its row reads; the
// game's demo graph and the sound demo's own differ only where they should.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "Game/App/Audio/LineVoicesModule.h"
#include "Game/App/Audio/PatternCueModules.h"
#include "Game/App/Audio/PrefixedSampleSoundModule.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/SoundGraphResources.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Simulation/Sound/StationSoundModules.h"
#include "Game/Simulation/Sound/TrainSoundModules.h"
#include "Game/Tests/Support/GamePlayer.h"

namespace game_sound_graph_player_tests
{
using namespace GameTests;
using quarn::Ref;
namespace OE = OmbraEngine;

// A shipped content file (a path under the assets folder) as JSON.
Ref<Game::JsonDict> ShippedJson(const std::string& path)
{
    // A missing file raises no error here: the stream just fails, the text stays empty and the
    // parser gets an empty string. Callers have to test the result before they use it.
    std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/" + path);
    std::stringstream text;
    text << file.rdbuf();
    return quarn::As<Game::JsonDict>(Game::JsonAccess::Wrap(Game::JsonReader::Parse(quarn::Str(text.str()))));
}

Ref<Game::SoundGraph> ShippedGraph(const char* name)
{
    // The name comes without folder or extension: "map01" reads Game/Audio/Graphs/map01.json. Each
    // call reads the file again, and the elements are not built yet; Built does that.
    return Game::SoundGraph::Read(ShippedJson(std::string("Game/Audio/Graphs/") + name + ".json"));
}

// The names of a content list's objects.
std::vector<std::string> ObjectNames(const std::string& path)
{
    std::vector<std::string> names;
    Ref<Game::JsonDict> list = ShippedJson(path);
    // A list that did not read gives null objects, so the loop is skipped and the caller gets an
    // empty vector rather than a crash.
    Ref<Game::JsonList> objects = list ? list->GetList(quarn::Str("objects")) : nullptr;
    for (std::int32_t i = 0; objects && i < objects->Count(); ++i)
        names.push_back(objects->GetDict(i)->GetString(quarn::Str("name"))->ToUtf8());
    return names;
}

// The module of the element built from the node of that name.
template <class M>
Ref<M> ModuleOf(const Ref<Game::SoundGraph>& graph, const char* node)
{
    // An unknown name matches no node in the loop below, which then counts through the whole list;
    // the range check after it reports that.
    Ref<Game::SoundGraphNode> wanted = graph->FindNode(quarn::Str(node));
    std::int32_t at = 0;
    // Elements are reached by position, not by name, so the wanted node's index is counted over
    // the merged nodes in order.
    for (const Ref<Game::SoundGraphNode>& merged : *graph->MergedNodes())
    {
        if (merged == wanted)
            break;
        // A node of kind 0 takes no element and must not move the index. With kinds 0, 2, 1 and
        // the third node wanted, the count goes 0, 0, 1 and the module is read from element 1.
        at += merged->GetKind() != 0 ? 1 : 0;
    }
    EXPECT_LT(at, graph->elements->Count()) << node;
    // The expectation above records a failure but does not stop, so this return is what prevents
    // the index from running past the elements.
    if (at >= graph->elements->Count())
        return nullptr;
    Ref<Game::ModuleStepTrigger> trigger = quarn::As<Game::ModuleStepTrigger>((*graph->elements)[at]);
    EXPECT_TRUE(trigger) << node;
    // Null also comes back when the module is of another type than M, so a test's ASSERT_TRUE on
    // the result checks the type the factory chose as well.
    return trigger ? quarn::As<M>(trigger->GetModule()) : nullptr;
}

// Holds the graphs a test reads until its end, so that their containers are destroyed even when an
// ASSERT leaves the test early.
class ShippedSoundGraphs : public GamePlayerTest
{
protected:
    void TearDown() override
    {
        // The containers go first, while the handles still lead to them and before the base
        // fixture takes its own part down.
        for (const quarn::Handle<Game::SoundGraph>& held : m_Graphs)
            OE::Object::DestroyImmediate(held.Get()->GetContainer());
        m_Graphs.clear();
        GamePlayerTest::TearDown();
    }
    Ref<Game::SoundGraph> Built(const char* name)
    {
        Ref<Game::SoundGraph> graph = ShippedGraph(name);
        EXPECT_TRUE(graph) << name;
        // Held before the elements are built, so TearDown already knows the graph whatever the
        // test does next.
        m_Graphs.emplace_back(graph);
        graph->BuildElements();
        return graph;
    }

    std::vector<quarn::Handle<Game::SoundGraph>> m_Graphs;
};

TEST_F(ShippedSoundGraphs, TheNetworkGraphBuildsItsLineStationAndTrainModules)
{
    Ref<Game::SoundGraph> graph = Built("map01");
    ASSERT_TRUE(graph);

    // Each module is asserted before its values are read, since ASSERT_TRUE returns from the test
    // instead of letting a null be used. The numbers below mirror map01.json and have to change
    // with it.
    Ref<Game::LineVoicesModule> voices = ModuleOf<Game::LineVoicesModule>(graph, "lineVoices");
    ASSERT_TRUE(voices);
    EXPECT_EQ(voices->GetStepsPerBeat(), 4);
    EXPECT_FLOAT_EQ(voices->GetVoiceLevel(), 0.35f);
    EXPECT_TRUE(voices->GetLineVoicesWhenEmpty());
    EXPECT_FLOAT_EQ(voices->GetMainLevel(), 0.5f) << "through the graph's variable";
    EXPECT_EQ(graph->GetDefaultSample()->ToUtf8(), "pad_00");
    EXPECT_EQ(graph->GetSampleSequence(1)->Length(), 8);

    Ref<Game::PrefixedSampleSoundModule> queue = ModuleOf<Game::PrefixedSampleSoundModule>(graph, "stationQueue");
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->prefix->ToUtf8(), "shape");
    EXPECT_EQ(queue->mode->ToUtf8(), "station");
    EXPECT_EQ(queue->stepIndexToPlay, -1);
    EXPECT_EQ(queue->GetMaxEvents(), 2);
    EXPECT_FLOAT_EQ(queue->get_Volume(), 0.5f);

    Ref<Game::LineColourSoundModule> colour = ModuleOf<Game::LineColourSoundModule>(graph, "lineColour");
    ASSERT_TRUE(colour);
    EXPECT_FLOAT_EQ(colour->GetLevel(), 0.5f);
    EXPECT_EQ(colour->GetBaseName()->ToUtf8(), "lineColour") << "no base node: its own name";

    Ref<Game::OverflowAlarmModule> alarm = ModuleOf<Game::OverflowAlarmModule>(graph, "overflowAlarm");
    ASSERT_TRUE(alarm);
    EXPECT_EQ(alarm->GetMaxIntensity(), 4);
    EXPECT_EQ(alarm->sampleNames->Length(), 4);
    EXPECT_EQ(alarm->gains->Length(), 2);

    Ref<Game::TrainEventSoundModule> stops = ModuleOf<Game::TrainEventSoundModule>(graph, "trainStops");
    ASSERT_TRUE(stops);
    EXPECT_FLOAT_EQ(stops->GetJitterRange(), 0.05f);
    EXPECT_EQ(stops->get_Curve()->Length(), 2);

    Ref<Game::TrainVoiceModule> trains = ModuleOf<Game::TrainVoiceModule>(graph, "trainVoices");
    ASSERT_TRUE(trains);
    // The release time is a double that holds a widened float. Plain 0.3 would fail, because 0.3f
    // widened is about 0.300000012, far outside the few units in the last place this check allows.
    EXPECT_DOUBLE_EQ(trains->releaseTime, double(0.3f));
    EXPECT_FLOAT_EQ(trains->loadedPitch, 1.05f);
    EXPECT_EQ(trains->GetSetNames()->Length(), 3);
}

TEST_F(ShippedSoundGraphs, TheMenuGraphBuildsItsPagePatternAndCue)
{
    Ref<Game::SoundGraph> graph = Built("menu");
    ASSERT_TRUE(graph);
    Ref<Game::Soundtrack::PatternModule> pattern = ModuleOf<Game::Soundtrack::PatternModule>(graph, "pagePattern");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->panner->pageIndex, 1);
    EXPECT_FLOAT_EQ(pattern->panner->nearRadius, 200.0f);
    EXPECT_FLOAT_EQ(pattern->get_Volume(), 0.4f);
    Ref<Game::CueModule> cue = ModuleOf<Game::CueModule>(graph, "pageCue");
    ASSERT_TRUE(cue);
    EXPECT_TRUE(cue->IsSeries());
    EXPECT_EQ(cue->GetSamples()->Length(), 1);
    EXPECT_FLOAT_EQ(cue->get_Volume(), 0.5f);
}

// The game's demo graph leaves its chord and line on the base graph's beats;
// the sound demo's own graph makes them wait for interface events and adds
// the one-shots. Each row: graph, node, whether the node is there, whether
// its own pattern names event kinds.
TEST_F(ShippedSoundGraphs, OnlyTheSoundDemosGraphWaitsForInterfaceEvents)
{
    struct Row
    {
        const char* graph;
        const char* node;
        bool present;
        bool ownKinds;
    };
    // Only "line" is in both graphs, so it alone is told apart by its pattern; the other three
    // nodes are told apart by being there or not.
    const Row rows[] = {
        {"demo", "chord", false, false},        {"demo", "line", true, false},      {"demo", "reference", false, false},
        {"demo", "chime", false, false},        {"sounddemo", "chord", true, true}, {"sounddemo", "line", true, true},
        {"sounddemo", "reference", true, true}, {"sounddemo", "chime", true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.graph) + " " + row.node);
        // Read but not built: the row looks only at nodes and their patterns, so no elements are
        // needed. The graph is held by hand because Built is bypassed.
        Ref<Game::SoundGraph> graph = ShippedGraph(row.graph);
        ASSERT_TRUE(graph);
        m_Graphs.emplace_back(graph);
        Ref<Game::SoundGraphNode> node = graph->FindNode(quarn::Str(row.node));
        EXPECT_EQ(static_cast<bool>(node), row.present);
        // For an absent node the last column is not looked at; its false is only a filler.
        if (node)
        {
            EXPECT_EQ(node->GetPattern().kinds != 0, row.ownKinds);
        }
    }
}

// Every shipped map names a graph the library reads at start-up, which is
// shipped and reads under that name; the map ids the sound modules single
// out are maps the game has.
TEST_F(ShippedSoundGraphs, EachMapNamesAShippedGraphAndTheModulesNameOnlyRealMaps)
{
    const std::vector<std::string> maps = ObjectNames("Game/Maps/Maps.json");
    // Without this stop an empty list would skip the loop, and the id checks at the end would fail
    // without showing the real cause.
    ASSERT_FALSE(maps.empty());
    const std::vector<std::string> graphs = ObjectNames("Game/Audio/Graphs.json");
    std::vector<std::string> ids;
    for (const std::string& name : maps)
    {
        SCOPED_TRACE(name);
        Ref<Game::JsonDict> map = ShippedJson("Game/Maps/" + name + ".map.json");
        ASSERT_TRUE(map);
        // The file is found by its name in the list, while the id is read from inside it; the two
        // need not be equal, so the ids are gathered for the last check.
        ids.push_back(map->GetString(quarn::Str("id"))->ToUtf8());
        Ref<quarn::String> music = map->GetString(quarn::Str("music"));
        ASSERT_TRUE(music) << "the map names its music";
        const std::string graph = music->ToUtf8();
        EXPECT_NE(std::find(graphs.begin(), graphs.end(), graph), graphs.end()) << graph << " is shipped";
        const auto& resources = Game::SoundGraphResources::kGraphResources;
        // The start-up list holds paths without the leading "Game/" and the extension: music
        // "map01" is looked up as "Audio/Graphs/map01".
        EXPECT_NE(std::find(resources.begin(), resources.end(), "Audio/Graphs/" + graph), resources.end())
            << graph << " is read at start-up";
        Ref<Game::SoundGraph> read = ShippedGraph(graph.c_str());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetName()->ToUtf8(), graph);
    }
    // Runs after the loop because it needs the ids of all the maps. The search compares text, as
    // the gathered ids are std::string.
    for (const char* id : {Game::SoundNames::Music::kSpecialTrainMap, Game::SoundNames::Music::kSequenceSilentMap})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id << " is a map of the game";
}

}  // namespace game_sound_graph_player_tests
