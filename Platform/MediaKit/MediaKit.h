#pragma once
// The media kit: movies over FFmpeg's libraries (libavformat demuxes,
// libavcodec decodes, libswscale converts to 32-bit BGRA or RGBA), in the
// object model the shell's video code is written against: assets whose keys
// load in the background, player items with a status, players with a rate,
// a clock, seeks and an action at the end of the item, asset readers with a
// decoded track output, video outputs pulled by item time, and audio mixes
// with a volume per track.
//
// Contract:
// - Threads. Assets load their keys on the kit's worker thread
//   "OmbraMediaLoad" and call the completion there; readers and video
//   outputs decode on a thread of their own ("OmbraMediaDecode"), a few
//   frames ahead of their consumer (a bounded queue). A playing player's
//   audio tracks decode on the audio thread "OmbraMediaAudio" (libswresample
//   to 32-bit float planes at each track's own rate), which runs the tracks'
//   taps and writes the rest to the installed audio sink: a pulse of the
//   main queue every kAudioPulseInterval hands it the clock's time plus
//   kAudioLead and waits until that much is rendered, so the audio leads the
//   clock by the same amount in every run. Everything else —
//   players, items, observers, notifications — belongs to the main thread:
//   the kit hands its notifications to the main queue (DispatchToMain),
//   which the host installs as its run loop (InstallMainQueue); without an
//   installation the kit keeps a queue of its own that RunMainQueue drains.
// - Time. A player's clock is the kit's time source (SetTimeSource: the
//   engine's, or a test's), so playback is a function of that source:
//   item time = anchor + rate × (now − anchor's now), within [0, duration].
//   The end of an item is noticed on the main queue at the source's time of
//   the end (a task queued with the delay the rate gives); until then a read
//   of the player's time stops at the duration.
// - Input is untrusted. URLs other than file URLs and the "ombravideo"
//   scheme never reach a protocol: libavformat opens files only
//   ("protocol_whitelist" "file"), so network URLs fail as unplayable
//   assets. "ombravideo" URLs read their bytes through the asset's resource
//   loader delegate. Every size, count and time a movie gives is checked
//   before it sizes anything: frames are at most kMaxFrameDimension pixels
//   a side and kMaxFrameBytes bytes; a stream that fails to decode ends its
//   reader or output with an error, never a crash.
// - Determinism: decoders run single-threaded, so a movie decodes to the
//   same pixels on every run.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace media
{

// --- time --------------------------------------------------------------------

enum TimeFlags : uint32_t
{
    kTimeFlagValid = 1,
};

// A rational time: value / timescale seconds, valid when bit 0 of flags is set.
struct Time
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    bool IsValid() const { return (flags & kTimeFlagValid) != 0 && timescale > 0; }
};

// A valid time (timescale 0 or below gives an invalid one).
Time MakeTime(int64_t value, int32_t timescale);
// Seconds rounded to the nearest tick of the timescale.
Time MakeTimeWithSeconds(double seconds, int32_t timescale);
Time TimeZero();
// Seconds; 0 for an invalid time.
double TimeSeconds(const Time& time);
// -1, 0 or 1; an invalid time is earlier than every valid one.
int CompareTime(const Time& a, const Time& b);
bool operator==(const Time& a, const Time& b);

struct TimeRange
{
    Time start;
    Time duration;
};

// The kit's time source, in seconds (default: the platform's monotonic
// clock). Any thread reads it; set it before players exist.
using TimeSource = std::function<double()>;
void SetTimeSource(TimeSource source);
double Now();

// How far ahead of a playing player's clock its audio is rendered, and how
// often the main queue moves it on (seconds of the time source).
constexpr double kAudioLead = 0.25;
constexpr double kAudioPulseInterval = 0.02;

// --- the main queue ----------------------------------------------------------

class MainQueue
{
public:
    virtual ~MainQueue() = default;
    // Runs the task on the main thread later (any thread may call).
    virtual void Async(std::function<void()> task) = 0;
    // Runs it once `delay` seconds of the time source have passed.
    virtual void After(double delay, std::function<void()> task) = 0;
    // Brackets work on a kit thread whose result comes back through Async
    // (queued before the end), so a main loop on a virtual clock can wait
    // for it before its time moves on.
    virtual void WorkStarted() {}
    virtual void WorkFinished() {}
};

