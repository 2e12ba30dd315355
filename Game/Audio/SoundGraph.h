#pragma once
// SoundGraph: one graph of the generative soundtrack, read from JSON. This
// part holds what its parameter values are read through (the graph's named
// variables and the parent graph whose definitions it extends) and the step
// slots that map game events to places on the step grid.
//
// Contract:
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
// - EventStepSlot::Matches: the kinds must share a bit; a non-zero subMask
//   must share a bit with the sub value; a slot that requires the flag
//   wants it set.
// - EventStepSlot::Step walks firstStep, firstStep + 1, ... for cycle steps
//   and wraps while the key stays the same; a new key restarts the walk. A
//   cycle below 1 always gives firstStep. The position is step / stepCount.
// Main thread only.

#include <cstdint>

#include "Game/Audio/GameEvent.h"
#include "Game/Audio/ParamValue.h"
#include "Platform/Quarn/Quarn.h"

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

// The keys of a graph definition's nodes that the graph itself reads.
namespace SoundGraphKeys
{
inline constexpr const char* kName = "name";
inline constexpr const char* kOrder = "order";
inline constexpr const char* kKind = "kind";
inline constexpr const char* kSolo = "solo";
inline constexpr const char* kMuted = "muted";
}  // namespace SoundGraphKeys

class SoundGraphNode;
class SoundGraph;

// What a graph drives of what it built.
class SoundGraphElement
{
public:
    virtual void Start(quarn::Ref<quarn::Object> owner) = 0;
    virtual void Stop() = 0;
    virtual void Silence() = 0;
    virtual void Reset() = 0;
    virtual void Update() = 0;

    QUARN_INTERFACE("Game", SoundGraphElement)
    {
        QUARN_METHOD(Start);
        QUARN_METHOD(Stop);
        QUARN_METHOD(Silence);
        QUARN_METHOD(Reset);
        QUARN_METHOD(Update);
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

    quarn::Ref<quarn::String> name;
    quarn::Ref<SoundGraph> parent;
    quarn::Ref<VariableTable> variables;
    quarn::Ref<Nodes> nodes;
    bool active = false;
    // The built elements in node order; null until the first activation.
    quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> elements;

    SoundGraph();

    // Builds the elements on the first activation, then starts every
    // element with the owner (also when already active). A kind name that
    // is no module kind stops the build: the graph stays inactive and keeps
    // the elements built so far, which a later activation starts unrebuilt.
    void Activate(quarn::Ref<quarn::Object> owner);
    void Deactivate();
    // Silences every element of an active graph.
    void Silence();
    void Reset();
    void Update();
    bool IsActive() { return active; }
    // The nodes of this graph and its ancestors, a node hiding every
    // ancestor's of its name, sorted by order; with any solo node only the
    // solo ones, never a muted one, become elements.
    void BuildElements();

    // The first node of that name in this graph's reading order, then in
    // its parent's, up the chain; null when none.
    quarn::Ref<SoundGraphNode> FindNode(quarn::Ref<quarn::String> nodeName);
    static quarn::Ref<ParamValue> FindVariable(quarn::Ref<SoundGraph> graph, quarn::Ref<quarn::String> name);
    // The sign of a's order minus b's; null nodes raise
    // NullReferenceException.
    static std::int32_t CompareNodes(quarn::Ref<SoundGraphNode> a, quarn::Ref<SoundGraphNode> b);

    QUARN_CLASS("Game", SoundGraph, quarn::Object)
    {
        QUARN_FIELD(name, quarn::FieldFlags::Private);
        QUARN_FIELD(parent, quarn::FieldFlags::Private);
        QUARN_FIELD(variables, quarn::FieldFlags::Private);
        QUARN_FIELD(nodes, quarn::FieldFlags::Private);
        QUARN_FIELD(active, quarn::FieldFlags::Private);
        QUARN_FIELD(elements, quarn::FieldFlags::Private);
        QUARN_METHOD(Activate);
        QUARN_METHOD(Deactivate);
        QUARN_METHOD(Silence);
        QUARN_METHOD(Reset);
        QUARN_METHOD(Update);
        QUARN_METHOD(IsActive);
        QUARN_METHOD(BuildElements);
        QUARN_METHOD(FindNode);
        QUARN_METHOD(FindVariable);
        QUARN_METHOD(CompareNodes);
    }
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

    quarn::Ref<quarn::String> GetName() { return name; }
    std::int32_t GetOrder() { return order; }
    bool IsMuted(quarn::Ref<SoundGraph> context);
    bool IsSolo(quarn::Ref<SoundGraph> context);
    std::int32_t GetKind();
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
