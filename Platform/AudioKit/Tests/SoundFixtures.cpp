/*
 * Builds sound files as byte vectors, either field by field or through the FLAC and Vorbis
 * encoders, and serves named byte vectors to the audio system through file callbacks. A builder's
 * result can be stored in MemoryFiles::Files() for the callbacks or written to disk with TempDir.
 * The open callback receives no context pointer, so the file table, the counters and the alignment
 * are function-local statics shared by every system in the process. Reset also zeroes the
 * alignment, so it has to come before Install, which sets it and registers the callbacks.
 */
#include "Platform/AudioKit/Tests/SoundFixtures.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <FLAC/stream_encoder.h>
#include <vorbis/vorbisenc.h>

namespace audiokit_fixtures
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

void Append(Bytes& bytes, const char* text)
{
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}

// Shifting instead of copying memory gives little-endian order on any host: 0x01020304 is stored
// as 04 03 02 01.
void AppendU32(Bytes& bytes, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * b)));
}

void AppendU16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<unsigned char>(value));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

// A growing file in memory whose write position is separate from its size, because libFLAC goes
// back at the end to rewrite its header.
struct FlacOutput
{
    Bytes bytes;
    std::size_t position = 0;
};

// Overwrites at the position and grows the vector just when the write passes its end, so a header
// rewritten at the front leaves the audio after it in place.
FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                                         uint32_t, void* client)
{
    FlacOutput& out = *static_cast<FlacOutput*>(client);
    if (out.position + bytes > out.bytes.size())
        out.bytes.resize(out.position + bytes);
    std::memcpy(out.bytes.data() + out.position, buffer, bytes);
    out.position += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus FlacSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client)
{
    static_cast<FlacOutput*>(client)->position = std::size_t(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus FlacTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client)
{
    *offset = static_cast<FlacOutput*>(client)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// libogg keeps a page's header and body in separate buffers that it reuses, so both are copied at
// once, header first.
void AppendPage(Bytes& bytes, const ogg_page& page)
{
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
}

// --- the memory file callbacks ---

struct OpenFile
{
    // Points into the map's value: the entry must not be erased while a handle is open. Adding
    // other files is fine, since std::map does not move its elements.
    const Bytes* bytes;
    std::size_t position;
};

AudioKit::Result MemoryOpen(const char* name, unsigned int* filesize, void** handle)
{
    // Counted before the lookup, so a missing file raises opens with no close to match it.
    ++MemoryFiles::Counts().opens;
    auto found = MemoryFiles::Files().find(name ? name : "");
    if (found == MemoryFiles::Files().end())
        return AudioKit::ERR_FILE_NOTFOUND;
    *filesize = static_cast<unsigned int>(found->second.size());
    *handle = new OpenFile{&found->second, 0};
    return AudioKit::OK;
}

AudioKit::Result MemoryClose(void* handle)
{
    if (!handle)
        return AudioKit::ERR_FILE_BAD;
    ++MemoryFiles::Counts().closes;
    delete static_cast<OpenFile*>(handle);
    return AudioKit::OK;
}

// Serves what is left and reports a short read as the end of the file: at position 90 of 100
// bytes, a request for 16 copies 10, sets bytesread to 10 and returns ERR_FILE_EOF.
AudioKit::Result MemoryRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread)
{
    if (!handle)
        return AudioKit::ERR_INTERNAL;
    OpenFile& file = *static_cast<OpenFile*>(handle);
    MemoryFiles::Stats& counts = MemoryFiles::Counts();
    ++counts.reads;
    const int align = MemoryFiles::Alignment();
    // Both the start and the size must be multiples; the read is counted and still served. With an
    // alignment of 2048, asking for 100 bytes at position 2048 counts as misaligned.
    if (align > 0 && (file.position % std::size_t(align) != 0 || sizebytes % unsigned(align) != 0))
        ++counts.misalignedReads;
    // MemorySeek and the clamp below keep the position within the size, so this is reached if the
    // array became shorter while open. It also keeps the subtraction below from wrapping.
    if (file.position > file.bytes->size())
    {
        ++counts.faults;
        return AudioKit::ERR_FILE_BAD;
    }
    const std::size_t left = file.bytes->size() - file.position;
    const std::size_t count = std::min<std::size_t>(sizebytes, left);
    std::memcpy(buffer, file.bytes->data() + file.position, count);
    file.position += count;
    counts.bytesRead += count;
    *bytesread = static_cast<unsigned int>(count);
    return count < sizebytes ? AudioKit::ERR_FILE_EOF : AudioKit::OK;
}

AudioKit::Result MemorySeek(void* handle, unsigned int pos)
{
    if (!handle)
        return AudioKit::ERR_INTERNAL;
    OpenFile& file = *static_cast<OpenFile*>(handle);
    // The end itself is a valid target; the next read there returns 0 bytes and ERR_FILE_EOF. A
    // refused seek leaves the position as it was.
    if (pos > file.bytes->size())
    {
        ++MemoryFiles::Counts().faults;
        return AudioKit::ERR_FILE_COULDNOTSEEK;
    }
    file.position = pos;
    return AudioKit::OK;
}
}  // namespace