// Installs the main queue (null: the kit's own again); returns the previous
// installation (null when the kit's own was in use).
MainQueue* InstallMainQueue(MainQueue* queue);
void DispatchToMain(std::function<void()> task);
void MainQueueWorkStarted();
void MainQueueWorkFinished();
void DispatchToMainAfter(double delay, std::function<void()> task);
// The kit's own queue: runs the tasks that are due; returns how many ran
// (tasks queued by a running task wait for the next call).
int RunMainQueue();

// --- errors ------------------------------------------------------------------

enum ErrorCode : int
{
    kErrorFileNotFound = -11800,
    kErrorUnsupportedURL = -11801,
    kErrorCannotOpen = -11802,
    kErrorDecodeFailed = -11821,
    kErrorNoVideoTrack = -11822,
    kErrorResourceUnavailable = -11823,
    kErrorFrameTooLarge = -11824,
    kErrorOperationNotAllowed = -11825,
    kErrorUnknownKey = -11826,
};

struct Error
{
    std::string domain = "OmbraMediaErrorDomain";
    int code = 0;
    std::string localizedDescription;
    // Empty when there is none.
    std::string localizedFailureReason;
};

// --- pixel buffers -----------------------------------------------------------

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}
constexpr uint32_t kPixelFormat32BGRA = FourCC('B', 'G', 'R', 'A');
constexpr uint32_t kPixelFormat32RGBA = FourCC('R', 'G', 'B', 'A');
constexpr int kMaxFrameDimension = 16384;
constexpr int64_t kMaxFrameBytes = int64_t(64) << 20;

// Whether a frame of that size may be made (each side 1..kMaxFrameDimension,
// at most kMaxFrameBytes at 4 bytes a pixel).
bool IsFrameSizeAllowed(int64_t width, int64_t height);

// Four bytes a pixel, rows bytesPerRow apart, top row first.
class PixelBuffer
{
public:
    // Null when the size is not allowed or the format is not one of the two.
    static std::shared_ptr<PixelBuffer> Create(int width, int height, uint32_t pixelFormat);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    uint32_t GetPixelFormat() const { return m_Format; }
    size_t GetBytesPerRow() const { return size_t(m_Width) * 4; }
    uint8_t* GetBaseAddress() { return m_Pixels.data(); }
    const uint8_t* GetBaseAddress() const { return m_Pixels.data(); }
    // The pixels in another of the two formats, rows `stride` bytes apart.
    void CopyPixels(uint32_t pixelFormat, uint8_t* destination, size_t stride) const;

private:
    PixelBuffer(int width, int height, uint32_t format);
    int m_Width;
    int m_Height;
    uint32_t m_Format;
    std::vector<uint8_t> m_Pixels;
};

// --- URLs and resource loading -------------------------------------------------

// A URL as the kit needs it: the text, its lower-case scheme and, for a file
// URL, the decoded path.
struct AssetURL
{
    std::string text;
    std::string scheme;
    std::string path;

    bool IsFileURL() const { return scheme == "file"; }
    // Parses "scheme:..." text; a file URL's path is percent-decoded.
    static AssetURL FromText(const std::string& text);
    static AssetURL FileURL(const std::string& path);
};

constexpr const char* kCustomScheme = "ombravideo";

struct ContentInformationRequest
{
    std::string contentType;
    int64_t contentLength = 0;
    bool byteRangeAccessSupported = false;
};

// Bytes a delegate responded with, held without copying: `owner` keeps
// them (and gives them back to the delegate when the last holder lets go).
struct DataChunk
{
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    std::shared_ptr<const void> owner;
};

// One request of the kit for bytes of a custom-scheme URL. The delegate
// answers it on any thread: data in order from the requested offset, then
// FinishLoading (or FinishLoadingWithError); the kit's reading thread waits
// for that.
class ResourceLoadingRequest
{
public:
    ResourceLoadingRequest(std::string url, int64_t offset, int64_t length, bool wantsContentInformation);

    const std::string& GetURL() const { return m_URL; }
    int64_t GetRequestedOffset() const { return m_Offset; }
    int64_t GetRequestedLength() const { return m_Length; }
    // Offset of the next byte to respond with.
    int64_t GetCurrentOffset() const;
    // Null unless this request asks for the content's length and type.
    ContentInformationRequest* GetContentInformationRequest() { return m_WantsInfo ? &m_Info : nullptr; }

