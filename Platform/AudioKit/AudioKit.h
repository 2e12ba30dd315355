#pragma once
// The audio kit: a software mixer with channel groups, DSP units, channels of
// sounds (PCM in memory, WAV, Ogg Vorbis, FLAC and our sound container) and a
// DSP clock, over an output that paces it (an SDL device, a WAV file, or
// none). The engine's audio includes this header only; it knows nothing of
// the engine.
//
// Contract:
// - Objects are handles. System, Sound, ChannelGroup, DSP and Channel pointers
//   are opaque values that carry an index and a generation: they are never
//   dereferenced by the caller, and a call through a handle whose object is
//   gone (a released group, a channel that ended) returns
//   ERR_INVALID_HANDLE (36) instead of touching freed memory. Every call
//   returns a Result; out parameters are written only on success.
// - Memory: Memory_Initialize, when used, comes before the first
//   System_Create. Every allocation of the kit goes through its callbacks with
//   a MemoryType (objects 0, stream buffers 1 and 2, sample data 4, DSP
//   buffers 8) unless the type is outside the mask given there, in which case
//   the C library serves it.
// - Life cycle of a System: System_Create → the set-up calls (setOutput,
//   setSpeakerMode, setSoftwareFormat, setDSPBufferSize, setSoftwareChannels,
//   setLockstepClock, setWavWriterPath, setThreadCallbacks) → init → the
//   running calls → close
//   (init may follow again) → release. Set-up calls after init return
//   ERR_INITIALIZED (31); running calls before init return
//   ERR_UNINITIALIZED (30).
// - Mixing: 32-bit float, interleaved, in blocks of the DSP buffer length.
//   Every block first renders every channel (in the order the channels were
//   started) into its group, then pulls the DSP network from the output unit:
//   a unit sums its inputs in connection order, then runs its read callback
//   (handed the sum as input and a copy of it as output), unless it is
//   bypassed. Each unit runs once per block, whether or not anything plays.
//   A build gives bit-identical output for the same calls.
// - Group tree: every group has a base unit that its channels and its child
//   groups mix into; ChannelGroup::addDSP puts a unit above the group's head,
//   so the group's mix runs through its units in the order they were added,
//   and the top one (getDSPHead) feeds the parent group's base. The master
//   group's head feeds the output unit. A group's volume scales every channel
//   below it (volumes multiply down the tree); it is not applied to the units.
// - The DSP clock counts the frames mixed since the first init, as a 64-bit
//   value read without waiting (getDSPClock, any thread). It never goes back
//   and is never reset, also not by close and init. It advances by exactly
//   one block length per block, after the block: inside a block's callbacks it
//   reads the block's first frame. init mixes one block, so the clock is above
//   0 once init returns.
// - Outputs: OUTPUTTYPE_MANUAL mixes only when AudioKitTesting::MixBlocks
//   asks (tests); OUTPUTTYPE_LOCKSTEP mixes inside System::update, whole
//   blocks until the clock is two blocks past the time source given with
//   setLockstepClock (deterministic runs); OUTPUTTYPE_NOSOUND mixes on the
//   kit's thread "OmbraAudioMixer" at the pace of real time and discards the
//   result. OUTPUTTYPE_SDL plays on an SDL output device: the mixer thread
//   keeps the DSP buffer count of blocks mixed ahead in a ring that SDL's
//   callback empties (an empty ring plays zeros and counts an underrun);
//   init fills the ring before the device starts, with about 0.35 s more
//   than the buffer count (played out while the mixer thread starts).
//   OUTPUTTYPE_WAVWRITER
//   writes every block, from init's first one, to the file of
//   setWavWriterPath in the software format's sample format (16-bit or
//   float), at the pace of real time on the mixer thread;
//   OUTPUTTYPE_WAVWRITER_LOCKSTEP writes the same paced as the lockstep
//   output, so two runs with the same calls write the same bytes.
//   OUTPUTTYPE_AUTODETECT is the SDL output when SDL audio starts and the
//   no-sound output otherwise.
// - Drivers: the SDL outputs' drivers are SDL's output devices, in SDL's
//   order: a name (cut to 63 bytes at a character boundary) and a 16-byte id,
//   the XXH128 of the device's whole name, the same in every run. When SDL
//   audio cannot start there are none. Every other output has one driver of
//   its own. While a system runs, System::update reads SDL's list again at
//   most once a second; a changed list is one system callback of
//   SYSTEMCALLBACKTYPE_DEVICELISTCHANGED, made inside that update without the
//   lock. setDriver while running reopens the device (the DSP clock goes on
//   from where it was; the blocks still in the ring are not heard); a device
//   that does not open returns ERR_OUTPUT_INIT with the previous one open
//   again.
// - Threads: calls may come from any thread. The mixer holds the system's
//   lock while it mixes a block, so a call from another thread waits for the
//   block being mixed; parameters set between blocks apply from the next
//   block on. Inside the mixer's callbacks (DSP read callbacks) a callback
//   may call the kit, but calls that change objects' connections or lives
//   (release, remove, stop, play, create, connect) return
//   ERR_DSP_RUNNING (17). Reading the clock, the software format and the
//   buffer size never waits.
// - Callbacks: channel callbacks (end, virtual change) are queued by the
//   mixer and delivered on the caller's thread inside System::update, in the
//   order they happened; Channel::stop and Sound::release deliver the end
//   callback of each channel they end before they return. A channel's handle
//   stays valid until its end callback has been delivered, then every call on
//   it returns ERR_INVALID_HANDLE. The 3-D rolloff callback runs in
//   System::update (and when a 3-D channel is first unpaused) on the caller's
//   thread; its result is cached per channel. DSP create, release, reset and
//   parameter callbacks run on the calling thread; read callbacks on the
//   mixing thread.
// - Channels: playSound and playDSP take CHANNEL_FREE (−1). At most the
//   software channel count of channels are audible in a block: those with the
//   lowest priority value, and among equal priorities the latest started; the
//   others are virtual (they keep time but are not heard), and every change
//   between the two is a CHANNELCALLBACKTYPE_VIRTUALVOICE callback. Beyond
//   the maximum channel count given to init a play returns
//   ERR_CHANNEL_ALLOC (10).
// - Delays (setDelay): DELAYTYPE_DSPCLOCK_START holds a channel until the
//   clock frame given (mid-block starts are sample-exact; a frame already
//   past starts at the next block's first frame; a start that passes while
//   the channel is paused begins in the block it is unpaused in);
//   DELAYTYPE_DSPCLOCK_END ends the channel at that frame;
//   DELAYTYPE_DSPCLOCK_PAUSE pauses it there; DELAYTYPE_END_MS is stored and
//   ignored. A clock value of 0 clears the delay; values of 2^63 and above are
//   refused.
// - Pan: constant power, cos and sin of (pan + 1) π/4 for a mono channel
//   (0.7071 each at the centre); a stereo channel is balanced with the same
//   law scaled so that the centre keeps both sides at 1. A 3-D channel's pan
//   comes from its direction seen from listener 0 (a channel at the listener
//   is centred), blended with the 2-D pan by its 3-D pan level, and its
//   rolloff attenuation is blended the same way.
// - Sounds: from a file name (read through the setFileSystem callbacks, or
//   the kit's own reading when none are installed) or from memory
//   (OPENMEMORY: the bytes are copied, the caller's may go). OPENRAW reads
//   headerless PCM whose channels, rate and format the creation record gives;
//   otherwise the data is a WAV (PCM 8, 16, 24, 32 bit or 32-bit float), an
//   Ogg Vorbis or a FLAC stream, or our container: "OSC1", a sub-sound count
//   and a table of (offset, size, codec, rate, channels, frames) entries,
//   each a WAV (codec 1), Ogg Vorbis (2) or FLAC (3) stream in the same
//   bytes. The record's suggested type SOUND_TYPE_CONTAINER accepts only the
//   container, SOUND_TYPE_UNKNOWN finds the format by its first bytes; any
//   other suggestion, and bytes of no known format, are ERR_FORMAT (25).
//   Files that are short, truncated or whose counts, sizes or offsets point
//   past their bytes open as ERR_FILE_BAD (19), also a FLAC whose last
//   frame is missing; an Ogg stream cut between two of its pages is a
//   shorter stream (Ogg carries no length of its own). Nothing is allocated
//   from a count before it is checked against the bytes that hold it. A
//   file sound of no frames is ERR_FORMAT.
// - How a sound is held (its mode): CREATESAMPLE (the default) decodes it
//   all at open into sample data (WAV and FLAC keep their sample format,
//   Vorbis becomes float); CREATECOMPRESSEDSAMPLE keeps the encoded bytes and
//   every channel decodes its own way through them (getFormat reports
//   SOUND_FORMAT_VORBIS or SOUND_FORMAT_FLAC; PCM needs no decoding, so a WAV
//   is a sample); CREATESTREAM reads the file while it plays, on the mixing
//   thread, in reads of the stream buffer size: a stream plays on one
//   channel at a time (playing it again ends the channel that played it) and
//   refuses lock. A container's sub-sounds (getSubSound) are held the same
//   way; releasing the container releases them, a sub-sound alone is not
//   released (ERR_INVALID_PARAM).
// - NONBLOCKING: createSound returns the sound at once, loading
//   (getOpenState OPENSTATE_LOADING, every other query and playSound
//   ERR_NOT_READY); the open is finished on the kit's loader thread
//   "OmbraAudioLoad", or, with the manual and lockstep outputs (the WAV one
//   too), by the next System::update on its caller's thread, so those runs
//   stay deterministic. It ends OPENSTATE_READY, or OPENSTATE_ERROR with the
//   open's result returned by the sound's queries.
// - Frequency: a channel plays its sound at its frequency (the sound's rate
//   at first); other than the output rate it is converted with
//   libsamplerate: its linear converter by default (RESAMPLER_LINEAR), zero
//   order hold for RESAMPLER_NOINTERP, its fastest sinc converter for
//   RESAMPLER_CUBIC and its medium one for RESAMPLER_SPLINE. A negative
//   frequency plays backwards and 0 holds the channel still. A channel that
//   plays a DSP runs it at the output rate.
// - Memory types: objects and tables 0, stream file buffers 1, stream decode
//   buffers 2, sample data (decoded samples, the encoded bytes of compressed
//   samples) 4, mix buffers 8. The codec libraries (libvorbis, libFLAC) keep
//   their own small working memory outside these callbacks.

