/*
 * Turns the slices of a bank file into 16-bit samples on demand and recycles their buffers. A
 * bank's constructor fixes its rates and factor, RegisterSlice adds the slices, and Load brings in
 * the bytes that Decode later reads. A read goes from SampleSlice::GetData to Decode, which makes
 * room with EvictIdleSlices, gets memory from TakeBuffer and runs the native decoder. The used
 * count, the budget and the pool are static, so all banks draw on them, while eviction walks the
 * slices of one bank.
 */
#include "Game/Audio/SampleBank.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Game/Audio/SoundNames.h"
#include "Game/Foundation/NativeHelpers.h"
#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/IO/File.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Threads.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;
using quarn::String;

namespace
{

constexpr const char* kCacheThread = "The sample cache is not locked: read slices and report on the main thread.";

std::string FormatBankPath(const char* pattern, const Ref<String>& name, std::int32_t rate)
{
    char path[512];
    // The pattern must take a string and then an int. A null name is written as an empty string,
    // and text past 511 characters is cut; the folder is put in front later and does not count
    // towards that.
    std::snprintf(path, sizeof path, pattern, name ? name->ToUtf8().c_str() : "", static_cast<int>(rate));
    return path;
}

}  // namespace

// ---- SampleSlice -----------------------------------------------------------------

SampleSlice::SampleSlice(Ref<SampleBank> owner, Ref<String> sliceName, std::int32_t sliceOffset,
                         std::int32_t sliceLength, std::int32_t sliceDecodedLength)
    : name(sliceName), offset(sliceOffset), decodedLength(sliceDecodedLength), length(sliceLength), bank(owner)
{
    // This runs in the body, after the initializers, so a source that asks the slice for its
    // length or bank already finds them set.
    source = SampleBuffer::FromSlice(Ref<quarn::Object>(this));
}

Ref<SampleSlice::Shorts> SampleSlice::GetData()
{
    QUARN_ASSERT(quarn::IsMainThread(), kCacheThread);
    // The exact comparison works because -1.0 is a marker that is assigned, not computed. The
    // stamp is written after Decode returns, so an eviction inside Decode still sees this slice as
    // undecoded and skips it.
    if (lastUsed == -1.0)
        buffer = bank->Decode(Ref<SampleSlice>(this));
    lastUsed = OmbraEngine::AudioSettings::get_dspTime();
    return buffer;
}

bool SampleSlice::IsHeld()
{
    return source && source->get_ReferenceCount() > 0;
}

// ---- SampleBank: registration ----------------------------------------------------

SampleBank::SampleBank(Ref<String> bankName, std::int32_t rate)
    : name(bankName), sampleRate(rate), slices(quarn::New<quarn::List<Ref<SampleSlice>>>())
{
    outputRate = OmbraEngine::AudioSettings::get_outputSampleRate();
    // A negative budget means not yet computed: the first bank constructed sets it for all banks.
    // An output of 24000 Hz gives 0.5 * 10485760 = 5242880 samples.
    if (s_BudgetSamples < 0)
        s_BudgetSamples = OmbraEngine::Mathf::FloorToInt(static_cast<float>(outputRate) / 48000.0f * kBudgetAt48000);
    if (rate != outputRate)
    {
        // A 24000 Hz bank at a 48000 Hz output has ratio 2.0 and gets factor 2; a 44100 Hz bank
        // has about 1.09 and keeps 1. A ratio of exactly 1.5 also keeps 1.
        const float ratio = static_cast<float>(outputRate) / static_cast<float>(rate);
        upsampleFactor = ratio > 1.5f ? 2.0f : 1.0f;
    }
}

std::int32_t SampleBank::ScaledLength(std::int32_t sliceLength)
{
    if (upsampleFactor == 1.0f)
        return sliceLength;
    return OmbraEngine::Mathf::CeilToInt(static_cast<float>(sliceLength) * upsampleFactor);
}

