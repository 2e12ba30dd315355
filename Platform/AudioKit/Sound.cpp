// Sounds of PCM data in memory: creation, queries, loop points, release.

#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
using namespace Internal;

namespace Internal
{
void DestroySound(SystemImpl& system, SoundImpl& sound)
{
    KitFree(sound.data, MEMORY_SAMPLEDATA);
    system.sounds.Remove(sound.index);
    KitDelete(&sound);
}
}  // namespace Internal

namespace
{
constexpr int kMaxSoundRate = 1000000;

int BytesPerSample(SoundFormat format)
{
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

template <class F>
Result WithSound(const Sound* handle, F&& f)
{
    SystemImpl* system = FindSystemOfKind(handle, Kind::Sound);
    if (!system)
        return ERR_INVALID_HANDLE;
    ApiLock lock(*system);
    SoundImpl* sound = FindSound(*system, handle);
    if (!sound)
        return ERR_INVALID_HANDLE;
    return f(*system, *sound);
}

// A position in the unit given, as PCM frames; false for units that do not
// apply.
bool ToFrames(const SoundImpl& sound, unsigned int value, TimeUnit unit, std::uint64_t& frames)
{
    switch (unit)
    {
    case TIMEUNIT_PCM: frames = value; return true;
    case TIMEUNIT_MS: frames = std::uint64_t(value) * std::uint64_t(sound.rate) / 1000; return true;
    case TIMEUNIT_PCMBYTES: frames = value / std::uint64_t(sound.channels * sound.bytesPerSample); return true;
    default: return false;
    }
}

bool FromFrames(const SoundImpl& sound, std::uint64_t frames, TimeUnit unit, unsigned int& value)
{
    std::uint64_t result = 0;
    switch (unit)
    {
    case TIMEUNIT_PCM: result = frames; break;
    case TIMEUNIT_MS: result = frames * 1000 / std::uint64_t(sound.rate); break;
    case TIMEUNIT_PCMBYTES:
    case TIMEUNIT_RAWBYTES: result = frames * std::uint64_t(sound.channels * sound.bytesPerSample); break;
    default: return false;
    }
    if (result > 0xFFFFFFFFu)
        return false;
    value = static_cast<unsigned int>(result);
    return true;
}

Result CreateFromMemory(SystemImpl& system, const char* data, Mode mode, const CreateSoundExInfo& info, Sound** out)
{
    const int bytes = BytesPerSample(info.format);
    if (bytes == 0 || info.numchannels < 1 || info.numchannels > kMaxChannelCount || info.defaultfrequency < 1 ||
        info.defaultfrequency > kMaxSoundRate)
        return ERR_INVALID_PARAM;
    if (info.numchannels > system.maxInputChannels.load(std::memory_order_relaxed))
        return ERR_FORMAT;
    const std::uint32_t frameBytes = std::uint32_t(bytes * info.numchannels);
    const std::uint32_t frames = info.length / frameBytes;
    if (frames == 0)
        return ERR_INVALID_PARAM;
    SoundImpl* sound = KitNew<SoundImpl>();
    if (!sound)
        return ERR_MEMORY;
    sound->data = static_cast<unsigned char*>(KitAlloc(std::size_t(frames) * frameBytes, MEMORY_SAMPLEDATA));
    std::uint32_t generation = 0;
    if (!sound->data || !system.sounds.Add(sound, sound->index, generation))
    {
        KitFree(sound->data, MEMORY_SAMPLEDATA);
        KitDelete(sound);
        return ERR_MEMORY;
    }
    std::memcpy(sound->data, data, std::size_t(frames) * frameBytes);
    sound->handle = MakeHandle<Sound>(Kind::Sound, system.slot, sound->index, generation);
    sound->format = info.format;
    sound->type = SOUND_TYPE_RAW;
    sound->channels = info.numchannels;
    sound->bytesPerSample = bytes;
    sound->rate = info.defaultfrequency;
    sound->frames = frames;
    sound->mode = mode;
    sound->loopStart = 0;
    sound->loopEnd = frames - 1;
    sound->userData = info.userdata;
    *out = sound->handle;
    return OK;
}
}  // namespace

Result System::createSound(const char* name_or_data, Mode mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return Entry(
        "System::createSound",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            ApiLock lock(*system);
            if (lock.InMixer())
                return ERR_DSP_RUNNING;
            if (!name_or_data || !sound || (exinfo && exinfo->cbsize != int(sizeof(CreateSoundExInfo))))
                return ERR_INVALID_PARAM;
            // Files and decoders are not part of this kit yet: PCM data in
            // memory only.
            if (!(mode & OPENMEMORY) || !(mode & OPENRAW) || (mode & (CREATESTREAM | NONBLOCKING | OPENUSER)))
                return ERR_UNSUPPORTED;
            if (!exinfo)
                return ERR_INVALID_PARAM;
            return CreateFromMemory(*system, name_or_data, mode, *exinfo, sound);
        },
        this, mode);
}

