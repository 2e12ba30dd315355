// The sound-file readers. Sections: opening by extension; the WAV reader
// (header, chunk walk, reading); the Ogg Vorbis reader over libvorbisfile.
#include "Game/App/Audio/AudioFileReader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/WavFormat.h"
#include "Platform/Quarn/IO/File.h"
#include "Platform/Quarn/IO/FileStream.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
namespace T = ToolkitTexts;

namespace
{

// Throws on every call, so a check can call it and go on in straight-line code without an else
// branch.
[[noreturn]] void Refuse(const char* message)
{
    quarn::Throw<ToolkitException>(message);
}

// Takes the last dot only if it lies in the file name, not in a folder: "a.b/Song.WAV" gives
// ".wav", while "a.b/song" has its dot at 1 and its name at 4 and gives an empty string. The dot
// stays in the result.
std::string LowerExtension(const std::string& path)
{
    std::size_t nameStart = path.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return std::string();
    std::string extension = path.substr(dot);
    // tolower is undefined for negative values other than EOF, so bytes of non-ASCII names go
    // through unsigned char first.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

void CheckExtension(const std::string& extension)
{
    if (extension != T::kWavExtension && extension != T::kOggExtension)
        quarn::Throw<ToolkitException>(std::string(T::kUnsupportedExtension) + extension);
}

// Index-checked float writes into a caller's buffer.
void CheckRoom(const quarn::Array<float>& buffer, std::int64_t offset, std::int64_t count)
{
    // count is in samples, not frames. The sum is done in 64 bits so a large offset cannot wrap:
    // with 8 floats, offset 4 and count 4 pass, count 5 throws. A count of 0 passes whatever the
    // offset.
    if (count > 0 && (offset < 0 || offset + count > buffer.Length()))
        quarn::Throw<quarn::IndexOutOfRangeException>();
}

}  // namespace

// ---- Opening ---------------------------------------------------------------------

bool AudioFileReader::IsSupportedExtension(Ref<quarn::String> extension)
{
    // The text is treated as the end of a file name, so the dot is required: ".WAV" matches, but
    // "wav" becomes "xwav", which has no extension.
    std::string text = LowerExtension("x" + extension->ToUtf8());
    return text == T::kWavExtension || text == T::kOggExtension;
}

Ref<AudioFileReader> AudioFileReader::Open(Ref<quarn::String> filePath)
{
    std::string text = filePath->ToUtf8();
    std::string extension = LowerExtension(text);
    // Checked before the file is looked for, so a missing file with an unsupported extension is
    // reported for its extension.
    CheckExtension(extension);
    if (!quarn::File::Exists(filePath))
        quarn::Throw<ToolkitException>(std::string(T::kAudioFileMissing) + text);
    if (extension == T::kWavExtension)
        return quarn::New<WavFileReader>(filePath);
    // The Ogg reader takes only a stream, so the file is opened here and must be closed here if
    // the constructor throws; no reader exists then to do it.
    auto stream = quarn::New<quarn::FileStream>(filePath, quarn::FileMode::Open, quarn::FileAccess::Read);
    Ref<AudioFileReader> reader;
    try
    {
        reader = quarn::New<OggFileReader>(stream);
    }
    catch (...)
    {
        stream->Dispose();
        throw;
    }
    // The stream constructor leaves path unset, and get_Name would be empty without this.
    reader->path = filePath;
    return reader;
}

Ref<AudioFileReader> AudioFileReader::Open(Ref<quarn::Stream> stream, Ref<quarn::String> extension)
{
    std::string text = LowerExtension("x" + extension->ToUtf8());
    CheckExtension(text);
    if (text == T::kWavExtension)
        return quarn::New<WavFileReader>(stream);
    return quarn::New<OggFileReader>(stream);
}

Ref<quarn::String> AudioFileReader::get_Name() const
{
    if (!path)
        return quarn::Str("");
    std::string text = path->ToUtf8();
    std::size_t slash = text.find_last_of("/\\");
    return quarn::Str(slash == std::string::npos ? text : text.substr(slash + 1));
}

// ---- WAV reader --------------------------------------------------------------------

WavFileReader::WavFileReader(Ref<quarn::String> filePath)
    : stream(quarn::New<quarn::FileStream>(filePath, quarn::FileMode::Open, quarn::FileAccess::Read))
{
    path = filePath;
    // C++ runs no destructor for an object whose constructor throws, so a refused header has to
    // release the file here.
    try
    {
        ReadHeader();
    }
    catch (...)
    {
        stream->Dispose();
        throw;
    }
}

WavFileReader::WavFileReader(Ref<quarn::Stream> source) : stream(source)
{
    ReadHeader();
}

namespace
{

// Little-endian fields of the header; a file that ends first is refused.
class HeaderBytes
{
public:
    explicit HeaderBytes(quarn::Stream& stream) : m_Stream(stream) {}

