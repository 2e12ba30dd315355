#pragma once
// AudioFileReader: the audio toolkit's sound-file readers. Open picks a
// reader by the file's extension: WavFileReader for 16-bit PCM RIFF WAVE
// files (read here in full), OggFileReader for Ogg Vorbis files (decoded by
// libvorbisfile). Both give channels, sample rate, length in frames, a
// position with seek, and interleaved float samples in -1..1.
//
// Contract:
// - Open (path): an extension other than ".wav" or ".ogg" (compared in lower
//   case) raises ToolkitException naming the extension; a missing file
//   raises ToolkitException. A file that is not what its extension says, or
//   whose header is malformed, raises ToolkitException with a message naming
//   the fault; the file is closed again.
// - Accepted files have 1 to MaxChannels channels. A WAV file must be PCM
//   with 16 bits per sample, a format chunk of 16 or 18 bytes, a block align
//   of channels x 2 (or 0, which gives 0 frames) and a data chunk; chunks
//   before the data chunk are skipped (one of odd size with its pad byte),
//   and one that runs past the file's end is refused. A file that ends
//   inside its data gives the whole frames that are there, with a warning.
// - ReadSamples (buffer, offset, frames) writes at most `frames` frames,
//   interleaved, from buffer[offset] on, and returns the frames read (fewer
//   at the end of the data, 0 there). The buffer's bounds are checked: a
//   buffer too short raises IndexOutOfRangeException after what fits.
//   16-bit samples become s / 32767.
// - A reader is used by one thread at a time; every reader has its own
//   read buffers, so readers on different threads never share memory.
// - Dispose closes the file (once); the finaliser does it for a reader
//   never disposed.

#include <cstdint>
#include <memory>

#include "Platform/Quarn/IO/Stream.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AudioFileReader : public quarn::Object, public quarn::IDisposable
{
public:
    static constexpr std::int32_t MaxChannels = 8;

    static quarn::Ref<AudioFileReader> Open(quarn::Ref<quarn::String> path);
    static quarn::Ref<AudioFileReader> Open(quarn::Ref<quarn::Stream> stream, quarn::Ref<quarn::String> extension);
    // Whether Open takes files of this extension (".wav", any case).
    static bool IsSupportedExtension(quarn::Ref<quarn::String> extension);

    virtual std::int32_t get_Channels() = 0;
    virtual std::int32_t get_SampleRate() = 0;
    virtual std::int32_t get_FrameCount() = 0;
    virtual std::int32_t get_Position() = 0;
    virtual void Seek(std::int32_t frame) = 0;
    virtual std::int32_t ReadSamples(quarn::Ref<quarn::Array<float>> buffer, std::int32_t offset,
                                     std::int32_t frames) = 0;
    // The file name of the path (empty for a reader over a stream).
    quarn::Ref<quarn::String> get_Name() const;
    bool get_IsDisposed() const { return disposed; }

    quarn::Ref<quarn::String> path;
    bool disposed = false;

    QUARN_CLASS("Game", AudioFileReader, quarn::Object)
    {
        QUARN_IMPLEMENTS(quarn::IDisposable);
        QUARN_FIELD(path, quarn::FieldFlags::Private);
        QUARN_FIELD(disposed, quarn::FieldFlags::Private);
        QUARN_METHOD_AS("Open", static_cast<quarn::Ref<AudioFileReader> (*)(quarn::Ref<quarn::String>)>(&Open));
        QUARN_METHOD_AS(
            "Open",
            static_cast<quarn::Ref<AudioFileReader> (*)(quarn::Ref<quarn::Stream>, quarn::Ref<quarn::String>)>(&Open));
        QUARN_METHOD(IsSupportedExtension);
        QUARN_METHOD(get_Channels, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_SampleRate, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_FrameCount, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_Position, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Seek, quarn::MethodFlags::Virtual);
        QUARN_METHOD(ReadSamples, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_Name);
        QUARN_METHOD(get_IsDisposed);
    }
};

class WavFileReader final : public AudioFileReader
{
public:
    // Bytes read from the file at a time.
    static constexpr std::int32_t kByteBufferSize = 32768;

    explicit WavFileReader(quarn::Ref<quarn::String> filePath);
    explicit WavFileReader(quarn::Ref<quarn::Stream> source);

    std::int32_t get_Channels() override { return channels; }
    std::int32_t get_SampleRate() override { return sampleRate; }
    std::int32_t get_FrameCount() override { return frameCount; }
    std::int32_t get_Position() override;
    void Seek(std::int32_t frame) override;
    std::int32_t ReadSamples(quarn::Ref<quarn::Array<float>> buffer, std::int32_t offset, std::int32_t frames) override;
    void Dispose() override;
    std::int32_t get_DataStart() const { return dataStart; }
    std::int32_t get_BlockAlign() const { return blockAlign; }

    std::int32_t end = 0;
    quarn::Ref<quarn::Stream> stream;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t frameCount = 0;
    std::int32_t blockAlign = 0;
    std::int32_t dataStart = 44;
    quarn::Ref<quarn::Array<std::uint8_t>> bytes;

    QUARN_CLASS("Game", WavFileReader, AudioFileReader)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(end, FieldFlags::Private);
        QUARN_FIELD(stream, FieldFlags::Private);
        QUARN_FIELD(channels, FieldFlags::Private);
        QUARN_FIELD(sampleRate, FieldFlags::Private);
        QUARN_FIELD(frameCount, FieldFlags::Private);
        QUARN_FIELD(blockAlign, FieldFlags::Private);
        QUARN_FIELD(dataStart, FieldFlags::Private);
        QUARN_FIELD(bytes, FieldFlags::Private);
        QUARN_METHOD(get_DataStart);
        QUARN_METHOD(get_BlockAlign);
    }

private:
    void ReadHeader();
};

// The decoder's state lives outside the collected heap (libvorbisfile
// allocates with malloc); the reader owns it.
struct OggDecoderState;

class OggFileReader final : public AudioFileReader
{
public:
    explicit OggFileReader(quarn::Ref<quarn::Stream> source);
    ~OggFileReader();

    std::int32_t get_Channels() override { return channels; }
    std::int32_t get_SampleRate() override { return sampleRate; }
    std::int32_t get_FrameCount() override { return frameCount; }
    std::int32_t get_Position() override;
    void Seek(std::int32_t frame) override;
    std::int32_t ReadSamples(quarn::Ref<quarn::Array<float>> buffer, std::int32_t offset, std::int32_t frames) override;
    void Dispose() override;

    quarn::Ref<quarn::Stream> stream;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t frameCount = 0;

    QUARN_CLASS("Game", OggFileReader, AudioFileReader)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(stream, FieldFlags::Private);
        QUARN_FIELD(channels, FieldFlags::Private);
        QUARN_FIELD(sampleRate, FieldFlags::Private);
        QUARN_FIELD(frameCount, FieldFlags::Private);
    }

private:
    std::unique_ptr<OggDecoderState> decoder;
};

}  // namespace Game
