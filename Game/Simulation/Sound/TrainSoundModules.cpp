/*
 * Turns collected train events into sound: short samples for single events, and a voice per train
 * that is kept in a list and steered by later game events. Both modules work from Step, which
 * collects events, plays through ModuleVoices and clears the events. In the voice module the first
 * train settles the sample set, variant and empty pitch for those after it until Reset, and the
 * listener handlers stop, rename or resume the entries. An entry can outlive its sounding voice,
 * which is what lets a mute or a fade-out be resumed. The rows at the end build both modules from
 * graph nodes.
 */
#include "Game/Simulation/Sound/TrainSoundModules.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/Modules/ModuleFactoryRows.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"

namespace Game
{

using quarn::Ref;
namespace music = SoundNames::Music;

namespace
{

// 0 .. n-1 in a random order of the game's shared source.
Ref<quarn::Array<std::int32_t>> ShuffledOrder(std::int32_t n)
{
    auto order = quarn::Array<std::int32_t>::New(n);
    for (std::int32_t i = 0; i < n; ++i)
        (*order)[i] = i;
    // A Fisher-Yates shuffle: place i swaps with one of 0..i, itself included, so any order can
    // come up. For n = 3 it draws among three places, then among two; n of 0 or 1 draws nothing.
    for (std::int32_t i = n - 1; i > 0; --i)
        std::swap((*order)[i], (*order)[RandomSource::NextIndex(i + 1)]);
    return order;
}

bool SameName(const Ref<quarn::String>& a, const Ref<quarn::String>& b)
{
    return quarn::String::Equals(a.Get(), b.Get());
}

}  // namespace

// ---- TrainEventSoundModule ---------------------------------------------------

void TrainEventSoundModule::Step()
{
    if (!CollectEvents(maxEvents))
        return;
    for (const Ref<GameEvent>& event : *events)
    {
        Ref<Train> train = event->GetTrain();
        if (!train)
            continue;
        // Ends the walk but not the method: the clear below still runs, so the events after this
        // one are dropped unplayed.
        if (!event->get_VehicleFlag())
            break;
        char name[32];
        std::snprintf(name, sizeof name, music::kTrainEventPattern, RandomSource::NextIndex(2));
        Ref<TransitLine> line = train->GetLine();
        // The factors multiply, so a zero in one of them silences the sample: load 0.5, volume 0.8
        // and weight 0.5 give 0.2. A train without a line counts as weight 1.
        const float level = MapTrainLoad(train) * event->get_Volume() * (line ? line->GetWeight() : 1.0f);
        ModuleVoices::Get()->PlayNamed(player, quarn::Str(name), event->get_Pan(), stepTime, level, GetJitteredValue(),
                                       0.0);
    }
    events->Clear();
}

// ---- TrainVoice --------------------------------------------------------------

TrainVoice::TrainVoice(Ref<Train> train, Ref<quarn::Object>, Ref<quarn::String> sampleName, double startTime,
                       double level, float trainLevel, float pitch)
    : train(train), sampleName(sampleName), level(level), trainLevel(trainLevel), pitch(pitch)
{
    // Play makes the same check silently; this one exists to report the train. The entry stays
    // usable: voice is null, so a later Start tries again.
    if (train->GetVehicleCount() == 0)
    {
        OmbraEngine::Debug::LogError(
            quarn::Str("TrainVoice: train " + std::to_string(train->GetIndex()) + " has no lead vehicle"));
        return;
    }
    Play(startTime);
}

// Starts the kept sample through the lead vehicle's own pan gains, looked up anew at each start.
// It overwrites voice without stopping what it held, so a running voice has to go through Stop
// first. Without a vehicle it leaves voice as it was.
void TrainVoice::Play(double startTime)
{
    if (train->GetVehicleCount() == 0)
        return;
    Ref<quarn::Object> output = train->GetVehicle(0)->GetPanGains();
    voice = ModuleVoices::Get()->PlayOnOutput(sampleName, output, startTime, static_cast<float>(level) * trainLevel,
                                              pitch, -1.0);
}

// Does not end the old voice itself; OnRefresh calls Stop just before. Level and pitch stay those
// the entry was made with, even if the load has changed since.
void TrainVoice::Restart(Ref<quarn::Object>, Ref<quarn::String> name)
{
    sampleName = name;
    Play(-1.0);
}

void TrainVoice::Start(Ref<quarn::Object>)
{
    // A voice still held is left to run, so resuming twice does not layer a second one on the same
    // train.
    if (!voice)
        Play(-1.0);
}

void TrainVoice::Stop(double fade)
{
    if (!voice)
        return;
    // The fade begins one scheduling latency after the current clock time, so that its start is
    // not already past when the output gets to it.
    const double at = SoundDirector::GetInstance()->GetDspTime() + AudioOutputInfo::get_SchedulingLatency();
    ModuleVoices::Get()->ScheduleFadeOut(voice, at, fade);
    // Forgotten while it may still be fading: a second Stop then does nothing, and Start may play
    // a new voice over the tail.
    voice = nullptr;
}

// ---- TrainVoiceModule --------------------------------------------------------

TrainVoiceModule::TrainVoiceModule(const EventPattern& pattern, double releaseTime, float loadedPitch)
    : SoundModule(pattern), releaseTime(releaseTime), loadedPitch(loadedPitch),
      specialNames(Names::New(static_cast<std::int32_t>(music::kSpecialTrainSets.size()))),
      voices(quarn::New<quarn::List<Ref<TrainVoice>>>()), listenerIds(quarn::New<quarn::List<std::int32_t>>()),
      setNames(Names::New(0)), specialTrains(quarn::New<quarn::List<Ref<Train>>>())
{
    // The order matters: ChooseSet, VariantOf and LevelFor take entry 0 as the long trains' set.
    for (std::size_t i = 0; i < music::kSpecialTrainSets.size(); ++i)
        (*specialNames)[static_cast<std::int32_t>(i)] = quarn::Str(music::kSpecialTrainSets[i]);
}

bool TrainVoiceModule::IsSpecialMap()
{
    // A missing context or map id counts as an ordinary map.
    MusicContext* context = GetMusicContext();
    Ref<quarn::String> map = context ? context->GetMapId() : nullptr;
    return map && map->ToUtf8() == music::kSpecialTrainMap;
}

bool TrainVoiceModule::IsSpecialSet(const Ref<quarn::String>& name)
{
    for (const Ref<quarn::String>& special : *specialNames)
        if (SameName(special, name))
            return true;
    return false;
}

// Copies setNames as it stands, so the names have to be set before the first build, as
// TrainVoiceRow does: ChooseSet indexes these copies by the current length of setNames. A rebuild
// draws new orders from the shared random source.
void TrainVoiceModule::BuildTables()
{
    const std::int32_t count = setNames ? setNames->Length() : 0;
    shuffledSets = quarn::New<SetTable>();
    // One shuffled copy of the names per variant index. With the names A, B, C and the order 2, 0,
    // 1 a copy reads C, A, B.
    for (std::int32_t k = 0; k < kVariants; ++k)
    {
        Ref<quarn::Array<std::int32_t>> order = ShuffledOrder(count);
        auto copy = Names::New(count);
        for (std::int32_t i = 0; i < count; ++i)
            (*copy)[i] = (*setNames)[(*order)[i]];
        shuffledSets->Add(copy);
    }
    setIndices = quarn::New<Orders>();
    // At least one order is made even without set names, so that the clamp in VariantOf has an
    // entry 0 to land on.
    for (std::int32_t i = 0; i < std::max(count, 1); ++i)
        setIndices->Add(ShuffledOrder(kVariants));
    specialIndices = IsSpecialMap() ? ShuffledOrder(kVariants) : nullptr;
    tablesBuilt = true;
}

// Step calls this once between resets. The set name has to be settled first, since the variant and
// the empty pitch are both derived from it.
void TrainVoiceModule::ChooseSet(const Ref<Train>& train)
{
    chosen = true;
    if (!tablesBuilt)
        BuildTables();
    Ref<TrainSpec> spec = train->GetSpec();
    if (spec && static_cast<std::int32_t>(spec->GetId()) == kLongTrainSpec)
    {
        setName = (*specialNames)[0];
    }
    else
    {
        std::int32_t k = variantIndex;
        if (k < 0 || k >= kVariants)
        {
            DebugLog::LogFormat(quarn::Str("TrainVoiceModule: variant index {0} outside 0-6, 0 taken"), nullptr);
            k = 0;
        }
        const std::int32_t c = setNames ? setNames->Length() : 0;
        Ref<Names> shuffled = (*shuffledSets)[k];
        // The double modulo keeps the index in range for a negative step counter: with 3 sets,
        // step 7 gives 1 and step -1 gives -1 + 3 = 2. Without names there is nothing to look up.
        setName = c > 0 ? Ref<quarn::String>((*shuffled)[((stepIndex % c) + c) % c]) : nullptr;
        // A null entry falls back to the first name, and an empty list to an empty name, so that
        // the sample name then begins with the separator.
        if (!setName)
            setName = c > 0 ? (*setNames)[0] : quarn::Str("");
    }
    variant = VariantOf(train);
    emptyPitch = IsSpecialSet(setName) ? RandomSource::Range(kLowestPitch, kHighestPitch) : 1.0f;
}

std::int32_t TrainVoiceModule::VariantOf(const Ref<Train>& train)
{
    if (!tablesBuilt)
        BuildTables();
    if (SameName(setName, (*specialNames)[0]))
    {
        std::int32_t at = specialTrains->IndexOf(train);
        if (at < 0)
        {
            specialTrains->Add(train);
            at = specialTrains->Count() - 1;
        }
        // Off the special map the long trains cycle through the seven
        // variants in the order they came.
        const std::int32_t span = specialIndices ? specialIndices->Length() : kVariants;
        return at % span;
    }
    // m counts the names equal to the chosen set and is then clamped to the table. Three distinct
    // names give 1, the second order; a single name also gives 1, clamped to 0.
    std::int32_t m = 0;
    for (const Ref<quarn::String>& name : *setNames)
        m += SameName(name, setName) ? 1 : 0;
    m = std::clamp(m, 0, setIndices->Count() - 1);
    // The same fallback to 0 as in ChooseSet, without logging it again.
    const std::int32_t k = variantIndex >= 0 && variantIndex < kVariants ? variantIndex : 0;
    return (*(*setIndices)[m])[k];
}

Ref<quarn::String> TrainVoiceModule::SampleFor(const Ref<Train>& train)
{
    std::string suffix;
    // The load is read when the name is built, so a train that fills up later keeps its sample
    // until a rename refresh. A loaded train without a default sample takes the digits as well:
    // variant 3 gives 03.
    if (train->GetPassengerCount() > 0 && defaultSample)
    {
        suffix = defaultSample->ToUtf8();
    }
    else
    {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d", variant);
        suffix = digits;
    }
    return quarn::Str((setName ? setName->ToUtf8() : std::string()) + music::kTrainSetSeparator + suffix);
}

double TrainVoiceModule::LevelFor()
{
    // A release time of 0.8 gives 0.8 at normal speed, 0.4 at the fast one and 0.2 when the
    // special set or map applies too. Set and map together still halve only once.
    double level = releaseTime;
    if (SoundDirector::GetInstance()->GetTimeScale() == TimeScale::get_Fast())
        level *= 0.5;
    if (SameName(setName, (*specialNames)[0]) || IsSpecialMap())
        level *= 0.5;
    return level;
}

void TrainVoiceModule::Step()
{
    if (!CollectEvents(0))
        return;
    for (const Ref<GameEvent>& event : *events)
    {
        // The events routed here name a train; one that does not is passed
        // over (and the list still ends empty).
        Ref<Train> train = event->GetTrain();
        // A train in the list is skipped even while its voice is stopped: a new event does not
        // restart it, ResumeAll or a rename does.
        if (!train || FindVoice(train))
            continue;
        if (!chosen)
            ChooseSet(train);
        // Comes after the choice, so a train met while muted still settles the set. It gets no
        // entry, so unmuting does not start it; a later event has to.
        if (muted)
            continue;
        const bool loaded = train->GetPassengerCount() > 0;
        // The random delay keeps trains that arrive in one step from starting in unison.
        const double start = stepTime + RandomSource::Range(0.0f, static_cast<float>(kStartSpread));
        voices->Add(quarn::New<TrainVoice>(train, player, SampleFor(train), start, LevelFor(), MapTrainLoad(train),
                                           loaded ? loadedPitch : emptyPitch));
    }
    events->Clear();
}

Ref<TrainVoice> TrainVoiceModule::FindVoice(Ref<Train> train)
{
    for (const Ref<TrainVoice>& entry : *voices)
        if (entry->train == train)
            return entry;
    return nullptr;
}

// The entries stay in the list so that ResumeAll can start them again; callers that are done with
// the trains clear it afterwards. A fade of 0 or less becomes releaseTime, so a fade-out event
// with amount 0 still fades over the release time.
void TrainVoiceModule::StopAll(double fade)
{
    const double seconds = fade > 0.0 ? fade : releaseTime;
    for (const Ref<TrainVoice>& entry : *voices)
        entry->Stop(seconds);
}

void TrainVoiceModule::ResumeAll()
{
    if (muted)
        return;
    for (const Ref<TrainVoice>& entry : *voices)
        entry->Start(player);
}

// Stops before clearing, because the entries hold the voice handles the fade needs. The listeners
// stay registered, and setName and variant keep their old values until the next train chooses.
void TrainVoiceModule::Reset()
{
    StopAll(releaseTime);
    voices->Clear();
    chosen = false;
    muted = false;
    specialTrains->Clear();
    BuildTables();
}

void TrainVoiceModule::SetListening(bool on)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (!on)
    {
        for (std::int32_t id : *listenerIds)
            director->RemoveEventListener(id);
        listenerIds->Clear();
        // Comes with the removal because no approach or stop-all event would reach these voices
        // any more.
        StopAll(releaseTime);
        voices->Clear();
        return;
    }
    auto listen = [&](std::uint64_t kind, std::int32_t value, void (TrainVoiceModule::*handler)(Ref<GameEvent>)) {
        EventPattern pattern;
        pattern.Init(kind);
        pattern.uiValue = value;
        listenerIds->Add(director->AddEventListener(ModuleHandler(this, handler), pattern));
    };
    listen(kApproachKind, -1, &TrainVoiceModule::OnApproach);
    listen(kStopAllKind, -1, &TrainVoiceModule::OnStopAll);
    listen(kFadeOutKind, 0, &TrainVoiceModule::OnFadeOut);
    listen(kRefreshKind, 0, &TrainVoiceModule::OnRefresh);
    listen(kMuteKind, -1, &TrainVoiceModule::OnMute);
}

