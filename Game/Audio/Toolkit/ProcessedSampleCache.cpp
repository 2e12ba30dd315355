// ProcessedSample (bringing a version up to date, processing, playing) and
// ProcessedSampleCache (the lists of versions per source).
#include "Game/Audio/Toolkit/ProcessedSampleCache.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Null becomes the shared default object here, so Get matches both forms as one entry and the
// default can be recognised by comparing references.
Ref<SampleProcessingOptions> OrDefault(const Ref<SampleProcessingOptions>& options)
{
    return options ? options : SampleProcessingOptions::get_Default();
}

void CheckPitch(double pitch)
{
    // Written as a negated >= so that NaN, for which the comparison is false, is refused too. The
    // floor also keeps the divisions by pitch away from zero.
    if (!(pitch >= ProcessedSample::kLowestPitch))
        quarn::Throw<ToolkitException>(ToolkitTexts::kProcessedPitchTooLow);
}

}  // namespace

// ---- ProcessedSample -------------------------------------------------------------

std::int32_t ProcessedSample::PairsInside(double start, double step, std::int32_t n, std::int32_t count)
{
    // With start 0, step 1.5, n 4 and count 5, the positions 0, 1.5 and 3 have a next sample; 4.5
    // would need sample 5, so the result is 3.
    double p = start;
    std::int32_t k = 0;
    for (; k < n; ++k, p += step)
        if (static_cast<std::int64_t>(p) + 1 >= count)
            break;
    return k;
}

ProcessedSample::ProcessedSample(Ref<SampleBuffer> sourceBuffer, Ref<SampleProcessingOptions> processingOptions,
                                 Ref<ProcessedSampleCache> owner, double requestedPitch)
    : options(OrDefault(processingOptions)), cache(owner), source(sourceBuffer)
{
    CheckPitch(requestedPitch);
    length = options == SampleProcessingOptions::get_Default() ? source->get_Count() : options->get_Length();
    // pitch is still 0.0 here, so set_Pitch does not return early: it marks the first processing
    // and, with the default options, replaces the length just set.
    set_Pitch(requestedPitch);
}

void ProcessedSample::set_Pitch(double value)
{
    CheckPitch(value);
    if (value == pitch)
        return;
    pitch = value;
    reprocessNeeded = true;
    // Only the default options tie the length to the pitch: 1000 source samples at pitch 1.5 give
    // 666. With other options a higher pitch just reads further through the source.
    if (options == SampleProcessingOptions::get_Default())
    {
        length = static_cast<std::int32_t>(source->get_Count() / value);
        newBufferNeeded = true;
    }
}

Ref<SampleBuffer> ProcessedSample::Data()
{
    // The reference returned below adds no count of its own; a caller that keeps the buffer must
    // Retain it, or a later Update may give it up.
    Update();
    return processedBuffer;
}

void ProcessedSample::Update()
{
    if (options->get_LastChangeTime() > updateStamp)
    {
        reprocessNeeded = true;
        updateStamp = OmbraEngine::AudioSettings::get_dspTime();
        // A new length is looked for only inside a newer general change, so it is seen only when
        // the options' last change time has moved on as well.
        if (options->get_LastLengthChangeTime() > lengthStamp)
        {
            newBufferNeeded = true;
            lengthStamp = updateStamp;
            length = options->get_Length();
        }
    }
    if (!reprocessNeeded)
        return;
    // A buffer a voice still plays is left to it.
    if (!newBufferNeeded && processedBuffer && processedBuffer->get_ReferenceCount() > 1)
        newBufferNeeded = true;
    if (newBufferNeeded)
    {
        // Drops only this sample's own count; a voice that retained the old buffer keeps it. The
        // Retain below is the one count ReleaseProcessedBuffer pays back, which is why a count
        // above 1 means another holder.
        ReleaseProcessedBuffer();
        Ref<SampleBuffer> fresh = AudioToolkitManager::AllocateWindow(length);
        fresh->Retain();
        processedBuffer = fresh;
    }
    Process();
}

