#pragma once
// StreamFileRecorder: a stream component that writes its source stream to a
// 16-bit WAV file from an exact time on the audio clock, optionally for a
// fixed number of frames, through a WavFileRecorder.
//
// Contract:
// - The file: SetFile (name, folder kind) and Start (when fileName is set)
//   build the path with AudioToolkitUtils::ResolvePath, creating its folder.
//   Only the data (0), persistent (1) and streaming-assets (2) folders are
//   allowed, and the name must be relative without a ".." part; anything
//   else raises ToolkitException and keeps the previous path.
// - StartRecording (frames to write, 0 = no limit; start time), main
//   thread: nothing while a recording is pending, running or not yet closed.
//   Otherwise the writer opens "<path>.part" with the stream's channel count
//   and starts, and the recorder subscribes to the stream.
// - HandleStream (audio thread): a pending recording starts in the buffer
//   that holds its start time (a time in the past: this buffer), skipping
//   OutputSampleRate x (start - now) frames, clamped to the buffer. An empty
//   buffer is written as silence. With a limit, the frame that reaches it is
//   the last one written; the writer is then told to stop and Update closes
//   the file. Nothing is allocated or locked there.
// - StopRecording (main thread; also on disable and destroy): unsubscribes,
//   waits until the audio thread has left a buffer it may still be handing
//   over, disposes of the writer (which writes the header and closes the
//   file) and renames "<path>.part" to the path. A failed rename is
//   reported through the engine's error log.
// - recording, startPending, the limit flag and framesWritten are shared
//   with the audio thread as sequentially consistent atomics.

#include <cstdint>

#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/StreamSourceComponent.h"
#include "Game/Audio/Toolkit/WavFileRecorder.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StreamFileRecorder final : public StreamSourceComponent, public AudioStreamClient
{
public:
    static constexpr const char* kPartSuffix = ".part";

    void Start();
    void Update();
    void OnDisable();
    void OnDestroy();

    void SetFile(quarn::Ref<quarn::String> name, std::int32_t kind);
    void StartRecording(std::int32_t frameLimit, double time);
    void StopRecording();

    void HandleStream(quarn::Ref<quarn::Array<float>> data, std::int32_t offset, bool empty,
                      quarn::Ref<quarn::Object> stream) override;

    bool get_IsRecording();
    bool get_IsStartPending();
    std::int64_t get_FramesWritten();
    quarn::Ref<quarn::String> get_FullPath() const { return fullPath; }
    quarn::Ref<WavFileRecorder> get_Writer() const { return writer; }

    quarn::Ref<quarn::String> fileName;
    std::int32_t folderKind = 1;
    quarn::Ref<WavFileRecorder> writer;
    std::uint8_t recording = 0;
    std::uint8_t startPending = 0;
    quarn::Ref<quarn::String> fullPath;
    double startTime = 0.0;
    std::int64_t framesWritten = 0;
    std::int32_t framesToWrite = 0;
    // Audio thread: the limit was reached and the file waits to be closed.
    std::uint8_t limitReached = 0;
    // Set by the audio thread while it handles a buffer.
    std::uint8_t inCallback = 0;
    bool subscribed = false;
    // Silence for empty buffers, one stream buffer long.
    quarn::Ref<quarn::Array<float>> silence;

    QUARN_CLASS("Game", StreamFileRecorder, StreamSourceComponent)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(AudioStreamClient);
        QUARN_FIELD(fileName);
        QUARN_FIELD(folderKind);
        QUARN_FIELD(writer, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(recording, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(startPending, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(fullPath, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(startTime, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(framesWritten, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(framesToWrite, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(limitReached, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(inCallback, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(subscribed, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(silence, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(OnDestroy);
        QUARN_METHOD(SetFile);
        QUARN_METHOD(StartRecording);
        QUARN_METHOD(StopRecording);
        QUARN_METHOD(get_IsRecording);
        QUARN_METHOD(get_IsStartPending);
        QUARN_METHOD(get_FramesWritten);
        QUARN_METHOD(get_FullPath);
    }

private:
    quarn::Ref<quarn::String> BuildPath(const quarn::Ref<quarn::String>& name, std::int32_t kind);
    void Write(const quarn::Ref<quarn::Array<float>>& data, std::int32_t offset, std::int32_t frames);
};

}  // namespace Game
