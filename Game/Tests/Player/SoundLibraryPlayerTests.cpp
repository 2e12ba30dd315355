// The sound library's clocks in the running player: the two master pulses and
// the sub-pulses it makes at construction on game objects of their own, the
// sub-pulses it finds or makes by step count, and the director's start-up
// that makes the library.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SubPulse.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace sound_library_player_tests
{
using namespace GameTests;
using quarn::Ref;
namespace OE = OmbraEngine;

// Compared with EXPECT_EQ on doubles, which allows no tolerance, so the literal needs its full
// length.
constexpr double kPeriod = 0.8333333333333334;

// Collects the libraries and graph containers a test makes and destroys their game objects
// afterwards. A library made outside DirectorsLibrary has to go through Keep to be included.
class SoundLibraryInPlayer : public GamePlayerTest
{
protected:
    void TearDown() override
    {
        // The conversion to bool is false for an engine object that is already destroyed, so a
        // container removed during the test is passed over.
        for (const quarn::Handle<OE::GameObject>& held : m_Containers)
            if (OE::Object::op_Implicit(held.Get()))
                OE::Object::DestroyImmediate(held.Get());
        m_Containers.clear();
        // Detached before the pulses are destroyed, so the shared director is not left with a
        // library whose clocks are gone.
        Game::SoundDirector::GetInstance()->library = nullptr;
        // The pulses' game objects would outlive the test in the scene.
        for (const quarn::Handle<Game::SoundLibrary>& held : m_Libraries)
        {
            Ref<Game::SoundLibrary> library = held.Get();
            // The holders are gathered completely before the first is destroyed. Destroying during
            // the walk could remove a pulse whose game object is still to be asked for.
            std::vector<quarn::Handle<OE::GameObject>> holders;
            holders.emplace_back(library->GetMainPulse()->get_gameObject());
            holders.emplace_back(library->GetSecondPulse()->get_gameObject());
            for (auto table : {library->pulses, library->altPulses})
                for (auto entry : *table)
                    holders.emplace_back(entry.value->get_gameObject());
            // Pulses that share a game object put it in the list more than once. After the first
            // DestroyImmediate the check is false for the repeats.
            for (const quarn::Handle<OE::GameObject>& holder : holders)
                if (OE::Object::op_Implicit(holder.Get()))
                    OE::Object::DestroyImmediate(holder.Get());
        }
        m_Libraries.clear();
        GamePlayerTest::TearDown();
    }

    // Returns its argument so that a new library can be registered in the expression that makes
    // it. TearDown reads both master pulses without a null check, so the library must have them.
    Ref<Game::SoundLibrary> Keep(Ref<Game::SoundLibrary> library)
    {
        m_Libraries.emplace_back(library);
        return library;
    }

    static std::int32_t Steps(const Ref<Game::Pulse>& pulse) { return pulse->get_StepMask()->Length(); }
    // True for an empty mask as well, which is why the callers check the step count beside it.
    static bool AllOn(const Ref<Game::Pulse>& pulse)
    {
        for (bool on : *pulse->get_StepMask())
            if (!on)
                return false;
        return true;
    }

    // The director's library for the test, as its start makes it.
    Ref<Game::SoundLibrary> DirectorsLibrary()
    {
        // Made on first use and then reused within the test, so a graph read earlier is still
        // registered when a later text names it as its parent.
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        if (!director->library)
            director->library = Keep(quarn::New<Game::SoundLibrary>());
        return director->library;
    }

    // A graph read from a JSON text, registered with the director's library
    // under its name (as the library keeps what it read).
    Ref<Game::SoundGraph> Read(const char* text)
    {
        // Fetched before the graph is read: SoundGraph::Read receives only the data, so a parent's
        // name has to be looked up in the director's library.
        Ref<Game::SoundLibrary> library = DirectorsLibrary();
        Ref<Game::JsonDict> data = Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(quarn::Str(text)));
        Ref<Game::SoundGraph> graph = Game::SoundGraph::Read(data);
        // A refused text gives null. Nothing is registered then, and the null goes back to the
        // test to be checked.
        if (graph)
        {
            // Reading a graph makes a game object for it, which TearDown has to destroy.
            m_Containers.emplace_back(graph->GetContainer());
            library->graphs->Set(graph->GetName(), graph);
        }
        return graph;
    }

private:
    std::vector<quarn::Handle<Game::SoundLibrary>> m_Libraries;
    std::vector<quarn::Handle<OE::GameObject>> m_Containers;
};