#include <cstdint>

namespace AudioKit
{
class System;
class Sound;
class ChannelGroup;
class Channel;
class DSP;
// Connections are not objects of their own: calls that can hand one back set
// it to null.
class DSPConnection;

// --- results ----------------------------------------------------------------

// Every call returns one of the codes 0-95; ErrorString gives its text.
enum Result : int
{
    OK = 0,
    ERR_ALREADY_LOCKED = 1,
    ERR_BAD_COMMAND = 2,
    ERR_CHANNEL_ALLOC = 10,
    ERR_DSP_CONNECTION = 14,
    ERR_DSP_FORMAT = 15,
    ERR_DSP_RUNNING = 17,
    ERR_DSP_TOO_MANY_CONNECTIONS = 18,
    ERR_FILE_BAD = 19,
    ERR_FILE_COULDNOTSEEK = 20,
    ERR_FILE_EOF = 22,
    ERR_FILE_NOTFOUND = 23,
    ERR_FORMAT = 25,
    ERR_UNINITIALIZED = 30,
    ERR_INITIALIZED = 31,
    ERR_INTERNAL = 33,
    ERR_INVALID_FLOAT = 35,
    ERR_INVALID_HANDLE = 36,
    ERR_INVALID_PARAM = 37,
    ERR_INVALID_POSITION = 38,
    ERR_INVALID_VECTOR = 41,
    ERR_MEMORY = 43,
    ERR_NEEDS3D = 46,
    ERR_NOT_READY = 54,
    ERR_OUTPUT_INIT = 60,
    ERR_UNSUPPORTED = 80,
};
inline constexpr int kResultCount = 96;

// The text of a result: one table for the codes 0-95; "Unknown error." for
// any other value. The parentheses keep the name clear of the engine log's
// ErrorString macro in files that include both.
const char*(ErrorString)(int result);

// --- memory ------------------------------------------------------------------

using MemoryType = unsigned int;
inline constexpr MemoryType MEMORY_NORMAL = 0x0;         // objects
inline constexpr MemoryType MEMORY_STREAM_FILE = 0x1;    // stream file buffers
inline constexpr MemoryType MEMORY_STREAM_DECODE = 0x2;  // stream decode buffers
inline constexpr MemoryType MEMORY_SAMPLEDATA = 0x4;     // sample data of sounds
inline constexpr MemoryType MEMORY_DSP_BUFFER = 0x8;     // mix buffers of DSP units and the mixer
inline constexpr MemoryType MEMORY_ALL = 0xFFFFFFFFu;

// Blocks returned must be aligned to 16 bytes; null means out of memory.
using MemoryAllocCallback = void* (*)(unsigned int size, MemoryType type);
using MemoryReallocCallback = void* (*)(void* ptr, unsigned int size, MemoryType type);
using MemoryFreeCallback = void (*)(void* ptr, MemoryType type);

// Routes the kit's allocations through the three callbacks (all three, or
// none to go back to the C library). The kit has no pool of its own:
// poolmem must be null and poollen 0. An allocation goes through the
// callbacks when its type's bits are all in typemask (MEMORY_NORMAL always).
// Refused with ERR_INITIALIZED while a System exists.
Result Memory_Initialize(void* poolmem, int poollen, MemoryAllocCallback useralloc, MemoryReallocCallback userrealloc,
                         MemoryFreeCallback userfree, MemoryType typemask);

// --- files -------------------------------------------------------------------

// The kit's file reading. open gives the file's size in bytes and a handle of
// the callbacks' own; read returns OK with every byte asked for, or
// ERR_FILE_EOF with fewer (bytesread says how many); open returns
// ERR_FILE_NOTFOUND for a name that is not there. Any other result fails the
// reading that asked. They may be called on the kit's threads (the loader,
// the mixer for streams), never two at a time on one handle.
using FileOpenCallback = Result (*)(const char* name, unsigned int* filesize, void** handle);
using FileCloseCallback = Result (*)(void* handle);
using FileReadCallback = Result (*)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread);
using FileSeekCallback = Result (*)(void* handle, unsigned int pos);
inline constexpr int kDefaultFileBlockAlign = 2048;

