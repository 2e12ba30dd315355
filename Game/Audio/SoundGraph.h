#pragma once
// SoundGraph: one graph of the generative soundtrack, read from JSON: its
// named variables, the parent graph whose definitions it extends, its
// sections, its nodes (one sound module each) with the elements built from
// them, the step slots that map game events to places on the step grid, and
// the grid itself.
//
// Contract:
// - Read (definition): no name, no graph (null). The parent is the library's
//   graph of the parent's name (SoundDirector::GetLibrary), so parents are
//   read first; an unknown one is refused with the assertion log and the
//   graph has none. Variables and settings keep every value FromObject makes
//   of them. Sections: each table of the list is a definition, its index
//   defaulting to one past the previous definition's; other elements and
//   refused indices (SectionDefinition) are skipped. Nodes: each table of
//   the list is a node, or, with both kTemplate and kExpand, one node per
//   element of the expand list, read from the template with the element
//   merged over it. A template that is no table, an expand that is no list
//   or an element of it that is no table raises FormatException; other
//   elements of the node list are skipped. kActivate true activates the
//   graph with no owner once it is read.
// - SoundGraphNode::Read: kName sets the name (a text, else none), kPattern
//   the pattern (EventPattern::FromData; anything but a table gives kinds
//   0), kOrder the order (an integer, else 0); every other key becomes a
//   parameter (a later duplicate replaces an earlier one). Errors of the
//   values propagate.
// - FindVariable looks a name up in the graph, then in its parent, up the
//   chain; null when no graph of the chain defines it (or the graph is
//   null). A child's variable hides a parent's of the same name.
// - A node's base is the node of the same name in the parent graph's chain
//   (the nearest graph first); unnamed nodes and nodes of a graph without
//   parent have none. A parameter the node does not set is its base's, up
//   the chain; a present value of the wrong type reads as the getter's
//   empty result, not as the default. A pattern is inherited whole, from the
//   first node of the chain whose kinds are not 0.
// - GetKind: no kind parameter is kind 0 (no module); a name that is no
//   member of SoundModuleKind raises ArgumentException.
// - Each built element gets the library's bank component through SetBank,
//   or null when its node has a text under kOwnBank.
// - Step slots and the grid, built once after the elements, over every
//   merged node in sorted order: the node's pulse is the library's main
//   family sub-pulse of its kRate (1); a rate outside 1 to kMaxRate is
//   refused with the assertion log and the node gives neither. A node whose
//   pattern has the kGridKind bit and a positive kGridOffset g sets the grid
//   to (g / steps, steps, g); the last such node wins; none leaves 0.5, 2,
//   1. A node gets a slot unless its kFirstStep (0) is -1, it has no live
//   pulse, its kinds are 0, or its kinds have no bit of kPassengerKinds
//   (sub mask: the pattern's passenger shapes) or of kStationKinds (the
//   station shapes); a zero mask becomes EventStepSlot::kAnySub. Kind-12
//   nodes walk a cycle of kStepCycle (3) steps.
// - EventStepSlot::Matches: the kinds must share a bit; a non-zero subMask
//   must share a bit with the sub value; a slot that requires the flag
//   wants it set.
// - EventStepSlot::Step walks firstStep, firstStep + 1, ... for cycle steps
//   and wraps while the key stays the same; a new key restarts the walk. A
//   cycle below 1 always gives firstStep. The position is step / stepCount.
// - Sections: merged by index, this graph's definition before an
//   ancestor's, an earlier before a later; an index no graph defines is a
//   null entry. The section order and modes are the first setting along
//   the chain, read as an int array (an int is a one-element array) with
//   this graph as context, cached once found.
// Main thread only.

#include <cstdint>

#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/ParamValue.h"
#include "Game/Audio/SectionDefinition.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

// A place on the step grid: the step as a fraction of the cycle, and the
// cycle's step count.
struct StepPosition
{
    float position = 0.0f;
    float stepCount = 0.0f;

    bool operator==(const StepPosition&) const = default;

