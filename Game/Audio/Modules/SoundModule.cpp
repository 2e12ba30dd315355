/*
 * Holds the common working parts of sound modules and the default voices they play through. Attach
 * sets the context that supplies the world and the sample names, Trigger stores the data of a step
 * and then runs OnStep, and CollectEvents gathers the events that match the module's filter. The
 * Map functions turn station and train loads into values on the module's curve. ModuleVoices
 * starts voices through SamplePlayer and steers them as VoiceHandle objects.
 */
#include "Game/Audio/Modules/SoundModule.h"

#include <algorithm>
#include <string>

#include "Game/Audio/SamplePlayer.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/VoiceHandle.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Trains/Train.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

using quarn::Ref;

SoundModule::SoundModule() : events(quarn::New<Events>()) {}

SoundModule::SoundModule(const EventPattern& pattern) : events(quarn::New<Events>()), filter(pattern) {}

SoundModule::SoundModule(const EventPattern& pattern, Ref<quarn::Object> parameterObject, float level)
    : SoundModule(pattern)
{
    parameter = parameterObject;
    volume = level;
}

void SoundModule::Attach(Ref<quarn::Object> newContext)
{
    // The context is in place before listening starts, so a listener called at once already finds
    // its world.
    context = newContext;
    SetListening(true);
}

void SoundModule::Detach()
{
    context = nullptr;
    SetListening(false);
}

// Takes over the step's player, timing and position before deciding whether OnStep runs. A step
// dropped as too late has therefore still updated these fields.
void SoundModule::Trigger(Ref<OmbraEngine::Object> stepPlayer, Ref<PulseInfo> node, double value)
{
    player = stepPlayer;
    clockNode = node;
    if (!node)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<Pulse> owner = node->GetPulse();
    Ref<Pulse> parent = owner ? owner->GetParent() : nullptr;
    parentNode = parent ? parent->get_Info() : nullptr;
    stepTime = node->GetStepTime();
    stepValue = value;
    const std::int32_t parentPosition = parentNode ? parentNode->GetStep() : 0;
    // Counts steps across the parent's step: with 4 steps per parent step, parent step 2 and own
    // step 3 give 2 * 4 + 3 = 11. Without a parent it is the pulse's own step.
    stepIndex = parentPosition * node->GetStepCount() + node->GetStep();
    // A start closer than one DSP buffer is refused by the voice player.
    const double limit = OmbraEngine::AudioSettings::get_dspTime() + AudioOutputInfo::get_DspBufferDuration();
    // A late step is dropped, not postponed: with the audio clock at 10.00 and a buffer of 0.02, a
    // step due at 10.01 does nothing.
    if (stepTime < limit)
        return;
    OnStep();
}

// Appends new events to those already held, so the result is also true when nothing new came but
// older events are still in the list. A limit of 0 means no limit.
bool SoundModule::CollectEvents(std::int32_t limit)
{
    MusicContext* music = GetMusicContext();
    Ref<WorldController> world = music ? music->GetWorld() : nullptr;
    Ref<Events> found = SoundDirector::GetInstance()->GetEvents(nextSerial, filter, world);
    const std::int32_t count = found->Count();
    if (count > 0)
    {
        const std::int32_t taken = limit != 0 && limit < count ? limit : count;
        for (std::int32_t i = 0; i < taken; ++i)
            events->Add((*found)[i]);
        // Moves only past the last event taken. With 5 found and a limit of 2, the search next
        // starts after the second, and the other 3 are found again. This relies on the events
        // coming in rising id order.
        nextSerial = (*found)[taken - 1]->get_Id() + 1;
    }
    return events->Count() > 0;
}

Ref<quarn::String> SoundModule::GetSampleName(std::int32_t index, std::int32_t offset)
{
    MusicContext* music = GetMusicContext();
    if (!music)
        return nullptr;
    // -1 stands for the module's own line filter, which may itself be -1.
    if (index == -1)
        index = GetLineFilter();
    // Any line (-1) names no sample.
    if (index < 0)
        return nullptr;
    Ref<quarn::Array<std::int32_t>> kinds = music->GetSampleKinds();
    std::int32_t kind = 0;
    // An index past the end uses the last kind: with 3 kinds, index 5 reads entry 2. The name
    // lookup below has no such fallback, so the index must lie within the name table.
    if (kinds && kinds->Length() > 0)
        kind = (*kinds)[index < kinds->Length() ? index : kinds->Length() - 1];
    Ref<quarn::Array<Ref<quarn::String>>> names = music->GetSampleNames(kind == 1 ? 1 : 0);
    return RaiseFinalDigit((*names)[index], offset);
}

