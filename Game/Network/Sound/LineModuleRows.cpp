/*
 * Builds the two line modules from a graph node's parameters and registers their builders with the
 * module factory. A static initialiser does the registering, so no other code has to ask for it.
 * Each builder reads its values by key with a fallback, configures the module and returns what
 * AttachDriver gives for it. The melody builder also writes statics shared by every melody module,
 * so the last node built that supplies such a value decides it for all.
 */
#include "Game/Network/Sound/LineModuleRows.h"

#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Network/Sound/LineEventVoiceModule.h"
#include "Game/Network/Sound/LineMelodyModule.h"

namespace Game
{

using quarn::Ref;

namespace
{

Ref<quarn::String> LineKey(const char* key)
{
    return quarn::Str(key);
}

Ref<quarn::Object> MelodyRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    namespace keys = LineModuleKeys;
    auto module = quarn::New<LineMelodyModule>(node->GetPattern(), graph,
                                               node->GetIntArray(graph, LineKey(keys::kPeriods), nullptr),
                                               node->GetFloat(graph, LineKey(keys::kJitter), 0.0f));
    // Entry i is read from kRhythmKeys[i], so the key list and the module's rhythm order must
    // change together: "rhythm1" is entry 4 in both.
    auto rhythms = LineMelodyModule::Rhythms::New(LineMelodyModule::kRhythmCount);
    for (std::int32_t i = 0; i < LineMelodyModule::kRhythmCount; ++i)
        (*rhythms)[i] = node->GetIntArray(graph, LineKey(keys::kRhythmKeys[i]), nullptr);
    module->SetRhythms(rhythms);
    module->SetSwing(node->GetFloat(graph, LineKey(keys::kSwingAmount), 0.0f),
                     node->GetIntArray(graph, LineKey(keys::kSwingRange), nullptr));
    module->SetFadeTime(node->GetFloat(graph, LineKey(keys::kFadeTime), 0.0f));
    module->SetOctaveChance(node->GetFloat(graph, LineKey(keys::kOctaveChance), 0.0f));
    module->set_BaseValue(node->GetFloat(graph, LineKey(keys::kBaseValue), 1.0f));
    if (auto speeds = node->GetFloatArray(graph, LineKey(keys::kSpeedValues), nullptr))
        SoundModule::SetSpeedValues(speeds);
    // The current limit is its own fallback, so a node without the key leaves the shared value
    // alone. The null tests on the speeds and the scale choices do the same for them.
    LineMelodyModule::VoiceLimit = node->GetInt(graph, LineKey(keys::kVoiceLimit), LineMelodyModule::VoiceLimit);
    if (auto choices = node->GetIntArray(graph, LineKey(keys::kScaleChoices), nullptr))
        LineMelodyModule::ScaleChoices = choices;
    return node->AttachDriver(graph, module);
}

Ref<quarn::Object> LineVoiceRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    namespace keys = LineModuleKeys;
    auto module = quarn::New<LineEventVoiceModule>(
        node->GetPattern(), graph, static_cast<double>(node->GetFloat(graph, LineKey(keys::kSustain), 0.0f)),
        node->GetFloat(graph, LineKey(keys::kGain), 1.0f));
    module->set_BaseValue(node->GetFloat(graph, LineKey(keys::kBaseValue), 1.0f));
    return node->AttachDriver(graph, module);
}

// The constant exists only for the side effect of its initialiser.
const bool kLineRowsInstalled = [] {
    InstallLineModuleRows();
    return true;
}();

}  // namespace

void InstallLineModuleRows()
{
    SoundModuleFactory::SetRow(SoundModuleKind::TableSample, &MelodyRow);
    SoundModuleFactory::SetRow(SoundModuleKind::EventLevel, &LineVoiceRow);
}

}  // namespace Game
