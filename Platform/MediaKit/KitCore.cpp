// Times, the time source, the main queue, pixel buffers, URLs and the
// resource loader's requests.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Platform/MediaKit/MediaKit.h"
#include "Platform/System/PlatformSystem.h"

namespace media
{

// Provides what the rest of the kit stands on: rational times, a replaceable clock, main queue and
// audio sink, pixel storage, URL parsing and resource loading. Main-queue calls go to the host's
// queue if one is installed, otherwise to the kit's own, whose tasks run when RunMainQueue is
// called. A load is a request that a delegate fills and finishes while the loading thread sleeps
// in Wait; a cancel wakes it too. The installed queue and sink are plain pointers, so their owners
// must keep them alive while in use.
const char* const kMediaTypeVideo = "vide";
const char* const kMediaTypeAudio = "soun";

// --- time --------------------------------------------------------------------

Time MakeTime(int64_t value, int32_t timescale)
{
    Time time;
    time.value = value;
    time.timescale = timescale;
    // A zero or negative timescale gives an invalid time, which keeps it out of the division in
    // TimeSeconds.
    time.flags = timescale > 0 ? uint32_t(kTimeFlagValid) : 0u;
    return time;
}

Time MakeTimeWithSeconds(double seconds, int32_t timescale)
{
    if (timescale <= 0 || !std::isfinite(seconds))
        return Time{};
    // Rounds to the nearest tick: 1.5 s at 600 gives 900, and 0.0333 s gives 19.98 and so 20.
    const double ticks = std::round(seconds * double(timescale));
    // Just under the int64_t maximum of about 9.22e18, so the cast below stays defined for huge
    // inputs.
    const double limit = 9.0e18;
    return MakeTime(int64_t(std::clamp(ticks, -limit, limit)), timescale);
}

Time TimeZero()
{
    return MakeTime(0, 1);
}

// An invalid time reads as 0.0, the same as a real zero; test IsValid where the difference
// matters.
double TimeSeconds(const Time& time)
{
    return time.IsValid() ? double(time.value) / double(time.timescale) : 0.0;
}

int CompareTime(const Time& a, const Time& b)
{
    // An invalid time sorts before every valid one, and two invalid times are equal. VolumeAt
    // relies on this for its starting value.
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid() ? 0 : (a.IsValid() ? 1 : -1);
    // Cross-multiplies in 128 bits, so nothing is rounded and 64-bit values cannot overflow. For
    // 1/3 against 333/1000, 1000 is compared with 999 and the first is later.
    const __int128 left = __int128(a.value) * b.timescale;
    const __int128 right = __int128(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

// Compares the fields, not the moment: 1/2 and 2/4 are unequal here although CompareTime returns 0
// for them.
bool operator==(const Time& a, const Time& b)
{
    return a.value == b.value && a.timescale == b.timescale && a.flags == b.flags && a.epoch == b.epoch;
}

namespace
{
// std::mutex has a constexpr constructor, so it is ready before any static initialiser that calls
// SetTimeSource.
std::mutex s_SourceMutex;
// Made on first use: the host installs its source from a static initialiser.
TimeSource& Source()
{
    static TimeSource source;
    return source;
}
}  // namespace

void SetTimeSource(TimeSource source)
{
    std::lock_guard lock(s_SourceMutex);
    Source() = std::move(source);
}

double Now()
{
    // The source is copied under the lock and called outside it, so a slow source does not hold up
    // other callers and one that calls SetTimeSource does not deadlock.
    TimeSource source;
    {
        std::lock_guard lock(s_SourceMutex);
        source = Source();
    }
    return source ? source() : GetTimeSinceStartup();
}

// --- the main queue ----------------------------------------------------------

namespace
{
// The kit's own main queue, used until the host installs its run loop.
class OwnMainQueue final : public MainQueue
{
public:
    void Async(std::function<void()> task) override { After(0, std::move(task)); }
    void After(double delay, std::function<void()> task) override
    {
        std::lock_guard lock(m_Mutex);
        // A negative delay counts as none. The running number keeps tasks with the same due time
        // in the order they were posted.
        m_Tasks.push_back({Now() + std::max(0.0, delay), m_NextOrder++, std::move(task)});
    }

    int RunDue()
    {
        // Due tasks are moved out and run unlocked, so a task may post another. The new one waits
        // for the next RunDue, even with no delay, so a task that reposts itself cannot loop here
        // forever.
        std::vector<Task> due;
        {
            std::lock_guard lock(m_Mutex);
            const double now = Now();
            // Tasks still waiting go to the front and stay; those from `split` on are due. At a
            // time of 10, a task due at 10 runs and one due at 10.5 stays.
            auto split = std::stable_partition(m_Tasks.begin(), m_Tasks.end(),
                                               [now](const Task& task) { return task.due > now; });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(m_Tasks.end()));
            m_Tasks.erase(split, m_Tasks.end());
        }
        std::sort(due.begin(), due.end(),
                  [](const Task& a, const Task& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
        for (Task& task : due)
            task.work();
        return int(due.size());
    }

private:
    struct Task
    {
        double due;
        uint64_t order;
        std::function<void()> work;
    };
    std::mutex m_Mutex;
    std::vector<Task> m_Tasks;
    uint64_t m_NextOrder = 0;
};

OwnMainQueue& OwnQueue()
{
    // Allocated and not destroyed, so threads or static destructors that post during exit still
    // find a live queue.
    static OwnMainQueue* queue = new OwnMainQueue();
    return *queue;
}

std::mutex s_QueueMutex;
MainQueue* s_Installed = nullptr;

// The lock covers the choice of queue, not its use: the reference is used after the lock is
// released, so a replaced queue must stay alive until such calls are done.
MainQueue& CurrentQueue()
{
    std::lock_guard lock(s_QueueMutex);
    return s_Installed != nullptr ? *s_Installed : OwnQueue();
}
}  // namespace

// Null goes back to the kit's own queue. The previous queue is returned so that the caller can
// restore it; tasks already posted are not moved.
MainQueue* InstallMainQueue(MainQueue* queue)
{
    std::lock_guard lock(s_QueueMutex);
    MainQueue* previous = s_Installed;
    s_Installed = queue;
    return previous;
}

void DispatchToMain(std::function<void()> task)
{
    CurrentQueue().Async(std::move(task));
}

void MainQueueWorkStarted()
{
    CurrentQueue().WorkStarted();
}

void MainQueueWorkFinished()
{
    CurrentQueue().WorkFinished();
}

void DispatchToMainAfter(double delay, std::function<void()> task)
{
    CurrentQueue().After(delay, std::move(task));
}

// Runs the kit's own queue even when the host has installed one, so tasks posted before the
// installation can still run.
int RunMainQueue()
{
    return OwnQueue().RunDue();
}

// --- pixel buffers -----------------------------------------------------------

bool IsFrameSizeAllowed(int64_t width, int64_t height)
{
    // The sides are tested before they are multiplied, so oversized values do not reach the
    // product.
    return width >= 1 && height >= 1 && width <= kMaxFrameDimension && height <= kMaxFrameDimension &&
           width * height * 4 <= kMaxFrameBytes;
}

// Relies on Create for the size check. Each factor is widened to size_t first, so the product is
// not computed in int.
PixelBuffer::PixelBuffer(int width, int height, uint32_t format)
    : m_Width(width), m_Height(height), m_Format(format), m_Pixels(size_t(width) * size_t(height) * 4)
{
}

std::shared_ptr<PixelBuffer> PixelBuffer::Create(int width, int height, uint32_t pixelFormat)
{
    if (!IsFrameSizeAllowed(width, height) || (pixelFormat != kPixelFormat32BGRA && pixelFormat != kPixelFormat32RGBA))
        return nullptr;
    return std::shared_ptr<PixelBuffer>(new PixelBuffer(width, height, pixelFormat));
}

// `destination` needs room for m_Height rows `stride` bytes apart, each holding a full row of
// pixels. Padding beyond the row is left untouched.
void PixelBuffer::CopyPixels(uint32_t pixelFormat, uint8_t* destination, size_t stride) const
{
    const size_t row = GetBytesPerRow();
    for (int y = 0; y < m_Height; ++y)
    {
        const uint8_t* from = m_Pixels.data() + size_t(y) * row;
        uint8_t* to = destination + size_t(y) * stride;
        if (pixelFormat == m_Format)
        {
            std::memcpy(to, from, row);
            continue;
        }
        // BGRA and RGBA differ in the order of red and blue only.
        for (int x = 0; x < m_Width; ++x)
        {
            // The same swap works in both directions: bytes 10, 20, 30, 255 become 30, 20, 10,
            // 255.
            to[4 * x + 0] = from[4 * x + 2];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x + 0];
            to[4 * x + 3] = from[4 * x + 3];
        }
    }
}

// --- URLs --------------------------------------------------------------------

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in one pass, so "%2541" becomes "%41" and not "A". A percent sign without two hex digits
// after it is kept as it stands.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0)
            {
                // For "%2F" this is 2 * 16 + 15 = 47, a slash.
                out.push_back(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}
}  // namespace

AssetURL AssetURL::FromText(const std::string& text)
{
    AssetURL url;
    url.text = text;
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return url;
    for (size_t i = 0; i < colon; ++i)
    {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return url;
        // Lower case, so "FILE:" is recognised as "file" below. The cast matters because the ctype
        // functions are undefined for negative char values.
        url.scheme.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    if (url.scheme == "file")
    {
        // file:///path or file:/path; a host part other than localhost is not ours.
        std::string rest = text.substr(colon + 1);
        if (rest.rfind("//", 0) == 0)
        {
            // The search starts behind the two slashes. In "//localhost/a" the slash is at 11 and
            // the host has 9 characters; in "///a" it is at 2 and the host is empty. Both keep a
            // path that begins with the slash.
            const size_t slash = rest.find('/', 2);
            const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty() && host != "localhost")
            {
                // The changed scheme keeps it from passing as a local file, and the path stays
                // empty.
                url.scheme = "file-remote";
                return url;
            }
            rest = slash == std::string::npos ? "/" : rest.substr(slash);
        }
        // The query and fragment are cut before decoding, so an encoded "%3F" in a file name
        // survives as a question mark.
        const size_t end = rest.find_first_of("?#");
        url.path = PercentDecoded(rest.substr(0, end));
    }
    return url;
}

// The counterpart of FromText. Percent, question mark and hash are encoded, so a name such as
// "a%20b" becomes "a%2520b" and decodes to the same name again.
AssetURL AssetURL::FileURL(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string text = "file://";
    for (unsigned char c : path)
    {
        if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c) != nullptr)
            text.push_back(char(c));
        else
        {
            text.push_back('%');
            text.push_back(kHex[c >> 4]);
            text.push_back(kHex[c & 15]);
        }
    }
    AssetURL url;
    url.text = text;
    url.scheme = "file";
    url.path = path;
    return url;
}

// --- resource loading ----------------------------------------------------------

ResourceLoadingRequest::ResourceLoadingRequest(std::string url, int64_t offset, int64_t length,
                                               bool wantsContentInformation)
    : m_URL(std::move(url)), m_Offset(offset), m_Length(length), m_WantsInfo(wantsContentInformation)
{
}

// The offset in the resource where the next byte belongs: a request from 1000 with 300 bytes
// received gives 1300.
int64_t ResourceLoadingRequest::GetCurrentOffset() const
{
    std::lock_guard lock(m_Mutex);
    return m_Offset + m_Received;
}

void ResourceLoadingRequest::RespondWithData(const void* bytes, size_t size)
{
    if (bytes == nullptr)
        return;
    // Copied before the lock is taken, so a large answer does not block the other users of the
    // request.
    auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(bytes),
                                                       static_cast<const uint8_t*>(bytes) + size);
    const uint8_t* first = copy->data();
    std::lock_guard lock(m_Mutex);
    if (m_Finished || m_Cancelled)
        return;
    // Never more than was asked for: a delegate's extra bytes are dropped.
    const size_t room = size_t(std::max<int64_t>(0, m_Length - m_Received));
    // With 1000 bytes asked for and 900 received, a further 300 bytes are cut to 100.
    const size_t taken = std::min(size, room);
    if (taken == 0)
        return;
    m_Chunks.push_back({first, taken, std::move(copy)});
    m_Received += int64_t(taken);
}

