#pragma once
// What the tests of the sound-file readers, the file loader and the sample
// libraries share: a temporary folder that is also the streaming-assets
// folder the engine reports, and writers of the fixtures: 16-bit WAV files
// (header from WavFormat, optional chunks before the data, any format field
// overridden) and Ogg Vorbis files encoded with libvorbisenc.

#include <sys/stat.h>
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/WavFormat.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::toolkit
{

// A fresh folder under /tmp, removed with everything in it at the end; it is
// also the streaming-assets and persistent folders while it lives.
class SoundFolder
{
public:
    SoundFolder()
    {
        char pattern[] = "/tmp/ombra-sounds-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        m_Path = pattern;
        EngineDouble::s_StreamingAssetsPath = m_Path;
        EngineDouble::s_PersistentDataPath = m_Path;
    }
    ~SoundFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
        EngineDouble::s_StreamingAssetsPath.clear();
        EngineDouble::s_PersistentDataPath.clear();
    }
    SoundFolder(const SoundFolder&) = delete;
    SoundFolder& operator=(const SoundFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void Append32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void AppendTag(std::vector<std::uint8_t>& bytes, const char* tag)
{
    bytes.insert(bytes.end(), tag, tag + 4);
}

// How a WAV fixture is laid out beyond the canonical header.
struct WavLayout
{
    // 18 writes a format chunk of 18 bytes (with its extra 16-bit value).
    std::uint32_t formatSize = 16;
    // A chunk of this many bytes ("LIST") between the format and data chunks;
    // an odd size is followed by its pad byte, as RIFF lays chunks out.
    std::int32_t listBytes = -1;
    std::uint16_t formatTag = 1;
    std::uint16_t bitsPerSample = 16;
    // The data chunk's size field: -1 for the samples' true size.
    std::int64_t dataSizeField = -1;
    // Keep the channel field as given even when it is 0 or large.
    std::int32_t channelField = -1;
};

// 16-bit interleaved samples as a WAV file's bytes.
inline std::vector<std::uint8_t> WavBytes(std::int32_t channels, std::int32_t rate,
                                          const std::vector<std::int16_t>& samples, const WavLayout& layout = {})
{
    const std::int32_t dataBytes = std::int32_t(samples.size() * 2);
    quarn::Ref<Game::WavFormat::Bytes> header =
        Game::WavFormat::BuildHeader(std::max(channels, 1), rate, 44 + dataBytes);
    std::vector<std::uint8_t> canonical(header->begin(), header->end());
    std::vector<std::uint8_t> bytes(canonical.begin(), canonical.begin() + 36);
    Put16(bytes, 20, layout.formatTag);
    Put16(bytes, 22, static_cast<std::uint16_t>(layout.channelField >= 0 ? layout.channelField : channels));
    Put16(bytes, 34, layout.bitsPerSample);
    // A longer format chunk carries its extra bytes (zero) after the 16.
    Put32(bytes, 16, layout.formatSize);
    bytes.insert(bytes.end(), std::size_t(std::max<std::uint32_t>(layout.formatSize, 16) - 16), 0);
    if (layout.listBytes >= 0)
    {
        AppendTag(bytes, "LIST");
        Append32(bytes, std::uint32_t(layout.listBytes));
        bytes.insert(bytes.end(), std::size_t(layout.listBytes), 0x55);
        if (layout.listBytes % 2 == 1)
            bytes.push_back(0);
    }
    AppendTag(bytes, "data");
    Append32(bytes, std::uint32_t(layout.dataSizeField >= 0 ? layout.dataSizeField : dataBytes));
    for (std::int16_t s : samples)
    {
        bytes.push_back(static_cast<std::uint8_t>(s));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    Put32(bytes, 4, std::uint32_t(bytes.size() - 8));
    return bytes;
}

inline void WriteWav(const std::string& path, std::int32_t channels, std::int32_t rate,
                     const std::vector<std::int16_t>& samples, const WavLayout& layout = {})
{
    WriteBytes(path, WavBytes(channels, rate, samples, layout));
}

// Interleaved float samples as an Ogg Vorbis file (quality 0.6).
inline void WriteOgg(const std::string& path, std::int32_t channels, std::int32_t rate,
                     const std::vector<float>& interleaved)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0)
        std::abort();
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 218);
    std::vector<std::uint8_t> bytes;
    auto take = [&](ogg_page& page) {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        take(page);
    const std::size_t frames = interleaved.size() / std::size_t(channels);
    std::size_t done = 0;
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    take(page);
            }
        }
    };
    while (done < frames)
    {
        std::size_t n = std::min<std::size_t>(1024, frames - done);
        float** buffers = vorbis_analysis_buffer(&dsp, int(n));
        for (std::size_t f = 0; f < n; ++f)
            for (std::int32_t c = 0; c < channels; ++c)
                buffers[c][f] = interleaved[(done + f) * std::size_t(channels) + std::size_t(c)];
        vorbis_analysis_wrote(&dsp, int(n));
        done += n;
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        take(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    WriteBytes(path, bytes);
}

// n 16-bit samples k * step + start (wrapping as 16-bit values do).
inline std::vector<std::int16_t> Counting(std::size_t n, std::int32_t start = 0, std::int32_t step = 1)
{
    std::vector<std::int16_t> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<std::int16_t>(start + std::int32_t(i) * step);
    return values;
}

}  // namespace GameTests::toolkit
