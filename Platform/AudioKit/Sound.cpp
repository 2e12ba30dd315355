// Sounds: creation (blocking and not), release, queries, loop points,
// sub-sounds, the open state and locking the data.

#include <algorithm>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/SoundFiles.h"

namespace AudioKit
{
using namespace Internal;

namespace Internal
{
// Frees the data first, then removes the sound from the system's list, then deletes it, so the
// pointer is dead on return. Only a registered sound is removed, which lets createSound use this
// for a sound whose RegisterSound failed. The callers in this file hold the ApiLock.
void DestroySound(SystemImpl& system, SoundImpl& sound)
{
    FreeSoundData(&system, sound);
    if (sound.registered)
        system.sounds.Remove(sound.index);
    KitDelete(&sound);
}

// Clears the pointer after the destroy, so a channel record that lives on doesn't keep pointing at
// a decoder that is gone.
void DropDecoder(ChannelImpl& channel)
{
    DestroyDecoder(channel.decoder);
    channel.decoder = nullptr;
}
}  // namespace Internal

namespace
{
// Runs f with the ApiLock held, so the SoundImpl it gets can't be released by another locked call
// while f works on it. The handle itself is only passed to the lookups here, not read through.
template <class F>
Result WithSound(const Sound* handle, F&& f)
{
    SystemImpl* system = FindSystemOfKind(handle, Kind::Sound);
    if (!system)
        return ERR_INVALID_HANDLE;
    ApiLock lock(*system);
    // The first lookup ran without the lock, so another thread may have released the sound since.
    // Only this one, under the lock, yields a pointer that may be used.
    SoundImpl* sound = FindSound(*system, handle);
    if (!sound)
        return ERR_INVALID_HANDLE;
    return f(*system, *sound);
}

// The same for queries of the sound's content: refused while it loads, and
// with its open's result when that failed.
template <class F>
Result WithReadySound(const Sound* handle, F&& f)
{
    // States other than loading and error go on to f. Calls that must work during a load, such as
    // getOpenState and setUserData, use WithSound directly.
    return WithSound(handle, [&](SystemImpl& system, SoundImpl& sound) {
        if (sound.openState == OPENSTATE_LOADING)
            return ERR_NOT_READY;
        if (sound.openState == OPENSTATE_ERROR)
            return sound.openResult;
        return f(system, sound);
    });
}

// A position in the unit given, as PCM frames; false for units that do not
// apply.
bool ToFrames(const SoundImpl& sound, unsigned int value, TimeUnit unit, std::uint64_t& frames)
{
    // Size of one frame across all channels: 2 channels of 2 bytes make 4.
    const std::uint64_t frameBytes = std::uint64_t(sound.channels * sound.bytesPerSample);
    switch (unit)
    {
    case TIMEUNIT_PCM: frames = value; return true;
    // Multiplied in 64 bits because 100000 ms at 48000 Hz is already 4800000000, too big for 32.
    // The division rounds down, so 1 ms at 44100 Hz is frame 44.
    case TIMEUNIT_MS: frames = std::uint64_t(value) * std::uint64_t(sound.rate) / 1000; return true;
    // Rounds down to a whole frame: byte 10 with 4-byte frames is frame 2. A zero frame size gives
    // frame 0 instead of a division by zero.
    case TIMEUNIT_PCMBYTES: frames = frameBytes ? value / frameBytes : 0; return true;
    default: return false;
    }
}

// The way back from ToFrames, also rounding down, so a position can lose a little on a round trip:
// 1 ms at 44100 Hz becomes frame 44, which reads back as 0 ms. The value is written only on
// success.
bool FromFrames(const SoundImpl& sound, std::uint64_t frames, TimeUnit unit, unsigned int& value)
{
    std::uint64_t result = 0;
    switch (unit)
    {
    case TIMEUNIT_PCM: result = frames; break;
    case TIMEUNIT_MS: result = sound.rate > 0 ? frames * 1000 / std::uint64_t(sound.rate) : 0; break;
    case TIMEUNIT_PCMBYTES: result = frames * std::uint64_t(sound.channels * sound.bytesPerSample); break;
    // Ignores the frames passed in and gives the size of the whole sound. That suits getLength but
    // not a position, which is why getLoopPoints refuses this unit before it calls here.
    case TIMEUNIT_RAWBYTES:
        // The bytes in the file (or memory), whether encoded or not.
        result = sound.rawBytes;
        break;
    default: return false;
    }
    // A result too big for the caller's unsigned int is refused, not cut off: 1073741824 frames of
    // 4 bytes are 4294967296 bytes, one over the limit. The same length in PCM frames still fits.
    if (result > 0xFFFFFFFFu)
        return false;
    value = static_cast<unsigned int>(result);
    return true;
}

// The sound and the sub-sounds that go with it.
bool PartOf(const SoundImpl& sound, const SoundImpl* other)
{
    // A null sound, as on a channel record already cleared by release, belongs to nothing. Only
    // direct children count, since one parent link is followed.
    return other && (other == &sound || other->parent == &sound);
}

// Collects the system's settings while createSound holds the lock, so that BuildSound can work
// from the request alone after the lock is dropped.
OpenRequest RequestFor(const SystemImpl& system, const char* name_or_data, Mode mode, const CreateSoundExInfo* exinfo)
{
    OpenRequest request;
    request.files = system.files;
    request.blockAlign = system.blockAlign;
    request.maxInputChannels = system.maxInputChannels.load(std::memory_order_relaxed);
    request.mode = mode;
    if (exinfo)
        request.info = *exinfo;
    // Set even without exinfo, so the request's info carries a valid size in both cases.
    request.info.cbsize = int(sizeof(CreateSoundExInfo));
    if (mode & OPENMEMORY)
    {
        // With OPENMEMORY the name argument is really the data, and its size comes from exinfo.
        // createSound has already refused a missing exinfo or a zero length.
        request.memory = reinterpret_cast<const unsigned char*>(name_or_data);
        request.memoryBytes = request.info.length;
    }
    else
    {
        request.name = name_or_data;
    }
    return request;
}
}  // namespace

// Checks the arguments under the lock, then takes one of two ways. With NONBLOCKING it registers
// an empty sound, queues the open and returns at once; otherwise it builds the sound unlocked and
// locks again to register it. The caller's pointer is written only on success.
Result System::createSound(const char* name_or_data, Mode mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    return Entry(
        "System::createSound",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            // Declared outside the locked block because the blocking open uses it after that lock
            // is gone.
            OpenRequest request;
            {
                ApiLock lock(*system);
                if (lock.InMixer())
                    return ERR_DSP_RUNNING;
                if (!name_or_data || !sound || (exinfo && exinfo->cbsize != int(sizeof(CreateSoundExInfo))))
                    return ERR_INVALID_PARAM;
                // Sounds whose frames the caller makes are not the kit's.
                if (mode & OPENUSER)
                    return ERR_UNSUPPORTED;
                if ((mode & OPENMEMORY) && (!exinfo || exinfo->length == 0))
                    return ERR_INVALID_PARAM;
                request = RequestFor(*system, name_or_data, mode, exinfo);
                if (mode & NONBLOCKING)
                {
                    // The sound exists at once, loading; the open comes later.
                    SoundImpl* loading = KitNew<SoundImpl>();
                    if (!loading)
                        return ERR_MEMORY;
                    loading->mode = mode;
                    loading->userData = request.info.userdata;
                    // Until this state changes, content queries on the new handle return
                    // ERR_NOT_READY, while mode and user data can already be read and set.
                    loading->openState = OPENSTATE_LOADING;
                    // Registration comes before queueing because QueueOpen is given the sound's
                    // handle, not its pointer.
                    Result result = RegisterSound(*system, *loading);
                    if (result == OK)
                        result = QueueOpen(*system, loading->handle, request);
                    if (result != OK)
                    {
                        // Covers both failures: a sound that was registered but couldn't be queued
                        // is also taken out of the list again.
                        DestroySound(*system, *loading);
                        return result;
                    }
                    *sound = loading->handle;
                    return OK;
                }
            }
            // Opened without the lock: the mixer goes on meanwhile.
            SoundImpl* built = nullptr;
            Result result = BuildSound(request, &built);
            if (result != OK)
                return result;
            // Registering changes the system's shared list, so the lock is needed again. Up to
            // here the built sound is known only to this call, and on failure this call must
            // destroy it.
            ApiLock lock(*system);
            result = RegisterSound(*system, *built);
            if (result != OK)
            {
                DestroySound(*system, *built);
                return result;
            }
            *sound = built->handle;
            return OK;
        },
        this, name_or_data ? (mode & OPENMEMORY ? "<memory>" : name_or_data) : "", mode);
}

