/*
 * Runs slot-ordered audio filters over blocks of samples and keeps a two-way map of filter names
 * and types. A stack's Process walks its list under the lock; a wrapper in that list deals each
 * block out to its copies through ProcessStrided, one interleaved channel each. Initialise has to
 * come before a stack is given filters or blocks, since it makes the list the other methods read.
 * The registry needs no such call, as its public methods fill the maps on first use.
 */
#include "Game/Audio/Toolkit/AudioFilter.h"

#include "Game/App/Audio/BiquadFilter.h"
#include "Game/Audio/Toolkit/BiquadFilters.h"
#include "Game/Audio/Toolkit/ClipEchoFilters.h"
#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Audio/Toolkit/FilterNames.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

// ---- AudioFilter ----------------------------------------------------------------------

bool AudioFilter::Process(Ref<Floats>, std::int32_t, std::int32_t, bool)
{
    // The base reports no output, so a filter that overrides only ProcessStrided adds nothing when
    // a stack calls its Process directly; it works through a wrapper.
    return false;
}

void AudioFilter::ProcessStrided(Ref<Floats>, std::int32_t, std::int32_t, std::int32_t) {}

void AudioFilter::DestroyFilter()
{
    DestroyEngineObject(this);
}

void AudioFilter::DestroyEngineObject(Ref<OmbraEngine::Object> object)
{
    if (OmbraEngine::Application::get_isPlaying())
        OmbraEngine::Object::Destroy(object);
    else
        OmbraEngine::Object::DestroyImmediate(object);
}

float* AudioFilter::CheckedRange(const Ref<Floats>& data, std::int32_t from, std::int32_t length)
{
    if (!data)
        quarn::Throw<quarn::NullReferenceException>();
    // The sum is taken in 64 bits, since from and length near the 32-bit maximum would otherwise
    // wrap to a negative value and pass. An empty range right at the array's end is accepted.
    if (from < 0 || length < 0 || std::int64_t(from) + length > data->Length())
        quarn::Throw<quarn::IndexOutOfRangeException>();
    // The pointer is to the array's first sample, not to data[from], so from still has to be added
    // when indexing.
    return data->Data();
}

float* AudioFilter::CheckedStride(const Ref<Floats>& data, std::int32_t from, std::int32_t length, std::int32_t stride)
{
    if (!data)
        quarn::Throw<quarn::NullReferenceException>();
    if (stride < 1)
        quarn::Throw<quarn::ArgumentOutOfRangeException>("stride");
    // Nothing will be touched, so from is not checked in this case.
    if (length <= 0)
        return data->Data();
    // Index of the last sample the walk reaches. With from 1, length 8 and stride 2 it is 1 + (7 /
    // 2) * 2 = 7, which fits an array of 8 although from + length is 9. CheckedRange would refuse
    // that second stereo channel.
    const std::int64_t last = std::int64_t(from) + std::int64_t((length - 1) / stride) * stride;
    if (from < 0 || last >= data->Length())
        quarn::Throw<quarn::IndexOutOfRangeException>();
    return data->Data();
}

Ref<AudioFilter> AudioFilter::Widen(std::int32_t channels)
{
    // This filter itself becomes channel 0's copy, so the wrapper takes over its destruction and
    // it must not be destroyed separately.
    return PerChannelBiquad::Wrap(this, channels);
}

// ---- AudioFilterRegistry ------------------------------------------------------------------

void AudioFilterRegistry::EnsureMaps()
{
    if (s_ByName)
        return;
    // Both maps must exist before the first Register below: Register calls EnsureMaps again, and
    // only the set s_ByName makes that inner call return instead of recursing.
    s_ByName = quarn::New<NameMap>();
    s_ByType = quarn::New<TypeMap>();
    Register(quarn::Str(FilterNames::kDelay), quarn::TypeOf<DelayFilter>());
    Register(quarn::Str(FilterNames::kWaveFolder), quarn::TypeOf<WaveFolderFilter>());
    Register(quarn::Str(FilterNames::kGainClip), quarn::TypeOf<GainClipFilter>());
    Register(quarn::Str(FilterNames::kTremolo), quarn::TypeOf<TremoloFilter>());
    Register(quarn::Str(FilterNames::kLowPass), quarn::TypeOf<LowPassFilter>());
    Register(quarn::Str(FilterNames::kBandPass), quarn::TypeOf<BandPassFilter>());
    Register(quarn::Str(FilterNames::kNotch), quarn::TypeOf<NotchFilter>());
    Register(quarn::Str(FilterNames::kPeak), quarn::TypeOf<PeakFilter>());
    Register(quarn::Str(FilterNames::kLowShelf), quarn::TypeOf<LowShelfFilter>());
    Register(quarn::Str(FilterNames::kHighShelf), quarn::TypeOf<HighShelfFilter>());
    Register(quarn::Str(FilterNames::kHardClip), quarn::TypeOf<HardClipFilter>());
    Register(quarn::Str(FilterNames::kSoftClip), quarn::TypeOf<SoftClipFilter>());
    Register(quarn::Str(FilterNames::kEcho), quarn::TypeOf<EchoFilter>());
}