void SampleBank::RegisterSlice(Ref<String> sliceName, std::int32_t sliceOffset, std::int32_t sliceLength)
{
    // The decoded length is worked out once, here: 1000 samples at factor 2 are registered as
    // 2000. Budget and buffer sizes both follow this number.
    slices->Add(
        quarn::New<SampleSlice>(Ref<SampleBank>(this), sliceName, sliceOffset, sliceLength, ScaledLength(sliceLength)));
}

Ref<SampleSlice> SampleBank::FindSlice(Ref<String> sliceName)
{
    for (std::int32_t i = 0; i < slices->get_Count(); ++i)
    {
        Ref<SampleSlice> slice = (*slices)[i];
        if (String::Equals(slice->name.Get(), sliceName.Get()))
            return slice;
    }
    return nullptr;
}

// ---- SampleBank: the file --------------------------------------------------------

Ref<String> SampleBank::FilePath()
{
    const std::string folder = OmbraEngine::Application::get_streamingAssetsPath()->ToUtf8();
    return quarn::Str(folder + "/" + FormatBankPath(SoundNames::kBankFilePattern, name, sampleRate));
}

Ref<String> SampleBank::StaleCopyPath()
{
    const std::string folder = OmbraEngine::Application::get_persistentDataPath()->ToUtf8();
    return quarn::Str(folder + "/" + FormatBankPath(SoundNames::kStaleCopyPattern, name, sampleRate));
}

void SampleBank::DeleteStaleCopy()
{
    const Ref<String> path = StaleCopyPath();
    if (!quarn::File::Exists(path))
        return;
    std::error_code ignored;
    std::filesystem::remove(path->ToUtf8(), ignored);
}

bool SampleBank::Load()
{
    // This comes before the existence test, so the stale copy goes even when the bank file is
    // missing.
    DeleteStaleCopy();
    const Ref<String> path = FilePath();
    if (!quarn::File::Exists(path))
        return false;
    try
    {
        data = quarn::File::ReadAllBytes(path);
    }
    catch (const quarn::ManagedException&)
    {
        // With no data, Decode hands the decoder a null pointer and length 0.
        data = nullptr;
        return false;
    }
    // The decoder reads the bytes in place for the rest of the run.
    dataHandle = quarn::NewGCHandle(data.Get(), true);
    return true;
}

// ---- SampleBank: the slice cache -------------------------------------------------

Ref<quarn::List<Ref<SampleBank::Shorts>>> SampleBank::FreeBuffers()
{
    if (!s_FreeBuffers)
        s_FreeBuffers = quarn::New<quarn::List<Ref<Shorts>>>();
    return s_FreeBuffers;
}

std::int32_t SampleBank::PooledSamples()
{
    std::int64_t pooled = 0;
    Ref<quarn::List<Ref<Shorts>>> free = FreeBuffers();
    for (std::int32_t i = 0; i < free->get_Count(); ++i)
        pooled += (*free)[i]->Length();
    return static_cast<std::int32_t>(pooled);
}

void SampleBank::EvictIdleSlices()
{
    const double now = OmbraEngine::AudioSettings::get_dspTime();
    for (std::int32_t i = 0; i < slices->get_Count(); ++i)
    {
        Ref<SampleSlice> slice = (*slices)[i];
        // A slice last read at 100.0 stays at 130.0, since 30 seconds is not yet over the limit,
        // and can go at 130.5. The IsHeld test matters because a pooled buffer may be overwritten
        // by the next decode, under a voice still reading it.
        if (slice->lastUsed <= 0.0 || now - slice->lastUsed <= kIdleSeconds || slice->IsHeld())
            continue;
        // This gives back what Decode added, which is decodedLength and not the possibly larger
        // buffer length. decodedLength must therefore not change while the slice is decoded, or
        // the shared count drifts.
        s_UsedSamples -= slice->decodedLength;
        FreeBuffers()->Add(slice->buffer);
        slice->buffer = nullptr;
        // Setting the marker back makes the next GetData decode again instead of returning the
        // null buffer.
        slice->lastUsed = -1.0;
    }
}