    // Copies the bytes.
    void RespondWithData(const void* bytes, size_t size);
    // Takes the bytes without copying: `release` runs (on whatever thread
    // lets go last) once the kit no longer reads them, also when the request
    // refuses them (finished, cancelled, or more than was asked for).
    void RespondWithData(const void* bytes, size_t size, std::function<void()> release);
    void FinishLoading();
    void FinishLoadingWithError(const Error& error);
    bool IsFinished() const;
    bool IsCancelled() const;

    // --- the kit's side ---
    void Cancel();
    // Waits until finished or cancelled; false on an error or cancellation.
    bool Wait(std::vector<uint8_t>& data, ContentInformationRequest& info, Error& error);
    // The same, handing over the delegate's chunks as they came.
    bool Wait(std::vector<DataChunk>& data, ContentInformationRequest& info, Error& error);

private:
    std::string m_URL;
    int64_t m_Offset;
    int64_t m_Length;
    bool m_WantsInfo;
    ContentInformationRequest m_Info;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<DataChunk> m_Chunks;
    int64_t m_Received = 0;
    bool m_Finished = false;
    bool m_Cancelled = false;
    std::optional<Error> m_Error;
};

class ResourceLoader;

class ResourceLoaderDelegate
{
public:
    virtual ~ResourceLoaderDelegate() = default;
    // Called on a kit thread; true when the delegate will answer the request.
    virtual bool ShouldWaitForLoadingOfRequestedResource(ResourceLoader& loader,
                                                         const std::shared_ptr<ResourceLoadingRequest>& request) = 0;
    virtual void DidCancelLoadingRequest(ResourceLoader& loader, const std::shared_ptr<ResourceLoadingRequest>& request)
    {
    }
};

class ResourceLoader
{
public:
    // Not owned; null clears it. The delegate outlives its installation.
    void SetDelegate(ResourceLoaderDelegate* delegate);
    ResourceLoaderDelegate* GetDelegate() const;

    // The kit's reading side: one request, answered; false on a refusal or error.
    bool Load(const std::string& url, int64_t offset, int64_t length, bool wantsInfo, std::vector<DataChunk>& data,
              ContentInformationRequest& info, Error& error);
    // Cancels requests in flight (an asset that is going away).
    void CancelAll();

private:
    mutable std::mutex m_Mutex;
    ResourceLoaderDelegate* m_Delegate = nullptr;
    std::vector<std::shared_ptr<ResourceLoadingRequest>> m_InFlight;
};

// --- assets ------------------------------------------------------------------

extern const char* const kMediaTypeVideo;  // "vide"
extern const char* const kMediaTypeAudio;  // "soun"

struct FormatDescription
{
    uint32_t mediaSubType = 0;  // the stream's four-character code
    bool hasDepth = false;
    int depth = 0;
};

struct AssetTrack
{
    int32_t trackID = 0;
    std::string mediaType;
    double naturalWidth = 0, naturalHeight = 0;
    float nominalFrameRate = 0;
    int32_t naturalTimeScale = 0;
    TimeRange timeRange;
    std::string languageCode;
    FormatDescription format;
    int channelCount = 0;
    int sampleRate = 0;
    // The stream inside the file (the kit's own).
    int streamIndex = -1;
};

enum class KeyValueStatus : int
{
    Unknown = 0,
    Loading = 1,
    Loaded = 2,
    Failed = 3,
    Cancelled = 4,
};

class Asset : public std::enable_shared_from_this<Asset>
{
public:
    static std::shared_ptr<Asset> Create(const AssetURL& url);
    ~Asset();

    const AssetURL& GetURL() const { return m_URL; }
    ResourceLoader& GetResourceLoader() { return *m_Loader; }

    // Loads "tracks", "playable" and "duration" (any other key fails) on the
    // kit's worker thread and calls the completion there.
    void LoadValuesAsynchronously(std::vector<std::string> keys, std::function<void()> completion);
    KeyValueStatus StatusOfValue(const std::string& key, Error* error) const;

