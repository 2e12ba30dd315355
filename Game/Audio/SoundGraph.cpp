/*
 * Turns a sound graph's data into playing modules and answers questions about its sections,
 * samples and parameters. Read fills a graph with variables, settings, section definitions and
 * nodes, and links it to a parent that was read earlier; the first Activate then builds sections,
 * modules and step slots from that data, once. Lookups walk from the graph towards its ancestors
 * and take the first hit, so a child overrides what it names and inherits the rest. After that the
 * graph passes Start, Stop, Silence, Reset and Update on to its modules.
 */
#include "Game/Audio/SoundGraph.h"

#include <algorithm>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/WorldController.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace Game
{

using quarn::Ref;

// An event fits when it shares a kind bit with the slot, passes the sub mask and, if the slot asks
// for it, carries the flag. A sub mask of 0 accepts whatever comes; a mask of 6 accepts sub 2 or 4
// but refuses 1.
bool EventStepSlot::Matches(std::uint64_t eventKinds, std::int32_t sub, bool flag)
{
    if ((eventKinds & kinds) == 0)
        return false;
    if (subMask != 0 && (subMask & sub) == 0)
        return false;
    return flag || !requireFlag;
}

// Gives the position for the next event under this key and advances the counter. With first step
// 3, 12 steps and a cycle of 3, repeated calls with one key give steps 3, 4, 5 and 3 again, as
// fractions 0.25, 0.333, 0.417 and 0.25. Another key starts at step 3 anew. With a cycle below 1
// the slot stays on its first step.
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

SoundGraph::SoundGraph()
    : slots(quarn::New<Slots>()), variables(quarn::New<VariableTable>()), sectionDefs(quarn::New<Sections>()),
      nodes(quarn::New<Nodes>())
{
}

// Enters the function that builds modules of one kind. Index 0 and indices outside the table are
// ignored, and CreateModule tests the same range before it reads a row.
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

// Before the first Activate there is no list and the call does nothing, which lets Reset and
// Update run on a graph that was not built yet. Objects without the SoundGraphElement interface
// are passed over.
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

// Building happens once, on the first activation; Deactivate keeps the modules, and a later
// Activate starts the same ones again. Shuffling (if set) and Start happen on each call, even when
// the graph is already active.
void SoundGraph::Activate(Ref<quarn::Object> owner)
{
    if (!active)
    {
        if (!elements)
        {
            BuildSections();
            BuildElements();
        }
        active = true;
    }
    if (IsShuffled())
        ShuffleSections();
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
    for (const Ref<EventStepSlot>& slot : *slots)
        slot->Reset();
}

// More than a query: the first slot that accepts the event moves its counter on, so asking twice
// for one event uses up two steps of its cycle. Slots stand in the order of the merged nodes, so a
// node of lower order wins. Without a match the default position comes back.
StepPosition SoundGraph::FindSlot(std::int32_t key, std::uint64_t kinds, std::int32_t sub, bool flag)
{
    for (const Ref<EventStepSlot>& slot : *slots)
    {
        if (slot->Matches(kinds, sub, flag))
            return slot->Step(key);
    }
    return {};
}

void SoundGraph::Update()
{
    ForEachElement(elements, [](SoundGraphElement& element) { element.Update(); });
}

// Collects the nodes of the graph and its ancestors, nearest graph first, so a named node hides
// those of the same name further up; nameless nodes are kept. A hidden node still matters, because
// FindParam reads from it what the nearer one leaves out. Without a parent the result is the
// graph's own list, so a caller must not change it.
Ref<SoundGraph::Nodes> SoundGraph::MergedNodes()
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
    return merged;
}

// Makes the modules of the nodes that may sound. One solo node in the merged list shuts out the
// others that are not solo, and muting beats solo: of A solo, B plain and C both solo and muted, A
// alone gets a module.
void SoundGraph::BuildElements()
{
    Ref<Nodes> merged = MergedNodes();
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
        {
            GiveBank(node, element);
            elements->Add(element);
        }
    }
    // Takes the whole merged list, so muted and shut-out nodes can still give step slots and grid
    // values.
    BuildSlots(merged);
}

