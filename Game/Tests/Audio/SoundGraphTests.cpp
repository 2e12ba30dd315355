// Sound graphs: nodes and the parameters they inherit from the parent
// graph's node of the same name; step slots, which events a slot takes and
// the walk of places it hands out per key.

#include <string>
#include <vector>

#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::sound_graph_tests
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
    // The order is the node's own field, not a parameter.
    for (auto [key, value] : *table)
    {
        if (key->ToUtf8() == Game::SoundGraphKeys::kOrder)
            node->order = ParamValue::FromObject(value)->GetInt(nullptr);
        else
            node->params->Set(key, ParamValue::FromObject(value));
    }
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

std::vector<std::string> s_Trace;

// A module that writes every call a graph makes on it to s_Trace, as
// "name.Call", the name being the node's label parameter.
class RecordingElement final : public quarn::Object, public Game::SoundGraphElement
{
public:
    std::string label;

    void Start(Ref<quarn::Object>) override { s_Trace.push_back(label + ".Start"); }
    void Stop() override { s_Trace.push_back(label + ".Stop"); }
    void Silence() override { s_Trace.push_back(label + ".Silence"); }
    void Reset() override { s_Trace.push_back(label + ".Reset"); }
    void Update() override { s_Trace.push_back(label + ".Update"); }

    QUARN_CLASS("GameTests", RecordingElement, quarn::Object) { QUARN_IMPLEMENTS(Game::SoundGraphElement); }
};

// Installs the recording row for one kind while the scope lives.
class RecordingRow
{
public:
    RecordingRow()
    {
        s_Trace.clear();
        Game::SoundModuleFactory::SetRow(Game::SoundModuleKind::EventSample, &Create);
    }
    ~RecordingRow() { Game::SoundModuleFactory::SetRow(Game::SoundModuleKind::EventSample, nullptr); }
    RecordingRow(const RecordingRow&) = delete;
    RecordingRow& operator=(const RecordingRow&) = delete;

private:
    static Ref<quarn::Object> Create(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
    {
        auto element = New<RecordingElement>();
        Ref<quarn::String> label = node->GetString(graph, quarn::Str("label"), quarn::Str("?"));
        element->label = label ? label->ToUtf8() : "null";
        s_Trace.push_back(element->label + ".Built");
        return element;
    }
};

TEST(SoundGraph, ElementsAreBuiltOnceInOrderFromTheSoloAndUnmutedNodes)
{
    struct Row
    {
        const char* name;
        std::vector<const char*> nodes;
        std::vector<std::string> built;
    };
    const Row rows[] = {
        {"orders, none last",
         {R"({"kind": "EventSample", "label": "none"})", R"({"kind": "EventSample", "label": "one", "order": 1})",
          R"({"kind": "EventSample", "label": "minus", "order": -5})"},
         {"minus.Built", "one.Built", "none.Built"}},
        {"solo nodes only",
         {R"({"kind": "EventSample", "label": "a"})", R"({"kind": "EventSample", "label": "b", "solo": true})",
          R"({"kind": "EventSample", "label": "c", "solo": true, "muted": true})"},
         {"b.Built"}},
        {"muted and kindless nodes build nothing",
         {R"({"kind": "EventSample", "label": "a", "muted": true})", R"({"label": "b"})",
          R"({"kind": "EventSample", "label": "c"})", R"({"kind": "EventSample", "label": "c"})"},
         {"c.Built", "c.Built"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RecordingRow recording;
        auto graph = New<SoundGraph>();
        for (const char* params : row.nodes)
            AddNode(graph, nullptr, params);
        graph->Activate(nullptr);
        std::vector<std::string> built(s_Trace.begin(), s_Trace.end() - static_cast<std::ptrdiff_t>(row.built.size()));
        EXPECT_EQ(built, row.built);
        EXPECT_TRUE(graph->IsActive());
    }
}

TEST(SoundGraph, AChildsNodeReplacesTheParentsOfItsNameAndInheritsWhatItLeavesUnset)
{
    RecordingRow recording;
    Family family;
    AddNode(family.parent, "bass", R"({"kind": "EventSample", "label": "parent bass", "order": 2})");
    AddNode(family.parent, "lead", R"({"kind": "EventSample", "label": "lead", "order": 1})");
    AddNode(family.child, "bass", R"({"label": "child bass"})");
    family.child->Activate(nullptr);
    EXPECT_EQ(s_Trace, (std::vector<std::string>{"lead.Built", "child bass.Built", "lead.Start", "child bass.Start"}));
}

TEST(SoundGraph, ActivationStartsEveryTimeStopSilenceOnlyWhileActive)
{
    RecordingRow recording;
    auto graph = New<SoundGraph>();
    AddNode(graph, nullptr, R"({"kind": "EventSample", "label": "a"})");
    graph->Silence();
    graph->Deactivate();
    graph->Activate(nullptr);
    graph->Activate(nullptr);
    graph->Update();
    graph->Silence();
    graph->Reset();
    graph->Deactivate();
    graph->Silence();
    graph->Deactivate();
    graph->Activate(nullptr);
    EXPECT_EQ(s_Trace, (std::vector<std::string>{"a.Built", "a.Start", "a.Start", "a.Update", "a.Silence", "a.Reset",
                                                 "a.Stop", "a.Start"}));
}

TEST(SoundGraph, AnUnknownKindStopsTheBuildAndALaterActivationStartsThePartialGraph)
{
    RecordingRow recording;
    auto graph = New<SoundGraph>();
    AddNode(graph, nullptr, R"({"kind": "EventSample", "label": "a", "order": 1})");
    AddNode(graph, nullptr, R"({"kind": "NoSuchKind", "order": 2})");
    AddNode(graph, nullptr, R"({"kind": "EventSample", "label": "c", "order": 3})");
    EXPECT_THROW(graph->Activate(nullptr), quarn::ManagedException);
    EXPECT_FALSE(graph->IsActive());
    graph->Activate(nullptr);
    EXPECT_TRUE(graph->IsActive());
    EXPECT_EQ(s_Trace, (std::vector<std::string>{"a.Built", "a.Start"})) << "built once, never again";
}

}  // namespace GameTests::sound_graph_tests

QUARN_DEFINE(GameTests::sound_graph_tests::RecordingElement);
