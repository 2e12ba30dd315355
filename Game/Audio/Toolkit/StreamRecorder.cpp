/*
 * Copies an interleaved stream into one buffer per channel, beginning at a set time. Start stores
 * the request and arms the recorder; HandleStream, on the audio thread, turns armed into
 * recording, advances position and wraps or stops at cacheLength, which set_Caches has fixed.
 * Main-thread methods that end a recording clear its flags first, then unsubscribe and wait for
 * inCallback to fall.
 */
#include "Game/Audio/Toolkit/StreamRecorder.h"

#include <algorithm>
#include <thread>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/SharedValue.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

using quarn::Ref;

StreamRecorder::StreamRecorder(Ref<quarn::Object> source, Ref<SampleBufferArray> initialCaches,
                               Ref<RecorderFilledCallback> callback)
    : stream(source)
{
    if (!stream)
        quarn::Throw<quarn::ArgumentNullException>("source");
    if (!quarn::AsInterface<AudioStream>(stream))
        quarn::Throw<quarn::InvalidCastException>();
    // Has to be known before set_Caches, which compares the cache length with it.
    bufferSizePerChannel = Source().BufferSizePerChannel();
    set_Caches(initialCaches);
    filledCallback = callback;
}

AudioStream& StreamRecorder::Source()
{
    // The constructor has refused a source that is not an AudioStream, so the pointer is not null
    // here.
    return *quarn::AsInterface<AudioStream>(stream);
}

void StreamRecorder::Unsubscribe()
{
    if (!subscribed)
        return;
    Source().RemoveClient(Ref<quarn::Object>(this));
    subscribed = false;
    // Must not be reached from inside HandleStream or the filled callback: inCallback is 1 there
    // and the wait would not end.
    while (SharedLoad(inCallback) != 0)
        std::this_thread::yield();
}

void StreamRecorder::set_Caches(Ref<SampleBufferArray> value)
{
    if (value.Get() == caches.Get())
        return;
    if (caches)
    {
        if (SharedLoad(recording) != 0 || SharedLoad(armed) != 0)
        {
            SharedStore<std::uint8_t>(recording, 0);
            SharedStore<std::uint8_t>(armed, 0);
            Unsubscribe();
        }
        ReleaseCaches();
    }
    if (!value)
        return;
    if (value->Length() != Source().NumChannels())
        quarn::Throw<ToolkitException>(ToolkitTexts::kRecorderCacheCount);
    for (const Ref<SampleBuffer>& cache : *value)
        if (!cache)
            quarn::Throw<ToolkitException>(ToolkitTexts::kRecorderCacheCount);
    const std::int32_t length = value->Length() > 0 ? (*value)[0]->get_Count() : 0;
    for (const Ref<SampleBuffer>& cache : *value)
        if (cache->get_Count() != length)
            quarn::Throw<ToolkitException>(ToolkitTexts::kRecorderCacheLengths);
    if (length < bufferSizePerChannel)
        quarn::Throw<ToolkitException>(ToolkitTexts::kRecorderCacheShort);
    cacheLength = length;
    // Stored and retained only after all the checks, so ReleaseCaches does not release a refused
    // array that was never retained.
    caches = value;
    for (const Ref<SampleBuffer>& cache : *caches)
        cache->Retain();
}

void StreamRecorder::ReleaseCaches()
{
    if (!caches)
        return;
    for (const Ref<SampleBuffer>& cache : *caches)
        cache->Release();
    caches = nullptr;
}

std::int32_t StreamRecorder::get_Position()
{
    return SharedLoad(position);
}

bool StreamRecorder::get_IsRecording()
{
    return SharedLoad(recording) != 0;
}

bool StreamRecorder::get_IsArmed()
{
    return SharedLoad(armed) != 0;
}

