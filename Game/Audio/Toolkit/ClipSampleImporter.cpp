/*
 * Copies an audio clip's values into sample buffers, either as one buffer or split by channel.
 * Both entry points first read the clip into a temporary array, then let the mode decide where the
 * result lives: in a window from AudioToolkitManager, which the array is copied into, or in a
 * buffer over its own array.
 */
#include "Game/Audio/Toolkit/ClipSampleImporter.h"

#include <string>

#include "Game/Audio/Toolkit/AudioFileLoader.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

namespace
{

std::string ClipName(const Ref<OmbraEngine::AudioClip>& clip)
{
    Ref<quarn::String> name = clip->get_name();
    // A clip without a name gives an empty string, so a fixed window's name can still be put
    // together.
    return name ? name->ToUtf8() : std::string();
}

}  // namespace

Ref<SampleBuffer> ClipSampleImporter::ImportClip(Ref<OmbraEngine::AudioClip> clip, std::int32_t mode)
{
    const std::int32_t samples = clip->get_samples();
    Ref<Floats> values = Floats::New(samples);
    // The array is sized by samples per channel, so a clip of 1000 samples and two channels yields
    // 1000 values, which cover only its first 500 frames.
    clip->GetData(values, 0);
    Ref<SampleBuffer> data;
    if (mode == SampleAllocationMode::Fixed)
        data = AudioToolkitManager::AllocateFixedWindow(
            samples, quarn::Str(std::string(ToolkitTexts::kImportedClipPrefix) + ClipName(clip)));
    else if (mode == SampleAllocationMode::Pooled)
        data = AudioToolkitManager::AllocateWindow(samples);
    else
        return quarn::New<SampleBuffer>(values);
    // Only windows from the allocator get here. The fallback mode has already returned a buffer
    // built directly on the array.
    data->CopyFrom(values, 0, 0, samples);
    return data;
}

Ref<ClipSampleImporter::Buffers> ClipSampleImporter::ImportClipChannels(Ref<OmbraEngine::AudioClip> clip,
                                                                        std::int32_t mode)
{
    const std::int32_t samples = clip->get_samples();
    const std::int32_t channels = clip->get_channels();
    // This array has room for the values of every channel: 1000 samples in two channels need 2000.
    // The floor at 0 keeps a negative product from becoming an array length.
    Ref<Floats> values = Floats::New(std::max(samples * channels, 0));
    clip->GetData(values, 0);
    Ref<Buffers> result = Buffers::New(std::max(channels, 0));
    for (std::int32_t i = 0; i < channels; ++i)
    {
        Ref<SampleBuffer> data;
        if (mode == SampleAllocationMode::Fixed)
            data = AudioToolkitManager::AllocateFixedWindow(
                samples, quarn::Str(ClipName(clip) + ToolkitTexts::kImportedChannelInfix + std::to_string(i) +
                                    ToolkitTexts::kImportedChannelSuffix));
        else if (mode == SampleAllocationMode::Pooled)
            data = AudioToolkitManager::AllocateWindow(samples);
        else
            data = quarn::New<SampleBuffer>(Floats::New(samples));
        (*result)[i] = data;
        // Interleaved data holds channel i at i, i + channels, i + 2 * channels and so on, so with
        // two channels, channel 1 owns indices 1, 3, 5.
        data->CopyFromInterleaved(values, samples, i, channels);
    }
    return result;
}

}  // namespace Game

QUARN_DEFINE(Game::ClipSampleImporter);