// Works in two locked steps with the channel stops between them: collect the playing channels,
// stop them unlocked, then look the sound up again, detach the remaining channel records and
// destroy it.
Result Sound::release()
{
    return Entry(
        "Sound::release",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::Sound);
            if (!system)
                return ERR_INVALID_HANDLE;
            // Holds handles, not ChannelImpl pointers, because the list and its records may change
            // once the lock is dropped.
            KitArray<Channel*> playing;
            {
                ApiLock lock(*system);
                if (lock.InMixer())
                    return ERR_DSP_RUNNING;
                SoundImpl* found = FindSound(*system, this);
                if (!found)
                    return ERR_INVALID_HANDLE;
                // A sub-sound can't be released by itself; its parent's release covers it.
                if (found->parent)
                    return ERR_INVALID_PARAM;
                for (ChannelImpl* channel = system->firstPlaying; channel; channel = channel->next)
                    if (PartOf(*found, channel->sound))
                        playing.PushBack(ChannelHandle(*system, *channel));
            }
            // Stopped after the walk and outside the lock taken above, so the playing list isn't
            // being followed while channels leave it.
            for (Channel* channel : playing)
                StopChannel(*system, channel);
            ApiLock lock(*system);
            // The lock was open during the stops, so the earlier pointer may be stale. If another
            // thread released the sound meanwhile, this call reports an invalid handle instead of
            // destroying it twice.
            SoundImpl* found = FindSound(*system, this);
            if (!found)
                return ERR_INVALID_HANDLE;
            // Ended channels whose callbacks are still queued keep their
            // records, not the sound.
            if (system->channels)
                for (int i = 0; i < system->maxChannels; ++i)
                    if (PartOf(*found, system->channels[i].sound))
                    {
                        // The decoder goes before DestroySound frees the sound's data, and the
                        // cleared pointer keeps the surviving record from referring to freed
                        // memory.
                        DropDecoder(system->channels[i]);
                        system->channels[i].sound = nullptr;
                    }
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

// The total frame count converted to the unit asked for. Raw bytes are allowed here and give the
// stored size. An unknown unit or a result over 32 bits is ERR_INVALID_PARAM, and the caller's
// variable stays as it was.
Result Sound::getLength(unsigned int* length, TimeUnit lengthtype)
{
    return Entry(
        "Sound::getLength",
        [&] {
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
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
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (type)
                    *type = sound.type;
                // Compressed storage reports its codec, Vorbis or else FLAC; other storage reports
                // the sample format.
                if (format)
                    *format = sound.storage != SoundStorage::Compressed ? sound.format
                              : sound.layout.codec == Codec::Vorbis     ? SOUND_FORMAT_VORBIS
                                                                        : SOUND_FORMAT_FLAC;
                if (channels)
                    *channels = sound.channels;
                // Taken from the sample size, so 2 bytes give 16, for compressed storage as well.
                if (bits)
                    *bits = sound.bytesPerSample * 8;
                return OK;
            });
        },
        this);
}

