/*
 * Supplies sample slices, clock pulses and sound graphs, all kept in lists and dictionaries that
 * the constructor creates first. Data for samples moves in two stages: OpenBank only registers a
 * bank, and LoadBank later adds it to the loaded list that FindSlice searches. Sub-pulses come
 * from a cache that creates missing entries on request, while graphs enter their dictionary one
 * definition at a time. Init and LoadGraphs are separate steps that neither constructor runs, so
 * slices and graphs can be looked up only after a caller has run the matching load.
 */
#include "Game/Audio/SoundLibrary.h"

#include <cstdio>

#include "Game/App/Json/JsonAccess.h"
#include "Game/Audio/SoundGraphResources.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Foundation/DebugLog.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Loading/Resources.h"

namespace Game
{

using quarn::Ref;
using quarn::String;

namespace
{
// The game objects of the clocks.
constexpr const char* kMainPulseName = "Main Pulse";
// The bank component's game object, before it takes its list's name.
constexpr const char* kBankObjectName = "Sample Bank";
constexpr const char* kSecondPulseName = "Second Pulse";
// The sub-pulses made at construction: their step counts, and the key each
// is kept under (the 16-step one under 0).
struct PremadeSubPulse
{
    std::int32_t steps;
    std::int32_t key;
    const char* name;
};
constexpr PremadeSubPulse kPremadeSubPulses[] = {
    {1, 1, "Pulse 1"}, {2, 2, "Pulse 2"}, {3, 3, "Pulse 3"}, {4, 4, "Pulse 4"},    {5, 5, "Pulse 5"},
    {6, 6, "Pulse 6"}, {8, 8, "Pulse 8"}, {9, 9, "Pulse 9"}, {12, 12, "Pulse 12"}, {16, 0, "Pulse 16"},
};
// On-demand sub-pulses are named by their steps per minute at the normal
// speed.
constexpr const char* kSubPulsePattern = "Pulse %g";
constexpr const char* kAltSubPulsePattern = "Second Pulse %g";

// Builds a new array on each call, so no two pulses share a mask and changing one pulse's steps
// cannot alter another's.
Ref<quarn::Array<bool>> AllSteps(std::int32_t steps)
{
    auto mask = quarn::Array<bool>::New(steps);
    for (std::int32_t i = 0; i < steps; ++i)
        (*mask)[i] = true;
    return mask;
}
}  // namespace

// Delegating first means the dictionaries exist and the banks are registered before CreatePulses
// stores its first sub-pulse.
SoundLibrary::SoundLibrary() : SoundLibrary(BanksOnly{})
{
    CreatePulses();
}

SoundLibrary::SoundLibrary(BanksOnly)
    : pulses(quarn::New<SubPulses>()), altPulses(quarn::New<SubPulses>()), graphs(quarn::New<Graphs>()),
      banks(quarn::New<Banks>()), loadedBanks(quarn::New<Banks>())
{
    // Must stay in the body: the index appends through OpenBank, which needs the banks list made
    // by the initializers above.
    SampleBankIndex(Ref<SoundLibrary>(this));
}

Ref<MasterPulse> SoundLibrary::CreateMasterPulse(const char* name, std::int32_t steps)
{
    auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str(name));
    Ref<MasterPulse> pulse = holder->AddComponent<MasterPulse>();
    pulse->SetStepMask(AllSteps(steps));
    pulse->set_Period(kPulsePeriod);
    return pulse;
}

void SoundLibrary::CreatePulses()
{
    // Has to come before the loop, because CreateSubPulse reads mainPulse as the parent at the
    // moment of the call. The main pulse is started only once its premade sub-pulses are attached.
    mainPulse = CreateMasterPulse(kMainPulseName, kMainPulseSteps);
    for (const PremadeSubPulse& premade : kPremadeSubPulses)
        pulses->Set(premade.key, CreateSubPulse(quarn::Str(premade.name), premade.steps));
    // Time 0 is never ahead of the clock: the pulses start at the clock +
    // the toolkit's latency.
    mainPulse->StartAt(0, 0.0);
    // Nothing is premade for this pulse: altPulses stays empty here and fills as GetAltPulse is
    // asked for step counts.
    secondPulse = CreateMasterPulse(kSecondPulseName, 1);
    secondPulse->StartAt(0, 0.0);
}

