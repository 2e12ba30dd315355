// The sound manager, handles and instances.
//
// Index: lookups; handles; the handle API (lengths, channels, data);
// instances (construction, load states, disposal, channels, destruction);
// the manager (creation, integration, the frame update, disposal, clips).

#include "Runtime/Audio/sound/SoundManager.h"

#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"

using namespace AudioKit;
using Instance = SoundHandle::Instance;

namespace
{
// Largest offset or size that survives the cast to 32 bits on the way into the kit's creation
// record; CheckResourceRange refuses anything above it.
constexpr std::uint64_t kLargestKitRange = 0xFFFFFFFFull;

// The instance's sound or the empty handle's answer.
const char* KitText(Result result)
{
    return AudioKitErrorText(int(result));
}

// Sub-sound `index` of a container, or null when it has none.
Sound* GetSubSound(Sound* sound, int index)
{
    // Null also covers a kit error in either query. Callers don't treat null as a failure: they
    // use the container itself as the sound, which is how a plain file without sub-sounds plays.
    int numSubSounds = 0;
    if (!AUDIOKIT_CHECK(sound->getNumSubSounds(&numSubSounds)) || numSubSounds <= 0)
        return nullptr;
    Sound* subSound = nullptr;
    if (!AUDIOKIT_CHECK(sound->getSubSound(index, &subSound)))
        return nullptr;
    return subSound;
}

// The three messages of a start the kit refused; `channelAllocated` tells
// success without a channel apart.
void ReportStartFailure(const Instance& instance, Result result)
{
    // A result of OK reaches this function when the kit accepted the start but handed back no
    // channel. It lands in the last branch, where ERR_INTERNAL replaces it so that the message
    // carries an error text. Clip 0 stands for an instance without a living clip.
    const int clip = instance.GetClipInstanceID();
    if (result == kKitNoChannel)
        ReportFormat(kModeWarning, clip, "%s", AudioMessages::kOutOfVirtualChannels);
    else if (result == kKitNotReady)
        ReportFormat(kModeWarning, clip, AudioMessages::kDeferringPlayback, KitText(result));
    else
        ReportFormat(kModeError, clip, AudioMessages::kSoundNotPlayed, KitText(result == OK ? ERR_INTERNAL : result));
}

// Plays the instance's sound on a free kit channel, paused.
Result PlayPaused(const Instance& instance, Channel** channel)
{
    System* system = GetSoundKitSystem();
    if (system == nullptr)
        return ERR_UNINITIALIZED;
    // Paused, so nothing is audible before SetKitChannel has delivered the buffered values and the
    // pause state.
    return system->playSound(CHANNEL_FREE, instance.m_Sound, true, channel);
}
}  // namespace

// --- lookups ---------------------------------------------------------------------------------------------

SoundManager* GetSoundManager()
{
    // Null before the audio manager exists or once it is gone, so callers have to test the answer.
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

System* GetSoundKitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetAudioKitSystem() : nullptr;
}