void AudioFilterRegistry::Register(Ref<quarn::String> name, Ref<quarn::SystemType> type)
{
    // The built-in filters go in first, so a clash with one of their names always fails for the
    // newcomer.
    EnsureMaps();
    // Both checks come first, so a refused pair leaves both maps as they
    // were; the Add of the key already there raises the map's own error.
    if (s_ByName->ContainsKey(name))
        s_ByName->Add(name, type);
    if (s_ByType->ContainsKey(type))
        s_ByType->Add(type, name);
    s_ByName->Add(name, type);
    s_ByType->Add(type, name);
}

Ref<quarn::SystemType> AudioFilterRegistry::GetTypeByName(Ref<quarn::String> name)
{
    EnsureMaps();
    Ref<quarn::SystemType> type;
    s_ByName->TryGetValue(name, type);
    return type;
}

Ref<quarn::String> AudioFilterRegistry::GetNameOfType(Ref<quarn::SystemType> type)
{
    EnsureMaps();
    Ref<quarn::String> name;
    s_ByType->TryGetValue(type, name);
    return name;
}

Ref<quarn::List<Ref<quarn::String>>> AudioFilterRegistry::GetNames()
{
    EnsureMaps();
    // A fresh list on each call, so callers can change it without touching the registry.
    auto names = quarn::New<quarn::List<Ref<quarn::String>>>();
    for (auto entry : *s_ByName)
        names->Add(entry.key);
    return names;
}

// ---- FilterStack ----------------------------------------------------------------------------

FilterStack::FilterStack() : lockObject(quarn::New<quarn::Object>()) {}

void FilterStack::Initialise(std::int32_t channelCount)
{
    channels = channelCount;
    // The 4 is a starting capacity, not a limit on the number of filters.
    filters = quarn::New<quarn::List<Ref<AudioFilter>>>(4);
}

bool FilterStack::HasFilters()
{
    return get_FilterCount() > 0;
}

std::int32_t FilterStack::get_FilterCount()
{
    // Under the lock: the audio thread asks while the main thread changes the list.
    if (!filters)
        return 0;
    quarn::MonitorLock hold(lockObject);
    return filters->Count();
}

Ref<AudioFilter> FilterStack::GetFilter(std::int32_t slot)
{
    // No lock is taken. That holds only on the main thread, the one that changes the list; a call
    // from elsewhere could meet a change halfway.
    for (Ref<AudioFilter>& filter : *filters)
        if (filter->slot == slot)
            return filter;
    return nullptr;
}

Ref<AudioFilter> FilterStack::AddFilter(std::int32_t slot, Ref<quarn::SystemType> type)
{
    // Creation is passed as a callable so that the insertion can test the slot first and make an
    // instance only when it is free.
    return ElementList::AddOrderedWith(Ref<FilterStack>(this), slot, [type] {
        return quarn::As<AudioFilter>(OmbraEngine::ScriptableObject::CreateInstance(type));
    });
}

bool FilterStack::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    quarn::MonitorLock hold(lockObject);
    bool result = false;
    const std::int32_t count = filters->Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        AudioFilter& filter = *(*filters)[i];
        // The compound assignment always evaluates its right side, so later filters still run
        // after one has returned true. A short-circuiting || would skip them.
        if (!filter.bypass)
            result |= filter.Process(data, from, length, empty);
    }
    return result;
}

void FilterStack::RemoveFilter(std::int32_t slot)
{
    Ref<AudioFilter> filter = GetFilter(slot);
    if (OmbraEngine::Object::op_Equality(filter, nullptr))
        return;
    {
        quarn::MonitorLock hold(lockObject);
        filters->Remove(filter);
    }
    // Destroyed only after leaving the list. Process holds the lock for a whole block, so once the
    // removal is through, the audio thread can no longer reach this filter and the destruction
    // needs no lock.
    filter->DestroyFilter();
}

void FilterStack::RemoveAll()
{
    quarn::MonitorLock hold(lockObject);
    // Here the lock spans both steps, because the filters are still listed while they are
    // destroyed; a block must not start before Clear.
    for (Ref<AudioFilter>& filter : *filters)
        filter->DestroyFilter();
    filters->Clear();
}

// ---- PerChannelBiquad --------------------------------------------------------------------------

