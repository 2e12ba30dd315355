// Sound graphs: nodes and the parameters they inherit from the parent
// graph's node of the same name; step slots, which events a slot takes and
// the walk of places it hands out per key.

#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/SoundGraphResources.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::sound_graph_tests
{

using Game::EventStepSlot;
using Game::ParamValue;
using Game::SoundGraph;
using Game::SoundGraphNode;
using quarn::New;
using quarn::Ref;

// A slot takes an event when their kind bits overlap, when the sub bits overlap or the slot's mask
// is 0, and when the flag is set if the slot requires it. The rows isolate one condition at a
// time.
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
        // Kinds 0x6 overlap with the event's 0x6 and not with 0x8. For the mask, 0x5 & 0x4 leaves
        // 0x4 and matches, while 0x5 & 0x2 leaves 0 and does not.
        auto slot = New<EventStepSlot>(0x2 | 0x4, row.subMask, row.requireFlag, 0, 12, 0);
        EXPECT_EQ(slot->Matches(row.kinds, row.sub, row.flag), row.expected);
    }
}

// Calls Step once per key and joins the step numbers with blanks. This changes the slot: a second
// Walk goes on where the first ended, and the tests count on that.
std::string Walk(const Ref<EventStepSlot>& slot, const std::vector<std::int32_t>& keys)
{
    std::string text;
    for (std::int32_t key : keys)
    {
        Game::StepPosition place = slot->Step(key);
        // Step gives the place as a fraction of the round, and multiplying by the step count
        // restores the number. The product may land slightly below a whole number, so the added
        // 0.5 keeps the cast from cutting 3 to 2.
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(place.position * place.stepCount + 0.5f));
        EXPECT_EQ(place.stepCount, static_cast<float>(slot->stepCount));
    }
    return text;
}

TEST(EventStepSlot, StepWalksTheCyclePerKeyAndRestartsOnANewKey)
{
    auto slot = New<EventStepSlot>(1, EventStepSlot::kAnySub, false, 2, 12, 3);
    // This call already uses up step 2 for key 7, so the walk below begins with 3; the cycle of 3
    // then leads from 4 back to 2.
    EXPECT_EQ(slot->Step(7).position, 2.0f / 12.0f);
    EXPECT_EQ(Walk(slot, {7, 7, 7, 7}), "3 4 2 3");
    // The slot remembers the last key alone: 7 had reached step 3, yet after the two 8s it begins
    // at 2 again.
    EXPECT_EQ(Walk(slot, {8, 8, 7}), "2 3 2") << "a new key restarts";
    // Key 7 came last and stands at step 2. Without the reset the same key would go on to 3.
    slot->Reset();
    EXPECT_EQ(Walk(slot, {7}), "2") << "reset forgets the key";

    auto still = New<EventStepSlot>(1, 0, false, 5, 16, 0);
    EXPECT_EQ(Walk(still, {1, 1, 1}), "5 5 5") << "no cycle: always the first step";
}