// Keeps the caller's bytes without copying them, so they must stay valid and unchanged until
// `release` runs.
void ResourceLoadingRequest::RespondWithData(const void* bytes, size_t size, std::function<void()> release)
{
    // The owner runs `release` when the last holder lets go, whoever that is.
    std::shared_ptr<const void> owner(bytes, [release = std::move(release)](const void*) {
        if (release)
            release();
    });
    std::lock_guard lock(m_Mutex);
    if (bytes == nullptr || m_Finished || m_Cancelled)
        return;
    const size_t room = size_t(std::max<int64_t>(0, m_Length - m_Received));
    const size_t taken = std::min(size, room);
    if (taken == 0)
        return;
    m_Chunks.push_back({static_cast<const uint8_t*>(bytes), taken, std::move(owner)});
    m_Received += int64_t(taken);
}

void ResourceLoadingRequest::FinishLoading()
{
    std::lock_guard lock(m_Mutex);
    m_Finished = true;
    m_Changed.notify_all();
}

void ResourceLoadingRequest::FinishLoadingWithError(const Error& error)
{
    std::lock_guard lock(m_Mutex);
    m_Finished = true;
    m_Error = error;
    m_Changed.notify_all();
}

bool ResourceLoadingRequest::IsFinished() const
{
    std::lock_guard lock(m_Mutex);
    return m_Finished;
}