namespace
{

Ref<SoundLibrary> DirectorsLibrary()
{
    return SoundDirector::GetInstance()->GetLibrary();
}

}  // namespace

void SoundGraph::GiveBank(const Ref<SoundGraphNode>& node, Ref<quarn::Object> element)
{
    SoundGraphElement* driven = quarn::AsInterface<SoundGraphElement>(element);
    if (!driven)
        return;
    Ref<SoundLibrary> library = DirectorsLibrary();
    const bool ownBank =
        static_cast<bool>(node->GetString(Ref<SoundGraph>(this), quarn::Str(SoundGraphKeys::kOwnBank), nullptr));
    driven->SetBank(ownBank || !library ? nullptr : Ref<OmbraEngine::Object>(library->GetBankComponent()));
}

void SoundGraph::BuildSlots(const Ref<Nodes>& merged)
{
    Ref<SoundGraph> self(this);
    Ref<SoundLibrary> library = DirectorsLibrary();
    for (const Ref<SoundGraphNode>& node : *merged)
    {
        const std::int32_t rate = node->GetInt(self, quarn::Str(SoundGraphKeys::kRate), 1);
        // A rate from data is a sub-pulse's step count: one beyond the bound
        // would make a pulse that steps hundreds of times a frame.
        const bool usableRate = rate >= 1 && rate <= kMaxRate;
        DebugLog::Assert(usableRate, "A sound graph node asks for a pulse rate outside 1 to 64");
        if (!usableRate)
            continue;
        Ref<SubPulse> pulse = library ? library->GetPulse(rate) : nullptr;
        const bool live = OmbraEngine::Object::op_Implicit(pulse);
        const std::int32_t steps = live ? pulse->get_StepMask()->Length() : 0;
        const EventPattern pattern = node->GetPattern();
        if ((pattern.kinds & kGridKind) != 0)
        {
            const std::int32_t offset = node->GetInt(self, quarn::Str(SoundGraphKeys::kGridOffset), 0);
            if (offset > 0 && live)
            {
                // Offset 3 on a mask of 12 steps gives 0.25. Several nodes may set these fields;
                // the last one in merged order wins.
                gridFraction = static_cast<float>(offset) / static_cast<float>(steps);
                gridOffset = offset;
                gridSteps = steps;
            }
        }
        // A first step of -1 opts the node out of a slot. The grid values above are already taken
        // by then, so such a node can still set them.
        const std::int32_t first = node->GetInt(self, quarn::Str(SoundGraphKeys::kFirstStep), 0);
        if (first == -1 || !live || pattern.kinds == 0)
            continue;
        std::int32_t sub = 0;
        if ((pattern.kinds & kPassengerKinds) != 0)
            sub = pattern.passengerShapes;
        else if ((pattern.kinds & kStationKinds) != 0)
            sub = pattern.stationShapes;
        else
            continue;
        // Cycle 0 keeps the slot on its first step; the cycling kind moves over three steps unless
        // the node gives another number.
        const std::int32_t cycle =
            node->GetKind() == kCyclingKind ? node->GetInt(self, quarn::Str(SoundGraphKeys::kStepCycle), 3) : 0;
        slots->Add(quarn::New<EventStepSlot>(pattern.kinds, sub != 0 ? sub : EventStepSlot::kAnySub,
                                             pattern.requirePassengerFlag, first, steps, cycle));
    }
}

void SoundGraph::BuildSections()
{
    // Placed by index, a graph alone as well as one with ancestors: the
    // first definition of an index wins, the nearest graph's first.
    sections = quarn::New<Sections>();
    for (Ref<SoundGraph> graph(this); graph; graph = graph->parent)
    {
        for (const Ref<SectionDefinition>& definition : *graph->sectionDefs)
        {
            // Fills the gap up to the index with nulls: index 3 in an empty list makes four
            // entries, of which 0 to 2 stay null until defined. SectionDefinition::kMaxIndex
            // bounds this growth.
            while (sections->Count() <= definition->index)
                sections->Add(nullptr);
            if (!sections->get_Item(definition->index))
                sections->set_Item(definition->index, definition);
        }
    }
}

