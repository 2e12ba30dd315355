// The decoders: PCM (raw data and a WAV's data chunk), Ogg Vorbis through
// libvorbisfile's callbacks, FLAC through libFLAC's stream decoder; and the
// WAV header reader.
//
// Sections: sample formats · the decoder base · PCM · WAV header · Vorbis ·
// FLAC · opening.

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <FLAC/stream_decoder.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "Platform/AudioKit/SoundFiles.h"

namespace AudioKit::Internal
{
// Samples are kept and written little-endian, as the host's own ints.
static_assert(std::endian::native == std::endian::little);

namespace
{
// ReadFloat converts this many frames at a time.
constexpr std::uint32_t kScratchFrames = 1024;
// ReadFloatAt keeps the last frames it decoded: more than a rate converter
// leaves unused of one block's input.
constexpr std::uint32_t kHistoryFrames = 4096;

// Callers holding a wider rate cut it to kMaxSoundRate + 1 before the cast to int, so an oversized
// rate is still refused here instead of wrapping into range.
bool ValidLayout(int channels, int rate)
{
    return channels >= 1 && channels <= kMaxChannelCount && rate >= 1 && rate <= kMaxSoundRate;
}
}  // namespace

// --- sample formats ---

int BytesPerSample(SoundFormat format)
{
    // Zero marks a format without a fixed sample size. OpenDecoder refuses such a layout for PCM,
    // which keeps frameBytes in PcmDecoder::Read from being a zero divisor.
    switch (format)
    {
    case SOUND_FORMAT_PCM8: return 1;
    case SOUND_FORMAT_PCM16: return 2;
    case SOUND_FORMAT_PCM24: return 3;
    case SOUND_FORMAT_PCM32:
    case SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
    }
}

void ConvertToFloat(const unsigned char* in, SoundFormat format, std::size_t samples, float* out)
{
    // Integer samples are divided by the size of their negative full scale, so the results run
    // from -1.0 to just under 1.0: in 8 bits, -128 gives -1.0 and 127 gives 0.992. An unknown
    // format gives silence.
    switch (format)
    {
    case SOUND_FORMAT_PCM8:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = float(static_cast<signed char>(in[i])) * (1.0f / 128.0f);
        break;
    case SOUND_FORMAT_PCM16:
        for (std::size_t i = 0; i < samples; ++i)
        {
            // The bytes are copied out because the input pointer carries no promise of alignment
            // for a 16-bit read.
            std::int16_t value;
            std::memcpy(&value, in + 2 * i, 2);
            out[i] = float(value) * (1.0f / 32768.0f);
        }
        break;
    case SOUND_FORMAT_PCM24:
        for (std::size_t i = 0; i < samples; ++i)
        {
            const unsigned char* b = in + 3 * i;
            // The three bytes fill the top of a 32-bit word, and the signed shift down by 8
            // extends the sign. Bytes 00 00 80 become 0x80000000, then -8388608, which scales to
            // -1.0.
            const std::int32_t value =
                std::int32_t(std::uint32_t(b[0]) << 8 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 24) >> 8;
            out[i] = float(value) * (1.0f / 8388608.0f);
        }
        break;
    case SOUND_FORMAT_PCM32:
        for (std::size_t i = 0; i < samples; ++i)
        {
            std::int32_t value;
            std::memcpy(&value, in + 4 * i, 4);
            // Scaling in double is exact, so the value is rounded just once, at the cast to float.
            out[i] = float(double(value) * (1.0 / 2147483648.0));
        }
        break;
    case SOUND_FORMAT_PCMFLOAT: std::memcpy(out, in, sizeof(float) * samples); break;
    default: std::memset(out, 0, sizeof(float) * samples); break;
    }
}

// --- the decoder base ---

Decoder::~Decoder()
{
    // Derived destructors run before this one, so the Vorbis and FLAC library objects are closed
    // while m_Source still exists. The decoder owns its source and deletes it here.
    KitFree(m_Scratch, MEMORY_STREAM_DECODE);
    KitFree(m_History, MEMORY_STREAM_DECODE);
    KitDelete(m_Source);
}

// Copies frames just decoded into a ring where frame n lives in slot n % kHistoryFrames. Call it
// after the read has moved m_Position, since the frame numbers are counted back from there. With
// m_Position 5000 and count 1000, writing starts at frame 4000: 96 frames fill slots 4000 to 4095,
// then 904 go in from slot 0.
void Decoder::Remember(const float* frames, std::uint32_t count)
{
    // The ring is allocated on first use. Without memory m_HistoryFrames is not raised, so a step
    // back goes through Seek instead of the ring.
    if (!m_History)
        m_History = static_cast<float*>(
            KitAlloc(sizeof(float) * kHistoryFrames * std::size_t(m_Layout.channels), MEMORY_STREAM_DECODE));
    if (!m_History)
        return;
    // The frames end at m_Position; only the last kHistoryFrames matter.
    const std::size_t width = std::size_t(m_Layout.channels);
    const std::uint32_t kept = std::min(count, kHistoryFrames);
    const float* from = frames + std::size_t(count - kept) * width;
    std::uint64_t frame = m_Position - kept;
    for (std::uint32_t done = 0; done < kept;)
    {
        const std::uint32_t slot = std::uint32_t(frame % kHistoryFrames);
        const std::uint32_t run = std::min(kept - done, kHistoryFrames - slot);
        std::memcpy(m_History + std::size_t(slot) * width, from + std::size_t(done) * width,
                    sizeof(float) * run * width);
        done += run;
        frame += run;
    }
    // Counts the unbroken run of frames that ends at m_Position, capped at the ring's size. The
    // sum is made in 64 bits so that a large count can't wrap.
    m_HistoryFrames = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(m_HistoryFrames) + count, kHistoryFrames));
}

