#pragma once
// The sound layer's registry of kit sounds: SoundManager owns every kit
// sound the engine opens for clips, a SoundHandle is a counted reference to
// one (its shared record a SoundHandle::Instance), and SoundHandleAPI is what
// a holder may ask of it.
//
// Contract:
// - One SoundManager, made by the audio manager when the kit starts and
//   destroyed when it closes (GetSoundManager: null while the kit is not
//   running). Its Update runs once a frame after the audio manager's.
// - Main thread: every operation checks it (AssertMainThread) and stops the
//   program when called elsewhere; CreateSoundInstance alone may run on the
//   loading thread (a clip's sound made while the clip is read): it touches
//   no list, and the instance joins the lists in IntegrateKitSound.
// - Load states: CreateSoundInstance gives Opening (non-blocking open) or
//   OpeningSubSound; Update polls them once a frame; Loaded and Failed are
//   final. An instance is in exactly one list: loading, loaded or disposed.
// - Life: the last handle to a Loaded or Failed instance disposes it;
//   Dispose does at once whatever the handles; Update destroys a disposed
//   instance once the kit has finished opening it, so no kit sound is
//   released while it opens. Destroying an instance stops its channels (the
//   kit's stop delivers their end callbacks at once) and releases the
//   container, else the sound.
// - Starts the kit answers "not ready" (54) for a loaded sound are tried
//   again every Update, at most kDeferredStartRetries times, then the channel
//   is stopped with the deferring warning.
// - Waits for the kit (FlushDisposedSounds, the destructor) are bounded:
//   kSoundWaitPasses passes of 10 ms, then reported; what is left is
//   destroyed unfinished.
// - Byte ranges of stored resources are checked before the kit is asked:
//   a source outside the data folder or a mounted archive, an offset or size
//   beyond 32 bits, or a range past the end of its file gives an empty
//   handle with a report, never another file's bytes.
//
// Index: user data records, handles and their API, instances, the manager.

#include <cstdint>
#include <cstring>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/CoreServices/Hashing/Crc32Table.h"
#include "Runtime/CoreServices/MemoryPools/WeakPtr.h"
#include "Runtime/FileSystem/Async/StreamedResource.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundManager;

// The flags of an instance.
inline constexpr std::uint32_t kSoundFlagShareable = 1u << 0;
// A second simultaneous play needs a second kit sound (streams).
inline constexpr std::uint32_t kSoundFlagOneChannelPerInstance = 1u << 1;

inline constexpr int kDeferredStartRetries = 60;
inline constexpr int kSoundWaitPasses = 200;
inline constexpr double kSoundWaitSeconds = 0.01;

// Kit results that change the sound layer's flow.
inline constexpr AudioKit::Result kKitNoChannel = AudioKit::ERR_CHANNEL_ALLOC;
inline constexpr AudioKit::Result kKitUnsupportedFormat = AudioKit::ERR_FORMAT;
inline constexpr AudioKit::Result kKitNotReady = AudioKit::ERR_NOT_READY;

// --- user data records ---------------------------------------------------------------------------------

// What a kit object carries as user data so that a kit callback finds the
// engine object: a type tag (zlib's CRC-32 of the type's text, computed on
// first use), the owner and the text. A pointer is taken as a record of T
// only when it is non-null and its tag is T's.
template <class T>
struct SoundUserDataGeneric
{
    explicit SoundUserDataGeneric(T* owner_) : typeTag(GetTypeTag()), owner(owner_), typeText(GetUserDataString()) {}

    static const char* GetUserDataString();
    static std::uint32_t GetTypeTag()
    {
        static const std::uint32_t tag = ComputeCrc32(GetUserDataString(), std::strlen(GetUserDataString()));
        return tag;
    }
    // The owner of a record of T, else null.
    static T* OwnerOf(const void* userData)
    {
        if (userData == nullptr)
            return nullptr;
        const auto* record = static_cast<const SoundUserDataGeneric*>(userData);
        return record->typeTag == GetTypeTag() ? record->owner : nullptr;
    }

    std::uint32_t typeTag;
    T* owner;
    const char* typeText;
};

// --- handles -------------------------------------------------------------------------------------------

class SoundHandleAPI;

class SoundHandle
{
public:
    enum LoadState : std::int32_t
    {
        None = 0,             // no instance
        Opening = 1,          // the kit opens the file without blocking
        OpeningSubSound = 2,  // the file is open; the kit still opens the chosen sub-sound
        Loaded = 3,
        Failed = 4,
    };
    class Instance;
    using SharedData = WeakPtr<Instance>::SharedData;

    SoundHandle() = default;
    // A new reference to a live instance.
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    // Drops the reference; an instance that loses its last handle while
    // Loaded or Failed is disposed.
    ~SoundHandle();

    void Release();
    // An empty channel without a live instance or for a Failed one.
    SoundChannel CreateChannel(bool paused);

    // The live instance or null (main thread).
    SoundHandleAPI* operator->() const;
    Instance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    // None without a live instance.
    LoadState GetLoadState() const;
    SharedData* GetSharedData() const { return m_Shared; }

    friend bool operator==(const SoundHandle& a, const SoundHandle& b) { return a.m_Shared == b.m_Shared; }

private:
    void Assign(SharedData* shared);

    SharedData* m_Shared = nullptr;
};