Ref<PerChannelBiquad> PerChannelBiquad::Wrap(Ref<AudioFilter> first, std::int32_t count)
{
    Ref<PerChannelBiquad> wrapper = OmbraEngine::ScriptableObject::CreateInstance<PerChannelBiquad>();
    wrapper->channelCount = count;
    // The count must be at least 1, as slot 0 is written unconditionally.
    wrapper->copies = quarn::Array<Ref<AudioFilter>>::New(count);
    (*wrapper->copies)[0] = first;
    Ref<quarn::SystemType> type = first->GetType();
    // The remaining copies are new instances of the same type. Settings already made on the first
    // filter are not carried over to them.
    for (std::int32_t channel = 1; channel < count; ++channel)
        (*wrapper->copies)[channel] = quarn::Cast<AudioFilter>(OmbraEngine::ScriptableObject::CreateInstance(type));
    return wrapper;
}

bool PerChannelBiquad::Process(Ref<Floats> data, std::int32_t from, std::int32_t length, bool empty)
{
    if (empty)
    {
        // One reset after sound, so the copies start the next sound from rest.
        if (!silent)
        {
            Reset();
            silent = true;
        }
        return false;
    }
    // Each copy gets its channel's offset and the channel count as stride. For stereo, from 0 and
    // length 8, copy 0 takes samples 0, 2, 4, 6 and copy 1 takes 1, 3, 5, 7. So from must sit on a
    // channel 0 sample and length be a multiple of the channel count, or samples reach the wrong
    // copy's state or lie past the block.
    for (std::int32_t channel = 0; channel < channelCount; ++channel)
        (*copies)[channel]->ProcessStrided(data, from + channel, length, channelCount);
    // Arms the reset for the next empty block; further empty blocks after that one do no work.
    silent = false;
    return true;
}

void PerChannelBiquad::ProcessStrided(Ref<Floats>, std::int32_t, std::int32_t, std::int32_t)
{
    quarn::Throw<ToolkitException>(ToolkitTexts::kPerChannelStrided);
}

void PerChannelBiquad::Reset()
{
    for (const Ref<AudioFilter>& copy : *copies)
        copy->Reset();
}

template <class Action>
void PerChannelBiquad::ForEachBiquad(Action action)
{
    // Wrap gives all copies one type, so a wrong type already fails at copy 0, before any copy has
    // been changed.
    for (const Ref<AudioFilter>& copy : *copies)
        action(*quarn::Cast<BiquadFilter>(copy));
}

float PerChannelBiquad::GetFrequency()
{
    // Channel 0 speaks for all only while changes go through the setters below; altering a single
    // copy obtained from GetCopy makes the channels differ.
    return quarn::Cast<BiquadFilter>(GetCopy(0))->GetFrequency();
}

double PerChannelBiquad::GetQ()
{
    return quarn::Cast<BiquadFilter>(GetCopy(0))->GetQ();
}

float PerChannelBiquad::GetGain()
{
    return quarn::Cast<BiquadFilter>(GetCopy(0))->GetGain();
}

float PerChannelBiquad::GetMix()
{
    return quarn::Cast<BiquadFilter>(GetCopy(0))->GetMix();
}

void PerChannelBiquad::SetFrequency(float hz)
{
    // The copies change one after another without a lock, so a block in progress may briefly have
    // the new value on some channels only.
    ForEachBiquad([hz](BiquadFilter& copy) { copy.SetFrequency(hz); });
}

void PerChannelBiquad::SetQ(double q)
{
    ForEachBiquad([q](BiquadFilter& copy) { copy.SetQ(q); });
}

void PerChannelBiquad::SetGain(float db)
{
    ForEachBiquad([db](BiquadFilter& copy) { copy.SetGain(db); });
}

void PerChannelBiquad::SetMix(float mix)
{
    ForEachBiquad([mix](BiquadFilter& copy) { copy.SetMix(mix); });
}

void PerChannelBiquad::SetParameters(float hz, double q, float db)
{
    ForEachBiquad([hz, q, db](BiquadFilter& copy) { copy.SetParameters(hz, q, db); });
}

void PerChannelBiquad::DestroyFilter()
{
    // The copies go first, while the wrapper still holds them. The qualified base call then
    // destroys the wrapper itself; an unqualified one would re-enter this override.
    for (const Ref<AudioFilter>& copy : *copies)
        copy->DestroyFilter();
    AudioFilter::DestroyFilter();
}

}  // namespace Game

QUARN_DEFINE(Game::AudioFilter);
QUARN_DEFINE(Game::AudioFilterRegistry);
QUARN_DEFINE(Game::FilterStack);
QUARN_DEFINE(Game::PerChannelBiquad);