    bool Tag(const char* expected)
    {
        std::uint8_t tag[4];
        Fill(tag, 4);
        return std::memcmp(tag, expected, 4) == 0;
    }
    std::string AnyTag()
    {
        std::uint8_t tag[4];
        Fill(tag, 4);
        return std::string(reinterpret_cast<const char*>(tag), 4);
    }
    // Built byte by byte, so the result does not depend on the machine's byte order: 44 AC 00 00
    // (hex) gives 44100.
    std::uint32_t U32()
    {
        std::uint8_t b[4];
        Fill(b, 4);
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    }
    std::uint16_t U16()
    {
        std::uint8_t b[2];
        Fill(b, 2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }

private:
    void Fill(std::uint8_t* into, std::int32_t count)
    {
        if (m_Stream.Read(std::span<std::uint8_t>(into, static_cast<std::size_t>(count))) != count)
            Refuse(T::kWavTruncated);
    }
    quarn::Stream& m_Stream;
};

}  // namespace

// Reads strictly forward, so even unused fields must be read to reach the next one. It returns
// with the stream at the first data byte, which lets ReadSamples start without a Seek. Offsets
// count from the stream's start: 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of chunk
// header give the initial dataStart of 44.
void WavFileReader::ReadHeader()
{
    HeaderBytes in(*stream);
    if (!in.Tag("RIFF"))
        Refuse(T::kWavNoRiff);
    in.U32();
    if (!in.Tag("WAVE"))
        Refuse(T::kWavNoWave);
    if (!in.Tag("fmt "))
        Refuse(T::kWavNoFormat);
    std::uint32_t formatSize = in.U32();
    if (formatSize != 16 && formatSize != 18)
        Refuse(T::kWavFormatSize);
    if (in.U16() != 1)
        Refuse(T::kWavNotPcm);
    channels = in.U16();
    if (channels < 1 || channels > MaxChannels)
        Refuse(T::kWavChannels);
    // Capped before the cast, as a rate above the int32 maximum would otherwise turn negative.
    sampleRate = static_cast<std::int32_t>(std::min<std::uint32_t>(in.U32(), std::numeric_limits<std::int32_t>::max()));
    in.U32();
    blockAlign = in.U16();
    // The bit depth stands left of the ||, so its two bytes are consumed in every case. Stereo
    // needs a block align of 4; 0 is let through, and later divisions by blockAlign must guard
    // against it.
    if (in.U16() != 16 || (blockAlign != 0 && blockAlign != channels * 2))
        Refuse(T::kWavNot16Bit);
    if (formatSize == 18)
    {
        // The longer format chunk has two more bytes; they are ignored, but move the first
        // possible data position from 44 to 46.
        in.U16();
        dataStart += 2;
    }
    const std::int64_t fileLength = stream->get_Length();
    // Position of the current chunk's content, just after its 8-byte header. It must advance in
    // step with the stream.
    std::int64_t start = dataStart;
    for (;;)
    {
        std::string id = in.AnyTag();
        std::int64_t size = in.U32();
        if (id == "data")
        {
            // A file cut inside its data: the frames that are there are
            // read, never bytes past the end (nor counted in the length).
            if (start + size > fileLength)
            {
                OmbraEngine::Debug::LogWarning(quarn::Str(T::kWavDataPastEnd));
                // Example: data at 44 claims 1000 bytes in a file of 147 with block align 4. 103
                // bytes remain, cut to 100, which gives 25 frames.
                size = std::max<std::int64_t>(0, fileLength - start);
                if (blockAlign > 0)
                    size -= size % blockAlign;
            }
            dataStart = static_cast<std::int32_t>(start);
            end = static_cast<std::int32_t>(start + size);
            frameCount = blockAlign == 0 ? 0 : static_cast<std::int32_t>(size / blockAlign);
            return;
        }
        // A chunk of odd size is followed by a pad byte.
        const std::int64_t padded = size + (size & 1);
        // Moves over the content and the next chunk's header: a 5-byte chunk at 44 is padded to 6,
        // so the next content starts at 58. The stream itself seeks only the 6 bytes, as the loop
        // reads the header.
        start += padded + 8;
        if (start + 8 > fileLength)
            Refuse(T::kWavNoData);
        stream->Seek(padded, quarn::SeekOrigin::Current);
    }
}

// Derived from the stream's byte position, with no counter of its own: with data at 44 and 4-byte
// frames, byte 84 is frame 10.
std::int32_t WavFileReader::get_Position()
{
    if (blockAlign == 0)
        return 0;
    return static_cast<std::int32_t>((stream->get_Position() - dataStart) / blockAlign);
}

void WavFileReader::Seek(std::int32_t frame)
{
    // Widened before multiplying so the byte offset is not computed in 32 bits. The limit at the
    // data's end is applied by ReadSamples.
    stream->set_Position(std::int64_t{dataStart} + std::int64_t{frame} * blockAlign);
}

std::int32_t WavFileReader::ReadSamples(Ref<quarn::Array<float>> buffer, std::int32_t offset, std::int32_t frames)
{
    quarn::Array<float>& out = *buffer;
    if (blockAlign == 0 || frames <= 0)
        return 0;
    // Bytes to read, limited by the end of the data rather than of the file, so chunks after the
    // data are never taken for samples.
    std::int64_t wanted = std::min<std::int64_t>(std::int64_t{frames} * blockAlign, end - stream->get_Position());
    if (wanted <= 0)
        return 0;
    // Two bytes make one float. Checking ahead of the first read means a refused call leaves both
    // the buffer and the stream position as they were.
    CheckRoom(out, offset, wanted / 2);
    if (!bytes)
        bytes = quarn::Array<std::uint8_t>::New(kByteBufferSize);
    std::int64_t handled = 0;
    std::int64_t at = offset;
    // 10000 stereo frames are 40000 bytes, read as 32768 and then 7232. The buffer size is even,
    // so a full round never splits a sample.
    while (handled < wanted)
    {
        auto ask = static_cast<std::int32_t>(std::min<std::int64_t>(wanted - handled, kByteBufferSize));
        std::int32_t got = stream->Read(std::span<std::uint8_t>(bytes->Data(), static_cast<std::size_t>(ask)));
        const std::uint8_t* b = bytes->Data();
        for (std::int32_t i = 0; i + 1 < got; i += 2, ++at)
        {
            // The cast to int16 restores the sign: bytes 00 80 (hex) are 32768 as an int and
            // become -32768.
            auto sample = static_cast<std::int16_t>(b[i] | b[i + 1] << 8);
            out.Data()[at] = static_cast<float>(sample) / WavFormat::MaxSample;
        }
        handled += got;
        if (got < ask)
            break;
    }
    return static_cast<std::int32_t>(handled / blockAlign);
}

void WavFileReader::Dispose()
{
    if (disposed)
        return;
    disposed = true;
    stream->Dispose();
}

// ---- Ogg Vorbis reader ---------------------------------------------------------------

struct OggDecoderState
{
    OggVorbis_File file{};
    // True while file holds decoder state that ov_clear must release; the reader's methods also
    // use it to tell whether they may decode.
    bool open = false;
};

namespace
{

// libvorbisfile's I/O over a managed stream; the data source is the reader's
// stream, which the reader keeps alive.
quarn::Stream& StreamOf(void* source)
{
    return *static_cast<quarn::Stream*>(source);
}

// Follows fread: the result counts items of the given size, not bytes. It loops because a stream
// may return less than asked before its end. The early return for 0 also keeps the division by
// size valid.
std::size_t ReadCallback(void* into, std::size_t size, std::size_t count, void* source)
{
    std::size_t total = size * count;
    if (total == 0)
        return 0;
    try
    {
        std::size_t done = 0;
        while (done < total)
        {
            std::size_t part = std::min<std::size_t>(total - done, std::numeric_limits<std::int32_t>::max());
            std::int32_t got =
                StreamOf(source).Read(std::span<std::uint8_t>(static_cast<std::uint8_t*>(into) + done, part));
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done / size;
    }
    catch (...)
    {
        // No exception may unwind through the C library's frames, so a failed read is reported as
        // no data.
        return 0;
    }
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    try
    {
        quarn::SeekOrigin origin = whence == SEEK_SET   ? quarn::SeekOrigin::Begin
                                   : whence == SEEK_CUR ? quarn::SeekOrigin::Current
                                                        : quarn::SeekOrigin::End;
        StreamOf(source).Seek(offset, origin);
        return 0;
    }
    catch (...)
    {
        // libvorbisfile takes -1 as a stream that cannot seek. ov_pcm_total then returns a
        // negative value, and the constructor refuses the stream.
        return -1;
    }
}

long TellCallback(void* source)
{
    try
    {
        return static_cast<long>(StreamOf(source).get_Position());
    }
    catch (...)
    {
        return -1;
    }
}

}  // namespace

OggFileReader::OggFileReader(Ref<quarn::Stream> source) : stream(source), decoder(std::make_unique<OggDecoderState>())
{
    // The reader closes the stream itself (Dispose), so the decoder gets no
    // close callback.
    ov_callbacks callbacks{&ReadCallback, &SeekCallback, nullptr, &TellCallback};
    // The callbacks get this pointer back as void* and cast it to quarn::Stream*, so it must be
    // passed as exactly that type.
    if (ov_open_callbacks(stream.Get(), &decoder->file, nullptr, 0, callbacks) != 0)
        Refuse(T::kOggNotVorbis);
    decoder->open = true;
    vorbis_info* info = ov_info(&decoder->file, -1);
    ogg_int64_t total = ov_pcm_total(&decoder->file, -1);
    if (info == nullptr || total < 0 || total > std::numeric_limits<std::int32_t>::max())
    {
        // The destructor will not run once the constructor throws, so the opened decoder has to be
        // cleared before refusing.
        Dispose();
        Refuse(T::kOggNotVorbis);
    }
    if (info->channels < 1 || info->channels > MaxChannels)
    {
        Dispose();
        Refuse(T::kWavChannels);
    }
    channels = info->channels;
    sampleRate = static_cast<std::int32_t>(info->rate);
    frameCount = static_cast<std::int32_t>(total);
}

OggFileReader::~OggFileReader()
{
    // After Dispose the flag is false, which keeps ov_clear from running twice.
    if (decoder && decoder->open)
        ov_clear(&decoder->file);
}

std::int32_t OggFileReader::get_Position()
{
    if (!decoder->open)
        quarn::Throw<quarn::ObjectDisposedException>();
    return static_cast<std::int32_t>(ov_pcm_tell(&decoder->file));
}

void OggFileReader::Seek(std::int32_t frame)
{
    if (!decoder->open)
        quarn::Throw<quarn::ObjectDisposedException>();
    ov_pcm_seek(&decoder->file, frame);
}

std::int32_t OggFileReader::ReadSamples(Ref<quarn::Array<float>> buffer, std::int32_t offset, std::int32_t frames)
{
    quarn::Array<float>& out = *buffer;
    if (!decoder->open)
        quarn::Throw<quarn::ObjectDisposedException>();
    // At frame 900 of 1000, a request for 256 becomes 100, so the room check below covers only
    // what can be delivered.
    frames = std::min(frames, frameCount - get_Position());
    if (frames <= 0)
        return 0;
    CheckRoom(out, offset, std::int64_t{frames} * channels);
    std::int32_t done = 0;
    int section = 0;
    while (done < frames)
    {
        float** pcm = nullptr;
        // Usually gives fewer frames than asked, hence the loop. pcm points to the decoder's own
        // arrays, one per channel, valid only until the next call, so they are copied out at once.
        long got = ov_read_float(&decoder->file, &pcm, frames - done, &section);
        // A gap in the data is not the end; decoding resumes after it. Other negative results end
        // the loop, and the frames so far are returned.
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        float* at = out.Data() + offset + std::int64_t{done} * channels;
        // Turns separate channel arrays into interleaved frames: for stereo, left 0, right 0, left
        // 1, right 1.
        for (long f = 0; f < got; ++f)
            for (std::int32_t c = 0; c < channels; ++c)
                *at++ = pcm[c][f];
        done += static_cast<std::int32_t>(got);
    }
    return done;
}

void OggFileReader::Dispose()
{
    if (disposed)
        return;
    disposed = true;
    // The decoder holds a raw pointer to the stream, so it is cleared first. With open false,
    // later position, seek and read calls throw ObjectDisposedException.
    if (decoder->open)
    {
        ov_clear(&decoder->file);
        decoder->open = false;
    }
    stream->Dispose();
}

}  // namespace Game

QUARN_DEFINE(Game::AudioFileReader);
QUARN_DEFINE(Game::WavFileReader);
QUARN_DEFINE(Game::OggFileReader);