    QUARN_STRUCT("Game", StepPosition)
    {
        QUARN_FIELD(position);
        QUARN_FIELD(stepCount);
    }
};

class EventStepSlot final : public quarn::Object
{
public:
    // The sub mask of a slot whose pattern names no marker or station.
    static constexpr std::int32_t kAnySub = 1023;

    std::uint64_t kinds = 0;
    std::int32_t subMask = 0;
    bool requireFlag = false;
    std::int32_t firstStep = 0;
    std::int32_t stepCount = 0;
    std::int32_t counter = 0;
    std::int32_t cycle = 0;
    std::int32_t lastKey = -1;

    EventStepSlot(std::uint64_t kinds, std::int32_t subMask, bool requireFlag, std::int32_t firstStep,
                  std::int32_t stepCount, std::int32_t cycle)
        : kinds(kinds), subMask(subMask), requireFlag(requireFlag), firstStep(firstStep), stepCount(stepCount),
          cycle(cycle)
    {
    }

    void Reset()
    {
        counter = 0;
        lastKey = -1;
    }
    bool Matches(std::uint64_t eventKinds, std::int32_t sub, bool flag);
    StepPosition Step(std::int32_t key);

    QUARN_CLASS("Game", EventStepSlot, quarn::Object)
    {
        QUARN_FIELD(kinds, quarn::FieldFlags::Private);
        QUARN_FIELD(subMask, quarn::FieldFlags::Private);
        QUARN_FIELD(requireFlag, quarn::FieldFlags::Private);
        QUARN_FIELD(firstStep, quarn::FieldFlags::Private);
        QUARN_FIELD(stepCount, quarn::FieldFlags::Private);
        QUARN_FIELD(counter, quarn::FieldFlags::Private);
        QUARN_FIELD(cycle, quarn::FieldFlags::Private);
        QUARN_FIELD(lastKey, quarn::FieldFlags::Private);
        QUARN_METHOD(Reset);
        QUARN_METHOD(Matches);
        QUARN_METHOD(Step);
    }
};

// The sound modules a graph node can build, by the name its kind parameter
// gives.
enum class SoundModuleKind : std::int32_t
{
    None = 0,
    EventSample = 1,
    EventLayer = 2,
    NamedListener = 3,
    LineSample = 4,
    LinkSample = 5,
    TrainSample = 6,
    StepSample = 7,
    TableSample = 8,
    EventLevel = 9,
    NamedVoice = 10,
    StationSample = 11,
    QueueSample = 12,
    StepSequence = 13,
    IntervalSample = 14,
    EffectSample = 15,
};
QUARN_ENUM("Game", SoundModuleKind);

// The keys of a graph definition that the graph itself reads: a node's keys
// (every other key of a node is a module parameter), then the graph's own.
namespace SoundGraphKeys
{
inline constexpr const char* kName = "name";
inline constexpr const char* kPattern = "pattern";
inline constexpr const char* kOrder = "order";
inline constexpr const char* kKind = "kind";
inline constexpr const char* kSolo = "solo";
inline constexpr const char* kMuted = "muted";
inline constexpr const char* kRate = "rate";
inline constexpr const char* kAltPulse = "altPulse";
inline constexpr const char* kOwnBank = "ownBank";
inline constexpr const char* kFirstStep = "firstStep";
inline constexpr const char* kGridOffset = "gridOffset";
inline constexpr const char* kStepCycle = "stepCycle";
// The graph: its name (kName), the parent graph's name, the variables
// table, the settings table and the node list; a node entry may be a
// template table with a list of tables to merge over it, one node each.
inline constexpr const char* kParent = "parent";
inline constexpr const char* kVariables = "variables";
inline constexpr const char* kSettings = "settings";
inline constexpr const char* kNodes = "nodes";
inline constexpr const char* kTemplate = "template";
inline constexpr const char* kExpand = "expand";
inline constexpr const char* kActivate = "activate";
// The settings: shuffle, section modes, section order (kOrder) and the
// section list; a section's index.
inline constexpr const char* kShuffle = "shuffle";
inline constexpr const char* kSectionModes = "sectionModes";
inline constexpr const char* kSections = "sections";
inline constexpr const char* kSectionIndex = "index";
// The line voices' samples, as variables of the graph (or an ancestor): the
// main voice's default sample, the digit offset applied to it and to the
// sequences (0: none), and the prefix of a named sequence's variable
// ("sequence1", "sequence2": string arrays, the first name the lead).
inline constexpr const char* kDefaultSample = "defaultSample";
inline constexpr const char* kSampleOffset = "sampleOffset";
inline constexpr const char* kSequencePrefix = "sequence";
}  // namespace SoundGraphKeys