// Replaces only the last character, and only if it is a digit: "kick3" raised by 2 gives "kick5",
// and "kick9" gives "kick11".
Ref<quarn::String> SoundModule::RaiseFinalDigit(Ref<quarn::String> name, std::int32_t offset)
{
    if (offset == 0 || quarn::String::IsNullOrEmpty(name))
        return name;
    std::string text = name->ToUtf8();
    const char last = text.back();
    if (last < '0' || last > '9')
        return name;
    text.pop_back();
    text += std::to_string((last - '0') + offset);
    return quarn::Str(text);
}

// Quadratic rise from the curve's first value to its second: with 0.2 and 1.0, x = 0.5 gives 0.2 +
// 0.8 * 0.25 = 0.4. Negative x gives the low value, but x above 1 goes beyond the high one, so
// callers keep it within 1.
float SoundModule::MapCurve(float x)
{
    if (!curve)
        quarn::Throw<quarn::NullReferenceException>();
    const float low = (*curve)[0];
    const float high = (*curve)[1];
    if (x < 0.001f)
        return low;
    return low + (high - low) * x * x;
}

float SoundModule::MapStationLoad(Ref<Station> station)
{
    const std::int32_t waiting = station->GetWaitingCount();
    const std::int32_t capacity = station->GetCapacity();
    float load = 0.0f;
    // A capacity of 0 or less has no load to speak of (and no ratio).
    if (waiting > 0 && capacity > 0)
    {
        const std::int32_t overflow = std::max(waiting - capacity, 0);
        const std::int32_t lines = std::max(station->CountLines(), 1);
        const float x = static_cast<float>(waiting) / static_cast<float>(capacity);
        // The factor is constant up to that ratio and then equals x, so the load rises linearly
        // first and as a square after. 3 waiting of 6 give 0.5 * 0.857 = 0.43, halved when two
        // lines share the station; more waiting than the capacity counts as 1 before the division.
        const float e = std::max(x, 0.8571429f);
        load = (overflow >= 1 ? 1.0f : x * e) / static_cast<float>(lines);
    }
    return MapCurve(load);
}

float SoundModule::MapTrainLoad(Ref<Train> train)
{
    const std::int32_t aboard = train->GetPeepCount();
    std::int32_t seats = 0;
    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
        seats += train->GetVehicle(i)->GetCapacity();
    const float fill =
        seats > 0 ? std::clamp(static_cast<float>(aboard) / static_cast<float>(seats), 0.0f, 1.0f) : 0.0f;
    const float c = MapCurve(aboard > 0 ? fill : 0.0f);
    const float vehicles = static_cast<float>(train->GetVehicleCount());
    // Each vehicle after the first adds vehicleOffset: with an offset of 0.1, three vehicles and c
    // = 0.4 give 0.6. The clamp keeps long trains at 1 or below.
    return std::clamp(vehicleOffset * (vehicles - 1.0f) + c, 0.0f, 1.0f);
}

std::int32_t SoundModule::CountSpecialLinks()
{
    return SoundGraph::CountActiveLinks(GetWorld());
}

Ref<WorldController> SoundModule::GetWorld()
{
    MusicContext* music = GetMusicContext();
    return music ? music->GetWorld() : nullptr;
}

float SoundModule::GetSpeedValue()
{
    Ref<TimeScale> speed = SoundDirector::GetInstance()->GetTimeScale();
    // Any other time scale, including null, uses entry 0, so the table needs four entries.
    std::int32_t index = 0;
    if (speed == TimeScale::get_Fast())
        index = 3;
    else if (speed == TimeScale::get_FastPaused())
        index = 2;
    else if (speed == TimeScale::get_Normal())
        index = 1;
    if (!SpeedValues)
        quarn::Throw<quarn::NullReferenceException>();
    return (*SpeedValues)[index];
}