bool ResourceLoadingRequest::IsCancelled() const
{
    std::lock_guard lock(m_Mutex);
    return m_Cancelled;
}

void ResourceLoadingRequest::Cancel()
{
    std::lock_guard lock(m_Mutex);
    m_Cancelled = true;
    m_Changed.notify_all();
}

// Blocks without a time limit until the request is finished or cancelled. Success means that the
// delegate finished without error, not that all the bytes came, so the caller has to check the
// size.
bool ResourceLoadingRequest::Wait(std::vector<DataChunk>& data, ContentInformationRequest& info, Error& error)
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Finished || m_Cancelled; });
    // A cancel wins over a finish, and the delegate's own error, if set, is reported in preference
    // to the cancelled one.
    if (m_Cancelled || m_Error)
    {
        error = m_Error.value_or(Error{"OmbraMediaErrorDomain", kErrorResourceUnavailable,
                                       "The resource could not be loaded.", "The request was cancelled."});
        m_Chunks.clear();
        return false;
    }
    // The chunks are handed over, not copied; each carries its owner, which keeps the bytes alive
    // for the caller.
    data = std::move(m_Chunks);
    m_Chunks.clear();
    info = m_Info;
    return true;
}

bool ResourceLoadingRequest::Wait(std::vector<uint8_t>& data, ContentInformationRequest& info, Error& error)
{
    std::vector<DataChunk> chunks;
    if (!Wait(chunks, info, error))
        return false;
    data.clear();
    for (const DataChunk& chunk : chunks)
        data.insert(data.end(), chunk.bytes, chunk.bytes + chunk.size);
    return true;
}