void TrainVoiceModule::OnApproach(Ref<GameEvent> event)
{
    Ref<TrainVoice> entry = FindVoice(event->GetTrain());
    if (!entry)
        return;
    // The fade is scheduled before the entry goes. With the entry gone, the train's next event can
    // make a new voice.
    entry->Stop(releaseTime);
    voices->Remove(entry);
}

void TrainVoiceModule::OnStopAll(Ref<GameEvent>)
{
    StopAll(releaseTime);
    voices->Clear();
}

void TrainVoiceModule::OnFadeOut(Ref<GameEvent> event)
{
    // Unlike OnStopAll this keeps the entries, so a later refresh or unmute can resume them.
    StopAll(static_cast<double>(event->get_UiAmount()));
}

void TrainVoiceModule::OnRefresh(Ref<GameEvent> event)
{
    const std::int32_t sub = event->get_UiKind();
    if (sub == kRefreshRename)
    {
        for (const Ref<TrainVoice>& entry : *voices)
        {
            // Has to come before Restart, which overwrites the handle; the old voice could then no
            // longer be faded.
            entry->Stop(releaseTime);
            entry->Restart(player, SampleFor(entry->train));
        }
        return;
    }
    if (sub == kRefreshNothing || event->get_UiFlag())
        return;
    ResumeAll();
}