// Reads from any frame, using the ring for a short step back and the decoder for the rest. With
// m_Position 1000, 1000 frames of history, first 900 and 300 wanted, 100 come from the ring and
// 200 are decoded. The ring matches m_Position only while reads and jumps go through here, because
// Read and Seek don't update it. A short count means the end or a failure.
std::uint32_t Decoder::ReadFloatAt(std::uint64_t first, float* out, std::uint32_t frames)
{
    const std::size_t width = std::size_t(m_Layout.channels);
    std::uint32_t done = 0;
    if (first < m_Position && m_Position - first <= m_HistoryFrames)
    {
        const std::uint32_t cached = std::uint32_t(std::min<std::uint64_t>(frames, m_Position - first));
        for (std::uint32_t i = 0; i < cached;)
        {
            const std::uint32_t slot = std::uint32_t((first + i) % kHistoryFrames);
            const std::uint32_t run = std::min(cached - i, kHistoryFrames - slot);
            std::memcpy(out + std::size_t(i) * width, m_History + std::size_t(slot) * width,
                        sizeof(float) * run * width);
            i += run;
        }
        done = cached;
    }
    else if (first != m_Position)
    {
        // After a jump the new frames no longer join up with those in the ring. The count is
        // dropped before the seek, so a failed seek leaves no history that could be taken for
        // valid either.
        m_HistoryFrames = 0;
        if (!Seek(first))
            return 0;
    }
    if (done < frames)
    {
        float* target = out + std::size_t(done) * width;
        // The decoder already stands at the first missing frame: either the ring supplied
        // everything up to m_Position, or the seek landed on it, or the read simply continues.
        const std::uint32_t got = ReadFloat(target, frames - done);
        Remember(target, got);
        done += got;
    }
    return done;
}

// Reads through the virtual Read and converts in blocks of kScratchFrames: 2500 frames go as 1024,
// 1024 and 452. The scratch buffer is sized once from m_Layout, so format and channel count must
// not change after the first call.
std::uint32_t Decoder::ReadFloat(float* out, std::uint32_t frames)
{
    // Float output needs no conversion, so the decoder writes straight into the caller's buffer.
    if (m_Layout.format == SOUND_FORMAT_PCMFLOAT)
        return Read(reinterpret_cast<unsigned char*>(out), frames);
    const std::size_t frameBytes = std::size_t(BytesPerSample(m_Layout.format)) * std::size_t(m_Layout.channels);
    if (!m_Scratch)
        m_Scratch = static_cast<unsigned char*>(KitAlloc(frameBytes * kScratchFrames, MEMORY_STREAM_DECODE));
    if (!m_Scratch)
        return 0;
    std::uint32_t done = 0;
    while (done < frames)
    {
        const std::uint32_t wanted = std::min(frames - done, kScratchFrames);
        const std::uint32_t got = Read(m_Scratch, wanted);
        ConvertToFloat(m_Scratch, m_Layout.format, std::size_t(got) * std::size_t(m_Layout.channels),
                       out + std::size_t(done) * std::size_t(m_Layout.channels));
        done += got;
        // A short block means the end or a failure. The frames it did give are converted and
        // counted before the loop stops.
        if (got < wanted)
            break;
    }
    return done;
}