// Shared by both kinds of sub-pulse, which differ only in the parent passed. The result is not
// cached here; CreatePulses and FindOrMake store it, and a direct caller of the public Create
// methods gets a pulse that no lookup will return.
Ref<SubPulse> SoundLibrary::AttachSubPulse(Ref<String> name, std::int32_t steps, Ref<Pulse> parent)
{
    auto holder = quarn::New<OmbraEngine::GameObject>(name);
    Ref<SubPulse> pulse = holder->AddComponent<SubPulse>();
    pulse->SetStepMask(AllSteps(steps));
    pulse->set_Mode(SubPulse::kDivideBySteps);
    pulse->SetParent(parent);
    return pulse;
}

Ref<SubPulse> SoundLibrary::CreateSubPulse(Ref<String> name, std::int32_t steps)
{
    return AttachSubPulse(name, steps, mainPulse);
}

Ref<SubPulse> SoundLibrary::CreateAltSubPulse(Ref<String> name, std::int32_t steps)
{
    return AttachSubPulse(name, steps, secondPulse);
}

Ref<SubPulse> SoundLibrary::FindOrMake(Ref<SubPulses> kept, std::int32_t steps, bool alt)
{
    Ref<SubPulse> pulse;
    if (kept->TryGetValue(steps, pulse))
        return pulse;
    // Tested after the lookup so that key 0 stays reachable: GetPulse(0) returns the premade
    // 16-step pulse, while GetAltPulse(0) finds no such key and gets null here. It also keeps zero
    // out of the division below and negative lengths out of AllSteps.
    if (steps <= 0)
        return nullptr;
    char name[64];
    // For 7 steps the value is 60 / 7, giving "Pulse 8.57143". Names need not be unique: 10 steps
    // gives "Pulse 6", also the name of the premade 6-step pulse, so identify a pulse by its key.
    std::snprintf(name, sizeof name, alt ? kAltSubPulsePattern : kSubPulsePattern,
                  static_cast<double>(60.0f / static_cast<float>(steps)));
    pulse = alt ? CreateAltSubPulse(quarn::Str(name), steps) : CreateSubPulse(quarn::Str(name), steps);
    kept->Set(steps, pulse);
    return pulse;
}

Ref<SubPulse> SoundLibrary::GetPulse(std::int32_t steps)
{
    return FindOrMake(pulses, steps, false);
}

Ref<SubPulse> SoundLibrary::GetAltPulse(std::int32_t steps)
{
    return FindOrMake(altPulses, steps, true);
}

Ref<SampleBank> SoundLibrary::OpenBank(Ref<String> name, std::int32_t sampleRate)
{
    Ref<SampleBank> bank = quarn::New<SampleBank>(name, sampleRate);
    banks->Add(bank);
    return bank;
}

bool SoundLibrary::LoadBank(Ref<String> name, std::int32_t sampleRate)
{
    for (std::int32_t i = 0; i < banks->get_Count(); ++i)
    {
        Ref<SampleBank> bank = (*banks)[i];
        if (!String::Equals(bank->name.Get(), name.Get()) || bank->sampleRate != sampleRate)
            continue;
        // A failed read ends the search; a later bank with the same name and rate is not tried.
        if (!bank->Load())
            return false;
        loadedBanks->Add(bank);
        return true;
    }
    return false;
}

std::int32_t SoundLibrary::ChooseSampleRate()
{
    return ChooseSampleRateFor(OmbraEngine::Application::get_platform(),
                               OmbraEngine::AudioSettings::get_outputSampleRate());
}