class SoundGraphNode;
class SoundGraph;
class SoundModule;
class WorldController;
class ModuleStepTrigger;

// What a graph drives of what it built. An element that plays through a
// bank is given the library's bank component (or none) once it is built;
// elements that play through none keep the default GetBank and SetBank.
class SoundGraphElement
{
public:
    virtual void Start(quarn::Ref<quarn::Object> owner) = 0;
    virtual void Stop() = 0;
    virtual void Silence() = 0;
    virtual void Reset() = 0;
    virtual void Update() = 0;
    virtual quarn::Ref<OmbraEngine::Object> GetBank() { return nullptr; }
    virtual void SetBank(quarn::Ref<OmbraEngine::Object> bank) { (void)bank; }

    QUARN_INTERFACE("Game", SoundGraphElement)
    {
        QUARN_METHOD(Start);
        QUARN_METHOD(Stop);
        QUARN_METHOD(Silence);
        QUARN_METHOD(Reset);
        QUARN_METHOD(Update);
        QUARN_METHOD(GetBank);
        QUARN_METHOD(SetBank);
    }

protected:
    ~SoundGraphElement() = default;
};

// Builds a node's sound module: one row per module kind, installed by the
// module's own code. A kind without a row builds nothing.
class SoundModuleFactory final
{
public:
    using Row = quarn::Ref<quarn::Object> (*)(quarn::Ref<SoundGraphNode> node, quarn::Ref<SoundGraph> graph);
    static constexpr std::int32_t kKindCount = 16;

    // Installs (or, with null, removes) the row of a kind 1 to 15.
    static void SetRow(SoundModuleKind kind, Row row);
    // The node's element (an object implementing SoundGraphElement), or
    // null for kind 0 and kinds without a row. An unknown kind name raises.
    static quarn::Ref<quarn::Object> CreateModule(quarn::Ref<SoundGraphNode> node, quarn::Ref<SoundGraph> graph);

private:
    static inline Row s_Rows[kKindCount] = {};
};

class SoundGraph final : public quarn::Object
{
public:
    using VariableTable = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<ParamValue>>;
    using Nodes = quarn::List<quarn::Ref<SoundGraphNode>>;
    using Slots = quarn::List<quarn::Ref<EventStepSlot>>;
    using Sections = quarn::List<quarn::Ref<SectionDefinition>>;
    using IntArray = ParamValue::IntArray;

    // The kinds bit of a node that places the graph's grid.
    static constexpr std::uint64_t kGridKind = 0x100;
    // The kinds whose slots take their sub mask from the passenger shapes,
    // and those that take it from the station shapes.
    static constexpr std::uint64_t kPassengerKinds = 0x1C0;
    static constexpr std::uint64_t kStationKinds = 0x8001;
    // The node kind whose slots walk a cycle of steps.
    static constexpr std::int32_t kCyclingKind = 12;
    // The pulse rates a node may ask for.
    static constexpr std::int32_t kMaxRate = 64;