namespace
{
// --- PCM ---

class PcmDecoder final : public Decoder
{
public:
    PcmDecoder(ByteSource* source, const StreamLayout& layout) : Decoder(source, layout) {}

    // Finds the byte position from m_Position on each call, so Seek needs no file access. A
    // failure is lasting here: Seek doesn't clear m_Failed, and later reads give 0.
    std::uint32_t Read(unsigned char* out, std::uint32_t frames) override
    {
        if (m_Failed || m_Position >= m_Layout.frames)
            return 0;
        const std::uint64_t frameBytes =
            std::uint64_t(BytesPerSample(m_Layout.format)) * std::uint64_t(m_Layout.channels);
        const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(frames, m_Layout.frames - m_Position));
        const std::uint64_t at = m_Layout.dataOffset + m_Position * frameBytes;
        // The source is moved only when it isn't already in place, so reading straight on costs no
        // seeks.
        if (m_Source->Tell() != at && !m_Source->Seek(at))
        {
            m_Failed = true;
            return 0;
        }
        std::size_t got = 0;
        if (!m_Source->Read(out, std::size_t(count * frameBytes), got))
            m_Failed = true;
        // Only whole frames count. If 10 bytes arrive of 4-byte frames, 2 frames are returned and
        // the last 2 bytes are ignored. Coming up short of the layout's length marks the decoder
        // failed, but the whole frames are still handed out.
        const std::uint32_t whole = std::uint32_t(got / frameBytes);
        if (whole < count)
            m_Failed = true;
        // Flipping the top bit turns unsigned 8-bit samples into the signed ones ConvertToFloat
        // expects: 0x80, the unsigned midpoint, becomes 0, 0x00 becomes -128 and 0xFF becomes 127.
        if (m_Layout.unsignedBytes)
            for (std::size_t i = 0; i < std::size_t(whole * frameBytes); ++i)
                out[i] ^= 0x80;
        m_Position += whole;
        return whole;
    }

    bool Seek(std::uint64_t frame) override
    {
        // The end itself is a valid target, after which Read returns 0.
        if (m_Failed || frame > m_Layout.frames)
            return false;
        m_Position = frame;
        return true;
    }
};

// --- Vorbis ---

size_t VorbisRead(void* ptr, size_t size, size_t count, void* datasource)
{
    ByteSource& source = *static_cast<ByteSource*>(datasource);
    // Follows fread: the result counts items, not bytes. The division check refuses a product that
    // would overflow size_t.
    if (size == 0 || count > SIZE_MAX / size)
        return 0;
    std::size_t got = 0;
    if (!source.Read(ptr, size * count, got))
    {
        // vorbisfile takes a return of 0 for the end of the data unless errno is set, so this is
        // what tells it that the read failed.
        errno = EIO;
        return 0;
    }
    return got / size;
}

int VorbisSeek(void* datasource, ogg_int64_t offset, int whence)
{
    // Follows fseek: 0 on success, -1 on failure. Targets before the start or past the end are
    // refused before the sum is made: with 1000 bytes, SEEK_END and -200 lead to 800, while
    // SEEK_END and +1 fail.
    ByteSource& source = *static_cast<ByteSource*>(datasource);
    std::int64_t origin = 0;
    if (whence == SEEK_CUR)
        origin = std::int64_t(source.Tell());
    else if (whence == SEEK_END)
        origin = std::int64_t(source.Size());
    else if (whence != SEEK_SET)
        return -1;
    if ((offset < 0 && -offset > origin) || (offset > 0 && offset > std::int64_t(source.Size()) - origin))
        return -1;
    return source.Seek(std::uint64_t(origin + offset)) ? 0 : -1;
}

long VorbisTell(void* datasource)
{
    return long(static_cast<ByteSource*>(datasource)->Tell());
}

class VorbisDecoder final : public Decoder
{
public:
    VorbisDecoder(ByteSource* source, const StreamLayout& layout) : Decoder(source, layout) {}
    ~VorbisDecoder() override
    {
        // vorbisfile cleans up its own state when opening fails, so ov_clear is due only after a
        // successful open.
        if (m_Open)
            ov_clear(&m_File);
    }