// --- handles ---------------------------------------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance)
{
    AssertMainThread("SoundHandle::SoundHandle(SoundHandle::Instance *)");
    // An instance that has given up its shared record can't be referred to any more: the handle
    // then stays empty instead of pointing at a sound on its way out.
    if (instance != nullptr && instance->m_WeakShared != nullptr)
    {
        m_Shared = instance->m_WeakShared;
        m_Shared->Retain();
    }
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Shared(other.m_Shared)
{
    // The thread check sits inside the test, so an empty handle may be copied on another thread
    // while a handle that counts a reference may not.
    if (m_Shared != nullptr)
    {
        AssertMainThread("SoundHandle::SoundHandle(const SoundHandle &)");
        m_Shared->Retain();
    }
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    Assign(other.m_Shared);
    return *this;
}

SoundHandle::~SoundHandle()
{
    Assign(nullptr);
}

// The one place where a handle changes or drops its reference; assignment, Release and the
// destructor all end here. Dropping a reference may queue the old instance for disposal.
void SoundHandle::Assign(SharedData* shared)
{
    // Covers self-assignment and the destruction of an empty handle, and does so before the thread
    // check, so neither needs the main thread.
    if (shared == m_Shared)
        return;
    AssertMainThread("SoundHandle &SoundHandle::operator=(const SoundHandle &)");
    if (shared != nullptr)
        shared->Retain();
    // The member is switched before the old record is let go, so anything that runs during the
    // release already sees the handle's new state.
    SharedData* old = m_Shared;
    m_Shared = shared;
    if (old == nullptr)
        return;
    // The target has to be read before Release, which may free the record. It is null when the
    // instance gave up its record earlier, as in Dispose; then nothing is left to check for
    // disposal.
    Instance* target = old->GetTarget();
    old->Release();
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}

void SoundHandle::Release()
{
    Assign(nullptr);
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    // Passes this handle by reference because the instance may redirect it: for a sound limited to
    // one channel, the handle can refer to a second instance afterwards.
    AssertMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == Failed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

SoundHandleAPI* SoundHandle::operator->() const
{
    // Null for an empty handle, so test the handle before calling through the arrow.
    // SoundHandle::GetLoadState is the call that copes with an empty one and answers None.
    AssertMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    return GetInstance();
}

Instance* SoundHandle::GetInstance() const
{
    // Null in two cases: the handle never had a record, or the record outlived its instance. No
    // thread check and no change to the count, so the pointer is only good until the instance is
    // destroyed.
    return m_Shared != nullptr ? m_Shared->GetTarget() : nullptr;
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    const Instance* instance = GetInstance();
    return instance != nullptr ? instance->GetLoadState() : None;
}

// --- the handle API --------------------------------------------------------------------------------------

const Instance& SoundHandleAPI::Self() const
{
    // Valid only because the object behind this interface is an Instance; an API object of another
    // kind would make the cast undefined.
    return static_cast<const Instance&>(*this);
}

SoundHandle::LoadState SoundHandleAPI::GetLoadState() const
{
    AssertMainThread("SoundHandle::LoadState SoundHandleAPI::GetLoadState() const");
    return Self().m_LoadState;
}

unsigned int SoundHandleAPI::GetLengthPCM() const
{
    AssertMainThread("unsigned int SoundHandleAPI::GetLengthPCM() const");
    const Instance* instance = &Self();
    // Zero means "not known yet" as well as "failed": the kit is asked only once the sound is
    // fully loaded, and a kit error gives zero too.
    if (instance->m_LoadState != SoundHandle::Loaded)
        return 0;
    unsigned int length = 0;
    if (!AUDIOKIT_CHECK(instance->m_Sound->getLength(&length, TIMEUNIT_PCM)))
        return 0;
    return length;
}

int SoundHandleAPI::GetNumChannels() const
{
    AssertMainThread("int SoundHandleAPI::GetNumChannels() const");
    const Instance* instance = &Self();
    // Same rule as for the length: zero until the sound is loaded, and zero when the kit can't
    // tell.
    if (instance->m_LoadState != SoundHandle::Loaded)
        return 0;
    int channels = 0;
    if (!AUDIOKIT_CHECK(instance->m_Sound->getFormat(NULL, NULL, &channels, NULL)))
        return 0;
    return channels;
}

namespace
{
// Appends the samples of one locked piece to `out`.
void ConvertSamples(const void* piece, unsigned int bytes, SoundFormat format, float*& out)
{
    // `out` is a reference and moves past what was written, so a second call for the second locked
    // piece continues where the first ended. Bytes that don't make up a whole sample at the end of
    // a piece are dropped.
    const auto* in = static_cast<const unsigned char*>(piece);
    switch (format)
    {
    case SOUND_FORMAT_PCM8:
        // Eight-bit samples are signed here: byte 0x80 is -128 and becomes -1.0, 0x7F is 127 and
        // becomes 0.9921875.
        for (unsigned int i = 0; i < bytes; ++i)
            *out++ = float(static_cast<std::int8_t>(in[i])) * 0.0078125f;
        break;
    case SOUND_FORMAT_PCM16:
        // Low byte first, whatever the host's byte order: bytes 00 80 form 0x8000, which is -32768
        // as a signed value and becomes -1.0.
        for (unsigned int i = 0; i + 2 <= bytes; i += 2)
            *out++ = float(std::int16_t(std::uint16_t(in[i] | in[i + 1] << 8))) * (1.0f / 32768.0f);
        break;
    case SOUND_FORMAT_PCM24:
        // Three bytes, low byte first, make an unsigned 24-bit number; subtracting 2^24 when the
        // top bit is set makes it signed. FF FF FF is 16777215 - 16777216 = -1, and 00 00 80 is
        // -8388608, which becomes -1.0.
        for (unsigned int i = 0; i + 3 <= bytes; i += 3)
        {
            // The sign comes from the third byte.
            const std::int32_t value =
                std::int32_t(std::uint32_t(in[i]) | std::uint32_t(in[i + 1]) << 8 | std::uint32_t(in[i + 2]) << 16) -
                ((in[i + 2] & 0x80) != 0 ? (1 << 24) : 0);
            *out++ = float(value) * (1.0f / 8388608.0f);
        }
        break;
    case SOUND_FORMAT_PCMFLOAT:
        // Already floats, so they are copied unscaled; the division and multiplication by 4 cut
        // the byte count down to whole samples.
        std::memcpy(out, in, bytes / 4 * 4);
        out += bytes / 4;
        break;
    default: break;
    }
}
}  // namespace

bool SoundHandleAPI::GetData(float* out, std::uint32_t count, std::uint32_t offset) const
{
    // `count` and `offset` are in frames, one sample per channel, so `out` needs room for count
    // times the number of channels. The samples come out interleaved as the kit stores them.
    AssertMainThread("bool SoundHandleAPI::GetData(float *, unsigned int, unsigned int) const");
    const Instance* instance = &Self();
    if (instance->m_Sound == nullptr || out == nullptr)
        return false;
    const int clipID = instance->GetClipInstanceID();
    // A stream doesn't keep its whole sound in memory, so there is nothing to lock and copy.
    if ((instance->m_Mode & CREATESTREAM) != 0)
    {
        ReportString(kModeError, clipID, AudioMessages::kStreamedGetData);
        return false;
    }
    SoundFormat format = SOUND_FORMAT_NONE;
    int numChannels = 0;
    int bitsPerSample = 0;
    if (!AUDIOKIT_CHECK(instance->m_Sound->getFormat(NULL, &format, &numChannels, &bitsPerSample)))
        return false;
    // Only uncompressed formats pass, since ConvertSamples has no case for others and would write
    // nothing for them.
    if (format != SOUND_FORMAT_PCM8 && format != SOUND_FORMAT_PCM16 && format != SOUND_FORMAT_PCM24 &&
        format != SOUND_FORMAT_PCMFLOAT)
    {
        ReportString(kModeError, clipID, AudioMessages::kCompressedGetData);
        return false;
    }
    unsigned int clipSampleCount = 0;
    if (!AUDIOKIT_CHECK(instance->m_Sound->getLength(&clipSampleCount, TIMEUNIT_PCM)))
        return false;
    // Asking for more than the clip holds is not an error: the request is cut to the clip's length
    // with a warning, and the rest of `out` keeps what it had.
    if (clipSampleCount < count)
    {
        const SampleClip* clip = instance->m_Clip.Get();
        ReportFormat(kModeWarning, clipID, AudioMessages::kDataLongerThanClip,
                     clip != nullptr ? clip->GetName() : AudioMessages::kUnloadedClipName, int(clipSampleCount));
        count = clipSampleCount;
    }
    // Reached for an empty clip too, after the cut above. It succeeds without locking, since there
    // is nothing to copy.
    if (count == 0)
        return true;
    // Done in 64 bits so that a large request can't wrap before it is checked. With 16-bit stereo
    // a frame is 2 * 2 = 4 bytes: an offset of 100 and a count of 1000 become byte 400 and 4000
    // bytes, and `out` receives 2000 floats.
    const std::uint64_t bytesPerSample = std::uint64_t(bitsPerSample / 8);
    const std::uint64_t frameBytes = std::uint64_t(numChannels) * bytesPerSample;
    const std::uint64_t offsetBytes64 = std::uint64_t(offset) * frameBytes;
    const std::uint64_t lengthBytes64 = std::uint64_t(count) * frameBytes;
    // Beyond what the kit's 32-bit offsets hold there is nothing of this sound.
    if (offsetBytes64 > 0xFFFFFFFFull || lengthBytes64 > 0xFFFFFFFFull)
        return false;
    const unsigned int offsetBytes = unsigned(offsetBytes64);
    const unsigned int lengthBytes = unsigned(lengthBytes64);
    void* ptr1 = nullptr;
    void* ptr2 = nullptr;
    unsigned int len1 = 0;
    unsigned int len2 = 0;
    Result result = OK;
    // The kit may answer with the range in two pieces; the second pointer is null when one was
    // enough.
    if (!AUDIOKIT_CHECK(result = instance->m_Sound->lock(offsetBytes, lengthBytes, &ptr1, &ptr2, &len1, &len2)))
        return false;
    if (ptr2 != nullptr && std::uint64_t(len1) + len2 > lengthBytes)
        ReportFormat(kModeWarning, clipID, AudioMessages::kArrayCannotHold,
                     int(std::uint64_t(len1) + len2 - lengthBytes));
    else
    {
        // The locked bytes never exceed the count asked for, which `out` holds.
        float* cursor = out;
        // Order matters: the second piece is the continuation of the first.
        ConvertSamples(ptr1, len1, format, cursor);
        if (ptr2 != nullptr)
            ConvertSamples(ptr2, len2, format, cursor);
    }
    // Needed on both branches above, with exactly the pointers and lengths that lock returned.
    AUDIOKIT_CHECK(instance->m_Sound->unlock(ptr1, ptr2, len1, len2));
    return true;
}

// --- instances -------------------------------------------------------------------------------------------

Instance::Instance(Mode mode, SampleClip* clip)
    : m_ManagerNode(this), m_UserData(this), m_LoadState((mode & NONBLOCKING) != 0 ? Opening : OpeningSubSound),
      m_Mode(mode), m_Clip(clip != nullptr ? clip->GetWeakSharedData() : nullptr),
      m_WeakShared(WeakPtr<Instance>::MakeSharedData(this, kMemAudio))
{
}

int Instance::GetClipInstanceID() const
{
    // The clip is held weakly, so it may be unloaded while its sound lives on; 0 then goes into
    // reports as "no clip".
    const SampleClip* clip = m_Clip.Get();
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// Cuts the link between the instance and its handles. Handles that still exist keep the record
// alive but find no target in it. May be called repeatedly: Dispose calls it, and so does the
// destructor later.
void Instance::GiveUpSharedData()
{
    if (m_WeakShared == nullptr)
        return;
    // The target is cleared first, because after Release the record may no longer exist.
    m_WeakShared->SetTarget(nullptr);
    m_WeakShared->Release();
    m_WeakShared = nullptr;
}

void Instance::UpdateLoadState()
{
    // One step of the load per call. With a sub-sound the path is Opening, OpeningSubSound,
    // Loaded, which takes at least two calls; without one it goes from Opening straight to Loaded.
    // Loaded and Failed are final, and a kit query that doesn't answer OK leaves the state for a
    // later call.
    AssertMainThread("void SoundHandle::Instance::UpdateLoadState()");
    OpenState state = OPENSTATE_READY;
    if (m_LoadState == OpeningSubSound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&state, nullptr, nullptr) != OK)
            return;
        if (state == OPENSTATE_READY)
        {
            // The sub-sound is a kit object of its own, so it gets the user data separately from
            // the container, which received it at creation.
            AUDIOKIT_CHECK(m_Sound->setUserData(&m_UserData));
            m_LoadState = Loaded;
        }
        else if (state == OPENSTATE_ERROR)
            m_LoadState = Failed;
    }
    else if (m_LoadState == Opening)
    {
        if (m_Container == nullptr || m_Container->getOpenState(&state, nullptr, nullptr) != OK)
            return;
        if (state == OPENSTATE_READY)
        {
            // A ready container doesn't mean a ready sub-sound: that one has its own open state,
            // polled from the next call on.
            m_Sound = GetSubSound(m_Container, m_SubSoundIndex);
            if (m_Sound != nullptr)
                m_LoadState = OpeningSubSound;
            else
            {
                // The container is the sound itself. Its pointer moves rather than being copied,
                // because the destructor releases the container if there is one and the sound
                // otherwise.
                m_Sound = m_Container;
                m_Container = nullptr;
                m_LoadState = Loaded;
            }
        }
        else if (state == OPENSTATE_ERROR)
            m_LoadState = Failed;
    }
}

void Instance::Dispose()
{
    AssertMainThread("void SoundHandle::Instance::Dispose()");
    // Stopping a channel may drop the last handle: the temporary one keeps the
    // shared record (and so this instance) reachable until the end.
    SoundHandle keep(this);
    // Each stop may end (and unlink) the channel: walk a snapshot of the list.
    std::vector<SoundChannel> channels;
    // Weak references rather than raw pointers: stopping one channel may destroy others in the
    // snapshot, and those then answer null in the loop below.
    m_ChannelList.ForEach(
        [&](SoundChannelInstance* channel) { channels.push_back(SoundChannel(channel->m_WeakShared)); });
    for (const SoundChannel& channel : channels)
        if (SoundChannelInstance* live = channel.GetInstance())
            live->Stop();
    // After this, handles held elsewhere are empty at once, although the kit sound may live until
    // a later Update. It also keeps the release of the temporary handle from checking for disposal
    // again, as the record no longer has a target.
    GiveUpSharedData();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void Instance::ReleaseIfNotReferenced()
{
    AssertMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
    // A count of 1 is the instance's own reference, so no handle is left. Channels hold a copy of
    // the handle, so a sound with a living channel isn't disposed here. While it still opens
    // nothing happens either.
    if (m_WeakShared != nullptr && m_WeakShared->GetRefCount() == 1 && (m_LoadState == Loaded || m_LoadState == Failed))
        if (SoundManager* manager = GetSoundManager())
            manager->DisposeSound(this);
}

SoundChannel Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    // Three outcomes: the channel plays at once on a kit channel, it waits in the pending list
    // until the sound is loaded or the kit is ready, or an empty reference comes back. `handle` is
    // the caller's own and may be changed.
    AssertMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == Failed)
        return SoundChannel();
    if (m_Disposed)
    {
        ReportString(kModeError, 0, AudioMessages::kPlayDisposedSound);
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();

    if ((m_Flags & kSoundFlagOneChannelPerInstance) != 0 && !m_ChannelList.empty())
    {
        // The sound already plays: a second kit sound of the same resource.
        SoundHandle second = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip.Get(), true);
        // The lookup was told to force a new instance; otherwise a shareable sound could be
        // answered with this very one, which is busy.
        Instance* next = second.GetInstance();
        if (next == nullptr)
            return SoundChannel();
        if (next->m_LoadState == Failed)
        {
            manager->DisposeSound(next);
            return SoundChannel();
        }
        // May release this instance: nothing of it is used from here on.
        handle = second;
        // Goes one level deep only: the new instance has no channels yet, so its call skips this
        // branch and starts the sound.
        if (next->m_LoadState == Loaded)
            return next->CreateChannel(handle, paused);
        // Not loaded yet. The pending list lets Update start the channel later; the channel list
        // lets Dispose and the destructor find it even if it never starts.
        SoundChannel channel = SoundChannel::Create(second, paused);
        next->m_PendingChannels.push_back(channel->m_PendingNode);
        next->m_ChannelList.push_back(channel->m_SoundNode);
        return channel;
    }

    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* created = channel.GetInstance();
    // Setters called on the waiting channel are buffered, so the caller can configure it as if it
    // played.
    if (m_LoadState != Loaded)
    {
        m_PendingChannels.push_back(created->m_PendingNode);
        m_ChannelList.push_back(created->m_SoundNode);
        return channel;
    }
    Channel* kitChannel = nullptr;
    const Result result = PlayPaused(*this, &kitChannel);
    if (result == OK && kitChannel != nullptr)
    {
        // The buffered values are handed over before the caller gets the channel. The channel
        // isn't put into the pending list, so no later frame starts it a second time.
        created->SetKitChannel(kitChannel);
        m_ChannelList.push_back(created->m_SoundNode);
        return channel;
    }
    ReportStartFailure(*this, result);
    // The sound is loaded but the kit can't play it yet, so RetryDeferredStarts takes over from
    // the next Update on. Other failures are final for this call.
    if (result == kKitNotReady)
    {
        m_PendingChannels.push_back(created->m_PendingNode);
        m_ChannelList.push_back(created->m_SoundNode);
        return channel;
    }
    // The channel has joined neither of this sound's lists, so nothing else would destroy it.
    // `channel` becomes empty with it, and the caller gets a fresh empty reference.
    OMBRA_DELETE(created, kMemAudio);
    return SoundChannel();
}