    // Valid once the keys are loaded (empty, false and zero before).
    bool IsPlayable() const;
    std::vector<AssetTrack> GetTracks() const;
    std::vector<AssetTrack> GetTracksWithMediaType(const std::string& mediaType) const;
    Time GetDuration() const;

    // --- the kit's side ---
    std::shared_ptr<ResourceLoader> GetLoaderHandle() const { return m_Loader; }
    // Loads synchronously on the calling thread (the worker's task).
    void LoadNow();
    bool IsLoaded() const;

private:
    explicit Asset(const AssetURL& url);

    AssetURL m_URL;
    std::shared_ptr<ResourceLoader> m_Loader;
    mutable std::mutex m_Mutex;
    bool m_Started = false;
    bool m_Loaded = false;
    bool m_Playable = false;
    std::optional<Error> m_LoadError;
    std::vector<AssetTrack> m_Tracks;
    Time m_Duration;
};

// --- audio ---------------------------------------------------------------------

// One buffer of an audio buffer list: `numberChannels` interleaved channels
// of 32-bit floats, `dataByteSize` bytes of them at `data`.
struct AudioBuffer
{
    uint32_t numberChannels = 0;
    uint32_t dataByteSize = 0;
    void* data = nullptr;
};

constexpr int kMaxAudioChannels = 8;

// The kit hands decoded audio out non-interleaved: one buffer per channel.
struct AudioBufferList
{
    uint32_t numberBuffers = 0;
    AudioBuffer buffers[kMaxAudioChannels];
};

// The format of the audio a tap sees: 32-bit float, non-interleaved, at the
// track's own rate and channel count.
struct AudioStreamBasicDescription
{
    double sampleRate = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 32;
    bool nonInterleaved = true;
};

enum AudioTapCreationFlags : uint32_t
{
    kAudioTapCreationFlagPreEffects = 1,
    kAudioTapCreationFlagPostEffects = 2,
};

class AudioProcessingTap;

// The audio processing tap of one track. The kit calls `init` when the tap
// is made (the tap's storage is what it hands back), `prepare` before the
// first `process` of a playback (at most `maxFrames` frames a call, in the
// format given), `process` on the kit's audio thread "OmbraMediaAudio" for
// every block of the track while it plays, `unprepare` when the playback
// ends and `finalize` when the tap goes. `process` fetches the block with
// GetSourceAudio; what it leaves in the list (`numberFramesOut` frames) is
// what the player renders of the track.
struct AudioTapCallbacks
{
    int version = 0;
    void* clientInfo = nullptr;
    void (*init)(AudioProcessingTap* tap, void* clientInfo, void** tapStorageOut) = nullptr;
    void (*finalize)(AudioProcessingTap* tap) = nullptr;
    void (*prepare)(AudioProcessingTap* tap, long maxFrames, const AudioStreamBasicDescription* format) = nullptr;
    void (*unprepare)(AudioProcessingTap* tap) = nullptr;
    void (*process)(AudioProcessingTap* tap, long numberFrames, uint32_t flags, AudioBufferList* bufferList,
                    long* numberFramesOut, uint32_t* flagsOut) = nullptr;
};

enum AudioTapResult : int
{
    kAudioTapNoError = 0,
    kAudioTapNoSourceAudio = -12780,
};

class AudioProcessingTap
{
public:
    // Null without a process callback. `init` runs before it returns.
    static std::shared_ptr<AudioProcessingTap> Create(const AudioTapCallbacks& callbacks, uint32_t flags);
    ~AudioProcessingTap();
    AudioProcessingTap(const AudioProcessingTap&) = delete;
    AudioProcessingTap& operator=(const AudioProcessingTap&) = delete;

    const AudioTapCallbacks& GetCallbacks() const { return m_Callbacks; }
    uint32_t GetFlags() const { return m_Flags; }
    void* GetStorage() const { return m_Storage; }

    // Inside `process`: copies the block being processed into the list's
    // buffers (one per channel, each as large as its dataByteSize allows)
    // and sets their sizes; kAudioTapNoSourceAudio outside a process call
    // or for a list of fewer buffers than channels.
    int GetSourceAudio(long numberFrames, AudioBufferList* bufferList, uint32_t* flagsOut, long* numberFramesOut);