// Only the frequency comes from the sound. Volume, pan and priority are the same fixed values for
// every sound. Null pointers are skipped.
Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    return Entry(
        "Sound::getDefaults",
        [&] {
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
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
                // Replaces the whole mode; flags given at creation are not merged in.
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

// Both points may use different units and are compared as frames. The end is a frame inside the
// sound, so a loop over all of 1000 frames runs from 0 to 999, and an end of 1000 is refused. Raw
// bytes are refused by ToFrames.
Result Sound::setLoopPoints(unsigned int loopstart, TimeUnit loopstarttype, unsigned int loopend, TimeUnit loopendtype)
{
    return Entry(
        "Sound::setLoopPoints",
        [&] {
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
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
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
                // Both points are converted before either is written, so a failure leaves the
                // caller's values alone. Either pointer may be null, but its unit must still be
                // valid.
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
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (!numsubsounds)
                    return ERR_INVALID_PARAM;
                *numsubsounds = int(sound.subCount);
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
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
                // A sound without sub-sounds has a count of 0, so every index is refused.
                if (!subsound || index < 0 || std::uint32_t(index) >= sound.subCount)
                    return ERR_INVALID_PARAM;
                *subsound = sound.subs[index]->handle;
                return OK;
            });
        },
        this, index);
}

// Goes through WithSound so that a loading or failed sound can be polled. A failed open still
// returns OK here and shows up in the state; its error code comes from the content queries.
Result Sound::getOpenState(OpenState* openstate, unsigned int* percentbuffered, bool* starving)
{
    return Entry(
        "Sound::getOpenState",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (openstate)
                    *openstate = sound.openState;
                // There is no partial progress: 0 until the sound is ready, then 100.
                if (percentbuffered)
                    *percentbuffered = sound.openState == OPENSTATE_READY ? 100 : 0;
                if (starving)
                    *starving = false;
                return OK;
            });
        },
        this);
}

