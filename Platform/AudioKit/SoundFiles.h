#pragma once
// Sound files inside the kit: where bytes come from (a file through the
// callbacks, or memory), the decoders that turn them into frames (PCM, Ogg
// Vorbis, FLAC), and the open that builds a sound from them.
//
// Sections: files and byte sources · decoders · opening.
//
// Contract:
// - Every read of a file goes through its FileCallbacks, at multiples of the
//   block alignment it was opened with (0: anywhere). A source never reads
//   outside its window of the file, and every count, size and offset taken
//   from the bytes is checked against the bytes there before anything is
//   allocated or indexed from it.
// - Failure is sticky: a source or decoder that failed stays failed, reads
//   give no more frames, and the open reports ERR_FILE_BAD (truncated or
//   corrupt), ERR_FORMAT (not a format of ours, or one we do not decode) or
//   ERR_MEMORY.
// - Threads: a source, its file and its decoder are used by one thread at a
//   time: the opener (the caller or the loader thread) until the sound is
//   registered, then whoever holds the system lock (the mixer for streams,
//   playSound when it makes a channel's decoder).

#include <cstddef>
#include <cstdint>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit::Internal
{
// The highest rate a sound may have.
inline constexpr int kMaxSoundRate = 1000000;

inline std::uint32_t ReadLe32(const unsigned char* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

inline std::uint16_t ReadLe16(const unsigned char* b)
{
    return std::uint16_t(b[0] | b[1] << 8);
}

// --- files and byte sources ---------------------------------------------------------

// An open file, shared by a container's stream sub-sounds; closed when its
// last user goes.
struct SharedFile
{
    FileCallbacks callbacks;
    void* handle = nullptr;
    std::uint64_t size = 0;
    std::int64_t position = -1;  // where the next read starts; -1 unknown
    int blockAlign = 0;
    int users = 1;
};

// The kit's own file reading (POSIX), used when no callbacks are installed.
FileCallbacks OwnFileCallbacks();
Result OpenSharedFile(const FileCallbacks& callbacks, int blockAlign, const char* name, SharedFile** file);
void RetainSharedFile(SharedFile& file);
void ReleaseSharedFile(SharedFile* file);

// Bytes read in order, with seeks, from a window of some larger whole.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    std::uint64_t Size() const { return m_Size; }
    std::uint64_t Tell() const { return m_Position; }
    bool Failed() const { return m_Failed; }
    // False beyond the end (the position stays).
    bool Seek(std::uint64_t position);
    // Up to `bytes` from Tell() on, fewer at the end; false when the reading
    // failed (and from then on).
    bool Read(void* out, std::size_t bytes, std::size_t& got);
    // Exactly `bytes`, or false.
    bool ReadAll(void* out, std::size_t bytes);

protected:
    explicit ByteSource(std::uint64_t size) : m_Size(size) {}
    virtual bool ReadAt(std::uint64_t position, unsigned char* out, std::size_t bytes) = 0;

    std::uint64_t m_Size;
    std::uint64_t m_Position = 0;
    bool m_Failed = false;
};

class MemorySource final : public ByteSource
{
public:
    MemorySource(const unsigned char* data, std::uint64_t size) : ByteSource(size), m_Data(data) {}

private:
    bool ReadAt(std::uint64_t position, unsigned char* out, std::size_t bytes) override;
    const unsigned char* m_Data;
};

// The window [base, base + size) of a file, read through a buffer of
// `bufferBytes` (MEMORY_STREAM_FILE, rounded up to the block alignment).
class FileWindowSource final : public ByteSource
{
public:
    // Retains the file; false from Valid() when the buffer was refused.
    FileWindowSource(SharedFile& file, std::uint64_t base, std::uint64_t size, std::uint32_t bufferBytes);
    ~FileWindowSource() override;
    bool Valid() const { return m_Buffer != nullptr; }

private:
    bool ReadAt(std::uint64_t position, unsigned char* out, std::size_t bytes) override;
    bool Fill(std::uint64_t absolute);

    SharedFile& m_File;
    std::uint64_t m_Base;
    unsigned char* m_Buffer = nullptr;
    std::uint32_t m_Capacity = 0;
    std::uint64_t m_BufferStart = 0;  // absolute file position of m_Buffer[0]
    std::uint32_t m_BufferFill = 0;
};

// --- decoders -------------------------------------------------------------------------

int BytesPerSample(SoundFormat format);
// samples values of `format` as floats (8-bit signed, the others little-endian).
void ConvertToFloat(const unsigned char* in, SoundFormat format, std::size_t samples, float* out);

// Frames of one encoded stream, in order from a position.
class Decoder
{
public:
    virtual ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    const StreamLayout& Layout() const { return m_Layout; }
    std::uint64_t Position() const { return m_Position; }
    bool Failed() const { return m_Failed; }
    // Up to `frames` frames in the layout's format from Position() on: fewer at
    // the end of the layout's frames or where the data is bad (then Failed()).
    virtual std::uint32_t Read(unsigned char* out, std::uint32_t frames) = 0;
    virtual bool Seek(std::uint64_t frame) = 0;
    // Whether the stream holds the frames its headers promise (its last one
    // decodes); the decoder is at frame 0 again afterwards.
    virtual bool HasAllFrames() { return true; }
    // The same as floats.
    std::uint32_t ReadFloat(float* out, std::uint32_t frames);
    // Up to `frames` floats from frame `first` on. The last frames decoded
    // this way are kept, so that reading a little behind Position() again
    // (what a rate converter leaves unused of a block's input) costs no
    // seek; anything else seeks.
    std::uint32_t ReadFloatAt(std::uint64_t first, float* out, std::uint32_t frames);

protected:
    Decoder(ByteSource* source, const StreamLayout& layout) : m_Source(source), m_Layout(layout) {}

    ByteSource* m_Source;  // owned
    StreamLayout m_Layout;
    std::uint64_t m_Position = 0;
    bool m_Failed = false;
    unsigned char* m_Scratch = nullptr;  // ReadFloat's native frames (MEMORY_STREAM_DECODE)

private:
    void Remember(const float* frames, std::uint32_t count);

    float* m_History = nullptr;  // frames [m_Position - m_HistoryFrames, m_Position), at frame % capacity
    std::uint32_t m_HistoryFrames = 0;
};

// Opens a decoder of `codec` over `source`, which the decoder owns from then
// on (destroyed here on failure). For Codec::Pcm `layout` says where the
// frames are; for the others the stream's headers fill it.
Result OpenDecoder(Codec codec, ByteSource* source, StreamLayout& layout, Decoder** decoder);
void DestroyDecoder(Decoder* decoder);

// A WAV's header: the data chunk's place, format, channels, rate and frames.
Result ReadWavHeader(ByteSource& source, StreamLayout& layout);

// --- opening --------------------------------------------------------------------------

// Everything an open needs, copied from the system when createSound is
// called, so that the open can run without the lock (or on the loader
// thread).
struct OpenRequest
{
    FileCallbacks files;
    int blockAlign = kDefaultFileBlockAlign;
    int maxInputChannels = kMaxChannelCount;
    Mode mode = MODE_DEFAULT;
    CreateSoundExInfo info = {};
    const char* name = nullptr;             // a file's name, or
    const unsigned char* memory = nullptr;  // the bytes of OPENMEMORY
    std::uint32_t memoryBytes = 0;
};

// Builds the sound (and its sub-sounds) the request describes, not yet
// registered; null with the result on failure.
Result BuildSound(const OpenRequest& request, SoundImpl** sound);
// Registers a built sound and its sub-sounds (the lock is held); on failure
// nothing is registered.
Result RegisterSound(SystemImpl& system, SoundImpl& sound);
// Frees a sound's content (sub-sounds, data, file) and, when it is
// registered, its sub-sounds' table entries; the record itself stays.
void FreeSoundData(SystemImpl* system, SoundImpl& sound);

// A channel's decoder for a compressed sample or a stream (lock held).
Result CreateChannelDecoder(const SystemImpl& system, const SoundImpl& sound, Decoder** decoder);

// Queues a non-blocking open of the registered, loading `sound`; the request
// is copied (its name and bytes too).
Result QueueOpen(SystemImpl& system, Sound* sound, const OpenRequest& request);
}  // namespace AudioKit::Internal
