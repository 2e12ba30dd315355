#include "Game/Audio/Modules/ModuleFactoryRows.h"

#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/Modules/EventSampleModule.h"
#include "Game/Audio/Modules/IntervalSampleModule.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace Game
{

using quarn::Ref;
using Node = Ref<SoundGraphNode>;
using Graph = Ref<SoundGraph>;

namespace
{

Ref<quarn::String> Key(const char* key)
{
    return quarn::Str(key);
}

// The player an element plays through: none for a node with its own bank.
Ref<OmbraEngine::Object> PlayerFor(const Node& node, const Graph& graph)
{
    if (node->GetString(graph, Key(ModuleKeys::kOwnBank), nullptr))
        return nullptr;
    return AudioToolkitManager::get_DefaultPlayer();
}

Ref<quarn::Object> Element(const Ref<EventSampleModule>& module, const Node& node, const Graph& graph)
{
    module->SetBank(PlayerFor(node, graph));
    return module;
}

// The module's trigger on a game object of its own, on the pulse of the
// node's rate.
Ref<quarn::Object> Driven(const Ref<SoundModule>& module, const Node& node, const Graph& graph)
{
    auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str("New Game Object"));
    Ref<ModuleStepTrigger> trigger = holder->AddComponent<ModuleStepTrigger>();
    trigger->SetModule(module);
    const std::int32_t rate = node->GetInt(graph, Key(ModuleKeys::kRate), 1);
    const bool alt = node->GetBool(graph, Key(ModuleKeys::kAltPulse), false);
    Ref<SoundLibrary> library = SoundDirector::GetInstance()->GetLibrary();
    Ref<SubPulse> pulse = !library ? nullptr : alt ? library->GetAltPulse(rate) : library->GetPulse(rate);
    trigger->SetPulse(pulse);
    trigger->SetBank(PlayerFor(node, graph));
    return trigger;
}

Ref<quarn::Object> ModeRow(Node node, Graph graph)
{
    auto module = quarn::New<ModeSampleModule>(
        node->GetPattern(), node->GetString(graph, Key(ModuleKeys::kSample), nullptr),
        node->GetString(graph, Key(ModuleKeys::kVariant), nullptr),
        node->GetFloat(graph, Key(ModuleKeys::kLevel), 1.0f), node->GetFloat(graph, Key(ModuleKeys::kPan), -1.0f),
        node->GetFloat(graph, Key(ModuleKeys::kPitch), 1.0f));
    return Element(module, node, graph);
}

Ref<quarn::Object> BurstRow(Node node, Graph graph)
{
    auto module = quarn::New<BurstSampleModule>(
        node->GetPattern(), node->GetString(graph, Key(ModuleKeys::kSample), nullptr),
        node->GetInt(graph, Key(ModuleKeys::kLayers), 1),
        static_cast<double>(node->GetFloat(graph, Key(ModuleKeys::kDuration), 1.0f)),
        node->GetFloat(graph, Key(ModuleKeys::kLevel), 1.0f), node->GetFloat(graph, Key(ModuleKeys::kPan), -1.0f));
    return Element(module, node, graph);
}

Ref<quarn::Object> ChordRow(Node node, Graph graph)
{
    auto module = quarn::New<ChordModule>(node->GetPattern());
    module->set_MaxNotes(node->GetInt(graph, Key(ModuleKeys::kMode), 1));
    module->set_Volume(node->GetFloat(graph, Key(ModuleKeys::kAmount), 1.0f));
    module->set_BaseValue(node->GetFloat(graph, Key(ModuleKeys::kBaseValue), 1.0f));
    module->set_JitterRange(node->GetFloat(graph, Key(ModuleKeys::kJitter), 0.0f));
    return Driven(module, node, graph);
}

Ref<quarn::Object> SequenceRow(Node node, Graph graph)
{
    auto module =
        quarn::New<SequenceModule>(node->GetPattern(), node->GetStringArray(graph, Key(ModuleKeys::kSamples), nullptr),
                                   node->GetInt(graph, Key(ModuleKeys::kSequenceStep), -1),
                                   node->GetFloat(graph, Key(ModuleKeys::kSequenceLevel), 1.0f));
    module->SetGains(node->GetFloatArray(graph, Key(ModuleKeys::kSequenceLevels), nullptr));
    module->SetOrder(node->GetIntArray(graph, Key(ModuleKeys::kSequenceOrder), nullptr));
    return Driven(module, node, graph);
}

Ref<quarn::Object> IntervalRow(Node node, Graph graph)
{
    auto module = quarn::New<IntervalSampleModule>(node->GetPattern(),
                                                   node->GetStringArray(graph, Key(ModuleKeys::kSamples), nullptr),
                                                   node->GetFloat(graph, Key(ModuleKeys::kLevel), 1.0f));
    module->SetMode(node->GetString(graph, Key(ModuleKeys::kIntervalMode), nullptr));
    module->SetThreshold(node->GetInt(graph, Key(ModuleKeys::kIntervalThreshold), 0));
    module->SetNormalIntervals(
        node->GetIntArray(graph, Key(ModuleKeys::kStepList), IntervalSampleModule::DefaultIntervals()));
    module->SetOtherIntervals(
        node->GetIntArray(graph, Key(ModuleKeys::kOtherIntervals), IntervalSampleModule::DefaultIntervals()));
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