void TrainVoiceModule::OnMute(Ref<GameEvent> event)
{
    // Set before the branch because ResumeAll returns at once while muted is true.
    muted = event->get_Paused();
    if (muted)
        StopAll(releaseTime);
    else
        ResumeAll();
}

// ---- Factory rows ------------------------------------------------------------

namespace
{

Ref<quarn::String> TrainSoundKey(const char* key)
{
    return quarn::Str(key);
}

// Kind 5: the load curve and per-vehicle step, the events a step takes, the
// pitch's centre and jitter.
Ref<quarn::Object> TrainEventRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    auto module = quarn::New<TrainEventSoundModule>(node->GetPattern());
    module->set_Curve(node->GetFloatArray(graph, TrainSoundKey(ModuleKeys::kCurveRange), nullptr));
    module->set_VehicleOffset(node->GetFloat(graph, TrainSoundKey(ModuleKeys::kCurveStep), 0.0f));
    module->SetMaxEvents(node->GetInt(graph, TrainSoundKey(ModuleKeys::kMode), 0));
    module->SetJitterBase(node->GetFloat(graph, TrainSoundKey(ModuleKeys::kBaseValue), 1.0f));
    module->SetJitterRange(node->GetFloat(graph, TrainSoundKey(ModuleKeys::kJitter), 0.0f));
    return node->AttachDriver(graph, module);
}

