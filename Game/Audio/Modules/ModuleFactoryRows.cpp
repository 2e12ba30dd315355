/*
 * Builds sound modules from graph nodes: a row reads the node's parameters, makes the module and
 * returns the object that stands for the node in the graph. ModeRow and BurstRow return the module
 * itself, while the other three return what the node's AttachDriver makes of it. The rows reach
 * the factory as plain function pointers, put there by a static initialiser that calls
 * InstallModuleRows. No row keeps state, so one row can serve many nodes.
 */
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

// The string is made when a row runs, not at load, so installing the rows creates no string
// objects.
Ref<quarn::String> NodeKey(const char* key)
{
    return quarn::Str(key);
}

// Taking EventSampleModule lets only that type and types derived from it through, so the compiler
// rejects a step-driven module returned here without its driver.
Ref<quarn::Object> Element(const Ref<EventSampleModule>& module)
{
    return module;
}

Ref<quarn::Object> ModeRow(Node node, Graph graph)
{
    // A node without a sample still gets a module, with a null name. An omitted pan arrives as -1,
    // not as a position between 0 and 1.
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
    // The key names differ from the settings they feed: "mode" is the maximum number of notes and
    // "amount" is the volume.
    auto module = quarn::New<ChordModule>(node->GetPattern());
    module->set_MaxNotes(node->GetInt(graph, NodeKey(ModuleKeys::kMode), 1));
    module->set_Volume(node->GetFloat(graph, NodeKey(ModuleKeys::kAmount), 1.0f));
    module->set_BaseValue(node->GetFloat(graph, NodeKey(ModuleKeys::kBaseValue), 1.0f));
    module->set_JitterRange(node->GetFloat(graph, NodeKey(ModuleKeys::kJitter), 0.0f));
    module->set_PerBar(node->GetBool(graph, NodeKey(ModuleKeys::kPerBar), false));
    // The driver is attached last, so it receives a fully configured module. Its result, not the
    // module, is the graph's element.
    return node->AttachDriver(graph, module);
}

Ref<quarn::Object> SequenceRow(Node node, Graph graph)
{
    // "sequenceLevel" is one number given to the constructor, while "sequenceLevels" is an array
    // given to SetGains. Gains and order are null when the node has none.
    auto module = quarn::New<SequenceModule>(node->GetPattern(),
                                             node->GetStringArray(graph, NodeKey(ModuleKeys::kSamples), nullptr),
                                             node->GetInt(graph, NodeKey(ModuleKeys::kSequenceStep), -1),
                                             node->GetFloat(graph, NodeKey(ModuleKeys::kSequenceLevel), 1.0f));
    module->SetGains(node->GetFloatArray(graph, NodeKey(ModuleKeys::kSequenceLevels), nullptr));
    module->SetOrder(node->GetIntArray(graph, NodeKey(ModuleKeys::kSequenceOrder), nullptr));
    return node->AttachDriver(graph, module);
}

Ref<quarn::Object> IntervalRow(Node node, Graph graph)
{
    auto module = quarn::New<IntervalSampleModule>(node->GetPattern(),
                                                   node->GetStringArray(graph, NodeKey(ModuleKeys::kSamples), nullptr),
                                                   node->GetFloat(graph, NodeKey(ModuleKeys::kLevel), 1.0f));
    module->SetMode(node->GetString(graph, NodeKey(ModuleKeys::kIntervalMode), nullptr));
    module->SetThreshold(node->GetInt(graph, NodeKey(ModuleKeys::kIntervalThreshold), 0));
    // Both lists fall back separately: a node that sets only "stepList" keeps the default for the
    // other intervals. The default is an argument, so it is fetched even when the node has its own
    // list.
    module->SetNormalIntervals(
        node->GetIntArray(graph, NodeKey(ModuleKeys::kStepList), IntervalSampleModule::DefaultIntervals()));
    module->SetOtherIntervals(
        node->GetIntArray(graph, NodeKey(ModuleKeys::kOtherIntervals), IntervalSampleModule::DefaultIntervals()));
    return node->AttachDriver(graph, module);
}

// The variable exists for its initialiser, which runs the installation during static
// initialisation, before any graph asks for a row.
const bool kRowsInstalled = [] {
    InstallModuleRows();
    return true;
}();

}  // namespace

void InstallModuleRows()
{
    // Each call fills a different kind, so their order does not matter.
    SoundModuleFactory::SetRow(SoundModuleKind::EventSample, &ModeRow);
    SoundModuleFactory::SetRow(SoundModuleKind::EventLayer, &BurstRow);
    SoundModuleFactory::SetRow(SoundModuleKind::StepSample, &ChordRow);
    SoundModuleFactory::SetRow(SoundModuleKind::StepSequence, &SequenceRow);
    SoundModuleFactory::SetRow(SoundModuleKind::IntervalSample, &IntervalRow);
}

}  // namespace Game