// --- debug level ---------------------------------------------------------------

// Stored for whoever asks: the kit writes no log of its own.
Result Debug_SetLevel(unsigned int level);
Result Debug_GetLevel(unsigned int* level);

// --- constants -----------------------------------------------------------------

inline constexpr int CHANNEL_FREE = -1;

using Mode = unsigned int;
inline constexpr Mode MODE_DEFAULT = 0x0;
inline constexpr Mode LOOP_OFF = 0x1;
inline constexpr Mode LOOP_NORMAL = 0x2;
inline constexpr Mode MODE_2D = 0x8;
inline constexpr Mode MODE_3D = 0x10;
inline constexpr Mode HARDWARE = 0x20;
inline constexpr Mode SOFTWARE = 0x40;
inline constexpr Mode CREATESTREAM = 0x80;
inline constexpr Mode CREATESAMPLE = 0x100;
inline constexpr Mode CREATECOMPRESSEDSAMPLE = 0x200;
inline constexpr Mode OPENUSER = 0x400;
inline constexpr Mode OPENMEMORY = 0x800;
inline constexpr Mode OPENRAW = 0x1000;
inline constexpr Mode ACCURATETIME = 0x4000;
inline constexpr Mode MPEGSEARCH = 0x8000;
inline constexpr Mode NONBLOCKING = 0x10000;
inline constexpr Mode IGNORETAGS = 0x2000000;