TEST_F(SoundLibraryInPlayer, ConstructionMakesTwoRunningMasterPulsesAndTenSubPulses)
{
    Ref<Game::SoundLibrary> library = Keep(quarn::New<Game::SoundLibrary>());
    struct Master
    {
        const char* name;
        Ref<Game::MasterPulse> pulse;
        std::int32_t steps;
    };
    // The two clocks differ in their step count, 12 against 1, but share the period and both run
    // from construction.
    const Master masters[] = {{"main", library->GetMainPulse(), 12}, {"second", library->GetSecondPulse(), 1}};
    for (const Master& m : masters)
    {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(OE::Object::op_Implicit(m.pulse));
        EXPECT_EQ(Steps(m.pulse), m.steps);
        EXPECT_TRUE(AllOn(m.pulse));
        EXPECT_EQ(m.pulse->get_Period(), kPeriod);
        EXPECT_TRUE(m.pulse->get_Running());
    }
    EXPECT_NE(library->GetMainPulse()->get_gameObject(), library->GetSecondPulse()->get_gameObject());
    EXPECT_EQ(library->pulses->Count(), 10);
    EXPECT_EQ(library->altPulses->Count(), 0);
    for (auto entry : *library->pulses)
    {
        SCOPED_TRACE(entry.key);
        // Key 0 is the exception among the pre-made sub-pulses: it stands for 16 steps, while a
        // key such as 9 has 9 steps.
        EXPECT_EQ(Steps(entry.value), entry.key == 0 ? 16 : entry.key);
        EXPECT_TRUE(AllOn(entry.value));
        EXPECT_EQ(entry.value->GetParent(), library->GetMainPulse());
        EXPECT_EQ(entry.value->get_Mode(), Game::SubPulse::kDivideBySteps);
    }
}

