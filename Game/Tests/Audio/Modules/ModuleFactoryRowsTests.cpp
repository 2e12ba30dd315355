// The module factory's rows for the event sample modules: which module a
// node of kind 1 or 2 builds, with which of its parameters (by meaning) and
// defaults, the player it is given, and its start and stop by the graph.
// (The rows that build step triggers need the engine's game objects: the
// player tests build them.)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/Modules/EventSampleModule.h"
#include "Game/Audio/Modules/ModuleFactoryRows.h"
#include "Game/Audio/ParamValue.h"
#include "Game/Tests/Audio/Modules/ModuleTestSupport.h"

namespace module_factory_rows_tests
{
using namespace GameTests::modules;
using Game::SoundGraph;
using Game::SoundGraphNode;

// Nodes are written as JSON text, built into modules by the graph, and checked through the fields
// those modules end up with. AddNode parses the text, which must be a JSON object, wraps each
// value as a parameter and appends the node to the graph. Nodes have to be added before the graph
// builds its elements, and the elements come out in the order of the nodes, so the tests find them
// by index. Each node gets its own event kind as its pattern.
Ref<SoundGraphNode> AddNode(const Ref<SoundGraph>& graph, const char* params, std::uint64_t kinds)
{
    auto node = New<SoundGraphNode>(graph);
    node->pattern.Init(kinds);
    Ref<Game::RawTable> table = quarn::Cast<Game::RawTable>(Game::JsonReader::Parse(quarn::Str(params)));
    for (auto [key, value] : *table)
        node->params->Set(key, Game::ParamValue::FromObject(value));
    graph->nodes->Add(node);
    return node;
}

class ModuleRows : public ModuleTest
{
protected:
    // The rows are installed after the base fixture is up and before each test, so a test does not
    // depend on which ones ran earlier.
    void SetUp() override
    {
        ModuleTest::SetUp();
        // Other tests may have put rows of their own in.
        Game::InstallModuleRows();
    }
};

TEST_F(ModuleRows, KindsOneAndTwoBuildTheEventModulesFromTheirParameters)
{
    auto graph = New<SoundGraph>();
    // A parameter may name a graph variable instead of holding a number: the first node's level is
    // the text "soft", which resolves to 0.25.
    graph->variables->Set(quarn::Str("soft"),
                          Game::ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str("0.25"))));
    AddNode(graph, R"({"kind": "EventSample", "sample": "tone_01", "variant": "hold", "level": "soft",
                       "pan": 0.5, "pitch": 2.0})",
            0x10);
    // A node with nothing but its kind shows the defaults.
    AddNode(graph, R"({"kind": "EventSample"})", 0x20);
    AddNode(graph, R"({"kind": "EventLayer", "sample": "swell_0", "layers": 2, "duration": 1.5, "level": 0.5,
                       "pan": 0.3, "ownBank": "mine"})",
            0x40);
    AddNode(graph, R"({"kind": "EventLayer"})", 0x80);
    graph->BuildElements();
    // The checks below index the elements, so a wrong count has to end the test here.
    ASSERT_EQ(graph->elements->Count(), 4);

    auto mode = quarn::Cast<Game::ModeSampleModule>((*graph->elements)[0]);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->get_Filter(), PatternOf(0x10));
    EXPECT_EQ(mode->sampleName->ToUtf8(), "tone_01");
    EXPECT_EQ(mode->mode->ToUtf8(), "hold");
    EXPECT_EQ(mode->level, 0.25f) << "through the graph's variable";
    EXPECT_EQ(mode->fixedPan, 0.5f);
    EXPECT_EQ(mode->pitch, 2.0f);
    auto plain = quarn::Cast<Game::ModeSampleModule>((*graph->elements)[1]);
    // A missing name stays null and does not become an empty string.
    EXPECT_FALSE(plain->sampleName);
    EXPECT_FALSE(plain->mode);
    EXPECT_EQ(plain->level, 1.0f);
    // The default of -1 is below the smallest fixed pan, so such a module follows the event's pan.
    EXPECT_EQ(plain->fixedPan, -1.0f);
    EXPECT_EQ(plain->pitch, 1.0f);

    auto burst = quarn::Cast<Game::BurstSampleModule>((*graph->elements)[2]);
    ASSERT_TRUE(burst);
    EXPECT_EQ(burst->sampleName->ToUtf8(), "swell_0");
    // The parameter names differ from the fields they fill: "layers" sets the count and "duration"
    // the loop length.
    EXPECT_EQ(burst->count, 2);
    EXPECT_EQ(burst->loopLength, 1.5);
    EXPECT_EQ(burst->level, 0.5f);
    EXPECT_EQ(burst->fixedPan, 0.3f);
    EXPECT_EQ(burst->pitch, 1.0f);
    // A node that names its own bank is built all the same, but without a player.
    EXPECT_FALSE(burst->GetBank()) << "its own bank: no player";
    auto defaults = quarn::Cast<Game::BurstSampleModule>((*graph->elements)[3]);
    EXPECT_EQ(defaults->count, 1);
    EXPECT_EQ(defaults->loopLength, 1.0);
    EXPECT_EQ(defaults->level, 1.0f);
    EXPECT_EQ(defaults->fixedPan, -1.0f);
}

TEST_F(ModuleRows, TheGraphStartsAndStopsTheEventModules)
{
    auto graph = New<SoundGraph>();
    AddNode(graph, R"({"kind": "EventLayer", "sample": "swell_0", "layers": 2})", 0x100);
    const std::int32_t before = m_Director->listeners->Count();
    auto owner = New<TestContext>();
    // The test never calls BuildElements: activating the graph builds the module as well as
    // starting it with the owner as its context.
    graph->Activate(owner);
    // The burst module needs a single listener, for its filter, where the mode module adds three.
    EXPECT_EQ(m_Director->listeners->Count(), before + 1);
    auto burst = quarn::Cast<Game::BurstSampleModule>((*graph->elements)[0]);
    EXPECT_EQ(burst->get_Context(), owner);
    graph->Activate(owner);
    EXPECT_EQ(m_Director->listeners->Count(), before + 1) << "activating again adds no second listener";
    // The event travels the whole way, from the director through the built module to the voices,
    // and two layers give the numbered pair.
    Post(0x100);
    EXPECT_EQ(m_Voices->Names(), (std::vector<std::string>{"swell_00", "swell_01"}));
    graph->Deactivate();
    EXPECT_EQ(m_Director->listeners->Count(), before);
    // Stopping also lets go of the context, so the module no longer refers to the owner.
    EXPECT_FALSE(burst->get_Context());
}

}  // namespace module_factory_rows_tests
