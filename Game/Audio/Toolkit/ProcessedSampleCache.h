#pragma once
// ProcessedSampleCache and ProcessedSample: the prepared versions of source
// samples that players ask for, one per (processing options, pitch) pair and
// source, computed on first use and shared by every player that asks for the
// same pair.
//
// Contract:
// - Main thread only. The audio thread only reads processed buffers through
//   the voices that retain them.
// - Every source is registered once (AddSource; a second registration raises
//   ArgumentException); Get, RemoveSource on an unregistered source raise
//   KeyNotFoundException.
// - Get (source, options, pitch): null options mean the shared default
//   options. The first entry of the source's list with the same options
//   object and a requested pitch exactly equal is returned, so two requests
//   made before anything was processed share one entry; otherwise a new
//   entry is appended. A pitch below 0.01 (or NaN) is refused with
//   ToolkitException. The cache neither retains nor releases entries.
// - Flush (options): every entry with those options releases its processed
//   buffer and leaves its list. RemoveSource releases the processed buffer
//   of every entry of the source, then forgets the source. Clear releases
//   every processed buffer and forgets every source; Dispose clears once.
//   A player still holding an entry keeps the object, without its buffer.
// - ProcessedSample is lazy: Data and the play operations bring it up to date
//   (Update). The processed length is the source's count / pitch (truncated)
//   with the default options, else the options' length. A processed buffer
//   that somebody else still retains (a voice playing it) is never written
//   again: a new one is taken from the allocator, and from then on every
//   reprocessing takes a new buffer. The part of a processed buffer the
//   source does not reach is cleared.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/SampleProcessingOptions.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ProcessedSampleCache;

class ProcessedSample final : public quarn::Object
{
public:
    static constexpr double kLowestPitch = 0.01;

    ProcessedSample(quarn::Ref<SampleBuffer> sourceBuffer, quarn::Ref<SampleProcessingOptions> processingOptions,
                    quarn::Ref<ProcessedSampleCache> owner, double requestedPitch);

    double get_Pitch() const { return pitch; }
    void set_Pitch(double value);
    double get_ProcessedPitch() const { return processedPitch; }
    std::int32_t get_Length() const { return length; }
    quarn::Ref<SampleProcessingOptions> get_Options() const { return options; }
    quarn::Ref<SampleBuffer> get_Source() const { return source; }
    quarn::Ref<ProcessedSampleCache> get_Cache() const { return cache; }
    // The processed buffer as it stands, without bringing it up to date.
    quarn::Ref<SampleBuffer> get_ProcessedBuffer() const { return processedBuffer; }
    // Brought up to date, then the processed buffer.
    quarn::Ref<SampleBuffer> Data();

    void Update();
    void Process();

    // Each brings the sample up to date, then starts it on the default
    // player (or the given one); they return the voice.
    quarn::Ref<Voice> Play(quarn::Ref<quarn::Object> panTarget, quarn::Ref<VoiceChunkCallback> callback, float gain);
    quarn::Ref<Voice> PlayOn(quarn::Ref<VoicePlayer> player, quarn::Ref<quarn::Object> panTarget,
                             quarn::Ref<VoiceChunkCallback> callback, float gain);
    quarn::Ref<Voice> PlayOnTrack(std::int32_t trackNumber, quarn::Ref<VoiceChunkCallback> callback, float gain);
    quarn::Ref<Voice> PlayOnTrackOf(quarn::Ref<VoicePlayer> player, std::int32_t trackNumber,
                                    quarn::Ref<VoiceChunkCallback> callback, float gain);
    quarn::Ref<Voice> PlayScheduled(quarn::Ref<quarn::Object> panTarget, quarn::Ref<VoiceChunkCallback> callback,
                                    double startTime, float gain);
    quarn::Ref<Voice> PlayScheduledOn(quarn::Ref<VoicePlayer> player, quarn::Ref<quarn::Object> panTarget,
                                      quarn::Ref<VoiceChunkCallback> callback, double startTime, float gain);
    quarn::Ref<Voice> PlayScheduledOnTrack(std::int32_t trackNumber, quarn::Ref<VoiceChunkCallback> callback,
                                           double startTime, float gain);
    quarn::Ref<Voice> PlayScheduledOnTrackOf(quarn::Ref<VoicePlayer> player, std::int32_t trackNumber,
                                             quarn::Ref<VoiceChunkCallback> callback, double startTime, float gain);

    void ReleaseProcessedBuffer();
    // How many of the n positions start, start + step, ... (summed as the
    // buffer's resampling sums them) read a pair of samples inside a float
    // source of `count` samples: a resampled read stops there.
    static std::int32_t PairsInside(double start, double step, std::int32_t n, std::int32_t count);
    // Reference counting as a SampleBuffer's; the last Release disposes.
    void Retain() { ++referenceCount; }
    void Release();
    std::int32_t get_ReferenceCount() const { return referenceCount; }
    // Releases the processed buffer and leaves the cache's list.
    void Dispose();