    // The caller's layout is written only once every check has passed, so a failure leaves it as
    // it was.
    Result Open(StreamLayout& layout)
    {
        // The close callback is null because the source belongs to the decoder base, which deletes
        // it after ov_clear.
        const ov_callbacks callbacks = {VorbisRead, VorbisSeek, nullptr, VorbisTell};
        const int opened = ov_open_callbacks(m_Source, &m_File, nullptr, 0, callbacks);
        // Not Vorbis is another codec in Ogg, unless the search for its
        // headers ran into the end of the bytes: then they are cut short.
        if (opened != 0)
            return opened == OV_ENOTVORBIS && m_Source->Tell() < m_Source->Size() ? ERR_FORMAT : ERR_FILE_BAD;
        m_Open = true;
        // Chained streams play as one only when every link has one layout.
        const long links = ov_streams(&m_File);
        // This pointer is to the first link's own info, which the later links are compared with.
        // The rate is a long, so it is cut before the cast for ValidLayout.
        const vorbis_info* first = ov_info(&m_File, 0);
        if (!first || links < 1 || !ValidLayout(first->channels, int(std::min<long>(first->rate, kMaxSoundRate + 1))))
            return ERR_FORMAT;
        for (long link = 1; link < links; ++link)
        {
            const vorbis_info* info = ov_info(&m_File, int(link));
            if (!info || info->channels != first->channels || info->rate != first->rate)
                return ERR_FORMAT;
        }
        // Link -1 asks for the sum over all links, so m_Position runs through a chained stream
        // without restarting.
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        if (total < 0)
            return ERR_FILE_BAD;
        layout.codec = Codec::Vorbis;
        layout.format = SOUND_FORMAT_PCMFLOAT;
        layout.channels = first->channels;
        layout.rate = int(first->rate);
        layout.frames = std::uint64_t(total);
        m_Layout = layout;
        return OK;
    }

    // Fills the caller's buffer with interleaved floats, asking for at most 4096 frames at a time,
    // since one call may return fewer than asked. It never goes past the length found in Open.
    std::uint32_t Read(unsigned char* out, std::uint32_t frames) override
    {
        float* target = reinterpret_cast<float*>(out);
        const int channels = m_Layout.channels;
        std::uint32_t done = 0;
        // A hole (a lost page) is skipped; a stream that gives only holes ends.
        int holes = 0;
        while (!m_Failed && done < frames && m_Position < m_Layout.frames)
        {
            const std::uint64_t wanted = std::min<std::uint64_t>(frames - done, m_Layout.frames - m_Position);
            float** pcm = nullptr;
            int link = 0;
            const long got = ov_read_float(&m_File, &pcm, int(std::min<std::uint64_t>(wanted, 4096)), &link);
            // OV_HOLE is negative too, so the 64th one in a single call falls through to the
            // failure below. Good frames in between don't reset the count.
            if (got == OV_HOLE && ++holes < 64)
                continue;
            if (got <= 0)
            {
                // Zero is a plain end of stream and sets no failure; a negative value is an error,
                // and stops reads until a seek succeeds.
                m_Failed = got < 0;
                break;
            }
            const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(got), wanted));
            // vorbisfile gives one array per channel, which are woven into frames here. In stereo,
            // channel 1 of frame 5 goes to index 5 * 2 + 1 = 11.
            for (std::uint32_t i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    target[std::size_t(done + i) * std::size_t(channels) + std::size_t(c)] = pcm[c][i];
            done += count;
            m_Position += count;
        }
        return done;
    }

    bool Seek(std::uint64_t frame) override
    {
        if (frame > m_Layout.frames)
            return false;
        // The end is noted without moving vorbisfile, since Read checks m_Position first. Any
        // later seek to an earlier frame puts the library back in step.
        if (frame == m_Layout.frames)
        {
            m_Position = frame;
            return true;
        }
        if (ov_pcm_seek(&m_File, ogg_int64_t(frame)) != 0)
        {
            m_Failed = true;
            return false;
        }
        // A successful seek gives the library a fresh position, so an earlier read error no longer
        // blocks reading.
        m_Failed = false;
        m_Position = frame;
        return true;
    }

private:
    OggVorbis_File m_File = {};
    // Set only after ov_open_callbacks succeeds; tells the destructor whether m_File holds
    // anything to clear.
    bool m_Open = false;
};

// --- FLAC ---

class FlacDecoder final : public Decoder
{
public:
    FlacDecoder(ByteSource* source, const StreamLayout& layout) : Decoder(source, layout) {}
    ~FlacDecoder() override
    {
        if (m_Decoder)
            FLAC__stream_decoder_delete(m_Decoder);
        KitFree(m_Pending, MEMORY_STREAM_DECODE);
    }