// A node of `graph` named `name` with the parameters of a JSON object.
Ref<SoundGraphNode> AddNode(const Ref<SoundGraph>& graph, const char* name, const char* params, std::uint64_t kinds = 0)
{
    auto node = New<SoundGraphNode>(graph);
    // A null name stays null instead of becoming text, since a node without a name has no base to
    // inherit from.
    node->name = name ? quarn::Str(name) : nullptr;
    node->pattern.Init(kinds);
    Ref<Game::RawTable> table = quarn::Cast<Game::RawTable>(Game::JsonReader::Parse(quarn::Str(params)));
    // The order is the node's own field, not a parameter.
    for (auto [key, value] : *table)
    {
        // Read without a graph, so the order in the JSON must be a plain number; the name of a
        // variable could not be looked up.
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

// The name bass occurs at all three depths, and the lookups end at different ones: pan in the
// child, level in the parent although the grandparent has one too, sample in the grandparent.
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
    // The child's own text hides the grandparent's 4. No graph has a variable called fast, so the
    // result is 0 and not the default 1, which is kept for a parameter absent from the whole
    // chain.
    EXPECT_EQ(node->GetInt(context, key("rate"), 1), 0) << "a present value of the wrong type is no default";
    EXPECT_EQ(node->GetInt(context, key("layers"), 7), 7) << "absent everywhere";
    // Child and parent were added with kinds 0, which counts as no pattern, so the search goes on
    // to the grandparent.
    EXPECT_EQ(node->GetPattern().kinds, 0x10u) << "the pattern of the first base with kinds";
    EXPECT_EQ(node->GetBaseNode(), family.parent->nodes->get_Item(0));

    Ref<SoundGraphNode> unnamed = AddNode(family.child, nullptr, R"({})");
    EXPECT_FALSE(unnamed->GetBaseNode()) << "an unnamed node has no base";
    EXPECT_FALSE(AddNode(family.grandparent, "lead", R"({})")->GetBaseNode()) << "a graph without parent";
    EXPECT_EQ(AddNode(family.child, "lead", R"({})", 0x4)->GetPattern().kinds, 0x4u) << "its own pattern whole";
}

// Text in muted is taken for a variable's name: quiet is found in the parent graph and is true.
// The plain true in solo needs no lookup.
TEST(SoundGraphNode, MutedSoloAndKindReadThroughTheGraphsVariables)
{
    Family family;
    family.parent->variables->Set(quarn::Str("quiet"),
                                  ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str("true"))));
    Ref<SoundGraphNode> node =
        AddNode(family.child, "pad", R"({"muted": "quiet", "solo": true, "kind": "QueueSample"})");
    EXPECT_TRUE(node->IsMuted(family.child));
    // The same text cannot be resolved without a graph and reads as false, so the answer depends
    // on the graph passed in.
    EXPECT_FALSE(node->IsMuted(nullptr)) << "no lookup without a graph";
    EXPECT_TRUE(node->IsSolo(family.child));
    EXPECT_EQ(node->GetKind(), 12);

    struct Row
    {
        const char* params;
        std::int32_t expected;  // -1: raises
    };
    // Kind names are matched with their case: QueueSample gives 12 above, while queueSample raises
    // like a name that does not exist. Having no kind is 0 and raises nothing.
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
        // The probes gather in the same child graph but have no name, so none of them can inherit
        // a kind from another node.
        Ref<SoundGraphNode> probe = AddNode(family.child, nullptr, row.params);
        if (row.expected >= 0)
            EXPECT_EQ(probe->GetKind(), row.expected);
        else
            EXPECT_THROW(probe->GetKind(), quarn::ManagedException);
    }
}

// A comparison by subtraction would wrap at the ends of the 32-bit range: -2147483648 minus 1 does
// not fit and would come out positive, putting the lowest node last.
TEST(SoundGraph, NodesCompareByOrderWithoutOverflow)
{
    auto graph = New<SoundGraph>();
    auto withOrder = [&](std::int32_t order) {
        Ref<SoundGraphNode> node = AddNode(graph, nullptr, R"({})");
        node->order = order;
        return node;
    };
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int.
    Ref<SoundGraphNode> lowest = withOrder(-2147483647 - 1);
    Ref<SoundGraphNode> none = withOrder(SoundGraphNode::kNoOrder);
    EXPECT_LT(SoundGraph::CompareNodes(lowest, none), 0);
    EXPECT_GT(SoundGraph::CompareNodes(none, lowest), 0);
    EXPECT_LT(SoundGraph::CompareNodes(withOrder(-5), withOrder(1)), 0);
    EXPECT_EQ(SoundGraph::CompareNodes(none, withOrder(SoundGraphNode::kNoOrder)), 0);
    EXPECT_THROW(SoundGraph::CompareNodes(none, nullptr), quarn::ManagedException);
}