// Kind 6: the release time (also the level), the loaded trains' pitch, the
// load curve, the sample sets, the default sample and the variant index.
Ref<quarn::Object> TrainVoiceRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    auto module = quarn::New<TrainVoiceModule>(
        node->GetPattern(), static_cast<double>(node->GetFloat(graph, TrainSoundKey(ModuleKeys::kDuration), 0.0f)),
        node->GetFloat(graph, TrainSoundKey(ModuleKeys::kPitch), 1.0f));
    module->set_Curve(node->GetFloatArray(graph, TrainSoundKey(ModuleKeys::kCurveRange), nullptr));
    module->set_VehicleOffset(node->GetFloat(graph, TrainSoundKey(ModuleKeys::kCurveStep), 0.0f));
    // Without a list the module keeps the empty array from its constructor, so VariantOf still has
    // an array to walk.
    if (Ref<quarn::Array<Ref<quarn::String>>> sets =
            node->GetStringArray(graph, TrainSoundKey(ModuleKeys::kExtraSamples), nullptr))
        module->SetSetNames(sets);
    module->SetDefaultSample(node->GetString(graph, TrainSoundKey(ModuleKeys::kSample), nullptr));
    module->SetVariantIndex(node->GetInt(graph, TrainSoundKey(ModuleKeys::kVariantIndex), 0));
    return node->AttachDriver(graph, module);
}

// The constant exists so that its initialiser runs during static initialisation and installs both
// rows; its value is not read.
[[maybe_unused]] const bool s_TrainSoundRowsInstalled = [] {
    SoundModuleFactory::SetRow(SoundModuleKind::LinkSample, &TrainEventRow);
    SoundModuleFactory::SetRow(SoundModuleKind::TrainSample, &TrainVoiceRow);
    return true;
}();

}  // namespace

}  // namespace Game

QUARN_DEFINE(Game::TrainEventSoundModule);
QUARN_DEFINE(Game::TrainVoice);
QUARN_DEFINE(Game::TrainVoiceModule);