// The cases run in order against one library, and later rows depend on earlier ones: the first
// request for 7 adds a sub-pulse and the second must find it.
TEST_F(SoundLibraryInPlayer, SubPulsesByStepCount)
{
    Ref<Game::SoundLibrary> library = Keep(quarn::New<Game::SoundLibrary>());
    struct Case
    {
        const char* name;
        bool alt;
        std::int32_t steps;
        // The steps of the answer (0: null), and whether it was made anew.
        std::int32_t expectedSteps;
        bool made;
    };
    // For the main pulse the table grows from 10 to 11 with the first 7, stays at 11 for the
    // second, and reaches 12 with 16. The second pulse's table starts empty and ends with the
    // single entry for 3.
    const Case cases[] = {
        {"0: the pre-made 16-step sub-pulse", false, 0, 16, false},
        {"a pre-made count", false, 9, 9, false},
        {"a negative count", false, -3, 0, false},
        {"7, not pre-made", false, 7, 7, true},
        {"7 again", false, 7, 7, false},
        {"16 makes a second 16-step sub-pulse", false, 16, 16, true},
        {"the second pulse has none pre-made", true, 0, 0, false},
        {"a second pulse sub-pulse", true, 3, 3, true},
        {"the same one again", true, 3, 3, false},
        {"a negative count of the second pulse", true, -1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto kept = c.alt ? library->altPulses : library->pulses;
        const std::int32_t before = kept->Count();
        // What the table held under the key before the request. A row that makes nothing must get
        // back this very object, not an equal one.
        Ref<Game::SubPulse> had;
        kept->TryGetValue(c.steps, had);
        Ref<Game::SubPulse> pulse = c.alt ? library->GetAltPulse(c.steps) : library->GetPulse(c.steps);
        EXPECT_EQ(kept->Count(), before + (c.made ? 1 : 0));
        // A negative count, or 0 on the second pulse, gives null and adds no entry. The remaining
        // checks would dereference that null, so the row ends here.
        if (c.expectedSteps == 0)
        {
            EXPECT_FALSE(pulse);
            continue;
        }
        ASSERT_TRUE(pulse);
        EXPECT_EQ(Steps(pulse), c.expectedSteps);
        // The table asked decides the clock: GetPulse divides the main pulse and GetAltPulse the
        // second one.
        EXPECT_EQ(pulse->GetParent(),
                  c.alt ? Ref<Game::Pulse>(library->GetSecondPulse()) : Ref<Game::Pulse>(library->GetMainPulse()));
        if (!c.made)
        {
            EXPECT_EQ(pulse, had);
        }
    }
    // Keys 0 and 16 both lead to 16 steps but are separate entries with separate objects.
    EXPECT_NE(library->GetPulse(16), library->GetPulse(0));
}

// Both values of audioRunning end on the simulated clock here, so the expectations are the same
// for the two passes.
TEST_F(SoundLibraryInPlayer, AStartWithoutAudioKeepsTheSimulatedClockWithItsLeadTime)
{
    for (bool audioRunning : {false, true})
    {
        SCOPED_TRACE(audioRunning);
        auto director = quarn::New<Game::SoundDirector>();
        // The lead time is zero until Start sets it, which shows that the later 0.15 comes from
        // the start and not from construction.
        EXPECT_EQ(director->GetLeadTime(), 0.0f);
        director->Start(audioRunning);
        ASSERT_TRUE(director->GetLibrary());
        // Start made this library itself, so it has to be registered by hand for the clean-up.
        Keep(director->GetLibrary());
        EXPECT_EQ(director->GetLeadTime(), 0.15f);
        // One update of 0.25 moves the clock from 0 to 0.25. That value is exact in binary, so the
        // float step and the double time can be compared without a tolerance.
        director->Update(0.25f);
        EXPECT_EQ(director->GetDspTime(), 0.25);
    }
}

// "name(order)[kinds]{keys}" per node, in reading order.
std::string Nodes(const Ref<Game::SoundGraph>& graph)
{
    std::string out;
    for (const Ref<Game::SoundGraphNode>& node : *graph->nodes)
    {
        out += (node->name ? node->name->ToUtf8() : "-") + "(" +
               (node->order == Game::SoundGraphNode::kNoOrder ? "none" : std::to_string(node->order)) + ")[" +
               std::to_string(node->pattern.kinds) + "]{";
        // Sorted so that the text does not depend on the order in which the parameter table is
        // walked.
        std::vector<std::string> keys;
        for (auto entry : *node->params)
            keys.push_back(entry.key->ToUtf8() + "=" + entry.value->ToString()->ToUtf8());
        std::sort(keys.begin(), keys.end());
        std::string joined;
        for (const std::string& key : keys)
            joined += (joined.empty() ? "" : " ") + key;
        out += joined + "} ";
    }
    return out;
}

TEST_F(SoundLibraryInPlayer, AGraphIsReadWithItsParentVariablesSettingsSectionsAndNodes)
{
    // The base comes first because the child resolves its parent's name while it is read.
    ASSERT_TRUE(Read(R"({"name": "base", "variables": {"soft": 0.25}})"));
    Ref<Game::SoundGraph> graph = Read(R"({
        "name": "child", "parent": "base",
        "variables": {"tempo": 3, "empty": [], "table": {}, "loud": "soft"},
        "settings": {"shuffle": true, "sectionModes": [1, 0], "order": 2,
                     "sections": [{"samples": ["a"]}, 7, {"index": 4}, {"index": 2000}, {}]},
        "nodes": [
            {"name": "bass", "order": 2, "pattern": {"kinds": "Line"}, "level": "soft", "rate": 4},
            "not a table",
            {"name": 5, "order": "first", "pattern": "Line", "kind": "EventSample"},
            {"template": {"name": "pad", "level": 0.5, "pattern": {"kinds": "Beat"}},
             "expand": [{"order": 1}, {"order": 3, "level": 1.0}]}
        ]})");
    ASSERT_TRUE(graph);
    EXPECT_EQ(graph->GetName()->ToUtf8(), "child");
    EXPECT_EQ(graph->GetParent(), DirectorsLibrary()->GetGraph(quarn::Str("base")));
    ASSERT_TRUE(OE::Object::op_Implicit(graph->GetContainer()));
    EXPECT_EQ(graph->GetContainer()->get_name()->ToUtf8(), "New Game Object");
    // Of the child's four variables "tempo" and "loud" remain.
    EXPECT_EQ(graph->variables->Count(), 2) << "an empty list and a table make no value";
    // The child has no "soft" of its own, so the search goes on to the parent and finds 0.25.
    EXPECT_EQ(Game::SoundGraph::FindVariable(graph, quarn::Str("soft"))->GetFloat(nullptr), 0.25f);
    EXPECT_TRUE(graph->IsShuffled());
    // The settings give "order" as the bare number 2, which is read as a list of one element.
    EXPECT_EQ(graph->GetSectionOrder()->Length(), 1);
    std::string indices;
    // The first section has no index and takes 0. The 7 is not a table and is dropped, 4 is taken
    // as given, 2000 is refused, and the empty table then takes 5, the number after 4.
    for (const Ref<Game::SectionDefinition>& section : *graph->sectionDefs)
        indices += std::to_string(section->GetIndex()) + " ";
    EXPECT_EQ(indices, "0 4 5 ") << "no table, no index; a refused index consumes none";
    // The text entry "not a table" makes no node. In the next one the numeric name is dropped, the
    // text order reads as 0 and the text pattern as no kinds, while "kind" stays a parameter. The
    // template gives two nodes: the first keeps its level 0.5, the second replaces it with 1.0.
    // The kinds value 4294967296 is 2 to the power 32, so the mask needs more than 32 bits.
    EXPECT_EQ(Nodes(graph), "bass(2)[32]{level=ParamValue(String: soft) rate=ParamValue(Int: 4)} "
                            "-(0)[0]{kind=ParamValue(String: EventSample)} "
                            "pad(1)[4294967296]{level=ParamValue(Float: 0.500000)} "
                            "pad(3)[4294967296]{level=ParamValue(Float: 1.000000)} ");
    // The default passed is 0, so the result 0.25 can only come from following the text "soft" to
    // the parent's variable.
    EXPECT_EQ(graph->nodes->get_Item(0)->GetFloat(graph, quarn::Str("level"), 0.0f), 0.25f)
        << "a text naming a variable of the parent";
    EXPECT_FALSE(graph->IsActive());
}