Ref<SectionDefinition> SoundGraph::FindSectionDefinition(std::int32_t index)
{
    for (Ref<SoundGraph> graph(this); graph; graph = graph->parent)
    {
        for (const Ref<SectionDefinition>& definition : *graph->sectionDefs)
        {
            if (definition->index == index)
                return definition;
        }
    }
    return nullptr;
}

// Gives the section for a running position. An order list is walked round and round: with 2, 0, 1
// the index 4 becomes place 1 and gives list entry 0. Without one the index wraps over the
// sections, so 7 among 5 gives entry 2. The index must not be negative, and order entries must lie
// inside the section list. A gap in the defined indices gives null.
Ref<SectionDefinition> SoundGraph::GetSection(std::int32_t index)
{
    // A graph without sections has none to give (and no count to divide by).
    if (!sections || sections->Count() == 0)
        return nullptr;
    Ref<IntArray> order = GetSectionOrder();
    if (order && order->Length() > 0)
        return sections->get_Item((*order)[index % order->Length()]);
    return sections->get_Item(index % sections->Count());
}

// Past its end the list repeats its last mode: with 1, 2, 3 the index 5 gives 3. No list means
// mode 0.
std::int32_t SoundGraph::GetSectionMode(std::int32_t index)
{
    Ref<IntArray> modes = GetSectionModes();
    if (!modes || modes->Length() == 0)
        return 0;
    return (*modes)[index < modes->Length() - 1 ? index : modes->Length() - 1];
}

// Counts how often the mode at this index occurred before it: in 1, 2, 1, 1 the index 3 gives 2.
// Beyond the list the answer is 0, although GetSectionMode goes on there with the last mode.
std::int32_t SoundGraph::CountSectionMode(std::int32_t index)
{
    Ref<IntArray> modes = GetSectionModes();
    if (!modes || modes->Length() == 0 || index >= modes->Length())
        return 0;
    const std::int32_t mode = GetSectionMode(index);
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < index; ++i)
        count += (*modes)[i] == mode ? 1 : 0;
    return count;
}

// The nearest graph that has the setting decides, even if it says no; the value is evaluated for
// this graph and not for the ancestor that holds it.
bool SoundGraph::IsShuffled()
{
    for (Ref<SoundGraph> graph(this); graph; graph = graph->parent)
    {
        if (graph->shuffleSetting)
            return graph->shuffleSetting->GetBool(Ref<SoundGraph>(this));
    }
    return false;
}

Ref<SoundGraph::IntArray> SoundGraph::ResolveSetting(Ref<ParamValue> SoundGraph::*setting)
{
    for (Ref<SoundGraph> graph(this); graph; graph = graph->parent)
    {
        if (Ref<ParamValue> value = graph.Get()->*setting)
            return value->GetIntArray(Ref<SoundGraph>(this));
    }
    return nullptr;
}

Ref<SoundGraph::IntArray> SoundGraph::GetSectionModes()
{
    // A found list is kept and reused, so a variable changed later has no effect on it. A null
    // result is not remembered and is looked up again.
    if (!sectionModesCache)
        sectionModesCache = ResolveSetting(&SoundGraph::sectionModesSetting);
    return sectionModesCache;
}

Ref<SoundGraph::IntArray> SoundGraph::GetSectionOrder()
{
    if (!sectionOrderCache)
        sectionOrderCache = ResolveSetting(&SoundGraph::sectionOrderSetting);
    return sectionOrderCache;
}

// Swaps places from the end down with a random one at or below them, which relies on NextIndex(n)
// drawing from 0 to n - 1. With four sections, place 3 trades with one of 0 to 3, then place 2
// with one of 0 to 2, then place 1. The list is changed in place, so the next Activate shuffles
// the previous result, gaps included.
void SoundGraph::ShuffleSections()
{
    if (!sections)
        return;
    for (std::int32_t n = sections->Count(); n > 1;)
    {
        const std::int32_t k = RandomSource::NextIndex(n);
        --n;
        Ref<SectionDefinition> swapped = sections->get_Item(k);
        sections->set_Item(k, sections->get_Item(n));
        sections->set_Item(n, swapped);
    }
}