    // --- the kit's side ---
    // The block `process` fetches: `channels` planes of `frames` floats.
    void SetSource(const float* const* planes, int channels, long frames);

private:
    AudioProcessingTap(const AudioTapCallbacks& callbacks, uint32_t flags) : m_Callbacks(callbacks), m_Flags(flags) {}
    AudioTapCallbacks m_Callbacks;
    uint32_t m_Flags;
    void* m_Storage = nullptr;
    const float* const* m_SourcePlanes = nullptr;
    int m_SourceChannels = 0;
    long m_SourceFrames = 0;
};

// Where the tracks that play without a tap (and what a tap leaves of its
// track) are heard: the engine's audio installs a sink; without one they
// play nowhere. Streams are opened and closed on the main thread; Write
// runs on the kit's audio thread.
class AudioSinkStream
{
public:
    virtual ~AudioSinkStream() = default;
    // `frames` frames of interleaved floats.
    virtual void Write(const float* interleaved, int frames) = 0;
};

class AudioSink
{
public:
    virtual ~AudioSink() = default;
    // Null when nothing can play it.
    virtual std::unique_ptr<AudioSinkStream> OpenStream(int channels, int sampleRate) = 0;
};

// Installs the sink (null: none); returns the previous one. Main thread.
AudioSink* InstallAudioSink(AudioSink* sink);
AudioSink* GetAudioSink();

struct AudioMixInputParameters
{
    int32_t trackID = 0;
    // Volumes from their times on, in the order set.
    std::vector<std::pair<Time, float>> volumeRamp;
    std::shared_ptr<AudioProcessingTap> audioTapProcessor;

    void SetVolume(float volume, const Time& atTime);
    // The volume at a time (1 before the first entry).
    float VolumeAt(const Time& time) const;
};

struct AudioMix
{
    std::vector<AudioMixInputParameters> inputParameters;
};

// --- items and players ---------------------------------------------------------

class VideoOutput;
class Player;
namespace detail
{
class AudioRenderer;
}

enum class PlayerItemStatus : int
{
    Unknown = 0,
    ReadyToPlay = 1,
    Failed = 2,
};

struct PlayerItemTrack
{
    AssetTrack assetTrack;
    bool enabled = true;
};

using ObserverToken = uint64_t;

class PlayerItem : public std::enable_shared_from_this<PlayerItem>
{
public:
    // The status follows on the main queue once the asset's keys are loaded
    // (on its next turn when they already are).
    static std::shared_ptr<PlayerItem> Create(std::shared_ptr<Asset> asset);

    const std::shared_ptr<Asset>& GetAsset() const { return m_Asset; }
    PlayerItemStatus GetStatus() const { return m_Status; }
    const std::optional<Error>& GetError() const { return m_Error; }
    // The asset's duration once ready (invalid before).
    Time GetDuration() const;
    // The time of the player playing it (zero without one).
    Time GetCurrentTime() const;
    std::vector<PlayerItemTrack>& GetTracks() { return m_Tracks; }

    void SetAudioMix(std::shared_ptr<const AudioMix> mix) { m_AudioMix = std::move(mix); }
    const std::shared_ptr<const AudioMix>& GetAudioMix() const { return m_AudioMix; }

    void AddOutput(const std::shared_ptr<VideoOutput>& output);
    void RemoveOutput(const std::shared_ptr<VideoOutput>& output);
    const std::vector<std::shared_ptr<VideoOutput>>& GetOutputs() const { return m_Outputs; }

    bool CanStepForward() const;
    // Moves the player's time by whole frames of the first video track.
    void StepByCount(int count);
    void SeekToTime(const Time& time, std::function<void(bool finished)> completion = {});

    // Observers run on the main thread; `initial` calls it once at once.
    ObserverToken AddStatusObserver(std::function<void()> observer, bool initial);
    void RemoveStatusObserver(ObserverToken token);
    ObserverToken AddDidPlayToEndObserver(std::function<void()> observer);
    void RemoveDidPlayToEndObserver(ObserverToken token);
    ObserverToken AddPlaybackStalledObserver(std::function<void()> observer);
    void RemovePlaybackStalledObserver(ObserverToken token);