using TimeUnit = unsigned int;
inline constexpr TimeUnit TIMEUNIT_MS = 0x1;
inline constexpr TimeUnit TIMEUNIT_PCM = 0x2;
inline constexpr TimeUnit TIMEUNIT_PCMBYTES = 0x4;
inline constexpr TimeUnit TIMEUNIT_RAWBYTES = 0x8;

enum DelayType : int
{
    DELAYTYPE_END_MS = 0,
    DELAYTYPE_DSPCLOCK_START = 1,
    DELAYTYPE_DSPCLOCK_END = 2,
    DELAYTYPE_DSPCLOCK_PAUSE = 3,
};
inline constexpr int kDelayTypeCount = 4;

enum OutputType : int
{
    OUTPUTTYPE_AUTODETECT = 0,
    OUTPUTTYPE_SDL = 1,
    OUTPUTTYPE_NOSOUND = 2,
    OUTPUTTYPE_WAVWRITER = 3,
    OUTPUTTYPE_MANUAL = 4,
    OUTPUTTYPE_LOCKSTEP = 5,
    OUTPUTTYPE_WAVWRITER_LOCKSTEP = 6,
};

// Granted: mono, stereo, and the matrix-encoded 5.1 mode 7, which is mixed as
// stereo. Any other mode is refused with ERR_UNSUPPORTED.
enum SpeakerMode : int
{
    SPEAKERMODE_RAW = 0,
    SPEAKERMODE_MONO = 1,
    SPEAKERMODE_STEREO = 2,
    SPEAKERMODE_QUAD = 3,
    SPEAKERMODE_SURROUND = 4,
    SPEAKERMODE_5POINT1 = 5,
    SPEAKERMODE_7POINT1 = 6,
    SPEAKERMODE_STEREO_MATRIX = 7,
};