TEST_F(SoundLibraryInPlayer, AGraphWithoutNameOrWithAnUnknownParentAndAnActivatedOne)
{
    EXPECT_FALSE(Read(R"({"parent": "base", "nodes": []})")) << "no name, no graph";
    // A number is not accepted as a name and counts as a missing one.
    EXPECT_FALSE(Read(R"({"name": 3})"));
    Ref<Game::SoundGraph> orphan = Read(R"({"name": "orphan", "parent": "nobody", "activate": true})");
    ASSERT_TRUE(orphan);
    // An unknown parent does not stop the graph from loading or from being activated; it just has
    // none.
    EXPECT_FALSE(orphan->GetParent());
    EXPECT_TRUE(orphan->IsActive()) << "activated once read";
    EXPECT_EQ(orphan->sections->Count(), 0);
    Ref<Game::SoundGraph> idle = Read(R"({"name": "idle", "activate": "yes"})");
    // The text "yes" is not the JSON value true, so the graph is read but stays idle.
    EXPECT_FALSE(idle->IsActive()) << "activate must be true";
}

TEST_F(SoundLibraryInPlayer, MalformedNodeEntriesRaise)
{
    // In order: a template that is no table, an expand that is no list, an expand element that is
    // no table, an unknown kind name, and an order of 2 to the power 32, which does not fit 32
    // bits. Unlike the ill-typed fields that fall back to a default, these stop the whole graph.
    const char* rows[] = {
        R"({"name": "g", "nodes": [{"template": 4, "expand": [{}]}]})",
        R"({"name": "g", "nodes": [{"template": {}, "expand": {}}]})",
        R"({"name": "g", "nodes": [{"template": {}, "expand": [{}, 3]}]})",
        R"({"name": "g", "nodes": [{"pattern": {"kinds": "NoSuchKind"}}]})",
        R"({"name": "g", "nodes": [{"order": 4294967296}]})",
    };
    // The rows below call SoundGraph::Read directly and bypass the fixture's helper, so the
    // director's library has to be made here.
    DirectorsLibrary();
    for (const char* row : rows)
    {
        SCOPED_TRACE(row);
        Ref<Game::JsonDict> data = Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(quarn::Str(row)));
        EXPECT_THROW(Game::SoundGraph::Read(data), quarn::ManagedException);
    }
    // A template without expand, or the reverse, is a node of its own.
    Ref<Game::SoundGraph> plain = Read(R"({"name": "plain", "nodes": [{"template": 4}, {"expand": 3, "name": "x"}]})");
    // With its partner key missing, "template" or "expand" is an ordinary parameter and its type
    // does not matter. An absent order prints as "none", unlike the 0 that a text order gives.
    EXPECT_EQ(Nodes(plain), "-(none)[0]{template=ParamValue(Int: 4)} x(none)[0]{expand=ParamValue(Int: 3)} ");
}

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, so a missing golden shows up as a failed comparison.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Text(const Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : std::string("null");
}