void StreamRecorder::Start(Ref<RecorderFilledCallback> callback, double time)
{
    if (SharedLoad(recording) != 0 || SharedLoad(armed) != 0)
        return;
    // A finished recorder may still be subscribed, so HandleStream can run at any moment:
    // position, callback and time are set before armed lets it use them.
    SharedStore(position, 0);
    filledCallback = callback;
    startTime = time;
    SharedStore<std::uint8_t>(armed, 1);
    // A recorder that filled its caches is still among the stream's clients and must not be added
    // twice.
    if (!subscribed)
    {
        Source().AddClient(Ref<quarn::Object>(this));
        subscribed = true;
    }
}

void StreamRecorder::Stop()
{
    if (SharedLoad(recording) == 0)
        return;
    // Stop does not call the filled callback, and it keeps the caches and what was recorded in
    // them.
    SharedStore<std::uint8_t>(recording, 0);
    Unsubscribe();
}

void StreamRecorder::WriteFrames(const Ref<quarn::Array<float>>& data, std::int32_t offset, std::int32_t frames,
                                 std::int32_t at)
{
    // offset counts floats in the interleaved data, while frames and at count frames in one
    // channel's cache. A count of 0 is normal, as when a loop ends exactly with the buffer.
    if (frames <= 0)
        return;
    const std::int32_t channels = caches->Length();
    for (std::int32_t i = 0; i < channels; ++i)
    {
        SampleBuffer& cache = *(*caches)[i];
        if (overdub)
            cache.MixChannelFrom(data, offset, frames, at, i, channels);
        else
            cache.CopyChannelFrom(data, offset, frames, at, i, channels);
    }
}

void StreamRecorder::HandleStream(Ref<quarn::Array<float>> data, std::int32_t offset, bool, Ref<quarn::Object>)
{
    SharedStore<std::uint8_t>(inCallback, 1);
    std::int32_t b = SharedLoad(position);
    std::int32_t c = bufferSizePerChannel;
    if (SharedLoad(recording) == 0)
    {
        // Armed without caches, the recorder keeps waiting; once set_Caches has supplied some, a
        // later buffer can start the recording.
        if (SharedLoad(armed) == 0 || !caches)
        {
            SharedStore<std::uint8_t>(inCallback, 0);
            return;
        }
        const double now = OmbraEngine::AudioSettings::get_dspTime();
        if (startTime < now)
            startTime = now;
        if (startTime >= now + AudioOutputInfo::DspBufferDuration)
        {
            SharedStore<std::uint8_t>(inCallback, 0);
            return;
        }
        SharedStore<std::uint8_t>(armed, 0);
        SharedStore<std::uint8_t>(recording, 1);
        // At 48000 Hz, a start 0.015625 seconds after now skips 750 of 1024 frames and leaves 274.
        // position is not moved by the skip, so the first frame kept lands at the start of the
        // caches.
        const auto skip = std::clamp(std::int32_t((startTime - now) * AudioOutputInfo::OutputSampleRate), 0, c);
        offset += skip * caches->Length();
        c -= skip;
    }
    // The caches fill in this buffer: what fits is written at b, and with
    // loop the rest of the buffer at their start (it fits: a cache holds at
    // least one buffer).
    if (b + c >= cacheLength)
    {
        // With cacheLength 2500, b = 2048 and c = 1024, fit is 452. A stereo loop writes those,
        // moves offset by 904 and has 572 frames left for the start; without loop c becomes 452.
        const std::int32_t fit = cacheLength - b;
        if (loop)
        {
            WriteFrames(data, offset, fit, b);
            offset += caches->Length() * fit;
            b = 0;
            c -= fit;
        }
        else
        {
            SharedStore<std::uint8_t>(recording, 0);
            c = fit;
        }
        if (filledCallback)
            filledCallback->Invoke(caches, loop);
    }
    WriteFrames(data, offset, c, b);
    // In that example position becomes 572 with loop and 2500 without. A loop that ends exactly on
    // the last frame stores 0.
    SharedStore(position, b + c);
    SharedStore<std::uint8_t>(inCallback, 0);
}

}  // namespace Game

QUARN_DEFINE(Game::StreamRecorder);
