// Sound graphs: nodes and the parameters they inherit from the parent
// graph's node of the same name; step slots, which events a slot takes and
// the walk of places it hands out per key.

#include <string>
#include <vector>

#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using Game::EventStepSlot;
using Game::ParamValue;
using Game::SoundGraph;
using Game::SoundGraphNode;
using quarn::New;
using quarn::Ref;

TEST(EventStepSlot, MatchesNeedsAKindBitTheSubMaskAndTheRequiredFlag)
{
    struct Row
    {
        const char* name;
        std::int32_t subMask;
        bool requireFlag;
        std::uint64_t kinds;
        std::int32_t sub;
        bool flag;
        bool expected;
    };
    const Row rows[] = {
        {"shares a kind bit", 0, false, 0x6, 0, false, true},
        {"no kind bit", 0, false, 0x8, 0, false, false},
        {"sub mask shares a bit", 0x5, false, 0x2, 0x4, false, true},
        {"sub mask shares none", 0x5, false, 0x2, 0x2, false, false},
        {"required flag missing", 0, true, 0x2, 0, false, false},
        {"required flag set", 0, true, 0x2, 0, true, true},
        {"flag set but not required", 0, false, 0x2, 0, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto slot = New<EventStepSlot>(0x2 | 0x4, row.subMask, row.requireFlag, 0, 12, 0);
        EXPECT_EQ(slot->Matches(row.kinds, row.sub, row.flag), row.expected);
    }
}

std::string Walk(const Ref<EventStepSlot>& slot, const std::vector<std::int32_t>& keys)
{
    std::string text;
    for (std::int32_t key : keys)
    {
        Game::StepPosition place = slot->Step(key);
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(place.position * place.stepCount + 0.5f));
        EXPECT_EQ(place.stepCount, static_cast<float>(slot->stepCount));
    }
    return text;
}

TEST(EventStepSlot, StepWalksTheCyclePerKeyAndRestartsOnANewKey)
{
    auto slot = New<EventStepSlot>(1, EventStepSlot::kAnySub, false, 2, 12, 3);
    EXPECT_EQ(slot->Step(7).position, 2.0f / 12.0f);
    EXPECT_EQ(Walk(slot, {7, 7, 7, 7}), "3 4 2 3");
    EXPECT_EQ(Walk(slot, {8, 8, 7}), "2 3 2") << "a new key restarts";
    slot->Reset();
    EXPECT_EQ(Walk(slot, {7}), "2") << "reset forgets the key";

    auto still = New<EventStepSlot>(1, 0, false, 5, 16, 0);
    EXPECT_EQ(Walk(still, {1, 1, 1}), "5 5 5") << "no cycle: always the first step";
}

// A node of `graph` named `name` with the parameters of a JSON object.
Ref<SoundGraphNode> AddNode(const Ref<SoundGraph>& graph, const char* name, const char* params, std::uint64_t kinds = 0)
{
    auto node = New<SoundGraphNode>(graph);
    node->name = name ? quarn::Str(name) : nullptr;
    node->pattern.Init(kinds);
    Ref<Game::RawTable> table = quarn::Cast<Game::RawTable>(Game::JsonReader::Parse(quarn::Str(params)));
    for (auto [key, value] : *table)
        node->params->Set(key, ParamValue::FromObject(value));
    graph->nodes->Add(node);
    return node;
}

struct Family
{
    Ref<SoundGraph> grandparent = New<SoundGraph>();
    Ref<SoundGraph> parent = New<SoundGraph>();
    Ref<SoundGraph> child = New<SoundGraph>();

    Family()
    {
        parent->parent = grandparent;
        child->parent = parent;
    }
};