namespace
{

std::int32_t SampleOffset(const Ref<SoundGraph>& graph)
{
    Ref<ParamValue> offset = SoundGraph::FindVariable(graph, quarn::Str(SoundGraphKeys::kSampleOffset));
    return offset ? offset->GetInt(graph) : 0;
}

}  // namespace

Ref<quarn::String> SoundGraph::GetDefaultSample()
{
    Ref<SoundGraph> self(this);
    Ref<ParamValue> value = FindVariable(self, quarn::Str(SoundGraphKeys::kDefaultSample));
    Ref<quarn::String> name = value ? value->GetString(self) : nullptr;
    return SoundModule::RaiseFinalDigit(name, SampleOffset(self));
}

Ref<ParamValue::StringArray> SoundGraph::GetSampleSequence(std::int32_t key)
{
    Ref<SoundGraph> self(this);
    Ref<ParamValue> value =
        FindVariable(self, quarn::Str(std::string(SoundGraphKeys::kSequencePrefix) + std::to_string(key)));
    Ref<ParamValue::StringArray> names = value ? value->GetStringArray(self) : nullptr;
    if (!names)
        return nullptr;
    const std::int32_t offset = SampleOffset(self);
    // The raised names go into a new array. Written back into the parameter's array, the offset
    // could add up from call to call.
    auto copy = ParamValue::StringArray::New(names->Length());
    for (std::int32_t i = 0; i < names->Length(); ++i)
        (*copy)[i] = SoundModule::RaiseFinalDigit((*names)[i], offset);
    return copy;
}

// Compares one line's density with those of the world's lines, density being counted links per 100
// units of length. Relative gives own by largest, otherwise smallest by own: with densities 2, 5
// and 10 the line at 5 gets 0.5 or 0.4. The answer is 0 if the line is not found or has no length,
// or if one of the measured densities is practically 0.
float SoundGraph::GetLineDensityRatio(Ref<WorldController> world, std::int32_t lineIndex, bool relative)
{
    if (!world)
        return 0.0f;
    float largest = 0.0f;
    float smallest = 0.0f;
    float own = 0.0f;
    bool any = false;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
    {
        Ref<TransitLine> line = world->GetLine(i);
        float length = 0.0f;
        std::int32_t count = 0;
        for (std::int32_t k = 0; k < line->GetLinkCount(); ++k)
        {
            Ref<Link> link = line->GetLink(k);
            // Every link that trains run or will run on: a Retired one is
            // on its way out (the line's end caps are not in its list).
            if (IsKindIn(link->GetKind(), 1 | 2 | 4))
                length += link->GetLength();
            count += IsKindIn(link->GetKind(), 2 | 4) ? 1 : 0;
        }
        // A line without length has no density (and nothing to divide by).
        if (!(length > 0.0f))
            continue;
        // A loop counts as one link more: four counted links on a loop of length 50 give 5 / 50 *
        // 100 = 10.
        const float density = static_cast<float>(count + (line->IsLoop() ? 1 : 0)) / length * 100.0f;
        // The first line sets both extremes; compared with its initial 0, smallest could not rise
        // above it.
        largest = any ? std::max(largest, density) : density;
        smallest = any ? std::min(smallest, density) : density;
        any = true;
        if (line->GetIndex() == lineIndex)
            own = density;
    }
    if (smallest <= 0.001f || largest <= 0.001f || own <= 0.001f)
        return 0.0f;
    return relative ? own / largest : smallest / own;
}