    // The parent of the module drivers' game objects.
    quarn::Ref<OmbraEngine::GameObject> container;
    quarn::Ref<quarn::String> name;
    // The grid: gridOffset / gridSteps of the grid node's pulse.
    float gridFraction = 0.5f;
    std::int32_t gridSteps = 2;
    std::int32_t gridOffset = 1;
    quarn::Ref<SoundGraph> parent;
    bool active = false;
    quarn::Ref<Slots> slots;
    quarn::Ref<VariableTable> variables;
    // The section definitions as read, and as placed by index (entries may
    // be null) once built.
    quarn::Ref<Sections> sectionDefs;
    quarn::Ref<Nodes> nodes;
    quarn::Ref<Sections> sections;
    quarn::Ref<ParamValue> shuffleSetting;
    quarn::Ref<IntArray> sectionModesCache;
    quarn::Ref<ParamValue> sectionModesSetting;
    quarn::Ref<IntArray> sectionOrderCache;
    quarn::Ref<ParamValue> sectionOrderSetting;
    // The built elements in node order; null until the first activation.
    quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> elements;

    SoundGraph();

    // A graph from its definition; null without one or without a name.
    // Errors of the data (see the contract above) propagate.
    static quarn::Ref<SoundGraph> Read(quarn::Ref<JsonDict> data);

    quarn::Ref<OmbraEngine::GameObject> GetContainer() { return container; }
    quarn::Ref<quarn::String> GetName() { return name; }
    float GetGridFraction() { return gridFraction; }
    std::int32_t GetGridSteps() { return gridSteps; }
    std::int32_t GetGridOffset() { return gridOffset; }
    quarn::Ref<SoundGraph> GetParent() { return parent; }

    // Builds the sections and elements on the first activation, then
    // reshuffles the sections (when set) and starts every element with the
    // owner (also when already active). A kind name that is no module kind
    // stops the build: the graph stays inactive and keeps the elements built
    // so far, which a later activation starts unrebuilt.
    void Activate(quarn::Ref<quarn::Object> owner);
    void Deactivate();
    // Silences every element of an active graph.
    void Silence();
    // Resets every element, then every step slot.
    void Reset();
    void Update();
    bool IsActive() { return active; }
    // The place of the first slot that takes the event, stepped for the key;
    // (0, 0) when none does.
    StepPosition FindSlot(std::int32_t key, std::uint64_t kinds, std::int32_t sub, bool flag);
    // The nodes of this graph and its ancestors, a node hiding every
    // ancestor's of its name, sorted by order; with any solo node only the
    // solo ones, never a muted one, become elements. Every node (muted and
    // non-solo ones too) may give a step slot and the grid.
    void BuildElements();
    // The nodes the build walks: this graph's and its ancestors', a node
    // hiding every ancestor's of its name, sorted by order (a graph without
    // parent sorts its own list in place).
    quarn::Ref<Nodes> MergedNodes();
    // The definitions of this graph and its ancestors placed by index, the
    // nearest graph's first.
    void BuildSections();

    quarn::Ref<SectionDefinition> FindSectionDefinition(std::int32_t index);
    // The built section the index stands for: through the section order
    // when there is one, else index mod the section count; null before the
    // build and for a graph without sections.
    quarn::Ref<SectionDefinition> GetSection(std::int32_t index);
    // The section mode at min(index, last); 0 without modes.
    std::int32_t GetSectionMode(std::int32_t index);
    // The positions below index that hold index's mode; 0 without modes and
    // for an index past them.
    std::int32_t CountSectionMode(std::int32_t index);
    bool IsShuffled();
    quarn::Ref<IntArray> GetSectionModes();
    quarn::Ref<IntArray> GetSectionOrder();
    void ShuffleSections();

    // The line voices' samples: the default sample variable (null when no
    // graph of the chain sets one), and a copy of the named sequence
    // variable for the key (null when none); the digit offset variable
    // (SoundModule::RaiseFinalDigit) applies to each name when it is not 0.
    quarn::Ref<quarn::String> GetDefaultSample();
    quarn::Ref<ParamValue::StringArray> GetSampleSequence(std::int32_t key);
    // How dense the world's line of that index is against the others: a
    // line's density is (its Pending and Built links, plus 1 for a loop) /
    // the length of its links that are not Retired x 100, lines of length
    // 0 left out. 0 when the smallest, the largest or that line's density is
    // at most 0.001 (or there is no such line); else that line's / the
    // largest (relative), or the smallest / that line's.
    static float GetLineDensityRatio(quarn::Ref<WorldController> world, std::int32_t lineIndex, bool relative);
    // The Pending and Built links over all lines of the world; 0 without one.
    static std::int32_t CountActiveLinks(quarn::Ref<WorldController> world);