Bytes WavFile(int tag, int bits, int channels, int rate, const Bytes& data, bool listChunk)
{
    Bytes bytes;
    Append(bytes, "RIFF");
    // Placeholder for the RIFF size, filled in once the total is known.
    AppendU32(bytes, 0);
    Append(bytes, "WAVE");
    if (listChunk)
    {
        // An odd-sized chunk: the reader must skip its pad byte.
        Append(bytes, "LIST");
        // The size counts the five payload bytes and not the pad, so the chunk takes 8 + 5 + 1 =
        // 14 bytes.
        AppendU32(bytes, 5);
        Append(bytes, "INFO!");
        bytes.push_back(0);
    }
    Append(bytes, "fmt ");
    AppendU32(bytes, 16);
    AppendU16(bytes, std::uint16_t(tag));
    AppendU16(bytes, std::uint16_t(channels));
    AppendU32(bytes, std::uint32_t(rate));
    // Bytes per second, then bytes per frame: 48000 Hz stereo at 16 bits gives 192000 and 4.
    AppendU32(bytes, std::uint32_t(rate * channels * bits / 8));
    AppendU16(bytes, std::uint16_t(channels * bits / 8));
    AppendU16(bytes, std::uint16_t(bits));
    Append(bytes, "data");
    AppendU32(bytes, std::uint32_t(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The RIFF size leaves out the tag and the size field: 100 data bytes without the extra chunk
    // make a 144-byte file and a size of 136.
    PutU32(bytes, 4, std::uint32_t(bytes.size() - 8));
    return bytes;
}

Bytes PcmData(const std::vector<std::int32_t>& values, int bits)
{
    Bytes bytes;
    for (std::int32_t value : values)
    {
        if (bits == 8)
        {
            // 8-bit WAV is unsigned with silence at 128: -128 becomes 0 and 127 becomes 255.
            bytes.push_back(static_cast<unsigned char>(value + 128));
            continue;
        }
        // Lowest byte first, dropping the bytes above the width: -2 at 24 bits is FE FF FF.
        for (int b = 0; b < bits / 8; ++b)
            bytes.push_back(static_cast<unsigned char>(std::uint32_t(value) >> (8 * b)));
    }
    return bytes;
}

Bytes FloatData(const std::vector<float>& values)
{
    Bytes bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

Bytes FlacFile(const std::vector<std::int32_t>& values, int channels, int rate, int bits, bool knownLength)
{
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, unsigned(channels));
    FLAC__stream_encoder_set_bits_per_sample(encoder, unsigned(bits));
    FLAC__stream_encoder_set_sample_rate(encoder, unsigned(rate));
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    // Short blocks, so that even small fixtures have several frames.
    FLAC__stream_encoder_set_blocksize(encoder, 1152);
    FlacOutput out;
    // Without seek and tell libFLAC cannot return to the header, so the sample count there stays
    // 0, meaning unknown.
    const bool started = FLAC__stream_encoder_init_stream(encoder, FlacWrite, knownLength ? FlacSeek : nullptr,
                                                          knownLength ? FlacTell : nullptr, nullptr,
                                                          &out) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    // Frames, not values: 4608 stereo values are 2304 frames, which fill two blocks.
    const unsigned frames = unsigned(values.size() / std::size_t(channels));
    const bool encoded = started && FLAC__stream_encoder_process_interleaved(encoder, values.data(), frames);
    // Finishing writes the last partial block and rewrites the header through the callbacks, so
    // the output is complete from here on. The encoder is deleted before the throw below so that a
    // failure does not leak it.
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    if (!encoded)
        throw std::runtime_error("libFLAC did not encode the fixture");
    return out.bytes;
}

Bytes VorbisFile(const std::vector<float>& values, int channels, int rate, float quality)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
        throw std::runtime_error("libvorbisenc refused the fixture's layout");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The serial number marks the pages of one logical stream; there is a single stream here, so a
    // constant will do.
    ogg_stream_init(&stream, 1234);
    ogg_packet header;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    Bytes bytes;
    ogg_page page;
    // Flushing instead of waiting for full pages ends the headers on a page of their own, as
    // Vorbis requires: audio must begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(bytes, page);
    const int frames = int(values.size() / std::size_t(channels));
    // Runs once more after the last samples to signal the end: 2500 frames go in as 1024, 1024,
    // 452 and then 0.
    for (int done = 0;;)
    {
        const int count = std::min(1024, frames - done);
        if (count > 0)
        {
            // The encoder wants one array per channel, so the values are separated: frame 3 of the
            // second stereo channel comes from index 7.
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = values[std::size_t(done + i) * std::size_t(channels) + std::size_t(c)];
            vorbis_analysis_wrote(&dsp, count);
            done += count;
        }
        else
        {
            // Zero frames mark the end of the input, which lets the encoder release its last
            // blocks and flag the final packet.
            vorbis_analysis_wrote(&dsp, 0);
        }
        bool ended = false;
        // Blocks overlap and vary in length, so one batch of samples may yield none or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    AppendPage(bytes, page);
                    ended = ended || ogg_page_eos(&page);
                }
            }
        }
        if (count <= 0)
        {
            // Writes out packets still waiting for a page to fill.
            while (ogg_stream_flush(&stream, &page) != 0)
                AppendPage(bytes, page);
            break;
        }
        (void)ended;
    }
    // The info goes last because the analysis state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}