// Shared by the whole file because the factory calls a static function, which has no test object
// to write to. RecordingRow empties both lists, so a test creates one before it reads them.
std::vector<std::string> s_Trace;
// The banks the elements were given, as "name: bank" or "name: none".
std::vector<std::string> s_Banks;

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
    // Kept out of s_Trace, so the call sequences the tests expect do not depend on banks being
    // handed out.
    void SetBank(Ref<OmbraEngine::Object> bank) override { s_Banks.push_back(label + (bank ? ": bank" : ": none")); }

    QUARN_CLASS("GameTests", RecordingElement, quarn::Object) { QUARN_IMPLEMENTS(Game::SoundGraphElement); }
};

// Installs the recording row for one kind while the scope lives.
class RecordingRow
{
public:
    RecordingRow()
    {
        s_Trace.clear();
        s_Banks.clear();
        Game::SoundModuleFactory::SetRow(Game::SoundModuleKind::EventSample, &Create);
    }
    // The factory's table outlives the test, so the row has to go with the scope; the slot tests
    // build an EventSample node without this scope around it.
    ~RecordingRow() { Game::SoundModuleFactory::SetRow(Game::SoundModuleKind::EventSample, nullptr); }
    // A copy would clear the row in its own destructor while the first scope still needs it.
    RecordingRow(const RecordingRow&) = delete;
    RecordingRow& operator=(const RecordingRow&) = delete;

private:
    static Ref<quarn::Object> Create(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
    {
        auto element = New<RecordingElement>();
        // Looked up through the graph, so a label can be inherited. An absent label shows in the
        // trace as a question mark and a null result as the word null, which keeps the two apart.
        Ref<quarn::String> label = node->GetString(graph, quarn::Str("label"), quarn::Str("?"));
        element->label = label ? label->ToUtf8() : "null";
        s_Trace.push_back(element->label + ".Built");
        return element;
    }
};

// Building goes by order with the unordered nodes at the end: -5, 1, none. Where a node is solo,
// those that are not are left out, and muted wins over solo, so c in the second row is not built.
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
        // Activate builds the elements and then starts them, so n Built entries are followed by n
        // Start entries. Cutting as many from the end as the row expects leaves the Built ones:
        // six entries minus three in the first row. One element too many would leave a Start
        // behind and fail the comparison.
        std::vector<std::string> built(s_Trace.begin(), s_Trace.end() - static_cast<std::ptrdiff_t>(row.built.size()));
        EXPECT_EQ(built, row.built);
        EXPECT_TRUE(graph->IsActive());
    }
}

// The child's bass has a label and nothing else, so it can be built only because its kind comes
// from the parent's bass, which is not built as well. The trace also shows that building ends
// before the first Start.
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

// The first Silence and Deactivate leave no entry because the graph is not active yet, and neither
// does the pair after a.Stop. Activating an active graph starts the element again, while Built
// stays a single entry: stopping keeps the elements for the next activation.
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
    // The build goes by order: a is made, the unknown kind raises, and c is not reached. The
    // exception also keeps the graph from becoming active.
    EXPECT_THROW(graph->Activate(nullptr), quarn::ManagedException);
    EXPECT_FALSE(graph->IsActive());
    // The graph counts as built despite the exception, so this call neither raises again nor makes
    // up for c.
    graph->Activate(nullptr);
    EXPECT_TRUE(graph->IsActive());
    EXPECT_EQ(s_Trace, (std::vector<std::string>{"a.Built", "a.Start"})) << "built once, never again";
}

// The director's library for the scope, with live sub-pulses of the main
// family for the given step counts (as the library keeps them: by count), a
// destroyed one of 5 steps and, when asked, a live bank component. The tests
// run without an engine to make other pulses in.
class LibraryScope
{
public:
    LibraryScope(std::vector<std::int32_t> counts, bool withBank = false)
    {
        GameTests::EngineDouble::Reset();
        GameTests::toolkit::SeededRandomDouble::Install(5u);
        auto library = New<Game::SoundLibrary>(Game::SoundLibrary::BanksOnly{});
        Ref<Game::MasterPulse> main = GameTests::toolkit::MakeMaster(0.8333333333333334, GameTests::toolkit::AllOn(12));
        for (std::int32_t count : counts)
            library->pulses->Set(count, GameTests::toolkit::MakeSub(main, Game::SubPulse::kDivideBySteps,
                                                                    GameTests::toolkit::AllOn(count)));
        // Present under its count but not made by MakeSub, which is a different case from a count
        // with no entry. It is set after the loop, so a 5 among the counts would be replaced.
        library->pulses->Set(5, New<Game::SubPulse>());
        if (withBank)
        {
            library->bankComponent = New<Game::SampleLibrary>();
            GameTests::toolkit::MakeLive(library->bankComponent.Get());
        }
        // Graphs reach the library through the director and not through an argument, so the scope
        // has to last for as long as the test builds or activates graphs.
        Game::SoundDirector::GetInstance()->library = library;
    }
    ~LibraryScope() { Game::SoundDirector::GetInstance()->library = nullptr; }
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;

private:
    GameTests::toolkit::OutputFormat m_Format;
};