enum SoundFormat : int
{
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM8 = 1,
    SOUND_FORMAT_PCM16 = 2,
    SOUND_FORMAT_PCM24 = 3,
    SOUND_FORMAT_PCM32 = 4,
    SOUND_FORMAT_PCMFLOAT = 5,
    // Kept encoded (CREATECOMPRESSEDSAMPLE): not readable as PCM.
    SOUND_FORMAT_VORBIS = 6,
    SOUND_FORMAT_FLAC = 7,
};

enum SoundType : int
{
    SOUND_TYPE_UNKNOWN = 0,
    SOUND_TYPE_RAW = 1,
    SOUND_TYPE_WAV = 2,
    SOUND_TYPE_OGGVORBIS = 3,
    SOUND_TYPE_FLAC = 4,
    // Our sound container (a header "OSC1" and a table of sub-sounds).
    SOUND_TYPE_CONTAINER = 8,
};

enum OpenState : int
{
    OPENSTATE_READY = 0,
    OPENSTATE_LOADING = 1,
    OPENSTATE_ERROR = 2,
};

enum Resampler : int
{
    RESAMPLER_NOINTERP = 0,
    RESAMPLER_LINEAR = 1,
    RESAMPLER_CUBIC = 2,
    RESAMPLER_SPLINE = 3,
};

using InitFlags = unsigned int;
inline constexpr InitFlags INIT_NORMAL = 0x0;

using Caps = unsigned int;
inline constexpr Caps CAPS_NONE = 0x0;

enum ChannelCallbackType : int
{
    // The channel ended (its sound finished, or it was stopped).
    CHANNELCALLBACKTYPE_END = 0,
    // The channel became virtual (commanddata1 non-null) or audible again (null).
    CHANNELCALLBACKTYPE_VIRTUALVOICE = 1,
};

enum SystemCallbackType : int
{
    SYSTEMCALLBACKTYPE_DEVICELISTCHANGED = 0,
};

// The kit's defaults, before the set-up calls change them.
inline constexpr int kDefaultSampleRate = 48000;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;
inline constexpr unsigned int kDefaultDSPBufferLength = 1024;
inline constexpr int kDefaultDSPBufferCount = 4;
inline constexpr int kDefaultSoftwareChannels = 64;
inline constexpr int kMaxChannelCount = 8;  // channels of a sound, a DSP unit or the output
inline constexpr unsigned int kMaxDSPBufferLength = 16384;
inline constexpr int kMaxDSPBufferCount = 64;
inline constexpr int kMaxChannels = 4096;  // playing channels of a System

// --- records ---------------------------------------------------------------------

struct Vector
{
    float x;
    float y;
    float z;
};

// Kept and handed back; the mixer has no reverb.
struct ReverbChannelProperties
{
    int Direct;
    int Room;
    unsigned int Flags;
    int ConnectionPoint;
};