    double processedPitch = 0.0;
    double pitch = 0.0;
    quarn::Ref<SampleProcessingOptions> options;
    quarn::Ref<ProcessedSampleCache> cache;
    quarn::Ref<SampleBuffer> processedBuffer;
    bool newBufferNeeded = true;
    bool reprocessNeeded = false;
    std::int32_t length = 0;
    double lengthStamp = 0.0;
    double updateStamp = 0.0;
    quarn::Ref<SampleBuffer> source;
    std::int32_t referenceCount = 0;

    QUARN_CLASS("Game", ProcessedSample, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(processedPitch, FieldFlags::Private);
        QUARN_FIELD(pitch, FieldFlags::Private);
        QUARN_FIELD(options, FieldFlags::Private);
        QUARN_FIELD(cache, FieldFlags::Private);
        QUARN_FIELD(processedBuffer, FieldFlags::Private);
        QUARN_FIELD(newBufferNeeded, FieldFlags::Private);
        QUARN_FIELD(reprocessNeeded, FieldFlags::Private);
        QUARN_FIELD(length, FieldFlags::Private);
        QUARN_FIELD(lengthStamp, FieldFlags::Private);
        QUARN_FIELD(updateStamp, FieldFlags::Private);
        QUARN_FIELD(source, FieldFlags::Private);
        QUARN_FIELD(referenceCount, FieldFlags::Private);
        QUARN_METHOD(get_Pitch);
        QUARN_METHOD(set_Pitch);
        QUARN_METHOD(get_ProcessedPitch);
        QUARN_METHOD(get_Length);
        QUARN_METHOD(get_Options);
        QUARN_METHOD(get_Source);
        QUARN_METHOD(get_Cache);
        QUARN_METHOD(get_ProcessedBuffer);
        QUARN_METHOD(Data);
        QUARN_METHOD(Update);
        QUARN_METHOD(Process);
        QUARN_METHOD(Play);
        QUARN_METHOD(PlayOn);
        QUARN_METHOD(PlayOnTrack);
        QUARN_METHOD(PlayOnTrackOf);
        QUARN_METHOD(PlayScheduled);
        QUARN_METHOD(PlayScheduledOn);
        QUARN_METHOD(PlayScheduledOnTrack);
        QUARN_METHOD(PlayScheduledOnTrackOf);
        QUARN_METHOD(ReleaseProcessedBuffer);
        QUARN_METHOD(PairsInside);
        QUARN_METHOD(Retain);
        QUARN_METHOD(Release);
        QUARN_METHOD(get_ReferenceCount);
        QUARN_METHOD(Dispose);
    }

private:
    // The default player, NullReferenceException when there is none.
    static quarn::Ref<VoicePlayer> DefaultPlayer();
};

class ProcessedSampleCache final : public quarn::Object
{
public:
    using Entries = quarn::List<quarn::Ref<ProcessedSample>>;
    using Sources = quarn::List<quarn::Ref<SampleBuffer>>;
    using EntryMap = quarn::Dictionary<quarn::Ref<SampleBuffer>, quarn::Ref<Entries>>;

    explicit ProcessedSampleCache(std::int32_t capacity);
    // An empty list for every source of the list.
    ProcessedSampleCache(quarn::Ref<Sources> sources, std::int32_t extraCapacity);

    void AddSource(quarn::Ref<SampleBuffer> source);
    bool HasSource(quarn::Ref<SampleBuffer> source);
    quarn::Ref<ProcessedSample> Get(quarn::Ref<SampleBuffer> source, quarn::Ref<SampleProcessingOptions> options,
                                    double pitch);
    // The entries made for a source so far, in creation order.
    quarn::Ref<Entries> EntriesOf(quarn::Ref<SampleBuffer> source);
    void RemoveSource(quarn::Ref<SampleBuffer> source);
    void Flush(quarn::Ref<SampleProcessingOptions> options);
    void RemoveEntry(quarn::Ref<ProcessedSample> entry);
    void Clear();
    void Dispose();
    bool get_IsDisposed() const { return disposed; }

    quarn::Ref<EntryMap> entries;
    bool disposed = false;

    QUARN_CLASS("Game", ProcessedSampleCache, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(entries, FieldFlags::Private);
        QUARN_FIELD(disposed, FieldFlags::Private);
        QUARN_METHOD(AddSource);
        QUARN_METHOD(HasSource);
        QUARN_METHOD(Get);
        QUARN_METHOD(EntriesOf);
        QUARN_METHOD(RemoveSource);
        QUARN_METHOD(Flush);
        QUARN_METHOD(RemoveEntry);
        QUARN_METHOD(Clear);
        QUARN_METHOD(Dispose);
        QUARN_METHOD(get_IsDisposed);
    }
};

}  // namespace Game