// "kinds/sub/flag/first/steps/cycle" per slot.
std::string Slots(const Ref<SoundGraph>& graph)
{
    std::string out;
    for (const Ref<EventStepSlot>& slot : *graph->slots)
        out += (out.empty() ? "" : " ") + std::to_string(slot->kinds) + "/" + std::to_string(slot->subMask) + "/" +
               std::to_string(slot->requireFlag) + "/" + std::to_string(slot->firstStep) + "/" +
               std::to_string(slot->stepCount) + "/" + std::to_string(slot->cycle);
    return out;
}

Ref<SoundGraphNode> AddPatternNode(const Ref<SoundGraph>& graph, const char* params, std::uint64_t kinds,
                                   std::int32_t passengerShapes = 0, std::int32_t stationShapes = 0,
                                   bool requireFlag = false)
{
    // The node has no name and so no base: what its slot shows comes from these arguments or from
    // a default.
    Ref<SoundGraphNode> node = AddNode(graph, nullptr, params, kinds);
    node->pattern.passengerShapes = passengerShapes;
    node->pattern.stationShapes = stationShapes;
    node->pattern.requirePassengerFlag = requireFlag;
    return node;
}

// The step count comes from the pulse that the rate names, 1 when there is no rate. The mask comes
// from the shapes of the family the kinds belong to, the passenger's first when both apply, as for
// 0x41, printed as 65. Shapes of 0 widen to 1023. Muting drops the element but not the slot.
TEST(SoundGraphSlots, EveryNodeWithAPulseAKindAndAShapeFamilyGivesASlot)
{
    struct Row
    {
        const char* name;
        const char* params;
        std::uint64_t kinds;
        std::int32_t passengerShapes;
        std::int32_t stationShapes;
        bool requireFlag;
        const char* expected;
    };
    const Row rows[] = {
        {"a passenger kind, no shapes: any sub", R"({"rate": 12})", 0x40, 0, 0, false, "64/1023/0/0/12/0"},
        {"the passenger shapes", R"({"rate": 4, "firstStep": 3})", 0x80, 4, 2, true, "128/4/1/3/4/0"},
        {"both families: the passenger shapes", R"({})", 0x40 | 0x1, 4, 2, false, "65/4/0/0/1/0"},
        {"a station kind: the station shapes", R"({"rate": 4})", 0x8000, 4, 2, false, "32768/2/0/0/4/0"},
        {"a kind of neither family", R"({})", 0x20, 4, 2, false, ""},
        {"kinds 0", R"({})", 0, 4, 2, false, ""},
        {"first step -1", R"({"firstStep": -1})", 0x40, 0, 0, false, ""},
        {"a destroyed pulse", R"({"rate": 5})", 0x40, 0, 0, false, ""},
        {"rate 0 is refused", R"({"rate": 0})", 0x40, 0, 0, false, ""},
        {"rate 65 is refused", R"({"rate": 65})", 0x40, 0, 0, false, ""},
        {"a muted node still gives one", R"({"muted": true, "rate": 4})", 0x40, 0, 0, false, "64/1023/0/0/4/0"},
        // Muted: a queue node's module steps on a trigger of the engine's,
        // which these tests run without; its slot comes all the same.
        {"a queue node walks a cycle",
         R"({"kind": "QueueSample", "muted": true, "rate": 12, "firstStep": 2, "stepCycle": 3})", 0x100, 0, 0, false,
         "256/1023/0/2/12/3"},
        {"a queue node's cycle defaults to 3", R"({"kind": "QueueSample", "muted": true, "rate": 12})", 0x100, 0, 0,
         false, "256/1023/0/0/12/3"},
        {"other kinds walk none", R"({"kind": "EventSample", "rate": 12, "stepCycle": 3})", 0x100, 0, 0, false,
         "256/1023/0/0/12/0"},
    };
    // A rate is looked up here as a step count: 1 serves the rows without a rate, and 5 finds the
    // destroyed pulse that the scope adds.
    LibraryScope library({1, 4, 12, 64});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto graph = New<SoundGraph>();
        AddPatternNode(graph, row.params, row.kinds, row.passengerShapes, row.stationShapes, row.requireFlag);
        graph->BuildElements();
        EXPECT_EQ(Slots(graph), row.expected);
    }
}