// The pooled buffer of exactly `samples`, else the shortest longer one
// (the first of equal lengths), taken out of the pool; else a new one.
Ref<SampleBank::Shorts> SampleBank::TakeBuffer(std::int32_t samples)
{
    Ref<quarn::List<Ref<Shorts>>> free = FreeBuffers();
    std::int32_t best = -1;
    for (std::int32_t i = 0; i < free->get_Count(); ++i)
    {
        const std::int32_t pooled = (*free)[i]->Length();
        if (pooled == samples)
        {
            best = i;
            break;
        }
        // For 1000 samples and pooled lengths 4000, 1500, 1500 this picks index 1: 1500 beats
        // 4000, and the second 1500 is not shorter than the first.
        if (pooled > samples && (best < 0 || pooled < (*free)[best]->Length()))
            best = i;
    }
    if (best < 0)
        return Shorts::New(samples);
    Ref<Shorts> buffer = (*free)[best];
    // Taking the buffer out of the pool keeps two slices from being given the same memory.
    free->RemoveAt(best);
    return buffer;
}

// GetData is the caller that stores the returned buffer and stamps the slice. A direct call raises
// the used count without that stamp, so eviction cannot lower it again. A failed decode is kept
// like a good one: the slice stays silent, without another try, until it is evicted.
Ref<SampleBank::Shorts> SampleBank::Decode(Ref<SampleSlice> slice)
{
    QUARN_ASSERT(quarn::IsMainThread(), kCacheThread);
    if (!slice)
        quarn::Throw<quarn::NullReferenceException>();
    const std::int32_t samples = slice->decodedLength;
    if (s_UsedSamples + samples > s_BudgetSamples)
        EvictIdleSlices();
    // Counted after the eviction and before the buffer is taken, whether it is new or reused and
    // whether or not decoding succeeds.
    s_UsedSamples += samples;

    Ref<Shorts> buffer = TakeBuffer(samples);
    // The collector must not move the array while native code writes through its raw pointer. The
    // pin is needed just for this call, unlike the bank's bytes, which Load pins for good.
    const std::uint32_t pin = quarn::NewGCHandle(buffer.Get(), true);
    // The decoder gets both counts, the slice's length at the bank's rate and the samples wanted,
    // for example 1000 and 2000 at factor 2; no doubling happens in this function. The buffer's
    // size is passed in bytes, two per sample.
    const bool decoded = NativeHelpers::decompressAudioSampleFLAC(buffer->Data(), 0, slice->length, samples,
                                                                  buffer->Length() * 2, data ? data->Data() : nullptr,
                                                                  slice->offset, data ? data->Length() : 0);
    quarn::FreeGCHandle(pin);
    // A failed decode is silence, not what the buffer held before; a longer
    // reused buffer ends in silence after the slice.
    const std::int32_t good = decoded ? samples : 0;
    // For 2000 samples in a reused buffer of 3000, success clears the last 1000 and failure clears
    // all 3000.
    std::memset(buffer->Data() + good, 0, std::size_t(buffer->Length() - good) * sizeof(std::int16_t));
    return buffer;
}

void SampleBank::CacheReport()
{
    QUARN_ASSERT(quarn::IsMainThread(), kCacheThread);
    const std::int32_t pooled = PooledSamples();
    // With 1000000 samples in use, a pool of 500000 stays and one of 500001 is dropped. Buffers of
    // decoded slices are not in the pool, so clearing it leaves them alone. The product is taken
    // in 64 bits so that doubling cannot overflow.
    if (std::int64_t(s_UsedSamples) < 2 * std::int64_t(pooled))
        FreeBuffers()->Clear();
}

}  // namespace Game

QUARN_DEFINE(Game::SampleSlice);
QUARN_DEFINE(Game::SampleBank);