    // The first node of that name in this graph's reading order, then in
    // its parent's, up the chain; null when none.
    quarn::Ref<SoundGraphNode> FindNode(quarn::Ref<quarn::String> nodeName);
    static quarn::Ref<ParamValue> FindVariable(quarn::Ref<SoundGraph> graph, quarn::Ref<quarn::String> name);
    // The sign of a's order minus b's; null nodes raise
    // NullReferenceException.
    static std::int32_t CompareNodes(quarn::Ref<SoundGraphNode> a, quarn::Ref<SoundGraphNode> b);

    QUARN_CLASS("Game", SoundGraph, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(container, FieldFlags::Private);
        QUARN_FIELD(name, FieldFlags::Private);
        QUARN_FIELD(gridFraction, FieldFlags::Private);
        QUARN_FIELD(gridSteps, FieldFlags::Private);
        QUARN_FIELD(gridOffset, FieldFlags::Private);
        QUARN_FIELD(parent, FieldFlags::Private);
        QUARN_FIELD(active, FieldFlags::Private);
        QUARN_FIELD(slots, FieldFlags::Private);
        QUARN_FIELD(variables, FieldFlags::Private);
        QUARN_FIELD(sectionDefs, FieldFlags::Private);
        QUARN_FIELD(nodes, FieldFlags::Private);
        QUARN_FIELD(sections, FieldFlags::Private);
        QUARN_FIELD(shuffleSetting, FieldFlags::Private);
        QUARN_FIELD(sectionModesCache, FieldFlags::Private);
        QUARN_FIELD(sectionModesSetting, FieldFlags::Private);
        QUARN_FIELD(sectionOrderCache, FieldFlags::Private);
        QUARN_FIELD(sectionOrderSetting, FieldFlags::Private);
        QUARN_FIELD(elements, FieldFlags::Private);
        QUARN_METHOD(Read);
        QUARN_METHOD(GetContainer);
        QUARN_METHOD(GetName);
        QUARN_METHOD(GetGridFraction);
        QUARN_METHOD(GetGridSteps);
        QUARN_METHOD(GetGridOffset);
        QUARN_METHOD(GetParent);
        QUARN_METHOD(Activate);
        QUARN_METHOD(Deactivate);
        QUARN_METHOD(Silence);
        QUARN_METHOD(Reset);
        QUARN_METHOD(Update);
        QUARN_METHOD(IsActive);
        QUARN_METHOD(FindSlot);
        QUARN_METHOD(BuildElements);
        QUARN_METHOD(MergedNodes);
        QUARN_METHOD(BuildSections);
        QUARN_METHOD(FindSectionDefinition);
        QUARN_METHOD(GetSection);
        QUARN_METHOD(GetSectionMode);
        QUARN_METHOD(CountSectionMode);
        QUARN_METHOD(IsShuffled);
        QUARN_METHOD(GetSectionModes);
        QUARN_METHOD(GetSectionOrder);
        QUARN_METHOD(ShuffleSections);
        QUARN_METHOD(GetDefaultSample);
        QUARN_METHOD(GetSampleSequence);
        QUARN_METHOD(FindNode);
        QUARN_METHOD(FindVariable);
        QUARN_METHOD(CompareNodes);
    }

private:
    void BuildSlots(const quarn::Ref<Nodes>& merged);
    void GiveBank(const quarn::Ref<SoundGraphNode>& node, quarn::Ref<quarn::Object> element);
    void ReadSettings(const quarn::Ref<JsonDict>& settings);
    void ReadNodes(const quarn::Ref<JsonList>& entries);
    quarn::Ref<IntArray> ResolveSetting(quarn::Ref<ParamValue> SoundGraph::*setting);
};