// The creation record of createSound. cbsize must be sizeof(CreateSoundExInfo)
// (216) and every field not named here must stay zero.
struct CreateSoundExInfo
{
    int cbsize;
    unsigned int length;      // OPENMEMORY: bytes of data; files: bytes to read (0 = to the end)
    unsigned int fileoffset;  // files: where the sound starts
    int numchannels;          // OPENRAW: 1-8
    int defaultfrequency;     // OPENRAW: frames per second
    SoundFormat format;       // OPENRAW: the data's sample format
    SoundType suggestedsoundtype;
    int reserved0;
    void* userdata;  // the sound's user data once created
    unsigned char reserved[176];
};
static_assert(sizeof(CreateSoundExInfo) == 216);

// --- callbacks ---------------------------------------------------------------------

using SystemCallback = Result (*)(System* system, SystemCallbackType type, void* commanddata1, void* commanddata2);
using ChannelCallback = Result (*)(Channel* channel, ChannelCallbackType type, void* commanddata1, void* commanddata2);
// The attenuation (0-1) of a 3-D channel at the given distance from listener 0.
using RolloffCallback = float (*)(Channel* channel, float distance);
// Seconds of the time source a lockstep output follows.
using LockstepClockCallback = double (*)(void* userdata);
// Called on a thread of the kit when it starts and just before it ends, with
// the thread's name.
using ThreadCallback = void (*)(const char* name, void* userdata);

// The state a DSP unit's callbacks receive: the unit and a pointer the unit's
// callbacks may keep their own record in.
struct DSPState
{
    DSP* instance;
    void* plugindata;
    unsigned short speakermask;
};

using DSPCreateCallback = Result (*)(DSPState* state);
using DSPReleaseCallback = Result (*)(DSPState* state);
using DSPResetCallback = Result (*)(DSPState* state);
// One block: inbuffer holds the sum of the unit's inputs, outbuffer a copy of
// it; both hold length frames of inchannels (= outchannels) interleaved floats.
using DSPReadCallback = Result (*)(DSPState* state, float* inbuffer, float* outbuffer, unsigned int length,
                                   int inchannels, int outchannels);
using DSPSetPositionCallback = Result (*)(DSPState* state, unsigned int position);
using DSPSetParamCallback = Result (*)(DSPState* state, int index, float value);
using DSPGetParamCallback = Result (*)(DSPState* state, int index, float* value, char* valuestr);

struct DSPParameterDesc
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

struct DSPDescription
{
    char name[32];
    unsigned int version;
    int channels;  // 0: any
    DSPCreateCallback create;
    DSPReleaseCallback release;
    DSPResetCallback reset;
    DSPReadCallback read;
    DSPSetPositionCallback setposition;
    int numparameters;
    DSPParameterDesc* paramdesc;  // copied by createDSP (the description texts it points to are not)
    DSPSetParamCallback setparameter;
    DSPGetParamCallback getparameter;
    void* userdata;  // the unit's user data once created (also inside its create callback)
};

// --- objects -----------------------------------------------------------------------

Result System_Create(System** system);

class System
{
public:
    Result release();