std::int32_t SoundLibrary::ChooseSampleRateFor(std::int32_t platform, std::int32_t outputRate)
{
    // Phones play the smallest bank whatever their output runs at.
    constexpr std::int32_t kIPhonePlatform = 8;
    constexpr std::int32_t kAndroidPlatform = 11;
    if (platform == kIPhonePlatform || platform == kAndroidPlatform)
        return SoundNames::kBankRates.front();
    // Relies on kBankRates being in ascending order. With 24000 as the lowest rate, an output of
    // 22050 picks 24000; an output above every rate falls through to the last one.
    for (std::int32_t rate : SoundNames::kBankRates)
    {
        if (rate >= outputRate)
            return rate;
    }
    return SoundNames::kBankRates.back();
}

bool SoundLibrary::Init()
{
    bankComponent = CreateBankComponent();
    return OmbraEngine::Object::op_Implicit(bankComponent);
}

Ref<SampleLibrary> SoundLibrary::CreateBankComponent()
{
    const std::int32_t rate = ChooseSampleRate();
    char resource[96];
    std::snprintf(resource, sizeof resource, SoundNames::kBankListPattern, SoundNames::kBankName,
                  static_cast<int>(rate));
    Ref<SoundFileList> list = quarn::As<SoundFileList>(OmbraEngine::Resources::Load(quarn::Str(resource)));
    // The list is checked first, so without it the bank file is not read and loadedBanks stays
    // unchanged. The game object is made only after both succeed, so a failure leaves no empty
    // holder in the scene.
    if (!OmbraEngine::Object::op_Implicit(list) || !LoadBank(quarn::Str(SoundNames::kBankName), rate))
        return nullptr;
    auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str(kBankObjectName));
    holder->set_name(quarn::Str(resource));
    Ref<SampleLibrary> component = holder->AddComponent<SampleLibrary>();
    component->get_Lists()->Add(list);
    // Selection follows the Add because the component has no list to choose from before it.
    component->SelectList();
    return component;
}

std::int32_t SoundLibrary::GraphResourceCount(bool reducedBuild)
{
    // A reduced build gets 4, which covers base, demo, menu and tutorial; a full build gets all 24
    // entries.
    return static_cast<std::int32_t>(reducedBuild ? SoundGraphResources::kReducedCount
                                                  : SoundGraphResources::kGraphResources.size());
}

bool SoundLibrary::LoadGraphs()
{
    const std::int32_t count = GraphResourceCount(BuildSwitches::kB);
    for (std::int32_t i = 0; i < count; ++i)
        LoadGraph(quarn::Str(SoundGraphResources::kGraphResources[static_cast<std::size_t>(i)]));
    return true;
}

// A null result from reading is logged as passed over, whereas a ManagedException is reported as
// an error. Other exception types are not caught and would end LoadGraphs early.
Ref<SoundGraph> SoundLibrary::LoadGraph(Ref<String> resource)
{
    try
    {
        Ref<JsonDict> data = quarn::As<JsonDict>(JsonAccess::LoadResource(resource));
        Ref<SoundGraph> graph = data ? SoundGraph::Read(data) : nullptr;
        if (!graph)
        {
            DebugLog::Log(resource);
            return nullptr;
        }
        // Reached only after a complete read, so a broken definition adds nothing. The key is the
        // graph's own name, so GetGraph must be given that and not the resource path.
        graphs->Set(graph->GetName(), graph);
        return graph;
    }
    catch (const quarn::ManagedException& e)
    {
        // One broken definition must not silence the others.
        OmbraEngine::Debug::LogError(
            quarn::Str("The sound graph \"" + resource->ToUtf8() + "\" could not be read and is skipped: " + e.what()));
        return nullptr;
    }
}

Ref<SoundGraph> SoundLibrary::GetGraph(Ref<String> name)
{
    // Stays null when the name is null, in which case the dictionary is not consulted.
    Ref<SoundGraph> graph;
    if (name)
        graphs->TryGetValue(name, graph);
    return graph;
}

Ref<SampleSlice> SoundLibrary::FindSlice(Ref<String> name)
{
    // Goes in loading order and moves on when a bank lacks the slice, so if several loaded banks
    // hold the name, the earliest loaded one wins.
    for (std::int32_t i = 0; i < loadedBanks->get_Count(); ++i)
        if (Ref<SampleSlice> slice = (*loadedBanks)[i]->FindSlice(name))
            return slice;
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::SoundLibrary);