TEST(SoundGraphSlots, AQueueSlotWalksItsCycleAndResetRestartsIt)
{
    LibraryScope library({12});
    auto graph = New<SoundGraph>();
    // Comes second by its order although it is added first. Without shapes it takes any sub, and
    // it would catch sub 4 too if it were asked first.
    AddPatternNode(graph,
                   R"({"kind": "QueueSample", "muted": true, "rate": 12, "firstStep": 2, "stepCycle": 3, "order": 2})",
                   0x40);
    AddPatternNode(graph, R"({"rate": 12, "firstStep": 5, "order": 1})", 0x40, 4);
    graph->Activate(nullptr);
    // FindSlot is no plain lookup: it steps the slot it finds, so the number and sequence of these
    // calls are part of each expected value.
    auto at = [&](std::int32_t key, std::int32_t sub) {
        Game::StepPosition place = graph->FindSlot(key, 0x40, sub, false);
        return std::to_string(static_cast<int>(place.position * place.stepCount + 0.5f)) + "/" +
               std::to_string(static_cast<int>(place.stepCount));
    };
    // Sub 4 overlaps with the first slot's mask 4 and the search ends there. The queue slot is not
    // stepped on the way, since its first answer below is still 2 for the same key.
    EXPECT_EQ(at(1, 4), "5/12") << "the first slot in order that takes the event";
    EXPECT_EQ(at(1, 2), "2/12");
    EXPECT_EQ(at(1, 2), "3/12");
    EXPECT_EQ(at(1, 2), "4/12");
    EXPECT_EQ(at(1, 2), "2/12");
    EXPECT_EQ(at(1, 2), "3/12");
    EXPECT_EQ(at(9, 2), "2/12") << "a new key restarts";
    // Key 9 has had step 2, so without the reset the next call would give 3.
    graph->Reset();
    EXPECT_EQ(at(9, 2), "2/12") << "reset restarts the walk";
    // The step count of 0 marks the miss; a position of 0 alone could also be the first step of a
    // real slot.
    Game::StepPosition none = graph->FindSlot(1, 0x80, 4, false);
    EXPECT_EQ(none, (Game::StepPosition{0.0f, 0.0f})) << "no slot takes the kind";
}