// Runs on the loading thread too, for an instance whose creation failed
// (no channel, no list, no kit sound then).
Instance::~Instance()
{
    // The channels' handles let go below: they must not dispose it again.
    m_Disposed = true;
    // The first entry is fetched anew each time, because stopping or deleting a channel takes it
    // out of the list. The loop depends on that unlinking to end.
    while (SoundChannelInstance* channel =
               m_ChannelList.first() != nullptr ? m_ChannelList.first()->GetData() : nullptr)
    {
        if (!channel->m_StoppedWhilePending && channel->m_KitChannel != nullptr)
        {
            // The kit's stop delivers the end callback at once, and the
            // callback destroys the channel.
            channel->Stop();
            // Compares addresses only. If the callback has destroyed the channel, `channel`
            // dangles and must not be followed; a different or missing first entry is the sign of
            // that.
            if (m_ChannelList.first() == nullptr || m_ChannelList.first()->GetData() != channel)
                continue;
            // A kit that sent no callback (the channel had already ended in
            // it) leaves the channel to us: it must not call back later.
            if (channel->m_KitChannel != nullptr)
                channel->m_KitChannel->setUserData(nullptr);
        }
        OMBRA_DELETE(channel, kMemAudio);
    }
    // Before the kit sound is released, so that no handle can reach a half-destroyed instance.
    GiveUpSharedData();
    // One release at most: while both are set, m_Sound is a sub-sound that belongs to m_Container.
    // When the container is itself the sound, m_Container is null and the second branch applies.
    if (m_Container != nullptr)
        AUDIOKIT_CHECK(m_Container->release());
    else if (m_Sound != nullptr)
        AUDIOKIT_CHECK(m_Sound->release());
    // Takes the instance out of whichever manager list holds it, so the code that destroys it
    // needn't know which one that is.
    m_ManagerNode.RemoveFromList();
    m_ChannelList.clear();
    m_PendingChannels.clear();
}