Result Sound::release()
{
    return Entry(
        "Sound::release",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::Sound);
            if (!system)
                return ERR_INVALID_HANDLE;
            KitArray<Channel*> playing;
            {
                ApiLock lock(*system);
                if (lock.InMixer())
                    return ERR_DSP_RUNNING;
                SoundImpl* found = FindSound(*system, this);
                if (!found)
                    return ERR_INVALID_HANDLE;
                for (ChannelImpl* channel = system->firstPlaying; channel; channel = channel->next)
                    if (channel->sound == found)
                        playing.PushBack(ChannelHandle(*system, *channel));
            }
            for (Channel* channel : playing)
                StopChannel(*system, channel);
            ApiLock lock(*system);
            SoundImpl* found = FindSound(*system, this);
            if (!found)
                return ERR_INVALID_HANDLE;
            if (system->channels)
                for (int i = 0; i < system->maxChannels; ++i)
                    if (system->channels[i].sound == found)
                        system->channels[i].sound = nullptr;
            DestroySound(*system, *found);
            return OK;
        },
        this);
}

Result Sound::getSystemObject(System** system)
{
    return Entry(
        "Sound::getSystemObject",
        [&] {
            return WithSound(this, [&](SystemImpl& owner, SoundImpl&) {
                if (!system)
                    return ERR_INVALID_PARAM;
                *system = owner.handle;
                return OK;
            });
        },
        this);
}

Result Sound::getLength(unsigned int* length, TimeUnit lengthtype)
{
    return Entry(
        "Sound::getLength",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                unsigned int value = 0;
                if (!length || !FromFrames(sound, sound.frames, lengthtype, value))
                    return ERR_INVALID_PARAM;
                *length = value;
                return OK;
            });
        },
        this, lengthtype);
}

Result Sound::getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits)
{
    return Entry(
        "Sound::getFormat",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (type)
                    *type = sound.type;
                if (format)
                    *format = sound.format;
                if (channels)
                    *channels = sound.channels;
                if (bits)
                    *bits = sound.bytesPerSample * 8;
                return OK;
            });
        },
        this);
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    return Entry(
        "Sound::getDefaults",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (frequency)
                    *frequency = float(sound.rate);
                if (volume)
                    *volume = 1.0f;
                if (pan)
                    *pan = 0.0f;
                if (priority)
                    *priority = 128;
                return OK;
            });
        },
        this);
}

Result Sound::setMode(Mode mode)
{
    return Entry(
        "Sound::setMode",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                sound.mode = mode;
                return OK;
            });
        },
        this, mode);
}

Result Sound::getMode(Mode* mode)
{
    return Entry(
        "Sound::getMode",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (!mode)
                    return ERR_INVALID_PARAM;
                *mode = sound.mode;
                return OK;
            });
        },
        this);
}

Result Sound::setLoopPoints(unsigned int loopstart, TimeUnit loopstarttype, unsigned int loopend, TimeUnit loopendtype)
{
    return Entry(
        "Sound::setLoopPoints",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                std::uint64_t start = 0;
                std::uint64_t end = 0;
                if (!ToFrames(sound, loopstart, loopstarttype, start) || !ToFrames(sound, loopend, loopendtype, end))
                    return ERR_INVALID_PARAM;
                if (start >= end || end >= sound.frames)
                    return ERR_INVALID_PARAM;
                sound.loopStart = std::uint32_t(start);
                sound.loopEnd = std::uint32_t(end);
                return OK;
            });
        },
        this, loopstart, loopstarttype, loopend, loopendtype);
}

Result Sound::getLoopPoints(unsigned int* loopstart, TimeUnit loopstarttype, unsigned int* loopend,
                            TimeUnit loopendtype)
{
    return Entry(
        "Sound::getLoopPoints",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                unsigned int start = 0;
                unsigned int end = 0;
                if (loopstarttype == TIMEUNIT_RAWBYTES || loopendtype == TIMEUNIT_RAWBYTES ||
                    !FromFrames(sound, sound.loopStart, loopstarttype, start) ||
                    !FromFrames(sound, sound.loopEnd, loopendtype, end))
                    return ERR_INVALID_PARAM;
                if (loopstart)
                    *loopstart = start;
                if (loopend)
                    *loopend = end;
                return OK;
            });
        },
        this, loopstarttype, loopendtype);
}

Result Sound::getNumSubSounds(int* numsubsounds)
{
    return Entry(
        "Sound::getNumSubSounds",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl&) {
                if (!numsubsounds)
                    return ERR_INVALID_PARAM;
                *numsubsounds = 0;
                return OK;
            });
        },
        this);
}

Result Sound::getSubSound(int index, Sound** subsound)
{
    return Entry(
        "Sound::getSubSound",
        [&] {
            // Sounds in memory have no sub-sounds.
            return WithSound(this, [&](SystemImpl&, SoundImpl&) { return ERR_INVALID_PARAM; });
        },
        this, index);
}

Result Sound::getOpenState(OpenState* openstate, unsigned int* percentbuffered, bool* starving)
{
    return Entry(
        "Sound::getOpenState",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl&) {
                if (openstate)
                    *openstate = OPENSTATE_READY;
                if (percentbuffered)
                    *percentbuffered = 100;
                if (starving)
                    *starving = false;
                return OK;
            });
        },
        this);
}

Result Sound::setUserData(void* userdata)
{
    return Entry(
        "Sound::setUserData",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                sound.userData = userdata;
                return OK;
            });
        },
        this);
}

Result Sound::getUserData(void** userdata)
{
    return Entry(
        "Sound::getUserData",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (!userdata)
                    return ERR_INVALID_PARAM;
                *userdata = sound.userData;
                return OK;
            });
        },
        this);
}
}  // namespace AudioKit