// The kind bit 0x100 makes a node a grid node, and the fraction is the offset divided by the
// steps: 3/12 is 0.25. When no node qualifies, the grid stays at 1 of 2 steps.
TEST(SoundGraphGrid, TheLastGridNodeWithAnOffsetSetsTheGrid)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<const char*, std::uint64_t>> nodes;
        float fraction;
        std::int32_t steps;
        std::int32_t offset;
    };
    // In the row on order both nodes give 0.25, as 3/12 and 1/4, so it is the step count of 4 that
    // tells which one won. The last row shows that a first step of -1 takes away the slot but not
    // the grid.
    const Row rows[] = {
        {"no grid node", {{R"({"rate": 12, "gridOffset": 3})", 0x40}}, 0.5f, 2, 1},
        {"a grid node", {{R"({"rate": 12, "gridOffset": 3})", 0x100 | 0x40}}, 0.25f, 12, 3},
        {"an offset of 0 sets nothing", {{R"({"rate": 12})", 0x100}}, 0.5f, 2, 1},
        {"a destroyed pulse sets nothing", {{R"({"rate": 5, "gridOffset": 3})", 0x100}}, 0.5f, 2, 1},
        {"the last in order wins",
         {{R"({"rate": 4, "gridOffset": 1, "order": 5})", 0x100},
          {R"({"rate": 12, "gridOffset": 3, "order": 1})", 0x100}},
         0.25f,
         4,
         1},
        {"a grid node without slot (first step -1)",
         {{R"({"rate": 4, "gridOffset": 3, "firstStep": -1})", 0x100}},
         0.75f,
         4,
         3},
    };
    LibraryScope library({1, 4, 12});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto graph = New<SoundGraph>();
        for (auto [params, kinds] : row.nodes)
            AddPatternNode(graph, params, kinds);
        graph->BuildElements();
        EXPECT_EQ(graph->GetGridFraction(), row.fraction);
        EXPECT_EQ(graph->GetGridSteps(), row.steps);
        EXPECT_EQ(graph->GetGridOffset(), row.offset);
    }
}

TEST(SoundGraph, EveryElementGetsTheLibrarysBankUnlessItsNodeHasItsOwn)
{
    RecordingRow recording;
    LibraryScope library({1}, true);
    auto graph = New<SoundGraph>();
    AddNode(graph, nullptr, R"({"kind": "EventSample", "label": "shared", "order": 1})");
    AddNode(graph, nullptr, R"({"kind": "EventSample", "label": "own", "ownBank": "mine", "order": 2})");
    AddNode(graph, nullptr, R"({"kind": "EventSample", "label": "not a text", "ownBank": true, "order": 3})");
    // SetBank is called for the node with its own bank as well, but with null. An ownBank that is
    // not text counts as not set, so the third element gets the shared bank.
    graph->Activate(nullptr);
    EXPECT_EQ(s_Banks, (std::vector<std::string>{"shared: bank", "own: none", "not a text: bank"}));
}

// A section definition read from a table at a default index.
Ref<Game::SectionDefinition> Section(const Ref<SoundGraph>& graph, std::int32_t next, const char* table)
{
    // next is the index for a table that gives none of its own. Text that holds no object, such as
    // [], ends as null and raises nothing.
    return Game::SectionDefinition::Read(graph, next,
                                         Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(quarn::Str(table))));
}

TEST(SoundGraphSections, DefinitionsArePlacedByIndexTheNearestGraphsFirst)
{
    Family family;
    // Returns what Read gave and adds nothing when that is null, so a refused table leaves no
    // empty entry in the list.
    auto add = [](const Ref<SoundGraph>& graph, std::int32_t next, const char* table) {
        Ref<Game::SectionDefinition> definition = Section(graph, next, table);
        if (definition)
            graph->sectionDefs->Add(definition);
        return definition;
    };
    add(family.grandparent, 0, R"({"index": 3, "who": "grandparent 3"})");
    add(family.parent, 0, R"({"who": "parent 0"})");
    add(family.parent, 1, R"({"who": "parent 1"})");
    add(family.child, 1, R"({"index": 1, "who": "child 1"})");
    // Its own index 1 goes before the default 2, so place 2 stays empty. As the second definition
    // for place 1 in the same graph it loses to child 1.
    add(family.child, 2, R"({"index": 1, "who": "child 1 again"})");
    EXPECT_FALSE(add(family.child, 0, R"({"index": 1024})")) << "an index beyond the bound is refused";
    EXPECT_FALSE(add(family.child, 0, R"({"index": -1})")) << "so is a negative one";
    EXPECT_FALSE(Section(family.child, 0, "[]")) << "no table, no definition";

    // The places run up to the highest index in the chain, 3 here, which makes four. The gap at 2
    // stays null instead of closing up, so a place still equals its index.
    family.child->BuildSections();
    std::string placed;
    for (const Ref<Game::SectionDefinition>& section : *family.child->sections)
        placed += (section ? section->GetData()->GetString(quarn::Str("who"))->ToUtf8() : "null") + ", ";
    EXPECT_EQ(placed, "parent 0, child 1, null, grandparent 3, ");
    EXPECT_EQ(family.child->FindSectionDefinition(3), family.grandparent->sectionDefs->get_Item(0));
    EXPECT_FALSE(family.child->FindSectionDefinition(2));
}

