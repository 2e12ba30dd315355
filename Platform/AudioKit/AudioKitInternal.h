#pragma once
// The kit's insides, shared by its sources: memory routing, handles, the
// object records, the system's lock and the mixer's entry points.
//
// Sections: memory · handles · thread state and the system lock · records ·
// the system · entry points (tracing) · functions between the sources.
// Sound files (sources, decoders, opening) have their own header,
// SoundFiles.h.
//
// Locking: one mutex per system guards every record of it. The mixer holds it
// for a whole block. A thread that holds it and calls back into the kit (a
// callback invoked under the lock) passes through without locking again;
// inside the mixer such calls may not change connections or lives
// (ERR_DSP_RUNNING). User callbacks that may do anything (channel callbacks,
// the rolloff callback) run without the lock. Values read without the lock
// (the clock, the software format, the buffer size) are atomics.

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTesting.h"

struct SRC_STATE_tag;
struct SdlLibrary;
class Semaphore;

namespace AudioKit::Internal
{
// --- memory -------------------------------------------------------------------------

// Null when the size does not fit the callbacks' 32-bit size or the memory is
// refused.
void* KitAlloc(std::size_t size, MemoryType type);
void* KitRealloc(void* ptr, std::size_t size, MemoryType type);
void KitFree(void* ptr, MemoryType type);

template <class T, class... Args>
T* KitNew(Args&&... args)
{
    void* memory = KitAlloc(sizeof(T), MEMORY_NORMAL);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void KitDelete(T* object)
{
    if (object)
    {
        object->~T();
        KitFree(object, MEMORY_NORMAL);
    }
}

// A growable array of trivially copyable elements in the kit's memory (grown
// with the reallocation callback). Growth that fails leaves it as it was.
template <class T>
class KitArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit KitArray(MemoryType type = MEMORY_NORMAL) : m_Type(type) {}
    ~KitArray() { KitFree(m_Data, m_Type); }
    KitArray(const KitArray&) = delete;
    KitArray& operator=(const KitArray&) = delete;

    bool Reserve(std::uint32_t capacity)
    {
        if (capacity <= m_Capacity)
            return true;
        void* grown = KitRealloc(m_Data, std::size_t(capacity) * sizeof(T), m_Type);
        if (!grown)
            return false;
        m_Data = static_cast<T*>(grown);
        m_Capacity = capacity;
        return true;
    }
    bool PushBack(const T& value) { return Insert(m_Size, value); }
    bool Insert(std::uint32_t index, const T& value)
    {
        if (m_Size == m_Capacity && !Reserve(m_Capacity ? m_Capacity * 2 : 4))
            return false;
        std::memmove(m_Data + index + 1, m_Data + index, (m_Size - index) * sizeof(T));
        m_Data[index] = value;
        ++m_Size;
        return true;
    }
    void Erase(std::uint32_t index)
    {
        std::memmove(m_Data + index, m_Data + index + 1, (m_Size - index - 1) * sizeof(T));
        --m_Size;
    }
    // Index of the first element equal to value, or -1.
    int Find(const T& value) const
    {
        for (std::uint32_t i = 0; i < m_Size; ++i)
            if (m_Data[i] == value)
                return int(i);
        return -1;
    }
    void Clear() { m_Size = 0; }
    void Release()
    {
        KitFree(m_Data, m_Type);
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
    }
    // Moves the elements out to `other` (which is emptied first), keeping
    // both arrays' memory: a swap.
    void SwapWith(KitArray& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    std::uint32_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    T& operator[](std::uint32_t index) { return m_Data[index]; }
    const T& operator[](std::uint32_t index) const { return m_Data[index]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }

private:
    T* m_Data = nullptr;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Capacity = 0;
    MemoryType m_Type;
};

// --- handles ------------------------------------------------------------------------

// A handle is kind (4 bits) | system slot (8) | index (20) | generation (32).
// Generations come from one process-wide counter, so a handle of an object
// that is gone never matches a later object, in any system.
enum class Kind : std::uint32_t
{
    None = 0,
    System = 1,
    Sound = 2,
    Group = 3,
    DSP = 4,
    Channel = 5,
};
inline constexpr std::uint32_t kMaxSystems = 256;
inline constexpr std::uint32_t kMaxIndex = 1u << 20;
// Source frames the mixer stages for one conversion step.
inline constexpr std::uint32_t kStageFrames = 4096;
inline constexpr std::uint32_t kStageFloats = kStageFrames * kMaxChannelCount;
inline constexpr int kMaxDSPParameters = 256;
inline constexpr std::size_t kBufferGapFloats = 16;
inline constexpr std::uint32_t kMaxDSPConnections = 1024;

struct HandleParts
{
    Kind kind = Kind::None;
    std::uint32_t system = 0;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

std::uintptr_t MakeHandleValue(Kind kind, std::uint32_t system, std::uint32_t index, std::uint32_t generation);
HandleParts SplitHandle(const void* handle);
std::uint32_t NextGeneration();

template <class T>
T* MakeHandle(Kind kind, std::uint32_t system, std::uint32_t index, std::uint32_t generation)
{
    return reinterpret_cast<T*>(MakeHandleValue(kind, system, index, generation));
}

// Records of one kind, found by index and checked by generation.
template <class T>
class ObjectTable
{
public:
    // False when the table is full or out of memory.
    bool Add(T* object, std::uint32_t& index, std::uint32_t& generation)
    {
        if (m_FreeHead < 0)
        {
            if (m_Slots.Size() >= kMaxIndex || !m_Slots.PushBack(Slot{nullptr, 0, -1}))
                return false;
            m_FreeHead = int(m_Slots.Size() - 1);
        }
        index = std::uint32_t(m_FreeHead);
        Slot& slot = m_Slots[index];
        m_FreeHead = slot.nextFree;
        slot.object = object;
        slot.generation = generation = NextGeneration();
        slot.nextFree = -1;
        return true;
    }
    T* Find(std::uint32_t index, std::uint32_t generation) const
    {
        if (index >= m_Slots.Size() || generation == 0)
            return nullptr;
        const Slot& slot = m_Slots[index];
        return slot.generation == generation ? slot.object : nullptr;
    }
    void Remove(std::uint32_t index)
    {
        Slot& slot = m_Slots[index];
        slot.object = nullptr;
        slot.generation = 0;
        slot.nextFree = m_FreeHead;
        m_FreeHead = int(index);
    }
    // Live records, in index order.
    template <class F>
    void ForEach(F&& f) const
    {
        for (const Slot& slot : m_Slots)
            if (slot.object)
                f(slot.object);
    }
    void ReleaseStorage() { m_Slots.Release(), m_FreeHead = -1; }

private:
    struct Slot
    {
        T* object;
        std::uint32_t generation;
        int nextFree;
    };
    KitArray<Slot> m_Slots;
    int m_FreeHead = -1;
};

// --- thread state and the system lock -----------------------------------------------

struct SystemImpl;

// What the calling thread holds: the system whose lock it has (at most one at
// a time is remembered: calls into a second system lock that one normally),
// and whether it is mixing a block of it.
struct KitThreadState
{
    SystemImpl* held = nullptr;
    bool mixing = false;
};
KitThreadState& ThisThread();

class ApiLock
{
public:
    explicit ApiLock(SystemImpl& system);
    ~ApiLock();
    ApiLock(const ApiLock&) = delete;
    ApiLock& operator=(const ApiLock&) = delete;

    // True inside the mixer's callbacks of this system.
    bool InMixer() const;

private:
    SystemImpl& m_System;
    bool m_Reentrant = false;
    KitThreadState m_Previous;
};

// Marks the calling thread (which holds the lock) as mixing for the scope.
class MixingScope
{
public:
    MixingScope();
    ~MixingScope();

private:
    bool m_Previous;
};

// --- records --------------------------------------------------------------------------

struct GroupImpl;
struct DspImpl;
struct SoundImpl;
struct SharedFile;
class Decoder;
class WavWriter;

enum class DspRole : std::uint8_t
{
    User,       // made by createDSP
    GroupBase,  // a group's base unit, where its channels and child groups mix
    Output,     // the unit the master group's head feeds
};

struct DspImpl
{
    DSP* handle = nullptr;
    std::uint32_t index = 0;
    DspRole role = DspRole::User;
    GroupImpl* group = nullptr;   // GroupBase: its group
    GroupImpl* headOf = nullptr;  // the group whose head this unit is, if any
    char name[32] = {};
    unsigned int version = 0;
    int channels = 0;
    DSPCreateCallback create = nullptr;
    DSPReleaseCallback release = nullptr;
    DSPResetCallback reset = nullptr;
    DSPReadCallback read = nullptr;
    DSPSetPositionCallback setPosition = nullptr;
    DSPSetParamCallback setParameter = nullptr;
    DSPGetParamCallback getParameter = nullptr;
    int parameterCount = 0;
    DSPParameterDesc* parameters = nullptr;
    void* userData = nullptr;
    DSPState state = {};
    bool bypass = false;
    KitArray<DspImpl*> inputs;
    KitArray<DspImpl*> outputs;
    // Mix buffers (MEMORY_DSP_BUFFER, one allocation at `in`): `in` holds the
    // sum of the inputs, `out` what the unit hands on (the same buffer for the
    // kit's own units).
    float* in = nullptr;
    float* out = nullptr;
    std::uint32_t bufferFloats = 0;
    std::uint64_t evaluatedBlock = 0;
};

struct GroupImpl
{
    ChannelGroup* handle = nullptr;
    std::uint32_t index = 0;
    bool master = false;
    char* name = nullptr;  // kit memory, zero-terminated
    float volume = 1.0f;
    float mixVolume = 1.0f;  // volume × the parents' volumes, for the block being mixed
    GroupImpl* parent = nullptr;
    KitArray<GroupImpl*> children;
    DspImpl* base = nullptr;
    DspImpl* head = nullptr;
    void* userData = nullptr;
};

// The file callbacks a reading uses: never null (the kit's own reading when
// none are installed).
struct FileCallbacks
{
    FileOpenCallback open = nullptr;
    FileCloseCallback close = nullptr;
    FileReadCallback read = nullptr;
    FileSeekCallback seek = nullptr;
};

// How a sound's frames are held.
enum class SoundStorage : std::uint8_t
{
    Sample,      // decoded PCM in `data`, read by the mixer directly
    Compressed,  // encoded bytes in `data`; each channel decodes its own way
    Stream,      // encoded bytes in a file (or a copy in memory); its one channel decodes them
    Container,   // no frames of its own: its sub-sounds
};

enum class Codec : std::uint8_t
{
    None,
    Pcm,  // headerless PCM: raw data and a WAV's data chunk
    Vorbis,
    Flac,
};

// What a decoder reads: the codec, the frames it gives (their format,
// channels, rate and count) and, for PCM, where the first frame is.
struct StreamLayout
{
    Codec codec = Codec::None;
    SoundFormat format = SOUND_FORMAT_NONE;
    bool unsignedBytes = false;  // 8-bit PCM stored unsigned (WAV)
    int channels = 0;
    int rate = 0;
    std::uint64_t frames = 0;
    std::uint64_t dataOffset = 0;
};

// A sound's content: what an open builds, before and after the sound is
// registered (a non-blocking open builds it on the loader thread and copies
// it into the registered record). Plain values only.
struct SoundData
{
    SoundStorage storage = SoundStorage::Sample;
    SoundType type = SOUND_TYPE_RAW;
    // Sample: the data's sample format; otherwise the decoded frames' one.
    SoundFormat format = SOUND_FORMAT_NONE;
    int channels = 0;
    int bytesPerSample = 0;
    int rate = 0;
    std::uint32_t frames = 0;
    std::uint32_t rawBytes = 0;  // the sound's bytes in its file or memory
    // Sample: the samples (MEMORY_SAMPLEDATA); Compressed: the encoded bytes
    // (MEMORY_SAMPLEDATA); Stream from memory: the bytes (MEMORY_STREAM_FILE,
    // a container's shared by its sub-sounds, which do not own them).
    unsigned char* data = nullptr;
    std::uint32_t dataBytes = 0;
    MemoryType dataType = MEMORY_SAMPLEDATA;
    bool ownsData = true;
    // Compressed and Stream: the decoder's codec and frames, and where its
    // bytes are: [sourceBase, sourceBase + sourceSize) of `data`, or of
    // `file` for a stream from a file.
    StreamLayout layout;
    SharedFile* file = nullptr;
    std::uint64_t sourceBase = 0;
    std::uint64_t sourceSize = 0;
    // Container: its sub-sounds (kit memory).
    SoundImpl** subs = nullptr;
    std::uint32_t subCount = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;  // inclusive
};

struct SoundImpl : SoundData
{
    Sound* handle = nullptr;
    std::uint32_t index = 0;
    bool registered = false;
    SoundImpl* parent = nullptr;  // the container of a sub-sound
    Mode mode = MODE_DEFAULT;
    void* userData = nullptr;
    OpenState openState = OPENSTATE_READY;
    Result openResult = OK;  // OPENSTATE_ERROR: what the open returned
    bool locked = false;
};

enum class ChannelState : std::uint8_t
{
    Free,
    Playing,
    Ended,     // ended by the mixer; its end callback is queued
    Stopping,  // being stopped; its end callback is being delivered
};

struct ChannelImpl
{
    std::uint32_t generation = 0;
    ChannelState state = ChannelState::Free;
    int nextFree = -1;
    ChannelImpl* prev = nullptr;  // the playing channels, in start order
    ChannelImpl* next = nullptr;
    std::uint64_t startSerial = 0;
    SoundImpl* sound = nullptr;
    DspImpl* dsp = nullptr;
    GroupImpl* group = nullptr;
    Mode mode = MODE_DEFAULT;
    bool paused = false;
    bool mute = false;
    bool isVirtual = false;
    bool started = false;
    bool pauseDelayFired = false;
    bool exhausted = false;    // a sound without loop ran out (the converter may still hold frames)
    bool nextVirtual = false;  // the mixer's choice for the block being mixed
    float volume = 1.0f;
    float frequency = 0.0f;
    float pan = 0.0f;
    // The 2-D pan's gains, worked out when the pan is set: constant power
    // (mono sounds) and balance (wider ones).
    float panLeft = 0.70710678118654752440f;
    float panRight = 0.70710678118654752440f;
    float balanceLeft = 1.0f;
    float balanceRight = 1.0f;
    int priority = 128;
    std::uint64_t position = 0;  // next frame to read (DSP channels: frames played)
    double fraction = 0.0;       // part of a frame advanced by a virtual channel
    unsigned int delayHi[kDelayTypeCount] = {};
    unsigned int delayLo[kDelayTypeCount] = {};
    void* userData = nullptr;
    ChannelCallback callback = nullptr;
    Vector pos = {};
    Vector vel = {};
    Vector cone = {0.0f, 0.0f, 1.0f};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float dopplerLevel = 1.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    ReverbChannelProperties reverb = {};
    float attenuation = 1.0f;
    bool attenuationKnown = false;
    SRC_STATE_tag* resampler = nullptr;
    int resamplerChannels = 0;
    int resamplerType = -1;       // libsamplerate's converter
    bool resamplerFresh = false;  // reset before its next use
    // Compressed samples and streams: the channel's own way through the bytes.
    Decoder* decoder = nullptr;
};

struct ChannelEvent
{
    Channel* channel;
    ChannelCallbackType type;
    void* data1;
};

struct Listener
{
    Vector pos = {};
    Vector vel = {};
    Vector forward = {0.0f, 0.0f, 1.0f};
    Vector up = {0.0f, 1.0f, 0.0f};
};

// --- the system -------------------------------------------------------------------------

struct SystemImpl
{
    System* handle = nullptr;
    std::uint32_t slot = 0;
    std::mutex lock;

    // Set-up; read without the lock where atomic.
    OutputType outputType = OUTPUTTYPE_AUTODETECT;
    std::atomic<int> speakerMode{SPEAKERMODE_STEREO};
    std::atomic<int> sampleRate{kDefaultSampleRate};
    std::atomic<int> format{SOUND_FORMAT_PCM16};
    std::atomic<int> maxInputChannels{kMaxChannelCount};
    std::atomic<int> resampler{RESAMPLER_LINEAR};
    std::atomic<int> softwareChannels{kDefaultSoftwareChannels};
    std::atomic<unsigned int> bufferLength{kDefaultDSPBufferLength};
    std::atomic<int> bufferCount{kDefaultDSPBufferCount};
    std::atomic<int> driver{0};
    unsigned int streamBufferSize = 16384;
    TimeUnit streamBufferUnit = TIMEUNIT_RAWBYTES;
    FileCallbacks files;  // set by System_Create (the kit's own reading)
    int blockAlign = kDefaultFileBlockAlign;
    char* wavPath = nullptr;  // kit memory
    LockstepClockCallback lockstepClock = nullptr;
    void* lockstepUser = nullptr;
    ThreadCallback threadStart = nullptr;
    ThreadCallback threadExit = nullptr;
    void* threadUser = nullptr;
    void* userData = nullptr;
    SystemCallback systemCallback = nullptr;
    RolloffCallback rolloff = nullptr;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    Listener listener;

    // Running.
    std::atomic<bool> initialised{false};
    OutputType activeOutput = OUTPUTTYPE_NOSOUND;
    int outputChannels = 2;
    int maxChannels = 0;
    std::atomic<std::uint64_t> clock{0};
    std::uint64_t blockSerial = 0;
    double lockstepOrigin = 0.0;

    ObjectTable<SoundImpl> sounds;
    ObjectTable<GroupImpl> groups;
    ObjectTable<DspImpl> dsps;
    GroupImpl* master = nullptr;
    DspImpl* outputUnit = nullptr;

    ChannelImpl* channels = nullptr;  // maxChannels records
    int channelFreeHead = -1;
    ChannelImpl* firstPlaying = nullptr;
    ChannelImpl* lastPlaying = nullptr;
    std::uint64_t nextStartSerial = 1;

    KitArray<ChannelEvent> events;
    // Channel callbacks being delivered (release is refused meanwhile).
    std::atomic<int> delivering{0};
    // Mixer scratch: the audible choice, staged source frames, converted frames.
    KitArray<ChannelImpl*> candidates;
    float* stage = nullptr;
    float* converted = nullptr;

    // The mixer thread of the real-time outputs.
    std::thread* thread = nullptr;
    std::mutex threadLock;
    std::condition_variable threadWake;
    bool threadStop = false;
    // Starting, stopping and reopening the output, one at a time (taken
    // before the system lock).
    std::mutex outputLock;

    // SDL: the library, whether this system started SDL's audio, the device
    // open and the list of devices (DeviceList.cpp).
    const SdlLibrary* sdl = nullptr;
    bool sdlAudio = false;
    bool sdlFailed = false;
    unsigned int sdlDevice = 0;
    bool sdlFloat = true;  // the device's samples: float, else 16-bit
    struct Device
    {
        char* name;  // SDL's whole name, kit memory
        unsigned char id[16];
    };
    KitArray<Device> devices;
    bool devicesRead = false;
    double devicesReadAt = 0.0;  // seconds of the steady clock
    std::uint32_t devicesGeneration = 0;
    // The ring of mixed blocks SDL's callback plays: the mixer thread writes
    // blocks [ringRead, ringRead + ringBlocks), the callback reads from
    // ringRead on (ringOffset floats into its block). Starting fills all
    // ringBlocks; afterwards the mixer keeps ringAhead of them mixed ahead
    // (the rest is the start-up cushion).
    float* ring = nullptr;
    std::uint32_t ringBlocks = 0;
    std::uint32_t ringAhead = 0;
    std::uint32_t blockFloats = 0;
    std::atomic<std::uint64_t> ringWritten{0};
    std::atomic<std::uint64_t> ringRead{0};
    std::uint32_t ringOffset = 0;
    Semaphore* ringSpace = nullptr;
    std::atomic<std::uint64_t> framesDelivered{0};
    std::atomic<std::uint64_t> underruns{0};
    // Set while the output closes: the device plays out what the ring holds,
    // and the empty ring after it is the end of the mix, not an underrun.
    std::atomic<bool> draining{false};

    // The WAV outputs.
    WavWriter* wav = nullptr;
    float* outputBlock = nullptr;  // MEMORY_DSP_BUFFER: one block for the file

    // Non-blocking opens (SoundFiles.cpp): queued, then finished by the
    // loader thread or by update.
    struct PendingOpen;
    KitArray<PendingOpen*> pendingOpens;
    std::thread* loader = nullptr;
    std::mutex loaderLock;  // guards pendingOpens and loaderStop
    std::condition_variable loaderWake;
    bool loaderStop = false;
};

// --- entry points (tracing) -----------------------------------------------------------

extern std::atomic<AudioKitTesting::KitCallRecorder*> g_CallRecorder;

void AppendArgument(std::string& text, long long value);
void AppendArgument(std::string& text, unsigned long long value);
void AppendArgument(std::string& text, double value);
void AppendArgument(std::string& text, bool value);
void AppendArgument(std::string& text, const char* value);
void AppendArgument(std::string& text, const Vector* value);
void AppendArgument(std::string& text, const void* pointer);  // handles by kind and index, others as "ptr"
inline void AppendArgument(std::string& text, int value)
{
    AppendArgument(text, static_cast<long long>(value));
}
inline void AppendArgument(std::string& text, unsigned int value)
{
    AppendArgument(text, static_cast<unsigned long long>(value));
}
inline void AppendArgument(std::string& text, float value)
{
    AppendArgument(text, static_cast<double>(value));
}

template <class T>
void AppendOne(std::string& text, const T& value)
{
    if (!text.empty())
        text += ", ";
    if constexpr (std::is_enum_v<T>)
        AppendArgument(text, static_cast<long long>(value));
    else if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, const char*> && !std::is_same_v<T, char*> &&
                       !std::is_same_v<T, const Vector*> && !std::is_same_v<T, Vector*>)
        AppendArgument(text, static_cast<const void*>(value));
    else if constexpr (std::is_same_v<T, Vector*>)
        AppendArgument(text, static_cast<const Vector*>(value));
    else if constexpr (std::is_same_v<T, char*>)
        AppendArgument(text, static_cast<const char*>(value));
    else
        AppendArgument(text, value);
}

// Runs body (a call's work) unless a recorder injects the call's result; the
// recorder, when present, sees the call and its result.
template <class Body, class... Args>
Result Entry(const char* name, Body&& body, const Args&... args)
{
    AudioKitTesting::KitCallRecorder* recorder = g_CallRecorder.load(std::memory_order_acquire);
    if (!recorder)
        return body();
    std::string arguments;
    (AppendOne(arguments, args), ...);
    AudioKitTesting::KitCallRecorder::Injection injection = recorder->Enter(name, std::move(arguments));
    if (injection.injected)
        return injection.result;
    Result result = body();
    recorder->Leave(injection.record, result);
    return result;
}

// --- functions between the sources ------------------------------------------------------

inline bool FiniteVector(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The live system a handle belongs to (any kind of handle), or null.
SystemImpl* FindSystem(const void* handle);
SystemImpl* FindSystemOfKind(const void* handle, Kind kind);
std::uint32_t RegisterSystem(SystemImpl* system);  // kMaxSystems when full
void UnregisterSystem(std::uint32_t slot);
int LiveSystemCount();

// The records behind handles of a system (the caller holds its lock); null
// for a handle of another kind, system or generation.
SoundImpl* FindSound(SystemImpl& system, const void* handle);
GroupImpl* FindGroup(SystemImpl& system, const void* handle);
DspImpl* FindDsp(SystemImpl& system, const void* handle);
ChannelImpl* FindChannel(SystemImpl& system, const void* handle);
Channel* ChannelHandle(const SystemImpl& system, const ChannelImpl& channel);

// Speaker mode → output channels (0 for a mode that is refused).
int SpeakerModeChannels(int speakerMode);

// Network (DSP.cpp). All with the lock held.
Result CreateKitUnit(SystemImpl& system, DspRole role, GroupImpl* group, const char* name, DspImpl** unit);
void DestroyUnit(SystemImpl& system, DspImpl& unit);
bool Connect(DspImpl& output, DspImpl& input, int position = -1);
void Disconnect(DspImpl& output, DspImpl& input);
void DisconnectAll(DspImpl& unit, bool inputs, bool outputs);
// remove(): out of the network, its inputs joined to its outputs in its place.
void Detach(SystemImpl& system, DspImpl& unit);
bool WouldCycle(const DspImpl& output, const DspImpl& input);
bool EnsureUnitBuffers(SystemImpl& system, DspImpl& unit);

// Groups (ChannelGroup.cpp).
Result CreateGroup(SystemImpl& system, const char* name, bool master, GroupImpl** group);
// Makes child a child of parent (moving it), connecting its head to parent's base.
Result AdoptGroup(SystemImpl& system, GroupImpl& parent, GroupImpl& child);
void DestroyGroup(SystemImpl& system, GroupImpl& group);

// Channels (Channel.cpp).
void LinkPlaying(SystemImpl& system, ChannelImpl& channel);
void UnlinkPlaying(SystemImpl& system, ChannelImpl& channel);
void FreeChannel(SystemImpl& system, ChannelImpl& channel);
// The mixer ends a channel: no longer playing, its end callback queued.
void EndChannel(SystemImpl& system, ChannelImpl& channel);
// Stops a channel as Channel::stop does, delivering its end callback; the
// caller does not hold the lock (or holds it re-entrantly).
Result StopChannel(SystemImpl& system, Channel* handle);
// Works out and caches a 3-D channel's attenuation through the rolloff
// callback (called without the lock).
void RefreshAttenuation(SystemImpl& system, Channel* handle);
// Sounds (Sound.cpp).
void DestroySound(SystemImpl& system, SoundImpl& sound);
// Ends a channel's decoder (when it ends or its sound goes).
void DropDecoder(ChannelImpl& channel);

// Mixer (Mixer.cpp): one block with the lock held and the thread marked as
// mixing; out (may be null) receives block length × output channels floats.
void MixBlock(SystemImpl& system, float* out);
// The gains a channel's source channels get in the output (tests of the pan
// law use the same code through the mix).
void PanGains(float pan, float& left, float& right);
void BalanceGains(float pan, float& left, float& right);

// Outputs (Outputs.cpp). The output mixes init's first block into what it
// opened (OpenOutput), then starts (StartOutput); StopOutput stops its thread
// and device without the lock, CloseOutput frees the rest with it.
bool IsDeviceOutput(OutputType output);
bool IsDeterministicOutput(OutputType output);
Result OpenOutput(SystemImpl& system);
// One block to the output's sink (the ring, the file, nowhere); the lock is
// held and the thread marked as mixing.
void MixToOutput(SystemImpl& system);
Result StartOutput(SystemImpl& system);
void StopOutput(SystemImpl& system);
void CloseOutput(SystemImpl& system);
Result LockstepMix(SystemImpl& system);
// setDriver while running: the output stopped, opened on `driver`, started.
Result ReopenOutput(SystemImpl& system, int driver);

// The device list (DeviceList.cpp), with the lock held.
// Reads SDL's devices (or the injected list) when not read yet.
void EnsureDevices(SystemImpl& system);
// True when the list was read again and differs (update, at most once a second).
bool RefreshDevices(SystemImpl& system);
void FreeDevices(SystemImpl& system);
// A driver's id: the XXH128 of its name (16 bytes).
void DriverId(const char* name, unsigned char* id);
// Starts SDL's audio for this system; false when it cannot start.
bool StartSdlAudio(SystemImpl& system);
void StopSdlAudio(SystemImpl& system);

// Non-blocking opens (SoundFiles.cpp).
// Finishes every queued open on the caller's thread (update, deterministic
// outputs); the caller does not hold the lock.
void FinishPendingOpens(SystemImpl& system);
// Stops the loader thread and drops what is queued (release).
void StopLoader(SystemImpl& system);
}  // namespace AudioKit::Internal