    // Set-up (before init).
    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    Result getNumDrivers(int* numdrivers);
    // name: at most namelen bytes with its terminating zero; guid: 16 bytes.
    Result getDriverInfo(int id, char* name, int namelen, unsigned char* guid);
    Result getDriverCaps(int id, Caps* caps, int* controlpaneloutputrate, SpeakerMode* controlpanelspeakermode);
    // Also while running: the SDL output reopens on the driver's device.
    Result setDriver(int driver);
    Result getDriver(int* driver);
    Result setSpeakerMode(SpeakerMode speakermode);
    Result getSpeakerMode(SpeakerMode* speakermode);
    // numoutputchannels: 0 for the speaker mode's count; maxinputchannels 1-8.
    Result setSoftwareFormat(int samplerate, SoundFormat format, int numoutputchannels, int maxinputchannels,
                             Resampler resamplemethod);
    Result getSoftwareFormat(int* samplerate, SoundFormat* format, int* numoutputchannels, int* maxinputchannels,
                             Resampler* resamplemethod, int* bits);
    Result setSoftwareChannels(int numsoftwarechannels);
    Result getSoftwareChannels(int* numsoftwarechannels);
    Result setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    Result getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    // The size of a stream's file reads: bytes (TIMEUNIT_RAWBYTES,
    // TIMEUNIT_PCMBYTES), or frames and milliseconds of the stream's decoded
    // format; rounded up to the file block alignment. Applies to streams
    // played from then on.
    Result setStreamBufferSize(unsigned int filebuffersize, TimeUnit filebuffersizetype);
    // All four callbacks, or none for the kit's own reading. Reads start at a
    // multiple of blockalign and ask for a multiple of it (0: any size, at
    // any place; -1 keeps the current alignment, kDefaultFileBlockAlign at
    // first). Sounds already open keep the callbacks they were opened with.
    Result setFileSystem(FileOpenCallback useropen, FileCloseCallback userclose, FileReadCallback userread,
                         FileSeekCallback userseek, int blockalign);
    Result getStreamBufferSize(unsigned int* filebuffersize, TimeUnit* filebuffersizetype);
    Result setLockstepClock(LockstepClockCallback clock, void* userdata);
    // The file the WAV outputs write (made or emptied by init). Its header is
    // valid at every moment: the sizes are written again after every second
    // of audio and at close. At the format's limit (4 GiB less the 44-byte
    // header) the output stops writing and says so on standard error; the
    // mixer and the clock go on.
    Result setWavWriterPath(const char* path);
    Result setThreadCallbacks(ThreadCallback onstart, ThreadCallback onexit, void* userdata);
    Result getVersion(unsigned int* version);

    // maxchannels: 1-4096; extradriverdata is not read.
    Result init(int maxchannels, InitFlags flags, void* extradriverdata);
    // Ends every channel (without callbacks), stops the output and frees the
    // master group; groups, DSP units and sounds stay for a later init.
    Result close();
    // The caller's per-frame step: non-blocking opens of the deterministic
    // outputs, the device list (SDL outputs), rolloff attenuations, lockstep
    // mixing, then the queued channel callbacks.
    Result update();

    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    Result get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    // Listener 0 only; a null vector leaves that attribute as it was.
    Result set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                   const Vector* up);
    Result get3DListenerAttributes(int listener, Vector* pos, Vector* vel, Vector* forward, Vector* up);

    Result getMasterChannelGroup(ChannelGroup** channelgroup);
    // A new group is a child of the master group.
    Result createChannelGroup(const char* name, ChannelGroup** channelgroup);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    Result createSound(const char* name_or_data, Mode mode, CreateSoundExInfo* exinfo, Sound** sound);
    Result playSound(int channelid, Sound* sound, bool paused, Channel** channel);
    Result playDSP(int channelid, DSP* dsp, bool paused, Channel** channel);
    Result getChannelsPlaying(int* channels);

    Result getDSPClock(unsigned int* hi, unsigned int* lo);

    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
};

class Sound
{
public:
    // Ends the channels playing it (with their end callbacks) first.
    Result release();
    Result getSystemObject(System** system);
    Result getLength(unsigned int* length, TimeUnit lengthtype);
    Result getFormat(SoundType* type, SoundFormat* format, int* channels, int* bits);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result setMode(Mode mode);
    Result getMode(Mode* mode);
    // In PCM frames or milliseconds; the end frame is the last one played.
    Result setLoopPoints(unsigned int loopstart, TimeUnit loopstarttype, unsigned int loopend, TimeUnit loopendtype);
    Result getLoopPoints(unsigned int* loopstart, TimeUnit loopstarttype, unsigned int* loopend, TimeUnit loopendtype);
    // The bytes of the sound's data from offset on: sample data, or the
    // encoded bytes of a compressed sample. A range that runs past the end
    // goes on at the start (ptr2, len2; null and 0 otherwise); an offset at or
    // past the end, or a length above the data's, is ERR_INVALID_PARAM.
    // Streams and containers have no data to lock (ERR_BAD_COMMAND). One lock
    // at a time (ERR_ALREADY_LOCKED); the mixer reads the same bytes, so write
    // to them only while no channel plays the sound.
    Result lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                unsigned int* len2);
    Result unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    Result getNumSubSounds(int* numsubsounds);
    Result getSubSound(int index, Sound** subsound);
    Result getOpenState(OpenState* openstate, unsigned int* percentbuffered, bool* starving);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
};