Bytes ContainerFile(const std::vector<ContainerPart>& parts)
{
    Bytes bytes;
    Append(bytes, "OSC1");
    AppendU32(bytes, std::uint32_t(parts.size()));
    // Offsets count from the start of the file, past 8 bytes of header and 24 per part. With two
    // parts the first starts at 56, and if it holds 100 bytes the second starts at 156.
    std::uint32_t offset = std::uint32_t(8 + 24 * parts.size());
    for (const ContainerPart& part : parts)
    {
        AppendU32(bytes, offset);
        AppendU32(bytes, std::uint32_t(part.bytes.size()));
        AppendU32(bytes, part.codec);
        AppendU32(bytes, part.rate);
        AppendU32(bytes, part.channels);
        AppendU32(bytes, part.frames);
        offset += std::uint32_t(part.bytes.size());
    }
    for (const ContainerPart& part : parts)
        bytes.insert(bytes.end(), part.bytes.begin(), part.bytes.end());
    return bytes;
}

// Channel c carries c + 1 times the frequency, so 440 Hz in stereo gives 440 and 880 and swapped
// channels show up. The phase is worked out from the frame index, so rounding does not build up.
std::vector<float> Sine(double frequency, double amplitude, int rate, int frames, int channels)
{
    std::vector<float> values;
    values.reserve(std::size_t(frames) * std::size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            values.push_back(float(amplitude * std::sin(2.0 * kPi * frequency * (c + 1) * i / rate)));
    return values;
}

std::vector<std::int32_t> Ramp(int frames, int channels, int bits)
{
    std::vector<std::int32_t> values;
    // 64-bit, because the span of 32-bit samples does not fit in 32 bits. At 16 bits top is 32767
    // and span 65535, so values run from -32767 to 32767 and the steps are 676 and 1351.
    const std::int64_t top = (std::int64_t(1) << (bits - 1)) - 1;
    const std::int64_t span = 2 * top + 1;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // Each channel climbs at its own step through the whole range.
            const std::int64_t step = (span / 97) * (c + 1) + 1;
            values.push_back(std::int32_t((std::int64_t(i) * step) % span - top));
        }
    return values;
}

// Overwrites four bytes in AppendU32's order; they must already exist, since the vector is not
// grown.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        bytes[at + std::size_t(b)] = static_cast<unsigned char>(value >> (8 * b));
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/audiokit-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        throw std::runtime_error("no temporary folder");
    m_Path = name.data();
}

TempDir::~TempDir()
{
    // rmdir takes an empty folder, so the files are unlinked first.
    if (DIR* dir = opendir(m_Path.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlink((m_Path + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    rmdir(m_Path.c_str());
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const
{
    const std::string path = m_Path + "/" + name;
    // Truncates a file of the same name. The stream closes on return, so the data has been handed
    // to the system by the time the caller has the path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

Bytes TempDir::Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes, which formatted input would skip. A file that
    // cannot be opened reads as empty.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, Bytes>& MemoryFiles::Files()
{
    static std::map<std::string, Bytes> files;
    return files;
}

MemoryFiles::Stats& MemoryFiles::Counts()
{
    static Stats stats;
    return stats;
}

int& MemoryFiles::Alignment()
{
    static int alignment = 0;
    return alignment;
}

// Open handles point into the table, so they must be closed first.
void MemoryFiles::Reset()
{
    Files().clear();
    Counts() = Stats();
    Alignment() = 0;
}

AudioKit::Result MemoryFiles::Install(AudioKit::System* system, int blockalign)
{
    // The reads are checked against the same value the system is told.
    Alignment() = blockalign;
    return system->setFileSystem(MemoryOpen, MemoryClose, MemoryRead, MemorySeek, blockalign);
}
}  // namespace audiokit_fixtures