// --- the manager -----------------------------------------------------------------------------------------

SoundManager::SoundManager()
{
    // A static function is registered and looks the manager up when called. The destructor has to
    // unregister the same function.
    GetGlobalCallbacks().playerShutdown.Register(&SoundManager::OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    // Dispose reaches the disposed list through GetSoundManager, so the audio manager must still
    // return this object while the destructor runs.
    AssertMainThread("SoundManager::~SoundManager()");
    GetGlobalCallbacks().playerShutdown.Unregister(&SoundManager::OnExitPlayModeStatic);
    // One budget of waits for both: sounds still opening, then the disposed
    // ones the kit has not finished.
    int passes = 0;
    // Waiting moves sounds out of m_Loading, into m_Loaded or the disposed list. That is why the
    // loaded ones are disposed only afterwards: done earlier, a sound finishing during the wait
    // would be missed.
    WaitForKit(passes, m_Loading);
    m_Loaded.ForEach([](Instance* instance) { instance->Dispose(); });
    WaitForKit(passes, m_DisposedSounds);
    const int left = int(m_Loading.size() + m_DisposedSounds.size());
    if (left != 0)
        ReportFormat(kModeError, 0, AudioMessages::kSoundsStillOpening, left, kSoundWaitPasses);
    // Whatever still opens is destroyed unfinished; the kit's close ends its
    // open.
    m_Loading.ForEach([this](Instance* instance) { DestroyInstance(*instance); });
    m_DisposedSounds.ForEach([this](Instance* instance) { DestroyInstance(*instance); });
    m_ModifiedClips.clear();
    m_AllChannels.clear();
}

bool SoundManager::WaitForKit(int& passes, const List<Instance>& waitingFor)
{
    System* system = GetSoundKitSystem();
    // `passes` belongs to the caller and goes on counting across calls: if the limit were 100 and
    // the first wait used 30, the second would have 70 left. An empty list costs no pass and no
    // sleep. Blocks the calling thread for up to the limit times kSoundWaitSeconds.
    for (; !waitingFor.empty() && passes < kSoundWaitPasses; ++passes)
    {
        // A full frame update, so other sounds advance and pending channels may start while this
        // waits.
        Update();
        if (system != nullptr)
            AUDIOKIT_CHECK(system->update());
        if (waitingFor.empty())
            return true;
        ThreadSleep(kSoundWaitSeconds);
    }
    return waitingFor.empty();
}

Result SoundManager::CreateSoundInstance(Instance** out, const char* nameOrData, Mode mode, SampleClip* clip,
                                         std::uint32_t length, std::uint32_t fileOffset, CreateSoundExInfo* exinfo)
{
    // Creates the instance and its kit sound but puts them in no list; IntegrateKitSound does that
    // on the main thread. There is no thread check here, since the loading thread creates sounds
    // too.
    if (out == nullptr)
        return ERR_INVALID_PARAM;
    CreateSoundExInfo local;
    std::memset(&local, 0, sizeof local);
    local.cbsize = int(sizeof local);
    local.length = length;
    local.fileoffset = fileOffset;
    // A blocking open first asks for a container. If the kit answers that the format is
    // unsupported, the second attempt below lets it work out the type itself.
    if ((mode & NONBLOCKING) == 0)
        local.suggestedsoundtype = SOUND_TYPE_CONTAINER;
    // A record from the caller replaces the local one completely, so `length` and `fileOffset`
    // count only without one.
    CreateSoundExInfo* record = exinfo != nullptr ? exinfo : &local;

    // Made before the kit sound, because the record must already carry the address of its user
    // data. That field is written in the caller's record as well.
    Instance* instance = OMBRA_NEW(Instance, kMemAudio)(mode, clip);
    record->userdata = &instance->m_UserData;
    System* system = GetSoundKitSystem();
    Sound* sound = nullptr;
    Result result = system != nullptr ? system->createSound(nameOrData, mode, record, &sound) : ERR_UNINITIALIZED;
    if (result == kKitUnsupportedFormat)
    {
        if (record == &local)
            local.suggestedsoundtype = SOUND_TYPE_UNKNOWN;
        result = system->createSound(nameOrData, mode, record, &sound);
    }
    if (result != OK)
    {
        ErrorStringObjectFormat(clip != nullptr ? clip->GetInstanceID() : 0, AudioMessages::kCannotCreateSound,
                                (mode & OPENMEMORY) != 0 || nameOrData == nullptr ? "(memory)" : nameOrData,
                                KitText(result));
        // The instance never joined a list: no handle, no channel refers to it.
        instance->GiveUpSharedData();
        instance->m_LoadState = SoundHandle::Failed;
        OMBRA_DELETE(instance, kMemAudio);
        *out = nullptr;
        return result;
    }
    // The new kit sound is stored as a container whatever it is; UpdateLoadState,
    // IntegrateKitSound or CreateSoundInternal decides later whether it serves as the sound
    // itself.
    instance->m_Container = sound;
    instance->m_Sound = nullptr;
    *out = instance;
    return OK;
}

bool SoundManager::CheckResourceRange(const StreamedResource& resource, int clipInstanceID)
{
    core::string resolved;
    if (!ResolveStreamedResourcePath(resource.m_Source, resolved))
        return false;
    const auto offset = static_cast<unsigned long long>(resource.m_Offset);
    const auto size = static_cast<unsigned long long>(resource.m_Size);
    // Checked before the casts in GetHandle: an offset of 5 GiB, 0x140000000, would otherwise be
    // cut to 0x40000000 and read from 1 GiB. It also keeps the sum below from wrapping.
    if (resource.m_Offset > kLargestKitRange || resource.m_Size > kLargestKitRange)
    {
        ReportFormat(kModeError, clipInstanceID, AudioMessages::kSoundRangeBeyond4GiB, resource.m_Source.c_str(),
                     offset, size);
        return false;
    }
    const std::int64_t fileSize = GetFileLength(GetAbsolutePath(resolved));
    // In a file of 1000 bytes, offset 600 with size 400 passes and size 401 doesn't. The last test
    // is for size 0, where the sum alone would accept offset 1000 although no byte follows it. A
    // negative length means the file could not be measured.
    if (fileSize < 0 || resource.m_Offset + resource.m_Size > std::uint64_t(fileSize) ||
        (resource.m_Size == 0 && resource.m_Offset >= std::uint64_t(fileSize)))
    {
        ReportFormat(kModeError, clipInstanceID, AudioMessages::kSoundRangeOutsideFile, resource.m_Source.c_str(),
                     offset, size, static_cast<long long>(fileSize));
        return false;
    }
    return true;
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, Mode mode, std::uint32_t flags,
                                    SampleClip* clip, bool forceNew)
{
    AssertMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, AudioKit::Mode, unsigned int, "
                     "SampleClip *, bool)");
    if (!forceNew)
    {
        // Only loaded sounds are shared, so two requests made while the first still opens give two
        // instances. Source, sub-sound and mode must all match, and it is the existing instance's
        // flag that permits sharing, not the requested flags.
        for (auto* node = m_Loaded.first(); node != nullptr; node = m_Loaded.next(node))
        {
            Instance* instance = node->GetData();
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex &&
                instance->m_Mode == mode && (instance->m_Flags & kSoundFlagShareable) != 0)
                return SoundHandle(instance);
        }
    }
    if (!CheckResourceRange(resource, clip != nullptr ? clip->GetInstanceID() : 0))
        return SoundHandle();
    // The casts to 32 bits lose nothing, thanks to the range check just above.
    Instance* instance = nullptr;
    if (CreateSoundInstance(&instance, resource.m_Source.c_str(), mode, clip, std::uint32_t(resource.m_Size),
                            std::uint32_t(resource.m_Offset), nullptr) != OK)
        return SoundHandle();
    return IntegrateKitSound(instance, resource, flags, subSoundIndex, SoundHandle::Opening);
}

