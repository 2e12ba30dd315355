#pragma once
// StreamRecorder: records an AudioStream into caches, one SampleBuffer per
// channel of the stream, from an exact time on the audio clock: once
// (stopping when the caches are full) or in a loop (wrapping to their
// start), overwriting what they hold or mixing over it (overdub).
//
// Contract:
// - set_Caches (main thread): the same array does nothing. Otherwise a
//   recorder that is armed or recording stops (unsubscribed, and the buffer
//   the audio thread may be handling is waited for), the old caches are
//   released once each, and the new ones checked: as many as the stream has
//   channels, all of one length, and no shorter than one stream buffer (the
//   part of a buffer past the caches' end wraps to their start, which must
//   hold it). A refused array raises ToolkitException with the old caches
//   already gone. Accepted caches are retained once each; ReleaseCaches
//   releases them and forgets the array. Null leaves the recorder without
//   caches.
// - Start (callback, start time): nothing while armed or recording;
//   otherwise position 0, the callback and start time stored, armed, and
//   subscribed. Stop ends a recording (unsubscribed); a recorder that is
//   only armed stays armed and still starts at its time.
// - HandleStream (audio thread; the empty flag is not consulted, an empty
//   buffer is recorded as the stream's contents): an armed recorder starts
//   in the buffer that holds its start time (a time in the past: this
//   buffer), skipping the frames before it. When the caches fill in a buffer
//   the recording stops, or with loop goes on at the caches' start with the
//   rest of that buffer; either way the filled callback, when set, is called
//   there with (caches, loop). The audio thread never unsubscribes (that
//   would allocate): a finished recorder stays subscribed and idle until
//   Stop, Start or set_Caches on the main thread.
// - recording, armed and position are shared without a lock: every access
//   is a sequentially consistent atomic (a full barrier). The caches are
//   written only by the audio thread while recording; nothing is allocated
//   there.

#include <cstdint>

#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

using SampleBufferArray = quarn::Array<quarn::Ref<SampleBuffer>>;

struct RecorderFilledCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "RecorderFilledCallback";
    static constexpr bool kGeneric = false;
};
// The caches are full: (caches, loop).
using RecorderFilledCallback = quarn::Delegate<void(quarn::Ref<SampleBufferArray>, bool), RecorderFilledCallbackName>;

class StreamRecorder final : public quarn::Object, public AudioStreamClient
{
public:
    // source: an object implementing AudioStream; caches may be null.
    StreamRecorder(quarn::Ref<quarn::Object> source, quarn::Ref<SampleBufferArray> initialCaches,
                   quarn::Ref<RecorderFilledCallback> callback);

    quarn::Ref<SampleBufferArray> get_Caches() const { return caches; }
    void set_Caches(quarn::Ref<SampleBufferArray> value);
    bool get_Loop() const { return loop; }
    void set_Loop(bool value) { loop = value; }
    bool get_Overdub() const { return overdub; }
    void set_Overdub(bool value) { overdub = value; }
    std::int32_t get_Position();
    bool get_IsRecording();
    bool get_IsArmed();
    std::int32_t get_CacheLength() const { return cacheLength; }

    void Start(quarn::Ref<RecorderFilledCallback> callback, double time);
    void Stop();
    void ReleaseCaches();

    void HandleStream(quarn::Ref<quarn::Array<float>> data, std::int32_t offset, bool empty,
                      quarn::Ref<quarn::Object> stream) override;

    bool loop = false;
    quarn::Ref<RecorderFilledCallback> filledCallback;
    quarn::Ref<SampleBufferArray> caches;
    quarn::Ref<quarn::Object> stream;
    std::uint8_t recording = 0;
    std::int32_t position = 0;
    bool overdub = false;
    std::uint8_t armed = 0;
    std::int32_t bufferSizePerChannel = 0;
    std::int32_t cacheLength = 0;
    double startTime = 0.0;
    // Main thread only: whether this recorder is among the stream's clients.
    bool subscribed = false;
    // Set by the audio thread while it handles a buffer.
    std::uint8_t inCallback = 0;

    QUARN_CLASS("Game", StreamRecorder, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(AudioStreamClient);
        QUARN_FIELD(loop, FieldFlags::Private);
        QUARN_FIELD(filledCallback, FieldFlags::Private);
        QUARN_FIELD(caches, FieldFlags::Private);
        QUARN_FIELD(stream, FieldFlags::Private);
        QUARN_FIELD(recording, FieldFlags::Private);
        QUARN_FIELD(position, FieldFlags::Private);
        QUARN_FIELD(overdub, FieldFlags::Private);
        QUARN_FIELD(armed, FieldFlags::Private);
        QUARN_FIELD(bufferSizePerChannel, FieldFlags::Private);
        QUARN_FIELD(cacheLength, FieldFlags::Private);
        QUARN_FIELD(startTime, FieldFlags::Private);
        QUARN_FIELD(subscribed, FieldFlags::Private);
        QUARN_FIELD(inCallback, FieldFlags::Private);
        QUARN_METHOD(get_Caches);
        QUARN_METHOD(set_Caches);
        QUARN_METHOD(get_Loop);
        QUARN_METHOD(set_Loop);
        QUARN_METHOD(get_Overdub);
        QUARN_METHOD(set_Overdub);
        QUARN_METHOD(get_Position);
        QUARN_METHOD(get_IsRecording);
        QUARN_METHOD(get_IsArmed);
        QUARN_METHOD(Start);
        QUARN_METHOD(Stop);
        QUARN_METHOD(ReleaseCaches);
    }

private:
    AudioStream& Source();
    // Unsubscribes (main thread) and waits until the audio thread has left a
    // buffer it may still be handling.
    void Unsubscribe();
    void WriteFrames(const quarn::Ref<quarn::Array<float>>& data, std::int32_t offset, std::int32_t frames,
                     std::int32_t at);
};

}  // namespace Game