// Hands out direct pointers into the data, treated as a ring. With 1000 bytes, offset 900 and
// length 300, the first piece is 100 bytes at 900 and the second is 200 bytes from the start.
Result Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                   unsigned int* len2)
{
    return Entry(
        "Sound::lock",
        [&] {
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (sound.storage == SoundStorage::Stream || sound.storage == SoundStorage::Container)
                    return ERR_BAD_COMMAND;
                if (!ptr1 || !len1)
                    return ERR_INVALID_PARAM;
                // One lock at a time per sound, even for ranges that don't overlap.
                if (sound.locked)
                    return ERR_ALREADY_LOCKED;
                const std::uint32_t size = sound.dataBytes;
                // An offset below the size keeps the subtraction that follows from wrapping, and a
                // length within the size keeps the second piece from running into the first. Empty
                // data refuses every range.
                if (offset >= size || length == 0 || length > size)
                    return ERR_INVALID_PARAM;
                const std::uint32_t first = std::min(length, size - offset);
                // The rest of a range past the end comes from the start.
                if (first < length && (!ptr2 || !len2))
                    return ERR_INVALID_PARAM;
                *ptr1 = sound.data + offset;
                *len1 = first;
                // Without a wrap the second piece is null with length 0, which unlock accepts as
                // it is.
                if (ptr2)
                    *ptr2 = first < length ? sound.data : nullptr;
                if (len2)
                    *len2 = length - first;
                sound.locked = true;
                return OK;
            });
        },
        this, offset, length);
}

Result Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    return Entry(
        "Sound::unlock",
        [&] {
            return WithReadySound(this, [&](SystemImpl&, SoundImpl& sound) {
                if (!sound.locked || !ptr1)
                    return ERR_INVALID_PARAM;
                // The pieces lock handed out, within the data.
                const std::uintptr_t data = reinterpret_cast<std::uintptr_t>(sound.data);
                const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(ptr1);
                // The lower bound comes first because the unsigned difference would wrap. The sum
                // is made in 64 bits: offset 16 plus a length of 4294967295 would come out as 15
                // in 32 bits and pass. A second piece, if given, must begin at the start of the
                // data.
                if (first < data || std::uint64_t(first - data) + len1 > sound.dataBytes ||
                    (ptr2 && (ptr2 != sound.data || len2 > sound.dataBytes)))
                    return ERR_INVALID_PARAM;
                // Reached only when the pieces pass; after a refused unlock the sound stays locked
                // and can be unlocked again with the right ones.
                sound.locked = false;
                return OK;
            });
        },
        this, len1, len2);
}

Result Sound::setUserData(void* userdata)
{
    return Entry(
        "Sound::setUserData",
        [&] {
            return WithSound(this, [&](SystemImpl&, SoundImpl& sound) {
                // Overwrites the value taken from exinfo at creation. The pointer is just stored,
                // not followed, and this works while the sound is loading.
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