SoundHandle SoundManager::IntegrateKitSound(Instance* instance, const StreamedResource& resource, std::uint32_t flags,
                                            int subSoundIndex, SoundHandle::LoadState state)
{
    AssertMainThread("SoundHandle SoundManager::IntegrateKitSound(SoundHandle::Instance *, const StreamedResource "
                     "&, unsigned int, int, SoundHandle::LoadState)");
    if (instance == nullptr)
        return SoundHandle();
    // With a blocking mode the caller's Opening is turned into Loaded here, so the sound can be
    // played as soon as the handle is returned.
    if (state == SoundHandle::Opening && (instance->m_Mode & NONBLOCKING) == 0)
    {
        // A blocking open: the file is open already.
        instance->m_Sound =
            instance->m_Container != nullptr ? GetSubSound(instance->m_Container, subSoundIndex) : nullptr;
        if (instance->m_Sound == nullptr)
        {
            // Same move as in UpdateLoadState: without a sub-sound the container becomes the sound
            // and is no longer listed as a container.
            instance->m_Sound = instance->m_Container;
            instance->m_Container = nullptr;
        }
        state = SoundHandle::Loaded;
    }
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // A sound that opens in the background has no m_Sound yet; UpdateLoadState sets the user data
    // when its sub-sound is ready.
    if (instance->m_Sound != nullptr)
        AUDIOKIT_CHECK(instance->m_Sound->setUserData(&instance->m_UserData));
    (state == SoundHandle::Loaded ? m_Loaded : m_Loading).push_back(instance->m_ManagerNode);

    Sound* kitSound = instance->m_Container != nullptr ? instance->m_Container : instance->m_Sound;
    const SampleClip* clip = instance->m_Clip.Get();
    if (kitSound != nullptr && clip != nullptr && clip->m_CompressionFormat == kAudioCompressionWithEncoderDelay)
    {
        // The encoder puts silent frames in front of the audio, so the loop starts after them and
        // its end shifts by the same amount. A clip of 2 s at 44100 Hz ends at 88200 plus the
        // delay. The product is taken in double, where long clips keep exact frame numbers.
        const unsigned int loopEnd =
            unsigned(double(clip->m_Length) * double(clip->m_Frequency) + double(kAudioEncoderDelayFrames));
        AUDIOKIT_CHECK(kitSound->setLoopPoints(kAudioEncoderDelayFrames, TIMEUNIT_PCM, loopEnd, TIMEUNIT_PCM));
    }
    // The first handle to the sound; the reference it counts is what keeps the instance from being
    // disposed once loaded.
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandleFromKitSound(Instance* instance, std::uint32_t flags, SampleClip* /*clip*/)
{
    AssertMainThread("SoundHandle SoundManager::GetHandleFromKitSound(SoundHandle::Instance *, unsigned int, "
                     "SampleClip *)");
    if (instance == nullptr || (instance->m_Container == nullptr && instance->m_Sound == nullptr))
        return SoundHandle();
    Sound* sound = instance->m_Container != nullptr ? instance->m_Container : instance->m_Sound;
    // The kit sound may already belong to a loaded instance; the caller then gets a handle to that
    // one, so a kit sound has a single owner in the list.
    for (auto* node = m_Loaded.first(); node != nullptr; node = m_Loaded.next(node))
    {
        Instance* loaded = node->GetData();
        if (loaded->m_LoadState == SoundHandle::Loaded && loaded->m_Sound == sound)
            return SoundHandle(loaded);
    }
    // Stored as a container again, so that it takes the normal opening path. There is no resource
    // and no sub-sound number, hence the empty resource and -1.
    instance->m_Container = sound;
    instance->m_Sound = nullptr;
    return IntegrateKitSound(instance, StreamedResource(), flags, -1, SoundHandle::Opening);
}

Result SoundManager::CreateSoundInternal(const char* name, Mode mode, CreateSoundExInfo* exinfo, SoundHandle& out,
                                         std::uint32_t flags, SampleClip* clip)
{
    AssertMainThread(
        "AudioKit::Result SoundManager::CreateSoundInternal(const char *, AudioKit::Mode, AudioKit::CreateSoundExInfo "
        "*, SoundHandle &, unsigned int, SampleClip *)");
    Instance* instance = nullptr;
    const Result result = CreateSoundInstance(&instance, name, mode, clip, 0, 0, exinfo);
    if (result != OK)
    {
        // A failed creation also lets go of whatever sound `out` referred to before.
        out.Release();
        return result;
    }
    // Skips the search for sub-sounds: what the kit created is the sound, and it counts as loaded
    // immediately. The move has to come before IntegrateKitSound, which sets the user data on
    // m_Sound.
    instance->m_Sound = instance->m_Container;
    instance->m_Container = nullptr;
    out = IntegrateKitSound(instance, StreamedResource(), flags, -1, SoundHandle::Loaded);
    return OK;
}

bool SoundManager::StartPendingChannel(Instance& instance, SoundChannelInstance& channel, bool report, Result& result)
{
    // On success the channel leaves the pending list but stays in the sound's channel list. On
    // failure it stays in both, and `result` tells the caller whether another try makes sense; it
    // may be OK when the kit gave no channel.
    Channel* kitChannel = nullptr;
    result = PlayPaused(instance, &kitChannel);
    if (result == OK && kitChannel != nullptr)
    {
        channel.SetKitChannel(kitChannel);
        channel.m_PendingNode.RemoveFromList();
        channel.m_DeferredStarts = 0;
        return true;
    }
    if (report)
        ReportStartFailure(instance, result);
    return false;
}

void SoundManager::UpdateChannels()
{
    AssertMainThread("void SoundManager::UpdateChannels()");
    m_AllChannels.ForEach([](SoundChannelInstance* channel) { channel->Update(); });
}

void SoundManager::Update()
{
    AssertMainThread("void SoundManager::Update()");
    // Existing channels come first, so one that is started further down gets its first Update in
    // the next frame.
    UpdateChannels();

    // The callback moves instances to other lists and removes channels from theirs while walking,
    // so ForEach has to tolerate the current entry leaving.
    m_Loading.ForEach([this](Instance* instance) {
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::Loaded && !instance->m_PendingChannels.empty())
        {
            // Stays true only if every waiting channel was stopped before the sound had loaded.
            // Such a sound was never wanted in the end and is disposed without being played.
            bool onlyStopped = true;
            instance->m_PendingChannels.ForEach([&](SoundChannelInstance* channel) {
                if (channel->m_StoppedWhilePending)
                {
                    channel->m_PendingNode.RemoveFromList();
                    return;
                }
                onlyStopped = false;
                Result result = OK;
                StartPendingChannel(*instance, *channel, true, result);
            });
            if (onlyStopped)
            {
                DisposeSound(instance);
                return;
            }
        }
        // Pushing the node into m_Loaded takes it out of m_Loading. A sound disposed in the
        // meantime must not be moved back from the disposed list.
        if (instance->m_LoadState == SoundHandle::Loaded && !instance->m_Disposed)
            m_Loaded.push_back(instance->m_ManagerNode);
        else if (instance->m_LoadState == SoundHandle::Failed)
            DisposeSound(instance);
    });

    // After the loop above, so a sound that has just moved to m_Loaded is included.
    RetryDeferredStarts();

    // A disposed sound is destroyed only once its open has ended. One disposed in state Opening
    // may take three updates: the container is ready, the sub-sound is ready, and the third
    // destroys it.
    m_DisposedSounds.ForEach([this](Instance* instance) {
        if (instance->m_LoadState == SoundHandle::Loaded || instance->m_LoadState == SoundHandle::Failed)
            DestroyInstance(*instance);
        else
            instance->UpdateLoadState();
    });
}