std::int32_t SoundGraph::CountActiveLinks(Ref<WorldController> world)
{
    if (!world)
        return 0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
    {
        Ref<TransitLine> line = world->GetLine(i);
        for (std::int32_t k = 0; k < line->GetLinkCount(); ++k)
            count += IsKindIn(line->GetLink(k)->GetKind(), 2 | 4) ? 1 : 0;
    }
    return count;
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

// The base is the nearest node of the same name above the graph this node belongs to. The search
// starts at that graph's parent, so following bases moves up at least one graph each time. A
// nameless node has no base.
Ref<SoundGraphNode> SoundGraphNode::GetBaseNode()
{
    if (quarn::String::IsNullOrEmpty(name) || !graph->parent)
        return nullptr;
    return graph->parent->FindNode(name);
}

// Lets a node write only what differs from its base: the node's own table is asked first, then
// each base's in turn.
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

// Puts a step trigger for the module on a new engine object, placed under the asking graph's
// container if it has one. The node's rate and pulse choice select the sub-pulse; without a
// library, or with a rate outside 1 to kMaxRate, the trigger is given null.
Ref<ModuleStepTrigger> SoundGraphNode::AttachDriver(Ref<SoundGraph> context, Ref<SoundModule> module)
{
    auto holder = quarn::New<OmbraEngine::GameObject>(Ref<quarn::String>());
    if (Ref<OmbraEngine::GameObject> container = context->GetContainer())
        holder->get_transform()->set_parent(container->get_transform());
    Ref<ModuleStepTrigger> trigger = holder->AddComponent<ModuleStepTrigger>();
    trigger->SetModule(module);
    const std::int32_t rate = GetInt(context, quarn::Str(SoundGraphKeys::kRate), 1);
    const bool alt = GetBool(context, quarn::Str(SoundGraphKeys::kAltPulse), false);
    Ref<SoundLibrary> library = SoundDirector::GetInstance()->GetLibrary();
    Ref<SubPulse> pulse;
    if (library && rate >= 1 && rate <= SoundGraph::kMaxRate)
        pulse = alt ? library->GetAltPulse(rate) : library->GetPulse(rate);
    trigger->SetPulse(pulse);
    return trigger;
}

// No kind text means None, which makes no module. An unknown text throws, so a misspelled kind
// shows up when the kind is asked for and is not silently dropped.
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

// A pattern whose kinds are 0 counts as not written, and the nearest base with kinds supplies the
// whole pattern; fields of two nodes are not mixed. If none has kinds the result still has kinds
// 0, and BuildSlots makes no slot for it.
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

namespace
{

Ref<quarn::String> Key(const char* text)
{
    return quarn::Str(text);
}

[[noreturn]] void RefuseNodeEntry(const Ref<SoundGraph>& graph, const char* what)
{
    quarn::Throw<quarn::FormatException>("The sound graph '" + (graph->name ? graph->name->ToUtf8() : std::string()) +
                                         "' has a node entry whose " + what);
}

}  // namespace

Ref<SoundGraph> SoundGraph::Read(Ref<JsonDict> data)
{
    Ref<quarn::String> graphName = data ? data->GetString(Key(SoundGraphKeys::kName)) : nullptr;
    if (!graphName)
        return nullptr;
    auto graph = quarn::New<SoundGraph>();
    graph->name = graphName;
    graph->container = quarn::New<OmbraEngine::GameObject>(Ref<quarn::String>());
    if (Ref<quarn::String> parentName = data->GetString(Key(SoundGraphKeys::kParent)))
    {
        // The parent is looked up by name at once, so it has to be in the library already. If it
        // is not found the graph goes on without ancestors.
        Ref<SoundLibrary> library = DirectorsLibrary();
        graph->parent = library ? library->GetGraph(parentName) : nullptr;
        DebugLog::Assert(static_cast<bool>(graph->parent), "A sound graph names a parent that was not read before it");
    }
    if (Ref<JsonDict> variables = data->GetDict(Key(SoundGraphKeys::kVariables)))
    {
        for (auto [key, value] : *variables->table)
        {
            if (Ref<ParamValue> parameter = ParamValue::FromObject(value))
                graph->variables->Set(key, parameter);
        }
    }
    if (Ref<JsonDict> settings = data->GetDict(Key(SoundGraphKeys::kSettings)))
        graph->ReadSettings(settings);
    if (Ref<JsonList> entries = data->GetList(Key(SoundGraphKeys::kNodes)))
        graph->ReadNodes(entries);
    // Activation stays last because the first Activate builds from the parent, variables, settings
    // and nodes read above, and later ones do not build again.
    if (data->GetBool(Key(SoundGraphKeys::kActivate)))
        graph->Activate(nullptr);
    return graph;
}

void SoundGraph::ReadSettings(const Ref<JsonDict>& settings)
{
    auto setting = [&](const char* key) -> Ref<ParamValue> {
        Ref<quarn::String> text = Key(key);
        // An absent key stays null, which is what sends IsShuffled and ResolveSetting on to the
        // parent.
        return settings->ContainsKey(text) ? ParamValue::FromObject(settings->table->get_Item(text)) : nullptr;
    };
    shuffleSetting = setting(SoundGraphKeys::kShuffle);
    sectionModesSetting = setting(SoundGraphKeys::kSectionModes);
    sectionOrderSetting = setting(SoundGraphKeys::kOrder);
    Ref<JsonList> list = settings->GetList(Key(SoundGraphKeys::kSections));
    if (!list)
        return;
    // The index for an entry that writes none: entries without an index, with 5 and without again
    // become 0, 5 and 6. A refused entry does not move it.
    std::int32_t next = 0;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        if (Ref<SectionDefinition> definition = SectionDefinition::Read(Ref<SoundGraph>(this), next, list->GetDict(i)))
        {
            sectionDefs->Add(definition);
            next = definition->index + 1;
        }
    }
}

