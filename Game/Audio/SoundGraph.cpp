#include "Game/Audio/SoundGraph.h"

#include <string>

namespace Game
{

using quarn::Ref;

bool EventStepSlot::Matches(std::uint64_t eventKinds, std::int32_t sub, bool flag)
{
    if ((eventKinds & kinds) == 0)
        return false;
    if (subMask != 0 && (subMask & sub) == 0)
        return false;
    return flag || !requireFlag;
}

StepPosition EventStepSlot::Step(std::int32_t key)
{
    if (key != lastKey)
    {
        counter = 0;
        lastKey = key;
    }
    std::int32_t step = firstStep;
    if (cycle >= 1)
    {
        step += counter % cycle;
        ++counter;
    }
    return {static_cast<float>(step) / static_cast<float>(stepCount), static_cast<float>(stepCount)};
}

namespace
{

struct ModuleKindName
{
    const char* name;
    SoundModuleKind kind;
};

// The names a kind parameter may give; the one place they are spelled.
constexpr ModuleKindName kModuleKindNames[] = {
    {"EventSample", SoundModuleKind::EventSample},     {"EventLayer", SoundModuleKind::EventLayer},
    {"NamedListener", SoundModuleKind::NamedListener}, {"LineSample", SoundModuleKind::LineSample},
    {"LinkSample", SoundModuleKind::LinkSample},       {"TrainSample", SoundModuleKind::TrainSample},
    {"StepSample", SoundModuleKind::StepSample},       {"TableSample", SoundModuleKind::TableSample},
    {"EventLevel", SoundModuleKind::EventLevel},       {"NamedVoice", SoundModuleKind::NamedVoice},
    {"StationSample", SoundModuleKind::StationSample}, {"QueueSample", SoundModuleKind::QueueSample},
    {"StepSequence", SoundModuleKind::StepSequence},   {"IntervalSample", SoundModuleKind::IntervalSample},
    {"EffectSample", SoundModuleKind::EffectSample},
};

}  // namespace

SoundGraph::SoundGraph() : variables(quarn::New<VariableTable>()), nodes(quarn::New<Nodes>()) {}

void SoundModuleFactory::SetRow(SoundModuleKind kind, Row row)
{
    auto index = static_cast<std::int32_t>(kind);
    if (index > 0 && index < kKindCount)
        s_Rows[index] = row;
}

Ref<quarn::Object> SoundModuleFactory::CreateModule(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    std::int32_t kind = node->GetKind();
    Row row = kind > 0 && kind < kKindCount ? s_Rows[kind] : nullptr;
    return row ? row(node, graph) : nullptr;
}

namespace
{

template <class F>
void ForEachElement(const Ref<quarn::List<Ref<quarn::Object>>>& elements, F&& action)
{
    if (!elements)
        return;
    for (const Ref<quarn::Object>& element : *elements)
    {
        if (SoundGraphElement* driven = quarn::AsInterface<SoundGraphElement>(element))
            action(*driven);
    }
}

}  // namespace

void SoundGraph::Activate(Ref<quarn::Object> owner)
{
    if (!active)
    {
        if (!elements)
            BuildElements();
        active = true;
    }
    ForEachElement(elements, [&](SoundGraphElement& element) { element.Start(owner); });
}

void SoundGraph::Deactivate()
{
    if (!active)
        return;
    active = false;
    ForEachElement(elements, [](SoundGraphElement& element) { element.Stop(); });
}

void SoundGraph::Silence()
{
    if (active)
        ForEachElement(elements, [](SoundGraphElement& element) { element.Silence(); });
}

void SoundGraph::Reset()
{
    ForEachElement(elements, [](SoundGraphElement& element) { element.Reset(); });
}

void SoundGraph::Update()
{
    ForEachElement(elements, [](SoundGraphElement& element) { element.Update(); });
}

void SoundGraph::BuildElements()
{
    Ref<Nodes> merged = nodes;
    if (parent)
    {
        merged = quarn::New<Nodes>();
        for (Ref<SoundGraph> graph(this); graph; graph = graph->parent)
        {
            for (const Ref<SoundGraphNode>& node : *graph->nodes)
            {
                bool hidden = false;
                if (node->name)
                {
                    for (const Ref<SoundGraphNode>& kept : *merged)
                        hidden = hidden || quarn::String::Equals(kept->name.Get(), node->name.Get());
                }
                if (!hidden)
                    merged->Add(node);
            }
        }
    }
    // Sorted in place: a graph without parent keeps its nodes in this order.
    merged->Sort([](const Ref<SoundGraphNode>& a, const Ref<SoundGraphNode>& b) { return CompareNodes(a, b) < 0; });

    Ref<SoundGraph> self(this);
    bool anySolo = false;
    for (const Ref<SoundGraphNode>& node : *merged)
        anySolo = anySolo || node->IsSolo(self);
    elements = quarn::New<quarn::List<Ref<quarn::Object>>>();
    for (const Ref<SoundGraphNode>& node : *merged)
    {
        if ((anySolo && !node->IsSolo(self)) || node->IsMuted(self))
            continue;
        if (Ref<quarn::Object> element = SoundModuleFactory::CreateModule(node, self))
            elements->Add(element);
    }
}

Ref<SoundGraphNode> SoundGraph::FindNode(Ref<quarn::String> nodeName)
{
    for (Ref<SoundGraph> graph(this); graph; graph = graph->parent)
    {
        for (const Ref<SoundGraphNode>& node : *graph->nodes)
        {
            if (quarn::String::Equals(node->name.Get(), nodeName.Get()))
                return node;
        }
    }
    return nullptr;
}

std::int32_t SoundGraph::CompareNodes(Ref<SoundGraphNode> a, Ref<SoundGraphNode> b)
{
    if (!a || !b)
        quarn::Throw<quarn::NullReferenceException>();
    return a->order < b->order ? -1 : a->order > b->order ? 1 : 0;
}

Ref<SoundGraphNode> SoundGraphNode::GetBaseNode()
{
    if (quarn::String::IsNullOrEmpty(name) || !graph->parent)
        return nullptr;
    return graph->parent->FindNode(name);
}

Ref<ParamValue> SoundGraphNode::FindParam(Ref<quarn::String> key)
{
    for (Ref<SoundGraphNode> node(this); node; node = node->GetBaseNode())
    {
        Ref<ParamValue> found;
        if (node->params->TryGetValue(key, found))
            return found;
    }
    return nullptr;
}

namespace
{

// The node's parameter read by the value's getter, or the fallback when no
// node of the base chain has the key.
template <class T>
T ReadParam(SoundGraphNode& node, const Ref<SoundGraph>& context, const Ref<quarn::String>& key, T fallback,
            T (ParamValue::*get)(Ref<SoundGraph>))
{
    Ref<ParamValue> value = node.FindParam(key);
    return value ? (value.Get()->*get)(context) : fallback;
}

}  // namespace

bool SoundGraphNode::GetBool(Ref<SoundGraph> context, Ref<quarn::String> key, bool fallback)
{
    return ReadParam(*this, context, key, fallback, &ParamValue::GetBool);
}

std::int32_t SoundGraphNode::GetInt(Ref<SoundGraph> context, Ref<quarn::String> key, std::int32_t fallback)
{
    return ReadParam(*this, context, key, fallback, &ParamValue::GetInt);
}

Ref<ParamValue::IntArray> SoundGraphNode::GetIntArray(Ref<SoundGraph> context, Ref<quarn::String> key,
                                                      Ref<ParamValue::IntArray> fallback)
{
    return ReadParam(*this, context, key, fallback, &ParamValue::GetIntArray);
}

float SoundGraphNode::GetFloat(Ref<SoundGraph> context, Ref<quarn::String> key, float fallback)
{
    return ReadParam(*this, context, key, fallback, &ParamValue::GetFloat);
}

Ref<ParamValue::FloatArray> SoundGraphNode::GetFloatArray(Ref<SoundGraph> context, Ref<quarn::String> key,
                                                          Ref<ParamValue::FloatArray> fallback)
{
    return ReadParam(*this, context, key, fallback, &ParamValue::GetFloatArray);
}

Ref<quarn::String> SoundGraphNode::GetString(Ref<SoundGraph> context, Ref<quarn::String> key,
                                             Ref<quarn::String> fallback)
{
    return ReadParam(*this, context, key, fallback, &ParamValue::GetString);
}

Ref<ParamValue::StringArray> SoundGraphNode::GetStringArray(Ref<SoundGraph> context, Ref<quarn::String> key,
                                                            Ref<ParamValue::StringArray> fallback)
{
    return ReadParam(*this, context, key, fallback, &ParamValue::GetStringArray);
}

bool SoundGraphNode::IsMuted(Ref<SoundGraph> context)
{
    return GetBool(context, quarn::Str(SoundGraphKeys::kMuted), false);
}

bool SoundGraphNode::IsSolo(Ref<SoundGraph> context)
{
    return GetBool(context, quarn::Str(SoundGraphKeys::kSolo), false);
}

std::int32_t SoundGraphNode::GetKind()
{
    Ref<quarn::String> kindName = GetString(graph, quarn::Str(SoundGraphKeys::kKind), nullptr);
    if (!kindName)
        return static_cast<std::int32_t>(SoundModuleKind::None);
    std::string text = kindName->ToUtf8();
    for (const ModuleKindName& entry : kModuleKindNames)
    {
        if (text == entry.name)
            return static_cast<std::int32_t>(entry.kind);
    }
    quarn::Throw<quarn::ArgumentException>("Requested value '" + text + "' was not found.");
}

EventPattern SoundGraphNode::GetPattern()
{
    Ref<SoundGraphNode> node(this);
    while (node->pattern.kinds == 0)
    {
        Ref<SoundGraphNode> base = node->GetBaseNode();
        if (!base)
            break;
        node = base;
    }
    return node->pattern;
}

Ref<ParamValue> SoundGraph::FindVariable(Ref<SoundGraph> graph, Ref<quarn::String> name)
{
    if (!name)
        return nullptr;
    for (; graph; graph = graph->parent)
    {
        Ref<ParamValue> found;
        if (graph->variables->TryGetValue(name, found))
            return found;
    }
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::StepPosition);
QUARN_DEFINE(Game::EventStepSlot);
QUARN_DEFINE(Game::SoundGraphElement);
QUARN_DEFINE(Game::SoundGraph);
QUARN_DEFINE(Game::SoundGraphNode);