// A start the kit deferred for a loaded sound waits in its pending list; it
// is tried once a frame, and given up (with the deferring warning) after
// kDeferredStartRetries frames.
void SoundManager::RetryDeferredStarts()
{
    m_Loaded.ForEach([this](Instance* instance) {
        instance->m_PendingChannels.ForEach([&](SoundChannelInstance* channel) {
            // Stopped while it waited: it only leaves the pending list here and is destroyed with
            // its sound.
            if (channel->m_StoppedWhilePending)
            {
                channel->m_PendingNode.RemoveFromList();
                return;
            }
            Result result = OK;
            if (StartPendingChannel(*instance, *channel, false, result))
                return;
            // The counter is raised before the comparison: with a limit of 3, the first two
            // refusals wait and the third gives up. Any other failure, including OK without a
            // channel, gives up at once.
            if (result == kKitNotReady && ++channel->m_DeferredStarts < kDeferredStartRetries)
                return;
            ReportStartFailure(*instance, result);
            // Without a kit channel, Stop just marks the channel and tells its owner. The object
            // survives the call, so its node can still be removed afterwards.
            channel->Stop();
            channel->m_PendingNode.RemoveFromList();
        });
    });
}

void SoundManager::DestroyInstance(Instance& instance)
{
    // Deletes without a look at the load state; the regular path in Update waits for Loaded or
    // Failed first, the manager's destructor doesn't.
    OMBRA_DELETE(&instance, kMemAudio);
}

