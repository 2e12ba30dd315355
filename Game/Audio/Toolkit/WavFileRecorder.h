#pragma once
// WavFileRecorder: writes the interleaved float audio handed to it to a
// 16-bit PCM WAV file. The audio thread only copies samples into a ring of
// four DSP buffers; a writer thread of the recorder's own converts them and
// appends them to the file in whole DSP buffers, and writes the 44-byte
// header in front of the data when recording ends.
//
// Contract:
// - Construction (path, channels) sizes the ring, the sample and the byte
//   blocks from AudioOutputInfo's DSP buffer length and creates or truncates
//   the file (write access, not shared); file system errors pass to the
//   caller. Channels or a buffer length below 1 raise ToolkitException.
// - Start (main thread) sets writing and starts the writer thread, once;
//   later calls and calls after Dispose do nothing.
// - Write (data, offset, frames), audio thread: ignored unless writing;
//   frames = 0 changes nothing. A negative offset or count, data shorter than
//   offset + frames x channels, or more frames than the ring holds raise
//   ToolkitException. When the writer has fallen so far behind that the ring
//   has no room for the call, its frames are dropped (never written over
//   samples the writer has not read) and counted in FramesLost; the count is
//   reported as a warning when the file is finished.
// - The writer polls every two thirds of a DSP buffer and writes one buffer
//   whenever a whole one waits. Stop clears writing: the writer then writes
//   what is left, the header (AudioOutputInfo's output rate, the file's
//   length) and closes the file. The file holds exactly FramesWritten frames.
// - Samples are scaled by 32767, clamped to +-32767 (NaN gives 0) and
//   truncated toward zero.
// - The data may grow to DataByteLimit bytes (4 GiB - 44, the most the
//   header's 32-bit sizes describe, rounded down to whole frames; settable
//   before Start). Recording stops there with an error report; the frames
//   received after it are not written.
// - Dispose clears writing and waits for the writer to finish the file; a
//   recorder never started writes the header of an empty file and closes it.
//   The finaliser (Dispose never ran) only clears writing: the writer thread
//   holds the recorder until it has finished the file.
// - Threads: the main thread constructs, starts, stops and disposes; the
//   audio thread alone calls Write and advances the ring's write position and
//   FramesReceived; the writer thread alone advances the read position and
//   FramesWritten, and alone touches the file once started. Both counters are
//   published after the samples they announce.

#include <atomic>
#include <cstdint>
#include <thread>

#include "Game/Audio/Toolkit/WavFormat.h"
#include "Platform/Quarn/IO/FileStream.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class WavFileRecorder final : public quarn::Object
{
public:
    static constexpr std::int32_t kRingBuffers = 4;

    WavFileRecorder(quarn::Ref<quarn::String> filePath, std::int32_t channelCount);
    // The finaliser: clears writing when Dispose never ran.
    ~WavFileRecorder();

    void Start();
    void Write(quarn::Ref<quarn::Array<float>> data, std::int32_t offset, std::int32_t frames);
    void Stop();
    void Dispose();

    bool get_IsWriting() const { return writing.load(); }
    bool get_IsDisposed() const { return disposed; }
    std::int32_t get_Channels() const { return channels; }
    std::int32_t get_BufferSize() const { return bufferSize; }
    std::int32_t get_RingSize() const { return ringSize; }
    quarn::Ref<quarn::String> get_Path() const { return path; }
    std::int64_t get_FramesReceived() const { return framesReceived.load(); }
    std::int64_t get_FramesWritten() const { return framesWritten.load(); }
    std::int64_t get_FramesLost() const { return framesLost.load(); }
    std::int64_t get_DataByteLimit() const { return dataByteLimit; }
    // Before Start only; rounded down to whole frames, at most the default.
    void set_DataByteLimit(std::int64_t value);

    // Writer thread: the whole life of the file after Start.
    void RunWriter();

    std::int32_t bufferSize = 0;
    bool disposed = false;
    quarn::Ref<quarn::Array<float>> ring;
    quarn::Ref<quarn::Array<std::int16_t>> sampleBlock;
    quarn::Ref<quarn::Array<std::uint8_t>> byteBlock;
    std::atomic<bool> writing{false};
    std::atomic<std::int64_t> framesReceived{0};
    std::atomic<std::int64_t> framesWritten{0};
    std::atomic<std::int64_t> framesLost{0};
    std::thread writerThread;
    quarn::Ref<quarn::FileStream> file;
    std::int32_t channels = 0;
    quarn::Ref<quarn::String> path;
    std::int32_t ringWritePosition = 0;
    std::int32_t ringReadPosition = 0;
    std::int32_t ringSize = 0;
    std::int64_t dataByteLimit = 0;
    bool started = false;
    bool finished = false;

    QUARN_CLASS("Game", WavFileRecorder, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(bufferSize, FieldFlags::Private);
        QUARN_FIELD(disposed, FieldFlags::Private);
        QUARN_FIELD(ring, FieldFlags::Private);
        QUARN_FIELD(sampleBlock, FieldFlags::Private);
        QUARN_FIELD(byteBlock, FieldFlags::Private);
        QUARN_FIELD(file, FieldFlags::Private);
        QUARN_FIELD(channels, FieldFlags::Private);
        QUARN_FIELD(path, FieldFlags::Private);
        QUARN_FIELD(ringWritePosition, FieldFlags::Private);
        QUARN_FIELD(ringReadPosition, FieldFlags::Private);
        QUARN_FIELD(ringSize, FieldFlags::Private);
        QUARN_FIELD(dataByteLimit, FieldFlags::Private);
        QUARN_FIELD(started, FieldFlags::Private);
        QUARN_FIELD(finished, FieldFlags::Private);
        QUARN_METHOD(Start);
        QUARN_METHOD(Write);
        QUARN_METHOD(Stop);
        QUARN_METHOD(Dispose);
        QUARN_METHOD(get_IsWriting);
        QUARN_METHOD(get_IsDisposed);
        QUARN_METHOD(get_Channels);
        QUARN_METHOD(get_BufferSize);
        QUARN_METHOD(get_RingSize);
        QUARN_METHOD(get_Path);
        QUARN_METHOD(get_FramesReceived);
        QUARN_METHOD(get_FramesWritten);
        QUARN_METHOD(get_FramesLost);
        QUARN_METHOD(get_DataByteLimit);
        QUARN_METHOD(set_DataByteLimit);
    }

private:
    // Converts and appends n frames from the read position; false once the
    // data limit is reached.
    bool WriteFrames(std::int64_t n);
    // The header in front of the data, then the file closed (once).
    void FinishFile();
};

}  // namespace Game