float SoundModule::GetJitteredValue()
{
    // Without jitter no random number is drawn. A base of 1 with a jitter of 0.25 gives a value
    // between 0.75 and 1.25.
    if (!(jitterRange > 0.0f))
        return baseValue;
    return RandomSource::Range(baseValue - jitterRange, baseValue + jitterRange);
}

void SoundModule::AssignRandomVariant()
{
    MusicContext* music = GetMusicContext();
    if (!music)
        return;
    music->SetVariant(RandomSource::PickFromArray(VariantTable));
}

// ---- ModuleVoices ------------------------------------------------------------
// The real voices: named bank slices through the sample player, steered as
// the director's pooled voice handles.

Ref<quarn::Object> ModuleVoices::PlayNamed(Ref<quarn::String> name, float pan, double start, float level, float pitch)
{
    return SamplePlayer::PlayNamed(name, pan, start, level, pitch, 0.0);
}

Ref<quarn::Object> ModuleVoices::PlayNote(Ref<quarn::String> name, float pan, double start, float volume, float level,
                                          double)
{
    // Volume and level are multiplied as doubles into one level; the pitch is fixed at 1.
    return SamplePlayer::PlayNamed(name, pan, start, static_cast<double>(volume) * level, 1.0f, 0.0);
}

Ref<quarn::Object> ModuleVoices::PlayNamed(Ref<quarn::Object> output, Ref<quarn::String> name, float pan, double start,
                                           float level, float pitch, double loopLength)
{
    return SamplePlayer::PlayNamed(output, name, pan, start, level, pitch, loopLength);
}

Ref<quarn::Object> ModuleVoices::PlayOnOutput(Ref<quarn::String> name, Ref<quarn::Object> output, double start,
                                              float level, float pitch, double loopLength)
{
    return SamplePlayer::PlayNamedTo(name, output, start, level, pitch, loopLength);
}

Ref<quarn::Object> ModuleVoices::PlayLooped(Ref<quarn::String> name, float pan, double start, double fadeIn,
                                            float level, float pitch)
{
    return SamplePlayer::PlayLoopedNamed(name, pan, start, fadeIn, level, pitch);
}

void ModuleVoices::FadeOut(Ref<quarn::Object> voice, double seconds)
{
    // The cast expects a VoiceHandle, here and in the other steering methods, so an installed
    // replacement that returns voices of another type must override these too.
    quarn::Cast<VoiceHandle>(voice)->SetValue(seconds);
}

void ModuleVoices::ScheduleFadeOut(Ref<quarn::Object> voice, double time, double duration)
{
    quarn::Cast<VoiceHandle>(voice)->ScheduleFade(time, duration);
}

void ModuleVoices::Stop(Ref<quarn::Object> voice)
{
    quarn::Cast<VoiceHandle>(voice)->RequestStop();
}

bool ModuleVoices::IsFinished(Ref<quarn::Object> voice)
{
    return quarn::Cast<VoiceHandle>(voice)->IsFinished();
}

void ModuleVoices::DropFinished(Ref<quarn::List<Ref<quarn::Object>>> voices)
{
    std::int32_t i = 0;
    while (i < voices->Count())
    {
        // After a removal the next voice moves into position i, so i stays; advancing would skip
        // that voice. IsFinished is virtual, so a replacement decides what counts as finished.
        if (IsFinished((*voices)[i]))
            voices->RemoveAt(i);
        else
            ++i;
    }
}

void ModuleVoices::SetOwner(Ref<quarn::Object> voice, Ref<quarn::Object> owner)
{
    quarn::Cast<VoiceHandle>(voice)->SetOwner(owner);
}

Ref<quarn::String> ModuleVoices::GetName(Ref<quarn::Object> voice)
{
    return quarn::As<quarn::String>(quarn::Cast<VoiceHandle>(voice)->GetName());
}

Ref<ModuleVoices> ModuleVoices::Get()
{
    if (!s_Installed)
        s_Installed = quarn::New<ModuleVoices>();
    return s_Installed;
}

void ModuleVoices::Install(Ref<ModuleVoices> voices)
{
    s_Installed = voices;
}

}  // namespace Game

QUARN_DEFINE(Game::MusicContext);
QUARN_DEFINE(Game::ModuleVoices);
QUARN_DEFINE(Game::SoundModule);