void SoundManager::FlushDisposedSounds()
{
    AssertMainThread("void SoundManager::FlushDisposedSounds()");
    // A budget of its own for each call. Sounds still left when it runs out are reported and stay
    // in the list for later updates.
    int passes = 0;
    if (!WaitForKit(passes, m_DisposedSounds))
        ReportFormat(kModeError, 0, AudioMessages::kSoundsStillOpening, int(m_DisposedSounds.size()), kSoundWaitPasses);
}

void SoundManager::DisposeSound(Instance* instance)
{
    AssertMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    // The flag makes a second request harmless, for instance when Dispose runs on a sound that
    // lost its last handle earlier.
    if (instance == nullptr || instance->m_Disposed)
        return;
    // Moves the node out of the loading or loaded list, so GetHandle no longer finds the sound.
    // Channels and handles are untouched: Dispose deals with them before calling this, and the
    // destructor handles what is left.
    m_DisposedSounds.push_back(instance->m_ManagerNode);
    instance->m_Disposed = true;
}

void SoundManager::RegisterModifiedClip(SampleClip& clip)
{
    AssertMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
    m_ModifiedClips.push_back(clip.GetModifiedNode());
}

void SoundManager::UnloadClip(SampleClip& clip)
{
    AssertMainThread("void SoundManager::UnloadClip(SampleClip *)");
    // Sounds are matched by resource, not by clip, so a sound opened for another clip with the
    // same resource is disposed as well.
    const StreamedResource& resource = clip.m_Resource;
    for (List<Instance>* list : {&m_Loading, &m_Loaded})
        list->ForEach([&](Instance* instance) {
            if (instance->m_Resource == resource)
                instance->Dispose();
        });
    // Waits so that the kit sounds are normally gone when this returns, which means the main
    // thread may block here.
    FlushDisposedSounds();
    clip.GetModifiedNode().RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    AssertMainThread("void SoundManager::OnExitPlayMode()");
    // Clips changed during play return to their initial state: preloaded ones are read from disk
    // again if they are persistent, the others just drop their audio data.
    m_ModifiedClips.ForEach([](SampleClip* clip) {
        if (clip->m_PreloadAudioData)
        {
            // Taken out before the reload, so the clip no longer counts as modified, even when it
            // isn't persistent and nothing is reloaded.
            clip->GetModifiedNode().RemoveFromList();
            if (clip->IsPersistent())
                if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
                    loader->ReloadFromDisk(*clip);
        }
        else
            clip->UnloadAudioData();
    });
}

void SoundManager::OnExitPlayModeStatic()
{
    // The callback carries no object, so the manager is looked up; without one there is nothing to
    // do.
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