class ChannelGroup
{
public:
    // Its channels and child groups move to the master group; the units it
    // carried are disconnected (not released). The master group is the kit's.
    Result release();
    Result getSystemObject(System** system);
    // Makes group a child of this one (moving it from its parent).
    Result addGroup(ChannelGroup* group);
    Result getParentGroup(ChannelGroup** group);
    Result getNumGroups(int* numgroups);
    Result getGroup(int index, ChannelGroup** group);
    // Puts dsp above the group's head (taking it from wherever it was).
    Result addDSP(DSP* dsp, DSPConnection** connection);
    Result getDSPHead(DSP** dsp);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result getName(char* name, int namelen);
    Result getNumChannels(int* numchannels);
    Result getChannel(int index, Channel** channel);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
};

class DSP
{
public:
    // Takes the unit out (as remove) and ends the channels that play it; then
    // its release callback runs. Units of the kit (group bases, the output)
    // are refused.
    Result release();
    Result getSystemObject(System** system);
    // Takes the unit out of the network and connects its inputs to its
    // outputs in its place.
    Result remove();
    Result disconnectAll(bool inputs, bool outputs);
    // Connects input as the last input of this unit (refused when that makes a
    // cycle).
    Result addInput(DSP* input, DSPConnection** connection);
    Result getNumInputs(int* numinputs);
    Result getNumOutputs(int* numoutputs);
    Result getInput(int index, DSP** input, DSPConnection** inputconnection);
    Result getOutput(int index, DSP** output, DSPConnection** outputconnection);
    // name: 32 bytes.
    Result getInfo(char* name, unsigned int* version, int* channels);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result reset();
    Result setParameter(int index, float value);
    // valuestr: 16 bytes, may be null.
    Result getParameter(int index, float* value, char* valuestr, int valuestrlen);
    Result getNumParameters(int* numparams);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);
};

class Channel
{
public:
    // Ends the channel and delivers its end callback before returning.
    Result stop();
    Result getSystemObject(System** system);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setVolume(float volume);  // 0-1
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);  // -1 (left) to 1 (right)
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPriority(int priority);  // 0 (most important) to 256
    Result getPriority(int* priority);
    Result setPosition(unsigned int position, TimeUnit postype);
    Result getPosition(unsigned int* position, TimeUnit postype);
    // Null: the master group.
    Result setChannelGroup(ChannelGroup* channelgroup);
    Result getChannelGroup(ChannelGroup** channelgroup);
    Result setDelay(DelayType delaytype, unsigned int delayhi, unsigned int delaylo);
    Result getDelay(DelayType delaytype, unsigned int* delayhi, unsigned int* delaylo);
    // LOOP_OFF / LOOP_NORMAL and MODE_2D / MODE_3D; other bits are kept.
    Result setMode(Mode mode);
    Result getMode(Mode* mode);
    Result isPlaying(bool* isplaying);
    Result isVirtual(bool* isvirtual);
    Result getCurrentSound(Sound** sound);
    Result getCurrentDSP(DSP** dsp);
    Result setCallback(ChannelCallback callback);
    Result setUserData(void* userdata);
    Result getUserData(void** userdata);

    // 3-D (null vectors leave that attribute as it was).
    Result set3DAttributes(const Vector* pos, const Vector* vel);
    Result get3DAttributes(Vector* pos, Vector* vel);
    Result set3DMinMaxDistance(float mindistance, float maxdistance);
    Result get3DMinMaxDistance(float* mindistance, float* maxdistance);
    Result set3DConeOrientation(const Vector* orientation);
    Result get3DConeOrientation(Vector* orientation);
    Result set3DDopplerLevel(float level);  // 0-5
    Result get3DDopplerLevel(float* level);
    Result set3DPanLevel(float level);  // 0-1
    Result get3DPanLevel(float* level);
    Result set3DSpread(float angle);  // 0-360 degrees
    Result get3DSpread(float* angle);
    Result setReverbProperties(const ReverbChannelProperties* prop);
    Result getReverbProperties(ReverbChannelProperties* prop);
};
}  // namespace AudioKit