    // --- the kit's side ---
    // A stream that stopped decoding ends the item: its status fails with
    // the error and its player stops (main thread).
    void FailWithError(const Error& error);
    void AttachPlayer(Player* player) { m_Player = player; }
    Player* GetPlayer() const { return m_Player; }
    void PostDidPlayToEnd();
    // Playback could not keep up with the clock (the data came too late).
    void PostPlaybackStalled();

private:
    explicit PlayerItem(std::shared_ptr<Asset> asset);
    void BecomeReady();

    std::shared_ptr<Asset> m_Asset;
    PlayerItemStatus m_Status = PlayerItemStatus::Unknown;
    std::optional<Error> m_Error;
    std::vector<PlayerItemTrack> m_Tracks;
    std::shared_ptr<const AudioMix> m_AudioMix;
    std::vector<std::shared_ptr<VideoOutput>> m_Outputs;
    Player* m_Player = nullptr;
    ObserverToken m_NextToken = 1;
    std::vector<std::pair<ObserverToken, std::shared_ptr<std::function<void()>>>> m_StatusObservers;
    std::vector<std::pair<ObserverToken, std::shared_ptr<std::function<void()>>>> m_EndObservers;
    std::vector<std::pair<ObserverToken, std::shared_ptr<std::function<void()>>>> m_StallObservers;
};

enum class ActionAtItemEnd : int
{
    Advance = 0,
    Pause = 1,
    None = 2,
};

class Player
{
public:
    // Main thread. The item (may be null) becomes current at once.
    explicit Player(std::shared_ptr<PlayerItem> item);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const std::shared_ptr<PlayerItem>& GetCurrentItem() const { return m_Item; }
    // The new item becomes current on the main queue (observers then run).
    void ReplaceCurrentItem(std::shared_ptr<PlayerItem> item);
    ObserverToken AddCurrentItemObserver(std::function<void()> observer, bool initial);
    void RemoveCurrentItemObserver(ObserverToken token);

    float GetRate() const { return m_Rate; }
    void SetRate(float rate);
    void Play() { SetRate(1); }
    void Pause() { SetRate(0); }
    // The item time now (zero without an item).
    Time GetCurrentTime();
    // Seeks are exact; the completion runs on the main queue.
    void SeekToTime(const Time& time, std::function<void(bool finished)> completion = {});
    void SeekToTime(const Time& time, const Time& toleranceBefore, const Time& toleranceAfter,
                    std::function<void(bool finished)> completion = {});

    ActionAtItemEnd GetActionAtItemEnd() const { return m_EndAction; }
    void SetActionAtItemEnd(ActionAtItemEnd action) { m_EndAction = action; }
    bool AllowsExternalPlayback() const { return m_AllowsExternalPlayback; }
    void SetAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }

    // The item's time for a time of the source (video outputs map with it).
    Time ItemTimeForSourceTime(double sourceTime) const;

private:
    void SetCurrentItem(std::shared_ptr<PlayerItem> item);
    void Anchor(double itemSeconds);
    double ItemSecondsAt(double sourceTime) const;
    void ScheduleEndCheck();
    void CheckEnd();
    // The audio of a playing item: rendered ahead of the clock on the kit's
    // audio thread, one pulse of the main queue at a time.
    void RestartAudio();
    void AudioPulse();

    std::shared_ptr<PlayerItem> m_Item;
    std::unique_ptr<detail::AudioRenderer> m_Audio;
    uint64_t m_AudioGeneration = 0;
    float m_Rate = 0;
    // Item time m_AnchorItem at source time m_AnchorSource; a paused player
    // keeps its exact time (as the seek gave it).
    double m_AnchorItem = 0;
    double m_AnchorSource = 0;
    Time m_PausedTime = {0, 1, kTimeFlagValid, 0};
    bool m_ReachedEnd = false;
    uint64_t m_Generation = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    ActionAtItemEnd m_EndAction = ActionAtItemEnd::Pause;
    bool m_AllowsExternalPlayback = true;
    ObserverToken m_NextToken = 1;
    std::vector<std::pair<ObserverToken, std::shared_ptr<std::function<void()>>>> m_ItemObservers;
};

// --- decoded frames ------------------------------------------------------------

namespace detail
{
class FrameQueue;
}