class SoundGraphNode final : public quarn::Object
{
public:
    using Params = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<ParamValue>>;
    // The order of a node that gives none: after every node that does.
    static constexpr std::int32_t kNoOrder = 2147483647;

    quarn::Ref<SoundGraph> graph;
    EventPattern pattern;
    quarn::Ref<Params> params;
    quarn::Ref<quarn::String> name;
    std::int32_t order = kNoOrder;

    explicit SoundGraphNode(quarn::Ref<SoundGraph> graph) : graph(graph), params(quarn::New<Params>()) {}

    // A node of the graph from its definition's table; null for null.
    static quarn::Ref<SoundGraphNode> Read(quarn::Ref<SoundGraph> graph, quarn::Ref<JsonDict> data);

    quarn::Ref<quarn::String> GetName() { return name; }
    std::int32_t GetOrder() { return order; }
    bool IsMuted(quarn::Ref<SoundGraph> context);
    bool IsSolo(quarn::Ref<SoundGraph> context);
    std::int32_t GetKind();
    // The element of a module that steps on a pulse: a trigger on a new game
    // object under the graph's container, given the module and the pulse of
    // this node's rate (the alternative pulse when `altPulse` is set; none
    // for a rate outside 1 to the graph's most).
    quarn::Ref<ModuleStepTrigger> AttachDriver(quarn::Ref<SoundGraph> context, quarn::Ref<SoundModule> module);
    EventPattern GetPattern();
    bool GetBool(quarn::Ref<SoundGraph> context, quarn::Ref<quarn::String> key, bool fallback);
    std::int32_t GetInt(quarn::Ref<SoundGraph> context, quarn::Ref<quarn::String> key, std::int32_t fallback);
    quarn::Ref<ParamValue::IntArray> GetIntArray(quarn::Ref<SoundGraph> context, quarn::Ref<quarn::String> key,
                                                 quarn::Ref<ParamValue::IntArray> fallback);
    float GetFloat(quarn::Ref<SoundGraph> context, quarn::Ref<quarn::String> key, float fallback);
    quarn::Ref<ParamValue::FloatArray> GetFloatArray(quarn::Ref<SoundGraph> context, quarn::Ref<quarn::String> key,
                                                     quarn::Ref<ParamValue::FloatArray> fallback);
    quarn::Ref<quarn::String> GetString(quarn::Ref<SoundGraph> context, quarn::Ref<quarn::String> key,
                                        quarn::Ref<quarn::String> fallback);
    quarn::Ref<ParamValue::StringArray> GetStringArray(quarn::Ref<SoundGraph> context, quarn::Ref<quarn::String> key,
                                                       quarn::Ref<ParamValue::StringArray> fallback);
    // The node's own parameter, else its base's, up the chain; null when
    // none has the key.
    quarn::Ref<ParamValue> FindParam(quarn::Ref<quarn::String> key);
    quarn::Ref<SoundGraphNode> GetBaseNode();

    QUARN_CLASS("Game", SoundGraphNode, quarn::Object)
    {
        QUARN_FIELD(graph, quarn::FieldFlags::Private);
        QUARN_FIELD(pattern, quarn::FieldFlags::Private);
        QUARN_FIELD(params, quarn::FieldFlags::Private);
        QUARN_FIELD(name, quarn::FieldFlags::Private);
        QUARN_FIELD(order, quarn::FieldFlags::Private);
        QUARN_METHOD(Read);
        QUARN_METHOD(GetName);
        QUARN_METHOD(GetOrder);
        QUARN_METHOD(IsMuted);
        QUARN_METHOD(IsSolo);
        QUARN_METHOD(GetKind);
        QUARN_METHOD(GetPattern);
        QUARN_METHOD(GetBool);
        QUARN_METHOD(GetInt);
        QUARN_METHOD(GetIntArray);
        QUARN_METHOD(GetFloat);
        QUARN_METHOD(GetFloatArray);
        QUARN_METHOD(GetString);
        QUARN_METHOD(GetStringArray);
        QUARN_METHOD(FindParam);
        QUARN_METHOD(GetBaseNode);
    }
};

}  // namespace Game