void ResourceLoader::SetDelegate(ResourceLoaderDelegate* delegate)
{
    std::lock_guard lock(m_Mutex);
    m_Delegate = delegate;
}

ResourceLoaderDelegate* ResourceLoader::GetDelegate() const
{
    std::lock_guard lock(m_Mutex);
    return m_Delegate;
}

bool ResourceLoader::Load(const std::string& url, int64_t offset, int64_t length, bool wantsInfo,
                          std::vector<DataChunk>& data, ContentInformationRequest& info, Error& error)
{
    auto request = std::make_shared<ResourceLoadingRequest>(url, offset, length, wantsInfo);
    ResourceLoaderDelegate* delegate = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        delegate = m_Delegate;
        // Listed before the delegate is asked, so CancelAll from another thread reaches the
        // request even while the delegate is still deciding.
        if (delegate != nullptr)
            m_InFlight.push_back(request);
    }
    const auto forget = [&] {
        std::lock_guard lock(m_Mutex);
        m_InFlight.erase(std::remove(m_InFlight.begin(), m_InFlight.end(), request), m_InFlight.end());
    };
    // Called without the loader's lock, so the delegate may use the loader. It may also finish the
    // request before returning, as Wait tests the flags before it sleeps.
    if (delegate == nullptr || !delegate->ShouldWaitForLoadingOfRequestedResource(*this, request))
    {
        forget();
        error = Error{"OmbraMediaErrorDomain", kErrorResourceUnavailable, "The resource could not be loaded.",
                      "The resource loader refused the request."};
        return false;
    }
    const bool answered = request->Wait(data, info, error);
    forget();
    if (request->IsCancelled())
        delegate->DidCancelLoadingRequest(*this, request);
    return answered;
}

// Cancels the loads listed at this moment; one that starts later is unaffected. The copied list
// keeps the requests alive while they are cancelled outside the loader's lock.
void ResourceLoader::CancelAll()
{
    std::vector<std::shared_ptr<ResourceLoadingRequest>> requests;
    {
        std::lock_guard lock(m_Mutex);
        requests = m_InFlight;
    }
    for (auto& request : requests)
        request->Cancel();
}