// What a holder of a handle may ask of its sound.
class SoundHandleAPI
{
public:
    SoundHandle::LoadState GetLoadState() const;
    // The sound's length in PCM frames; 0 unless Loaded.
    unsigned int GetLengthPCM() const;
    // The sound's channels; 0 unless Loaded.
    int GetNumChannels() const;
    // `count` frames from frame `offset` as floats (one per channel each),
    // converted from 8, 16 or 24-bit PCM or copied from floats. False for
    // streams and compressed sounds (reported) and when the kit refuses.
    bool GetData(float* out, std::uint32_t count, std::uint32_t offset) const;

protected:
    SoundHandleAPI() = default;
    ~SoundHandleAPI() = default;

private:
    const SoundHandle::Instance& Self() const;
};

// The shared record behind every handle of one kit sound. Made by
// CreateSoundInstance, destroyed by the manager's Update once disposed.
class SoundHandle::Instance final : public SoundHandleAPI
{
public:
    Instance(AudioKit::Mode mode, SampleClip* clip);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Polls the kit's open state (Opening and OpeningSubSound only).
    void UpdateLoadState();
    // Stops every channel, gives the instance up (every handle reads empty)
    // and moves it to the disposed list.
    void Dispose();
    // Disposes a Loaded or Failed instance that no handle refers to any more.
    void ReleaseIfNotReferenced();
    // A channel of this sound; `handle` is the caller's, which follows a
    // second instance when the sound plays once per instance.
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);

    // The instance id of the clip the sound belongs to, 0 when it is gone.
    int GetClipInstanceID() const;

    ListNode<Instance> m_ManagerNode;
    SoundUserDataGeneric<Instance> m_UserData;
    int m_SubSoundIndex = -1;
    List<SoundChannelInstance> m_ChannelList;
    // The kit sound of the opened file (the container); null when the file
    // had no sub-sounds and m_Sound is the opened sound itself.
    AudioKit::Sound* m_Container = nullptr;
    // The playable sound: sub-sound m_SubSoundIndex of m_Container, or the
    // opened sound.
    AudioKit::Sound* m_Sound = nullptr;
    LoadState m_LoadState;
    AudioKit::Mode m_Mode;
    WeakPtr<SampleClip> m_Clip;
    std::uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    List<SoundChannelInstance> m_PendingChannels;
    bool m_Disposed = false;
    // Its own reference to its shared record; null once given up.
    SharedData* m_WeakShared;

private:
    friend class SoundManager;
    void GiveUpSharedData();
};

template <>
inline const char* SoundUserDataGeneric<SoundHandle::Instance>::GetUserDataString()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

// --- the manager ---------------------------------------------------------------------------------------

class SoundManager
{
public:
    SoundManager();
    // Waits (bounded) for sounds still opening, disposes every loaded one and
    // destroys everything.
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // A handle to the sound of the resource: a loaded, shareable instance of
    // the same resource, sub-sound and mode unless `forceNew`, else a new
    // one. Empty when the resource cannot be read or the kit refuses it.
    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, AudioKit::Mode mode, std::uint32_t flags,
                          SampleClip* clip, bool forceNew);
    // Joins an instance made by CreateSoundInstance to the lists.
    SoundHandle IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                  std::uint32_t flags, int subSoundIndex, SoundHandle::LoadState state);
    // A handle to the loaded instance that already plays the instance's kit
    // sound, else the instance joined to the lists.
    SoundHandle GetHandleFromKitSound(SoundHandle::Instance* instance, std::uint32_t flags, SampleClip* clip);
    // A sound made from a name or data (the creation record may be null);
    // the created sound is the playable one, Loaded at once.
    AudioKit::Result CreateSoundInternal(const char* name, AudioKit::Mode mode, AudioKit::CreateSoundExInfo* exinfo,
                                         SoundHandle& out, std::uint32_t flags, SampleClip* clip);

    // Once a frame: channels, then loading instances (and their pending
    // channels), deferred starts of loaded ones, then disposed ones.
    void Update();
    void UpdateChannels();
    // Update and the kit's update until no disposed instance is left (bounded).
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    void RegisterModifiedClip(SampleClip& clip);
    // Disposes every instance of the clip's resource and flushes.
    void UnloadClip(SampleClip& clip);
    // Brings every modified clip back to its preload setting.
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    // The one creation step, any thread: a new instance for the name (or
    // data), null in `out` on failure (reported). Without a record, a local
    // one with `length` and `fileOffset` suggests the container type for a
    // blocking open; an unsupported-format answer is tried once more.
    static AudioKit::Result CreateSoundInstance(SoundHandle::Instance** out, const char* nameOrData,
                                                AudioKit::Mode mode, SampleClip* clip, std::uint32_t length,
                                                std::uint32_t fileOffset, AudioKit::CreateSoundExInfo* exinfo);

    // True when the kit may be asked for the resource's bytes (reported
    // otherwise, with the clip's instance id); any thread.
    static bool CheckResourceRange(const StreamedResource& resource, int clipInstanceID);

    List<SoundChannelInstance> m_AllChannels;
    List<SoundHandle::Instance> m_Loading;
    List<SoundHandle::Instance> m_Loaded;
    List<SoundHandle::Instance> m_DisposedSounds;
    List<SampleClip> m_ModifiedClips;

private:
    // Starts a pending channel of a loaded instance; false (reported) when
    // the kit gives no channel.
    bool StartPendingChannel(SoundHandle::Instance& instance, SoundChannelInstance& channel, bool report,
                             AudioKit::Result& result);
    void RetryDeferredStarts();
    // Update and the kit's update until the list is empty, for at most what
    // is left of the pass budget (`passes` counts the passes used); true
    // when it emptied.
    bool WaitForKit(int& passes, const List<SoundHandle::Instance>& waitingFor);
    void DestroyInstance(SoundHandle::Instance& instance);
};

// The audio manager's sound manager; null while the kit is not running.
SoundManager* GetSoundManager();
// The audio kit's System of the audio manager, or null.
AudioKit::System* GetSoundKitSystem();
