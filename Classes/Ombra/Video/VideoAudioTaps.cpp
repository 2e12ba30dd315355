/*
 * Carries the sound of a movie's tracks from the media kit's tap callbacks to engine audio
 * sources. TapInit makes a storage for the tap, TapPrepare sizes its buffer, TapProcess fills the
 * buffer and hands it to WriteVideoAudioSamples, and TapFinalize frees the storage. The two sides
 * meet in the track entries: ConfigureTrackAudioOutput must have given an entry its output and
 * channel count before samples for it are accepted. Until then the track is silenced and its
 * blocks are lost.
 */
#include "Classes/Ombra/Video/VideoAudioTaps.h"

#include <new>

#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

bool IsTrackOutputEnabled(const VideoAudioTrackEntries& entries, uint32_t index)
{
    return index < entries.size() && entries[index].enabled;
}

bool HasTrackAudioSource(const VideoAudioTrackEntries& entries, uint32_t index)
{
    return index < entries.size() && entries[index].source.Resolve() != nullptr;
}

bool ConfigureTrackAudioOutput(VideoAudioTrackEntries& entries, uint32_t index, uint16_t channels, uint32_t sampleRate)
{
    // True does not tell that an output exists: with no channels, no sample rate or an index past
    // the end the entry simply stays as it was.
    if (channels == 0 || sampleRate == 0 || index >= entries.size())
        return true;
    VideoAudioTrackEntry& entry = entries[index];
    entry.channelCount = channels;
    if (AudioSource* source = entry.source.Resolve())
        entry.output = source->CreateVideoOutput(channels, sampleRate);
    return true;
}

bool WriteVideoAudioSamples(VideoAudioTrackEntries& entries, uint32_t index, const float* samples, uint32_t frames)
{
    if (index >= entries.size())
        return false;
    VideoAudioTrackEntry& entry = entries[index];
    if (entry.output == nullptr || entry.output->detached.load(std::memory_order_acquire))
        return false;
    const uint32_t count = frames * entry.channelCount;
    if (count == 0)
        return true;
    // The ring drops what does not fit and warns with the frames dropped.
    WriteVideoAudio(*entry.output, samples, count);
    return true;
}

// --- the tap callbacks ---

void TapInit(media::AudioProcessingTap*, void* clientInfo, void** tapStorageOut)
{
    void* memory = OMBRA_MALLOC_ALIGNED(kMemVideo, sizeof(VideoAudioTapStorage), 16);
    auto* storage = new (memory) VideoAudioTapStorage();
    storage->playerPriv = static_cast<PlayerPriv*>(clientInfo);
    *tapStorageOut = storage;
}

void TapFinalize(media::AudioProcessingTap* tap)
{
    auto* storage = static_cast<VideoAudioTapStorage*>(tap->GetStorage());
    if (storage == nullptr)
        return;
    // The storage was built with placement new, so its destructor is run by hand to release the
    // buffer before the memory goes back.
    storage->~VideoAudioTapStorage();
    OMBRA_FREE(kMemVideo, storage);
}

void TapPrepare(media::AudioProcessingTap* tap, long maxFrames, const media::AudioStreamBasicDescription* format)
{
    auto* storage = static_cast<VideoAudioTapStorage*>(tap->GetStorage());
    if (storage == nullptr || format == nullptr || maxFrames < 0)
        return;
    // Sized here so that TapProcess need not allocate on the audio thread: 4096 frames of 2
    // channels take 8192 floats.
    storage->interleaveBuffer.resize_uninitialized(size_t(maxFrames) * format->channelsPerFrame);
}

void TapProcess(media::AudioProcessingTap* tap, long numberFrames, uint32_t, media::AudioBufferList* bufferList,
                long* numberFramesOut, uint32_t* flagsOut)
{
    if (tap->GetSourceAudio(numberFrames, bufferList, flagsOut, numberFramesOut) != media::kAudioTapNoError)
    {
        *numberFramesOut = 0;
        return;
    }
    auto* storage = static_cast<VideoAudioTapStorage*>(tap->GetStorage());
    const uint32_t buffers = bufferList->numberBuffers;
    // Each buffer is one channel's plane, so the block needs frames times buffers floats. The
    // check comes before any sample or size is changed.
    if (storage == nullptr || numberFrames < 0 ||
        storage->interleaveBuffer.size() < size_t(numberFrames) * size_t(buffers))
        return;  // the audio passes through unchanged
    float* out = storage->interleaveBuffer.data();
    for (uint32_t b = 0; b < buffers; ++b)
    {
        media::AudioBuffer& buffer = bufferList->buffers[b];
        const auto* in = static_cast<const float*>(buffer.data);
        // With 2 buffers, frame 3 of buffer 0 goes to out[6] and frame 3 of buffer 1 to out[7].
        for (long f = 0; f < numberFrames; ++f)
            out[size_t(f) * buffers + b] = in[f];
        buffer.dataByteSize = 0;
    }
    // The player renders silence for the track: its sound goes to the source.
    *numberFramesOut = 0;
    if (!storage->stopped && storage->playerPriv != nullptr && storage->playerPriv->playback != nullptr)
        WriteVideoAudioSamples(storage->playerPriv->playback->m_AudioTracks, storage->trackIndex, out,
                               uint32_t(numberFrames));
}

media::AudioTapCallbacks MakeVideoAudioTapCallbacks(PlayerPriv* playerPriv)
{
    media::AudioTapCallbacks callbacks;
    callbacks.version = 0;
    callbacks.clientInfo = playerPriv;
    callbacks.init = &TapInit;
    callbacks.finalize = &TapFinalize;
    callbacks.prepare = &TapPrepare;
    // Nothing to undo: the interleave buffer stays until the next prepare resizes it or
    // TapFinalize frees it.
    callbacks.unprepare = nullptr;
    callbacks.process = &TapProcess;
    return callbacks;
}