void SoundGraph::ReadNodes(const Ref<JsonList>& entries)
{
    Ref<SoundGraph> self(this);
    auto add = [&](Ref<JsonDict> table) {
        if (Ref<SoundGraphNode> node = SoundGraphNode::Read(self, table))
            nodes->Add(node);
    };
    for (std::int32_t i = 0; i < entries->Count(); ++i)
    {
        Ref<JsonDict> entry = entries->GetDict(i);
        if (!entry)
            continue;
        if (!entry->ContainsKey(Key(SoundGraphKeys::kTemplate)) || !entry->ContainsKey(Key(SoundGraphKeys::kExpand)))
        {
            add(entry);
            continue;
        }
        Ref<JsonDict> base = entry->GetDict(Key(SoundGraphKeys::kTemplate));
        if (!base)
            RefuseNodeEntry(self, "template is no table");
        Ref<JsonList> expand = entry->GetList(Key(SoundGraphKeys::kExpand));
        if (!expand)
            RefuseNodeEntry(self, "expand is no list");
        // Each element is merged with the template and read as a node of its own, so a list of
        // three tables gives three nodes. An element that is no table stops the reading here,
        // whereas such an entry of the outer list is skipped.
        for (std::int32_t k = 0; k < expand->Count(); ++k)
        {
            Ref<JsonDict> over = expand->GetDict(k);
            if (!over)
                RefuseNodeEntry(self, "expand list holds an element that is no table");
            add(JsonDict::Merge(base, over));
        }
    }
}

Ref<SoundGraphNode> SoundGraphNode::Read(Ref<SoundGraph> graph, Ref<JsonDict> data)
{
    if (!data)
        return nullptr;
    auto node = quarn::New<SoundGraphNode>(graph);
    for (auto [key, value] : *data->table)
    {
        const std::string text = key->ToUtf8();
        // Name, pattern and order go into fields and do not reach params, so FindParam cannot find
        // them; other keys become parameters if FromObject gives one for the value.
        if (text == SoundGraphKeys::kName)
            node->name = JsonAccess::AsString(value);
        else if (text == SoundGraphKeys::kPattern)
            node->pattern = EventPattern::FromData(JsonAccess::AsDict(JsonAccess::Wrap(value)));
        else if (text == SoundGraphKeys::kOrder)
            node->order = JsonAccess::AsInt(value, 0);
        else if (Ref<ParamValue> parameter = ParamValue::FromObject(value))
            node->params->Set(key, parameter);
    }
    return node;
}

}  // namespace Game

QUARN_DEFINE(Game::StepPosition);
QUARN_DEFINE(Game::EventStepSlot);
QUARN_DEFINE(Game::SoundGraphElement);
QUARN_DEFINE(Game::SoundGraph);
QUARN_DEFINE(Game::SoundGraphNode);