TEST(SoundGraphSections, OrderAndModesComeFromTheFirstGraphOfTheChainThatSetsThem)
{
    Family family;
    auto value = [](const char* text) { return ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str(text))); };
    for (std::int32_t i = 0; i < 3; ++i)
        family.child->sectionDefs->Add(New<Game::SectionDefinition>(i, nullptr));
    family.grandparent->sectionOrderSetting = value("[5]");
    // Nearer to the child than the grandparent's [5], which it hides. Position 0 thus gives
    // section 2.
    family.parent->sectionOrderSetting = value("[2, 0]");
    // Text in place of a list names a variable. The setting stands in the parent, but the lookup
    // starts from the graph that was asked and finds the child's list.
    family.parent->sectionModesSetting = value("\"modes\"");
    family.child->variables->Set(quarn::Str("modes"), value("[1, 0, 1, 1]"));
    EXPECT_FALSE(family.child->GetSection(0)) << "nothing before the build";
    family.child->BuildSections();
    EXPECT_EQ(family.child->GetSection(0), family.child->sectionDefs->get_Item(2)) << "through the parent's order";
    // Position 3 lies past the two-entry order and still gives a section, the 0 of its second
    // entry.
    EXPECT_EQ(family.child->GetSection(3), family.child->sectionDefs->get_Item(0));
    EXPECT_EQ(family.child->GetSectionMode(2), 1) << "a variable of the child, read with it as context";
    EXPECT_EQ(family.child->GetSectionMode(9), 1) << "past the end: the last";
    EXPECT_EQ(family.child->CountSectionMode(3), 2);
    EXPECT_EQ(family.child->CountSectionMode(1), 0);
    EXPECT_EQ(family.child->CountSectionMode(4), 0) << "past the end";

    auto alone = New<SoundGraph>();
    alone->BuildSections();
    EXPECT_FALSE(alone->GetSection(3)) << "no sections to give";
    // Set after the build and seen by the next call all the same, as the order is read from the
    // setting without another build.
    alone->sectionOrderSetting = value("7");
    EXPECT_EQ(alone->GetSectionOrder()->Length(), 1) << "an int is a one-element order";
    EXPECT_EQ(alone->GetSectionMode(0), 0) << "no modes";
    EXPECT_FALSE(alone->IsShuffled());
    alone->shuffleSetting = value("true");
    EXPECT_TRUE(alone->IsShuffled());
}

TEST(SoundGraph, NoDefinitionOrOneWithoutANameReadsAsNoGraph)
{
    EXPECT_FALSE(SoundGraph::Read(nullptr));
    // The second text does have nodes, but a name that is not text counts as none. The caller gets
    // null in each case and no exception.
    for (const char* text : {R"({})", R"({"name": 7, "nodes": [{"name": "a"}]})", R"({"name": null})"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SoundGraph::Read(Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(quarn::Str(text)))));
    }
}

TEST(SoundLibraryGraphTable, AReducedBuildReadsTheFirstFourBaseFirst)
{
    // Positions in that table matter: a graph placed ahead of base would be read before its
    // parent, and one that a reduced build needs has to stand among the first four.
    EXPECT_EQ(Game::SoundLibrary::GraphResourceCount(false), 24);
    EXPECT_EQ(Game::SoundLibrary::GraphResourceCount(true), 4);
    EXPECT_EQ(Game::SoundGraphResources::kGraphResources[0], "Audio/Graphs/base") << "the parent of the others first";
}

}  // namespace GameTests::sound_graph_tests

QUARN_DEFINE(GameTests::sound_graph_tests::RecordingElement);