// --- audio -------------------------------------------------------------------

std::shared_ptr<AudioProcessingTap> AudioProcessingTap::Create(const AudioTapCallbacks& callbacks, uint32_t flags)
{
    if (callbacks.process == nullptr)
        return nullptr;
    std::shared_ptr<AudioProcessingTap> tap(new AudioProcessingTap(callbacks, flags));
    // `init` gets the address of the tap's storage slot, so what it writes there stays with the
    // tap until `finalize` runs in the destructor.
    if (callbacks.init != nullptr)
        callbacks.init(tap.get(), callbacks.clientInfo, &tap->m_Storage);
    return tap;
}

AudioProcessingTap::~AudioProcessingTap()
{
    if (m_Callbacks.finalize != nullptr)
        m_Callbacks.finalize(this);
}

// Lends the planes without copying them: they must stay valid until another call replaces them or
// sets null.
void AudioProcessingTap::SetSource(const float* const* planes, int channels, long frames)
{
    m_SourcePlanes = planes;
    m_SourceChannels = channels;
    m_SourceFrames = frames;
}

// Copies from the start of the lent block at each call; nothing is consumed, so a repeated call
// reads the same frames.
int AudioProcessingTap::GetSourceAudio(long numberFrames, AudioBufferList* bufferList, uint32_t* flagsOut,
                                       long* numberFramesOut)
{
    if (flagsOut != nullptr)
        *flagsOut = 0;
    if (m_SourcePlanes == nullptr || bufferList == nullptr || bufferList->numberBuffers < uint32_t(m_SourceChannels) ||
        numberFrames < 0)
    {
        if (numberFramesOut != nullptr)
            *numberFramesOut = 0;
        return kAudioTapNoSourceAudio;
    }
    long frames = std::min(numberFrames, m_SourceFrames);
    // The smallest buffer limits all channels, and this is settled before anything is copied so
    // that they stay equally long. For 1024 frames asked, 600 lent and buffers of 2048 bytes, 512
    // frames are copied.
    for (int c = 0; c < m_SourceChannels; ++c)
        frames = std::min(frames, long(bufferList->buffers[c].dataByteSize / sizeof(float)));
    for (int c = 0; c < m_SourceChannels; ++c)
    {
        AudioBuffer& buffer = bufferList->buffers[c];
        buffer.numberChannels = 1;
        std::memcpy(buffer.data, m_SourcePlanes[c], size_t(frames) * sizeof(float));
        // On entry this field is the buffer's capacity, on return the bytes filled. A caller that
        // reuses the list has to set the capacity again.
        buffer.dataByteSize = uint32_t(size_t(frames) * sizeof(float));
    }
    if (numberFramesOut != nullptr)
        *numberFramesOut = frames;
    return kAudioTapNoError;
}

namespace
{
std::mutex s_SinkMutex;
AudioSink* s_Sink = nullptr;
}  // namespace

// Null removes the sink. A caller of GetAudioSink may still hold the previous one, so it must not
// be destroyed while in use.
AudioSink* InstallAudioSink(AudioSink* sink)
{
    std::lock_guard lock(s_SinkMutex);
    AudioSink* previous = s_Sink;
    s_Sink = sink;
    return previous;
}

AudioSink* GetAudioSink()
{
    std::lock_guard lock(s_SinkMutex);
    return s_Sink;
}

void AudioMixInputParameters::SetVolume(float volume, const Time& atTime)
{
    volumeRamp.emplace_back(atTime, volume);
}

// Steps from value to value without interpolating. With 0.2 set at 0 s and 1.0 at 5 s, 3 s gives
// 0.2 and 5 s gives 1.0; before the first entry the volume is 1.
float AudioMixInputParameters::VolumeAt(const Time& time) const
{
    float volume = 1.0f;
    // Starts invalid, which sorts before every valid time, so the first entry that has begun is
    // accepted. Entries may be in any order; among equal times the one added last wins.
    Time latest;
    for (const auto& [from, value] : volumeRamp)
        if (CompareTime(from, time) <= 0 && CompareTime(from, latest) >= 0)
        {
            latest = from;
            volume = value;
        }
    return volume;
}

}  // namespace media