class SampleBuffer
{
public:
    SampleBuffer(std::shared_ptr<PixelBuffer> image, Time presentation, Time duration)
        : m_Image(std::move(image)), m_Presentation(presentation), m_Duration(duration)
    {
    }
    const std::shared_ptr<PixelBuffer>& GetImageBuffer() const { return m_Image; }
    Time GetPresentationTimeStamp() const { return m_Presentation; }
    Time GetDuration() const { return m_Duration; }

private:
    std::shared_ptr<PixelBuffer> m_Image;
    Time m_Presentation;
    Time m_Duration;
};

// Pulls decoded frames of the item that plays: the frame whose time is the
// latest not after the item time asked for.
class VideoOutput : public std::enable_shared_from_this<VideoOutput>
{
public:
    // pixelFormat: kPixelFormat32BGRA or kPixelFormat32RGBA.
    static std::shared_ptr<VideoOutput> Create(uint32_t pixelFormat);
    ~VideoOutput();

    bool HasNewPixelBufferForItemTime(const Time& itemTime);
    // Null when no frame is new for the time; displayTime gets the frame's time.
    std::shared_ptr<PixelBuffer> CopyPixelBufferForItemTime(const Time& itemTime, Time* displayTime);
    // The time of the item for a time of the kit's source (zero when not attached).
    Time ItemTimeForSourceTime(double sourceTime) const;
    // An error that ended decoding (the movie's stream would not decode).
    std::optional<Error> GetError() const;

    // --- the kit's side ---
    void Attach(PlayerItem* item);
    void Detach();

private:
    explicit VideoOutput(uint32_t pixelFormat);
    bool Advance(const Time& itemTime);

    uint32_t m_Format;
    PlayerItem* m_Item = nullptr;
    std::unique_ptr<detail::FrameQueue> m_Queue;
    std::shared_ptr<SampleBuffer> m_Candidate;
    Time m_LastDelivered;
};

enum class AssetReaderStatus : int
{
    Unknown = 0,
    Reading = 1,
    Completed = 2,
    Failed = 3,
    Cancelled = 4,
};

class AssetReader;

class AssetReaderTrackOutput
{
public:
    // pixelFormat 0: the decoder's own is not offered; BGRA or RGBA.
    static std::shared_ptr<AssetReaderTrackOutput> Create(const AssetTrack& track, uint32_t pixelFormat);
    ~AssetReaderTrackOutput();

    const AssetTrack& GetTrack() const { return m_Track; }
    uint32_t GetPixelFormat() const { return m_Format; }
    void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
    bool AlwaysCopiesSampleData() const { return m_AlwaysCopies; }
    // The next frame in presentation order; null at the end or on a failure
    // (the reader's status then tells which). Waits for the decoder.
    std::shared_ptr<SampleBuffer> CopyNextSampleBuffer();

private:
    friend class AssetReader;
    AssetReaderTrackOutput(const AssetTrack& track, uint32_t pixelFormat);

    AssetTrack m_Track;
    uint32_t m_Format;
    bool m_AlwaysCopies = true;
    AssetReader* m_Reader = nullptr;
    std::unique_ptr<detail::FrameQueue> m_Queue;
};

class AssetReader
{
public:
    // Null with the error for an asset that cannot be read (not a local movie).
    static std::shared_ptr<AssetReader> Create(std::shared_ptr<Asset> asset, Error* error);
    ~AssetReader();

    const std::shared_ptr<Asset>& GetAsset() const { return m_Asset; }
    void SetTimeRange(const TimeRange& range) { m_Range = range; }
    bool CanAddOutput(const AssetReaderTrackOutput& output) const;
    void AddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output);
    bool StartReading();
    void CancelReading();
    AssetReaderStatus GetStatus() const;
    const std::optional<Error>& GetError() const { return m_Error; }

    // --- the kit's side ---
    void OnOutputEnded(const std::optional<Error>& error);
    // Whether a frame of that time lies past the end of the time range.
    bool IsPastRange(const Time& time) const;

private:
    explicit AssetReader(std::shared_ptr<Asset> asset) : m_Asset(std::move(asset)) {}

    std::shared_ptr<Asset> m_Asset;
    std::optional<TimeRange> m_Range;
    std::vector<std::shared_ptr<AssetReaderTrackOutput>> m_Outputs;
    mutable std::mutex m_Mutex;
    AssetReaderStatus m_Status = AssetReaderStatus::Unknown;
    std::optional<Error> m_Error;
};

}  // namespace media
