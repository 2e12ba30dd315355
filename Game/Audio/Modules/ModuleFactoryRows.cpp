#include "Game/Audio/Modules/ModuleFactoryRows.h"

#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/Modules/EventSampleModule.h"
#include "Game/Audio/Modules/IntervalSampleModule.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundDirector.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace Game
{

using quarn::Ref;
using Node = Ref<SoundGraphNode>;
using Graph = Ref<SoundGraph>;

namespace
{

Ref<quarn::String> NodeKey(const char* key)
{
    return quarn::Str(key);
}

Ref<quarn::Object> Element(const Ref<EventSampleModule>& module)
{
    return module;
}

// The module's trigger on a game object of its own under the graph's
// container, on the pulse of the node's rate (none outside 1 to the graph's
// most).
Ref<quarn::Object> Driven(const Ref<SoundModule>& module, const Node& node, const Graph& graph)
{
    auto holder = quarn::New<OmbraEngine::GameObject>(Ref<quarn::String>());
    if (Ref<OmbraEngine::GameObject> container = graph->GetContainer())
        holder->get_transform()->set_parent(container->get_transform());
    Ref<ModuleStepTrigger> trigger = holder->AddComponent<ModuleStepTrigger>();
    trigger->SetModule(module);
    const std::int32_t rate = node->GetInt(graph, NodeKey(SoundGraphKeys::kRate), 1);
    const bool alt = node->GetBool(graph, NodeKey(SoundGraphKeys::kAltPulse), false);
    Ref<SoundLibrary> library = SoundDirector::GetInstance()->GetLibrary();
    Ref<SubPulse> pulse;
    if (library && rate >= 1 && rate <= SoundGraph::kMaxRate)
        pulse = alt ? library->GetAltPulse(rate) : library->GetPulse(rate);
    trigger->SetPulse(pulse);
    return trigger;
}

Ref<quarn::Object> ModeRow(Node node, Graph graph)
{
    auto module =
        quarn::New<ModeSampleModule>(node->GetPattern(), node->GetString(graph, NodeKey(ModuleKeys::kSample), nullptr),
                                     node->GetString(graph, NodeKey(ModuleKeys::kVariant), nullptr),
                                     node->GetFloat(graph, NodeKey(ModuleKeys::kLevel), 1.0f),
                                     node->GetFloat(graph, NodeKey(ModuleKeys::kPan), -1.0f),
                                     node->GetFloat(graph, NodeKey(ModuleKeys::kPitch), 1.0f));
    return Element(module);
}

Ref<quarn::Object> BurstRow(Node node, Graph graph)
{
    auto module =
        quarn::New<BurstSampleModule>(node->GetPattern(), node->GetString(graph, NodeKey(ModuleKeys::kSample), nullptr),
                                      node->GetInt(graph, NodeKey(ModuleKeys::kLayers), 1),
                                      static_cast<double>(node->GetFloat(graph, NodeKey(ModuleKeys::kDuration), 1.0f)),
                                      node->GetFloat(graph, NodeKey(ModuleKeys::kLevel), 1.0f),
                                      node->GetFloat(graph, NodeKey(ModuleKeys::kPan), -1.0f));
    return Element(module);
}

Ref<quarn::Object> ChordRow(Node node, Graph graph)
{
    auto module = quarn::New<ChordModule>(node->GetPattern());
    module->set_MaxNotes(node->GetInt(graph, NodeKey(ModuleKeys::kMode), 1));
    module->set_Volume(node->GetFloat(graph, NodeKey(ModuleKeys::kAmount), 1.0f));
    module->set_BaseValue(node->GetFloat(graph, NodeKey(ModuleKeys::kBaseValue), 1.0f));
    module->set_JitterRange(node->GetFloat(graph, NodeKey(ModuleKeys::kJitter), 0.0f));
    return Driven(module, node, graph);
}

Ref<quarn::Object> SequenceRow(Node node, Graph graph)
{
    auto module = quarn::New<SequenceModule>(node->GetPattern(),
                                             node->GetStringArray(graph, NodeKey(ModuleKeys::kSamples), nullptr),
                                             node->GetInt(graph, NodeKey(ModuleKeys::kSequenceStep), -1),
                                             node->GetFloat(graph, NodeKey(ModuleKeys::kSequenceLevel), 1.0f));
    module->SetGains(node->GetFloatArray(graph, NodeKey(ModuleKeys::kSequenceLevels), nullptr));
    module->SetOrder(node->GetIntArray(graph, NodeKey(ModuleKeys::kSequenceOrder), nullptr));
    return Driven(module, node, graph);
}

Ref<quarn::Object> IntervalRow(Node node, Graph graph)
{
    auto module = quarn::New<IntervalSampleModule>(node->GetPattern(),
                                                   node->GetStringArray(graph, NodeKey(ModuleKeys::kSamples), nullptr),
                                                   node->GetFloat(graph, NodeKey(ModuleKeys::kLevel), 1.0f));
    module->SetMode(node->GetString(graph, NodeKey(ModuleKeys::kIntervalMode), nullptr));
    module->SetThreshold(node->GetInt(graph, NodeKey(ModuleKeys::kIntervalThreshold), 0));
    module->SetNormalIntervals(
        node->GetIntArray(graph, NodeKey(ModuleKeys::kStepList), IntervalSampleModule::DefaultIntervals()));
    module->SetOtherIntervals(
        node->GetIntArray(graph, NodeKey(ModuleKeys::kOtherIntervals), IntervalSampleModule::DefaultIntervals()));
    return Driven(module, node, graph);
}

const bool kRowsInstalled = [] {
    InstallModuleRows();
    return true;
}();

}  // namespace

void InstallModuleRows()
{
    SoundModuleFactory::SetRow(SoundModuleKind::EventSample, &ModeRow);
    SoundModuleFactory::SetRow(SoundModuleKind::EventLayer, &BurstRow);
    SoundModuleFactory::SetRow(SoundModuleKind::StepSample, &ChordRow);
    SoundModuleFactory::SetRow(SoundModuleKind::StepSequence, &SequenceRow);
    SoundModuleFactory::SetRow(SoundModuleKind::IntervalSample, &IntervalRow);
}

}  // namespace Game