void ProcessedSample::Process()
{
    const std::int32_t start = options->get_ExtraLength();
    const std::int32_t count = source->get_Count();
    // Reading starts ExtraLength samples into the source. A source shorter than that makes this
    // negative; n then ends as 0 and the whole buffer is cleared.
    const std::int32_t available = count - start;
    std::int32_t n = length;
    if (pitch != 1.0)
    {
        // n counts output samples, each using up pitch source samples. With count 1000, start 100,
        // pitch 2 and length 500, the 900 available are fewer than the 1000 wanted, so n becomes
        // 450 and the last 50 are cleared.
        if (available < n * pitch)
            n = static_cast<std::int32_t>(available / pitch);
        // The float read interpolates between a sample and the next one: stop
        // where the next one would lie outside the source.
        if (source->get_Samples())
            n = PairsInside(start, pitch, n, count);
        if (n > 0)
            processedBuffer->ResampleFromBuffer(source, n, 0, start, pitch);
    }
    else
    {
        n = std::min(n, available);
        if (n > 0)
        {
            if (source->get_Samples())
                source->CopyToBuffer(processedBuffer, 0, start, n);
            else
                processedBuffer->CopyFromInt16(source->GetInt16Samples(), 0, start, n);
        }
    }
    // What the source does not reach would otherwise keep the audio of
    // whatever held the memory before.
    n = std::max(n, 0);
    if (n < length)
        processedBuffer->Clear(n, length - n);
    processedPitch = pitch;
    options->Apply(processedBuffer);
    // Lowered last, so a throw on the way leaves the work to be tried again by the next Update.
    reprocessNeeded = false;
}

Ref<VoicePlayer> ProcessedSample::DefaultPlayer()
{
    // The play operations call this before PlayOn and its siblings reach Update, so a missing
    // player raises before any processing is done.
    Ref<VoicePlayer> player = AudioToolkitManager::get_DefaultPlayer();
    if (!player)
        quarn::Throw<quarn::NullReferenceException>();
    return player;
}

Ref<Voice> ProcessedSample::Play(Ref<quarn::Object> panTarget, Ref<VoiceChunkCallback> callback, float gain)
{
    return PlayOn(DefaultPlayer(), panTarget, callback, gain);
}

Ref<Voice> ProcessedSample::PlayOn(Ref<VoicePlayer> player, Ref<quarn::Object> panTarget,
                                   Ref<VoiceChunkCallback> callback, float gain)
{
    // Update may replace processedBuffer, so the field is read only after it; one fetched earlier
    // could be the buffer just given up.
    Update();
    return player->PlayData(processedBuffer, panTarget, callback, gain);
}

Ref<Voice> ProcessedSample::PlayOnTrack(std::int32_t trackNumber, Ref<VoiceChunkCallback> callback, float gain)
{
    return PlayOnTrackOf(DefaultPlayer(), trackNumber, callback, gain);
}

Ref<Voice> ProcessedSample::PlayOnTrackOf(Ref<VoicePlayer> player, std::int32_t trackNumber,
                                          Ref<VoiceChunkCallback> callback, float gain)
{
    Update();
    return player->PlayDataOnTrack(processedBuffer, trackNumber, callback, gain);
}

Ref<Voice> ProcessedSample::PlayScheduled(Ref<quarn::Object> panTarget, Ref<VoiceChunkCallback> callback,
                                          double startTime, float gain)
{
    return PlayScheduledOn(DefaultPlayer(), panTarget, callback, startTime, gain);
}

Ref<Voice> ProcessedSample::PlayScheduledOn(Ref<VoicePlayer> player, Ref<quarn::Object> panTarget,
                                            Ref<VoiceChunkCallback> callback, double startTime, float gain)
{
    Update();
    return player->PlayScheduled(processedBuffer, panTarget, callback, startTime, gain);
}

Ref<Voice> ProcessedSample::PlayScheduledOnTrack(std::int32_t trackNumber, Ref<VoiceChunkCallback> callback,
                                                 double startTime, float gain)
{
    return PlayScheduledOnTrackOf(DefaultPlayer(), trackNumber, callback, startTime, gain);
}

Ref<Voice> ProcessedSample::PlayScheduledOnTrackOf(Ref<VoicePlayer> player, std::int32_t trackNumber,
                                                   Ref<VoiceChunkCallback> callback, double startTime, float gain)
{
    Update();
    return player->PlayScheduledOnTrack(processedBuffer, trackNumber, callback, startTime, gain);
}

void ProcessedSample::ReleaseProcessedBuffer()
{
    Ref<SampleBuffer> held = processedBuffer;
    // Emptied before the Release, so a second call finds null and does not release twice.
    processedBuffer = nullptr;
    if (held)
        held->Release();
}