TEST(SoundGraphNode, ParametersComeFromTheNodeThenItsBasesOfTheSameName)
{
    Family family;
    AddNode(family.grandparent, "bass", R"({"level": 0.25, "rate": 4, "sample": "low"})", 0x10);
    AddNode(family.parent, "bass", R"({"level": 0.5})");
    Ref<SoundGraphNode> node = AddNode(family.child, "bass", R"({"pan": 0.75, "rate": "fast"})");
    family.child->variables->Set(quarn::Str("tempo"), ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str("3"))));
    Ref<SoundGraph> context = family.child;
    auto key = [](const char* text) { return quarn::Str(text); };
    EXPECT_EQ(node->GetFloat(context, key("pan"), -1.0f), 0.75f) << "its own";
    EXPECT_EQ(node->GetFloat(context, key("level"), 1.0f), 0.5f) << "the nearest base's";
    EXPECT_EQ(node->GetString(context, key("sample"), nullptr)->ToUtf8(), "low") << "the farthest base's";
    EXPECT_EQ(node->GetInt(context, key("rate"), 1), 0) << "a present value of the wrong type is no default";
    EXPECT_EQ(node->GetInt(context, key("layers"), 7), 7) << "absent everywhere";
    EXPECT_EQ(node->GetPattern().kinds, 0x10u) << "the pattern of the first base with kinds";
    EXPECT_EQ(node->GetBaseNode(), family.parent->nodes->get_Item(0));

    Ref<SoundGraphNode> unnamed = AddNode(family.child, nullptr, R"({})");
    EXPECT_FALSE(unnamed->GetBaseNode()) << "an unnamed node has no base";
    EXPECT_FALSE(AddNode(family.grandparent, "lead", R"({})")->GetBaseNode()) << "a graph without parent";
    EXPECT_EQ(AddNode(family.child, "lead", R"({})", 0x4)->GetPattern().kinds, 0x4u) << "its own pattern whole";
}

TEST(SoundGraphNode, MutedSoloAndKindReadThroughTheGraphsVariables)
{
    Family family;
    family.parent->variables->Set(quarn::Str("quiet"),
                                  ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str("true"))));
    Ref<SoundGraphNode> node =
        AddNode(family.child, "pad", R"({"muted": "quiet", "solo": true, "kind": "QueueSample"})");
    EXPECT_TRUE(node->IsMuted(family.child));
    EXPECT_FALSE(node->IsMuted(nullptr)) << "no lookup without a graph";
    EXPECT_TRUE(node->IsSolo(family.child));
    EXPECT_EQ(node->GetKind(), 12);

    struct Row
    {
        const char* params;
        std::int32_t expected;  // -1: raises
    };
    const Row rows[] = {
        {R"({})", 0},
        {R"({"kind": "EventSample"})", 1},
        {R"({"kind": "EffectSample"})", 15},
        {R"({"kind": "IntervalSample"})", 14},
        {R"({"kind": "queueSample"})", -1},
        {R"({"kind": "Nothing"})", -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.params);
        Ref<SoundGraphNode> probe = AddNode(family.child, nullptr, row.params);
        if (row.expected >= 0)
            EXPECT_EQ(probe->GetKind(), row.expected);
        else
            EXPECT_THROW(probe->GetKind(), quarn::ManagedException);
    }
}

TEST(SoundGraph, NodesCompareByOrderWithoutOverflow)
{
    auto graph = New<SoundGraph>();
    auto withOrder = [&](std::int32_t order) {
        Ref<SoundGraphNode> node = AddNode(graph, nullptr, R"({})");
        node->order = order;
        return node;
    };
    Ref<SoundGraphNode> lowest = withOrder(-2147483647 - 1);
    Ref<SoundGraphNode> none = withOrder(SoundGraphNode::kNoOrder);
    EXPECT_LT(SoundGraph::CompareNodes(lowest, none), 0);
    EXPECT_GT(SoundGraph::CompareNodes(none, lowest), 0);
    EXPECT_LT(SoundGraph::CompareNodes(withOrder(-5), withOrder(1)), 0);
    EXPECT_EQ(SoundGraph::CompareNodes(none, withOrder(SoundGraphNode::kNoOrder)), 0);
    EXPECT_THROW(SoundGraph::CompareNodes(none, nullptr), quarn::ManagedException);
}

}  // namespace
}  // namespace GameTests
