#pragma once
// The toolkit's stream components: behaviours that take a stream and do one
// thing with it. SourceCapture turns the audio of an engine AudioSource into
// a stream; the others bind a stream at start (StreamSourceComponent) and
// split it by channel (StreamSplitterComponent), record it into memory
// buffers (StreamCacheComponent) or feed it into a mix track
// (StreamToTrack). StreamFileRecorder.h writes one to a WAV file.
//
// Contract:
// - SourceCapture: Awake makes its stream (the output's channel count and
//   DSP buffer length; it publishes the engine's buffers, so it has no
//   buffer of its own) and finds the AudioSource beside it.
//   OnAudioFilterRead (audio thread) publishes the engine's buffer (offset 0,
//   not empty) and then, unless passThrough is set, clears it, so the source
//   is heard only through the toolkit. A buffer of another shape than the
//   stream's (channel count, or shorter than one DSP buffer) is not
//   published and left as it is. As a MultiChannelSource it offers that one
//   stream, at index 0.
// - StreamSplitterComponent: Start binds the source and splits its stream
//   (a plain buffer of its own); GetChannelStream and GetChannelCount start
//   it first when needed (a component without a source gives null and 0);
//   OnDisable disposes of the splitter (the next request starts again).
// - StreamCacheComponent: Start binds the source, makes a StreamRecorder on
//   its stream and, with allocateAtStart, allocates its buffers.
//   AllocateBuffers (use allocator, seconds) releases what the cache holds,
//   then makes one buffer per channel of OutputSampleRate x seconds frames
//   (truncated): pooled windows of the toolkit's allocator, or new arrays.
//   When the allocator's largest window is too small, the windows made so
//   far are released and ToolkitException is raised; a duration shorter
//   than one stream buffer raises it before anything is allocated. StartCaching without
//   buffers raises ToolkitException. Everything else passes to the recorder.
// - StreamToTrack: Start binds the source (exactly one channel, otherwise
//   the component disables itself and raises ToolkitException), takes the
//   default player when none is set and feeds the stream into the player's
//   track of trackNumber (StreamTrackFeeder, which claims the track).
//   OnDisable stops the feeder and OnEnable starts it again.
// - All settings on the main thread; the stream's data work runs on the
//   audio thread in the classes they make.

#include <cstdint>

#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/StreamRecorder.h"
#include "Game/Audio/Toolkit/StreamSourceComponent.h"
#include "Game/Audio/Toolkit/StreamSplitter.h"
#include "Game/Audio/Toolkit/StreamTrackFeeder.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Audio/AudioSource.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class VoicePlayer;

class SourceCapture final : public OmbraEngine::QuarnBehaviour, public MultiChannelSource
{
public:
    void Awake();
    // The engine's OnAudioFilterRead.
    void CaptureBuffer(quarn::Ref<quarn::Array<float>> data, std::int32_t channels);

    quarn::Ref<SplitChannelStream> get_Stream() const { return stream; }
    bool HasOutput() const { return true; }
    quarn::Ref<quarn::Object> GetChannelStream(std::int32_t index) override;
    std::int32_t GetChannelCount() override { return 1; }

    bool passThrough = false;
    quarn::Ref<SplitChannelStream> stream;
    quarn::Ref<OmbraEngine::AudioSource> audioSource;

    QUARN_CLASS("Game", SourceCapture, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(MultiChannelSource);
        QUARN_FIELD(passThrough);
        QUARN_FIELD(stream, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(audioSource, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Awake);
        QUARN_METHOD_AS("OnAudioFilterRead", &SourceCapture::CaptureBuffer);
        QUARN_METHOD(get_Stream);
        QUARN_METHOD(HasOutput);
        QUARN_METHOD(GetChannelStream);
        QUARN_METHOD(GetChannelCount);
    }
};

class StreamSplitterComponent final : public StreamSourceComponent, public MultiChannelSource
{
public:
    void Start();
    void OnDisable();
    quarn::Ref<quarn::Object> GetChannelStream(std::int32_t channel) override;
    std::int32_t GetChannelCount() override;
    quarn::Ref<StreamSplitter> get_Splitter() const { return splitter; }

    quarn::Ref<StreamSplitter> splitter;

    QUARN_CLASS("Game", StreamSplitterComponent, StreamSourceComponent)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(MultiChannelSource);
        QUARN_FIELD(splitter, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Start);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(GetChannelStream);
        QUARN_METHOD(GetChannelCount);
        QUARN_METHOD(get_Splitter);
    }
};

class StreamCacheComponent final : public StreamSourceComponent
{
public:
    void Start();
    void AllocateBuffers(bool fromAllocator, double seconds);
    void StartCaching(double time);
    void StopCaching();

    quarn::Ref<StreamRecorder> get_Cache() const { return cache; }
    quarn::Ref<SampleBufferArray> get_Buffers();
    bool get_Loop() const { return loop; }
    void set_Loop(bool value);
    bool get_IsRecording();
    bool get_IsArmed();
    std::int32_t get_Frames() const { return frames; }

    bool allocateAtStart = false;
    double duration = 1.0;
    bool useAllocator = true;
    quarn::Ref<StreamRecorder> cache;
    std::int32_t frames = 0;
    bool loop = false;

    QUARN_CLASS("Game", StreamCacheComponent, StreamSourceComponent)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(allocateAtStart);
        QUARN_FIELD(duration);
        QUARN_FIELD(useAllocator);
        QUARN_FIELD(cache, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(frames, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(loop);
        QUARN_METHOD(Start);
        QUARN_METHOD(AllocateBuffers);
        QUARN_METHOD(StartCaching);
        QUARN_METHOD(StopCaching);
        QUARN_METHOD(get_Cache);
        QUARN_METHOD(get_Buffers);
        QUARN_METHOD(get_Loop);
        QUARN_METHOD(set_Loop);
        QUARN_METHOD(get_IsRecording);
        QUARN_METHOD(get_IsArmed);
        QUARN_METHOD(get_Frames);
    }
};

class StreamToTrack final : public StreamSourceComponent
{
public:
    void Start();
    void OnEnable();
    void OnDisable();
    quarn::Ref<StreamTrackFeeder> get_Feeder() const { return feeder; }

    quarn::Ref<VoicePlayer> player;
    std::int32_t trackNumber = 0;
    bool overwrite = false;
    quarn::Ref<StreamTrackFeeder> feeder;

    QUARN_CLASS("Game", StreamToTrack, StreamSourceComponent)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(player);
        QUARN_FIELD(trackNumber);
        QUARN_FIELD(overwrite);
        QUARN_FIELD(feeder, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Start);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(get_Feeder);
    }
};

}  // namespace Game