void ProcessedSample::Release()
{
    // A Release without a matching Retain disposes too: 0 becomes -1, and Dispose sets the count
    // back to 0.
    if (--referenceCount <= 0)
        Dispose();
}

void ProcessedSample::Dispose()
{
    ReleaseProcessedBuffer();
    if (cache)
        cache->RemoveEntry(Ref<ProcessedSample>(this));
    referenceCount = 0;
}

// ---- ProcessedSampleCache --------------------------------------------------------

ProcessedSampleCache::ProcessedSampleCache(std::int32_t capacity) : entries(quarn::New<EntryMap>(std::max(capacity, 0)))
{
}

ProcessedSampleCache::ProcessedSampleCache(Ref<Sources> sources, std::int32_t extraCapacity)
    : entries(quarn::New<EntryMap>(std::max(sources->Count() + extraCapacity, 0)))
{
    for (Ref<SampleBuffer>& source : *sources)
        AddSource(source);
}

void ProcessedSampleCache::AddSource(Ref<SampleBuffer> source)
{
    entries->Add(source, quarn::New<Entries>());
}

bool ProcessedSampleCache::HasSource(Ref<SampleBuffer> source)
{
    return entries->ContainsKey(source);
}

Ref<ProcessedSample> ProcessedSampleCache::Get(Ref<SampleBuffer> source, Ref<SampleProcessingOptions> options,
                                               double pitch)
{
    // Checked before the lookup, so a refused pitch raises ToolkitException even for an
    // unregistered source.
    CheckPitch(pitch);
    Ref<SampleProcessingOptions> wanted = OrDefault(options);
    Ref<Entries> list = entries->Get(source);
    // Compares the requested pitch, since processedPitch stays 0 until the first Process. A later
    // set_Pitch on a shared entry therefore changes which requests find it.
    for (Ref<ProcessedSample>& entry : *list)
        if (entry->options == wanted && entry->pitch == pitch)
            return entry;
    Ref<ProcessedSample> made = quarn::New<ProcessedSample>(source, wanted, Ref<ProcessedSampleCache>(this), pitch);
    list->Add(made);
    return made;
}

Ref<ProcessedSampleCache::Entries> ProcessedSampleCache::EntriesOf(Ref<SampleBuffer> source)
{
    // This is the cache's own list, not a copy: Get appends to it and Flush removes from it.
    return entries->Get(source);
}

void ProcessedSampleCache::RemoveSource(Ref<SampleBuffer> source)
{
    Ref<Entries> list = entries->Get(source);
    // Entries give up only their buffers. Their Dispose would come back through RemoveEntry and
    // shorten the list during this walk.
    for (Ref<ProcessedSample>& entry : *list)
        entry->ReleaseProcessedBuffer();
    entries->Remove(source);
}

void ProcessedSampleCache::Flush(Ref<SampleProcessingOptions> options)
{
    Ref<SampleProcessingOptions> flushed = OrDefault(options);
    for (auto pair : *entries)
    {
        Ref<Entries> list = pair.value;
        // Walks backwards because RemoveAt shifts later entries down: after index 1 of 3 is
        // removed, index 0 comes next and no entry is skipped.
        for (std::int32_t i = list->Count() - 1; i >= 0; --i)
        {
            Ref<ProcessedSample> entry = (*list)[i];
            if (entry->options != flushed)
                continue;
            entry->ReleaseProcessedBuffer();
            list->RemoveAt(i);
        }
    }
}

void ProcessedSampleCache::RemoveEntry(Ref<ProcessedSample> entry)
{
    if (entries->Count() == 0)
        return;
    // Find gives null for a source already forgotten, where Get would raise, so an entry that
    // outlives RemoveSource can still be disposed.
    if (Ref<Entries>* list = entries->Find(entry->source))
        (*list)->Remove(entry);
}

void ProcessedSampleCache::Clear()
{
    for (auto pair : *entries)
        for (Ref<ProcessedSample>& entry : *pair.value)
            entry->ReleaseProcessedBuffer();
    entries->Clear();
}

void ProcessedSampleCache::Dispose()
{
    if (disposed)
        return;
    Clear();
    disposed = true;
}

}  // namespace Game

QUARN_DEFINE(Game::ProcessedSample);
QUARN_DEFINE(Game::ProcessedSampleCache);
