/*
 * Writes a bound stream to a WAV file, with the work divided between two threads. The main thread
 * opens the writer, sets limit and start time and subscribes; HandleStream on the audio thread
 * waits for that time, cuts the first and last buffers to size and passes the frames to the
 * writer. The flags startPending, recording and limitReached carry a recording from stage to
 * stage, and inCallback tells StopRecording whether a buffer is still being handled.
 */
#include "Game/Audio/Toolkit/StreamFileRecorder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "Game/Audio/Toolkit/AudioFilePaths.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/SharedValue.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

bool IsRecordingFolder(std::int32_t kind)
{
    return kind >= 0 && kind <= 2;
}
}  // namespace

Ref<quarn::String> StreamFileRecorder::BuildPath(const Ref<quarn::String>& name, std::int32_t kind)
{
    if (!name || !IsRecordingFolder(kind) || !AudioFilePaths::IsSafeName(name))
        quarn::Throw<ToolkitException>(std::string(ToolkitTexts::kFileRecorderUnsafePath) +
                                       (name ? name->ToUtf8() : std::string()));
    return AudioToolkitUtils::ResolvePath(name, kind, true);
}

void StreamFileRecorder::Start()
{
    if (!StartSource())
        return;
    started = true;
    if (fileName && fileName->Length() > 0)
        fullPath = BuildPath(fileName, folderKind);
}

void StreamFileRecorder::SetFile(Ref<quarn::String> name, std::int32_t kind)
{
    // BuildPath may throw, so it runs before any field changes and a refused name leaves all three
    // as they were.
    Ref<quarn::String> path = BuildPath(name, kind);
    fileName = name;
    folderKind = kind;
    fullPath = path;
}

void StreamFileRecorder::StartRecording(std::int32_t frameLimit, double time)
{
    // writer stays set until StopRecording closes the file, so a recording that has reached its
    // limit still blocks a new one until then.
    if (writer || !stream)
        return;
    if (!fullPath)
        quarn::Throw<ToolkitException>(ToolkitTexts::kFileRecorderNoFile);
    AudioStream& source = Stream();
    const std::int32_t channels = source.NumChannels();
    // Allocated here because HandleStream must not allocate; 1024 stereo frames need 2048 floats.
    silence = quarn::Array<float>::New(std::max(0, channels * source.BufferSizePerChannel()));
    writer = quarn::New<WavFileRecorder>(quarn::Str(fullPath->ToUtf8() + kPartSuffix), channels);
    writer->Start();
    SharedStore<std::int64_t>(framesWritten, 0);
    framesToWrite = std::max(0, frameLimit);
    startTime = time;
    SharedStore<std::uint8_t>(limitReached, 0);
    // Raised after startTime and framesToWrite, which are plain fields: the audio thread reads
    // them once it has seen this flag.
    SharedStore<std::uint8_t>(startPending, 1);
    source.AddClient(Ref<quarn::Object>(this));
    subscribed = true;
}

void StreamFileRecorder::StopRecording()
{
    SharedStore<std::uint8_t>(recording, 0);
    SharedStore<std::uint8_t>(startPending, 0);
    if (subscribed)
    {
        // Unsubscribing comes before the wait, which then covers a buffer still being handled;
        // that call may be using the writer disposed of below.
        Stream().RemoveClient(Ref<quarn::Object>(this));
        subscribed = false;
        while (SharedLoad(inCallback) != 0)
            std::this_thread::yield();
    }
    if (!writer)
        return;
    writer->Dispose();
    writer = nullptr;
    SharedStore<std::uint8_t>(limitReached, 0);
    const std::string finished = fullPath->ToUtf8();
    std::error_code error;
    // The error_code form reports a failure without throwing; the audio then stays under the
    // ".part" name.
    std::filesystem::rename(finished + kPartSuffix, finished, error);
    if (error)
        OmbraEngine::Debug::LogError(quarn::Str(std::string(ToolkitTexts::kFileRecorderRenameFailed) + finished));
}

void StreamFileRecorder::Update()
{
    if (SharedLoad(limitReached) != 0)
        StopRecording();
}

void StreamFileRecorder::OnDisable()
{
    StopRecording();
}

void StreamFileRecorder::OnDestroy()
{
    StopRecording();
}

void StreamFileRecorder::Write(const Ref<quarn::Array<float>>& data, std::int32_t offset, std::int32_t frames)
{
    if (frames <= 0)
        return;
    writer->Write(data, offset, frames);
    // A separate load and store is enough, because only the audio thread changes the count while
    // the recorder is subscribed.
    SharedStore(framesWritten, SharedLoad(framesWritten) + frames);
}

void StreamFileRecorder::HandleStream(Ref<quarn::Array<float>> data, std::int32_t offset, bool empty,
                                      Ref<quarn::Object> source)
{
    SharedStore<std::uint8_t>(inCallback, 1);
    AudioStream* view = quarn::AsInterface<AudioStream>(source);
    if (view == nullptr || (SharedLoad(recording) == 0 && SharedLoad(startPending) == 0))
    {
        SharedStore<std::uint8_t>(inCallback, 0);
        return;
    }
    const std::int32_t channels = view->NumChannels();
    std::int32_t n = view->BufferSizePerChannel();
    if (empty)
    {
        data = silence;
        offset = 0;
    }
    if (SharedLoad(recording) == 0)
    {
        const double now = OmbraEngine::AudioSettings::get_dspTime();
        if (startTime < now)
            startTime = now;
        // A start time exactly at the end of this buffer belongs to the next one.
        if (now + AudioOutputInfo::DspBufferDuration <= startTime)
        {
            SharedStore<std::uint8_t>(inCallback, 0);
            return;
        }
        SharedStore<std::uint8_t>(recording, 1);
        SharedStore<std::uint8_t>(startPending, 0);
        // At 48000 Hz, a start 0.0078125 seconds after now skips 375 frames: in stereo, offset
        // grows by 750 and 649 of 1024 frames remain.
        const auto skip = std::clamp(std::int32_t(AudioOutputInfo::OutputSampleRate * (startTime - now)), 0, n);
        offset += skip * channels;
        n -= skip;
    }
    const std::int64_t written = SharedLoad(framesWritten);
    // With a limit of 48000, 47616 frames written and n = 1024, the last write is 384 frames. A
    // buffer that ends exactly on the limit also finishes here.
    if (framesToWrite > 0 && written + n >= framesToWrite)
    {
        Write(data, offset, std::int32_t(framesToWrite - written));
        SharedStore<std::uint8_t>(recording, 0);
        writer->Stop();
        // Raised last, since Update may call StopRecording as soon as it sees the flag.
        SharedStore<std::uint8_t>(limitReached, 1);
    }
    else
        Write(data, offset, n);
    SharedStore<std::uint8_t>(inCallback, 0);
}

bool StreamFileRecorder::get_IsRecording()
{
    return SharedLoad(recording) != 0;
}

bool StreamFileRecorder::get_IsStartPending()
{
    return SharedLoad(startPending) != 0;
}

std::int64_t StreamFileRecorder::get_FramesWritten()
{
    // The count stays readable after a stop; StartRecording sets it back to 0.
    return SharedLoad(framesWritten);
}

}  // namespace Game

QUARN_DEFINE(Game::StreamFileRecorder);