    // Works on m_Layout and copies it to the caller only at the end, so a failure leaves the
    // caller's layout unchanged.
    Result Open(StreamLayout& layout)
    {
        m_Decoder = FLAC__stream_decoder_new();
        if (!m_Decoder)
            return ERR_MEMORY;
        // The MD5 sum covers the whole stream decoded in order, which a decoder that seeks can't
        // verify.
        FLAC__stream_decoder_set_md5_checking(m_Decoder, false);
        // Passing `this` as client data is how the static callbacks find their decoder again.
        if (FLAC__stream_decoder_init_stream(m_Decoder, ReadBytes, SeekBytes, TellBytes, LengthBytes, AtEnd, WriteFrame,
                                             Metadata, Error, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return ERR_MEMORY;
        if (!FLAC__stream_decoder_process_until_end_of_metadata(m_Decoder) || !m_HaveInfo || m_Broken)
            return ERR_FILE_BAD;
        if (!ValidLayout(m_Info.channels, m_Info.rate) || m_Info.bits < 4 || m_Info.bits > 32)
            return ERR_FORMAT;
        m_Layout.codec = Codec::Flac;
        // Odd depths use the next whole-byte format: 12 bits become PCM16 and 20 bits PCM24. Store
        // takes its sample size from this field, so it must be set before the first frame is
        // decoded below.
        m_Layout.format = m_Info.bits <= 8    ? SOUND_FORMAT_PCM8
                          : m_Info.bits <= 16 ? SOUND_FORMAT_PCM16
                          : m_Info.bits <= 24 ? SOUND_FORMAT_PCM24
                                              : SOUND_FORMAT_PCM32;
        m_Layout.channels = m_Info.channels;
        m_Layout.rate = m_Info.rate;
        // An unknown length (a stream written without seeking back) is found
        // by decoding it through once.
        m_Layout.frames = m_Info.totalFrames ? m_Info.totalFrames : ~std::uint64_t(0);
        if (!m_Info.totalFrames)
        {
            std::uint64_t counted = 0;
            while (CountNextFrame(counted))
                ;
            // CountNextFrame returns false both at the end and on an error; m_Failed tells the two
            // apart.
            if (m_Failed)
                return ERR_FILE_BAD;
            // The length has to be stored before the rewind, because Seek compares its target with
            // it. A stream without frames has nothing to rewind to.
            m_Layout.frames = counted;
            if (counted > 0 && !Seek(0))
                return ERR_FILE_BAD;
        }
        layout = m_Layout;
        return OK;
    }

    std::uint32_t Read(unsigned char* out, std::uint32_t frames) override
    {
        const std::size_t frameBytes = std::size_t(BytesPerSample(m_Layout.format)) * std::size_t(m_Layout.channels);
        std::uint32_t done = 0;
        // libFLAC delivers whole blocks, so Read hands out the pending one piece by piece and
        // decodes the next when it is used up. If a block has 4096 frames and 1000 are read, 3096
        // wait for the next call. No frames are lost when m_Failed ends the loop, as DecodeNext
        // empties the pending block before it can fail.
        while (done < frames && m_Position < m_Layout.frames && !m_Failed)
        {
            if (m_PendingRead < m_PendingFrames)
            {
                const std::uint32_t count = std::uint32_t(std::min<std::uint64_t>(
                    {std::uint64_t(frames - done), std::uint64_t(m_PendingFrames - m_PendingRead),
                     m_Layout.frames - m_Position}));
                std::memcpy(out + done * frameBytes, m_Pending + m_PendingRead * frameBytes, count * frameBytes);
                m_PendingRead += count;
                done += count;
                m_Position += count;
                continue;
            }
            if (!DecodeNext())
                break;
        }
        return done;
    }

    bool HasAllFrames() override
    {
        // Sized for one frame of the widest format, 4 bytes a sample.
        unsigned char last[4 * kMaxChannelCount];
        // The header's length is only a claim, so the last frame is really sought and decoded to
        // see that the data reaches that far.
        const bool whole = Seek(m_Layout.frames - 1) && Read(last, 1) == 1;
        // Seek(0) stands first so that it runs even when the last frame was missing. Playback then
        // starts from frame 0, whatever the position was before the call.
        return Seek(0) && whole;
    }

    bool Seek(std::uint64_t frame) override
    {
        if (frame > m_Layout.frames)
            return false;
        // Must come before the library's seek, which calls Store and fills the pending block with
        // the target frames; clearing afterwards would throw them away.
        m_PendingFrames = m_PendingRead = 0;
        if (frame == m_Layout.frames)
        {
            m_Position = frame;
            return true;
        }
        // An earlier read failure may be overcome by a new position. m_Broken is not cleared, so a
        // stream whose layout didn't fit goes on failing.
        m_Failed = false;
        if (!FLAC__stream_decoder_seek_absolute(m_Decoder, frame) || m_Broken)
        {
            // After a seek error libFLAC refuses to decode until it is flushed, so this lets a
            // later Seek try again.
            if (FLAC__stream_decoder_get_state(m_Decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
                FLAC__stream_decoder_flush(m_Decoder);
            m_Failed = true;
            return false;
        }
        // The seek leaves the frame from `frame` on waiting.
        m_Position = frame;
        return true;
    }

private:
    struct Info
    {
        int channels = 0;
        int rate = 0;
        unsigned bits = 0;
        std::uint64_t totalFrames = 0;
    };

    // One more frame into the pending buffer; false at the end or on failure.
    bool DecodeNext()
    {
        m_PendingFrames = m_PendingRead = 0;
        // One process_single call may pass without delivering a frame, so the loop runs until
        // Store has set m_PendingFrames, or the stream ends or fails.
        while (m_PendingFrames == 0)
        {
            // The state is checked on every round because the call that reaches the end still
            // returns true. An end is not a failure and leaves m_Failed alone.
            const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(m_Decoder);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
                return false;
            if (m_Broken || !FLAC__stream_decoder_process_single(m_Decoder))
            {
                m_Failed = true;
                return false;
            }
        }
        return true;
    }

    bool CountNextFrame(std::uint64_t& counted)
    {
        if (!DecodeNext())
            return false;
        counted += m_PendingFrames;
        return true;
    }

    static FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                   void* client)
    {
        ByteSource& source = *static_cast<FlacDecoder*>(client)->m_Source;
        std::size_t got = 0;
        // `*bytes` carries the buffer's room in and the number of bytes read out. A short read is
        // fine; only zero bytes means the end.
        if (*bytes == 0 || !source.Read(buffer, *bytes, got))
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        *bytes = got;
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus SeekBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        return static_cast<FlacDecoder*>(client)->m_Source->Seek(offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                         : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus TellBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = static_cast<FlacDecoder*>(client)->m_Source->Tell();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus LengthBytes(const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        *length = static_cast<FlacDecoder*>(client)->m_Source->Size();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool AtEnd(const FLAC__StreamDecoder*, void* client)
    {
        const ByteSource& source = *static_cast<FlacDecoder*>(client)->m_Source;
        // A failed source counts as ended, so libFLAC doesn't go on asking it for data.
        return source.Tell() >= source.Size() || source.Failed();
    }

    static FLAC__StreamDecoderWriteStatus WriteFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* client)
    {
        return static_cast<FlacDecoder*>(client)->Store(*frame, buffer) ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                                                        : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        FlacDecoder& self = *static_cast<FlacDecoder*>(client);
        // Only the first STREAMINFO is taken. The checks in Open and the layout of every stored
        // frame rest on it, so it must not change later.
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || self.m_HaveInfo)
            return;
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        self.m_Info.channels = int(info.channels);
        self.m_Info.rate = int(std::min<unsigned>(info.sample_rate, kMaxSoundRate + 1));
        self.m_Info.bits = info.bits_per_sample;
        self.m_Info.totalFrames = info.total_samples;
        self.m_HaveInfo = true;
    }

    // Lost sync and bad frames are skipped by libFLAC (a bad frame comes as
    // silence); nothing to do here.
    static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    // A decoded frame, interleaved in the layout's format: samples of fewer
    // bits are moved up to the format's top bits, so they keep their level.
    bool Store(const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        // The frame's header must match the stream's, because the pending block is sized and
        // spaced by m_Info and m_Layout. A stream that changes channels or depth midway is stopped
        // here.
        if (!m_HaveInfo || int(frame.header.channels) != m_Info.channels || frame.header.bits_per_sample != m_Info.bits)
        {
            m_Broken = true;
            return false;
        }
        const std::uint32_t count = frame.header.blocksize;
        const int channels = m_Info.channels;
        const int bytes = BytesPerSample(m_Layout.format);
        const std::size_t needed = std::size_t(count) * std::size_t(channels) * std::size_t(bytes);
        // The block only grows, and is reused for later frames. 4096 stereo frames of 16 bits need
        // 4096 * 2 * 2 = 16384 bytes.
        if (needed > m_PendingBytes)
        {
            // The result goes through a local so that m_Pending isn't overwritten with null when
            // growing fails.
            void* grown = KitRealloc(m_Pending, needed, MEMORY_STREAM_DECODE);
            if (!grown)
            {
                m_Broken = true;
                return false;
            }
            m_Pending = static_cast<unsigned char*>(grown);
            m_PendingBytes = needed;
        }
        // Open allows 4 to 32 bits and picks the nearest format that holds them, so the shift
        // stays between 0 and 7. A 12-bit sample of -2048 is shifted by 4 to -32768, full scale in
        // both.
        const unsigned shift = unsigned(bytes * 8) - m_Info.bits;
        switch (bytes)
        {
        case 1: Interleave<std::int8_t>(buffer, count, channels, shift); break;
        case 2: Interleave<std::int16_t>(buffer, count, channels, shift); break;
        case 4: Interleave<std::int32_t>(buffer, count, channels, shift); break;
        default: {
            // No integer type is 3 bytes wide, so 24-bit samples are written byte by byte, lowest
            // first, the order ConvertToFloat reads.
            unsigned char* out = m_Pending;
            for (std::uint32_t i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const std::uint32_t value = std::uint32_t(buffer[c][i]) << shift;
                    out[0] = static_cast<unsigned char>(value);
                    out[1] = static_cast<unsigned char>(value >> 8);
                    out[2] = static_cast<unsigned char>(value >> 16);
                    out += 3;
                }
            break;
        }
        }
        m_PendingFrames = count;
        m_PendingRead = 0;
        return true;
    }

    // Samples of a whole-byte width, channel by channel into frames.
    template <class T>
    void Interleave(const FLAC__int32* const buffer[], std::uint32_t count, int channels, unsigned shift)
    {
        T* out = reinterpret_cast<T*>(m_Pending);
        for (int c = 0; c < channels; ++c)
        {
            const FLAC__int32* in = buffer[c];
            // Each channel starts at its own slot and steps over a whole frame: in stereo, channel
            // 0 fills 0, 2, 4 and channel 1 fills 1, 3, 5.
            T* target = out + c;
            for (std::uint32_t i = 0; i < count; ++i, target += channels)
                *target = static_cast<T>(std::uint32_t(in[i]) << shift);
        }
    }

    FLAC__StreamDecoder* m_Decoder = nullptr;
    Info m_Info;
    bool m_HaveInfo = false;
    bool m_Broken = false;  // a frame that does not fit the stream's layout
    unsigned char* m_Pending = nullptr;
    // The capacity of m_Pending in bytes, which may exceed what the current block uses.
    std::size_t m_PendingBytes = 0;
    std::uint32_t m_PendingFrames = 0;
    // Frames of the pending block already handed out; never more than m_PendingFrames, and equal
    // to it when a new block is needed.
    std::uint32_t m_PendingRead = 0;
};
}  // namespace

// --- WAV header ---

Result ReadWavHeader(ByteSource& source, StreamLayout& layout)
{
    // The RIFF size field in bytes 4 to 7 is not used; the chunks are checked against the source's
    // real size instead.
    unsigned char riff[12];
    if (!source.Seek(0) || !source.ReadAll(riff, sizeof riff))
        return ERR_FILE_BAD;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return ERR_FORMAT;
    bool haveFormat = false;
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    // Every chunk moves at least 8 bytes on, so the walk ends within the file.
    for (std::uint64_t at = 12;;)
    {
        unsigned char header[8];
        if (at + 8 > source.Size() || !source.Seek(at) || !source.ReadAll(header, sizeof header))
            return ERR_FILE_BAD;
        // The 32-bit size is widened to 64 bits, so adding it to the position can't wrap before
        // the comparison with the file size.
        const std::uint64_t size = ReadLe32(header + 4);
        const std::uint64_t body = at + 8;
        if (body + size > source.Size())
            return ERR_FILE_BAD;
        if (std::memcmp(header, "fmt ", 4) == 0)
        {
            // A plain format chunk may have only 16 bytes, so the rest stays zero, and anything
            // past 40 is not read.
            unsigned char format[40] = {};
            if (size < 16 || !source.ReadAll(format, std::size_t(std::min<std::uint64_t>(size, sizeof format))))
                return ERR_FILE_BAD;
            tag = ReadLe16(format);
            channels = ReadLe16(format + 2);
            rate = ReadLe32(format + 4);
            blockAlign = ReadLe16(format + 12);
            bits = ReadLe16(format + 14);
            // WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes are the tag.
            if (tag == 0xFFFE)
                tag = size >= 40 && ReadLe16(format + 16) >= 22 ? ReadLe16(format + 24) : 0;
            haveFormat = true;
        }
        else if (std::memcmp(header, "data", 4) == 0)
        {
            // The samples can't be interpreted without a format, so the format chunk has to come
            // first. The walk ends at the data chunk, and chunks after it are never looked at.
            if (!haveFormat)
                return ERR_FILE_BAD;
            SoundFormat decoded = SOUND_FORMAT_NONE;
            if (tag == 1)
                decoded = bits == 8    ? SOUND_FORMAT_PCM8
                          : bits == 16 ? SOUND_FORMAT_PCM16
                          : bits == 24 ? SOUND_FORMAT_PCM24
                          : bits == 32 ? SOUND_FORMAT_PCM32
                                       : SOUND_FORMAT_NONE;
            else if (tag == 3 && bits == 32)
                decoded = SOUND_FORMAT_PCMFLOAT;
            // An encoding or layout that isn't handled gives ERR_FORMAT, while a header that
            // contradicts itself or the file's size gives ERR_FILE_BAD.
            if (decoded == SOUND_FORMAT_NONE ||
                !ValidLayout(channels, int(std::min<std::uint32_t>(rate, kMaxSoundRate + 1))))
                return ERR_FORMAT;
            // 16-bit stereo must say 4. As channels and sample size are both at least 1 here, a
            // match also means the division below has a nonzero divisor.
            if (blockAlign != channels * BytesPerSample(decoded))
                return ERR_FILE_BAD;
            layout.codec = Codec::Pcm;
            layout.format = decoded;
            // WAV keeps 8-bit samples unsigned and wider ones signed; PcmDecoder::Read flips them
            // when this is set.
            layout.unsignedBytes = decoded == SOUND_FORMAT_PCM8;
            layout.channels = channels;
            layout.rate = int(rate);
            layout.dataOffset = body;
            // Rounds down, so an incomplete last frame is left out: 1003 bytes of 4-byte frames
            // give 250.
            layout.frames = size / blockAlign;
            return OK;
        }
        // RIFF chunks are padded to an even length, and the pad byte isn't part of the size. A
        // 5-byte chunk whose body starts at 20 is followed by the next header at 26.
        at = body + size + (size & 1);
    }
}

// --- opening ---

Result OpenDecoder(Codec codec, ByteSource* source, StreamLayout& layout, Decoder** decoder)
{
    *decoder = nullptr;
    // The source is taken over whatever the outcome, so the caller must not delete it after a
    // failure. A null one is reported as lack of memory.
    if (!source)
        return ERR_MEMORY;
    Result result = OK;
    Decoder* made = nullptr;
    switch (codec)
    {
    // PCM has no header of its own here, so the caller must fill in the layout beforehand, for
    // instance through ReadWavHeader. The other two codecs fill it in from the stream.
    case Codec::Pcm:
        if (!ValidLayout(layout.channels, layout.rate) || BytesPerSample(layout.format) == 0)
            result = ERR_FORMAT;
        else if (!(made = KitNew<PcmDecoder>(source, layout)))
            result = ERR_MEMORY;
        break;
    case Codec::Vorbis: {
        VorbisDecoder* vorbis = KitNew<VorbisDecoder>(source, layout);
        // Set before the result is known, so a decoder whose Open fails is still destroyed below.
        made = vorbis;
        result = vorbis ? vorbis->Open(layout) : ERR_MEMORY;
        break;
    }
    case Codec::Flac: {
        FlacDecoder* flac = KitNew<FlacDecoder>(source, layout);
        made = flac;
        result = flac ? flac->Open(layout) : ERR_MEMORY;
        break;
    }
    default: result = ERR_FORMAT; break;
    }
    if (result != OK || !made)
    {
        // Once a decoder exists it owns the source, and destroying it deletes both. Deleting the
        // source as well would free it twice, so that is done only when no decoder was made.
        if (made)
            DestroyDecoder(made);
        else
            KitDelete(source);
        return result == OK ? ERR_MEMORY : result;
    }
    *decoder = made;
    return OK;
}

void DestroyDecoder(Decoder* decoder)
{
    KitDelete(decoder);
}
}  // namespace AudioKit::Internal