// The labels and their order are part of the golden file's format: a change of wording here means
// the file has to be written anew.
std::string PatternText(const Game::EventPattern& p)
{
    return "kinds " + std::to_string(p.kinds) + ", ui " + std::to_string(p.uiKinds) + ", widget " +
           std::to_string(p.widgetFlags) + ", value " + std::to_string(p.uiValue) + ", weekday " +
           std::to_string(p.minWeekday) + ", stations " + std::to_string(p.stationShapes) + ", passengers " +
           std::to_string(p.passengerShapes) + ", flag " + std::to_string(p.requirePassengerFlag) + ", line " +
           std::to_string(p.lineIndex) + ", codes " + std::to_string(p.lineEventCodes) + ", slot " +
           std::to_string(p.trainSlot) + ", vehicle " + std::to_string(p.vehicleId) + ", extra " +
           std::to_string(p.extraValue);
}

// The graph as its build sees it: the grid, the settings read through the
// chain, the sections placed by index, every merged node in build order with
// the parameters it reads through its bases (each with the value a float
// getter and a text getter see through the graph's variables), and the slots.
std::string Dump(const Ref<Game::SoundGraph>& graph)
{
    std::ostringstream out;
    out << "graph " << Text(graph->GetName()) << ", parent "
        << (graph->GetParent() ? Text(graph->GetParent()->GetName()) : "none") << ", active " << graph->IsActive()
        << "\n";
    // The stream prints floats with its default six significant digits, so smaller differences do
    // not reach the dump.
    out << "grid " << graph->GetGridFraction() << " of " << graph->GetGridSteps() << " steps, offset "
        << graph->GetGridOffset() << "\n";
    // A missing array prints "none" and an empty one "[]", so the dump tells the two apart.
    auto ints = [](const Ref<Game::ParamValue::IntArray>& array) {
        std::string text = "[";
        if (!array)
            return std::string("none");
        for (std::int32_t i = 0; i < array->Length(); ++i)
            text += (i ? " " : "") + std::to_string((*array)[i]);
        return text + "]";
    };
    out << "shuffled " << graph->IsShuffled() << ", order " << ints(graph->GetSectionOrder()) << ", modes "
        << ints(graph->GetSectionModes()) << "\n";
    // Sections stand at their index, so an unused index leaves a null entry that is printed as
    // "none".
    for (std::int32_t i = 0; i < graph->sections->Count(); ++i)
    {
        Ref<Game::SectionDefinition> section = graph->sections->get_Item(i);
        out << "section " << i << ": "
            << (section ? Text(section->GetData()->GetString(quarn::Str("label"))) : std::string("none")) << "\n";
    }
    for (const Ref<Game::SoundGraphNode>& node : *graph->MergedNodes())
    {
        // The graph named after the node is the one that defines it, which shows whether a merged
        // node came from the base or from the child.
        out << "node " << Text(node->GetName()) << " (of " << Text(node->graph->GetName()) << "), order "
            << (node->GetOrder() == Game::SoundGraphNode::kNoOrder ? std::string("none")
                                                                   : std::to_string(node->GetOrder()))
            << ", kind " << node->GetKind() << ", muted " << node->IsMuted(graph) << "\n";
        out << "  pattern " << PatternText(node->GetPattern()) << "\n";
        std::vector<std::string> keys;
        // Walks from the node through its bases and takes a name once, however many levels set it.
        // The value comes from FindParam afterwards, so this walk decides which names are printed
        // but not which level wins.
        for (Ref<Game::SoundGraphNode> at = node; at; at = at->GetBaseNode())
            for (auto entry : *at->params)
                if (std::find(keys.begin(), keys.end(), entry.key->ToUtf8()) == keys.end())
                    keys.push_back(entry.key->ToUtf8());
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys)
        {
            Ref<Game::ParamValue> value = node->FindParam(quarn::Str(key));
            out << "  " << key << " = " << Text(value->ToString()) << " -> float " << value->GetFloat(graph)
                << ", text " << Text(value->GetString(graph)) << "\n";
        }
    }
    for (const Ref<Game::EventStepSlot>& slot : *graph->slots)
        out << "slot kinds " << slot->kinds << ", sub " << slot->subMask << ", flag " << slot->requireFlag << ", first "
            << slot->firstStep << " of " << slot->stepCount << ", cycle " << slot->cycle << "\n";
    return out.str();
}

// A base graph and its child, read from Player/Data/Audio and activated;
// the dump is compared with Player/Data/Audio/MergedGraph.txt
// (OMBRA_UPDATE_GOLDEN=1 writes it anew).
TEST_F(SoundLibraryInPlayer, TheMergedGraphOfABaseAndAChildMatchesItsGoldenDump)
{
    // The parent must be registered before the child is read, or the child would load without it.
    ASSERT_TRUE(Read(FileText("Player/Data/Audio/base.json").c_str()));
    Ref<Game::SoundGraph> child = Read(FileText("Player/Data/Audio/child.json").c_str());
    ASSERT_TRUE(child);
    // Activated before the dump, which reads the placed sections, the merged nodes and the slots.
    child->Activate(nullptr);
    const std::string dump = Dump(child);
    const std::string golden = "Player/Data/Audio/MergedGraph.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // comparison reads it. After an update the comparison therefore matches what was just written.
    if (const char* update = std::getenv("OMBRA_UPDATE_GOLDEN"); update && std::string(update) == "1")
        std::ofstream(golden, std::ios::binary) << dump;
    EXPECT_EQ(dump, FileText(golden));
}

}  // namespace sound_library_player_tests
