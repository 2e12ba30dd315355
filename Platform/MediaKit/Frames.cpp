// Decoded frames: the decode thread's queue, video outputs pulled by item
// time and asset readers with their track outputs.
#include <pthread.h>

#include "Platform/MediaKit/FrameQueue.h"
#include "Platform/MediaKit/MediaKit.h"

namespace media
{
namespace detail
{

// Moves decoded video from worker threads to two kinds of consumer. A queue opens its own source,
// decodes ahead until it is full, and discards a result that a seek has overtaken. A video output
// makes its queue on the first request, consumes frames up to the asked item time and holds the
// latest as its candidate. A reader output takes frames one by one until the stream or the range
// ends, then reports that to its reader, whose status gates further reads. Peek and Take block, so
// both consumers may wait for the decoder.
FrameQueue::FrameQueue(AssetURL url, std::shared_ptr<ResourceLoader> loader, int streamIndex, uint32_t pixelFormat,
                       Time start)
    : m_URL(std::move(url)), m_Loader(std::move(loader)), m_Stream(streamIndex), m_Format(pixelFormat), m_Start(start)
{
    m_Thread = std::thread([this] { Run(); });
}

FrameQueue::~FrameQueue()
{
    {
        // Set under the mutex, so the worker cannot miss it between testing its predicate and
        // going to sleep.
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    m_Changed.notify_all();
    // The worker may be blocked in a loader request, which m_Changed does not wake; without the
    // cancel, the join below would wait for the delegate's answer.
    if (m_Loader != nullptr)
        m_Loader->CancelAll();
    m_Thread.join();
}

void FrameQueue::Run()
{
    pthread_setname_np(pthread_self(), "OmbraMediaDecode");
    Error error;
    std::unique_ptr<MediaSource> source = MediaSource::Open(m_URL, m_Loader, error);
    if (source == nullptr || !source->OpenVideoDecoder(m_Stream, m_Format, error))
    {
        // The thread ends here. Wait reports Failed from now on, and Seek refuses because m_Error
        // is set, so no request is left for a worker that is gone.
        std::lock_guard lock(m_Mutex);
        m_Error = error;
        m_Ended = true;
        m_Changed.notify_all();
        return;
    }
    if (m_Start.IsValid() && m_Start.value > 0)
        source->SeekVideo(m_Start);
    for (;;)
    {
        uint64_t generation = 0;
        {
            std::unique_lock lock(m_Mutex);
            // Sleeps while the queue is full or the stream has ended; a seek or a stop wakes it in
            // both states. With a capacity of 4, taking one of four frames leaves 3 and lets the
            // next decode start.
            m_Changed.wait(lock,
                           [this] { return m_Stop || m_SeekRequest || (!m_Ended && m_Frames.size() < kCapacity); });
            if (m_Stop)
                return;
            if (m_SeekRequest)
            {
                const Time target = *m_SeekRequest;
                m_SeekRequest.reset();
                // The source seeks unlocked, so consumers can get the mutex meanwhile. A newer
                // request made during that time is found on the next pass.
                lock.unlock();
                source->SeekVideo(target);
                continue;
            }
            // Noted before the unlocked decode. If Seek raises the count from 5 to 6 meanwhile,
            // the frame or the end that comes back belongs to the old position.
            generation = m_Generation;
        }
        DecodedFrame frame;
        const DecodeResult result = source->DecodeNextFrame(frame, error);
        std::lock_guard lock(m_Mutex);
        if (generation != m_Generation)
            continue;  // a seek came in while this frame decoded
        if (result == DecodeResult::Frame)
        {
            // Decoding starts at a key frame before the start, so the lead-in frames are decoded
            // but not queued. With a start of 3 s and a key frame at 2 s, the frames from 2 s up
            // to 3 s are dropped.
            if (CompareTime(frame.presentation, m_Start) >= 0 || !m_Start.IsValid())
                m_Frames.push_back(std::move(frame));
        }
        else
        {
            m_Ended = true;
            if (result == DecodeResult::Failed)
                m_Error = error;
        }
        m_Changed.notify_all();
    }
}

// The caller holds the mutex through `lock`. Queued frames come before an end or a failure, so
// what was decoded before a stream broke is still delivered. A stop with nothing queued counts as
// End.
DecodeResult FrameQueue::Wait(std::unique_lock<std::mutex>& lock)
{
    m_Changed.wait(lock, [this] { return !m_Frames.empty() || m_Ended || m_Stop; });
    if (!m_Frames.empty())
        return DecodeResult::Frame;
    return m_Error ? DecodeResult::Failed : DecodeResult::End;
}

DecodeResult FrameQueue::Peek(DecodedFrame& frame)
{
    std::unique_lock lock(m_Mutex);
    const DecodeResult result = Wait(lock);
    if (result == DecodeResult::Frame)
        frame = m_Frames.front();
    return result;
}

DecodeResult FrameQueue::Take(DecodedFrame& frame)
{
    std::unique_lock lock(m_Mutex);
    const DecodeResult result = Wait(lock);
    if (result == DecodeResult::Frame)
    {
        frame = std::move(m_Frames.front());
        m_Frames.pop_front();
        // The free slot may be what the worker is waiting for.
        m_Changed.notify_all();
    }
    return result;
}

// Returns without waiting for the worker, which does the seeking. With the old frames cleared, the
// next Peek or Take waits for the new position; clearing m_Ended lets a stream that ran out decode
// again.
void FrameQueue::Seek(const Time& time)
{
    std::lock_guard lock(m_Mutex);
    if (m_Error)
        return;  // a stream that failed stays failed
    m_Frames.clear();
    m_SeekRequest = time;
    m_Ended = false;
    ++m_Generation;
    m_Changed.notify_all();
}

std::optional<Error> FrameQueue::GetError() const
{
    std::lock_guard lock(m_Mutex);
    return m_Error;
}

}  // namespace detail

// --- video outputs -------------------------------------------------------------

namespace
{
// A request this far ahead of the decoded frames seeks instead of decoding
// every frame up to it.
constexpr double kSeekAheadSeconds = 2.0;

const AssetTrack* FirstEnabledVideoTrack(PlayerItem& item)
{
    for (const PlayerItemTrack& track : item.GetTracks())
        if (track.enabled && track.assetTrack.mediaType == kMediaTypeVideo)
            return &track.assetTrack;
    return nullptr;
}
}  // namespace

std::shared_ptr<VideoOutput> VideoOutput::Create(uint32_t pixelFormat)
{
    if (pixelFormat != kPixelFormat32BGRA && pixelFormat != kPixelFormat32RGBA)
        return nullptr;
    return std::shared_ptr<VideoOutput>(new VideoOutput(pixelFormat));
}

VideoOutput::VideoOutput(uint32_t pixelFormat) : m_Format(pixelFormat) {}
VideoOutput::~VideoOutput() = default;

// The item is held by plain pointer, so Detach has to come before the item goes. Dropping the
// queue joins its thread, and the invalid m_LastDelivered makes a first frame at time zero count
// as new.
void VideoOutput::Attach(PlayerItem* item)
{
    m_Item = item;
    m_Queue.reset();
    m_Candidate.reset();
    m_LastDelivered = Time{};
}

void VideoOutput::Detach()
{
    m_Item = nullptr;
    m_Queue.reset();
    m_Candidate.reset();
}

Time VideoOutput::ItemTimeForSourceTime(double sourceTime) const
{
    if (m_Item == nullptr || m_Item->GetPlayer() == nullptr)
        return TimeZero();
    return m_Item->GetPlayer()->ItemTimeForSourceTime(sourceTime);
}

std::optional<Error> VideoOutput::GetError() const
{
    return m_Queue != nullptr ? m_Queue->GetError() : std::nullopt;
}

// Makes m_Candidate the last frame at or before itemTime; false means there is none. With frames
// at 0, 0.04 and 0.08 s, a request for 0.05 s takes the first two, keeps the one at 0.04 and
// leaves 0.08 at the head.
bool VideoOutput::Advance(const Time& itemTime)
{
    if (m_Item == nullptr || m_Item->GetStatus() != PlayerItemStatus::ReadyToPlay || !itemTime.IsValid())
        return false;
    // The decode thread exists from the first request on a ready item. The track is chosen here
    // and kept until Attach or Detach drops the queue.
    if (m_Queue == nullptr)
    {
        const AssetTrack* track = FirstEnabledVideoTrack(*m_Item);
        if (track == nullptr)
            return false;
        const std::shared_ptr<Asset>& asset = m_Item->GetAsset();
        m_Queue = std::make_unique<detail::FrameQueue>(asset->GetURL(), asset->GetLoaderHandle(), track->streamIndex,
                                                       m_Format, TimeZero());
    }
    // Going back, or far ahead, decodes again from the key frame before the time.
    detail::DecodedFrame next;
    // Frames before the candidate have left the queue, so an earlier time needs a seek.
    const bool behind = m_Candidate != nullptr && CompareTime(itemTime, m_Candidate->GetPresentationTimeStamp()) < 0;
    bool farAhead = false;
    // Not peeked when going back, since that would wait for a frame the seek throws away. With the
    // head at 1 s, a request for 2.5 s decodes through, while one for 3.5 s is 2.5 s ahead and
    // seeks.
    if (!behind && m_Queue->Peek(next) == detail::DecodeResult::Frame)
        farAhead = TimeSeconds(itemTime) - TimeSeconds(next.presentation) > kSeekAheadSeconds;
    if (behind || farAhead)
    {
        m_Queue->Seek(itemTime);
        m_Candidate.reset();
    }
    detail::DecodeResult result = detail::DecodeResult::End;
    // Peeking before taking leaves the first frame later than itemTime queued for a later request.
    while ((result = m_Queue->Peek(next)) == detail::DecodeResult::Frame &&
           CompareTime(next.presentation, itemTime) <= 0)
    {
        m_Queue->Take(next);
        m_Candidate = std::make_shared<SampleBuffer>(next.image, next.presentation, next.duration);
    }
    if (result == detail::DecodeResult::Failed)
    {
        // Keeps the item alive through its observers, which may drop it.
        PlayerItem* item = m_Item;
        if (std::shared_ptr<PlayerItem> alive = item->shared_from_this())
            alive->FailWithError(m_Queue->GetError().value_or(Error{}));
        return false;
    }
    return m_Candidate != nullptr;
}

// Marks nothing as delivered, so asking twice gives the same answer. It still advances the queue
// and can wait for the decoder.
bool VideoOutput::HasNewPixelBufferForItemTime(const Time& itemTime)
{
    return Advance(itemTime) && !(m_Candidate->GetPresentationTimeStamp() == m_LastDelivered);
}

// Asking again for the frame delivered last returns null and leaves displayTime unwritten.
std::shared_ptr<PixelBuffer> VideoOutput::CopyPixelBufferForItemTime(const Time& itemTime, Time* displayTime)
{
    if (!Advance(itemTime) || m_Candidate->GetPresentationTimeStamp() == m_LastDelivered)
        return nullptr;
    m_LastDelivered = m_Candidate->GetPresentationTimeStamp();
    if (displayTime != nullptr)
        *displayTime = m_LastDelivered;
    return m_Candidate->GetImageBuffer();
}

// --- asset readers ---------------------------------------------------------------

std::shared_ptr<AssetReaderTrackOutput> AssetReaderTrackOutput::Create(const AssetTrack& track, uint32_t pixelFormat)
{
    return std::shared_ptr<AssetReaderTrackOutput>(new AssetReaderTrackOutput(track, pixelFormat));
}

AssetReaderTrackOutput::AssetReaderTrackOutput(const AssetTrack& track, uint32_t pixelFormat)
    : m_Track(track), m_Format(pixelFormat)
{
}
AssetReaderTrackOutput::~AssetReaderTrackOutput() = default;

// Null stands for an end, a failure or a reader that is not reading; the reader's status tells
// them apart.
std::shared_ptr<SampleBuffer> AssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (m_Reader == nullptr || m_Queue == nullptr || m_Reader->GetStatus() != AssetReaderStatus::Reading)
        return nullptr;
    detail::DecodedFrame frame;
    const detail::DecodeResult result = m_Queue->Take(frame);
    // The first frame at or past the end of the range is dropped and ends the output just as the
    // end of the stream does.
    if (result != detail::DecodeResult::Frame || m_Reader->IsPastRange(frame.presentation))
    {
        m_Reader->OnOutputEnded(result == detail::DecodeResult::Failed ? m_Queue->GetError() : std::nullopt);
        return nullptr;
    }
    return std::make_shared<SampleBuffer>(frame.image, frame.presentation, frame.duration);
}

std::shared_ptr<AssetReader> AssetReader::Create(std::shared_ptr<Asset> asset, Error* error)
{
    const auto fail = [error](int code, const char* description, const char* reason) {
        if (error != nullptr)
            *error = Error{"OmbraMediaErrorDomain", code, description, reason};
        return std::shared_ptr<AssetReader>();
    };
    if (asset == nullptr)
        return fail(kErrorCannotOpen, "The movie could not be opened.", "There is no asset.");
    const AssetURL& url = asset->GetURL();
    if (!url.IsFileURL() && url.scheme != kCustomScheme)
        return fail(kErrorOperationNotAllowed, "The operation is not supported for this media.",
                    "Only movies in local files can be read.");
    return std::shared_ptr<AssetReader>(new AssetReader(std::move(asset)));
}

AssetReader::~AssetReader()
{
    // Outputs are shared and may outlive the reader; cancelling clears their plain pointer to it.
    CancelReading();
}

bool AssetReader::CanAddOutput(const AssetReaderTrackOutput& output) const
{
    std::lock_guard lock(m_Mutex);
    if (m_Status != AssetReaderStatus::Unknown || output.m_Reader != nullptr)
        return false;
    if (output.GetTrack().mediaType != kMediaTypeVideo ||
        (output.GetPixelFormat() != kPixelFormat32BGRA && output.GetPixelFormat() != kPixelFormat32RGBA))
        return false;
    for (const AssetTrack& track : m_Asset->GetTracks())
        if (track.trackID == output.GetTrack().trackID && track.streamIndex == output.GetTrack().streamIndex)
            return true;
    return false;
}

void AssetReader::AddOutput(const std::shared_ptr<AssetReaderTrackOutput>& output)
{
    // CanAddOutput locks m_Mutex itself, so it must not be called with that mutex held.
    if (output == nullptr || !CanAddOutput(*output))
        return;
    output->m_Reader = this;
    m_Outputs.push_back(output);
}

// Works once, from Unknown; even a failed start is final. Each output gets a queue and thread of
// its own, beginning at the range's start, or at zero without a range.
bool AssetReader::StartReading()
{
    std::lock_guard lock(m_Mutex);
    if (m_Status != AssetReaderStatus::Unknown)
        return false;
    if (m_Outputs.empty())
    {
        m_Status = AssetReaderStatus::Failed;
        m_Error = Error{"OmbraMediaErrorDomain", kErrorOperationNotAllowed, "The operation could not be completed.",
                        "The reader has no output."};
        return false;
    }
    const Time start = m_Range ? m_Range->start : TimeZero();
    for (const auto& output : m_Outputs)
        output->m_Queue =
            std::make_unique<detail::FrameQueue>(m_Asset->GetURL(), m_Asset->GetLoaderHandle(),
                                                 output->GetTrack().streamIndex, output->GetPixelFormat(), start);
    m_Status = AssetReaderStatus::Reading;
    return true;
}

void AssetReader::CancelReading()
{
    // Dropping a queue joins its thread, which can take a while, so it happens on a copy of the
    // list after the mutex is released.
    std::vector<std::shared_ptr<AssetReaderTrackOutput>> outputs;
    {
        std::lock_guard lock(m_Mutex);
        // A reader that has completed or failed keeps that status and its error.
        if (m_Status == AssetReaderStatus::Reading || m_Status == AssetReaderStatus::Unknown)
            m_Status = AssetReaderStatus::Cancelled;
        outputs = m_Outputs;
    }
    for (const auto& output : outputs)
    {
        output->m_Queue.reset();
        output->m_Reader = nullptr;
    }
}

// The end is exclusive: with a start of 2 s and a duration of 3 s, a frame at 4.96 s is inside and
// one at 5 s is past. Without a range, or with an invalid time in it, reading goes on to the end
// of the stream.
bool AssetReader::IsPastRange(const Time& time) const
{
    std::lock_guard lock(m_Mutex);
    if (!m_Range || !m_Range->duration.IsValid() || !m_Range->start.IsValid())
        return false;
    const double end = TimeSeconds(m_Range->start) + TimeSeconds(m_Range->duration);
    return TimeSeconds(time) >= end;
}

AssetReaderStatus AssetReader::GetStatus() const
{
    std::lock_guard lock(m_Mutex);
    return m_Status;
}

void AssetReader::OnOutputEnded(const std::optional<Error>& error)
{
    std::lock_guard lock(m_Mutex);
    // An end reported after a cancel or a failure must not overwrite that result.
    if (m_Status != AssetReaderStatus::Reading)
        return;
    m_Status = error ? AssetReaderStatus::Failed : AssetReaderStatus::Completed;
    m_Error = error;
}

}  // namespace media
