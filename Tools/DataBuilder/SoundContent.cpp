/*
 * Wraps the bytes of a sound file in a small container, after opening them with the audio kit to
 * learn their format. BuildSound checks the size, lets a short-lived SoundProbe open the bytes,
 * reads type, length and frequency from the probe's sound, and maps the type to a codec through
 * CodecOf. It then writes a 32-byte prefix followed by the source bytes unchanged, so nothing is
 * re-encoded. A failure gives false and a reason phrased to follow the file's name.
 */
#include "Tools/DataBuilder/SoundContent.h"

#include <cstring>

#include "Platform/AudioKit/AudioKit.h"

namespace
{
constexpr std::uint32_t kContainerHeaderBytes = 8;
// Six 32-bit values: data offset, data size, codec, frequency, channels and frames. A field added
// in BuildSound must be counted here, since the data offset is computed from it.
constexpr std::uint32_t kContainerEntryBytes = 24;
constexpr std::uint8_t kContainerMagic[4] = {'O', 'S', 'C', '1'};

// Lowest byte first whatever the host's byte order: 44100 (0xAC44) becomes 44 AC 00 00.
void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(std::uint8_t(value >> (8 * i)));
}

// A kit of the builder's own, mixing nothing (the manual output), to open
// the sound as the player will.
class SoundProbe
{
public:
    // A constructor cannot return an error, so any failure leaves m_System null and Open reports
    // it.
    SoundProbe()
    {
        if (AudioKit::System_Create(&m_System) != AudioKit::OK)
        {
            m_System = nullptr;
            return;
        }
        if (m_System->setOutput(AudioKit::OUTPUTTYPE_MANUAL) != AudioKit::OK ||
            m_System->init(1, AudioKit::INIT_NORMAL, nullptr) != AudioKit::OK)
        {
            m_System->release();
            m_System = nullptr;
        }
    }
    // The sound is released before the system that created it.
    ~SoundProbe()
    {
        if (m_Sound != nullptr)
            m_Sound->release();
        if (m_System != nullptr)
        {
            m_System->close();
            m_System->release();
        }
    }
    SoundProbe(const SoundProbe&) = delete;
    SoundProbe& operator=(const SoundProbe&) = delete;

    // Meant for one call per probe, as a second would overwrite m_Sound. The length must be given
    // because memory data carries no size of its own.
    AudioKit::Result Open(const std::string& bytes)
    {
        if (m_System == nullptr)
            return AudioKit::ERR_UNINITIALIZED;
        AudioKit::CreateSoundExInfo info;
        std::memset(&info, 0, sizeof info);
        info.cbsize = int(sizeof info);
        info.length = unsigned(bytes.size());
        return m_System->createSound(bytes.data(), AudioKit::OPENMEMORY | AudioKit::CREATESAMPLE, &info, &m_Sound);
    }
    AudioKit::Sound* Sound() const { return m_Sound; }

private:
    AudioKit::System* m_System = nullptr;
    AudioKit::Sound* m_Sound = nullptr;
};

// The container's codec and the clip's compression format of a kit type.
bool CodecOf(AudioKit::SoundType type, std::uint32_t& codec, int& compression)
{
    switch (type)
    {
    case AudioKit::SOUND_TYPE_WAV:
        codec = 1;
        compression = 0;
        return true;
    case AudioKit::SOUND_TYPE_OGGVORBIS:
        codec = 2;
        compression = 1;
        return true;
    case AudioKit::SOUND_TYPE_FLAC:
        codec = 3;
        compression = 2;
        return true;
    default: return false;
    }
}
}  // namespace

bool BuildSound(const std::string& bytes, BuiltSound& out, std::string& reason)
{
    // The limit is 0xFFFFFFFF - 32, so that the size field and the whole container stay within 32
    // bits.
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFull - kContainerHeaderBytes - kContainerEntryBytes)
    {
        reason = bytes.empty() ? "is empty" : "is too large for a sound container";
        return false;
    }
    SoundProbe probe;
    const AudioKit::Result opened = probe.Open(bytes);
    if (opened != AudioKit::OK)
    {
        reason = std::string("is no sound the audio kit opens: ") + (AudioKit::ErrorString)(opened);
        return false;
    }
    AudioKit::SoundType type = AudioKit::SOUND_TYPE_UNKNOWN;
    AudioKit::SoundFormat format = AudioKit::SOUND_FORMAT_NONE;
    unsigned int frames = 0;
    float frequency = 0.0f;
    std::uint32_t codec = 0;
    // CodecOf stands last because it needs the type that getFormat fills in. On failure `out` may
    // already be partly written.
    if (probe.Sound()->getFormat(&type, &format, &out.channels, &out.bitsPerSample) != AudioKit::OK ||
        probe.Sound()->getLength(&frames, AudioKit::TIMEUNIT_PCM) != AudioKit::OK ||
        probe.Sound()->getDefaults(&frequency, nullptr, nullptr, nullptr) != AudioKit::OK ||
        !CodecOf(type, codec, out.compressionFormat))
    {
        reason = "is not a WAV, Ogg Vorbis or FLAC file";
        return false;
    }
    out.frames = frames;
    out.frequency = int(frequency);

    out.container.assign(kContainerMagic, kContainerMagic + 4);
    PutU32(out.container, 1);
    // The offset of the sound data from the container's start: 8 + 24 = 32.
    PutU32(out.container, kContainerHeaderBytes + kContainerEntryBytes);
    PutU32(out.container, std::uint32_t(bytes.size()));
    PutU32(out.container, codec);
    PutU32(out.container, std::uint32_t(out.frequency));
    PutU32(out.container, std::uint32_t(out.channels));
    PutU32(out.container, out.frames);
    out.container.insert(out.container.end(), bytes.begin(), bytes.end());
    return true;
}
